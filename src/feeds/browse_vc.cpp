// The browse page: the channel catalogue split into the featured grid and "More Channels",
// the grid rows and their tracking, heights, the "browse.getAll" request and the browse data
// notification.
#include "feeds/browse_vc.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "feeds/feed_values.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/browse_top3_cell.h"
#include "feeds/channel_grid_cell.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/bar_button_item.h"
#include "feeds/page_states.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"
#include "shell/pull_to_refresh.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

using feed_values::merged;
using feed_values::setPosition;

namespace pf = platform;

constexpr const char* kStatusKey = "status";
constexpr const char* kTypeKey = "type";
constexpr const char* kPersonTypeKey = "personType";
constexpr const char* kReasonKey = "reason";
constexpr const char* kPositionKey = "position";
constexpr const char* kSourceKey = "source";
constexpr const char* kBackImage = "Icon Back Button";
// Section codes of the rows the page draws itself.
constexpr long kTop3Code = 1;
constexpr long kMenuCode = 10;

Value channelSection(const char* title, long type, const Value& contents, bool hideMeta) {
  Value section{{"title", title},
                {"subtitle", ""},
                {"simpleHeader", false},
                {"type", type},
                {"feature", Value::object()},
                {"contents", contents}};
  // The key is present only when the meta line is to be hidden, and left out otherwise.
  if (hideMeta) section["hideMeta"] = true;
  return section;
}

// For callbacks that may outlive the page: they lock the pointer and do nothing once the page is
// gone.
std::weak_ptr<BrowseVC> weakOf(BrowseVC* screen) { return std::static_pointer_cast<BrowseVC>(screen->shared()); }

}  // namespace

BrowseVC::BrowseVC() = default;
BrowseVC::~BrowseVC() = default;

// ---------------------------------------------------------------- lifecycle

void BrowseVC::viewDidLoad() {
  // The view type and the banner flag are set before the base class loads, so its `viewDidLoad`
  // already finds them.
  setViewType(ViewType::Browse);
  hasBanner = false;
  GroupVC::viewDidLoad();
  setTitle(kTitle);
  // Shows the channels the data manager already holds. The reply to the request below and the
  // browse data notification each rebuild the page later.
  initDataViaFilter(false);
  fetchMadeForYouPlaylists();
  registerEntryActions();
  auto weak = weakOf(this);
  observers_.push_back(platform::World::current().notifications().addObserver(
      kFetchBrowsePageStatusNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->browsePageDataFetched(n);
      }));
}

void BrowseVC::viewWillAppear(bool animated) {
  GroupVC::viewWillAppear(animated);
  auto& app = MelvoSDKDelegate::doorway();
  app.setCurrentTab(RootTabBrowse);
  auto parentScreen = parent();
  auto outer = parentScreen ? parentScreen->navigationController() : nullptr;
  page_states::showNavigationBars(*this);
  if (parentScreen) parentScreen->navigationItem().setTitle({});
  initNavBarItems();
  // The parent's navigation controller is handed over first and made the current one after that.
  // It is null when the page has no parent.
  app.setParentAppNC(outer);
  app.setParentAppNCAsCurrentNC();
}

void BrowseVC::viewWillDisappear(bool animated) {
  GroupVC::viewWillDisappear(animated);
  auto parentScreen = parent();
  // The page can sit inside a parent with a navigation controller of its own, so the bars of both
  // are hidden. Either may be missing.
  for (const auto& nc : {navigationController(), parentScreen ? parentScreen->navigationController() : nullptr}) {
    if (!nc) continue;
    nc->setNavigationBarHidden(true);
    nc->navigationBar().setHidden(true);
  }
}

void BrowseVC::initNavBarItems() {
  auto parentScreen = parent();
  // The button goes on the parent's navigation item, so without a parent there is nowhere to put
  // it.
  if (!parentScreen) return;
  auto weak = weakOf(this);
  auto back = pf::BarButtonItem::withImage(pf::ImageRegistry::shared().image(kBackImage), pf::BarButtonItemStyle::Plain,
                                           [weak](pf::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->dismissView();
                                           });
  parentScreen->navigationItem().setLeftBarButtonItems({back});
}

