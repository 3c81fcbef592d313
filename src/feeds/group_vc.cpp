// The module screen: lifecycle, loading and empty states, the table and the scroller
// collection views, taps and scrolling.
#include "feeds/group_vc.h"

#include <cmath>
#include <unordered_set>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "analytics/navigation_events.h"
#include "content/availability.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/channel_radio_util.h"
#include "dialogs/empty_error_state.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feeds/feed_values.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "feeds/menu_cell.h"
#include "feeds/more_cell.h"
#include "feeds/page_states.h"
#include "feeds/grid_cell.h"
#include "feeds/multi_item_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_views.h"
#include "feeds/table_section_header.h"
#include "platform/ui/collection_view_layout.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "foundation/view_type.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/image_processing.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_header_footer_view.h"
#include "platform/ui/table_view.h"
#include "playback/item_play_dispatch.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "shell/host_protocols.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

using feed_values::merged;
using feed_values::setPosition;
using feed_values::setPositionUnlessText;

constexpr const char* kContentsKey = "contents";
constexpr const char* kActionKey = "action";
constexpr const char* kVekTuneModuleKey = "is_VT_module";
// The presence of this key is what listRow tests, so an item carrying it with the value false
// still counts as the current tune.
constexpr const char* kCurrentVekTuneKey = "isCurrentVekTune";
constexpr const char* kRowTappedKey = "row_tapped";
constexpr const char* kIdKey = "id";

// Headers of these two section codes are measured by the table itself, so heightForHeader and
// estimatedHeightForHeader answer differently for them.
bool isVideoRowCode(long code) {
  return code == SectionCode::SSShortVideos || code == SectionCode::SSVideoLandscape;
}

// Gives null for a screen that is not a PlayParentScreen, and the player is then called without a
// parent.
std::shared_ptr<PlayParentScreen> playParentOf(const platform::ViewControllerPtr& screen) {
  return std::dynamic_pointer_cast<PlayParentScreen>(screen);
}

}  // namespace

GroupVC::GroupVC() = default;
GroupVC::~GroupVC() = default;

// ---------------------------------------------------------------- lifecycle

void GroupVC::viewDidLoad() {
  // Both fields are set before the base's viewDidLoad, so they hold while it and the table setup
  // run.
  showNavShadow = true;
  usesWideLayoutMargin = true;
  MelvoVC_n::viewDidLoad();
  // Sections set before the view loads do not survive this call, so data has to be given
  // afterwards.
  setGroupData(Value::array());
  initMainTable();
  // Registration needs the table, so it follows initMainTable. The ids must match those
  // scrollerRow asks for, otherwise its dequeue would not find the nib.
  mainTable->registerNib(kPodcastCellNib, SideScroller_n::reuseIdFor(SectionCode::SSShortVideos));
  mainTable->registerNib(kPodcastCellNib, SideScroller_n::reuseIdFor(SectionCode::SSVideoLandscape));
  mainTable->registerNibForHeaderFooterViewReuseIdentifier(
      kShortVideosHeaderNib, TableSectionHeader_n::reuseIdFor(SectionHeaderType::ShortVideos));
  mainTable->registerNibForHeaderFooterViewReuseIdentifier(kModuleHeaderNib,
                                                           TableSectionHeader_n::reuseIdFor(SectionHeaderType::Video));
}

void GroupVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  // Starts from an empty list, so a second appearance without a disappearance between does not
  // leave two observers answering the same update.
  visibleObservers_.clear();
  // The blocks hold the screen weakly: being registered does not keep it alive, and an update
  // arriving after it is gone does nothing.
  std::weak_ptr<GroupVC> weak = std::static_pointer_cast<GroupVC>(shared());
  auto& center = platform::World::current().notifications();
  visibleObservers_.push_back(center.addObserver(kLibraryUpdatedNotification, nullptr, [weak](const auto& n) {
    if (auto self = weak.lock()) self->libraryUpdate(n);
  }));
  visibleObservers_.push_back(center.addObserver(kFollowUpdateNotification, nullptr, [weak](const auto& n) {
    if (auto self = weak.lock()) self->followUpdate(n);
  }));
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this);
  tracking["vekEvent"] = true;
  Util_n::trackPageView(kPageViewEvent, tracking);
}

void GroupVC::viewDidDisappear(bool animated) {
  MelvoVC_n::viewDidDisappear(animated);
  visibleObservers_.clear();
}

void GroupVC::iPadRefreshLayout() {
  MelvoVC_n::iPadRefreshLayout();
  // The layout can be refreshed before viewDidLoad has made the table; there is nothing to measure
  // or reload then.
  if (mainTable) cacheAndReload();
}

// ---------------------------------------------------------------- loading and empty states

void GroupVC::showLoading() { page_states::showLoading(*view(), spinner_, mainTable.get()); }

void GroupVC::hideLoading() { page_states::hideLoading(spinner_, mainTable.get()); }

void GroupVC::showEmptyState() {
  hideLoading();
  page_states::showEmptyState(*this);
}

void GroupVC::hideEmptyState() { page_states::hideEmptyState(*this); }

// The container becomes the table's footer view, below the last section's footer, which is
// normally bottomClearance() high. The indicator is raised by that amount to sit in the empty
// room. With a clearance of 60 and a row height of 70 it spans -60 to 10 in the container.
void GroupVC::initPaginationSpinner() {
  const platform::CGFloat width = view()->bounds().size.width;
  paginationSpinnerContainer_ = platform::View::create({0, 0, width, Layout::rowHeight()});
  paginationSpinnerContainer_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  paginationSpinner_ = page_states::makeIndicator();
  paginationSpinner_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  const auto box = paginationSpinnerContainer_->bounds().size;
  paginationSpinner_->setFrame({0, static_cast<platform::CGFloat>(-Layout::bottomClearance()), box.width, box.height});
  paginationSpinnerContainer_->addSubview(paginationSpinner_);
}

