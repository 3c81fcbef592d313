// The item options sheet through `ModalUtil`'s entry points in the production composition: the
// rows a user sees by type, place and state, what a chosen row does (plays and queues through
// the play queue, records its click, opens pages through the page factory), the sheet's
// contents (header, dividers, cancel bar, live rows), and the sheet waiting for the
// unavailable dialog.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "content/display_context.h"
#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_header.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs_fixture.h"
#include "melvo/localservice/catalogue.h"
#include "platform/device/haptics.h"
#include "platform/ui/alert_controller.h"
#include "platform/graphics/image.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "service/vek_user_manager.h"
#include "shell/page_factory.h"

namespace melvo {
namespace {

namespace pf = platform;

// Rights that let an item play. Replacing them with code "1" brings up the unavailable dialog
// before the sheet.
const Value kPlayable = {{"code", "0"}, {"cacheable", "true"}};

// A complete song record, new on each call. The default id is also one the catalogue holds, as the
// queue helper looks it up there; tests pass another id where the song must be told apart from
// those already queued.
Value song(const std::string& id = "Qk7Lm2Zx") {
  return {{"id", id},
          {"type", "song"},
          {"title", "Evening Tide"},
          {"subtitle", "Mira Sol"},
          {"image", "https://img.example/song.jpg"},
          {"more_info", {{"album", "Low Light"}, {"album_id", "Al9Pq"}, {"rights", kPlayable}}}};
}


// A screen of the shell pushed over home: a page of a kind, or the search screen.
class PageScreen : public MelvoVC_n {
 public:
  // The answers below come from public fields, so a test can describe the page after creating it.
  const char* className() const override { return "PageScreen"; }
  ScreenKind screenKind() const override { return kind; }
  bool isDetailPage() const override { return detail; }
  // Returns a reference to the page's own field, valid for as long as the page lives.
  const Value& mediaDetails() const override { return details; }
  ScreenKind kind = ScreenKind::Other;
  bool detail = false;
  Value details = Value::object();
};

// The page factory as the detail pages will answer it: it records what it was asked to open.
class RecordingPageFactory final : public PageFactoryPort {
 public:
  // `via` is weak so that a recorded call does not keep a screen alive; tests lock it and compare
  // the result with the screen they expect.
  struct Opened {
    int mediaType;
    Value data;
    std::weak_ptr<pf::ViewController> via;
    bool withImage;
  };
  void loadViewType(int mediaType, const Value& data, const Value*, const pf::ViewControllerPtr& via,
                    const pf::ImagePtr& image) override {
    // The image is reduced to whether one was passed, which is all the tests compare.
    opened.push_back({mediaType, data, via, image != nullptr});
  }
  // Only `loadViewType` matters to the rows under test, so the deep-link makers build no page.
  pf::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage&) override { return nullptr; }
  pf::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  pf::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  pf::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }
  std::vector<Opened> opened;
};

// Drives the sheet as a user does: `open` shows it and reads its rows, `choose` taps one,
// `closeSheet` cancels it. Time is simulated, so each step advances the clock for its animation to
// finish before the next one looks at the screen.
class OptionsSheetTest : public test::DialogsTest {
 protected:
  void SetUp() override {
    // Comes first, since the lines after it need the home screen and the app.
    DialogsTest::SetUp();
    // The pages pushed over home are on the current navigation stack.
    app().setCurrentNC(home()->navigationController());
    // "Set VekTune" needs a carrier user, so one is present unless a test removes it.
    setCarrierUser(true);
  }

  void setCarrierUser(bool present) {
    const Value record = {{"ssoToken", "sso-1"}, {"subscriberId", "sub-1"}};
    // A null pointer stands for no carrier user.
    VekUserManager::sharedManager().setCurrentSDKUser(present ? &record : nullptr);
  }

