// The event entry, the analytics session and the reports beside the event stream.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "analytics/data_usage.h"
#include "analytics/ssid.h"
#include "analytics_fixture.h"
#include "melvo/localservice/local_service.h"
#include "platform/device/device_info.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/reachability.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/config_cookies.h"
#include "service/data_counters.h"
#include "service/device_identifier.h"
#include "service/event_tracking_port.h"

namespace melvo::test {
namespace {

using namespace std::chrono_literals;
// 1767225600 is midnight UTC on 1 January 2026, a whole second. Expected times below are written
// as kStart plus the seconds the test has advanced, so they hold as long as the clock is moved by
// advance() alone.
constexpr double kStart = 1767225600.0;  // the test World's wall clock at creation
constexpr const char* kReferrerEvent = "ios:application:referrer_src;";

// Fixture for tests that send events through Util::trackPageView and then read back the stored
// rows, the SSID singleton, the user defaults and the cookies.
class EventEntryTest : public AnalyticsTest {
 protected:
  // Runs once per test, so a test that reinstalls or restarts the world has to call installFakes()
  // and quietStore() again itself before it logs anything.
  void SetUp() override {
    AnalyticsTest::SetUp();
    quietStore();
  }
  // Returns a copy of the first cookie named "ssid", whatever its domain or path, or nullopt when
  // there is none. Callers must check the result before dereferencing it.
  std::optional<platform::Cookie> ssidCookie() {
    for (const auto& c : platform::CookieStorage::shared().all()) {
      if (c.name == "ssid") return c;
    }
    return std::nullopt;
  }
};

// initSSID() on a fresh install leaves the session unset, with -1 as the marker in memory and in
// the defaults. The first tracked event then starts the session, and the referrer row is written
// ahead of the event's own row.
TEST_F(EventEntryTest, FirstEventStartsASessionAndItsReferrerComesFirst) {
  SSID::getSingleton().initSSID();
  EXPECT_EQ(SSID::getSingleton().last_event_time(), -1);
  EXPECT_EQ(platform::UserDefaults::standard().number(SSID::kStartTimeKey), -1);

  Util::trackPageView("iphone:app_launch;", std::nullopt);
  auto r = rows();
  // Fatal on purpose: the lines below index r[0] and r[1], which would read out of bounds if a row
  // were missing.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].event, kReferrerEvent);
  EXPECT_EQ(r[0].songid, "referrer:mlv_source:Direct;mlv_medium:App_icon");
  EXPECT_EQ(r[1].event, "iphone:app_launch;");
  EXPECT_EQ(r[1].songid, "data_unknown");
  EXPECT_EQ(r[1].state, "logged Out");
  EXPECT_EQ(r[1].promode, "free");
  EXPECT_EQ(r[1].connection_state, "Online");

  EXPECT_EQ(platform::UserDefaults::standard().number(SSID::kStartTimeKey), kStart);
  auto cookie = ssidCookie();
  ASSERT_TRUE(cookie);
  // The cookie value is the identifier token, a dot and the session start with six decimals, so
  // kStart appears as 1767225600.000000.
  EXPECT_EQ(cookie->value, DeviceIDManager::getSingleton().getIdentifierToken() + ".1767225600.000000");
  // The fixture's service is 127.0.0.1 and no cookie domain is set: the service's own host.
  EXPECT_EQ(cookie->domain, "127.0.0.1");
  EXPECT_TRUE(cookie->hostOnly);
  EXPECT_EQ(cookie->path, "/");
  EXPECT_EQ(cookie->expires, service_cookies::expiryDate());
}

// The install's vendor identifier made anew (its secure store lost both copies) while a session
// goes on: the "did" cookie carries the new one from the start, not the one it had.
TEST_F(EventEntryTest, TheDidCookieFollowsAVendorIdentifierMadeAnew) {
  auto& device = world().service<platform::DeviceInfo>();
  device.setVendorIdentifier("11111111-2222-4333-8444-555555555555");
  SSID::getSingleton().initSSID();
  Util::trackPageView("first", std::nullopt);
  device.setVendorIdentifier("99999999-8888-4777-8666-555555555555");
  // Sixty seconds is well inside the 1800-second session limit, so the session goes on and the new
  // "did" value cannot be credited to a renewal.
  world().advance(60);
  SSID::getSingleton().initSSID();
  // Stays nullopt if no "did" cookie exists, which fails the comparison below instead of passing
  // unnoticed.
  std::optional<std::string> did;
  for (const auto& c : platform::CookieStorage::shared().all()) {
    if (c.name == "did") did = c.value;
  }
  EXPECT_EQ(did, "did_v1_99999999-8888-4777-8666-555555555555");
  EXPECT_EQ(platform::UserDefaults::standard().string("did"), did);
}

TEST_F(EventEntryTest, SessionRenewsOnlyAfterMoreThan1800WholeSeconds) {
  struct Case {
    double gap;
    int referrers;
  };
  // The gap is cut to whole seconds before it is compared: 1800.9 counts as 1800, which is not
  // more than 1800, so the session stays; 1801.0 renews it. The referrer count is one for the
  // first event plus one for a renewal.
  for (const Case& c : {Case{1800.9, 1}, Case{1801.0, 2}, Case{600.0, 1}}) {
    SCOPED_TRACE(c.gap);
    // Gives each case a new install with the clock back at kStart and no rows, so the counts and
    // times of one case don't leak into the next.
    tw.reinstall();
    installFakes();
    quietStore();
    SSID::getSingleton().initSSID();
    Util::trackPageView("first", std::nullopt);
    world().advance(c.gap);
    Util::trackPageView("second", std::string("x"));
    auto names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), kReferrerEvent), c.referrers);
    // A renewal's referrer row precedes the event that caused it.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "second");
    if (c.referrers == 2) {
      EXPECT_EQ(names[names.size() - 2], kReferrerEvent);
      EXPECT_EQ(SSID::getSingleton().start_time(), kStart + c.gap);
    } else {
      EXPECT_EQ(SSID::getSingleton().start_time(), kStart);
    }
    // The last event time moves with an event whether or not the session was renewed, and it keeps
    // its fraction: after the 1800.9 gap it is kStart + 1800.9. Whole seconds matter to the
    // comparison, not to what is stored.
    EXPECT_EQ(SSID::getSingleton().last_event_time(), kStart + c.gap);
  }
}

