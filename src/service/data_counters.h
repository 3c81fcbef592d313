#pragma once
// Network use: three running totals of cellular traffic (API bytes sent, API bytes received,
// streaming bytes received) for the data-usage report, and the download bandwidth estimate
// smoothed from samples of the interfaces' received-byte counters.
//
// One instance per World (sharedManager()); the class operations work on it. The estimate,
// the measurement count and the sampling point are guarded by one lock, and the totals by a
// lock of their own (the request layer adds to them from its progress callbacks while the
// data-usage report resets them on a background queue). Neither lock is held while the user
// defaults or the World are called.
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/runtime/clock.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class UserDefaults;
}

class DataCounters {
 public:
  static constexpr const char* kApiDataSentKey = "sApiDataSent";
  static constexpr const char* kApiDataReceivedKey = "sApiDataReceived";
  static constexpr const char* kStreamingDataReceivedKey = "sStreamingDataReceived";
  static constexpr const char* kDataPostTimeKey = "data_post_time";
  static constexpr const char* kMeasuredBitrateKey = "meas_bitrate";
  static constexpr const char* kWiFiSent = "WiFiSent";
  static constexpr const char* kWiFiReceived = "WiFiReceived";
  static constexpr const char* kWWANSent = "WWANSent";
  static constexpr const char* kWWANReceived = "WWANReceived";
  static constexpr double kMinimumRate = 10.0;  // kbps; slower samples wait for more data

  // Network statuses as the reachability monitor reports them.
  static constexpr int kStatusNone = 0;
  static constexpr int kStatusCellular = 1;
  static constexpr int kStatusWiFi = 2;

  explicit DataCounters(platform::World& world);

  static DataCounters& sharedManager();

  void getStoredData();
  void setApiDataSent(double bytes);
  void setApiDataReceived(double bytes);
  void setStreamingData(double bytes);
  double getApiDataSent() const;
  double getApiDataReceived() const;
  double getStreamingData() const;
  void resetData();
  double last_event_post_time() const;
  // The data-usage report was posted now, at `seconds` of wall time.
  void setLast_event_post_time(double seconds);
  // Seconds from the last report to `now` (wall time): by the monotonic clock for a report of
  // this process, so a wall clock set back or forward neither holds the next report back nor
  // brings it early; by the wall clock for one from before a restart.
  double secondsSinceLastEventPost(double now) const;

  // {"WiFiSent", "WiFiReceived", "WWANSent", "WWANReceived"}: unsigned 32-bit sums that wrap.
  static Value getDataCounters();
  static void addSampling();
  static void addMeasurement(double kbps);
  static void reset();
  static void internetChanged(int networkStatus);
  static double getAverageBitRate();
  static void calcCutOver();

  // Inspection for the diagnostics and tests.
  static int measurementCount();
  static bool cutOver();

 private:
  void addTotal(double& total, const char* key, double bytes);
  // With estimateMutex_ held: the new estimate to store, or nothing when the rate is dropped.
  std::optional<double> addMeasurementLocked(double kbps);
  void resetLocked();
  platform::World& world_;
  platform::UserDefaults& defaults_;

  mutable std::mutex totalsMutex_;
  platform::ClockStamp lastEventPost_;
  double apiDataSent_ = 0;
  double apiDataReceived_ = 0;
  double streamingDataReceived_ = 0;

  mutable std::mutex estimateMutex_;
  double estimate_ = -1;
  std::int32_t count_ = 0;
  bool cutOver_ = false;
  std::int64_t previousBytes_ = -1;
  std::optional<platform::MonotonicTime> lastReadingTime_;
  int previousStatus_ = -1;
};

}  // namespace melvo