  // The sheet on top, or nullptr.
  std::shared_ptr<ModalVC> sheet() {
    // A dialog may be the modal on top; it counts as no sheet here.
    auto modal = shownModal();
    return modal && ModalVC::isSheet(modal->type) ? modal : nullptr;
  }
  // Opens the sheet and lets it rise; its row labels ("" entries never: no sheet, no rows).
  std::vector<std::string> open(const std::function<void()>& show) {
    // An alert left by a row chosen earlier would still hold the screen and keep the new sheet
    // waiting.
    dismissPlaybackAlert();
    show();
    advance(1);
    // The player moves through songs that cannot play on its own threads, so a failure's alert
    // can also come up as the sheet is asked for: the sheet waits for it, and rises once the
    // alert is put away.
    dismissPlaybackAlert();
    return rows();
  }
  // A row that plays starts playback, which fails here (the catalogue's songs have no media):
  // the system's "Playback not available" alert over the screen is put away.
  void dismissPlaybackAlert() {
    // Pending playback work has to finish first, or its alert could come up just after the check
    // below.
    world().runUntilIdle();
    auto nav = home()->navigationController();
    // The cast matches system alerts only, so a sheet or the player presented over the stack stays
    // where it is.
    if (std::dynamic_pointer_cast<pf::AlertController>(nav->presentedViewController())) {
      nav->dismiss(false);
      advance(1);
    }
  }
  // Gives the labels in one flat list without the dividers; `shownSections` shows the grouping.
  // With no sheet the list is empty.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    if (auto s = sheet()) {
      for (const auto& action : s->getActions()) out.push_back(action.label);
    }
    return out;
  }
  // Chooses the row with the label as a finger does, then lets the sheet go.
  bool choose(const std::string& label) {
    // The local pointer keeps the sheet alive while the chosen row dismisses it.
    auto s = sheet();
    // False means there was no sheet or no row with that label, and that nothing was tapped.
    if (!s || !s->getSheetContents()) return false;
    const auto& sections = s->getSheetContents()->sections();
    for (std::size_t sec = 0; sec < sections.size(); ++sec) {
      for (std::size_t row = 0; row < sections[sec].size(); ++row) {
        if (sections[sec][row].label != label) continue;
        auto table = s->getTable();
        // The tap goes through the table's delegate with a section and row, so the way from a path
        // back to its action is tested too. For a list song, "More from Album" is row 1 of section
        // 1.
        table->delegate()->didSelectRow(
            *table, pf::IndexPath::forRow(static_cast<long>(row), static_cast<long>(sec)));
        advance(1);
        return true;
      }
    }
    return false;
  }
  void closeSheet() {
    // Does nothing without a sheet, so loops can call it after any case.
    if (auto s = sheet()) {
      s->dismissCancelTapped();
      advance(1);
    }
  }
  // The rows as the sheet's table groups them: "A, B | C" (a divider opens a section).
  std::string shownSections() {
    auto s = sheet();
    // "(no sheet)" differs from "", which is what a sheet without rows gives.
    if (!s || !s->getSheetContents()) return "(no sheet)";
    std::string out;
    for (const auto& section : s->getSheetContents()->sections()) {
      if (!out.empty()) out += " | ";
      // Rows are joined with commas and sections with " | ", so "Play Now | Details" is two
      // sections of one row each.
      std::string rowsText;
      for (const auto& row : section) rowsText += (rowsText.empty() ? "" : ", ") + row.label;
      out += rowsText;
    }
    return out;
  }
  // A page of the kind pushed over home (it becomes the screen on top).
  std::shared_ptr<PageScreen> pushPage(int viewType, ScreenKind kind = ScreenKind::Other, bool detail = false,
                                       Value details = Value::object()) {
    auto page = std::make_shared<PageScreen>();
    // The page is fully described before the push, so nothing sees it on top without its kind and
    // details.
    page->setViewType(viewType);
    page->kind = kind;
    page->detail = detail;
    page->details = std::move(details);
    home()->navigationController()->push(page, false);
    advance(1);
    return page;
  }
  void popToHome() {
    // Removes pushed pages. The player is presented rather than pushed, so it needs `closePlayer`.
    home()->navigationController()->popToRoot(false);
    advance(1);
  }
  std::shared_ptr<pf::ViewController> openPlayer() {
    // Presented over the navigation stack, which leaves the screens below it in place for a page
    // row to return to.
    auto player = app().getPlayerVC();
    home()->navigationController()->present(player, false);
    advance(1);
    return player;
  }
  void closePlayer() {
    // Guarded so that it can be called when nothing is presented.
    if (home()->navigationController()->presentedViewController()) {
      home()->navigationController()->dismiss(false);
      advance(1);
    }
  }
  // Takes the place of the page factory registered in the world. Rows chosen before this call
  // still open production pages; rows chosen after it are recorded.
  std::shared_ptr<RecordingPageFactory> registerPages() {
    auto pages = std::make_shared<RecordingPageFactory>();
    world().setService<PageFactoryPort>(pages);
    return pages;
  }
  // The catalogue's songs as the player's queue lists them, without starting playback.
  void queueCatalogueSongs(std::initializer_list<const char*> ids) {
    Value songs = Value::array();
    for (const char* id : ids) {
      const Value* found = service.catalogue().find(id);
      // A fatal check leaves this helper only, not the test that called it. Callers therefore wrap
      // the call in `ASSERT_NO_FATAL_FAILURE`.
      ASSERT_NE(found, nullptr) << id;
      songs.push_back(*found);
    }
    auto& queue = PlayerLogic::singleton();
    // The records go through the queue's own preparation first, so the entries have the form the
    // queue holds.
    const QueueList items = queue.getCleanArrayToAdd(songs);
    queue.addTracks(items, true);
    queue.addTracks(items, false);
  }
  std::vector<std::string> queuedIds() {
    std::vector<std::string> ids;
    // An entry without an id gives "", so the list keeps one element per queued entry.
    for (const auto& entry : PlayerLogic::singleton().originalQueue()) ids.push_back(entry->value("id", ""));
    return ids;
  }
  std::vector<std::string> clicks() {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      // Keeps the events that start with the click prefix and cuts them after the first "|". What
      // is left is the JSON payload, which tests can parse: "iphone:click;|{...}" becomes "{...}".
      if (e.rfind("iphone:click;|", 0) == 0) out.push_back(e.substr(e.find('|') + 1));
    }
    return out;
  }
};

using Rows = std::vector<std::string>;

