// Gestures and touch delivery: synthesised taps, long presses and pans at virtual times,
// the state machine, delegates, failure requirements and the responder chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"
#include "support/touch_input.h"

namespace melvo::platform {
namespace {

using States = std::vector<GestureRecognizerState>;

// A view that records the touches it gets.
class TouchView : public View {
 public:
  using View::View;
  // Callbacks in order of arrival. Tests check the last entry to tell a touch that ran its course
  // ("ended") from one a recogniser took over ("cancelled").
  std::vector<std::string> log;
  bool forward = false;
  void touchesBegan(const TouchSet& t, const Event* e) override {
    log.push_back("began");
    if (forward) View::touchesBegan(t, e);
  }
  void touchesMoved(const TouchSet& t, const Event* e) override {
    log.push_back("moved");
    if (forward) View::touchesMoved(t, e);
  }
  void touchesEnded(const TouchSet& t, const Event* e) override {
    log.push_back("ended");
    if (forward) View::touchesEnded(t, e);
  }
  void touchesCancelled(const TouchSet& t, const Event* e) override {
    log.push_back("cancelled");
    if (forward) View::touchesCancelled(t, e);
  }
};

// Fixture with one window and a touch-recording box in it. Only recognisers passed through
// attach() write to states and times; a test with a second recogniser counts that one's actions
// itself, so the two never mix.
class GestureTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = Window::create({0, 0, 375, 812});
    // The box covers x 50 to 250 and y 100 to 400 of the window, so the usual touch at (100, 200)
    // is (50, 100) inside it.
    box = std::make_shared<TouchView>(Rect{50, 100, 200, 300});
    window->addSubview(box);
  }
  double now() { return world().clock().monotonic(); }
  // Records the recogniser's state at each action, with the time.
  template <class T>
  std::shared_ptr<T> attach(std::shared_ptr<T> gr, const ViewPtr& view) {
    std::weak_ptr<T> weak = gr;
    gr->addTarget([this, weak](GestureRecognizer& r) {
      // Both vectors grow together, so times[i] is the moment of states[i]. The state has to be
      // read during the action, because the recogniser may already be reset once the touch call
      // returns.
      states.push_back(r.state());
      times.push_back(now());
    });
    addGestureRecognizer(view, gr);
    return gr;
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<TouchView> box;
  States states;
  std::vector<double> times;
};

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
  auto pan = attach(std::make_shared<PanGestureRecognizer>(), box);
  std::vector<Point> translations;
  Point lastVelocity;
  // Locals are captured by reference, so no action may arrive after the test body returns. That
  // also keeps the target from owning its own recogniser.
  pan->addTarget([&](GestureRecognizer&) {
    translations.push_back(pan->translation(box.get()));
    lastVelocity = pan->velocity(box.get());
  });
  // 100 points right and 50 down in 0.5 s, ten equal moves: 200 and 100 points per second.
  auto touch = test::pan(*window, {100, 200}, {200, 250}, 0.5, 10, false);
  // The last argument of test::pan leaves the finger down, so the gesture is still running here.
  EXPECT_EQ(pan->state(), GestureRecognizerState::Changed);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), GestureRecognizerState::Began);
  // It begins once the finger is 10 points away: the first move (10, 5) is 11.2 points.
  EXPECT_FLOAT_EQ(translations.front().x, 10);
  EXPECT_FLOAT_EQ(translations.front().y, 5);
  // Translation counts from the touch-down point, not from where the pan began: ten moves of (10,
  // 5) give (100, 50), with nothing lost to the starting threshold.
  EXPECT_FLOAT_EQ(translations.back().x, 100);
  EXPECT_FLOAT_EQ(translations.back().y, 50);
  EXPECT_NEAR(lastVelocity.x, 200, 1e-3);
  EXPECT_NEAR(lastVelocity.y, 100, 1e-3);
  EXPECT_EQ(box->log.front(), "began");
  EXPECT_EQ(box->log.back(), "cancelled");  // the pan took the touches from the view

  // Setting the translation moves its zero point to the finger's current place, (200, 250). The
  // next move to x = 210 therefore reads 10, not 110.
  pan->setTranslation({0, 0}, box.get());
  test::touchMove(touch, {210, 250});
  EXPECT_FLOAT_EQ(pan->translation(box.get()).x, 10);
  test::touchUp(touch);
  EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);  // reset for the next sequence
  EXPECT_EQ(test::fingersDown(), 0u);
}