void GroupVC::startPaginationSpinner() {
  if (!paginationSpinner_ || !paginationSpinnerContainer_) initPaginationSpinner();
  // The container is set as footer once and stays there, so later starts skip the assignment and
  // the layout work it brings.
  if (mainTable && mainTable->tableFooterView() != paginationSpinnerContainer_) {
    mainTable->setTableFooterView(paginationSpinnerContainer_);
  }
  paginationSpinner_->startAnimating();
}

void GroupVC::stopPaginationSpinner() {
  // The footer view is left in place, so the table's content height does not jump when a page has
  // arrived.
  if (paginationSpinner_) paginationSpinner_->stopAnimating();
}

// ---------------------------------------------------------------- sections

void GroupVC::setGroupData(Value sections) {
  // Anything but an array becomes an empty list. The table is not reloaded here; cacheAndReload
  // does that. Since the shared lists are dropped as well, an index written by shareItems before
  // this call no longer finds its list.
  groupData_ = sections.is_array() ? std::move(sections) : Value::array();
  sharedItems_.clear();  // sections given whole hold their own items
  builtItems_.clear();
}

void GroupVC::letGoOfSharedLists(bool tilesTakeCopies) {
  // A tile still sharing an item keeps the whole list's holder alive: when that holder was
  // replaced by its held form, nothing else would let go of the replaced value while the tile
  // shows (a page join or a new home fills the tiles again soon; copying there would only add
  // to the join's copy of the home).
  if (tilesTakeCopies) {
    // The tiles are held weakly, so those already destroyed are passed over and need no copy.
    for (const auto& weak : sharingTiles_) {
      if (auto tile = weak.lock()) tile->holdOwnCopy();
    }
    sharingTiles_.clear();
  }
  // The items built from packed lists hold their list too: gone first, so that the last hold
  // on a list is the one let go of away from the main thread.
  builtItems_.clear();
  // The loop takes references because the entry's own hold on the list is the one to give up. The
  // entries themselves stay in sharedItems_, so the indexes stored in the sections do not shift.
  for (SharedItems& shared : sharedItems_) releaseApart(std::move(shared.list));
}

// The section keeps a number, not the list: the position the entry is about to take. The first
// list gets 0 and the next 1, which is why the index is written before the push. It is stored
// unsigned because sharedIndexOf accepts no other kind of number.
void GroupVC::shareItems(Value& section, SharedItems shared) {
  section[kSharedItemsKey] = static_cast<std::uint64_t>(sharedItems_.size());
  sharedItems_.push_back(std::move(shared));
}

void GroupVC::sharesNothing(Value& section) {
  // Erasing a key from a value that is not an object would throw, hence the test.
  if (section.is_object()) section.erase(kSharedItemsKey);
}

