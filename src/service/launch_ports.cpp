#include "service/launch_ports.h"

#include <memory>

#include "foundation/ciphers.h"
#include "foundation/user_names_port.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "service/app_data_ports.h"
#include "service/config_launch_data_port.h"
#include "service/data_manager.h"
#include "service/event_tracking_port.h"
#include "service/launch_config.h"
#include "service/user_cookies.h"
#include "service/vek_user_manager.h"

namespace melvo {

namespace {

template <class Port>
Port* port() {
  if (!platform::World::exists()) return nullptr;
  return platform::World::current().find<Port>();
}

constexpr const char* kVekEventKey = "vekEvent";

std::vector<std::string> stringsOf(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (Util::isNonEmptyString(v)) out.push_back(v.get<std::string>());
  }
  return out;
}

// ---- this layer's answers to the ports lower code and the application state call

class LaunchFetchAnswer final : public LaunchFetchPort {
 public:
  void createSingletons() override {
    MelvoDefaultConfig::sharedDefaultConfig();
    DataManager::sharedManager();
  }
  void refreshAsyncDefaultConfigAtAppLaunch() override {
    MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfigAtAppLaunch();
  }
  void refreshAsyncDefaultConfig(bool refresh) override {
    MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(refresh);
  }
  void fetchBrowsepageData() override { DataManager::sharedManager().fetchBrowsepageData(); }
  void loadOfflineConfig() override { MelvoDefaultConfig::sharedDefaultConfig().loadOfflineConfig(); }
  Value getSavedLaunchData() override { return DataManager::getSavedLaunchData().value_or(Value::object()); }
  Value getSavedHomeData() override { return DataManager::getSavedHomeData().value_or(Value::object()); }
  void parseHomeData(const Value& home, bool isLocal) override {
    DataManager::sharedManager().parseHomepageData(home, isLocal);
  }
};

class LaunchDataAnswer final : public ConfigLaunchDataPort {
 public:
  Value getLaunchData() override { return DataManager::sharedManager().getLaunchData(); }
  std::vector<std::string> getSupportedRadioLanguages() override {
    return stringsOf(DataManager::sharedManager().getSupportedRadioLanguages());
  }
  std::vector<std::string> getSupportedLanguages() override {
    return stringsOf(DataManager::sharedManager().getSupportedLanguages());
  }
  Value getTop15s() override { return DataManager::sharedManager().getTop15s(); }
};

class VekUserAnswer final : public VekUserPort {
 public:
  bool isVekUserAvailable() override { return VekUserManager::sharedManager().isVekUserAvailable(); }
};

class SignedInAnswer final : public LoginStatePort, public SignedInUserPort {
 public:
  bool loggedIn() override { return UserData::singleton().loggedIn(); }
  std::string getLoggedInUserName() override { return UserData::singleton().getLoggedInUserName(); }
};

template <class Port>
void registerIfAbsent(platform::World& world, std::shared_ptr<Port> answer) {
  if (world.find<Port>() == nullptr) world.setService<Port>(std::move(answer));
}

}  // namespace

void installSessionPorts(platform::World& world) {
  registerIfAbsent<LaunchFetchPort>(world, std::make_shared<LaunchFetchAnswer>());
  registerIfAbsent<ConfigLaunchDataPort>(world, std::make_shared<LaunchDataAnswer>());
  registerIfAbsent<VekUserPort>(world, std::make_shared<VekUserAnswer>());
  auto signedIn = std::make_shared<SignedInAnswer>();
  registerIfAbsent<LoginStatePort>(world, std::shared_ptr<LoginStatePort>(signedIn, signedIn.get()));
  registerIfAbsent<SignedInUserPort>(world, std::shared_ptr<SignedInUserPort>(signedIn, signedIn.get()));
}

namespace launch_ports {

void syncMyLibrary() {
  if (auto* p = port<LibrarySessionPort>()) p->syncMyLibrary();
}
int getPreviousSessionState() {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr ? p->getPreviousSessionState() : 0;
}
void setSyncState(int state) {
  if (auto* p = port<LibrarySessionPort>()) p->setSyncState(state);
}
void clearMyMusic() {
  if (auto* p = port<LibrarySessionPort>()) p->clearMyMusic();
}
void clearWholeMyLibraryImageCache() {
  if (auto* p = port<LibrarySessionPort>()) p->clearWholeMyLibraryImageCache();
}
Value getUserPlaylists() {
  auto* p = port<LibrarySessionPort>();
  Value v = p != nullptr ? p->getUserPlaylists() : Value::array();
  return v.is_array() ? v : Value::array();
}
std::vector<std::string> getStarredSongs() {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr ? p->getStarredSongs() : std::vector<std::string>();
}
void deletePlaylistFromDB(const Value& playlist) {
  if (auto* p = port<LibrarySessionPort>()) p->deletePlaylistFromDB(playlist);
}
bool isPlaylistFavorite(const Value& playlist) {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr && p->isPlaylistFavorite(playlist);
}
std::int64_t getNumberOfSongsForPlaylist(const Value& playlist) {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr ? p->getNumberOfSongsForPlaylist(playlist) : 0;
}

void checkIfVekTuneChanged(std::uint64_t serverStamp) {
  if (auto* p = port<VekTuneRefreshPort>()) p->checkIfVekTuneChanged(serverStamp);
}

void processPendingCallbacks() {
  if (auto* p = port<AppDelegatePort>()) p->processPendingCallbacks();
}
void prepareForWatchApp() {
  if (auto* p = port<AppDelegatePort>()) p->prepareForWatchApp();
}
void throwConnectionError(int code) {
  if (auto* p = port<AppDelegatePort>()) p->throwConnectionError(code);
}
void showHomeFirstTab() {
  if (auto* p = port<AppDelegatePort>()) p->showHomeFirstTab();
}

Value getRecentlyPlayedEntries() {
  auto* p = port<PlaybackSessionPort>();
  Value v = p != nullptr ? p->getRecentlyPlayedEntries() : Value::array();
  return v.is_array() ? v : Value::array();
}
void resetOnLogOut() {
  if (auto* p = port<PlaybackSessionPort>()) p->resetOnLogOut();
}

void trackPageView(const std::string& event, const Value* trackingDict) {
  if (event.empty()) return;
  if (auto* p = port<AnalyticsSessionPort>()) {
    p->trackPageView(event, trackingDict);
    return;
  }
  if (!Util::isNonEmptyDictionary(trackingDict)) {
    event_tracking::trackPageView(event);
    return;
  }
  Value detail = *trackingDict;
  detail.erase(kVekEventKey);
  const std::string text = Util::convertDictToString(detail);
  event_tracking::trackPageView(event, text.empty() ? std::nullopt : std::optional<std::string>(text));
}

void checkToRemoveDBOnDataOverflow() {
  if (auto* p = port<AnalyticsSessionPort>()) p->checkToRemoveDBOnDataOverflow();
}

}  // namespace launch_ports

}  // namespace melvo
