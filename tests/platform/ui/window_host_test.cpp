// The host's side of a window: its input becomes touches, scrolls, typing and keys, and the
// window asks for frames when its picture changes (and only then) and draws them into the
// host's pixels.
#include "platform/ui/window_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller_fixture.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_renderer.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

using test_ui::RecordingVC;

class WindowHostTest : public test_ui::HostedScreenTest {
 protected:
  // The host counts its frame requests.
  void SetUp() override {
    test_ui::HostedScreenTest::SetUp();
    host->setFrameRequestHandler([this] { ++requests; });
  }

  // Draws a frame at scale 1 (the window stops needing one) and forgets the requests so far.
  void drawn() {
    int width = 0, height = 0;
    ASSERT_TRUE(host->framePixelSize(1, &width, &height));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, width * 4}, 1));
    requests = 0;
  }

  int requests = 0;
};

// --- frames ---

TEST_F(WindowHostTest, AFrameIsTheWindowsSnapshotInTheHostsPixels) {
  auto label = Label::create({20, 100, 200, 30});
  label->setText("Frames");
  label->setBackgroundColor(Color::rgb(0.9f, 0.2f, 0.1f));
  screen->view()->addSubview(label);
  ASSERT_TRUE(host->needsFrame());

  int width = 0, height = 0;
  ASSERT_TRUE(host->framePixelSize(2, &width, &height));
  EXPECT_EQ(width, 780);
  EXPECT_EQ(height, 1688);
  // Rows farther apart than their pixels: the gap is left as it was.
  const int stride = width * 4 + 16;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height), 7);
  EXPECT_FALSE(host->drawFrame({pixels.data(), width - 1, height, stride}, 2)) << "a size that does not match";
  EXPECT_TRUE(host->needsFrame());
  ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, stride}, 2));
  EXPECT_FALSE(host->needsFrame());

  // Rows that differ from the snapshot; the gaps between rows must keep what they held.
  const auto differingRows = [&](const std::vector<uint8_t>& got) {
    auto snapshot = window->snapshot(2);
    EXPECT_TRUE(snapshot && snapshot->pixelWidth() == width);
    if (!snapshot || snapshot->pixelWidth() != width) return -1;
    const auto& expected = snapshot->pixels().rgba;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = got.data() + static_cast<size_t>(y) * stride;
      differing += std::memcmp(row, expected.data() + static_cast<size_t>(y) * width * 4, width * 4) != 0;
      EXPECT_EQ(row[width * 4], 7) << "row " << y;
    }
    return differing;
  };
  EXPECT_EQ(differingRows(pixels), 0);

  // The same pixels again: only what changed is written. Other pixels: the whole frame.
  std::vector<PixelRect> changed;
  label->setText("Frames, again");
  ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, stride}, 2, &changed));
  ASSERT_FALSE(changed.empty());
  for (const PixelRect& r : changed) EXPECT_LE(r.width * r.height, (200 + 20) * 2 * (30 + 20) * 2) << "about the label";
  EXPECT_EQ(differingRows(pixels), 0);
  std::vector<uint8_t> other(pixels.size(), 7);
  ASSERT_TRUE(host->drawFrame({other.data(), width, height, stride}, 2, &changed));
  EXPECT_EQ(changed, (std::vector<PixelRect>{{0, 0, width, height}}));
  EXPECT_EQ(differingRows(other), 0);
  EXPECT_FALSE(host->framePixelSize(0, &width, &height));
}

