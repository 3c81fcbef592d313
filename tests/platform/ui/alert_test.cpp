// The alert in a window: what it draws (backdrop, card, texts, buttons) in both styles, where its
// buttons stand, and what a click on them does.
#include "platform/ui/alert_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/text/font.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window_host.h"

namespace melvo::platform {
namespace {

// Channels are plain ints, so two colours can be subtracted without wrapping below zero. The sum
// in light() runs from 0 to 765 for byte channels and serves only to compare brightness.
struct Rgb {
  int r = 0, g = 0, b = 0;
  int light() const { return r + g + b; }
};

class AlertTest : public test_ui::HostedScreenTest {
 protected:
  // Any handler the caller put in an action is overwritten with one that notes the action's title
  // in `chosen`. The handlers capture the fixture, so the alert must not run one after the test
  // has ended.
  std::shared_ptr<AlertController> alertWith(std::vector<AlertAction> actions, std::string title = "Title",
                                             std::string message = "Message") {
    auto alert = AlertController::create(std::move(title), std::move(message));
    for (auto& action : actions) {
      action.handler = [this](const AlertAction& a) { chosen.push_back(a.title); };
      alert->addAction(std::move(action));
    }
    return alert;
  }
  // Presented as the player presents its alert (animated) and let settle.
  std::shared_ptr<AlertView> present(const std::shared_ptr<AlertController>& alert) {
    // The cast gives null when the view is not loaded or is of another class, which is why callers
    // assert the result before using it.
    screen->present(alert, true);
    world().advance(1);
    world().runUntilIdle();
    return std::dynamic_pointer_cast<AlertView>(alert->viewIfLoaded());
  }
  Rect inWindow(const View& view) const { return view.convertRectTo(view.bounds(), window.get()); }
  static Rgb pixel(const ImagePtr& image, Point point) {
    // Rows are read as tightly packed, four bytes a pixel. In a picture 320 wide, {5, 5} starts at
    // byte (5 * 320 + 5) * 4 = 6420. Fractions are cut off, and the point must lie inside the
    // picture.
    const auto& p = image->pixels();
    const auto at = (static_cast<std::size_t>(point.y) * static_cast<std::size_t>(p.width) +
                     static_cast<std::size_t>(point.x)) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
  }
  // Pixels of the rectangle (window points, scale 1) that are not the card's colour: ink.
  static int inkIn(const ImagePtr& image, const Rect& rect, Rgb card) {
    int ink = 0;
    // Edges are truncated and the far one is left out: a rectangle from 10.5 to 20.5 covers rows
    // 10 to 19.
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
      for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
        const Rgb px = pixel(image, {static_cast<CGFloat>(x), static_cast<CGFloat>(y)});
        // The comparison adds 0 or 1. A pixel 20 off in each channel sums to 60 and is not
        // counted; one 21 off in each sums to 63 and is.
        ink += std::abs(px.r - card.r) + std::abs(px.g - card.g) + std::abs(px.b - card.b) > 60;
      }
    }
    return ink;
  }

  // Titles of the actions whose handlers ran, in that order, over all the alerts of one test.
  std::vector<std::string> chosen;
};

