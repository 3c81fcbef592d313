// Cell kinds, the vertical and horizontal layout tables, and the mosaic grid layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modules/basic_cell.h"
#include "modules/cell_type.h"
#include "modules/grid_layout.h"
#include "modules/horizontal_scroll_types.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/nib_registry.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using K = CellType::Kind;
using C = CellType::Content;
using HS = HorizontalScrollTypes;
using VS = VerticalScrollTypes;

// Each row pairs a type with the reuse id its cells are dequeued by and the nib they come from.
// Content (image, title or all) changes neither string, as the three basic rows show. Basic,
// condensed and widescreen share the BasicCell nib but keep separate reuse ids, so the id and not
// the nib tells them apart. The strings must match exactly, spellings such as
// CarousalDescriptionCell included, so renaming one side alone fails here.
TEST(CellTypeTest, ReuseIdsAndNibsAsTheTable) {
  struct Case {
    CellType type;
    const char* reuseId;
    const char* nib;
  };
  const Case cases[] = {
      {CellType::basic(C::image), "GC_Basic", "BasicCell"},
      {CellType::basic(C::title), "GC_Basic", "BasicCell"},
      {CellType::basic(C::all), "GC_Basic", "BasicCell"},
      {CellType::condensed(C::all), "GC_Condensed", "BasicCell"},
      {CellType::wideScreen(C::image), "GC_Widescreen", "BasicCell"},
      {CellType::of(K::carouselDescription), "GC_CarouselDescription", "CarousalDescriptionCell"},
      {CellType::of(K::standard), "GC_Standard", "MultipleItemCell"},
      {CellType::of(K::textOverlay), "GC_TextOverlay", "TextOverlayCell"},
      {CellType::of(K::shortVideos), "GC_ShortVideos", "ShortVideosCell"},
      {CellType::of(K::gradientImage), "GC_GradientImage", "GradientImageCell"},
      {CellType::of(K::videoStation), "GC_VideoStation", "VideoStationCell"},
      {CellType::of(K::videoCarousal), "GC_VideoCarousal", "VideoCarousalCell"},
      {CellType::of(K::cellStandard), "GC_CellsStandard", "VekTuneCellStandard"},
      {CellType::of(K::myVekTune), "GC_MyVekTune", "MyVekTuneCell"},
      {CellType::of(K::vekTuneArtist), "GC_VekTuneArtist", "VekTuneArtistCell"},
      {CellType::of(K::carouselVekTune), "GC_CarouselVekTune", "CarouselVekTuneCell"},
      {CellType::of(K::viewAll), "GC_ViewAll", "ViewAllCell"},
      {CellType::of(K::viewAllVertical), "GC_ViewAllVertical", "ViewAllCellVertical"},
      {CellType::of(K::customTextOverlay), "GC_CustomTextOverlay", "CustomTextOverlayCell"},
  };
  for (const auto& c : cases) {
    // EXPECT_STREQ compares characters; EXPECT_EQ on two const char pointers would compare
    // addresses.
    EXPECT_STREQ(c.type.reuseId(), c.reuseId);
    EXPECT_STREQ(c.type.nibName(), c.nib) << c.reuseId;
  }
  // Sharing a reuse id and a nib does not make two types equal: for a basic cell the content takes
  // part in the comparison.
  EXPECT_NE(CellType::basic(C::image), CellType::basic(C::all));
  EXPECT_EQ(CellType::of(K::standard), (CellType{K::standard, C::image}));  // no content to compare
}

