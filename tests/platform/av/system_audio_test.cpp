// The audio session, the remote command centre and the now-playing info centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/av/audio_session.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/av/remote_command_center.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

// Drives an audio session, remote commands and a now-playing centre directly and checks what comes
// out: notifications, handler statuses and a running position. The session tests share one list,
// filled by subscriptions to the session's interruption and route-change notifications that are
// made before a test body runs, so it holds both kinds in the order they arrived. The command
// tests and the first now-playing test build their own centres and need no world; the last takes
// its centre from a test world, whose clock moves the position.
class AudioSessionTest : public test::WorldTest {
 protected:
  AudioSession& session() { return world().service<AudioSession>(); }
  // Every notification of the session, in order.
  std::vector<Notification> heard;
  // Both subscriptions append to heard, which is declared before them, so it exists when they are
  // made and is destroyed after the tokens.
  NotificationCenter::Token interruptions = world().notifications().addObserver(
      kAudioSessionInterruptionNotification, &session(), [this](const Notification& n) { heard.push_back(n); });
  NotificationCenter::Token routes = world().notifications().addObserver(
      kAudioSessionRouteChangeNotification, &session(), [this](const Notification& n) { heard.push_back(n); });
};

TEST_F(AudioSessionTest, SettingsAreKeptAndBadValuesRefused) {
  EXPECT_EQ(session().category(), kAudioSessionCategorySoloAmbient);
  EXPECT_FALSE(session().isActive());
  EXPECT_TRUE(session().setCategory(kAudioSessionCategoryPlayback));
  // A refused call returns false and leaves the earlier value: the category stays Playback here,
  // and the buffer duration below survives both 0 and -1.
  EXPECT_FALSE(session().setCategory(""));
  EXPECT_EQ(session().category(), kAudioSessionCategoryPlayback);
  EXPECT_TRUE(session().setActive(true));
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().activations(), 1);
  EXPECT_TRUE(session().setPreferredIOBufferDuration(0.1f));
  EXPECT_FALSE(session().setPreferredIOBufferDuration(0));
  EXPECT_FALSE(session().setPreferredIOBufferDuration(-1));
  // 0.1f has no exact binary form; widened to double it is 0.10000000149011612, which a comparison
  // with 0.1 would not match.
  EXPECT_DOUBLE_EQ(session().preferredIOBufferDuration(), 0.10000000149011612);
  EXPECT_EQ(session().currentRoute(), AudioSession::builtInSpeakerRoute());
}

TEST_F(AudioSessionTest, InterruptionsCarryTheirTypeAndOption) {
  session().setActive(true);
  session().beginInterruption();
  EXPECT_FALSE(session().isActive());  // the system takes the output away
  session().endInterruption(false);
  // Ending again without a new begin still posts a notification, which gives both option values in
  // one run: 0 for false, ShouldResume for true. A beginning carries no option key at all.
  session().endInterruption(true);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].userInfo[kAudioSessionInterruptionTypeKey], AudioSessionInterruptionBegan);
  EXPECT_FALSE(heard[0].userInfo.contains(kAudioSessionInterruptionOptionKey));
  EXPECT_EQ(heard[1].userInfo[kAudioSessionInterruptionTypeKey], AudioSessionInterruptionEnded);
  EXPECT_EQ(heard[1].userInfo[kAudioSessionInterruptionOptionKey], 0);
  EXPECT_EQ(heard[2].userInfo[kAudioSessionInterruptionOptionKey], kAudioSessionInterruptionOptionShouldResume);
}

TEST_F(AudioSessionTest, RouteChangeCarriesTheReasonAndThePreviousRoute) {
  AudioSessionRouteDescription headphones;
  headphones.outputs = {{kAudioSessionPortHeadphones, "Headphones", "wired-1"}};
  session().changeRoute(headphones, AudioSessionRouteChangeReasonNewDeviceAvailable);
  // The second change is the one examined: its previous route is the headphones set a moment
  // before, which differ from the current speaker, so mixing up the two would show.
  session().changeRoute(AudioSession::builtInSpeakerRoute(), AudioSessionRouteChangeReasonOldDeviceUnavailable);

  EXPECT_EQ(session().currentRoute(), AudioSession::builtInSpeakerRoute());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].name, kAudioSessionRouteChangeNotification);
  EXPECT_EQ(heard[1].userInfo[kAudioSessionRouteChangeReasonKey], AudioSessionRouteChangeReasonOldDeviceUnavailable);
  const Value& previous = heard[1].userInfo[kAudioSessionRouteChangePreviousRouteKey];
  EXPECT_EQ(AudioSessionRouteDescription::fromValue(&previous), headphones);
}

