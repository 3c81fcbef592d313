// The status badge and the small grid views (loader footer, tag chip, view-all tile): what each
// shows for its state, how reuse leaves it, and how the light/dark switch repaints it.
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_extensions.h"
#include "modules/badge_view.h"
#include "modules/grid_cells.h"
#include "modules/paginated_feed.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"

namespace melvo::test {
namespace {

using Badge = BadgeView::BadgeType;
using DS = BadgeView::DownloadStatus;
using PS = BadgeView::PlayState;
using LS = BadgeView::LikeStatus;

// Each test builds a badge directly or loads a small view through its nib, sets a state, and reads
// back the colours, icons, constraints and animations it left. Expected colours are fetched from
// Styles_n at the moment of comparison, so they follow whichever mode is in force. Tests of the
// light/dark switch go through switchMode(), which also runs the loop until idle, so the repaint
// has happened before anything is compared.
class GridViewsTest : public CellsTest {
 protected:
  // Built from a frame rather than a nib. The layout pass matters because the tests read subview
  // frames, which come from the constraints only once layout has run.
  std::shared_ptr<BadgeView> badge() {
    auto b = platform::View::make<BadgeView>(platform::Rect{0, 0, 20, 20});
    b->layoutIfNeeded();
    return b;
  }
  // Looks for the rotation on the icon's layer under its animation key. The separate loaderView
  // plays no part in this answer.
  static bool spinning(const BadgeView& b) {
    return b.imageView->layer().animationForKey(ViewExtension::kRotationAnimationKey) != nullptr;
  }
};

// ------------------------------------------------------------------------------------ badge

TEST_F(GridViewsTest, BadgeStartsAsNoneShownAndEmpty) {
  auto b = badge();
  ASSERT_TRUE(b->imageView && b->loaderView && b->imageWidthContraint && b->loaderWidthConstraint);
  EXPECT_EQ(b->badgeType().kind, Badge::Kind::none);
  // A new badge has kind none yet is visible. Only passing none to setBadgeType hides it, as the
  // tests below show, so the starting state and a set none are not the same.
  EXPECT_FALSE(b->isHidden());
  EXPECT_EQ(b->imageView->image(), nullptr);
  EXPECT_EQ(b->imageWidth(), 20);
  EXPECT_EQ(b->imageView->frame(), (platform::Rect{0, 0, 20, 20}));
}

TEST_F(GridViewsTest, BadgeKindsShowTheirIconAndTint) {
  struct Case {
    Badge type;
    bool hidden;
    const char* icon;  // "" keeps whatever was there (hidden kinds)
    // A function rather than a stored colour, so the tint is looked up when the row is checked.
    Color (*tint)();
    bool spins;
  };
  // The rows pin the mapping as it stands: the pending status shows kProgressIcon and spins, while
  // downloading shows kPendingIcon and stays still. Completed and played share one icon and differ
  // only by tint. The two like rows are visible but give no icon name, so for them just
  // visibility, tint and spin are compared.
  const Case cases[] = {
      {Badge::download(DS::none), true, "", Styles_n::bgColor, false},
      {Badge::download(DS::pending), false, BadgeView::kProgressIcon, Styles_n::itemMetaColor, true},
      {Badge::download(DS::downloading), false, BadgeView::kPendingIcon, Styles_n::highlightColor, false},
      {Badge::download(DS::completed), false, BadgeView::kCompleteIcon, Styles_n::highlightColor, false},
      {Badge::play(PS::unplayed), false, BadgeView::kNotPlayedIcon, Styles_n::highlightColor, false},
      {Badge::play(PS::inProgress), false, BadgeView::kPlayProgressIcon, Styles_n::highlightColor, false},
      {Badge::play(PS::played), false, BadgeView::kCompleteIcon, Styles_n::itemTitleColor, false},
      {Badge::play(PS::none), true, "", Styles_n::bgColor, false},
      {Badge::like(LS::unliked), false, "", Styles_n::itemTitleColor, false},
      {Badge::like(LS::liked), false, "", Styles_n::alertColor, false},
      {Badge::none(), true, "", Styles_n::bgColor, false},
  };
  for (const auto& c : cases) {
    // The trace reads kind/download/play/like as raw numbers, which identifies the failing row.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type.kind)) + "/" +
                 std::to_string(static_cast<int>(c.type.downloadStatus)) + "/" +
                 std::to_string(static_cast<int>(c.type.playState)) + "/" +
                 std::to_string(static_cast<int>(c.type.likeStatus)));
    // A fresh badge for each row, so no icon, tint or running animation is carried over from the
    // row before.
    auto b = badge();
    b->setBadgeType(c.type);
    EXPECT_EQ(b->isHidden(), c.hidden);
    // Tests the first character: an empty name skips both icon checks.
    if (*c.icon) {
      EXPECT_EQ(imageName(*b->imageView), c.icon);
      // The tint shows only if the image is drawn as a template; with its original colours the
      // tint check below would say nothing about what is seen.
      EXPECT_EQ(b->imageView->image()->renderingMode(), platform::RenderingMode::AlwaysTemplate);
    }
    EXPECT_EQ(b->imageView->ownTintColor(), c.tint());
    EXPECT_EQ(spinning(*b), c.spins);
  }
}

TEST_F(GridViewsTest, BadgePendingSpinsUntilALaterDownloadStatus) {
  auto b = badge();
  b->setBadgeType(Badge::download(DS::pending));
  ASSERT_TRUE(spinning(*b));
  // Changing to a play kind replaces the badge type but leaves the rotation running, so code that
  // reuses a badge cannot count on a change of kind to stop it.
  b->setBadgeType(Badge::play(PS::unplayed));
  EXPECT_TRUE(spinning(*b)) << "only a download status stops it";
  b->setBadgeType(Badge::download(DS::completed));
  EXPECT_FALSE(spinning(*b));
  EXPECT_EQ(imageName(*b->imageView), BadgeView::kCompleteIcon);
  EXPECT_EQ(b->imageView->ownTintColor(), Styles_n::highlightColor());
}

TEST_F(GridViewsTest, BadgeHiddenKindsHideAndOthersShowAgain) {
  auto b = badge();
  for (const Badge hide : {Badge::none(), Badge::play(PS::none), Badge::download(DS::none)}) {
    b->setBadgeType(hide);
    EXPECT_TRUE(b->isHidden());
    b->setBadgeType(Badge::download(DS::downloading));
    EXPECT_FALSE(b->isHidden());
    // Hidden a second time so that the play kind has to bring the badge back by itself, not
    // inherit visibility from the download kind before it.
    b->setBadgeType(hide);
    b->setBadgeType(Badge::play(PS::inProgress));
    EXPECT_FALSE(b->isHidden());
  }
}

TEST_F(GridViewsTest, BadgeModeSwitchRetintsTheCurrentKind) {
  auto b = badge();
  b->setBadgeType(Badge::play(PS::played));
  const Color light = Styles_n::itemTitleColor();
  switchMode();
  // Guards the next check: if both modes had the same title colour, a badge that was never
  // repainted would pass.
  ASSERT_NE(Styles_n::itemTitleColor(), light);
  EXPECT_EQ(b->imageView->ownTintColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(imageName(*b->imageView), BadgeView::kCompleteIcon);
  EXPECT_EQ(b->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(b->imageView->backgroundColor(), Styles_n::bgColor());

  // A like badge keeps clear backgrounds over the switch; its spinner takes fillColor.
  b->setBadgeType(Badge::like(LS::pending));
  switchMode();
  EXPECT_EQ(b->backgroundColor(), Color::clearColor());
  EXPECT_EQ(b->contentView()->backgroundColor(), Color::clearColor());
  EXPECT_EQ(b->loaderView->color(), Styles_n::fillColor());
}

TEST_F(GridViewsTest, BadgeSizesGoIntoTheirConstraints) {
  auto b = badge();
  b->setImageWidth(14);
  b->setImageCenterX(2);
  b->setImageCenterY(-3);
  b->setLoaderWidth(12);
  EXPECT_EQ(b->imageWidthContraint->constant(), 14);
  EXPECT_EQ(b->imageCenterXContraint->constant(), 2);
  EXPECT_EQ(b->imageCeterYContraint->constant(), -3);
  EXPECT_EQ(b->loaderWidthConstraint->constant(), 12);
  // The setters change constraint constants; the frame follows at the next layout.
  b->layoutIfNeeded();
  // Across: (20 - 14) / 2 = 3, plus 2 gives 5. Down: 3 minus 3 gives 0.
  EXPECT_EQ(b->imageView->frame(), (platform::Rect{5, 0, 14, 14})) << "centred, then moved by the offsets";
}

TEST_F(GridViewsTest, DownloadStatusFromRawValue) {
  // Raw values 0 to 3 are statuses; the neighbours on either side, -1 and 4, give nullopt instead
  // of falling back to none.
  EXPECT_EQ(BadgeView::downloadStatus(0), DS::none);
  EXPECT_EQ(BadgeView::downloadStatus(3), DS::completed);
  EXPECT_EQ(BadgeView::downloadStatus(4), std::nullopt);
  EXPECT_EQ(BadgeView::downloadStatus(-1), std::nullopt);
}

// ------------------------------------------------------------------------- small grid views

TEST_F(GridViewsTest, LoaderFooterIsClearWithAFillColouredSpinner) {
  auto footer = load<LoaderFooterView>(LoaderFooterView::nibName);
  ASSERT_TRUE(footer && footer->loader);
  EXPECT_STREQ(LoaderFooterView::reuseId, "LoaderFooterView");
  EXPECT_EQ(footer->backgroundColor(), Color::clearColor());
  EXPECT_EQ(footer->loader->color(), Styles_n::fillColor());
  const Color light = Styles_n::fillColor();
  switchMode();
  // Without a real difference between the modes, the spinner check below would also pass for a
  // footer that ignored the switch.
  ASSERT_NE(Styles_n::fillColor(), light);
  EXPECT_EQ(footer->loader->color(), Styles_n::fillColor());
  EXPECT_EQ(footer->backgroundColor(), Color::clearColor());
}

TEST_F(GridViewsTest, TagChipColoursBySelection) {
  struct Case {
    bool selected;
    Color (*background)();
    Color (*border)();
    Color (*title)();
  };
  const Case cases[] = {
      {true, Styles_n::highlightColor, Styles_n::bgColor, [] { return Color::whiteColor(); }},
      {false, Styles_n::menuBGColor, Styles_n::subtleColor, Styles_n::itemTitleColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    auto chip = load<TagsCell>(TagsCell::kNibName);
    // mark() paints from its argument alone; the chip has no tag here.
    chip->mark(c.selected);
    EXPECT_EQ(chip->backgroundColor(), c.background());
    EXPECT_EQ(chip->layer().borderColor(), c.border());
    EXPECT_EQ(chip->titleLabel->textColor(), c.title());
  }
}

TEST_F(GridViewsTest, TagChipIsAPillAndRepaintsByItsTag) {
  auto chip = load<TagsCell>(TagsCell::kNibName);
  ASSERT_TRUE(chip && chip->titleLabel);
  EXPECT_EQ(chip->layer().borderWidth(), 1);
  EXPECT_EQ(chip->titleLabel->font()->pointSize(), Font_n::itemTitle()->pointSize());
  EXPECT_FALSE(chip->backgroundColor().has_value()) << "without a tag nothing is painted";
  chip->setFrame({0, 0, 90, 30});
  chip->layoutIfNeeded();
  // Half of the 30-point height, which makes the ends round. The radius is read after layout
  // because it depends on the frame just set.
  EXPECT_EQ(chip->layer().cornerRadius(), 15);

  // The strip hands the chip out with a selected tag.
  auto tag = std::make_shared<Tag>(Value{{"name", "Party"}});
  // Selection is set on the tag and mark() is not called, so the highlight after the switch must
  // come from the chip reading its tag.
  tag->isSelected = true;
  chip->data = tag;
  chip->titleLabel->setText(tag->name);
  switchMode();
  EXPECT_EQ(chip->backgroundColor(), Styles_n::highlightColor());
  EXPECT_EQ(chip->intrinsicContentSize().height, 30);
  // The insets alone would give exactly twice kTitleInset; anything above that is the measured
  // title.
  EXPECT_GT(chip->intrinsicContentSize().width, 2 * TagsCell::kTitleInset);

  // Reuse forgets the tag and its title; the next tag paints over what the last one left.
  chip->prepareForReuse();
  EXPECT_EQ(chip->data, nullptr);
  EXPECT_EQ(chip->titleLabel->text(), "");
  auto other = std::make_shared<Tag>(Value{{"name", "Calm"}});
  chip->data = other;
  chip->titleLabel->setText(other->name);
  // Repaints in the current mode, without a switch. The new tag is not selected, so the highlight
  // left by "Party" must give way to the plain colours.
  chip->updateUIMode();
  EXPECT_EQ(chip->backgroundColor(), Styles_n::menuBGColor());
  EXPECT_EQ(chip->titleLabel->textColor(), Styles_n::itemTitleColor());
  switchMode();
  EXPECT_EQ(chip->layer().borderColor(), Styles_n::subtleColor());
}

TEST_F(GridViewsTest, ViewAllTileStyledAndRepainted) {
  auto tile = load<ViewAllCellVertical>(ViewAllCellVertical::kNibName);
  ASSERT_TRUE(tile && tile->containerView && tile->viewAllLabel && tile->iconDisclosure);
  // The cell type and the tile state these identifiers separately. They must agree, or a grid
  // would register or dequeue the tile under a different name.
  EXPECT_STREQ(CellType::of(CellType::Kind::viewAllVertical).reuseId(), ViewAllCellVertical::kReuseId);
  EXPECT_STREQ(CellType::of(CellType::Kind::viewAllVertical).nibName(), ViewAllCellVertical::kNibName);
  EXPECT_EQ(tile->viewAllLabel->text(), ViewAllCellVertical::kLabelText);
  EXPECT_EQ(tile->viewAllLabel->font()->pointSize(), Font_n::itemTitle()->pointSize());
  EXPECT_EQ(imageName(*tile->iconDisclosure), ViewAllCellVertical::kIconImage);
  EXPECT_TRUE(tile->iconDisclosure->rendersAsTemplate());
  // The first pass checks the colours set at load and the second those after one switch. The
  // switch closing each pass runs twice in all, so the mode ends where it began.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "at wake" : "after the switch");
    EXPECT_EQ(tile->backgroundColor(), Styles_n::bgColor());
    EXPECT_EQ(tile->contentView()->backgroundColor(), Styles_n::bgColor());
    EXPECT_EQ(tile->containerView->backgroundColor(), Styles_n::bgColor());
    EXPECT_EQ(tile->viewAllLabel->textColor(), Styles_n::itemTitleColor());
    EXPECT_EQ(tile->iconDisclosure->ownTintColor(), Styles_n::itemMetaColor());
    switchMode();
  }
}

TEST_F(GridViewsTest, FrameworkImagesTheCellsNameAreDrawn) {
  for (const char* name : {"Tag U", "Tag U:A 7+", "Tag U:A 13+", "Tag U:A 16+", "Tag A", "Tag Videos",
                           BadgeView::kProgressIcon, BadgeView::kPendingIcon, BadgeView::kCompleteIcon,
                           BadgeView::kNotPlayedIcon, BadgeView::kPlayProgressIcon, "Icon Disclosure"}) {
    // A name with no drawing shows up as a placeholder rather than a failed lookup, so the flag is
    // what has to be checked.
    auto image = platform::ImageRegistry::shared().image(name);
    EXPECT_FALSE(image->isPlaceholder()) << name;
  }
  EXPECT_EQ(platform::ImageRegistry::shared().image("Tag U:A 16+")->size().width, 44);
}

}  // namespace
}  // namespace melvo::test
