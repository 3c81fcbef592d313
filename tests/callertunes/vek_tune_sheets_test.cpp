// The set-tune and unavailable sheets, opened through the caller-tune prompt of the production
// composition over the home screen, driven by taps, on the virtual clock.
#include "preview_fixture.h"

#include "callertunes/vek_tune_setter.h"
#include "foundation/styles_preferences_port.h"
#include "foundation/value_guards.h"
#include "foundation_ui/palette.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/view_renderer.h"
#include "service/vek_user_manager.h"
#include "shell/page_factory.h"
#include "support/touch_input.h"

namespace melvo {
namespace {

namespace pf = platform;
using test::PreviewTest;

// Adds two helpers to the preview fixture. A test opens a sheet over the home screen, acts on it,
// then moves the virtual clock so that animations, timers and dismissals run before the checks
// read the state.
class VekTuneSheetsTest : public PreviewTest {
 protected:
  // Taps the control as a finger would and lets what follows run.
  void tapOn(pf::View& view) {
    // A failed ASSERT in a void helper leaves the helper, not the test: the clock then stays put
    // and the calling test goes on to its own checks.
    ASSERT_TRUE(test::tap(view));
    advance(1);
  }
  // Asks the home controller, not a sheet pointer, so it is true for either kind of sheet and
  // stays usable after the sheet has been dismissed.
  bool sheetShown() { return home()->presentedViewController() != nullptr; }
};

// The first sheet is cancelled and the clock moved before the second prompt, because a prompt made
// while a sheet is up waits for that sheet to go.
TEST_F(VekTuneSheetsTest, ThePromptChoosesTheSheetByTheSongsTunes) {
  home()->topSrcData = Value{{"top_src", {{"screen_name", "home"}}}};
  auto set = prompt(kSongWithTunes);
  ASSERT_NE(std::dynamic_pointer_cast<VekTuneAvailableVC>(set), nullptr);
  EXPECT_EQ(set->vekTuneSetModal.modalType, 13);
  // The source is put on home before the prompt, and the sheet must carry the same value; the set
  // request later reports it under top_src.
  EXPECT_EQ(set->topSrcData, home()->topSrcData);
  EXPECT_EQ(set->modalPresentationStyle, pf::ModalPresentationStyle::OverFullScreen);
  set->cancelButton->tap();
  advance(1);
  auto unavailable = prompt(kSongWithoutTunes);
  ASSERT_NE(std::dynamic_pointer_cast<VekTuneUnavailableVC>(unavailable), nullptr);
  EXPECT_EQ(unavailable->vekTuneSetModal.modalType, 14);
  EXPECT_EQ(unavailable->defaultTextLabel->text(), VekTuneSetModal::kUnavailableText);
}

TEST_F(VekTuneSheetsTest, TheSetSheetShowsOneRowPerTuneWithRowZeroTicked) {
  auto sheet = setSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->tableView->numberOfRows(0), 2);
  // The table is as high as its rows together: 2 tunes of 58 points each give 116.
  EXPECT_EQ(sheet->tableViewHeight.constant, 116);
  EXPECT_EQ(sheet->tableView->rectForRow(pf::IndexPath::forRow(1, 0)).height(), 58);
  auto first = row(*sheet, 0);
  auto second = row(*sheet, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->entityNameLabel->text(), "Lanterns on the Water");
  EXPECT_EQ(second->entityNameLabel->text(), "Tavi Ormond says hello");
  EXPECT_TRUE(first->isMarked);
  EXPECT_FALSE(second->isMarked);
  EXPECT_TRUE(first->playButton->isUserInteractionEnabled());
  EXPECT_FALSE(second->playButton->isUserInteractionEnabled()) << "only the ticked row previews";
  // The tick and the container's border show the selection: the selected row draws no grey
  // band round its container, so above and below the container it looks as the other row does.
  pf::RenderOptions options;
  // At scale 1 one point is one pixel, so coordinates taken from the bounds can be used directly
  // as pixel positions in the drawn image.
  options.scale = 1;
  const auto drawnFirst = pf::renderView(*first, options), drawnSecond = pf::renderView(*second, options);
  ASSERT_TRUE(drawnFirst && drawnSecond);
  const int x = static_cast<int>(first->bounds().midX());
  // Samples the second pixel line from the top and from the bottom, outside the container. In a
  // row 58 high these are y 1 and y 56.
  for (int y : {1, static_cast<int>(first->bounds().height()) - 2}) {
    const pf::Color a = drawnFirst->pixelColor(x, y), b = drawnSecond->pixelColor(x, y);
    // Compares the ticked row with the unticked one instead of with a fixed colour, so the check
    // holds for whatever colour the table gives. The slack of 0.02 per channel lets small rounding
    // differences in drawing pass.
    EXPECT_NEAR(a.red(), b.red(), 0.02) << "y " << y;
    EXPECT_NEAR(a.green(), b.green(), 0.02) << "y " << y;
    EXPECT_NEAR(a.blue(), b.blue(), 0.02) << "y " << y;
  }
  EXPECT_EQ(sheet->customActionButton->currentTitle().value_or(""), VekTuneAvailableVC::kSetTitle);
  EXPECT_EQ(sheet->moreVekTuneButton->currentTitle().value_or(""), VekTuneSheet::kMoreVekTunesTitle);
}

// The rows give no background of their own: around their cards the sheet's table shows, in
// either mode (the kit cell's own black would draw bands in the dark sheet's #121212).
TEST_F(VekTuneSheetsTest, AroundItsCardEveryRowShowsTheSheetsColourInBothModes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The call flips the mode and cannot set one, so it runs just when the current mode differs
    // from the wanted one. The loop thus works from either starting mode.
    if (styles_preferences::isDarkMode() != dark) Styles_n::toggleUIMode();
    auto sheet = setSheet();
    ASSERT_NE(sheet, nullptr);
    auto first = row(*sheet, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(sheet->tableView->backgroundColor(), Styles_n::bgColor());
    pf::RenderOptions options;
    options.scale = 1;
    // Draws the table and not a single cell, because the colour in question is what shows through
    // from behind the rows. Row frames are in the table's own coordinates, so they match the
    // pixels of this image.
    const auto drawn = pf::renderView(*sheet->tableView, options);
    ASSERT_TRUE(drawn);
    // Guards the sample at y 1 below: were the card to start at the row's edge, that pixel would
    // belong to the card and the colour check would say nothing about the band.
    ASSERT_GT(first->containerView->frame().minY(), 1) << "the card leaves a band above it";
    const int x = static_cast<int>(first->frame().midX());
    // Above the first card, between the two cards and below the second.
    for (const int y : {1, static_cast<int>(first->frame().maxY()), static_cast<int>(2 * first->frame().height() - 1)}) {
      const pf::Color c = drawn->pixelColor(x, y), page = Styles_n::bgColor();
      EXPECT_NEAR(c.red(), page.red(), 0.02) << "y " << y;
      EXPECT_NEAR(c.green(), page.green(), 0.02) << "y " << y;
      EXPECT_NEAR(c.blue(), page.blue(), 0.02) << "y " << y;
    }
    // Closes the sheet before the next pass, which has to present a new one built in the other
    // mode.
    sheet->cancelButton->tap();
    advance(1);
  }
}

// Opens the sheet twice, before and after a carrier login. The stored flag must stay false while
// the plain text is shown and turn true once the phone text has been shown.
TEST_F(VekTuneSheetsTest, ThePromptNamesThePhoneNumberOnlyWithCarrierData) {
  auto without = setSheet();
  EXPECT_EQ(without->defaultTextLabel->text(), VekTuneSetModal::kSetText);
  EXPECT_FALSE(pf::UserDefaults::standard().boolean(VekTuneAvailableVC::kPhoneShownKey));
  without->dismissVC();
  advance(1);

  VekUserManager::sharedManager().requestVekLogin(
      Value{{"ssoToken", "sso-1"}, {"lbCookie", "lb-1"}, {"vToken", "vt-1"}, {"subscriberId", "sub-1"},
            {"deviceInfo", {{"model", "test"}}}},
      VekUserManager::kCarrierLogin);
  // The login is answered later, so the test waits for the full data before it opens the second
  // sheet; opened sooner, that sheet could still show the plain text.
  ASSERT_TRUE(waitFor([] { return VekUserManager::sharedManager().isVekFullDataAvailable(); }));
  ASSERT_TRUE(settle());
  auto with = setSheet();
  const std::string phone = VekUserManager::sharedManager().getPhoneNumber();
  // An empty phone number puts the word "number" in its place, which gives "Want to set this as
  // your VekTune on number?".
  EXPECT_EQ(with->defaultTextLabel->text(),
            "Want to set this as your VekTune on " + (phone.empty() ? std::string("number") : phone) + "?");
  EXPECT_TRUE(pf::UserDefaults::standard().boolean(VekTuneAvailableVC::kPhoneShownKey));
}

TEST_F(VekTuneSheetsTest, ARowPreviewsAndSelectingAnotherRowStopsItAndMovesTheTick) {
  // The main playback has to run first, otherwise the later checks that it is paused would pass
  // without the preview having done anything.
  startMainPlayback();
  auto sheet = setSheet();
  auto first = row(*sheet, 0);
  first->playButton->tap();
  // Read before the clock moves: the button is loading straight after the tap, and the pause
  // button replaces it once playback has begun.
  EXPECT_EQ(first->playButton->currentStatus(), LoaderButton::Status::loading);
  EXPECT_FALSE(streamer().isPlaying()) << "the preview pauses the main playback";
  advance(1);
  EXPECT_TRUE(first->playButton->isHidden());
  EXPECT_FALSE(first->pauseButton->isHidden());

  select(*sheet, 1);
  EXPECT_EQ(sheet->currentSelectedCell.row(), 1);
  EXPECT_EQ(player().playerState, VTPlayerState::playerPaused);
  // Selecting a row already hands its link to the player, although nothing plays until that row's
  // own button is tapped.
  EXPECT_EQ(player().currentVink, secondLink());
  // The rows are asked for again after the selection, so the checks read the cells the table shows
  // now and not pointers taken before the tick moved.
  auto oldRow = row(*sheet, 0);
  auto newRow = row(*sheet, 1);
  EXPECT_FALSE(oldRow->isMarked);
  EXPECT_TRUE(newRow->isMarked);
  EXPECT_FALSE(oldRow->playButton->isHidden());
  EXPECT_TRUE(oldRow->pauseButton->isHidden());
  EXPECT_TRUE(newRow->playButton->isUserInteractionEnabled());
  // Stopping the preview by selecting another row counts like a pause by the user, and must be
  // tracked once, not once for the player and again for the row.
  EXPECT_EQ(trackingOf(VekTunePlayer::kPauseEvent).size(), 1u) << "one pause event for the stopped row";
  EXPECT_FALSE(streamer().isPlaying()) << "a sheet row's preview gives the playback back only at the flush";

  select(*sheet, 1);
  EXPECT_EQ(player().playerState, VTPlayerState::playerPaused) << "the ticked row again changes nothing";
}

// Plays, pauses, plays on and lets the clip run out. The row must return to its play button and
// stop observing the player, so that later player changes no longer reach it.
TEST_F(VekTuneSheetsTest, TheEndOfTheClipResetsTheRowWithOnePauseEvent) {
  auto sheet = setSheet();
  auto first = row(*sheet, 0);
  first->playButton->tap();
  advance(1);
  first->pauseButton->tap();
  first->playButton->tap();
  // A full clip length plus one second is enough for the start and the rest of the clip, whether
  // it resumes or begins again.
  advance(1 + kClipSeconds);
  EXPECT_FALSE(first->playButton->isHidden());
  EXPECT_TRUE(first->pauseButton->isHidden());
  EXPECT_FALSE(first->isObserving());
  EXPECT_EQ(trackingOf(VekTunePlayer::kPauseEvent).size(), 2u) << "the pause tap and the end, one each";
}

// The second tune's preview fails in this setup. The row is selected first because the play button
// of an unticked row takes no touches.
TEST_F(VekTuneSheetsTest, AFailingPreviewResetsItsRow) {
  auto sheet = setSheet();
  select(*sheet, 1);
  auto second = row(*sheet, 1);
  second->playButton->tap();
  advance(2);
  EXPECT_EQ(player().playerState, VTPlayerState::playerDisposed);
  // The loader must go back to normal as well as be visible; a button left in its loading state
  // would look as if the preview were still on its way.
  EXPECT_EQ(second->playButton->currentStatus(), LoaderButton::Status::normal);
  EXPECT_FALSE(second->playButton->isHidden());
  EXPECT_EQ(trackingOf(VekTunePlayer::kFailureEvent).size(), 1u);
}

TEST_F(VekTuneSheetsTest, SetSendsThePreviewedTuneWithTheSheetsSourceShowsTheToastAndCloses) {
  home()->topSrcData = Value{{"top_src", {{"screen_name", "home"}}}};
  startMainPlayback();
  auto sheet = setSheet();
  row(*sheet, 0)->playButton->tap();
  advance(1);
  Value sent;
  // Captures the context handed to the gate. A Value starts as null, so the check at the end
  // proves both that the gate was called and that it received data.
  VekTuneSetter::singleton().loginGate = [&](int, const Value& context) { sent = context; };
  sheet->customActionButton->tap();
  // Checked before the clock moves: the toast is raised by the tap itself, while the sheet needs
  // the following second to close.
  EXPECT_EQ(alerts().titleStr.string(), VekTuneAvailableVC::kSettingToast);
  advance(1);
  EXPECT_FALSE(sheetShown());
  EXPECT_TRUE(streamer().isPlaying()) << "the closing flush gives the main playback back";
  EXPECT_EQ(player().currentVink, "");
  ASSERT_TRUE(sheet->trackingDict.has_value());
  const Value& tracking = *sheet->trackingDict;
  // The value is 1 because row 0 was played before the set button was tapped.
  EXPECT_EQ(tracking["event_params"]["previewed"], 1);
  EXPECT_EQ(tracking["event_params"]["vcode"], "7301001");
  EXPECT_EQ(tracking["event_params"]["song_id"], kSongWithTunes);
  EXPECT_EQ(tracking["event_params"]["subtype"], "SONGTUNE");
  EXPECT_EQ(tracking["top_src"]["screen_name"], "home");
  EXPECT_EQ(tracking["bot_src"]["entity_name"], "set");
  EXPECT_FALSE(sent.is_null()) << "signed out, the set request reaches the login gate";
}

TEST_F(VekTuneSheetsTest, CancelAndEveryOtherWayOutCloseWithoutSettingAndFlushThePreview) {
  auto& window = *app().window;
  // A lambda, so the window's height is read when the pan runs; the point lies 5 above the
  // window's lower edge.
  const auto bottomPoint = [&] { return pf::Point{5, window.bounds().height() - 5}; };
  struct Case {
    const char* name;
    std::function<void(VekTuneAvailableVC&)> leave;
  };
  // Each case leaves the sheet by another route and moves the clock itself, so the checks after it
  // can be the same for all three.
  const Case cases[] = {
      {"cancel", [&](VekTuneAvailableVC& s) { tapOn(*s.cancelButton); }},
      {"tap beside the card", [&](VekTuneAvailableVC&) {
         // A point in the window's top left corner, clear of the card, sent through the window so
         // that normal hit testing decides who gets the touch.
         test::tap(window, {5, 5});
         advance(1);
       }},
      {"pan down", [&](VekTuneAvailableVC& s) {
         const pf::Rect card = s.contentWrap->frame();
         // The pan starts 20 points below the card's top edge, so it begins on the card, and runs
         // to near the window's bottom in 0.2 seconds.
         test::pan(window, {card.midX(), card.minY() + 20}, {card.midX(), bottomPoint().y}, 0.2);
         advance(2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startMainPlayback();
    auto sheet = setSheet();
    ASSERT_NE(sheet, nullptr);
    int setCalls = 0;
    VekTuneSetter::singleton().loginGate = [&](int, const Value&) { ++setCalls; };
    row(*sheet, 0)->playButton->tap();
    advance(1);
    // Makes sure the preview really plays before leaving; without it the disposed state checked
    // below would prove little.
    ASSERT_EQ(player().playerState, VTPlayerState::playerPlaying);
    c.leave(*sheet);
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(setCalls, 0) << "no tune is set";
    EXPECT_EQ(player().playerState, VTPlayerState::playerDisposed) << "nothing plays on";
    EXPECT_FALSE(previewFlag());
    EXPECT_TRUE(streamer().isPlaying());
    EXPECT_TRUE(sheet->flushed());
  }
}

// The counterpart to the tap beside the card: the header belongs to the card, so a touch there
// must not count as a tap on the background.
TEST_F(VekTuneSheetsTest, ATapOnTheCardDoesNotClose) {
  auto sheet = setSheet();
  tapOn(*sheet->headerView);
  EXPECT_TRUE(sheetShown());
}

TEST_F(VekTuneSheetsTest, HintAnimationsPlayOnTheFirstFourOpeningsOnly) {
  for (const bool available : {true, false}) {
    SCOPED_TRACE(available ? "set sheet" : "unavailable sheet");
    // Each sheet keeps its own count, so the four openings of the set sheet do not use up those of
    // the unavailable sheet.
    const char* key = available ? VekTuneAvailableVC::kDisplayCountKey : VekTuneUnavailableVC::kDisplayCountKey;
    for (int opening = 1; opening <= 5; ++opening) {
      auto& recorder = pf::AnimationRecorder::current();
      // Clears the records before each opening; a hint recorded by an earlier opening would
      // otherwise make the fifth look hinted too.
      recorder.clear();
      auto sheet = prompt(available ? kSongWithTunes : kSongWithoutTunes);
      ASSERT_NE(sheet, nullptr);
      bool hinted = false;
      // The hint is recognised by its duration of exactly 1.0 second. Another animation of that
      // length on these sheets would be mistaken for it.
      for (const auto& a : recorder.records()) hinted |= a.duration == 1.0;
      EXPECT_EQ(hinted, opening <= 4) << "opening " << opening;
      // The stored count stops at 4: openings 1 to 4 store 1, 2, 3 and 4 and play the hint, and
      // opening 5 leaves the 4 as it is.
      EXPECT_EQ(pf::UserDefaults::standard().integer(key), std::min(opening, 4));
      sheet->dismissVC();
      advance(2);
    }
  }
}

TEST_F(VekTuneSheetsTest, BothSheetsShowTheSongsArtInTheirHeader) {
  for (const bool available : {true, false}) {
    SCOPED_TRACE(available ? "set sheet" : "unavailable sheet");
    auto sheet = prompt(available ? kSongWithTunes : kSongWithoutTunes);
    ASSERT_NE(sheet, nullptr);
    // The art arrives after the sheet is up, so the test waits for the image instead of reading it
    // at once.
    EXPECT_TRUE(waitFor([&] { return sheet->headerImageView->image() != nullptr; }))
        << "the header stays an empty band";
    sheet->cancelButton->tap();
    advance(1);
  }
}

TEST_F(VekTuneSheetsTest, TheUnavailableSheetRecordsTheRequestOnEveryAppearance) {
  for (int i = 0; i < 2; ++i) {
    auto sheet = prompt(kSongWithoutTunes);
    ASSERT_NE(sheet, nullptr);
    sheet->cancelButton->tap();
    advance(1);
    EXPECT_FALSE(sheetShown());
  }
  const auto requests = eventsNamed(VekTuneUnavailableVC::kRequestEvent);
  ASSERT_EQ(requests.size(), 2u);
  // The stored form is the event name, a bar, then "songid:" and the id of the song the prompt was
  // opened for.
  EXPECT_EQ(requests[0], std::string(VekTuneUnavailableVC::kRequestEvent) + "|songid:" + kSongWithoutTunes);
  EXPECT_EQ(eventsNamed("iphone:view;").size(), 2u);
}

// The song page is not built yet: the page factory's request is what the sheet can be seen to make.
class RecordingPages final : public PageFactoryPort {
 public:
  void loadViewType(int mediaType, const Value& data, const Value* section, const pf::ViewControllerPtr& via,
                    const pf::ImagePtr&) override {
    // Notes at the moment of the call whether the presenting controller still has a sheet up;
    // asked after the test moved on, the answer could be different.
    opened.push_back({mediaType, Util::checkAndReturnString(Util::get(data, "id")), section != nullptr, via,
                      via && via->presentedViewController() != nullptr});
  }
  pf::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage&) override { return nullptr; }
  pf::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  pf::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  pf::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }
  struct Opened {
    int type;
    std::string id;
    bool withSection;
    pf::ViewControllerPtr via;
    bool sheetStillUp;
  };
  std::vector<Opened> opened;
};

TEST_F(VekTuneSheetsTest, TheLowerButtonOpensTheSongPageOnlyForASongFromACallerTuneModule) {
  auto pages = std::make_shared<RecordingPages>();
  // Registered before any prompt is shown, so that the sheets' page requests reach the recorder.
  world().setService<PageFactoryPort>(pages);
  struct Case {
    const char* name;
    Value section;
    Value songType;
    bool opens;
  };
  const Case cases[] = {
      {"caller-tune module", Value{{"is_VT_module", true}}, "song", true},
      {"other section", Value{{"title", "Songs"}}, "song", false},
      {"flag as text", Value{{"is_VT_module", "true"}}, "song", false},
      {"video in a caller-tune module", Value{{"is_VT_module", true}}, "video", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pages->opened.clear();
    Value media = song(kSongWithoutTunes);
    media["type"] = c.songType;
    // Calls the prompt directly because this test has to pass a section along with the song.
    ModalUtil::showVekTunesPrompt(media, c.section, nullptr);
    advance(1);
    auto sheet = std::dynamic_pointer_cast<VekTuneSheet>(home()->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    sheet->view()->layoutIfNeeded();
    EXPECT_EQ(sheet->moreVekTuneButton->currentTitle().value_or(""),
              c.opens ? VekTuneSheet::kSongDetailsTitle : VekTuneSheet::kMoreVekTunesTitle);
    tapOn(*sheet->moreVekTuneButton);
    // The lower button closes the sheet in every case, whether or not a page follows.
    EXPECT_FALSE(sheetShown());
    ASSERT_EQ(pages->opened.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      EXPECT_EQ(pages->opened[0].type, 10);
      EXPECT_EQ(pages->opened[0].id, kSongWithoutTunes);
      // The section decides what the button does, but it is not passed on to the page request.
      EXPECT_FALSE(pages->opened[0].withSection);
      EXPECT_EQ(pages->opened[0].via, home());
      EXPECT_FALSE(pages->opened[0].sheetStillUp) << "the page opens once the sheet has gone";
    }
  }
  int details = 0, more = 0;
  for (const auto& t : trackingOf("iphone:click;")) {
    const std::string id = Util::checkAndReturnString(Util::get(t["bot_src"], "entity_id"));
    details += id == VekTuneSheet::kSongDetailsEntity;
    more += id == VekTuneSheet::kMoreVekTunesEntity;
  }
  // One of the four cases opens the song page, so one click carries the details entity and the
  // other three carry the other one.
  EXPECT_EQ(details, 1);
  EXPECT_EQ(more, 3);
}

TEST_F(VekTuneSheetsTest, ASecondPromptWaitsForTheFirstSheet) {
  auto first = prompt(kSongWithoutTunes);
  // The second prompt asks for the other kind of sheet, so the type seen at the end shows which
  // prompt was served.
  ModalUtil::showVekTunesPrompt(song(kSongWithTunes), Value(), nullptr);
  advance(1);
  EXPECT_EQ(home()->presentedViewController(), first);
  first->dismissVC();
  advance(2);
  // No new prompt is made after the dismissal: the waiting one comes up by itself.
  EXPECT_NE(std::dynamic_pointer_cast<VekTuneAvailableVC>(home()->presentedViewController()), nullptr);
}

}  // namespace
}  // namespace melvo