TEST_F(WindowHostTest, AChangeToWhatShowsAsksForOneFrameAndIdleAsksForNone) {
  auto view = View::create({10, 10, 100, 100});
  auto label = Label::create({0, 0, 80, 20});
  view->addSubview(label);
  screen->view()->addSubview(View::create({200, 200, 10, 10}));  // a sibling to change places with
  screen->view()->addSubview(view);
  auto outside = View::create({0, 0, 50, 50});  // in no window
  world().runUntilIdle();

  struct Change {
    const char* what;
    std::function<void()> make;
    bool asks;
  };
  const std::vector<Change> changes = {
      {"moved", [&] { view->setFrame({20, 10, 100, 100}); }, true},
      {"resized", [&] { view->setFrame({20, 10, 120, 100}); }, true},
      {"the same frame again", [&] { view->setFrame({20, 10, 120, 100}); }, false},
      {"recoloured", [&] { view->setBackgroundColor(Color::redColor()); }, true},
      {"the same colour again", [&] { view->setBackgroundColor(Color::redColor()); }, false},
      {"faded", [&] { view->setAlpha(0.5f); }, true},
      {"hidden", [&] { view->setHidden(true); }, true},
      {"shown", [&] { view->setHidden(false); }, true},
      {"a new text", [&] { label->setText("new"); }, true},
      {"a display asked for", [&] { view->setNeedsDisplay(); }, true},
      {"a layout asked for", [&] { view->setNeedsLayout(); }, true},
      {"a subview added", [&] { view->addSubview(View::create({0, 0, 5, 5})); }, true},
      {"a subview removed", [&] { label->removeFromSuperview(); }, true},
      {"a subview sent to the back", [&] { screen->view()->sendSubviewToBack(view); }, true},
      {"sent to the back again", [&] { screen->view()->sendSubviewToBack(view); }, false},
      {"a subview brought to the front", [&] { screen->view()->bringSubviewToFront(view); }, true},
      {"brought to the front again", [&] { screen->view()->bringSubviewToFront(view); }, false},
      {"a sublayer added", [&] { view->layer().addSublayer(Layer::create()); }, true},
      {"a view outside the window", [&] { outside->setBackgroundColor(Color::blueColor()); }, false},
      {"a screen presented", [&] { screen->present(std::make_shared<RecordingVC>("sheet", log), false); }, true},
      {"a screen dismissed", [&] { screen->dismiss(false); }, true},
  };
  for (const auto& change : changes) {
    drawn();
    world().advance(10);  // idle: nothing changes, nothing is asked for
    world().runUntilIdle();
    EXPECT_EQ(requests, 0) << "idle before: " << change.what;
    EXPECT_FALSE(host->needsFrame()) << "idle before: " << change.what;
    change.make();
    world().runUntilIdle();
    EXPECT_EQ(host->needsFrame(), change.asks) << change.what;
    EXPECT_EQ(requests, change.asks ? 1 : 0) << change.what << ": one request until the frame is drawn";
  }
}

TEST_F(WindowHostTest, AnAnimationAsksForFramesUntilItEnds) {
  auto view = View::create({0, 0, 100, 100});
  screen->view()->addSubview(view);
  world().runUntilIdle();
  drawn();
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt);

  View::animate(0.4, 0.1, 0, [&] { view->setAlpha(0.2f); });
  EXPECT_EQ(requests, 1);
  ASSERT_TRUE(host->secondsUntilNextFrame());
  EXPECT_NEAR(host->secondsUntilNextFrame()->inSeconds(), 0.1, 1e-9) << "it waits for its delay";
  world().advance(0.2);
  EXPECT_EQ(host->secondsUntilNextFrame(), Duration()) << "it runs";
  drawn();
  world().advance(0.31);
  world().runUntilIdle();
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt) << "it ended";
  EXPECT_EQ(requests, 1) << "its end shows the model value";

  // A spinner's endless turn under a key of its own moves the picture: it asks for frames for as
  // long as it runs, and its removal for the one that shows the layer still.
  drawn();
  LayerAnimation spin("transform.rotation.z");
  spin.toValue = 6.283185307179586;
  spin.repeatCount = std::numeric_limits<float>::max();
  view->layer().addAnimation(spin, "spin");
  EXPECT_EQ(host->secondsUntilNextFrame(), Duration());
  world().advance(30);
  drawn();
  EXPECT_EQ(host->secondsUntilNextFrame(), Duration()) << "still turning";
  view->layer().removeAnimation("spin");
  world().runUntilIdle();
  EXPECT_TRUE(host->needsFrame());
  drawn();
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt);
}

