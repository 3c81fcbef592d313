// The download-list sync against the local service: how each list reply ends the sync (with
// which alert), the walk over the ids in network-sized batches with a failed batch skipped,
// cancelling, and replies of a cancelled sync dropped.
#include "library/download_list_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "library/download_manager.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/runtime/notification_center.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/service_install.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
using platform::ReachabilityStatus;

struct Alert {
  std::string title;
  std::string subtitle;
  int type;
  bool operator==(const Alert&) const = default;
};

class RecordingAlerts final : public AlertPort {
 public:
  std::vector<Alert> alerts;
  void simpleAlert(const std::string&, int) override {}
  void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) override {
    EXPECT_EQ(buttons, Value::array());
    alerts.push_back({title, subtitle, type});
  }
  void showRestrictedDatatModal() override {}
};

class DownloadListSyncTest : public WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    installService(world());
    world().setService<AlertPort>(alerts);
    setNetwork(ReachabilityStatus::WiFi);
    UserData::singleton().setLoggedIn(true);
    service.setState("signed_in", "u1");
    world().notifications().startRecording();
  }
  void TearDown() override { service.stop(); }

  SyncManager& sync() { return SyncManager::sharedManager(); }

  void setNetwork(ReachabilityStatus status) {
    platform::Reachability::shared().setStatus(status);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  void downloads(Value ids) { service.setState("downloaded_songs", Value{{"u1", std::move(ids)}}); }

  // Runs the loop (real I/O) until the sync has ended and everything it posted has run.
  void waitUntilFinished() {
    world().runUntil([&] { return sync().isSyncFinished(); }, std::chrono::seconds(15));
    world().runUntilIdle();
    ASSERT_TRUE(sync().isSyncFinished());
  }
  // Runs the loop (real I/O) until every request has been handed to its completion.
  void settle() {
    world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(15));
    world().runUntilIdle();
  }
  int statusPosts() {
    world().runUntilIdle();
    int n = 0;
    for (const auto& post : world().notifications().recorded()) {
      if (post.name != DownloadManager::kStatusChangeNotification) continue;
      EXPECT_TRUE(post.userInfo.is_null());
      ++n;
    }
    return n;
  }
  std::vector<std::string> detailBatches() {
    std::vector<std::string> out;
    for (const auto& request : service.requestsFor(SyncManager::kDetailsMethod)) {
      EXPECT_EQ(request.param("modules"), "false");
      out.push_back(request.param("pids").value_or("?"));
    }
    return out;
  }

  localservice::LocalService service;
  std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
};

const Alert kNoResults{SyncManager::kNoResultsTitle, "", AppAlertError};
const Alert kNoSync{SyncManager::kNoSyncTitle, SyncManager::kNoSyncSubtitle, AppAlertConfirmation};

