#pragma once
// Reports beside the event stream: the data-usage event (mobile data sent and received since
// the previous report, at most every 7200 s, started by the event entry), the install-referrer
// ping and the ad-network conversion ping. Nothing in the system calls the two pings; they are
// complete operations for an integration.
#include <string>
#include <string_view>

#include "platform/storage/configuration.h"

namespace melvo {

namespace analytics {
inline constexpr const char* kDataUsageEvent = "iphone:app_mobile_data_usage::;";
inline constexpr const char* kTxMobileKey = "tx_mobile";
inline constexpr const char* kRxMobileKey = "rx_mobile";

// Records the data-usage event from the counters and starts them afresh (any thread; the
// entry runs it on the background global queue).
void runDataUsageReport();
}  // namespace analytics

namespace Util {
inline constexpr const char* kReferrerPingPath = "/stats.php?ctx=iphoneapp&app_version=";
inline constexpr const char* kReferrerPingParameter = "referrer";
inline constexpr const char* kAdMobMarkerFile = "admob_app_open";
// Settings (platform::Configuration) of the deployment: the ad network's conversion host
// (host[:port]; empty: the ping is not sent) and the store application id.
inline constexpr std::string_view kAdNetworkHostSetting = platform::settings::adNetworkConversionHost;
inline constexpr std::string_view kStoreAppIdSetting = platform::settings::storeAppId;

// Tells the events server which link opened the application (GET with the service cookies;
// the answer is not read).
void registerFBDeferredDeeplinkToMelvoCloud(const std::string& openingUrl);
// Reports the first opening once to the ad network; blocks the calling thread (never the main
// thread's job) until the request ends. A marker file records a delivered ping.
void reportAppOpenToAdMob();
}  // namespace Util

}  // namespace melvo
