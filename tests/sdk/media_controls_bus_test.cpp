// The desktop's media controls over a real session bus: a private bus daemon, the SDK's
// composition playing a sample album against the local service, and a client on the bus that
// reads what a desktop widget reads and presses what a media key presses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/media_controls_bus.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/av/remote_command_center.h"
#include "platform/net/http_client.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "content/module_sections.h"
#include "foundation_ui/image_urls.h"
#include "platform/av/simulated_backend.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/streamer_audio_session.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "sample_album.h"
#include "support/test_world.h"
#include "support/log_capture.h"

extern char** environ;

namespace melvo {
namespace {

namespace pf = platform;
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kBusName = "org.mpris.MediaPlayer2.melvo.test";

// A private session bus for one test: started before the World, ended after it.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address", nullptr};
    const int r = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (r != 0) {
      pid_ = -1;
      ::close(out[0]);
      return;
    }
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
  }
  ~PrivateBus() { stop(); }
  // Ends the daemon: every connection to it is lost.
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

class MediaControlsBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start (scripts/deps installs it)";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ::setenv("MELVO_MPRIS_BUS_NAME", kBusName, 1);
    tw = std::make_unique<test::TestWorld>();
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    ASSERT_EQ(sd_bus_open_user(&client), 0);
    // Another player on the bus holding the name asked for.
    if (nameTakenFirst) ASSERT_GE(sd_bus_request_name(client, kBusName, 0), 0);
    installSdk(world());
    // Songs play for real, unless the test describes them to the simulated backend (on the
    // World's clock, the one the desktop's position runs on).
    if (!simulatedMedia) {
      pf::DecodingBackendOptions options;
      options.output = pf::AudioOutput::Null;
      world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
    }
    ASSERT_GE(sd_bus_match_signal(client, nullptr, nullptr, kPath, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged", &MediaControlsBusTest::onChanged, this),
              0);
    ASSERT_GE(sd_bus_match_signal(client, nullptr, nullptr, kPath, kPlayer, "Seeked", &MediaControlsBusTest::onSeeked, this), 0);
    auto* controls = world().find<pf::MediaControlsBus>();
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
    name = controls->busName();
  }
  void TearDown() override {
    if (tw) PlayerLogic::singleton().stopPlayback();
    if (client) sd_bus_flush_close_unref(client);
    service.stop();
    tw.reset();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("MELVO_MPRIS_BUS_NAME");
  }

  test::DrivenWorld& world() { return tw->world(); }
  bool waitFor(const std::function<bool()>& condition) { return world().runUntil(condition, std::chrono::seconds(30)); }