// Every road by which a drawn animation comes to move the picture asks for frames until the
// frame that shows its end is drawn, even where the window searched and found none before.
TEST_F(WindowHostTest, AnAnimationThatComesIntoViewOrEndsUnseenAsksForItsFrames) {
  // A second-long slide that stays on the layer once it has ended.
  const auto slide = [] {
    LayerAnimation animation("position");
    animation.fromValue = Point{0, 0};
    animation.toValue = Point{50, 50};
    animation.duration = 1;
    animation.removedOnCompletion = false;
    return animation;
  };
  struct Road {
    const char* what;
    // Makes an animation run where the window's last search did not find it; then it moves in.
    std::function<void(View& stage)> before;
    std::function<void(View& stage)> in;
  };
  std::shared_ptr<Layer> held;
  std::shared_ptr<View> heldView;
  const std::vector<Road> roads = {
      {"a layer hidden when it was added, shown again",
       [&](View& stage) {
         held = Layer::create();
         held->setHidden(true);
         stage.layer().addSublayer(held);
         held->addAnimation(slide(), "position");
       },
       [&](View&) { held->setHidden(false); }},
      {"a layer animated outside the window, added to a layer in it",
       [&](View&) {
         held = Layer::create();
         held->addAnimation(slide(), "position");
       },
       [&](View& stage) { stage.layer().addSublayer(held); }},
      {"a sublayer animated under a view outside the window, the view moved in",
       [&](View&) {
         heldView = View::create({0, 0, 20, 20});
         held = Layer::create();
         heldView->layer().addSublayer(held);
         held->addAnimation(slide(), "position");
       },
       [&](View& stage) { stage.addSubview(heldView); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    auto stage = View::create({0, 0, 100, 100});
    screen->view()->addSubview(stage);
    world().runUntilIdle();
    road.before(*stage);
    world().runUntilIdle();
    drawn();
    EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt) << "nothing moves the picture yet";
    road.in(*stage);
    world().runUntilIdle();
    EXPECT_EQ(host->secondsUntilNextFrame(), Duration());
    drawn();
    stage->removeFromSuperview();
    world().runUntilIdle();
    drawn();
  }

  // An animation that ends between the frame drawn and the question (one the layer keeps
  // after its end, so nothing else marks the window): the frame drawn showed it short of its
  // end, so one more is due.
  auto stage = View::create({0, 0, 100, 100});
  screen->view()->addSubview(stage);
  world().runUntilIdle();
  stage->layer().addAnimation(slide(), "position");
  world().advance(0.9);
  drawn();
  world().advance(0.2);
  world().runUntilIdle();
  EXPECT_FALSE(host->needsFrame());
  EXPECT_EQ(host->secondsUntilNextFrame(), Duration()) << "the end is not drawn yet";
  drawn();
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt) << "the frame drawn shows its end";
}

// --- input ---

TEST_F(WindowHostTest, PointersAreTouches) {
  auto button = Button::create({20, 100, 100, 44});
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, kControlEventTouchUpInside);
  auto pressable = View::create({20, 200, 200, 100});
  auto press = std::make_shared<LongPressGestureRecognizer>();
  std::vector<GestureRecognizerState> pressStates;
  press->addTarget([&](GestureRecognizer& gr) { pressStates.push_back(gr.state()); });
  addGestureRecognizer(pressable, press);
  screen->view()->addSubview(button);
  screen->view()->addSubview(pressable);
  world().runUntilIdle();

  click({60, 120});
  EXPECT_EQ(taps, 1);
  // Down inside, dragged out and lifted there: no tap, as with a finger.
  host->pointerDown({60, 120});
  host->pointerMove({60, 400});
  host->pointerUp({60, 400});
  EXPECT_EQ(taps, 1);
  // Cancelled: no tap.
  host->pointerDown({60, 120});
  host->pointerCancel();
  EXPECT_FALSE(host->isPointerDown());
  EXPECT_EQ(taps, 1);
  // A move with no button down is a hover: nothing.
  host->pointerMove({60, 120});
  EXPECT_EQ(taps, 1);

  // Held down on the World's clock, the long press begins before the lift.
  host->pointerDown({100, 250});
  world().advance(0.6);
  world().runUntilIdle();
  ASSERT_EQ(pressStates, std::vector<GestureRecognizerState>{GestureRecognizerState::Began});
  host->pointerUp({100, 250});
  EXPECT_EQ(pressStates.back(), GestureRecognizerState::Ended);
}

