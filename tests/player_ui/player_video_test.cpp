// The player's video through the production composition: the video-availability request, the
// one video layer between the player and the mini player, the video looks, full screen and the
// way out of it, tilt following with the landscape entry, the module header click, the player
// animator's pans and the callout.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/av/player_layer.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_renderer.h"
#include "player_ui/art_pager.h"
#include "player_ui/landscape_animation.h"
#include "player_ui/player_animator.h"
#include "player_ui/player_callout.h"
#include "support/faint_inks.h"
#include "player_ui/player_tilt.h"
#include "player_ui/player_ui_fixture.h"
#include "playback/melvo_player.h"
#include "content/media_util.h"
#include "content/video_data.h"
#include "playback/item_play_dispatch.h"
#include "playback/melvo_streamer.h"
#include "playback/play_parent_screen.h"
#include "foundation/colors.h"
#include "foundation_ui/current_vc.h"
#include "service/settings.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

namespace pf = platform;

constexpr double kDeg = std::numbers::pi / 180;
constexpr const char* kMappedSong = "Xn5Fq2Lb";
constexpr const char* kMappedVideo = "Vd8Nq3Rt";
constexpr const char* kShortieSong = "Ju3Kp7Ve";

class PlayerVideoTest : public PlayerUiTest {
 protected:
  std::size_t detailRequests() { return service.requestsFor(VideoPlayerVC::kVideoDetailsMethod).size(); }
  MelvoStreamer& streamer() { return logic().streamer(); }
  // The streamer plays the now-playing item as video through a layer of its main player.
  std::shared_ptr<pf::PlayerLayer> playAsVideo() {
    auto& main = streamer().mainPlayer();
    EXPECT_NE(main, nullptr);
    if (!main) return nullptr;
    main->videoLayer = pf::PlayerLayer::create(main);
    streamer().hasVideo = true;
    return main->videoLayer;
  }
  static bool holds(const pf::View& view, const std::shared_ptr<pf::Layer>& layer) {
    return layer && layer->superlayer().get() == &view.layer();
  }
  // The player open on the catalogue video, its layer attached.
  std::shared_ptr<VideoPlayerVC> openOnVideo() {
    playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry"});
    auto screen = openPlayer();
    logic().addToQueue(Value::array({song(kMappedVideo)}), QueueThrough::PlayNext);
    settle();
    logic().playNext();
    settle();
    finish();
    EXPECT_EQ(playing(), kMappedVideo);
    layer = playAsVideo();
    screen->updateNowPlaying();
    finish();
    return screen;
  }
  // The gravity of a phone tilted by `degrees` about its screen's axis (negative: the other way).
  static pf::Acceleration3 tilted(double degrees) {
    const double t = std::abs(degrees) * kDeg;
    return {degrees >= 0 ? -std::sin(t) : std::sin(t), -std::cos(t), 0};
  }
  void tiltTo(VideoPlayerVC& screen, pf::Acceleration3 gravity) {
    screen.motionManager->setGravitySource([gravity] { return gravity; });
    world().advance(VideoPlayerVC::kMotionInterval);
    world().runUntilIdle();
  }
  // The events' details that start with `name` and contain `text`, parsed.
  std::vector<Value> eventDetails(const std::string& name, const std::string& text) {
    std::vector<Value> out;
    for (const auto& e : events()) {
      if (e.rfind(name + "|", 0) != 0 || e.find(text) == std::string::npos) continue;
      out.push_back(Value::parse(e.substr(name.size() + 1), nullptr, false));
    }
    return out;
  }
  // The tile's art arrives, red: the colour the window then shows at the tile's centre.
  pf::Color redArtSeenIn(const ArtView& tile) {
    EXPECT_TRUE(images->complete(tile, pf::Image::filled(40, 40, pf::Color::redColor())));
    finish(1);
    const auto picture = pf::renderView(*window, {.scale = 1});
    if (!picture) {
      ADD_FAILURE() << "no picture of the window";
      return pf::Color::clearColor();
    }
    const pf::Point centre = tile.convertPointTo({tile.bounds().width() / 2, tile.bounds().height() / 2}, nullptr);
    return picture->pixelColor(static_cast<int>(centre.x), static_cast<int>(centre.y));
  }
  // The looping clip behind the catalogue's song with one, shown (a picture stream) as the
  // service serves it.
  std::string showShortieClip() {
    const std::string url = MediaUtil_n::getShortieUrl(song(kShortieSong));
    pf::SimulatedMedia clip;
    clip.hasVideo = true;
    world().service<pf::SimulatedMediaRegistry>().add(url, clip);
    return url;
  }
  std::shared_ptr<pf::PlayerLayer> layer;
};

// ---------------------------------------------------------------- a video item plays as video

TEST_F(PlayerVideoTest, AVideoPlayedFromAScreenShowsInTheLayerOfItsPlayer) {
  playQueue({"Qk7Lm2Zx"});
  auto parent = std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC());
  const Value tracking = Value::object();
  MediaUtil_n::play(song(kMappedVideo), MediaTypes::Video, &tracking, parent);
  settle();
  finish();
  ASSERT_EQ(playing(), kMappedVideo);
  EXPECT_TRUE(streamer().hasVideo);
  const auto& main = streamer().mainPlayer();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->mediaType, PlayerMediaTypeVideo);
  ASSERT_NE(main->videoLayer, nullptr);
  EXPECT_EQ(main->videoLayer->player(), main);
  auto screen = openPlayer();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(logic().playerContentMode(), 2);
  ASSERT_NE(screen->videoWrap, nullptr);
  EXPECT_TRUE(holds(*screen->videoWrap, main->videoLayer));
  EXPECT_TRUE(main->videoOutput()->isShown()) << "the player's pictures are wanted";
}

// An audio file served as a video item: its sound plays, and once its stream says it holds no
// video the player shows the item's artwork and the audio controls, not an empty video layer,
// whether the player was open while it loaded or opens afterwards.
TEST_F(PlayerVideoTest, AVideoWithoutAVideoStreamShowsItsArtwork) {
  const auto url = service.catalogue().clearStreamUrl(kMappedVideo);
  ASSERT_TRUE(url.has_value());
  pf::SimulatedMedia sound;
  sound.loadDelay = 1;  // its tracks are known a second after the load starts
  world().service<pf::SimulatedMediaRegistry>().add(*url, sound);
  playQueue({"Qk7Lm2Zx"});
  struct Case {
    const char* name;
    bool openWhileLoading;
  };
  for (const Case c : {Case{"opened afterwards", false}, Case{"open while it loads", true}}) {
    SCOPED_TRACE(c.name);
    if (c.openWhileLoading) openPlayer();
    const Value tracking = Value::object();
    MediaUtil_n::play(song(kMappedVideo), MediaTypes::Video, &tracking,
                      std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC()));
    settle();
    ASSERT_EQ(playing(), kMappedVideo);
    EXPECT_EQ(logic().playerContentMode(), 2) << "a video until its stream says otherwise";
    finish();
    EXPECT_TRUE(logic().isPlaying()) << "its sound plays";
    EXPECT_TRUE(streamer().videoWithoutPicture);
    auto screen = c.openWhileLoading ? player() : openPlayer();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(logic().playerContentMode(), 0);
    EXPECT_EQ(screen->videoWrap, nullptr) << "no video layer on the screen";
    EXPECT_FALSE(screen->isNavTinted);
    EXPECT_TRUE(pf::gestureRecognizers(screen->header.get()).empty()) << "no full-screen tap";

    // The artwork shows where the art lies.
    const pf::Color seen = redArtSeenIn(*screen->artPager->getArtView(ArtPager::kNowPlayingTile));
    EXPECT_GT(seen.red(), 0.9) << "the artwork, not an empty video layer";
    EXPECT_LT(seen.green(), 0.1);

    playQueue({"Hb4Wn8Ry"});  // a song between the two cases, so the next load starts afresh
    logic().playNext();
    settle();
    finish();
    ASSERT_FALSE(streamer().videoWithoutPicture);
    screen->closePlayer();
    finish();
  }
}

