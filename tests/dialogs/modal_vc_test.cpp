// The modal controller: the action record, the dialog card's size and place, the background,
// which block runs for each way of closing, the refused save, the out-of-range tap, the
// player closed first for an action that opens a screen, and the page-view event.
#include <algorithm>
#include <cmath>
#include <string>

#include "analytics/melvo_analytics.h"
#include "dialogs/modal_presenter.h"
#include "dialogs_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "platform/ui/view_renderer.h"
#include "service/settings.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/visual_effect_view.h"

namespace melvo {
namespace {

namespace pf = platform;

// Drives the modal controller the way a person would, by presenting it, tapping buttons or outside
// it and letting time pass, then checks frames, drawn pixels and which blocks ran. A helper builds
// dialogs whose blocks write their label, or "cancelled", into one list, so the list's content and
// order tell how a modal closed. Most checks need the modal presented and simulated time advanced
// first, because closing and its blocks take time. Tests that change the dark-mode setting put it
// back at the end, and loops close each modal before presenting the next.
TEST(ModalActionTest, AFreshActionExportsTheDefaults) {
  const ModalActionData data = ModalAction().getData();
  EXPECT_EQ(data.label, "");
  EXPECT_EQ(data.value, "");
  EXPECT_EQ(data.icon, "");
  EXPECT_EQ(data.modalData, Value::object());
  EXPECT_EQ(data.style, 0u);
  EXPECT_EQ(data.accessory, 0);
  EXPECT_FALSE(data.divider || data.pushingVC || data.isPlay || data.isLive || data.isSelected || data.isSaveButton ||
               data.noTinting);
  EXPECT_TRUE(data.shouldDismissParentVC);
  EXPECT_FALSE(data.tintColor.has_value());
  EXPECT_FALSE(static_cast<bool>(data.action));

  ModalAction filled;
  filled.modalData = Value::array({1});  // not a dictionary
  // Two blocks are set but a single one is exported. The check below asks only that it isn't
  // empty, not which of the two was taken.
  filled.completion = [] {};
  filled.tapAction = [] {};
  const ModalActionData other = filled.getData();
  EXPECT_EQ(other.modalData, Value::object());
  EXPECT_TRUE(static_cast<bool>(other.action));
}

// WCAG contrast of two opaque colours (1: none).
double contrast(const pf::Color& a, const pf::Color& b) {
  // Each channel is turned from its gamma-coded value into linear light before the weighted sum,
  // since adding the coded values would misjudge how bright a colour looks.
  const auto lum = [](const pf::Color& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
  };
  const double x = lum(a), y = lum(b);
  // The lighter colour goes on top, so the order of the arguments doesn't matter and the result is
  // never below 1. Black against white gives 1.05 / 0.05 = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class ModalTest : public test::DialogsTest {
 protected:
  // A dialog of the type with the title, message and actions (labels, styles).
  std::shared_ptr<ModalVC> dialog(std::uint64_t type, const std::string& title, const std::string& message,
                                  std::vector<std::pair<std::string, std::uint64_t>> buttons) {
    auto modal = ModalVC::create();
    modal->type = type;
    modal->setDialogTitle(title, message);
    for (const auto& [label, style] : buttons) {
      ModalAction action;
      action.label = label;
      action.style = style;
      // The label is copied into the block because the list it comes from is gone once this
      // function returns, while the block runs later on a tap.
      action.completion = [this, label = label] { ran.push_back(label); };
      modal->addAction(action);
    }
    // Closing without callbacks adds nothing to the list, so an empty list tells that case apart
    // from a tap outside.
    modal->cancelled = [this] { ran.push_back("cancelled"); };
    return modal;
  }
  std::vector<std::string> ran;
};

TEST_F(ModalTest, TheDialogCardFollowsItsTextAndActions) {
  // The card is 375 - 80 = 295 wide; the text wraps at 295 - 54 = 241 points. `extra` is what
  // the card adds to the text's height.
  struct Case {
    std::uint64_t type;
    std::string title, message;
    std::size_t actions;
    float extra;
  };
  // The field of the input dialog: ceil(one line of "Gg" in the 16-point field font, 19.2) + 20,
  // plus 20 below it.
  const float field = 20 + 20 + 20;
  // With n actions the card grows by 48n + 6(n - 1) + 27: 75 for one, 129 for two, 183 for three.
  // With none it grows by nothing at all, not even the 27 below the buttons. The input dialog with
  // two actions thus adds 47 + 129 + 60 = 236 to its text, and the Dolby dialog has 5 points more
  // than a plain one.
  const Case cases[] = {
      {ModalType::Dialog, "Oops!", "Short.", 0, 47},
      {ModalType::Dialog, "Oops!", "Short.", 1, 47 + 48 + 27},
      // Three actions add 3 x 48 + 2 x 6 + 27 = 183.
      {ModalType::Dialog, "Oops!", "Short.", 3, 47 + 183},
      {ModalType::Dialog, "Oops!", std::string(120, 'w'), 1, 47 + 48 + 27},
      {ModalType::InputDialog, "Name Your Playlist", "", 2, 47 + 2 * 48 + 6 + 27 + field},
      {ModalType::DolbyDialog, "Dolby Atmos device detected", "Look for the icon.", 1, 47 + 5 + 48 + 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " " + std::to_string(c.actions));
    std::vector<std::pair<std::string, std::uint64_t>> buttons;
    for (std::size_t i = 0; i < c.actions; ++i) buttons.push_back({"B" + std::to_string(i), ModalActionStyle::Subtle});
    auto modal = dialog(c.type, c.title, c.message, buttons);
    present(modal);
    // The text is measured with the width it wraps at inside the card and rounded up to whole
    // points, so a change of font moves both sides of the comparison and only the fixed extras are
    // tested.
    const float text = std::ceil(Util::multilineAttributedStringHeight(modal->getDialogAttributedString(), 241));
    EXPECT_GT(text, 0);
    const float height = text + c.extra;
    EXPECT_FLOAT_EQ(modal->getDialogHeight(295), height);
    const pf::Rect card = modal->getContentsWrap()->frame();
    EXPECT_EQ(card.width(), 295);
    EXPECT_EQ(card.minX(), 40);
    EXPECT_FLOAT_EQ(card.height(), height);
    // The card is centred on the 667-point screen and its top is rounded up: a height of 200 would
    // leave 233.5 and start the card at 234.
    EXPECT_EQ(card.minY(), std::ceil((667 - height) / 2));
    EXPECT_EQ(modal->getContentsWrap()->layer().cornerRadius(), 6);
    // The buttons are stacked 54 apart under the text, 27 from the sides.
    const auto& shown = modal->getDialogButtons();
    ASSERT_EQ(shown.size(), c.actions);
    // The loop compares neighbours, so it starts at the second button and does nothing for cases
    // with fewer than two. The step of 54 is a button of 48 plus a gap of 6.
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i]->frame().minY() - shown[i - 1]->frame().minY(), 54);
      // The button's own minY is used in the expected frame, so this line tests only its x, width
      // and height.
      EXPECT_EQ(shown[i]->frame(), (pf::Rect{27, shown[i]->frame().minY(), 241, 48}));
    }
    EXPECT_EQ(modal->dialogInput != nullptr, c.type == ModalType::InputDialog);
    modal->dismissWithoutCallbacks();
    advance(1);
  }
}