// Turns the number in a section back into a position in sharedItems_. A missing, negative or
// non-numeric entry gives nothing, and so does one past the end: with two lists 0 and 1 are
// accepted and 2 is refused. The range is checked before the value is narrowed to size_t.
std::optional<std::size_t> GroupVC::sharedIndexOf(const Value& section) const {
  if (sharedItems_.empty()) return std::nullopt;
  const Value* at = Util::get(section, kSharedItemsKey);
  if (at == nullptr || !at->is_number_unsigned()) return std::nullopt;
  const auto index = at->get<std::uint64_t>();
  if (index >= sharedItems_.size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// The readers of items come through here to decide between a shared list and the section's own
// contents. Null means the section's own contents count, also when the list was let go of. The
// pointer goes into sharedItems_, so it must not be kept across a change of that vector.
const GroupVC::SharedItems* GroupVC::sharedFor(const Value& section) const {
  const std::optional<std::size_t> index = sharedIndexOf(section);
  if (!index) return nullptr;
  const SharedItems& shared = sharedItems_[*index];
  return shared.list && (shared.list->is_array() || packed_list::isPacked(*shared.list)) ? &shared : nullptr;
}

void GroupVC::takeOwnItems(long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= groupData_.size()) return;
  Value& section = groupData_[static_cast<std::size_t>(index)];
  // Asks for the index rather than the list, so that a section whose list is already gone is
  // detached too; it then ends up with empty contents.
  const std::optional<std::size_t> at = sharedIndexOf(section);
  if (!at) return;
  Value contents = Value::array();
  // A list of 50 entries with `first` 3 gives the section 47 items of its own. The copy has to be
  // made before sharesNothing, because the key it erases is what leads to the list.
  if (const SharedItems* shared = sharedFor(section)) packed_list::appendItems(*shared->list, shared->first, contents);
  section[kContentsKey] = std::move(contents);
  sharesNothing(section);
  // The entry is emptied, not erased, since erasing would move later entries and make other
  // sections point at the wrong list. The built items go as well because they too hold on to the
  // list.
  sharedItems_[*at].list.reset();
  builtItems_.clear();
}

long GroupVC::itemCount(long index) const {
  const Value& section = MediaUtil_n::sectionIn(index, groupData_);
  if (const SharedItems* shared = sharedFor(section)) {
    const std::size_t size = packed_list::size(*shared->list);
    // The sizes are unsigned, so the subtraction is done only when it cannot wrap. 12 entries with
    // `first` 2 count as 10 items; 2 entries with `first` 5 count as 0.
    return size > shared->first ? static_cast<long>(size - shared->first) : 0;
  }
  const Value& contents = MediaUtil_n::contentsIn(section);
  return contents.is_array() ? static_cast<long>(contents.size()) : 0;
}

// Looks an item up where it lives: in the shared list, among the items built from a packed list,
// or in the section's contents. The reference points into that storage, so do not hold it across
// setGroupData, takeOwnItems or letGoOfSharedLists. Code that goes on to act on a tap takes a
// copy.
const Value& GroupVC::itemAt(long index, long row) const {
  const Value& section = MediaUtil_n::sectionIn(index, groupData_);
  if (const SharedItems* shared = sharedFor(section)) {
    // Negative rows are turned away before the cast. With `first` 2, row -1 would otherwise wrap
    // round to entry 1, which lies before this section's items.
    if (row < 0) return MediaUtil_n::itemIn(-1, *shared->list);
    // Rows count from the section's first item, entries from the start of the list: row 4 with
    // `first` 2 is entry 6.
    const std::size_t at = shared->first + static_cast<std::size_t>(row);
    if (packed_list::isPacked(*shared->list)) {
      // As from an array: an entry that is not a record reads as an empty one.
      const Value& built = builtItems_.at(shared->list, at);
      return built.is_object() ? built : MediaUtil_n::itemIn(-1, built);
    }
    return MediaUtil_n::itemIn(static_cast<long>(at), *shared->list);
  }
  return MediaUtil_n::itemIn(row, MediaUtil_n::contentsIn(section));
}

std::shared_ptr<const Value> GroupVC::sharedItemAt(long index, long row) const {
  const SharedItems* shared = sharedFor(MediaUtil_n::sectionIn(index, groupData_));
  // A packed list has no ready value in place to point at, so it gives null and the caller falls
  // back to copying the item.
  if (shared == nullptr || row < 0 || !shared->list->is_array()) return nullptr;
  const std::size_t at = shared->first + static_cast<std::size_t>(row);
  if (at >= shared->list->size()) return nullptr;
  const Value& item = (*shared->list)[at];
  // The returned pointer refers to the one item but shares ownership of the whole list. Nothing is
  // copied, and the list stays alive as long as a holder keeps the pointer.
  return item.is_object() ? std::shared_ptr<const Value>(shared->list, &item) : nullptr;
}

// The pointer is for looking only: it does not keep the list alive.
const Value* GroupVC::sharedListOf(long index) const {
  const SharedItems* shared = sharedFor(MediaUtil_n::sectionIn(index, groupData_));
  return shared != nullptr ? shared->list.get() : nullptr;
}

// A section with its own items is copied whole, contents included. A sharing one comes back
// without contents and without its index, so a caller needing the items has to add them, as
// groupData and viewForSupplementaryElement do.
Value GroupVC::sectionCopy(long index) const {
  const Value& section = MediaUtil_n::sectionIn(index, groupData_);
  if (sharedFor(section) == nullptr) return section;
  Value copy = Value::object();
  // The members arrive in key order, so each one belongs at the end and the hint spares a search.
  // The section is known to be an object here, since sharedFor found a key in it.
  auto& members = copy.get_ref<Value::object_t&>();
  for (const auto& [key, value] : section.get_ref<const Value::object_t&>()) {
    if (key != kContentsKey && key != kSharedItemsKey) members.emplace_hint(members.end(), key, value);
  }
  return copy;
}

// Gives the sections as if nothing were shared, by copying the shared items back into contents.
// That can be a large copy, so itemCount and itemAt are the cheaper way to a count or one item.
Value GroupVC::groupData() const {
  if (sharedItems_.empty()) return groupData_;
  Value all = Value::array();
  for (std::size_t i = 0; i < groupData_.size(); ++i) {
    const auto index = static_cast<long>(i);
    Value section = sectionCopy(index);
    if (const SharedItems* shared = sharedFor(groupData_[i])) {
      Value contents = Value::array();
      packed_list::appendItems(*shared->list, shared->first, contents);
      section[kContentsKey] = std::move(contents);
    }
    all.push_back(std::move(section));
  }
  return all;
}

void GroupVC::cacheAndReload() {
  // The heights are renewed first because the reload asks heightForRow and heightForHeader, which
  // read these caches.
  Layout::cacheHeights(groupData_, this);
  if (mainTable) mainTable->reloadData();
}

// Code 0 stands for an empty section or one that is not a dictionary. The table and strip methods
// choose their cell, height and tap handling by this code.
long GroupVC::sectionCode(long index) const {
  const Value& section = MediaUtil_n::sectionIn(index, groupData_);
  return Util::isNonEmptyDictionary(section) ? static_cast<long>(Layout::typeFor(section)) : 0;
}

// ---------------------------------------------------------------- table

long GroupVC::numberOfSections(platform::TableView&) {
  return groupData_.is_array() ? static_cast<long>(groupData_.size()) : 0;
}

long GroupVC::numberOfRows(platform::TableView&, long section) {
  // A scroller section is a single row holding a strip, and numberOfItems counts its tiles. With
  // 12 items it has one row and 12 tiles, whereas a list section with 12 items has 12 rows.
  if (Layout::isScroller(sectionCode(section))) return 1;
  return itemCount(section);
}

platform::TableViewCellPtr GroupVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  // Section and item are references into the screen's data, good for the length of this call;
  // cells that keep something get it through setData.
  const Value& section = MediaUtil_n::sectionIn(indexPath.section(), groupData_);
  const Value& item = itemAt(indexPath.section(), indexPath.row());
  const int mediaType = MediaUtil_n::mediaType(item);
  const long code = sectionCode(indexPath.section());
  // A position already stored in the section wins over the table's own index for the accessibility
  // label.
  const Value* storedPos = Util::get(section, tracking_keys::kSecPos);
  const long accessIndex =
      storedPos != nullptr && storedPos->is_number() ? storedPos->get<long>() : indexPath.section();
  // Fills a cached height that is still 0 from the finished cell and leaves known heights alone.
  // The new value is used when the table next asks heightForRow.
  auto remeasure = [&](double height) {
    const auto s = static_cast<std::size_t>(indexPath.section());
    if (s < rowHeights.size() && rowHeights[s] == 0) rowHeights[s] = height;
  };

  if (code == SectionCode::CellsText) {
    auto cell = std::dynamic_pointer_cast<TextCell>(table.dequeueReusableCell(TextCell::reuseId()));
    if (!cell) {
      cell = TextCell::create(TextCell::reuseId());
      // The margin is set when the cell is made; a recycled cell has it already.
      if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    }
    remeasure(cell->getCellHeight());
    return cell;
  }
  if (code == SectionCode::CellsMore) {
    auto cell = std::dynamic_pointer_cast<MoreCell>(table.dequeueReusableCell(MoreCell::reuseId()));
    if (!cell) {
      cell = MoreCell::create(MoreCell::reuseId());
      if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    }
    cell->textLabel()->setText(MediaUtil_n::titleFor(item));
    cell->detailTextLabel()->setText(MediaUtil_n::metaFor(item, MetaStyle::Plain));
    cell->accessibilityLabel = Util_n::getAccessLabelForCell(cell.get(), accessIndex);
    cell->accessibilityValue = Util_n::getAccessValueForCell(cell.get());
    return cell;
  }
  if (code == SectionCode::MenuBasic) {
    const long rows = numberOfRows(table, indexPath.section());
    // The position is part of the reuse id, so a cell made for the first row is not reused in the
    // middle. With five rows, row 0 gives 1, rows 1 to 3 give 0 and row 4 gives 2. A single row
    // counts as the first, since that test comes first.
    const int position = indexPath.row() == 0 ? 1 : (indexPath.row() == rows - 1 ? 2 : 0);
    const std::string id = MenuCell::reuseIdFor(position);
    auto cell = std::dynamic_pointer_cast<MenuCell>(table.dequeueReusableCell(id));
    if (!cell) {
      cell = MenuCell::create(id);
      cell->showSeparator();
    }
    cell->setData(item);
    return cell;
  }
  if (Layout::isScroller(code)) return scrollerRow(table, code, section);
  if (code == SectionCode::CellsEditorsNote) {
    const std::string id = EditorsNoteCell::reuseIdFor(mediaType);
    auto cell = std::dynamic_pointer_cast<EditorsNoteCell>(table.dequeueReusableCell(id));
    if (!cell) {
      cell = EditorsNoteCell::create(id);
      if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    }
    cell->setData(item);
    // Measured after setData, because the height comes from the cell as filled.
    remeasure(cell->getCellHeight());
    return cell;
  }
  return listRow(table, indexPath, section, item, mediaType, accessIndex);
}

