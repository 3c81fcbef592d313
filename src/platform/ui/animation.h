#pragma once
// The animation recorder: the World service behind View::animate and its variants. Headless
// animations have no frames in between: the changes apply at once, each animated property
// change puts a keyed animation on the view's layer (key = the property's key path), and the
// completion runs on the main loop at now + delay + duration of the World's clock. Every call
// is recorded so tests can read what was asked for.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class World;

struct AnimationRecord {
  enum class Kind { Basic, Spring, Keyframes, Transition };
  struct Keyframe {
    double relativeStartTime = 0;
    double relativeDuration = 0;
  };
  struct Change {
    std::weak_ptr<View> view;
    std::string keyPath;
  };

  uint64_t id = 0;
  Kind kind = Kind::Basic;
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  TimingFunction curve = TimingFunction::EaseInEaseOut;
  double damping = 0;          // springs
  double initialVelocity = 0;  // springs
  std::vector<Keyframe> keyframes;
  std::weak_ptr<View> transitionView;  // transitions: the view (or the view shown)
  std::vector<Change> changes;         // the animated property changes, in order
  MonotonicTime startTime;             // the World clock's monotonic time when it was asked for
  bool hasCompletion = false;
  // Set when the animation ended: true when it ran to its end, false when it was cut short.
  std::optional<bool> finished;

  // True when a property of the view was animated (or the view is the transition's).
  bool involves(const View& view) const;
  // The key paths animated on the view.
  std::vector<std::string> keyPathsFor(const View& view) const;
};

class AnimationRecorder {
 public:
  AnimationRecorder();
  explicit AnimationRecorder(World& world);
  ~AnimationRecorder();
  // The World's recorder.
  static AnimationRecorder& current();

  // The animations not ended yet, and the latest ended ones: a host runs for days, so the oldest
  // ended records are let go once kKeptRecords are held (a window tests and the demo read from).
  static constexpr size_t kKeptRecords = 1024;
  const std::vector<AnimationRecord>& records() const { return records_; }
  const AnimationRecord* last() const { return records_.empty() ? nullptr : &records_.back(); }
  const AnimationRecord* find(uint64_t id) const;
  std::vector<const AnimationRecord*> recordsFor(const View& view) const;
  // Animations whose completion has not run yet.
  size_t pendingCount() const;
  void clear() { records_.clear(); }

  bool animationsEnabled() const { return enabled_; }
  void setAnimationsEnabled(bool enabled) { enabled_ = enabled; }
  // True while an animation block's changes run (and animations are not suppressed).
  bool isCapturing() const;
  double currentDuration() const;

  // --- used by View ---
  struct Group;
  void run(AnimationRecord record, const AnimationBlock& changes, AnimationCompletion completion);
  void addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& changes);
  void withoutAnimation(const AnimationBlock& changes);
  // `from`: the value before the change (the animation's start), when known.
  void noteChange(View& view, const char* keyPath, const AnimationValue& from = {});
  void markFinished(uint64_t id, bool finished);

 private:
  void dropOldEndedRecords();
  World* world_ = nullptr;
  std::vector<AnimationRecord> records_;
  std::vector<std::shared_ptr<Group>> stack_;  // blocks being run, innermost last
  // Animations not ended yet. The recorder owns them; the layers' animations and the timers know
  // them weakly, so a completion that holds its own view dies with the World when it never ran.
  std::map<uint64_t, std::shared_ptr<Group>> live_;
  int suppressed_ = 0;
  bool enabled_ = true;
  uint64_t nextId_ = 1;
};

// An animation transaction: the completion set between begin and commit runs once every
// animation begun in between (view animations and layer animations, nested transactions'
// included) has ended, finished or removed; when none was begun, on the main loop right after
// the commit. Transactions nest; each has its own completion.
// What the layer's animations show at `now` on the World's clock, applied over `look` (its model
// values) in the order they were added: any key path of the look (position and its x and y,
// bounds and its origin, size, width and height, anchorPoint, transform and its rotation, scale and
// translation parts, opacity, backgroundColor), whatever key the animation was added under; basic,
// spring and keyframe animations with their from, to and by values, timing curve, repeats,
// autoreverse, cumulative and additive passes, and an end kept by a forwards fill. Transitions and
// groups, and key paths the look does not hold, draw the model value.
struct LayerLook;
void applyLayerAnimations(const Layer& layer, MonotonicTime now, LayerLook& look);

class AnimationTransaction {
 public:
  static void begin();
  static void commit();
  static void setCompletionBlock(std::function<void()> completion);
  // For the layer and the recorder: registers an animation begun now with the open
  // transactions and answers the call that ends it (idempotent); nothing outside a
  // transaction.
  static std::function<void()> track();
};

}  // namespace melvo::platform
