/*
 * Drives view and layer animations on a clock that moves only when a test advances it, and checks
 * when they end and with what result. A view's new values hold as soon as the block has run; only
 * the completion waits for the time to pass. A block animation leaves traces in two places, a
 * record in the recorder and entries on the layers of the views it changed, and the tests compare
 * both. Endings caused by a removal or a replacement are delivered through the world's queue, so
 * tests let it run idle before they read the results.
 */
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <optional>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

class AnimationTest : public UiTest {
 protected:
  // Looked up on every call instead of being kept in the fixture, so it is whichever recorder is
  // current at that moment.
  AnimationRecorder& recorder() { return AnimationRecorder::current(); }
  // Completion results, in order.
  std::vector<bool> results;
  // Completions made here share one vector, so its length tells how many have run. A test that
  // loops over cases has to clear it between them.
  AnimationCompletion record() {
    return [this](bool finished) { results.push_back(finished); };
  }
};

TEST_F(AnimationTest, FinalValuesApplyAtOnceAndCompletionRunsAtDelayPlusDuration) {
  auto v = View::create({0, 0, 10, 10});
  View::animate(0.3, 0.2, kAnimationCurveEaseOut, [&] {
    v->setAlpha(0);
    v->setFrame({5, 5, 20, 20});
  }, record());
  EXPECT_EQ(v->alpha(), 0);
  EXPECT_EQ(v->frame(), (Rect{5, 5, 20, 20}));
  world().runUntilIdle();
  // The end is due at 0.2 + 0.3 = 0.5. At 0.49 nothing may have been reported; the last 0.01
  // brings it.
  world().advance(0.49);
  EXPECT_TRUE(results.empty());
  world().advance(0.01);
  EXPECT_EQ(results, std::vector<bool>{true});

  const AnimationRecord* r = recorder().last();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, AnimationRecord::Kind::Basic);
  EXPECT_DOUBLE_EQ(r->duration, 0.3);
  EXPECT_DOUBLE_EQ(r->delay, 0.2);
  EXPECT_EQ(r->curve, TimingFunction::EaseOut);
  EXPECT_EQ(r->finished, std::optional<bool>(true));
  // Setting the alpha gives "opacity"; setting the frame gives two paths, "position" and then
  // "bounds". They are listed in the order the block made the changes.
  EXPECT_EQ(r->keyPathsFor(*v), (std::vector<std::string>{"opacity", "position", "bounds"}));
  EXPECT_FALSE(v->layer().hasAnimations()) << "layer animations end with the block";
}

TEST_F(AnimationTest, CutShortAnimationsReportNotFinished) {
  struct Case {
    const char* what;
    std::function<void(const ViewPtr& v, const std::shared_ptr<Window>& w)> interrupt;
  };
  // Each case cuts a one-second animation at its middle. The replacing animation has no completion
  // of its own, so any result seen belongs to the one it replaced.
  std::vector<Case> cases = {
      {"layer animations removed", [](const ViewPtr& v, auto&) { v->layer().removeAllAnimations(); }},
      {"one key removed", [](const ViewPtr& v, auto&) { v->layer().removeAnimation("opacity"); }},
      {"view leaves its window", [](const ViewPtr& v, auto&) { v->removeFromSuperview(); }},
      {"replaced by a new animation of the property",
       [](const ViewPtr& v, auto&) { View::animate(1.0, [&] { v->setAlpha(1); }); }},
  };
  for (auto& c : cases) {
    results.clear();
    auto window = Window::create({0, 0, 100, 100});
    auto v = View::create({0, 0, 10, 10});
    // The view needs a window for the case in which it leaves one.
    window->addSubview(v);
    View::animate(1.0, [&] { v->setAlpha(0.5f); }, record());
    world().advance(0.5);
    c.interrupt(v, window);
    // No time is advanced here, so a result can only come from the interruption itself, not from
    // the clock reaching the end.
    world().runUntilIdle();
    EXPECT_EQ(results, std::vector<bool>{false}) << c.what << ": reported at once";
    // Goes well past the end first planned at 1.0, where an end still scheduled would add a second
    // result.
    world().advance(2);
    EXPECT_EQ(results, std::vector<bool>{false}) << c.what << ": and only once";
  }
}

