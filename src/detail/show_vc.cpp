/*
 * Builds and runs the page of one show: its episodes for the current season, a strip of seasons, a
 * description and its artists. fetchShowData requests the show for currentSeason and
 * currentSortOrder, and parseShowData turns the result into sections, header and table. Choosing a
 * season or another sort order changes that state and goes through the same parse again, with
 * episodesForSeason supplying seasons already loaded. Play uses that cache too. Bookmark and user
 * notifications are observed between viewWillAppear and viewDidDisappear.
 */
#include "detail/show_vc.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "content/show_util.h"
#include "detail/description_cell.h"
#include "detail/detail_header.h"
#include "detail/list_table_vc.h"
#include "detail/view_footer.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_cell.h"
#include "feeds/media_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_views.h"
#include "foundation/value_guards.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "playback/bookmark_manager.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/user_data.h"

namespace melvo {

namespace {

// The first two values are compared with section types from Layout::typeFor, the next two with
// item types from mediaType, so a section number can't stand in for an item number.
constexpr long kShowTextSection = 200;
constexpr long kShowMoreSection = 111;
constexpr int kShowArtistType = 30;
constexpr int kShowEpisodeType = 40;
constexpr int kShowDescriptionType = 2200;
constexpr int kShowToastError = 3;
constexpr int kShowHistoryType = 6;
constexpr int kShowListViewType = 1000;

// A season number as text: its leading decimal digits, 0 when it has none or is negative.
std::uint64_t showSeasonNumberOf(std::string_view text) {
  // The clamp comes before the cast: "12b" gives 12, but -3 cast straight to unsigned would become
  // a huge season number instead of 0.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, foundation_detail::leadingInteger(text)));
}

// A result of 0 means the item names no usable season, and didSelectItem then leaves the current
// season alone.
std::uint64_t showSeasonOf(const Value& item) { return showSeasonNumberOf(ShowUtil::getSeasonNumberForShow(item)); }

}  // namespace

// Makes an artist row look and act as plain text: no accessory, no highlight, no touch gestures of
// its own. infoRowTap does the other half by swallowing the table's tap on such a row. A null cell
// is accepted and ignored.
void inertArtistRow(const platform::TableViewCellPtr& cell) {
  if (!cell) return;
  if (auto accessory = cell->accessoryView()) accessory->setHidden(true);
  cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
  if (auto* media = dynamic_cast<MediaCell*>(cell.get())) media->disableTouchGestures(true);
}

platform::TableViewCellPtr descriptionRowCell(DetailVC& page, platform::TableView& table,
                                              const platform::IndexPath& indexPath, const std::string& text) {
  auto cell = std::dynamic_pointer_cast<DescriptionCell>(table.dequeueReusableCell(DescriptionCell::reuseId()));
  if (!cell) cell = DescriptionCell::create();
  if (page.usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
  cell->textViewlabel->setText(text);
  // Both branches set the text and the visibility, since a dequeued cell still carries what its
  // previous row left there.
  if (cell->moreButtonPresent(table)) {
    cell->detailTextLabel()->setText("more");
    cell->detailTextLabel()->setHidden(false);
  } else {
    cell->detailTextLabel()->setText("");
    cell->detailTextLabel()->setHidden(true);
  }
  const auto s = static_cast<std::size_t>(indexPath.section());
  // The height is stored just while the section's entry is 0. A height that descriptionRowTap
  // wrote after expanding the text is therefore kept when the row is drawn again.
  if (s < page.rowHeights.size() && page.rowHeights[s] == 0) page.rowHeights[s] = cell->getCellHeight(table);
  return cell;
}

// Returns true for any row of a text section, even when there is nothing to expand, so the caller
// stops handling the tap. False means the row is of another kind and the caller goes on.
bool descriptionRowTap(DetailVC& page, platform::TableView& table, const platform::IndexPath& indexPath) {
  if (Layout::typeFor(MediaUtil_n::getSectionData(indexPath.section(), page.mediaData)) != kShowTextSection) return false;
  table.deselectRow(indexPath, true);
  auto cell = std::dynamic_pointer_cast<DescriptionCell>(table.cellForRow(indexPath));
  if (cell && cell->haveToExpand) {
    cell->resetValues();
    const auto s = static_cast<std::size_t>(indexPath.section());
    // The new height has to be in rowHeights before the empty update pair below, which makes the
    // table ask for its row heights again without a reload.
    if (s < page.rowHeights.size()) page.rowHeights[s] = cell->getNewCellHeight();
    table.beginUpdates();
    table.endUpdates();
  }
  return true;
}

// Deals with the rows that lead nowhere: an artist row is just deselected, and a description row
// may expand. didSelectRow asks this first and opens something only on false.
bool infoRowTap(DetailVC& page, platform::TableView& table, const platform::IndexPath& indexPath) {
  if (MediaUtil_n::mediaType(MediaUtil_n::getItem(indexPath, page.mediaData)) == kShowArtistType) {
    table.deselectRow(indexPath, true);
    return true;
  }
  return descriptionRowTap(page, table, indexPath);
}

std::shared_ptr<ShowVC> ShowVC::create() {
  auto page = std::make_shared<ShowVC>();
  page->setViewType(kShowViewType);
  return page;
}

void ShowVC::viewDidLoad() {
  setViewType(kShowViewType);
  DetailVC::viewDidLoad();
  currentSeason = 1;
  // Set before any fetch or parse, because both use currentSeason as the season to request and to
  // cache under. A seasonId of "3" opens season 3; "0", "abc" or an empty one opens season 1.
  if (!seasonId.empty()) currentSeason = std::max<std::uint64_t>(1, showSeasonNumberOf(seasonId));
  seasonCount = 1;
  bookmarkForEpisodes = Value::array();
  trackingIdStr = "shid:" + showId + ";referral_type:" + referralType + ";";
  // Rows and section headers keep the table's margins, as on every other page (the wide 27-point
  // margin set this page's left edge apart from the rest).
  usesWideLayoutMargin = false;
  // Show data handed over by the opener is displayed without a request. The null passed to
  // parseShowData tells it to use showData as it stands.
  if (showData.is_object()) {
    parseShowData(Value());
  } else {
    fetchShowData();
  }
}

void ShowVC::viewWillAppear(bool animated) {
  DetailVC::viewWillAppear(animated);
  // The view can appear again without having disappeared in between; this guard keeps a second set
  // of observers from being added, which would run each update twice. viewDidDisappear empties the
  // list so that the next appearance registers anew.
  if (!showObservers_.empty()) return;
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  auto& center = platform::World::current().notifications();
  showObservers_.push_back(center.addObserver(BookmarkManager::kUpdateMediaUINotification, nullptr,
                                              [weak](const platform::Notification& n) {
                                                if (auto self = weak.lock()) self->updateBookmarkBadge(n);
                                              }));
  showObservers_.push_back(center.addObserver(UserData::kUserNotification, nullptr, [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->fetchShowData();
  }));
}

void ShowVC::viewDidDisappear(bool animated) {
  DetailVC::viewDidDisappear(animated);
  showObservers_.clear();
}

std::string ShowVC::getCurrentShowSortOrderKey() const { return ListTableVC::episodeSortOrderKey(showId); }

void ShowVC::fetchShowData() {
  if (showId.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  // The order saved for this show wins over the one set by the opener. If both are empty, the
  // request carries no "sort_order", and getShowDetailsWithoutModules later takes the order from
  // the show itself.
  currentSortOrder = platform::UserDefaults::standard().string(getCurrentShowSortOrderKey()).value_or("");
  if (currentSortOrder.empty() && !sortOrder.empty()) currentSortOrder = sortOrder;
  Value params = {{"show_id", showId}, {"season_number", std::to_string(currentSeason)}};
  if (!currentSortOrder.empty()) params["sort_order"] = currentSortOrder;
  // Copies of what is being requested, compared with the page's state when the reply comes. An
  // empty order is left out of that comparison because currentSortOrder may since have been filled
  // from the show's own data.
  const std::uint64_t season = currentSeason;
  const std::string order = currentSortOrder;
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  fetchEntity(kHomePageMethod, params, [weak, season, order](const Value& reply) {
    auto self = weak.lock();
    // A reply for a season or order changed since is dropped, never cached under another.
    if (!self || season != self->currentSeason || (!order.empty() && order != self->currentSortOrder)) return;
    self->parseShowData(reply.is_object() ? reply : Value::object());
  });
}

// Renders showData, after replacing it with the reply if that is an object. A null reply keeps the
// present showData: viewDidLoad uses this for data given by the opener, didSelectItem after
// putting cached episodes in. Missing or empty data, or a "failure" status, ends in the empty
// state.
void ShowVC::parseShowData(const Value& reply) {
  if (reply.is_object()) showData = reply;
  if (!showData.is_object() || showData.empty() || Util::checkAndReturnString(Util::get(showData, "status")) == "failure") {
    hideLoading();
    showEmptyState();
    return;
  }
  // For the time the sections are built, mediaDetails_ is the whole reply, because getClientModule
  // looks for "seasons" at its top level. initData then replaces it with the show's own record, so
  // initData has to come after initModules.
  mediaDetails_ = showData;
  // A reply without a season list leaves the earlier list in place, and slideToCurrentSeason goes
  // on using it to find the tile.
  if (const Value* list = Util::get(showData, "seasons"); Util::isNonEmptyArray(list)) seasons = *list;
  isFollowed = ShowUtil::isUserFollowingTheShow(showData);
  initHeaderActions();
  initModules();
  hideLoading();
  initData();
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  // The slide needs the seasons row's cell, which the table may not have created right after
  // reloadData. slideToCurrentSeason gives up when there is no cell, hence the delay.
  platform::Timer::scheduled(kSlideDelay, false, [weak](platform::Timer&) {
    if (auto self = weak.lock()) self->slideToCurrentSeason();
  });
}

void ShowVC::initModules() {
  // Each parse starts from an empty list, so sections built for the season shown before are not
  // carried into the new layout.
  mediaData = Value::array();
  DetailVC::initModules();
}

void ShowVC::initData() {
  Layout::cacheHeights(mediaData, this);
  // Switches mediaDetails_ to the show's record before the header and the footer are given it. The
  // reload comes last, when heights and details both match the new sections.
  getShowDetailsWithoutModules();
  if (header) header->setData(mediaDetails_, nullptr);
  if (footer) footer->setData(mediaDetails_);
  if (mainTable) mainTable->reloadData();
}

void ShowVC::initHeaderActions() {
  if (header) header->setLikeButton(isFollowed);
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  // The page holds this action itself, so a strong capture would make the page keep itself alive.
  playAction = [weak] {
    if (auto self = weak.lock()) self->playTapped();
  };
  downloadAction = [] {};
}

// The show's record of the reply ("show_details") with its "more_info" keys also at the top.
Value ShowVC::showRecord() const {
  Value details = ShowUtil::getDetailsForShow(showData);
  if (!details.is_object()) details = Value::object();
  const Value info = MediaUtil_n::getMoreInfo(details);
  if (info.is_object()) {
    // On a key present in both places, the "more_info" value replaces the one at the top.
    for (const auto& [key, value] : info.items()) details[key] = value;
  }
  return details;
}

void ShowVC::getShowDetailsWithoutModules() {
  mediaDetails_ = showRecord();
  if (currentSortOrder.empty()) currentSortOrder = ShowUtil::getEpisodeSortOrder(mediaDetails_);
}

// Builds the section for one module key from the reply. An unknown key, an empty one, or a module
// with nothing to show gives an empty object. Besides returning data it updates page state:
// "seasons" sets seasonCount and seasonsSectionIndex, and "episodes" fills the cache for
// currentSeason.
Value ShowVC::getClientModule(const std::string& key, const Value& module) {
  if (key.empty()) return Value::object();
  Value section;
  if (key == "seasons") {
    // Reset first, so that a show without a season strip leaves -1, which slideToCurrentSeason
    // treats as nothing to scroll. A strip is built from two seasons up; with none or one, the
    // count stays 1.
    seasonsSectionIndex = -1;
    seasonCount = 1;
    const Value* list = Util::get(mediaDetails_, "seasons");
    if (Util::isNonEmptyArray(list)) seasonCount = list->size();
    if (seasonCount >= 2) {
      section = ModuleAdapter::getSingleModuleDataFromClientData(module, *list);
      // The module's position counts from one and table sections from zero: position 3 becomes
      // section 2.
      seasonsSectionIndex = DataUtil::getPositionOfModule(section) - 1;
    }
  } else if (key == "episodes") {
    const Value* episodes = Util::get(showData, "episodes");
    // Files the episodes under currentSeason, so that value must already be the season they belong
    // to. The check in fetchShowData and the early assignment in didSelectItem both serve this.
    // playTapped later reads its queue from here.
    if (episodes != nullptr && episodes->is_array()) episodesForSeason[currentSeason] = *episodes;
    section = ModuleAdapter::getSingleModuleDataFromClientData(
        module, episodes != nullptr && episodes->is_array() ? *episodes : Value::array());
    std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
    if (section.is_object()) {
      section["headerAction"] = {{"label", "Sort"}, {kActionKey, registerRowAction([weak] {
                                    if (auto self = weak.lock()) self->sortTapped();
                                  })}};
    }
  } else if (key == "show_details") {
    // The reply keeps the show under "show_details": its description is read there.
    const std::string description = MediaUtil_n::getDescription(showRecord());
    if (!description.empty()) {
      section = ModuleAdapter::getSingleModuleDataFromClientData(
          module, Value::array({Value{{"description", description}, {"type", kShowDescriptionType}}}));
    }
  } else if (key == "show_starring") {
    const Value artists = ShowUtil::getArtistsArrayForShow(showRecord());
    if (Util::isNonEmptyArray(artists)) section = ModuleAdapter::getSingleModuleDataFromClientData(module, artists);
  }
  return Util::isNonEmptyDictionary(section) ? section : Value::object();
}

void ShowVC::sortTapped() {
  auto modal = ModalVC::create();
  modal->type = ModalType::Sheet;
  modal->setSheetTitle(kSortTitle, "");
  // Any order other than "desc", including an empty one, puts the checkmark on the oldest-first
  // row, so exactly one of the two rows is marked.
  const bool newest = currentSortOrder == "desc";
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  for (const auto& [label, order, selected] :
       {std::tuple<const char*, const char*, bool>{kNewestFirst, "desc", newest}, {kOldestFirst, "asc", !newest}}) {
    ModalAction action;
    action.label = label;
    action.accessoryStyle = selected ? ModalActionAccessory::Checkmark : ModalActionAccessory::None;
    action.isSelected = selected;
    action.completion = [weak, order = std::string(order)] {
      if (auto self = weak.lock()) self->chooseSortOrder(order);
    };
    modal->addAction(action);
  }
  ModalPresenter::present(modal, shared());
}

void ShowVC::chooseSortOrder(const std::string& order) {
  const bool refetch = !currentSortOrder.empty() && currentSortOrder != order;
  // The cached episodes of all seasons are in the old order, so they go together; a season visited
  // before is then requested again when it is next chosen.
  if (refetch) episodesForSeason.clear();
  auto& defaults = platform::UserDefaults::standard();
  // The new order reaches the page through the stored default: fetchShowData reads it back into
  // currentSortOrder, so this write has to come before the refetch.
  defaults.set(getCurrentShowSortOrderKey(), order);
  defaults.synchronize();
  // The recorded item names the order left, as the service's reports expect.
  Util::trackPageView(kSortEvent, trackingIdStr + (order == "desc" ? ";listitem:oldest" : ";listitem:newest"));
  if (refetch) fetchShowData();
}

void ShowVC::slideToCurrentSeason() {
  if (seasonsSectionIndex < 0 || !mainTable || currentSeason < 1 || currentSeason > seasonCount) return;
  auto cell = std::dynamic_pointer_cast<SideScroller_n>(
      mainTable->cellForRow(platform::IndexPath::forRow(0, seasonsSectionIndex)));
  if (!cell || !cell->collectionView()) return;
  // Without a season list, season n is taken to be tile n - 1. With a list, its order decides: for
  // seasons listed as 3, 2, 1 and currentSeason 1, the loop gives index 2. A season not in the
  // list leaves -1, and nothing scrolls.
  long index = static_cast<long>(currentSeason) - 1;
  if (seasons.is_array() && !seasons.empty()) {
    index = -1;
    for (std::size_t i = 0; i < seasons.size(); ++i) {
      if (showSeasonOf(seasons[i]) == currentSeason) {
        index = static_cast<long>(i);
        break;
      }
    }
  }
  if (index < 0 || index >= cell->collectionView()->numberOfItems(0)) return;
  cell->collectionView()->scrollToItem(platform::IndexPath::forItem(index, 0),
                                       platform::kCollectionViewScrollPositionCenteredHorizontally, true);
}

void ShowVC::playTapped() {
  // Play takes the cached episodes of the current season. With none loaded, or an empty list, it
  // shows an alert and leaves the player's queue untouched.
  auto found = episodesForSeason.find(currentSeason);
  if (found == episodesForSeason.end() || !Util::isNonEmptyArray(found->second)) {
    ModalUtil::showSimpleAlert(kNoEpisodesTitle, kNoEpisodesMessage);
    return;
  }
  const Value entity = {{"entity_type", "button"}, {"entity_id", "header_play"}};
  const Value click = Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this);
  Util_n::trackPageView(kClickEvent, click);
  Value tracking = getTopSourceDict();
  if (!tracking.is_object()) tracking = Value::object();
  // The click's keys are laid over the page's top source, so on a shared key the click wins. The
  // combined record is then attached to each episode, which lets a later stream be traced back to
  // this button.
  for (const auto& [k, v] : click.items()) tracking[k] = v;
  tracking = Util_n::appendStreamingInfoToDict(&tracking, &mediaDetails_);
  Value queue = Value::array();
  for (const auto& episode : found->second) queue.push_back(Util_n::appendTrackingKeysToOject(&episode, &tracking));
  PlayerLogic::singleton().replaceQueue(queue);
  // Asked for after replaceQueue, because a replaced queue gets a new history entry; asking
  // earlier would put the show on the entry of the queue just left.
  if (auto history = HistoryObject::getPlayerHistoryObject()) {
    history->setHistoryObject(&mediaDetails_, kShowHistoryType);
  }
}

// Gives 2 for a finished episode, 1 for one that was started and 0 otherwise. An elapsed value of
// "75" gives 1, or 2 if "is_complete" is set; "0" or text without leading digits gives 0. An
// unknown or empty id also gives 0. If several entries hold the id, the last one decides.
long ShowVC::playStateFor(const std::string& episodeId) const {
  long state = 0;
  if (!bookmarkForEpisodes.is_array() || episodeId.empty()) return state;
  for (const auto& entry : bookmarkForEpisodes) {
    const Value* info = Util::get(entry, episodeId);
    if (!Util::isNonEmptyDictionary(info)) continue;
    const std::string elapsed = Util::checkAndReturnString(Util::get(*info, "elapsed"));
    const std::int64_t seconds = foundation_detail::leadingInteger(elapsed);
    state = DataUtil::flag(Util::get(*info, "is_complete")) ? 2 : (seconds > 0 ? 1 : 0);
  }
  return state;
}

void ShowVC::updateBookmarkBadge(const platform::Notification& notification) {
  const Value& info = notification.userInfo;
  const std::string id = Util::checkAndReturnString(Util::get(info, "id"));
  if (!Util::isNonEmptyDictionary(info) || id.empty()) return;
  if (!bookmarkForEpisodes.is_array()) bookmarkForEpisodes = Value::array();
  Value entry;
  for (std::size_t i = 0; i < bookmarkForEpisodes.size(); ++i) {
    // Each entry is an object with the episode's id as its key. A match is taken out here and
    // pushed back after merging, so an update replaces the episode's entry instead of adding a
    // second one.
    if (Util::isNonEmptyDictionary(Util::get(bookmarkForEpisodes[i], id))) {
      entry = bookmarkForEpisodes[i];
      bookmarkForEpisodes.erase(bookmarkForEpisodes.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (entry.is_object()) {
    // Fields that the notification doesn't mention keep their earlier values. For an episode not
    // seen before, the new entry holds "elapsed" and "is_complete", each an empty string when
    // absent: id "e1" with elapsed "30" becomes {"e1": {"elapsed": "30", "is_complete": ""}}.
    for (const auto& [k, v] : info.items()) entry[id][k] = v;
  } else {
    const Value* elapsed = Util::get(info, "elapsed");
    const Value* complete = Util::get(info, "is_complete");
    entry = {{id, {{"elapsed", elapsed ? *elapsed : Value("")}, {"is_complete", complete ? *complete : Value("")}}}};
  }
  bookmarkForEpisodes.push_back(entry);
  std::weak_ptr<ShowVC> weak = std::static_pointer_cast<ShowVC>(shared());
  platform::DispatchQueue::main().async([weak] {
    if (auto self = weak.lock(); self && self->mainTable) self->mainTable->reloadData();
  });
}

void ShowVC::followUpdate(const platform::Notification& notification) {
  DetailVC::followUpdate(notification);
  const Value& info = notification.userInfo;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, "type"));
  if (!Util::isNonEmptyDictionary(info) || status.empty() || type.empty()) return;
  if (status == "success") {
    const std::string typeId = Util::checkAndReturnString(Util::get(info, "typeID"));
    // A success that names another show is ignored, while one without an id is taken as meant for
    // this page.
    if (!typeId.empty() && typeId != showId) return;
    isFollowed = type == "follow";
    if (header) header->setLikeButton(isFollowed);
    return;
  }
  const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
  if (!reason.empty()) {
    AppAlert::getSingleton().simpleAlert(reason, kShowToastError);
  } else {
    ModalUtil::showGenericError();
  }
}

platform::TableViewCellPtr ShowVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // Description rows are built here in full and bypass the base class. Other rows come from
  // DetailVC and are then adjusted, which is why the artist and episode changes follow its call.
  if (Layout::typeFor(sectionAt(indexPath.section())) == kShowTextSection) {
    return descriptionRowCell(*this, table, indexPath, MediaUtil_n::getDescription(item));
  }
  auto cell = DetailVC::cellForRow(table, indexPath);
  const int type = MediaUtil_n::mediaType(item);
  if (type == kShowArtistType) inertArtistRow(cell);
  if (type == kShowEpisodeType) {
    // The state is looked up each time the row is drawn, so the reload queued by
    // updateBookmarkBadge is enough to refresh the badges.
    if (auto* media = dynamic_cast<MediaCell*>(cell.get())) media->setPlayState(playStateFor(EpisodeUtil::getIdForEpisode(item)));
  }
  return cell;
}

void ShowVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, mediaData);
  if (infoRowTap(*this, table, indexPath)) return;
  const Value& section = sectionAt(indexPath.section());
  // Rows outside the load-more section are left to the base class. A load-more row opens the full
  // list instead, passing on the show's data, season and order so that the list matches this page;
  // an empty order is passed as "asc".
  if (Layout::typeFor(section) != kShowMoreSection) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  auto list = ListTableVC::create();
  list->setViewType(kShowListViewType);
  list->setTitle(MediaUtil_n::titleFor(mediaDetails_));
  list->entityType = MediaUtil_n::getLoadMoreType(item);
  list->setEntityData(showData);
  list->sourceType = MediaUtil_n::getLoadMoreSource(item);
  list->entityId = showId;
  list->sortOrder = currentSortOrder.empty() ? "asc" : currentSortOrder;
  list->season = currentSeason;
  list->topSrcData = MelvoVC_n::topSrcData;
  if (auto nc = navigationController()) nc->push(list, true);
  Value tracked = sectionForTracking(section, indexPath.section());
  Value entity = item.is_object() ? item : Value::object();
  entity["entity_pos"] = indexPath.row();
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &tracked, &entity, this));
}

