/*
 * Loads a playlist page by page and keeps two views of it: mediaDetails_, the record that songs()
 * and the pending actions read, and mediaData, the sections the table shows. fetchData requests a
 * page, parseResults merges it into both, serves the pending actions and requests the next one
 * until the list ends, and initData redraws. A new paging starts with initPagination, whose
 * generation count makes replies to older requests void. Leaving the page or switching the
 * language passes unfinished actions to the update manager. Playback, download and library
 * notifications refresh the rows of the table in use.
 */
#include "detail/playlist_vc.h"

#include <algorithm>
#include <cctype>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/availability.h"
#include "content/display_context.h"
#include "content/video_data.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "detail/detail_header.h"
#include "detail/view_footer.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "foundation/colors.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "library/library_manager.h"
#include "library/playlist_actions.h"
#include "library/user_playlist_manager.h"
#include "playback/player_logic.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

constexpr int kPlaylistLikeSecondOption = 2;
constexpr double kPlaylistResetDuration = 0.39;
constexpr double kPlaylistResetDamping = 0.75;

std::string playlistLower(std::string text) {
  // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
  // of non-ASCII text can be where char is signed.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

PlaylistVC::PlaylistVC() = default;
PlaylistVC::~PlaylistVC() = default;

std::shared_ptr<PlaylistVC> PlaylistVC::create() { return std::make_shared<PlaylistVC>(); }

// Kinds without a case of their own share the plain playlist's view type.
int PlaylistVC::viewTypeForKind(int kind) {
  switch (kind) {
    case kKindMix: return 700;
    case kKindChart: return 9;
    case kKindHistory: return 701;
    default: return 7;
  }
}

const char* PlaylistVC::methodForKind(int kind) { return kind == kKindMix ? kMixMethod : kPlaylistMethod; }

std::string PlaylistVC::emptyStateWord() const {
  std::string word = playlistLower(MediaUtil_n::getMediaTypeDisplayString(MediaUtil_n::mediaType(mediaDetails_)));
  // Falls back to a general word, so the empty state's sentence has no gap when the media type has
  // no display name.
  return word.empty() ? std::string("playlist") : word;
}

// ---------------------------------------------------------------- loading

void PlaylistVC::viewDidLoad() {
  // The view type, id and name are set before the base class loads, so that its setup already
  // finds them.
  setViewType(viewTypeForKind(playlistType));
  viewID = listId;
  viewName = playlistName;
  DetailVC::viewDidLoad();
  setTitle("");
  queueInsertion_ = 0;
  isUserPlaylist_ = UserPlaylistManager::getSingleton().isUserPlaylist(listId);
  isOffline_ = display_context::isInOfflineMode();
  typeStr_ = PlaylistUtil::getPlaylistTypeStringFromEnum(playlistType);
  if (typeStr_.empty()) typeStr_ = "playlist";
  // Only the user's own list can be edited, so only it gets multiple selection.
  if (isUserPlaylist_ && mainTable) {
    mainTable->allowsMultipleSelectionDuringEditing = true;
    mainTable->setTintColor(Styles_n::alertColor());
  }
  const Value id(listId);
  isTop15_ = AppData::isAnyTop15(&id);
  // Has to come before the first fetch, so the language is settled by the time the history entry
  // needs it.
  if (isTop15_) checkCurrentLanguage();
  initPagination();
  if (!isOffline_) {
    // A history list is not requested on load.
    if (playlistType != kKindHistory) fetchData();
    std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
    // The observer holds the page weakly; a strong reference would keep it alive for as long as it
    // is registered.
    songsObserver_ = platform::World::current().notifications().addObserver(
        kSongsUpdateNotification, nullptr, [weak](const platform::Notification&) {
          if (auto self = weak.lock()) self->songsUpdated();
        });
    return;
  }
  // Offline: the list the page was given is the whole list.
  playlistName = playlistName.empty() ? MediaUtil_n::titleFor(mediaDetails_) : Util::checkAndReturnString(Util::get(mediaDetails_, "title"));
  // The same steps as after a first page, in an order that matters: the sections must exist before
  // initData measures and shows them.
  initModules();
  initHeaderActions();
  isFetching_ = false;
  // With the end marked as reached, search opens and play or add completes at once instead of
  // waiting for pages.
  endReached_ = true;
  hideLoading();
  initData();
}

void PlaylistVC::initPagination() {
  firstFetchComplete_ = false;
  // Can be cleared while a request is still out, because the new generation makes its reply void.
  // A reply sent under generation 3 is dropped once the count is 4.
  isFetching_ = false;
  endReached_ = false;
  stopFetching_ = false;
  page_ = 1;
  itemsPerFetch_ = Util_n::getItemsPerFetchForList();
  ++generation_;  // replies of an earlier paging are dropped
}

void PlaylistVC::checkCurrentLanguage() {
  const std::vector<std::string> languages = AppData::getLanguagesArray();
  // A language already set is kept if the service lists it. Otherwise the choice falls to the
  // language of the list's id, then to the first listed one, then to the default.
  if (!language.empty() && std::find(languages.begin(), languages.end(), language) != languages.end()) return;
  const Value id(listId);
  language = AppData::getLangugageOfTop15ID(&id);
  // The first listed language is taken only when there are at least two; a single one leads to the
  // default.
  if (language.empty() && languages.size() >= 2) language = languages.front();
  if (language.empty()) language = kDefaultTop15Language;
}

std::optional<std::string> PlaylistVC::currentLanguage() const {
  if (language.empty()) return std::nullopt;
  return language;
}

void PlaylistVC::fetchData() {
  // One request at a time. After a failed page isFetching_ stays true, so further calls do nothing
  // until a retry or initPagination clears it.
  if (isFetching_ || stopFetching_ || listId.empty()) return;
  isFetching_ = true;
  // The loading sign is for the first page only; later pages arrive under a list that can already
  // be used.
  if (!firstFetchComplete_) showLoading();
  const Value params = {{"listid", listId}, {"p", std::to_string(page_)}, {"n", std::to_string(itemsPerFetch_)}};
  // Captured by value, so the reply is compared with the paging it was sent for and not with the
  // current one.
  const std::uint64_t generation = generation_;
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  API::GET(
      methodForKind(playlistType), &params, true,
      [weak, generation](const Value& reply) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->parseResults(reply);
      },
      [weak, generation](const OptionalError& error) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        // The first page: nothing to show (the service not reached: its message and a retry of
        // the page). A later one: paging stops where it is (still "fetching"), the list kept.
        if (self->firstFetchComplete_) return;
        // A failure without an error object is treated like a service error: the empty state, with
        // no retry.
        if (!error || !error->isConnectionFailure()) {
          self->DetailVC::showEmptyState();
          return;
        }
        self->showFetchFailure(error, [weak] {
          auto page = weak.lock();
          if (!page) return;
          // Must be cleared first, or fetchData would return at its first check and the retry
          // would do nothing.
          page->isFetching_ = false;
          page->fetchData();
        });
      });
}

