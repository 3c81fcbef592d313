// The transport controls of the player screen, driven as a person would through the production
// composition: scrubbing, previous, repeat, speed, next's state, the buffering display, thumbs
// up and the caller-tune ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/colors.h"
#include "analytics/analytics_ports.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/ui/animation.h"
#include "playback/melvo_streamer.h"
#include "service/settings.h"
#include "player_ui/player_ui_fixture.h"

namespace melvo::test {
namespace {

class PlayerControlsTest : public PlayerUiTest {
 protected:
  std::shared_ptr<VPlayerControls> openControls(std::initializer_list<const char*> ids) {
    playQueue(ids);
    auto screen = openPlayer();
    return screen ? screen->controls : nullptr;
  }
  static void tap(platform::Control& control) { control.sendActions(platform::kControlEventTouchUpInside); }
  static MelvoStreamer& streamer() { return PlayerLogic::singleton().streamer(); }
  double lockScreenElapsed() {
    const auto info = world().service<platform::NowPlayingInfoCenter>().nowPlayingInfo();
    if (!info) return -1;
    const Value* v = Util::get(info->properties, platform::kNowPlayingInfoPropertyElapsedPlaybackTime);
    return v != nullptr && v->is_number() ? v->get<double>() : -1;
  }
};

TEST_F(PlayerControlsTest, ScrubbingHoldsTheLabelsAndTheReleaseSeeksAndSetsTheLockScreenTime) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  controls->updateProgressBar();
  world().runUntilIdle();
  const float duration = controls->slider->getmaxvalue();
  ASSERT_GT(duration, 100);
  auto& thumb = *controls->slider->playerslider;
  thumb.sendActions(platform::kControlEventTouchDown);
  thumb.setValue(duration / 2);
  thumb.sendActions(platform::kControlEventTouchDragInside);
  const std::string shown = controls->elapsed->text();
  EXPECT_EQ(shown, MediaUtil::getTimeStringFromSeconds(static_cast<std::uint64_t>(duration / 2)));
  // Ticks while dragging move only the maximum: the labels and the thumb stay.
  world().advance(1);
  controls->updateProgressBar();
  world().runUntilIdle();
  EXPECT_EQ(controls->elapsed->text(), shown);
  EXPECT_EQ(thumb.value(), duration / 2);
  thumb.sendActions(platform::kControlEventTouchUpInside);
  world().advance(1);
  world().runUntilIdle();
  EXPECT_FALSE(controls->draggingSlider());
  EXPECT_NEAR(streamer().getStreamingProgress(), duration / 2, 1.5);
  EXPECT_NEAR(lockScreenElapsed(), duration / 2, 0.01);
}

// The elapsed label reads the second the scrubber stands at, as a tick moves both and as a
// drag moves the thumb. The scrubber holds its times as floats, positions come as doubles; a
// thumb's value is the time a release seeks to.
TEST_F(PlayerControlsTest, TheElapsedLabelReadsTheSecondTheScrubberStandsAt) {
  auto controls = openControls({"Hb4Wn8Ry"});
  ASSERT_TRUE(controls);
  controls->updateProgressBar();
  world().runUntilIdle();
  auto& thumb = *controls->slider->playerslider;
  const auto second = [](double seconds) { return MediaUtil::getTimeStringFromSeconds(static_cast<std::uint64_t>(seconds)); };

  // A tick gives the label and the scrubber one position. Positions a hair below a whole
  // second (a difference of two readings of a clock counting from 1970 rounds at 2^-22 s)
  // stand on the scrubber at that second.
  const double duration = streamer().getDuration();
  struct Case {
    double position;
    const char* reads;
  };
  for (const Case c : {Case{0.4, "0:00"}, Case{11 - std::ldexp(1.0, -22), "0:11"}, Case{std::nextafter(60.0, 0.0), "1:00"},
                       Case{std::nextafter(1.0, 0.0), "0:01"}, Case{12.75, "0:12"}}) {
    SCOPED_TRACE(c.position);
    controls->updateTimecode(c.position, duration);
    controls->updateProgressSlider(c.position, 0, duration);
    EXPECT_EQ(controls->elapsed->text(), c.reads);
    EXPECT_EQ(controls->elapsed->text(), second(thumb.value()));
  }

  // Dragged to whole seconds of its stream of three minutes: the label reads the second the
  // thumb is at (a fraction of the length taken in floats fell a hair short of most of these).
  ASSERT_EQ(thumb.maximumValue(), 180.0f);
  thumb.sendActions(platform::kControlEventTouchDown);
  for (const float at : {1.0f, 47.0f, 90.0f, 121.0f, 150.0f, 179.0f}) {
    SCOPED_TRACE(at);
    thumb.setValue(at);
    thumb.sendActions(platform::kControlEventTouchDragInside);
    EXPECT_EQ(controls->elapsed->text(), second(at));
  }
  thumb.sendActions(platform::kControlEventTouchCancel);
}

// A new item's labels read 0 and the item's own duration from its record until the stream's
// ticks give the time (the 3:18 of "Small Lights"), never 0:00 for both.
TEST_F(PlayerControlsTest, ANewItemShowsItsRecordsDurationUntilTheStreamTicks) {
  auto controls = openControls({"Hb4Wn8Ry"});
  ASSERT_TRUE(controls);
  player()->updateNowPlaying();
  EXPECT_EQ(controls->elapsed->text(), "0:00");
  EXPECT_EQ(controls->total->text(), "3:18");
}

TEST_F(PlayerControlsTest, ReleasingTheScrubberWithAnEmptyQueueOnlyEndsTheDrag) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  logic().clearQueueAndSave(false);
  finish();
  ASSERT_TRUE(logic().isEmpty());
  auto& thumb = *controls->slider->playerslider;
  thumb.sendActions(platform::kControlEventTouchDown);
  EXPECT_TRUE(controls->draggingSlider());
  thumb.sendActions(platform::kControlEventTouchUpInside);
  EXPECT_FALSE(controls->draggingSlider());
  EXPECT_FALSE(streamer().isSeeking());
  // A cancelled touch ends the drag too.
  thumb.sendActions(platform::kControlEventTouchDown);
  thumb.sendActions(platform::kControlEventTouchCancel);
  EXPECT_FALSE(controls->draggingSlider());
}