// The name picks the kind and, with withMeta, the content. A name ending in _IMAGE gives image
// whatever the flag says; the other condensed, basic and widescreen names give all with meta and
// title without. So ss_condensed_double becomes condensed/all with true and condensed/title with
// false. Names this table does not know, among them SS_CAROUSEL_DESCRIPTION, which the horizontal
// table does know, fall back to basic/all even when withMeta is false.
TEST(VerticalScrollTypesTest, NamesInAnyCase) {
  struct Case {
    // Optional because a feed may give no name at all; that must lead to the same fallback as an
    // empty string.
    std::optional<std::string> name;
    bool withMeta;
    VS layout;
    CellType cellType;
  };
  const Case cases[] = {
      {"ss_condensed_double", true, VS{VS::Kind::condensed, C::all}, CellType::condensed(C::all)},
      {"SS_CONDENSED_DOUBLE", false, VS{VS::Kind::condensed, C::title}, CellType::condensed(C::title)},
      {"Ss_Basic", false, VS{VS::Kind::basic, C::title}, CellType::basic(C::title)},
      {"SS_BASIC_DOUBLE_IMAGE", true, VS{VS::Kind::basic, C::image}, CellType::basic(C::image)},
      {"SS_CONDENSED_DOUBLE_IMAGE", false, VS{VS::Kind::condensed, C::image}, CellType::condensed(C::image)},
      {"ss_widescreen", true, VS{VS::Kind::wideScreen, C::all}, CellType::wideScreen(C::all)},
      {"SS_WIDESCREEN_DOUBLE_IMAGE", true, VS{VS::Kind::wideScreen, C::image}, CellType::wideScreen(C::image)},
      {"cells_standard", false, VS{VS::Kind::standard, C::all}, CellType::of(K::standard)},
      {"SS_CAROUSEL_DESCRIPTION", false, VS{VS::Kind::basic, C::all}, CellType::basic(C::all)},
      {"", false, VS{VS::Kind::basic, C::all}, CellType::basic(C::all)},
      {std::nullopt, false, VS{VS::Kind::basic, C::all}, CellType::basic(C::all)},
  };
  for (const auto& c : cases) {
    const VS layout = VS::from(c.name, c.withMeta);
    // value_or gives the row without a name a printable label for the failure message.
    EXPECT_EQ(layout, c.layout) << c.name.value_or("(none)");
    EXPECT_EQ(layout.cellType(), c.cellType) << c.name.value_or("(none)");
  }
}

// The expected widths follow (width - (columns - 1) * gutter) / columns. Basic has 2 columns in
// portrait and 3 in landscape with a gutter of 20: (375 - 20) / 2 = 177.5 and (812 - 40) / 3.
// Condensed has 3 and 4 columns with a gutter of 3: (375 - 6) / 3 = 123 and (812 - 9) / 4 =
// 200.75. Widescreen uses the basic columns, but its image-only form takes the gutter of 3: (375 -
// 3) / 2 = 186. Standard fills the width. Nothing is rounded here, unlike the horizontal sizes.
TEST(VerticalScrollTypesTest, ColumnWidths) {
  struct Case {
    VS layout;
    float width;
    bool landscape;
    float expected;
  };
  const Case cases[] = {
      {VS{VS::Kind::basic, C::all}, 375, false, 177.5f},
      {VS{VS::Kind::condensed, C::title}, 375, false, 123},
      {VS{VS::Kind::standard, C::all}, 375, false, 375},
      {VS{VS::Kind::wideScreen, C::title}, 375, false, 177.5f},
      {VS{VS::Kind::wideScreen, C::image}, 375, false, 186},  // the condensed gutter
      {VS{VS::Kind::basic, C::image}, 812, true, 772.0f / 3},
      {VS{VS::Kind::condensed, C::all}, 812, true, 200.75f},
      {VS{VS::Kind::wideScreen, C::image}, 812, true, 806.0f / 3},
      {VS{VS::Kind::standard, C::all}, 812, true, 812},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(c.layout.cellWidth(c.width, 0, 0, c.landscape), c.expected) << c.width;
  }
  // The left and right insets come off before the columns are cut: 375 - 10 - 15 = 350, then (350
  // - 20) / 2 = 165.
  EXPECT_FLOAT_EQ((VS{VS::Kind::basic, C::all}).cellWidth(375, 10, 15, false), 165);
}

class LayoutTablesTest : public test::WorldTest {
 protected:
  // Installs the fixed-metric measurer before each test of this fixture, because the cell heights
  // below include text lines and would otherwise depend on the fonts of the machine.
  void SetUp() override { platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>()); }
};

