// The channel page against the local service: screen codes by kind and of its lists, the
// editor's note leading the page, the header play (radio, or the first playable item, never
// radio for kind 3), the view-more lists, the empty states, and the language prompt with its
// chooser (a fake until the settings screens answer the chooser port).
#include <gtest/gtest.h>

#include <algorithm>

#include "detail/channel_vc.h"
#include "detail/detail_fixture.h"
#include "detail/list_table_vc.h"
#include "dialogs/modal_vc.h"
#include "feeds/grid_pages.h"
#include "feeds/language_selector_port.h"
#include "feeds/more_cell.h"
#include "platform/ui/text_view.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/app_data_state.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Records what the page asks for instead of showing a chooser. No choice is ever made by itself:
// the test takes the recorded request and calls its selectionCheck with a selection of its own.
class RecordingChooser : public LanguageSelectorPort {
 public:
  void presentLanguageChooser(const std::shared_ptr<platform::ViewController>&, LanguageChooserRequest request,
                              std::function<void()>) override {
    presented.push_back(std::move(request));
  }
  void pushLanguageChooser(const std::shared_ptr<platform::ViewController>& opener,
                           LanguageChooserRequest request) override {
    // The opener and the request are stored together, so openers[i] belongs to pushed[i].
    // presentLanguageChooser records no opener, and its entries go to a separate list.
    openers.push_back(opener);
    pushed.push_back(std::move(request));
  }
  std::vector<LanguageChooserRequest> presented;
  std::vector<LanguageChooserRequest> pushed;
  std::vector<std::shared_ptr<platform::ViewController>> openers;
};

// A fixed selection to hand to selectionCheck. Restoring only counts the call and leaves the
// titles alone, so a test can tell whether the page rejected the choice.
class ChosenLanguages : public LanguageSelection {
 public:
  explicit ChosenLanguages(std::vector<std::string> t) : titles(std::move(t)) {}
  std::vector<std::string> selectedTitles() const override { return titles; }
  void restoreLastSelections() override { ++restored; }
  std::vector<std::string> titles;
  int restored = 0;
};