  // Runs a blocking client call on another thread while the SDK's loop serves the bus; then
  // dispatches the signals that arrived before the reply.
  template <class F>
  auto onClient(F call) {
    auto done = std::async(std::launch::async, [&] {
      auto result = call();
      while (sd_bus_process(client, nullptr) > 0) {
      }
      return result;
    });
    EXPECT_TRUE(waitFor([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return done.get();
  }

  std::string status() {
    return onClient([&] {
      char* text = nullptr;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      std::string value;
      if (sd_bus_get_property_string(client, name.c_str(), kPath, kPlayer, "PlaybackStatus", &error, &text) >= 0) value = text;
      std::free(text);
      sd_bus_error_free(&error);
      return value;
    });
  }

  std::int64_t position() {
    return onClient([&] {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* reply = nullptr;
      std::int64_t value = -1;
      if (sd_bus_get_property(client, name.c_str(), kPath, kPlayer, "Position", &error, &reply, "x") >= 0) {
        sd_bus_message_read(reply, "x", &value);  // the reply stands inside the variant
      }
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      return value;
    });
  }

  // The Metadata map: texts as they are, numbers spelled out, the artists joined by ", ".
  std::map<std::string, std::string> metadata() {
    return onClient([&] {
      std::map<std::string, std::string> out;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* reply = nullptr;
      if (sd_bus_get_property(client, name.c_str(), kPath, kPlayer, "Metadata", &error, &reply, "a{sv}") >= 0) {
        sd_bus_message_enter_container(reply, 'a', "{sv}");
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
          const char* key = nullptr;
          sd_bus_message_read(reply, "s", &key);
          const std::string name = key;
          const char* contents = nullptr;
          sd_bus_message_peek_type(reply, nullptr, &contents);
          sd_bus_message_enter_container(reply, 'v', contents);
          const std::string type = contents;
          if (type == "s" || type == "o") {
            const char* text = nullptr;
            sd_bus_message_read_basic(reply, type[0], &text);
            out[name] = text;
          } else if (type == "x") {
            std::int64_t number = 0;
            sd_bus_message_read_basic(reply, 'x', &number);
            out[name] = std::to_string(number);
          } else if (type == "as") {
            char** list = nullptr;
            sd_bus_message_read_strv(reply, &list);
            for (char** s = list; s && *s; ++s) {
              out[name] += (out[name].empty() ? "" : ", ") + std::string(*s);
              std::free(*s);
            }
            std::free(list);
          } else {
            sd_bus_message_skip(reply, contents);
          }
          sd_bus_message_exit_container(reply);
          sd_bus_message_exit_container(reply);
        }
      }
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      return out;
    });
  }

  bool call(const char* method, const char* types = "", std::int64_t number = 0, const char* track = nullptr) {
    return onClient([&] {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      int r;
      if (std::string_view(types) == "ox") {
        r = sd_bus_call_method(client, name.c_str(), kPath, kPlayer, method, &error, nullptr, "ox", track, number);
      } else if (std::string_view(types) == "x") {
        r = sd_bus_call_method(client, name.c_str(), kPath, kPlayer, method, &error, nullptr, "x", number);
      } else {
        r = sd_bus_call_method(client, name.c_str(), kPath, kPlayer, method, &error, nullptr, "");
      }
      sd_bus_error_free(&error);
      return r >= 0;
    });
  }

  double numberProperty(const char* property) {
    return onClient([&] {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_message* reply = nullptr;
      double value = -1;
      if (sd_bus_get_property(client, name.c_str(), kPath, kPlayer, property, &error, &reply, "d") >= 0) {
        sd_bus_message_read(reply, "d", &value);
      }
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      return value;
    });
  }

  static int onSeeked(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::int64_t position = 0;
    if (sd_bus_message_read(m, "x", &position) >= 0) static_cast<MediaControlsBusTest*>(userdata)->seeked.push_back(position);
    return 0;
  }

  // Each PropertiesChanged signal's changed property names.
  static int onChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<MediaControlsBusTest*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read(m, "s", &interface) < 0 || std::string_view(interface) != kPlayer) return 0;
    std::vector<std::string> names;
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      names.emplace_back(key);
      sd_bus_message_skip(m, "v");
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    // Names of properties that changed without their value (invalidated) count as well.
    char** invalidated = nullptr;
    if (sd_bus_message_read_strv(m, &invalidated) >= 0) {
      for (char** s = invalidated; s && *s; ++s) {
        names.emplace_back(*s);
        std::free(*s);
      }
      std::free(invalidated);
    }
    self->signals.push_back(names);
    return 0;
  }
  // How many signals since `from` named the property.
  int signalled(const std::string& property, std::size_t from) {
    int count = 0;
    for (std::size_t i = from; i < signals.size(); ++i) {
      for (const auto& name : signals[i]) count += name == property;
    }
    return count;
  }

  Value albumSongs() { return test::sampleAlbumSongs(world(), service); }
  // The first `count` songs of the sample album, with autoplay off: the queue ends with them.
  Value albumQueue(std::size_t count) {
    Value songs = albumSongs();
    EXPECT_GE(songs.size(), count);
    if (songs.size() > count) songs.erase(songs.begin() + static_cast<std::ptrdiff_t>(count), songs.end());
    Settings::singleton().setIsAutoPlay(false);
    return songs;
  }
  // Plays the songs; true once the first plays and the desktop is told so.
  bool playUntilShownPlaying(const Value& songs) {
    PlayerLogic& queue = PlayerLogic::singleton();
    queue.playSongs(songs, 0, nullptr, {});
    if (!waitFor([&] { return queue.isPlaying(); })) return false;
    world().runUntilIdle();
    return status() == "Playing";
  }
  std::string playing() { return PlayerLogic::singleton().getNowPlaying().value("id", std::string()); }

