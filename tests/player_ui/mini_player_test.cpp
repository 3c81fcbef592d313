// The mini player through the production composition: the weekly top-songs offer, redraws only
// for a new item, the video strip, taps while the player shows, the bounce, the video layer and
// the local artwork file (confined to its folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/colors.h"
#include "platform/av/player_layer.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_codec.h"
#include "platform/storage/sandbox.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/view_renderer.h"
#include "service/settings.h"
#include "player_ui/player_ui_fixture.h"
#include "shell/base_view_controller.h"
#include "platform/ui/navigation_controller.h"

namespace melvo::test {
namespace {

class MiniPlayerTest : public PlayerUiTest {
 protected:
  // The pages pushed on Home's stack above its root.
  std::size_t pushedPages() { return app().getHomeNavigationController()->viewControllers().size() - 1; }
  platform::ViewControllerPtr topPage() { return app().getHomeNavigationController()->topViewController(); }
};

TEST_F(MiniPlayerTest, AnEmptyQueueOffersTheWeeklyTopSongs) {
  auto& b = *bar();
  ASSERT_TRUE(logic().isEmpty());
  EXPECT_EQ(b.titleLabel->text(), "Play Weekly Top Songs");
  EXPECT_EQ(b.image->image()->name(), "small_logo");
  // The logo, wider than the square, shows whole at its own proportions.
  const auto logo = b.image->image()->size();
  const auto shown = b.image->imageRect();
  EXPECT_NEAR(shown.width() / shown.height(), logo.width / logo.height, 0.01);
  EXPECT_LE(shown.width(), b.image->bounds().width());
  // The word keeps clear of the square's sides: room of at least 3 points at either end.
  const auto picture = b.image->image();
  int left = picture->pixelWidth(), right = -1;
  for (int y = 0; y < picture->pixelHeight(); ++y) {
    for (int x = 0; x < picture->pixelWidth(); ++x) {
      if (picture->pixelColor(x, y).alpha() < 0.5f) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, left) << "the word is drawn";
  const auto toView = [&](int px) { return shown.minX() + shown.width() * px / picture->pixelWidth(); };
  EXPECT_GE(toView(left), 3) << "the word touches the square's left side";
  EXPECT_LE(toView(right + 1), b.image->bounds().width() - 3) << "the word touches the square's right side";
  EXPECT_EQ(b.metaLabel->text(), "");
  // The video strip (and its mark) is made only once a video shows.
  EXPECT_EQ(b.videoMiniLayer, nullptr);
  EXPECT_EQ(b.videoIcon1, nullptr);
  // A tap on the bar opens the list's page.
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  ASSERT_EQ(pushedPages(), 1u);
  auto page = std::dynamic_pointer_cast<MelvoVC_n>(topPage());
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->className(), "PlaylistVC");
  EXPECT_EQ(page->mediaDetails().value("id", ""), "9100003");
  EXPECT_EQ(page->viewName, "Weekly Top Songs");
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), nullptr);
  // On that list's own page the tap does nothing, also once its details arrived.
  settle();
  finish();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_EQ(pushedPages(), 1u);
  // The play button plays the list.
  b.playPause->sendActions(platform::kControlEventTouchUpInside);
  settle();
  finish();
  EXPECT_FALSE(logic().isEmpty());
  EXPECT_NE(b.currentPlayingSongId(), "");
}

// The offer's logo reads on its square in both modes (4.5:1 at its strongest ink).
TEST_F(MiniPlayerTest, TheOffersLogoReadsOnItsSquareInBothModes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    Settings::singleton().setIsDarkMode(dark);
    world().notifications().post("UI.modeUpdate");
    auto& b = *bar();
    ASSERT_EQ(b.image->image()->name(), "small_logo");
    const auto picture = platform::renderView(*b.image, {.scale = 2});
    ASSERT_TRUE(picture);
    const platform::Color square = Styles_n::subtleColor();
    float best = 1;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
      for (int x = 0; x < picture->pixelWidth(); ++x) {
        const platform::Color drawn = picture->pixelColor(x, y);
        best = std::max(best, platform::contrastRatio(square.blend(drawn.withAlpha(1), drawn.alpha()), square));
      }
    }
    EXPECT_GE(best, 4.5f);
  }
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(MiniPlayerTest, TheArtTheTitleAndTheButtonLineUpOnTheBar) {
  auto& b = *bar();
  const auto mid = [&](const platform::ViewPtr& v) { return v->convertRectTo(v->bounds(), &b).midY(); };
  const double barMid = b.bounds().height() / 2;
  // The offer: one line, centred as the art and the button are.
  ASSERT_EQ(b.metaLabel->text(), "");
  EXPECT_DOUBLE_EQ(mid(b.image), barMid);
  EXPECT_DOUBLE_EQ(mid(b.playPause), barMid);
  EXPECT_DOUBLE_EQ(mid(b.titleLabel), barMid);
  // The art stands in from the left edge as the button's icon does from the right one.
  const auto icon = b.playPause->imageForState(platform::kControlStateNormal)->size();
  const double iconRight = b.bounds().width() - (b.playPause->frame().midX() + icon.width / 2);
  EXPECT_NEAR(b.image->convertRectTo(b.image->bounds(), &b).minX(), iconRight, 1.5);
  // A song: the title over its meta line, the two lines together centred.
  playQueue({"Qk7Lm2Zx"});
  ASSERT_NE(b.metaLabel->text(), "");
  const auto title = b.titleLabel->frame(), meta = b.metaLabel->frame();
  EXPECT_LT(title.minY(), meta.minY());
  EXPECT_NEAR((title.minY() + meta.maxY()) / 2, barMid, 2.5);
  // And the offer again once the queue empties.
  b.clearNowPlaying();
  EXPECT_DOUBLE_EQ(mid(b.titleLabel), barMid);
}

