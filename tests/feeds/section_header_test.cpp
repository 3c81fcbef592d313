// Section headers: reuse ids, frames, the highlighted phrase, the action button with and
// without a custom margin, the simple header at its table's margin, the search header, and the
// grid host that keeps its first type.
#include <gtest/gtest.h>

#include <cmath>

#include "feed_layout/layout.h"
#include "feeds/table_section_header.h"
#include "feeds_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "shell/search_field.h"

namespace melvo::test {
namespace {

class SectionHeaderTest : public FeedsTest {
 protected:
  std::shared_ptr<TableSectionHeader_n> header(int type) {
    // The fixture's table is the parent, so the header takes its margins from there.
    auto view = TableSectionHeader_n::initWithType(type, table);
    view->setFrame({0, 0, 375, 80});
    view->setNeedsLayout();
    view->layoutIfNeeded();
    return view;
  }
};

TEST_F(SectionHeaderTest, ReuseIdsByType) {
  // 5, 9, 11 and -1 have no id of their own and share the default's, so an unknown type still gets
  // a usable header.
  const std::pair<int, const char*> ids[] = {{0, "SH_Default"}, {1, "SH_Default_Centered"}, {2, "SH_Simple"},
                                             {3, "SH_ShortVideos"}, {4, "SH_Video"},        {5, "SH_Default"},
                                             {9, "SH_Default"},  {10, "SH_Search"},         {11, "SH_Default"},
                                             {-1, "SH_Default"}};
  for (const auto& [type, id] : ids) {
    EXPECT_EQ(SectionHeaderView::reuseIdFor(type), id) << type;
    EXPECT_EQ(TableSectionHeader_n::reuseIdFor(type), id);
  }
  EXPECT_TRUE(TableSectionHeader_n::initWithType(1, table)->isCentered());
  // A header built from a reuse id alone, with neither type nor parent, comes out as type 0.
  auto plain = TableSectionHeader_n::initWithReuseIdentifier("SH_Default");
  EXPECT_EQ(plain->header()->type(), 0);
  EXPECT_EQ(plain->header()->accessibilityLabel, "module_header");
}

TEST_F(SectionHeaderTest, TitleSubtitleAndHighlight) {
  auto view = header(0);
  const auto& h = *view->header();
  const auto e0 = static_cast<float>(Layout::heightFor(LayoutSize::HeaderTitle));
  const auto e1 = static_cast<float>(Layout::heightFor(LayoutSize::HeaderSubtitle));
  // Default labels keep 27 points on both sides, which leaves 375 - 54 = 321. The subtitle starts
  // 5 points below the title's bottom edge.
  EXPECT_EQ(h.titleLabel()->frame(), platform::Rect(27, 17, 375 - 54, e0));
  EXPECT_EQ(h.subtitleLabel()->frame(), platform::Rect(27, 17 + e0 + 5, 375 - 54, e1));

  // The phrase occurs twice, at index 9 and at index 20. The one at 9 takes the subtitle colour,
  // while index 0 and the one at 20 keep the title colour.
  view->setData(Value{{"title", "Songs to Unwind, to Unwind"}, {"subtitle", "Calm evenings"}, {"highlight", "Unwind"}});
  const auto title = h.titleLabel()->attributedText();
  EXPECT_EQ(title.string(), "Songs to Unwind, to Unwind");
  const auto first = title.find("Unwind");
  EXPECT_EQ(title.attributesAt(first.location).foregroundColor, Styles_n::headerSubtitleColor());
  EXPECT_EQ(title.attributesAt(0).foregroundColor, Styles_n::headerTitleColor());
  EXPECT_EQ(title.attributesAt(title.findLast("Unwind").location).foregroundColor, Styles_n::headerTitleColor())
      << "only the first occurrence";
  // The label holds the text in capitals, whatever case the data has.
  EXPECT_EQ(h.subtitleLabel()->text(), "CALM EVENINGS");
  EXPECT_EQ(h.subtitleLabel()->attributedText().attributesAt(0).kern, 2.1f);
  EXPECT_EQ(h.accessibilityValue, "Songs to Unwind, to Unwind");

  // A highlight that is not in the title changes nothing; an empty title shows only the subtitle.
  view->header()->setTitle("Top Picks", "", "Nowhere");
  // Index 4 is the P of "Picks", well inside the title.
  EXPECT_EQ(h.titleLabel()->attributedText().attributesAt(4).foregroundColor, Styles_n::headerTitleColor());
  EXPECT_TRUE(h.subtitleLabel()->isHidden());
  view->header()->setTitle("", "weekly", "");
  EXPECT_TRUE(h.titleLabel()->isHidden());
  EXPECT_FALSE(h.subtitleLabel()->isHidden());
  EXPECT_EQ(h.subtitleLabel()->text(), "WEEKLY");

  // A reused header must not show the previous section's texts while it waits for new data.
  view->prepareForReuse();
  EXPECT_EQ(h.titleLabel()->text(), "");
  EXPECT_EQ(h.subtitleLabel()->text(), "");
}

TEST_F(SectionHeaderTest, ActionButtonAndMargins) {
  auto view = header(0);
  auto& h = *view->header();
  h.setTitle("Charts", "Top this week", "");
  int taps = 0;
  h.addButton({"", [&taps] { ++taps; }});
  EXPECT_FALSE(h.actionButton()) << "no label: no button";
  h.addButton({"See All", [&taps] { ++taps; }});
  ASSERT_TRUE(h.actionButton());
  const auto font = Font_n::size(12, static_cast<int>(platform::FontWeight::Semibold), false);
  // Measured here with the button's font, rounded up to a whole point, plus 2 points of slack.
  const float width = std::ceil(Util_n::stringWidth("See All", font)) + 2;
  const float margin = table->layoutMargins().left;
  auto b = h.actionButton()->frame();
  EXPECT_FLOAT_EQ(b.width(), width);
  // The button's right edge sits on the table's margin.
  EXPECT_FLOAT_EQ(b.origin.x, 375 - width - margin);
  // The button is as tall as both labels with the 5-point gap between them, so the whole text
  // block's height can be tapped.
  EXPECT_FLOAT_EQ(b.height(), h.titleLabel()->frame().height() + 5 + h.subtitleLabel()->frame().height());
  // A fresh layout pass makes the labels give way to the button.
  view->setNeedsLayout();
  view->layoutIfNeeded();
  // The space the button takes from the right edge. With a margin of 16 and a button 50 wide, a is
  // 66: the title starts at 76 and is 375 - 152 = 223 wide, the same inset on both sides so that
  // it stays centred.
  const float a = width + margin;
  EXPECT_FLOAT_EQ(h.titleLabel()->frame().origin.x, a + 10) << "inset by the button's space plus 10";
  EXPECT_FLOAT_EQ(h.titleLabel()->frame().width(), 375 - 2 * (a + 10));
  EXPECT_FLOAT_EQ(h.subtitleLabel()->frame().origin.x, a + 10);
  h.actionButton()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);