// Joins three steps that must agree on their strings: the nib registry knows the view by nib name,
// registerNib ties that nib to the reuse id on the collection view, and dequeuing asks by reuse
// id. The nib therefore has to be in the registry before a cell is dequeued.
TEST_F(LayoutTablesTest, VerticalLayoutRegistersItsNibOnTheCollectionView) {
  auto view = platform::CollectionView::create(platform::Rect{0, 0, 375, 600},
                                               std::make_shared<platform::CollectionViewLayout>());
  // Unequal sides, so that a width that used one inset twice would show: 375 - 10 - 15 = 350,
  // while twice the left would give 355.
  view->setContentInset(platform::EdgeInsets{0, 10, 0, 15});
  platform::NibRegistry::shared().registerView("MultipleItemCell",
                                               [] { return platform::View::make<platform::CollectionViewCell>(); });
  // In the vertical table this name leads to K::standard, hence GC_Standard and MultipleItemCell.
  // The horizontal table sends the same name to K::cellStandard, with another id and another nib.
  const VS standard = VS::from("CELLS_STANDARD", true);
  standard.registerNib(*view);
  // This overload takes the width and the insets from the view itself.
  EXPECT_FLOAT_EQ(standard.cellWidth(*view), 350);
  EXPECT_FLOAT_EQ(VS::from("SS_BASIC", true).cellWidth(*view), 165);  // portrait columns on the phone
  auto cell = view->dequeueReusableCell("GC_Standard", platform::IndexPath::forItem(0, 0));
  EXPECT_TRUE(cell);
}

// Names are matched in any case, and withMeta is false throughout the loop, so the basic,
// condensed and widescreen names without _IMAGE give title. DOUBLE in a name sets the rows and
// leaves the reuse id alone. An unknown name such as SS_BASIC_TRIPLE is not cut down to the
// nearest known one: it gives basic, single row, with content all, the same as an empty or missing
// name. SS_MULTIPLEITEM is the name that reaches GC_Standard here, and Cells_Standard reaches
// GC_CellsStandard.
TEST(HorizontalScrollTypesTest, EveryNameInAnyCase) {
  struct Case {
    const char* name;
    // The enumerator for two rows is spelled double_ because double is a C++ keyword.
    HS layout;
    const char* reuseId;
    const char* nib;
  };
  const Case cases[] = {
      {"ss_basic", HS{HS::Kind::basic, HS::Rows::single, C::title}, "GC_Basic", "BasicCell"},
      {"SS_BASIC_DOUBLE", HS{HS::Kind::basic, HS::Rows::double_, C::title}, "GC_Basic", "BasicCell"},
      {"ss_basic_double_image", HS{HS::Kind::basic, HS::Rows::double_, C::image}, "GC_Basic", "BasicCell"},
      {"SS_Condensed", HS{HS::Kind::condensed, HS::Rows::single, C::title}, "GC_Condensed", "BasicCell"},
      {"ss_condensed_double", HS{HS::Kind::condensed, HS::Rows::double_, C::title}, "GC_Condensed", "BasicCell"},
      {"SS_CONDENSED_DOUBLE_IMAGE", HS{HS::Kind::condensed, HS::Rows::double_, C::image}, "GC_Condensed", "BasicCell"},
      {"ss_widescreen", HS{HS::Kind::wideScreen, HS::Rows::single, C::title}, "GC_Widescreen", "BasicCell"},
      {"SS_WIDESCREEN_DOUBLE", HS{HS::Kind::wideScreen, HS::Rows::double_, C::title}, "GC_Widescreen", "BasicCell"},
      {"SS_WIDESCREEN_DOUBLE_IMAGE", HS{HS::Kind::wideScreen, HS::Rows::double_, C::image}, "GC_Widescreen",
       "BasicCell"},
      {"ss_carousel_description", HS::of(HS::Kind::carouselDescription), "GC_CarouselDescription",
       "CarousalDescriptionCell"},
      {"SS_MULTIPLEITEM", HS::of(HS::Kind::multipleItem), "GC_Standard", "MultipleItemCell"},
      {"threetile_menu", HS::of(HS::Kind::threeTileMenu), "GC_TextOverlay", "TextOverlayCell"},
      {"THREETILE_VEKTUNE_MENU", HS::of(HS::Kind::vekTuneThreeTileMenu), "GC_CustomTextOverlay",
       "CustomTextOverlayCell"},
      {"SS_SHORT_VIDEOS", HS::of(HS::Kind::shortVideos), "GC_ShortVideos", "ShortVideosCell"},
      {"gradient_image", HS::of(HS::Kind::gradientImage), "GC_GradientImage", "GradientImageCell"},
      {"VIDEO_STATION", HS::of(HS::Kind::videoStation), "GC_VideoStation", "VideoStationCell"},
      {"SS_VEKTUNE_ARTIST", HS::of(HS::Kind::vekTuneArtist), "GC_VekTuneArtist", "VekTuneArtistCell"},
      {"ss_carousel_vektune", HS::of(HS::Kind::carouselVekTune), "GC_CarouselVekTune", "CarouselVekTuneCell"},
      {"Cells_Standard", HS::of(HS::Kind::cellStandard), "GC_CellsStandard", "VekTuneCellStandard"},
      {"myvektune", HS::of(HS::Kind::myVekTune), "GC_MyVekTune", "MyVekTuneCell"},
      {"SS_VIDEO_LANDSCAPE", HS::of(HS::Kind::videoCarousel), "GC_VideoCarousal", "VideoCarousalCell"},
      {"SS_BASIC_TRIPLE", HS{HS::Kind::basic, HS::Rows::single, C::all}, "GC_Basic", "BasicCell"},
      {"", HS{HS::Kind::basic, HS::Rows::single, C::all}, "GC_Basic", "BasicCell"},
  };
  for (const auto& c : cases) {
    const HS layout = HS::from(std::string(c.name), false);
    EXPECT_EQ(layout, c.layout) << c.name;
    EXPECT_STREQ(layout.cellType().reuseId(), c.reuseId) << c.name;
    EXPECT_STREQ(layout.cellType().nibName(), c.nib) << c.name;
  }
  EXPECT_EQ(HS::from(std::nullopt, false), (HS{HS::Kind::basic, HS::Rows::single, C::all}));
  // The loop never passes true. With meta the title-only content becomes all, while an _IMAGE name
  // keeps image and the video kind has no content to change.
  EXPECT_EQ(HS::from("SS_CONDENSED_DOUBLE", true).cellType(), CellType::condensed(C::all));
  EXPECT_EQ(HS::from("SS_BASIC_DOUBLE_IMAGE", true).cellType(), CellType::basic(C::image));
  EXPECT_EQ(HS::from("SS_VIDEO_LANDSCAPE", true).cellType(), CellType::of(K::videoCarousal));
}

