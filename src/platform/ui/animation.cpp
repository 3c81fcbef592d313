#include "platform/ui/animation.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {

TimingFunction curveFromOptions(unsigned options) {
  switch ((options & kAnimationCurveMask) >> 16) {
    case 1: return TimingFunction::EaseIn;
    case 2: return TimingFunction::EaseOut;
    case 3: return TimingFunction::Linear;
    default: return TimingFunction::EaseInEaseOut;
  }
}

std::string transitionTypeFromOptions(unsigned options) {
  switch ((options & kAnimationTransitionMask) >> 20) {
    case 1: return "flipFromLeft";
    case 2: return "flipFromRight";
    case 3: return "pageCurl";
    case 4: return "pageUnCurl";
    case 5: return "fade";
    case 6: return "flipFromTop";
    case 7: return "flipFromBottom";
    default: return "";
  }
}

// Without a World there is no clock: the changes apply and the completion runs at once.
bool runWithoutWorld(const AnimationBlock& changes, const AnimationCompletion& completion) {
  if (World::exists()) return false;
  if (changes) changes();
  if (completion) completion(true);
  return true;
}

}  // namespace

struct AnimationRecorder::Group {
  uint64_t id = 0;
  AnimationRecord::Kind kind = AnimationRecord::Kind::Basic;
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  double damping = 0;
  double velocity = 0;
  AnimationCompletion completion;
  bool done = false;
  // The layers' key paths this block animated: a block changes a few properties of a few
  // views, so a list looked through beats a tree that makes a node for each.
  std::vector<std::pair<const Layer*, std::string>> keys;

  // False when the layer's key path was animated by this block already; else notes it.
  bool noteKey(const Layer* layer, const char* keyPath) {
    const std::string_view path = keyPath;
    for (const auto& [animated, animatedPath] : keys) {
      if (animated == layer && animatedPath == path) return false;
    }
    keys.emplace_back(layer, path);
    return true;
  }

  void finish(bool finished) {
    if (done) return;
    done = true;
    if (World::exists()) World::current().service<AnimationRecorder>().markFinished(id, finished);
    if (completion) {
      auto c = std::move(completion);
      completion = nullptr;
      c(finished);
    }
  }
};

bool AnimationRecord::involves(const View& view) const {
  if (transitionView.lock().get() == &view) return true;
  for (auto& c : changes) {
    if (c.view.lock().get() == &view) return true;
  }
  return false;
}

std::vector<std::string> AnimationRecord::keyPathsFor(const View& view) const {
  std::vector<std::string> out;
  for (auto& c : changes) {
    if (c.view.lock().get() == &view) out.push_back(c.keyPath);
  }
  return out;
}

AnimationRecorder::AnimationRecorder() = default;
AnimationRecorder::AnimationRecorder(World& world) : world_(&world) {}
AnimationRecorder::~AnimationRecorder() = default;

AnimationRecorder& AnimationRecorder::current() { return World::current().service<AnimationRecorder>(); }

const AnimationRecord* AnimationRecorder::find(uint64_t id) const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

std::vector<const AnimationRecord*> AnimationRecorder::recordsFor(const View& view) const {
  std::vector<const AnimationRecord*> out;
  for (auto& r : records_) {
    if (r.involves(view)) out.push_back(&r);
  }
  return out;
}

size_t AnimationRecorder::pendingCount() const {
  return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                           [](const AnimationRecord& r) { return !r.finished.has_value(); }));
}

bool AnimationRecorder::isCapturing() const { return enabled_ && suppressed_ == 0 && !stack_.empty(); }

double AnimationRecorder::currentDuration() const { return stack_.empty() ? 0 : stack_.back()->duration; }

void AnimationRecorder::markFinished(uint64_t id, bool finished) {
  live_.erase(id);
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == id) {
      it->finished = finished;
      return;
    }
  }
}

void AnimationRecorder::dropOldEndedRecords() {
  // The ended records of the older half go, in one pass: amortised, each record is moved at most
  // a few times. Animations not ended stay whatever their age (a spinner runs until removed).
  const auto half = records_.begin() + static_cast<std::ptrdiff_t>(records_.size() / 2);
  const auto kept = std::remove_if(records_.begin(), half,
                                   [](const AnimationRecord& r) { return r.finished.has_value(); });
  records_.erase(kept, half);
}