TEST_F(ModalTest, ADialogWithoutTextMeasuresNothing) {
  auto modal = dialog(ModalType::Dialog, "", "", {{"Okay", ModalActionStyle::Subtle}, {"No", ModalActionStyle::Subtle}});
  // Without text the height is 0 even though two buttons are set, so neither the buttons nor the
  // margins count on their own.
  EXPECT_EQ(modal->getDialogHeight(295), 0);
}

TEST_F(ModalTest, TheTextIsTitleThenMessageAndAnEmptyTitleLeavesAnEmptyLine) {
  auto modal = dialog(ModalType::Dialog, "", "Only a message.", {{"Okay", ModalActionStyle::Subtle}});
  present(modal);
  EXPECT_EQ(modal->getDialogAttributedString().string(), "\nOnly a message.");
  EXPECT_EQ(modal->getDialogLabel()->accessibilityLabel, "dialogLabel");
  EXPECT_EQ(modal->getDialogLabel()->accessibilityValue, "Only a message.");
  const auto runs = modal->getDialogAttributedString().runs();
  // The count is asserted before the last run is read. That run holds the message, whose font must
  // be the condensed meta one although no title stands before it.
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_NE(runs.back().attributes.font, nullptr);
  EXPECT_EQ(*runs.back().attributes.font, *Styles_n::getLabelMetaStylesAsCondensed(false).font);
}

