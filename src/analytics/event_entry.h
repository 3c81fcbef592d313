#pragma once
// The door through which every analytics event passes: `Util::trackPageView(event, detail)`
// adds who the user is and how the device is connected, keeps the analytics session alive,
// stores the event and, at most every two hours, starts the data-usage report.
//
// Callable from any thread: work arriving off the main thread is handed to the main loop, so
// the session times, the user state and the connection state are only ever read there.
// Nothing is reported to the caller and nothing throws.
//
// installAnalytics registers this entry as the service layer's EventTrackingPort.
#include <optional>
#include <string>

namespace melvo {

namespace Util {
inline constexpr const char* kLoggedIn = "logged In";
inline constexpr const char* kLoggedOut = "logged Out";
inline constexpr const char* kPlanFree = "free";
inline constexpr const char* kOnline = "Online";
inline constexpr const char* kSoftOffline = "Soft_Offline";
inline constexpr const char* kHardOffline = "Hard_Offline";
inline constexpr double kSessionTimeout = 1800.0;
inline constexpr double kDataUsageInterval = 7200.0;

void trackPageView(const std::string& event, const std::optional<std::string>& songId);
// The same, taking over a detail made for the event (an entity's detail runs to a few hundred
// bytes: it is moved on into the stored row, not copied).
void trackPageView(const std::string& event, std::optional<std::string>&& songId);
// The second half of trackPageView: session check, store, data-usage check (main thread).
void logStat(std::string event, std::string songId, std::string loginmode, std::string promode,
             std::string connectionState);
}  // namespace Util

namespace analytics {
// "logged In" / "logged Out" as the signed-in user (`UserData`) says.
std::string getUsersLoggedInState();
// "Hard_Offline", "Soft_Offline" or "Online" as the application state says.
std::string getUsersConnectionState();
}  // namespace analytics

}  // namespace melvo