TEST_F(DownloadListSyncTest, EachListReplyThatHoldsNoIdsEndsTheSyncWithItsAlert) {
  struct Case {
    const char* name;
    std::optional<ScriptedReply> reply;  // none: the service's own answer
    std::vector<Alert> expected;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing downloaded", std::nullopt, {kNoSync}});
  cases.push_back({"empty list", ScriptedReply::json(Value::array()), {kNoSync}});
  cases.push_back({"empty dictionary", ScriptedReply::json(Value::object()), {kNoSync}});
  cases.push_back({"error key", ScriptedReply::json(Value{{"error", "boom"}, {"x", 1}}), {kNoResults}});
  cases.push_back({"failure envelope", ScriptedReply::json(localservice::failureReply("no")), {kNoResults}});
  // A reply that is no JSON object or array fails the request: the sync ends silently.
  cases.push_back({"not JSON", ScriptedReply::malformedJson(), {}});
  cases.push_back({"empty body", ScriptedReply::emptyBody(), {}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts->alerts.clear();
    world().notifications().clearRecorded();
    service.clearRequests();
    if (c.reply) service.script(SyncManager::kListMethod, *c.reply);
    sync().getSyncInfoFromServer();
    EXPECT_FALSE(sync().isSyncFinished());
    waitUntilFinished();
    EXPECT_EQ(alerts->alerts, c.expected);
    EXPECT_EQ(statusPosts(), 1);
    const auto requests = service.requestsFor(SyncManager::kListMethod);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("onlypids"), "true");
    EXPECT_TRUE(detailBatches().empty());
  }
}

TEST_F(DownloadListSyncTest, AListFromASignedOutSessionGivesTheNoResultsAlert) {
  service.setState("signed_in", Value());
  sync().getSyncInfoFromServer();
  waitUntilFinished();
  EXPECT_EQ(alerts->alerts, std::vector<Alert>{kNoResults});
}

TEST_F(DownloadListSyncTest, TheIdsAreWalkedInNetworkSizedBatchesAndAFailedBatchIsSkipped) {
  // On a 2G network a batch holds 20 ids. The first batch holds only ids the catalogue does
  // not know, which the service answers with an error: it is skipped and the walk goes on.
  platform::Telephony::shared().setRadioAccessTechnology("0000000100000001", platform::RadioAccessTechnology::Edge);
  setNetwork(ReachabilityStatus::Cellular);
  EXPECT_EQ(SyncManager::getNumberForPaginationBasedNetowrk(), 20);
  const std::vector<std::string> known = {"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb"};
  Value ids = Value::array();
  std::vector<std::string> batches(3);
  for (int i = 0; i < 45; ++i) {
    const std::string id = i < 20 ? "gone" + std::to_string(i) : known[static_cast<std::size_t>(i) % known.size()];
    ids.push_back(id);
    auto& batch = batches[static_cast<std::size_t>(i) / 20];
    batch += (batch.empty() ? "" : ",") + id;
  }
  downloads(ids);

  sync().getSyncInfoFromServer();
  waitUntilFinished();
  EXPECT_EQ(detailBatches(), batches);
  EXPECT_EQ(sync().songsPids(), std::vector<std::string>{});
  EXPECT_EQ(sync().numberOfsongsObjects(), 20);
  EXPECT_TRUE(alerts->alerts.empty());
  EXPECT_EQ(statusPosts(), 1);
}

TEST_F(DownloadListSyncTest, OfflineOrSignedOutAtABatchEndsTheWalkWithoutAsking) {
  for (const bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "offline" : "signed out");
    world().notifications().clearRecorded();
    service.clearRequests();
    downloads(Value::array({"Qk7Lm2Zx"}));
    AppData::getSingleton().setExplicitOfflineMode(offline);
    UserData::singleton().setLoggedIn(offline);
    sync().getSyncInfoFromServer();
    waitUntilFinished();
    EXPECT_TRUE(detailBatches().empty());
    EXPECT_EQ(statusPosts(), 1);
    EXPECT_EQ(sync().songsPids(), std::vector<std::string>{"Qk7Lm2Zx"});
  }
  EXPECT_TRUE(alerts->alerts.empty());
}

TEST_F(DownloadListSyncTest, CancellingStopsEveryStepAndDropsTheRepliesOfTheCancelledSync) {
  // A manager that never synced: one post, still finished.
  sync().cancelSyncing();
  EXPECT_TRUE(sync().isSyncFinished());
  EXPECT_EQ(statusPosts(), 1);
  EXPECT_EQ(sync().songsPids(), std::vector<std::string>{});

  // While cancelled, no step of the walk does anything.
  sync().fetchMediaObjects();
  sync().requestMediaObjectUpdate("Qk7Lm2Zx");
  sync().MediaObjectsSuccess(Value{{"songs", Value::array({{{"id", "Qk7Lm2Zx"}}})}});
  sync().MediaObjectsFailed(std::nullopt);
  world().runUntilIdle();
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(statusPosts(), 1);

  // A list reply that arrives after its sync was cancelled neither alerts nor restarts it.
  service.script(SyncManager::kListMethod, ScriptedReply::json(Value::array()).holdUntil("list"));
  sync().getSyncInfoFromServer();
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  sync().cancelSyncing();
  service.release("list");
  settle();
  EXPECT_TRUE(alerts->alerts.empty());
  EXPECT_EQ(statusPosts(), 2);
  EXPECT_TRUE(sync().isSyncFinished());
}

}  // namespace
}  // namespace melvo::test