TEST_F(ModalTest, ButtonsTakeTheLookOfTheirStyleOrTint) {
  auto modal = dialog(ModalType::Dialog, "Delete Playlist", "",
                      {{"Save", ModalActionStyle::Highlight}, {"Delete", ModalActionStyle::Alert},
                       {"Cancel", ModalActionStyle::Subtle}, {"Okay", ModalActionStyle::Standard}});
  ModalAction tinted;
  tinted.label = "Tinted";
  tinted.style = ModalActionStyle::Alert;
  // The tint is given along with the alert style, and the look expected below is the tinted one: a
  // white title and a radius of 24, half of the button's height of 48.
  tinted.tintColor = pf::Color::fromInt(0x123456);
  modal->addAction(tinted);
  present(modal);
  const auto& buttons = modal->getDialogButtons();
  ASSERT_EQ(buttons.size(), 5u);
  const std::shared_ptr<pf::Button> expected[] = {Styles_n::newHighlightButton(), Styles_n::newAlertButton(),
                                                  Styles_n::newSubtleButton(), Styles_n::newStandardButton()};
  // Only the first four are compared with the style's own buttons, because the fifth takes its
  // look from the tint.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons[i]->currentTitleColor(), expected[i]->currentTitleColor()) << i;
    // The tag is the action's index, in the order the actions were added, and it links a tapped
    // button to its action.
    EXPECT_EQ(buttons[i]->tag(), static_cast<long>(i));
  }
  EXPECT_EQ(buttons[4]->currentTitleColor(), pf::Color::whiteColor());
  EXPECT_EQ(buttons[4]->layer().cornerRadius(), 24);
}

TEST_F(ModalTest, ADialogIsNeverBlurredASheetIs) {
  auto modal = dialog(ModalType::Dialog, "Oops!", "", {{"Okay", ModalActionStyle::Subtle}});
  // The flag is turned on before presenting to show that a dialog switches it off again by itself.
  modal->blursBackground = true;
  present(modal);
  EXPECT_FALSE(modal->blursBackground);
  EXPECT_EQ(modal->getBackground()->backgroundColor(), Styles_n::bgColor().withAlpha(0.93f));
  EXPECT_TRUE(modal->getBackground()->subviews().empty());
  modal->dismissWithoutCallbacks();
  advance(1);

  // No blur is asked for here, so the effect view found below comes from the sheet's default.
  auto sheet = ModalVC::create();
  sheet->type = ModalType::Sheet;
  present(sheet);
  ASSERT_FALSE(sheet->getBackground()->subviews().empty());
  EXPECT_NE(std::dynamic_pointer_cast<pf::VisualEffectView>(sheet->getBackground()->subviews().front()), nullptr);
  // The card starts 95 below the status bar and then fits its rows: it sits on the cancel bar
  // at the bottom of the column, no taller than the space above it.
  const pf::Rect card = sheet->getContentsWrap()->frame();
  ASSERT_NE(sheet->getButtonWrap(), nullptr);
  const pf::Rect bar = sheet->getButtonWrap()->frame();
  // A margin of 20 on both sides of the 375-point screen leaves 335 for the card.
  EXPECT_EQ(card.minX(), 20);
  EXPECT_EQ(card.width(), 335);
  EXPECT_EQ(bar.maxY(), 667);
  EXPECT_EQ(card.maxY(), bar.minY());
  // This is a lower bound and not an exact place: a card with few rows shrinks towards the cancel
  // bar and starts further down than 139.
  EXPECT_GE(card.minY(), 44 + 95);
  EXPECT_EQ(sheet->animationType, ModalVC::kSlideUpAnimation);
}

