// The batch upload: records made from rows (detail expansion, context, device facts) and the
// upload steps against the local service's /stats.php.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "analytics/stats_record.h"
#include "analytics/ssid.h"
#include "analytics_fixture.h"
#include "foundation/device_model.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/reachability.h"
#include "service/app_data.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

using namespace std::chrono_literals;
using localservice::LocalService;
using localservice::ScriptedReply;
using platform::SqliteDatabase;

StatsRow row(std::optional<std::string> songid, std::int64_t ts = 1700000000123) {
  StatsRow r;
  r.rowId = 1;
  r.event = "iphone:click;";
  r.songid = std::move(songid);
  r.ts = ts;
  const char* context[] = {"logged In", "free", "Online", "foreground", "Europe/Berlin"};
  for (int i = 0; i < 5; ++i) r.context[i] = context[i];
  return r;
}

StatsDeviceFacts iphone12() {
  StatsDeviceFacts f;
  f.model = "iPhone 12";
  f.osVersion = "16.1";
  return f;
}

// What a record holds besides the fixed context and device members.
Value detailPart(const Value& record) {
  Value out = record;
  for (const char* key : {"ev", "ts", "state", "promode", "connection_state", "app_state", "tz", "model", "os_version",
                          "dolby", "parental_flag"}) {
    out.erase(key);
  }
  return out;
}

TEST(StatsRecordTest, WorkedExampleWithJsonDetail) {
  Value record = stats_record::makeRecord(
      row(R"({"top_src":{"screen_name":"home"},"bot_src":{"entity_id":"x1y2"}})"), iphone12());
  Value expected = {
      {"ev", "iphone:click;"},
      {"ts", "1700000000123"},
      {"top_src", {{"screen_name", "home"}}},
      {"bot_src", {{"entity_id", "x1y2"}}},
      {"state", "logged In"},
      {"promode", "free"},
      {"connection_state", "Online"},
      {"app_state", "foreground"},
      {"tz", "Europe/Berlin"},
      {"model", "iPhone 12"},
      {"os_version", "16.1"},
      {"dolby", "false"},
      {"parental_flag", "0"},
  };
  EXPECT_EQ(record, expected);
}