TEST_F(AlertTest, DrawsABackdropACardItsTextsAndItsButtonsInBothStyles) {
  struct Case {
    const char* name;
    UserInterfaceStyle style;
    Color screenColor;
  };
  for (const Case& c : {Case{"light", UserInterfaceStyle::Light, Color::whiteColor()},
                        Case{"dark", UserInterfaceStyle::Dark, Color::grey(0.07f)}}) {
    SCOPED_TRACE(c.name);
    setOverrideUserInterfaceStyle(c.style);
    screen->view()->setBackgroundColor(c.screenColor);
    world().runUntilIdle();
    // Taken before the alert is presented, at the same point read again afterwards, so the two
    // differ only by the backdrop.
    const Rgb bare = pixel(window->snapshot(1), {5, 5});

    auto alert = alertWith({{"OK", AlertActionStyle::Cancel}}, "Playback not available", "The server could not be reached.");
    auto view = present(alert);
    ASSERT_TRUE(view);
    ASSERT_EQ(alert->viewWindow(), window);
    const auto picture = window->snapshot(1);
    ASSERT_TRUE(picture);

    // The backdrop dims the window; the card stands lighter than it, in the middle.
    const Rgb dimmed = pixel(picture, {5, 5});
    EXPECT_LT(dimmed.light(), bare.light());
    const Rect card = inWindow(*view->card());
    EXPECT_NEAR(card.midX(), window->bounds().midX(), 1);
    EXPECT_NEAR(card.midY(), window->bounds().midY(), 1);
    EXPECT_EQ(card.width(), AlertView::kCardWidth);
    // Six points in from the card's left edge. This colour is also the reference that ink is
    // measured against below, so the point has to fall on bare card, clear of text.
    const Rgb cardPixel = pixel(picture, {card.minX() + 6, card.midY()});
    EXPECT_GT(cardPixel.light(), dimmed.light() + 60);

    // Each text and the button's title are drawn on the card, as given.
    EXPECT_EQ(view->titleLabel()->text(), "Playback not available");
    EXPECT_EQ(view->messageLabel()->text(), "The server could not be reached.");
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_EQ(view->buttons()[0]->currentTitle(), "OK");
    // The casts give the braced list one element type. Ink is looked for within each label's own
    // rectangle, so one text cannot stand in for another that was not drawn.
    for (const View* drawn : {static_cast<const View*>(view->titleLabel().get()),
                              static_cast<const View*>(view->messageLabel().get()),
                              static_cast<const View*>(view->buttons()[0]->titleLabel().get())}) {
      EXPECT_GT(inkIn(picture, inWindow(*drawn), cardPixel), 0) << drawn->className();
    }
    // Inside the card, under its texts.
    EXPECT_TRUE(card.contains(inWindow(*view->buttons()[0]).center()));
    EXPECT_LT(inWindow(*view->messageLabel()).maxY(), inWindow(*view->buttons()[0]).minY());

    // Answering the alert frees the screen, which the next style's pass presents on again.
    ASSERT_TRUE(alert->tapAction("OK"));
    world().runUntilIdle();
  }
  // The override outlives each pass of the loop, so it is put back once both styles are done.
  setOverrideUserInterfaceStyle(UserInterfaceStyle::Unspecified);
}

TEST_F(AlertTest, ButtonsStandAsThePlatformsAlertPlacesThem) {
  const auto cancel = AlertActionStyle::Cancel;
  const auto plain = AlertActionStyle::Default;
  const auto destructive = AlertActionStyle::Destructive;
  const CGFloat w = AlertView::kCardWidth;
  const CGFloat h = AlertView::kButtonHeight;
  struct Case {
    const char* name;
    std::vector<AlertAction> actions;
    bool sideBySide;
    std::vector<Point> origins;  // each button's in the card, in the order of the actions, from the first's
  };
  // Origins follow the order of the actions, not the order on screen. With three actions Cancel is
  // listed first yet expected at {0, 2h}, below One at 0 and Two at h.
  const std::vector<Case> cases = {
      {"one: the card's width", {{"OK", cancel}}, false, {{0, 0}}},
      {"two: side by side, cancel on the left", {{"Delete", destructive}, {"Cancel", cancel}}, true, {{w / 2, 0}, {0, 0}}},
      {"three: stacked, cancel at the foot", {{"Cancel", cancel}, {"One", plain}, {"Two", plain}}, false,
       {{0, 2 * h}, {0, 0}, {0, h}}},
      {"two too long for half: stacked", {{"Cancel", cancel}, {"Remove everything from the queue", destructive}}, false,
       {{0, h}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = alertWith(c.actions);
    auto view = present(alert);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->buttons().size(), c.actions.size());
    EXPECT_EQ(view->buttonsSideBySide(), c.sideBySide);
    // The height of the texts is not known here, so the start of the button area is worked back
    // from the first button: found at top + 2h and expected at 2h, it gives top. The other buttons
    // are then checked against that.
    const CGFloat top = view->buttons()[0]->frame().minY() - c.origins[0].y;
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
      const auto& button = view->buttons()[i];
      EXPECT_EQ(button->frame().origin, (Point{c.origins[i].x, top + c.origins[i].y})) << i;
      EXPECT_EQ(button->frame().width(), c.sideBySide ? w / 2 : w) << i;
      EXPECT_EQ(button->frame().height(), h) << i;
      EXPECT_EQ(button->currentTitle(), c.actions[i].title);
      // Cancel bold, destructive red.
      const bool bold = button->titleLabel()->font()->weight() != FontWeight::Regular;
      EXPECT_EQ(bold, c.actions[i].style == cancel) << i;
      const Color ink = button->currentTitleColor();
      // Compared as a truth value, so the check also fails when a button that is not destructive
      // comes out red.
      EXPECT_EQ(ink.red() > 0.9f && ink.blue() < 0.3f, c.actions[i].style == destructive) << i;
    }
    CGFloat foot = 0;
    // The lowest button need not be the last action's: in the stacked cases Cancel comes first in
    // the list and stands at the foot. Hence the maximum over all of them.
    for (const auto& button : view->buttons()) foot = std::max(foot, button->frame().maxY());
    EXPECT_EQ(foot, view->card()->bounds().height()) << "the buttons end the card";
    // Dismissed without choosing an action, so that the next case can present its own alert.
    alert->dismiss(false);
    world().runUntilIdle();
  }
}

