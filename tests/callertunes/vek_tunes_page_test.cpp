// The older caller-tune page a host pushes: the home page over the shared socket, the current
// tune and its removal through the host, the requested tunes, search and the search-more mode;
// through the production composition against the local service.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "callertunes/vek_tune_lists.h"
#include "detail/list_table_vc.h"
#include "feeds/media_cell.h"
#include "platform/ui/stack_view.h"
#include "callertunes/vek_tunes_view_controller.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/search_field.h"
#include "vek_tunes_home_fixture.h"

namespace melvo::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A home-page answer: its modules, then each module's items under its source.
std::string homeReply(const Value& modules, const Value& items) {
  // The items come in as top-level keys named after their modules' sources, and "modules" is added
  // beside them, so no source may itself be called "modules".
  Value body = items;
  body["modules"] = modules;
  // The payload is JSON text inside the JSON envelope, hence the two dumps: the page has to parse
  // "resp" a second time.
  return Value{{"action", "search"}, {"resp", body.dump()}}.dump();
}

// With source_api set the items do not come in the home reply; the page fetches them with its own
// HTTP request to `source`. showMore leads to the extra "more" row after the list.
Value requestedModule() {
  return Value{{"title", "Requested VekTunes"},
               {"source", "vektune.vekTuneRequestStatus"},
               {"source_api", true},
               {"position", 2},
               {"showMore", {{"title", "More Requested VekTunes"}, {"type", "RequestedVekTunes"}}}};
}

// songs(2, "t") gives the ids t0 and t1 with the titles "t 0" and "t 1", so a test can tell by the
// prefix which list a row came from.
Value songs(int count, const std::string& prefix) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", prefix + std::to_string(i)}, {"title", prefix + " " + std::to_string(i)}, {"type", "song"}});
  }
  return list;
}

class VekTunesPageTest : public VekTunesHomeTest {
 protected:
  void openPage(bool searchMore = false) {
    page = VekTunesViewController::create();
    // The mode is set before the page goes on screen, because loading the view already depends on
    // it.
    page->isRequestMoreSearchVC = searchMore;
    pageNc = MelvoNC::create(page);
    window->setRootViewController(pageNc);
    pageNc->view()->setFrame({0, 0, 375, 667});
    pageNc->view()->layoutIfNeeded();
    // The appearance is driven by hand, as no real screen does it here; tests repeat the pair to
    // play a return to the page.
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    ASSERT_TRUE(waitPage());
  }

  // Until the page shows a reply (its spinner stopped with sections or the no-results footer).
  bool waitPage() {
    // Succeeds at once when the spinner is not turning, so the load has to be started before the
    // call. Lists fetched separately over HTTP may still be missing afterwards.
    const bool ok = world().runUntil([&] { return !page->actInd->isAnimating(); }, seconds(10));
    world().runUntilIdle();
    return ok;
  }

  // Plays the host announcing the user's current tune. The notification carries no sender, just
  // the tune's dictionary.
  void pushCurrentTune(const Value& info) {
    world().notifications().post(kCurrentVekTuneNotification, nullptr, info);
    world().runUntilIdle();
  }

  // A section without a sec_id shows as an empty string, so the list has one entry for each
  // section and its order can be compared.
  std::vector<std::string> secIds() const {
    std::vector<std::string> out;
    for (const auto& s : page->sections()) out.push_back(s.value("sec_id", ""));
    return out;
  }

  // Counts the messages of one method on record; a test that wants the messages of one step clears
  // the records before it.
  std::size_t sent(const std::string& method) {
    std::size_t n = 0;
    for (const auto& m : endpoint().messages()) n += m.apiMethod == method ? 1 : 0;
    return n;
  }

  std::shared_ptr<VekTunesViewController> page;
  std::shared_ptr<MelvoNC> pageNc;
};