TEST_F(WindowHostTest, ADragAndAFlickScrollAsAFingerDoes) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 390, 844});
  scroll->setContentSize({390, 5000});
  screen->view()->addSubview(scroll);
  world().runUntilIdle();
  const CGFloat top = scroll->contentOffset().y;

  // A slow drag of 200 points moves the content by what the finger moved after the pan began.
  host->pointerDown({200, 600});
  for (int step = 1; step <= 20; ++step) {
    world().advance(0.1);
    host->pointerMove({200, 600 - 10.0f * step});
  }
  world().advance(0.5);  // held still before the lift: no velocity left
  host->pointerUp({200, 400});
  world().runUntilIdle();
  const CGFloat dragged = scroll->contentOffset().y - top;
  EXPECT_GT(dragged, 150);
  EXPECT_LE(dragged, 200);

  // The same distance in a tenth of the time flicks: the content runs on past the finger, on
  // the clock after the lift.
  const CGFloat before = scroll->contentOffset().y;
  host->pointerDown({200, 600});
  for (int step = 1; step <= 5; ++step) {
    world().advance(0.02);
    host->pointerMove({200, 600 - 40.0f * step});
  }
  host->pointerUp({200, 400});
  world().advance(5);
  EXPECT_GT(scroll->contentOffset().y - before, 300);
}

TEST_F(WindowHostTest, AWheelScrollsTheScrollViewUnderThePointer) {
  auto outer = std::make_shared<ScrollView>(Rect{0, 0, 390, 844});
  outer->setContentSize({390, 2000});
  auto strip = std::make_shared<ScrollView>(Rect{0, 100, 390, 200});
  strip->setContentSize({1000, 200});
  outer->addSubview(strip);
  screen->view()->addSubview(outer);
  world().runUntilIdle();
  const Point outerTop = outer->contentOffset();
  const Point stripStart = strip->contentOffset();

  struct Step {
    const char* what;
    Point at, delta;
    bool scrolls;
    Point outerMoves, stripMoves;
  };
  const std::vector<Step> steps = {
      {"down over the list", {200, 600}, {0, 120}, true, {0, 120}, {0, 0}},
      {"down over the strip: the list", {200, 150}, {0, 40}, true, {0, 160}, {0, 0}},
      {"sideways over the strip", {200, 150}, {90, 0}, true, {0, 160}, {90, 0}},
      {"sideways over the list alone", {200, 600}, {90, 0}, false, {0, 160}, {90, 0}},
      {"past the strip's end: to its end", {200, 150}, {5000, 0}, true, {0, 160}, {610, 0}},
      {"further past it", {200, 150}, {50, 0}, false, {0, 160}, {610, 0}},
      {"up past the list's top: to its top", {200, 600}, {0, -5000}, true, {0, 0}, {610, 0}},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(host->scroll(step.at, step.delta), step.scrolls) << step.what;
    EXPECT_FLOAT_EQ(outer->contentOffset().y - outerTop.y, step.outerMoves.y) << step.what;
    EXPECT_FLOAT_EQ(strip->contentOffset().x - stripStart.x, step.stripMoves.x) << step.what;
  }
}

// Types and keys go to the field with the focus.
class RecordingFieldDelegate : public TextFieldDelegate {
 public:
  bool shouldReturn(TextField&) override {
    ++returns;
    return true;
  }
  int returns = 0;
};

class RecordingSearchBarDelegate : public SearchBarDelegate {
 public:
  void searchButtonClicked(SearchBar& bar) override { searched.push_back(bar.text()); }
  void textDidChange(SearchBar&, const std::string&) override { ++changes; }
  std::vector<std::string> searched;
  int changes = 0;
};

// The field's pixels as drawn now.
std::vector<uint8_t> pixelsOf(View& view) {
  ImagePtr image = renderView(view);
  return image ? image->pixels().rgba : std::vector<uint8_t>{};
}