TEST_F(ModalTest, OnAWideScreenTheColumnIs414WideAndCentred) {
  // The screen size is changed before the modal is made, so its first layout already uses it. The
  // column then starts at (768 - 414) / 2 = 177.
  pf::Screen::main().setBounds(768, 1024);
  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle("Oops!", "");
  ModalAction okay;
  okay.label = "Okay";
  modal->addAction(okay);
  // The view is loaded but never presented, so the frames checked here must be set by loading
  // alone.
  modal->loadViewIfNeeded();
  EXPECT_EQ(modal->getModalWrap()->frame(), (pf::Rect{177, 0, 414, 1024}));
  // The card keeps its 40 points on each side, measured from the column and not from the screen.
  EXPECT_EQ(modal->getContentsWrap()->frame().width(), 414 - 80);
}

TEST_F(ModalTest, WhichBlockRunsFollowsHowTheModalCloses) {
  struct Case {
    const char* how;
    bool dismisses;
    std::vector<std::string> ran;
    bool stays;
  };
  // The flag for dismissing is set on the action in each case, but it matters only in the two that
  // tap the button. The "cancelled" entry is expected for both a tap outside and the escape
  // gesture.
  const Case cases[] = {
      {"action", true, {"Go"}, false},
      {"action that keeps the modal", false, {"Go"}, true},
      {"tap outside", true, {"cancelled"}, false},
      {"escape, as a tap outside", true, {"cancelled"}, false},
      {"without callbacks", true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ran.clear();
    auto modal = ModalVC::create();
    modal->setDialogTitle("Question", "");
    ModalAction go;
    go.label = "Go";
    go.shouldDismissParentVC = c.dismisses;
    go.completion = [this] { ran.push_back("Go"); };
    modal->addAction(go);
    modal->cancelled = [this] { ran.push_back("cancelled"); };
    present(modal);
    const std::string how = c.how;
    if (how == "tap outside") {
      modal->tapOutside();
    } else if (how == "escape, as a tap outside") {
      EXPECT_TRUE(modal->accessibilityPerformEscape());
    } else if (how == "without callbacks") {
      modal->dismissWithoutCallbacks();
    } else {
      modal->getDialogButtons().front()->tap();
      // This looks at the list right after the tap, before time moves on. An action that keeps the
      // modal has already run by then, while a dismissing one must still be waiting for the modal
      // to go.
      EXPECT_EQ(ran.empty(), c.dismisses) << "a dismissing action runs after the dismissal";
    }
    advance(1);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(shownModal() == modal, c.stays);
    // The modal that stayed up is closed by hand, or the next case would be presented over it.
    if (c.stays) {
      modal->dismissWithoutCallbacks();
      advance(1);
    }
  }
}

TEST_F(ModalTest, ARefusedSaveKeepsTheDialogAndStopsOutsideTaps) {
  auto modal = dialog(ModalType::InputDialog, "Name Your Playlist", "", {{"Cancel", ModalActionStyle::Subtle}});
  ModalAction save;
  save.label = "Save";
  save.isSaveButton = true;
  save.completion = [this] { ran.push_back("Save"); };
  modal->addAction(save);
  present(modal);
  // A name of spaces only counts as no name, so the save is refused.
  modal->dialogInput->setText("   ");
  // Index 1 is "Save", because "Cancel" was added first.
  modal->getDialogButtons()[1]->tap();
  advance(1);
  EXPECT_EQ(shownModal(), modal);
  EXPECT_TRUE(ran.empty());
  // The toast is looked for only after this further wait, 1.7 seconds after the refused tap.
  advance(0.7);
  ASSERT_NE(alerts().simpleAlertLabel, nullptr);
  EXPECT_EQ(alerts().simpleAlertLabel->attributedText().string(), "Please name your playlist");
  modal->tapOutside();
  advance(1);
  EXPECT_EQ(shownModal(), modal) << "after a chosen action outside taps are ignored";
  modal->dialogInput->setText("Road Trip");
  // Although outside taps are now ignored, the button itself still answers, so a refused save can
  // be put right and sent again.
  EXPECT_TRUE(tap(modal, "Save"));
  EXPECT_EQ(ran, std::vector<std::string>{"Save"});
  EXPECT_EQ(shownModal(), nullptr);
}

TEST_F(ModalTest, ADarkDialogStandsOutFromItsBackdropAndHasNoWhiteField) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The mode is set before the modal is built, so its colours are picked for that mode from the
    // start.
    Settings::singleton().setIsDarkMode(dark);
    auto modal = dialog(ModalType::InputDialog, "Name Your Playlist", "", {{"Cancel", ModalActionStyle::Subtle}});
    present(modal);
    advance(1);
    modal->dialogInput->setText("Road Trip");
    const auto root = modal->view();
    // At scale 1 a point is one pixel, so positions in the root view can be used as pixel
    // positions without converting them.
    const auto picture = pf::renderView(*root, {.scale = 1});
    ASSERT_TRUE(picture);
    const auto card = modal->getContentsWrap()->convertRectTo(modal->getContentsWrap()->bounds(), root.get());
    const auto at = [&](pf::CGFloat x, pf::CGFloat y) {
      return picture->pixelColor(static_cast<int>(x), static_cast<int>(y));
    };
    // The edge is sampled half a point inside the card's left side, which the cast to int turns
    // into its first pixel column: 40.5 becomes 40. The backdrop is taken 4 points outside, clear
    // of that edge.
    const auto edge = at(card.minX() + 0.5f, card.midY()), backdrop = at(card.minX() - 4, card.midY());
    const auto field = modal->dialogInput->convertRectTo(modal->dialogInput->bounds(), root.get());
    // Three points in from the corner lies inside the field's edge and away from the typed text,
    // so the fill alone is read.
    const auto fieldFill = at(field.minX() + 3, field.minY() + 3);
    if (dark) {
      // An edge the eye can find between the dark card and its dark backdrop...
      EXPECT_GT(contrast(edge, backdrop), 1.3f) << edge.hexString() << " on " << backdrop.hexString();
      // ...and no white field on the dark card, its typed text still light on it.
      EXPECT_LT(colors::luma(fieldFill), 0.5) << fieldFill.hexString();
      EXPECT_GT(colors::luma(modal->dialogInput->textColor()), 0.5);
    } else {
      EXPECT_TRUE(fieldFill.isClose(pf::Color::whiteColor(), 0.02f)) << fieldFill.hexString();
    }
    modal->dismissWithoutCallbacks();
    advance(1);
  }
  Settings::singleton().setIsDarkMode(false);
}