  pf::LogCapture logs;
  bool nameTakenFirst = false;
  bool simulatedMedia = false;
  PrivateBus bus;
  std::unique_ptr<test::TestWorld> tw;
  localservice::LocalService service;
  sd_bus* client = nullptr;
  std::string name;  // the SDK's bus name
  std::vector<std::vector<std::string>> signals;
  std::vector<std::int64_t> seeked;  // the positions of the Seeked signals
};

TEST_F(MediaControlsBusTest, ADesktopClientReadsThePlayingSongAndDrivesThePlayer) {
  const Value songs = albumQueue(2);
  ASSERT_EQ(songs.size(), 2u);
  PlayerLogic& queue = PlayerLogic::singleton();
  EXPECT_EQ(status(), "Stopped");
  EXPECT_TRUE(metadata().empty());
  // Rate cannot be set here: the only rate a client may ask for is 1.
  EXPECT_EQ(numberProperty("MinimumRate"), 1.0);
  EXPECT_EQ(numberProperty("MaximumRate"), 1.0);

  ASSERT_TRUE(playUntilShownPlaying(songs));
  auto first = metadata();
  const auto info = world().service<pf::NowPlayingInfoCenter>().nowPlayingInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(first["xesam:title"], songs[0]["title"].get<std::string>());
  EXPECT_EQ(first["xesam:artist"], info->properties[pf::kMediaItemPropertyArtist].get<std::string>());
  EXPECT_EQ(first["xesam:album"], info->properties[pf::kMediaItemPropertyAlbumTitle].get<std::string>());
  EXPECT_FALSE(first["xesam:artist"].empty());
  EXPECT_GT(std::stoll(first["mpris:length"]), 0);
  EXPECT_EQ(first["mpris:trackid"].rfind("/org/melvo/MediaPlayer2/Track/", 0), 0u);
  // The artwork is a file the desktop can open.
  ASSERT_EQ(first["mpris:artUrl"].rfind("file:///", 0), 0u) << first["mpris:artUrl"];
  EXPECT_TRUE(std::filesystem::is_regular_file(first["mpris:artUrl"].substr(7)));

  // A media key's play/pause: the player pauses, and the status is signalled once.
  std::size_t mark = signals.size();
  ASSERT_TRUE(call("PlayPause"));
  ASSERT_TRUE(waitFor([&] { return queue.isPaused(); }));
  world().runUntilIdle();
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(signalled("PlaybackStatus", mark), 1);
  EXPECT_EQ(signalled("Metadata", mark), 0);

  // A position on the progress bar of the desktop's widget.
  ASSERT_TRUE(call("SetPosition", "ox", 2'000'000, first["mpris:trackid"].c_str()));
  ASSERT_TRUE(waitFor([&] { return MelvoStreamer::getInstance().getStreamingProgress() >= 1.9; }));
  EXPECT_NEAR(static_cast<double>(position()) / 1e6, 2.0, 0.5);
  // A position for another item is ignored.
  ASSERT_TRUE(call("SetPosition", "ox", 500'000, "/org/melvo/MediaPlayer2/Track/999"));
  world().runUntilIdle();
  EXPECT_GE(MelvoStreamer::getInstance().getStreamingProgress(), 1.9);

  // The lock screen's seek reports the item as playing; Play makes sure it does.
  ASSERT_TRUE(call("Play"));
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));
  world().runUntilIdle();
  EXPECT_EQ(status(), "Playing");

  // Next: the second song plays and the desktop sees a new item, told once.
  mark = signals.size();
  ASSERT_TRUE(call("Next"));
  // The second song has started (its info written) before it is paused: an info written while
  // it still loads would report it playing.
  auto& center = world().service<pf::NowPlayingInfoCenter>();
  auto infoSays = [&](const char* key, const Value& value) {
    const auto now = center.nowPlayingInfo();
    return now && now->properties.value(key, Value()) == value;
  };
  ASSERT_TRUE(waitFor([&] {
    return playing() == songs[1]["id"].get<std::string>() && queue.isPlaying() &&
           infoSays(pf::kMediaItemPropertyTitle, songs[1]["title"]);
  }));
  ASSERT_TRUE(call("Pause"));
  ASSERT_TRUE(waitFor([&] { return queue.isPaused() && infoSays(pf::kNowPlayingInfoPropertyPlaybackRate, 0); }));
  world().runUntilIdle();
  auto second = metadata();
  EXPECT_EQ(second["xesam:title"], songs[1]["title"].get<std::string>());
  EXPECT_NE(second["mpris:trackid"], first["mpris:trackid"]);
  EXPECT_GE(signalled("Metadata", mark), 1);
  EXPECT_EQ(status(), "Paused");
}

