// The paginated grid page: the grid for the first section's type, its data source and layout,
// the next-page trigger, taps, follow updates, the loading and empty states and leaving.
#include "feeds/grid_vc.h"

#include <cmath>

#include "analytics/navigation_events.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/app_alert.h"
#include "dialogs/empty_error_state.h"
#include "feed_layout/layout.h"
#include "feeds/feed_values.h"
#include "feeds/grid_cell.h"
#include "feeds/page_states.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/view_factory.h"
#include "library/user_playlist_manager.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/navigation_controller.h"
#include "service/settings.h"
#include "shell/host_protocols.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

using feed_values::merged;
using feed_values::setPosition;

namespace pf = platform;

// The first three keys are read from a follow update's userInfo. The marks go the other way, into
// the shown items: an artist or user carries is_followed at its top level, a playlist carries it
// inside more_info.
constexpr const char* kFollowTypeKey = "type";
constexpr const char* kFollowPersonTypeKey = "personType";
constexpr const char* kFollowIdKey = "typeID";
constexpr const char* kFollowedKey = "is_followed";
constexpr const char* kMoreInfoKey = "more_info";
constexpr const char* kContentsKey = "contents";
constexpr const char* kFollow = "follow";
// The marks are written as text, not as JSON booleans, so code comparing them has to expect "true"
// and "false" in quotes.
constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";

// A more_info that is missing or not an object is first replaced by an empty one, because writing
// a named member into a text or number would throw. The item itself has to be an object;
// followUpdate checks that before calling.
void setMoreInfoFollowed(Value& item, const char* value) {
  if (!item.contains(kMoreInfoKey) || !item[kMoreInfoKey].is_object()) item[kMoreInfoKey] = Value::object();
  item[kMoreInfoKey][kFollowedKey] = value;
}

}  // namespace

GridVC::GridVC() = default;
GridVC::~GridVC() = default;

// The notification block captures this weak pointer, so a registered observer does not keep the
// screen alive.
std::weak_ptr<GridVC> GridVC::weakSelf() { return std::static_pointer_cast<GridVC>(shared()); }

// ---------------------------------------------------------------- lifecycle

void GridVC::viewDidLoad() {
  // Both fields are set before the base's viewDidLoad, so they already hold when it runs.
  showNavShadow = true;
  hasBanner = false;
  MelvoVC_n::viewDidLoad();
  // At this point there is no grid yet, so initData fills the height caches and skips its reload.
  // The caches are then ready when initMainGrid attaches the data source.
  initData();
  initMainGrid();
  initPagination();
}

void GridVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  // A page view has no section, item or earlier tracking to describe, hence the three nulls: the
  // dictionary comes from the screen alone.
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this);
  tracking["vekEvent"] = true;
  Util_n::trackPageView(kPageViewEvent, tracking);
  // The list starts empty on each appearance. Without this, two appearances with no disappearance
  // between them would register twice and handle one follow update two times.
  followObservers_.clear();
  auto weak = weakSelf();
  followObservers_.push_back(platform::World::current().notifications().addObserver(
      kFollowUpdateNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->followUpdate(n);
      }));
}

void GridVC::viewDidDisappear(bool animated) {
  MelvoVC_n::viewDidDisappear(animated);
  // Follow updates are taken while the page is on screen; the next viewDidAppear registers again.
  followObservers_.clear();
}

void GridVC::initMainGrid() {
  // The grid's type is the first section's; tiles show meta when a section of that run (or the
  // first section of another type that ends it) does.
  SectionType type = 0;
  // The meta test comes before the type test inside the loop. With section types 3, 3, 7, 3 the
  // third section is still asked for its meta and then ends the loop, and the fourth is not looked
  // at.
  bool meta = false;
  // Without data the grid is made for type 0 and no meta. Sections that arrive later with another
  // type are still laid out properly, since sizeForItem and minimumInteritemSpacingForSection
  // compare each section's type with the grid's.
  if (Util::isNonEmptyArray(gridData)) {
    type = Layout::typeFor(gridData[0]);
    for (const auto& section : gridData) {
      meta = meta || Layout::sectionShowsMeta(&section);
      if (Layout::typeFor(section) != type) break;
    }
  }
  mainGrid_ = GridCV::create(view()->bounds(), view(), type, meta);
  auto self = std::static_pointer_cast<GridVC>(shared());
  mainGrid_->setDataSource(self);
  mainGrid_->setDelegate(self);
  mainGrid_->showsVerticalScrollIndicator = !navScrolls;
  childScrollView = mainGrid_;
  updateInsets(mainGrid_.get());
  view()->addSubview(mainGrid_);
}

