#pragma once
// The production composition on a test World against the local service, started through the
// application object, with text measured by the fixed-metric measurer and artwork through the
// recording image loader. Songs are queued from the service's catalogue and play through its
// streams; the player screen is the one the root screens made.
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "content/display_texts.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "feed_layout/vek_tune_buttons.h"
#include "player_ui/buffer_slider.h"
#include "melvo/localservice/catalogue.h"
#include "platform/av/simulated_backend.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/window.h"
#include "player_ui/mini_player.h"
#include "player_ui/now_playing_strip.h"
#include "player_ui/player_empty_state.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/data_manager.h"
#include "shell/faux_nav.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/catalogue_media.h"
#include "support/fake_image_loader.h"

namespace melvo::test {

class PlayerUiTest : public ShellTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    ShellTest::SetUp();
    images = FakeImageLoader::install(world());
    // The catalogue's streams play as simulated media on the virtual clock.
    registerCatalogueMedia(world(), service.catalogue());
    app().initializeDelegate(false);
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
    window = platform::Window::createForScreen();
    window->setRootViewController(app().getHomeNavigationController());
    window->makeKeyAndVisible();
    app().setCurrentNC(app().getHomeNavigationController());
    world().runUntilIdle();
  }

  static MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
  static PlayerLogic& logic() { return PlayerLogic::singleton(); }
  std::shared_ptr<VideoPlayerVC> player() { return std::dynamic_pointer_cast<VideoPlayerVC>(app().getPlayerVC()); }
  std::shared_ptr<MiniPlayer> bar() { return std::dynamic_pointer_cast<MiniPlayer>(app().getMiniPlayer()); }

  Value song(const std::string& id) {
    const Value* found = service.catalogue().find(id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : Value();
  }
  // Queues the catalogue songs and lets the first start.
  void playQueue(std::initializer_list<const char*> ids) {
    Value list = Value::array();
    for (const char* id : ids) list.push_back(song(id));
    playQueueOf(list);
  }
  void playQueueOf(const Value& list) {
    logic().addToQueue(list);
    settle();
    world().advance(2);
    world().runUntilIdle();
  }
  std::string playing() { return logic().getNowPlaying().value("id", ""); }

  // The player presented by a tap on the bar, its presentation finished.
  std::shared_ptr<VideoPlayerVC> openPlayer() {
    bar()->tap->sendActions(platform::kControlEventTouchUpInside);
    finish();
    return player();
  }
  // Lets animations and transitions run to their end.
  void finish(double seconds = 2) {
    world().runUntilIdle();
    world().advance(seconds);
    world().runUntilIdle();
  }
  // The modal the screen shows, when it is a ModalVC.
  static std::shared_ptr<ModalVC> shownModal(const platform::ViewControllerPtr& from) {
    return from ? std::dynamic_pointer_cast<ModalVC>(from->presentedViewController()) : nullptr;
  }

  std::shared_ptr<FakeImageLoader> images;
  std::shared_ptr<platform::Window> window;
};

}  // namespace melvo::test
