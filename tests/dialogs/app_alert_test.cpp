// The alert layer as a user sees it: toasts over the key window on the virtual clock (size and
// place, look by type, slide-in, lifetime, in-place replacement, the one waiting toast, taps),
// the action alert (box geometry, buttons, named methods, one at a time) and the download bar.
#include <cmath>
#include <functional>
#include <string>

#include "dialogs_fixture.h"
#include "foundation/colors.h"
#include "platform/ui/label.h"

namespace melvo {
namespace {

namespace pf = platform;

// Drives the shared alert object on virtual time and checks its three displays: toasts, action
// alerts and the download bar. A toast slides in, rests for its lifetime and leaves; a request
// made while it rests replaces it in place, and one made while it leaves waits in a single slot.
// Dismissals, taps and the timer all lead to the same exit, so many tests check that an event left
// over from one toast does not touch the next. Action alerts allow one box at a time and send
// button taps to methods the parent screen registered.
class ToastTest : public test::DialogsTest {
 protected:
  // Gives an empty string when there is no label or when the label has been taken out of its box,
  // so a replaced label never counts as the current text.
  std::string toastText() {
    auto label = alerts().simpleAlertLabel;
    return label && label->superview() ? label->attributedText().string() : std::string();
  }
  // Looks at the window and not just the pointer, because a box may still be held after it has
  // left the screen.
  bool onScreen() { return alerts().simpleAlertView && alerts().simpleAlertView->window() != nullptr; }
};

TEST_F(ToastTest, TheBoxFitsItsTextAndSitsCentredAtTop500ColouredByType) {
  // The fake measurer: 14-point text advances 7 points a character; a line is 16.8 points.
  struct Case {
    std::string text;
    int type;
    float width, height;
    pf::Color box;
    float textAlpha;
  };
  const std::string longText(40, 'x');  // 280 points: wraps at 218 into two lines
  // Types 0 and 4 are expected to look just like the neutral type.
  const Case cases[] = {
      {"Added to Queue!", AppAlertConfirmation, 15 * 7 + 42, 17 + 34, Styles_n::highlightColor(), 1.0f},
      {"Oops!", AppAlertError, 5 * 7 + 42, 17 + 34, pf::Color::fromInt(0xFF814A), 1.0f},
      {"One moment...", AppAlertNeutral, 13 * 7 + 42, 17 + 34, pf::Color::fromInt(0x3E3E3E), 0.9f},
      {"Connecting...", 0, 13 * 7 + 42, 17 + 34, pf::Color::fromInt(0x3E3E3E), 0.9f},
      {"Connecting...", 4, 13 * 7 + 42, 17 + 34, pf::Color::fromInt(0x3E3E3E), 0.9f},
      {longText, AppAlertNeutral, 218 + 42, 34 + 34, pf::Color::fromInt(0x3E3E3E), 0.9f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " type " + std::to_string(c.type));
    alerts().simpleAlert(c.text, c.type);
    auto box = alerts().simpleAlertView;
    ASSERT_TRUE(onScreen());
    // "Added to Queue!" has 15 characters, so its box is 105 + 42 = 147 wide and 17 + 34 = 51
    // high; the wrapped text gives 260 by 68.
    EXPECT_EQ(box->frame().size, (pf::Size{c.width, c.height}));
    // The slide keeps the layout's place; the frame moves only by the transform.
    EXPECT_EQ(box->center().y - box->bounds().height() / 2, 500);
    // Half points round up: the 260-point box would start at 57.5 and is placed at 58.
    EXPECT_EQ(box->center().x - box->bounds().width() / 2, std::ceil((375 - c.width) / 2));
    EXPECT_EQ(box->backgroundColor(), c.box);
    EXPECT_EQ(box->layer().cornerRadius(), 25);
    EXPECT_FLOAT_EQ(box->alpha(), 1.0f) << "opaque: nothing under it shows through";
    const auto runs = alerts().simpleAlertLabel->attributedText().runs();
    ASSERT_FALSE(runs.empty());
    // The neutral look is softened through the text colour alone, since the box itself has to stay
    // opaque.
    EXPECT_FLOAT_EQ(runs.front().attributes.foregroundColor->alpha(), c.textAlpha);
    // The label is inset by half of the added padding on each side, 21 across and 17 down.
    EXPECT_EQ(alerts().simpleAlertLabel->frame(), (pf::Rect{21, 17, c.width - 42, c.height - 34}));
    // The exit has to finish before the next case, or the next request would wait behind it
    // instead of showing at once.
    alerts().dismissAlert();
    advance(1);
    EXPECT_FALSE(onScreen());
  }
}

TEST_F(ToastTest, ItSlidesInOverSevenTenthsThenLeavesAfterItsLifetime) {
  alerts().simpleAlert("Playlist Created", AppAlertConfirmation);
  auto box = alerts().simpleAlertView;
  const float d = box->frame().height() + 20;  // a 667-point phone keeps 20 points for its status bar
  EXPECT_TRUE(alerts().simpleAlertShowing);
  advance(0.69);
  EXPECT_EQ(alerts().scheduledDismissals(), 0u) << "the lifetime starts when the slide-in ends";
  advance(0.02);
  // For this one-line toast the slide ends at 51 + 20 + 2 = 73 points below the layout's place.
  EXPECT_EQ(box->transform(), pf::AffineTransform::translation(0, d + 2));
  EXPECT_EQ(alerts().scheduledDismissals(), 1u);
  // The slide ends at 0.7 s and the lifetime is three seconds, so the exit is due at 3.7 s; the
  // checks sit just before and just after it.
  advance(2.98);  // 3.69 s
  EXPECT_FALSE(alerts().simpleAlertAnimating);
  advance(0.02);  // 3.71 s: the exit runs
  EXPECT_TRUE(alerts().simpleAlertAnimating);
  EXPECT_TRUE(onScreen());
  advance(0.45);
  EXPECT_FALSE(onScreen());
  EXPECT_FALSE(alerts().simpleAlertShowing);
  EXPECT_FALSE(alerts().simpleAlertAnimating);
  // The offset is cleared once the box has gone, so none of it carries over into a later slide.
  EXPECT_EQ(box->transform(), pf::AffineTransform::identity());
}

TEST_F(ToastTest, SetTimerCountsAtTheNextSchedulingAndAnExitRestoresThreeSeconds) {
  alerts().setTimer(10.0);
  alerts().simpleAlert("One moment...", AppAlertNeutral);
  // The exit is due at 0.7 + 10 = 10.7 s; the checks fall at 10.6 s and 10.8 s.
  advance(0.7 + 9.9);
  EXPECT_FALSE(alerts().simpleAlertAnimating) << "ten seconds, not three";
  advance(0.2);
  EXPECT_TRUE(alerts().simpleAlertAnimating);
  // The reset makes a longer lifetime good for one toast only; without it the next toast would
  // also rest for ten seconds.
  EXPECT_EQ(alerts().timer, 3.0) << "back to the default as the exit starts";
  advance(1);

  // A value set while a toast rests applies to the next scheduling (here a replacement).
  alerts().simpleAlert("Tuning in to your station.\nOne moment..", AppAlertNeutral);
  advance(1);
  // The resting toast has already been timed with three seconds, so this value first counts when
  // the replacement schedules its own dismissal, with the exit due 0.3 + 1.0 = 1.3 s after the
  // flip starts.
  alerts().setTimer(1.0);
  alerts().simpleAlert("Enjoy your radio!", AppAlertConfirmation);
  EXPECT_EQ(toastText(), "Enjoy your radio!");
  advance(0.3 + 0.95);
  EXPECT_FALSE(alerts().simpleAlertAnimating);
  advance(0.1);
  EXPECT_TRUE(alerts().simpleAlertAnimating) << "one second after the flip ended";
}

TEST_F(ToastTest, ANewToastFlipsInPlaceAndItsLifetimeStartsWhenTheFlipEnds) {
  alerts().simpleAlert("Connecting...", AppAlertNeutral);
  // Two seconds is past the slide-in, so the first toast is at rest with a dismissal pending for
  // 3.7 s.
  advance(2.0);
  auto box = alerts().simpleAlertView;
  const auto oldLabel = alerts().simpleAlertLabel;
  alerts().simpleAlert("Added to Queue!", AppAlertConfirmation);
  EXPECT_EQ(alerts().simpleAlertView, box) << "the same box";
  EXPECT_EQ(oldLabel->superview(), nullptr);
  EXPECT_EQ(toastText(), "Added to Queue!");
  EXPECT_EQ(box->frame().width(), 15 * 7 + 42) << "the new size applies at once";
  // last() gives the latest recorded animation, so nothing else may animate between the
  // replacement and this read.
  const auto* flip = pf::AnimationRecorder::current().last();
  ASSERT_NE(flip, nullptr);
  EXPECT_EQ(flip->kind, pf::AnimationRecord::Kind::Transition);
  EXPECT_EQ(flip->options & pf::kAnimationTransitionMask, pf::kAnimationTransitionFlipFromBottom);
  EXPECT_DOUBLE_EQ(flip->duration, 0.3);
  EXPECT_EQ(alerts().scheduledDismissals(), 0u) << "the first toast's dismissal was cancelled";
  // Had the old dismissal survived, the toast would have left 1.7 s after the replacement. Its own
  // exit is due after 3.3 s, between the checks at 3.2 s and 3.4 s.
  advance(0.3 + 2.9);
  EXPECT_FALSE(alerts().simpleAlertAnimating);
  advance(0.2);
  EXPECT_TRUE(alerts().simpleAlertAnimating);
}

TEST_F(ToastTest, DuringAnExitOnlyTheLatestRequestWaitsAndShowsAfterIt) {
  alerts().simpleAlert("Connecting...", AppAlertNeutral);
  advance(1);
  alerts().dismissAlert();
  alerts().simpleAlert("First", AppAlertNeutral);
  alerts().simpleAlert("Second", AppAlertError);
  ASSERT_TRUE(alerts().nextAlert.has_value());
  // There is one waiting slot, so "Second" overwrites "First", which is never shown.
  EXPECT_EQ((*alerts().nextAlert)["title"], "Second");
  // The leaving toast keeps its own text; the waiting one must not change it halfway through the
  // exit.
  EXPECT_EQ(toastText(), "Connecting...");
  advance(0.46);
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(toastText(), "Second");
  EXPECT_EQ(alerts().simpleAlertView->backgroundColor(), pf::Color::fromInt(0xFF814A));
  // The slot is emptied when its toast is shown, otherwise the same toast would come up again
  // after the next exit.
  EXPECT_FALSE(alerts().nextAlert.has_value());
}

// A wait toast asked for while another toast leaves waits behind that exit; its reply's
// dismissal, arriving before the exit ends, ends it too: it never shows over what the reply
// brought, and the next toast has the usual lifetime.
TEST_F(ToastTest, AWaitToastQueuedBehindAnExitEndsWithItsReply) {
  alerts().simpleAlert("Playlist Created", AppAlertConfirmation);
  advance(1);
  alerts().dismissAlert();
  // The order matters: the exit already under way reset the timer when it started, so the ten
  // seconds set now would stay for the waiting toast.
  alerts().setTimer(10);
  alerts().simpleAlert("One Moment...", AppAlertConfirmation);
  ASSERT_TRUE(alerts().nextAlert.has_value());
  // A dismissal during an exit starts no second exit; it drops the waiting toast and puts the
  // timer back to three seconds.
  alerts().dismissAlert();  // the reply
  EXPECT_FALSE(alerts().nextAlert.has_value());
  advance(0.5);
  EXPECT_FALSE(onScreen());
  EXPECT_EQ(alerts().timer, 3);
  advance(10);
  EXPECT_FALSE(onScreen());
}

TEST_F(ToastTest, ATapStartsTheExitWhileRestingOrSlidingIn) {
  // A tap at 0.1 s catches the toast still sliding in, and one at 1.5 s catches it at rest.
  for (double after : {0.1, 1.5}) {
    SCOPED_TRACE(after);
    alerts().simpleAlert("Playlist Deleted", AppAlertConfirmation);
    advance(after);
    auto button = std::dynamic_pointer_cast<pf::Button>(alerts().simpleAlertView->subviews().front());
    ASSERT_NE(button, nullptr);
    button->tap();
    EXPECT_TRUE(alerts().simpleAlertAnimating);
    advance(0.46);
    // The slide-in of a toast tapped early ends without timing a dismissal.
    advance(1);
    EXPECT_FALSE(onScreen());
    // By now 1.56 s have passed for the early tap, so a dismissal timed when its slide-in was due
    // to end, at 0.7 s, would be counted here.
    EXPECT_EQ(alerts().scheduledDismissals(), 0u);
  }
}

TEST_F(ToastTest, ASecondExitDuringTheFirstLeavesTheNextToastShowing) {
  struct Case {
    const char* name;
    double before;  // after the toast was asked for, when the first exit has begun
    std::function<void()> firstExit;
    std::function<void()> secondExit;
  };
  auto tapToast = [this] {
    auto button = std::dynamic_pointer_cast<pf::Button>(alerts().simpleAlertView->subviews().front());
    // A failed assertion here returns from the lambda only; the test itself carries on.
    ASSERT_NE(button, nullptr);
    button->tap();
  };
  auto dismiss = [this] { alerts().dismissAlert(); };
  // The second case waits until 3.75 s, when the timed exit has run for 0.05 s, so its first exit
  // is an empty function.
  const Case cases[] = {
      {"a tap on a leaving toast", 1.0, dismiss, tapToast},
      {"a dismissal during the timed exit", 0.7 + 3.0 + 0.05, [] {}, dismiss},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts().simpleAlert("One Moment...", AppAlertNeutral);
    advance(c.before);
    c.firstExit();
    ASSERT_TRUE(alerts().simpleAlertAnimating);
    advance(0.1);
    c.secondExit();
    // The new toast is asked for after the second exit, because a dismissal during an exit would
    // drop a toast already waiting.
    alerts().simpleAlert("Added to Queue", AppAlertConfirmation);
    advance(0.5);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(toastText(), "Added to Queue");
    // It lives its own lifetime, then leaves.
    advance(0.7 + 2.0);
    EXPECT_TRUE(onScreen());
    advance(2.0);
    EXPECT_FALSE(onScreen());
  }
}

TEST_F(ToastTest, AToastTakenAwayWhileSlidingInDoesNotCutTheNextOneShort) {
  alerts().simpleAlert("One Moment...", AppAlertConfirmation);
  advance(0.1);
  alerts().dismissAlert();  // the wait it stood for is over
  advance(0.9);             // 1.0 s: gone, and its slide-in would have ended at 0.7 s
  EXPECT_FALSE(onScreen());
  alerts().simpleAlert("Enjoy your radio!", AppAlertConfirmation);
  // The new toast is asked for at 1.0 s and leaves at 4.7 s. A dismissal left over from the first
  // slide-in would have fired at 3.7 s and failed this check.
  advance(0.7 + 2.9);  // 4.6 s: the new toast rests for its own three seconds
  EXPECT_TRUE(onScreen());
  EXPECT_FALSE(alerts().simpleAlertAnimating);
  advance(0.2);
  EXPECT_TRUE(alerts().simpleAlertAnimating);
}

TEST_F(ToastTest, AToastWithoutTextAndADismissBeforeAnyToastDoNothing) {
  alerts().dismissAlert();
  alerts().setTimer(5);
  alerts().dismissAlert();
  // Once a box exists a dismissal resets the lifetime to three seconds; before that it returns
  // without touching the timer.
  EXPECT_EQ(alerts().timer, 5) << "no box yet: the lifetime stays";
  alerts().simpleAlert("", AppAlertError);
  // Empty text is turned away before a box is even created.
  EXPECT_EQ(alerts().simpleAlertView, nullptr);
  EXPECT_FALSE(alerts().simpleAlertShowing);
}

// ---------------------------------------------------------------- action alerts

class ActionAlertTest : public test::DialogsTest {};

// A screen with a method action-alert buttons may name.
class RetryScreen : public test::HomeScreen, public AlertSelectorTarget {
 public:
  RetryScreen() {
    // The name is what a button's selector is matched against. The handler captures this, so it
    // must not be called after the screen is gone.
    registerAlertSelector("retry", [this] { ++retries; });
  }
  int retries = 0;
};

TEST_F(ActionAlertTest, TheBoxGrowsWithItsTextsAndCentresOnTheScreen) {
  struct Case {
    std::string subtitle;
    Value buttons;
    std::size_t buttonCount;
    float buttonWidth;
  };
  const Value three = Value::array({Value{{"label", "A"}, {"highlight", "0"}}, Value{{"label", "B"}, {"highlight", "1"}},
                                    Value{{"label", "C"}, {"highlight", "0"}}});
  // An empty array and a null value both lead to the single default "Okay" button across the full
  // width.
  const Case cases[] = {
      {"There are no songs waiting to download.", Value::array(), 1, 260},
      {"", Value(), 1, 260},
      {"x", three, 3, 260.0f / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtitle);
    alerts().actionAlert("No Sync Needed", c.subtitle, c.buttons, AppAlertNeutral);
    auto box = alerts().actionAlertView;
    ASSERT_NE(box, nullptr);
    // Title: 15-point text, one line 18 points; subtitle 13-point, 15.6 -> 16 per line.
    const float sH = c.subtitle.empty() ? 0 : (c.subtitle.size() * 6.5f > 218 ? 32 : 16);
    // The three cases give 158, 126 and 142 points, each rounded up from a half.
    const float H = std::ceil(18 + 59.5f + sH + 48);
    EXPECT_EQ(box->bounds().size, (pf::Size{260, H}));
    // Here half points round down, unlike the toast: the left edge of 57.5 becomes 57, which puts
    // the centre at 187.
    EXPECT_EQ(box->center().x, std::floor((375 - 260) / 2.0f) + 130);
    EXPECT_EQ(box->center().y, std::floor((667 - H) / 2) + H / 2);
    ASSERT_EQ(alerts().actionButtons.size(), c.buttonCount);
    for (std::size_t i = 0; i < c.buttonCount; ++i) {
      const auto& button = alerts().actionButtons[i];
      EXPECT_FLOAT_EQ(button->frame().width(), c.buttonWidth);
      // Three buttons of 86.67 points start at 0, 86.67 and 173.33; the widths are not rounded, so
      // together they fill the box exactly.
      EXPECT_FLOAT_EQ(button->frame().minX(), static_cast<float>(i) * c.buttonWidth);
      EXPECT_EQ(button->frame().minY(), H - 48);
      // Every button after the first carries a hairline at its left edge.
      EXPECT_EQ(button->subviews().size(), alerts().actionButtons[0]->subviews().size() + (i > 0 ? 1 : 0)) << i;
      if (i > 0) EXPECT_EQ(button->subviews().back()->frame(), (pf::Rect{0, 0, 1, 48}));
    }
    if (c.buttonCount == 1) EXPECT_EQ(alerts().actionButtons[0]->currentTitle(), "Okay");
    // The header's label grows with the title; no subtitle label without a subtitle.
    std::size_t labels = 0;
    for (const auto& v : box->subviews()) labels += std::dynamic_pointer_cast<pf::Label>(v) ? 1 : 0;
    EXPECT_EQ(labels, c.subtitle.empty() ? 1u : 2u);
    alerts().dismissActionAlert();
    advance(0.41);
    EXPECT_EQ(alerts().actionAlertView, nullptr);
    // The local pointer keeps the box alive after the alert object has let go of it, so its
    // removal from the window can be checked.
    EXPECT_EQ(box->superview(), nullptr);
  }
}

TEST_F(ActionAlertTest, ASecondAlertWhileOneIsUpIsDroppedAndAToastStillShows) {
  alerts().actionAlert("Start Your Library", "You haven't liked any songs yet.", Value(), AppAlertNeutral);
  auto first = alerts().actionAlertView;
  alerts().actionAlert("Radio Under Construction", "", Value(), AppAlertError);
  EXPECT_EQ(alerts().actionAlertView, first);
  alerts().simpleAlert("Added to Queue!", AppAlertConfirmation);
  EXPECT_TRUE(alerts().simpleAlertShowing);
  alerts().actionButtons.front()->tap();  // "Okay" dismisses
  advance(0.41);
  // Nothing takes the first alert's place, which shows that the second request was dropped and not
  // queued as a toast would be.
  EXPECT_EQ(alerts().actionAlertView, nullptr);
  EXPECT_EQ(alerts().actionFill, nullptr);
}

TEST_F(ActionAlertTest, AButtonCallsOnlyAMethodTheScreenRegistered) {
  auto screen = std::make_shared<RetryScreen>();
  alerts().parentVC = screen;
  // The first selector is registered by the screen and the second is not, so one alert covers both
  // outcomes.
  const Value buttons = Value::array({Value{{"label", "Retry"}, {"highlight", "1"}, {"selector", "retry"}},
                                      Value{{"label", "Other"}, {"highlight", "0"}, {"selector", "deleteEverything"}}});
  alerts().actionAlert("Oops!", "We had trouble.", buttons, AppAlertError);
  alerts().actionButtons[0]->tap();
  advance(1);
  EXPECT_EQ(screen->retries, 1);
  ASSERT_NE(alerts().actionAlertView, nullptr) << "a named method leaves the alert up";
  alerts().actionButtons[1]->tap();
  advance(1);
  EXPECT_EQ(alerts().actionAlertView, nullptr) << "an unknown name dismisses";

  // With the parent cleared even the registered name finds no target, so the same "Retry" button
  // now closes the alert and the count stays at one.
  alerts().parentVC.reset();
  alerts().actionAlert("Oops!", "", buttons, AppAlertError);
  alerts().actionButtons[0]->tap();
  advance(1);
  EXPECT_EQ(screen->retries, 1);
  EXPECT_EQ(alerts().actionAlertView, nullptr) << "no screen: the button dismisses";
}

TEST_F(ActionAlertTest, TheDownloadBarCountsWhatRemainsAndHonoursTheBlock) {
  // Updating and hiding do nothing while there is no bar, and the 3 is not remembered: the bar
  // later opens at 0.
  alerts().updateCacheBar(3);
  alerts().hideCacheBar();
  EXPECT_EQ(alerts().cacheBar, nullptr);
  // The block stops showCacheBar() before it creates a bar, and lifting it does not bring one up;
  // the bar has to be asked for again.
  alerts().blockCacheDisplay(true);
  alerts().showCacheBar();
  EXPECT_EQ(alerts().cacheBar, nullptr);
  alerts().blockCacheDisplay(false);
  alerts().showCacheBar();
  ASSERT_NE(alerts().cacheBar, nullptr);
  EXPECT_EQ(alerts().cacheBarLabel->attributedText().string(), "Download In Progress... 0 Songs Remaining");
  alerts().updateCacheBar(5);
  EXPECT_EQ(alerts().cacheBarLabel->attributedText().string(), "Download In Progress... 5 Songs Remaining");
  const auto runs = alerts().cacheBarLabel->attributedText().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0].attributes.foregroundColor->alpha(), 0.57f);
  advance(0.2);
  EXPECT_EQ(alerts().cacheBar->transform(), pf::AffineTransform::identity());
  alerts().hideCacheBar();
  advance(0.2);
  // Hiding only moves the bar up by 20 points, so showing or hiding has to be judged by the
  // transform and not by whether the bar exists.
  EXPECT_EQ(alerts().cacheBar->transform(), pf::AffineTransform::translation(0, -20));
  EXPECT_NE(alerts().cacheBar->superview(), nullptr) << "the bar stays in the window";
}

}  // namespace
}  // namespace melvo
