/*
 * Sends three reports that stand beside the normal event flow. The usage report turns the traffic
 * counters into one tracking event and then clears them; the referrer ping is fired without
 * waiting. The ad-network ping makes its asynchronous request synchronous with a semaphore, and
 * leaves a file behind on success so that later calls return early.
 */
#include "analytics/data_usage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "analytics/melvo_analytics.h"
#include "analytics/tracking_dict.h"
#include "foundation/string_encode.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/data_counters.h"
#include "service/device_identifier.h"

namespace melvo {

namespace {
// Fixed notation with six decimals: 1.5 becomes "1.500000". Output that would not fit is cut at 63
// characters.
std::string sixDecimals(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", value);
  return buf;
}

// The host part of "host[:port]" (brackets of an IPv6 literal removed).
std::string hostOnly(const std::string& hostAndPort) {
  // "[::1]:8080" gives "::1": the closing bracket is at 4, so three characters are taken from
  // index 1. Without a closing bracket the text is returned unchanged.
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    auto close = hostAndPort.find(']');
    return close == std::string::npos ? hostAndPort : hostAndPort.substr(1, close - 1);
  }
  auto colon = hostAndPort.find(':');
  return colon == std::string::npos ? hostAndPort : hostAndPort.substr(0, colon);
}
}  // namespace

void analytics::runDataUsageReport() {
  DataCounters& counters = DataCounters::sharedManager();
  Value dict = Value::object();
  dict[kTxMobileKey] = sixDecimals(counters.getApiDataSent());
  // Streaming traffic counts as received, so it is added here and not to the sent total.
  dict[kRxMobileKey] = sixDecimals(counters.getApiDataReceived() + counters.getStreamingData());
  Util_n::trackPageView(kDataUsageEvent, &dict);
  counters.resetData();
}

void Util::registerFBDeferredDeeplinkToMelvoCloud(const std::string& openingUrl) {
  // The referrer goes into the query: the GET road sends the URL as built.
  std::string url = MelvoAnalytics::eventsServerBase() + kReferrerPingPath +
                    StringEncode::encodeURLString(AppData::getAppVersion()) + "&" + kReferrerPingParameter + "=" +
                    StringEncode::encodeURLString(openingUrl);
  // Both callbacks are empty, so a failed ping is neither reported nor retried from here.
  API::GETURL(url, nullptr, true, false, [](const Value&) {}, [](const OptionalError&) {});
}

void Util::reportAppOpenToAdMob() {
  namespace fs = std::filesystem;
  platform::World& world = platform::World::current();
  const fs::path marker = world.service<platform::Sandbox>().documents() / kAdMobMarkerFile;
  std::error_code ec;
  // With an error code, exists does not throw; a marker that cannot be examined counts as missing
  // and the ping goes ahead.
  if (fs::exists(marker, ec)) return;

  auto& config = platform::Configuration::current();
  const std::string host = config.string(kAdNetworkHostSetting);
  if (host.empty()) return;  // no conversion service configured for this deployment
  const std::string appId = config.string(kStoreAppIdSetting);
  // Plain http only where the client accepts it (a loopback stand-in); https everywhere else.
  const std::string scheme = platform::HttpClient::isLoopbackHost(hostOnly(host)) ? "http://" : "https://";
  const std::string isu = DeviceIDManager::getSingleton().hashedISU();
  std::string path = "/f0?isu=" + StringEncode::encodeURLString(isu) +
                     "&md5=1&app_id=" + StringEncode::encodeURLString(appId);

  platform::HttpRequest request;
  request.url = scheme + host + path;
  // The completion gets its own queue because the calling thread blocks below and could not run
  // it.
  auto queue = platform::DispatchQueue::serial("com.melvo.analytics.admob");
  request.queue = queue;
  // Shared with the completion, which may still be inside signal() when the waiting thread wakes
  // and returns.
  auto done = std::make_shared<platform::Semaphore>(0);
  auto good = std::make_shared<bool>(false);
  world.service<platform::HttpClient>().start(std::move(request), [done, good](platform::HttpResponse response) {
    *good = response.ok() && response.status == 200 && !response.body.empty();
    done->signal();
  });
  // No time limit is set here: the wait lasts until the completion signals, after success or
  // failure. The result is written before the signal and read after the wait.
  done->wait();
  // Just the file's existence matters, so it is empty. A failed ping writes none, and the next
  // call tries again.
  if (*good) platform::storage::writeFileAtomically(marker, "");
}

}  // namespace melvo
