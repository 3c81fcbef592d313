/*
 * Drives buttons, switches, sliders, text fields, text views and a few plain views directly,
 * without a window system. A test typically creates a control, attaches closures or a recording
 * delegate, calls an entry point such as tap, drag, type or touchesBegan, and compares what was
 * recorded with the exact expected order. No test here advances the clock or runs the main loop,
 * so each checked effect has to happen inside the call that causes it. Two tests also change
 * shared state, the appearance registry and the current text measurer; the controls that should
 * see the change are created after it.
 */
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/appearance_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using ControlTest = UiTest;

// The two handlers differ in signature, so addTarget is exercised with a method that takes the
// sending control and with one that takes nothing. Instances live in a shared_ptr because the
// control keeps only a weak reference to them.
struct Target {
  int taps = 0;
  int changes = 0;
  void tapped(Control&) { ++taps; }
  void changed() { ++changes; }
};

TEST_F(ControlTest, TargetActionPerEventInOrderWithWeakTargets) {
  auto button = Button::create({0, 0, 44, 44});
  std::vector<std::string> log;
  auto target = std::make_shared<Target>();
  button->addAction([&](Control&) { log.push_back("down"); }, kControlEventTouchDown);
  button->addTarget(target, &Target::tapped, kControlEventTouchUpInside);
  button->addAction([&](Control&) { log.push_back("up"); }, kControlEventTouchUpInside);
  button->addTarget(target, &Target::changed, kControlEventValueChanged);

  // A tap sends touch down and then touch up inside. It sends no value change for a plain button,
  // so changed() is registered but stays at zero.
  EXPECT_TRUE(button->tap());
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(target->taps, 1);
  EXPECT_EQ(target->changes, 0);
  // targetCount counts distinct targets, not registrations: this target was added for two events
  // and still counts once.
  EXPECT_EQ(button->targetCount(), 1u);

  target.reset();  // a target that is gone is skipped and forgotten
  EXPECT_TRUE(button->tap());
  EXPECT_EQ(button->targetCount(), 0u);
  // actionCount covers closures and target registrations alike (the next test gets 1 from a target
  // alone). The entries of the dead target are gone, while the two closures belong to the button
  // and stay.
  EXPECT_EQ(button->actionCount(kControlEventAllEvents), 2u);
}

TEST_F(ControlTest, RemovingTargetsAndActions) {
  auto control = Control::create({0, 0, 10, 10});
  auto a = std::make_shared<Target>(), b = std::make_shared<Target>();
  // One registration may carry several events in its mask. The removal below takes only the
  // touch-up bit out of it, so the value-changed part must go on working.
  control->addTarget(a, &Target::tapped, kControlEventTouchUpInside | kControlEventValueChanged);
  control->addTarget(b, &Target::tapped, kControlEventTouchUpInside);
  auto id = control->addAction([](Control&) {}, kControlEventTouchUpInside);
  control->removeTarget(a.get(), kControlEventTouchUpInside);
  control->sendActions(kControlEventTouchUpInside);
  EXPECT_EQ(a->taps, 0);
  EXPECT_EQ(b->taps, 1);
  control->sendActions(kControlEventValueChanged);
  EXPECT_EQ(a->taps, 1) << "its other event stays";
  control->removeAction(id);
  // A null target stands for any target, so this drops b's registration. The closure had to go by
  // its id first for the count to reach zero, and a's value-changed entry survives because the
  // mask names another event.
  control->removeTarget(nullptr, kControlEventTouchUpInside);
  EXPECT_EQ(control->actionCount(kControlEventTouchUpInside), 0u);
  EXPECT_EQ(control->actionCount(kControlEventValueChanged), 1u);
}

