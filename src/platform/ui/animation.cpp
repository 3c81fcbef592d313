/*
 * Turns blocks of view changes into records and layer animations, and works out what a layer shows
 * while they run. View's entry points fill a record and hand it to AnimationRecorder::run, which
 * keeps a group on a stack while the block runs; noteChange then gives the layer one animation per
 * changed key path. A main loop timer or an early stop finishes the group and runs its completion.
 * Open transactions count these groups and fire when the last one ends. The final part applies a
 * layer's animations to a LayerLook for a given moment and leaves the layer as it is.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/runtime/world.h"
#include "platform/ui/view_painter.h"

namespace melvo::platform {

namespace {

// After the mask and the shift, 0 and unlisted values fall to EaseInEaseOut, so a call without
// options eases both ways.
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
  // False sends the caller on to the recorder, which is a service of the World; true means the
  // whole call has been dealt with here.
  if (World::exists()) return false;
  if (changes) changes();
  if (completion) completion(true);
  return true;
}

}  // namespace

// What a block needs once its record is stored: the settings its layer animations copy, its
// completion and the key paths already taken. live_ keeps the group until it is finished, while
// the end timer and the didStop closures hold it weakly, so they do nothing once it is gone.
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
    // Compared by characters, not by pointer, so equal paths from different literals match.
    const std::string_view path = keyPath;
    for (const auto& [animated, animatedPath] : keys) {
      if (animated == layer && animatedPath == path) return false;
    }
    keys.emplace_back(layer, path);
    return true;
  }

  // The first ending wins, as the timer and several layer animations may each report one. done is
  // set and the completion moved out before it is called, so a completion that starts or stops
  // animations cannot make it run twice.
  void finish(bool finished) {
    if (done) return;
    done = true;
    // This takes the group out of live_. The callers hold a shared pointer of their own during the
    // call, so the members used below are still there.
    if (World::exists()) World::current().service<AnimationRecorder>().markFinished(id, finished);
    if (completion) {
      auto c = std::move(completion);
      completion = nullptr;
      c(finished);
    }
  }
};

// Views are held weakly: one that is gone locks to null and matches nothing, even if a new view
// now has its old address.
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

// The pointers lead into records_ and should not be kept across run(), which adds a record and may
// erase ended ones.
std::vector<const AnimationRecord*> AnimationRecorder::recordsFor(const View& view) const {
  std::vector<const AnimationRecord*> out;
  for (auto& r : records_) {
    if (r.involves(view)) out.push_back(&r);
  }
  return out;
}

// A repeating animation counts until it is stopped; one started while animations are off counts
// until the main loop has run its finish.
size_t AnimationRecorder::pendingCount() const {
  return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                           [](const AnimationRecord& r) { return !r.finished.has_value(); }));
}

// suppressed_ is a count and not a flag, so nested uses each take back only their own part and
// capturing resumes after the outermost.
bool AnimationRecorder::isCapturing() const { return enabled_ && suppressed_ == 0 && !stack_.empty(); }

// In nested blocks the innermost one counts. The group's duration was raised to 0 if negative, so
// the answer is too.
double AnimationRecorder::currentDuration() const { return stack_.empty() ? 0 : stack_.back()->duration; }

// The record stays in the list with its result; it is live_ that lets go of the group.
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
  // With ten records of which 0, 2 and 3 have ended, the first five shrink to 1 and 4, and seven
  // remain in their old order.
  const auto kept = std::remove_if(records_.begin(), half,
                                   [](const AnimationRecord& r) { return r.finished.has_value(); });
  records_.erase(kept, half);
}

// The record is stored before the changes run, because noteChange and addKeyframe look it up by id
// while the block is on the stack. The end is arranged after the changes, so a block that takes
// long to run does not use up its own duration.
void AnimationRecorder::run(AnimationRecord record, const AnimationBlock& changes, AnimationCompletion completion) {
  World& world = world_ ? *world_ : World::current();
  record.id = nextId_++;
  record.startTime = world.clock().monotonicTime();
  // Taken before the transaction's wrapper is put around the completion below, so it tells only of
  // one the caller gave.
  record.hasCompletion = static_cast<bool>(completion);
  record.curve = curveFromOptions(record.options);
  // Only ended records can go, so the list may pass kKeptRecords while many animations are still
  // running.
  if (records_.size() >= kKeptRecords) dropOldEndedRecords();
  auto group = std::make_shared<Group>();
  group->id = record.id;
  group->kind = record.kind;
  // Negative times count as 0 for the group, while the record keeps them as given.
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
  // The wrapper calls end() after the caller's completion, so a transaction's own completion
  // follows those of its animations. It does so for an early stop as well; otherwise the
  // transaction would wait for ever.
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
    // The closure holds the group strongly, since on this path live_ does not have it.
    world.mainLoop().post([group] { group->finish(true); });
    return;
  }

  // Ids only grow: each new animation goes at the end of those not ended yet.
  live_.emplace_hint(live_.end(), group->id, group);
  std::weak_ptr<Group> weakGroup = group;
  stack_.push_back(group);
  // Unless the option allows animated content, the changes of a transition, and of blocks nested
  // in it, are applied without layer animations of their own.
  if (group->kind == AnimationRecord::Kind::Transition && !(group->options & kAnimationAllowAnimatedContent)) {
    ++suppressed_;
    if (changes) changes();
    --suppressed_;
  } else if (changes) {
    changes();
  }
  stack_.pop_back();

  if (group->kind == AnimationRecord::Kind::Transition) {
    // A transition whose view is null or already gone still applies its changes and completes; it
    // just adds no layer animation.
    if (auto view = transitionView.lock()) {
      View* target = view.get();
      LayerAnimation anim;
      anim.kind = LayerAnimation::Kind::Transition;
      anim.duration = group->duration;
      anim.beginTime = group->delay;
      anim.transitionType = transitionTypeFromOptions(group->options);
      anim.timing = curveFromOptions(group->options);
      // Only an early stop ends the group here. A normal end is left to the timer below, so a
      // block has one end however many layers it touched.
      anim.didStop = [weakGroup](bool finished) {
        if (auto g = weakGroup.lock(); g && !finished) g->finish(false);
      };
      target->layer().addAnimation(anim, "transition");
    }
  }

  if (group->options & kAnimationRepeat) return;  // runs for ever: only removal ends it
  // A delay of 0.5 and a duration of 0.3 finish the group after 0.8 seconds, even if the block
  // changed nothing. If the group was stopped before that, the timer finds it gone or done.
  world.mainLoop().postAfter(Duration::seconds(group->delay + group->duration), [weakGroup] {
    if (auto g = weakGroup.lock()) g->finish(true);
  });
}

// The times are noted, as given, on the record of the innermost block; the changes run at once
// under that block's group. Outside a block nothing is noted and the changes simply run.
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

// Must be called once the layer holds the new value: `from` is the old one, and toValue is read
// back from the layer below.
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
  auto made = std::make_shared<LayerAnimation>(keyPath);
  LayerAnimation& anim = *made;
  switch (group->kind) {
    case AnimationRecord::Kind::Spring: anim.kind = LayerAnimation::Kind::Spring; break;
    case AnimationRecord::Kind::Keyframes: anim.kind = LayerAnimation::Kind::Keyframe; break;
    default: anim.kind = LayerAnimation::Kind::Basic; break;
  }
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
  // Stopping one of the block's animations early finishes the whole group with false. The pointer
  // is weak because the layer may keep the animation after the group has ended.
  anim.didStop = [weakGroup](bool finished) {
    if (auto g = weakGroup.lock(); g && !finished) g->finish(false);
  };
  // std::move hands over the pointer and not the animation itself, so anim can still be asked for
  // its key path in the same call.
  layer->addAnimation(std::move(made), anim.keyPath());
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

// With the show/hide option both views stay in the tree and only their hidden flags change;
// otherwise toView takes fromView's place. When a view is null, or fromView has no superview to
// swap in, nothing is changed, yet the completion still runs.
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
      // toView goes in first: fromView marks its place among the siblings and must still be a
      // child for that.
      parent->insertSubviewAbove(toView, fromView);
      fromView->removeFromSuperview();
    }
  };
  if (runWithoutWorld(swap, completion)) return;
  AnimationRecord record;
  record.kind = AnimationRecord::Kind::Transition;
  record.duration = duration;
  record.options = options;
  // run() adds the layer animation after the swap, when toView is the view in place.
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

// Without a World the changes apply at once, so animations count as off.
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

// One begin and commit pair. It fires once, when it is committed and nothing counted under it is
// pending; both are tested because its animations may end before the commit as well as after it.
struct Transaction {
  int pending = 0;
  bool committed = false;
  bool fired = false;
  std::function<void()> completion;
  void maybeFire() {
    if (!committed || pending > 0 || fired) return;
    // Set before the completion is called, so coming back here during that call does nothing.
    fired = true;
    auto c = std::move(completion);
    completion = nullptr;
    if (c) c();
  }
};

// A service of the World, so the nesting of open transactions belongs to one World and goes with
// it.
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
  // Goes to the innermost open transaction; a second call replaces the first one's completion.
  t->open.back()->completion = std::move(completion);
}

void AnimationTransaction::commit() {
  auto* t = transactions();
  if (!t || t->open.empty()) return;
  auto tx = t->open.back();
  t->open.pop_back();
  tx->committed = true;
  // With nothing pending, the completion still waits for the main loop and does not run inside
  // commit(). Otherwise the last closure from track() to be called fires it.
  if (tx->pending == 0) {
    World::current().mainLoop().post([tx] { tx->maybeFire(); });
  }
}

// Counts a new animation in all the open transactions, so an outer one also waits for what starts
// inside an inner one. The closure returned takes the count back. Copies of it share `ended`, so a
// second call does not count down twice. With no transaction open it is null, which run() tests
// for.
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


// --- what the layer animations show ---

namespace {

// The product and the sum are worked out in double, as t is one, and narrowed once at the end: 10
// to 20 at 0.25 gives 12.5.
template <class T>
T mixValue(T a, T b, double t) {
  return static_cast<T>(a + (b - a) * t);
}

Point mixPoint(Point a, Point b, double t) { return {mixValue(a.x, b.x, t), mixValue(a.y, b.y, t)}; }
Size mixSize(Size a, Size b, double t) { return {mixValue(a.width, b.width, t), mixValue(a.height, b.height, t)}; }

// The value `t` of the way from `a` to `b` (nothing when they are not of one kind).
AnimationValue mixValues(const AnimationValue& a, const AnimationValue& b, double t) {
  // Past this test the kinds are the same, so the std::get calls below cannot throw. The empty
  // result is what applyAnimation takes as nothing to show.
  if (a.index() != b.index()) return {};
  if (auto x = std::get_if<double>(&a)) return mixValue(*x, std::get<double>(b), t);
  if (auto x = std::get_if<Point>(&a)) return mixPoint(*x, std::get<Point>(b), t);
  if (auto x = std::get_if<Size>(&a)) return mixSize(*x, std::get<Size>(b), t);
  if (auto x = std::get_if<Rect>(&a)) {
    const Rect& y = std::get<Rect>(b);
    return Rect{mixPoint(x->origin, y.origin, t), mixSize(x->size, y.size, t)};
  }
  // Alpha is mixed as a channel of its own; the colour channels are not weighted by it.
  if (auto x = std::get_if<Color>(&a)) {
    const Color& y = std::get<Color>(b);
    return Color::rgb(mixValue(x->red(), y.red(), t), mixValue(x->green(), y.green(), t),
                      mixValue(x->blue(), y.blue(), t), mixValue(x->alpha(), y.alpha(), t));
  }
  // The six entries are mixed one by one, not as an angle and scales; an animation of
  // transform.rotation mixes the angle itself.
  if (auto x = std::get_if<AffineTransform>(&a)) {
    const AffineTransform& y = std::get<AffineTransform>(b);
    return AffineTransform{mixValue(x->a, y.a, t),   mixValue(x->b, y.b, t),   mixValue(x->c, y.c, t),
                           mixValue(x->d, y.d, t),   mixValue(x->tx, y.tx, t), mixValue(x->ty, y.ty, t)};
  }
  return {};
}

// `a` and `times` times `b` added (a transform: `b` applied `times` times after `a`, for whole
// times); nothing when they are not of one kind.
AnimationValue addValues(const AnimationValue& a, const AnimationValue& b, double times = 1) {
  // The point (1, 2) with (10, 0) added 3 times gives (31, 2).
  if (a.index() != b.index()) return {};
  if (auto x = std::get_if<double>(&a)) return *x + std::get<double>(b) * times;
  const auto k = static_cast<CGFloat>(times);
  if (auto x = std::get_if<Point>(&a)) {
    const Point& y = std::get<Point>(b);
    return Point{x->x + y.x * k, x->y + y.y * k};
  }
  if (auto x = std::get_if<Size>(&a)) {
    const Size& y = std::get<Size>(b);
    return Size{x->width + y.width * k, x->height + y.height * k};
  }
  if (auto x = std::get_if<Rect>(&a)) {
    const Rect& y = std::get<Rect>(b);
    return Rect{x->origin.x + y.origin.x * k, x->origin.y + y.origin.y * k, x->size.width + y.size.width * k,
                x->size.height + y.size.height * k};
  }
  if (auto x = std::get_if<Color>(&a)) {
    const Color& y = std::get<Color>(b);
    const auto f = static_cast<float>(times);
    return Color::rgb(x->red() + y.red() * f, x->green() + y.green() * f, x->blue() + y.blue() * f,
                      x->alpha() + y.alpha() * f);
  }
  if (auto x = std::get_if<AffineTransform>(&a)) {
    AffineTransform out = *x;
    // Rounded to whole times, and none for zero or less. The limit of 64 bounds the work however
    // many passes a cumulative animation has run.
    for (long i = 0; i < std::lround(times) && i < 64; ++i) out = out.concat(std::get<AffineTransform>(b));
    return out;
  }
  return {};
}

// `a` less `b`, for what adds (not transforms).
AnimationValue subtractValues(const AnimationValue& a, const AnimationValue& b) {
  // addValues with -1 would append nothing to a transform and return `a` as if it were the
  // difference, so the answer is empty instead.
  if (std::holds_alternative<AffineTransform>(a)) return {};
  return addValues(a, b, -1);
}


// A transform taken apart as a scale, then a rotation, then a move (a shear is not kept).
struct TransformParts {
  // The defaults make up the identity transform.
  double scaleX = 1, scaleY = 1, rotation = 0, tx = 0, ty = 0;
};

// (a, b) is where the x axis goes: its length is scaleX and its angle the rotation. The
// determinant over scaleX gives scaleY with its sign, so a mirror image has a negative one. For a
// 0, b 2, c -3, d 0 that is scaleX 2, a quarter turn and scaleY 6 / 2 = 3.
TransformParts partsOf(const AffineTransform& t) {
  TransformParts p;
  p.scaleX = std::hypot(double(t.a), double(t.b));
  p.rotation = p.scaleX > 0 ? std::atan2(double(t.b), double(t.a)) : 0;
  // With scaleX 0 there is nothing to divide by, so scaleY is the plain length of (c, d).
  p.scaleY = p.scaleX > 0 ? (double(t.a) * t.d - double(t.b) * t.c) / p.scaleX : std::hypot(double(t.c), double(t.d));
  p.tx = t.tx;
  p.ty = t.ty;
  return p;
}

// Undoes partsOf for a transform without shear. The parts themselves may differ on a second
// reading: a scaleX of -1 comes back as 1 with half a turn and the sign of scaleY flipped.
AffineTransform transformOf(const TransformParts& p) {
  const double c = std::cos(p.rotation), s = std::sin(p.rotation);
  return {static_cast<CGFloat>(p.scaleX * c), static_cast<CGFloat>(p.scaleX * s), static_cast<CGFloat>(-p.scaleY * s),
          static_cast<CGFloat>(p.scaleY * c), static_cast<CGFloat>(p.tx),         static_cast<CGFloat>(p.ty)};
}

// The look's value of the part, as an animation of it holds its values.
AnimationValue lookValue(const LayerLook& look, LookPart part) {
  const TransformParts t = partsOf(look.transform);
  switch (part) {
    case LookPart::Position: return look.position;
    case LookPart::PositionX: return double(look.position.x);
    case LookPart::PositionY: return double(look.position.y);
    case LookPart::Bounds: return look.bounds;
    case LookPart::BoundsOrigin: return look.bounds.origin;
    case LookPart::BoundsSize: return look.bounds.size;
    case LookPart::BoundsWidth: return double(look.bounds.size.width);
    case LookPart::BoundsHeight: return double(look.bounds.size.height);
    case LookPart::AnchorPoint: return look.anchorPoint;
    case LookPart::Transform: return look.transform;
    case LookPart::Rotation: return t.rotation;
    // A single number stands for both axes: reading takes scaleX, while setLookValue writes the
    // two.
    case LookPart::Scale:
    case LookPart::ScaleX: return t.scaleX;
    case LookPart::ScaleY: return t.scaleY;
    case LookPart::TranslationX: return t.tx;
    case LookPart::TranslationY: return t.ty;
    case LookPart::Opacity: return double(look.opacity);
    case LookPart::BackgroundColor:
      // No background is read as clear, so an animation that lacks one end still has a colour to
      // mix with.
      if (look.backgroundColor) return *look.backgroundColor;
      return Color::clearColor();
    case LookPart::None: break;
  }
  return {};
}

// Puts the value into the look's part; a value of another kind changes nothing.
void setLookValue(LayerLook& look, LookPart part, const AnimationValue& value) {
  const auto* number = std::get_if<double>(&value);
  const auto* point = std::get_if<Point>(&value);
  const auto* size = std::get_if<Size>(&value);
  // Takes the transform apart, changes one part and puts it together again, so a new rotation
  // keeps the scales and the move.
  const auto inTransform = [&](auto change) {
    if (!number) return;
    TransformParts t = partsOf(look.transform);
    change(t, *number);
    look.transform = transformOf(t);
  };
  switch (part) {
    case LookPart::Position:
      if (point) look.position = *point;
      break;
    case LookPart::PositionX:
      if (number) look.position.x = static_cast<CGFloat>(*number);
      break;
    case LookPart::PositionY:
      if (number) look.position.y = static_cast<CGFloat>(*number);
      break;
    case LookPart::Bounds:
      if (auto r = std::get_if<Rect>(&value)) look.bounds = *r;
      break;
    case LookPart::BoundsOrigin:
      if (point) look.bounds.origin = *point;
      break;
    case LookPart::BoundsSize:
      if (size) look.bounds.size = *size;
      break;
    case LookPart::BoundsWidth:
      if (number) look.bounds.size.width = static_cast<CGFloat>(*number);
      break;
    case LookPart::BoundsHeight:
      if (number) look.bounds.size.height = static_cast<CGFloat>(*number);
      break;
    case LookPart::AnchorPoint:
      if (point) look.anchorPoint = *point;
      break;
    case LookPart::Transform:
      if (auto t = std::get_if<AffineTransform>(&value)) look.transform = *t;
      break;
    case LookPart::Rotation: inTransform([](TransformParts& t, double v) { t.rotation = v; }); break;
    case LookPart::Scale:
      inTransform([](TransformParts& t, double v) { t.scaleX = t.scaleY = v; });
      break;
    case LookPart::ScaleX: inTransform([](TransformParts& t, double v) { t.scaleX = v; }); break;
    case LookPart::ScaleY: inTransform([](TransformParts& t, double v) { t.scaleY = v; }); break;
    case LookPart::TranslationX: inTransform([](TransformParts& t, double v) { t.tx = v; }); break;
    case LookPart::TranslationY: inTransform([](TransformParts& t, double v) { t.ty = v; }); break;
    case LookPart::Opacity:
      // Additive and cumulative values can leave the range: 0.8 with 0.5 added shows as 1.
      if (number) look.opacity = static_cast<float>(std::clamp(*number, 0.0, 1.0));
      break;
    case LookPart::BackgroundColor:
      if (auto c = std::get_if<Color>(&value)) look.backgroundColor = *c;
      break;
    case LookPart::None: break;
  }
}

bool drawnKind(const LayerAnimation& animation) {
  return animation.kind != LayerAnimation::Kind::Transition && animation.kind != LayerAnimation::Kind::Group;
}

// Whether the picture shows the animation: a kind drawn mid-way, of a part of the look.
bool drawnAnimation(const LayerAnimation& animation) {
  return drawnKind(animation) && animation.part() != LookPart::None;
}

// Where an animation stands `elapsed` seconds after it was added: how far (0..1, eased by its
// timing curve) along the pass it is in, and how many whole passes it ran before it (which a
// cumulative animation adds up); nothing once it has ended and its model value shows.
struct AnimationStand {
  double t = 0;
  double passes = 0;
};

std::optional<AnimationStand> animationStand(const LayerAnimation& animation, double elapsed) {
  // During the delay this is negative and neither branch below is taken: t stays 0 and the look
  // already shows the animation's first value.
  elapsed -= animation.beginTime;
  AnimationStand stand;
  const double duration = animation.effectiveDuration();
  if (!animation.isEndless() && elapsed >= animation.totalDuration()) {
    // Ended: kept at its end only when it stays on the layer filling forwards.
    const bool holds = !animation.removedOnCompletion &&
                       (animation.fillMode == FillMode::Forwards || animation.fillMode == FillMode::Both);
    if (!holds) return std::nullopt;
    // Without autoreverse, 2.5 passes stand at 2 whole ones and t 0.5. Exactly 3 give 2 and t 1,
    // the end of the third pass and not the start of a fourth; that is why ceil less one is used
    // and not floor.
    const double passes = animation.totalDuration() / duration;
    stand.passes = std::max(0.0, std::ceil(passes) - 1);
    stand.t = animation.autoreverses ? 0 : passes - stand.passes;
  } else if (elapsed > 0) {
    // A duration of 2 at 5 seconds gives 2.5 cycles: 2 whole passes and t 0.5.
    const double cycles = elapsed / duration;
    stand.passes = std::floor(cycles);
    stand.t = cycles - stand.passes;
    // Odd passes run backwards: at 1.25 cycles, t 0.25 becomes 0.75.
    if (animation.autoreverses && static_cast<long long>(stand.passes) % 2 == 1) stand.t = 1 - stand.t;
  }
  double& t = stand.t;
  // Eased after the reversal, so the way back retraces the values of the way out. At t 0.5 EaseIn
  // gives 0.25 and EaseOut 0.75; EaseInEaseOut takes 0.25 to about 0.156. The curves leave 0 and 1
  // where they are.
  switch (animation.timing) {
    case TimingFunction::Linear:
    case TimingFunction::Default: break;
    case TimingFunction::EaseIn: t = t * t; break;
    case TimingFunction::EaseOut: t = 1 - (1 - t) * (1 - t); break;
    case TimingFunction::EaseInEaseOut: t = t * t * (3 - 2 * t); break;
  }
  // A spring is shown as a further ease-out on top of its curve, which reaches 1 without passing
  // it: a linear 0.5 becomes 0.75.
  if (animation.kind == LayerAnimation::Kind::Spring) t = 1 - (1 - t) * (1 - t);
  // The way out and the way back make one pass for a cumulative animation, so 5 passes count as 2.
  if (animation.autoreverses) stand.passes = std::floor(stand.passes / 2);
  return stand;
}

// The value a keyframe animation has at `t` of its pass: between the two key values about it.
AnimationValue keyframeValue(const LayerAnimation& animation, double t) {
  const auto& values = animation.values;
  const size_t n = values.size();
  // Also keeps n - 1 below from being zero. The list must not be empty, which applyAnimation
  // checks before the call.
  if (n == 1) return values.front();
  // Key times count only when there is one per value; otherwise the values are spread evenly, five
  // of them at 0, 0.25, 0.5, 0.75 and 1.
  const auto timeOf = [&](size_t i) {
    return animation.keyTimes.size() == n ? animation.keyTimes[i] : static_cast<double>(i) / static_cast<double>(n - 1);
  };
  if (t <= timeOf(0)) return values.front();
  // Takes the first span whose end is not before t. With times 0, 0.2 and 1, a t of 0.6 falls in
  // the second, at (0.6 - 0.2) / 0.8 = 0.5 of the way.
  for (size_t i = 1; i < n; ++i) {
    const double end = timeOf(i);
    if (t > end) continue;
    const double begin = timeOf(i - 1);
    return mixValues(values[i - 1], values[i], end > begin ? (t - begin) / (end - begin) : 1);
  }
  return values.back();
}

// Applies one animation, `elapsed` seconds after it was added, to the look.
void applyAnimation(const LayerAnimation& animation, double elapsed, LayerLook& look) {
  if (!drawnKind(animation)) return;
  const LookPart part = animation.part();
  if (part == LookPart::None) return;
  const auto stand = animationStand(animation, elapsed);
  if (!stand) return;
  // Read from the look as the animations applied before this one left it, so several on one part
  // build on each other and their order matters.
  const AnimationValue model = lookValue(look, part);
  AnimationValue value, from, to;
  if (!animation.values.empty()) {
    from = animation.values.front();
    to = animation.values.back();
    value = keyframeValue(animation, stand->t);
  } else {
    // From and to as given; one missing is the model's value, or the other less or plus `by`.
    const bool hasFrom = !std::holds_alternative<std::monostate>(animation.fromValue);
    const bool hasTo = !std::holds_alternative<std::monostate>(animation.toValue);
    const bool hasBy = !std::holds_alternative<std::monostate>(animation.byValue);
    // With a model value of 5: to 50 and by 10 run from 40 to 50, by 10 alone from 5 to 15, and
    // from 20 alone from 20 back to 5.
    from = hasFrom                ? animation.fromValue
           : hasTo && hasBy ? subtractValues(animation.toValue, animation.byValue)
                            : model;
    to = hasTo ? animation.toValue : hasBy ? addValues(from, animation.byValue) : model;
    value = mixValues(from, to, stand->t);
  }
  if (std::holds_alternative<std::monostate>(value)) return;
  // Each whole pass of a cumulative animation starts where the last one ended.
  if (animation.cumulative && stand->passes > 0) {
    // From 0 to 10, halfway through the third pass: 5 + 2 * 10 = 25. A transform has no difference
    // here, so its passes do not add up.
    const AnimationValue step = subtractValues(to, from);
    if (!std::holds_alternative<std::monostate>(step)) value = addValues(value, step, stand->passes);
  }
  if (animation.additive) {
    // The animation's values are offsets from the model: a model of 100 and a value of 5 show 105.
    // If the kinds differ, the value is used as it stands.
    const AnimationValue sum = addValues(model, value);
    if (!std::holds_alternative<std::monostate>(sum)) value = sum;
  }
  setLookValue(look, part, value);
}

}  // namespace

// Whole paths are compared, so one not in the table, such as bounds.origin.x, gives None and its
// animation is not drawn.
LookPart lookPartOf(std::string_view path) {
  static constexpr std::pair<std::string_view, LookPart> kParts[] = {
      {"position", LookPart::Position},
      {"position.x", LookPart::PositionX},
      {"position.y", LookPart::PositionY},
      {"bounds", LookPart::Bounds},
      {"bounds.origin", LookPart::BoundsOrigin},
      {"bounds.size", LookPart::BoundsSize},
      {"bounds.size.width", LookPart::BoundsWidth},
      {"bounds.size.height", LookPart::BoundsHeight},
      {"anchorPoint", LookPart::AnchorPoint},
      {"transform", LookPart::Transform},
      {"transform.rotation", LookPart::Rotation},
      {"transform.rotation.z", LookPart::Rotation},
      {"transform.scale", LookPart::Scale},
      {"transform.scale.x", LookPart::ScaleX},
      {"transform.scale.y", LookPart::ScaleY},
      {"transform.translation.x", LookPart::TranslationX},
      {"transform.translation.y", LookPart::TranslationY},
      {"opacity", LookPart::Opacity},
      {"backgroundColor", LookPart::BackgroundColor},
  };
  for (const auto& [name, part] : kParts) {
    if (name == path) return part;
  }
  return LookPart::None;
}

// part_ is worked out from the member, as the argument has been moved from by then; keyPath_ must
// therefore stay declared before part_.
LayerAnimation::LayerAnimation(std::string keyPath) : keyPath_(std::move(keyPath)), part_(lookPartOf(keyPath_)) {}

// Each animation is timed from the moment it was added itself, so those of one layer can stand at
// different points. They change the look one after another, in the order the layer gives them.
void applyLayerAnimations(const Layer& layer, MonotonicTime now, LayerLook& look) {
  layer.forEachAnimation([&](const LayerAnimation& animation, MonotonicTime addedAt) {
    applyAnimation(animation, (now - addedAt).inSeconds(), look);
  });
}

bool hasDrawnAnimation(const Layer& layer) {
  if (!layer.hasAnimations()) return false;
  bool drawn = false;
  layer.forEachAnimation(
      [&](const LayerAnimation& animation, MonotonicTime) { drawn = drawn || drawnAnimation(animation); });
  return drawn;
}

// How long a frame can wait before the look changes by itself: zero while an animation runs, the
// time until the start while one is in its delay, and nothing when none will change it.
std::optional<Duration> layerAnimatedLookWait(const Layer& layer, MonotonicTime now, MonotonicTime drawnAt) {
  std::optional<Duration> wait;
  if (!layer.hasAnimations()) return wait;
  layer.forEachAnimation([&](const LayerAnimation& animation, MonotonicTime addedAt) {
    if (!drawnAnimation(animation)) return;
    const MonotonicTime begins = addedAt + Duration::seconds(animation.beginTime);
    const MonotonicTime ends = begins + Duration::seconds(animation.totalDuration());
    std::optional<Duration> next;
    if (now < begins) {
      // The last test asks for one more frame: an animation that ended at 1.0 with the last frame
      // drawn at 0.99 still shows unfinished. Once a frame is drawn at 1.0 or later, it asks for
      // none.
      next = begins - now;
    } else if (animation.isEndless() || now < ends || ends > drawnAt) {
      // Running, or ended after the last frame: that frame does not show its end yet.
      next = Duration();
    }
    wait = earlierWait(wait, next);
  });
  return wait;
}

}  // namespace melvo::platform