// A song whose looping clip does not play (the service gone during a stall, the clip refused)
// shows as the audio it is: its art square and the art's glow where the clip would have been,
// not the clip's empty ground, whether the player was open while the clip failed or opens after.
TEST_F(PlayerVideoTest, ASongWhoseClipDoesNotPlayShowsItsArtAndItsGlow) {
  const std::string clip = showShortieClip();
  ASSERT_FALSE(clip.empty());
  struct Case {
    const char* name;
    pf::MediaErrorCode failure;
    bool atItsStart;  // the clip's item fails, not its fetch
    bool openWhileLoading;
  };
  for (const Case c : {Case{"the service gone, the player open", pf::MediaErrorCode::Unreachable, false, true},
                       Case{"the clip refused, the player opened after", pf::MediaErrorCode::NotFound, true, false}}) {
    SCOPED_TRACE(c.name);
    pf::SimulatedMedia broken;
    (c.atItsStart ? broken.openFailure : broken.keyLoadFailure) =
        pf::MediaError::make(c.failure, "Failed", "the test's failure");
    world().service<pf::SimulatedMediaRegistry>().add(clip, broken);
    playQueue({"Qk7Lm2Zx", kShortieSong});
    if (c.openWhileLoading) openPlayer();
    logic().playNext();
    settle();
    finish();
    ASSERT_EQ(playing(), kShortieSong);
    EXPECT_TRUE(logic().isPlaying()) << "its sound plays";
    auto screen = c.openWhileLoading ? player() : openPlayer();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(logic().playerContentMode(), 0);
    EXPECT_FALSE(logic().isVideo(logic().getNowPlaying()));
    EXPECT_EQ(screen->videoWrap, nullptr) << "no clip's layer on the screen";
    EXPECT_EQ(screen->videoTopGrad->alpha(), 0);
    auto& pager = *screen->artPager;
    EXPECT_EQ(pager.slider()->alpha(), 1) << "the art square shows";

    const pf::Color seen = redArtSeenIn(*pager.getArtView(ArtPager::kNowPlayingTile));
    EXPECT_GT(seen.red(), 0.9) << "the art, not the clip's empty ground";
    EXPECT_LT(seen.green(), 0.1);
    EXPECT_NE(pager.bgArt()->image(), nullptr) << "the art's glow";
    EXPECT_FALSE(pager.bgArt()->isHidden());
    EXPECT_EQ(pager.bgArt()->alpha(), 1);

    world().service<pf::SimulatedMediaRegistry>().remove(clip);
    screen->closePlayer();
    logic().clearQueueAndSave(false);
    finish();
  }
}

// The connection is lost while a song with a clip plays and the service comes back: the song
// loads again and shows as before the stall, its clip behind it again when the clip played (the
// load again dropped it and the screen kept the clip's look over an empty ground, no art), its
// art and glow when the clip had not played.
TEST_F(PlayerVideoTest, AfterAStallTheSongComesBackWithItsClipOrItsArt) {
  const std::string clip = showShortieClip();
  const auto url = service.catalogue().clearStreamUrl(kShortieSong);
  ASSERT_FALSE(clip.empty());
  ASSERT_TRUE(url.has_value());
  auto& media = world().service<pf::SimulatedMediaRegistry>();
  struct Case {
    const char* name;
    bool clipPlays;
  };
  for (const Case c : {Case{"the clip played", true}, Case{"the clip did not play", false}}) {
    SCOPED_TRACE(c.name);
    showShortieClip();
    if (!c.clipPlays) {
      pf::SimulatedMedia refused;
      refused.openFailure = pf::MediaError::make(pf::MediaErrorCode::NotFound, "Failed", "the test's failure");
      media.add(clip, refused);
    }
    pf::SimulatedMedia lost;
    lost.failAt = std::make_pair(3.0, pf::MediaError::make(pf::MediaErrorCode::ConnectionLost, "Lost"));
    media.add(*url, lost);
    playQueue({"Qk7Lm2Zx", kShortieSong});
    auto screen = openPlayer();
    logic().playNext();
    settle();
    finish(1);
    ASSERT_EQ(playing(), kShortieSong);
    ASSERT_EQ(logic().playerContentMode(), c.clipPlays ? 2 : 0);
    world().advance(2.5);  // the connection is lost
    world().runUntilIdle();
    media.add(*url, pf::SimulatedMedia{});  // the service answers again
    finish(3);
    ASSERT_EQ(playing(), kShortieSong);
    EXPECT_TRUE(logic().isPlaying()) << "it plays again";
    EXPECT_EQ(logic().playerContentMode(), c.clipPlays ? 2 : 0);
    EXPECT_EQ(logic().isVideo(logic().getNowPlaying()), c.clipPlays);
    EXPECT_EQ(streamer().hasLoopingVideo, c.clipPlays);
    EXPECT_EQ(streamer().loopingPlayer() != nullptr && streamer().loopingPlayer()->currentItem() != nullptr,
              c.clipPlays)
        << "the clip plays behind the song again";
    EXPECT_EQ(screen->artPager->slider()->alpha(), c.clipPlays ? 0 : 1) << "the art square, without a clip";
    media.remove(clip);
    media.remove(*url);
    screen->closePlayer();
    logic().clearQueueAndSave(false);
    finish();
  }
}

// ---------------------------------------------------------------- the video-availability request

TEST_F(PlayerVideoTest, RapidTrackChangesSendOneDetailsRequestForTheLastSong) {
  playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", kMappedSong, "Pm9Ds3Ku"});
  openPlayer();
  service.clearRequests();
  for (int i = 0; i < 3; ++i) {
    logic().playNext();
    world().advance(0.3);
    world().runUntilIdle();
  }
  ASSERT_EQ(playing(), kMappedSong);
  EXPECT_EQ(detailRequests(), 0u) << "nothing before the last change has rested 1.0 s";
  world().advance(0.75);
  settle();
  const auto requests = service.requestsFor(VideoPlayerVC::kVideoDetailsMethod);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.at("video_pid"), kMappedVideo);
  EXPECT_EQ(requests[0].query.at("modules"), "false");
  // A song without mappings sends nothing; the screen keeps playing.
  logic().playNext();
  world().advance(1.5);
  settle();
  EXPECT_EQ(detailRequests(), 1u);
}