class ChannelPageTest : public DetailTest {
 protected:
  // The tile carries only id, type and title, the same for every kind of channel, so whatever
  // differs between kinds on the opened page has to come from the service's record. Null comes
  // back when the factory makes another kind of page.
  std::shared_ptr<ChannelVC> openChannel(const std::string& id) {
    // The opener's top source, which the page and its lists carry on.
    root->topSrcData = {{"top_src", {{"screen_name", "home"}}}};
    const Value tile = {{"id", id}, {"type", "channel"}, {"title", "A Channel"}};
    auto page = std::dynamic_pointer_cast<ChannelVC>(DetailPageFactory::getViewType(50, tile, nullptr, root, nullptr));
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  // An empty state also counts as loaded, which lets the wait end early for a channel that fails;
  // tests that need sections check mediaData or the rows they use.
  bool loaded(const std::shared_ptr<ChannelVC>& page) {
    const bool ok = waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    return ok;
  }
  // The index of the view-more row after the section titled `title`; -1 when none.
  static long moreRowAfter(const ChannelVC& page, const std::string& title) {
    // The bound i + 1 < size allows reading the next section and skips an empty list. The row has
    // to follow its title directly: a section with no 111 row behind it gives -1, even if another
    // section has one.
    for (std::size_t i = 0; i + 1 < page.mediaData.size(); ++i) {
      if (page.mediaData[i].value("title", "") == title && page.mediaData[i + 1].value("type", 0) == 111) {
        return static_cast<long>(i + 1);
      }
    }
    return -1;
  }
  // Title and message of the dialog over the current screen, joined by "|" so that one comparison
  // checks both. Empty when there is no screen or when what it presents isn't a ModalVC, which is
  // how a test shows that nothing was asked.
  std::string shownDialog() {
    auto top = Util_n::currentVC();
    auto modal = top ? std::dynamic_pointer_cast<ModalVC>(top->presentedViewController()) : nullptr;
    return modal ? modal->dialogTitle() + "|" + modal->dialogMessage() : std::string();
  }
};

TEST_F(ChannelPageTest, KindsGiveTheScreenCodesOfThePageAndItsLists) {
  struct Case {
    const char* id;
    const char* kind;
    int page;
    int songs;
    int playlists;
    bool brand;
  };
  // The last two kinds share the list codes 12040 and 12041 although their page codes differ (1204
  // and 1203), so only the brand flag tells their lists apart.
  const Case cases[] = {
      {"5800001", "mood", 1201, 12010, 12011, false},
      {"5800002", "genre", 1200, 12000, 12001, false},
      {"5800003", "brand", 1204, 12040, 12041, true},
      {"5800004", "any other", 1203, 12040, 12041, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto page = openChannel(c.id);
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->viewType(), c.page);
    EXPECT_EQ(page->getChannelData().value("id", ""), c.id);
    EXPECT_FALSE(page->getAllSongs().empty());

    const long songsRow = moreRowAfter(*page, "Top Songs");
    ASSERT_GE(songsRow, 0);
    // Removes the page's own load, which uses the same details method; the single request expected
    // below is then the one made by the songs list.
    service.clearRequests();
    page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, songsRow));
    world().runUntilIdle();
    auto songs = std::dynamic_pointer_cast<ListTableVC>(nc->topViewController());
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->viewType(), c.songs);
    EXPECT_EQ(songs->title(), "Top Songs");
    EXPECT_EQ(songs->sourceType, 50);
    EXPECT_EQ(songs->entityData().value("id", ""), c.id);
    // A top source without the entry, or without the flag, reads as false, so the kinds other than
    // brand needn't carry the flag at all.
    EXPECT_EQ(songs->topSrcData.contains("top_src") && songs->topSrcData["top_src"].value("isBrandChannel", false),
              c.brand);
    // The list fetches after it has been pushed; counting requests and reading entities has to
    // wait until that fetch is over.
    ASSERT_TRUE(waitFor([&] { return !songs->isFetching; }));
    const auto asked = service.requestsFor(ChannelVC::kDetailsMethod);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("entity_type").value_or(""), "songs");
    EXPECT_EQ(asked[0].param("channel_id").value_or(""), c.id);
    EXPECT_FALSE(songs->getEntities().empty());
    nc->pop(false);
    world().runUntilIdle();

    const long playlistsRow = moreRowAfter(*page, "Top Playlists");
    ASSERT_GE(playlistsRow, 0);
    page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, playlistsRow));
    world().runUntilIdle();
    auto grid = std::dynamic_pointer_cast<PlaylistGridVC>(nc->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->viewType(), c.playlists);
    EXPECT_EQ(grid->title(), "More Playlists");
    settle();
    // Takes both the playlists grid and the channel page off, so the next kind opens from the root
    // again.
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

TEST_F(ChannelPageTest, AnEditorsNoteLeadingThePageShowsItsHeader) {
  auto page = openChannel("5800001");
  ASSERT_TRUE(loaded(page));
  ASSERT_FALSE(page->mediaData.empty());
  const Value& first = page->mediaData[0];
  EXPECT_EQ(first["type"], 102);
  EXPECT_EQ(first["noHeader"], false);
  // Indexes the contents directly, so the note's section needs at least one item, and that item
  // carries the title shown as the header.
  EXPECT_EQ(MediaUtil_n::getContentsFrom(first)[0].value("title", ""), "Put the kettle on");
  // The note's row is drawn with its text.
  auto cell = std::dynamic_pointer_cast<EditorsNoteCell>(shownRow(*page, 0));
  // Fatal, because the cell is dereferenced right below; a row that isn't drawn as an editor's
  // note cell also ends here.
  ASSERT_NE(cell, nullptr) << "the note's row has no height";
  EXPECT_FALSE(cell->message()->text().empty());
  // Without an item the note stands alone: no empty artwork frame is drawn under its texts.
  EXPECT_FALSE(cell->hasContent());
  ASSERT_TRUE(cell->imgBevel());
  EXPECT_TRUE(cell->imgBevel()->isHidden());
}