TEST(AudioSessionRoute, FromValueSkipsWhatDoesNotRead) {
  // One entry survives: its portName is a number and reads as empty, while the string and the bare
  // 3 are dropped. Text instead of a list gives no inputs, and a null pointer or a non-object
  // gives no outputs.
  const Value odd = {{"outputs", {{{"portType", "AirPlay"}, {"portName", 7}}, "junk", 3}}, {"inputs", "none"}};
  const auto route = AudioSessionRouteDescription::fromValue(&odd);
  ASSERT_EQ(route.outputs.size(), 1u);
  EXPECT_EQ(route.outputs[0].portType, "AirPlay");
  EXPECT_EQ(route.outputs[0].portName, "");
  EXPECT_TRUE(route.inputs.empty());
  EXPECT_TRUE(AudioSessionRouteDescription::fromValue(nullptr).outputs.empty());
  const Value notObject = "route";
  EXPECT_TRUE(AudioSessionRouteDescription::fromValue(&notObject).outputs.empty());
}

// The result of fire holds one status for each target called, in the order they were added. An
// empty result means that nobody was called, whether the command is disabled or has no target.
TEST(RemoteCommand, DeliveredOnlyWhenEnabledAndTargeted) {
  RemoteCommandCenter center;
  RemoteCommand& play = center.playCommand();
  std::vector<std::string> calls;
  EXPECT_TRUE(play.fire().empty());  // disabled, no target
  const auto first = play.addTarget([&](const RemoteCommandEvent& e) {
    calls.push_back("first:" + e.command->name());
    return RemoteCommandHandlerStatusSuccess;
  });
  EXPECT_TRUE(play.fire().empty());  // still disabled
  play.setEnabled(true);
  play.addTarget([&](const RemoteCommandEvent&) {
    calls.push_back("second");
    return RemoteCommandHandlerStatusNoSuchContent;
  });
  EXPECT_EQ(play.fire(), (std::vector<RemoteCommandHandlerStatus>{RemoteCommandHandlerStatusSuccess,
                                                                   RemoteCommandHandlerStatusNoSuchContent}));
  play.removeTarget(first);
  EXPECT_EQ(play.fire(), std::vector<RemoteCommandHandlerStatus>{RemoteCommandHandlerStatusNoSuchContent});
  EXPECT_EQ(calls, (std::vector<std::string>{"first:play", "second", "second"}));
  play.removeAllTargets();
  EXPECT_TRUE(play.fire().empty());
}

TEST(RemoteCommand, PositionReachesTheTargetAndTargetsAddedDuringDeliveryWait) {
  RemoteCommandCenter center;
  RemoteCommand& seek = center.changePlaybackPositionCommand();
  seek.setEnabled(true);
  double position = -1;
  int added = 0;
  seek.addTarget([&](const RemoteCommandEvent& e) {
    position = e.positionTime;
    seek.addTarget([&](const RemoteCommandEvent&) {
      ++added;
      return RemoteCommandHandlerStatusSuccess;
    });
    return RemoteCommandHandlerStatusSuccess;
  });
  EXPECT_EQ(seek.fire(42.5).size(), 1u);
  EXPECT_DOUBLE_EQ(position, 42.5);
  EXPECT_EQ(added, 0);
  // Two, not three: the first target runs again and adds yet another, which has to wait, while the
  // one added during the first fire now runs and brings added to 1.
  EXPECT_EQ(seek.fire(1).size(), 2u);
  EXPECT_EQ(added, 1);
}

