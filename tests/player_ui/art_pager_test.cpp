// The artwork pager on the open player: swipes and flings by the page threshold, the fling speed
// and its freshness, missing neighbours, the angle limit, the slide lock, the backdrop, the art
// notification and the tile's long press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation_ui/palette.h"
#include "platform/av/player_item.h"
#include "platform/av/remote_command_center.h"
#include "platform/graphics/image.h"
#include "platform/runtime/world.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/view_renderer.h"
#include "player_ui/art_pager.h"
#include "player_ui/player_ui_fixture.h"
#include "playback/melvo_streamer.h"
#include "service/settings.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

namespace pf = platform;

class ArtPagerTest : public PlayerUiTest {
 protected:
  std::shared_ptr<ArtPager> openPager(std::initializer_list<const char*> ids) {
    playQueue(ids);
    auto screen = openPlayer();
    settle();
    finish();
    return screen ? screen->artPager : nullptr;
  }
  // The pager's centre in window coordinates.
  static pf::Point centre(const ArtPager& pager) {
    return pager.convertPointTo({pager.bounds().width() / 2, pager.bounds().height() / 2}, nullptr);
  }
  // A horizontal drag of `pages` pages (negative: toward the next item) over `seconds`.
  void swipe(const ArtPager& pager, double pages, double seconds) {
    const pf::Point from = centre(pager);
    const pf::Point to{static_cast<pf::CGFloat>(from.x + pages * pager.pageSize()), from.y};
    test::pan(*window, from, to, seconds, 10);
    finish();
  }
  static pf::ImagePtr art() { return pf::Image::filled(40, 40, pf::Color::rgb(0.2f, 0.4f, 0.6f)); }
};

TEST_F(ArtPagerTest, ASwipePagesPastItsThresholdOrWhenFlungFreshlyElseSpringsBack) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb"});
  ASSERT_TRUE(pager);
  ASSERT_GT(pager->pageSize(), 100);
  struct Case {
    const char* name;
    double pages;
    double seconds;
    const char* playing;
  };
  for (const Case& c : {Case{"slow, under the threshold", -0.5, 1.0, "Qk7Lm2Zx"},
                        Case{"slow, past the threshold", -0.7, 1.0, "Hb4Wn8Ry"},
                        Case{"fast fling, short", -0.3, 0.05, "Tz1Cv6Ga"},
                        Case{"back, past the threshold", 0.7, 1.0, "Hb4Wn8Ry"}}) {
    SCOPED_TRACE(c.name);
    swipe(*pager, c.pages, c.seconds);
    settle();
    finish();
    EXPECT_EQ(playing(), c.playing);
    EXPECT_EQ(pager->stripTranslation(), 0);
    EXPECT_FALSE(pager->isSliding());
  }
  // The same fling with a pause before the finger lifts springs back.
  const pf::Point from = centre(*pager);
  auto touch = test::pan(*window, from, {static_cast<pf::CGFloat>(from.x - 0.3 * pager->pageSize()), from.y},
                                      0.05, 5, false);
  world().advance(0.2);
  test::touchUp(touch);
  finish();
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
}

TEST_F(ArtPagerTest, MissingNeighboursSpringBackUnlessRepeatIsOn) {
  Settings::singleton().setIsAutoPlay(false);
  auto pager = openPager({"Qk7Lm2Zx"});
  ASSERT_TRUE(pager);
  EXPECT_TRUE(pager->getArtView(1)->isHidden());
  EXPECT_TRUE(pager->getArtView(3)->isHidden());
  EXPECT_FALSE(pager->getArtView(2)->isHidden());
  for (double pages : {-0.8, 0.8}) {
    swipe(*pager, pages, 1.0);
    EXPECT_EQ(playing(), "Qk7Lm2Zx");
    EXPECT_EQ(pager->stripTranslation(), 0);
  }
  // With repeat on the swipe pages and the queue decides what plays.
  playQueue({"Hb4Wn8Ry"});
  logic().setRepeat(true);
  finish();
  // The previous tile counts as missing; repeat pages all the same.
  pager->getArtView(1)->setHidden(true);
  swipe(*pager, 0.8, 1.0);
  settle();
  finish();
  EXPECT_EQ(playing(), "Hb4Wn8Ry") << "previous under repeat plays the last queued song";
}

TEST_F(ArtPagerTest, AMostlyVerticalPanNeverBegins) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  const pf::Point from = centre(*pager);
  // 60 degrees from the horizontal.
  auto touch = test::pan(*window, from, {from.x - 40, static_cast<pf::CGFloat>(from.y + 40 * std::sqrt(3.0))},
                                      0.3, 6, false);
  EXPECT_NE(pager->drag()->state(), pf::GestureRecognizerState::Changed);
  EXPECT_EQ(pager->stripTranslation(), 0);
  test::touchUp(touch);
  finish();
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
}