// With nothing to play (before anything played, after the queue was cleared) no command of the
// desktop plays anything or makes up an item to show: it stays Stopped (a Seek reaches nothing).
TEST_F(MediaControlsBusTest, WithNothingToPlayNoCommandPlaysOrShowsAnything) {
  struct Command {
    const char* method;
    const char* types;
    std::int64_t number;
  };
  const Command commands[] = {{"PlayPause", "", 0}, {"Play", "", 0},     {"Next", "", 0},
                              {"Pause", "", 0},     {"Previous", "", 0}, {"Stop", "", 0},
                              {"Seek", "x", 2'000'000}};
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  const auto expectEveryCommandLeavesItStopped = [&](const char* when) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(command.method) + " " + when);
      const std::size_t mark = signals.size();
      ASSERT_TRUE(call(command.method, command.types, command.number));
      world().runUntilIdle();
      world().advance(1);
      EXPECT_FALSE(streamer.isWaiting());
      EXPECT_FALSE(streamer.isPlaying());
      EXPECT_FALSE(world().service<pf::NowPlayingInfoCenter>().nowPlayingInfo().has_value());
      EXPECT_EQ(status(), "Stopped");
      EXPECT_TRUE(metadata().empty());
      EXPECT_EQ(signalled("PlaybackStatus", mark), 0);
    }
  };
  expectEveryCommandLeavesItStopped("before anything played");

  ASSERT_TRUE(playUntilShownPlaying(albumQueue(2)));
  PlayerLogic::singleton().clearQueueAndSave(true);
  world().runUntilIdle();
  EXPECT_EQ(status(), "Stopped");
  EXPECT_TRUE(metadata().empty());
  EXPECT_EQ(position(), 0);
  expectEveryCommandLeavesItStopped("after the queue was cleared");
}

// A song played again is a new track for the desktop; the writes of one play (its load, its
// start, a pause) keep its track.
TEST_F(MediaControlsBusTest, ASongPlayedAgainIsANewTrack) {
  const Value songs = albumQueue(1);
  ASSERT_TRUE(playUntilShownPlaying(songs));
  const std::string first = metadata()["mpris:trackid"];
  ASSERT_FALSE(first.empty());
  PlayerLogic& queue = PlayerLogic::singleton();
  queue.pause();
  ASSERT_TRUE(waitFor([&] { return queue.isPaused(); }));
  world().runUntilIdle();
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(metadata()["mpris:trackid"], first);

  const std::size_t mark = signals.size();
  const std::uint64_t loads = MelvoStreamer::getInstance().loadCount();
  queue.playSongs(songs, 0, nullptr, {});
  ASSERT_TRUE(waitFor([&] { return MelvoStreamer::getInstance().loadCount() > loads && queue.isPlaying(); }));
  world().runUntilIdle();
  auto again = metadata();
  EXPECT_EQ(again["xesam:title"], songs[0]["title"].get<std::string>());
  EXPECT_NE(again["mpris:trackid"], first);
  EXPECT_GE(signalled("Metadata", mark), 1);
  EXPECT_EQ(status(), "Playing");
}