TEST_F(VekTunesPageTest, ThePageAsksForTheHomePageOnceAndShowsItsModulesWithTheFooter) {
  // Cleared before the page opens, so its very first request is counted.
  endpoint().clearRecords();
  openPage();
  EXPECT_EQ(sent("vektunepage.getHomepageData"), 1u) << "not again while the first connection opens";
  EXPECT_GE(page->sections().size(), 5u);
  EXPECT_EQ(page->mainTable->tableFooterView().get(), static_cast<platform::View*>(page->footerStackView.get()));
  ASSERT_TRUE(page->searchField);
  EXPECT_EQ(page->mainTable->tableHeaderView(), page->searchField->getWrapper());
  EXPECT_EQ(page->searchField->placeholder, "Search VekTunes");
  EXPECT_EQ(page->getScreenName(), "home_screen_vektunes");
  // Opening the page asks the host for the current tune one time.
  EXPECT_EQ(host->currentTuneAsks, 1);
  // An appearance with content shown asks for nothing.
  page->beginAppearanceTransition(true, false);
  page->endAppearanceTransition();
  world().runUntilIdle();
  EXPECT_EQ(sent("vektunepage.getHomepageData"), 1u);
}

TEST_F(VekTunesPageTest, TheHomePageStartsBelowTheBarAndItsTuneRowsNameTheirArtists) {
  openPage();
  ASSERT_FALSE(pageNc->isNavigationBarHidden()) << "the page shows the host's bar";
  auto& bar = pageNc->navigationBar();
  // The bar and the table live in different views, so every edge is converted into the page view's
  // coordinates before it is compared.
  const platform::CGFloat barBottom = bar.convertRectTo(bar.bounds(), page->view().get()).maxY();
  auto& table = *page->mainTable;
  table.layoutIfNeeded();
  ASSERT_TRUE(page->searchField);
  const platform::Rect header = table.rectForHeaderInSection(0);
  EXPECT_GE(table.convertRectTo(table.tableHeaderView()->frame(), page->view().get()).minY(), barBottom)
      << "the search field shows";
  EXPECT_GE(table.convertRectTo(header, page->view().get()).minY(), barBottom) << "the first section's title shows";

  // The rows of the first list section: each tune row reads its song's artist and album.
  ASSERT_FALSE(page->sections().empty());
  const Value& first = page->sections()[0];
  // The expected artists and albums below belong to this list, so another first section must end
  // the test here.
  ASSERT_EQ(first.value("sec_id", ""), "trending_vektunes");
  std::vector<std::string> metas;
  // Looks at two rows at most. A section with fewer gives a shorter list, which then fails the
  // comparison.
  for (long row = 0; row < std::min<long>(table.numberOfRows(0), 2); ++row) {
    auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(platform::IndexPath::forRow(row, 0)));
    ASSERT_TRUE(cell);
    metas.push_back(cell->textLabel()->text() + " / " + cell->detailTextLabel()->text());
  }
  EXPECT_EQ(metas, (std::vector<std::string>{"Lanterns on the Water / Tavi Ormond - Harbour of Small Lights",
                                             "Small Lights / Tavi Ormond - Harbour of Small Lights"}));
}