TEST_F(AnimationTest, RemovingAnUnrelatedKeyDoesNotCancel) {
  auto v = View::create({0, 0, 10, 10});
  View::animate(1.0, [&] { v->setAlpha(0.5f); }, record());
  // The block changed only the alpha, which runs under "opacity". Nothing runs under "position",
  // so the animation goes on to its full second and reports true.
  v->layer().removeAnimation("position");
  world().advance(1.0);
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(AnimationTest, NoAnimatableChangeStillCompletesOnTime) {
  // An empty block puts nothing on a layer, so the completion depends on the duration alone: not
  // yet at 0.2, run at 0.25.
  View::animate(0.25, [] {}, record());
  world().advance(0.2);
  EXPECT_TRUE(results.empty());
  world().advance(0.05);
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(AnimationTest, SpringKeyframeAndTransitionAreRecorded) {
  auto v = View::create({0, 0, 10, 10});
  // In order: duration 0.5, delay 0.1, damping 0.8, initial velocity 2.0. The three animations
  // here work under different keys of the same view, so none replaces another and all can finish.
  View::animate(0.5, 0.1, 0.8, 2.0, kAnimationCurveLinear, [&] { v->setCenter({50, 50}); }, record());
  View::animateKeyframes(1.0, 0, 0, [&] {
    // Keyframe times are fractions of the whole animation, not seconds. The second one starts at
    // 0.5 and takes the other half.
    View::addKeyframe(0, 0.5, [&] { v->setAlpha(0.2f); });
    View::addKeyframe(0.5, 0.5, [&] { v->setAlpha(0.9f); });
  }, record());
  View::transition(v, 0.3, kAnimationTransitionCrossDissolve, [&] { v->setBackgroundColor(Color::redColor()); },
                   record());

  const auto& records = recorder().records();
  // Three records, not five: keyframes are kept inside the record of their animation and get none
  // of their own.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, AnimationRecord::Kind::Spring);
  EXPECT_DOUBLE_EQ(records[0].damping, 0.8);
  EXPECT_DOUBLE_EQ(records[0].initialVelocity, 2.0);
  EXPECT_EQ(records[0].curve, TimingFunction::Linear);
  EXPECT_EQ(records[1].kind, AnimationRecord::Kind::Keyframes);
  ASSERT_EQ(records[1].keyframes.size(), 2u);
  EXPECT_DOUBLE_EQ(records[1].keyframes[1].relativeStartTime, 0.5);
  EXPECT_EQ(v->alpha(), 0.9f) << "the last keyframe's value is final";
  EXPECT_EQ(records[2].kind, AnimationRecord::Kind::Transition);
  EXPECT_EQ(v->backgroundColor(), Color::redColor());
  // A transition sits on the layer under the fixed key "transition", and a cross dissolve is
  // stored there as type "fade".
  EXPECT_EQ(v->layer().animationForKey("transition")->transitionType, "fade");
  EXPECT_EQ(recorder().recordsFor(*v).size(), 3u);
  EXPECT_EQ(recorder().pendingCount(), 3u);
  // The ends fall at 0.3 for the transition, 0.1 + 0.5 = 0.6 for the spring and 1.0 for the
  // keyframes, so one second covers all three.
  world().advance(1.0);
  EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(recorder().pendingCount(), 0u);
}

// Animations started inside another's changes grow the list of records while the outer one
// runs: the outer transition still lands on its own view, with its own type and options, and
// each animation keeps its own record.
TEST_F(AnimationTest, AnimationsStartedInsideATransitionLeaveItWhole) {
  auto v = View::create({0, 0, 10, 10});
  std::vector<std::shared_ptr<View>> inner;
  // Forty inner animations are meant to make the list of records grow while the transition's block
  // is still running, so that a reference into the old storage would not survive.
  for (int i = 0; i < 40; ++i) inner.push_back(View::create({0, 0, 5, 5}));
  View::transition(v, 0.3, kAnimationTransitionCrossDissolve | kAnimationAllowAnimatedContent, [&] {
    for (auto& view : inner) View::animate(0.1, [view] { view->setAlpha(0.5f); });
  }, record());

  // The transition is recorded before its block runs, which puts it at index 0 and inner animation
  // i at i + 1, 41 records in all.
  const auto& records = recorder().records();
  ASSERT_EQ(records.size(), inner.size() + 1);
  EXPECT_EQ(records[0].kind, AnimationRecord::Kind::Transition);
  EXPECT_TRUE(records[0].involves(*v));
  ASSERT_NE(v->layer().animationForKey("transition"), nullptr);
  EXPECT_EQ(v->layer().animationForKey("transition")->transitionType, "fade");
  for (std::size_t i = 0; i < inner.size(); ++i) {
    EXPECT_EQ(records[i + 1].keyPathsFor(*inner[i]), std::vector<std::string>{"opacity"}) << i;
    EXPECT_FALSE(records[0].involves(*inner[i])) << i;
  }
  // The inner animations take 0.1 each, so the transition's 0.3 outlasts them and nothing is left
  // pending.
  world().advance(0.3);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(recorder().pendingCount(), 0u);
}

TEST_F(AnimationTest, TransitionFromViewToViewSwapsThemInTheSuperview) {
  auto parent = View::create();
  auto from = View::create(), to = View::create();
  parent->addSubview(from);
  // `to` has no superview before the call. The swap is checked before any time passes, so it
  // belongs to the start of the transition, not its end.
  View::transition(from, to, 0.3, kAnimationTransitionFlipFromLeft, record());
  ASSERT_EQ(parent->subviews().size(), 1u);
  EXPECT_EQ(parent->subviews()[0], to);
  world().advance(0.3);
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(AnimationTest, PerformWithoutAnimationAddsNoLayerAnimation) {
  auto v = View::create({0, 0, 10, 10});
  View::animate(1.0, [&] {
    // Only the inner block is exempt: the alpha takes its value with no layer animation, while the
    // setCenter that follows is animated again.
    View::performWithoutAnimation([&] { v->setAlpha(0.5f); });
    v->setCenter({1, 1});
  }, record());
  EXPECT_EQ(v->alpha(), 0.5f);
  EXPECT_EQ(v->layer().animationForKey("opacity"), nullptr);
  EXPECT_NE(v->layer().animationForKey("position"), nullptr);
  EXPECT_EQ(recorder().last()->keyPathsFor(*v), std::vector<std::string>{"position"});
}

TEST_F(AnimationTest, RepeatingAnimationsEndOnlyWhenRemoved) {
  auto v = View::create({0, 0, 10, 10});
  View::animate(0.5, 0, kAnimationRepeat | kAnimationAutoreverse, [&] { v->setAlpha(0.3f); }, record());
  // Time for 200 passes of half a second, and still no completion. Only the removal ends the
  // animation, and it counts as not finished.
  world().advance(100);
  EXPECT_TRUE(results.empty());
  v->layer().removeAllAnimations();
  world().runUntilIdle();
  EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(AnimationTest, CompletionMayReleaseTheViewAndStartAnotherAnimation) {
  auto v = View::create({0, 0, 10, 10});
  std::weak_ptr<View> weak = v;
  // The completion holds the view weakly, so the animation does not own it through this closure.
  // `v` is captured by reference, because the completion has to release the test's own pointer.
  View::animate(0.4, [&] { v->setAlpha(0); }, [&, weak](bool finished) {
    results.push_back(finished);
    if (auto view = weak.lock()) {
      view->setHidden(true);
      View::animate(0.4, [view] { view->setAlpha(1); }, record());
    }
    // The local `view` has gone out of scope by now, so this drops the last strong reference the
    // test holds. The view expires only if the animation just started does not keep it alive
    // either.
    v.reset();
  });
  world().advance(0.4);
  EXPECT_TRUE(weak.expired());
  world().advance(0.4);
  // The second animation's view is gone: it cannot finish.
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

// A completion that holds its own view (as a presentation's does) and never ran because the
// World went away first must not keep the view alive through the view's layer.
TEST_F(AnimationTest, AnUnfinishedAnimationDiesWithItsWorld) {
  // Run once with an end on the clock and once repeating without end.
  for (unsigned options : {0u, unsigned{kAnimationRepeat}}) {
    SCOPED_TRACE(options);
    auto v = View::create({0, 0, 10, 10});
    std::weak_ptr<View> weak = v;
    bool ran = false;
    // Both closures own the view. If its layer owned the completion in turn, view, layer and
    // completion would hold each other and never be freed.
    View::animate(5, 0, options, [v] { v->setAlpha(0.5f); }, [v, &ran](bool) { ran = true; });
    View::transition(v, 5, kAnimationTransitionCrossDissolve, nullptr, [v](bool) {});
    world().advance(1);
    // The test lets go first, so that only the animations can still hold the view when the world
    // is restarted. `ran` must stay false: the completion is dropped, not run as unfinished.
    v.reset();
    tw.restart();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(ran);
  }
}

TEST_F(AnimationTest, LayerAnimationsAreKeyedAndEndByThemselves) {
  auto layer = Layer::create();
  std::vector<std::pair<std::string, bool>> stops;
  LayerAnimation spin("transform.rotation.z");
  // One full turn in radians.
  spin.toValue = 6.283185307179586;
  spin.duration = 1;
  spin.cumulative = true;
  // A repeat count this large makes the animation endless, as isEndless confirms below.
  spin.repeatCount = std::numeric_limits<float>::max();
  spin.didStop = [&](bool f) { stops.push_back({"spin", f}); };
  layer->addAnimation(spin, "rotationAnimation");
  LayerAnimation pulse("opacity");
  pulse.duration = 0.5;
  // Two passes of 0.5 end at 1.0, so didStop comes once, after the last pass and not after each.
  pulse.repeatCount = 2;
  pulse.didStop = [&](bool f) { stops.push_back({"pulse", f}); };
  layer->addAnimation(pulse, "pulse");
  EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"rotationAnimation", "pulse"}));
  EXPECT_TRUE(layer->animationForKey("rotationAnimation")->isEndless());

  world().advance(1.0);
  EXPECT_EQ(stops, (std::vector<std::pair<std::string, bool>>{{"pulse", true}}));
  EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"rotationAnimation"});
  world().advance(1000);
  EXPECT_NE(layer->animationForKey("rotationAnimation"), nullptr);
  // A new animation under the same key replaces (and stops) the old one.
  layer->addAnimation(pulse, "rotationAnimation");
  world().runUntilIdle();
  // Only the last stop is looked at: the pulse added again has had no time to end, so the newest
  // entry is the replaced spin, stopped early.
  EXPECT_EQ(stops.back(), (std::pair<std::string, bool>{"spin", false}));
}