TEST_F(PlayerVideoTest, TheEpisodeModeAsksOnlyForItemsWithALoopingClip) {
  struct Case {
    const char* name;
    bool shortie;
    std::size_t requests;
  };
  for (const Case& c : {Case{"episode without a clip", false, 0}, Case{"episode with a clip", true, 1}}) {
    SCOPED_TRACE(c.name);
    playQueue({"Qk7Lm2Zx"});
    auto screen = openPlayer();
    service.clearRequests();
    Value item = song(kMappedSong);
    if (c.shortie) item["more_info"]["shortie"] = song(kShortieSong)["more_info"]["shortie"];
    logic().setPlayerContentMode(1);
    // The screen reads the mode and the now-playing item when the timer fires.
    screen->debounceVideoAvailableCall();
    logic().addToQueue(Value::array({item}), QueueThrough::PlayNext);
    settle();
    logic().playNext();
    settle();
    logic().setPlayerContentMode(1);
    screen->debounceVideoAvailableCall();
    world().advance(1.1);
    settle();
    EXPECT_EQ(detailRequests(), c.requests);
    logic().clearQueueAndSave(false);
    finish();
  }
}

// ---------------------------------------------------------------- the one video layer

TEST_F(PlayerVideoTest, OneVideoLayerMovesBetweenThePlayerAndTheMiniPlayer) {
  auto screen = openOnVideo();
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(screen->videoWrap, nullptr);
  EXPECT_TRUE(holds(*screen->videoWrap, layer)) << "attached here while the player is presented";
  EXPECT_EQ(layer->frame(), screen->videoWrap->bounds());
  EXPECT_EQ(layer->videoGravity, pf::VideoGravity::ResizeAspectFill);

  // Closing hands it to the mini player.
  screen->closePlayer();
  finish();
  EXPECT_TRUE(holds(*bar(), layer));
  EXPECT_EQ(screen->videoWrap, nullptr);

  // Presenting takes it back.
  openPlayer();
  EXPECT_TRUE(holds(*screen->videoWrap, layer));
  EXPECT_FALSE(holds(*bar(), layer));

  // A video track change while closed goes to the mini player.
  screen->closePlayer();
  finish();
  auto next = playAsVideo();
  screen->updateNowPlaying();
  finish();
  EXPECT_TRUE(holds(*bar(), next));
  EXPECT_EQ(screen->videoWrap, nullptr);
}

TEST_F(PlayerVideoTest, PlayingTheStoppedVideoAgainShowsTheLayerOfItsNewLoad) {
  // A reload makes a new layer for the player, and no track change follows it: the open
  // player must still take that layer instead of keeping the one of the last load.
  playQueue({"Qk7Lm2Zx"});
  const Value tracking = Value::object();
  MediaUtil_n::play(song(kMappedVideo), MediaTypes::Video, &tracking,
                    std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC()));
  settle();
  finish();
  ASSERT_EQ(playing(), kMappedVideo);
  auto screen = openPlayer();
  ASSERT_NE(screen, nullptr);
  struct Way {
    const char* name;
    void (*again)();
  };
  for (const Way way : {Way{"play", [] { logic().play(); }}, Way{"toggle", [] { logic().togglePlayPause(); }}}) {
    SCOPED_TRACE(way.name);
    logic().stopPlayback();
    finish();
    ASSERT_FALSE(logic().isPlaying());
    auto before = streamer().mainPlayer() ? streamer().mainPlayer()->videoLayer : nullptr;
    way.again();
    settle();
    finish();
    const auto& main = streamer().mainPlayer();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->videoLayer, nullptr);
    EXPECT_NE(main->videoLayer, before) << "a load makes its own layer";
    ASSERT_NE(screen->videoWrap, nullptr);
    EXPECT_TRUE(holds(*screen->videoWrap, main->videoLayer)) << "the open player shows the new layer";
    EXPECT_EQ(main->videoLayer->player(), main);
    EXPECT_TRUE(main->videoOutput()->isShown()) << "the player's pictures are wanted again";
  }
}


// A video played from a screen that loads slowly while the player is opened from the bar: the
// item may become ready before the player shows, while it slides up (a quarter second), just
// after or long after it has appeared, or its load may fail on an unreachable service and start
// again with a new layer. Whatever the order, the main player's layer ends where the video shows
// (the open player's video wrap, or the bar when the player stays closed) and its pictures are
// wanted.
TEST_F(PlayerVideoTest, ASlowVideoShowsItsPictureWhereverTheItemBecomesReady) {
  const auto url = service.catalogue().clearStreamUrl(kMappedVideo);
  ASSERT_TRUE(url.has_value());
  struct Case {
    const char* name;
    double startDelay;  // from the load to ready
    double tapAfter;    // from the play to the tap on the bar
    bool unreachableFirst = false;
    bool open = true;
  };
  for (const Case c : {Case{"ready before the tap", 1, 3}, Case{"ready while the player slides up", 2, 1.9},
                       Case{"ready just after it appeared", 2, 1.6}, Case{"ready long after it appeared", 12, 0.5},
                       Case{"loaded again after the service was unreachable", 1, 0.5, true},
                       Case{"loaded again with the player closed", 1, 0.5, true, false}}) {
    SCOPED_TRACE(c.name);
    pf::SimulatedMedia video;
    video.hasVideo = true;
    video.frameRate = 25;
    video.duration = 60;
    video.startDelay = c.startDelay;
    auto first = video;
    if (c.unreachableFirst) first.openFailure = pf::MediaError::make(pf::MediaErrorCode::Unreachable, "Unreachable");
    world().service<pf::SimulatedMediaRegistry>().add(*url, first);
    playQueue({"Qk7Lm2Zx"});
    const Value tracking = Value::object();
    MediaUtil_n::play(song(kMappedVideo), MediaTypes::Video, &tracking,
                      std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC()));
    world().runUntilIdle();
    ASSERT_EQ(playing(), kMappedVideo);
    world().advance(c.tapAfter);
    world().runUntilIdle();
    if (c.open) bar()->tap->sendActions(pf::kControlEventTouchUpInside);
    for (int step = 0; step < 150; ++step) {
      if (step == 20) world().service<pf::SimulatedMediaRegistry>().add(*url, video);  // reachable again
      world().advance(0.1);
      world().runUntilIdle();
    }
    EXPECT_TRUE(logic().isPlaying());
    const auto& main = streamer().mainPlayer();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->videoLayer, nullptr);
    auto screen = player();
    if (c.open) {
      ASSERT_NE(screen, nullptr);
      ASSERT_NE(screen->presentingViewController(), nullptr);
      ASSERT_NE(screen->videoWrap, nullptr);
      EXPECT_TRUE(holds(*screen->videoWrap, main->videoLayer)) << "the layer shows in the player";
    } else {
      EXPECT_TRUE(holds(*bar(), main->videoLayer)) << "the layer shows in the bar";
    }
    EXPECT_TRUE(main->videoOutput()->isShown()) << "its pictures are wanted";
    if (screen && screen->presentingViewController()) screen->closePlayer();
    finish();
    logic().clearQueueAndSave(false);
    finish();
  }
}