void GridVC::initPagination() {
  resetPaging(std::static_pointer_cast<GridVC>(shared()), view()->bounds().size.height);
}

// ---------------------------------------------------------------- loading and empty states

void GridVC::showLoadingForSearch() { page_states::showLoading(*view(), spinner_, nullptr); }

// Hands over the grid along with the spinner, whereas showLoadingForSearch passes null and leaves
// the grid out of it.
void GridVC::showLoading() { page_states::showLoading(*view(), spinner_, mainGrid_.get()); }

void GridVC::hideLoading() { page_states::hideLoading(spinner_, mainGrid_.get()); }

void GridVC::showEmptyState() {
  // Loading ends first, so that the spinner is not left running together with the empty state.
  hideLoading();
  page_states::showEmptyState(*this);
}

void GridVC::hideEmptyState() { page_states::hideEmptyState(*this); }

// Builds a container one row high and as wide as the view, filled by the indicator. It is not put
// on screen here: viewForSupplementaryElement places it in a footer, and
// referenceSizeForFooterInSection adds its height to the last footer.
void GridVC::initPaginationSpinner() {
  const pf::CGFloat width = view()->bounds().size.width;
  paginationSpinnerContainer_ = pf::View::create({0, 0, width, static_cast<pf::CGFloat>(Layout::rowHeight())});
  paginationSpinnerContainer_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  paginationSpinner_ = page_states::makeIndicator();
  paginationSpinner_->setFrame(paginationSpinnerContainer_->bounds());
  paginationSpinner_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  paginationSpinnerContainer_->addSubview(paginationSpinner_);
}

// The views are made on the first start and reused afterwards. The container reaches the screen
// when the grid asks for a footer while the indicator is animating.
void GridVC::startPaginationSpinner() {
  if (!paginationSpinner_ || !paginationSpinnerContainer_) initPaginationSpinner();
  paginationSpinner_->startAnimating();
}

void GridVC::stopPaginationSpinner() {
  // Only the animation ends. The container is kept, so the footer height that counts it does not
  // shrink between two pages.
  if (paginationSpinner_) paginationSpinner_->stopAnimating();
}

// ---------------------------------------------------------------- data

void GridVC::initData() {
  // Empty or non-array data leaves both the caches and the grid as they were, so emptying gridData
  // and calling this does not redraw.
  if (!Util::isNonEmptyArray(gridData)) return;
  // Heights come before the reload, because the reload asks for header sizes that are read from
  // the caches.
  Layout::cacheHeights(gridData, this);
  if (mainGrid_) mainGrid_->reloadData();
}

// Items are added in the order given, with no check for ids already present: 20 held and 20 passed
// make 40. Neither the height caches nor the grid are refreshed, so a caller follows this with
// initData.
void GridVC::appendToLastSection(const Value& items) {
  if (!Util::isNonEmptyArray(gridData)) return;
  // This is a reference into gridData, so the assignment at the end changes the stored section
  // without writing it back separately.
  Value& section = gridData.back();
  if (!section.is_object()) return;
  const Value contents = MediaUtil_n::getContentsFrom(section);
  Value joined = Util::isNonEmptyArray(contents) ? contents : Value::array();
  for (const auto& item : items) joined.push_back(item);
  section[kContentsKey] = std::move(joined);
}

void GridVC::changingScope(bool changing) {
  // scopeChanged holds the last value passed. A repeated call with the same value stops here and
  // does not restart the loading display or scroll again.
  if (changing == scopeChanged) return;
  scopeChanged = changing;
  hideEmptyState();
  showLoading();
  stopPaginationSpinner();
  if (!mainGrid_) return;
  // Scrolling to item 0 of section 0 needs that item to exist. The section count is tested first,
  // since asking for the items of section 0 makes no sense in a grid without sections.
  if (changing && mainGrid_->numberOfSections() > 0 && mainGrid_->numberOfItems(0) > 0) {
    mainGrid_->scrollToItem(pf::IndexPath::forItem(0, 0), pf::kCollectionViewScrollPositionTop, true);
  }
  page_states::fadeForScope(mainGrid_, changing);
}

void GridVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // The mode can change before viewDidLoad has made the grid; the grid made later has no old tiles
  // to refresh.
  if (!mainGrid_) return;
  mainGrid_->setBackgroundColor(Styles_n::bgColor());
  // Tiles already on screen were filled under the former colours, so they are requested again
  // through cellForItem.
  mainGrid_->reloadData();
}

void GridVC::iPadRefreshLayout() {
  MelvoVC_n::iPadRefreshLayout();
  if (!Util::isNonEmptyArray(gridData) || !mainGrid_) return;
  // The order matters: the reload asks sizeForItem, which hands out the grid's itemSize, and the
  // header sizes from the caches. Reloading before both are renewed would lay the grid out with
  // the former measures.
  mainGrid_->resetGrid();
  Layout::cacheHeights(gridData, this);
  mainGrid_->reloadData();
}

// ---------------------------------------------------------------- the grid

long GridVC::numberOfSections(platform::CollectionView&) {
  return gridData.is_array() ? static_cast<long>(gridData.size()) : 0;
}

long GridVC::numberOfItems(platform::CollectionView&, long section) {
  // Counts the same list that cellForItem indexes, so the two have to keep using the same lookups.
  // Contents that are missing, empty or not an array count as 0.
  const Value& contents = MediaUtil_n::contentsIn(MediaUtil_n::sectionIn(section, gridData));
  return Util::isNonEmptyArray(contents) ? static_cast<long>(contents.size()) : 0;
}

platform::CollectionViewCellPtr GridVC::cellForItem(platform::CollectionView& collectionView,
                                                    const platform::IndexPath& indexPath) {
  const long sectionIndex = indexPath.section();
  const Value& shown = MediaUtil_n::sectionIn(sectionIndex, gridData);
  const Value& item = MediaUtil_n::itemIn(indexPath.item(), MediaUtil_n::contentsIn(shown));
  // This is a separate value made for tracking, while `shown` and `item` are references into
  // gridData and hold only as long as gridData is not changed.
  const Value section = MediaUtil_n::sectionForTracking(shown, sectionIndex);
  // The style sets the reuse id, so a recycled tile already has the layout that this type, media
  // type and meta setting need.
  const GridCellType style =
      GridCell_n::cellTypeFor(Layout::typeFor(section), MediaUtil_n::mediaType(item), Layout::sectionShowsMeta(&section));
  auto tile = collectionView.dequeueReusableCellAs<GridCell_n>(GridCell_n::reuseIdFor(style), indexPath);
  if (!tile) return std::make_shared<pf::CollectionViewCell>();
  tile->setUpCell();
  if (MediaUtil_n::isLive(item)) tile->showLiveCallout();
  // The position goes into a copy, so the stored item is not altered and setData below gets it
  // without the position.
  Value entity = item;
  setPosition(entity, tracking_keys::kEntityPos, indexPath.item());
  Value tracking = Util_n::appendTopSourceToDict(&tile->trackingDict, &section, &entity, this);
  // A page with a top source of its own merges that in and adds no bottom source. Otherwise the
  // bottom source is built on top of the dictionary from the same section and item.
  const Value ownTop = getTopSourceDict();
  tracking = Util::isNonEmptyDictionary(ownTop) ? merged(std::move(tracking), ownTop)
                                                 : Util_n::appendBottomSourceToDict(&tracking, &section, &entity, this);
  Util_n::appendStreamingInfo(tracking, &entity);
  if (viewType() == kBrandChannelPlaylistsView) tracking = Util_n::appendBrandBarToTopSrc(&tracking);
  tile->trackingDict = std::move(tracking);
  tile->setData(item);
  // Label and value are taken from the tile itself, so they come after setData has filled it.
  tile->accessibilityLabel = Util_n::getAccessLabelForCell(tile.get(), sectionIndex);
  tile->accessibilityValue = Util_n::getAccessValueForCell(tile.get());
  return tile;
}