// In the dark the "Cancel" card under the sheet stands apart from the blurred backdrop by the
// sheet card's edge; in the light it draws none (its soft shadow does it).
TEST_F(ModalTest, TheSheetsCancelCardHasTheSheetCardsEdge) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The setting is shared by the whole program, which is why it's turned off again after the
    // loop.
    Settings::singleton().setIsDarkMode(dark);
    auto sheet = ModalVC::create();
    sheet->type = ModalType::Sheet;
    present(sheet);
    advance(1);
    const auto root = sheet->view();
    const auto picture = pf::renderView(*root, {.scale = 1});
    ASSERT_TRUE(picture);
    const auto at = [&](pf::CGFloat x, pf::CGFloat y) {
      return picture->pixelColor(static_cast<int>(x), static_cast<int>(y));
    };
    const auto edgeContrast = [&](const pf::View& v) {
      const auto r = v.convertRectTo(v.bounds(), root.get());
      // The first pixel column is compared with one 6 points further in, both inside the card. A
      // drawn border makes them differ, and without one both show the same fill and the contrast
      // is about 1.
      return contrast(at(r.minX() + 0.5f, r.midY()), at(r.minX() + 6, r.midY()));
    };
    ASSERT_NE(sheet->getCancelButton(), nullptr);
    const double cancel = edgeContrast(*sheet->getCancelButton());
    if (dark) {
      EXPECT_GT(cancel, 1.3) << "the cancel card's edge";
      // Contrast alone would accept a border of another colour, so the two cards' border colours
      // are compared as well.
      EXPECT_EQ(sheet->getCancelButton()->layer().borderColor(), sheet->getContentsWrap()->layer().borderColor())
          << "the sheet card's";
    } else {
      EXPECT_NEAR(cancel, 1.0, 0.05);
    }
    sheet->dismissWithoutCallbacks();
    advance(1);
  }
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(ModalTest, ATapOutsideTheActionsIsIgnored) {
  auto modal = dialog(ModalType::Dialog, "Oops!", "", {{"Okay", ModalActionStyle::Subtle}});
  present(modal);
  // The dialog has one action, so index 0 is the only one in range. The tag of 7 is far past it,
  // the index 1 below is the first one too many, and the null button has no tag at all.
  modal->getDialogButtons().front()->setTag(7);
  modal->getDialogButtons().front()->tap();
  modal->handleActionAt(1);
  modal->handleAction(nullptr);
  advance(1);
  EXPECT_EQ(shownModal(), modal);
  // A stray tap must not count as a choice, since outside taps are ignored once an action has been
  // chosen.
  EXPECT_FALSE(modal->isButtonTapped());
  EXPECT_TRUE(ran.empty());
}