// A Seek past the end of the song goes to the next one, however far past (an offset at the
// int64 limit included): the position asked for is never sent to the player.
TEST_F(MediaControlsBusTest, ASeekPastTheEndGoesToTheNextSong) {
  const Value songs = albumQueue(3);
  ASSERT_EQ(songs.size(), 3u);
  PlayerLogic& queue = PlayerLogic::singleton();
  auto& center = world().service<pf::NowPlayingInfoCenter>();
  std::vector<double> positionsAsked;
  auto& command = world().service<pf::RemoteCommandCenter>().changePlaybackPositionCommand();
  const auto target = command.addTarget([&](const pf::RemoteCommandEvent& event) {
    positionsAsked.push_back(event.positionTime);
    return pf::RemoteCommandHandlerStatusSuccess;
  });
  queue.playSongs(songs, 0, nullptr, {});
  // The records give the full length (214 s), past the sample clip's own few seconds.
  const std::int64_t offsets[] = {300'000'000, std::numeric_limits<std::int64_t>::max()};
  for (std::size_t i = 0; i < std::size(offsets); ++i) {
    const std::string song = songs[i]["id"].get<std::string>();
    const Value title = songs[i]["title"];
    ASSERT_TRUE(waitFor([&] {
      const auto info = center.nowPlayingInfo();
      return playing() == song && queue.isPlaying() && info && info->properties.value(pf::kMediaItemPropertyTitle, Value()) == title;
    })) << i;
    world().runUntilIdle();
    ASSERT_EQ(metadata()["xesam:title"], title.get<std::string>());
    ASSERT_TRUE(call("Seek", "x", offsets[i]));
    ASSERT_TRUE(waitFor([&] { return playing() == songs[i + 1]["id"].get<std::string>(); })) << "offset " << offsets[i];
  }
  EXPECT_TRUE(positionsAsked.empty()) << positionsAsked.front();
  EXPECT_LT(MelvoStreamer::getInstance().getStreamingProgress(), 60);
  command.removeTarget(target);
}

// A song whose stream is slow to come: the desktop sees it paused at its start while it loads,
// and no Seeked signal follows when it starts.
TEST_F(MediaControlsBusTest, ASongThatLoadsSlowlyIsNeitherRunAheadNorSeeked) {
  const Value songs = albumQueue(1);
  ASSERT_EQ(songs.size(), 1u);
  PlayerLogic& queue = PlayerLogic::singleton();
  // The first request of the song's stream (its asset loading) waits until released.
  const std::string url = MelvoStreamer::getInstance().getBitrateUrlFromSong(UserData::getUserSelectedBitrate(), songs[0]);
  ASSERT_EQ(url.rfind(service.baseUrl(), 0), 0u) << url;
  service.script(url.substr(service.baseUrl().size()), localservice::ScriptedReply{}.holdUntil("media"));
  queue.playSongs(songs, 0, nullptr, {});
  ASSERT_TRUE(waitFor([&] { return world().service<pf::NowPlayingInfoCenter>().nowPlayingInfo().has_value(); }));
  world().runUntilIdle();
  EXPECT_EQ(status(), "Paused") << "nothing plays while the song loads";
  world().advance(3);  // three seconds of loading
  const std::int64_t loading = position();
  EXPECT_LT(loading, 500'000);
  service.release("media");
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));
  world().runUntilIdle();
  world().advance(0.5);
  EXPECT_EQ(status(), "Playing");
  // The desktop's position is where the player says the song is (on the machine's time, as
  // fast or slow as it runs) plus at most the half second the clock moved since; had the three
  // seconds of loading run on, it would be that far ahead.
  const std::int64_t shown = position();
  const double played = MelvoStreamer::getInstance().getStreamingProgress();
  EXPECT_GT(shown, 0);
  EXPECT_LE(static_cast<double>(shown) / 1e6, played + 0.5 + 0.05) << "the player is at " << played << " s";
  // The start is no seek back to where the song starts. The player's time runs on the machine's
  // clock and the desktop's on the test's: on a slow machine (the thread sanitizer) the player may
  // be more than the seek tolerance ahead of the half second the test moved, which the desktop
  // rightly shows as a jump forward to the player's time; never behind what loading showed, never
  // past the player.
  for (const std::int64_t at : seeked) {
    EXPECT_GE(at, loading) << "a Seeked back to " << at << " us";
    EXPECT_LE(static_cast<double>(at) / 1e6, played + 0.05) << "a Seeked past the player, to " << at << " us";
  }
}