TEST_F(PlayerVideoTest, APullDownDismissalHandsTheLayerBackOnceItEnded) {
  auto screen = openOnVideo();
  screen->scrollViewWillBeginDragging(*screen->mainTable);
  screen->mainTable->setContentOffset({0, static_cast<pf::CGFloat>(-0.2 * screen->view()->bounds().height())});
  finish();
  EXPECT_EQ(screen->presentingViewController(), nullptr);
  EXPECT_TRUE(holds(*bar(), layer));
  EXPECT_EQ(screen->videoWrap, nullptr);
}

// ---------------------------------------------------------------- the video looks and full screen

TEST_F(PlayerVideoTest, VideoModeTintsTheHeaderAndLeavingItResetsAll) {
  auto screen = openOnVideo();
  EXPECT_FLOAT_EQ(screen->header->backgroundColor()->alpha(), 0.05f);
  EXPECT_EQ(screen->videoTopGrad->alpha(), 1);
  EXPECT_EQ(screen->viewTopFill->alpha(), 0);
  EXPECT_TRUE(screen->isNavTinted);
  EXPECT_EQ(screen->queueBtn->imageView()->tintColor(), pf::Color::whiteColor()) << "the queue button over the video";
  EXPECT_EQ(pf::gestureRecognizers(screen->header.get()).size(), 1u) << "the header tap";
  screen->enterFullscreen();
  finish();
  ASSERT_TRUE(screen->isFullscreen);

  logic().playNext();  // back to a song
  settle();
  finish();
  ASSERT_NE(logic().playerContentMode(), 2);
  EXPECT_FALSE(screen->isFullscreen);
  EXPECT_FALSE(screen->isNavTinted);
  EXPECT_EQ(screen->queueBtn->imageView()->tintColor(), Styles_n::fillColor());
  EXPECT_EQ(screen->videoTopGrad->alpha(), 0);
  EXPECT_EQ(screen->viewTopFill->alpha(), 1);
  EXPECT_EQ(screen->header->backgroundColor(), screen->view()->backgroundColor());
  EXPECT_TRUE(pf::gestureRecognizers(screen->header.get()).empty());
  EXPECT_EQ(screen->mainTable->alpha(), 1);
  EXPECT_TRUE(screen->mainTable->isUserInteractionEnabled());
  EXPECT_FALSE(screen->controls->isHidden());
}

TEST_F(PlayerVideoTest, TheStatusBarIsLightOverTheVideoAndDarkAgainOverASong) {
  const auto brightness = [](const pf::Color& c) { return (c.red() + c.green() + c.blue()) / 3; };
  // The time's pixels: where the picture with the status bar differs from the one without it,
  // in the time's box at the top left; their mean brightness and that of what lies beneath.
  const auto timeOverBackground = [&] {
    pf::RenderOptions with, without;
    with.scale = without.scale = 1;
    without.statusBar = false;
    const auto bar = pf::renderWindow(*window, with);
    const auto bare = pf::renderWindow(*window, without);
    double text = 0, under = 0;
    int n = 0;
    for (int y = 8; y < 36; ++y) {
      for (int x = 0; x < 100; ++x) {
        const pf::Color a = bar->pixelColor(x, y), b = bare->pixelColor(x, y);
        if (a.isClose(b, 0.1f)) continue;
        text += brightness(a);
        under += brightness(b);
        ++n;
      }
    }
    EXPECT_GT(n, 0) << "no time drawn";
    return std::pair{n ? text / n : 0.0, n ? under / n : 0.0};
  };
  auto screen = openOnVideo();
  ASSERT_TRUE(screen->isNavTinted);
  screen->hideStatusBar = false;  // held upright
  screen->setNeedsStatusBarAppearanceUpdate();
  const auto [text, under] = timeOverBackground();
  EXPECT_LT(under, 0.3) << "the video's top lies under the time";
  EXPECT_GT(text, under + 0.4) << "the time is drawn light over it";

  logic().playNext();  // a song: the header takes the page colour again
  settle();
  finish();
  ASSERT_FALSE(screen->isNavTinted);
  EXPECT_NE(pf::Application::shared().statusBarStyle(), pf::StatusBarStyle::LightContent);
}

TEST_F(PlayerVideoTest, AHeaderTapGoesFullScreenAndATouchOnTheVideoComesBack) {
  auto screen = openOnVideo();
  const pf::Point onHeader{200, 200};
  test::tap(*window, onHeader);
  ASSERT_TRUE(screen->isFullscreen);
  // The controls hide 0.1794 s into the fade; table and bar stop taking touches.
  world().advance(0.1794 - test::kTapDuration - 0.01);
  world().runUntilIdle();
  EXPECT_FALSE(screen->controls->isHidden());
  finish(0.3);
  EXPECT_TRUE(screen->controls->isHidden());
  EXPECT_EQ(screen->mainTable->alpha(), 0);
  EXPECT_EQ(screen->fauxNav->alpha(), 0);
  EXPECT_EQ(screen->videoOverlay->alpha(), 0);
  EXPECT_FALSE(screen->mainTable->isUserInteractionEnabled());
  EXPECT_FALSE(screen->fauxNav->isUserInteractionEnabled());
  const auto clicks = eventDetails(VideoPlayerVC::kClickEvent, "\"fullscreen\"");
  ASSERT_EQ(clicks.size(), 1u);
  const Value& click = clicks[0]["bot_src"];
  EXPECT_EQ(click.value("entity_id", ""), "fullscreen") << click.dump();
  EXPECT_EQ(click.value("param1", ""), kMappedVideo) << click.dump();
  EXPECT_EQ(click.value("screen_name", ""), "player_screen") << click.dump();
  const auto views = eventDetails(VideoPlayerVC::kViewEvent, "full_screen");
  ASSERT_EQ(views.size(), 1u);
  const Value extra = views[0]["bot_src"].value("extraInfo", Value::object());
  EXPECT_EQ(extra.value("songId", ""), kMappedVideo) << views[0].dump();
  EXPECT_EQ(extra.value("entity_type", ""), "video");
  EXPECT_EQ(extra.value("view_type", ""), "video_view");
  EXPECT_EQ(extra.value("short_video", ""), "0");

  // Nothing but the video takes touches now: a touch on it leaves full screen.
  test::tap(*window, onHeader);
  EXPECT_FALSE(screen->isFullscreen);
  EXPECT_FALSE(screen->controls->isHidden());
  EXPECT_TRUE(screen->mainTable->isUserInteractionEnabled());
  finish(0.6);
  EXPECT_EQ(screen->mainTable->alpha(), 1);
  EXPECT_EQ(screen->fauxNav->alpha(), 1);
}