// Font lines with the fixed-metric measurer: item title (14) 17 points, item meta (12) 15.
TEST_F(LayoutTablesTest, ItemSizesAtWidth375) {
  const platform::EdgeInsets none;
  struct Case {
    const char* name;
    bool withMeta;
    float width;
    float height;
  };
  const Case cases[] = {
      {"SS_BASIC", true, 178, 178 + 17 + 8 + 15 + 2},
      {"SS_BASIC", false, 178, 178 + 17 + 8},
      {"SS_BASIC_DOUBLE_IMAGE", true, 178, 178},
      {"SS_CONDENSED", true, 123, 123 + 17 + 8 + 15 + 2},
      {"SS_WIDESCREEN_DOUBLE_IMAGE", true, 178, 101},  // 178 × 0.5625 = 100.125
      {"SS_MULTIPLEITEM", true, 248, 45},
      {"GRADIENT_IMAGE", true, 79, 109},
      {"SS_CAROUSEL_DESCRIPTION", true, 375, 211},
      {"SS_VIDEO_LANDSCAPE", true, 375, 211},
      {"THREETILE_MENU", true, 123, 164},  // 123 × 1.3333 = 163.9959
      {"SS_SHORT_VIDEOS", true, 123, 261},  // 218.67 + 42
      {"VIDEO_STATION", true, 123, 120},
      {"SS_VEKTUNE_ARTIST", true, 123, 123 + 17 + 8},
      {"SS_CAROUSEL_VEKTUNE", true, 375, 375},
      {"CELLS_STANDARD", true, 375, 45},
      {"MYVEKTUNE", true, 375, 45},
  };
  for (const auto& c : cases) {
    const HS layout = HS::from(std::string(c.name), c.withMeta);
    // The inset case after the loop follows the same path: 375 - 20 = 355, (355 - 6) / 3 = 116.33,
    // raised to 117.
    EXPECT_FLOAT_EQ(layout.cellWidth(none, 375), c.width) << c.name;
    EXPECT_FLOAT_EQ(layout.cellHeight(none, 375), c.height) << c.name;
  }
  // Insets: only left and right count.
  EXPECT_FLOAT_EQ(HS::from("SS_CONDENSED", true).cellWidth(platform::EdgeInsets{50, 10, 50, 10}, 375), 117);
  // The standard kind has no height in BasicCell and gets 0; its 45 points come from the layout
  // table.
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::of(K::standard), 100), 0);
  // BasicCell itself does not round: the 56.25 image height keeps its fraction, and the whole
  // points seen above come from the layout.
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::wideScreen(C::title), 100), 56.25f + 17 + 8);
}

