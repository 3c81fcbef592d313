#pragma once
// The streamer (`MelvoStreamer`) as the play queue drives it: what is loaded, whether it plays,
// and the position the stored queue records. It keeps that state only; producing sound is the
// media player's work and joins here when the streamer's own loading rules are built.
// One instance per World (`MelvoStreamer::getInstance()`), main thread.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class MelvoStreamer {
 public:
  MelvoStreamer() = default;
  static MelvoStreamer& getInstance();

  // Takes the item as the one to play (a copy) and starts it.
  void load(const Value& item);
  // Stops and forgets the loaded item.
  void stop();

  const Value& loadedItem() const { return item_; }
  bool isPlaying() const { return playing_; }
  bool isBuffering() const { return buffering_; }
  bool isStopping() const { return stopping_; }
  bool isAdPlaying() const { return adPlaying_; }
  double getStreamingProgress() const { return progress_; }
  double getLastStreamerProgress() const { return lastProgress_; }
  // The media-event data of the loaded item: its id and the position.
  Value getPlayingMediaEventData() const;
  std::size_t loadCount() const { return loads_; }

  // Set by the playing side as playback moves on.
  void setProgress(double seconds) { progress_ = seconds; }
  void setAdPlaying(bool on) { adPlaying_ = on; }

 private:
  Value item_ = Value::object();
  bool playing_ = false;
  bool buffering_ = false;
  bool stopping_ = false;
  bool adPlaying_ = false;
  double progress_ = 0;
  double lastProgress_ = 0;
  std::size_t loads_ = 0;
};

}  // namespace melvo