// Gives a pointer into mediaData, or null when there is no list section; a section without a
// contents array gets an empty one, so callers can append straight away. The pointer is void once
// initModules rebuilds mediaData.
Value* PlaylistVC::listContents() {
  if (!mediaData.is_array() || listSectionIndex_ < 0 || static_cast<std::size_t>(listSectionIndex_) >= mediaData.size()) {
    return nullptr;
  }
  Value& section = mediaData[static_cast<std::size_t>(listSectionIndex_)];
  if (!section.is_object()) return nullptr;
  if (!section.contains("contents") || !section["contents"].is_array()) section["contents"] = Value::array();
  return &section["contents"];
}

long PlaylistVC::listCount() const { return itemCount(sectionAt(listSectionIndex_)); }

// Reads mediaDetails_, not the table's sections, so merged pages must be written back there before
// anyone asks for the songs.
Value PlaylistVC::songs() const { return PlaylistUtil::getSongsForPlaylist(mediaDetails_); }

// The first page sets up the whole page: details, kind, header and sections. Later ones only
// append songs. Both then share the closing steps, which decide whether to go on.
void PlaylistVC::parseResults(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) {
    // A later page that is no record stops paging with the list kept, as a failed page does.
    if (!firstFetchComplete_) DetailVC::showEmptyState();
    return;
  }
  // A later page without a list (a failure envelope) is a failed page, not an empty list.
  if (firstFetchComplete_ && !Util::isNonEmptyArray(Util::get(reply, "list")) &&
      !(reply.contains("list") && reply["list"].is_array())) {
    return;
  }
  // The page has been left. Its pending actions have already gone to the update manager, and
  // serving them here as well would do the work twice.
  if (stopFetching_) return;
  if (PlaylistUtil::getNumberOfSongsForPlaylist(reply) == 0) showEmptyState();
  long k = 0;
  if (!firstFetchComplete_) {
    firstFetchComplete_ = true;
    mediaDetails_ = reply;
    playListsToAddTo_ = Value::array();
    playlistName = playlistName.empty() ? MediaUtil_n::titleFor(reply) : PlaylistUtil::getNameForPlaylist(reply);
    numberOfSongs_ = PlaylistUtil::getNumberOfSongsForPlaylist(reply);
    const Value first = PlaylistUtil::getSongsForPlaylist(reply);
    k = first.is_array() ? static_cast<long>(first.size()) : 0;
    isFollowed = PlaylistUtil::isPlaylistFollowed(reply);
    // A follow asked for before the page opened is carried out now that the reply shows the list
    // is not followed yet.
    if (shouldFollow && !isFollowed) likeTapped();
    // Only a plain playlist has its kind corrected from the reply; a mix or a history list keeps
    // the kind it was opened with.
    if (playlistType == kKindPlaylist) {
      playlistType = PlaylistUtil::getPlaylistType(reply);
      if (playlistType == kKindChart) setViewType(viewTypeForKind(kKindChart));
    }
    // Comes after the follow state and the kind are known, because the like button is set from
    // both.
    initHeaderActions();
    initModules();
  } else {
    const Value pageSongs = PlaylistUtil::getSongsForPlaylist(reply);
    Value* contents = listContents();
    if (Util::isNonEmptyArray(pageSongs)) k = static_cast<long>(pageSongs.size());
    if (k > 0 && contents != nullptr) {
      for (const auto& song : pageSongs) contents->push_back(song);
      // While the list is being edited, the new songs join both edit lists too.
      if (mainTable && mainTable->isEditing() && Util::isNonEmptyArray(editedList_) &&
          Util::isNonEmptyArray(uneditedList_)) {
        for (const auto& song : pageSongs) {
          editedList_.push_back(song);
          uneditedList_.push_back(song);
        }
      }
      // Written back before the pending actions run: they read songs(), which would otherwise lack
      // this page.
      mediaDetails_["list"] = *contents;
      // Whether this page ends the list: shorter than a page, or the announced total reached.
      endReached_ = k < itemsPerFetch_ || listCount() >= numberOfSongs_;
      // The pending actions finish only if endReached_ is already right, which is why it is worked
      // out above and not left to the closing steps.
      handlePendingActions(pageSongs);
    } else if (k == 0 && contents != nullptr) {
      // An empty page ends the list; the pending work finishes with what is there.
      endReached_ = true;
      handlePendingActions(Value::array());
    }
  }
  // Must precede fetchData below, which refuses to run while this is set.
  isFetching_ = false;
  // Covers the first page too. With 50 songs a page and 120 announced, pages of 50, 50 and 20 end
  // on the short third one. With 100 announced, the second page brings the count to 100 and no
  // further page is requested.
  endReached_ = k < itemsPerFetch_ || listCount() >= numberOfSongs_;
  if (!endReached_ && !stopFetching_) {
    ++page_;
    fetchData();
  }
  // Drawn after every page, so the songs so far can be seen while the next page loads.
  initData();
}