TEST_F(PlayerVideoTest, ThumbnailsAndTheArtistStripFollowTheItems) {
  auto screen = openOnVideo();
  EXPECT_FALSE(images->urlsFor(*screen->currentVideoThumb).empty()) << "the video's thumbnail";
  EXPECT_TRUE(images->urlsFor(*screen->prevVideoThumb).empty()) << "a song shows no thumbnail";
  screen->showVideoThumb(0);
  EXPECT_EQ(screen->videoThumbs->subviews().back(), screen->prevVideoThumb);
  screen->showVideoThumb(3);
  EXPECT_EQ(screen->videoThumbs->subviews().back(), screen->prevVideoThumb) << "3 brings nothing forward";
  screen->showVideoThumb(1);
  EXPECT_EQ(screen->videoThumbs->subviews().back(), screen->currentVideoThumb);
}

TEST_F(PlayerVideoTest, TurningVideoOffLeavesTheLoopingClipForTheArtwork) {
  showShortieClip();
  playQueue({"Qk7Lm2Zx", kShortieSong});
  auto screen = openPlayer();
  logic().playNext();
  settle();
  finish();
  ASSERT_EQ(playing(), kShortieSong);
  ASSERT_EQ(logic().playerContentMode(), 2) << "a song with a looping clip shows as video";
  Settings::singleton().setIsVideoEnabled(false);
  world().notifications().post(kVideoToggledNotification);
  finish();
  EXPECT_EQ(logic().playerContentMode(), 0);
  EXPECT_FALSE(screen->isNavTinted);
  EXPECT_EQ(screen->videoTopGrad->alpha(), 0);
  Settings::singleton().setIsVideoEnabled(true);
  world().notifications().post(kVideoToggledNotification);
  finish();
  EXPECT_EQ(logic().playerContentMode(), 2);
}

// ---------------------------------------------------------------- tilt

TEST(PlayerTiltTest, TheDisplayAngleFollowsTheTilt) {
  struct Case {
    double tilt;  // degrees; negative the other way
    double angle;  // degrees
  };
  const auto gravity = [](double degrees) {
    const double t = std::abs(degrees) * kDeg;
    return pf::Acceleration3{degrees >= 0 ? -std::sin(t) : std::sin(t), -std::cos(t), 0};
  };
  for (const Case& c : {Case{0, 0}, Case{14, 0}, Case{-14, 0}, Case{45, 45}, Case{30, 22.5}, Case{74, 88.5},
                        Case{76, 90}, Case{120, 90}, Case{-45, 315}, Case{-76, 270}, Case{-170, 270},
                        Case{170, 90}}) {
    SCOPED_TRACE(c.tilt);
    const double angle = player_tilt::displayAngle(gravity(c.tilt), 15, 0);
    EXPECT_NEAR(angle / kDeg, c.angle, 1e-6);
  }
  EXPECT_EQ(player_tilt::displayAngle(gravity(80), 15, 0), player_tilt::kQuarterTurn);
  EXPECT_EQ(player_tilt::displayAngle(gravity(-80), 15, 0), player_tilt::kThreeQuarterTurn);
  // Flat keeps the last orientation, snapped.
  const pf::Acceleration3 flat{0, 0, -1};
  for (const auto& [last, snapped] : std::vector<std::pair<double, double>>{
           {30, 0}, {45, 90}, {179.9, 90}, {200, 270}, {314, 270}, {315, 0}}) {
    SCOPED_TRACE(last);
    EXPECT_NEAR(player_tilt::displayAngle(flat, 15, last * kDeg) / kDeg, snapped, 1e-9);
  }
}

TEST(PlayerTiltTest, TheLayerIsZoomedToKeepCoveringItsArea) {
  const pf::Rect frame{0, 0, 390, 844};
  struct Case {
    double degrees, zoom;
  };
  for (const Case& c : {Case{0, 1}, Case{22.5, 1.3}, Case{45, 1.6}, Case{67.5, 1.3}, Case{90, 1}, Case{315, 1.6},
                        Case{360, 1}, Case{-10, 1}}) {
    SCOPED_TRACE(c.degrees);
    const auto g = player_tilt::layerGeometry(frame, c.degrees * kDeg);
    EXPECT_NEAR(g.zoom, c.zoom, 1e-9);
  }
  const auto quarter = player_tilt::layerGeometry(frame, player_tilt::kQuarterTurn);
  EXPECT_NEAR(quarter.size.width, 844, 1e-3);
  EXPECT_NEAR(quarter.size.height, 390, 1e-3);
}

TEST_F(PlayerVideoTest, TiltingToAQuarterTurnGoesFullScreenLandscape) {
  pf::UserDefaults::standard().remove(VideoPlayerVC::kViewedInLandscapeKey);
  auto screen = openOnVideo();
  ASSERT_TRUE(screen->motionManager->isDeviceMotionActive()) << "tilt follows while the video shows";
  EXPECT_EQ(screen->motionManager->deviceMotionUpdateInterval, 0.02);
  tiltTo(*screen, pf::MotionManager::kUprightPortrait);
  EXPECT_EQ(screen->controlsSide, 0);
  EXPECT_FALSE(screen->prefersStatusBarHidden()) << "the status bar shows only at exactly 0";
  tiltTo(*screen, tilted(45));
  EXPECT_NEAR(screen->currentAngle / kDeg, 45, 1e-6);
  EXPECT_TRUE(screen->prefersStatusBarHidden());
  EXPECT_EQ(screen->controlsSide, 0);
  EXPECT_NEAR(layer->bounds().width(), (std::cos(45 * kDeg) * 390 + std::sin(45 * kDeg) * 844) * 1.6, 0.5);
  EXPECT_FALSE(screen->isFullscreen);
  EXPECT_FALSE(pf::UserDefaults::standard().boolean(VideoPlayerVC::kViewedInLandscapeKey));

  tiltTo(*screen, tilted(80));
  EXPECT_EQ(screen->currentAngle, player_tilt::kQuarterTurn);
  EXPECT_EQ(screen->controlsSide, 2);
  EXPECT_TRUE(screen->isFullscreen);
  EXPECT_TRUE(screen->videoArtist->isHidden());
  EXPECT_TRUE(pf::UserDefaults::standard().boolean(VideoPlayerVC::kViewedInLandscapeKey));
  // The pictures are made at once for the turned layer, a landscape screen filled, not for the
  // upright one (whose middle would show as a band across it) until the layer is next drawn.
  ASSERT_GT(layer->bounds().width(), layer->bounds().height());
  const auto box = layer->player()->videoOutput()->box();
  const double scale = pf::Screen::main().scale();
  EXPECT_EQ(box.width, std::lround(layer->bounds().width() * scale));
  EXPECT_EQ(box.height, std::lround(layer->bounds().height() * scale));
  // Laying the phone flat keeps the snap.
  tiltTo(*screen, {0, 0, -1});
  EXPECT_EQ(screen->controlsSide, 2);
  tiltTo(*screen, tilted(-80));
  EXPECT_EQ(screen->controlsSide, 3);
  EXPECT_EQ(screen->currentAngle, player_tilt::kThreeQuarterTurn);
  EXPECT_TRUE(pf::UserDefaults::standard().boolean(VideoPlayerVC::kViewedInLandscapeKey));

  // Leaving the video stops the following and stands the player upright.
  logic().playNext();
  settle();
  finish();
  EXPECT_FALSE(screen->motionManager->isDeviceMotionActive());
  EXPECT_EQ(screen->controlsSide, 0);
  EXPECT_EQ(layer->transform(), pf::AffineTransform::identity());
  EXPECT_TRUE(pf::UserDefaults::standard().boolean(VideoPlayerVC::kViewedInLandscapeKey)) << "never cleared";
}