TEST_F(ControlTest, ActionsMayChangeTheListWhileBeingSent) {
  auto control = Control::create({0, 0, 10, 10});
  int second = 0, added = 0;
  // Captured by reference because the first action is registered before the second exists. The id
  // is read only when the action runs, and by then it has been filled in.
  Control::ActionId secondId = 0;
  control->addAction([&](Control& c) {
    c.removeAction(secondId);
    c.addAction([&](Control&) { ++added; }, kControlEventValueChanged);
  }, kControlEventValueChanged);
  secondId = control->addAction([&](Control&) { ++second; }, kControlEventValueChanged);
  // The first send walks the list as it was at the start: the second action still runs although
  // the first has just removed it, and the newly added one waits. The next send runs the added
  // closure once, and the first action then adds another, so a third send would raise the counter
  // by two.
  control->sendActions(kControlEventValueChanged);
  EXPECT_EQ(second, 1) << "the send works on a snapshot";
  EXPECT_EQ(added, 0);
  control->sendActions(kControlEventValueChanged);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(added, 1);
}

TEST_F(ControlTest, TapReachesOnlyEnabledVisibleInteractiveControls) {
  struct Case {
    const char* what;
    std::function<void(Button&, View&)> spoil;
  };
  // Four cases spoil the button itself and two spoil only its superview, which shows that a tap
  // also looks at the ancestors and not just at the control's own flags.
  std::vector<Case> cases = {
      {"disabled", [](Button& b, View&) { b.setEnabled(false); }},
      {"hidden", [](Button& b, View&) { b.setHidden(true); }},
      {"transparent", [](Button& b, View&) { b.setAlpha(0); }},
      {"not interactive", [](Button& b, View&) { b.setUserInteractionEnabled(false); }},
      {"superview hidden", [](Button&, View& p) { p.setHidden(true); }},
      {"superview not interactive", [](Button&, View& p) { p.setUserInteractionEnabled(false); }},
  };
  for (auto& c : cases) {
    auto parent = View::create({0, 0, 100, 100});
    auto button = Button::create({0, 0, 44, 44});
    parent->addSubview(button);
    int taps = 0;
    // Listening to all events means that even a lone touch down from a refused tap would be
    // counted.
    button->addAction([&](Control&) { ++taps; }, kControlEventAllEvents);
    c.spoil(*button, *parent);
    EXPECT_FALSE(button->tap()) << c.what;
    EXPECT_EQ(taps, 0) << c.what;
  }
}

TEST_F(ControlTest, TouchTrackingSendsInsideAndOutsideEvents) {
  auto window = Window::create({0, 0, 200, 200});
  auto button = Button::create({50, 50, 50, 50});
  window->addSubview(button);
  std::vector<unsigned> events;
  for (unsigned e : {kControlEventTouchDown, kControlEventTouchDragExit, kControlEventTouchUpInside,
                     kControlEventTouchUpOutside}) {
    // The event is captured by value because the loop variable changes and ends before any action
    // runs. Each closure then logs the one event it was registered for.
    button->addAction([&events, e](Control&) { events.push_back(e); }, e);
  }
  // Touch points are in window coordinates: (60, 60) lies inside the button's 50 to 100 range, and
  // would lie outside its own 50 by 50 bounds.
  auto touch = std::make_shared<Touch>(button, Point{60, 60});
  button->touchesBegan({touch}, nullptr);
  EXPECT_TRUE(button->isHighlighted());
  // The new point is 50 beyond the button's right and bottom edges. Leaving the button drops the
  // highlight and sends drag exit, and the release that follows counts as outside.
  touch->moveTo({150, 150}, MonotonicTime::at(0.1));
  button->touchesMoved({touch}, nullptr);
  EXPECT_FALSE(button->isHighlighted());
  button->touchesEnded({touch}, nullptr);
  EXPECT_EQ(events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchDragExit,
                                           kControlEventTouchUpOutside}));
  events.clear();
  // A fresh touch that never moves shows that the earlier drag left no tracking state behind: it
  // ends as up inside, with no drag event between.
  auto inside = std::make_shared<Touch>(button, Point{70, 70});
  button->touchesBegan({inside}, nullptr);
  button->touchesEnded({inside}, nullptr);
  EXPECT_EQ(events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpInside}));
}

