#pragma once
// The state side of the application state (`AppData`): start-up, the reachability handling
// that starts the launch fetch, the offline modes with their notifications, and the network
// facts that request parameters and page sizes depend on (`NetworkStatus`, the cellular
// generation, the carrier name and country).
//
// `AppData` (service/app_data.h) keeps the state fields the rest of the system reads
// (explicitOfflineMode, implicitOfflineMode, reachabilityReady, dataReady, vekUserAvailable);
// this object drives them and holds the rest (timers, launchStarted, offlineViewsSet, the last
// reachability status handled). One instance per World: AppDataState::getSingleton().
// Everything here runs on the main thread, except the class operations reading the network
// facts, which any thread may call.
//
// Neighbours above the service layer are reached through the ports of service/app_data_ports.h;
// the launch configuration and the data holder of this layer are called directly. The first
// reachability report starts the launch fetch.
#include <memory>
#include <optional>
#include <string>

#include "platform/net/telephony.h"
#include "platform/runtime/notification_center.h"

namespace melvo {

namespace platform {
class World;
class Timer;
}  // namespace platform

class AppData;

// The network as the transport reports it.
enum NetworkStatus : int {
  NetworkStatusUnknown = -1,
  NotReachable = 0,
  ReachableViaWWAN = 1,
  ReachableViaWiFi = 2,
};

// Posted when the status becomes Wi-Fi or cellular; object: the AppData, userInfo
// {"NetworkReachability": "NetworkReachabiltyWIFI" | "NetworkReachabiltyWWAN"}.
inline constexpr const char* kNetworkReachabilityNotification = "com.melvo.networkreachability.notification";
inline constexpr const char* kNetworkReachabilityKey = "NetworkReachability";
inline constexpr const char* kNetworkReachabilityWiFi = "NetworkReachabiltyWIFI";
inline constexpr const char* kNetworkReachabilityWWAN = "NetworkReachabiltyWWAN";
// No object, no user info.
inline constexpr const char* kAppDataOfflineNotification = "com.melvo.appdata.offline";
inline constexpr const char* kAppDataOnlineNotification = "com.melvo.appdata.online";
// Observed: the carrier record was stored or refreshed.
inline constexpr const char* kVekUserChangedNotification = "com.vekmelvo.vekUserChanged";

class AppDataState {
 public:
  static constexpr const char* kIsInOfflineModeKey = "isInOfflineMode";
  static constexpr const char* kOfflineModeOn = "yes";
  static constexpr const char* kOfflineModeOff = "no";
  static constexpr double kOfflineTimerInterval = 5.0;
  static constexpr const char* kConnectionNotAvailable = "Connection not available.";
  static constexpr const char* kGoOnlineTitle = "We Need To Go Online";
  static constexpr const char* kGoOnlineSubtitle =
      "To finish your update, we need a connection. Moving to online mode. You can go right back offline once we "
      "refresh!";
  static constexpr const char* kWentOfflineEvent = "iphone:went_offline:::;";

  explicit AppDataState(platform::World& world);
  ~AppDataState();
  AppDataState(const AppDataState&) = delete;
  AppDataState& operator=(const AppDataState&) = delete;

  static AppDataState& getSingleton();

  // ---- start-up and reachability
  // Resets the state, creates the neighbours' singletons, loads the flags, hands the carrier
  // name to the application object and starts observing the carrier user. Once, before
  // monitorReachability().
  void explicitInit();
  // Starts the transport's monitor and installs the listener (processReachability(status, false)).
  void monitorReachability();
  // Handles one reachability report (-1, 0, 1 or 2).
  void processReachability(int status, bool forceHandle);
  // The first-ready check, run when reachabilityReady turns true.
  void observeValueForKeyPath();
  // dataReady := false, then the launch fetch and the browse fetch.
  void fetchInitData();
  // vekUserAvailable := the carrier user's availability.
  void vekUserChanged();
  void monitorCanUseCellularData();
  void setIpadContainerLoaded() { isIpadContainerLoaded_ = true; }

  // ---- network facts (any thread)
  static int getNetworkStatus();
  static bool isConnected();
  bool canMakeNetworkRequest() const { return isConnected(); }
  // "2G", "3G", "CDMA", "LTE" on cellular; "" otherwise.
  static std::string getCurrentNetworkType();
  // Status 1: getCurrentNetworkType(); 2: "WIFI"; otherwise "".
  static std::string getCurrentNetworkString();
  static std::string getCarrierNameForNetwork();
  static std::string getCountryCode();
  // The display name of the country code in the current locale; nothing when there is none.
  static std::optional<std::string> getCountryName();
  // The generation text of a radio access technology ("" for others and 5G).
  static std::string generationFor(platform::RadioAccessTechnology technology);

  // ---- offline modes
  bool isInOfflineMode() const;
  bool isHardOfflineMode() const;
  bool isSoftOfflineMode() const;
  void setHardOffline();
  void unsetHardOffline();
  void setImplicitOffline();
  void setImplicitOfflineImmediate();
  void unsetImplicitOffline();
  void offlineTimerExpiry();
  void onlineTimerExpiry();
  void stopOfflineTimerExpiry();
  void stopOnlineTimerExpiry();
  void goOfflineModal();
  void goOfflineDirect();
  void initOfflineMode();
  void goOnline();
  void goOnlineModal() { goOnline(); }
  void updateTabsForOffline(bool) {}

  // ---- state
  bool launchStarted() const { return launchStarted_; }
  bool offlineViewsSet() const { return offlineViewsSet_; }
  bool isOfflineTimerRunning() const { return isOfflineTimerRunning_; }
  bool isOnlineTimerRunning() const { return isOnlineTimerRunning_; }
  bool isIpadContainerLoaded() const { return isIpadContainerLoaded_; }
  // The last reachability status handled (-1 before the first).
  int lastReachabilityStatus() const { return lastStatus_; }

 private:
  AppData& appData() const;

  platform::World& world_;
  bool launchStarted_ = false;
  bool offlineViewsSet_ = false;
  bool isOfflineTimerRunning_ = false;
  bool isOnlineTimerRunning_ = false;
  bool isIpadContainerLoaded_ = false;
  int lastStatus_ = NetworkStatusUnknown;
  std::shared_ptr<platform::Timer> offlineTimer_;
  std::shared_ptr<platform::Timer> onlineTimer_;
  platform::NotificationCenter::Token vekUserObserver_;
};

}  // namespace melvo