void PlaylistVC::didMoveToParent(platform::ViewController* parent) {
  DetailVC::didMoveToParent(parent);
  // A null parent means the page is being removed; being added to one needs nothing more here.
  if (parent != nullptr) return;
  // Set before the hand-over, so a reply still on its way is not merged and served here as well.
  stopFetching_ = true;
  if (!display_context::isInOfflineMode() && playlistType != kKindHistory) addPendingActionsToPlaylistManager();
}

void PlaylistVC::songsUpdated() {
  // The old songs go first, then the new generation voids replies still on their way, and only
  // then is page 1 requested.
  resetView();
  initPagination();
  // Set by this class's own showEmptyState; the calls that go straight to the base class do not
  // set it.
  if (showEmptyStateCalled_) hideEmptyState();
  fetchData();
}

void PlaylistVC::resetView() {
  PlaylistUtil::clearSongsForPlaylist(mediaDetails_);
  numberOfSongs_ = 0;
  if (footer) footer->setHidden(true);
  initModules();
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  // The emptied sections are drawn inside the animation, so the rows move away instead of
  // vanishing.
  platform::View::animate(kPlaylistResetDuration, 0, kPlaylistResetDamping, 0, platform::kAnimationCurveLinear, [weak] {
    if (auto self = weak.lock()) self->initData();
  });
}

void PlaylistVC::switchLanguage(const std::string& chosen) {
  const std::string lower = playlistLower(chosen);
  if (lower == language) return;
  language = lower;
  // Must come before the resets: the request is built from the action flags, page_ and
  // mediaDetails_, which the next calls clear. A complete list has already served its actions.
  if (!endReached_) addPendingActionsToPlaylistManager();
  resetActionFlags();
  initPagination();
  resetView();
  const Value top15s = AppData::getTop15s();
  // The id changes only after the hand-over and the resets. If it comes out empty, fetchData
  // returns without a request.
  listId = Util::checkAndReturnString(Util::get(Util::get(top15s, language), "listid"));
  fetchData();
}