TEST_F(WindowHostTest, TextAndKeysGoToTheFieldWithTheFocus) {
  EXPECT_EQ(host->insertText("lost"), 0u) << "no field has the focus";
  EXPECT_FALSE(host->pressKey(HostKey::Backspace));
  EXPECT_FALSE(host->pressKey(HostKey::Return));

  auto field = TextField::create({20, 100, 300, 40});
  auto fieldDelegate = std::make_shared<RecordingFieldDelegate>();
  field->setDelegate(fieldDelegate);
  auto bar = SearchBar::create({0, 200, 390, SearchBar::kHeight});
  auto barDelegate = std::make_shared<RecordingSearchBarDelegate>();
  bar->setDelegate(barDelegate);
  screen->view()->addSubview(field);
  screen->view()->addSubview(bar);
  world().runUntilIdle();

  click({100, 120});
  ASSERT_TRUE(field->isEditing());
  EXPECT_EQ(host->insertText("héllo"), 5u);
  EXPECT_TRUE(host->pressKey(HostKey::Backspace));
  EXPECT_EQ(field->text(), "héll");
  EXPECT_TRUE(host->pressKey(HostKey::Return));
  EXPECT_EQ(fieldDelegate->returns, 1);

  // A click on the bar's field begins its editing, as a tap does.
  click(bar->convertPointTo({200, SearchBar::kHeight / 2}, nullptr));
  ASSERT_TRUE(bar->isEditing());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(host->insertText("lanterns"), 8u);
  EXPECT_TRUE(host->pressKey(HostKey::Backspace));
  EXPECT_TRUE(host->pressKey(HostKey::Return));
  EXPECT_EQ(barDelegate->searched, std::vector<std::string>{"lantern"});
  EXPECT_EQ(field->text(), "héll");

  // A key outside the list does nothing (it is no Return).
  EXPECT_FALSE(host->pressKey(static_cast<HostKey>(42)));
  EXPECT_EQ(barDelegate->searched, std::vector<std::string>{"lantern"});

  // A paste goes in at once, as one change.
  const int changesBefore = barDelegate->changes;
  EXPECT_EQ(host->insertText(std::string(4096, 'x')), 4096u);
  EXPECT_EQ(barDelegate->changes, changesBefore + 1);
  EXPECT_EQ(bar->text().size(), 7u + 4096u);
}

// The field with the focus draws a caret, and what is typed or deleted is in the next frame.
TEST_F(WindowHostTest, TheFocusedFieldShowsACaretAndEachKeyItsFrame) {
  auto field = TextField::create({20, 100, 300, 40});
  field->setText("lantern");
  screen->view()->addSubview(field);
  world().runUntilIdle();
  const auto unfocused = pixelsOf(*field);
  click({100, 120});
  ASSERT_TRUE(field->isEditing());
  EXPECT_NE(pixelsOf(*field), unfocused) << "the caret";
  drawn();
  EXPECT_EQ(host->insertText("s"), 1u);
  EXPECT_EQ(requests, 1);
  drawn();
  EXPECT_TRUE(host->pressKey(HostKey::Backspace));
  EXPECT_EQ(requests, 1);
  field->resignFirstResponder();
  EXPECT_EQ(pixelsOf(*field), unfocused);
}

// A click that takes the focus away (a screen gives it up when a row is chosen) leaves typing
// where it was, while that field shows.
TEST_F(WindowHostTest, TypingGoesOnInTheFieldAfterAClickElsewhere) {
  auto bar = SearchBar::create({0, 200, 390, SearchBar::kHeight});
  auto row = Button::create({20, 400, 200, 44});
  row->addAction([&](Control&) { bar->resignFirstResponder(); }, kControlEventTouchUpInside);
  screen->view()->addSubview(bar);
  screen->view()->addSubview(row);
  world().runUntilIdle();
  click(bar->convertPointTo({200, SearchBar::kHeight / 2}, nullptr));
  EXPECT_EQ(host->insertText("lanterns"), 8u);
  click({60, 420});
  ASSERT_FALSE(bar->isEditing());
  EXPECT_TRUE(host->pressKey(HostKey::Backspace));
  EXPECT_EQ(bar->text(), "lantern");
  EXPECT_TRUE(bar->isEditing());
  // Not once it is hidden.
  bar->resignFirstResponder();
  bar->setHidden(true);
  EXPECT_FALSE(host->pressKey(HostKey::Backspace));
  EXPECT_EQ(bar->text(), "lantern");
}

