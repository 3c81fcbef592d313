// The listening-history screen: the Recent rows from the queue history, the All Tracks pages
// with their day sections, the tab switch, the taps and the empty states.
#include "library_ui/history_vc.h"

#include <algorithm>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/availability.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "dialogs/empty_error_state.h"
#include "dialogs/modal_util.h"
#include "feed_layout/section_types.h"
#include "feeds/group_vc.h"
#include "foundation/colors.h"
#include "foundation/date_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/text_styles.h"
#include "library_ui/below_bars.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "service/api.h"
#include "service/event_tracking_port.h"
#include "service/settings.h"
#include "shell/page_factory.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

namespace pf = platform;

// Feeds one table from two sources: the queue history for Recent, and a flat historyTracks list
// that grows page by page for All Tracks. sortOrder says which one shows, and replies and
// notifications check it before they change the rows. A page runs from fetchDataForPage to
// parseResults, which appends it, regroups the whole list by day and shows it if its tab is
// selected. Swapping in rows follows a fixed order: group data, end of the scope change, empty
// state hidden, initData. Playback positions count along the flat list, not within the day
// sections.
constexpr const char* kHistoryContentsKey = "contents";
constexpr int kHistoryRowLikeOption = 2;

// Callbacks hold this weak pointer, so a late reply or notification neither keeps the screen alive
// nor reaches it once it has gone.
std::weak_ptr<HistoryVC> weakHistory(HistoryVC* screen) {
  return std::static_pointer_cast<HistoryVC>(screen->shared());
}

// A reply that reports a failure in its envelope.
bool isFailureEnvelope(const Value& reply) {
  const std::string status = Util::checkAndReturnString(Util::get(reply, "status"));
  // Only these two exact spellings count as a failure; a reply with any other status goes on to
  // parseResults.
  return status == "failure" || status == "error";
}

