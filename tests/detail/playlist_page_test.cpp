// The playlist page against the local service: paging (back to back, one request at a time,
// ends by a short page, the total or an empty page), the kinds of list, failed and late pages,
// and the whole list played or queued while its pages arrive, or handed over on leaving.
#include <gtest/gtest.h>

#include <algorithm>

#include "detail/detail_fixture.h"
#include "detail/playlist_vc.h"
#include "detail/view_footer.h"
#include "dialogs/empty_error_state.h"
#include "foundation/page_sizes.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "shell/legacy_base_view_controller.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Each test scripts the service's pages, opens the list, and compares three things: the pages
// asked for, the rows shown and the songs queued. Pages held under "p<n>" stay in flight until
// released, which lets a test act between two pages.
class PlaylistPageTest : public DetailTest {
 protected:
  void SetUp() override {
    DetailTest::SetUp();
    // Every page count and expected queue length below is built from this value, so the tests hold
    // for whatever size the network setting gives.
    kPageSize = Util_n::getItemsPerFetchForList();
  }
  int kPageSize = 0;  // the list page size of the network the test runs on
  // Songs "t<from>" .. "t<from + count - 1>".
  static Value tracks(int from, int count) {
    Value out = Value::array();
    // The leading "t" and the number make a song's place readable from its id: row 3 of a list
    // starting at 0 is "t3". LaterPagesTest also uses the "t" to tell the list's songs from
    // others.
    for (int i = from; i < from + count; ++i) out.push_back(detailSong("t" + std::to_string(i), "Track " + std::to_string(i)));
    return out;
  }
  // A page of the list as the service sends it, announcing `total` songs.
  Value listPage(const Value& songs, int total, const std::string& type = "playlist") {
    // The total is sent as a string beside the songs and need not agree with them. Tests use this
    // to announce more songs than the service has.
    return Value{{"id", "9100001"},
                 {"title", "Sunday Slow Pour"},
                 {"type", type},
                 {"image", "http://127.0.0.1:1/art/list.jpg"},
                 {"list", songs},
                 {"list_count", std::to_string(total)},
                 {"more_info", {{"is_followed", "false"}}},
                 {"modules", {{"list", detailModule("list", 1, "")}}}};
  }
  // Scripts the pages of a list of `total` songs cut in pages of 50 (`held`: page numbers held
  // under "p<n>" until released).
  void scriptPages(int total, int shown, std::initializer_list<int> held = {}, const std::string& type = "playlist") {
    int page = 1;
    // Steps by kPageSize. With a size of 50 and 110 songs shown, it scripts pages of 50, 50 and
    // 10. The page == 1 condition scripts one empty page when there are no songs at all.
    for (int from = 0; from < shown || page == 1; from += kPageSize, ++page) {
      ScriptedReply reply = ScriptedReply::json(listPage(tracks(from, std::min(kPageSize, shown - from)), total, type));
      // A held page is still scripted in its turn, so the order of replies stays the order of
      // pages and just the delivery waits.
      for (int h : held) {
        if (h == page) reply.holdUntil("p" + std::to_string(page));
      }
      service.script(type == "mix" ? PlaylistVC::kMixMethod : PlaylistVC::kPlaylistMethod, reply);
      // Stops after the page that holds the last song. For 100 songs at 50 a page that is page 2,
      // so no empty third page is scripted; a test that wants one adds it itself.
      if (shown - from <= kPageSize) break;
    }
  }
  std::shared_ptr<PlaylistVC> openList(int mediaType = 20, const std::string& type = "playlist") {
    const Value tile = {{"id", "9100001"}, {"type", type}, {"title", "Sunday Slow Pour"}};
    auto page = std::dynamic_pointer_cast<PlaylistVC>(DetailPageFactory::getViewType(mediaType, tile, nullptr, root, nullptr));
    // Null reaches the caller, so a test can report that the factory made no playlist page.
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  // "p/n" of page p.
  std::string n(int p) const { return std::to_string(p) + "/" + std::to_string(kPageSize); }
  // The requests sent so far for one method, in order, as "p/n". A missing parameter leaves its
  // side blank, so it shows up in the comparison and is not skipped.
  std::vector<std::string> pagesAsked(const char* method = PlaylistVC::kPlaylistMethod) {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor(method)) {
      out.push_back(r.param("p").value_or("") + "/" + r.param("n").value_or(""));
    }
    return out;
  }
  std::size_t queued() {
    const Value queue = PlayerLogic::singleton().getFullQueue();
    // A queue that is not an array counts as empty, so callers can compare numbers before anything
    // has been played.
    return queue.is_array() ? queue.size() : 0;
  }
  static long rowsOf(PlaylistVC& page) { return page.numberOfRows(*page.mainTable, page.listSectionIndex()); }
};

