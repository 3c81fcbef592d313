#pragma once
// The library against the local service: a signed-in user, recording stand-ins for the layers
// above the library (toasts and alerts, dialogs, social actions, the screens, the event entry)
// and a wait that lets every request, reply queue and library write finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "foundation_ui/current_vc.h"
#include "library/library_install.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "library/my_library_sync_manager.h"
#include "library/playlist_update_manager.h"
#include "library/user_playlist_manager.h"
#include "library_fixture.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "playback/radio_ports.h"
#include "platform/net/reachability.h"
#include "platform/ui/navigation_controller.h"
#include "platform/runtime/notification_center.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/event_tracking_port.h"
#include "service/user_data.h"

namespace melvo::test {

namespace pf = platform;

// Toasts ("toast:<type>:<text>"), action alerts ("alert:<type>:<title>|<subtitle>"), simple
// dialogs ("dialog:<title>|<message>"), alert timers ("timer:<seconds>") and dismissals, in order.
struct RecordingAlerts : AlertPort, PlaylistDialogsPort, AlertTimerPort {
  std::vector<std::string> shown;
  std::vector<LibraryModal> modals;
  void simpleAlert(const std::string& text, int type) override {
    shown.push_back("toast:" + std::to_string(type) + ":" + text);
  }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value&, int type) override {
    shown.push_back("alert:" + std::to_string(type) + ":" + title + "|" + subtitle);
  }
  void showRestrictedDatatModal() override {}
  void presentModal(const LibraryModal& modal) override {
    modals.push_back(modal);
    if (modal.didAppear) modal.didAppear();
  }
  void showSimpleAlert(const std::string& title, const std::string& message) override {
    shown.push_back("dialog:" + title + "|" + message);
  }
  void setTimer(double seconds) override {
    char text[32];
    std::snprintf(text, sizeof text, "timer:%.1f", seconds);
    shown.push_back(text);
  }
  void dismissAlert() override { shown.push_back("dismiss"); }

  // Taps the button of the last dialog with the text in its field.
  void tap(const std::string& title, const std::string& fieldText = "") {
    ASSERT_FALSE(modals.empty());
    for (const auto& action : modals.back().actions) {
      if (action.title == title) {
        action.completion(fieldText);
        return;
      }
    }
    FAIL() << "no button " << title;
  }
  bool has(const std::string& entry) const { return std::find(shown.begin(), shown.end(), entry) != shown.end(); }
};

struct RecordingSocial : SocialActionsPort, LibraryScreensPort, EventTrackingPort {
  std::vector<std::string> calls;  // "follow:<type>:<id>" / "unfollow:<type>:<id>"
  Value showPage;                  // the show page on top (null: none)
  std::vector<pf::ViewControllerPtr> playlistPages;
  std::vector<std::string> events;  // "event|detail"
  void follow(const std::string& type, const std::string& id) override { calls.push_back("follow:" + type + ":" + id); }
  void unfollow(const std::string& type, const std::string& id) override {
    calls.push_back("unfollow:" + type + ":" + id);
  }
  Value currentShowPageData() override { return showPage; }
  bool isPlaylistPage(const pf::ViewControllerPtr& screen) override {
    return std::find(playlistPages.begin(), playlistPages.end(), screen) != playlistPages.end();
  }
  void trackPageView(const std::string& event, const std::optional<std::string>& detail) override {
    events.push_back(event + "|" + detail.value_or(""));
  }
};

// A tab whose navigation stack is the current screen.
struct OneTabApp : AppDelegatePort {
  OneTabApp() { nav->setViewControllers({root}, false); }
  pf::ViewControllerPtr root = pf::ViewController::create();
  std::shared_ptr<pf::NavigationController> nav = std::make_shared<pf::NavigationController>();
  pf::ViewControllerPtr getCurrentNC() override { return nav; }
  pf::ViewControllerPtr getPlayerVC() override { return nullptr; }
  bool playerOpen() override { return false; }
  long getCurrentTab() override { return 0; }
  void setCurrentTab(long) override {}
  pf::ViewControllerPtr getRootNC(long) override { return nav; }
  pf::ViewControllerPtr getHomeViewController() override { return nullptr; }
  pf::ViewControllerPtr getSearchViewController() override { return nullptr; }
  pf::ViewControllerPtr getLibraryViewController() override { return nullptr; }
  pf::ViewControllerPtr getBrowseViewController() override { return nullptr; }
};

