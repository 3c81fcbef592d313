// Following and unfollowing against the local service: the request, and the follow-update
// notification for every kind of reply (real ones, scripted envelopes, a dropped connection).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/social_manager.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "melvo/localservice/local_service.h"
#include "platform/runtime/world.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;

// Drives the shared SocialManager through a real HTTP round trip and compares whole notification
// payloads rather than single fields. The fixture points the API host at its local service, swaps
// in a recording alert port and collects each follow update's userInfo in `updates`. `run`
// performs one action, waits in `waitForReplies` and returns what was posted, which the tests
// compare with `expected`. A test that foresees no notification must set `expectedUpdates` before
// acting, because the wait reads it. Calls that post no follow update are judged by the requests
// the service saw and by the recorded toasts.
class RecordingToasts final : public AlertPort {
 public:
  void simpleAlert(const std::string& text, int type) override { toasts.push_back(text + " / " + std::to_string(type)); }
  void actionAlert(const std::string&, const std::string&, const Value&, int) override {}
  void showRestrictedDatatModal() override {}
  std::vector<std::string> toasts;
};

class SocialManagerTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    installSdk(world());
    // Registered after installSdk, so that an alert port set during the install cannot take the
    // place of the recording one.
    world().setService<AlertPort>(toasts);
    service.setState("signed_in", "u100");
    observer = world().notifications().addObserver(
        MyLibraryManager::kFollowUpdateNotification, nullptr,
        [this](const platform::Notification& n) { updates.push_back(n.userInfo); });
  }
  void TearDown() override { service.stop(); }

  // Waits until the service has seen `count` requests of the method and their replies were
  // handled on the main loop.
  void waitForReplies(const std::string& method, std::size_t count) {
    // The result of the wait is ignored: after ten seconds it simply gives up, and the caller's
    // comparison then reports the missing update.
    world().runUntil([&] { return service.requestsFor(method).size() >= count; }, std::chrono::seconds(10));
    // A request is seen by the service before its reply is handled here, so the notification needs
    // a wait of its own. With `expectedUpdates` at 0 the condition holds at once and only the idle
    // run below is left to bring up an unwanted post.
    world().runUntil([&] { return updates.size() >= expectedUpdates; }, std::chrono::milliseconds(300));
    world().runUntilIdle();
  }

  // One follow or unfollow through the shared manager, and what it posted.
  std::vector<Value> run(bool follow, const std::string& type, const std::string& id) {
    updates.clear();
    const std::string method = follow ? SocialManager::kFollowMethod : SocialManager::kUnfollowMethod;
    // The service keeps earlier requests, so the wait has to count from here. In the loop over
    // followable kinds the artist's follow is request 1, and the user's must wait for request 2.
    const std::size_t before = service.requestsFor(method).size();
    // The manager gets the addresses of this method's arguments, which stay valid through the wait
    // because `run` returns only after it.
    follow ? SocialManager::getSingleton().follow(&type, &id) : SocialManager::getSingleton().unfollow(&type, &id);
    waitForReplies(method, before + 1);
    return updates;
  }

  static Value expected(const char* status, const char* action, const std::string& type, const std::string& id,
                        const char* reason = nullptr) {
    Value info = {{"status", status}, {"type", action}, {"typeID", id}, {"personType", type}};
    // The key is added only when there is a reason. Payloads are compared as whole objects, so a
    // success that carried even a null reason would not match.
    if (reason != nullptr) info["reason"] = reason;
    return info;
  }

  localservice::LocalService service;
  std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
  platform::NotificationCenter::Token observer;
  std::vector<Value> updates;
  // How many notifications `waitForReplies` holds out for. Each test gets a fresh fixture and so
  // starts again at 1.
  std::size_t expectedUpdates = 1;
};

TEST_F(SocialManagerTest, EveryFollowableKindIsFollowedAndUnfollowedAtTheService) {
  struct Case {
    const char* type;
    const char* id;
  };
  for (const Case& c : {Case{"artist", "4510001"}, Case{"user", "u200"}, Case{"channel", "5800001"}}) {
    SCOPED_TRACE(c.type);
    // Comparing with a one-element vector also fails on a second notification, not just on a wrong
    // one.
    EXPECT_EQ(run(true, c.type, c.id), std::vector<Value>{expected("success", "follow", c.type, c.id)});
    // The last request is the one just sent, as follows from earlier rounds of the loop are still
    // in the list.
    const auto request = service.requestsFor("social.follow").back();
    EXPECT_EQ(request.query.at("type"), c.type);
    EXPECT_EQ(request.query.at("entity_id"), c.id);
    EXPECT_EQ(run(false, c.type, c.id), std::vector<Value>{expected("success", "unfollow", c.type, c.id)});
  }
}