// The hint's shade darkens the top of the picture and clears towards the bottom; end points are
// given vertical first, so a pair written as (x, y) would turn it into a left-to-right shade.
TEST_F(PlayerVideoTest, TheHintsShadeRunsFromTheTopDownward) {
  pf::UserDefaults::standard().remove(VideoPlayerVC::kViewedInLandscapeKey);
  auto screen = openOnVideo();
  auto hint = screen->getLandscapeAnimationView();
  ASSERT_NE(hint, nullptr);
  auto shade = std::dynamic_pointer_cast<pf::GradientLayer>(hint->layer().sublayerNamed("gradientLayer"));
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->startPoint(), (pf::Point{0.5f, 0.0f}));
  EXPECT_EQ(shade->endPoint(), (pf::Point{0.5f, 1.0f}));
  ASSERT_EQ(shade->colors().size(), 2u);
  EXPECT_GT(shade->colors().front().alpha(), shade->colors().back().alpha()) << "dark at the top";
}

TEST_F(PlayerVideoTest, TheHintPlaysOnTheFirstVideoAndALandscapeEntryWorksWithoutIt) {
  pf::UserDefaults::standard().remove(VideoPlayerVC::kViewedInLandscapeKey);
  auto screen = openOnVideo();
  auto hint = screen->getLandscapeAnimationView();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(screen->landscapeHintPlayed);
  const pf::AnimationRecord* sequence = nullptr;
  for (const auto* record : pf::AnimationRecorder::current().recordsFor(*hint)) sequence = record;
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->kind, pf::AnimationRecord::Kind::Keyframes);
  EXPECT_EQ(sequence->duration, 11);
  EXPECT_EQ(sequence->delay, 0.5);
  EXPECT_EQ(sequence->keyframes.size(), 10u);
  EXPECT_TRUE(hint->layer().hasAnimations()) << "the hint is playing";
  tiltTo(*screen, tilted(80));
  EXPECT_FALSE(hint->layer().hasAnimations()) << "the quarter turn dismisses it";
  EXPECT_EQ(hint->alpha(), 0);

  // A screen without the hint still enters landscape.
  screen->exitFullscreen();
  screen->landscapeAnimation.reset();
  screen->setControlsSideAndUpdate(player_tilt::kThreeQuarterTurn);
  EXPECT_EQ(screen->controlsSide, 3);
  EXPECT_TRUE(screen->isFullscreen);
}

TEST_F(PlayerVideoTest, NoGyroscopeNoTiltFollowing) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  screen->motionManager->isGyroAvailable = false;
  logic().addToQueue(Value::array({song(kMappedVideo)}), QueueThrough::PlayNext);
  settle();
  logic().playNext();
  settle();
  playAsVideo();
  screen->updateNowPlaying();
  EXPECT_NE(screen->videoWrap, nullptr);
  EXPECT_FALSE(screen->motionManager->isDeviceMotionActive());
}

// ---------------------------------------------------------------- the module header click

TEST_F(PlayerVideoTest, AModuleHeaderClickIsRecorded) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  screen->clickedWithHeader(Value{{"title", "New Releases"},
                                  {"extra_data", {{"logo_text", "New Releases"}, {"partner_id", "p9"},
                                                  {"app_link", "https://partner.example/app"}}}});
  const auto clicks = eventDetails(VideoPlayerVC::kClickEvent, "new_releases");
  ASSERT_EQ(clicks.size(), 1u);
  const Value bottom = clicks[0].value("bot_src", Value::object());
  EXPECT_EQ(bottom.value("entity_type", ""), "button") << bottom.dump();
  EXPECT_EQ(bottom.value("entity_id", ""), "new_releases");
  EXPECT_EQ(bottom.value("entity_name", ""), "New Releases");
  const Value extra = bottom.value("extraInfo", Value::object());
  EXPECT_EQ(extra.value("partner_name", ""), "p9");
  EXPECT_TRUE(extra.contains("partner_app_installed"));
}

// ---------------------------------------------------------------- the animator

class PlayerAnimatorTest : public PlayerUiTest {
 protected:
  // A vertical drag on the controls (the table scrolls its own drags) from y0 by dy over t s;
  // `back` moves the finger up by that much just before it lifts.
  void drag(double dy, double t, double back = 0) {
    const pf::Point from{12, static_cast<pf::CGFloat>(player()->controls->frame().origin.y + 20)};
    const pf::Point to{from.x, static_cast<pf::CGFloat>(from.y + dy)};
    auto touch = test::pan(*window, from, to, t, 10, back == 0);
    if (back != 0) {
      world().advance(0.02);
      test::touchMove(touch, {to.x, static_cast<pf::CGFloat>(to.y - back)});
      test::touchUp(touch);
    }
    finish();
  }
  bool presented() { return player()->presentingViewController() != nullptr; }
};

TEST_F(PlayerAnimatorTest, TheDismissalPanFinishesPastTheThresholdOrOnAFlick) {
  struct Case {
    const char* name;
    double dy, seconds, back;
    bool dismissed;
  };
  const double h = pf::Screen::main().bounds().height();
  playQueue({"Qk7Lm2Zx"});
  for (const Case& c : {Case{"slow, short of it", 0.15 * h, 3, 0, false}, Case{"slow, past 21 %", 0.3 * h, 3, 0, true},
                        Case{"flick", 0.08 * h, 0.05, 0, true}, Case{"upward at release", 0.4 * h, 3, 15, false}}) {
    SCOPED_TRACE(c.name);
    openPlayer();
    ASSERT_TRUE(presented());
    drag(c.dy, c.seconds, c.back);
    EXPECT_EQ(!presented(), c.dismissed);
    if (presented()) {
      EXPECT_EQ(player()->view()->frame().origin.y, 0) << "sprung back";
      EXPECT_FALSE(player()->animator->isInteractive) << "the pan let go drives no later close";
      // Escape closes it as it slides (not an interactive close no finger drives, which would
      // leave it on screen, being dismissed, for ever).
      pf::WindowEvent escape;
      escape.type = pf::WindowEvent::Type::Key;
      escape.key = pf::HostKey::Escape;
      EXPECT_TRUE(window->sendEvent(escape));
      finish();
      EXPECT_FALSE(presented()) << "Escape after a pull-down let go";
    }
    EXPECT_FALSE(player()->animator->isInteractive || presented());
  }
}

