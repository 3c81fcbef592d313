#pragma once
// The media player: plays one item at a time through the World's media backend. Main thread
// only. Reports of an item (key changes, notifications, seek completions) come from the engine
// made for it when it became the current item; once the item is replaced, its engine is gone
// and nothing more of it arrives (a pending seek completes with finished = false).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/av/media_backend.h"
#include "platform/av/media_types.h"
#include "platform/av/player_item.h"
#include "platform/av/video_output.h"

namespace melvo::platform {

class Timer;

class Player : public KeyValueObservable, public std::enable_shared_from_this<Player> {
 public:
  using SeekCompletion = std::function<void(bool finished)>;
  using TimeObserverId = std::uint64_t;

  Player();
  ~Player() override;
  static std::shared_ptr<Player> create() { return std::make_shared<Player>(); }

  // Puts the item in place of the current one (nullptr: none); the item starts loading.
  void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }

  void play() { setRate(1.0); }
  void pause() { setRate(0.0); }
  double rate() const { return rate_; }
  void setRate(double rate);

  MediaTime currentTime() const;
  // Lands within [time - before, time + after]; the completion runs on the main loop, with
  // finished = false when a later seek or a change of item interrupts it. Without an item the
  // completion runs at once with false.
  void seekToTime(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter, SeekCompletion completion);
  void seekToTime(MediaTime time, SeekCompletion completion) {
    seekToTime(time, MediaTime::positiveInfinity(), MediaTime::positiveInfinity(), std::move(completion));
  }

  // Calls the handler every `interval` seconds of the clock while the rate is not 0, and after
  // each finished seek.
  TimeObserverId addPeriodicTimeObserver(double interval, std::function<void(MediaTime)> handler);
  bool removeTimeObserver(TimeObserverId id);

  bool automaticallyWaitsToMinimizeStalling = true;
  bool isMuted() const { return muted_; }
  void setMuted(bool muted);
  float volume() const { return volume_; }
  void setVolume(float volume);

  double valueForKey(const std::string& key) const override;

  // The pictures of the current item, for the layers that show this player.
  const std::shared_ptr<VideoOutput>& videoOutput() const { return videoOutput_; }

  // The engine of the current item (tests of the backends look at it).
  MediaEngine* engine() const { return engine_.get(); }
  // Called by an item whose audio mix changed.
  void itemAudioMixChanged(PlayerItem& item);

 private:
  void onEngineEvent(std::uint64_t generation, const EngineEvent& event);
  void finishSeeks(bool finished, std::uint64_t upTo);
  void updateTimeObserverTimer();
  void fireTimeObservers();

  std::shared_ptr<PlayerItem> item_;
  std::unique_ptr<MediaEngine> engine_;
  std::shared_ptr<VideoOutput> videoOutput_ = std::make_shared<VideoOutput>();
  std::uint64_t generation_ = 0;
  double rate_ = 0;
  bool muted_ = false;
  float volume_ = 1.0f;
  std::uint64_t nextSeekId_ = 1;
  std::map<std::uint64_t, SeekCompletion> seeks_;
  struct TimeObserver {
    double interval;
    std::function<void(MediaTime)> handler;
    std::shared_ptr<Timer> timer;
  };
  std::map<TimeObserverId, TimeObserver> timeObservers_;
  TimeObserverId nextTimeObserverId_ = 1;
};

}  // namespace melvo::platform