TEST_F(VekTunesPageTest, TheCurrentTuneLeadsTheListAndIsRemovedThroughTheHost) {
  openPage();
  // The title is empty on purpose of the check below: the row then reads "Live VekTune", and with
  // no subtitle given it shows a single space.
  pushCurrentTune({{"title", ""}, {"vcode", "7100001"}, {"digitalServiceId", "svc-1"}});
  ASSERT_FALSE(page->sections().empty());
  const Value& first = page->sections()[0];
  EXPECT_EQ(first.value("title", ""), "My VekTunes");
  EXPECT_EQ(first["contents"][0].value("title", ""), "Live VekTune");
  EXPECT_EQ(first["contents"][0].value("subtitle", ""), " ");
  // A second push replaces the section instead of adding another.
  pushCurrentTune({{"title", "Lanterns"}, {"vcode", "7100001"}, {"digitalServiceId", "svc-1"}});
  EXPECT_EQ(page->sections()[0]["contents"][0].value("title", ""), "Lanterns");
  // The tune's section comes first; a leftover from the earlier push would stand second.
  EXPECT_NE(page->sections()[1].value("sec_id", ""), "vek_tune");

  // A search-more page alive at the same time does not ask the host a second time.
  auto more = VekTunesViewController::create();
  more->isRequestMoreSearchVC = true;
  // Asking for the view loads it, so this second page is alive while the tap is posted. The single
  // removal expected below shows that it did not answer the tap too.
  more->view();
  pushCurrentTune({{"title", "Lanterns"}, {"vcode", "7100001"}, {"digitalServiceId", "svc-1"}});
  // A remove button of another screen's table asks nothing here.
  auto stranger = platform::View::create();
  world().notifications().post("com.melvoSDK.remoteCurrentVekTuneTap", static_cast<const platform::View*>(stranger.get()));
  world().runUntilIdle();
  EXPECT_TRUE(host->removals.empty());
  // The cell has to exist before its remove button can be tapped, so the rows are laid out first.
  page->mainTable->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<MediaCell>(page->mainTable->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  row->currentVekTuneRemoveTap();
  world().runUntilIdle();
  ASSERT_EQ(host->removals.size(), 1u);
  // The host gets the pair it needs to find the tune: the vcode and the digital service id from
  // the last announcement.
  EXPECT_EQ(host->removals[0], (std::pair<std::string, std::string>{"7100001", "svc-1"}));

  struct Answer {
    Value info;
    bool removed;
  };
  // "yes" does not count as success, false fails with its own message, and the number 1 counts as
  // true. The removing answer has to be last, since the section is gone after it.
  const std::vector<Answer> answers = {
      {{{"success", "yes"}}, false},
      {{{"success", false}, {"error", "busy"}}, false},
      {{{"success", 1}}, true},
  };
  for (const auto& a : answers) {
    world().notifications().post("com.melvoSDK.deactivateResponse", nullptr, a.info);
    world().runUntilIdle();
    // Removed means that the first section is no longer the current tune's; after the two refusals
    // it must still be there.
    EXPECT_EQ(page->sections()[0].value("sec_id", "") != "vek_tune", a.removed) << a.info.dump();
  }
  EXPECT_TRUE(page->currentVekTuneData.empty());
  // The two refusals store one failure each, so index 1 is the second answer, with "busy" as its
  // message.
  ASSERT_EQ(storedEvents("iphone:failure").size(), 2u);
  EXPECT_EQ(storedEvents("iphone:failure")[1]["bot_src"].value("error_msg", ""), "busy");
  ASSERT_EQ(storedEvents("iphone:success").size(), 1u);
}

TEST_F(VekTunesPageTest, RequestedTunesAreSplicedInWithFiveRowsUntilTheNextRefresh) {
  // Scripted before the page opens, because it answers the page's first request. The requested
  // module stands second and brings no items of its own.
  endpoint().script(localservice::SocketScript::raw(
      homeReply(Value::array({{{"title", "Trending"}, {"source", "trending"}, {"scroll_type", "CELLS_STANDARD"}},
                              requestedModule(),
                              {{"title", "Names"}, {"source", "names"}, {"scroll_type", "CELLS_STANDARD"}}}),
                {{"trending", songs(2, "t")}, {"names", songs(2, "n")}})));
  // Seven songs come back although the page asks for five, so the row count below also shows that
  // the page cuts the list.
  service.script("vektune.vekTuneRequestStatus", ScriptedReply::json(songs(7, "r")));
  openPage();
  // openPage has waited for the socket's reply, but the requested tunes come over HTTP later. Four
  // sections are the two home lists, the requested list and its "more" row.
  ASSERT_TRUE(world().runUntil([&] { return page->sections().size() == 4; }, seconds(10)));
  // The list and its "more" row share one sec_id, which is why it appears twice.
  EXPECT_EQ(secIds(), (std::vector<std::string>{"trending", "vektune.vekTuneRequestStatus",
                                                "vektune.vekTuneRequestStatus", "names"}));
  const auto asked = service.requestsFor("vektune.vekTuneRequestStatus");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query.at("p"), "1");
  EXPECT_EQ(asked[0].query.at("n"), "5");
  EXPECT_EQ(page->numberOfRows(*page->mainTable, 1), 5);
  page->mainTable->layoutIfNeeded();
  auto row = page->mainTable->cellForRow(platform::IndexPath::forRow(0, 1));
  EXPECT_TRUE(std::dynamic_pointer_cast<MediaCellVektune>(row));

  // Its "more" row opens the requested list.
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 2));
  EXPECT_TRUE(std::dynamic_pointer_cast<RequestedVekTunesListVC>(pageNc->topViewController()));
  pageNc->popToRoot(false);

  // The spliced sections go at once: the world does not run between the refresh and the check, so
  // no new reply has been read yet.
  page->refreshData();
  EXPECT_EQ(secIds(), (std::vector<std::string>{"trending", "names"}));
}