TEST_F(GestureTest, PanTranslationIsInTheGivenViewsCoordinates) {
  auto pan = attach(std::make_shared<PanGestureRecognizer>(), box);
  auto scaled = View::create({0, 0, 100, 100});
  window->addSubview(scaled);
  scaled->setTransform(AffineTransform::scale(2, 2));
  test::pan(*window, {100, 200}, {160, 200}, 0.3, 3, false);
  // A null view means window coordinates, where the finger moved 60 points. The other view is
  // scaled by 2, so the same distance is 30 of its own units.
  EXPECT_FLOAT_EQ(pan->translation(nullptr).x, 60);
  EXPECT_FLOAT_EQ(pan->translation(scaled.get()).x, 30);
  // 60 points in 0.3 s is 200 points per second in the window, halved to 100 by the view's scale.
  EXPECT_NEAR(pan->velocity(scaled.get()).x, 100, 1e-3);
}

TEST_F(GestureTest, PanThatRestsBeforeLiftingEndsWithoutSpeed) {
  auto pan = attach(std::make_shared<PanGestureRecognizer>(), box);
  auto touch = test::pan(*window, {100, 200}, {200, 200}, 0.2, 5, false);
  // The finger was moving at 500 points per second (100 points in 0.2 s). Half a second without a
  // move has to wipe that out, or the lift would look like a fling.
  world().advance(0.5);
  test::touchUp(touch);
  EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
  EXPECT_FLOAT_EQ(pan->velocity(nullptr).x, 0);
}

TEST_F(GestureTest, ShortMovesAreNoPan) {
  attach(std::make_shared<PanGestureRecognizer>(), box);
  // The finger ends (5, 5) away, about 7.1 points, which is short of the 10 a pan needs. The view
  // thus keeps its touches to the end.
  test::pan(*window, {100, 200}, {105, 205}, 0.2, 4);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(box->log.back(), "ended");
}

TEST_F(GestureTest, LongPressBeginsAtHalfASecondOfVirtualTime) {
  auto press = attach(std::make_shared<LongPressGestureRecognizer>(), box);
  double start = now();
  auto touch = test::touchDown(*window, {100, 200});
  world().advance(0.49);
  EXPECT_TRUE(states.empty());
  // No touch event happens between the two advances, so only the passing of time can start the
  // press.
  world().advance(0.01);
  ASSERT_EQ(states, (States{GestureRecognizerState::Began}));
  EXPECT_DOUBLE_EQ(times[0] - start, 0.5);
  test::touchMove(touch, {130, 200});  // moving after it began changes it
  test::touchUp(touch);
  EXPECT_EQ(states, (States{GestureRecognizerState::Began, GestureRecognizerState::Changed,
                            GestureRecognizerState::Ended}));
  // The view's touches were cancelled when the press began, so the later move and lift are not
  // logged.
  EXPECT_EQ(box->log, (std::vector<std::string>{"began", "cancelled"}));
  (void)press;
}

TEST_F(GestureTest, LongPressFailsWhenLiftedEarlyOrMovedTooFar) {
  auto press = attach(std::make_shared<LongPressGestureRecognizer>(), box);
  test::longPress(*window, {100, 200}, std::chrono::milliseconds(300));
  // Runs the clock past the half-second mark, so a timer left over from the lifted press would
  // show up as an action.
  world().advance(1);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(box->log.back(), "ended");

  auto touch = test::touchDown(*window, {100, 200});
  test::touchMove(touch, {100, 215});
  // 15 points is more than the default allowance. Failure is visible in state() but sends no
  // action, which is why states stays empty even after another second with the finger down.
  EXPECT_EQ(press->state(), GestureRecognizerState::Failed);
  world().advance(1);
  test::touchUp(touch);
  EXPECT_TRUE(states.empty());

  press->minimumPressDuration = std::chrono::milliseconds(1500);
  test::longPress(*window, {100, 200}, std::chrono::milliseconds(1600));
  // The press begins at 1.5 s and the finger lifts at 1.6 s. It never moves, so there is no
  // Changed in between.
  EXPECT_EQ(states, (States{GestureRecognizerState::Began, GestureRecognizerState::Ended}));
}