// Kinds that stack their items grow with the count; the others have a fixed height. Three-tile
// menus put 3 in a row with 3 points between rows: 4 items need 2 rows, 2 × 164 + 3 = 331, and 7
// need 3 rows, 498. CELLS_STANDARD and MYVEKTUNE stack rows of 45 with 8 between: 3 items give 135
// + 16 = 151. With no items both stacking styles collapse to 0. SS_MULTIPLEITEM stays at 151 for 0
// or 9 items, and SS_BASIC keeps its full height even when empty.
TEST_F(LayoutTablesTest, RowHeightsByItemCount) {
  const platform::EdgeInsets none;
  const float threeTile = 164;
  // One basic item with meta, 220 points; a double row is two of these plus a gap of 17, so 457.
  const float basicAll = 178 + 17 + 8 + 15 + 2;
  struct Case {
    const char* name;
    long count;
    float height;
  };
  const Case cases[] = {
      {"THREETILE_MENU", 0, 0},
      {"THREETILE_MENU", 1, threeTile},
      {"THREETILE_MENU", 3, threeTile},
      {"THREETILE_MENU", 4, 2 * threeTile + 3},
      {"THREETILE_VEKTUNE_MENU", 7, 3 * threeTile + 6},
      {"CELLS_STANDARD", 0, 0},
      {"CELLS_STANDARD", 1, 45},
      {"CELLS_STANDARD", 3, 151},
      {"CELLS_STANDARD", 4, 4 * 45 + 3 * 8},
      {"MYVEKTUNE", 2, 98},
      {"SS_MULTIPLEITEM", 0, 151},
      {"SS_MULTIPLEITEM", 9, 151},
      {"SS_BASIC", 0, basicAll},
      {"SS_BASIC_DOUBLE", 5, 2 * basicAll + 17},
      {"SS_BASIC_DOUBLE_IMAGE", 5, 2 * 178 + 17},
      {"VIDEO_STATION", 5, 120},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(HS::from(std::string(c.name), true).scrollHeight(none, 375, c.count), c.height)
        << c.name << " x" << c.count;
  }
  // Condensed double rows, title only: 2h + 17 with h = 123 + 17 + 8.
  EXPECT_FLOAT_EQ(HS::from("ss_condensed_double", false).scrollHeight(none, 375, 4), 2 * 148 + 17);
}

// Registration goes by cell type, so basic and condensed each need their own reuse id on the view
// although both load BasicCell. That is why two nibs in the registry serve three ids.
TEST_F(LayoutTablesTest, RegisterNibsRegistersEachKind) {
  auto view = platform::CollectionView::create(platform::Rect{0, 0, 375, 600},
                                               std::make_shared<platform::CollectionViewLayout>());
  for (const char* nib : {"BasicCell", "VekTuneCellStandard"}) {
    platform::NibRegistry::shared().registerView(nib, [] { return platform::View::make<platform::CollectionViewCell>(); });
  }
  HS::registerNibs(*view, {CellType::basic(C::all), CellType::condensed(C::image), CellType::of(K::cellStandard)});
  for (const char* id : {"GC_Basic", "GC_Condensed", "GC_CellsStandard"}) {
    EXPECT_TRUE(view->dequeueReusableCell(id, platform::IndexPath::forItem(0, 0))) << id;
  }
}

// ---------------------------------------------------------------------------------------------
// GridLayout

class RowsSource : public GridLayoutProtocol {
 public:
  // Public so that a test can add or replace rows between two calls of prepare, as a feed does
  // when it loads or restarts.
  std::vector<GridLayout::RowType> rows;
  bool loader = false;
  long numberOfRows() override { return static_cast<long>(rows.size()); }
  // The row is used as an index without a bounds check, so the layout must ask only for rows from
  // 0 to numberOfRows() - 1.
  GridLayout::RowType cellType(platform::CollectionView&, long row) override {
    return rows[static_cast<std::size_t>(row)];
  }
  bool shouldShowLoader() override { return loader; }
};