TEST_F(VekTunesPageTest, ARequestMadeElsewhereJoinsTheRequestedTunesFirstAndOnce) {
  // No requested module this time, so the page has to make the section itself when the first
  // request is announced.
  endpoint().script(localservice::SocketScript::raw(
      homeReply(Value::array({{{"title", "Trending"}, {"source", "trending"}, {"scroll_type", "CELLS_STANDARD"}},
                              {{"title", "Names"}, {"source", "names"}, {"scroll_type", "CELLS_STANDARD"}}}),
                {{"trending", songs(2, "t")}, {"names", songs(2, "n")}})));
  openPage();
  ASSERT_TRUE(world().runUntil([&] { return page->sections().size() == 2; }, seconds(10)));
  // Plays another screen reporting a request: the song travels under "song_entity", with its id
  // also used as title.
  auto request = [&](const std::string& id) {
    world().notifications().post(VekTunesViewController::kRequestNotification, nullptr,
                                 Value{{"song_entity", {{"id", id}, {"title", id}, {"type", "song"}}}});
    world().runUntilIdle();
  };
  // Reads section 2, which exists from the first request on; it must not be called before that.
  auto requestedIds = [&] {
    std::vector<std::string> ids;
    for (const auto& item : page->sections()[2]["contents"]) ids.push_back(item.value("id", ""));
    return ids;
  };
  // Without a requested list the page gets one (and its "more" row) after the first two modules.
  request("r1");
  // Two home lists, the requested list and its "more" row.
  ASSERT_EQ(page->sections().size(), 4u);
  EXPECT_EQ(page->sections()[2].value("title", ""), "Requested VekTunes");
  EXPECT_EQ(requestedIds(), (std::vector<std::string>{"r1"}));
  // Later requests go first; a song asked for again moves to the front instead of showing twice.
  request("r2");
  EXPECT_EQ(requestedIds(), (std::vector<std::string>{"r2", "r1"}));
  // r1 is already in the list, so it moves from second place to first and the list keeps two
  // entries.
  request("r1");
  EXPECT_EQ(requestedIds(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(page->sections().size(), 4u);
  // A record that is no song dictionary changes nothing.
  world().notifications().post(VekTunesViewController::kRequestNotification, nullptr, Value{{"song_entity", "r3"}});
  world().runUntilIdle();
  EXPECT_EQ(requestedIds(), (std::vector<std::string>{"r1", "r2"}));
}

TEST_F(VekTunesPageTest, ASearchShowsTheLatestTextsAnswerAndDropsALateOne) {
  // The home page is loaded first, so there is something on screen for the empty result to
  // replace.
  openPage();
  endpoint().clearRecords();
  // The answer to "l" (many tunes) comes after the one to "lzzz" (none).
  endpoint().script(localservice::SocketScript::answerAfter(milliseconds(300)));
  // The field's text and the call to the page are made by hand, one after the other, with no run
  // of the world between the two searches.
  page->searchField->setText("l");
  page->textDidChange(*page->searchField, "l");
  page->searchField->setText("lzzz");
  page->textDidChange(*page->searchField, "lzzz");
  // Both searches must have reached the service; otherwise there would be no late answer to drop.
  ASSERT_TRUE(endpoint().waitForMessages(2, seconds(5)));
  // The condition is never true, so this runs the full 600 ms. That is longer than the 300 ms the
  // first answer is held back, so it has arrived by then.
  world().runUntil([] { return false; }, milliseconds(600));
  world().runUntilIdle();
  EXPECT_TRUE(page->currentlySearching);
  EXPECT_EQ(sent("vektunepage.get"), 2u);
  const auto last = endpoint().messages().back();
  EXPECT_EQ(last.query.at("query"), "lzzz");
  // The late answer to "l" would have filled the sections; that they are empty shows that the
  // answer to "lzzz" stands.
  EXPECT_TRUE(page->sections().empty());
  EXPECT_EQ(page->mainTable->tableFooterView().get(), static_cast<platform::View*>(page->emptyStateView.get()));
  const auto searches = storedEvents("iphone:get_autocomplete");
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[1].value("search_query", ""), "lzzz") << searches[1].dump();

  // An unreadable answer stops the spinner and changes nothing.
  endpoint().script(localservice::SocketScript::raw("not json"));
  page->textDidChange(*page->searchField, "l");
  ASSERT_TRUE(waitPage());
  EXPECT_TRUE(page->sections().empty());

  // Cancelling leaves search mode and brings the home modules back.
  page->cancelButtonClicked(*page->searchField);
  ASSERT_TRUE(waitPage());
  EXPECT_FALSE(page->currentlySearching);
  EXPECT_FALSE(page->sections().empty());
}

TEST_F(VekTunesPageTest, SearchMoreModeShowsOneModuleThenOnlySongGroupsWithTheirMoreRows) {
  openPage();
  page->searchMoreVekTuneButtonAction();
  auto more = std::dynamic_pointer_cast<VekTunesViewController>(pageNc->topViewController());
  ASSERT_TRUE(more);
  ASSERT_TRUE(more->isRequestMoreSearchVC);
  // waitPage works on `page`, so it is pointed at the pushed page for now; the first page is kept
  // for the end of the test.
  auto original = page;
  page = more;
  page->view()->setFrame({0, 0, 375, 667});
  page->beginAppearanceTransition(true, false);
  page->endAppearanceTransition();
  ASSERT_TRUE(waitPage());
  EXPECT_EQ(page->title(), "Search VekTunes");
  EXPECT_EQ(page->sections().size(), 1u);
  EXPECT_EQ(page->mainTable->tableFooterView(), nullptr);

  // "l" finds more songs than one group shows: the songs group and its "more" row only.
  page->searchField->setText("l");
  page->textDidChange(*page->searchField, "l");
  ASSERT_TRUE(waitPage());
  const auto messages = endpoint().messages();
  // In this mode the search goes to another method and is limited to songs, unlike the
  // vektunepage.get of the ordinary page.
  EXPECT_EQ(messages.back().apiMethod, "autocomplete.get");
  EXPECT_EQ(messages.back().query.at("mediatype"), "songs");
  ASSERT_EQ(page->sections().size(), 2u);
  EXPECT_EQ(page->sections()[0].value("title", ""), "Songs");
  // Sets the field alone and starts no search; the tap on the "more" row reads it. The text has 11
  // characters, and the list's title keeps the first nine: "lanternsa ... songs".
  page->searchField->setText("lanternsabc");
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 1));
  auto list = std::dynamic_pointer_cast<ListTableVC>(pageNc->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "lanternsa ... songs");

  // Back on the page and the search-more page released: the page took the socket back when it
  // appeared, and the release leaves the connection it holds open.
  pageNc->popToRoot(false);
  // The weak pointer does not keep the page alive, so it can show that the page is really
  // released. For that `more`, the list and `page` all have to let go, and the world has to finish
  // its queued work.
  std::weak_ptr<VekTunesViewController> released = more;
  more.reset();
  list.reset();
  page = original;
  world().runUntilIdle();
  ASSERT_TRUE(released.expired());
  // The delegate is held by its interface, so the page is cast to the same type before the
  // addresses are compared.
  EXPECT_EQ(page->defaultSocket.delegate().lock().get(), static_cast<CallerTuneSocketDelegate*>(page.get()));
  ASSERT_TRUE(page->defaultSocket.socket());
  EXPECT_TRUE(page->defaultSocket.socket()->isConnecting() || page->defaultSocket.socket()->isConnected());
}

}  // namespace
}  // namespace melvo::test