// Accepts the time as a number or as text. std::stod reads a leading number, so "12.5x" gives
// 12.5, while "abc" or a value out of range throws and becomes 0. Entries without a usable time
// therefore all share the label of time 0.
double playedAt(const Value& entry) {
  const Value* ts = Util::get(entry, "ts");
  if (ts == nullptr) return 0;
  if (ts->is_number()) return ts->get<double>();
  if (ts->is_string()) {
    try {
      return std::stod(ts->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

Value recentSection(Value contents) {
  return Value{{"title", ""},
               {"subtitle", ""},
               {"noHeader", true},
               {"type", SectionCode::CellsStandard},
               {kHistoryContentsKey, std::move(contents)}};
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void HistoryVC::viewDidLoad() {
  setViewType(407);
  // Set before the base viewDidLoad, since initSortTabs builds nothing while the order is empty.
  sortOrder = kQueueOrder;
  showNavShadow = true;
  alwaysShowNavShadow = true;
  blockDefaultFetch = true;
  ListTableVC::viewDidLoad();
  setTitle(kTitle);
  initNavBar();
  historyTracksGroupedData = Value::array();
  historyQueues = Value::array();
  historyTracks = Value::array();
  // `page` is the next page to ask for; parseResults moves it on after a full page.
  page = 0;
  initQueuesData();
  auto weak = weakHistory(this);
  // A change that arrives while All Tracks shows is passed over by refreshRecentlyPlayed. Nothing
  // is lost, because sortBy reads the queues afresh on the way back to Recent.
  historyToken_ = pf::World::current().notifications().addObserver(
      QueueHistoryManager::kUpdatedNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->refreshRecentlyPlayed();
      });
}

void HistoryVC::viewWillAppear(bool animated) {
  ListTableVC::viewWillAppear(animated);
  auto weak = weakHistory(this);
  // Put off to a later turn of the main queue, so the bar is shown after the appearance work now
  // running. The screen may have gone by then, hence the lock.
  pf::DispatchQueue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto nc = self->navigationController()) {
      nc->setNavigationBarHidden(false);
      nc->navigationBar().setHidden(false);
    }
    // Showing the bar lays out no view of the screen: the content moves below it here.
    self->placeContent();
  });
}

void HistoryVC::viewDidAppear(bool animated) {
  ListTableVC::viewDidAppear(animated);
  event_tracking::trackPageView(allTracksSelected() ? kSongsViewEvent : kQueuesViewEvent);
}

void HistoryVC::viewWillLayoutSubviews() {
  ListTableVC::viewWillLayoutSubviews();
  placeContent();
}

void HistoryVC::placeContent() {
  // The table starts below the bars, so its inset is the tab strip's alone and a scroll to its
  // first row shows that row under the strip instead of under the bar.
  below_bars::placeTableAndStrip(*this, mainTable.get(), sortTabs.get(), errorState.get());
}

void HistoryVC::initNavBar() {
  // Also called by sortBy on each return to Recent, because All Tracks empties the right bar
  // items; clearBtn is then replaced by a new button.
  clearBtn = Styles_n::newStandardRightNavItem(kClearTitle, shared());
  if (!clearBtn) return;
  clearBtn->addTarget(std::static_pointer_cast<HistoryVC>(shared()), &HistoryVC::clearTapped,
                      pf::kControlEventTouchUpInside);
}

void HistoryVC::clearTapped() { ModalUtil::clearHistory(); }

void HistoryVC::updateUIMode() {
  ListTableVC::updateUIMode();
  if (!clearBtn) return;
  clearBtn->setTitleColor(Styles_n::navBtnColor(), pf::kControlStateNormal);
  clearBtn->setTitleColor(Styles_n::navBtnTapColor(), pf::kControlStateHighlighted);
}

void HistoryVC::initSortTabs() {
  if (sortOrder.empty()) return;
  auto weak = weakHistory(this);
  auto sortWith = [weak](const char* order) {
    // The closure keeps the bare pointer, which works because both orders are static constants. A
    // pointer into a temporary string would dangle by the time of the tap.
    return [weak, order] {
      if (auto self = weak.lock()) self->sortBy(order);
    };
  };
  sortTabs = SegmentTabs::initInView(std::static_pointer_cast<MelvoVC_n>(shared()),
                                     {{kRecentTab, sortWith(kQueueOrder)}, {kAllTracksTab, sortWith(kSongsOrder)}},
                                     pf::EdgeInsets{0, 0, 0, 0});
  // Index 0 is Recent and matches the order set in viewDidLoad; reordering the tabs means changing
  // both.
  if (sortTabs) sortTabs->setCurrentTab(0);
  placeContent();
}

// ---------------------------------------------------------------- Recent

void HistoryVC::refreshRecentlyPlayed() {
  if (!allTracksSelected()) initQueuesData();
}

void HistoryVC::initQueuesData() {
  // Starts with one empty section, so the table keeps its one-section shape when no card is
  // stored. In that case cacheAndReload below clears any earlier rows from the table before the
  // empty state goes up.
  setGroupData(Value::array({recentSection(Value::array())}));
  historyQueues = Value::array();
  for (const auto& card : QueueHistoryManager::getSingleton().getRecentlyPlayedEntries()) {
    if (!card.empty()) historyQueues.push_back(card.data);
  }
  if (!historyQueues.empty()) {
    setGroupData(Value::array({recentSection(historyQueues)}));
    changingScope(false);
    hideEmptyState();
    initData();
    return;
  }
  changingScope(false);
  cacheAndReload();
  showEmptyState();
}

// ---------------------------------------------------------------- All Tracks

void HistoryVC::fetchDataForPage(std::uint64_t pageNumber) {
  if (!allTracksSelected() || isFetching || endReached) return;
  // Raised before the request and lowered in parseResults or pageFailedFor. A new way out of the
  // reply handling must lower it too, or the guard above blocks every later page.
  isFetching = true;
  requestedPage_ = pageNumber;
  const Value params{{"page", std::to_string(pageNumber)}, {"size", std::to_string(itemsPerFetch)}};
  auto weak = weakHistory(this);
  API::GET(
      kMethod, &params, true,
      [weak, pageNumber](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        // parseResults takes its page number from this field, not from an argument, so it is set
        // to the page this reply belongs to.
        self->requestedPage_ = pageNumber;
        if (isFailureEnvelope(reply)) {
          self->pageFailedFor(pageNumber);
          return;
        }
        self->parseResults(reply);
        // On Recent there is nothing to hide, as sortBy did so when it left All Tracks.
        if (self->allTracksSelected()) self->hideLoading();
      },
      [weak, pageNumber](const OptionalError&) {
        if (auto self = weak.lock()) self->pageFailedFor(pageNumber);
      });
}

void HistoryVC::pageFailedFor(std::uint64_t requested) {
  isFetching = false;
  // A later page keeps the rows on show; the Recent rows are never replaced by a failure.
  if (requested != firstPage() || !historyTracks.empty() || !allTracksSelected()) return;
  changingScope(false);
  // The base version is named on purpose: this class's own showEmptyState would tell the user the
  // history is empty when only the request failed. That one also places the content, so it is done
  // by hand here.
  GroupVC::showEmptyState();
  placeContent();
}

void HistoryVC::parseResults(const Value& reply) {
  // A reply for the first page starts the list again, so asking for it twice does not double the
  // rows.
  if (requestedPage_ == firstPage()) historyTracks = Value::array();
  std::size_t received = 0;
  if (Util::isNonEmptyDictionary(reply)) {
    const Value entries = SongUtil::getSongsForHistory(reply);
    if (entries.is_array()) {
      received = entries.size();
      for (const auto& entry : entries) historyTracks.push_back(entry);
    }
  }
  isFetching = false;
  if (historyTracks.empty()) {
    // Nothing yet: the next tab switch or scroll asks for the first page again.
    historyTracksGroupedData = Value::array();
    if (allTracksSelected()) {
      changingScope(false);
      showEmptyState();
    }
    return;
  }
  parseTimestampSections();
  // A short page is taken as the last. If itemsPerFetch were 50, a page of 50 would move `page` on
  // and one of 30 would end the paging. A total of exactly 100 costs a third request, whose 0
  // entries end it. A reply with no usable entries counts as 0 too.
  endReached = received < itemsPerFetch;
  if (!endReached) page = requestedPage_ + 1;
  if (allTracksSelected()) showTracks();
}

void HistoryVC::showTracks() {
  if (historyTracksGroupedData.empty()) {
    changingScope(false);
    showEmptyState();
    return;
  }
  setGroupData(historyTracksGroupedData);
  // The spinner stays for as long as another page may follow.
  if (endReached) {
    stopPaginationSpinner();
  } else {
    startPaginationSpinner();
  }
  changingScope(false);
  hideEmptyState();
  initData();
}

void HistoryVC::parseTimestampSections() {
  if (historyTracks.empty()) return;
  // Rebuilt from the whole list and not just the new page, so a day split across two pages still
  // ends up in one section. Each label is compared only with the one before it: entries labelled
  // A, A, B, A give three sections, so one section per day depends on entries arriving in time
  // order.
  Value sections = Value::array();
  std::string openLabel;
  for (const auto& entry : historyTracks) {
    const std::string label = Util::getDateString(playedAt(entry));
    // The emptiness test matters when the first label is blank: it equals the initial openLabel,
    // and without the test no section would exist for the push below.
    if (sections.empty() || label != openLabel) {
      sections.push_back(Value{{"title", label},
                               {"simpleHeader", true},
                               {"type", SectionCode::CellsStandard},
                               {kHistoryContentsKey, Value::array()}});
      openLabel = label;
    }
    // The sections hold song records, while historyTracks keeps the raw entries with their `ts`,
    // which the next regrouping needs.
    sections.back()[kHistoryContentsKey].push_back(SongUtil::getSongForHistory(entry));
  }
  historyTracksGroupedData = std::move(sections);
}

// ---------------------------------------------------------------- the tabs

void HistoryVC::sortBy(const std::string& order) {
  // Tapping the selected tab again ends here, with no reload and no tracking event.
  if (order.empty() || order == sortOrder) return;
  sortOrder = order;
  // Ended by the code that next puts up rows or an empty state, which on All Tracks may be as late
  // as the page's reply.
  changingScope(true);
  if (allTracksSelected()) {
    navigationItem().setRightBarButtonItems(std::vector<pf::BarButtonItemPtr>{});
    // A page in flight is shown when it comes; once the last page has come, the loaded tracks
    // show without a request.
    if (endReached) {
      showTracks();
    } else if (!isFetching) {
      // With some pages loaded and more to come, this asks for the next one, and parseResults then
      // shows old and new tracks together.
      fetchDataForPage(page);
    }
    event_tracking::trackPageView(kSongsClickEvent);
    event_tracking::trackPageView(kSongsViewEvent);
    return;
  }
  initNavBar();
  initQueuesData();
  // A page still in flight will not hide the loading state once Recent is selected, so it is done
  // here.
  hideLoading();
  event_tracking::trackPageView(kQueuesClickEvent);
  event_tracking::trackPageView(kQueuesViewEvent);
}

void HistoryVC::showEmptyState() {
  GroupVC::showEmptyState();
  // Takes down what the base call has just put up. The screen's own view has to be created after
  // this, or it would be the one hidden.
  hideEmptyState();
  errorState = EmptyErrorState::create(this, kEmptyTitle, kEmptyMessage);
  placeContent();
}

// ---------------------------------------------------------------- updates

void HistoryVC::myLibraryUpdate(const pf::Notification& notification) {
  // Notifications that name no type are ignored. The rest redraw the tracks only under cell option
  // 2; Recent is left alone.
  if (!Util::isNonEmptyString(Util::get(notification.userInfo, "type"))) return;
  if (Settings::singleton().cellSecondOption() == kHistoryRowLikeOption && mainTable && allTracksSelected()) {
    mainTable->reloadData();
  }
}

void HistoryVC::downloadUpdate(const pf::Notification&) {
  if (mainTable && allTracksSelected()) mainTable->reloadData();
}

void HistoryVC::nowPlayingUpdate(const pf::Notification&) {
  if (mainTable && allTracksSelected()) mainTable->reloadData();
}

// ---------------------------------------------------------------- the play list

std::uint64_t HistoryVC::getStartPosition(const std::string& songId) const {
  for (std::size_t i = 0; i < historyTracks.size(); ++i) {
    if (SongUtil::getIdForSong(SongUtil::getSongForHistory(historyTracks[i])) == songId) return i;
  }
  return 0;
}

Value HistoryVC::getVisibleSongs() const {
  Value songs = Value::array();
  // One song per entry in the same order, so an index from getStartPosition points at the same
  // song in this list.
  for (const auto& entry : historyTracks) songs.push_back(SongUtil::getSongForHistory(entry));
  return songs;
}

// ---------------------------------------------------------------- taps

void HistoryVC::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  if (!allTracksSelected()) {
    playRecentRow(table, indexPath);
    return;
  }
  table.deselectRow(indexPath, true);
  Value record = MediaUtil_n::getItem(indexPath, groupData_);
  if (!record.is_object()) record = Value::object();
  // This position is the row within its day section, whereas the play position below counts across
  // all loaded tracks.
  record[tracking_keys::kEntityPos] = indexPath.row();
  const Value bottom = Util_n::appendBottomSourceToDict(nullptr, nullptr, &record, this);
  Util_n::trackPageView(GroupVC::kClickEvent, bottom);
  const int type = MediaUtil_n::mediaType(record);
  if (type == MediaTypes::Song || type == MediaTypes::Episode || type == MediaTypes::Video) {
    Value tracking = getTopSourceDict();
    // The bottom source is merged in second and wins where both carry the same key.
    tracking.update(bottom);
    // The song is found by id, not by row: with loaded ids A, B, A, a tap on the third row gives
    // position 0.
    const auto position = static_cast<std::int64_t>(getStartPosition(SongUtil::getIdForSong(record)));
    PlayerLogic::singleton().contextualPlay(record, position, std::dynamic_pointer_cast<PlayParentScreen>(shared()),
                                            &tracking);
    return;
  }
  auto cell = table.cellForRow(indexPath);
  MediaUtil_n::loadViewType(type, record, nullptr, shared(), Util_n::imageFromTableCell(cell.get()));
}