// Builds ids such as "album1" and "episode1", which later checks expect. `extra` is merged at the
// top level, replacing keys of the same name.
Value item(const char* type, Value extra = Value::object()) {
  Value record = {{"id", std::string(type) + "1"}, {"type", type}, {"title", "Title"}};
  record.update(extra);
  return record;
}

TEST_F(OptionsSheetTest, AListSongOffersItsSevenRowsAndQueuesThroughThePlayQueue) {
  // No view and no path is how a plain list row asks for its sheet, so the place is taken from the
  // screen on top.
  const Rows shown = open([] { ModalUtil::showOptionsForView(nullptr, std::nullopt, song(), Value::object(), nullptr); });
  EXPECT_EQ(shown, (Rows{"Play Now", "Set VekTune", "Play Next", "Add to Queue", "Play Radio",
                         "Song Details & Lyrics", "More from Album"}));
  ASSERT_TRUE(choose("Add to Queue"));
  // Choosing a row closes the sheet as well as running the row.
  EXPECT_EQ(sheet(), nullptr);
  world().runUntilIdle();
  const auto ids = queuedIds();
  // Looks for the id anywhere in the queue, since its position is not what is tested here.
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Qk7Lm2Zx"), ids.end());
  const auto recorded = clicks();
  ASSERT_FALSE(recorded.empty());
  // The last event is the newest click. The quotes are part of the search text, so a longer id
  // that merely contains these words does not match.
  EXPECT_NE(recorded.back().find("\"entity_id\":\"add_to_queue\""), std::string::npos) << recorded.back();
}


// Where a sheet is opened from, as a user reaches it.
enum class Place { List, ListNoCarrier, OwnSongPage, AlbumPage, PlayerQueue, PlayerAutoplay, Search, SearchNoCarrier };