// A host runs for days: the recorder keeps the animations not ended and a window of the latest
// ended ones, not every animation ever run.
TEST_F(AnimationTest, TheRecordKeepsLiveAnimationsAndTheLatestEndedOnesOnly) {
  auto spinner = View::create({0, 0, 10, 10});
  View::animate(1.0, 0, kAnimationRepeat, [&] { spinner->setAlpha(0.5f); }, record());
  // The id is kept instead of the pointer, because records are dropped and the list changes as
  // further animations run.
  const uint64_t spinning = recorder().last()->id;
  auto v = View::create({0, 0, 10, 10});
  uint64_t lastId = 0;
  // Three times as many animations as the recorder keeps, each run to its end before the next, so
  // older ended records have to give way.
  for (size_t i = 0; i < AnimationRecorder::kKeptRecords * 3; ++i) {
    // The value alternates between 0 and 1, so every round really changes the alpha and has
    // something to animate.
    View::animate(0.1, 0, 0, [&] { v->setAlpha(i % 2 ? 1.0f : 0.0f); }, nullptr);
    lastId = recorder().last()->id;
    world().advance(0.1);
  }
  EXPECT_LE(recorder().records().size(), AnimationRecorder::kKeptRecords);
  ASSERT_NE(recorder().find(spinning), nullptr) << "a running animation stays recorded whatever its age";
  EXPECT_FALSE(recorder().find(spinning)->finished.has_value());
  ASSERT_NE(recorder().find(lastId), nullptr);
  EXPECT_EQ(recorder().find(lastId)->finished, std::optional<bool>(true));
  // The one record that does not involve `v` is the spinner's.
  EXPECT_EQ(recorder().recordsFor(*v).size() + 1, recorder().records().size());

  spinner->layer().removeAllAnimations();
  world().runUntilIdle();
  EXPECT_EQ(recorder().find(spinning)->finished, std::optional<bool>(false));
  EXPECT_EQ(results, std::vector<bool>{false});
}

