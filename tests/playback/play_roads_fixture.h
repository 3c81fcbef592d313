#pragma once
// The play roads against the local service: the station fixture with fetch-then-act and the event
// entry recorded, and the item each play started at.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "playback/playback_ports.h"
#include "playback/radio_fixture.h"
#include "service/event_tracking_port.h"

namespace melvo::test {

// Fetch-then-act requests ("fetch:<id>:<content type>:<action>") with their tracking, and
// events ("<event>|<detail>"), in order.
struct PlayRoadsRecorder : RemoteFetchPort, EventTrackingPort {
  std::vector<std::string> fetches;
  std::vector<Value> fetchExtras;
  std::vector<std::string> events;
  void fetchEntity(const std::string& id, int contentType, int action, const Value*, const Value* extras,
                   const std::function<void()>&) override {
    fetches.push_back("fetch:" + id + ":" + std::to_string(contentType) + ":" + std::to_string(action));
    fetchExtras.push_back(extras != nullptr ? *extras : Value());
  }
  void trackPageView(const std::string& event, const std::optional<std::string>& detail) override {
    events.push_back(event + "|" + detail.value_or("<none>"));
  }
};

// The station fixture (the local service, the alert layer recorded, the catalogue streamable)
// with fetch-then-act and the event entry recorded.
class PlayRoadsTest : public RadioTest {
 protected:
  PlayRoadsTest() {
    world().setService<RemoteFetchPort>(recorder);
    world().setService<EventTrackingPort>(recorder);
    // The fixture's own songs cannot be streamed and the queue moves on past each: the item a
    // play started at is the first one the queue announced.
    trackChanges = world().notifications().addObserver(PlayerLogic::kTrackChange, nullptr, [this](const auto&) {
      const std::string id = player().getNowPlaying().value("id", std::string());
      if (!startedAt && !id.empty()) startedAt = id;
    });
  }

  std::vector<std::string> queueIds() { return ids(player().getFullQueue()); }
  // The item the last play started at ("" when none started since the last clear).
  std::string nowPlayingId() { return startedAt.value_or(""); }
  void clearQueue() {
    player().clearQueueAndSave(false);
    startedAt.reset();
  }
  // The toasts and alerts shown ("toast:<type>:<text>", "alert:<type>:<title>|<subtitle>").
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& shown : alerts->shown) {
      if (shown.kind == "toast" || shown.kind == "alert") {
        out.push_back(shown.kind + ":" + std::to_string(shown.type) + ":" + shown.text);
      }
    }
    return out;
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
  std::shared_ptr<PlayRoadsRecorder> recorder = std::make_shared<PlayRoadsRecorder>();
};

}  // namespace melvo::test
