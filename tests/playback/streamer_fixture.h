#pragma once
// The streamer on a deterministic World with the simulated media backend: songs whose stream
// addresses are enciphered as the service sends them, their media described in the simulated
// registry, and a delegate that records every call and media event in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ciphers.h"
#include "platform/av/simulated_backend.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo::test {

struct RecordedEvent {
  std::string name;
  Value params;  // null: none
};

class RecordingStreamerDelegate : public MelvoStreamerDelegate {
 public:
  void handleStreamerPlay() override { calls.push_back("play"); }
  void handleStreamerPause() override { calls.push_back("pause"); }
  void handleStreamerStopped() override { calls.push_back("stopped"); }
  void handleStreamerFinished() override {
    calls.push_back("finished");
    if (onFinished) onFinished();
  }
  void handleStreamerFailed() override { calls.push_back("failed"); }
  void handleStreamerVideoUIHandling(const std::shared_ptr<platform::PlayerLayer>&) override { calls.push_back("video"); }
  void next() override { calls.push_back("next"); }
  void updateProgress() override { ++progressTicks; }
  void logEvent(const std::string& name, const Value* params) override {
    std::lock_guard lock(mutex);
    events.push_back({name, params ? *params : Value()});
  }

  std::vector<std::string> eventNames() {
    std::lock_guard lock(mutex);
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
  }
  std::vector<RecordedEvent> eventsNamed(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<RecordedEvent> found;
    for (const auto& e : events) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  void clear() {
    std::lock_guard lock(mutex);
    calls.clear();
    events.clear();
    progressTicks = 0;
  }

  std::vector<std::string> calls;
  std::vector<RecordedEvent> events;
  int progressTicks = 0;
  std::function<void()> onFinished;
  std::mutex mutex;
};

class StreamerTest : public WorldTest {
 protected:
  static constexpr const char* kBase = "http://127.0.0.1:1/media/";

  StreamerTest() { streamer().setDelegate(delegate); }

  MelvoStreamer& streamer() { return MelvoStreamer::getInstance(); }
  platform::SimulatedMediaRegistry& registry() { return world().service<platform::SimulatedMediaRegistry>(); }

  // A song whose stream address is `url`, enciphered; its media described when `media` is given.
  Value songAt(const std::string& id, const std::string& url, std::optional<platform::SimulatedMedia> media = platform::SimulatedMedia{}) {
    if (media) registry().add(url, *media);
    return Value{{"id", id},
                 {"type", "song"},
                 {"title", "Title " + id},
                 {"more_info", {{"encrypted_media_url", Util::encryptMediaUrl(url)}, {"multi_br", "true"}}}};
  }
  // A song at kBase + id + ".mp3" (the URL the streamer plays at the default bitrate).
  Value song(const std::string& id, platform::SimulatedMedia media = {}) {
    return songAt(id, std::string(kBase) + id + ".mp3", media);
  }

  // Loads the song at the user's bitrate, as the play queue does before every load.
  void load(const Value& song) {
    streamer().setAudioQualityBitrate(UserData::getUserSelectedBitrate());
    streamer().loadSong(song);
  }
  // Loads the song and lets it start.
  void play(const Value& song) {
    load(song);
    world().advance(1);
  }

  std::shared_ptr<RecordingStreamerDelegate> delegate = std::make_shared<RecordingStreamerDelegate>();
};

}  // namespace melvo::test