// What a click is follows the window system's stamps, not when the loop handled the events.
TEST_F(WindowHostTest, AClickIsATapHoweverLateTheLoopSeesIt) {
  auto pressable = View::create({20, 200, 200, 100});
  std::vector<std::string> seen;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("tap"); });
  auto press = std::make_shared<LongPressGestureRecognizer>();
  press->addTarget([&](GestureRecognizer& gr) {
    if (gr.state() == GestureRecognizerState::Began) seen.push_back("long press");
  });
  addGestureRecognizer(pressable, tap);
  addGestureRecognizer(pressable, press);
  screen->view()->addSubview(pressable);
  world().runUntilIdle();
  // The events the host holds, not yet handed over, by stamp.
  struct Held {
    MonotonicTime time;
    bool down;
  };
  std::vector<Held> queue;
  const Point at{100, 250};
  const auto deliver = [&](const Held& e) {
    if (e.down) {
      host->pointerDown(at, 0, e.time);
    } else {
      host->pointerUp(at, 0, e.time);
    }
  };
  host->setPendingInputHandler([&](MonotonicTime until) {
    while (!queue.empty() && queue.front().time <= until) {
      const Held e = queue.front();
      queue.erase(queue.begin());
      deliver(e);
    }
  });
  struct Case {
    const char* what;
    double held;         // between the stamps of down and up
    bool downSeenLate;   // the down handed over with the up, after the loop's delay
    const char* is;
  };
  const std::vector<Case> cases = {
      {"up seen 0.8 s late", 0.06, false, "tap"},
      {"both seen 0.8 s late", 0.06, true, "tap"},
      {"held 0.8 s, both seen at once", 0.8, true, "long press"},
      {"held 0.8 s", 0.8, false, "long press"},
  };
  for (const auto& c : cases) {
    seen.clear();
    world().advance(1);
    const MonotonicTime t0 = world().clock().monotonicTime();
    if (c.downSeenLate) {
      queue.push_back({t0, true});
    } else {
      host->pointerDown(at, 0, t0);
    }
    queue.push_back({t0 + Duration::seconds(c.held), false});
    world().advance(0.8);  // the loop is busy: its timers run late, the events wait
    while (!queue.empty()) {
      const Held e = queue.front();
      queue.erase(queue.begin());
      deliver(e);
    }
    world().runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{c.is}) << c.what;
  }
}

// Input and drawing belong to the thread that made the host: another's calls are refused.
TEST_F(WindowHostTest, CallsFromAnotherThreadAreRefused) {
  auto button = Button::create({20, 100, 100, 44});
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, kControlEventTouchUpInside);
  auto field = TextField::create({20, 200, 300, 40});
  screen->view()->addSubview(button);
  screen->view()->addSubview(field);
  world().runUntilIdle();
  ASSERT_TRUE(field->becomeFirstResponder());
  LogCapture logs;
  size_t typed = 99;
  bool drew = true;
  std::thread other([&] {
    host->pointerDown({60, 120});
    host->pointerUp({60, 120});
    host->pointerDown({60, 120});
    typed = host->insertText("x");
    std::vector<uint8_t> pixels(4);
    drew = host->drawFrame({pixels.data(), 1, 1, 4}, 1);
  });
  other.join();
  world().runUntilIdle();
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(host->isPointerDown());
  EXPECT_EQ(typed, 0u);
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(drew);
  size_t refusals = 0;
  for (const auto& entry : logs.entries()) {
    if (entry.level == LogLevel::Error && entry.message.find("pointerDown") != std::string::npos) ++refusals;
  }
  EXPECT_EQ(refusals, 1u) << "logged once";
}

// The bar draws its back button and items itself and answers from its own layout which lies
// under a click (no frame drawn needed); the title view's field is the bar's subview and gets the
// click as any view does, and what is typed into it asks the window for a frame.
TEST_F(WindowHostTest, ClicksOnTheNavigationBarsParts) {
  auto nav = NavigationController::create(std::make_shared<RecordingVC>("root", log));
  window->setRootViewController(nav);
  auto second = std::make_shared<RecordingVC>("second", log);
  nav->push(second, false);
  int edits = 0;
  second->navigationItem().setRightBarButtonItems(
      {BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++edits; })});
  auto field = SearchBar::create({0, 0, 160, 36});
  field->setText("lantern");
  second->navigationItem().setTitleView(field);
  world().runUntilIdle();
  NavigationBar& bar = nav->navigationBar();
  const auto at = [&](CGFloat x) { return bar.convertPointTo({x, bar.bounds().height() / 2}, nullptr); };

  click(at(bar.bounds().width() / 2 - 40));
  EXPECT_TRUE(field->isEditing()) << "the title view's field";
  EXPECT_TRUE(field->searchTextField()->showsCaret());
  drawn();
  EXPECT_EQ(host->insertText("s"), 1u);
  EXPECT_EQ(field->text(), "lanterns");
  EXPECT_EQ(requests, 1) << "what is typed into the bar's title view is in the next frame";
  // The clear button of a field that holds text, at its right end.
  const Rect clear = field->searchTextField()->clearButtonRect();
  const Point inBar = field->searchTextField()->convertPointTo({clear.midX(), clear.midY()}, field.get()) +
                      Point{(bar.bounds().width() - 160) / 2, (bar.bounds().height() - 36) / 2};
  click(bar.convertPointTo(inBar, nullptr));
  EXPECT_EQ(field->text(), "") << "the clear button";
  click(at(bar.bounds().width() - 25));
  EXPECT_EQ(edits, 1) << "the right item";
  // Down on the back button, up on the title: no click.
  host->pointerDown(at(30));
  host->pointerUp(at(bar.bounds().width() / 2));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  click(at(30));
  world().advance(1);
  world().runUntilIdle();
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "the back button";
}