TEST_F(PlaylistPageTest, PagesComeBackToBackUntilTheListEnds) {
  struct Case {
    const char* name;
    int total;  // announced
    int shown;  // songs the service has
    std::vector<std::string> asked;
  };
  const int P = kPageSize;
  // Taking 50 as the size: 110 songs end on a third page of 10; 50 announced and 50 received end
  // without a second request; 80 announced but 50 held need page 2, whose empty list is what ends
  // the paging.
  const Case cases[] = {
      {"a short last page", 2 * P + 10, 2 * P + 10, {n(1), n(2), n(3)}},
      {"exactly one page, ended by the total", P, P, {n(1)}},
      {"announced longer than it is: an empty last page", P + 30, P, {n(1), n(2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    // The cases share one service, so requests left from the previous case would be counted in
    // this one.
    service.clearRequests();
    scriptPages(c.total, c.shown);
    // scriptPages stops once the songs run out, so the empty page that the third case asks for is
    // added here.
    if (c.shown < c.total) service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(listPage(Value::array(), c.total)));
    auto page = openList();
    ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
    // Reaching the end is not enough: settling gives a surplus request time to appear before the
    // pages are compared.
    settle();
    EXPECT_EQ(pagesAsked(), c.asked);
    EXPECT_EQ(rowsOf(*page), c.shown);
    EXPECT_EQ(page->songs().size(), static_cast<std::size_t>(c.shown));
    EXPECT_EQ(page->listSectionIndex(), 0);
    EXPECT_FALSE(page->isEmptyState());
    EXPECT_FALSE(page->footer->isHidden());
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(PlaylistPageTest, EachKindHasItsScreenAndMethod) {
  struct Case {
    const char* name;
    int mediaType;
    std::string type;         // as the tile and the reply say
    std::string replyType;    // the reply's kind
    int viewType;
    const char* method;
  };
  // In the last case the tile says playlist, with media type 20, and the reply says chart. The
  // expected view type 9 shows that the reply's kind wins.
  const Case cases[] = {
      {"playlist", 20, "playlist", "playlist", 7, PlaylistVC::kPlaylistMethod},
      {"mix", 22, "mix", "mix", 700, PlaylistVC::kMixMethod},
      {"chart", 21, "chart", "chart", 9, PlaylistVC::kPlaylistMethod},
      {"a chart the tile did not know", 20, "playlist", "chart", 9, PlaylistVC::kPlaylistMethod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.clearRequests();
    service.script(c.method, ScriptedReply::json(listPage(tracks(0, 3), 3, c.replyType)));
    auto page = openList(c.mediaType, c.type);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
    EXPECT_EQ(page->viewType(), c.viewType);
    // Three songs of three announced end the list on page 1, so a second request would be a paging
    // error.
    EXPECT_EQ(service.requestsFor(c.method).size(), 1u);
    nc->pop(false);
    world().runUntilIdle();
  }
  // A history list is shown as it was given: nothing is asked for.
  service.clearRequests();
  // This page is made from a request with ids and a kind instead of a tile, since the kind is what
  // marks it as history.
  EntityPageRequest request;
  request.type = 701;
  request.id = "9100001";
  request.playlistType = PlaylistVC::kKindHistory;
  auto history = std::dynamic_pointer_cast<PlaylistVC>(world().find<EntityPagePort>()->makeEntityPage(request));
  ASSERT_NE(history, nullptr);
  nc->push(history, false);
  history->view();
  // Any request the page made would have been sent by now, which gives the empty check below its
  // meaning.
  settle();
  EXPECT_EQ(history->viewType(), 701);
  EXPECT_TRUE(service.requestsFor(PlaylistVC::kPlaylistMethod).empty());
}

TEST_F(PlaylistPageTest, AFailedOrUnusableLaterPageStopsPagingWithTheListKept) {
  struct Case {
    const char* name;
    ScriptedReply second;
  };
  // The dropped connection repeats because the request may be retried, and a retry that got
  // through would turn the case into a success. The other three are scripted once.
  const Case cases[] = {
      {"failure envelope", ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"msg", "no"}}}})},
      {"not a record", ScriptedReply::json(Value::array({1, 2}))},
      {"not JSON", ScriptedReply::malformedJson()},
      {"dropped", ScriptedReply::dropConnection().always()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.clearRequests();
    // Three pages are announced, so neither a short page nor the total can explain why paging
    // stops after the second request.
    service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(listPage(tracks(0, kPageSize), 3 * kPageSize)));
    service.script(PlaylistVC::kPlaylistMethod, c.second);
    auto page = openList();
    ASSERT_TRUE(waitFor([&] { return service.requestsFor(PlaylistVC::kPlaylistMethod).size() >= 2; }));
    settle();
    const std::vector<std::string> asked = pagesAsked();
    ASSERT_GE(asked.size(), 2u);
    // Starts at 1 because entry 0 is the request for page 1. A request for page 3 would mean that
    // the failure had been taken for a loaded page.
    for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], n(2)) << "only page 2 (and its retries)";
    EXPECT_EQ(rowsOf(*page), kPageSize);
    EXPECT_FALSE(page->isEmptyState());
    // A failure stops the paging but does not count as the end of the list, so the page does not
    // claim to be complete.
    EXPECT_FALSE(page->endReached());
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(PlaylistPageTest, AFailedFirstPageShowsTheEmptyState) {
  // The service answers here, though with a failure, so the message is that the list was not
  // found. The next test covers an answer that never arrives.
  service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"msg", "no"}}}}));
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return page->isEmptyState(); }));
  EXPECT_NE(platform::describeTree(page->view()).find("Sorry, we couldn't find this playlist."), std::string::npos);
}

