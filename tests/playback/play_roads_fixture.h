#pragma once
// The play roads against the local service: the play queue with recording stand-ins for the
// toasts, the toast timer, fetch-then-act and the event entry, and the item each play started at.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "playback/playback_fixture.h"
#include "playback/radio_ports.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "service/event_tracking_port.h"

namespace melvo::test {

// Toasts and timers ("toast:<type>:<text>", "timer:<seconds>", "dismiss"), fetch-then-act
// requests ("fetch:<id>:<content type>:<action>") and events, in order.
struct PlayRoadsRecorder : AlertPort, AlertTimerPort, RemoteFetchPort, EventTrackingPort {
  std::vector<std::string> shown;
  std::vector<std::string> fetches;
  std::vector<Value> fetchExtras;
  std::vector<std::string> events;
  void simpleAlert(const std::string& text, int type) override {
    shown.push_back("toast:" + std::to_string(type) + ":" + text);
  }
  void actionAlert(const std::string& title, const std::string&, const Value&, int type) override {
    shown.push_back("alert:" + std::to_string(type) + ":" + title);
  }
  void showRestrictedDatatModal() override {}
  void setTimer(double seconds) override { shown.push_back("timer:" + std::to_string(static_cast<int>(seconds))); }
  void dismissAlert() override { shown.push_back("dismiss"); }
  void fetchEntity(const std::string& id, int contentType, int action, const Value*, const Value* extras) override {
    fetches.push_back("fetch:" + id + ":" + std::to_string(contentType) + ":" + std::to_string(action));
    fetchExtras.push_back(extras != nullptr ? *extras : Value());
  }
  void trackPageView(const std::string& event, const std::optional<std::string>& detail) override {
    events.push_back(event + "|" + detail.value_or("<none>"));
  }
};

class PlayRoadsTest : public PlaybackTest {
 protected:
  PlayRoadsTest() {
    EXPECT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    world().setService<AlertPort>(recorder);
    world().setService<AlertTimerPort>(recorder);
    world().setService<RemoteFetchPort>(recorder);
    world().setService<EventTrackingPort>(recorder);
    // The fixture's songs cannot be streamed and the queue moves on past each: the item a play
    // started at is the first one the queue announced.
    trackChanges = world().notifications().addObserver(PlayerLogic::kTrackChange, nullptr, [this](const auto&) {
      const std::string id = player().getNowPlaying().value("id", std::string());
      if (!startedAt && !id.empty()) startedAt = id;
    });
  }
  ~PlayRoadsTest() override { service.stop(); }

  // Runs the loop until every request has been answered and handled.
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
    return found != nullptr ? *found : Value();
  }
  std::vector<std::string> queueIds() { return ids(player().getFullQueue()); }
  // The item the last play started at ("" when none started since the last clear).
  std::string nowPlayingId() { return startedAt.value_or(""); }
  void clearQueue() {
    player().clearQueueAndSave(false);
    startedAt.reset();
  }
  // The content requests made, without the autoplay station the end of a queue asks for.
  std::vector<std::string> methodsAsked() {
    std::vector<std::string> out;
    for (const auto& request : service.requests()) {
      const std::string& method = request.apiMethod;
      if (method.empty() || method == "webradio.createEntityStation" || method == "webradio.getSong") continue;
      out.push_back(method);
    }
    return out;
  }
  // A song of a kind ("song", "episode") with its episode number.
  static Value item(const std::string& id, const std::string& type = "song", int number = 0) {
    Value s = song(id, "Ada Vale", type);
    if (number > 0) s["more_info"]["episode_number"] = std::to_string(number);
    return s;
  }
  static Value itemsOf(std::initializer_list<const char*> idList, const std::string& type = "song") {
    Value out = Value::array();
    for (const char* id : idList) out.push_back(item(id, type));
    return out;
  }

  std::optional<std::string> startedAt;
  platform::NotificationCenter::Token trackChanges;
  localservice::LocalService service;
  std::shared_ptr<PlayRoadsRecorder> recorder = std::make_shared<PlayRoadsRecorder>();
};

}  // namespace melvo::test