void BrowseVC::iPadRefreshLayout() {
  GroupVC::iPadRefreshLayout();
  // Row heights depend on the layout width, so they are computed anew before the reload makes the
  // table ask for them.
  Layout::cacheHeights(groupData_, this);
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- data

void BrowseVC::parseChannelData() {
  // The split (featured channels in rows of two; the brand channel and the others apart) is the
  // data manager's; the page keeps its own copies, which a search narrows.
  DataManager& data = DataManager::sharedManager();
  // Both lists are emptied first, so an empty data manager leaves no old channels behind. In that
  // case the filtered lists are not touched, but `initDataViaFilter` builds no section from them
  // while `channelGrid` is empty.
  channelGrid = Value::array();
  moreChannels = Value::array();
  if (!Util::isNonEmptyArray(data.getChannels())) return;
  data.parseChannelData();
  channelGrid = data.getChannelData();
  moreChannels = data.moreChannels();
  // Resets the filtered lists to the full catalogue, which discards the results of a search.
  filteredChannels = channelGrid;
  filteredMoreChannels = moreChannels;
}

Value BrowseVC::getChannelData() {
  // Parses on first use, or again while the grid is still empty. As a side effect the filtered
  // lists are reset too.
  if (!Util::isNonEmptyArray(channelGrid)) parseChannelData();
  return channelGrid;
}

// Rebuilds `groupData_` and reloads the table; the search and the data callbacks all end here.
// With `filtered` false the catalogue is read again and search results are lost. With true the
// filtered lists are used as the caller left them. `animatingSection` asks for an animated reload
// of that one section where possible.
void BrowseVC::initDataViaFilter(bool filtered, long animatingSection) {
  groupData_ = Value::array();
  if (!filtered) parseChannelData();
  // The channel section is the grid's: the search scrolls it to the top and sizes its footer
  // to fill the rest of the table.
  channelsSection = 0;
  // Tests the full catalogue, not the filtered list. A search without matches therefore keeps its
  // channel section, with no rows in it.
  if (Util::isNonEmptyArray(channelGrid)) {
    groupData_.push_back(channelSection(kGridTitle, SectionCode::ChannelGrid, filteredChannels, true));
    hasMoreChannels = false;
    if (Util::isNonEmptyArray(filteredMoreChannels)) {
      // Read by `heightForFooter`, which leaves a gap below the grid only when this second section
      // follows.
      hasMoreChannels = true;
      groupData_.push_back(channelSection(kMoreChannelsTitle, SectionCode::CellsStandard, filteredMoreChannels, false));
    }
  }
  // Positions count from 1: the grid gets 1 and "More Channels" gets 2.
  for (std::size_t i = 0; i < groupData_.size(); ++i) groupData_[i][kPositionKey] = static_cast<long>(i + 1);
  Layout::cacheHeights(groupData_, this);
  if (mainTable) {
    const long count = static_cast<long>(groupData_.size());
    // A single section is reloaded only if its index exists in the new data and the search field
    // is not in use. A negative index, for example, leads to the full reload.
    if (animatingSection >= 0 && animatingSection < count && !searchFieldActive) {
      // Reloading one section can throw when the number of sections no longer matches what the
      // table last loaded, for example when "More Channels" has just appeared. The full reload
      // accepts any new count.
      try {
        mainTable->reloadSections({animatingSection}, pf::TableViewRowAnimation::Automatic);
      } catch (const std::exception&) {
        mainTable->reloadData();
      }
    } else {
      mainTable->reloadData();
    }
  }
  // A reply that arrives while the user is in the search field reloads the table under it, so the
  // channel section is scrolled back to the top, without animation. The flag is cleared so that
  // later rebuilds do not scroll again.
  if (searchFieldActive && reloadingMadeForYou) {
    reloadingMadeForYou = false;
    positionSearchField(false);
  }
}

void BrowseVC::browsePageDataFetched(const platform::Notification& notification) {
  // The status is all that is read from the notification. The channels themselves come from the
  // data manager, through `initDataViaFilter`.
  if (Util::checkAndReturnString(Util::get(notification.userInfo, kStatusKey)) != "success") return;
  initDataViaFilter(false);
  if (refresh) refresh->endRefreshing();
}

void BrowseVC::fetchMadeForYouPlaylists() {
  auto weak = weakOf(this);
  // A failure is ignored, because the page already shows the catalogue and does not depend on this
  // reply.
  API::GET(
      kGetAllMethod, nullptr, true, true,
      [weak](const Value& reply) {
        if (auto self = weak.lock()) self->parseMadeForYouPlaylistsData(reply);
      },
      [](const OptionalError&) {});
}

void BrowseVC::parseMadeForYouPlaylistsData(const Value& reply) {
  // A reply that cannot be used still leads to a rebuild, so the page shows what the data manager
  // holds by now.
  if (!Util::isNonEmptyDictionary(reply)) {
    initDataViaFilter(false);
    return;
  }
  Value sections = Value::array();
  const Value modules = DataUtil::getModules(reply);
  if (modules.is_object()) {
    for (const auto& [key, entry] : modules.items()) {
      const Value* source = Util::get(entry, kSourceKey);
      const Value items = source != nullptr ? DataUtil::getContentForModule(*source, reply) : Value();
      // A module is left out when it has no source, when its source yields no content, or when no
      // section can be built from it.
      if (!Util::isNonEmptyArray(items)) continue;
      Value section = ModuleAdapter::getSingleModuleData(entry, reply);
      if (!Util::isNonEmptyDictionary(section)) continue;
      // The modules are keyed by id in the reply, but the sections go into an array, so the id is
      // stored in the section or it would be lost.
      section[kSectionIdKey] = key;
      sections.push_back(std::move(section));
    }
  }
  // Built and kept; the page shows none of them.
  madeForYou_ = std::move(sections);
  // Set before the rebuild, which checks it at its end to decide whether the search field has to
  // be put back in place.
  reloadingMadeForYou = true;
  initDataViaFilter(false, madeForYouSection);
}

void BrowseVC::followUpdate(const platform::Notification& notification) {
  GroupVC::followUpdate(notification);
  const Value& info = notification.userInfo;
  if (!Util::isNonEmptyDictionary(info)) return;
  // The update is ignored unless status, type and person type are all non-empty strings.
  for (const char* key : {kStatusKey, kTypeKey, kPersonTypeKey}) {
    if (!Util::isNonEmptyString(Util::get(info, key))) return;
  }
  if (Util::checkAndReturnString(Util::get(info, kStatusKey)) == "success") return;  // the page shows no follow state
  const std::string reason = Util::checkAndReturnString(Util::get(info, kReasonKey));
  // A failed follow is reported with the reason from the notification. Without a reason no alert
  // appears.
  if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, AppAlertError);
}