TEST_F(ControlTest, ButtonPerStateValuesFallBackToNormal) {
  auto button = Button::create({0, 0, 100, 40});
  // The images have the same size and are compared by pointer below, so a test failure cannot hide
  // behind two equal-looking blanks.
  auto normal = Image::blank(2, 2)->withName("Settings Icon");
  auto pressed = Image::blank(2, 2)->withName("Settings Icon Tap");
  button->setTitle("Play");
  button->setTitle("Playing", kControlStateSelected);
  button->setTitleColor(Color::redColor());
  button->setTitleColor(Color::blueColor(), kControlStateHighlighted);
  button->setImage(normal);
  button->setImage(pressed, kControlStateHighlighted);

  EXPECT_EQ(button->currentTitle(), "Play");
  EXPECT_EQ(button->titleLabel()->text(), "Play");
  EXPECT_EQ(button->titleLabel()->textColor(), Color::redColor());
  // Each property is looked up on its own. Highlighted has a colour and an image but no title, so
  // only the title falls back to the normal value.
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Play") << "no highlighted title: the normal one";
  EXPECT_EQ(button->currentTitleColor(), Color::blueColor());
  EXPECT_EQ(button->imageView()->image(), pressed);
  button->setHighlighted(false);
  // Selected is the reverse: it has its own title but no image, so the image goes back to the
  // normal one while the label text changes.
  button->setSelected(true);
  EXPECT_EQ(button->titleLabel()->text(), "Playing");
  EXPECT_EQ(button->currentImage(), normal);
  button->setEnabled(false);  // selected | disabled has nothing: normal
  EXPECT_EQ(button->currentTitle(), "Play");

  // An attributed title wins over the plain one.
  button->setEnabled(true);
  button->setSelected(false);
  button->setAttributedTitle(AttributedString("Fancy"));
  EXPECT_EQ(button->currentTitle(), "Fancy");
  // The attributed title covers the plain one without erasing it: currentTitle gives the text on
  // show, titleForState still gives the stored plain string.
  EXPECT_EQ(button->titleForState(kControlStateNormal), "Play");
}

TEST_F(ControlTest, ButtonLayoutAndSizeUseInsets) {
  auto button = Button::create({0, 0, 200, 50});
  button->titleLabel()->setFont(Font::systemFont(10));
  button->setTitle("abcd");  // 20 x 12
  button->setImage(Image::blank(16, 16));
  // Insets are given as top, left, bottom, right. The fitting width is 3 + 16 + 20 + 5 = 44, and
  // the height is 2 + 16 + 4 = 22, with the image as the taller of the pair.
  button->setContentEdgeInsets({2, 3, 4, 5});
  EXPECT_EQ(button->sizeThatFits({0, 0}), (Size{44, 22}));
  // Centring gives the image x = 3 + (192 - 36) / 2 = 81, and the title starts where it ends, at
  // 97. Each is centred vertically by its own height: 2 + (44 - 16) / 2 = 16 and 2 + (44 - 12) / 2
  // = 18.
  button->layoutIfNeeded();
  // The pair (36 wide) is centred in the content rectangle (3..195 x 2..46).
  EXPECT_EQ(button->imageView()->frame(), (Rect{81, 16, 16, 16}));
  EXPECT_EQ(button->titleLabel()->frame(), (Rect{97, 18, 20, 12}));
  button->contentHorizontalAlignment = ControlContentHorizontalAlignment::Left;
  // Opposite left and right insets move the title without changing its width: left-aligned it
  // would start at 3 + 16 = 19, and the 4 puts it at 23, still 20 wide.
  button->setTitleEdgeInsets({0, 4, 0, -4});
  button->setNeedsLayout();
  button->layoutIfNeeded();
  EXPECT_EQ(button->imageView()->frame(), (Rect{3, 16, 16, 16}));
  EXPECT_EQ(button->titleLabel()->frame(), (Rect{23, 18, 20, 12}));
  // The tree dump folds the label and the image view into the button's own line instead of listing
  // them as children.
  EXPECT_EQ(describeTree(button), "Button (0, 0, 200, 50) \"abcd\" image=(unnamed)\n");
}

