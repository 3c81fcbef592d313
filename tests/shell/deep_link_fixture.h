#pragma once
// The started application object against the local service, with recording stand-ins for what
// deep links ask of the subsystems above the shell: the toasts and their timers, the detail
// pages (each maker answers a plain screen and records what it was asked for), the caller-tune
// prompt and the mini player.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/library_ports.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "foundation/view_type.h"
#include "playback/play_parent_screen.h"
#include "playback/player_logic.h"
#include "playback/radio_ports.h"
#include "service/app_data_ports.h"
#include "service/data_manager.h"
#include "shell/deep_link_manager.h"
#include "shell/page_factory.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell_fixture.h"

namespace melvo::test {

// Toasts as "timer 5" and "toast <type> <text>", in order, and where a dismissal came.
class RecordingToasts final : public AlertPort, public PlaylistDialogsPort, public AlertTimerPort {
 public:
  void simpleAlert(const std::string& text, int type) override {
    log.push_back("toast " + std::to_string(type) + " " + text);
  }
  void actionAlert(const std::string&, const std::string&, const Value&, int) override {}
  void showRestrictedDatatModal() override {}
  void presentModal(const LibraryModal& modal) override { log.push_back("modal " + modal.title); }
  void showSimpleAlert(const std::string&, const std::string&) override {}
  void setTimer(double seconds) override { log.push_back("timer " + Value(seconds).dump()); }
  // The toast on screen is taken away: recorded as the number of log lines before it.
  void dismissAlert() override { dismissedAfter.push_back(log.size()); }
  std::vector<std::string> log;
  std::vector<std::size_t> dismissedAfter;
};

class RecordingPages final : public PageFactoryPort, public CallerTunePromptPort {
 public:
  void loadViewType(int mediaType, const Value& data, const Value*, const platform::ViewControllerPtr&,
                    const platform::ImagePtr&) override {
    loaded.push_back({mediaType, data, false});
  }
  platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage& page) override {
    media.push_back(page);
    return answer();
  }
  platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage& page) override {
    channels.push_back(page);
    return answer();
  }
  platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage& page) override {
    artists.push_back(page);
    return answer();
  }
  platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage& page) override {
    shows.push_back(page);
    return answer();
  }
  bool isVekTuneAvailable(const Value&) override { return true; }
  void showVekTunesPrompt(const Value& song, const Value&, platform::ImagePtr) override { prompts.push_back(song); }

  platform::ViewControllerPtr answer() {
    if (!makesPages) return nullptr;
    made.push_back(std::make_shared<platform::ViewController>());
    return made.back();
  }

  bool makesPages = true;
  std::vector<DeepLinkMediaPage> media;
  std::vector<DeepLinkMediaPage> loaded;
  std::vector<DeepLinkChannelPage> channels;
  std::vector<DeepLinkArtistPage> artists;
  std::vector<DeepLinkShowPage> shows;
  std::vector<Value> prompts;
  std::vector<platform::ViewControllerPtr> made;
};

class RecordingMiniPlayer final : public platform::View, public MiniPlayerBar {
 public:
  void playerWasHidden() override { ++hidden; }
  int hidden = 0;
};

// The player screen as far as the application object sees it: open while it is on screen.
class PlayerScreenStandIn final : public platform::ViewController {
 public:
  void viewDidAppear(bool animated) override {
    platform::ViewController::viewDidAppear(animated);
    MelvoSDKDelegate::doorway().playerOpen = true;
  }
  void viewDidDisappear(bool animated) override {
    platform::ViewController::viewDidDisappear(animated);
    MelvoSDKDelegate::doorway().playerOpen = false;
  }
};

// The Home screen as the play roads see it: a feed screen.
class HomeScreenStandIn final : public platform::ViewController, public PlayParentScreen {
 public:
  int viewType() const override { return ViewType::Home; }
};

class DeepLinkTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RootScreens::current().registerScreen(RootTabPlayer, [] { return std::make_shared<PlayerScreenStandIn>(); });
    RootScreens::current().registerScreen(RootTabHome, [] { return std::make_shared<HomeScreenStandIn>(); });
    RootScreens::current().registerMiniPlayer([this] { return miniPlayer; });
    world().setService<AlertPort>(toasts);
    world().setService<PlaylistDialogsPort>(toasts);
    world().setService<PageFactoryPort>(pages);
    world().setService<AlertTimerPort>(toasts);
    world().setService<CallerTunePromptPort>(pages);
  }

  MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

  void start() {
    app().initializeDelegate(false);
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
    service.clearRequests();
    // Every item that reaches the queue, however briefly (the stand-in media may fail and move on).
    queueWatch = world().notifications().addObserver(PlayerLogic::kQueueChange, nullptr,
                                                     [this](const platform::Notification&) {
                                                       for (const auto& id : queueIds()) everQueued.insert(id);
                                                     });
  }

  // The full player on screen: presented over the Home navigation controller.
  void openPlayer() {
    app().getHomeNavigationController()->present(app().getPlayerVC(), false);
    world().runUntilIdle();
    ASSERT_TRUE(app().playerOpen);
  }

  // Dispatches the link with a new manager and waits until its request has been answered.
  bool dispatch(const std::string& url) {
    const bool taken = DeeplinkManager::create()->handleDeepLinkUrl(url);
    EXPECT_TRUE(settle());
    world().advance(std::chrono::seconds(1));
    world().runUntilIdle();
    return taken;
  }

  // The token requests answered so far.
  std::vector<localservice::RecordedRequest> tokenRequests() const { return service.requestsFor(kDecodeTokenMethod); }

  // The station requests answered so far ("webradio.*"), in order.
  std::vector<localservice::RecordedRequest> stationRequests() const {
    std::vector<localservice::RecordedRequest> out;
    for (const auto& request : service.requests()) {
      if (request.apiMethod.rfind("webradio.", 0) == 0) out.push_back(request);
    }
    return out;
  }
  // The ids of the queue, in play order.
  static std::vector<std::string> queueIds() {
    std::vector<std::string> out;
    for (const auto& item : PlayerLogic::singleton().playerQueue()) out.push_back(item->value("id", ""));
    return out;
  }

  // The screens of the Home navigation stack above its root.
  std::vector<platform::ViewControllerPtr> pushed() {
    const auto& stack = app().getHomeNavigationController()->viewControllers();
    return {stack.begin() + 1, stack.end()};
  }

  std::set<std::string> everQueued;
  platform::NotificationCenter::Token queueWatch;
  std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
  std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
  std::shared_ptr<RecordingMiniPlayer> miniPlayer = std::make_shared<RecordingMiniPlayer>();
};

}  // namespace melvo::test