TEST_F(PlaylistPageTest, AFirstPageThatDoesNotReachTheServiceSaysSoAndIsRetried) {
  service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::dropConnection());
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return page->isEmptyState(); }));
  EXPECT_TRUE(page->isConnectionErrorShown());
  const std::string tree = platform::describeTree(page->view());
  EXPECT_NE(tree.find(DetailVC::kConnectionTitle), std::string::npos);
  // The two messages exclude each other: a lost connection must not tell the listener that the
  // playlist does not exist.
  EXPECT_EQ(tree.find("couldn't find"), std::string::npos);
  auto* state = dynamic_cast<EmptyErrorState*>(page->errorState.get());
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->button, nullptr);
  EXPECT_EQ(state->button->titleForState(platform::kControlStateNormal), DetailVC::kRetryTitle);

  // The service answers again: the retry takes the message away and shows the list.
  scriptPages(3, 3);
  state->button->tap();
  // Checked before the world runs again, so the message has to go on the tap itself, not when the
  // reply comes.
  EXPECT_FALSE(page->isEmptyState());
  EXPECT_EQ(page->errorState, nullptr);
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == 3; }));
  EXPECT_FALSE(page->isEmptyState());
  // Page 1 twice: the dropped request was recorded too, and the retry starts over from page 1
  // instead of moving on to page 2.
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{n(1), n(1)}));
}