// A button of an image alone holds no title label; the label, made when asked for or when a
// title comes, stands where it always stood (above the image view, under views added since)
// and shows the values set before it was made.
TEST_F(ControlTest, TheTitleLabelIsMadeWhenFirstNeeded) {
  struct Case {
    const char* name;
    std::function<void(Button&)> bring;  // what makes the label
  };
  const Case cases[] = {
      {"asked for", [](Button& b) { b.titleLabel(); }},
      {"a title set", [](Button& b) { b.setTitle(std::string("Play")); }},
      {"an attributed title set", [](Button& b) { b.setAttributedTitle(AttributedString("Play")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = Button::create({0, 0, 200, 50});
    button->setImage(Image::blank(16, 16));
    button->setTitleColor(Color::redColor());
    auto badge = View::create({0, 0, 4, 4});
    button->addSubview(badge);
    ASSERT_EQ(button->subviews().size(), 2u) << "the image view and the badge only";
    // Laying out before the label exists matters: the label made next gets no further pass from
    // this test, so its frame must be set when it is made.
    button->layoutIfNeeded();

    c.bring(*button);
    const auto& label = button->titleLabel();
    ASSERT_EQ(button->subviews().size(), 3u);
    // The badge was added before the label existed, yet the label has to slot in beneath it.
    // Appending it at the end would draw the title over views the caller put on top.
    EXPECT_EQ(button->subviews()[0], button->imageView());
    EXPECT_EQ(button->subviews()[1], label);
    EXPECT_EQ(button->subviews()[2], badge);
    EXPECT_EQ(label->textColor(), Color::redColor());
    EXPECT_EQ(label->lineBreakMode(), LineBreakMode::ByTruncatingMiddle);
    EXPECT_EQ(*label->font(), *Font::systemFont(15));
    // A label that was merely asked for has no text and stays hidden; the two cases that bring a
    // title show it.
    EXPECT_EQ(label->isHidden(), label->text().empty());
    EXPECT_EQ(label->frame(), button->titleRect()) << "placed without another layout";
  }
}

// A title wider than the room beside the image is narrowed to that room, and the image keeps its
// place beside it in the content rectangle whatever the alignment; the button's own size still
// takes the whole title. A title of a megabyte is measured as far as its room, not whole.
TEST_F(ControlTest, ALongTitleIsNarrowedBesideTheImageWhereverItIsAligned) {
  struct Case {
    ControlContentHorizontalAlignment alignment;
    Rect image;
    Rect title;
  };
  // Content 3..195 (192 wide): the image 16, the title the 176 left.
  const Case cases[] = {
      {ControlContentHorizontalAlignment::Center, {3, 16, 16, 16}, {19, 18, 176, 12}},
      {ControlContentHorizontalAlignment::Left, {3, 16, 16, 16}, {19, 18, 176, 12}},
      {ControlContentHorizontalAlignment::Right, {3, 16, 16, 16}, {19, 18, 176, 12}},
  };
  // Counts the bytes handed over for measuring and leaves the widths to the fake measurer, so the
  // frames below remain predictable.
  struct Counting : FakeTextMeasurer {
    float advance(std::string_view utf8, const Font& font) override {
      measured += utf8.size();
      return FakeTextMeasurer::advance(utf8, font);
    }
    std::size_t measured = 0;
  };
  auto measurer = std::make_shared<Counting>();
  // Installed before any button of this test is made, so the work on their titles goes through the
  // counter.
  TextMeasurer::setCurrent(measurer);
  // The 24-byte phrase is repeated until the text reaches a million bytes. Its first 48 bytes, at
  // 5 points a character, make the 240-wide title used first.
  std::string title;
  while (title.size() < 1000000) title += "Harbour of small lights ";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    auto button = Button::create({0, 0, 200, 50});
    button->titleLabel()->setFont(Font::systemFont(10));
    button->setTitle(title.substr(0, 48));  // 240 wide
    button->setImage(Image::blank(16, 16));
    button->setContentEdgeInsets({2, 3, 4, 5});
    // The alignment has no slack to share out here: the 16 of the image and the 176 of the
    // narrowed title fill the 192 of content, so the three cases expect identical frames.
    button->contentHorizontalAlignment = c.alignment;
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), c.image);
    EXPECT_EQ(button->titleLabel()->frame(), c.title);
    // The fitting size ignores the current width: 3 + 16 + 240 + 5 = 264.
    EXPECT_EQ(button->sizeThatFits({0, 0}), (Size{264, 22}));

    button->setTitle(title);
    // Reset after the title is set, so that only the measuring done by the layout pass is counted.
    measurer->measured = 0;
    button->setNeedsLayout();
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), c.image);
    EXPECT_EQ(button->titleLabel()->frame(), c.title);
    // About 35 characters fit into 176 points. The bound leaves generous room for repeated probing
    // but fails at once if the whole title is measured.
    EXPECT_LT(measurer->measured, 5000u);
  }
}