// A bar made on the main thread (a page's) shows the play or pause icon from its first
// picture, before the loop turns; a change of state later comes through the main queue.
TEST_F(MiniPlayerTest, ANewBarShowsItsPlayIconAtOnce) {
  auto fresh = MiniPlayer::create({0, 0, 390, 48}, true);
  const auto icon = fresh->playPause->imageForState(platform::kControlStateNormal);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->name(), MiniPlayer::kPlayImage);
  fresh->setPlayPauseIcon();
  EXPECT_EQ(fresh->playPause->imageForState(platform::kControlStateNormal), icon);
  finish();
  ASSERT_NE(fresh->playPause->imageForState(platform::kControlStateNormal), nullptr);
  EXPECT_EQ(fresh->playPause->imageForState(platform::kControlStateNormal)->name(), MiniPlayer::kPlayImage);
}

TEST_F(MiniPlayerTest, TheSameItemIsNotRedrawnButAModeChangeRedrawsIt) {
  playQueue({"Qk7Lm2Zx"});
  auto& b = *bar();
  const std::string title = b.titleLabel->text();
  ASSERT_FALSE(title.empty());
  b.titleLabel->setText("scribbled");
  world().notifications().post(PlayerLogic::kNowPlayingChange);
  EXPECT_EQ(b.titleLabel->text(), "scribbled");
  world().notifications().post("UI.modeUpdate");
  EXPECT_EQ(b.titleLabel->text(), title);
}

