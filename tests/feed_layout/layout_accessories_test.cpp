// `Layout`'s accessories, masks, outline, shadows, anchor move, cell margins and the height
// usable above the keyboard.
#include <gtest/gtest.h>

#include <functional>

#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "foundation/colors.h"
#include "layout_fixture.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "support/faint_inks.h"

namespace melvo::test {
namespace {

using platform::Point;

// Checks the concrete numbers and view properties that `Layout` produces: frames, insets, tints,
// mask corners, shadows and margins. `pathPoints` reduces a view's shape mask to its corner
// points, so that masks can be compared as plain lists. The fixture supplies a fixed text measurer
// and an application object whose navigation stack is empty until a test fills it. Dark mode,
// screen bounds, registered images and keyboard metrics are shared state, so they are set before
// the call that reads them.
std::vector<Point> pathPoints(const platform::View& view) {
  std::vector<Point> points;
  // A view without a mask and one whose mask is not a shape layer both end up as null here, and
  // give an empty list.
  auto* shape = dynamic_cast<platform::ShapeLayer*>(view.layer().mask().get());
  if (shape == nullptr) return points;
  for (const auto& e : shape->path().elements()) {
    // Only moves and lines add a point. Closing the path adds none, so a four-cornered mask yields
    // exactly four points.
    if (e.op == platform::Path::Op::Move || e.op == platform::Path::Op::Line) points.push_back(e.points[0]);
  }
  return points;
}

TEST_F(LayoutTest, AChevronReadsOnTheDarkPage) {
  // The bevel's 12 % white all but vanished on the dark page (1.4:1).
  Settings::singleton().setIsDarkMode(true);
  // The row is painted in the page colour because the chevron's contrast is judged against what
  // lies behind it.
  auto row = platform::View::create({0, 0, 40, 40});
  row->setBackgroundColor(Styles_n::bgColor());
  auto chevron = Layout::disclosure();
  // Centres the 12 by 20 chevron in the 40 by 40 row: (40 - 12) / 2 = 14 and (40 - 20) / 2 = 10.
  chevron->setFrame({14, 10, 12, 20});
  row->addSubview(chevron);
  EXPECT_EQ(faintInks(*row, platform::kFaintInkContrast, /*icons=*/true), std::vector<std::string>{});
  // The settings object is a singleton, so the mode is put back. The check above is non-fatal, so
  // this line is reached even when it fails.
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(LayoutTest, ChevronsAndRowButtons) {
  for (const auto& [chevron, image] : {std::pair{Layout::disclosure(), Layout::kDisclosureImage},
                                       std::pair{Layout::modalDisclosure(), Layout::kModalDisclosureImage}}) {
    SCOPED_TRACE(image);
    EXPECT_EQ(chevron->frame().size.width, 12);
    EXPECT_EQ(chevron->contentMode(), platform::ContentMode::Center);
    EXPECT_EQ(chevron->ownTintColor(), Styles_n::disclosureColor());
    ASSERT_NE(chevron->image(), nullptr);
    EXPECT_EQ(chevron->image()->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  }
  // A view can have only one superview, so a shared chevron would jump from row to row as it was
  // added.
  EXPECT_NE(Layout::disclosure(), Layout::disclosure()) << "each call makes a new view";

  auto options = Layout::optionsAccessory();
  EXPECT_EQ(options->frame(), platform::Rect(0, 0, 52, 57));
  // The second inset is the left one; being negative, it draws the icon towards the left edge.
  EXPECT_EQ(options->imageEdgeInsets(), platform::EdgeInsets(0, -6, 0, 0));
  EXPECT_EQ(options->imageView()->ownTintColor(), Styles_n::itemMetaColor());
  for (const auto& button : {Layout::downloadAccessory(), Layout::removeAccessory()}) {
    EXPECT_EQ(button->frame(), platform::Rect(0, 0, 44, 57));
    EXPECT_EQ(button->imageEdgeInsets(), platform::EdgeInsets());
    EXPECT_EQ(button->imageView()->contentMode(), platform::ContentMode::Center);
  }
  // The like button comes without a normal image, so whoever uses it has to set one.
  EXPECT_EQ(Layout::likeAccessory()->imageForState(platform::kControlStateNormal), nullptr);
}

// A row button shows its registered image in template form; the buttons made while the name
// stands for one image share that form, and those made after the name was given another image
// show the new one (those made before keep theirs).
TEST_F(LayoutTest, RowButtonsShowTheImageTheirNameStandsForWhenMade) {
  struct Case {
    const char* image;
    std::function<std::shared_ptr<platform::Button>()> make;
  };
  const Case cases[] = {
      {Layout::kOptionsImage, [] { return Layout::optionsAccessory(); }},
      {Layout::kDownloadImage, [] { return Layout::downloadAccessory(); }},
      {Layout::kRemoveImage, [] { return Layout::removeAccessory(); }},
  };
  auto& registry = platform::ImageRegistry::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    auto shown = [](const std::shared_ptr<platform::Button>& button) {
      return button->imageForState(platform::kControlStateNormal);
    };
    // The two images differ in size, 5 by 6 here and 7 by 9 below, so that size alone tells which
    // one a button shows.
    registry.registerImage(c.image, platform::Image::filled(5, 6, platform::Color::whiteColor()));
    const auto first = c.make();
    const auto second = c.make();
    ASSERT_NE(shown(first), nullptr);
    EXPECT_EQ(shown(first)->renderingMode(), platform::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(shown(first)->size(), registry.image(c.image)->size());
    // Compares pointers, not contents: the template form must be reused, not made again for each
    // button.
    EXPECT_EQ(shown(second), shown(first)) << "one template form for the buttons of one image";

    const auto replaced = platform::Image::filled(7, 9, platform::Color::whiteColor());
    // Registers another image under the same name. A template form remembered by name alone would
    // still give the third button the 5 by 6 image.
    registry.registerImage(c.image, replaced);
    const auto third = c.make();
    ASSERT_NE(shown(third), nullptr);
    EXPECT_EQ(shown(third)->renderingMode(), platform::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(shown(third)->size(), replaced->size()) << "the image the name stands for now";
    EXPECT_NE(shown(first)->size(), replaced->size()) << "a button made before keeps its image";
  }
}

TEST_F(LayoutTest, CallerTuneButtons) {
  auto icon = Layout::vekTuneAccessory();
  EXPECT_EQ(icon->frame(), platform::Rect(0, 0, 44, 57));
  EXPECT_EQ(icon->imageView()->ownTintColor(), Styles_n::itemMetaColor()) << "available icon, meta tint, at first";
  icon->isVekTuneAvailable(true);
  EXPECT_EQ(icon->imageView()->ownTintColor(), Styles_n::highlightColor());
  icon->setSelected(true);
  EXPECT_EQ(icon->imageView()->ownTintColor(), Styles_n::highlightColor());
  // The button is still selected at this point, yet its tint returns to the meta colour:
  // availability decides the tint, not selection.
  icon->isVekTuneAvailable(false);
  EXPECT_EQ(icon->imageView()->ownTintColor(), Styles_n::itemMetaColor());
  EXPECT_NE(icon->imageForState(platform::kControlStateNormal), nullptr);
  // Both animation parts exist from the start but are invisible, with zero alpha and zero size,
  // until something animates them.
  for (const auto& part : {icon->vekTuneAnimationView(), icon->vekTuneAnimationViewRing()}) {
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->alpha(), 0);
    EXPECT_EQ(part->bounds().size, platform::Size::zero());
    EXPECT_FALSE(part->isUserInteractionEnabled()) << "a tap on the ring reaches the button";
  }

  auto remove = Layout::currentVekTuneAccessory();
  EXPECT_EQ(remove->currentTitle(), std::optional<std::string>("REMOVE"));
  EXPECT_EQ(remove->frame().size, platform::Size(70, 30));
}

TEST_F(LayoutTest, MasksCutTheBoundsAtTheMomentOfTheCall) {
  // The expected corners belong to a screen 375 wide, so the bounds are fixed before a mask is
  // made.
  platform::Screen::main().setBounds(375, 812);
  auto view = platform::View::create(platform::Rect(0, 0, 375, 100));
  Layout::setAngleMaskOn(view.get());
  // The lower edge slants by 23: it meets the right side at the full height of 100 and the left
  // side at 100 - 23 = 77.
  EXPECT_EQ(pathPoints(*view), (std::vector<Point>{{0, 0}, {375, 0}, {375, 100}, {0, 77}}));
  auto* shape = dynamic_cast<platform::ShapeLayer*>(view->layer().mask().get());
  ASSERT_NE(shape, nullptr);
  // A mask works through its alpha, so the fill must be opaque; a stroke would widen the visible
  // area beyond the path.
  EXPECT_EQ(shape->fillColor(), platform::Color::blackColor());
  EXPECT_FALSE(shape->strokeColor().has_value());
  // A later size change keeps the mask.
  view->setFrame(platform::Rect(0, 0, 200, 50));
  // A mask that followed the new height of 50 would end at a different point than the 77 worked
  // out from the old height of 100.
  EXPECT_EQ(pathPoints(*view).back(), Point(0, 77));

  struct Case {
    void (*mask)(platform::View*);
    std::vector<Point> points;
  };
  const float s = 23;
  // The line masks keep a band 0.75 high along the slanted edge. For the plain angle it runs from
  // 76.25 to 77 on the left and from 99.25 to 100 on the right, so its lower side coincides with
  // the edge cut by `setAngleMaskOn`. The flipped one mirrors this.
  const Case cases[] = {
      {&Layout::setFlippedAngleMaskOn, {{0, 0}, {375, 0}, {375, 100 - s}, {0, 100}}},
      {&Layout::setReverseAngleMaskOn, {{0, 0}, {375, s}, {375, 100}, {0, 100}}},
      {&Layout::setBase, {{0, 0}, {375, 0}, {375, 100}, {0, 100}}},
      {&Layout::setAngleLineMask, {{0, 100 - s - 0.75f}, {375, 99.25f}, {375, 100}, {0, 100 - s}}},
      {&Layout::setFlippedAngleLineMask, {{0, 99.25f}, {375, 100 - s - 0.75f}, {375, 100 - s}, {0, 100}}},
  };
  for (const auto& c : cases) {
    // The view sits at (10, 10) while the expected corners start at (0, 0), because a mask lies in
    // the view's own coordinates, not its superview's.
    auto v = platform::View::create(platform::Rect(10, 10, 375, 100));
    c.mask(v.get());
    EXPECT_EQ(pathPoints(*v), c.points);
    // A null view must be accepted by each mask function without a crash.
    c.mask(nullptr);
  }
}

TEST_F(LayoutTest, OverlayShadowAnchorAndCellMargins) {
  auto overlay = Layout::createOverlay(platform::Rect(1, 2, 30, 40), 4.5f);
  EXPECT_EQ(overlay->frame(), platform::Rect(1, 2, 30, 40));
  EXPECT_EQ(overlay->layer().borderWidth(), 0.5f);
  EXPECT_EQ(overlay->layer().cornerRadius(), 4.5f);
  EXPECT_EQ(overlay->layer().borderColor(), Styles_n::artBevelColor());
  EXPECT_FALSE(overlay->isUserInteractionEnabled());
  EXPECT_EQ(overlay->autoresizingMask(), platform::kAutoresizingFlexibleSize);

  auto card = platform::View::create(platform::Rect(0, 0, 100, 50));
  // The radius is set before the shadow, since the shadow path is rounded with the radius the
  // layer has at the time of the call.
  card->layer().setCornerRadius(8);
  Layout::addSoftShadowTo(card.get());
  EXPECT_EQ(card->layer().shadowOpacity(), 0.26f);
  EXPECT_EQ(card->layer().shadowOffset(), platform::Size(0, 1.5f));
  EXPECT_EQ(card->layer().shadowRadius(), 5);
  EXPECT_EQ(card->layer().shadowPath(), platform::Path::roundedRect(platform::Rect(0, 0, 100, 50), 8));
  Layout::addSoftShadowTo(card.get(), 0.5f, platform::Size(1, 2), 3);
  EXPECT_EQ(card->layer().shadowOpacity(), 0.5f);
  EXPECT_EQ(card->layer().shadowOffset(), platform::Size(1, 2));
  EXPECT_EQ(card->layer().shadowRadius(), 3);
  Layout::addSoftShadowTo(nullptr);

  auto moved = platform::View::create(platform::Rect(20, 30, 100, 60));
  // Changing only the anchor would shift the view, because the layer's position is where its
  // anchor sits. To keep the frame, the position has to go from the centre (70, 60) to the bottom
  // left corner (20, 90).
  Layout::setAnchorPoint(Point(0, 1), moved.get());
  EXPECT_EQ(moved->frame(), platform::Rect(20, 30, 100, 60));
  EXPECT_EQ(moved->layer().anchorPoint(), Point(0, 1));

  EXPECT_EQ(Layout::alignCell(nullptr, 10), nullptr);
  auto cell = std::make_shared<platform::TableViewCell>();
  // Kept from before the call to show that only the left margin becomes 27 and the other three
  // stay as they were.
  const platform::EdgeInsets before = cell->layoutMargins();
  EXPECT_EQ(Layout::alignCellToStandardMargin(cell.get()), cell.get());
  EXPECT_EQ(cell->layoutMargins(), platform::EdgeInsets(before.top, 27, before.bottom, before.right));
}

TEST_F(LayoutTest, KeyboardSafeHeightOfTheScreenOnTop) {
  // The fixture's navigation stack is still null here, so there is no current screen to measure
  // and the height is 0.
  EXPECT_EQ(Layout::keyboardSafeMaxHeight(), 0) << "no screen";
  auto screen = std::make_shared<MelvoVC_n>();
  app->nc = MelvoNC::create(screen);
  // The view must be loaded before its bounds can serve as the reference height.
  screen->loadViewIfNeeded();
  ASSERT_EQ(Util_n::currentVC(), screen);
  const double height = screen->view()->bounds().height();
  ASSERT_GT(height, 0);
  // The metrics as the system leaves them.
  EXPECT_EQ(Layout::singleton().kbHeight, 0);
  EXPECT_EQ(Layout::singleton().kbAnimationDuration, 0.26);
  EXPECT_EQ(Layout::singleton().kbAnimationCurve, 0u);
  EXPECT_EQ(Layout::keyboardSafeMaxHeight(), height - MelvoNavBar::getDefaultStatusBarHeight());
  Layout::singleton().kbHeight = 300;
  // With the keyboard up, its 300 and a further 40 are deducted. The 40 applies only then: at
  // keyboard height 0, just the status bar was taken off.
  EXPECT_EQ(Layout::keyboardSafeMaxHeight(), height - MelvoNavBar::getDefaultStatusBarHeight() - 340);
}

}  // namespace
}  // namespace melvo::test
