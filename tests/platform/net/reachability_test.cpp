#include "platform/net/reachability.h"

#include <gtest/gtest.h>

#include "platform/net/telephony.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using S = ReachabilityStatus;

class ReachabilityTest : public test::WorldTest {
 protected:
  Reachability& reach() { return Reachability::shared(); }
  void listen() {
    reach().setStatusChangeHandler([this](S s) {
      EXPECT_TRUE(world().mainLoop().isMainThread());
      reports.push_back(s);
    });
  }
  std::vector<S> reports;
};

TEST_F(ReachabilityTest, FirstReportArrivesAfterStartNeverInsideIt) {
  listen();
  EXPECT_EQ(reach().status(), S::NotDetermined);
  EXPECT_FALSE(reach().isReachable());
  reach().startMonitoring();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(reach().status(), S::NotDetermined);
  world().runUntilIdle();
  EXPECT_EQ(reports, std::vector<S>{S::WiFi});  // the real network reports Wi-Fi
  EXPECT_EQ(reach().status(), S::WiFi);
  EXPECT_TRUE(reach().isReachable());
}

TEST_F(ReachabilityTest, ReportsEveryChangeInOrder) {
  listen();
  reach().startMonitoring();
  world().runUntilIdle();
  reach().setStatus(S::Cellular);
  reach().setStatus(S::Cellular);  // no change, no report
  reach().setStatus(S::NotReachable);
  world().runUntilIdle();
  reach().setStatus(S::WiFi);
  reach().setStatus(S::NotDetermined);
  world().runUntilIdle();
  EXPECT_EQ(reports, (std::vector<S>{S::WiFi, S::Cellular, S::NotReachable, S::WiFi, S::NotDetermined}));
  EXPECT_EQ(reach().status(), S::NotDetermined);
}

TEST_F(ReachabilityTest, NoHandlerDropsReportsButStatusAnswers) {
  reach().setStatus(S::NotReachable);  // before monitoring: nothing reported
  reach().startMonitoring();
  world().runUntilIdle();
  EXPECT_EQ(reach().status(), S::NotReachable);
  reach().setStatus(S::Cellular);
  world().runUntilIdle();
  listen();  // installed late: earlier reports are lost
  world().runUntilIdle();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(reach().status(), S::Cellular);
  EXPECT_TRUE(reach().isReachable());
}

TEST_F(ReachabilityTest, StopDropsPendingReportsAndRestartReportsAgain) {
  listen();
  reach().startMonitoring();
  reach().stopMonitoring();
  reach().setStatus(S::Cellular);
  world().runUntilIdle();
  EXPECT_TRUE(reports.empty());
  reach().startMonitoring();
  world().runUntilIdle();
  EXPECT_EQ(reports, std::vector<S>{S::Cellular});

  // A replaced handler gets the later reports alone.
  std::vector<S> second;
  reach().setStatusChangeHandler([&](S s) { second.push_back(s); });
  reach().setStatus(S::WiFi);
  world().runUntilIdle();
  EXPECT_EQ(reports, std::vector<S>{S::Cellular});
  EXPECT_EQ(second, std::vector<S>{S::WiFi});
}

TEST(TelephonyTest, ConfiguredValuesKeepServiceOrder) {
  test::TestWorld tw;
  Telephony& t = Telephony::shared();
  EXPECT_TRUE(t.serviceCurrentRadioAccessTechnology().empty());
  EXPECT_TRUE(t.serviceSubscriberCellularProviders().empty());
  EXPECT_EQ(t.dataServiceIdentifier(), "");
  EXPECT_EQ(t.restrictedState(), CellularDataRestriction::Unknown);

  t.setRadioAccessTechnology("0000000100", RadioAccessTechnology::CDMAEVDORevA);
  t.setRadioAccessTechnology("0000000000", RadioAccessTechnology::LTE);
  t.setRadioAccessTechnology("0000000100", RadioAccessTechnology::NR);  // replaced in place
  t.setProvider("0000000000", CarrierProvider{"Carrier A", "in", "404", "10"});
  t.setDataServiceIdentifier("0000000000");
  t.setRestrictedState(CellularDataRestriction::Restricted);

  auto techs = t.serviceCurrentRadioAccessTechnology();
  ASSERT_EQ(techs.size(), 2u);
  EXPECT_EQ(techs[0], std::make_pair(std::string("0000000100"), RadioAccessTechnology::NR));
  EXPECT_EQ(techs[1].second, RadioAccessTechnology::LTE);
  EXPECT_EQ(t.serviceSubscriberCellularProviders().at(0).second.carrierName, "Carrier A");
  EXPECT_EQ(t.dataServiceIdentifier(), "0000000000");
  EXPECT_EQ(static_cast<int>(t.restrictedState()), 1);

  t.setRadioAccessTechnology("0000000100", std::nullopt);
  EXPECT_EQ(t.serviceCurrentRadioAccessTechnology().size(), 1u);
  t.reset();
  EXPECT_TRUE(t.serviceSubscriberCellularProviders().empty());
}

}  // namespace
}  // namespace melvo::platform