TEST_F(SocialManagerTest, RepliesThatAreNotASuccess) {
  const char* generic = SocialManager::kGenericReason;
  struct Case {
    const char* name;
    ScriptedReply reply;
    const char* followReason;    // nullptr: nothing posted
    const char* unfollowReason;  // nullptr: nothing posted
  };
  // The rows separate three outcomes: a reason taken from the reply, the generic reason when an
  // error names none, and "server" when no usable JSON arrives. An object whose status is missing
  // or unknown posts nothing. A JSON list is where the actions differ: follow posts the generic
  // reason, unfollow stays silent.
  const Case cases[] = {
      {"error with its message", ScriptedReply::json({{"status", "error"}, {"error_message", "Not allowed"}}),
       "Not allowed", "Not allowed"},
      // Both actions give the generic reason when the service names none.
      {"error without a message", ScriptedReply::json({{"status", "error"}}), generic, generic},
      {"failure envelope", ScriptedReply::json({{"status", "failure"}, {"error", {{"code", "X"}, {"msg", "Bad id"}}}}),
       "Bad id", "Bad id"},
      {"failure without a message", ScriptedReply::json({{"status", "failure"}}), generic, generic},
      {"another status", ScriptedReply::json({{"status", "pending"}}), nullptr, nullptr},
      {"no status", ScriptedReply::json({{"result", "ok"}}), nullptr, nullptr},
      {"empty reply", ScriptedReply::json(Value::object()), nullptr, nullptr},
      {"a list", ScriptedReply::json(Value::array({1})), generic, nullptr},
      // Every attempt of the client fails.
      {"dropped connection", ScriptedReply::dropConnection().always(), "server", "server"},
      {"not JSON", ScriptedReply::malformedJson(), "server", "server"},
  };
  for (const Case& c : cases) {
    for (bool follow : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (follow ? " / follow" : " / unfollow"));
      service.script(follow ? SocialManager::kFollowMethod : SocialManager::kUnfollowMethod, c.reply);
      const char* reason = follow ? c.followReason : c.unfollowReason;
      expectedUpdates = reason != nullptr ? 1 : 0;
      const auto posted = run(follow, "playlist", "p9");
      // A reply marked `always` would go on answering this method, so scripts are dropped before
      // the next round sets its own.
      service.clearScripts();
      if (reason == nullptr) {
        EXPECT_TRUE(posted.empty());
      } else {
        EXPECT_EQ(posted, std::vector<Value>{expected("error", follow ? "follow" : "unfollow", "playlist", "p9", reason)});
      }
    }
  }
}

TEST_F(SocialManagerTest, AMissingTypeOrIdSendsNothing) {
  const std::string artist = "artist", id = "4510001";
  SocialManager::getSingleton().follow(&artist, nullptr);
  SocialManager::getSingleton().unfollow(nullptr, &id);
  // Gives a wrongly sent request the chance to go out before the lists are checked for emptiness.
  world().runUntilIdle();
  EXPECT_TRUE(service.requestsFor("social.follow").empty());
  EXPECT_TRUE(service.requestsFor("social.unfollow").empty());
  EXPECT_TRUE(updates.empty());
}

TEST_F(SocialManagerTest, TheLibraryFollowToggleReachesTheManager) {
  library_ports::follow("show", "show1");
  waitForReplies("social.follow", 1);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["personType"], "show");
}

TEST_F(SocialManagerTest, TheIdleCallsSendTheirRequests) {
  auto& manager = SocialManager::getSingleton();
  const std::string type = "song", id = "s1", uid = "u7", order = "increasing";
  const std::vector<std::string> users = {"a", "b"};

  service.script("social.tag", ScriptedReply::json({{"status", "success"}}));
  manager.tagUsers(&type, &id, &users);
  service.script("social.tag", ScriptedReply::json({{"status", "error"}, {"error_message", "Tag failed"}}));
  manager.tagUsers(&type, &id, &users);
  // Without users no tag request goes out, which is why exactly two are counted below.
  manager.tagUsers(&type, &id, nullptr);
  // Null arguments and page 0 still send a request, with defaults filled in: type "all", page 1,
  // decreasing order and no uid parameter at all.
  manager.getFollowingDetails(nullptr, nullptr, 0, nullptr);
  manager.getFollowersDetails(&uid, 3, &order);
  manager.getFollowCounts(&uid);
  // Unlike the following details, the counts need a uid; this call sends nothing.
  manager.getFollowCounts(nullptr);
  manager.getFBFriends();
  manager.getUserDetails(&uid);
  // Seven is two tags plus one request each for following, followers, counts, FB friends and user
  // details. The toasts are awaited as well, since they appear only once the tag replies are
  // handled.
  world().runUntil([&] { return service.requestCount() >= 7 && toasts->toasts.size() >= 2; }, std::chrono::seconds(10));
  world().runUntilIdle();

  const auto tags = service.requestsFor("social.tag");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].httpMethod, "POST");
  EXPECT_EQ(tags[0].query.at("uids"), "a;b");
  EXPECT_EQ(tags[0].query.at("entity_id"), "s1");
  // The two replies may come back in either order.
  std::sort(toasts->toasts.begin(), toasts->toasts.end());
  // Sorting compares bytes, so the capital S of "Succeeded" comes before the small f of "failed".
  // The number after the slash is the alert type.
  EXPECT_EQ(toasts->toasts, (std::vector<std::string>{"Tag Succeeded / 2", "Tag failed / 3"}));

  const auto following = service.requestsFor("social.getFollowingDetails");
  ASSERT_EQ(following.size(), 1u);
  EXPECT_EQ(following[0].query.at("type"), "all");
  EXPECT_EQ(following[0].query.at("p"), "1");
  EXPECT_EQ(following[0].query.at("sort_order"), "decreasing");
  EXPECT_EQ(following[0].query.count("uid"), 0u);

  const auto followers = service.requestsFor("social.getFollowersDetails");
  ASSERT_EQ(followers.size(), 1u);
  EXPECT_EQ(followers[0].query.at("p"), "3");
  EXPECT_EQ(followers[0].query.at("sort_order"), "increasing");
  EXPECT_EQ(followers[0].query.at("uid"), "u7");

  const auto counts = service.requestsFor("social.getFollowCounts");
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].httpMethod, "GET");
  EXPECT_EQ(service.requestsFor("social.getFBFriends").size(), 1u);
  const auto details = service.requestsFor("user.getDetails");
  ASSERT_EQ(details.size(), 1u);
  // The uid travels in the form body here, whereas getFollowersDetails puts it in the query.
  EXPECT_EQ(details[0].form.at("uid"), "u7");
  EXPECT_TRUE(updates.empty());
}

}  // namespace
}  // namespace melvo
