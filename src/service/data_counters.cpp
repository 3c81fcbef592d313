/*
 * Counts the app's network use and estimates download speed, as two independent halves that share
 * the user defaults for persistence. In the first, callers report byte counts that add to kilobyte
 * totals while the network is cellular, and resetData zeroes them and restarts the report
 * interval. In the second, internetChanged must first report a cellular or WiFi status; each
 * addSampling call then turns the growth of that interface's received bytes into a rate and folds
 * it into a running geometric mean. A change of network discards that mean and its baseline.
 */
#include "service/data_counters.h"

#include <cmath>

#include "platform/device/interface_counters.h"
#include "platform/net/reachability.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"

namespace melvo {

namespace {
// The network status the request layer works under.
int networkStatus() { return static_cast<int>(platform::Reachability::shared().status()); }
}  // namespace

// The user defaults are looked up once here; afterwards no lock of ours is held while they, the
// World or anything else is called (each operation copies what it stores out of its lock).
DataCounters::DataCounters(platform::World& world)
    : world_(world), defaults_(world.service<platform::UserDefaultsSuites>().standard()) {
  // Just the wall part is restored; a stored time equal to the default WallTime counts as no
  // earlier report, and the interval then starts now.
  lastEventPost_.wall = platform::WallTime::at(defaults_.number(kDataPostTimeKey));
  if (lastEventPost_.wall == platform::WallTime()) lastEventPost_ = world.clock().stamp();
  getStoredData();
}

DataCounters& DataCounters::sharedManager() { return platform::World::current().service<DataCounters>(); }

void DataCounters::getStoredData() {
  const double sent = defaults_.number(kApiDataSentKey);
  const double received = defaults_.number(kApiDataReceivedKey);
  const double streamed = defaults_.number(kStreamingDataReceivedKey);
  std::lock_guard<std::mutex> l(totalsMutex_);
  apiDataSent_ = sent;
  apiDataReceived_ = received;
  streamingDataReceived_ = streamed;
}

// Adds to a total rather than replacing it, whichever setter calls. The total is in units of 1000
// bytes and keeps its fraction in memory, while the stored copy is truncated: 1500 bytes on a
// fresh total give 1.5 and store 1, and 500 more give 2.0 and store 2.
void DataCounters::addTotal(double& total, const char* key, double bytes) {
  if (networkStatus() != kStatusCellular || bytes == 0) return;
  std::int64_t stored;
  {
    std::lock_guard<std::mutex> l(totalsMutex_);
    total += bytes / 1000.0;
    stored = static_cast<std::int64_t>(std::trunc(total));
  }
  defaults_.set(key, stored);
}

void DataCounters::setApiDataSent(double bytes) { addTotal(apiDataSent_, kApiDataSentKey, bytes); }
void DataCounters::setApiDataReceived(double bytes) { addTotal(apiDataReceived_, kApiDataReceivedKey, bytes); }
void DataCounters::setStreamingData(double bytes) {
  addTotal(streamingDataReceived_, kStreamingDataReceivedKey, bytes);
}

double DataCounters::getApiDataSent() const {
  std::lock_guard<std::mutex> l(totalsMutex_);
  return apiDataSent_;
}
double DataCounters::getApiDataReceived() const {
  std::lock_guard<std::mutex> l(totalsMutex_);
  return apiDataReceived_;
}
double DataCounters::getStreamingData() const {
  std::lock_guard<std::mutex> l(totalsMutex_);
  return streamingDataReceived_;
}

void DataCounters::resetData() {
  const platform::ClockStamp now = world_.clock().stamp();
  {
    std::lock_guard<std::mutex> l(totalsMutex_);
    apiDataSent_ = apiDataReceived_ = streamingDataReceived_ = 0;
    lastEventPost_ = now;
  }
  defaults_.set(kApiDataSentKey, 0);
  defaults_.set(kApiDataReceivedKey, 0);
  defaults_.set(kStreamingDataReceivedKey, 0);
  defaults_.set(kDataPostTimeKey, now.wall.seconds());
}

double DataCounters::last_event_post_time() const {
  std::lock_guard<std::mutex> l(totalsMutex_);
  return lastEventPost_.wall.seconds();
}

void DataCounters::setLast_event_post_time(double seconds) {
  const platform::MonotonicTime monotonic = world_.clock().monotonicTime();
  std::lock_guard<std::mutex> l(totalsMutex_);
  lastEventPost_ = {platform::WallTime::at(seconds), monotonic};
}

double DataCounters::secondsSinceLastEventPost(double now) const {
  platform::ClockStamp last;
  {
    std::lock_guard<std::mutex> l(totalsMutex_);
    last = lastEventPost_;
  }
  return world_.clock().timeSince(last, platform::WallTime::at(now)).inSeconds();
}

// Sums are per kind of interface, so several interfaces of one kind count together. When the list
// can't be had, all four members are still present, as zeros.
Value DataCounters::getDataCounters() {
  std::uint32_t wifiSent = 0, wifiReceived = 0, wwanSent = 0, wwanReceived = 0;
  auto& interfaces = platform::World::current().service<platform::InterfaceCounters>();
  if (auto list = interfaces.list()) {
    for (const auto& e : *list) {
      if (!e.linkLayer || !e.hasStats) continue;
      switch (interfaces.kindOf(e.name)) {
        case platform::InterfaceKind::WiFi:
          wifiSent += e.outBytes;
          wifiReceived += e.inBytes;
          break;
        case platform::InterfaceKind::Cellular:
          wwanSent += e.outBytes;
          wwanReceived += e.inBytes;
          break;
        case platform::InterfaceKind::Other:
          break;
      }
    }
  }
  return Value{{kWiFiSent, wifiSent}, {kWiFiReceived, wifiReceived}, {kWWANSent, wwanSent}, {kWWANReceived, wwanReceived}};
}

void DataCounters::addSampling() {
  auto& s = sharedManager();
  const Value counters = getDataCounters();
  if (!counters.is_object() || counters.empty()) return;
  // The rate is bytes over monotonic time: a wall clock set back or forward between two readings
  // would make it negative or tiny.
  const platform::MonotonicTime now = s.world_.clock().monotonicTime();
  std::optional<double> estimate;
  {
    std::lock_guard<std::mutex> l(s.estimateMutex_);
    // The status comes from internetChanged, not from a fresh reachability query; before its first
    // call it is -1 and nothing is sampled.
    if (s.previousStatus_ != kStatusCellular && s.previousStatus_ != kStatusWiFi) return;
    // On cellular the cellular interfaces carry the traffic being measured.
    const char* key = s.previousStatus_ == kStatusWiFi ? kWiFiReceived : kWWANReceived;
    const auto bytes = counters.value(key, std::uint32_t{0});
    // The first reading after a start or reset just sets the baseline, since a rate needs two
    // readings.
    if (s.previousBytes_ == -1 || !s.lastReadingTime_) {
      s.previousBytes_ = bytes;
      s.lastReadingTime_ = now;
      return;
    }
    const double ms = (now - *s.lastReadingTime_).inSeconds() * 1000.0;
    // Two readings at the same instant would divide by zero; the baseline stays for the next call.
    if (ms == 0) return;
    // The counters are 32-bit and wrap: the difference is taken modulo 2^32.
    const std::uint32_t delta = bytes - static_cast<std::uint32_t>(s.previousBytes_);
    // Bytes per millisecond times 8 is kilobits per second: 250000 bytes in 1000 ms give 2000.
    const double rate = static_cast<double>(delta) / ms * 8.0;
    // Leaving the baseline unmoved lets bytes and time build up, so the next call measures over
    // the longer span.
    if (rate < kMinimumRate) return;
    estimate = s.addMeasurementLocked(rate);
    s.previousBytes_ = bytes;
    s.lastReadingTime_ = now;
  }
  if (estimate) s.defaults_.set(kMeasuredBitrateKey, *estimate);
}

// Averages logarithms, so a rate twice as high and one half as high pull equally. The old estimate
// weighs nothing at first, then 1/4, 1/3, and 1/2 from the fourth rate on. With an estimate of 100
// and a new rate of 400, the second measurement gives about 283, while a later one at equal
// weights gives 200.
std::optional<double> DataCounters::addMeasurementLocked(double x) {
  // A rate that is not a positive number cannot be averaged geometrically; it is dropped.
  if (!(x > 0) || !std::isfinite(x)) return std::nullopt;
  cutOver_ = true;
  const int n = count_;
  const double m = estimate_;
  if (n > 2) {
    estimate_ = std::exp(0.5 * std::log(m) + 0.5 * std::log(x));
  } else if (n >= 1) {
    const double w = 0.5 * n / (n + 1.0);
    estimate_ = std::exp(w * std::log(m) + (1 - w) * std::log(x));
  } else {
    estimate_ = x;
  }
  ++count_;
  return estimate_;
}

// Feeds a rate measured elsewhere into the same mean; kMinimumRate isn't applied and the sampling
// baseline doesn't move.
void DataCounters::addMeasurement(double x) {
  auto& s = sharedManager();
  std::optional<double> estimate;
  {
    std::lock_guard<std::mutex> l(s.estimateMutex_);
    estimate = s.addMeasurementLocked(x);
  }
  if (estimate) s.defaults_.set(kMeasuredBitrateKey, *estimate);
}

// Setting previousBytes_ to -1 is enough to force a new baseline, so lastReadingTime_ can stay.
// cutOver_ survives a reset.
void DataCounters::resetLocked() {
  count_ = 0;
  estimate_ = -1;
  previousBytes_ = -1;
}

void DataCounters::reset() {
  auto& s = sharedManager();
  {
    std::lock_guard<std::mutex> l(s.estimateMutex_);
    s.resetLocked();
  }
  s.defaults_.remove(kMeasuredBitrateKey);
}

void DataCounters::internetChanged(int status) {
  auto& s = sharedManager();
  bool wasReset = false;
  {
    std::lock_guard<std::mutex> l(s.estimateMutex_);
    // The first status and a repeated one keep the estimate. A real change must drop the baseline,
    // because WiFi and cellular bytes are separate counters whose difference means nothing.
    if (s.previousStatus_ != -1 && s.previousStatus_ != status) {
      s.resetLocked();
      wasReset = true;
    }
    s.previousStatus_ = status;
  }
  if (wasReset) s.defaults_.remove(kMeasuredBitrateKey);
}

// Returns -1 until a rate has been accepted since the start or the last reset.
double DataCounters::getAverageBitRate() {
  auto& s = sharedManager();
  std::lock_guard<std::mutex> l(s.estimateMutex_);
  return s.estimate_;
}

void DataCounters::calcCutOver() {
  auto& s = sharedManager();
  std::lock_guard<std::mutex> l(s.estimateMutex_);
  s.cutOver_ = true;
}

int DataCounters::measurementCount() {
  auto& s = sharedManager();
  std::lock_guard<std::mutex> l(s.estimateMutex_);
  return s.count_;
}

bool DataCounters::cutOver() {
  auto& s = sharedManager();
  std::lock_guard<std::mutex> l(s.estimateMutex_);
  return s.cutOver_;
}

}  // namespace melvo