// Chooses the id by screen first, then by media type. Search and other screens move to the
// unavailable form of the id under different conditions; the caller tunes screen has none.
std::string GroupVC::listRowReuseId(const Value&, const Value& item, int mediaType) const {
  const int screen = viewType();
  std::string id;
  if (screen == ViewType::CallerTunes) {
    id = MediaCell::reuseIdForVekTuneView(mediaType, false);
  } else if (screen == ViewType::Search || screen == ViewType::PlaylistBuilderSearch) {
    id = MediaCell::reuseIdForSearchView(mediaType);
    const bool playable =
        mediaType == MediaTypes::Song || mediaType == MediaTypes::Episode || mediaType == MediaTypes::Video;
    // Here a row counts as unavailable when explicit content is off and it is an explicit song,
    // episode or video. General availability is not asked on this path, whereas the branch below
    // asks nothing else.
    if (Settings::singleton().disableExplicit() && playable && MediaUtil_n::isExplicit(item)) {
      id = MediaUtil_n::unavailableReuseId(id);
    }
  } else {
    id = MediaCell::reuseIdFor(mediaType);
    if (MediaUtil_n::isUnavailable(item)) id = MediaUtil_n::unavailableReuseId(id);
  }
  return id;
}

platform::TableViewCellPtr GroupVC::listRow(platform::TableView& table, const platform::IndexPath& indexPath,
                                            const Value& section, const Value& shown, int mediaType,
                                            long accessIndex) {
  const int screen = viewType();
  const std::string id = listRowReuseId(section, shown, mediaType);
  auto cell = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(id));
  if (!cell) {
    cell = MediaCell::create(id);
    if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
  }
  cell->disableTouchGestures(true);
  // Written on every fill, true or false, since a recycled cell still has the value of the row it
  // showed before.
  cell->hideImage =
      mediaType == MediaTypes::Channel && screen != ViewType::History && screen != ViewType::Search;
  const bool currentTune = Util::get(shown, kCurrentVekTuneKey) != nullptr;
  cell->isCurrentVekTune = currentTune;
  cell->disableTouchGestures(currentTune);

  // The position is written into a copy, so the stored item keeps its form.
  Value item = shown;
  setPosition(item, tracking_keys::kEntityPos, indexPath.row());
  cell->setTrackingMaker(trackingMakerFor(section, indexPath.section(), indexPath.row(), TrackedAs::Row));
  cell->indexPath = indexPath;

  const std::string itemId = MediaUtil_n::idFor(item);
  // The empty id is ruled out first: an item without an id would otherwise match a player with
  // nothing playing.
  if (!itemId.empty() && itemId == MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying())) cell->setNowPlaying();
  if (screen == ViewType::Search) cell->isSearchView = true;
  // Runs before setData, so what it sets on the cell is in place when the row is filled.
  prepareListRow(*cell);
  cell->setData(item);
  // Here gestures are off whatever the tune check above decided, so this has to stay after it.
  if (screen == ViewType::Search || screen == ViewType::CallerTunes || mediaType == MediaTypes::DeepLink) {
    cell->disableTouchGestures(true);
  }
  cell->accessibilityLabel = Util_n::getAccessLabelForCell(cell.get(), accessIndex);
  cell->accessibilityValue = Util_n::getAccessValueForCell(cell.get());
  return cell;
}

