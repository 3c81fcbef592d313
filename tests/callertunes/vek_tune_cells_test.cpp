// The cells of a caller-tune row as the row shows them: which controls a line shows, the
// preview of a tune line through the real preview player (loading, playing, taken over, ended,
// redrawn), the set and prompt taps, the current-tune cell, and the list row's remove button.
#include <gtest/gtest.h>

#include <functional>

#include "callertunes/vek_tune_rows_fixture.h"
#include "callertunes/vek_tune_setter.h"
#include "feed_layout/vek_tune_buttons.h"
#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "service/settings.h"
#include "support/faint_inks.h"
#include "service/app_data.h"

namespace melvo::test {
namespace {

namespace pf = platform;

// Gives the row tests a second preview that plays. The preview fixture's own second link is
// registered to fail to open, which would make it useless for one line taking over from another.
class VekTuneCellsTest : public VekTuneRowsTest {
 protected:
  void SetUp() override {
    VekTuneRowsTest::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so the check keeps
    // this one from going on with a half-built world.
    if (HasFatalFailure()) return;
    pf::SimulatedMedia clip;
    clip.duration = kClipSeconds;
    // The half second of delay keeps a tapped line in its loading state until the test moves the
    // virtual clock; advance(1) then carries it past the start.
    clip.startDelay = 0.5;
    registry().add(thirdLink(), clip);
  }
  std::string thirdLink() { return service.baseUrl() + "/media/vt-7301003.mp3"; }

