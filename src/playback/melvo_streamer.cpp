#include "playback/melvo_streamer.h"

#include "content/media_util.h"
#include "content/module_sections.h"
#include "platform/runtime/world.h"

namespace melvo {

MelvoStreamer& MelvoStreamer::getInstance() { return platform::World::current().service<MelvoStreamer>(); }

void MelvoStreamer::load(const Value& item) {
  item_ = item.is_object() ? item : Value::object();
  playing_ = !item_.empty();
  buffering_ = false;
  progress_ = 0;
  lastProgress_ = 0;
  ++loads_;
}

void MelvoStreamer::stop() {
  stopping_ = true;
  lastProgress_ = progress_;
  item_ = Value::object();
  playing_ = false;
  buffering_ = false;
  progress_ = 0;
  stopping_ = false;
}

Value MelvoStreamer::getPlayingMediaEventData() const {
  Value data = Value::object();
  if (!item_.empty()) {
    data["id"] = MediaUtil_n::idFor(item_);
    data["position"] = progress_;
  }
  return data;
}

}  // namespace melvo