TEST_F(ArtPagerTest, TheBackdropGoesAfterATenthOfAPageForAudio) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  const pf::Point from = centre(*pager);
  const double page = pager->pageSize();
  // Quicker than the tile's long press.
  auto touch = test::pan(*window, from, {static_cast<pf::CGFloat>(from.x - 0.05 * page), from.y}, 0.1, 5, false);
  test::touchMove(touch, {static_cast<pf::CGFloat>(from.x - 0.06 * page), from.y});
  EXPECT_NEAR(pager->stripTranslation(), -0.06 * page, 0.5);
  EXPECT_NEAR(pager->bgArt()->alpha(), 0.4, 0.02);
  test::touchMove(touch, {static_cast<pf::CGFloat>(from.x - 0.2 * page), from.y});
  EXPECT_EQ(pager->bgArt()->alpha(), 0);
  EXPECT_EQ(pager->slider()->alpha(), 1) << "audio to audio keeps the strip";
  world().advance(0.3);
  test::touchUp(touch);
  finish();
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  EXPECT_EQ(pager->bgArt()->alpha(), 1) << "back after the spring";
}

TEST_F(ArtPagerTest, TheTransportSlidesAndASecondTapDuringTheSlideIsDropped) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  auto screen = player();
  screen->controls->nextBtn->sendActions(pf::kControlEventTouchUpInside);
  EXPECT_TRUE(pager->isSliding());
  EXPECT_NEAR(pager->stripTranslation(), -pager->pageSize(), 0.01);
  screen->controls->nextBtn->sendActions(pf::kControlEventTouchUpInside);
  settle();
  finish();
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_EQ(pager->stripTranslation(), 0);
}

// A 4-second sample ends and the pager slides to the next song, which it starts when the slide
// ends: a pause given in that moment (a tap on the play button during the slide, or one that
// landed just before the end was reported) holds the next song paused; a second tap plays it.
// A song the user chooses during the slide (a queue row, the previous button, the lock screen's
// next) plays, and the slide's end moves the queue no further.
TEST_F(ArtPagerTest, AnItemEndingHoldsTheNextSongPausedOrGivesWayToTheUsersChoice) {
  const char* before = "Pm9Ds3Ku";
  const char* first = "Qk7Lm2Zx";
  const char* second = "Hb4Wn8Ry";
  const char* third = "Tz1Cv6Ga";
  pf::SimulatedMedia sample;
  sample.duration = 4;
  world().service<pf::SimulatedMediaRegistry>().add(*service.catalogue().clearStreamUrl(first), sample);
  enum class During { Nothing, Pause, PauseThenPlay, PauseBeforeTheEndWasReported, QueueRow, Previous, LockScreenNext };
  struct Case {
    const char* name;
    During during;
    const char* plays;
    bool silent;
  };
  auto pager = openPager({first});
  ASSERT_TRUE(pager);
  auto screen = player();
  auto& streamer = MelvoStreamer::getInstance();
  for (const Case& c : {Case{"no pause", During::Nothing, second, false},
                        Case{"pause during the slide", During::Pause, second, true},
                        Case{"pause, then play, during the slide", During::PauseThenPlay, second, false},
                        Case{"pause just before the end was reported", During::PauseBeforeTheEndWasReported, second, true},
                        Case{"a queue row tapped during the slide", During::QueueRow, third, false},
                        Case{"previous during the slide", During::Previous, before, false},
                        Case{"the lock screen's next during the slide", During::LockScreenNext, second, false}}) {
    SCOPED_TRACE(c.name);
    logic().clearQueueAndSave(false);
    finish();
    playQueue({before, first, second, third, "Xn5Fq2Lb"});
    logic().playNext();
    finish();
    ASSERT_EQ(playing(), first);
    ASSERT_TRUE(logic().isPlaying());
    const auto tapPlay = [&] { screen->controls->playBtn->sendActions(pf::kControlEventTouchUpInside); };
    if (c.during == During::PauseBeforeTheEndWasReported) {
      // The end is on its way to the main loop when the pause is taken there.
      tapPlay();
      ASSERT_TRUE(logic().isPaused());
      world().notifications().post(pf::kPlayerItemDidPlayToEndTimeNotification,
                                   streamer.mainPlayer()->currentItem().get());
    } else {
      for (int step = 0; step < 400 && !pager->isSliding(); ++step) world().advance(0.02);
      ASSERT_TRUE(pager->isSliding()) << "the sample ended and the pager slides";
      ASSERT_EQ(playing(), first) << "the next song starts when the slide ends";
      switch (c.during) {
        case During::Pause:
          tapPlay();
          break;
        case During::PauseThenPlay:
          tapPlay();
          tapPlay();
          break;
        case During::QueueRow:
          ASSERT_TRUE(screen->mainTable->tapRow(pf::IndexPath::forRow(1, VideoPlayerVC::kQueueSection)));
          break;
        case During::Previous:
          screen->controls->prevBtn->sendActions(pf::kControlEventTouchUpInside);
          break;
        case During::LockScreenNext:
          world().service<pf::RemoteCommandCenter>().nextTrackCommand().fire();
          break;
        default:
          break;
      }
      ASSERT_TRUE(pager->isSliding()) << "the slide is still on its way";
    }
    settle();
    finish(10);
    EXPECT_EQ(playing(), c.plays);
    EXPECT_EQ(logic().isPlaying(), !c.silent);
    EXPECT_EQ(logic().isPaused(), c.silent);
    EXPECT_EQ(pager->stripTranslation(), 0);
    EXPECT_EQ(pager->getArtView(ArtPager::kNowPlayingTile)->data.value("id", ""), c.plays) << "the art of what plays";
    if (c.silent) {
      EXPECT_EQ(streamer.mainPlayer()->rate(), 0) << "no sound goes out";
      EXPECT_LT(streamer.getStreamerProgress(), 0.5);
      tapPlay();
      finish(2);
      EXPECT_TRUE(logic().isPlaying()) << "the play after the pause plays the next song";
      EXPECT_EQ(playing(), c.plays);
    }
  }
}