void AnimationRecorder::run(AnimationRecord record, const AnimationBlock& changes, AnimationCompletion completion) {
  World& world = world_ ? *world_ : World::current();
  record.id = nextId_++;
  record.startTime = world.clock().monotonic();
  record.hasCompletion = static_cast<bool>(completion);
  record.curve = curveFromOptions(record.options);
  if (records_.size() >= kKeptRecords) dropOldEndedRecords();
  auto group = std::make_shared<Group>();
  group->id = record.id;
  group->kind = record.kind;
  group->duration = std::max(0.0, record.duration);
  group->delay = std::max(0.0, record.delay);
  group->options = record.options;
  group->damping = record.damping;
  group->velocity = record.initialVelocity;
  // What is read of the record below, taken before the record moves into the list (the changes
  // may start animations of their own, which grow the list).
  std::weak_ptr<View> transitionView;
  if (record.kind == AnimationRecord::Kind::Transition) transitionView = record.transitionView;
  records_.push_back(std::move(record));
  group->completion = std::move(completion);
  if (auto end = AnimationTransaction::track()) {
    group->completion = [c = std::move(group->completion), end](bool finished) {
      if (c) c(finished);
      end();
    };
  }

  if (!enabled_) {
    // Animations switched off: the changes apply and the completion follows on the main loop.
    ++suppressed_;
    if (changes) changes();
    --suppressed_;
    world.mainLoop().post([group] { group->finish(true); });
    return;
  }

  // Ids only grow: each new animation goes at the end of those not ended yet.
  live_.emplace_hint(live_.end(), group->id, group);
  std::weak_ptr<Group> weakGroup = group;
  stack_.push_back(group);
  if (group->kind == AnimationRecord::Kind::Transition && !(group->options & kAnimationAllowAnimatedContent)) {
    ++suppressed_;
    if (changes) changes();
    --suppressed_;
  } else if (changes) {
    changes();
  }
  stack_.pop_back();

  if (group->kind == AnimationRecord::Kind::Transition) {
    if (auto view = transitionView.lock()) {
      View* target = view.get();
      LayerAnimation anim;
      anim.kind = LayerAnimation::Kind::Transition;
      anim.duration = group->duration;
      anim.beginTime = group->delay;
      anim.transitionType = transitionTypeFromOptions(group->options);
      anim.timing = curveFromOptions(group->options);
      anim.didStop = [weakGroup](bool finished) {
        if (auto g = weakGroup.lock(); g && !finished) g->finish(false);
      };
      target->layer().addAnimation(anim, "transition");
    }
  }

  if (group->options & kAnimationRepeat) return;  // runs for ever: only removal ends it
  world.mainLoop().postAfter(group->delay + group->duration, [weakGroup] {
    if (auto g = weakGroup.lock()) g->finish(true);
  });
}

void AnimationRecorder::addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& changes) {
  if (!stack_.empty()) {
    uint64_t id = stack_.back()->id;
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
      if (it->id == id) {
        it->keyframes.push_back({relativeStartTime, relativeDuration});
        break;
      }
    }
  }
  if (changes) changes();
}

void AnimationRecorder::withoutAnimation(const AnimationBlock& changes) {
  ++suppressed_;
  if (changes) changes();
  --suppressed_;
}

void AnimationRecorder::noteChange(View& view, const char* keyPath, const AnimationValue& from) {
  if (!isCapturing()) return;
  auto group = stack_.back();
  Layer* layer = &view.layer();
  if (!group->noteKey(layer, keyPath)) return;  // already animated by this block
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == group->id) {
      it->changes.push_back({view.shared(), keyPath});
      break;
    }
  }
  // Made where the layer keeps it (no copy of it on the way in).
  auto made = std::make_shared<LayerAnimation>();
  LayerAnimation& anim = *made;
  switch (group->kind) {
    case AnimationRecord::Kind::Spring: anim.kind = LayerAnimation::Kind::Spring; break;
    case AnimationRecord::Kind::Keyframes: anim.kind = LayerAnimation::Kind::Keyframe; break;
    default: anim.kind = LayerAnimation::Kind::Basic; break;
  }
  anim.keyPath = keyPath;
  anim.fromValue = from;
  anim.toValue = layer->valueForKeyPath(keyPath);
  anim.duration = group->duration;
  anim.beginTime = group->delay;
  anim.damping = group->damping;
  anim.initialVelocity = group->velocity;
  anim.timing = curveFromOptions(group->options);
  anim.autoreverses = (group->options & kAnimationAutoreverse) != 0;
  if (group->options & kAnimationRepeat) anim.repeatCount = std::numeric_limits<float>::max();
  std::weak_ptr<Group> weakGroup = group;
  anim.didStop = [weakGroup](bool finished) {
    if (auto g = weakGroup.lock(); g && !finished) g->finish(false);
  };
  layer->addAnimation(std::move(made), anim.keyPath);
}

// --- View's animation entry points ---

void View::noteAnimatedChange(const char* keyPath, const AnimationValue& from) {
  if (!World::exists()) return;
  World::current().service<AnimationRecorder>().noteChange(*this, keyPath, from);
}