TEST_F(GestureTest, TapCancelsTheViewsTouchesUnlessToldNotTo) {
  auto tap = attach(std::make_shared<TapGestureRecognizer>(), box);
  test::tap(*window, {100, 200});
  // A tap is reported once, as Ended, with no Began before it.
  EXPECT_EQ(states, (States{GestureRecognizerState::Ended}));
  EXPECT_EQ(box->log, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_FLOAT_EQ(tap->locationIn(box.get()).x, 50);
  box->log.clear();
  tap->cancelsTouchesInView = false;
  test::tap(*window, {100, 200});
  EXPECT_EQ(box->log, (std::vector<std::string>{"began", "ended"}));
  // A tap outside the view does not reach it.
  test::tap(*window, {10, 10});
  // One entry for each of the two taps inside the box; the setting changed above affects the
  // view's touches, not recognition.
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(GestureTest, DoubleTapAndSingleTapThatWaitsForItsFailure) {
  auto single = attach(std::make_shared<TapGestureRecognizer>(), box);
  auto twice = std::make_shared<TapGestureRecognizer>();
  twice->numberOfTapsRequired = 2;
  int doubles = 0;
  twice->addTarget([&](GestureRecognizer&) { ++doubles; });
  addGestureRecognizer(box, twice);
  // The single tap holds back its action until the double tap has failed. When the double tap
  // succeeds, the single one sends nothing.
  single->requireToFail(twice);

  test::tap(*window, {100, 200}, 2);
  EXPECT_EQ(doubles, 1);
  EXPECT_TRUE(states.empty());

  test::tap(*window, {100, 200}, 1);
  EXPECT_TRUE(states.empty());  // still waiting for the double tap to fail
  // Once the longest allowed gap between taps has passed, the double tap fails and releases the
  // waiting single tap.
  world().advance(TapGestureRecognizer::kMaximumTapInterval);
  EXPECT_EQ(states, (States{GestureRecognizerState::Ended}));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(single->state(), GestureRecognizerState::Possible);
  EXPECT_EQ(twice->state(), GestureRecognizerState::Possible);
}

// Delegate whose answers a test can change between gestures, and which notes the view of each
// touch it is asked about.
class Filter : public GestureRecognizerDelegate {
 public:
  bool begin = true;
  bool simultaneous = false;
  ViewPtr refuse;  // touches in this view are refused
  std::vector<View*> touched;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
    touched.push_back(touch.view().get());
    // Refuses touches in the given view or below it. With refuse null, every touch is accepted.
    return !(refuse && touch.view() && touch.view()->isDescendantOf(refuse.get()));
  }
  bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return simultaneous; }
};

TEST_F(GestureTest, DelegateSeesTheTouchedViewAndCanRefuse) {
  auto inner = View::create({10, 10, 50, 50});
  box->addSubview(inner);
  auto pan = attach(std::make_shared<PanGestureRecognizer>(), box);
  auto filter = std::make_shared<Filter>();
  pan->setDelegate(filter);
  filter->refuse = inner;
  test::pan(*window, {70, 120}, {70, 220}, 0.2);  // starts in the inner view
  EXPECT_TRUE(states.empty());
  // The inner view spans (60, 110) to (110, 160) in the window and the finger leaves it on the way
  // to y = 220. One entry shows the delegate is asked per touch, not per move.
  ASSERT_EQ(filter->touched.size(), 1u);
  EXPECT_EQ(filter->touched[0], inner.get());
  filter->refuse = nullptr;
  filter->begin = false;
  test::pan(*window, {70, 120}, {70, 220}, 0.2);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(box->log.back(), "ended");  // a refused recogniser leaves the touches alone
  filter->begin = true;
  test::pan(*window, {70, 120}, {70, 220}, 0.2);
  EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
}