TEST(StatsRecordTest, KeyValueDetailsExpandByTheTable) {
  struct Case {
    const char* detail;
    Value members;
  };
  const Case cases[] = {
      {"p:pl7;type:playlist", {{"playlistid", "pl7"}, {"type", "playlist"}}},
      {"referral_id:al3;s:so9;source_view:song", {{"referral_id", "al3"}, {"s", "so9"}, {"source_view", "song"}}},
      {"aid:ar5;", {{"artistid", "ar5"}}},
      {"curr_pos:2:5;x", {{"pos", "2:5"}}},
      {"genre:hip:hop;k:v", {{"playlistid", "hip"}, {"k", "v"}}},
      {"s:;q:;t:", {{"songid", ""}, {"query", ""}, {"type", ""}}},
      {"top_src:home:row:3;a:al1", {{"top_src", "home:row:3"}, {"albumid", "al1"}}},
      {"stntyp:4;stnid:st1", {{"playlistid", "4"}, {"stationid", "st1"}}},
      {"shid:sh1;snum:2;chid:c9;chtype:brand", {{"showid", "sh1"}, {"seasonid", "2"}, {"chid", "c9"}, {"chtype", "brand"}}},
      {"menu:share;ref:push;Duration:30", {{"nameofmenu", "share"}, {"referrer", "push"}, {"duration", "30"}}},
      {"AdTitle:Hi;Ad_Id:9;AdCategory:c;AdSystem:s", {{"ad_title", "Hi"}, {"ad_id", "9"}, {"ad_category", "c"}, {"ad_system", "s"}}},
      {"k:v;;noColon;", {{"k", "v"}}},
      {"referrer:mlv_source:Direct;mlv_medium:App_icon", {{"referrer", "mlv_source"}, {"mlv_medium", "App_icon"}}},
      // Entities are replaced before the split.
      {"k:a&amp;b;x:y", {{"k", "a&b"}, {"x", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(detailPart(stats_record::makeRecord(row(std::string(c.detail)), iphone12())), c.members);
  }
}

TEST(StatsRecordTest, PlainDetailsBecomeSongid) {
  for (const char* detail : {"data_unknown", "so123", "a&amp;b", "{not json", "[1,2]", "{}"}) {
    SCOPED_TRACE(detail);
    EXPECT_EQ(detailPart(stats_record::makeRecord(row(std::string(detail)), iphone12())),
              (Value{{"songid", detail}}));
  }
  // No detail at all: no member.
  EXPECT_EQ(detailPart(stats_record::makeRecord(row(std::nullopt), iphone12())), Value::object());
}

TEST(StatsRecordTest, ColumnsWinOverDetailMembersButDetailsReplaceEvAndTs) {
  StatsRow r = row(R"({"ev":"renamed","ts":"1","state":"forged","tz":"Mars/Base"})");
  r.context[4].reset();  // a row stored before tz existed
  r.context[0] = std::string("\xc3\x28", 2);  // not UTF-8
  StatsDeviceFacts facts = iphone12();
  facts.features = Value::array({{{"exp_id", "e1"}, {"variant", "b"}}});
  facts.dolby = true;
  facts.parental = true;
  Value record = stats_record::makeRecord(r, facts);
  EXPECT_EQ(record["ev"], "renamed");
  EXPECT_EQ(record["ts"], "1");
  EXPECT_EQ(record["state"], "data_unknown");
  EXPECT_EQ(record["tz"], "Mars/Base");  // the column is null, so the detail's member stays
  EXPECT_EQ(record["enabled_features"], facts.features);
  EXPECT_EQ(record["dolby"], "true");
  EXPECT_EQ(record["parental_flag"], "1");

  StatsRow old = row(std::string("x"));
  old.context[4].reset();
  EXPECT_FALSE(stats_record::makeRecord(old, iphone12()).contains("tz"));
  EXPECT_FALSE(stats_record::makeRecord(old, iphone12()).contains("enabled_features"));
}

// ---- uploads over HTTP

class StatsUploadTest : public AnalyticsTest {
 protected:
  // How long an upload over the local service may take before the wait fails. Only a bound:
  // the instrumented builds run the service and a batch of 6 MB many times slower.
  static constexpr std::chrono::seconds kUploadBound{60};
  void SetUp() override {
    AnalyticsTest::SetUp();
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
    // Sessions are started up front so no referrer rows join the counts later.
    SSID::getSingleton().initSSID();
    SSID::getSingleton().setLast_event_time(world().clock().now());
  }
  void fillRows(int n) {
    store().flush();
    auto db = SqliteDatabase::open(dbPath());
    ASSERT_TRUE(db);
    platform::SqliteTransaction tx(*db);
    auto ins = db->prepare("INSERT INTO stats(event, songid, ts, state) VALUES(?, ?, ?, ?)");
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(ins.reset());
      ASSERT_TRUE(ins.bindAll(std::string("bulk"), std::to_string(i), std::int64_t{i}, std::string("logged Out")));
      ASSERT_TRUE(ins.run());
    }
    ASSERT_TRUE(tx.commit());
  }
  // Runs the main loop until the service has received `count` requests (the batch is read on
  // the store's queue and posted from the main loop).
  bool sentToService(std::size_t count) {
    return world().runUntil([&] { return service.requestCount() >= count; }, kUploadBound);
  }
  // One upload step, waited for to its end.
  void step() {
    store().dispatch();
    ASSERT_TRUE(world().runUntil([&] { return !store().uploadInFlight(); }, kUploadBound));
    world().runUntilIdle();
    store().flush();
  }

  LocalService service;
};

TEST_F(StatsUploadTest, BatchesOfAtMost500AndOnlyTheirOwnRowsAreDeleted) {
  fillRows(501);
  step();
  auto batches = service.statsBatches();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 500u);
  EXPECT_EQ(batches[0][0]["songid"], "0");
  EXPECT_EQ(batches[0][499]["songid"], "499");
  EXPECT_EQ(store().getDBCount(), 1);
  EXPECT_EQ(store().idToClear(), std::nullopt);

  step();
  batches = service.statsBatches();
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[1].size(), 1u);
  EXPECT_EQ(batches[1][0]["songid"], "500");
  EXPECT_EQ(store().getDBCount(), 0);

  // An empty table still posts "[]".
  step();
  auto requests = service.requestsFor("/stats.php");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].httpMethod, "POST");
  EXPECT_EQ(requests[2].form.at("batch_params"), "[]");
  EXPECT_EQ(requests[2].query.at("ctx"), "iphoneappsdk");
  EXPECT_EQ(requests[2].query.at("app_version"), AppData::getAppVersion());
}

