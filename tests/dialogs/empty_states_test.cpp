// Empty and error states: where the cover goes (with and without sort tabs), the text and its
// button centred together 27 points apart, a new state replacing the one still held, the
// browse page's search-again card from its nib.
#include <memory>
#include <string>

#include "dialogs/empty_error_state.h"
#include "dialogs/empty_state_view.h"
#include "dialogs_fixture.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "shell/segment_tabs.h"

namespace melvo {
namespace {

namespace pf = platform;

// Checks the cover a screen shows when it has nothing to list or failed to load, and the
// search-again card. create() adds the cover to the screen's view, places it below the sort tabs
// if there are any, and removes the state the screen still holds in errorState. The tests store
// each cover in that field themselves, because the next create() finds the old one through it. The
// card instead gets its parts from a nib and reports taps to a delegate.
class EmptyStateTest : public test::DialogsTest {};

TEST_F(EmptyStateTest, TheCoverFillsTheScreenOrTheRoomBelowTheSortTabs) {
  auto screen = home();
  const pf::Rect bounds = screen->view()->bounds();
  auto plain = EmptyErrorState::create(screen.get(), "Oops! 😬", "Sorry, we couldn't find this page.");
  EXPECT_EQ(plain->frame(), bounds);
  EXPECT_EQ(plain->superview(), screen->view());
  // Holding the cover here is what makes the next create() take it out of the view.
  screen->errorState = plain;

  screen->sortTabs = pf::View::make<SegmentTabs>();
  screen->sortTabs->setFrame({0, 64, bounds.width(), SegmentTabs::kHeight});
  auto below = EmptyErrorState::create(screen.get(), "Let's Make History 🤘",
                                       "Go listen to something new, and we'll automagically store it for later!");
  const float top = 64 + SegmentTabs::kHeight;
  // The cover starts under the tabs and gives up the same amount of height, so its bottom still
  // meets the screen's bottom.
  EXPECT_EQ(below->frame(), (pf::Rect{0, top, bounds.width(), bounds.height() - top}));
  EXPECT_EQ(plain->superview(), nullptr) << "the state the screen held is taken away";
  EXPECT_EQ(below->button, nullptr);
  // A long message wraps 54 points inside the view.
  EXPECT_EQ(below->label->frame().width(), bounds.width() - 54);

  // One that was hidden and cleared stays in the view.
  below->setHidden(true);
  // With the field cleared, create() has no old state to remove, so the hidden cover stays among
  // the subviews.
  screen->errorState = nullptr;
  auto third = EmptyErrorState::create(screen.get(), "Oops! 😬", "");
  EXPECT_EQ(below->superview(), screen->view());
  // An empty message adds nothing to the title, not even a line break.
  EXPECT_EQ(third->label->attributedText().string(), "Oops! 😬");
}

TEST_F(EmptyStateTest, TheButtonComesOnlyWithALabelAndAnActionAndSits27BelowTheText) {
  auto screen = home();
  int retries = 0;
  struct Case {
    std::string label;
    bool withAction;
    bool button;
  };
  // A label without an action, or an action without a label, gives no button.
  const Case cases[] = {{"Retry", true, true}, {"Retry", false, false}, {"", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + (c.withAction ? " with action" : ""));
    auto state = EmptyErrorState::create(screen.get(), "Oops! 😬", "Sorry, we couldn't find this page.", c.label,
                                         c.withAction ? std::function<void()>([&] { ++retries; }) : nullptr);
    screen->errorState = state;
    ASSERT_EQ(state->button != nullptr, c.button);
    if (!c.button) continue;
    const pf::Rect box = state->bounds();
    const float buttonH = state->button->bounds().height();
    // Text and button both move up by half of the button's height plus the gap, rounded down, so
    // that the pair is centred and not the text alone. A 45-point button, for example, would give
    // 36.
    const float k = std::floor((buttonH + 27) / 2);
    // The width must take off the same 54 points the label wraps by, or the measured height could
    // be for a different number of lines.
    const float textH = Util::multilineAttributedStringHeight(state->label->attributedText(), box.width() - 54);
    EXPECT_EQ(state->button->bounds().width(), 184);
    EXPECT_EQ(state->label->transform(), pf::AffineTransform::translation(0, -k));
    // The text's bottom and the button's top, 27 apart, centred together.
    const float textBottom = box.height() / 2 - k + textH / 2;
    // Only the button's middle is rounded up: on the 667-point screen 333.5 becomes 334, so the
    // real gap is 27.5 and the check below allows half a point.
    const float buttonTop = std::ceil(box.height() / 2) + textH / 2 + 27 - k;
    EXPECT_FLOAT_EQ(state->button->frame().minY(), buttonTop);
    EXPECT_NEAR(buttonTop - textBottom, 27, 0.5);
    state->button->tap();
    EXPECT_EQ(retries, 1);
    const auto runs = state->label->attributedText().runs();
    // Title and message are separate runs, and the message, coming last, takes the meta colour.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back().attributes.foregroundColor, Styles_n::itemMetaColor());
  }
}

TEST_F(EmptyStateTest, WithoutAScreenTheViewIsBare) {
  auto state = EmptyErrorState::create(nullptr, "Oops!", "", "Retry", [] {});
  EXPECT_EQ(state->frame(), pf::Rect::zero());
  // A null screen ends the setup early: even with a label and an action given, neither the text
  // nor the button is made.
  EXPECT_EQ(state->label, nullptr);
  EXPECT_EQ(state->button, nullptr);
}

struct SearchAgainRecorder : EmptyStateViewDelegate {
  int taps = 0;
  void searchAgainTapped() override { ++taps; }
};

TEST_F(EmptyStateTest, TheSearchAgainCardComesFromItsNibAndReportsTaps) {
  auto card = pf::View::make<EmptyStateView>(pf::Rect{0, 0, 375, 220});
  ASSERT_NE(card->contentView(), nullptr);
  // The outlets are weak pointers, so they are locked into locals that the rest of the test can
  // use.
  auto title = card->titleLabel.lock();
  auto button = card->seachAgainButton.lock();
  ASSERT_TRUE(title && button && card->descriptionLabel.lock() && card->containerView.lock());
  EXPECT_EQ(button->currentTitle(), "Search VekMelvo");
  EXPECT_EQ(button->backgroundColor(), pf::Color::fromInt(0x2BC5B4));
  card->setData("No Channels Found", "Try another search.");
  EXPECT_EQ(title->text(), "No Channels Found");
  EXPECT_EQ(card->descriptionLabel.lock()->text(), "Try another search.");

  button->tap();  // no delegate: nothing happens
  auto recorder = std::make_shared<SearchAgainRecorder>();
  card->delegate = recorder;
  button->tap();
  EXPECT_EQ(recorder->taps, 1);

  // The card has to recolour itself on the switch; the expected colours are read after it, so they
  // are those of the new mode.
  Styles_n::toggleUIMode();
  EXPECT_EQ(card->containerView.lock()->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(title->textColor(), Styles_n::itemTitleColor());
}

}  // namespace
}  // namespace melvo