// ---------------------------------------------------------------- table

platform::TableViewCellPtr BrowseVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const long sectionIndex = indexPath.section();
  const long row = indexPath.row();
  Value section = MediaUtil_n::getSectionData(sectionIndex, groupData_);
  const Value contents = MediaUtil_n::getContentsFrom(section);
  // Null when the contents are not an array or the row lies outside it. The code below then works
  // with an empty item instead of reading past the end.
  const Value* element =
      contents.is_array() && row >= 0 && static_cast<std::size_t>(row) < contents.size() ? &contents[row] : nullptr;
  Value item = element != nullptr && element->is_object() ? *element : Value::object();
  item[tracking_keys::kEntityPos] = row;
  section[tracking_keys::kSecPos] = sectionIndex;
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  auto topSource = [&](const Value& dict, const Value& entity) {
    // If the page was opened through a deep link, that source takes the place of the one built
    // from section and entity.
    if (Util::isNonEmptyDictionary(deepLinkTop)) return merged(dict, deepLinkTop);
    return Util_n::appendTopSourceToDict(&dict, &section, &entity, this);
  };
  const long code = sectionCode(sectionIndex);

  if (code == SectionCode::ChannelGrid) {
    auto cell = std::dynamic_pointer_cast<ChannelGridCell>(table.dequeueReusableCell(ChannelGridCell::reuseId()));
    if (!cell) cell = ChannelGridCell::create(ChannelGridCell::reuseId());
    // A row without channels returns the cell before any tile is filled.
    if (element == nullptr || !Util::isNonEmptyArray(element)) return cell;
    // Fills one tile and builds its tracking in steps: the bottom source, then the top source on
    // that result, then the streaming info. The tile's own `trackingDict` is the starting point
    // and is replaced at the end.
    const auto fill = [&](ChannelGridItem& tile, const Value& channel, long position) {
      tile.setData(channel);
      Value entity = channel.is_object() ? channel : Value::object();
      entity[tracking_keys::kEntityPos] = position;
      Value tracking = Util_n::appendBottomSourceToDict(&tile.trackingDict, &section, &entity, this);
      tracking = topSource(tracking, entity);
      Util_n::appendStreamingInfo(tracking, &entity);
      tile.trackingDict = std::move(tracking);
    };
    // Positions count channels, not rows: row 3 holds the channels at positions 6 and 7.
    fill(*cell->leftItem(), (*element)[0], row * 2);
    if (element->size() > 1) {
      fill(*cell->rightItem(), (*element)[1], row * 2 + 1);
    } else {
      // The last row of an odd number of channels has no right one. A reused cell may still show
      // an earlier channel there, so the tile has to be hidden.
      cell->rightItem()->hideCell();
    }
    return cell;
  }
  if (code == kTop3Code) {
    auto cell = std::dynamic_pointer_cast<BrowseTop3Cell>(table.dequeueReusableCell(BrowseTop3Cell::reuseId()));
    if (!cell) cell = BrowseTop3Cell::create(BrowseTop3Cell::reuseId(), mainTable);
    // An entry's "action" names one of the page's blocks.
    const Value entries = Util::isNonEmptyArray(contents) ? contents[0] : Value::array();
    // `setData` calls this function while it runs and does not keep it, so capturing the bare
    // `this` is enough.
    cell->setData(entries, [this](const Value& entry) { return menuActionFor(entry); });
    return cell;
  }
  // The tracking for the "Surprise Me" row is built when the row is first drawn and then kept, as
  // `playSurpriseMe` needs it after the tap. The cell itself still comes from the base class.
  if (code == kMenuCode && MediaUtil_n::titleFor(item) == kSurpriseMeTitle && surpriseMeTracking.empty()) {
    const Value empty = Value::object();
    const Value bottom = Util_n::appendBottomSourceToDict(&empty, &section, &item, this);
    surpriseMeTracking = topSource(bottom, item);
  }
  return GroupVC::cellForRow(table, indexPath);
}