TEST_F(ChannelPageTest, HeaderPlay) {
  struct Case {
    const char* name;
    const char* id;
    bool radio;
    const char* firstSong;  // played when there is no radio
  };
  const Case cases[] = {
      {"a mood channel with radio", "5800001", true, ""},
      {"a brand channel without radio: its first song", "5800003", false, "Sd3Gh7Ka"},
      {"kind 3 never starts radio, though it could", "5800004", false, "Rc8Yt1Mw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = openChannel(c.id);
    ASSERT_TRUE(loaded(page));
    service.clearRequests();
    ASSERT_TRUE(page->playAction);
    // The songs shown as playing: its stream absent here, the first fails and the queue moves on.
    std::vector<std::string> shown;
    // Collects each song as it becomes the current one. Looking at the player after settle() would
    // be too late, because a first song whose stream fails has by then given way to the next. The
    // observer is declared after the list it writes to, so it is destroyed before it.
    auto watch = world().notifications().addObserver(PlayerLogic::kNowPlayingChange, nullptr, [&](const auto&) {
      shown.push_back(PlayerLogic::singleton().getNowPlaying().value("id", ""));
    });
    page->playAction();
    world().runUntilIdle();
    settle();
    // The count is checked in both directions: exactly one station for the mood channel, and none
    // for the other two.
    EXPECT_EQ(service.requestsFor("webradio.createTagStation").size(), c.radio ? 1u : 0u);
    // Only asks that the song was current at some point, not that it still is.
    if (!c.radio) EXPECT_NE(std::find(shown.begin(), shown.end(), c.firstSong), shown.end());
    // Read after playing, so these values describe the source the playback is attributed to: the
    // channel's id as the screen's page, and a separate source view and flag for the brand
    // channel.
    const Value top = page->getChannelData()["top_src"];
    EXPECT_EQ(top.value("screen_page_id", ""), c.id);
    EXPECT_EQ(page->getChannelData().value("source_view", ""),
              std::string(c.id) == "5800003" ? "brandchannel" : "channel");
    EXPECT_EQ(top.value("isBrandChannel", false), std::string(c.id) == "5800003");
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ChannelPageTest, EmptyStates) {
  // The last two cases reach the page with a valid id: one reply can't be parsed, the other parses
  // but is an array where a record is needed. Both have to end in the empty state.
  expectEmptyStates(ChannelVC::kDetailsMethod,
                    {{"no id", "", std::nullopt},
                     {"an unknown channel", "5809999", std::nullopt},
                     {"status error", "5800001", ScriptedReply::json(Value{{"status", "error"}})},
                     {"not JSON", "5800001", ScriptedReply::malformedJson()},
                     {"a list instead of a record", "5800001", ScriptedReply::json(Value::array({1, 2}))}},
                    [&](const std::string& id) { return openChannel(id); });
}

TEST_F(ChannelPageTest, LanguagesAreListedWithACommaBeforeAnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"hindi", "Hindi"},
      {"hindi,english", "Hindi, and English"},
      {"hindi, tamil,english", "Hindi, Tamil, and English"},
  };
  // Spaces around a name are dropped and its first letter is raised: "hindi, tamil,english"
  // becomes "Hindi, Tamil, and English". The comma before "and" stays even with two languages, and
  // a single one gets neither.
  for (const auto& [given, listed] : cases) EXPECT_EQ(ChannelVC::languageList(given), listed) << given;
}

