/*
 * Stands in for five ports with one object, so calls made through different ports land in a single
 * list in the order they happened. Installing it on a world registers that object once per port; a
 * test then drives the code and reads the list, or filters and counts its entries. Nothing resets
 * the list except the test itself.
 */
#pragma once
// Recording fakes of the ports the application state and the request layer call.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"
#include "service/app_data_ports.h"

namespace melvo::test {

// One object answers every port and writes each call to `calls` ("name" or "name:arg").
class RecordingPorts final : public AlertPort,
                             public StreamerPort,
                             public LibraryPort,
                             public VekTunePort,
                             public ApplicationPort {
 public:
  std::vector<std::string> calls;

  // Registers this object for every port of `world`.
  static std::shared_ptr<RecordingPorts> install(platform::World& world) {
    auto p = std::make_shared<RecordingPorts>();
    // The aliasing constructor shares ownership with `p` while pointing at its base for this port,
    // so the object lives as long as one registration or the returned pointer does.
    melvo::test::setService<AlertPort>(world, std::shared_ptr<AlertPort>(p, p.get()));
    melvo::test::setService<StreamerPort>(world, std::shared_ptr<StreamerPort>(p, p.get()));
    melvo::test::setService<LibraryPort>(world, std::shared_ptr<LibraryPort>(p, p.get()));
    melvo::test::setService<VekTunePort>(world, std::shared_ptr<VekTunePort>(p, p.get()));
    melvo::test::setService<ApplicationPort>(world, std::shared_ptr<ApplicationPort>(p, p.get()));
    return p;
  }

  // Calls whose name starts with `prefix`.
  std::vector<std::string> callsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      // Searching from position 0 matches only at the start; an empty prefix returns every call.
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    // The colon keeps longer names out: "setCarrier" counts "setCarrier:Examplecell", but "set"
    // does not.
    for (const auto& c : calls) n += (c == name || c.rfind(name + ":", 0) == 0) ? 1 : 0;
    return n;
  }

  void simpleAlert(const std::string& text, int type) override {
    calls.push_back("simpleAlert:" + text + ":" + std::to_string(type));
  }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) override {
    // Subtitle and buttons stay out of the entry, which reads like "actionAlert:We Need To Go
    // Online:2".
    calls.push_back("actionAlert:" + title + ":" + std::to_string(type));
    lastAlertSubtitle = subtitle;
    lastAlertButtons = buttons;
  }
  void showRestrictedDatatModal() override { calls.push_back("showRestrictedDatatModal"); }
  void resetSongAfterConnLost() override { calls.push_back("resetSongAfterConnLost"); }
  void restartSongAfterConnLost() override { calls.push_back("restartSongAfterConnLost"); }
  void setConnLostTime() override { calls.push_back("setConnLostTime"); }
  void createUserPlaylistManager() override { calls.push_back("createUserPlaylistManager"); }
  void cancelSyncMyLibrary() override { calls.push_back("cancelSyncMyLibrary"); }
  // The entry differs from the method name, so look for "createVekTuneManager".
  void createSharedManager() override { calls.push_back("createVekTuneManager"); }
  void setCarrier(const std::string& name) override { calls.push_back("setCarrier:" + name); }

  // Holds the latest action alert only; clearing `calls` leaves it unchanged.
  std::string lastAlertSubtitle;
  Value lastAlertButtons;
};

}  // namespace melvo::test