std::optional<platform::CGFloat> BrowseVC::heightForRow(platform::TableView& table,
                                                        const platform::IndexPath& indexPath) {
  if (sectionCode(indexPath.section()) == kTop3Code) {
    const float width = static_cast<float>(mainTable ? mainTable->bounds().width() : table.bounds().width());
    // A third of the width without gutters, times the tile's aspect, rounded up to a whole point
    // so that the row is not shorter than its tiles' computed height.
    return static_cast<platform::CGFloat>(
        std::ceil((width - static_cast<float>(kTop3Gutters)) / 3.0f * static_cast<float>(kTop3Aspect)));
  }
  return GroupVC::heightForRow(table, indexPath);
}

std::optional<platform::CGFloat> BrowseVC::estimatedHeightForRow(platform::TableView& table,
                                                                 const platform::IndexPath& indexPath) {
  // The estimate is the real height, so section positions do not shift while rows load.
  // `positionSearchField` relies on those positions.
  return heightForRow(table, indexPath);
}

std::optional<platform::CGFloat> BrowseVC::heightForFooter(platform::TableView& table, long section) {
  const long code = sectionCode(section);
  if (code == kTop3Code) return static_cast<platform::CGFloat>(kTop3Footer);
  if (code != SectionCode::ChannelGrid) return GroupVC::heightForFooter(table, section);
  if (showingSearchResults) {
    try {
      const double tableHeight = table.bounds().height();
      const double channels = table.rectForSection(channelsSection).height();
      // Fills the table below the results. With a table 600 high and a channel section of 200, the
      // footer is 400 plus `kSearchFooterExtra`. Once the results are taller than the table the
      // difference turns negative, and `kGridFooter` is the lower limit.
      return static_cast<platform::CGFloat>(std::max(tableHeight - channels + kSearchFooterExtra, kGridFooter));
    } catch (const std::exception&) {
      // Used when the section's rectangle cannot be read from the table.
      return static_cast<platform::CGFloat>(kGridFooter);
    }
  }
  return static_cast<platform::CGFloat>(hasMoreChannels ? kGridFooter : kNoHeight);
}

}  // namespace melvo