platform::TableViewCellPtr GroupVC::scrollerRow(platform::TableView& table, long code, const Value& section) {
  // The meta setting is part of the reuse id, so a row with meta is not recycled for a section
  // without it.
  const bool meta = Layout::sectionShowsMeta(&section);
  const std::string id = SideScroller_n::reuseIdFor(code, meta);
  // The short-video and landscape rows without meta come from the registered nib.
  if (auto cell = table.dequeueReusableCell(id)) return cell;
  return SideScroller_n::create(std::static_pointer_cast<platform::TableView>(table.shared()), code, meta, id);
}

// The cache has one height per section, so all rows of a section are equally high. A section
// outside the cache gets kNoHeight; a negative one wraps to a huge index and ends up there as
// well.
std::optional<platform::CGFloat> GroupVC::heightForRow(platform::TableView&, const platform::IndexPath& indexPath) {
  const auto s = static_cast<std::size_t>(indexPath.section());
  if (rowHeights.empty() || s >= rowHeights.size()) return static_cast<platform::CGFloat>(kNoHeight);
  return static_cast<platform::CGFloat>(static_cast<float>(rowHeights[s]));
}

std::optional<platform::CGFloat> GroupVC::estimatedHeightForRow(platform::TableView& table,
                                                                const platform::IndexPath& indexPath) {
  // The estimate is the cached height itself, so the content size does not shift as rows come into
  // view.
  return heightForRow(table, indexPath);
}

std::optional<platform::CGFloat> GroupVC::heightForHeader(platform::TableView&, long section) {
  // The header's own constraints decide its height, so no cached value is used for these sections.
  if (isVideoRowCode(sectionCode(section))) return platform::kTableViewAutomaticDimension;
  const auto s = static_cast<std::size_t>(section);
  if (sectionHeaderHeights.empty() || s >= sectionHeaderHeights.size()) {
    return static_cast<platform::CGFloat>(kNoHeight);
  }
  return static_cast<platform::CGFloat>(sectionHeaderHeights[s]);
}

std::optional<platform::CGFloat> GroupVC::estimatedHeightForHeader(platform::TableView& table, long section) {
  // An automatic height is known only once the header has been laid out, so the table gets a fixed
  // figure to plan its scrolling with until then.
  if (isVideoRowCode(sectionCode(section))) return static_cast<platform::CGFloat>(kVideoHeaderEstimate);
  return heightForHeader(table, section);
}

platform::ViewPtr GroupVC::viewForHeader(platform::TableView& table, long section) {
  const auto s = static_cast<std::size_t>(section);
  // A header cached at kNoHeight needs no view. Both sides are narrowed to float, so rounding in
  // the wider type cannot make equal heights differ. A section outside the cache passes this test
  // and still gets a view.
  if (s < sectionHeaderHeights.size() &&
      static_cast<float>(sectionHeaderHeights[s]) == static_cast<float>(kNoHeight)) {
    return nullptr;
  }
  const Value& data = MediaUtil_n::sectionIn(section, groupData_);
  const int kind = Layout::isSimpleHeader(&data) ? SectionHeaderType::Simple : SectionHeaderType::Default;
  auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(
      table.dequeueReusableHeaderFooterView(TableSectionHeader_n::reuseIdFor(kind)));
  if (!header) {
    header = TableSectionHeader_n::initWithType(kind, std::static_pointer_cast<platform::ScrollView>(table.shared()));
  }
  header->setData(data);
  // Blocks cannot live in a section's JSON: the label comes from the section, the block is ours
  // (none on a plain module screen).
  const Value action = MediaUtil_n::getHeaderAction(data);
  header->addButton(HeaderAction{Util::isNonEmptyString(action) ? action.get<std::string>() : std::string(), {}});
  return header;
}

std::optional<platform::CGFloat> GroupVC::heightForFooter(platform::TableView&, long section) {
  const long code = sectionCode(section);
  // These two codes are tested before the last-section rule, so a menu or editors' note at the end
  // keeps its fixed footer height and does not get the bottom clearance.
  if (code == SectionCode::MenuBasic) return static_cast<platform::CGFloat>(kMenuFooterHeight);
  if (code == SectionCode::CellsEditorsNote) return static_cast<platform::CGFloat>(kEditorsNoteFooterHeight);
  if (groupData_.is_array() && section == static_cast<long>(groupData_.size()) - 1) {
    return static_cast<platform::CGFloat>(Layout::bottomClearance());
  }
  return static_cast<platform::CGFloat>(kNoHeight);
}

void GroupVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& indexPath) {
  if (!Layout::isScroller(sectionCode(indexPath.section()))) return;
  auto* row = dynamic_cast<SideScroller_n*>(&cell);
  if (row == nullptr) return;
  // Binds the strip to this screen and section before its offset is looked up. From then on the
  // collection methods find their section by the strip's tag, so this has to come before the tag
  // is read below.
  row->setCollectionViewDataSourceDelegate(std::static_pointer_cast<GroupVC>(shared()), indexPath.section());
  auto strip = row->scrollerCollectionView();
  if (!strip) return;
  // The strip shows where the user left it, also after its row was reused for another section.
  const Value* stored = Util::get(scrollerOffsets, std::to_string(strip->tag()));
  // Without a stored offset the strip is set to 0 explicitly; left alone, a recycled one would
  // stay where the former section had been scrolled to.
  const double x = stored != nullptr && stored->is_number() ? stored->get<double>() : 0.0;
  strip->setContentOffset({static_cast<platform::CGFloat>(x), 0}, false);
}

// ---------------------------------------------------------------- taps

std::function<void()> GroupVC::menuActionFor(const Value& item) const {
  // The item names its action and the blocks are kept in menuActions. An item without a name, or
  // with one not in the map, gives an empty function, which the caller tests. The block is
  // returned as a copy, so running it may change the map.
  const Value* name = Util::get(item, kActionKey);
  if (!Util::isNonEmptyString(name)) return nullptr;
  auto it = menuActions.find(name->get<std::string>());
  return it == menuActions.end() ? nullptr : it->second;
}

void GroupVC::storeTopSource(const Value& section, const Value& item) {
  // A deep link's top source replaces whatever was stored; otherwise the stored one is extended
  // with this section and item.
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  if (Util::isNonEmptyDictionary(deepLinkTop)) {
    topSrcData = deepLinkTop;
  } else {
    topSrcData = Util_n::appendTopSourceToDict(&topSrcData, &section, &item, this);
  }
}

// Reads the sources without storing anything, unlike storeTopSource. The order of choice is the
// deep link's source, then the page's own on a list screen, then one built from the section and
// item.
Value GroupVC::topSourceFor(const Value& section, const Value& item) const {
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  if (Util::isNonEmptyDictionary(deepLinkTop)) return deepLinkTop;
  if (isListScreen()) return getTopSourceDict();
  return Util_n::appendTopSourceToDict(nullptr, &section, &item, this);
}

Value GroupVC::trackingOf(const Value& tracked, const Value& shown, long position, TrackedAs as) const {
  Value item = shown;
  setPosition(item, tracking_keys::kEntityPos, position);
  // A tile starts from its top source and adds the bottom source to it. A row starts from the
  // bottom source and takes the top source last, so the two are assembled in opposite order.
  if (as == TrackedAs::Tile) {
    Value tracking = topSourceFor(tracked, item);
    tracking = Util_n::appendBottomSourceToDict(&tracking, &tracked, &item, this);
    Util_n::appendStreamingInfo(tracking, &item);
    return tracking;
  }
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &tracked, &item, this);
  Util_n::appendStreamingInfo(tracking, &item);
  // The same order of choice as in topSourceFor, but merged into the tracking already built.
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  if (Util::isNonEmptyDictionary(deepLinkTop)) return merged(std::move(tracking), deepLinkTop);
  if (isListScreen()) return merged(std::move(tracking), getTopSourceDict());
  return Util_n::appendTopSourceToDict(&tracking, &tracked, &item, this);
}

// The section is taken as it is now (a later page or refresh may replace it before a press);
// the screen's own sources are read when the tracking is.
std::function<Value(const Value&)> GroupVC::trackingMakerFor(const Value& section, long sectionIndex, long position,
                                                            TrackedAs as) const {
  // The section is copied once, and copies of the returned function share that one copy through
  // the pointer.
  auto tracked = std::make_shared<const Value>(MediaUtil_n::sectionForTracking(section, sectionIndex));
  // A cell can outlive the screen, so the function holds it weakly and returns an empty object
  // once the screen is gone.
  std::weak_ptr<const platform::ViewController> weak = shared();
  return [weak, tracked = std::move(tracked), position, as](const Value& shown) {
    auto screen = std::dynamic_pointer_cast<const GroupVC>(weak.lock());
    return screen ? screen->trackingOf(*tracked, shown, position, as) : Value::object();
  };
}

void GroupVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  // Item and section are copies because the actions below may open pages or replace the sections
  // while they are still needed for the tracking at the end.
  Value item = itemAt(indexPath.section(), indexPath.row());
  Value section = sectionCopy(indexPath.section());
  setPositionUnlessText(item, tracking_keys::kEntityPos, indexPath.row());
  setPositionUnlessText(section, tracking_keys::kSecPos, indexPath.section());
  const long code = sectionCode(indexPath.section());
  if (code == SectionCode::CellsMore) return;
  if (code == SectionCode::MenuBasic) {
    // A menu row without a known action does nothing and records no click.
    auto action = menuActionFor(item);
    if (!action) return;
    // The top source is stored before the action runs, so the action already finds it in
    // topSrcData.
    storeTopSource(section, item);
    Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
    action();
    return;
  }
  const int screen = viewType();
  const bool searchLike = screen == ViewType::Search || screen == ViewType::CallerTunes;
  const int mediaType = MediaUtil_n::mediaType(item);
  // Search and caller tune rows go on to their own handling below even when unavailable, and so do
  // channels on any screen.
  if (MediaUtil_n::isUnavailable(item) && !searchLike && mediaType != MediaTypes::Channel) {
    ModalUtil::showUnavailableModal(item);
    return;
  }
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  Value tracking = Util::isNonEmptyDictionary(deepLinkTop) ? deepLinkTop : getTopSourceDict();
  tracking = Util_n::appendBottomSourceToDict(&tracking, &section, &item, this);
  auto cell = table.cellForRow(indexPath);
  // The image is made on demand, so taps that start playback do not pay for it.
  auto image = [&] { return Util_n::imageFromTableCell(cell.get()); };
  auto self = shared();

  // This branch returns on its own, so the playback choices and the click event at the end of the
  // method do not apply to these screens.
  if (searchLike) {
    if (mediaType == MediaTypes::RadioStation) {
      MediaUtil_n::startStationFromSearch(item, RadioUtil::getLanguageForRadioStation(item), &tracking);
    } else {
      MediaUtil_n::loadViewType(mediaType, item, &section, self, image());
    }
    return;
  }
  PlayerLogic& player = PlayerLogic::singleton();
  // An editors' note without a media type has nothing to open, and its tap is not recorded.
  if (code == SectionCode::CellsEditorsNote && mediaType == MediaTypes::None) return;
  if (mediaType == MediaTypes::Song || mediaType == MediaTypes::Episode) {
    // In a section flagged as such a module, a song or episode opens the prompt instead of
    // playing.
    if (DataUtil::flag(Util::get(section, kVekTuneModuleKey))) {
      ModalUtil::showVekTunesPrompt(item, section, image());
    } else {
      Util_n::appendStreamingInfo(tracking, &item);
      // The row is passed with the item, and the parent is the screen currently in front, which
      // need not be this one.
      player.contextualPlay(item, indexPath.row(), playParentOf(Util_n::currentVC()), &tracking);
    }
  } else if (mediaType == MediaTypes::RadioStation) {
    player.startRadio(PlayerLogic::radioModeFor(item), &item, nullptr, &tracking);
  } else if (mediaType == MediaTypes::Video) {
    Util_n::appendStreamingInfo(tracking, &item);
    player.fetchAndPlay(MediaUtil_n::idFor(item), MediaTypes::Video, nullptr, &tracking);
    player.fetchAndAddRecos(item);
  } else {
    MediaUtil_n::loadViewType(mediaType, item, &section, self, image());
  }
  // Reached after playing or opening; the earlier returns skip it. It builds a fresh dictionary,
  // so the streaming details added for the player are not part of the click event.
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
}

void GroupVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  // The strip's tag is the index of its section in groupData_, while the index path counts tiles
  // within the strip.
  const long tag = collectionView.tag();
  Value section = sectionCopy(tag);
  Value item = itemAt(tag, indexPath.item());
  setPosition(item, tracking_keys::kEntityPos, indexPath.item());
  setPosition(section, tracking_keys::kSecPos, tag);
  storeTopSource(section, item);
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &section, &item, this);
  // A bottom source that is missing or not an object is replaced first, because the nested write
  // on the next line needs an object.
  if (!tracking[tracking_keys::kBotSrc].is_object()) tracking[tracking_keys::kBotSrc] = Value::object();
  // The tile's position is written as text, so the fifth tile gives "4".
  tracking[tracking_keys::kBotSrc][kRowTappedKey] = std::to_string(indexPath.item());
  Util_n::trackPageView(kClickEvent, tracking);

  const int mediaType = MediaUtil_n::mediaType(item);
  PlayerLogic& player = PlayerLogic::singleton();
  if (mediaType == MediaTypes::Video || mediaType == MediaTypes::RadioStation) {
    Util_n::appendStreamingInfo(tracking, &item);
    // Streaming details and the page's top source are added after the click event was sent, so
    // they reach the player and not that event.
    tracking = merged(std::move(tracking), getTopSourceDict());
    if (mediaType == MediaTypes::Video) {
      // The video is passed with index 0, not its place in the strip, and this screen is the
      // parent, unlike in a row tap.
      player.contextualPlay(item, 0, std::dynamic_pointer_cast<PlayParentScreen>(shared()), &tracking);
    } else {
      player.startRadio(PlayerLogic::radioModeFor(item), &item, nullptr, &tracking);
    }
    return;
  }
  auto tile = collectionView.cellForItem(indexPath);
  MediaUtil_n::loadViewType(mediaType, item, &section, shared(), Util_n::imageFromCollectionViewCell(tile.get()));
}

// ---------------------------------------------------------------- collection views

long GroupVC::numberOfItems(platform::CollectionView& collectionView, long) {
  // A strip has one section of its own, so the section argument is ignored and the tag says which
  // module is meant.
  return itemCount(collectionView.tag());
}