class GridLayoutTest : public test::WorldTest {
 protected:
  void SetUp() override {
    layout = std::make_shared<GridLayout>();
    layout->delegate = source;
    view = platform::CollectionView::create(platform::Rect{0, 0, 320, 1000}, layout);
    view->setContentInset(platform::EdgeInsets{0, 10, 0, 10});  // content width 300: units of 100
  }
  // Frames in the order of cellAttributes, which is the item order; comparing the whole list
  // checks positions and numbering together.
  std::vector<platform::Rect> frames() const {
    std::vector<platform::Rect> out;
    for (const auto& a : layout->cellAttributes) out.push_back(a.frame);
    return out;
  }
  // Created with the fixture object, so it exists when SetUp hands it to the layout, and the
  // fixture keeps it alive for the whole test.
  std::shared_ptr<RowsSource> source = std::make_shared<RowsSource>();
  std::shared_ptr<GridLayout> layout;
  std::shared_ptr<platform::CollectionView> view;
};

// prepare is called again as rows arrive and lays out just the new ones below contentHeight, so
// the numbering goes on from the last item. The test follows one layout through a first page, a
// second page and a loader, and each step builds on the state the one before left.
TEST_F(GridLayoutTest, RowsGrowPageByPage) {
  using R = GridLayout::RowType;
  source->rows = {R::left22};
  layout->prepare();
  EXPECT_FLOAT_EQ(layout->contentWidth(), 300);
  // left22 makes three items: a tile of 2 × 2 units on the left, then two single units stacked in
  // the right column.
  EXPECT_EQ(frames(), (std::vector<platform::Rect>{{0, 0, 200, 200}, {200, 0, 100, 100}, {200, 100, 100, 100}}));
  EXPECT_FLOAT_EQ(layout->contentHeight, 200);

  source->rows.push_back(R::video);
  source->rows.push_back(R::none);
  layout->prepare();
  // Three items from left22 and one from the video. The none row makes no item and no height but
  // still counts as a row, which is why currentRowsCount is 3 below.
  ASSERT_EQ(layout->cellAttributes.size(), 4u);
  // A video spans the width at 16:9: 300 × 9 / 16 = 168.75, starting where the first row ended, at
  // 200.
  EXPECT_EQ(layout->cellAttributes[3].frame, (platform::Rect{0, 200, 300, 168.75f}));
  EXPECT_EQ(layout->cellAttributes[3].indexPath, platform::IndexPath::forItem(3, 0));
  EXPECT_FLOAT_EQ(layout->contentHeight, 368.75f);
  EXPECT_EQ(layout->currentRowsCount, 3);

  // The loader: 0 or 50 points under the last row.
  ASSERT_TRUE(layout->loaderAttribute);
  EXPECT_EQ(layout->loaderAttribute->frame, (platform::Rect{0, 368.75f, 300, 0}));
  EXPECT_EQ(layout->collectionViewContentSize(), (platform::Size{300, 368.75f}));
  source->loader = true;
  layout->prepare();  // no new rows: only the loader changes
  EXPECT_EQ(layout->cellAttributes.size(), 4u);
  EXPECT_EQ(layout->loaderAttribute->frame, (platform::Rect{0, 368.75f, 300, 50}));
  // The loader takes the number after the last cell, 4 here, so it never shares an index path with
  // a cell.
  EXPECT_EQ(layout->loaderAttribute->indexPath, platform::IndexPath::forItem(4, 0));
  // The loader counts in the scrollable size: 368.75 + 50.
  EXPECT_EQ(layout->collectionViewContentSize(), (platform::Size{300, 418.75f}));
  // The footer is found by its kind: asking with item 0 still returns the loader, whose own index
  // path is item 4. A header has no attributes.
  EXPECT_EQ(layout->layoutAttributesForSupplementaryView(platform::kCollectionElementKindSectionFooter,
                                                         platform::IndexPath::forItem(0, 0))
                ->frame,
            layout->loaderAttribute->frame);
  EXPECT_FALSE(layout->layoutAttributesForSupplementaryView(platform::kCollectionElementKindSectionHeader,
                                                            platform::IndexPath::forItem(0, 0)));

  // Queries: items in a rectangle in order, the loader last; items by number.
  const auto visible = layout->layoutAttributesForElements(platform::Rect{0, 150, 300, 400});
  ASSERT_EQ(visible.size(), 4u);  // the big tile, the lower small one, the video, the loader
  EXPECT_EQ(visible[0].indexPath, platform::IndexPath::forItem(0, 0));
  EXPECT_EQ(visible[1].indexPath, platform::IndexPath::forItem(2, 0));
  EXPECT_FALSE(visible[3].isCell());
  EXPECT_EQ(layout->layoutAttributesForItem(platform::IndexPath::forItem(1, 0))->frame,
            (platform::Rect{200, 0, 100, 100}));
  // Number 4 belongs to the loader, which is not a cell, so an item query finds nothing; nor does
  // section 1, as the items live in section 0.
  EXPECT_FALSE(layout->layoutAttributesForItem(platform::IndexPath::forItem(4, 0)));
  EXPECT_FALSE(layout->layoutAttributesForItem(platform::IndexPath::forItem(0, 1)));
}