// Songs described to the simulated backend: the player's time and the desktop's position run
// on the one clock the test moves.
class MediaControlsBusSimulatedTest : public MediaControlsBusTest {
 protected:
  MediaControlsBusSimulatedTest() { simulatedMedia = true; }
};

// A song whose large artwork comes seconds after it started: the copy of the info written back
// with the picture says nothing new of the time, so the desktop's position goes on where the
// song is and no Seeked is signalled (taken as said anew, the copy's time would set it back to
// the start).
TEST_F(MediaControlsBusSimulatedTest, ALateArtworkLeavesThePositionWhereTheSongIs) {
  const Value songs = albumQueue(1);
  ASSERT_EQ(songs.size(), 1u);
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  pf::SimulatedMedia media;
  media.duration = 214;
  media.startDelay = 0.2;
  world().service<pf::SimulatedMediaRegistry>().add(
      streamer.getBitrateUrlFromSong(UserData::getUserSelectedBitrate(), songs[0]), media);
  const std::string art = Util::getImageSize(StreamerAudioSession::kLargeArtworkPixels,
                                             std::string_view(MediaUtil_n::imageURLFor(songs[0])));
  ASSERT_EQ(art.rfind(service.baseUrl(), 0), 0u) << art;
  service.script(art.substr(service.baseUrl().size()), localservice::ScriptedReply{}.holdUntil("art"));
  PlayerLogic& queue = PlayerLogic::singleton();
  queue.playSongs(songs, 0, nullptr, {});
  world().advance(0.5);
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));
  world().runUntilIdle();
  auto& center = world().service<pf::NowPlayingInfoCenter>();
  const auto before = center.nowPlayingInfo();
  ASSERT_TRUE(before);
  world().advance(2.6);
  service.release("art");
  ASSERT_TRUE(waitFor([&] {
    const auto now = center.nowPlayingInfo();
    return now && now->artwork != before->artwork;
  }));
  world().runUntilIdle();
  EXPECT_EQ(status(), "Playing");
  EXPECT_TRUE(seeked.empty()) << seeked.front();
  EXPECT_NEAR(static_cast<double>(position()) / 1e6, streamer.getStreamingProgress(), 0.05);
  EXPECT_GT(position(), 2'500'000);
}