  // A custom margin: the title starts there and ends 10 before the button's space.
  h.alignHeaderToMargin(16);
  EXPECT_FLOAT_EQ(h.titleLabel()->frame().origin.x, 16);
  EXPECT_FLOAT_EQ(h.titleLabel()->frame().width(), 375 - 16 - (a + 10));
  // A centred header keeps symmetric insets.
  auto centred = header(1);
  centred->header()->setTitle("Charts", "", "");
  centred->addButton({"See All", [] {}});
  centred->alignHeaderToMargin(16);
  // Built from the table's margin, since the custom one has no effect on a centred header.
  const float ca = centred->header()->actionButton()->frame().width() + margin;
  EXPECT_FLOAT_EQ(centred->header()->titleLabel()->frame().origin.x, ca + 10);
  EXPECT_FLOAT_EQ(centred->header()->titleLabel()->frame().width(), 375 - 2 * (ca + 10));

  // Reuse hides the button but keeps the action until the next addButton.
  view->prepareForReuse();
  EXPECT_TRUE(h.actionButton()->isHidden());
  EXPECT_FALSE(h.buttonInUse());
  // Called directly because the button is hidden; the stored action still runs and takes the count
  // from 1 to 2.
  h.handleActionTap();
  EXPECT_EQ(taps, 2);
  // A label without an action replaces the stored action and shows nothing.
  h.addButton({"See All", nullptr});
  // The count stays at 2: the old action is gone, and a tap with no action stored does nothing.
  h.handleActionTap();
  EXPECT_EQ(taps, 2);
  EXPECT_TRUE(h.actionButton()->isHidden());
}

TEST_F(SectionHeaderTest, SimpleHeaderFollowsItsTableMargin) {
  auto view = header(2);
  const auto& h = *view->header();
  const float m = table->layoutMargins().left;
  // The table's margin on both sides replaces the standard 27, and the title starts at 15 instead
  // of 17.
  EXPECT_EQ(h.titleLabel()->frame(),
            platform::Rect(m, 15, 375 - 2 * m, static_cast<float>(Layout::heightFor(LayoutSize::SimpleHeaderTitle))));
  EXPECT_EQ(h.titleLabel()->attributedText().string(), "");
  view->header()->setTitle("Recently Played", "ignored", "");
  EXPECT_EQ(h.titleLabel()->attributedText().attributesAt(0).font->pointSize(), 14);
  // Without a parent the standard 27.
  auto loose = TableSectionHeader_n::initWithType(2, nullptr);
  EXPECT_FLOAT_EQ(loose->header()->titleLabel()->frame().origin.x, 27);
}

TEST_F(SectionHeaderTest, SearchHeaderShowsTheField) {
  screen->childScrollView = table;
  auto view = header(10);
  auto& h = *view->header();
  // The label object can still be reached, but it is not in the view tree.
  EXPECT_EQ(h.titleLabel()->superview(), nullptr) << "no labels";
  view->manualSearchInit(screen);
  auto field = view->getSearchBar();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isSimpleStyle());
  ASSERT_TRUE(field->getWrapper());
  // The field is added through its wrapper, which has to sit inside the header to be laid out with
  // it.
  EXPECT_EQ(field->getWrapper()->superview().get(), view->header().get());
  // A search header has no title label on show, so the data's title becomes the field's
  // placeholder.
  view->setData(Value{{"title", "Search your library"}});
  EXPECT_EQ(field->placeholder, "Search your library");
  view->setNeedsLayout();
  view->layoutIfNeeded();
  const auto wrap = field->getWrapper()->frame();
  EXPECT_FLOAT_EQ(wrap.origin.y, 0);
  // The wrapper keeps the same distance from both edges.
  EXPECT_FLOAT_EQ(wrap.width(), 375 - 2 * wrap.origin.x);
  EXPECT_FLOAT_EQ(field->underline()->frame().origin.x, 14);
  view->addButton({"See All", [] {}});
  EXPECT_FALSE(h.actionButton()) << "a search header has no button";
}

TEST_F(SectionHeaderTest, GridHeaderKeepsItsFirstType) {
  auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
  // 12 differs from the standard 27, so the title's position shows which margin the header used.
  layout->setSectionInset({0, 12, 0, 12});
  auto grid = platform::CollectionView::create({0, 0, 375, 600}, layout);
  auto host = std::make_shared<GridSectionHeader>(platform::Rect(0, 0, 375, 60));
  host->setType(2, grid);
  // The second call is ignored: the host builds its header once and keeps type 2 when it is asked
  // for type 0.
  host->setType(0, grid);
  EXPECT_EQ(host->type(), 2);
  EXPECT_EQ(host->header()->type(), 2);
  EXPECT_FLOAT_EQ(host->header()->titleLabel()->frame().origin.x, 12) << "the grid's section inset";
  host->setData(Value{{"title", "Moods"}});
  EXPECT_EQ(host->header()->titleLabel()->text(), "Moods");
}

}  // namespace
}  // namespace melvo::test
