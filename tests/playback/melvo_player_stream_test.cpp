// The player object on the decoding backend against the local service: a song through the
// equaliser tap to its end, and a body that is no media failing with the player's own error.
#include <gtest/gtest.h>

#include "melvo/localservice/local_service.h"
#include "platform/av/decoding_backend.h"
#include "platform/runtime/world.h"
#include "playback/melvo_player.h"
#include "service/event_tracking_port.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;
using localservice::LocalService;
using localservice::ScriptedReply;

// Ordinary callbacks become short tags in one list, in order of arrival, so a test can compare the
// whole sequence. Errors go to their own list, and callbacks not overridden here, such as stalls,
// leave no tag.
class Recorder : public MelvoPlayerDelegate {
 public:
  void playerItemDidReachEnd(const pf::Notification&, MelvoPlayer&) override { calls.push_back("end"); }
  void playerDidErrorOccured(const pf::MediaError& error, MelvoPlayer&) override { errors.push_back(error); }
  void playerStatusReadyToPlayforAudio(MelvoPlayer&) override { calls.push_back("ready"); }
  void playerReadyToPlayHandling(MelvoPlayer&) override { calls.push_back("handling"); }
  std::vector<std::string> calls;
  std::vector<pf::MediaError> errors;
};

class MelvoPlayerStreamTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    pf::DecodingBackendOptions options;
    options.output = pf::AudioOutput::Null;
    options.nullSinkRealTime = false;
    options.fetch.stallAfterSeconds = 4;
    // The player member already exists by now, so the backend has to be in place before the first
    // load rather than before the player's creation.
    world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
    player->delegate = delegate;
    player->needEqualiserSupport = true;
  }
  void TearDown() override {
    // The test's player is let go while the service still runs, so the server does not stop under
    // a player in use.
    player.reset();
    service.stop();
  }
  LocalService service;
  std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
  std::shared_ptr<MelvoPlayer> player = MelvoPlayer::create();
};

TEST_F(MelvoPlayerStreamTest, SongPlaysThroughTheEqualiserToItsEnd) {
  player->fetchAssetsWithUrl(service.baseUrl() + "/media/Hb4Wn8Ry.mp3", 1);
  ASSERT_TRUE(world().runUntil([&] { return player->currentItem() != nullptr; }, std::chrono::seconds(20)));
  ASSERT_TRUE(player->audioMix);
  player->setGain(6, 0);
  player->play();
  ASSERT_TRUE(world().runUntil([&] { return !delegate->calls.empty() && delegate->calls.back() == "end"; },
                               std::chrono::seconds(20)));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"handling", "ready", "end"}));
  EXPECT_TRUE(delegate->errors.empty());
  // The position may differ from the duration by up to 1152 samples at 44100 Hz, about 0.026 s.
  EXPECT_NEAR(player->playerItemCurrentTime().seconds, player->playerItemDuration().seconds, 1152.0 / 44100);
}

TEST_F(MelvoPlayerStreamTest, UnplayableBodyFailsWithThePlayersError) {
  std::string garbage(30000, '\0');
  // The bytes are the same on each run: 7, 138, 16 and so on. The remainder stays below 253, so
  // the body holds no 0xFF, the byte an MPEG audio frame header starts with.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + 7) % 253);
  ScriptedReply reply = ScriptedReply::plainText(garbage);
  // The header still announces audio, so it is the content of the body that has to make the load
  // fail.
  reply.contentType = "audio/mpeg";
  service.script("/media/Hb4Wn8Ry.mp3", reply.always());
  player->adsPlaying = true;  // straight to the delegate
  player->fetchAssetsWithUrl(service.baseUrl() + "/media/Hb4Wn8Ry.mp3", 1);
  ASSERT_TRUE(world().runUntil([&] { return !delegate->errors.empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(delegate->errors[0].domain, "StitchedStreamPlayer");
  EXPECT_EQ(delegate->errors[0].localizedDescription, "Item cannot be played");
  EXPECT_FALSE(player->currentItem());
}

}  // namespace
}  // namespace melvo
