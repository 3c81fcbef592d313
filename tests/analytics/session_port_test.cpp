// The launch layer's analytics calls (AnalyticsSessionPort): structured events with their
// tracking dictionary reach the event store through the tracking entry, and the overflow check
// reaches the store.
#include <gtest/gtest.h>

#include "analytics/ssid.h"
#include "analytics_fixture.h"
#include "service/launch_ports.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

class SessionPortTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    quietStore();
    SSID::getSingleton().initSSID();
    SSID::getSingleton().setLast_event_time(world().clock().now());
  }
  Value detailOf(const std::string& event) {
    auto stored = rowsNamed(event);
    if (stored.size() != 1 || !stored[0].songid) return Value::value_t::discarded;
    return Value::parse(*stored[0].songid, nullptr, false);
  }
};

TEST_F(SessionPortTest, InstallPortsRegistersIt) {
  EXPECT_NE(world().find<AnalyticsSessionPort>(), nullptr);
}

TEST_F(SessionPortTest, ALaunchEventIsStoredWithItsCleanedDictionary) {
  struct Case {
    const char* name;
    Value dict;
    Value stored;  // a text: the row's detail as stored, without a dictionary
  };
  const Value kept = {{"context", "login"}, {"context_id", "vek"}, {"error_msg", "Wrong code"}};
  Value withJunk = kept;
  withJunk["password_hint"] = "not for the events server";
  const Case cases[] = {
      // The entry's sanity pass keeps only the allowed keys of a source and drops the carrier marker.
      {"iphone:failure", {{"bot_src", withJunk}, {"vekEvent", true}}, {{"bot_src", kept}}},
      {"iphone:success", {{"bot_src", kept}, {"mode", "otp"}}, {{"bot_src", kept}, {"mode", "otp"}}},
      {"iphone:logout", Value::object(), "data_unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch_ports::trackPageView(c.name, &c.dict);
    auto stored = rowsNamed(c.name);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0].songid.has_value());
    if (c.stored.is_string()) {
      EXPECT_EQ(*stored[0].songid, c.stored.get<std::string>());
    } else {
      EXPECT_EQ(Value::parse(*stored[0].songid, nullptr, false), c.stored);
    }
    EXPECT_EQ(stored[0].state, "logged Out");
  }
  // No dictionary at all: the event alone.
  launch_ports::trackPageView("iphone:plain", nullptr);
  auto plain = rowsNamed("iphone:plain");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].songid, "data_unknown");
}

TEST_F(SessionPortTest, AFailedLoginOfTheSignedInUserLayerIsTracked) {
  UserData::singleton().loginResponse(Value{{"error", {{"msg", "Wrong code"}}}}, 1);
  Value detail = detailOf(UserData::kFailureEvent);
  ASSERT_TRUE(detail.is_object());
  EXPECT_EQ(detail["bot_src"]["context"], "login");
  EXPECT_EQ(detail["bot_src"]["error_msg"], "Wrong code");
  EXPECT_FALSE(detail.contains("vekEvent"));
}

TEST_F(SessionPortTest, TheOverflowCheckReachesTheStore) {
  store().flush();
  {
    auto db = platform::SqliteDatabase::open(dbPath());
    ASSERT_TRUE(db);
    platform::SqliteTransaction tx(*db);
    auto ins = db->prepare("INSERT INTO stats(event, ts) VALUES('bulk', 0)");
    for (int i = 0; i < 3001; ++i) {
      ASSERT_TRUE(ins.reset());
      ASSERT_TRUE(ins.run());
    }
    ASSERT_TRUE(tx.commit());
  }
  launch_ports::checkToRemoveDBOnDataOverflow();
  EXPECT_EQ(store().getDBCount(), 0);
}

}  // namespace
}  // namespace melvo::test
