// The dialogs answering the layers below through the ports installSdk registers (no fakes):
// the library's playlist name dialog against the local service, the play queue's duplicate
// question and unavailable dialog, the sign-in gates of the queue's playlist calls, and the
// toast timing every layer reaches through the one timer port.
#include <string>
#include <vector>

#include "dialogs_fixture.h"
#include "library/playlist_actions.h"
#include "playback/player_logic.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "service/app_data_ports.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {
namespace {

namespace pf = platform;

Value queueSong(const std::string& id) {
  Value primary = Value::array({Value{{"name", "Ada Vale"}, {"id", "a-ada"}}});
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Title " + id},
               {"more_info",
                {{"rights", {{"code", "0"}, {"cacheable", "true"}}},
                 {"encrypted_media_url", "enc-" + id},
                 {"artistMap", {{"primary_artists", primary}}}}}};
}

class PortsTest : public test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The songs queued here cannot be streamed: a queue fails through to its last song in the
    // turns of the loop that build it. With autoplay on, that end turns into the autoplay
    // station whenever the station's preview (two requests the local service answers in real
    // time) comes back before the last song has failed; the station's songs then fail with an
    // alert over the home screen, and the queue checked is the station's. Off, the queue stays
    // the one a test built, however soon the preview comes back.
    Settings::singleton().setIsAutoPlay(false);
  }
  void signIn() {
    service.setState("signed_in", "u1");
    UserData::singleton().setLoggedIn(true);
  }
  std::string lastParam(const std::string& method, const std::string& name) {
    auto requests = service.requestsFor(method);
    return requests.empty() ? "<no request>" : requests.back().param(name).value_or("<absent>");
  }
  std::string toastText() {
    auto label = alerts().simpleAlertLabel;
    return label && label->superview() ? label->attributedText().string() : std::string();
  }
};

TEST_F(PortsTest, APlaylistIsCreatedThroughTheNameDialog) {
  signIn();
  ModalUtil::createEmptyPlaylist();
  advance(1);
  auto modal = shownModal();
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->type, ModalType::InputDialog);
  EXPECT_EQ(shownDialog(), "Name Your Playlist|");
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"Save", "Cancel"}));
  ASSERT_NE(modal->dialogInput, nullptr);
  EXPECT_EQ(modal->dialogInput->placeholder(), "Playlist Name");
  EXPECT_TRUE(modal->dialogInput->isFirstResponder());

  // A blank name is refused by the dialog itself.
  ASSERT_TRUE(tap(modal, "Save"));
  EXPECT_EQ(shownModal(), modal);
  EXPECT_TRUE(service.requestsFor("playlist.create").empty());

  modal->dialogInput->setText("Road trip");
  ASSERT_TRUE(tap(modal, "Save"));
  EXPECT_EQ(shownModal(), nullptr);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.create", "listname"), "Road trip");
  EXPECT_EQ(lastParam("playlist.create", "share"), "true");
  advance(0.5);
  EXPECT_EQ(toastText(), "Playlist Created");
}

TEST_F(PortsTest, TheQueueAsksAboutDuplicatesAndActsOnTheAnswer) {
  auto& player = PlayerLogic::singleton();
  const Value list = Value::array({queueSong("Qk7Lm2Zx"), queueSong("Hb4Wn8Ry")});
  player.replaceQueue(list);
  advance(1);
  const std::size_t before = player.originalQueue().size();
  ASSERT_GT(before, 0u);

  struct Case {
    std::string answer;
    std::size_t added;
  };
  const Case cases[] = {{"Skip Duplicates", 0}, {"Add Again", 2}};
  std::size_t expected = before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    player.addToQueue(list, QueueThrough::Append);
    advance(1);
    EXPECT_EQ(shownDialog().substr(0, 9), "Duplicate");
    EXPECT_EQ(shownButtons(), (std::vector<std::string>{"Add Again", "Skip Duplicates"}));
    EXPECT_EQ(player.originalQueue().size(), expected) << "nothing is added before the answer";
    ASSERT_TRUE(tap(shownModal(), c.answer));
    expected += c.added;
    EXPECT_EQ(player.originalQueue().size(), expected);
  }
}

TEST_F(PortsTest, AnUnplayableListShowsTheUnavailableDialog) {
  Value song = queueSong("Qk7Lm2Zx");
  song["more_info"]["rights"]["code"] = "1";
  PlayerLogic::singleton().replaceQueue(Value::array({song}));
  advance(1);
  EXPECT_EQ(shownDialog(), "Song Unavailable|Sorry, this song is currently unavailable.");
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"Learn More", "Okay"}));
}

TEST_F(PortsTest, TheQueuesPlaylistCallsSendASignedOutUserToSignIn) {
  UserData::singleton().setLoggedIn(false);
  const Value list = Value::array({queueSong("Qk7Lm2Zx")});
  PlayerLogic::singleton().replaceQueue(list);
  advance(1);
  PlayerLogic::singleton().saveQueueAsNewPlaylist();
  PlayerLogic::singleton().addQueueToPlaylist();
  advance(1);
  EXPECT_EQ(shownModal(), nullptr) << "no name dialog for a signed-out user";
}

TEST_F(PortsTest, EveryLayerTimesItsToastsThroughTheOneTimerPort) {
  // Playback's timed toast and the service layer's toast reach the same alert layer.
  radio_ports::timedToast("Tuning in to your station.\nOne moment..", AppAlertNeutral, 10.0);
  EXPECT_TRUE(alerts().simpleAlertShowing);
  EXPECT_EQ(alerts().timer, 10.0);
  advance(5);
  app_ports::simpleAlert("Enjoy your radio!", AppAlertConfirmation);
  radio_ports::dismissAlert();
  EXPECT_TRUE(alerts().simpleAlertAnimating);
  EXPECT_EQ(alerts().timer, 3.0);
  app_ports::actionAlert("Oops!", "We had trouble deleting your playlist, please try again or contact us for support.",
                         Value::array(), AppAlertError);
  ASSERT_NE(alerts().actionAlertView, nullptr);
}

}  // namespace
}  // namespace melvo