// The desktop's status and position follow what the player really does, on the simulated
// backend's clock: a stall holds the position where the player's time stands and shows the
// player paused until the data comes; an item's end shows the next item at its start, paused
// while it loads; the queue's end leaves the last item stopped where it ended.
TEST_F(MediaControlsBusSimulatedTest, StatusAndPositionFollowStallsAndTheEndsOfItemsAndOfTheQueue) {
  const Value songs = albumQueue(2);
  ASSERT_EQ(songs.size(), 2u);
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  auto describe = [&](std::size_t i, pf::SimulatedMedia media) {
    world().service<pf::SimulatedMediaRegistry>().add(
        streamer.getBitrateUrlFromSong(UserData::getUserSelectedBitrate(), songs[i]), media);
  };
  pf::SimulatedMedia first;
  first.duration = 6;
  first.startDelay = 0.25;
  first.stalls = {{2.0, 3.0}};  // at 2 s of the song, three seconds without data
  describe(0, first);
  pf::SimulatedMedia second;
  second.duration = 4;
  second.startDelay = 0.5;
  describe(1, second);
  const auto title = [&] { return metadata()["xesam:title"]; };
  // Moves the clock in steps of a tenth, so each report is handled when it comes.
  const auto advance = [&](double seconds) {
    for (int step = 0; step < static_cast<int>(std::lround(seconds * 10)); ++step) {
      world().advance(0.1);
      world().runUntilIdle();
    }
  };

  PlayerLogic::singleton().playSongs(songs, 0, nullptr, {});
  world().runUntilIdle();
  EXPECT_EQ(status(), "Paused") << "loading: nothing plays yet";
  EXPECT_EQ(position(), 0);
  advance(0.3);
  ASSERT_EQ(title(), songs[0]["title"].get<std::string>());
  EXPECT_EQ(status(), "Playing");

  // The stall: the player's time stands at 2 s, and so does the desktop's.
  advance(2.0);
  ASSERT_TRUE(streamer.isWaiting());
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(position(), 2'000'000);
  advance(2.0);
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(position(), 2'000'000);
  // The data comes: play goes on from there.
  advance(1.5);
  ASSERT_TRUE(streamer.isPlaying());
  EXPECT_EQ(status(), "Playing");
  EXPECT_NEAR(static_cast<double>(position()) / 1e6, streamer.getStreamingProgress(), 0.01);
  EXPECT_GT(position(), 2'000'000);

  // The first song's end: the second is the current item, at its start and paused while it loads.
  for (int step = 0; step < 100 && playing() != songs[1]["id"].get<std::string>(); ++step) advance(0.1);
  ASSERT_EQ(playing(), songs[1]["id"].get<std::string>());
  EXPECT_EQ(title(), songs[1]["title"].get<std::string>());
  EXPECT_EQ(status(), "Paused");
  EXPECT_EQ(position(), 0);
  advance(0.6);
  EXPECT_EQ(status(), "Playing");

  // The end of the queue: the last song stands stopped at its end, and stays there.
  advance(4.0);
  EXPECT_EQ(title(), songs[1]["title"].get<std::string>());
  EXPECT_EQ(status(), "Stopped");
  EXPECT_EQ(position(), 4'000'000);
  advance(5.0);
  EXPECT_EQ(status(), "Stopped");
  EXPECT_EQ(position(), 4'000'000);
}

// The bus going away while a song plays: the SDK says so once and plays on.
TEST_F(MediaControlsBusTest, TheBusLostWhilePlayingLeavesThePlayerPlaying) {
  ASSERT_TRUE(playUntilShownPlaying(albumQueue(2)));
  PlayerLogic& queue = PlayerLogic::singleton();
  bus.stop();
  auto* controls = world().find<pf::MediaControlsBus>();
  ASSERT_TRUE(waitFor([&] { return !controls->ownsName(); }));
  EXPECT_TRUE(logs.contains("av.media-controls", "session bus connection lost"));
  // The info is still written, and read by nobody.
  queue.pause();
  ASSERT_TRUE(waitFor([&] { return queue.isPaused(); }));
  queue.resume();
  ASSERT_TRUE(waitFor([&] { return queue.isPlaying(); }));
  world().runUntilIdle();
  EXPECT_TRUE(queue.isPlaying());
}

// Another player holds the name asked for: the SDK does not count it as its own, says so once
// and takes its per-process name.
class MediaControlsBusNameTakenTest : public MediaControlsBusTest {
 protected:
  MediaControlsBusNameTakenTest() { nameTakenFirst = true; }
};

TEST_F(MediaControlsBusNameTakenTest, ANameHeldByAnotherPlayerGivesThePerProcessName) {
  const std::string perProcess = "org.mpris.MediaPlayer2.melvo.instance" + std::to_string(::getpid());
  EXPECT_EQ(name, perProcess);
  EXPECT_EQ(status(), "Stopped");
  int told = 0;
  for (const auto& entry : logs.entries()) {
    told += entry.domain == "av.media-controls" && entry.message.find("held by another player") != std::string::npos;
  }
  EXPECT_EQ(told, 1);
}

// With no session bus, or with the setting off, the SDK runs as before and publishes nothing.
TEST(MediaControlsBusOffTest, NoSessionBusOrTheSettingOffLeavesTheSdkAsItWas) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  for (const bool settingOff : {false, true}) {
    const std::string address = settingOff ? bus.address() : "unix:path=/nonexistent/melvo-test-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    test::TestWorld tw;
    if (settingOff) tw.world().service<pf::Configuration>().set(pf::settings::mpris, "0");
    installSdk(tw.world());
    EXPECT_EQ(tw.world().find<pf::MediaControlsBus>(), nullptr) << (settingOff ? "setting off" : "no bus");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace melvo