// Ids of the sample catalogue.
inline constexpr const char* kSong1 = "Qk7Lm2Zx";  // album 2260001, artist 4510001
inline constexpr const char* kSong2 = "Hb4Wn8Ry";  // album 2260001
inline constexpr const char* kVideo1 = "Vd8Nq3Rt";
inline constexpr const char* kAlbum1 = "2260001";
inline constexpr const char* kShow1 = "7710001";
inline constexpr const char* kEpisode1 = "Ep1aQw7Z";
inline constexpr const char* kEpisode2 = "Ep2bRx4Y";
inline constexpr const char* kCataloguePlaylist = "9100001";
inline constexpr const char* kUser = "u1";

class LibraryServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    service.setState("signed_in", kUser);
    wire();
  }

  void wire() {
    ApiHosts::setApiServerHostName(service.baseUrl());
    pf::Reachability::shared().setStatus(pf::ReachabilityStatus::WiFi);
    pf::Reachability::shared().startMonitoring();
    world().setService<AlertPort>(alerts);
    world().setService<PlaylistDialogsPort>(alerts);
    world().setService<AlertTimerPort>(alerts);
    world().setService<SocialActionsPort>(social);
    world().setService<LibraryScreensPort>(social);
    world().setService<EventTrackingPort>(social);
    world().setService<AppDelegatePort>(app);
    installContent(world());
    installLibrary(world());
    UserData::singleton().setLoggedIn(true);
    world().notifications().startRecording();
    world().runUntilIdle();
  }

  // A new World on the same sandbox and the same service: the app started again.
  void restart() {
    tw->restart();
    wire();
  }

  test::DrivenWorld& world() { return tw->world(); }
  MyLibraryManager& library() { return MyLibraryManager::sharedManager(); }
  MyLibrarySyncManager& sync() { return MyLibrarySyncManager::sharedManager(); }
  UserPlaylistManager& playlists() { return UserPlaylistManager::getSingleton(); }

  // Lets every request finish, with the replies' queues, library writes and main-loop work they
  // start in turn.
  bool settle() {
    for (int round = 0; round < 50; ++round) {
      if (!world().runUntil([] { return pf::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(10))) {
        return false;
      }
      sync().flush();
      library().flush();
      PlaylistUpdateManager::sharedManager().flush();
      if (world().runUntilIdle() == 0 && pf::HttpClient::shared().activeCount() == 0) return true;
    }
    return false;
  }

  // The catalogue's record of an id.
  Value record(const std::string& id) {
    const Value* found = service.catalogue().find(id);
    return found != nullptr ? *found : Value();
  }
  Value records(std::initializer_list<const char*> ids) {
    Value out = Value::array();
    for (const char* id : ids) out.push_back(record(id));
    return out;
  }

  // The service's library list of a kind for the user.
  Value serviceList(const std::string& kind) {
    Value state = service.stateSnapshot();
    const Value* lib = Util::get(Util::get(Util::get(state, "libraries"), kUser), kind);
    return lib != nullptr ? *lib : Value::array();
  }

  // Posts of a notification name delivered so far (the main loop is drained first).
  std::vector<Value> posts(const std::string& name) {
    world().runUntilIdle();
    std::vector<Value> out;
    for (const auto& n : world().notifications().recorded()) {
      if (n.name == name) out.push_back(n.userInfo);
    }
    return out;
  }

  // The parameter of the last recorded request of a method.
  std::string lastParam(const std::string& method, const std::string& name) {
    auto requests = service.requestsFor(method);
    if (requests.empty()) return "<no request>";
    return requests.back().param(name).value_or("<absent>");
  }

  static std::vector<std::string> idsOf(const Value& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.is_string() ? item.get<std::string>() : item.value("id", ""));
    std::sort(out.begin(), out.end());
    return out;
  }

  localservice::LocalService service;
  std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  std::shared_ptr<OneTabApp> app = std::make_shared<OneTabApp>();
  // Destroyed before the service: the World's HTTP client lets go of its connections first.
  std::unique_ptr<TestWorld> tw = std::make_unique<TestWorld>();
};

}  // namespace melvo::test