TEST_F(EventEntryTest, SessionOutlivesARestartOfUpTo1800Seconds) {
  struct Case {
    double lastEventAgo;
    bool renewed;
  };
  // 20 minutes is 1200 seconds and keeps the session; 31 minutes is 1860 and renews it. The order
  // of the cases matters: stored rows outlive a restart, so a referrer row from the renewing case
  // would spoil the count of zero expected in the other.
  for (const Case& c : {Case{20 * 60, false}, Case{31 * 60, true}}) {
    SCOPED_TRACE(c.lastEventAgo);
    auto& defaults = platform::UserDefaults::standard();
    // The session began an hour ago, longer than the limit, yet it survives when the last event is
    // 20 minutes old. The rule measures from the last event, not from the start.
    const double start = kStart - 3600;
    // Both times must be in the defaults before the restart, because initSSID() restores the
    // session from them.
    defaults.set(SSID::kStartTimeKey, start);
    defaults.set(SSID::kLastEventTimeKey, kStart - c.lastEventAgo);
    tw.restart();
    installFakes();
    quietStore();
    // Start-up: restore, then the renewal rule once.
    SSID& ssid = SSID::getSingleton();
    ssid.initSSID();
    ssid.checkSession(world().clock().now());
    EXPECT_EQ(ssid.start_time(), c.renewed ? kStart : start);
    EXPECT_EQ(ssid.last_event_time(), kStart);
    EXPECT_EQ(rowsNamed(kReferrerEvent).size(), c.renewed ? 1u : 0u);
  }
}