// Items are numbered in the order the tiles are listed: the left kinds put the big tile first, the
// right kinds put the single units first and the big tile last. Swapping them would keep the
// picture but show the wrong item in each tile. The row heights add up to 100 + 200 + 300 + 300 =
// 900.
TEST_F(GridLayoutTest, EveryRowKind) {
  using R = GridLayout::RowType;
  source->rows = {R::standard, R::right22, R::left33, R::right33};
  layout->prepare();
  EXPECT_EQ(frames(), (std::vector<platform::Rect>{
                          {0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100},                         // standard
                          {0, 100, 100, 100}, {0, 200, 100, 100}, {100, 100, 200, 200},                     // right22
                          {0, 300, 200, 300}, {200, 300, 100, 100}, {200, 400, 100, 100}, {200, 500, 100, 100},  // left33
                          {0, 600, 100, 100}, {0, 700, 100, 100}, {0, 800, 100, 100}, {100, 600, 200, 300},  // right33
                      }));
  EXPECT_FLOAT_EQ(layout->contentHeight, 900);
}

// Appending is right only while the rows laid out so far still hold. A row count that fell, here
// from 2 to 1, or a changed content width makes the old frames useless, so prepare drops them and
// starts at the top.
TEST_F(GridLayoutTest, StartsOverForFewerRowsOrAnotherWidth) {
  using R = GridLayout::RowType;
  source->rows = {R::standard, R::left22};
  layout->prepare();
  EXPECT_EQ(layout->cellAttributes.size(), 6u);

  // The feed started over with one other row: laid out anew from the top.
  source->rows = {R::video};
  layout->prepare();
  ASSERT_EQ(layout->cellAttributes.size(), 1u);
  EXPECT_EQ(layout->cellAttributes[0].frame, (platform::Rect{0, 0, 300, 168.75f}));
  EXPECT_EQ(layout->currentRowsCount, 1);

  // A new width: units follow it.
  view->setFrame(platform::Rect{0, 0, 620, 1000});
  layout->prepare();
  // The row count is the same as before, so the width alone causes the new layout: 620 - 20 = 600,
  // and the video becomes 600 × 9 / 16 = 337.5 high.
  EXPECT_FLOAT_EQ(layout->contentWidth(), 600);
  ASSERT_EQ(layout->cellAttributes.size(), 1u);
  EXPECT_EQ(layout->cellAttributes[0].frame, (platform::Rect{0, 0, 600, 337.5f}));
}

// Without a delegate there are no rows to ask for, so prepare leaves no cells and no loader, and
// the content size is zero in width too, although the view is 300 wide inside its insets.
TEST_F(GridLayoutTest, NothingWithoutADelegate) {
  layout->delegate.reset();
  layout->prepare();
  EXPECT_TRUE(layout->cellAttributes.empty());
  EXPECT_FALSE(layout->loaderAttribute);
  EXPECT_EQ(layout->collectionViewContentSize(), (platform::Size{0, 0}));
}

}  // namespace
}  // namespace melvo