TEST_F(ArtPagerTest, TheArtIsAnnouncedOncePerUpdateWhenTheCentreArtLoads) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  int posts = 0;
  auto token = world().notifications().addObserver(ArtPager::kArtUpdated, nullptr,
                                                   [&](const pf::Notification&) { ++posts; });
  pager->update();
  world().runUntilIdle();
  EXPECT_EQ(pager->getArtView(2)->data.value("id", ""), "Qk7Lm2Zx");
  EXPECT_EQ(pager->getArtView(3)->data.value("id", ""), "Hb4Wn8Ry");
  EXPECT_EQ(pager->getArtView(4)->data.value("id", ""), "Tz1Cv6Ga");
  EXPECT_EQ(pager->getNowPlayingImage(), nullptr);
  images->complete(*pager->getArtView(3), art());
  finish(1);
  EXPECT_EQ(posts, 0) << "a neighbour's art";
  ASSERT_TRUE(images->complete(*pager->getArtView(2), art()));
  finish(1);
  EXPECT_EQ(posts, 1);
  EXPECT_NE(pager->getNowPlayingImage(), nullptr);
  EXPECT_NE(pager->bgArt()->image(), nullptr) << "the blurred backdrop";
  EXPECT_FALSE(images->complete(*pager->getArtView(2), art())) << "one load per update";
  EXPECT_EQ(posts, 1);
}

// A tile given an item without art while the earlier item's art is still on its way (a slow
// or stopped service) never gets that art, nor the centre its glow: the art and the glow are the
// item's shown, or none.
TEST_F(ArtPagerTest, ATileGivenAnItemWithoutArtNeverGetsTheEarlierItemsArt) {
  Value bare = song("Hb4Wn8Ry");
  bare["image"] = "";
  playQueueOf(Value::array({song("Qk7Lm2Zx"), bare}));
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  auto pager = screen->artPager;
  settle();
  finish();
  const auto tile = pager->getArtView(ArtPager::kNowPlayingTile);
  ASSERT_EQ(tile->data.value("id", ""), "Qk7Lm2Zx");
  ASSERT_EQ(tile->image(), nullptr) << "its art still on its way";
  logic().playNext();
  settle();
  finish();
  ASSERT_EQ(tile->data.value("id", ""), "Hb4Wn8Ry");
  EXPECT_FALSE(images->complete(*tile, art())) << "the earlier item's load was dropped";
  finish(1);
  EXPECT_EQ(tile->image(), nullptr);
  EXPECT_EQ(pager->bgArt()->image(), nullptr) << "no glow of another item";
}

TEST_F(ArtPagerTest, ALongPressOnATileOpensItsItemsSheetOnce) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  auto tile = pager->getArtView(2);
  const auto point = tile->convertPointTo({tile->bounds().width() / 2, tile->bounds().height() / 2}, nullptr);
  test::longPress(*window, point, std::chrono::milliseconds(1200));
  finish();
  auto sheet = shownModal(player());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->getTargetMedia().value("id", ""), "Qk7Lm2Zx");
}