void View::animate(double duration, const AnimationBlock& changes, AnimationCompletion completion) {
  animate(duration, 0, 0u, changes, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const AnimationBlock& changes,
                   AnimationCompletion completion) {
  if (runWithoutWorld(changes, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Basic;
  record.duration = duration;
  record.delay = delay;
  record.options = options;
  AnimationRecorder::current().run(std::move(record), changes, std::move(completion));
}

void View::animate(double duration, double delay, double damping, double velocity, unsigned options,
                   const AnimationBlock& changes, AnimationCompletion completion) {
  if (runWithoutWorld(changes, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Spring;
  record.duration = duration;
  record.delay = delay;
  record.options = options;
  record.damping = damping;
  record.initialVelocity = velocity;
  AnimationRecorder::current().run(std::move(record), changes, std::move(completion));
}

void View::animateKeyframes(double duration, double delay, unsigned options, const AnimationBlock& changes,
                            AnimationCompletion completion) {
  if (runWithoutWorld(changes, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Keyframes;
  record.duration = duration;
  record.delay = delay;
  record.options = options;
  AnimationRecorder::current().run(std::move(record), changes, std::move(completion));
}

void View::addKeyframe(double relativeStartTime, double relativeDuration, const AnimationBlock& changes) {
  if (!World::exists()) {
    if (changes) changes();
    return;
  }
  AnimationRecorder::current().addKeyframe(relativeStartTime, relativeDuration, changes);
}

void View::transition(const ViewPtr& view, double duration, unsigned options, const AnimationBlock& changes,
                      AnimationCompletion completion) {
  if (runWithoutWorld(changes, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Transition;
  record.duration = duration;
  record.options = options;
  record.transitionView = view;
  AnimationRecorder::current().run(std::move(record), changes ? changes : AnimationBlock([] {}),
                                   std::move(completion));
}

void View::transition(const ViewPtr& fromView, const ViewPtr& toView, double duration, unsigned options,
                      AnimationCompletion completion) {
  AnimationBlock swap = [fromView, toView, options] {
    if (!fromView || !toView) return;
    if (options & kAnimationShowHideTransitionViews) {
      fromView->setHidden(true);
      toView->setHidden(false);
      return;
    }
    if (auto parent = fromView->superview()) {
      parent->insertSubviewAbove(toView, fromView);
      fromView->removeFromSuperview();
    }
  };
  if (runWithoutWorld(swap, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Transition;
  record.duration = duration;
  record.options = options;
  record.transitionView = toView;
  AnimationRecorder::current().run(std::move(record), swap, std::move(completion));
}

void View::performWithoutAnimation(const AnimationBlock& changes) {
  if (!World::exists()) {
    if (changes) changes();
    return;
  }
  AnimationRecorder::current().withoutAnimation(changes);
}

bool View::areAnimationsEnabled() {
  return World::exists() ? AnimationRecorder::current().animationsEnabled() : false;
}

void View::setAnimationsEnabled(bool enabled) {
  if (World::exists()) AnimationRecorder::current().setAnimationsEnabled(enabled);
}

double View::inheritedAnimationDuration() {
  return World::exists() ? AnimationRecorder::current().currentDuration() : 0;
}

// --- transactions ---

namespace {

struct Transaction {
  int pending = 0;
  bool committed = false;
  bool fired = false;
  std::function<void()> completion;
  void maybeFire() {
    if (!committed || pending > 0 || fired) return;
    fired = true;
    auto c = std::move(completion);
    completion = nullptr;
    if (c) c();
  }
};

struct TransactionStack {
  std::vector<std::shared_ptr<Transaction>> open;
};

TransactionStack* transactions() {
  if (!World::exists()) return nullptr;
  return &World::current().service<TransactionStack>();
}

}  // namespace

void AnimationTransaction::begin() {
  if (auto* t = transactions()) t->open.push_back(std::make_shared<Transaction>());
}

void AnimationTransaction::setCompletionBlock(std::function<void()> completion) {
  auto* t = transactions();
  if (!t || t->open.empty()) return;
  t->open.back()->completion = std::move(completion);
}

void AnimationTransaction::commit() {
  auto* t = transactions();
  if (!t || t->open.empty()) return;
  auto tx = t->open.back();
  t->open.pop_back();
  tx->committed = true;
  if (tx->pending == 0) {
    World::current().mainLoop().post([tx] { tx->maybeFire(); });
  }
}

std::function<void()> AnimationTransaction::track() {
  auto* t = transactions();
  if (!t || t->open.empty()) return nullptr;
  auto members = t->open;
  for (auto& tx : members) ++tx->pending;
  auto ended = std::make_shared<bool>(false);
  return [members, ended] {
    if (*ended) return;
    *ended = true;
    for (auto& tx : members) {
      --tx->pending;
      tx->maybeFire();
    }
  };
}

}  // namespace melvo::platform