platform::CollectionViewCellPtr GroupVC::cellForItem(platform::CollectionView& collectionView,
                                                     const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  const Value& section = MediaUtil_n::sectionIn(tag, groupData_);
  const Value& item = itemAt(tag, indexPath.item());
  const long code = sectionCode(tag);
  if (code == SectionCode::SSMultipleItems) {
    auto tile = collectionView.dequeueReusableCellAs<MultiItemCell>(MultiItemCell::reuseId(), indexPath);
    // A blank cell is returned when no tile of the expected class comes back, since the collection
    // view needs a cell for every index path.
    if (!tile) return std::make_shared<platform::CollectionViewCell>();
    tile->setUpCell();
    tile->setData(item);
    return tile;
  }
  const int mediaType = MediaUtil_n::mediaType(item);
  // The section code, media type and meta setting together pick the style, and through it the
  // reuse id, so a recycled tile fits the new item.
  const GridCellType style = GridCell_n::cellTypeFor(code, mediaType, Layout::sectionShowsMeta(&section));
  auto tile = collectionView.dequeueReusableCellAs<GridCell_n>(GridCell_n::reuseIdFor(style), indexPath);
  if (!tile) return std::make_shared<platform::CollectionViewCell>();
  tile->setUpCell();
  if (MediaUtil_n::isLive(item)) tile->showLiveCallout();
  tile->setTrackingMaker(trackingMakerFor(section, tag, indexPath.item(), TrackedAs::Tile));
  // An item of a list home holds is shared, not copied (a megabyte title is a megabyte a tile).
  if (auto shared = sharedItemAt(tag, indexPath.item())) {
    tile->setData(std::move(shared));
    // Tiles gone, no longer sharing or listed twice (filled again) are dropped as the list
    // grows: it stays about the number of tiles made.
    if (sharingTiles_.size() >= 2 * sharingTilesPruned_ + 16) {
      // Pruning waits until the list has grown to twice what the last pass kept plus 16, which
      // keeps the cost per tile low. The first pass comes at 16 entries; if 10 remain, the next
      // comes at 36.
      std::unordered_set<const GridCell_n*> listed;
      std::erase_if(sharingTiles_, [&listed](const auto& weak) {
        auto tile = weak.lock();
        return !tile || !tile->holdsSharedItem() || !listed.insert(tile.get()).second;
      });
      // The count kept is taken before the new tile is added and sets the threshold for the next
      // pass.
      sharingTilesPruned_ = sharingTiles_.size();
    }
    sharingTiles_.push_back(tile);
  } else {
    // Items from packed lists and from the section's own contents come here; they leave no entry
    // in sharingTiles_.
    tile->setData(item);
  }
  tile->accessibilityLabel = Util_n::getAccessLabelForCell(tile.get(), tag);
  tile->accessibilityValue = Util_n::getAccessValueForCell(tile.get());
  // A deep-link tile only opens its link: no press, no options sheet.
  if (mediaType == MediaTypes::DeepLink) tile->disableTouchGestures(true);
  return tile;
}

platform::CollectionReusableViewPtr GroupVC::viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                         const std::string& kind,
                                                                         const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  // For a sharing section this copy has no contents, which is why the block below puts some in.
  // Other sections bring their full contents along.
  Value section = sectionCopy(tag);
  if (sharedFor(MediaUtil_n::sectionIn(tag, groupData_)) != nullptr) {
    // What a header reads of the items: the first few (a video feature's avatars); the count
    // is the strip's own.
    Value head = Value::array();
    const long shown = std::min<long>(itemCount(tag), SideScrollerVideoFeature::kMaxAvatars);
    for (long row = 0; row < shown; ++row) head.push_back(itemAt(tag, row));
    section[kContentsKey] = std::move(head);
  }
  setPosition(section, tracking_keys::kSecPos, tag);
  auto view = kind == platform::kCollectionElementKindSectionFooter
                  ? SideScroller_n::getMoreCellFor(collectionView, indexPath, section)
                  : SideScroller_n::getFeatureFor(collectionView, indexPath, section);
  if (view) {
    view->accessibilityLabel = Util_n::getAccessLabelForCell(view.get(), tag);
    view->accessibilityValue = Util_n::getAccessValueForCell(view.get());
  }
  return view;
}

std::optional<platform::Size> GroupVC::referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                       platform::CollectionViewLayout&, long) {
  // The size is worked out against the main table, not the strip, with the section found by the
  // strip's tag.
  return SideScroller_n::getHeightForFeatureIn(mainTable.get(), MediaUtil_n::sectionIn(collectionView.tag(), groupData_));
}

std::optional<platform::Size> GroupVC::referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                       platform::CollectionViewLayout&, long) {
  return SideScroller_n::getHeightForMoreIn(mainTable.get(), MediaUtil_n::sectionIn(collectionView.tag(), groupData_));
}

std::optional<platform::EdgeInsets> GroupVC::insetForSection(platform::CollectionView& collectionView,
                                                             platform::CollectionViewLayout& layout, long) {
  platform::EdgeInsets insets;
  // Starts from the flow layout's own insets; any other kind of layout starts from the default
  // ones. A feature then replaces the left inset alone and leaves the other three.
  if (auto* flow = dynamic_cast<platform::CollectionViewFlowLayout*>(&layout)) insets = flow->sectionInset();
  if (MediaUtil_n::hasFeature(MediaUtil_n::sectionIn(collectionView.tag(), groupData_))) {
    insets.left = kFeatureLeftInset;
  }
  return insets;
}

// ---------------------------------------------------------------- scrolling and leaving

void GroupVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (&scrollView == mainTable.get()) {
    // The scroll handling of the page follows the main table alone; moving a strip sideways must
    // not affect it.
    handleScroll(&scrollView);
    return;
  }
  if (dynamic_cast<platform::CollectionView*>(&scrollView) != nullptr) {
    // The offset is kept under the strip's tag as text, the same key willDisplayCell reads when
    // the row comes back. It belongs to the position of the section in the list, not to the module
    // shown there.
    scrollerOffsets[std::to_string(scrollView.tag())] = scrollView.contentOffset().x;
  }
}

void GroupVC::dismissView() { page_states::dismiss(*this); }

}  // namespace melvo