platform::CollectionViewCellPtr ShowVC::cellForItem(platform::CollectionView& collectionView,
                                                    const platform::IndexPath& indexPath) {
  auto cell = DetailVC::cellForItem(collectionView, indexPath);
  if (auto* tile = dynamic_cast<GridCell_n*>(cell.get())) {
    // A collection view's tag is the table section it sits in, so tag and item index together
    // address the item in mediaData.
    const long tag = collectionView.tag();
    // Both calls are made for every grid tile, in the seasons strip or not, so a reused tile
    // doesn't keep the selectable or selected look of its previous place.
    tile->setAsSelectable(tag == seasonsSectionIndex);
    const Value item = MediaUtil_n::getItem(platform::IndexPath::forRow(indexPath.item(), tag), mediaData);
    tile->showAsSelected(tag == seasonsSectionIndex && showSeasonOf(item) == currentSeason,
                         header ? header->color : std::nullopt);
  }
  return cell;
}

void ShowVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  // Section and item are copied before a season switch rebuilds mediaData, so the click reported
  // at the end still describes the tile that was tapped.
  Value section = sectionForTracking(sectionAt(tag), tag);
  Value item = MediaUtil_n::getItem(platform::IndexPath::forRow(indexPath.item(), tag), mediaData);
  if (!item.is_object()) item = Value::object();
  item["entity_pos"] = indexPath.item();
  const std::uint64_t season = showSeasonOf(item);
  if (season != 0 && season != currentSeason) {
    // Changed before the parse or the fetch, since both work on currentSeason. Tapping the current
    // season, or a tile without a season number, changes nothing and just scrolls and reports the
    // click.
    currentSeason = season;
    auto cached = episodesForSeason.find(season);
    if (cached != episodesForSeason.end() && cached->second.is_array()) {
      dropEntityFetch();  // a request still out for another season is no longer wanted
      // Just the episodes are swapped; the rest of showData, with its season list, stays. The
      // parse then rebuilds the page from it without a request, even when the cached list is
      // empty.
      showData["episodes"] = cached->second;
      parseShowData(Value());
    } else {
      fetchShowData();
    }
  }
  slideToCurrentSeason();
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
}

}  // namespace melvo