platform::CollectionReusableViewPtr GridVC::viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                        const std::string& kind,
                                                                        const platform::IndexPath& indexPath) {
  if (kind == pf::kCollectionElementKindSectionHeader) {
    const Value& section = MediaUtil_n::sectionIn(indexPath.section(), gridData);
    const int type = Layout::isSimpleHeader(&section) ? SectionHeaderType::Simple : SectionHeaderType::Default;
    auto header = std::dynamic_pointer_cast<GridSectionHeader>(
        collectionView.dequeueReusableSupplementaryView(kind, GridSectionHeader::reuseIdFor(type), indexPath));
    if (!header) return nullptr;
    header->setType(type, std::static_pointer_cast<pf::ScrollView>(collectionView.shared()));
    header->setData(section);
    // A section's feature is a dictionary and carries no block: the header gets no button.
    header->addButton(HeaderAction{});
    return header;
  }
  // Every kind other than the section header is treated as a footer. The container goes into the
  // first footer requested while the indicator animates, and the flag keeps later requests from
  // adding it again.
  auto footer = collectionView.dequeueReusableSupplementaryView(kind, GridCV::kFooterId, indexPath);
  if (footer && paginationSpinner_ && paginationSpinner_->isAnimating() && paginationSpinnerContainer_ &&
      !showingPaginationSpinner_) {
    footer->addSubview(paginationSpinnerContainer_);
    showingPaginationSpinner_ = true;
  }
  return footer;
}

std::optional<platform::Size> GridVC::referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                      platform::CollectionViewLayout&, long section) {
  // A negative section wraps to a huge number here, but the sign is tested before `s` is used.
  // Sections beyond the cached heights get a header of height 0.
  const auto s = static_cast<std::size_t>(section);
  const double height = section >= 0 && s < sectionHeaderHeights.size() ? sectionHeaderHeights[s] : 0;
  return pf::Size{collectionView.bounds().width(), static_cast<pf::CGFloat>(height)};
}

std::optional<platform::Size> GridVC::referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                      platform::CollectionViewLayout&, long section) {
  // Of three sections, 0 and 1 get no footer and 2 gets the bottom clearance plus the container's
  // height. That height is 0 until the spinner has been started once.
  if (!gridData.is_array() || section != static_cast<long>(gridData.size()) - 1) return pf::Size{0, 0};
  const double container = paginationSpinnerContainer_ ? paginationSpinnerContainer_->bounds().height() : 0;
  return pf::Size{collectionView.bounds().width(), static_cast<pf::CGFloat>(Layout::bottomClearance() + container)};
}

std::optional<platform::Size> GridVC::sizeForItem(platform::CollectionView& collectionView,
                                                  platform::CollectionViewLayout&, const platform::IndexPath& indexPath) {
  const Value& section = MediaUtil_n::sectionIn(indexPath.section(), gridData);
  const SectionType type = Layout::typeFor(section);
  auto* grid = dynamic_cast<GridCV*>(&collectionView);
  if (grid == nullptr) return std::nullopt;
  // The grid's itemSize fits the type it was made for. A section of another type gets its own
  // size, worked out from the same insets and its own meta setting.
  if (type != grid->gridType) {
    return Layout::gridItemSizeForView(grid, grid->sectionInset, type, Layout::sectionShowsMeta(&section));
  }
  return grid->itemSize;
}

std::optional<platform::CGFloat> GridVC::minimumInteritemSpacingForSection(platform::CollectionView& collectionView,
                                                                           platform::CollectionViewLayout&,
                                                                           long section) {
  const SectionType type = Layout::typeFor(MediaUtil_n::sectionIn(section, gridData));
  auto* grid = dynamic_cast<GridCV*>(&collectionView);
  if (grid == nullptr) return std::nullopt;
  // Takes the same branch as sizeForItem. If the two disagreed, item width and spacing would
  // belong to different types and the columns would no longer fit the row.
  if (type != grid->gridType) return static_cast<pf::CGFloat>(Layout::gridItemSpacingForSectionType(type));
  return static_cast<pf::CGFloat>(grid->minimumInteritemSpacing);
}

void GridVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  // The section is the one the collection view's tag names (0 for the page's own grid).
  const long tag = collectionView.tag();
  // Section and item are copies, so the positions written below reach the tracking and the opened
  // page but not gridData.
  Value section = MediaUtil_n::getSectionData(tag, gridData);
  Value item = MediaUtil_n::getItem(indexPath.item(), MediaUtil_n::getContentsFrom(section));
  setPosition(item, tracking_keys::kEntityPos, indexPath.item());
  setPosition(section, tracking_keys::kSecPos, tag);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  auto tile = collectionView.cellForItem(indexPath);
  MediaUtil_n::loadViewType(MediaUtil_n::mediaType(item), item, &section, shared(),
                            Util_n::imageFromCollectionViewCell(tile.get()));
}

// ---------------------------------------------------------------- scrolling

void GridVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (&scrollView == mainGrid_.get()) handleScroll(&scrollView);
  // The geometry is tested last, so it is not worked out while a fetch is running or after the
  // last page.
  if (isFetching || endReached || !Util_n::reachedBottom(&scrollView, paginationOffset)) return;
  // Neither `page` nor isFetching is changed here. The delegate has to mark the fetch as running,
  // or the next scroll event near the end asks for the same page again.
  if (auto delegate = pagination.lock()) delegate->fetchDataForPage(page);
}

// ---------------------------------------------------------------- follow updates

std::optional<Value> GridVC::successfulFollow(const platform::Notification& notification, bool needsPersonType) const {
  return feed_values::successfulFollow(notification.userInfo, needsPersonType);
}

bool GridVC::updateItemInLastSection(const std::string& id, const std::function<void(Value&)>& change) {
  if (!Util::isNonEmptyArray(gridData)) return false;
  Value section = gridData.back();
  Value contents = MediaUtil_n::getContentsFrom(section);
  if (!contents.is_array()) return false;
  for (auto& entry : contents) {
    if (MediaUtil_n::idFor(entry) != id) continue;
    Value item = entry;
    change(item);
    entry = std::move(item);
    // `contents` is moved away inside the loop that walks it, which works only because the
    // function returns before another step. Removing that return, say to change every match, would
    // need the move placed after the loop.
    section[kContentsKey] = std::move(contents);
    gridData.back() = std::move(section);
    initData();
    return true;
  }
  return false;
}

void GridVC::followUpdate(const platform::Notification& notification) {
  const auto info = successfulFollow(notification, true);
  if (!info) return;
  // Any type other than "follow" is taken as an unfollow.
  const bool follow = Util::checkAndReturnString(Util::get(*info, kFollowTypeKey)) == kFollow;
  const std::string person = Util::checkAndReturnString(Util::get(*info, kFollowPersonTypeKey));
  // The result is ignored on purpose of the lookup: an update for an item outside the last section
  // changes nothing here. Another person type leaves the item as it is, though the grid is still
  // redrawn.
  updateItemInLastSection(Util::checkAndReturnString(Util::get(*info, kFollowIdKey)), [&](Value& item) {
    if (!item.is_object()) return;
    if (person == "artist" || person == "user") {
      // An unfollowed user reads "false" as an unfollowed artist does.
      item[kFollowedKey] = follow ? kTrue : kFalse;
    } else if (person == "playlist") {
      // The mark is written before the library call, so the playlist handed to the manager already
      // carries it. The library is touched only when the playlist was found in the last section,
      // because this runs inside the lookup's callback.
      setMoreInfoFollowed(item, follow ? kTrue : kFalse);
      if (follow) {
        UserPlaylistManager::getSingleton().addPlaylist(item, Value::array());
      } else {
        UserPlaylistManager::getSingleton().deletePlaylistFromDB(item);
      }
    }
  });
}

// ---------------------------------------------------------------- leaving

void GridVC::dismissView() { page_states::dismiss(*this); }

void GridVC::closeView() {
  Util_n::sendDismissToRootEvent(this);
  // A missing parent or navigation controller skips the pop, but the host is still asked to
  // dismiss.
  if (auto owner = parent()) {
    if (auto parentNC = owner->navigationController()) parentNC->popToRoot(true);
  }
  if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), true);
}

}  // namespace melvo