TEST_F(StatsUploadTest, RecordsCarryDeviceFactsAndContext) {
  Settings::singleton().setDolbySupported(true);
  quietStore();
  Util::trackPageView("iphone:click;", std::string(R"({"top_src":{"screen_name":"home"}})"));
  step();
  auto rows = service.statsRows();
  ASSERT_EQ(rows.size(), 1u);
  const Value& r = rows[0];
  EXPECT_EQ(r["ev"], "iphone:click;");
  EXPECT_EQ(r["top_src"], (Value{{"screen_name", "home"}}));
  EXPECT_EQ(r["state"], "logged Out");
  EXPECT_EQ(r["tz"], "UTC");
  EXPECT_EQ(r["model"], Util::getHardware(false));
  EXPECT_EQ(r["os_version"], "14.2");
  EXPECT_EQ(r["dolby"], "true");
  EXPECT_EQ(r["parental_flag"], "0");
  EXPECT_EQ(r["ts"], "1767225600000");
}

TEST_F(StatsUploadTest, UploadsEvery30SecondsOfVirtualTime) {
  store();  // the timer runs from the store's creation
  fillRows(3);
  world().advance(29);
  EXPECT_TRUE(service.requestsFor("/stats.php").empty());
  world().advance(1);
  ASSERT_TRUE(world().runUntil([&] { return !store().uploadInFlight(); }, kUploadBound));
  world().runUntilIdle();
  EXPECT_EQ(service.statsBatches().size(), 1u);
  EXPECT_EQ(store().getDBCount(), 0);
}

TEST_F(StatsUploadTest, AFailureKeepsEveryRowAndRecordsIt) {
  fillRows(3);
  service.script("/stats.php", ScriptedReply::htmlErrorPage(503));
  step();
  EXPECT_EQ(store().getDBCount(), 4);
  auto names = eventNames();
  EXPECT_EQ(names.back(), MelvoAnalytics::kDispatchErrorEvent);

  // The next step sends the failed rows together with the failure event.
  step();
  auto batches = service.statsBatches();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 4u);
  EXPECT_EQ(batches[0][3]["ev"], MelvoAnalytics::kDispatchErrorEvent);
  EXPECT_EQ(batches[0][3]["songid"], "data_unknown");
  EXPECT_EQ(store().getDBCount(), 0);
}

TEST_F(StatsUploadTest, OneUploadInFlightAndLateRowsStay) {
  fillRows(2);
  service.script("/stats.php", ScriptedReply::delayed(2s));
  store().dispatch();
  ASSERT_TRUE(sentToService(1));
  // While the batch awaits its answer (nothing here may wait for the loop to go idle, which
  // would wait for the answer): another step sends nothing, and a new event is stored.
  store().dispatch();
  quietStore().logStat(std::string("late"), std::string("l"), std::string("s"), std::string("p"), std::string("c"));
  EXPECT_TRUE(store().uploadInFlight());
  EXPECT_EQ(store().idToClear(), 2);
  ASSERT_TRUE(world().runUntil([&] { return !store().uploadInFlight(); }, kUploadBound));
  world().runUntilIdle();
  EXPECT_EQ(service.requestsFor("/stats.php").size(), 1u);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].event, "late");
}