TEST_F(EventEntryTest, SessionIdTextAndCookieExpiry) {
  // A local object rather than the singleton: the identifier and start time come from the setters
  // alone, without initSSID() or a tracked event.
  SSID ssid;
  ssid.setIdentifier("did_v1_ABC");
  ssid.setStart_time(12.5);
  EXPECT_EQ(ssid.sessionIdText(), "did_v1_ABC.12.500000");
  // The start time set above lies seconds after the 1970 epoch, so a date in 2031 shows that the
  // expiry is not counted from the session start.
  EXPECT_EQ(ssid.getYearString(), "2031-01-01 08:00:00 +0000");
  // A start time of -1 (developer console) still writes six decimals.
  ssid.setStart_time(-1);
  EXPECT_EQ(ssid.sessionIdText(), "did_v1_ABC.-1.000000");
}

TEST_F(EventEntryTest, StoredReferrerIsRecordedWithEveryNewSession) {
  // The space comes back as %20 in the row, while the colons, the semicolon and the ampersand stay
  // as they are.
  platform::UserDefaults::standard().set(SSID::kReferrerKey, "mlv_source:Mail Link;mlv_medium:x&y");
  SSID::getSingleton().initSSID();
  Util::trackPageView("a", std::nullopt);
  // 1900 seconds is past the limit, so "b" opens a second session. Its referrer row has the same
  // text as the first, which shows that using the stored referrer does not consume it.
  world().advance(1900);
  Util::trackPageView("b", std::nullopt);
  auto referrers = rowsNamed(kReferrerEvent);
  ASSERT_EQ(referrers.size(), 2u);
  for (const auto& r : referrers) EXPECT_EQ(r.songid, "referrer:mlv_source:Mail%20Link;mlv_medium:x&y");
}

TEST_F(EventEntryTest, UserAndConnectionStateGoWithEveryEvent) {
  SSID::getSingleton().initSSID();
  struct Case {
    bool signedIn, hard, soft;
    const char* state;
    const char* connection;
  };
  // The last case sets both offline modes to show that the explicit one wins: the state is
  // Hard_Offline, not Soft_Offline.
  const Case cases[] = {
      {false, false, false, "logged Out", "Online"},
      {true, false, true, "logged In", "Soft_Offline"},
      {true, true, true, "logged In", "Hard_Offline"},
  };
  int n = 0;
  for (const Case& c : cases) {
    UserData::singleton().setLoggedIn(c.signedIn);
    AppData::getSingleton().setExplicitOfflineMode(c.hard);
    AppData::getSingleton().setImplicitOfflineMode(c.soft);
    // The clock stands still during the loop, and the store drops a repeat of the same event and
    // detail within one second. Numbering the names ev0, ev1 and ev2 keeps the three events apart.
    Util::trackPageView("ev" + std::to_string(n++), std::string("d"));
  }
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);  // the referrer first
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i + 1].state, cases[i].state);
    EXPECT_EQ(r[i + 1].connection_state, cases[i].connection);
  }
}

TEST_F(EventEntryTest, EventsFromOtherThreadsAndThePortArrive) {
  SSID::getSingleton().initSSID();
  // Joined at once, so the worker's call has returned before the names are read. The checks below
  // look for the names anywhere in the list and don't depend on their order.
  std::thread([] { Util::trackPageView("from_worker", std::string("w")); }).join();
  event_tracking::trackPageView("through_port", std::string("p"));
  auto names = eventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "from_worker"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "through_port"), names.end());
}

