/*
 * Checks how interface byte counters become a bit rate estimate, and how cellular usage totals are
 * kept. The fixture supplies invented counters; a test raises them, advances the world's clock and
 * calls addSampling(), which turns the growth since the reference reading into a rate and feeds it
 * to the estimate. The network type must be reported through internetChanged() before sampling has
 * any effect. The estimate and the totals are also written to UserDefaults, which the tests read
 * directly or after a restart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/interface_counters.h"
#include "platform/net/reachability.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/data_counters.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::InterfaceEntry;
using platform::ReachabilityStatus;
using platform::UserDefaults;

class DataCountersTest : public test::WorldTest {
 protected:
  void SetUp() override {
    // The lambda reads the fixture's members at every call, so raising wifiIn in a test shows up
    // in the next reading without a new source.
    world().service<platform::InterfaceCounters>().setSource([this] {
      return std::optional<std::vector<InterfaceEntry>>(std::vector<InterfaceEntry>{
          {"en0", true, true, wifiOut, wifiIn},
          {"en0", false, false, 999, 999},  // an address entry of another family
          {"pdp_ip0", true, true, cellOut, cellIn},
          {"pdp_ip1", true, true, 1, 1},
          {"lo0", true, true, 5000, 5000},
      });
    });
  }
  // Runs the world until idle, so that the new status has taken effect before the test goes on.
  void network(ReachabilityStatus status) {
    auto& r = platform::Reachability::shared();
    r.setStatus(status);
    r.startMonitoring();
    world().runUntilIdle();
  }
  // 32 bits wide like the sums under test, so that a test can bring them to the point of wrapping.
  std::uint32_t wifiOut = 100, wifiIn = 200, cellOut = 30, cellIn = 40;
};

TEST_F(DataCountersTest, CountersSumLinkLayerEntriesByKind) {
  const Value c = DataCounters::getDataCounters();
  // Both pdp_ip entries add up, 30 + 1 sent and 40 + 1 received. The second en0 entry with its
  // 999s and the loopback lo0 count nowhere.
  EXPECT_EQ(c, (Value{{"WiFiSent", 100}, {"WiFiReceived", 200}, {"WWANSent", 31}, {"WWANReceived", 41}}));
  cellIn = 0xFFFFFFFFu;  // the 32-bit sums wrap
  // 0xFFFFFFFF from pdp_ip0 plus 1 from pdp_ip1 wraps to 0.
  EXPECT_EQ(DataCounters::getDataCounters()["WWANReceived"], 0);
  // A source with no reading gives zeros under all four keys, not an empty dictionary.
  world().service<platform::InterfaceCounters>().setSource([] { return std::optional<std::vector<InterfaceEntry>>(); });
  EXPECT_EQ(DataCounters::getDataCounters(),
            (Value{{"WiFiSent", 0}, {"WiFiReceived", 0}, {"WWANSent", 0}, {"WWANReceived", 0}}));
}

TEST_F(DataCountersTest, WorkedExampleOfTheEstimate) {
  DataCounters::reset();
  DataCounters::addMeasurement(1000);
  EXPECT_DOUBLE_EQ(DataCounters::getAverageBitRate(), 1000);
  DataCounters::addMeasurement(4000);
  // The second measurement weighs 3/4 against 1/4 for the old estimate, on a logarithmic scale; a
  // plain weighted mean would give 3250 instead of about 2828.4.
  const double expected = std::pow(1000.0, 0.25) * std::pow(4000.0, 0.75);
  EXPECT_NEAR(DataCounters::getAverageBitRate(), expected, 1e-9);
  EXPECT_NEAR(expected, 2828.4, 0.1);
  EXPECT_NEAR(UserDefaults::standard().number("meas_bitrate"), expected, 1e-9);
  DataCounters::addMeasurement(1000);  // third: the old estimate weighs 1/3
  // The cube root of 2828.4 is about 14.14 and 1000 to the power 2/3 is 100, so the third estimate
  // is about 1414.2.
  const double third = std::exp((1.0 / 3) * std::log(expected) + (2.0 / 3) * std::log(1000.0));
  EXPECT_NEAR(DataCounters::getAverageBitRate(), third, 1e-9);
  DataCounters::addMeasurement(4000);  // later ones: geometric mean
  // Old and new now weigh the same: the root of 1414.2 × 4000 is about 2378.4.
  EXPECT_NEAR(DataCounters::getAverageBitRate(), std::sqrt(third * 4000), 1e-9);
  EXPECT_TRUE(DataCounters::cutOver());
  // Zero has no finite logarithm and a NaN would spoil every later estimate, so neither may enter.
  DataCounters::addMeasurement(0);  // not a rate: dropped
  DataCounters::addMeasurement(std::nan(""));
  EXPECT_NEAR(DataCounters::getAverageBitRate(), std::sqrt(third * 4000), 1e-9);
}

TEST_F(DataCountersTest, SamplingMeasuresOverLongEnoughIntervals) {
  network(ReachabilityStatus::WiFi);
  DataCounters::internetChanged(2);
  DataCounters::addSampling();  // first: only records the reading
  EXPECT_EQ(DataCounters::getAverageBitRate(), -1);
  world().advance(2);
  wifiIn += 500000;
  DataCounters::addSampling();
  // 500000 bytes are 4000 kilobits; over 2 s that makes 2000 kbps.
  EXPECT_DOUBLE_EQ(DataCounters::getAverageBitRate(), 2000);

  // A 9 kbps sample is ignored and the reference reading stays.
  world().advance(1);
  // 1125 bytes in 1 s are 9 kbps.
  wifiIn += 1125;
  DataCounters::addSampling();
  EXPECT_EQ(DataCounters::measurementCount(), 1);
  world().advance(1);
  // Had the ignored sample moved the reference, this would be 8875 bytes in 1 s, or 71 kbps, and
  // the estimate below would differ.
  wifiIn += 8875;  // 10000 bytes over the 2 s since the last accepted reading: 40 kbps
  DataCounters::addSampling();
  EXPECT_EQ(DataCounters::measurementCount(), 2);
  EXPECT_NEAR(DataCounters::getAverageBitRate(), std::exp(0.25 * std::log(2000.0) + 0.75 * std::log(40.0)), 1e-9);
}

TEST_F(DataCountersTest, CellularSamplingReadsTheCellularCounterAndSurvivesWrap) {
  DataCounters::internetChanged(1);
  cellIn = 0xFFFFFF00u;
  DataCounters::addSampling();
  world().advance(1);
  // The distance is 256 bytes up to the wrap and 256 + 124500 after it, so 125012 bytes in 1 s,
  // about 1000.1 kbps. Unsigned subtraction gives this without special treatment.
  cellIn = 0x00000100u + 124500;  // wrapped: 512 + 124500 bytes later
  DataCounters::addSampling();
  EXPECT_NEAR(DataCounters::getAverageBitRate(), (124500 + 512) * 8 / 1000.0, 1e-9);
}

TEST_F(DataCountersTest, NoSamplingWithoutANetwork) {
  // No network type has been reported yet, so even 500000 bytes of growth yield no measurement;
  // type 0 below has the same effect.
  DataCounters::addSampling();
  world().advance(2);
  wifiIn += 500000;
  DataCounters::addSampling();
  DataCounters::internetChanged(0);
  DataCounters::addSampling();
  EXPECT_EQ(DataCounters::measurementCount(), 0);
}

TEST_F(DataCountersTest, NetworkChangeResetsTheEstimateButNotTheFirstReport) {
  DataCounters::internetChanged(2);  // first report: no reset
  DataCounters::addMeasurement(1500);
  DataCounters::internetChanged(2);  // same type
  EXPECT_EQ(DataCounters::getAverageBitRate(), 1500);
  DataCounters::internetChanged(1);
  // -1 stands for "no estimate". The change of type also clears the count and the stored copy, so
  // a rate from WiFi is not carried over to cellular.
  EXPECT_EQ(DataCounters::getAverageBitRate(), -1);
  EXPECT_EQ(DataCounters::measurementCount(), 0);
  EXPECT_FALSE(UserDefaults::standard().exists("meas_bitrate"));
}

TEST_F(DataCountersTest, CellularTotalsPersistAndWiFiTrafficIsNotCounted) {
  network(ReachabilityStatus::WiFi);
  auto& d = DataCounters::sharedManager();
  d.setApiDataReceived(1500);
  // The 1500 bytes came in on WiFi and are dropped, because only cellular traffic is counted.
  EXPECT_EQ(d.getApiDataReceived(), 0);
  network(ReachabilityStatus::Cellular);
  d.setApiDataReceived(1500);
  d.setApiDataSent(0);
  d.setStreamingData(2600);
  // Totals are kept in thousands of bytes: 1500 reads as 1.5.
  EXPECT_DOUBLE_EQ(d.getApiDataReceived(), 1.5);
  // The stored copy keeps whole numbers and cuts off the rest: 1.5 becomes 1 and 2.6 becomes 2.
  EXPECT_EQ(UserDefaults::standard().get("sApiDataReceived"), Value(1));
  EXPECT_EQ(UserDefaults::standard().get("sStreamingDataReceived"), Value(2));
  // Setting 0 bytes writes nothing, so the key does not appear.
  EXPECT_FALSE(UserDefaults::standard().exists("sApiDataSent"));
  tw.restart();
  EXPECT_DOUBLE_EQ(DataCounters::sharedManager().getApiDataReceived(), 1);  // the truncated copy
}

TEST_F(DataCountersTest, ReportTimeAndResetOfTotals) {
  const double start = world().clock().now();
  // With no report time stored, the current time is taken as the start.
  EXPECT_DOUBLE_EQ(DataCounters::sharedManager().last_event_post_time(), start);
  network(ReachabilityStatus::Cellular);
  DataCounters::sharedManager().setApiDataSent(5000);
  world().advance(100);
  DataCounters::sharedManager().resetData();
  EXPECT_EQ(DataCounters::sharedManager().getApiDataSent(), 0);
  // The reset stores an explicit 0, so that a restart does not bring the old total back, and it
  // records the time of the reset.
  EXPECT_EQ(UserDefaults::standard().get("sApiDataSent"), Value(0));
  EXPECT_DOUBLE_EQ(UserDefaults::standard().number("data_post_time"), start + 100);
  tw.restart();
  EXPECT_DOUBLE_EQ(DataCounters::sharedManager().last_event_post_time(), start + 100);
}

}  // namespace
}  // namespace melvo