TEST_F(PlaylistPageTest, PlayWhileLoadingQueuesEachPageAndWritesTheEntryOnce) {
  // Page 1 arrives freely while 2 and 3 wait. With a size of 50 the queue should grow 50, 100,
  // 110, one step for each release.
  scriptPages(2 * kPageSize + 10, 2 * kPageSize + 10, {2, 3});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  page->headerPlayTapped();
  EXPECT_EQ(queued(), static_cast<std::size_t>(kPageSize));
  // The songs already loaded are queued at the tap. The pending flag is what makes the later pages
  // follow them.
  EXPECT_TRUE(page->playPending());
  service.release("p2");
  // An exact count, so songs queued twice would fail as surely as songs left out.
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize); }));
  EXPECT_TRUE(page->playPending());
  service.release("p3");
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize + 10); }));
  EXPECT_FALSE(page->playPending());
  auto entry = HistoryObject::getPlayerHistoryObject();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, HistoryObject::getHistoryEntryForPlaylist(PlaylistVC::kKindPlaylist));
  // Leaving now hands nothing over: the list is complete.
  EXPECT_TRUE(page->pendingActionsRequest().is_null());
}

TEST_F(PlaylistPageTest, AddToQueueWaitsForTheNextPage) {
  scriptPages(2 * kPageSize + 10, 2 * kPageSize + 10, {2, 3});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  page->addTappedWithTracking(Value::object(), 0);
  // Unlike play, adding queues nothing at the tap. The first page's songs go in together with
  // those of page 2, hence the jump from 0 to two pages.
  EXPECT_EQ(queued(), 0u);
  service.release("p2");
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize); }));
  service.release("p3");
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize + 10); }));
  EXPECT_FALSE(page->addPending());
}

TEST_F(PlaylistPageTest, ARowPlayedMidLoadGetsTheLaterPagesQueued) {
  scriptPages(2 * kPageSize + 10, 2 * kPageSize + 10, {2, 3});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(3, page->listSectionIndex()));
  // (Checked at once: in the test World the stream then fails and the queue moves on.)
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), "t3");
  // Playing a row goes through the player, so the page learns a little later that the rest of the
  // list is wanted. Releasing page 2 before that would test another path.
  ASSERT_TRUE(waitFor([&] { return page->playPending(); })) << "the player hands the rest of the list back";
  EXPECT_EQ(queued(), static_cast<std::size_t>(kPageSize));
  service.release("p2");
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize); }));
  service.release("p3");
  ASSERT_TRUE(waitFor([&] { return queued() == static_cast<std::size_t>(2 * kPageSize + 10); }));
  EXPECT_FALSE(page->playPending());
}

// How the list went into the queue, and what replaced that queue before its later pages came.
struct LaterPagesCase {
  // Also used as the test's name, so it may hold nothing but letters, digits and underscores.
  const char* name;
  bool play;     // else queued
  bool replace;  // another song played, else the player cleared
};

// Runs one scenario over both ways into the queue and both ways of replacing it. Pages that arrive
// afterwards must still fill the page's list, but must leave the new queue alone.
class LaterPagesTest : public PlaylistPageTest, public ::testing::WithParamInterface<LaterPagesCase> {};

TEST_P(LaterPagesTest, JoinOnlyTheQueueTheListWentInto) {
  const LaterPagesCase& c = GetParam();
  // The list's songs in the queue ("t0", "t1", ...).
  auto listSongsQueued = [] {
    std::size_t count = 0;
    for (const auto& song : PlayerLogic::singleton().getFullQueue()) {
      // rfind with position 0 is a starts-with test. The replacement song "Qk7Lm2Zx" does not
      // begin with "t", so it is not counted.
      if (MediaUtil_n::idFor(song).rfind('t', 0) == 0) ++count;
    }
    return count;
  };
  scriptPages(2 * kPageSize + 10, 2 * kPageSize + 10, {2, 3});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  if (c.play) {
    page->headerPlayTapped();
  } else {
    page->addTappedWithTracking(Value::object(), 0);
  }
  if (c.replace) {
    PlayerLogic::singleton().replaceQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  } else {
    PlayerLogic::singleton().clearQueueAndSave(false);
  }
  world().runUntilIdle();
  // The starting point for the rest: none of the list's songs are queued before the held pages
  // arrive.
  EXPECT_EQ(listSongsQueued(), 0u);
  service.release("p2");
  // Waits on the rows, not on the queue: the page must go on loading its list even though the
  // queue it fed is gone.
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == 2 * kPageSize; }));
  world().runUntilIdle();
  EXPECT_EQ(listSongsQueued(), 0u);
  service.release("p3");
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  // Lets any late queueing happen before the count, which could otherwise be zero just because it
  // was read too early.
  world().runUntilIdle();
  EXPECT_EQ(listSongsQueued(), 0u);
  EXPECT_FALSE(page->playPending());
  EXPECT_FALSE(page->addPending());
}