// ---------------------------------------------------------------- layout

void PlaylistVC::initModules() {
  mediaData = ModuleAdapter::getModuleData(mediaDetails_);
  if (!mediaData.is_array()) mediaData = Value::array();
  listSectionIndex_ = 0;
  const Value* modules = Util::get(mediaDetails_, "modules");
  if (const Value* list = modules != nullptr ? Util::get(*modules, "list") : nullptr; Util::isNonEmptyDictionary(list)) {
    // Module positions count from 1 and section indexes from 0, so position 3 becomes section 2.
    // The lower bound keeps a position of 0 from becoming -1.
    listSectionIndex_ = std::max(0L, DataUtil::getPositionOfModule(*list) - 1);
  }
}

void PlaylistVC::initData() {
  // Measured before the reload below, which asks for the rows again.
  Layout::cacheHeights(mediaData, this);
  if (header) {
    header->setData(mediaDetails_, nullptr);
    if (MediaUtil_n::isVideoAvailable(mediaDetails_)) header->showVideoIcon();
  }
  if (footer) {
    footer->setData(mediaDetails_);
    // The footer stays hidden until there is a loaded list to stand under.
    if (firstFetchComplete_ && !isEmptyState()) footer->setHidden(false);
  }
  // A row deletion animating is not interrupted by a reload.
  if (mainTable && !isDeletingRow_) mainTable->reloadData();
  hideLoading();
}

void PlaylistVC::initHeaderActions() {
  // A mix is kept in the library while other lists are followed, so the button shows a different
  // state for each.
  if (header) header->setLikeButton(playlistType == kKindMix ? MediaUtil_n::inLibrary(mediaDetails_) : isFollowed);
  // The page stores these closures itself; a strong reference inside them would form a cycle and
  // the page would never be freed.
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  playAction = [weak] {
    if (auto self = weak.lock()) self->headerPlayTapped();
  };
  likeAction = [weak] {
    if (auto self = weak.lock()) self->likeTapped();
  };
  // Downloading a whole list is not offered.
  downloadAction = [] {};
}

void PlaylistVC::showEmptyState() {
  showEmptyStateCalled_ = true;
  DetailVC::showEmptyState();
}

void PlaylistVC::hideEmptyState() {
  DetailVC::hideEmptyState();
  showEmptyStateCalled_ = false;
  // Returns the bar to its clear look over the header, which is then set up again.
  if (fauxNav) fauxNav->fadeFillAndBevel(0);
  initHeader();
}

void PlaylistVC::headerPlayTapped() {
  const Value button = {{"entity_type", "button"}, {"entity_id", kHeaderPlayId}};
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, &button, this);
  // Sent before the streaming info and top source are merged in, so the click event does not carry
  // them; the songs played do.
  Util_n::trackPageView(kClickEvent, tracking);
  tracking = Util_n::appendStreamingInfoToDict(&tracking, &mediaDetails_);
  const Value top = getTopSourceDict();
  if (top.is_object()) {
    // Keys of the top source replace those of the same name already in the tracking.
    for (const auto& [key, value] : top.items()) tracking[key] = value;
  }
  const Value empty = Value::object();
  playTappedWithTracking(Util_n::appendTrackingKeysToOject(&empty, &tracking));
}

void PlaylistVC::likeTapped() {
  // While shouldFollow is set, the call comes from parseResults and not from a tap, so no click is
  // recorded.
  if (!shouldFollow) {
    Util::trackPageView(isFollowed ? kUnfollowEvent : kFollowEvent, "p:" + listId + ";type:" + typeStr_);
  }
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  MediaUtil_n::toggleLike(mediaDetails_, isFollowed, [weak](bool) {
    if (auto self = weak.lock(); self && self->header) self->header->hideLikeLoading();
  });
  // Cleared after its one use, so the next call counts as a tap and is tracked.
  shouldFollow = false;
}

// ---------------------------------------------------------------- table

platform::TableViewCellPtr PlaylistVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  // Button rows are no songs and have their own cells, so they are sorted out before the base
  // class looks for an item.
  if (isButtonRowSection(table, indexPath.section())) return buttonRowCell(table, indexPath);
  auto cell = DetailVC::cellForRow(table, indexPath);
  // The songs of the user's own list show their grip while editing.
  if (cell) cell->showsReorderControl = isUserPlaylist_ && indexPath.section() == listSectionIndex_;
  return cell;
}

std::optional<platform::CGFloat> PlaylistVC::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  return listOrButtonRowHeight(table, indexPath);
}

void PlaylistVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  if (isButtonRowSection(indexPath.section())) {
    // "+ Add More": building a playlist from here is not offered.
    table.deselectRow(indexPath, true);
    return;
  }
  // Taps in the search results arrive here through filteredTap, so they update the played time as
  // well.
  MyLibraryManager::sharedManager().updatePlaylistPlayedTimestamp(Value(listId));
  DetailVC::didSelectRow(table, indexPath);
}

std::shared_ptr<platform::TableView> PlaylistVC::tableInUse() const {
  // Row updates must go to the table the user sees; before the first search there is no filtered
  // table to choose.
  return isFiltering_ && filteredTable_ ? filteredTable_ : mainTable;
}

void PlaylistVC::reloadVisibleRows(platform::TableView& table, const std::vector<platform::IndexPath>& rows) {
  // A reload in the middle of an edit would disturb the rows being moved or selected.
  if (table.isEditing()) return;
  table.performBatchUpdates([&] { table.reloadRows(rows, platform::TableViewRowAnimation::None); }, nullptr);
}

void PlaylistVC::nowPlayingUpdate(const platform::Notification& notification) {
  MelvoVC_n::nowPlayingUpdate(notification);
  const Value nowPlaying = PlayerLogic::singleton().getNowPlaying();
  if (!Util::isNonEmptyDictionary(nowPlaying)) return;
  // There can be a mini player on this page and one in the shell; both are kept in step, and a
  // view of another class is skipped by the cast.
  for (const auto& view : {miniPlayer, MelvoSDKDelegate::doorway().getMiniPlayer()}) {
    if (auto* bar = dynamic_cast<MiniPlayerBar*>(view.get())) {
      bar->setNowPlaying();
      bar->setPlayPauseIcon();
    }
  }
  auto table = tableInUse();
  if (!table) return;
  const std::string id = MediaUtil_n::idFor(nowPlaying);
  std::vector<platform::IndexPath> rows;
  bool anyRow = false;
  for (const auto& cell : table->visibleCells()) {
    auto* row = dynamic_cast<MediaCell*>(cell.get());
    // The cast also accepts subclasses of MediaCell; comparing the class name leaves only the
    // plain rows.
    if (row == nullptr || std::string(cell->className()) != "MediaCell") continue;
    anyRow = true;
    // Two kinds of row need redrawing: the song now playing and any row still marked from before.
    // Going from one visible song to another reloads both.
    if (row->getMediaId() != id && !row->getNowPlaying()) continue;
    if (auto path = table->indexPathForCell(*cell)) rows.push_back(*path);
  }
  if (!anyRow) return;
  // Song rows are visible but none is affected by id or mark, so the whole table is reloaded
  // instead of single rows.
  if (rows.empty()) {
    table->reloadData();
    return;
  }
  reloadVisibleRows(*table, rows);
}

void PlaylistVC::downloadUpdate(const platform::Notification& notification) {
  MelvoVC_n::downloadUpdate(notification);
  auto table = tableInUse();
  if (!table) return;
  const std::string id = Util::checkAndReturnString(Util::get(notification.userInfo, "songid"));
  bool anyRow = false;
  for (const auto& cell : table->visibleCells()) {
    auto* row = dynamic_cast<MediaCell*>(cell.get());
    if (row == nullptr || std::string(cell->className()) != "MediaCell") continue;
    anyRow = true;
    if (row->getMediaId() != id) continue;
    // The main table is asked for the path, so a cell of the filtered table has none there and
    // leads to a reload of the table in use.
    if (auto path = mainTable ? mainTable->indexPathForCell(*cell) : std::nullopt) {
      reloadVisibleRows(*mainTable, {*path});
    } else {
      table->reloadData();
    }
    // Only the first visible row with this id is handled.
    return;
  }
  if (anyRow) table->reloadData();
}

void PlaylistVC::libraryUpdate(const platform::Notification& notification) {
  if (!Util::isNonEmptyString(Util::get(notification.userInfo, "type"))) return;
  if (playlistType == kKindMix && header) header->setLikeButton(MediaUtil_n::inLibrary(mediaDetails_));
  // Rows show the library state only when the second cell option is the like button, so other
  // settings need no reload.
  if (Settings::singleton().cellSecondOption() == kPlaylistLikeSecondOption && mainTable) mainTable->reloadData();
}

void PlaylistVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  // Reloaded even under the search table, so its rows are right when the search closes.
  if (mainTable) mainTable->reloadData();
  if (isFiltering_ && filteredTable_) filteredTable_->reloadData();
}

}  // namespace melvo