// Between items (a swipe's next item, whose art is still on its way) the backdrop has no blurred
// copy: nothing glows under the art then, in either mode (the backdrop's fill alone would be a
// white glow on the dark page).
TEST_F(ArtPagerTest, NoGlowShowsUnderTheArtWhileTheBackdropHasNoPicture) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  ASSERT_TRUE(pager);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Settings::singleton().setIsDarkMode(dark);
    pager->updateUIMode();
    pager->update();
    world().runUntilIdle();
    ASSERT_EQ(pager->bgArt()->image(), nullptr);
    const auto picture = pf::renderView(*pager->slider(), {.scale = 1});
    ASSERT_TRUE(picture);
    const auto tileView = pager->getArtView(ArtPager::kNowPlayingTile);
    const auto tile = tileView->convertRectTo(tileView->bounds(), pager->slider().get());
    const auto backdrop = pager->bgArt()->frame();
    const pf::Color background = Styles_n::bgColor();
    // Round the art, within the backdrop: the page's own colour.
    for (const pf::Point at : {pf::Point{tile.midX(), (tile.maxY() + backdrop.maxY()) / 2},
                               pf::Point{(backdrop.minX() + tile.minX()) / 2, tile.midY()}}) {
      // The strip draws over the page's colour.
      const pf::Color drawn = picture->pixelColor(static_cast<int>(at.x), static_cast<int>(at.y));
      const pf::Color c = background.blend(drawn.withAlpha(1), drawn.alpha());
      EXPECT_LT(std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                          std::abs(c.blue() - background.blue())}),
                0.05)
          << drawn.description() << " at " << at.x << "," << at.y;
    }
    ASSERT_TRUE(images->complete(*tileView, art()));
    finish(1);
    EXPECT_NE(pager->bgArt()->image(), nullptr);
    EXPECT_EQ(pager->bgArt()->backgroundColor(), Styles_n::fillColor()) << "the fill behind the blurred copy";
  }
  Settings::singleton().setIsDarkMode(false);
}

// The blurred copy behind the art glows round it and fades into the background colour before
// the copy's edges, so no square edge shows.
TEST_F(ArtPagerTest, TheBackdropGlowsRoundTheArtAndFadesIntoTheBackgroundAtItsRim) {
  auto pager = openPager({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  ASSERT_TRUE(pager);
  pager->update();
  world().runUntilIdle();
  ASSERT_TRUE(images->complete(*pager->getArtView(ArtPager::kNowPlayingTile), pf::Image::filled(40, 40, pf::Color::redColor())));
  finish(1);
  auto& backdrop = *pager->bgArt();
  ASSERT_NE(backdrop.image(), nullptr);
  const auto picture = pf::renderView(backdrop, {.scale = 1});
  ASSERT_TRUE(picture);
  const pf::Color background = Styles_n::bgColor();
  const auto distance = [&](double x, double y) {
    const pf::Color c = picture->pixelColor(static_cast<int>(x), static_cast<int>(y));
    return std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                     std::abs(c.blue() - background.blue())});
  };
  const double w = backdrop.bounds().width(), h = backdrop.bounds().height();
  struct Rim {
    const char* name;
    double x, y;
  };
  for (const Rim& r : {Rim{"top", w / 2, 1}, Rim{"bottom", w / 2, h - 2}, Rim{"left", 1, h / 2}, Rim{"right", w - 2, h / 2},
                       Rim{"a corner", 1, h - 2}}) {
    SCOPED_TRACE(r.name);
    EXPECT_LT(distance(r.x, r.y), 0.05) << "the background colour at the rim";
  }
  // Just under the art, the glow of the copy shows.
  const auto art = pager->getArtView(ArtPager::kNowPlayingTile);
  const auto tile = art->convertRectTo(art->bounds(), &backdrop);
  ASSERT_LT(tile.maxY(), h);
  EXPECT_GT(distance(w / 2, tile.maxY() + 0.2 * (h - tile.maxY())), 0.3);
  // Where the copy's edge falls between pixels on the strip, no line of it shows either.
  const auto edge = backdrop.frame();
  ASSERT_NE(edge.minX() * 3, std::floor(edge.minX() * 3)) << "the case of an edge between pixels";
  const auto strip = pf::renderView(*pager->slider(), {.scale = 3});
  ASSERT_TRUE(strip);
  const pf::Color c = strip->pixelColor(static_cast<int>(edge.minX() * 3), static_cast<int>(edge.midY() * 3));
  EXPECT_LT(std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                      std::abs(c.blue() - background.blue())}),
            0.05);
}

}  // namespace
}  // namespace melvo::test