INSTANTIATE_TEST_SUITE_P(Cases, LaterPagesTest,
                         ::testing::Values(LaterPagesCase{"played_then_cleared", true, false},
                                           LaterPagesCase{"played_then_another_song", true, true},
                                           LaterPagesCase{"queued_then_cleared", false, false},
                                           LaterPagesCase{"queued_then_another_song", false, true}),
                         [](const ::testing::TestParamInfo<LaterPagesCase>& info) { return std::string(info.param.name); });

TEST_F(PlaylistPageTest, AFullPageReachingTheTotalFinishesThePendingPlay) {
  // The last page is full, so the total is what ends the list. With a size of 50 that is 100 of
  // 100 after page 2, and no short page comes to finish the pending play.
  scriptPages(2 * kPageSize, 2 * kPageSize, {2});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  page->headerPlayTapped();
  service.release("p2");
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  EXPECT_EQ(queued(), static_cast<std::size_t>(2 * kPageSize));
  EXPECT_FALSE(page->playPending());
  EXPECT_TRUE(page->pendingActionsRequest().is_null()) << "nothing left to hand over";
}

TEST_F(PlaylistPageTest, LeavingMidFlightHandsThePendingPlayOverAndIgnoresTheReply) {
  // Four pages are announced and page 2 is held, so a page that was still active would ask for
  // page 3 once page 2 arrived.
  scriptPages(4 * kPageSize, 4 * kPageSize, {2});
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return rowsOf(*page) == kPageSize; }));
  page->headerPlayTapped();
  // Read while page 2 is still in flight, which is why the hand-over starts at page 2 and not at
  // 3.
  const Value request = page->pendingActionsRequest();
  ASSERT_TRUE(request.is_object());
  EXPECT_EQ(request["actions"], Value::array({Value{{"operation", 6}, {"params", Value::object()}}}));
  EXPECT_EQ(request["p"], 2);
  EXPECT_EQ(request["n"], kPageSize);
  EXPECT_EQ(request["playlistData"]["isChart"], 0);
  nc->pop(false);
  world().runUntilIdle();
  EXPECT_TRUE(page->stopped());
  // The update manager carries on from page 2 itself.
  EXPECT_TRUE(waitFor([&] {
    const auto asked = pagesAsked();
    // The leaving page asked for page 2 once and the manager asks again. Counting two requests
    // tells them apart from the page's own.
    return std::count(asked.begin(), asked.end(), n(2)) == 2;
  })) << testing::PrintToString(pagesAsked());
  service.release("p2");
  settle();
  EXPECT_EQ(rowsOf(*page), kPageSize) << "the reply of the page in flight is ignored";
  EXPECT_EQ(page->page(), 2) << "no further page is asked for";
}

TEST_F(PlaylistPageTest, NothingPlayableSaysSo) {
  // One song without an id: the list is not empty, so this is not the empty state but a list with
  // nothing to play.
  Value noIds = Value::array({Value{{"type", "song"}, {"title", "Nameless"}}});
  service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(listPage(noIds, 1)));
  auto page = openList();
  ASSERT_TRUE(waitFor([&] { return page->endReached(); }));
  page->headerPlayTapped();
  world().runUntilIdle();
  // The message may be presented by the navigation controller or by the page itself, so both are
  // tried.
  auto shown = nc->presentedViewController() ? nc->presentedViewController() : page->presentedViewController();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(platform::describeTree(shown->view()).find(PlaylistVC::kNothingPlayableMessage), std::string::npos);
  EXPECT_EQ(queued(), 0u);
}

}  // namespace
}  // namespace melvo::test
