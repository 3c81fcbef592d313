#pragma once
// A play queue on a deterministic World with recording stand-ins for the layers above playback
// (dialogs, the library's song stores and playlist requests, the player screen, the detail
// page) and small song records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "foundation/disk_cache.h"
#include "foundation/view_type.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "playback/playback_install.h"
#include "playback/playback_ports.h"
#include "playback/queue_history_manager.h"
#include "service/api_url.h"
#include "support/test_world.h"

namespace melvo::test {

struct RecordingDialogs : QueueDialogsPort {
  std::vector<QueueDialog> dialogs;
  std::vector<Value> unavailable;
  std::vector<Value> playlistSheets;
  std::vector<Value> saveQueueSheets;
  void showDialog(const QueueDialog& dialog) override { dialogs.push_back(dialog); }
  void showUnavailableModal(const Value& item) override { unavailable.push_back(item); }
  void showPlaylistModal(const Value& playlist) override { playlistSheets.push_back(playlist); }
  void showSaveQueueModal(const Value& items) override { saveQueueSheets.push_back(items); }
  // Chooses the action with that label of the last dialog.
  void choose(const std::string& label) {
    ASSERT_FALSE(dialogs.empty());
    for (const auto& action : dialogs.back().actions) {
      if (action.label == label) {
        action.completion();
        return;
      }
    }
    FAIL() << "no action " << label;
  }
};

struct RecordingLibrary : LibrarySongsPort, PlaylistActionsPort {
  Value downloaded = Value::object();  // song id -> record
  int dropRequests = 0;
  Value getDownloadedSong(const std::string& songId) override {
    auto it = downloaded.find(songId);
    return it == downloaded.end() ? Value() : *it;
  }
  Value getDownloadedSongs() override {
    Value all = Value::array();
    for (const auto& [id, record] : downloaded.items()) all.push_back(record);
    return all;
  }
  void removePlayAndAddToQueue() override { ++dropRequests; }
};

struct RecordingScreens : PlayerScreenPort, DetailPagePort, CurrentViewTypePort {
  int bulkEditCancels = 0;
  int viewType = 0;
  Value details;
  void endBulkEditingViaCancel(bool viaCancel) override { bulkEditCancels += viaCancel ? 1 : 0; }
  Value currentMediaDetails() override { return details; }
  int currentViewType() override { return viewType; }
};

// A song the queue may play: an id, a title, a primary artist and the "playable" rights.
inline Value song(const std::string& id, const std::string& artist = "Ada Vale", const std::string& type = "song") {
  Value primary = Value::array();
  primary.push_back(Value{{"name", artist}, {"id", "a-" + artist}});
  return Value{{"id", id},
               {"type", type},
               {"title", "Title " + id},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info",
                {{"rights", {{"code", "0"}, {"cacheable", "true"}}},
                 {"encrypted_media_url", "enc-" + id},
                 {"artistMap", {{"primary_artists", primary}}}}}};
}

inline Value unplayable(const std::string& id) {
  Value s = song(id);
  s["more_info"]["rights"]["code"] = "1";
  return s;
}

inline Value songs(std::initializer_list<const char*> ids) {
  Value list = Value::array();
  for (const char* id : ids) list.push_back(song(id));
  return list;
}

// A loopback address nothing answers.
inline constexpr const char* kUnreachableApiHost = "http://127.0.0.1:9";

class PlaybackTest : public ::testing::Test {
 protected:
  TestWorld tw;
  std::shared_ptr<RecordingDialogs> dialogs;
  std::shared_ptr<RecordingLibrary> library;
  std::shared_ptr<RecordingScreens> screens;

  PlaybackTest() { wire(); }

  test::DrivenWorld& world() { return tw.world(); }
  PlayerLogic& player() { return PlayerLogic::singleton(); }

  // Registers the stand-ins, the content model (foundation reads songs through it) and
  // playback's own ports in the live World.
  void wire() {
    dialogs = std::make_shared<RecordingDialogs>();
    library = std::make_shared<RecordingLibrary>();
    screens = std::make_shared<RecordingScreens>();
    world().setService<QueueDialogsPort>(dialogs);
    world().setService<LibrarySongsPort>(library);
    world().setService<PlaylistActionsPort>(library);
    world().setService<PlayerScreenPort>(screens);
    world().setService<DetailPagePort>(screens);
    world().setService<CurrentViewTypePort>(screens);
    installContent(world());
    installPlayback(world());
    // Requests the queue makes by itself (the autoplay preview) stay on this machine.
    ApiHosts::setApiServerHostName(kUnreachableApiHost);
  }

  // A new World on the same sandbox: the app started again.
  void restart() {
    tw.restart();
    wire();
  }

  std::optional<Value> stored(const char* key) { return Util::loadDataFromDisk(PlayerLogic::kPlayerDataFile, key); }

  // Ids of a queue list, in order.
  static std::vector<std::string> ids(const QueueList& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item ? (*item).value("id", std::string()) : std::string());
    return out;
  }
  static std::vector<std::string> ids(const Value& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.value("id", std::string()));
    return out;
  }
  static std::vector<std::string> strings(std::initializer_list<const char*> values) {
    return std::vector<std::string>(values.begin(), values.end());
  }
};

}  // namespace melvo::test
