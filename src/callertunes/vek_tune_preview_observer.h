#pragma once
// What a row with preview controls keeps while its tune loads or plays: its three observations
// of the preview player ("VekTuneWillPlay", "VekTuneSet", "VekTunePaused"), each added at most
// once however often the row asks, and the test of whether a notification names the row's link;
// and the bottom source its preview events carry. The row is held weakly by the observations.
// Main thread only.
#include <memory>
#include <string>

#include "callertunes/vek_tune_player.h"
#include "foundation/value_guards.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"

namespace melvo {

// The owner's bottom source (an empty one without an owner) naming the button tapped.
inline Value previewButtonSource(const VTPlayerEventRespondable* owner, const std::string& entityName) {
  Value source = owner ? owner->bottomSource() : Value::object();
  if (!source.is_object()) source = Value::object();
  source["entity_name"] = entityName;
  source["entity_type"] = "button";
  return source;
}

class VekTunePreviewObserver {
 public:
  // Row: startPlayingUIWithNotification, reloadIfOldCellWithNotification and
  // updatePauseUIWithNotification, each taking a platform::Notification.
  template <class Row>
  void observe(const std::shared_ptr<Row>& row) {
    auto& center = platform::World::current().notifications();
    std::weak_ptr<Row> weak = row;
    if (!willPlay_) {
      willPlay_ = center.addObserver(VekTunePlayer::kVekTuneWillPlay, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->startPlayingUIWithNotification(n);
      });
    }
    if (!set_) {
      set_ = center.addObserver(VekTunePlayer::kVekTuneSet, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->reloadIfOldCellWithNotification(n);
      });
    }
    if (!paused_) {
      paused_ = center.addObserver(VekTunePlayer::kVekTunePaused, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->updatePauseUIWithNotification(n);
      });
    }
  }

  void stop() {
    willPlay_.reset();
    set_.reset();
    paused_.reset();
  }

  bool isObserving() const { return static_cast<bool>(willPlay_); }

  // The notification's text under `key` equals the link (a missing user info, key or non-text
  // value names nobody).
  static bool names(const platform::Notification& notification, const char* key, const std::string& link) {
    const Value* value = Util::get(notification.userInfo, key);
    return value != nullptr && value->is_string() && value->get<std::string>() == link;
  }

 private:
  platform::NotificationCenter::Token willPlay_;
  platform::NotificationCenter::Token set_;
  platform::NotificationCenter::Token paused_;
};

}  // namespace melvo