TEST_F(ControlTest, SwitchFlipsOnTapOnly) {
  auto sw = Switch::create();
  EXPECT_EQ(sw->frame().size, Switch::kSize);
  int changes = 0;
  sw->addAction([&](Control& c) {
    ++changes;
    EXPECT_TRUE(static_cast<Switch&>(c).isOn()) << "the new state is in place when the action runs";
  }, kControlEventValueChanged);
  // The switch goes on and off again, so it is off when the tap comes and the action can expect to
  // see it on.
  sw->setOn(true);
  sw->setOn(false, true);
  EXPECT_EQ(changes, 0) << "code changes send nothing";
  EXPECT_TRUE(sw->tap());
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(changes, 1);
  sw->setEnabled(false);
  // A disabled switch reports that the tap was not taken and keeps its state, so it stays on from
  // the tap before.
  EXPECT_FALSE(sw->tap());
  EXPECT_TRUE(sw->isOn());
}

TEST_F(ControlTest, SliderClampsAndReportsDrags) {
  auto slider = Slider::create({0, 0, 200, 31});
  slider->setMaximumValue(10);
  slider->setValue(20);
  EXPECT_EQ(slider->value(), 10);
  slider->setMinimumValue(12);  // pushes the maximum and the value up
  EXPECT_EQ(slider->maximumValue(), 12);
  EXPECT_EQ(slider->value(), 12);
  // Lowering the maximum pulls the value down with it, from 12 to 1, which is the value that must
  // survive the next call.
  slider->setMinimumValue(0);
  slider->setMaximumValue(1);
  // NaN compares false with both bounds, so a bare range check would let it through. The slider
  // must keep its old value instead.
  slider->setValue(std::nanf(""));
  EXPECT_EQ(slider->value(), 1);

  std::vector<float> seen;
  slider->addAction([&](Control& c) { seen.push_back(static_cast<Slider&>(c).value()); },
                    kControlEventValueChanged);
  // The repeated 0.2 is no change and sends nothing, and 2.0 is clamped to the maximum before it
  // is reported, so four positions give three events.
  slider->drag({0.2f, 0.2f, 0.5f, 2.0f});
  EXPECT_EQ(seen, (std::vector<float>{0.2f, 0.5f, 1.0f})) << "continuous: each change";
  seen.clear();
  slider->isContinuous = false;
  slider->drag({0.3f, 0.4f});
  EXPECT_EQ(seen, std::vector<float>{0.4f}) << "not continuous: once at the end";
}

TEST_F(ControlTest, SlidersMadeAfterAThumbAppearanceIsSetTakeItPerState) {
  auto before = Slider::create();
  auto& appearance = AppearanceRegistry::shared();
  const ImagePtr thumb = Image::blank(4, 4)->withName("thumb");
  const ImagePtr tapped = Image::blank(4, 4)->withName("thumb tapped");
  appearance.set(Slider::kAppearanceClass, Slider::kThumbImageProperty, thumb, kControlStateNormal);
  appearance.set(Slider::kAppearanceClass, Slider::kThumbImageProperty, tapped, kControlStateHighlighted);
  auto after = Slider::create();
  EXPECT_EQ(before->thumbImageForState(kControlStateNormal), nullptr) << "only sliders made afterwards";
  EXPECT_EQ(after->thumbImageForState(kControlStateNormal), thumb);
  EXPECT_EQ(after->thumbImageForState(kControlStateHighlighted), tapped);
  EXPECT_EQ(after->thumbImageForState(kControlStateDisabled), thumb) << "other states fall back to normal";
  // Storing null is not the same as storing nothing: highlighted now has an explicit empty value
  // and does not fall back, whereas disabled, which was never set, does.
  after->setThumbImage(nullptr, kControlStateHighlighted);
  EXPECT_EQ(after->thumbImageForState(kControlStateHighlighted), nullptr) << "the slider's own value wins";
}

