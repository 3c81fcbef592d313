#pragma once
// `MelvoDefaultConfig`, the launch configuration: at every start it asks the service for the
// launch data ("app.getLaunchData": global configuration, flags, languages, user state, top
// searches and the first home page), keeps the copy of the network type it arrived on, and
// applies it in a fixed order:
//
//   1. saved copy ("defaultconfig"/"currentDefaultConfig")     8. (carrier update on upgrade)
//   2. copy of the network type (Wi-Fi / cellular)              9. cookies copied to the host's
//   3-4. events server                                             app-group store
//   5. feature flags                                           10. fresh data of a signed-in
//   6. home data, user state, "fetchHomePageStatus" success        user: library sync, ...
//   7. experiments (nothing)                                   11. song format version
//                                                              13-14. appLaunched, refreshers
//
// Saved data (the previous run's copy, or offline) is applied the same way up to step 11.
//
// The home screen is told of every fetch through "fetchHomePageStatus": {"status":
// "fetching"} when a fetch starts, then "success" from the home parse, or "failure" on every
// path that leaves it waiting: a failed request, a reply that is not a non-empty dictionary
// or is the service's error envelope, a forced upgrade, no network, or a refresh answered
// from the copy in memory.
//
// A reply that arrives after the reply to a later launch request was applied is stale: it is
// dropped (a refresh's handler gets (false, nothing)).
//
// One instance per World: MelvoDefaultConfig::sharedDefaultConfig(). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/packed_list.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

namespace platform {
class World;
}

class MelvoDefaultConfig {
 public:
  static constexpr const char* kLaunchMethod = "app.getLaunchData";
  static constexpr const char* kFirstTimeLaunchKey = "firsttimelaunch";
  static constexpr const char* kMeasuredBitrateKey = "meas_bitrate";
  static constexpr const char* kFetchFreshParam = "fetch_fresh";
  static constexpr const char* kPowerupParam = "powerup";
  static constexpr const char* kPageParam = "p";
  static constexpr const char* kPageSizeParam = "n";
  static constexpr const char* kRequestedEvent = "iphone:get_launch_data:requested;";
  static constexpr const char* kReceivedEvent = "iphone:get_launch_data:received;";
  static constexpr const char* kFailedEvent = "iphone:get_launch_data:failed;";
  static constexpr const char* kInitSyncEvent = "iphone:my_music:init_sync::;";
  static constexpr const char* kInitSyncDetail = "type:start";
  static constexpr const char* kFetchLaunchKey = "fetch_launch";

  // (success, reply): the reply is nothing on failure.
  using Handler = std::function<void(bool success, const Value* reply)>;

  explicit MelvoDefaultConfig(platform::World& world);
  static MelvoDefaultConfig& sharedDefaultConfig();
  // The copies held that are `value` hold `held` instead (the same data, its long lists packed:
  // DataManager).
  void holdAs(const std::shared_ptr<const Value>& value, const std::shared_ptr<const Value>& held);

  // The launch fetch of a start (first-launch parameters, events, upgrade check).
  void refreshAsyncDefaultConfigAtAppLaunch();
  // Applies fresh launch data, then asks the event store to drop an overflowed database.
  void successAsyncDefaultConfigAtAppLaunch(const Value& data);
  // The full apply step; `fromLocalData` for saved data.
  void successAsyncDefaultConfigAtAppLaunch(const Value& data, bool fromLocalData);
  // The same for a reply made by DataManager::share: kept, saved and shown as that one value.
  void successAsyncDefaultConfigAtAppLaunch(std::shared_ptr<const Value> data, bool fromLocalData);
  // A later refresh. Without `force` a copy of the current network type in memory answers
  // instead of a request.
  void refreshAsyncDefaultConfig(bool force, Handler handler);
  void refreshAsyncDefaultConfig(bool force) { refreshAsyncDefaultConfig(force, nullptr); }
  // The short apply step of refreshes and of the offline start.
  void successAsyncDefaultConfig(const Value& data, bool fromLocalData);
  void successAsyncDefaultConfig(std::shared_ptr<const Value> data, bool fromLocalData);
  // Applies the saved launch data as local data (offline).
  void loadOfflineConfig();
  // Reloads defaultConfig from the saved launch data and returns it.
  std::optional<Value> getCurrentDefaultConfig();
  bool defaultConfigPresent();

  void errorAsyncDefaultConfigAtAppLaunch(const OptionalError&) {}
  void errorAsyncDefaultConfig(const OptionalError&) {}
  void debugWithICookie() {}

  // The launch data in force and the last copies received on Wi-Fi and on cellular; nothing
  // until set.
  std::optional<Value> defaultConfig() const { return valueOf(defaultConfig_); }
  std::optional<Value> defaultConfigWIFI() const { return valueOf(defaultConfigWIFI_); }
  std::optional<Value> defaultConfigWWAN() const { return valueOf(defaultConfigWWAN_); }

  // The completion given to the (empty) carrier update of a signed-in user after an upgrade.
  void onRequiredVekUpdate(bool success, const Value* reply);

 private:
  // Keeps `data` as the copy of the current network type (and as the one in force).
  void keepCopyForNetwork(const std::shared_ptr<const Value>& data);
  // The library sync rule of a signed-in user; with the event for the launch apply.
  void syncLibrary(bool withEvent);
  // Starts the caller-tune and video refreshers whose stamps the global configuration has.
  void startRefreshers(const Value* globalConfig);
  // A reply the apply steps can use: a non-empty dictionary that is not an error envelope.
  static bool isUsableReply(const Value& reply);

  // Launch requests are numbered as they are sent. A reply is applied only when no reply to a
  // later request has been applied yet: a slow reply (say, the anonymous launch data asked for
  // by a logout) must not overwrite the state of a newer one (the login that followed it).
  // Nor is a reply applied that was asked for before the user signed in or out since
  // (`UserData::sessionChanges`): it tells the old session's state, and the sign-in or -out
  // has asked for launch data of its own.
  struct Ask {
    std::uint64_t request;
    std::uint64_t session;
  };
  std::uint64_t lastRequest_ = 0;
  std::uint64_t lastApplied_ = 0;
  Ask nextAsk();
  bool isCurrent(const Ask& ask) const;
  bool takeReply(const Ask& ask);

  platform::World& world_;
  // The copy in force is the copy of its network type itself, not a second copy of it (a
  // launch reply is a large tree); nullptr: none.
  using SharedConfig = std::shared_ptr<const Value>;
  // A copy handed out leaves whole (the copies held keep long lists packed, DataManager).
  static std::optional<Value> valueOf(const SharedConfig& config) {
    if (!config) return std::nullopt;
    Value copy = *config;
    packed_list::unpackMembers(copy);
    return copy;
  }
  // Sets the copy in force from saved launch data.
  void takeSaved(SharedConfig saved);
  SharedConfig defaultConfig_;
  SharedConfig defaultConfigWIFI_;
  SharedConfig defaultConfigWWAN_;
};

// "fetchHomePageStatus" with {"status": status} (object nil).
void postHomePageStatus(const char* status);

}  // namespace melvo