TEST_F(StatsUploadTest, ASuccessAfterTheFileWasMadeAfreshDeletesNothingOfTheNewFile) {
  fillRows(3);
  service.script("/stats.php", ScriptedReply::delayed(2s));
  store().dispatch();
  ASSERT_TRUE(sentToService(1));
  {
    // The file is damaged while the batch awaits its answer; the next insert makes it afresh,
    // so its row ids start again at 1 and the batch's "up to row 3" would name the new rows.
    std::fstream f(dbPath(), std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 20000; ++i) f.put(static_cast<char>(0xa5));
  }
  quietStore().logStat(std::string("after"), std::string("a"), std::string("s"), std::string("p"), std::string("c"));
  store().flush();
  ASSERT_GE(store().recreationCount(), 1);
  ASSERT_TRUE(world().runUntil([&] { return !store().uploadInFlight(); }, kUploadBound));
  world().runUntilIdle();
  store().flush();
  ASSERT_EQ(service.statsBatches().size(), 1u);
  auto names = eventNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "after");
}

TEST_F(StatsUploadTest, AKillBetweenSendAndDeleteLosesNothing) {
  fillRows(5);
  // The service takes the batch but the process ends before its answer arrives.
  service.script("/stats.php", ScriptedReply::delayed(2s));
  store().dispatch();
  ASSERT_TRUE(sentToService(1));
  tw.restart();
  installFakes();
  ApiHosts::setApiServerHostName(service.baseUrl());
  ASSERT_TRUE(world().runUntil([&] { return service.statsBatches().size() == 1; }, 10s));
  EXPECT_EQ(quietStore().getDBCount(), 5);

  // Sent again by the next process: at least once.
  platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
  platform::Reachability::shared().startMonitoring();
  world().runUntilIdle();
  step();
  auto batches = service.statsBatches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], batches[1]);
  EXPECT_EQ(store().getDBCount(), 0);
}

TEST_F(StatsUploadTest, ServerDownForHoursKeepsRowsUntilTheOverflowRule) {
  quietStore();
  fillRows(2980);
  service.script("/stats.php", ScriptedReply::htmlErrorPage(503).always());
  for (int i = 0; i < 25; ++i) {
    world().advance(30);
    step();
  }
  // Every stored event is still there, with one failure event per step.
  EXPECT_EQ(store().getDBCount(), 2980 + 25);
  EXPECT_TRUE(service.statsBatches().empty());
  EXPECT_EQ(rowsNamed(MelvoAnalytics::kDispatchErrorEvent).size(), 25u);

  // The launch configuration's refresh applies the overflow rule.
  store().checkToRemoveDBOnDataOverflow();
  EXPECT_EQ(store().getDBCount(), 0);
  service.clearScripts();
  Util::trackPageView("back", std::nullopt);
  step();
  ASSERT_EQ(service.statsRows().size(), 1u);
  EXPECT_EQ(service.statsRows()[0]["ev"], "back");
}

TEST_F(StatsUploadTest, TrackingServerOfTheLaunchDataWins) {
  ApiHosts::setApiServerHostName("http://127.0.0.1:9");
  AppData::getSingleton().setTrackingServer(service.baseUrl());
  fillRows(1);
  step();
  EXPECT_EQ(service.statsBatches().size(), 1u);
  EXPECT_EQ(store().getDBCount(), 0);
}

TEST_F(StatsUploadTest, HugeAndOddDetailsDoNotBlockTheUpload) {
  quietStore();
  const std::string big(200 * 1024, 'b');
  for (int i = 0; i < 30; ++i) {
    world().advance(1);
    Util::trackPageView("big", R"({"blob":")" + big + std::to_string(i) + "\"}");
  }
  Util::trackPageView("bytes", std::string("\xff\xfe;k:\xc3", 6));
  step();
  step();
  step();
  std::size_t sent = 0;
  for (const auto& b : service.statsBatches()) {
    sent += b.size();
    EXPECT_LE(b.dump().size(), MelvoAnalytics::kMaxBatchBytes + 1024);
  }
  EXPECT_EQ(sent, 31u);
  EXPECT_EQ(store().getDBCount(), 0);
  auto rows = service.statsRows();
  EXPECT_EQ(rows.back()["ev"], "bytes");
  EXPECT_EQ(rows.back()["k"], "data_unknown");
}

}  // namespace
}  // namespace melvo::test