TEST_F(PlayerAnimatorTest, SidewaysPansAndTheLyricsPanelNeverStartIt) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  const double y = screen->controls->frame().origin.y + 20;
  test::pan(*window, {12, static_cast<pf::CGFloat>(y)}, {212, static_cast<pf::CGFloat>(y + 150)}, 3);
  finish();
  EXPECT_TRUE(presented()) << "under 39 degrees";
  // The lyrics sheet keeps its touches (also with only the dismissal pan set up); the rest of
  // the player gives them to the pan.
  ASSERT_NE(screen->lyricsView, nullptr);
  auto inside = pf::View::create({0, 0, 10, 10});
  screen->lyricsView->addSubview(inside);
  auto& animator = *screen->animator;
  ASSERT_NE(animator.panToDismiss, nullptr);
  EXPECT_FALSE(animator.shouldReceiveTouch(*animator.panToDismiss, pf::Touch(inside, {1, 1})));
  EXPECT_FALSE(animator.shouldReceiveTouch(*animator.panToDismiss, pf::Touch(screen->lyricsView, {1, 1})));
  EXPECT_TRUE(animator.shouldReceiveTouch(*animator.panToDismiss, pf::Touch(screen->controls, {1, 1})));
  test::pan(*window, {12, static_cast<pf::CGFloat>(y)}, {12, static_cast<pf::CGFloat>(y + 300)}, 3);
  finish();
  EXPECT_FALSE(presented()) << "a vertical pan on the controls dismisses";
}

TEST_F(PlayerAnimatorTest, ThePlayerSlidesUpFromTheMiniPlayerInAQuarterSecond) {
  playQueue({"Qk7Lm2Zx"});
  auto& recorder = pf::AnimationRecorder::current();
  recorder.clear();
  bar()->tap->sendActions(pf::kControlEventTouchUpInside);
  auto screen = player();
  ASSERT_EQ(screen->transitioningDelegate.lock(), screen->animator);
  const pf::AnimationRecord* slide = nullptr;
  for (const auto* record : recorder.recordsFor(*screen->view())) slide = record;
  ASSERT_NE(slide, nullptr);
  EXPECT_NEAR(slide->duration, 0.26, 1e-6);
  EXPECT_EQ(slide->options & pf::kAnimationCurveMask, pf::kAnimationCurveEaseOut);
  finish();
  const auto s = pf::Screen::main().bounds();
  EXPECT_EQ(screen->view()->frame(), pf::Rect(0, 0, s.width(), s.height()));
  EXPECT_TRUE(presented());
}

// ---------------------------------------------------------------- the callout

TEST(PlayerCalloutHeightTest, HeightByWidth) {
  EXPECT_EQ(PlayerCallout::getHeightForWidth(375), 214);
  EXPECT_EQ(PlayerCallout::getHeightForWidth(320), 183);
}

class PlayerCalloutTest : public PlayerUiTest {
 protected:
  MelvoStreamer& streamer() { return logic().streamer(); }
};

TEST_F(PlayerCalloutTest, TheArtistFrameShowsOnlyWithAPicture) {
  Value withPicture = song(kMappedSong);
  Value without = withPicture;
  without["more_info"].erase("artistMap");
  for (const auto& [record, hidden] : std::vector<std::pair<Value, bool>>{{withPicture, false}, {without, true}}) {
    auto card = PlayerCallout::create({0, 0, 375, 214}, PlayerCallout::PlayerCalloutType::videoAvailable, record, nullptr);
    auto wrap = card->artistWrap.lock();
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->isHidden(), hidden);
    EXPECT_EQ(card->topLabel.lock()->text(), "VIDEO AVAILABLE");
    EXPECT_EQ(card->titleLabel.lock()->text(), MediaUtil_n::titleFor(record));
  }
}

TEST_F(PlayerCalloutTest, TheCardsWhiteTextsLieOnTheArtAndNothingSpillsOrStretches) {
  const double width = 390;
  auto card = PlayerCallout::create({0, 0, static_cast<platform::CGFloat>(width),
                                     static_cast<platform::CGFloat>(PlayerCallout::getHeightForWidth(width))},
                                    PlayerCallout::PlayerCalloutType::videoAvailable, song(kMappedSong), nullptr);
  card->layoutIfNeeded();
  auto outer = card->outerImageContainerView.lock();
  auto title = card->titleLabel.lock();
  auto subtitle = card->subtitleLabel.lock();
  auto button = card->topButton.lock();
  auto stack = card->topStackView.lock();
  ASSERT_TRUE(outer && title && subtitle && button && stack);
  const auto art = outer->convertRectTo(outer->bounds(), card.get());
  // The white title and meta line lie whole on the art (its dark lower edge), never on the
  // card's own background.
  for (const auto& label : {title, subtitle}) {
    const auto shown = label->convertRectTo(label->bounds(), card.get());
    EXPECT_TRUE(art.contains(shown)) << shown.description() << " outside the art " << art.description();
    EXPECT_TRUE(card->bounds().contains(shown));
  }
  // The button keeps its own width instead of a white band across the art.
  EXPECT_LT(button->frame().width(), stack->bounds().width() * 0.75);
  // "VIDEO AVAILABLE" stands clear above the pill, not on its edge.
  auto top = card->topLabel.lock();
  ASSERT_TRUE(top);
  EXPECT_GE(button->frame().origin.y - top->frame().maxY(), 4) << top->frame().description() << " over "
                                                                << button->frame().description();
  // The filled art is cut to its frame.
  EXPECT_TRUE(card->albumArtImageView.lock()->clipsToBounds());
}

// A video-available card over the full player's width, laid out on the page's colour.
std::shared_ptr<PlayerCallout> laidOutVideoCard(const Value& item) {
  const double width = 390;
  auto card = PlayerCallout::create({0, 0, static_cast<platform::CGFloat>(width),
                                     static_cast<platform::CGFloat>(PlayerCallout::getHeightForWidth(width))},
                                    PlayerCallout::PlayerCalloutType::videoAvailable, item, nullptr);
  card->setBackgroundColor(Styles_n::bgColor());
  card->layoutIfNeeded();
  return card;
}

// The art's rounder corners cover the corners of the frame behind it: once the art has loaded
// and the frame has its colour, the frame shows at none of the card's corners, and the shade
// over the art keeps within the art's corners.
TEST_F(PlayerCalloutTest, TheFrameBehindTheArtShowsAtNoCorner) {
  auto card = laidOutVideoCard(song(kMappedSong));
  auto outer = card->outerImageContainerView.lock();
  auto art = card->albumArtImageView.lock();
  auto shade = card->topGradientView.lock();
  ASSERT_TRUE(outer && art && shade);
  const pf::Color blue = pf::Color::rgb(0, 0, 1);
  art->setImage(pf::Image::filled(40, 40, blue));
  outer->setBackgroundColor(Util_n::getColorsFor().front());
  EXPECT_TRUE(shade->isDescendantOf(art.get()));
  const auto picture = pf::renderView(*card, {.scale = 3});
  ASSERT_TRUE(picture);
  const pf::Rect frame = outer->convertRectTo(outer->bounds(), card.get());
  // A point in from each of the frame's top corners, where its radius-4 corner is filled.
  for (const pf::Point p : {pf::Point{frame.minX() + 1, frame.minY() + 1}, pf::Point{frame.maxX() - 1, frame.minY() + 1}}) {
    const pf::Color seen = picture->pixelColor(static_cast<int>(p.x * 3), static_cast<int>(p.y * 3));
    EXPECT_TRUE(seen.isClose(blue, 0.03f)) << p.x << ", " << p.y << ": " << seen.description();
  }
}

