#pragma once
// The play queue against the local service for stations, autoplay, fetch and play and the
// player's control actions: the alert layer, the art pager, the caller tunes and the like
// button recorded; every streamable record of the catalogue plays on the simulated backend.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/simulated_backend.h"
#include "platform/graphics/image.h"
#include "platform/net/http_client.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_fixture.h"
#include "playback/radio_ports.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "support/catalogue_media.h"

namespace melvo::test {

struct Shown {
  std::string kind;  // "toast", "alert", "timer", "dismiss"
  std::string text;
  int type = 0;
  double seconds = 0;
};

struct RecordingAlerts : AlertPort, AlertTimerPort, LikeActionPort, CallerTunePromptPort, PlayerArtPort {
  std::vector<Shown> shown;
  std::vector<Value> liked;
  std::vector<Value> prompts;
  std::vector<std::string> art;  // "video", "music", "mode:<player>/<content>"
  std::vector<Value> topSources;
  bool callerTunes = true;
  platform::ImagePtr image;

  void simpleAlert(const std::string& text, int type) override { shown.push_back({"toast", text, type}); }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value&, int type) override {
    shown.push_back({"alert", title + "|" + subtitle, type});
  }
  void showRestrictedDatatModal() override {}
  void setTimer(double seconds) override { shown.push_back({"timer", "", 0, seconds}); }
  void dismissAlert() override { shown.push_back({"dismiss", "", 0, 0}); }
  void toggleLike(const Value& item, bool) override { liked.push_back(item); }
  bool isVekTuneAvailable(const Value&) override { return callerTunes; }
  void showVekTunesPrompt(const Value& song, const Value&, platform::ImagePtr) override { prompts.push_back(song); }
  platform::ImagePtr getNowPlayingImage() override { return image; }
  void jumpToVideoUI() override { art.push_back("video"); }
  void jumpToMusicUI() override { art.push_back("music"); }
  void setPlayerModeAndContentMode(int playerMode, int contentMode) override {
    art.push_back("mode:" + std::to_string(playerMode) + "/" + std::to_string(contentMode));
  }
  void setTopSrcData(const Value& data) override { topSources.push_back(data); }

  std::vector<std::string> of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& s : shown) {
      if (s.kind == kind) out.push_back(s.text);
    }
    return out;
  }
  // The seconds of each toast timer, in order.
  std::vector<double> timers() const {
    std::vector<double> out;
    for (const auto& s : shown) {
      if (s.kind == "timer") out.push_back(s.seconds);
    }
    return out;
  }
};

class RadioTest : public PlaybackTest {
 protected:
  RadioTest() {
    EXPECT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    world().setService<AlertPort>(alerts);
    world().setService<AlertTimerPort>(alerts);
    world().setService<LikeActionPort>(alerts);
    world().setService<CallerTunePromptPort>(alerts);
    world().setService<PlayerArtPort>(alerts);
    world().notifications().startRecording();
    registerCatalogueMedia(world(), service.catalogue());
  }
  ~RadioTest() override { service.stop(); }

  // Runs the loop (real I/O) until every request has been answered and handled; replies may
  // start further requests (a station's first batch), so until none is left.
  void settle() {
    const auto idle = [] { return platform::HttpClient::shared().activeCount() == 0; };
    for (int round = 0; round < 10; ++round) {
      world().runUntil(idle, std::chrono::seconds(15));
      world().runUntilIdle();
      if (idle()) break;
    }
  }
  Value record(const std::string& id) {
    const Value* found = service.catalogue().find(id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : Value();
  }
  Value records(std::initializer_list<const char*> ids) {
    Value list = Value::array();
    for (const char* id : ids) list.push_back(record(id));
    return list;
  }
  localservice::RecordedRequest last(const std::string& method) {
    auto all = service.requestsFor(method);
    EXPECT_FALSE(all.empty()) << method;
    return all.empty() ? localservice::RecordedRequest() : all.back();
  }
  int posts(const std::string& name) {
    int n = 0;
    for (const auto& note : world().notifications().recorded()) n += note.name == name;
    return n;
  }
  std::string playing() { return player().getNowPlaying().value("id", std::string()); }
  // A song batch in the decimal-key shape.
  Value batchOf(std::initializer_list<const char*> ids) {
    Value batch = Value::object();
    for (const char* id : ids) batch[std::to_string(batch.size())] = Value{{"song", record(id)}};
    return batch;
  }

  localservice::LocalService service;
  std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
};

}  // namespace melvo::test