class RecordingFieldDelegate : public TextFieldDelegate {
 public:
  std::vector<std::string> log;
  bool allowDigits = false;
  bool allowEnd = true;
  bool shouldBeginEditing(TextField&) override {
    log.push_back("shouldBegin");
    return true;
  }
  void didBeginEditing(TextField&) override { log.push_back("didBegin"); }
  bool shouldEndEditing(TextField&) override {
    log.push_back("shouldEnd");
    return allowEnd;
  }
  void didEndEditing(TextField&) override { log.push_back("didEnd"); }
  // The call is logged before the answer is worked out, so refused changes appear too. Empty text,
  // which is how a deletion arrives, passes even when digits are barred.
  bool shouldChangeCharacters(TextField&, TextRange range, const std::string& s) override {
    log.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " '" + s + "'");
    // The cast is needed because isdigit is undefined for negative values, and the first byte of a
    // character such as é is negative where char is signed.
    return allowDigits || s.empty() || !isdigit(static_cast<unsigned char>(s[0]));
  }
  bool shouldReturn(TextField&) override {
    log.push_back("shouldReturn");
    return true;
  }
};

TEST_F(ControlTest, TextFieldTypingAsksTheDelegate) {
  auto field = TextField::create({0, 0, 200, 30});
  auto delegate = std::make_shared<RecordingFieldDelegate>();
  field->setDelegate(delegate);
  int changed = 0;
  field->addAction([&](Control&) { ++changed; }, kControlEventEditingChanged);

  field->setText("in code");
  EXPECT_TRUE(delegate->log.empty()) << "code changes ask nobody";
  field->setText("");

  // Typing starts editing, then offers one character at a time and returns how many were accepted.
  // The é counts as one although it takes two bytes. Since the digit was refused, é is offered at
  // location 1, the same as the digit.
  EXPECT_EQ(field->type("a1é"), 2u);
  EXPECT_EQ(field->text(), "aé");
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(field->isFirstResponder());
  // Only the two accepted characters count; both setText calls and the refused digit sent no
  // editing-changed event.
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"shouldBegin", "didBegin", "change 0,0 'a'", "change 1,0 '1'",
                                                     "change 1,0 'é'"}));
  delegate->log.clear();
  // Deletes the whole character, not just its last byte, which would leave broken UTF-8.
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ(field->text(), "a");
  EXPECT_FALSE(field->replace({5, 1}, "x")) << "a range outside the text is refused";

  // Ending can be refused, except by force.
  delegate->allowEnd = false;
  EXPECT_FALSE(field->resignFirstResponder());
  EXPECT_TRUE(field->isEditing());
  auto parent = View::create();
  // endEditing is called on an ancestor and looks for the editing field below it, so the field
  // needs a superview. The delegate still refuses at this point, and the forced end goes through
  // and reports didEnd all the same.
  parent->addSubview(field);
  EXPECT_TRUE(parent->endEditing(true));
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(delegate->log.back(), "didEnd");
}

TEST_F(ControlTest, TextFieldFocusMovesBetweenFields) {
  auto a = TextField::create(), b = TextField::create();
  std::vector<std::string> events;
  a->addAction([&](Control&) { events.push_back("a begin"); }, kControlEventEditingDidBegin);
  a->addAction([&](Control&) { events.push_back("a end"); }, kControlEventEditingDidEnd);
  b->addAction([&](Control&) { events.push_back("b begin"); }, kControlEventEditingDidBegin);
  EXPECT_TRUE(a->becomeFirstResponder());
  // Focus is handed over in order: the old field ends editing before the new one begins, so two
  // fields are not editing at once.
  EXPECT_TRUE(b->becomeFirstResponder());
  EXPECT_EQ(events, (std::vector<std::string>{"a begin", "a end", "b begin"}));
  EXPECT_FALSE(a->isEditing());
  a->setEnabled(false);
  // A disabled field refuses focus before anything is taken from the current holder, so b keeps
  // it.
  EXPECT_FALSE(a->becomeFirstResponder());
  EXPECT_TRUE(b->isFirstResponder());
}