TEST_F(PlayerCalloutTest, TheCardsWordsReadOnALightArt) {
  auto card = laidOutVideoCard(song(kMappedSong));
  world().runUntilIdle();  // the shade over the art is laid once the card is laid out
  auto art = card->albumArtImageView.lock();
  ASSERT_TRUE(art);
  art->setImage(pf::Image::filled(40, 40, pf::Color::fromInt(0x2BC5B4)));  // a teal cover
  EXPECT_EQ(faintInks(*card), std::vector<std::string>{});
}

TEST_F(PlayerCalloutTest, TheCardShowsOverTheArtForASongWithAVideo) {
  playQueue({"Qk7Lm2Zx", kMappedSong});
  auto screen = openPlayer();
  EXPECT_EQ(screen->playerCallout, nullptr);
  logic().playNext();
  settle();
  finish();
  ASSERT_NE(screen->playerCallout, nullptr);
  EXPECT_TRUE(screen->playerCallout->isDescendantOf(screen->header.get()));
  EXPECT_EQ(MediaUtil_n::idFor(*screen->playerCallout->songData), kMappedVideo);
  // The card needs its height at the width and covers the art pager whole, so no strip of the
  // art shows below it.
  const pf::Rect card = screen->playerCallout->frame();
  EXPECT_GE(card.height(), PlayerCallout::getHeightForWidth(screen->header->bounds().width()));
  const pf::Rect art = screen->artPager->frame();
  EXPECT_LE(card.minY(), art.minY());
  EXPECT_GE(card.maxY(), art.maxY());
  // The card stands for the art: the art's blurred backdrop, larger than the pager, shows
  // nowhere round it (no glow above or below the card).
  EXPECT_TRUE(screen->artPager->bgArt()->isHidden());
  auto tile = screen->artPager->getArtView(ArtPager::kNowPlayingTile);
  ASSERT_TRUE(images->complete(*tile, pf::Image::filled(40, 40, pf::Color::redColor())));
  finish(1);
  ASSERT_TRUE(screen->artPager->bgArt()->image()) << "the backdrop has its blur";
  {
    const auto picture = pf::renderView(*window, {.scale = 1});
    ASSERT_TRUE(picture);
    const pf::Rect shown = screen->playerCallout->convertRectTo(screen->playerCallout->bounds(), nullptr);
    const pf::Color ground = Styles_n::bgColor();
    for (const pf::CGFloat y : {shown.minY() - 6, shown.minY() - 2, shown.maxY() + 2, shown.maxY() + 10, shown.maxY() + 20}) {
      const pf::Color seen = picture->pixelColor(static_cast<int>(shown.midX()), static_cast<int>(y));
      EXPECT_TRUE(seen.isClose(ground, 0.03f)) << "at y " << y << ": " << seen.description();
    }
  }
  auto topButton = screen->playerCallout->topButton.lock();
  ASSERT_NE(topButton, nullptr);
  EXPECT_LE(topButton->convertRectTo(topButton->bounds(), screen->playerCallout.get()).maxY(),
            PlayerCallout::getHeightForWidth(screen->header->bounds().width()))
      << "the card's contents keep their places";
  // The shade over the card's top darkens from clear at its top edge to black at its bottom.
  auto shadeView = screen->playerCallout->topGradientView.lock();
  ASSERT_NE(shadeView, nullptr);
  auto shade = std::dynamic_pointer_cast<pf::GradientLayer>(shadeView->layer().sublayerNamed("gradientLayer"));
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->startPoint(), (pf::Point{0.5f, 0.0f}));
  EXPECT_EQ(shade->endPoint(), (pf::Point{0.5f, 1.0f}));
  screen->hidePlayerCallout();
  EXPECT_EQ(screen->playerCallout, nullptr);
  EXPECT_FALSE(screen->artPager->bgArt()->isHidden()) << "the art's backdrop is back with the art";
  screen->updateNowPlaying();
  EXPECT_EQ(screen->playerCallout, nullptr) << "closed while the song plays";
}

// The player opened while a song with a video plays: the card is made before the screen's
// first layout places the art pager, and it must follow the pager there.
TEST_F(PlayerCalloutTest, TheCardMadeBeforeTheFirstLayoutStillCoversTheArt) {
  playQueue({kMappedSong});
  settle();
  finish();
  auto screen = openPlayer();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->playerCallout, nullptr);
  for (const pf::CGFloat height : {844.0f, 700.0f}) {
    SCOPED_TRACE(height);
    screen->view()->setFrame({0, 0, screen->view()->frame().width(), height});
    screen->view()->layoutIfNeeded();
    const pf::Rect card = screen->playerCallout->frame();
    const pf::Rect art = screen->artPager->frame();
    EXPECT_LE(card.minY(), art.minY());
    EXPECT_GE(card.maxY(), art.maxY()) << card.description() << " " << art.description();
  }
}

TEST_F(PlayerCalloutTest, TheScreensOwnCardFetchesTheVideoAndSkipsToIt) {
  // The card's record is partial: the video is fetched first, then queued next and skipped to.
  playQueue({"Qk7Lm2Zx", kMappedSong, "Hb4Wn8Ry"});
  auto screen = openPlayer();
  logic().playNext();
  settle();
  finish();
  ASSERT_NE(screen->playerCallout, nullptr);
  screen->playerCallout->topButton.lock()->sendActions(pf::kControlEventTouchUpInside);
  settle();
  finish();
  EXPECT_EQ(screen->playerCallout, nullptr);
  EXPECT_EQ(playing(), kMappedVideo);
  EXPECT_TRUE(streamer().hasVideo);
}

TEST_F(PlayerCalloutTest, SwitchToVideoHidesTheCardQueuesTheVideoNextAndSkipsToIt) {
  struct Closer : PlayerCalloutDelegate {
    int hidden = 0;
    void hidePlayerCallout() override { ++hidden; }
  };
  playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  openPlayer();
  auto closer = std::make_shared<Closer>();
  auto card = PlayerCallout::create({0, 0, 375, 214}, PlayerCallout::PlayerCalloutType::videoAvailable,
                                    song(kMappedVideo), closer);
  card->topButton.lock()->sendActions(pf::kControlEventTouchUpInside);
  settle();
  finish();
  EXPECT_EQ(closer->hidden, 1);
  EXPECT_EQ(playing(), kMappedVideo);

  // Already queued: nothing is inserted and playback stays where it is.
  const std::string before = playing();
  auto again = PlayerCallout::create({0, 0, 375, 214}, PlayerCallout::PlayerCalloutType::videoAvailable,
                                     song("Qk7Lm2Zx"), closer);
  again->topButton.lock()->sendActions(pf::kControlEventTouchUpInside);
  settle();
  finish();
  EXPECT_EQ(playing(), before);
  // Without a record a tap does nothing.
  auto empty = PlayerCallout::create({0, 0, 375, 214}, PlayerCallout::PlayerCalloutType::videoAvailable);
  empty->topButton.lock()->sendActions(pf::kControlEventTouchUpInside);
  EXPECT_EQ(closer->hidden, 2);
}

}  // namespace
}  // namespace melvo::test