// A detail made for the event is taken over, one the caller keeps is copied: either way, from the
// main thread or another, the stored row holds it whole and the caller's copy is left alone.
TEST_F(EventEntryTest, AnEventsDetailIsStoredWhetherHandedOverOrLent) {
  SSID::getSingleton().initSSID();
  // 314 bytes, too long for the buffer inside a std::string, so the text lives on the heap and a
  // move really takes it away. The short "albumid:7" case covers text that usually fits inside the
  // object.
  const std::string longDetail = "{\"bot_src\":{" + std::string(300, 'x') + "}}";
  struct Case {
    const char* event;
    std::optional<std::string> detail;
    bool handedOver;
    bool fromWorker;
    const char* stored;  // nullptr: the detail itself
  };
  const Case cases[] = {
      {"lent", longDetail, false, false, nullptr},
      {"handed_over", longDetail, true, false, nullptr},
      {"handed_over_short", std::string("albumid:7"), true, false, nullptr},
      {"handed_over_none", std::nullopt, true, false, "data_unknown"},
      {"lent_from_worker", longDetail, false, true, nullptr},
      {"handed_over_from_worker", longDetail, true, true, nullptr},
  };
  for (const Case& c : cases) {
    // A separate copy for each case, so a call that moved from the lent detail would change kept
    // and not the case table it is compared with.
    std::optional<std::string> kept = c.detail;
    auto track = [&] {
      if (c.handedOver) {
        // Builds a temporary, so the call gets an rvalue it may take over; the other branch passes
        // the named variable, which it has to leave untouched.
        Util::trackPageView(c.event, std::optional<std::string>(c.detail));
      } else {
        Util::trackPageView(c.event, kept);
      }
    };
    if (c.fromWorker) {
      // The lambda captures by reference, so the thread must finish before kept is checked and
      // before c and kept go out of scope.
      std::thread(track).join();
    } else {
      track();
    }
    EXPECT_EQ(kept, c.detail) << c.event;
  }
  const auto stored = rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    const auto row = std::find_if(stored.begin(), stored.end(), [&](const auto& r) { return r.event == c.event; });
    ASSERT_NE(row, stored.end());
    // The detail is dereferenced just when stored is null. The case without a detail names
    // "data_unknown" instead, so an empty optional is never read.
    EXPECT_EQ(row->songid, c.stored ? std::string(c.stored) : *c.detail);
  }
}

TEST_F(EventEntryTest, DataUsageReportAtMostEvery7200Seconds) {
  auto& defaults = platform::UserDefaults::standard();
  // The report adds both received counters, 12 + 8 = 20, as rx_mobile and gives the 512 bytes sent
  // as tx_mobile, each with six decimals.
  defaults.set(DataCounters::kApiDataSentKey, 512);
  defaults.set(DataCounters::kApiDataReceivedKey, 12);
  defaults.set(DataCounters::kStreamingDataReceivedKey, 8);
  SSID::getSingleton().initSSID();
  Util::trackPageView("start", std::nullopt);  // the counters begin their period now
  // Exactly 7200 seconds is not enough. The report goes out with the first event after more than
  // that, here the one at 7201.
  world().advance(7200);
  Util::trackPageView("at_7200", std::nullopt);
  EXPECT_TRUE(rowsNamed(analytics::kDataUsageEvent).empty());

  world().advance(1);
  Util::trackPageView("at_7201", std::nullopt);
  world().runUntilIdle();  // the report runs on a background queue
  world().advance(1);
  Util::trackPageView("at_7202", std::nullopt);
  auto reports = rowsNamed(analytics::kDataUsageEvent);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].songid, R"({"rx_mobile":"20.000000","tx_mobile":"512.000000"})");
  auto& counters = DataCounters::sharedManager();
  EXPECT_EQ(counters.getApiDataSent(), 0);
  EXPECT_EQ(counters.getStreamingData(), 0);
  // The new period counts from the event that triggered the report, at 7201, not from the later
  // one at 7202.
  EXPECT_EQ(defaults.number(DataCounters::kDataPostTimeKey), kStart + 7201);

  // The next report follows the first event more than 7200 s after this one, across restarts.
  tw.restart();
  installFakes();
  quietStore();
  SSID::getSingleton().initSSID();
  Util::trackPageView("after_restart", std::nullopt);
  EXPECT_TRUE(rowsNamed(analytics::kDataUsageEvent).size() == 1u);
}