// Reaches each place by pushing or presenting real screens, then compares the rows as the table
// groups them. This covers the step from screen to place that the row tests skip by filling in the
// place themselves.
TEST_F(OptionsSheetTest, EachPlaceShowsTheRowsOfItsItem) {
  Value dolby = song();
  dolby["more_info"]["is_dolby_content"] = "true";
  Value live = song();
  live["isLive"] = true;
  Value history = item("album", {{"list", Value::array({song()})}});
  // The history flag overrides the type: an album with songs would offer more rows, but this one
  // gets "Play Now" alone.
  history["isHistory"] = "1";
  const Value video = item("video", {{"more_info", {{"rights", kPlayable}}}});
  const Value musicPlus = item("channel", {{"more_info", {{"sub_type", "music_plus"}, {"available", "true"}}}});
  struct Case {
    const char* name;
    Value data;
    Place place;
    std::string shown;
  };
  const Case cases[] = {
      {"list song", song(), Place::List,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio | Song Details & Lyrics, More from Album"},
      {"no carrier user", song(), Place::ListNoCarrier,
       "Play Now, Play Next, Add to Queue, Play Radio | Song Details & Lyrics, More from Album"},
      {"own song page", song(), Place::OwnSongPage,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio | More from Album"},
      {"album page", song(), Place::AlbumPage,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio | Song Details & Lyrics"},
      {"Dolby content", dolby, Place::List, "Play Now, Set VekTune | Song Details & Lyrics, More from Album"},
      {"live", live, Place::List,
       "Listen Live Now, Set VekTune, Play Next, Add to Queue, Play Radio | Song Details & Lyrics, More from Album"},
      {"player queue", song(), Place::PlayerQueue,
       "Set VekTune, Play Radio | Song Details & Lyrics, More from Album, Remove from Player"},
      {"player autoplay", song(), Place::PlayerAutoplay,
       "Set VekTune, Add to Queue, Play Radio | Song Details & Lyrics, More from Album"},
      {"history", history, Place::List, "Play Now"},
      {"search song", song(), Place::Search, "Play Now | Set VekTune, Details"},
      {"search song, no carrier user", song(), Place::SearchNoCarrier, "Play Now | Details"},
      {"search video", video, Place::Search, "Play Now | Set VekTune"},
      {"channel of kind 3", musicPlus, Place::List, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew in each round, so a case without a carrier user does not affect the next one.
    setCarrierUser(c.place != Place::ListNoCarrier && c.place != Place::SearchNoCarrier);
    // Stays null for the album and search pages, whose sheets must recognise the place from the
    // screen on top.
    pf::ViewControllerPtr view;
    std::optional<pf::IndexPath> path;
    switch (c.place) {
      case Place::OwnSongPage:
        // The song page's own options button passes the page.
        view = pushPage(ViewType::SongPage, ScreenKind::Song, true, song());
        break;
      case Place::AlbumPage:
        pushPage(ViewType::AlbumPage, ScreenKind::Album, true, item("album"));
        break;
      case Place::PlayerQueue:
      case Place::PlayerAutoplay:
        view = openPlayer();
        // Section 1 is the player's queue and section 2 its autoplay list, which decides between
        // "Remove from Player" and "Add to Queue".
        path = pf::IndexPath::forRow(0, c.place == Place::PlayerQueue ? 1 : 2);
        break;
      case Place::Search:
      case Place::SearchNoCarrier:
        pushPage(ViewType::Search, ScreenKind::Search);
        break;
      default:
        break;
    }
    open([&] { ModalUtil::showOptionsForView(view, path, c.data, Value::object(), nullptr); });
    // The channel case expects "" and not "(no sheet)": its sheet does come up, with a header and
    // no rows.
    EXPECT_EQ(shownSections(), c.shown);
    if (auto s = sheet()) {
      const bool onPlayer = c.place == Place::PlayerQueue || c.place == Place::PlayerAutoplay;
      // A sheet over the player has its own modal type, though its rows come in the same form.
      EXPECT_EQ(s->type, onPlayer ? ModalType::PlayerSheet : ModalType::Sheet);
      EXPECT_TRUE(s->getHasHeader());
    }
    // Taken down from the top: the sheet lies over the player, and the player over the pushed
    // pages.
    closeSheet();
    closePlayer();
    popToHome();
  }
}

TEST_F(OptionsSheetTest, NothingIsShownWithoutAnItemOrABaseScreen) {
  // The log keeps growing, so the checks compare counts and not totals.
  const std::size_t impactsBefore = pf::HapticFeedbackLog::current().impacts().size();
  // A plain view controller, not one of the shell's `MelvoVC_n` screens.
  auto plain = std::make_shared<pf::ViewController>();
  struct Case {
    const char* name;
    std::function<void()> show;
    bool haptic;
  };
  const Case cases[] = {
      {"no record", [] { ModalUtil::showOptions(Value(), nullptr); }, false},
      {"an empty record", [] { ModalUtil::showOptions(Value::object(), nullptr); }, false},
      {"a list", [] { ModalUtil::showOptions(Value::array({song()}), nullptr); }, false},
      {"a screen that is no base screen",
       [plain] { ModalUtil::showOptionsForView(plain, song(), Value::object(), nullptr); }, false},
      // A link tile gets the press's haptic and no sheet.
      {"a link tile", [] { ModalUtil::showOptions(item("deeplink"), nullptr); }, true},
  };
  std::size_t impacts = impactsBefore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(open(c.show).empty());
    // Rules out a dialog as well; an empty row list alone would not.
    EXPECT_EQ(shownModal(), nullptr);
    const std::size_t now = pf::HapticFeedbackLog::current().impacts().size();
    // Counts the impacts of this case only, because `impacts` moves on at the end of each round.
    EXPECT_EQ(now - impacts, c.haptic ? 1u : 0u);
    impacts = now;
  }
  EXPECT_TRUE(clicks().empty());
  // A sheet shown fires one heavy impact.
  open([] { ModalUtil::showOptions(song(), nullptr); });
  // Must hold before `back()` is read, and shows that the sheet fired exactly one impact.
  ASSERT_EQ(pf::HapticFeedbackLog::current().impacts().size(), impacts + 1);
  EXPECT_EQ(pf::HapticFeedbackLog::current().impacts().back(), pf::ImpactFeedbackStyle::Heavy);
}

TEST_F(OptionsSheetTest, OfflineOnlyTheGoOnlineSheetIsShown) {
  AppDataState::getSingleton().setHardOffline();
  // Confirms that the mode took effect, so wrong rows below cannot come from a world that is still
  // online.
  ASSERT_TRUE(display_context::isInOfflineMode());
  // Three types with different online sheets get the same single row, so the offline check comes
  // before the type.
  for (const Value& data : {song(), item("album"), item("episode")}) {
    SCOPED_TRACE(data.dump());
    EXPECT_EQ(open([&] { ModalUtil::showOptions(data, nullptr); }), Rows{"Go Online"});
    EXPECT_EQ(sheet()->getActions().front().icon, "Icon Go Online");
    closeSheet();
  }
  open([] { ModalUtil::showOptions(song(), nullptr); });
  ASSERT_TRUE(choose("Go Online"));
  ASSERT_FALSE(clicks().empty());
  // Going online is recorded like any other row, under its own option id.
  EXPECT_NE(clicks().back().find("\"entity_id\":\"go_online\""), std::string::npos) << clicks().back();
}

TEST_F(OptionsSheetTest, ATapRecordsItsOptionIdAndHandsTheStreamKeysToThePlay) {
  // The item's own source says where it was listed. Its "entity_id" must give way to the chosen
  // row's id, while the "stream_" keys have to survive.
  const Value tracking = {{"top_src", {{"screen_name", "home_screen"}}},
                          {"bot_src",
                           {{"sec_id", "songs_to_unwind"},
                            {"entity_id", "Qk7Lm2Zx"},
                            {"stream_entity_id", "songs_to_unwind_stream"},
                            {"stream_entity_type", "module"}}}};
  open([&] { ModalUtil::showOptionsForView(nullptr, song(), tracking, nullptr); });
  ASSERT_TRUE(choose("Add to Queue"));
  const Value click = Value::parse(clicks().back());
  const Value& bot = click["bot_src"];
  // The click describes the row tapped, so the id, name and type are the button's and the screen
  // is the sheet itself.
  EXPECT_EQ(bot.value("entity_id", ""), "add_to_queue");
  EXPECT_EQ(bot.value("entity_name", ""), "Add to Queue");
  EXPECT_EQ(bot.value("entity_type", ""), "button");
  EXPECT_EQ(bot.value("screen_name", ""), "modal_screen");
  // The queued song carries the sheet button's source with the item's stream keys.
  const auto& queue = PlayerLogic::singleton().originalQueue();
  // Must hold before `back()` is read; the song just added is the last entry.
  ASSERT_FALSE(queue.empty());
  const Value& queued = *queue.back();
  ASSERT_TRUE(queued.contains("bot_src")) << queued.dump();
  EXPECT_EQ(queued["bot_src"].value("entity_id", ""), "add_to_queue");
  // Both sources meet in the queued song: "entity_id" comes from the row, the stream keys from the
  // item's tracking, and "top_src" passes through unchanged.
  EXPECT_EQ(queued["bot_src"].value("stream_entity_id", ""), "songs_to_unwind_stream");
  EXPECT_EQ(queued["bot_src"].value("stream_entity_type", ""), "module");
  EXPECT_EQ(queued["top_src"].value("screen_name", ""), "home_screen");

  // Every row's click names the row by its option id.
  const Value album = item("album", {{"list", Value::array({song()})}});
  // In these cases the id is the label in lower case with underscores for spaces. The ampersand
  // stays: "Song Details & Lyrics" gives "song_details_&_lyrics".
  struct Case {
    Value data;
    const char* label;
    const char* id;
  };
  const Case cases[] = {
      {song("Rt5Yu8Io"), "Play Radio", "play_radio"},
      {song("Rt5Yu8Io"), "Play Next", "play_next"},
      {album, "Album Radio", "album_radio"},
      {song("Rt5Yu8Io"), "Song Details & Lyrics", "song_details_&_lyrics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    open([&] { ModalUtil::showOptions(c.data, nullptr); });
    ASSERT_TRUE(choose(c.label));
    // Playback and queueing may record other events, but `clicks` keeps the clicks alone, so the
    // last one is this row's.
    const Value recorded = Value::parse(clicks().back());
    EXPECT_EQ(recorded["bot_src"].value("entity_id", ""), c.id);
    EXPECT_EQ(recorded["bot_src"].value("entity_name", ""), c.label);
  }
}

TEST_F(OptionsSheetTest, CancelAndATapOutsideRunNoRowAndRecordNoClick) {
  // The size before either sheet is opened, to show at the end that neither way of closing it
  // queued the song.
  const std::size_t queued = PlayerLogic::singleton().originalQueue().size();
  open([] { ModalUtil::showOptions(song(), nullptr); });
  ASSERT_NE(sheet(), nullptr);
  sheet()->getCancelButton()->tap();
  advance(1);
  EXPECT_EQ(sheet(), nullptr);
  open([] { ModalUtil::showOptions(song(), nullptr); });
  // The second way to close a sheet, through the area around it and not the cancel button.
  sheet()->tapOutside();
  advance(1);
  EXPECT_EQ(sheet(), nullptr);
  // Checked after both closings, so it covers the two of them.
  EXPECT_TRUE(clicks().empty());
  EXPECT_EQ(PlayerLogic::singleton().originalQueue().size(), queued);
}

TEST_F(OptionsSheetTest, CallerTuneRowsRecordTheirOwnClick) {
  struct Case {
    bool search;
    std::string pos;
    bool extra;
  };
  // The search sheet's click carries a position and the screen behind the sheet; the list's has an
  // empty position and no extra information.
  for (const Case& c : {Case{false, "", false}, Case{true, "1", true}}) {
    SCOPED_TRACE(c.search ? "search" : "list");
    if (c.search) pushPage(ViewType::Search, ScreenKind::Search);
    open([] { ModalUtil::showOptions(song(), nullptr); });
    ASSERT_TRUE(choose("Set VekTune"));
    // Copied out of the parsed event, which is gone at the end of this statement.
    const Value bot = Value::parse(clicks().back())["bot_src"];
    EXPECT_EQ(bot.value("entity_id", ""), "set_vektune");
    EXPECT_EQ(bot.value("entity_name", ""), "Set VekTune");
    EXPECT_EQ(bot.value("screen_name", ""), "modal_screen");
    // The default "?" tells a missing key from an empty one: the list case needs the key to be
    // there with the value "".
    EXPECT_EQ(bot.value("entity_pos", "?"), c.pos);
    EXPECT_EQ(bot.contains("extraInfo"), c.extra);
    if (c.extra) EXPECT_EQ(bot["extraInfo"].value("background_screen_name", ""), "search_screen");
    // The row opened the caller-tune sheet over the screen; it goes before the next case.
    if (auto sheet = Util_n::currentVC()->presentedViewController()) sheet->dismiss(false);
    advance(1);
    popToHome();
  }
}

TEST_F(OptionsSheetTest, RowsOpenPagesOnTheSheetsTargetWithItsTopSource) {
  // The production page factory (the detail pages) opens the song's page over the sheet's target.
  open([] { ModalUtil::showOptions(song(), nullptr); });
  ASSERT_TRUE(choose("Song Details & Lyrics"));
  advance(1);
  // A different screen on the same navigation controller means that the page was pushed over home
  // and not presented.
  EXPECT_NE(Util_n::currentVC(), home());
  EXPECT_EQ(Util_n::currentVC()->navigationController(), home()->navigationController());
  // The real page has to go, because the cases below expect home to be the sheet's target.
  popToHome();
  ASSERT_EQ(Util_n::currentVC(), home());

  // Replaces the production factory from here on, so the cases can check what was asked for
  // without building pages.
  auto pages = registerPages();
  // Handed to each sheet, so `withImage` shows which rows pass it on.
  auto art = pf::Image::blank(300, 300);
  const Value tracking = {{"top_src", {{"screen_name", "home_screen"}, {"sec_id", "top"}}}};
  // The first artist has no id and gets no row. Choosing the second opens the artist's record
  // "Ar2Bc", not the album's.
  const Value album = item("album", {{"more_info",
                                       {{"artistMap",
                                         {{"primary_artists",
                                           {{{"name", "No Id"}}, {{"id", "Ar2Bc"}, {"name", "Mira Sol"}}}}}}}}});
  const Value episode = item("episode", {{"more_info", {{"rights", kPlayable}}}});
  struct Case {
    Value data;
    const char* label;
    int mediaType;
    std::string openedId;
    bool withImage;
  };
  // "Song Details & Lyrics" and "More from Album" both hand over the song's own record, so the
  // media type, 10 or 11, is what separates them. Of these rows, "View Episode Details" alone goes
  // without the image.
  const Case cases[] = {
      {song(), "Song Details & Lyrics", 10, "Qk7Lm2Zx", true},
      {song(), "More from Album", 11, "Qk7Lm2Zx", true},
      {album, "More by Mira Sol", 30, "Ar2Bc", true},
      {episode, "View Episode Details", 40, "episode1", false},
      {episode, "More Episodes", 41, "episode1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared in each round, or the source left by the previous case would satisfy the last check.
    home()->topSrcData = Value::object();
    pages->opened.clear();
    open([&] { ModalUtil::showOptionsForView(nullptr, c.data, tracking, art); });
    ASSERT_TRUE(choose(c.label));
    // Exactly one page per tap; the lines below read element 0.
    ASSERT_EQ(pages->opened.size(), 1u);
    EXPECT_EQ(pages->opened[0].mediaType, c.mediaType);
    EXPECT_EQ(pages->opened[0].data.value("id", ""), c.openedId);
    EXPECT_EQ(pages->opened[0].via.lock(), home());
    EXPECT_EQ(pages->opened[0].withImage, c.withImage);
    // The target screen gets the top source under its own key, so the page opened from it can
    // report where the visit began.
    EXPECT_EQ(home()->topSrcData, (Value{{"top_src", tracking["top_src"]}}));
  }
}

TEST_F(OptionsSheetTest, APageRowOverThePlayerClosesItAndOpensOnTheScreenBelow) {
  auto pages = registerPages();
  // The player is the screen on top but must not become the target of the page.
  auto player = openPlayer();
  ASSERT_EQ(Util_n::currentVC(), player);
  open([&] { ModalUtil::showOptionsForView(player, pf::IndexPath::forRow(0, 2), song(), Value::object(), nullptr); });
  ASSERT_TRUE(choose("More from Album"));
  advance(1);
  // The player has to be gone, or the new page would open out of sight beneath it.
  EXPECT_EQ(home()->navigationController()->presentedViewController(), nullptr);
  ASSERT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(pages->opened[0].mediaType, 11);
  EXPECT_EQ(pages->opened[0].via.lock(), home());
}

TEST_F(OptionsSheetTest, ADetailPageNamesItselfOnTheSheetsSource) {
  // The page's record has the id "album1", which is the value expected in "screen_page_id".
  auto page = pushPage(ViewType::AlbumPage, ScreenKind::Album, true, item("album"));
  const Value tracking = {{"bot_src", {{"stream_entity_id", "album1"}}}};
  // The page is passed as the view, as its own list of songs would do.
  open([&] { ModalUtil::showOptionsForView(page, song(), tracking, nullptr); });
  ASSERT_TRUE(choose("Play Radio"));
  const Value bot = Value::parse(clicks().back())["bot_src"];
  EXPECT_EQ(bot.value("screen_page_id", ""), "album1");
}

TEST_F(OptionsSheetTest, SearchPlayFetchesTheSongAndAppendsRecommendations) {
  pushPage(ViewType::Search, ScreenKind::Search);
  // Drops the requests made while the search page came up, so those found below follow from the
  // sheet.
  service.clearRequests();
  open([] {
    ModalUtil::showOptionsForView(nullptr, song("Se4Rc7Hx"), Value{{"top_src", {{"screen_name", "search_screen"}}}},
                                  nullptr);
  });
  ASSERT_TRUE(choose("Play Now"));
  // Fetching the song and its recommendations takes several replies, so the test waits until no
  // work is left.
  ASSERT_TRUE(settle());
  const auto details = service.requestsFor("song.getDetails");
  ASSERT_FALSE(details.empty());
  // The details request has to name the song chosen, not merely take place.
  EXPECT_NE(details.back().rawQuery.find("Se4Rc7Hx"), std::string::npos) << details.back().rawQuery;
  EXPECT_FALSE(service.requestsFor("reco.getreco").empty());
}

TEST_F(OptionsSheetTest, AnUnavailableSongShowsTheDialogFirstAndTheSheetAfterIt) {
  Value unavailable = song();
  // Replaces the rights as a whole. The reason given here does not appear in the dialog, whose
  // text is fixed for this case.
  unavailable["more_info"]["rights"] = {{"code", "1"}, {"reason", "Not in your region"}};
  // Refused presentations are logged as warnings. The count is taken first because the log may
  // already hold some.
  const std::size_t warnings = pf::ViewController::warnings().size();
  // Called without `open`, because a dialog and not a sheet is expected first.
  ModalUtil::showOptions(unavailable, nullptr);
  advance(1);
  EXPECT_EQ(shownDialog(), "Song Unavailable|Sorry, this song is currently unavailable.");
  // The sheet is held back while the dialog is up; presenting both at once over one screen would
  // be refused.
  EXPECT_EQ(ModalPresenter::waitingCount(), 1u);
  ASSERT_TRUE(tap(shownModal(), "Okay"));
  advance(1);
  // The sheet follows over the same screen; it offers no "Play Now" for the unavailable song.
  EXPECT_EQ(shownSections(), "Set VekTune, Play Next, Add to Queue, Play Radio | Song Details & Lyrics, More from Album");
  EXPECT_EQ(ModalPresenter::waitingCount(), 0u);
  EXPECT_EQ(pf::ViewController::warnings().size(), warnings) << "no presentation was refused";
  closeSheet();

  // A reduced copy has no rights to judge by: no dialog, the sheet at once.
  Value reduced = unavailable;
  // The rights still carry code "1", so it is this flag alone that keeps the dialog away.
  reduced["mini_obj"] = true;
  open([&] { ModalUtil::showOptions(reduced, nullptr); });
  EXPECT_NE(sheet(), nullptr);
}

TEST_F(OptionsSheetTest, TheSheetShowsItsHeaderAboveItsRowsAndItsCancelBar) {
  struct Case {
    pf::CGFloat inset;
    pf::CGFloat bar;
  };
  // The bar reaches the bottom of the 667-point screen in both cases. With an inset of 34 it is
  // 102 high and starts at 565; without one it is 88 high and starts at 579.
  for (const Case& c : {Case{34, 102}, Case{0, 88}}) {
    SCOPED_TRACE(c.inset);
    // Set before the sheet opens, so that its first layout already uses the inset.
    app().window->setWindowSafeAreaInsets({0, 0, c.inset, 0});
    open([] { ModalUtil::showOptions(song(), nullptr); });
    auto s = sheet();
    ASSERT_NE(s, nullptr);
    const pf::Rect bar = s->getButtonWrap()->frame();
    EXPECT_EQ(bar.height(), c.bar);
    EXPECT_EQ(bar.maxY(), 667);
    // The contents end where the bar begins, so the last row is not hidden behind it.
    EXPECT_EQ(s->getContentsWrap()->frame().maxY(), bar.minY());
    EXPECT_EQ(s->getCancelButton()->currentTitle().value_or(""), "Cancel");
    // The rows begin under the item's header, which shows its art.
    auto header = std::dynamic_pointer_cast<ModalHeader>(s->getHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->hasImage());
    ASSERT_NE(s->getTable()->tableHeaderView(), nullptr);
    // The table reserves exactly the header's height; a smaller value would let the first row
    // slide under it.
    EXPECT_EQ(s->getTable()->tableHeaderView()->frame().height(), header->frame().height());
    EXPECT_GT(header->frame().height(), 0);
    // Two sections: a 10-point divider between them.
    ASSERT_EQ(s->getTable()->numberOfSections(), 2);
    // The divider is the header view of the second section, not a row, so it does not shift the
    // row numbers.
    auto divider = s->getTable()->delegate()->viewForHeader(*s->getTable(), 1);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->frame().height(), 10);
    closeSheet();
  }
}

TEST_F(OptionsSheetTest, ALiveRowPulsesOnlyOnceTheSheetHasAppeared) {
  Value live = song();
  live["isLive"] = true;
  // Called without `open`, which would advance the clock past the rise that this test looks at.
  ModalUtil::showOptions(live, nullptr);
  // While the sheet rises its rows are drawn, the live icon still.
  world().runUntilIdle();
  auto s = sheet();
  ASSERT_NE(s, nullptr);
  // Makes sure that the clock has not moved yet; otherwise the check for a still icon would prove
  // nothing.
  ASSERT_FALSE(s->isIntroDone());
  auto table = s->getTable();
  // Forces the cells to be built, so that the first row can be asked for.
  table->layoutIfNeeded();
  auto cell = table->cellForRow(pf::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  // Live rows use a cell kind of their own. "Listen Live Now" stands first, at row 0 of section 0.
  EXPECT_EQ(cell->reuseIdentifier(), "ActionSheetLiveCell");
  EXPECT_FALSE(cell->imageView()->layer().hasAnimations());
  advance(1);
  ASSERT_TRUE(s->isIntroDone());
  table->layoutIfNeeded();
  // Fetched again, since the table may have replaced the cell when the sheet finished rising.
  cell = table->cellForRow(pf::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->imageView()->layer().hasAnimations());
}

TEST_F(OptionsSheetTest, OnThePlayerAQueueRowLeavesTheQueueAndAnAutoplayRowJoinsIt) {
  auto& queue = PlayerLogic::singleton();
  ASSERT_NO_FATAL_FAILURE(queueCatalogueSongs({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"}));
  ASSERT_EQ(queue.playerQueue().size(), 3u);
  // The entries are copied before the removal, because positions in the queue shift afterwards.
  const QueueItem first = queue.playerQueue().front();
  const QueueItem second = queue.playerQueue()[1];
  auto player = openPlayer();
  // Row 0 of section 1 is the front of the queue, and the record passed belongs to that same
  // entry.
  open([&] { ModalUtil::showOptionsForView(player, pf::IndexPath::forRow(0, 1), *first, Value::object(), nullptr); });
  ASSERT_TRUE(choose("Remove from Player"));
  // Exactly the row chosen leaves the play queue; the next one moves up.
  ASSERT_FALSE(queue.playerQueue().empty());
  // Compares queue entries and not ids, so the check follows the very entry that stood second.
  EXPECT_EQ(queue.playerQueue().front(), second);
  for (const auto& entry : queue.playerQueue()) EXPECT_NE(entry, first);

  // A row of the autoplay list joins the queue.
  open([&] { ModalUtil::showOptionsForView(player, pf::IndexPath::forRow(0, 2), song("Ap9Zz"), Value::object(), nullptr); });
  // The song is not among the three queued above, so finding its id below shows that this row
  // added it.
  ASSERT_TRUE(choose("Add to Queue"));
  const auto ids = queuedIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Ap9Zz"), ids.end());
}

// With a preview held, queueing a song asks for no new one by itself; the sheet asks for it only
// for a row of the player's autoplay list (its section 2), not for the third section of any
// other list.
struct PreviewRefreshCase {
  // Becomes the last part of the test's name, where the test framework accepts letters, digits and
  // underscores, so it has no spaces.
  const char* where;
  const char* songId;
  bool onPlayer;
  // How many station requests the tap on "Add to Queue" should cause.
  std::size_t stations;
};

// Adds the parameter to the sheet fixture, so its helpers can be used with each place.
class PreviewRefreshTest : public OptionsSheetTest, public ::testing::WithParamInterface<PreviewRefreshCase> {};

TEST_P(PreviewRefreshTest, OnlyThePlayersAutoplayListRefreshesThePreviewAfterAddToQueue) {
  const PreviewRefreshCase& c = GetParam();
  auto& queue = PlayerLogic::singleton();
  ASSERT_NO_FATAL_FAILURE(queueCatalogueSongs({"Qk7Lm2Zx", "Hb4Wn8Ry"}));
  // A preview reply of two songs (one of them may be the song playing, which it leaves out).
  Value preview = Value::object();
  for (const char* id : {"Tz1Cv6Ga", "Pm9Ds3Ku"}) {
    const Value* found = service.catalogue().find(id);
    ASSERT_NE(found, nullptr) << id;
    // Builds an object with numbered keys. The size is read before the key is inserted, so the
    // first song goes under "0" and the second under "1".
    preview[std::to_string(preview.size())] = Value{{"song", *found}};
  }
  // Both cases use section 2 below, so the view is the only thing that says whether this is the
  // player's autoplay list.
  pf::ViewControllerPtr view = c.onPlayer ? openPlayer() : pushPage(ViewType::AlbumPage);
  open([&] {
    ModalUtil::showOptionsForView(view, pf::IndexPath::forRow(0, 2), song(c.songId), Value::object(), nullptr);
  });
  // Lets earlier requests finish, so that a late reply cannot replace the preview handed over
  // next.
  ASSERT_TRUE(settle());
  queue.radioSongFetchSuccess(preview, true);
  // The refresh depends on a preview being held; without one, a count of 0 would say nothing about
  // the list's place.
  ASSERT_GT(queue.autoplayQueueLength(), 0u);
  // From here on the log holds only what the chosen row causes.
  service.clearRequests();
  ASSERT_TRUE(choose("Add to Queue"));
  ASSERT_TRUE(settle());
  const auto ids = queuedIds();
  // The song is queued in both cases; they differ in the request counted below and not in the
  // queueing.
  EXPECT_NE(std::find(ids.begin(), ids.end(), c.songId), ids.end());
  EXPECT_EQ(service.requestsFor("webradio.createEntityStation").size(), c.stations);
}

// The last argument names each case by its `where` text and not by an index, so a failure tells
// which list it came from.
INSTANTIATE_TEST_SUITE_P(Places, PreviewRefreshTest,
                         ::testing::Values(PreviewRefreshCase{"ListsThirdSection", "Ls3Sec", false, 0},
                                           PreviewRefreshCase{"PlayersAutoplayList", "Ap9Zz", true, 1}),
                         [](const auto& info) { return std::string(info.param.where); });

}  // namespace
}  // namespace melvo