TEST_F(AlertTest, AMessageTallerThanTheWindowLeavesTheButtonsOnIt) {
  std::string message;
  for (int i = 0; i < 400; ++i) message += "A line of the message\n";
  auto view = present(alertWith({{"OK", AlertActionStyle::Cancel}}, "Title", message));
  ASSERT_TRUE(view);
  const Rect card = inWindow(*view->card());
  EXPECT_GE(card.minY(), AlertView::kWindowMargin - 1);
  EXPECT_LE(card.maxY(), window->bounds().maxY() - AlertView::kWindowMargin + 1);
  // Exact, unlike the checks against the window, which allow a point of slack: the button still
  // ends the card when the text does not fit.
  EXPECT_EQ(view->buttons()[0]->frame().maxY(), view->card()->bounds().maxY());
}

TEST_F(AlertTest, AClickOnAButtonChoosesItsActionOnceAndDismisses) {
  auto alert = alertWith({{"Stay", AlertActionStyle::Cancel}, {"Leave", AlertActionStyle::Destructive}});
  auto view = present(alert);
  ASSERT_TRUE(view);
  // The backdrop takes a click beside the card: nothing under it, nothing chosen.
  click({5, 5});
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(screen->presentedViewController(), alert);

  // The point is worked out while the alert is still in the window, because the second click has
  // to land on the same spot after the alert has gone.
  const Point leave = inWindow(*view->buttons()[1]).center();
  click(leave);
  EXPECT_EQ(chosen, std::vector<std::string>{"Leave"});
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_TRUE(alert->answered());
  // Answered once: a second click finds no alert, and the alert takes no other action.
  click(leave);
  // Both ways of answering without the mouse report false now, though "Stay" is a cancel action
  // that Escape could otherwise choose.
  EXPECT_FALSE(alert->tapAction("Stay"));
  EXPECT_FALSE(alert->performEscape());
  EXPECT_EQ(chosen, std::vector<std::string>{"Leave"});
}

TEST_F(AlertTest, ADisabledActionsButtonChoosesNothing) {
  // The null handler is replaced in alertWith, so a click that got through to "Save" would show up
  // in `chosen`.
  auto alert = alertWith({{"Save", AlertActionStyle::Default, nullptr, false}, {"Cancel", AlertActionStyle::Cancel}});
  auto view = present(alert);
  ASSERT_TRUE(view);
  click(inWindow(*view->buttons()[0]).center());
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(screen->presentedViewController(), alert);
  EXPECT_TRUE(host->pressKey(HostKey::Escape));  // the cancel action
  EXPECT_EQ(chosen, std::vector<std::string>{"Cancel"});
}

// Typing while an alert shows reaches nothing under it; the field that had the focus has it again
// once the alert is answered.
TEST_F(AlertTest, TheAlertHoldsTheFocusWhileItShows) {
  auto field = TextField::create({20, 100, 300, 40});
  screen->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  host->insertText("ab");
  auto alert = alertWith({{"OK", AlertActionStyle::Cancel}});
  ASSERT_TRUE(present(alert));
  host->insertText("cd");
  host->pressKey(HostKey::Backspace);
  // Had both inputs reached the field, it would read "abc": "cd" added, then one character
  // deleted.
  EXPECT_EQ(field->text(), "ab");
  ASSERT_TRUE(alert->tapAction("OK"));
  world().runUntilIdle();
  EXPECT_TRUE(field->isFirstResponder());
  // The new letter lands after "ab", so the field has its insertion point back as well as the
  // focus.
  host->insertText("e");
  EXPECT_EQ(field->text(), "abe");
}

}  // namespace
}  // namespace melvo::platform