void HistoryVC::playRecentRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const Value item = MediaUtil_n::getItem(indexPath, groupData_);
  const int type = MediaUtil_n::mediaType(item);
  const bool song = type == MediaTypes::Song || type == MediaTypes::Episode;
  const auto loaded = static_cast<long>(historyTracks.size());
  // The base handles whatever is not an available song or episode, and also songs whose row number
  // falls inside the loaded tracks. With 30 tracks loaded, a song at row 12 goes to the base and
  // one at row 35 continues below; with none loaded, every available song does. A video goes to
  // the base here, although All Tracks plays it directly.
  if (!song || MediaUtil_n::isUnavailable(item) || indexPath.row() < loaded) {
    ListTableVC::didSelectRow(table, indexPath);
    return;
  }
  // The list played is the All Tracks list; a row number beyond it would start outside the
  // list, so the play starts at the song's own entry when it is loaded, else at the first.
  table.deselectRow(indexPath, true);
  Value section = MediaUtil_n::getSectionData(indexPath.section(), groupData_);
  // The tapped item is const, so the position is written to a copy, and that copy is what gets
  // played.
  Value record = item;
  record[tracking_keys::kEntityPos] = indexPath.row();
  section[tracking_keys::kSecPos] = indexPath.section();
  Value tracking = getTopSourceDict();
  tracking = Util_n::appendBottomSourceToDict(&tracking, &section, &record, this);
  tracking = Util_n::appendStreamingInfoToDict(&tracking, &record);
  PlayerLogic::singleton().contextualPlay(record, 0, std::dynamic_pointer_cast<PlayParentScreen>(shared()),
                                          &tracking);
  // The click event carries the bottom source alone; the tracking passed to the player also has
  // the top source and the streaming info.
  Util_n::trackPageView(GroupVC::kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &record, this));
}

}  // namespace melvo