TEST_F(GestureTest, RecognisersCompeteUnlessAllowedTogether) {
  auto outer = attach(std::make_shared<PanGestureRecognizer>(), window);
  auto inner = std::make_shared<LongPressGestureRecognizer>();
  int innerActions = 0;
  inner->addTarget([&](GestureRecognizer&) { ++innerActions; });
  addGestureRecognizer(box, inner);
  // The pan begins first and the long press, still possible, fails.
  test::pan(*window, {100, 200}, {100, 300}, 0.2);
  EXPECT_EQ(states.front(), GestureRecognizerState::Began);
  EXPECT_EQ(innerActions, 0);

  // Allowed together: a long press that began keeps going while the pan runs.
  auto filter = std::make_shared<Filter>();
  filter->simultaneous = true;
  // Only the long press has a delegate, so consent from one of the two recognisers is enough.
  inner->setDelegate(filter);
  // A wide allowance rules out the 60-point move as a reason for the press to stop.
  inner->allowableMovement = 1000;
  auto touch = test::touchDown(*window, {100, 200});
  world().advance(0.6);
  test::touchMove(touch, {100, 260});
  test::touchUp(touch);
  EXPECT_EQ(innerActions, 3);  // began, changed, ended
  EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
  (void)outer;
}

TEST_F(GestureTest, DisablingARunningRecogniserCancelsIt) {
  auto pan = attach(std::make_shared<PanGestureRecognizer>(), box);
  auto touch = test::pan(*window, {100, 200}, {200, 200}, 0.2, 5, false);
  pan->setEnabled(false);
  EXPECT_EQ(states.back(), GestureRecognizerState::Cancelled);
  test::touchUp(touch);
  EXPECT_EQ(states.back(), GestureRecognizerState::Cancelled);
  // The recogniser is still disabled. If it took this new touch, the last state would become
  // Ended.
  test::pan(*window, {100, 200}, {200, 200}, 0.2);
  EXPECT_EQ(states.back(), GestureRecognizerState::Cancelled);
}

TEST_F(GestureTest, RecognisersLiveWithTheirView) {
  std::weak_ptr<GestureRecognizer> weak;
  {
    auto v = View::create({0, 0, 10, 10});
    auto tap = std::make_shared<TapGestureRecognizer>();
    weak = tap;
    addGestureRecognizer(v, tap);
    EXPECT_EQ(tap->view(), v);
    EXPECT_EQ(gestureRecognizers(v.get()).size(), 1u);
    // A recogniser belongs to one view at a time, so adding it here removes it from the first.
    auto other = View::create();
    addGestureRecognizer(other, tap);  // moves
    EXPECT_TRUE(gestureRecognizers(v.get()).empty());
    EXPECT_EQ(tap->view(), other);
  }
  addGestureRecognizer(View::create(), std::make_shared<TapGestureRecognizer>());  // purges the dead views
  // Checked only after another add, since that call is what clears out entries whose views are
  // gone.
  EXPECT_TRUE(weak.expired());
}

TEST_F(GestureTest, TouchesGoUpTheResponderChain) {
  auto button = std::make_shared<Button>(Rect{10, 10, 80, 40});
  box->addSubview(button);
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, kControlEventTouchUpInside);
  test::tap(*button);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(box->log.empty());  // the button handled them

  auto plain = View::create({100, 100, 50, 50});
  box->addSubview(plain);
  // The plain view sits at (150, 200) in the window, so the tap lands at (155, 205). It does not
  // handle touches itself, and they pass up to the box.
  test::tap(*window, plain->convertPointTo(Point{5, 5}, nullptr));
  EXPECT_EQ(box->log, (std::vector<std::string>{"began", "ended"}));
  button->setEnabled(false);
  test::tap(*button);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace melvo::platform
