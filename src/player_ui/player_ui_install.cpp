#include "player_ui/player_ui_install.h"

#include <memory>

#include "analytics/analytics_ports.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "player_ui/art_pager.h"
#include "player_ui/buffer_slider.h"
#include "player_ui/landscape_animation.h"
#include "player_ui/player_callout.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

// The one player screen as the layers below see it: its controls once it has been built.
class PlayerScreens final : public PlayerScreenPort,
                            public PlayerControlsPort,
                            public PlayerArtPort,
                            public PlayerScreenStatePort {
 public:
  // PlayerScreenPort.
  void endBulkEditingViaCancel(bool viaCancel) override {
    if (auto screen = player()) screen->endBulkEditingViaCancel(viaCancel);
  }
  void updateHeader(const Value& extraData) override {
    if (auto screen = player()) screen->updateHeader(extraData);
  }
  // Before the screen has been built there is no watermark to update nor container to show in.
  void updateWatermark() override {
    if (auto screen = builtPlayer()) screen->updateWatermark();
  }
  void addVideoLayer(const std::shared_ptr<platform::PlayerLayer>& layer) override {
    if (auto screen = builtPlayer()) screen->addVideoLayer(layer);
  }
  // A screen not built yet takes the look when it is first shown.
  void showNowPlayingAsAudio() override {
    if (auto screen = builtPlayer()) screen->updateNowPlaying();
  }

  // PlayerControlsPort.
  // A change of buffering or of play and pause (a pause reports one too): the play button's
  // icon follows the state as well as the spinner, since no progress tick comes after a pause
  // to refresh it.
  void showBuffering(bool buffering) override {
    if (auto c = controls()) {
      c->updateButtonStates();
      c->updateBuffering(buffering);
    }
  }
  void resetProgressBar() override {
    if (auto c = controls()) c->resetProgressBar();
  }
  void updateProgressBar() override {
    if (auto c = controls()) c->updateProgressBar();
  }
  void updateButtonStates() override {
    if (auto c = controls()) c->updateButtonStates();
  }
  // Before the player has been built there is no art to slide: the queue skips at once.
  bool animateToNext() override {
    auto pager = artPager();
    if (pager) pager->animateToNext();
    return pager != nullptr;
  }
  bool animateToPrevious() override {
    auto pager = artPager();
    if (pager) pager->animateToPrevious();
    return pager != nullptr;
  }
  void updateArtPager() override {
    if (auto pager = artPager()) pager->update();
  }

  // PlayerArtPort.
  platform::ImagePtr getNowPlayingImage() override {
    auto pager = artPager();
    return pager ? pager->getNowPlayingImage() : nullptr;
  }
  void jumpToVideoUI() override {
    if (auto pager = artPager()) pager->jumpToVideoUI();
  }
  void jumpToMusicUI() override {
    if (auto pager = artPager()) pager->jumpToMusicUI();
  }
  void setPlayerModeAndContentMode(int playerMode, int contentMode) override {
    if (auto c = controls()) c->setPlayerModeAndContentMode(playerMode, contentMode);
  }
  // The screen in front (the player itself while it is open).
  void setTopSrcData(const Value& data) override {
    if (auto* screen = dynamic_cast<MelvoVC_n*>(Util_n::currentVC().get())) screen->topSrcData = data;
  }

  // PlayerScreenStatePort.
  bool isLyricsViewOpen() override {
    auto screen = player();
    return screen && screen->lyricsView && screen->lyricsView->isViewOpen();
  }
  int controlsSide() override {
    auto screen = player();
    return screen ? screen->controlsSide : 0;
  }
  bool thumpUpSong() override {
    auto c = controls();
    return c && c->thumbsUpBtn && c->thumbsUpBtn->isSelected();
  }

 private:
  static std::shared_ptr<VideoPlayerVC> player() {
    return std::dynamic_pointer_cast<VideoPlayerVC>(MelvoSDKDelegate::doorway().getPlayerVC());
  }
  static std::shared_ptr<VideoPlayerVC> builtPlayer() {
    auto screen = player();
    return screen && screen->isViewLoaded() ? screen : nullptr;
  }
  // The controls exist once the screen has been built (its first presentation).
  static std::shared_ptr<VPlayerControls> controls() {
    auto screen = player();
    return screen && screen->isViewLoaded() ? screen->getControls() : nullptr;
  }
  static std::shared_ptr<ArtPager> artPager() {
    auto screen = player();
    return screen && screen->isViewLoaded() ? screen->artPager : nullptr;
  }
};

}  // namespace

void installPlayerUi(platform::World& world) {
  BufferSlider::registerNib();
  LandscapeAnimation::registerNib();
  PlayerCallout::registerNib();
  auto screens = std::make_shared<PlayerScreens>();
  platform::setService<PlayerScreenPort>(world, screens);
  platform::setService<PlayerControlsPort>(world, screens);
  platform::setService<PlayerArtPort>(world, screens);
  platform::setService<PlayerScreenStatePort>(world, screens);
  RootScreens& roots = RootScreens::current();
  roots.registerScreen(RootTabPlayer, [] { return VideoPlayerVC::create(); });
  roots.registerMiniPlayer([] { return MiniPlayer::create(); });
  roots.registerPageMiniPlayer([](const platform::Rect& frame) { return MiniPlayer::create(frame, true); });
}

}  // namespace melvo