TEST_F(ControlTest, TextFieldReturnClearAndModes) {
  auto field = TextField::create();
  auto delegate = std::make_shared<RecordingFieldDelegate>();
  field->setDelegate(delegate);
  field->clearButtonMode = TextFieldViewMode::WhileEditing;
  field->setText("abc");
  EXPECT_FALSE(field->isClearButtonVisible());
  // The tap is made while the field is not editing, and it both empties the text and starts
  // editing.
  EXPECT_TRUE(field->tapClearButton());
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(field->pressReturn());
  EXPECT_TRUE(field->isEditing()) << "nobody listens for end-on-exit: the keyboard stays";
  // The empty closure is enough: having a listener for end-on-exit is what makes the return key
  // end editing, whatever the listener does.
  field->addAction([](Control&) {}, kControlEventEditingDidEndOnExit);
  EXPECT_TRUE(field->pressReturn());
  EXPECT_FALSE(field->isEditing());

  field->isSecureTextEntry = true;
  // Eight characters but nine bytes in UTF-8; the eight stars below show that masking goes by
  // character and that the text itself stays out of the description.
  field->setText("pässword");
  EXPECT_EQ(field->descriptionDetails(), "\"********\"");
  field->setText("");
  field->setPlaceholder("Search");
  EXPECT_EQ(field->descriptionDetails(), "placeholder=\"Search\"");
}

TEST_F(ControlTest, TextFieldDelegateIsHeldWeakly) {
  auto field = TextField::create();
  {
    auto delegate = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(delegate);
  }
  // This delegate would refuse both digits by default, so two accepted characters show that it is
  // no longer asked.
  EXPECT_EQ(field->type("12"), 2u) << "a delegate that is gone allows everything";
}

class RecordingViewDelegate : public TextViewDelegate {
 public:
  std::vector<std::string> log;
  bool shouldChangeText(TextView&, TextRange, const std::string& text) override {
    log.push_back("should '" + text + "'");
    return text != "no";
  }
  void didChange(TextView& tv) override { log.push_back("did " + tv.text()); }
};

TEST_F(ControlTest, TextViewEditingThroughTheDelegate) {
  auto tv = TextView::create();
  auto delegate = std::make_shared<RecordingViewDelegate>();
  tv->setDelegate(delegate);
  tv->setText("Hi");
  // The text view puts the whole string to its delegate as one change, unlike the text field,
  // which asks for each character.
  EXPECT_TRUE(tv->type(" there"));
  EXPECT_FALSE(tv->type("no"));
  EXPECT_EQ(tv->text(), "Hi there");
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"should ' there'", "did Hi there", "should 'no'"}));
  // Editing is ended first, so the check at the end shows that typing into a view that is not
  // editable does not start it again.
  tv->resignFirstResponder();
  tv->isEditable = false;
  EXPECT_FALSE(tv->type("x"));
  EXPECT_FALSE(tv->isEditing());
}

TEST_F(ControlTest, ActivityIndicatorHidesWhenStopped) {
  auto spinner = ActivityIndicator::create(ActivityIndicatorStyle::WhiteLarge);
  EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  // Takes effect at once on a stopped spinner, without waiting for the next start or stop.
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ControlTest, VisualEffectContentFollowsTheView) {
  auto effect = VisualEffectView::create(BlurEffectStyle::Dark, {0, 0, 100, 50});
  EXPECT_EQ(effect->contentView()->frame(), (Rect{0, 0, 100, 50}));
  effect->setFrame({0, 0, 300, 60});
  // The content view follows as soon as the frame is set; no layout pass is requested in between.
  EXPECT_EQ(effect->contentView()->frame(), (Rect{0, 0, 300, 60}));
  EXPECT_EQ(effect->effect(), BlurEffectStyle::Dark);
}

}  // namespace
}  // namespace melvo::platform
