// The device services screens use: haptics, the pasteboard, the mail and message composers,
// camera and push permissions, and device motion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/authorization.h"
#include "platform/device/composers.h"
#include "platform/device/haptics.h"
#include "platform/device/motion.h"
#include "platform/device/pasteboard.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using DeviceServicesTest = melvo::test::WorldTest;

TEST_F(DeviceServicesTest, ImpactsAreRecordedInOrder) {
  ImpactFeedbackGenerator heavy(ImpactFeedbackStyle::Heavy);
  heavy.prepare();
  heavy.impactOccurred();
  // A second generator, never prepared, writes to the same log. That is why two impacts are
  // expected below but a prepared count of 1.
  ImpactFeedbackGenerator(ImpactFeedbackStyle::Light).impactOccurred();
  EXPECT_EQ(HapticFeedbackLog::current().impacts(),
            (std::vector<ImpactFeedbackStyle>{ImpactFeedbackStyle::Heavy, ImpactFeedbackStyle::Light}));
  EXPECT_EQ(HapticFeedbackLog::current().preparedCount(), 1);
  // Pins the numeric value of the style, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(ImpactFeedbackStyle::Heavy), 2);
}

TEST_F(DeviceServicesTest, ThePasteboardKeepsTheLastTextAndCountsChanges) {
  auto& board = Pasteboard::general();
  EXPECT_FALSE(board.hasStrings());
  board.setString("Device ID(abc) copied");
  board.setString("second");
  EXPECT_EQ(board.string(), "second");
  // Two writes, two changes: the count follows the writes, while the text is just the latest one.
  EXPECT_EQ(board.changeCount(), 2);
  // Setting no text empties the board, which hasStrings reports as it did before the first write.
  board.setString(std::nullopt);
  EXPECT_FALSE(board.hasStrings());
}

TEST_F(DeviceServicesTest, AComposerShowsOneCompositionAndFinishesWithTheDriversResult) {
  auto& mail = MailComposer::current();
  std::vector<MailComposeResult> results;
  auto record = [&](MailComposeResult r) { results.push_back(r); };
  // A refused compose returns false and must not call its callback. The same recorder is passed to
  // all three attempts, so a stray call would show up in the results compared later.
  EXPECT_FALSE(mail.compose({{"a@example.com"}, "Check out", "body", false}, record));  // no account
  mail.setCanSend(true);
  EXPECT_TRUE(mail.compose({{"a@example.com"}, "Check out", "body", false}, record));
  EXPECT_FALSE(mail.compose({{}, "second", "", false}, record));  // one at a time
  // The refused second attempt must leave the open composition untouched.
  EXPECT_EQ(mail.composition()->subject, "Check out");
  // Returns true because a composition was open. The callback is only queued, so a caller gets
  // control back from finish before its own handler runs.
  EXPECT_TRUE(mail.finish(MailComposeResult::Sent));
  EXPECT_TRUE(results.empty());  // delivered on the main loop
  world().runUntilIdle();
  EXPECT_EQ(results, std::vector<MailComposeResult>{MailComposeResult::Sent});
  EXPECT_FALSE(mail.isComposing());
  // Nothing is open any more, so there is no composition to finish and the answer is false.
  EXPECT_FALSE(mail.finish(MailComposeResult::Cancelled));

  auto& sms = MessageComposer::current();
  // The message composer has a sending switch of its own; enabling mail above does not stand in
  // for it.
  sms.setCanSend(true);
  std::vector<MessageComposeResult> smsResults;
  EXPECT_TRUE(sms.compose({{"+100"}, "hi"}, [&](MessageComposeResult r) { smsResults.push_back(r); }));
  sms.finish(MessageComposeResult::Cancelled);
  world().runUntilIdle();
  EXPECT_EQ(smsResults, std::vector<MessageComposeResult>{MessageComposeResult::Cancelled});
}