TEST(NowPlayingInfoCenterTest, WrittenWholeAndArtworkAnswersItsImage) {
  NowPlayingInfoCenter center;
  center.startRecording();
  EXPECT_FALSE(center.nowPlayingInfo());
  auto image = Image::filled(2, 2, Color::rgb(1, 0, 0));
  NowPlayingInfo info;
  info.properties = {{kMediaItemPropertyTitle, "One"}, {kNowPlayingInfoPropertyPlaybackRate, 1.0}};
  // The handler ignores the size asked for and returns the image it captured, so the later request
  // for 100 by 100 answers with this same image.
  info.artwork = std::make_shared<MediaItemArtwork>(Size{320, 320}, [image](Size) { return image; });
  center.setNowPlayingInfo(info);

  NowPlayingInfo second;
  second.properties = {{kMediaItemPropertyTitle, "Two"}};
  center.setNowPlayingInfo(second);
  auto now = center.nowPlayingInfo();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->properties, (Value{{kMediaItemPropertyTitle, "Two"}}));  // nothing of the first kept
  EXPECT_EQ(now->artwork, nullptr);

  center.setNowPlayingInfo(std::nullopt);
  EXPECT_FALSE(center.nowPlayingInfo());
  // Recording began before the first write, so the list keeps all three, the clearing one as an
  // empty entry, and the first artwork can still be read after its replacement.
  const auto writes = center.writes();
  ASSERT_EQ(writes.size(), 3u);
  ASSERT_TRUE(writes[0] && writes[0]->artwork);
  EXPECT_EQ(writes[0]->artwork->bounds().width, 320);
  EXPECT_EQ(writes[0]->artwork->imageWithSize({100, 100}), image);
  EXPECT_FALSE(writes[2]);
}

// The info's elapsed time is written only when the play state changes; the position runs on
// from the last write on the World's clock while the info says it plays.
TEST(NowPlayingInfoCenterTest, ThePositionRunsFromTheLastWriteAtItsRate) {
  test::TestWorld tw;
  auto& center = tw.world().service<NowPlayingInfoCenter>();
  EXPECT_EQ(center.position(), 0);
  EXPECT_FALSE(center.timeline());
  const auto write = [&center](const char* title, double elapsed, double rate, bool withArtwork = false) {
    NowPlayingInfo info;
    info.properties = {{kMediaItemPropertyTitle, title},
                       {kMediaItemPropertyPlaybackDuration, "10"},  // durations arrive as text
                       {kNowPlayingInfoPropertyElapsedPlaybackTime, elapsed},
                       {kNowPlayingInfoPropertyPlaybackRate, rate}};
    if (withArtwork) info.artwork = std::make_shared<MediaItemArtwork>(Size{1, 1}, nullptr);
    center.setNowPlayingInfo(info);
  };
  write("One", 1, 1);
  tw.world().advance(3);
  EXPECT_DOUBLE_EQ(center.position(), 4);
  // The timeline keeps the time as written, 1; position adds the 3 s that have passed since.
  EXPECT_DOUBLE_EQ(center.timeline()->elapsed, 1);
  // The same info again with its artwork: the time goes on from where it stands, not from 1.
  write("One", 1, 1, true);
  EXPECT_DOUBLE_EQ(center.position(), 4);
  tw.world().advance(1);
  EXPECT_DOUBLE_EQ(center.position(), 5);
  // Paused: held.
  write("One", 5, 0);
  tw.world().advance(2);
  EXPECT_DOUBLE_EQ(center.position(), 5);
  // Playing again, it stops at the duration.
  write("One", 5, 1);
  tw.world().advance(20);
  // 5 + 20 would be 25; the limit is the duration, read from the text 10.
  EXPECT_DOUBLE_EQ(center.position(), 10);
  // Another item whose info repeats the numbers of the one before starts where it says.
  write("Two", 5, 1);
  // Only the title differs from the last write: if items were not told apart, the position would
  // stay at 10.
  EXPECT_DOUBLE_EQ(center.position(), 5);
  center.setNowPlayingInfo(std::nullopt);
  EXPECT_EQ(center.position(), 0);
  EXPECT_FALSE(center.timeline());
}

}  // namespace
}  // namespace melvo::platform