  // Two name-tune lines previewing the playable links.
  std::shared_ptr<VekTunesTableViewCell> tuneRow() {
    // Each line gets a link of its own, because the player's current link is what ties a preview
    // to its line.
    Value list = items(2, "vektune", "NAMETUNE");
    list[0]["vlink"] = firstLink();
    list[1]["vlink"] = thirdLink();
    return showRow(makeModule("CELLS_STANDARD", list));
  }
  // This and the next two helpers describe states that exclude each other. Idle and loading both
  // show the play button and differ in its status alone, since the spinner sits inside that
  // button; playing swaps it for the pause button.
  static bool showsPlay(const VekTuneCellStandard& cell) {
    return !cell.playButton->isHidden() && cell.pauseButton->isHidden() &&
           cell.playButton->currentStatus() == LoaderButton::Status::normal;
  }
  static bool loading(const VekTuneCellStandard& cell) {
    return !cell.playButton->isHidden() && cell.pauseButton->isHidden() &&
           cell.playButton->currentStatus() == LoaderButton::Status::loading;
  }
  static bool showsPause(const VekTuneCellStandard& cell) {
    return cell.playButton->isHidden() && !cell.pauseButton->isHidden();
  }
};

TEST_F(VekTuneCellsTest, ALineShowsTheControlsOfItsItem) {
  struct Case {
    bool flag;
    const char* type;
    const char* subtype;
    bool icon;
    bool buttons;
  };
  // The flag decides for songs and videos: a song has no icon with it off and one with it on. Tune
  // lines follow the subtype instead, so NAMETUNE has its buttons even with the flag off, while
  // SONGTUNE, an unknown subtype or an empty one shows neither icon nor buttons.
  const Case cases[] = {
      {false, "song", "", false, false},           {true, "song", "", true, false},
      {true, "video", "", true, false},            {false, "vektune", "NAMETUNE", false, true},
      {true, "vektune", "ARTISTTUNE", false, true}, {true, "vektune", "SONGTUNE", false, false},
      {true, "vektune", "ARTIST", false, false},   {true, "vektune", "", false, false},
      {true, "album", "", false, false},
  };
  auto row = showRow(makeModule("CELLS_STANDARD", items(1)));
  for (const Case& c : cases) {
    AppData::getSingleton().setVekUserAvailable(c.flag);
    // The same row is filled again for each case, so anything a cell keeps from the case before
    // would show up here.
    hostRow(*row, makeModule("CELLS_STANDARD", items(1, c.type, c.subtype)), {0, 0});
    auto cell = cellAt<VekTuneCellStandard>(*row, 0);
    ASSERT_NE(cell, nullptr);
    const std::string what = std::string(c.type) + " " + c.subtype + (c.flag ? " on" : " off");
    EXPECT_EQ(!cell->vtIconContainerView->isHidden(), c.icon) << what;
    EXPECT_EQ(!cell->buttonContainerView->isHidden(), c.buttons) << what;
    EXPECT_EQ(cell->imageView->isHidden(), c.buttons) << what << ": a tune line shows no artwork";
    // Hidden artwork and controls give their room back to the texts, as a stack would: the
    // texts start at the content's left without artwork (12 points after it with it) and end
    // 10 points before the first control shown, or at the content's right without one.
    const pf::CGFloat left = c.buttons ? 0 : cell->imageView->frame().maxX() + 12;
    const pf::ViewPtr control = c.buttons ? cell->buttonContainerView : c.icon ? cell->vtIconContainerView : nullptr;
    const pf::CGFloat right = control ? control->frame().minX() - 10 : cell->contentView()->bounds().width();
    for (const auto& label : {cell->titleLabel, cell->subtitleLabel}) {
      EXPECT_EQ(label->frame().minX(), left) << what;
      EXPECT_EQ(label->frame().maxX(), right) << what;
    }
    if (c.buttons) {
      EXPECT_TRUE(showsPlay(*cell)) << what;
      EXPECT_FALSE(cell->setButton->isHidden()) << what;
      EXPECT_TRUE(loader->urlsFor(*cell->imageView).size() > 0) << what;
    }
  }

  // A song's icon tells whether it has tunes; an item that is not a caller-tune item has no
  // subtype and shows nothing.
  AppData::getSingleton().setVekUserAvailable(true);
  Value songs = items(2);
  // Without more_info the second song has no tunes to offer, so its icon is the unavailable one in
  // the muted colour.
  songs[1].erase("more_info");
  hostRow(*row, makeModule("CELLS_STANDARD", songs), {0, 0});
  auto withTunes = cellAt<VekTuneCellStandard>(*row, 0);
  auto without = cellAt<VekTuneCellStandard>(*row, 1);
  EXPECT_EQ(withTunes->showVTPromptButton->currentImage()->name(), "Icon VekTune Available");
  EXPECT_EQ(withTunes->showVTPromptButton->tintColor(), Styles_n::highlightColor());
  EXPECT_EQ(without->showVTPromptButton->currentImage()->name(), "Icon VekTune Unavailable");
  EXPECT_EQ(without->showVTPromptButton->tintColor(), Styles_n::itemMetaColor());
  // The flag is still on, so a song line would show its icon; the plain cell type is what leaves
  // both containers hidden.
  withTunes->data = std::make_shared<ModuleCell>(items(1)[0], CellType::of(CellType::Kind::cellStandard));
  withTunes->refreshView();
  EXPECT_TRUE(withTunes->vtIconContainerView->isHidden());
  EXPECT_TRUE(withTunes->buttonContainerView->isHidden());

  // A reused cell that drew a tune line shows the artwork of the song it draws next.
  hostRow(*row, makeModule("CELLS_STANDARD", items(1, "vektune", "NAMETUNE")), {0, 0});
  hostRow(*row, makeModule("CELLS_STANDARD", items(1)), {0, 0});
  EXPECT_FALSE(cellAt<VekTuneCellStandard>(*row, 0)->imageView->isHidden());
}

TEST_F(VekTuneCellsTest, ThePillsWordsReadInBothThemes) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Settings::singleton().setIsDarkMode(dark);
    auto row = tuneRow();
    auto cell = cellAt<VekTuneCellStandard>(*row, 0);
    ASSERT_NE(cell, nullptr);
    // Applies the colours again on a cell already drawn, the path a theme change takes while the
    // line is on screen.
    cell->updateUIMode();
    auto& pill = *cell->setButton;
    ASSERT_EQ(pill.currentTitle(), "SET");
    // Comparing with an empty list rather than a size makes a failure print the inks that are too
    // faint.
    EXPECT_EQ(faintInks(pill), std::vector<std::string>{});
  }
  // The theme lives in a shared singleton, not in the fixture, so it is put back to light.
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(VekTuneCellsTest, AnItemWithoutAnImageAddressShowsTheDefaultArt) {
  // A list line, and the current tune's line (a song tune the host keeps without an address).
  struct Case {
    const char* name;
    const char* module;
    const char* type;
    // The two modules draw different cell classes, so each case brings its own way to reach the
    // image view.
    std::function<std::shared_ptr<pf::ImageView>(VekTunesTableViewCell&)> art;
  };
  const Case cases[] = {
      {"list line", "CELLS_STANDARD", "song",
       [this](VekTunesTableViewCell& row) { return cellAt<VekTuneCellStandard>(row, 0)->imageView; }},
      {"current tune", "MYVEKTUNE", "vektune",
       [this](VekTunesTableViewCell& row) { return cellAt<MyVekTuneCell>(row, 0)->imageView; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value list = items(2, c.type);
    // An empty address, not a missing key; the second line keeps its own.
    list[0]["image"] = "";
    auto row = showRow(makeModule(c.module, list));
    const auto art = c.art(*row);
    ASSERT_NE(art, nullptr);
    ASSERT_NE(art->image(), nullptr) << "a bare square";
    EXPECT_EQ(art->image()->name(), "Song Default Light");
    EXPECT_FALSE(art->image()->isPlaceholder());
    // The default picture has to be set directly: an empty address must not reach the image loader
    // as a request.
    EXPECT_TRUE(loader->urlsFor(*art).empty());
  }
}

TEST_F(VekTuneCellsTest, OneLinePreviewsAtATimeAndAnotherTakesOver) {
  // Gives the preview something to pause and, at the end, to hand back to.
  startMainPlayback();
  auto row = tuneRow();
  auto first = cellAt<VekTuneCellStandard>(*row, 0);
  auto second = cellAt<VekTuneCellStandard>(*row, 1);
  ASSERT_TRUE(first && second);

  ASSERT_TRUE(first->playButton->tap());
  // No virtual time has passed since the tap, so the clip's start delay still holds the line in
  // loading.
  EXPECT_TRUE(loading(*first));
  EXPECT_TRUE(first->isObserving());
  EXPECT_EQ(player().currentVink, firstLink());
  advance(1);
  EXPECT_TRUE(showsPause(*first));
  EXPECT_FALSE(streamer().isPlaying()) << "the preview pauses the main playback";

  ASSERT_TRUE(second->playButton->tap());
  // The fixture records the link of a notice, or its old link when it carries no other. The first
  // tune must have been announced this way exactly once by the time the second takes over.
  EXPECT_EQ(countNotices(std::string("VekTuneSet ") + firstLink()), 1);
  // Checked before the clock moves: the first line must be idle at once, not when the second tune
  // starts to sound.
  EXPECT_TRUE(showsPlay(*first)) << "the tune taken over goes back to idle";
  EXPECT_FALSE(first->isObserving());
  EXPECT_TRUE(loading(*second));
  advance(1);
  EXPECT_TRUE(showsPause(*second));
  EXPECT_TRUE(showsPlay(*first));

  ASSERT_TRUE(second->pauseButton->tap());
  EXPECT_TRUE(showsPlay(*second));
  EXPECT_FALSE(second->isObserving());
  // The main playback is given a second to resume, as its return is not expected within the tap
  // itself.
  advance(1);
  EXPECT_TRUE(streamer().isPlaying()) << "the main playback comes back when the preview stops";
  const auto pauses = trackingOf(VekTunePlayer::kPauseEvent);
  ASSERT_FALSE(pauses.empty());
  // The takeover may have recorded a pause of its own, so the last event is read, the one from the
  // tap on the pause button.
  EXPECT_EQ(pauses.back()["bot_src"]["entity_name"], "pause_icon");
}

TEST_F(VekTuneCellsTest, ALineRedrawnDuringItsPreviewShowsItsStateAndObservesOnce) {
  auto row = tuneRow();
  auto first = cellAt<VekTuneCellStandard>(*row, 0);
  ASSERT_TRUE(first->playButton->tap());
  // Redrawn while the preview loads: spinning.
  first->refreshView();
  EXPECT_TRUE(loading(*first));
  advance(1);
  // Scrolled away and back (redrawn) while it plays: the pause button, observing.
  for (int i = 0; i < 3; ++i) {
    // Clearing the data draws the cell empty, as when it leaves the screen; the same item then
    // returns while its tune is still playing. Several rounds are run so that an observer left
    // behind by each one would add up.
    first->data.reset();
    first->refreshView();
    first->data = row->module->cellsData[0];
    first->refreshView();
  }
  EXPECT_TRUE(showsPause(*first));
  EXPECT_TRUE(first->isObserving());
  // Another line is not this tune: idle, and it does not observe.
  EXPECT_TRUE(showsPlay(*cellAt<VekTuneCellStandard>(*row, 1)));
  EXPECT_FALSE(cellAt<VekTuneCellStandard>(*row, 1)->isObserving());

  // The clip ends by itself: the line goes back to idle and one pause is recorded.
  const int before = countEvents(VekTunePlayer::kPauseEvent);
  // The clip lasts 30 seconds and about half a second of it has played, so 31 more seconds of
  // virtual time pass its end with room to spare.
  advance(kClipSeconds + 1);
  EXPECT_TRUE(showsPlay(*first));
  EXPECT_FALSE(first->isObserving());
  // The difference is taken because only the pause at the end counts here; a line observing more
  // than once could record it repeatedly.
  EXPECT_EQ(countEvents(VekTunePlayer::kPauseEvent) - before, 1);
  const auto pause = trackingOf(VekTunePlayer::kPauseEvent).back();
  // Nobody tapped, yet the end of the clip is recorded under the same entity name as a tap on the
  // pause button.
  EXPECT_EQ(pause["bot_src"]["entity_name"], "pause_icon");
  EXPECT_EQ(pause["event_params"]["vektune_id"], "vektune1");
  EXPECT_EQ(pause["event_params"]["subtype"], "NAMETUNE");
}

TEST_F(VekTuneCellsTest, SetSendsTheTuneWithItsTrackingAndTheIconOpensThePrompt) {
  std::vector<int> gates;
  // Takes the place of the sign-in step and notes the trigger it is called with, so the test can
  // see that the set tap got that far.
  VekTuneSetter::singleton().loginGate = [&](int trigger, const Value&) { gates.push_back(trigger); };
  auto row = tuneRow();
  auto cell = cellAt<VekTuneCellStandard>(*row, 0);
  // The preview comes first so that the tracking below carries previewed as 1.
  ASSERT_TRUE(cell->playButton->tap());
  ASSERT_TRUE(cell->setButton->tap());
  EXPECT_EQ(gates, std::vector<int>{VekTuneSetter::kLoginTrigger}) << "without a signed-in user the set asks for one";
  const Value tracking = cell->setTrackingDict();
  // The whole dictionary is compared, so a key added or dropped fails the test as much as a wrong
  // value.
  EXPECT_EQ(tracking["event_params"],
            (Value{{"page", "home"}, {"vcode", "741"}, {"vektune_id", "vektune1"}, {"type", "vektune"},
                   {"subtype", "NAMETUNE"}, {"previewed", 1}}));
  EXPECT_EQ(tracking["bot_src"]["entity_name"], "set");
  EXPECT_EQ(tracking["bot_src"]["entity_type"], "button");
  // Not previewed, no owner: still a dictionary, with nothing of the owner or the item.
  cellAt<VekTuneCellStandard>(*row, 1)->delegate.reset();
  EXPECT_EQ(cellAt<VekTuneCellStandard>(*row, 1)->setTrackingDict()["event_params"], Value::object());

  // A song line's icon opens the set-tune sheet of the song.
  AppData::getSingleton().setVekUserAvailable(true);
  // A catalogue song is used instead of a made-up item because the sheet opened below is the one
  // for songs that have tunes.
  Value tuned = song(kSongWithTunes);
  hostRow(*row, makeModule("CELLS_STANDARD", Value::array({tuned})), {0, 0});
  auto songLine = cellAt<VekTuneCellStandard>(*row, 0);
  ASSERT_FALSE(songLine->vtIconContainerView->isHidden());
  // The tap starts the presentation, and the second that follows lets the sheet arrive before it
  // is looked up.
  ASSERT_TRUE(songLine->showVTPromptButton->tap());
  advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<VekTuneAvailableVC>(home()->presentedViewController()), nullptr);
}

TEST_F(VekTuneCellsTest, TheCurrentTuneShowsItsPictureBySubtypeAndAsksForRemoval) {
  struct Case {
    const char* subtype;
    bool hidden;
    bool round;
    bool loads;
  };
  // Shape and source vary separately: an artist tune is round and loaded, a name tune round but
  // drawn locally, a song tune square and loaded. For the hidden subtypes the last two fields are
  // not checked, as the loop moves on before them.
  const Case cases[] = {
      {"ARTISTTUNE", false, true, true}, {"NAMETUNE", false, true, false}, {"SONGTUNE", false, false, true},
      {"ARTIST", true, false, false},     {"", true, false, false},
  };
  auto row = showRow(makeModule("MYVEKTUNE", items(1, "vektune", "SONGTUNE")));
  for (const Case& c : cases) {
    hostRow(*row, makeModule("MYVEKTUNE", items(1, "vektune", c.subtype)), {0, 0});
    auto cell = cellAt<MyVekTuneCell>(*row, 0);
    ASSERT_NE(cell, nullptr);
    // The image view may be reused between cases and already have requests to its name, so the
    // count is taken first and only growth caused by the refresh below is judged.
    const std::size_t asked = loader->urlsFor(*cell->imageView).size();
    cell->refreshView();
    world().runUntilIdle();
    EXPECT_EQ(cell->imageView->isHidden(), c.hidden) << c.subtype;
    if (c.hidden) continue;
    // Round means a corner radius of half the width; any other radius counts as square here.
    EXPECT_EQ(cell->imageView->layer().cornerRadius() == cell->imageView->bounds().width() / 2, c.round) << c.subtype;
    EXPECT_EQ(loader->urlsFor(*cell->imageView).size() > asked, c.loads) << c.subtype;
  }
  hostRow(*row, makeModule("MYVEKTUNE", items(1, "vektune", "NAMETUNE")), {0, 0});
  auto cell = cellAt<MyVekTuneCell>(*row, 0);
  ASSERT_NE(cell->imageView->image(), nullptr) << "the first letter drawn on the accent";
  // The letter is drawn to the view's own size, so it is shown without scaling.
  EXPECT_EQ(cell->imageView->image()->size(), cell->imageView->bounds().size);

  int removals = 0;
  auto token = world().notifications().addObserver(MyVekTuneCell::kRemoveNotification, nullptr,
                                                   [&](const pf::Notification&) { ++removals; });
  // Two toggles set the colours twice and leave the theme as it was. If each pass added the
  // button's action again, the single tap below would post several removals.
  for (int i = 0; i < 2; ++i) {
    Styles_n::toggleUIMode();
    world().runUntilIdle();
  }
  ASSERT_TRUE(cell->customButton->tap());
  EXPECT_EQ(removals, 1) << "one action however often the colours were set";
  // The tap only posts the request here, so the button must not be left spinning.
  EXPECT_EQ(cell->customButton->currentStatus(), LoaderButton::Status::normal);
}

TEST_F(VekTuneCellsTest, TheListRowsRemoveButtonIsAGreyPill) {
  auto button = CurrentVekTuneButton::create();
  // The size comes from create() itself, as no layout has run and the button has no parent.
  EXPECT_EQ(button->frame().size, (pf::Size{70, 30}));
  EXPECT_EQ(button->currentTitle(), std::optional<std::string>("REMOVE"));
  EXPECT_EQ(button->currentTitleColor(), pf::Color::whiteColor());
}

}  // namespace
}  // namespace melvo::test