TEST_F(PlayerControlsTest, PreviousPlaysThePreviousTrackOnlyInTheFirstFiveSeconds) {
  auto controls = openControls({"Qk7Lm2Zx", "Hb4Wn8Ry", "Pm9Ds3Ku"});
  ASSERT_TRUE(controls);
  const std::string first = playing();
  tap(*controls->nextBtn);
  settle();
  finish();
  const std::string second = playing();
  ASSERT_NE(second, first);
  // Past five seconds: the song starts again.
  streamer().seekToTime(20);
  finish(1);
  ASSERT_GT(streamer().getStreamingProgress(), 5);
  tap(*controls->prevBtn);
  finish(1);
  EXPECT_EQ(playing(), second);
  EXPECT_LT(streamer().getStreamingProgress(), 5);
  // Within five seconds: the previous song.
  tap(*controls->prevBtn);
  settle();
  finish();
  EXPECT_EQ(playing(), first);
  // With no previous track it always restarts.
  ASSERT_FALSE(logic().getPreviousTrack() && Util::isNonEmptyDictionary(*logic().getPreviousTrack()));
  tap(*controls->prevBtn);
  finish(1);
  EXPECT_EQ(playing(), first);
}

TEST_F(PlayerControlsTest, RepeatCyclesOffAllOneWithItsImagesAndTints) {
  auto controls = openControls({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  ASSERT_TRUE(controls);
  struct State {
    bool repeat, single;
    const char* image;
    bool tinted;
  };
  for (const State& s : {State{true, false, "Player Repeat", true}, State{true, true, "Player Repeat One", true},
                         State{false, false, "Player Repeat", false}}) {
    SCOPED_TRACE(s.image + std::string(s.repeat ? " on" : " off"));
    tap(*controls->repeatBtn);
    world().runUntilIdle();
    EXPECT_EQ(logic().isRepeat() || logic().isRepeatSingle(), s.repeat);
    EXPECT_EQ(logic().isRepeatSingle(), s.single);
    ASSERT_NE(controls->repeatBtn->imageForState(platform::kControlStateNormal), nullptr);
    EXPECT_EQ(controls->repeatBtn->imageForState(platform::kControlStateNormal)->name(), s.image);
    EXPECT_EQ(controls->repeatBtn->ownTintColor(), s.tinted ? Styles_n::highlightColor() : Styles_n::fillColor());
  }
  // Library rolling mode: the button is disabled.
  logic().setPlayerMode(1);
  controls->updateButtonStates();
  world().runUntilIdle();
  EXPECT_FALSE(controls->repeatBtn->isEnabled());
}

TEST_F(PlayerControlsTest, SpeedCyclesThroughItsFourStepsAndOnlyNormalSpeedIsUntinted) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  ASSERT_EQ(logic().getPodcastSpeed(), 1u);
  struct Step {
    unsigned index;
    const char* icon;
  };
  for (const Step& s : {Step{2, "Player Speed 1.5"}, Step{3, "Player Speed 2.0"}, Step{0, "Player Speed 0.5"},
                        Step{1, "Player Speed 1.0"}}) {
    SCOPED_TRACE(s.icon);
    tap(*controls->speedBtn);
    world().runUntilIdle();
    EXPECT_EQ(logic().getPodcastSpeed(), s.index);
    EXPECT_EQ(controls->speedBtn->imageForState(platform::kControlStateNormal)->name(), s.icon);
    EXPECT_EQ(controls->speedBtn->ownTintColor(), s.index == 1 ? Styles_n::fillColor() : Styles_n::highlightColor());
  }
}

// The play button shows what a tap on it will do, whether it is tapped on the first song or on
// one the queue moved on to by itself: no progress tick follows a pause to refresh it.
TEST_F(PlayerControlsTest, ThePlayButtonFollowsPauseAndResumeAlsoAfterTheSongChanged) {
  auto controls = openControls({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  ASSERT_TRUE(controls);
  auto icon = [&] {
    const auto image = controls->playBtn->imageForState(platform::kControlStateNormal);
    return image ? image->name() : std::string();
  };
  auto pauseAndResume = [&] {
    tap(*controls->playBtn);
    finish(1);
    EXPECT_FALSE(logic().isPlaying());
    EXPECT_EQ(icon(), "Player Play");
    tap(*controls->playBtn);
    finish(1);
    EXPECT_TRUE(logic().isPlaying());
    EXPECT_EQ(icon(), "Player Pause");
  };
  {
    SCOPED_TRACE("the first song");
    pauseAndResume();
  }
  const std::string first = playing();
  for (int second = 0; second < 600 && playing() == first; ++second) finish(1);
  ASSERT_NE(playing(), first) << "the queue moves on when the song ends";
  finish(3);
  SCOPED_TRACE("the song the queue moved on to");
  pauseAndResume();
}

TEST_F(PlayerControlsTest, NextIsEnabledOnlyWithANextTrack) {
  // Without autoplay nothing follows the queue's last song.
  if (Settings::singleton().isAutoPlay()) Settings::toggleAutoPlay();
  auto controls = openControls({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  ASSERT_TRUE(controls);
  world().runUntilIdle();
  EXPECT_TRUE(controls->nextBtn->isEnabled());
  tap(*controls->nextBtn);
  settle();
  finish();
  ASSERT_FALSE(logic().hasNextTrack());
  controls->updateButtonStates();
  world().runUntilIdle();
  EXPECT_FALSE(controls->nextBtn->isEnabled());
  EXPECT_TRUE(controls->prevBtn->isEnabled());
}

TEST_F(PlayerControlsTest, BufferingSpinsAndShrinksThePlayButtonUntilItStops) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  controls->updateBuffering(true);
  world().runUntilIdle();
  EXPECT_TRUE(controls->buffering->isAnimating());
  EXPECT_EQ(controls->buffering->alpha(), 1);
  EXPECT_NE(controls->buffering->spinner()->layer().animationForKey(BufferingView::kSpinKey), nullptr);
  EXPECT_EQ(controls->playBtn->transform(), platform::AffineTransform::scale(0.84f, 0.84f));
  controls->updateBuffering(false);
  finish(1);
  EXPECT_FALSE(controls->buffering->isAnimating());
  EXPECT_EQ(controls->buffering->alpha(), 0);
  EXPECT_EQ(controls->buffering->spinner()->layer().animationForKey(BufferingView::kSpinKey), nullptr);
  EXPECT_TRUE(controls->playBtn->transform().isIdentity());
}

TEST_F(PlayerControlsTest, TheCallerTuneButtonGivesThePlayerItsTopSource) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  tap(*controls->vekTuneBtn);
  finish();
  EXPECT_EQ(player()->topSrcData["top_src"].value("entity_id", ""), "vektune_avail_icon");
  EXPECT_EQ(player()->topSrcData["top_src"].value("screen_name", ""), "player_screen");
}

TEST_F(PlayerControlsTest, ThumbsUpIsSelectedAndTheAnalyticsPortReadsIt) {
  auto controls = openControls({"Qk7Lm2Zx"});
  ASSERT_TRUE(controls);
  EXPECT_FALSE(world().find<PlayerScreenStatePort>()->thumpUpSong());
  tap(*controls->thumbsUpBtn);
  EXPECT_TRUE(controls->thumbsUpBtn->isSelected());
  EXPECT_EQ(controls->thumbsUpBtn->ownTintColor(), Styles_n::highlightColor());
  EXPECT_TRUE(world().find<PlayerScreenStatePort>()->thumpUpSong());
  // A new station song clears it.
  controls->resetThumbsUp();
  EXPECT_FALSE(world().find<PlayerScreenStatePort>()->thumpUpSong());
}

TEST_F(PlayerControlsTest, TheCallerTuneRingPlaysTheFirstTimeTheScreenShowsASongWithTunesOnly) {
  auto& recorder = platform::AnimationRecorder::current();
  const auto rings = [&](const VekTuneButton& button) {
    int count = 0;
    for (const auto& record : recorder.records()) {
      if (record.involves(*button.vekTuneAnimationViewRing()) && record.delay == 0.5) ++count;
    }
    return count;
  };
  // A song without caller tunes: no ring.
  auto controls = openControls({"Pm9Ds3Ku"});
  ASSERT_TRUE(controls);
  EXPECT_FALSE(controls->vekTuneButtonAnimated());
  EXPECT_EQ(rings(*controls->vekTuneBtn), 0);
  player()->closePlayer();
  finish();
  // One with caller tunes: the ring plays once.
  logic().clearQueueAndSave(false);
  playQueue({"Qk7Lm2Zx"});
  openPlayer();
  EXPECT_TRUE(controls->vekTuneButtonAnimated());
  EXPECT_EQ(rings(*controls->vekTuneBtn), 1);
  finish(3);
  // The chain ends with the ring hidden and the icon in the highlight colour.
  EXPECT_EQ(controls->vekTuneBtn->vekTuneAnimationViewRing()->alpha(), 0);
  EXPECT_TRUE(controls->vekTuneBtn->transform().isIdentity());
  EXPECT_EQ(controls->vekTuneBtn->imageView()->ownTintColor(), Styles_n::highlightColor());
  player()->closePlayer();
  finish();
  openPlayer();
  EXPECT_EQ(rings(*controls->vekTuneBtn), 1);
}

// The autoplay button's title never runs under its badge, also in a face wider than the one
// the button's width was set for.
TEST_F(PlayerControlsTest, TheAutoplayTitleEndsBeforeItsBadge) {
  platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>(0.7f));
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  ASSERT_TRUE(screen && screen->controls);
  const auto& button = *screen->controls->autoplayBtn;
  const auto title = button.titleLabel()->convertRectTo(button.titleLabel()->bounds(), nullptr);
  const auto badge = screen->controls->autoplayBadge->convertRectTo(screen->controls->autoplayBadge->bounds(), nullptr);
  EXPECT_LE(title.maxX(), badge.minX());
  EXPECT_GE(title.width(), button.titleLabel()->intrinsicContentSize().width);
  EXPECT_EQ(button.frame().maxX(), screen->controls->shuffleBtn->frame().minX() - 6 + 88) << "the right edge stays";
}

}  // namespace
}  // namespace melvo::test