// A block animates each property of each view once, however often it sets it: the record and
// the layer hold one animation per view and key path, in the order first set.
TEST_F(AnimationTest, ABlockAnimatesEachPropertyOfEachViewOnce) {
  struct Case {
    const char* what;
    std::function<void(View& a, View& b)> changes;
    std::vector<std::string> pathsOfA;
    std::vector<std::string> pathsOfB;
  };
  // Where the alpha is set, then the frame, then the alpha again, "opacity" stays first: the
  // second setting neither adds an entry nor moves the path behind "position" and "bounds".
  const Case cases[] = {
      {"the alpha set twice", [](View& a, View&) { a.setAlpha(0.2f); a.setAlpha(0.7f); }, {"opacity"}, {}},
      {"the alpha of two views", [](View& a, View& b) { a.setAlpha(0.2f); b.setAlpha(0.7f); }, {"opacity"},
       {"opacity"}},
      {"the alpha, the frame, the alpha again",
       [](View& a, View&) {
         a.setAlpha(0.2f);
         a.setFrame({1, 2, 30, 40});
         a.setAlpha(0.9f);
       },
       {"opacity", "position", "bounds"},
       {}},
      {"the frame of one view, the alpha of both",
       [](View& a, View& b) {
         a.setFrame({1, 2, 30, 40});
         b.setAlpha(0.3f);
         a.setAlpha(0.4f);
       },
       {"position", "bounds", "opacity"},
       {"opacity"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = View::create({0, 0, 10, 10});
    auto b = View::create({0, 0, 10, 10});
    View::animate(0.3, [&] { c.changes(*a, *b); });
    const AnimationRecord* r = recorder().last();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->keyPathsFor(*a), c.pathsOfA);
    EXPECT_EQ(r->keyPathsFor(*b), c.pathsOfB);
    // The layer's keys must match the record in content and in order.
    EXPECT_EQ(a->layer().animationKeys(), c.pathsOfA);
    EXPECT_EQ(b->layer().animationKeys(), c.pathsOfB);
    world().advance(0.3);
    EXPECT_FALSE(a->layer().hasAnimations());
    EXPECT_FALSE(b->layer().hasAnimations());
  }
}

// An animation put under a key another one still runs under ends at its own end: the end of the
// one it replaced, coming first, leaves it running.
TEST_F(AnimationTest, AnAnimationReplacedUnderItsKeyLeavesTheNewOneItsWholeLength) {
  struct Case {
    const char* what;
    double firstDuration;
    double replacedAfter;
    double secondDuration;
  };
  const Case cases[] = {
      {"replaced halfway", 1.0, 0.5, 1.0},
      {"replaced at once", 1.0, 0.0, 2.0},
      {"replaced by a shorter one that still ends later", 1.0, 0.9, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = Layer::create();
    std::vector<std::pair<std::string, bool>> stops;
    LayerAnimation first("opacity");
    first.duration = c.firstDuration;
    first.didStop = [&](bool f) { stops.push_back({"first", f}); };
    layer->addAnimation(first, "fade");
    world().advance(c.replacedAfter);
    // Copies every setting of the first animation; only the duration and the stop handler are
    // changed.
    LayerAnimation second = first;
    second.duration = c.secondDuration;
    second.didStop = [&](bool f) { stops.push_back({"second", f}); };
    layer->addAnimation(second, "fade");
    // Kept so that the check further on can tell this very animation is still there, not just some
    // animation under the key.
    const auto added = layer->animationForKey("fade");
    // Past the first one's end, short of the second one's.
    const double secondEnds = c.replacedAfter + c.secondDuration;
    // Stops midway between the two ends, less the time already passed. Replaced halfway: ends at
    // 1.0 and 1.5, midpoint 1.25, so 0.75 more. For the shorter one: ends at 1.0 and 1.1, midpoint
    // 1.05, so 0.15 more.
    world().advance((c.firstDuration + secondEnds) / 2 - c.replacedAfter);
    EXPECT_EQ(layer->animationForKey("fade"), added);
    EXPECT_EQ(stops, (std::vector<std::pair<std::string, bool>>{{"first", false}}));
    // More than is needed to reach the second end, so a stop reported twice would show as well.
    world().advance(secondEnds);
    EXPECT_EQ(layer->animationForKey("fade"), nullptr);
    EXPECT_EQ(stops, (std::vector<std::pair<std::string, bool>>{{"first", false}, {"second", true}}));
  }
}

}  // namespace
}  // namespace melvo::platform