TEST_F(ModalTest, AnActionOpeningAScreenOverThePlayerClosesThePlayerFirst) {
  auto player = app().getPlayerVC();
  ASSERT_NE(player, nullptr);
  // The player is put up without animation and checked to be the current screen, because the order
  // tested below means something only while it's open under the modal.
  home()->navigationController()->present(player, false);
  world().runUntilIdle();
  ASSERT_TRUE(app().playerOpen);
  ASSERT_EQ(Util_n::currentVC(), player);

  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle("More by", "");
  ModalAction open;
  open.label = "Go To Artist";
  // This marks the action as one that opens a screen, which is the reason the player has to be
  // closed before the block runs.
  open.isPushingNewView = true;
  bool playerGoneFirst = false;
  // The state is read at the moment the block runs. The flag starts as false, so a block that
  // never ran would fail the test too.
  open.completion = [&] { playerGoneFirst = !app().playerOpen; };
  modal->addAction(open);
  player->present(modal, true);
  advance(1);
  EXPECT_TRUE(tap(modal, "Go To Artist"));
  advance(1);
  EXPECT_TRUE(playerGoneFirst);
  EXPECT_FALSE(app().playerOpen);
  // Once the player is gone, the modal's target is the screen that was below it, so the new screen
  // opens from there.
  EXPECT_EQ(modal->callbackTargetVC.lock(), home());
}

TEST_F(ModalTest, AModalAskedForWhileOneIsUpWaitsForIt) {
  auto first = dialog(ModalType::Dialog, "First", "", {{"Okay", ModalActionStyle::Subtle}});
  auto second = dialog(ModalType::Dialog, "Second", "", {{"Okay", ModalActionStyle::Subtle}});
  ModalPresenter::present(first, home());
  // No time passes between the two calls, so the second one arrives before the first has finished
  // coming up.
  ModalPresenter::present(second, home());
  advance(1);
  EXPECT_EQ(shownDialog(), "First|");
  // Only the modal still queued is counted, not the one on screen, so two requests give 1.
  EXPECT_EQ(ModalPresenter::waitingCount(), 1u);
  EXPECT_TRUE(pf::ViewController::warnings().empty());
  EXPECT_TRUE(tap(first, "Okay"));
  advance(1);
  EXPECT_EQ(shownDialog(), "Second|");
  EXPECT_EQ(ModalPresenter::waitingCount(), 0u);
}

TEST_F(ModalTest, AModalAskedForUnderASystemAlertComesOnceTheAlertIsGone) {
  // A system alert tells no modal of ours when it goes, yet the waiting one must still come.
  auto alert = pf::AlertController::create("Playback not available at this time. Please try again later.", "");
  // The alert is presented directly and not through the presenter, which therefore has to notice
  // on its own that the screen is taken.
  home()->present(alert, false);
  auto modal = dialog(ModalType::Dialog, "Waiting", "", {{"Okay", ModalActionStyle::Subtle}});
  ModalPresenter::present(modal, home());
  advance(1);
  // The alert must still be the one on screen: the waiting modal may neither replace it nor be
  // lost.
  EXPECT_EQ(home()->presentedViewController(), alert);
  EXPECT_EQ(ModalPresenter::waitingCount(), 1u);
  home()->dismiss(false);
  advance(1);
  EXPECT_EQ(shownDialog(), "Waiting|");
  EXPECT_EQ(ModalPresenter::waitingCount(), 0u);
}

TEST_F(ModalTest, EveryModalRecordsItsPageView) {
  auto modal = dialog(ModalType::Dialog, "Oops!", "", {{"Okay", ModalActionStyle::Subtle}});
  present(modal);
  bool found = false;
  for (const auto& e : events()) {
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // event begins with the view name. The screen's name may stand anywhere in it, and one such
    // event is enough.
    if (e.rfind("iphone:view;|", 0) == 0 && e.find("modal_screen") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace melvo