// The top item's title view and its items' custom views are the bar's subviews, laid out where
// the bar's drawing places them: a recogniser on a title view sees its tap, a custom view's
// control takes its click from the window's one road, and they follow the top item.
TEST_F(WindowHostTest, ATitleViewIsInTheTreeAndTakesItsGestures) {
  auto nav = NavigationController::create(std::make_shared<RecordingVC>("root", log));
  window->setRootViewController(nav);
  auto second = std::make_shared<RecordingVC>("second", log);
  auto title = View::create({0, 0, 120, 30});
  int taps = 0;
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget([&](GestureRecognizer& r) {
    if (r.state() == kGestureRecognized) ++taps;
  });
  addGestureRecognizer(title, tap);
  second->navigationItem().setTitleView(title);
  auto button = Button::create({0, 0, 40, 30});
  int presses = 0;
  button->addAction([&](Control&) { ++presses; }, kControlEventTouchUpInside);
  second->navigationItem().setRightBarButtonItems({BarButtonItem::withCustomView(button)});
  nav->push(second, false);
  world().runUntilIdle();
  NavigationBar& bar = nav->navigationBar();
  ASSERT_EQ(title->superviewPtr(), &bar);
  ASSERT_EQ(button->superviewPtr(), &bar);
  EXPECT_FLOAT_EQ(title->frame().midX(), bar.bounds().midX()) << "centred as the bar draws it";

  click(title->convertPointTo({60, 15}, nullptr));
  world().advance(1);
  world().runUntilIdle();
  EXPECT_EQ(taps, 1) << "the title view's recogniser";
  click(button->convertPointTo({20, 15}, nullptr));
  EXPECT_EQ(presses, 1) << "the custom view's control";

  nav->pop(false);
  world().runUntilIdle();
  EXPECT_EQ(title->superviewPtr(), nullptr) << "the popped item's views leave the bar";
  EXPECT_EQ(button->superviewPtr(), nullptr);
  nav->push(second, false);
  world().runUntilIdle();
  EXPECT_EQ(title->superviewPtr(), &bar);
  auto other = View::create({0, 0, 80, 30});
  second->navigationItem().setTitleView(other);
  world().runUntilIdle();
  EXPECT_EQ(title->superviewPtr(), nullptr) << "a title view replaced";
  EXPECT_EQ(other->superviewPtr(), &bar);
}

// Keys go only to a field the window shows: a field that kept the focus while its tab was left
// takes nothing typed on the other tab, and takes typing again once its tab shows.
TEST_F(WindowHostTest, KeysGoOnlyToAFieldTheWindowShows) {
  auto tabs = std::make_shared<TabBarController>();
  auto search = std::make_shared<RecordingVC>("search", log);
  auto home = std::make_shared<RecordingVC>("home", log);
  tabs->setViewControllers({home, search});
  window->setRootViewController(tabs);
  tabs->setSelectedIndex(1);
  world().runUntilIdle();
  auto field = TextField::create({20, 120, 200, 36});
  search->view()->addSubview(field);
  world().runUntilIdle();
  click(field->convertPointTo({100, 18}, nullptr));
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(host->insertText("ab"), 2u);

  tabs->setSelectedIndex(0);
  world().runUntilIdle();
  EXPECT_EQ(host->insertText("zz"), 0u) << "the field's tab is not on screen";
  EXPECT_FALSE(host->pressKey(HostKey::Backspace));
  EXPECT_EQ(field->text(), "ab");

  tabs->setSelectedIndex(1);
  world().runUntilIdle();
  EXPECT_EQ(host->insertText("c"), 1u) << "its tab shows again";
  EXPECT_EQ(field->text(), "abc");
}