TEST_F(ChannelPageTest, TheLanguagePromptAddsLanguagesThroughTheChooser) {
  // Online, so the launch data can be asked for.
  AppDataState::getSingleton().explicitInit();
  AppDataState::getSingleton().monitorReachability();
  settle();
  auto chooser = std::make_shared<RecordingChooser>();
  // Registered before the page opens, so the prompt's edit button reaches this recorder and the
  // request can be inspected.
  world().setService<LanguageSelectorPort>(chooser);
  auto page = openChannel("5800002");
  ASSERT_TRUE(loaded(page));

  // A channel without a language asks nothing.
  page->showUnavailableLangugageInChnanelModal(Value{{"id", "x"}, {"type", "channel"}});
  world().runUntilIdle();
  EXPECT_EQ(shownDialog(), "");

  page->showUnavailableLangugageInChnanelModal(Value{{"id", "x"}, {"type", "channel"}, {"language", "tamil,hindi"}});
  finishAnimations();
  // The languages keep the order of the record: "tamil,hindi" is listed as Tamil, then Hindi, and
  // isn't sorted.
  EXPECT_EQ(shownDialog(), "Add Languages|This channel has content in Tamil, and Hindi. Would you like to add them?");
  auto modal = std::dynamic_pointer_cast<ModalVC>(page->presentedViewController());
  ASSERT_TRUE(modal);
  const auto& actions = modal->getActions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].label, ChannelVC::kEditLanguagesLabel);
  EXPECT_EQ(actions[0].style, 1u);
  EXPECT_EQ(actions[1].label, ChannelVC::kNoThanksLabel);
  EXPECT_EQ(actions[1].style, 3u);
  ASSERT_EQ(modal->getDialogButtons().size(), 2u);
  // Button 0 belongs to the first action, the one that edits the languages; the other one
  // declines.
  modal->getDialogButtons()[0]->tap();
  finishAnimations();
  ASSERT_EQ(chooser->pushed.size(), 1u);
  EXPECT_EQ(chooser->openers[0], page);
  // A reference into the recorder's list. It stays valid below because no further chooser is
  // pushed, and its selectionCheck is called twice: first with an empty choice, then with a real
  // one.
  const auto& request = chooser->pushed[0];
  EXPECT_EQ(request.title, "Music Languages");
  EXPECT_TRUE(request.allowsMultipleSelection);
  ASSERT_EQ(request.settingOptions.size(), 1u);
  EXPECT_EQ(request.settingOptions[0]["type"], 120);
  EXPECT_EQ(request.settingOptions[0]["contents"], page->getLanguageOptions());

  // Nothing chosen: the last choice comes back with the alert; nothing changes.
  const auto before = AppData::getLanguagesArray();
  ChosenLanguages none({});
  // An empty choice has to be refused by the page itself: the selection is told to restore once,
  // the alert appears, and languagesChanged() stays false, so no refresh is due.
  request.selectionCheck(none);
  finishAnimations();
  EXPECT_EQ(none.restored, 1);
  EXPECT_EQ(shownDialog(), "Oops!|You must select at least one language. Otherwise, it'll be a little quiet in here.");
  EXPECT_FALSE(page->languagesChanged());
  // The alert is taken down before the next choice, so the page no longer has a dialog over it
  // when the second check runs.
  if (auto alert = std::dynamic_pointer_cast<ModalVC>(page->presentedViewController())) alert->dismiss();
  finishAnimations();

  // A new choice: applied, and the next appearance refreshes the launch data once.
  ChosenLanguages chosen({"Tamil", "English"});
  request.selectionCheck(chosen);
  // The titles are stored in lower case and in the order chosen: "Tamil", "English" becomes
  // "tamil", "english".
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"tamil", "english"}));
  EXPECT_NE(AppData::getLanguagesArray(), before);
  EXPECT_TRUE(page->languagesChanged());
  // The first appearance uses up the change and asks for the launch data once; the second finds
  // nothing changed and sends nothing. Clearing the requests in each round keeps the first one out
  // of the second count.
  for (int appearance = 0; appearance < 2; ++appearance) {
    SCOPED_TRACE(appearance);
    service.clearRequests();
    page->viewWillAppear(false);
    settle();
    EXPECT_EQ(service.requestsFor("app.getLaunchData").size(), appearance == 0 ? 1u : 0u);
  }
  EXPECT_FALSE(page->languagesChanged());
}

TEST_F(ChannelPageTest, TheSettingsChooserOpensOverThePage) {
  // No recorder is registered here, so the tap goes to the chooser the fixture's world provides,
  // and a real screen has to end up on the stack.
  auto page = openChannel("5800002");
  ASSERT_TRUE(loaded(page));
  page->showUnavailableLangugageInChnanelModal(Value{{"id", "x"}, {"type", "channel"}, {"language", "english"}});
  finishAnimations();
  auto modal = std::dynamic_pointer_cast<ModalVC>(page->presentedViewController());
  ASSERT_TRUE(modal);
  ASSERT_EQ(modal->getDialogButtons().size(), 2u);
  modal->getDialogButtons()[0]->tap();
  finishAnimations();
  auto chooser = nc->topViewController();
  ASSERT_TRUE(chooser);
  // If the tap had opened nothing, the channel page would still be on top, and the check for a
  // non-null controller alone would pass.
  EXPECT_NE(chooser, page);
  EXPECT_EQ(chooser->title(), ChannelVC::kMusicLanguagesTitle);
}

}  // namespace
}  // namespace melvo::test