TEST_F(DeviceServicesTest, PermissionsAreAnsweredAsynchronouslyAndAskedOnce) {
  struct Case {
    bool grants;
    CameraAuthorizationStatus after;
  };
  for (const Case& c : {Case{true, CameraAuthorizationStatus::Authorized}, Case{false, CameraAuthorizationStatus::Denied}}) {
    auto& camera = CameraAuthorization::current();
    // The camera service is shared by both rounds, so the status left by the first must be cleared
    // or the second would not prompt.
    camera.setStatus(CameraAuthorizationStatus::NotDetermined);
    camera.userGrantsAccess = c.grants;
    std::vector<bool> answers;
    camera.requestAccess([&](bool granted) { answers.push_back(granted); });
    // Even a request that can be answered at once must not call back before the loop runs.
    EXPECT_TRUE(answers.empty());
    world().runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool>{c.grants});
    EXPECT_EQ(camera.status(), c.after);
    // Reversing the simulated choice makes a second prompt visible: with grants true, a new prompt
    // would answer false, yet the remembered true is expected again.
    camera.userGrantsAccess = !c.grants;  // already determined: no second prompt
    camera.requestAccess([&](bool granted) { answers.push_back(granted); });
    world().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{c.grants, c.grants}));
  }
  // Four requests over the two rounds, but one prompt in each. Resetting the status does not reset
  // this count.
  EXPECT_EQ(CameraAuthorization::current().promptCount(), 2);

  auto& push = PushRegistration::current();
  push.userGrantsAuthorization = true;
  std::vector<bool> granted;
  push.requestAuthorization(7, [&](bool g) { granted.push_back(g); });
  std::vector<std::string> tokens;
  // The handler is in place before registration and delivery, so the token has somewhere to go
  // when the loop runs.
  push.setTokenHandler([&](const std::string& t) { tokens.push_back(t); });
  push.registerForRemoteNotifications();
  push.deliverDeviceToken("f00d");
  world().runUntilIdle();
  EXPECT_EQ(granted, std::vector<bool>{true});
  // The option bits must come through exactly as they were passed.
  EXPECT_EQ(push.requestedOptions(), 7u);
  EXPECT_EQ(push.registrationCount(), 1);
  EXPECT_EQ(tokens, std::vector<std::string>{"f00d"});
}

TEST_F(DeviceServicesTest, MotionUpdatesDeliverTheInjectedGravityOnTheMainLoop) {
  MotionManager motion;
  Acceleration3 tilt{0.5, -0.5, 0};
  // The lambda captures tilt by reference, so gravity is read afresh for each update and the later
  // change of tilt reaches the second sample.
  motion.setGravitySource([&] { return tilt; });
  motion.deviceMotionUpdateInterval = 0.02;
  std::vector<Acceleration3> seen;
  motion.startDeviceMotionUpdates([&](const DeviceMotion& m) { seen.push_back(m.gravity); });
  EXPECT_TRUE(motion.isDeviceMotionActive());
  // Half an interval, too early for an update. The next 0.01 completes 0.02 and brings the first
  // sample, still with the old tilt; the 0.02 after the change brings the second.
  world().advance(0.01);
  EXPECT_TRUE(seen.empty());
  world().advance(0.01);
  tilt = {1, 0, 0};
  world().advance(0.02);
  EXPECT_EQ(seen, (std::vector<Acceleration3>{{0.5, -0.5, 0}, {1, 0, 0}}));
  motion.stopDeviceMotionUpdates();
  // Five intervals' worth of time, so an update still scheduled after the stop would add to the
  // two samples.
  world().advance(0.1);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(motion.isDeviceMotionActive());

  MotionManager unavailable;
  unavailable.isDeviceMotionAvailable = false;
  // Starting without the hardware is silently ignored. The callback would append to the same list,
  // so its size staying at 2 proves that it never ran.
  unavailable.startDeviceMotionUpdates([&](const DeviceMotion&) { seen.push_back({}); });
  world().advance(0.1);
  EXPECT_FALSE(unavailable.isDeviceMotionActive());
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace melvo::platform