// The wall clock set back or forward mid-run (a time-zone or network time correction) neither
// ends a live session nor keeps a stale one, and neither holds back nor hurries the data-usage
// report: both intervals go by the monotonic clock within a run.
TEST_F(EventEntryTest, AWallClockMovedMidRunLeavesTheSessionAndReportIntervalsAlone) {
  struct Case {
    const char* name;
    double shift;
    double gap;  // monotonic seconds between the two events
    bool renewed;
    bool reported;
  };
  // Each shift would mislead a rule based on wall time. Forward a day plus 600 seconds looks like
  // 87000 and would renew the session, but 600 really passed; back a day plus 1900 looks like
  // -84500 and would keep it, but 1900 is over the limit.
  const Case cases[] = {
      {"forward a day, ten minutes on", 86400, 600, false, false},
      {"back a day, more than half an hour on", -86400, 1900, true, false},
      {"back an hour, ten minutes on", -3600, 600, false, false},
      {"forward an hour, half an hour and a second on", 3600, 1801, true, false},
      {"back a day, more than two hours on", -86400, 7201, true, true},
      {"forward a day, an hour on", 86400, 3600, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw.reinstall();
    installFakes();
    quietStore();
    SSID::getSingleton().initSSID();
    Util::trackPageView("first", std::nullopt);
    // Moves the wall clock alone; advance() then supplies the real time between the two events.
    world().shiftWallClock(c.shift);
    world().advance(c.gap);
    Util::trackPageView("second", std::nullopt);
    // Without this, a report still waiting on its queue would be missed, and the cases that expect
    // none would pass for the wrong reason.
    world().runUntilIdle();  // a report runs on a background queue
    const auto names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), kReferrerEvent), c.renewed ? 2 : 1);
    EXPECT_EQ(rowsNamed(analytics::kDataUsageEvent).size(), c.reported ? 1u : 0u);
  }
}

// Adds a local HTTP service that stands for the API host, so tests can script replies and inspect
// the requests that arrive.
class PingTest : public EventEntryTest {
 protected:
  void SetUp() override {
    EventEntryTest::SetUp();
    // A fatal failure here keeps the test body from running against a service that never came up.
    // The base URL is read after the start for the same reason.
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  localservice::LocalService service;
};

TEST_F(PingTest, InstallReferrerGoesToTheApiHostWithoutATrackingServer) {
  // The link holds a space, an ampersand and equals signs. It has to be escaped as one query
  // value, or "c=d" would arrive as a parameter of its own and the referrer would be cut short.
  Util::registerFBDeferredDeeplinkToMelvoCloud("melvo://open?referrer=a b&c=d");
  // The request is sent asynchronously, so the test waits up to ten seconds for it before looking
  // at what the service received.
  ASSERT_TRUE(service.waitForRequests(1, 10s));
  auto requests = service.requestsFor("/stats.php");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].httpMethod, "GET");
  EXPECT_EQ(requests[0].query.at("ctx"), "iphoneapp");
  EXPECT_EQ(requests[0].query.at("app_version"), AppData::getAppVersion());
  EXPECT_EQ(requests[0].query.at("referrer"), "melvo://open?referrer=a b&c=d");
  // Lets work left over from the reply finish before the test ends.
  world().runUntilIdle();
}

TEST_F(PingTest, AdNetworkPingWritesItsMarkerOnlyAfterAGoodAnswer) {
  auto& config = platform::Configuration::current();
  config.set(Util::kAdNetworkHostSetting, "127.0.0.1:" + std::to_string(service.port()));
  config.set(Util::kStoreAppIdSetting, "12345");
  const auto marker = world().service<platform::Sandbox>().documents() / Util::kAdMobMarkerFile;

  // A 200 status with an empty body does not count as a good answer: no marker is written, and the
  // next call pings again.
  service.script("/f0", localservice::ScriptedReply::emptyBody(200));
  Util::reportAppOpenToAdMob();
  EXPECT_FALSE(std::filesystem::exists(marker));

  service.script("/f0", localservice::ScriptedReply::plainText("ok", 200));
  // The marker is checked straight after the call with no wait, so the test relies on the ping
  // being finished when the call returns.
  Util::reportAppOpenToAdMob();
  EXPECT_TRUE(std::filesystem::exists(marker));
  auto requests = service.requestsFor("/f0");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].query.at("isu"), DeviceIDManager::getSingleton().hashedISU());
  EXPECT_EQ(requests[1].query.at("md5"), "1");
  EXPECT_EQ(requests[1].query.at("app_id"), "12345");

  // Delivered once: no more pings.
  Util::reportAppOpenToAdMob();
  EXPECT_EQ(service.requestsFor("/f0").size(), 2u);
}

}  // namespace
}  // namespace melvo::test
