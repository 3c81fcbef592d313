/*
 * Exercises the notification centre of a test world: observers registered under a name, and
 * optionally a sender, are called synchronously by post, and a token stands for each registration.
 * The tests follow a token through moving, replacing and resetting, including while a delivery is
 * running on the same or another thread. Handlers write to locals captured by reference, so those
 * locals have to outlive the registration. The recorder is checked separately, as it notes posts
 * whether or not somebody observes them.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using test::WorldTest;

class NotificationCenterTest : public WorldTest {
 protected:
  NotificationCenter& nc() { return world().notifications(); }
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderWithUserInfo) {
  std::vector<std::string> calls;
  auto a = nc().addObserver("changed", nullptr, [&](const Notification& n) {
    // value() falls back to an empty string when the key is absent, so a post that lost its
    // userInfo would show up as "a:".
    calls.push_back("a:" + n.userInfo.value("k", std::string()));
  });
  auto b = nc().addObserver("changed", nullptr, [&](const Notification&) { calls.push_back("b"); });
  auto other = nc().addObserver("other", nullptr, [&](const Notification&) { calls.push_back("other"); });
  nc().post("changed", nullptr, Value{{"k", "v"}});
  EXPECT_EQ(calls, (std::vector<std::string>{"a:v", "b"}));
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesBySenderIdentity) {
  // The two ints serve only as distinct addresses. They hold equal values, so a filter that
  // compared contents would wrongly let senderB through to onlyA.
  int senderA = 0, senderB = 0;
  std::vector<std::string> calls;
  auto onlyA = nc().addObserver("n", &senderA, [&](const Notification&) { calls.push_back("onlyA"); });
  auto any = nc().addObserver("n", nullptr, [&](const Notification& n) {
    calls.push_back(n.object == &senderA ? "any:A" : n.object == &senderB ? "any:B" : "any:none");
  });
  nc().post("n", &senderA);
  nc().post("n", &senderB);
  nc().post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"onlyA", "any:A", "any:B", "any:none"}));
}

TEST_F(NotificationCenterTest, TokenRemovesItsObserver) {
  int calls = 0;
  NotificationCenter::Token kept;
  {
    auto t = nc().addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    EXPECT_TRUE(static_cast<bool>(t));
    nc().post("n");
    kept = std::move(t);  // moving keeps the observer
    // Looking at the moved-from token is deliberate: it must be empty, so that its end at the
    // brace below does not take the observer away from kept.
    EXPECT_FALSE(static_cast<bool>(t));
  }
  nc().post("n");
  EXPECT_EQ(calls, 2);
  kept.reset();
  EXPECT_FALSE(static_cast<bool>(kept));
  nc().post("n");
  EXPECT_EQ(calls, 2);

  auto x = nc().addObserver("n", nullptr, [&](const Notification&) { calls += 10; });
  // Assigning over a live token ends the old registration. The count goes from 2 to 102; with the
  // first handler still present it would be 112.
  x = nc().addObserver("n", nullptr, [&](const Notification&) { calls += 100; });  // old one removed
  nc().post("n");
  EXPECT_EQ(calls, 102);
}

TEST_F(NotificationCenterTest, HandlerMayPostAndAddObserversReentrantly) {
  std::vector<std::string> calls;
  NotificationCenter::Token late;
  auto outer = nc().addObserver("outer", nullptr, [&](const Notification&) {
    calls.push_back("outer");
    nc().post("inner");
    // Without this check the second post would register another late observer, and the assignment
    // would replace the one being tested.
    if (!late) {
      late = nc().addObserver("outer", nullptr, [&](const Notification&) { calls.push_back("late"); });
    }
  });
  auto inner = nc().addObserver("inner", nullptr, [&](const Notification&) { calls.push_back("inner"); });
  nc().post("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));  // added during delivery: next time
  // The nested post is delivered before it returns, so "inner" follows "outer" directly, and
  // "late" comes last as the newest registration.
  nc().post("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer", "inner", "late"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
  std::vector<std::string> calls;
  // Declared before the first handler, which captures it by reference, and filled in only after
  // that handler is registered. The order matters: first must be called ahead of second for the
  // removal to come in time.
  NotificationCenter::Token second;
  auto first = nc().addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back("first");
    second.reset();
  });
  second = nc().addObserver("n", nullptr, [&](const Notification&) { calls.push_back("second"); });
  nc().post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(NotificationCenterTest, ObserverMayRemoveItselfDuringItsOwnDelivery) {
  int calls = 0;
  // The handler holds a share of the token that keeps the handler registered, which is a cycle.
  // Only the reset inside the handler breaks it.
  auto holder = std::make_shared<NotificationCenter::Token>();
  *holder = nc().addObserver("n", nullptr, [&, holder](const Notification&) {
    ++calls;
    holder->reset();  // releases this handler's own captures while it runs: must be safe
  });
  std::weak_ptr<NotificationCenter::Token> weak = holder;
  // Leaves the handler's captured copy as the one owner, so weak expires only if the removed
  // handler is really destroyed, captures included.
  holder.reset();
  nc().post("n");
  nc().post("n");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(NotificationCenterTest, RemovalFromAnotherThreadWaitsForARunningDelivery) {
  // entered tells the test that the handler is running, and release holds it there until the test
  // lets it go on.
  Semaphore entered, release;
  std::mutex m;
  std::vector<std::string> order;
  auto token = nc().addObserver("n", nullptr, [&](const Notification&) {
    entered.signal();
    release.wait();
    std::lock_guard<std::mutex> lock(m);
    order.push_back("handler done");
  });
  std::thread poster([&] { nc().post("n"); });
  entered.wait();
  std::thread remover([&] {
    // The reset stays outside the lock. If it ran with m held, it would wait for a handler that
    // itself waits for m, and neither would finish.
    token.reset();
    std::lock_guard<std::mutex> lock(m);
    order.push_back("removed");
  });
  // The remover may reach its reset before or after this signal. In both cases the handler has
  // already entered and not finished recording, so "removed" has to come second.
  release.signal();
  remover.join();
  poster.join();
  EXPECT_EQ(order, (std::vector<std::string>{"handler done", "removed"}));
}

TEST_F(NotificationCenterTest, PostsFromManyThreadsAreAllDelivered) {
  std::atomic<int> calls{0};
  auto t = nc().addObserver("n", nullptr, [&](const Notification&) { ++calls; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) {
        nc().post("n");
        // Adds and drops a registration under the same name while other threads post, so the
        // observer list changes during deliveries. The lasting observer must still get 4 x 100 =
        // 400 calls.
        auto churn = nc().addObserver("n", nullptr, [](const Notification&) {});
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(calls.load(), 400);
}

TEST_F(NotificationCenterTest, RecorderSeesEveryPostInOrderWhileRecording) {
  nc().post("before");
  nc().startRecording();
  int sender = 0;
  nc().post("a", &sender, Value{{"n", 1}});
  nc().post("b");  // nobody observes it: still recorded
  auto rec = nc().recorded();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].name, "a");
  EXPECT_EQ(rec[0].object, &sender);
  EXPECT_EQ(rec[0].userInfo, (Value{{"n", 1}}));
  EXPECT_EQ(rec[1].name, "b");
  EXPECT_TRUE(rec[1].userInfo.is_null());
  // Clearing empties the list but does not stop the recording, so the next post, "c", lands at
  // index 0.
  nc().clearRecorded();
  EXPECT_TRUE(nc().recorded().empty());
  nc().post("c");
  ASSERT_EQ(nc().recorded().size(), 1u);
  EXPECT_EQ(nc().recorded()[0].name, "c");
}

// An observer's name is matched by its text, whatever held the text when it registered or when
// the post names it: a buffer overwritten after registering, a name whose observers all went
// and came back, names that share a beginning.
TEST_F(NotificationCenterTest, NamesMatchByTextWhateverHeldThem) {
  struct Case {
    const char* what;
    std::vector<std::string> observed;  // one observer each, in this order
    std::string posted;
    std::vector<std::string> called;  // the observers' names, in the order called
  };
  const std::vector<Case> cases = {
      {"the same text in another string", {"com.melvo.player.nowplayingchange"}, "com.melvo.player.nowplayingchange",
       {"com.melvo.player.nowplayingchange"}},
      {"a longer name sharing the beginning", {"UI.mode", "UI.modeUpdate"}, "UI.modeUpdate", {"UI.modeUpdate"}},
      {"a shorter name sharing the beginning", {"UI.modeUpdate", "UI.mode"}, "UI.mode", {"UI.mode"}},
      {"the empty name", {"", "n"}, "", {""}},
      {"a name nobody observes", {"a", "b"}, "c", {}},
      {"two observers under one name", {"twice", "other", "twice"}, "twice", {"twice", "twice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> called;
    // Declared after called, so it is destroyed first, while the vector that the handlers write to
    // still exists. Both belong to one row, which keeps observers of "UI.mode" from one row out of
    // the next.
    std::vector<NotificationCenter::Token> tokens;
    for (const std::string& name : c.observed) {
      // Registered from a buffer that is overwritten right after: the centre keeps its own copy.
      std::string buffer = name;
      tokens.push_back(nc().addObserver(buffer, nullptr, [&called, name](const Notification& n) {
        EXPECT_EQ(n.name, name);
        called.push_back(name);
      }));
      // Same length as before, so the characters are overwritten in place. A centre that had kept
      // only a view of the buffer would now see a name of # signs.
      buffer.assign(buffer.size(), '#');
    }
    const std::string posted = c.posted;
    nc().post(posted);
    EXPECT_EQ(called, c.called);
  }
}

TEST_F(NotificationCenterTest, ANameObservedAgainAfterItsObserversWentIsDeliveredAgain) {
  int calls = 0;
  for (int round = 0; round < 3; ++round) {
    // The name is a temporary string, gone once the call is over. Each round adds exactly one
    // call: the post after the reset must not count, which gives 1, 2 and 3.
    auto token = nc().addObserver(std::string("again"), nullptr, [&](const Notification&) { ++calls; });
    nc().post("again");
    EXPECT_EQ(calls, round + 1);
    token.reset();
    nc().post("again");
    EXPECT_EQ(calls, round + 1);
  }
}

TEST_F(NotificationCenterTest, TokenOutlivingItsCenterIsHarmless) {
  NotificationCenter::Token token;
  {
    // The centre is destroyed at the end of this block while the token still refers to its
    // observer, so the reset that follows has nothing left to remove.
    NotificationCenter local;
    token = local.addObserver("n", nullptr, [](const Notification&) {});
  }
  token.reset();
  SUCCEED();
}

}  // namespace
}  // namespace melvo::platform