// Each window keeps its own focus: a field taking it in one window leaves the other window's
// field focused, each window's typing goes to its own, and a field leaving its window takes only
// that window's focus.
TEST_F(WindowHostTest, EachWindowKeepsItsOwnFocus) {
  auto first = TextField::create({20, 120, 200, 36});
  screen->view()->addSubview(first);
  auto otherScreen = std::make_shared<RecordingVC>("other", log);
  auto other = show(otherScreen);
  WindowHost otherHost(other);
  auto second = TextField::create({20, 120, 200, 36});
  otherScreen->view()->addSubview(second);
  world().runUntilIdle();
  click(first->convertPointTo({100, 18}, nullptr));
  ASSERT_TRUE(first->isFirstResponder());
  ASSERT_TRUE(second->becomeFirstResponder());
  EXPECT_TRUE(first->isFirstResponder()) << "the other window's focus is its own";
  EXPECT_EQ(host->insertText("ab"), 2u);
  EXPECT_EQ(otherHost.insertText("cd"), 2u);
  EXPECT_EQ(first->text(), "ab");
  EXPECT_EQ(second->text(), "cd");
  second->removeFromSuperview();
  EXPECT_FALSE(second->isFirstResponder());
  EXPECT_TRUE(first->isFirstResponder());
  EXPECT_EQ(otherHost.insertText("x"), 0u);
  EXPECT_EQ(host->insertText("e"), 1u);
  EXPECT_EQ(first->text(), "abe");
}

// Escape closes what is presented on top, else goes back as the top screen's back button does.
TEST_F(WindowHostTest, EscapeClosesTheSheetOnTopOrGoesBack) {
  EXPECT_FALSE(host->pressKey(HostKey::Escape)) << "a root screen has nothing to go back to";

  auto nav = NavigationController::create(std::make_shared<RecordingVC>("root", log));
  window->setRootViewController(nav);
  world().runUntilIdle();
  auto second = std::make_shared<RecordingVC>("second", log);
  nav->push(second, false);
  auto third = std::make_shared<RecordingVC>("third", log);
  int ownBack = 0;
  third->navigationItem().setLeftBarButtonItems({BarButtonItem::withTitle(
      "Close", BarButtonItemStyle::Plain, [&](BarButtonItem&) {
        ++ownBack;
        nav->pop(false);
      })});
  nav->push(third, false);
  world().runUntilIdle();

  // Escape with the controller presented over the stack, then its dismissal's time.
  const auto escapeOver = [&](const ViewControllerPtr& presented) {
    nav->present(presented, false);
    world().runUntilIdle();
    const bool answered = host->pressKey(HostKey::Escape);
    world().advance(1);
    world().runUntilIdle();
    return answered;
  };

  // A sheet over the stack goes first.
  EXPECT_TRUE(escapeOver(std::make_shared<RecordingVC>("sheet", log)));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(nav->topViewController(), third);

  // The screen's own back item runs, then the bar's back.
  EXPECT_TRUE(host->pressKey(HostKey::Escape));
  EXPECT_EQ(ownBack, 1);
  EXPECT_EQ(nav->topViewController(), second);
  EXPECT_TRUE(host->pressKey(HostKey::Escape));
  world().advance(1);
  world().runUntilIdle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(host->pressKey(HostKey::Escape));

  // A controller with a close of its own closes that way; one in modal presentation stays.
  class ClosingVC : public RecordingVC {
   public:
    using RecordingVC::RecordingVC;
    bool accessibilityPerformEscape() override {
      ++escapes;
      dismiss(false);
      return true;
    }
    int escapes = 0;
  };
  auto closing = std::make_shared<ClosingVC>("closing", log);
  EXPECT_TRUE(escapeOver(closing));
  EXPECT_EQ(closing->escapes, 1);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  auto held = std::make_shared<RecordingVC>("held", log);
  held->modalInPresentation = true;
  EXPECT_FALSE(escapeOver(held));
  EXPECT_EQ(nav->presentedViewController(), held);
  held->dismiss(false);
  world().runUntilIdle();

  // An alert: its cancel action.
  auto alert = AlertController::create("Leave?", "");
  std::vector<std::string> chosen;
  alert->addAction({"Stay", AlertActionStyle::Cancel, [&](const AlertAction& a) { chosen.push_back(a.title); }});
  alert->addAction({"Leave", AlertActionStyle::Destructive, [&](const AlertAction& a) { chosen.push_back(a.title); }});
  EXPECT_TRUE(escapeOver(alert));
  EXPECT_EQ(chosen, std::vector<std::string>{"Stay"});
}

}  // namespace
}  // namespace melvo::platform
