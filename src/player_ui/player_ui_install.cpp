#include "player_ui/player_ui_install.h"

#include <memory>

#include "analytics/analytics_ports.h"
#include "foundation/colors.h"
#include "foundation_ui/string_extensions.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "player_ui/buffer_slider.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

struct PlayerDrawnImage {
  const char* name;
  const char* text;  // drawn centred, white on clear (the controls draw them as templates)
  platform::CGFloat size;
};

// The framework images the player screens name; a picture of the same name already registered
// wins. Their artwork is the implementer's: plain glyphs.
constexpr PlayerDrawnImage kPlayerImages[] = {
    {"Player Play", "\u25B6", 28},          {"Player Pause", "II", 28},
    {"Player Next", "\u00BB", 32},          {"Player Prev", "\u00AB", 32},
    {"Player Jump Back", "-15", 28},        {"Player Jump Ahead", "+15", 28},
    {"Player Repeat", "\u21BB", 24},        {"Player Repeat One", "\u21BB1", 24},
    {"Player Shuffle", "\u21C4", 24},       {"Player Thumbs Up", "+", 24},
    {"Player Thumbs Down", "\u2212", 24},   {"Player Speed 0.5", "0.5x", 28},
    {"Player Speed 1.0", "1x", 28},         {"Player Speed 1.5", "1.5x", 28},
    {"Player Speed 2.0", "2x", 28},         {"Player Autoplay", "\u221E", 18},
    {"Player Progress Scrubber", "\u25CF", 12}, {"Player Progress Scrubber Tap", "\u25CF", 18},
    {"Player Buffer Gutter", "\u25CB", 60}, {"Player Buffer Spinner", "\u25D4", 60},
    {"Mini Player Play", "\u25B6", 20},     {"Mini Player Pause", "II", 20},
    {"Tag Video", "\u25B6", 16},            {"small_logo", "\u266B", 30},
    {"Icon Queue", "\u2261", 24},           {"Icon Speakers", "\u25C9", 20},
    {"Icon Close", "\u00D7", 24},           {"Icon Delete", "\u2715", 20},
    {"Icon Remove", "\u2212", 20},          {"Icon Edit", "\u270E", 20},
};

void registerPlayerImages(platform::ImageRegistry& images) {
  for (const PlayerDrawnImage& drawn : kPlayerImages) {
    if (images.find(drawn.name)) continue;
    auto image = StringExtension::imageWithString(drawn.text, Color::whiteColor(), Color::clearColor(),
                                                  {0, 0, drawn.size, drawn.size});
    if (image) images.registerImage(drawn.name, image);
  }
}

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

  // PlayerControlsPort.
  void showBuffering(bool buffering) override {
    if (auto c = controls()) c->updateBuffering(buffering);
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
  // The art pager comes with the queue's screen parts; until then the queue skips at once.
  bool animateToNext() override { return false; }
  bool animateToPrevious() override { return false; }
  void updateArtPager() override {}

  // PlayerArtPort.
  platform::ImagePtr getNowPlayingImage() override { return nullptr; }
  void jumpToVideoUI() override {}
  void jumpToMusicUI() override {}
  void setPlayerModeAndContentMode(int playerMode, int contentMode) override {
    if (auto c = controls()) c->setPlayerModeAndContentMode(playerMode, contentMode);
  }
  void setTopSrcData(const Value& data) override {
    if (auto screen = player()) screen->topSrcData = data;
  }

  // PlayerScreenStatePort.
  bool isLyricsViewOpen() override { return false; }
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
  // The controls exist once the screen has been built (its first presentation).
  static std::shared_ptr<VPlayerControls> controls() {
    auto screen = player();
    return screen && screen->isViewLoaded() ? screen->getControls() : nullptr;
  }
};

}  // namespace

void installPlayerUi(platform::World& world) {
  BufferSlider::registerNib();
  registerPlayerImages(world.service<platform::ImageRegistry>());
  auto screens = std::make_shared<PlayerScreens>();
  world.setService<PlayerScreenPort>(screens);
  world.setService<PlayerControlsPort>(screens);
  world.setService<PlayerArtPort>(screens);
  world.setService<PlayerScreenStatePort>(screens);
  RootScreens& roots = RootScreens::current();
  roots.registerScreen(RootTabPlayer, [] { return VideoPlayerVC::create(); });
  roots.registerMiniPlayer([] { return MiniPlayer::create(); });
  roots.registerPageMiniPlayer([](const platform::Rect& frame) { return MiniPlayer::create(frame, true); });
}

}  // namespace melvo
