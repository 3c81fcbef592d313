// Touches on the screen: their force where the screen senses it, and a slider tracking a
// finger.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/screen.h"
#include "platform/ui/slider.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"
#include "support/touch_input.h"

namespace melvo::platform {
namespace {

// Records the force of every touch it receives.
class Pressable : public View {
 public:
  using View::View;
  // The maximum is stored beside the force because a screen without sensing reports 0 for both.
  // The end of a touch is left out, so the list holds the landing and the moves.
  void touchesBegan(const TouchSet& t, const Event*) override { seen.push_back({t[0]->force, t[0]->maximumPossibleForce}); }
  void touchesMoved(const TouchSet& t, const Event*) override { seen.push_back({t[0]->force, t[0]->maximumPossibleForce}); }
  void touchesEnded(const TouchSet&, const Event*) override {}
  std::vector<std::pair<double, double>> seen;
};

class TouchTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = Window::create({0, 0, 375, 812});
  }
  std::shared_ptr<Window> window;
};

TEST_F(TouchTest, TouchesCarryForceOnlyWhereTheScreenSensesIt) {
  auto view = std::make_shared<Pressable>(Rect{0, 0, 200, 200});
  window->addSubview(view);
  EXPECT_EQ(Screen::main().forceTouchCapability, ForceTouchCapability::Unavailable);
  // The single {0, 0} entry comes from the landing. A press on such a screen sends no move at all,
  // or a second entry would be here.
  auto touch = test::touchDown(*window, {50, 50});
  test::touchPress(touch, 5);  // no sensing: nothing happens
  test::touchUp(touch);
  EXPECT_EQ(view->seen, (std::vector<std::pair<double, double>>{{0, 0}}));

  view->seen.clear();
  Screen::main().forceTouchCapability = ForceTouchCapability::Available;
  // With sensing on, a touch lands with force 1 and a change of force arrives as a move, though
  // the finger stays in place. The 50 is reported as the maximum.
  touch = test::touchDown(*window, {50, 50});
  test::touchPress(touch, 5);
  test::touchPress(touch, 50);  // capped at the maximum
  test::touchUp(touch);
  const double max = Screen::kMaximumPossibleForce;
  EXPECT_EQ(view->seen, (std::vector<std::pair<double, double>>{{1, max}, {5, max}, {max, max}}));
}

class SliderTouchTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    // The thumb's centre travels from 15.5 to 215.5: 200 points for values 0 to 100.
    slider = Slider::create({50, 100, 231, 31});
    slider->setMaximumValue(100);
    window->addSubview(slider);
    // The handlers log the event's name with the value at that moment, so the list shows the order
    // of the events and whether the value was already updated when they fired.
    for (auto [event, name] : std::vector<std::pair<unsigned, std::string>>{
             {kControlEventTouchDown, "down"},
             {kControlEventValueChanged, "changed"},
             {kControlEventTouchUpInside, "upInside"},
             {kControlEventTouchUpOutside, "upOutside"},
             {kControlEventTouchCancel, "cancel"},
             {kControlEventTouchDragExit, "exit"}}) {
      // name = name makes a copy for the handler, which outlives the loop. A structured binding
      // can't be captured by its bare name before C++20.
      slider->addAction([this, name = name](Control& c) { log.push_back(name + " " + std::to_string(static_cast<int>(static_cast<Slider&>(c).value()))); }, event);
    }
  }
  // Gives the thumb's place for a value in the window's coordinates, which the touch helpers take.
  // Value 20 is 15.5 + 40 = 55.5 in the slider and 105.5 across the window.
  Point at(float value) { return slider->convertPointTo(slider->locationForValue(value), nullptr); }
  std::shared_ptr<Slider> slider;
  std::vector<std::string> log;
};

TEST_F(SliderTouchTest, AFingerDragsTheValueInsideAndOutside) {
  struct Case {
    const char* name;
    bool continuous;
    float to;      // a value; beyond 100 the finger leaves the slider to the right
    CGFloat dy;    // the finger also moves this far down
    bool cancel;
    std::vector<std::string> expected;
  };
  // The cancelled case ends at 60 without a "changed": a slider that is not continuous holds that
  // event back for the lift, and a cancel is no lift. The value itself keeps the finger's last
  // place.
  const Case cases[] = {
      {"continuous, lifted inside", true, 60, 0, false, {"down 20", "changed 60", "upInside 60"}},
      {"not continuous, lifted inside", false, 60, 0, false, {"down 20", "changed 60", "upInside 60"}},
      {"dragged out past the end", true, 150, 80, false, {"down 20", "changed 100", "exit 100", "upOutside 100"}},
      {"cancelled", false, 60, 0, true, {"down 20", "cancel 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case left the value elsewhere, and the touch must land on the thumb at 20. The log
    // is cleared afterwards so that it starts with the touch.
    slider->setValue(20);
    slider->isContinuous = c.continuous;
    log.clear();
    Point start = at(20);
    auto touch = test::touchDown(*window, start);
    Point end = at(std::min(c.to, 100.0f));
    // One unit of value is 2 points wide. For 150 the finger goes 100 points past the thumb's last
    // place, to 365.5, while the slider ends at 281; the value stays at 100.
    end.x += (std::max(c.to, 100.0f) - 100) * 2;
    end.y += c.dy;
    test::touchMove(touch, end);
    if (c.cancel) {
      test::touchCancel(touch);
    } else {
      test::touchUp(touch);
    }
    EXPECT_EQ(log, c.expected);
  }
}

}  // namespace
}  // namespace melvo::platform