TEST_F(MiniPlayerTest, AVideoItemShowsTheVideoStripAndTheNextSongHidesIt) {
  const auto videos = service.catalogue().ofType("video");
  ASSERT_FALSE(videos.empty());
  const Value video = *videos.front();
  Value list = Value::array({video, song("Hb4Wn8Ry")});
  logic().addToQueue(list);
  settle();
  finish();
  ASSERT_EQ(playing(), video.value("id", ""));
  auto& b = *bar();
  ASSERT_NE(b.videoMiniLayer, nullptr);
  EXPECT_FALSE(b.videoMiniLayer->isHidden());
  // Made late, it lies where the bar always had it, just above the hairline, in the mode's colours.
  const auto& parts = b.subviews();
  const auto bevelAt = std::find(parts.begin(), parts.end(), b.bevel);
  ASSERT_NE(bevelAt, parts.end());
  ASSERT_NE(bevelAt + 1, parts.end());
  EXPECT_EQ(*(bevelAt + 1), b.videoMiniLayer);
  EXPECT_EQ(b.videoMiniLayer->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(b.videoBevel->backgroundColor(), Styles_n::bevelColor());
  EXPECT_EQ(b.videoTitleLabel->textColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(b.getVideoFrame(), b.videoThumbnail->frame());
  ASSERT_NE(b.videoIcon1->image(), nullptr);
  EXPECT_EQ(b.videoIcon1->image()->name(), MiniPlayer::kVideoTagImage);
  EXPECT_EQ(b.videoIcon1->image()->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  EXPECT_EQ(b.videoTitleLabel->text(), MediaUtil_n::titleFor(video));
  EXPECT_FALSE(b.videoMetaLabel->attributedText().string().empty());
  EXPECT_EQ(images->urlsFor(*b.videoThumbnail).size(), 1u);
  logic().playNext();
  settle();
  finish();
  ASSERT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_TRUE(b.videoMiniLayer->isHidden());
  EXPECT_EQ(b.videoIcon1->image()->name(), MiniPlayer::kVideoTagImage);
  EXPECT_EQ(b.titleLabel->text(), MediaUtil_n::titleFor(song("Hb4Wn8Ry")));
}

TEST_F(MiniPlayerTest, TapsAreIgnoredWhileThePlayerShowsUntilItReportsHidden) {
  playQueue({"Qk7Lm2Zx"});
  auto& b = *bar();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_TRUE(b.isPlayerShowing);
  EXPECT_TRUE(b.isTransitioning);
  EXPECT_EQ(player()->title(), "Player");
  EXPECT_EQ(player()->modalPresentationStyle, platform::ModalPresentationStyle::FullScreen);
  // With the queue emptied meanwhile a tap would open the offer's page: it is ignored.
  logic().clearQueueAndSave(false);
  const std::size_t pages = pushedPages();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_EQ(pushedPages(), pages);
  b.playerWasHidden();
  EXPECT_FALSE(b.isPlayerShowing);
  EXPECT_FALSE(b.isTransitioning);
  player()->dismiss(false);
  world().runUntilIdle();
  b.playerWasHidden();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_EQ(pushedPages(), pages + 1);
}

TEST_F(MiniPlayerTest, ATapThatCannotPresentLeavesTheBarUsable) {
  playQueue({"Qk7Lm2Zx"});
  auto& b = *bar();
  auto nc = app().getHomeNavigationController();
  nc->present(std::make_shared<platform::ViewController>(), false);
  world().runUntilIdle();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_FALSE(app().playerOpen);
  EXPECT_FALSE(b.isPlayerShowing);
  nc->dismiss(false);
  world().runUntilIdle();
  b.tap->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_TRUE(app().playerOpen);
  EXPECT_EQ(nc->presentedViewController(), player());
}

TEST_F(MiniPlayerTest, TheBounceLiftsOnceAndLeavesNoFillBehind) {
  auto& b = *bar();
  const std::size_t views = b.subviews().size();
  b.bouncePreview();
  ASSERT_TRUE(b.isPreviewing());
  ASSERT_EQ(b.subviews().size(), views + 1);
  const auto fill = b.subviews().front();
  EXPECT_NEAR(fill->frame().origin.y, 48, 0.01);
  EXPECT_NEAR(fill->frame().height(), 48 * 0.48 * 3, 0.01);
  EXPECT_EQ(fill->frame().width(), b.bounds().width());
  EXPECT_EQ(b.transform(), platform::AffineTransform::translation(0, static_cast<platform::CGFloat>(-0.48 * 48)));
  b.bouncePreview();
  EXPECT_EQ(b.subviews().size(), views + 1) << "a second bounce during the first does nothing";
  finish(3);
  EXPECT_FALSE(b.isPreviewing());
  EXPECT_EQ(b.subviews().size(), views);
  EXPECT_EQ(fill->superview(), nullptr);
  EXPECT_TRUE(b.transform().isIdentity());
}

TEST_F(MiniPlayerTest, ASecondVideoLayerReplacesTheFirst) {
  auto& b = *bar();
  auto first = std::make_shared<platform::PlayerLayer>();
  auto second = std::make_shared<platform::PlayerLayer>();
  b.addVideoLayer(first);
  b.addVideoLayer(second);
  b.addVideoLayer(nullptr);
  std::vector<platform::LayerPtr> layers;
  for (const auto& l : b.layer().sublayers()) {
    if (std::dynamic_pointer_cast<platform::PlayerLayer>(l)) layers.push_back(l);
  }
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers.front(), second);
  EXPECT_EQ(second->frame(), b.getVideoFrame());
  b.removeVideoLayer();
  for (const auto& l : b.layer().sublayers()) EXPECT_EQ(std::dynamic_pointer_cast<platform::PlayerLayer>(l), nullptr);
}

TEST_F(MiniPlayerTest, TheLocalArtworkIsReadOnlyFromOnePlainNameInItsFolder) {
  const auto documents = platform::Sandbox::current().documents();
  std::filesystem::create_directories(documents / "ProImageCache");
  const auto png = platform::ImageCodec::encodePNG(*platform::Image::filled(4, 4, platform::Color::redColor()));
  for (const auto& path : {documents / "ProImageCache" / "art.png", documents / "outside.png"}) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  std::ofstream(documents / "ProImageCache" / "broken.png") << "not a picture";
  struct Case {
    const char* name;
    bool local;
  };
  for (const Case& c : {Case{"art.png", true}, Case{"../outside.png", false}, Case{"/etc/hostname", false},
                        Case{"broken.png", false}, Case{"missing.png", false}}) {
    SCOPED_TRACE(c.name);
    Value record = song("Qk7Lm2Zx");
    record["localimagepath"] = c.name;
    logic().clearQueueAndSave(false);
    auto& b = *bar();
    const std::size_t asked = images->urlsFor(*b.image).size();
    logic().addToQueue(Value::array({record}));
    settle();
    finish();
    ASSERT_EQ(b.currentPlayingSongId(), "Qk7Lm2Zx");
    ASSERT_NE(b.image->image(), nullptr);
    EXPECT_EQ(b.image->image()->size() == platform::Size(4, 4), c.local);
    EXPECT_EQ(images->urlsFor(*b.image).size(), asked + (c.local ? 0 : 1)) << "the artwork URL instead";
    images->complete(*b.image, platform::Image::filled(2, 2, platform::Color::blueColor()));
  }
}

}  // namespace
}  // namespace melvo::test
