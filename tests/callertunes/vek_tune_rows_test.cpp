// The caller-tune module row as its owner screens host it: the layout classes, sizes and
// spacings, the view-all tiles, scrolling and the kept offset, taps and long presses, the
// tracking section its cells read, and the section header.
#include <gtest/gtest.h>

#include "callertunes/vek_tune_rows_fixture.h"
#include "callertunes/vek_tunes_menu_vc.h"
#include "dialogs/modal_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "modules/grid_cells.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/stack_view.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

namespace pf = platform;

using RowTest = VekTuneRowsTest;

// Four items and the view-more entry make five cells, because the entry counts as one more item at
// index 4. The width is 375 - 54 = 321, and each cell starts 45 + 8 = 53 below the one before. The
// equal minX values are what prove a single column.
TEST_F(RowTest, AStandardModuleWithViewMoreIsOneFixedColumnEndingInTheVerticalTile) {
  auto row = showRow(makeModule("CELLS_STANDARD", items(4), true));
  ASSERT_EQ(row->collectionView->numberOfItems(0), 5);
  EXPECT_FALSE(row->collectionView->isScrollEnabled());
  const pf::CGFloat width = kWidth - 54;
  for (long i = 0; i < 5; ++i) {
    const pf::Rect frame = frameOf(*row, i);
    EXPECT_EQ(frame.size, (pf::Size{width, 45})) << i;
    if (i > 0) EXPECT_EQ(frame.minY() - frameOf(*row, i - 1).maxY(), 8) << i;
    EXPECT_EQ(frame.minX(), frameOf(*row, 0).minX()) << i;
  }
  EXPECT_NE(cellAt<VekTuneCellStandard>(*row, 0), nullptr);
  // The tile is fetched as a plain cell and recognised by its reuse identifier, since index 4 lies
  // one past the module's own items 0 to 3.
  auto tile = row->collectionView->cellForItem(pf::IndexPath::forItem(4, 0));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->reuseIdentifier(), ViewAllCellVertical::kReuseId);
}

// The tiles are 375 - 54 = 321 on each side, but the view-all tile takes its side from the row's
// height, so the two sizes are checked separately.
TEST_F(RowTest, ACarouselIsFullWidthSquaresWithASquareViewAllTile) {
  auto row = showRow(makeModule("SS_CAROUSEL_VEKTUNE", items(3, "vektune"), true));
  ASSERT_EQ(row->collectionView->numberOfItems(0), 4);
  EXPECT_TRUE(row->collectionView->isScrollEnabled());
  const pf::CGFloat side = kWidth - 54;
  EXPECT_EQ(frameOf(*row, 0).size, (pf::Size{side, side}));
  EXPECT_EQ(frameOf(*row, 1).minX() - frameOf(*row, 0).maxX(), 20);
  EXPECT_EQ(frameOf(*row, 1).minY(), frameOf(*row, 0).minY()) << "one strip";
  EXPECT_NE(cellAt<CarouselVekTuneCell>(*row, 0), nullptr);
  const pf::Rect tile = frameOf(*row, 3);
  EXPECT_EQ(tile.size, (pf::Size{row->frame().height(), row->frame().height()}));
  // Frames come from the layout attributes and can be read for a tile far off screen. The cell
  // itself is fetched only after scrolling: item 3 starts at least 3 * (321 + 20) = 1023 along,
  // well past the 375 that the row shows.
  row->collectionView->scrollToItem(pf::IndexPath::forItem(3, 0), 0, false);
  row->collectionView->layoutIfNeeded();
  auto viewAll = cellAt<ViewAllCell>(*row, 3);
  ASSERT_NE(viewAll, nullptr);
  // The tile must hold the very module the row draws, because that is what its tap has to open.
  EXPECT_EQ(viewAll->vekTuneData(), row->module);
}

TEST_F(RowTest, AnArtistIsARoundPictureOverItsName) {
  auto row = showRow(makeModule("SS_VEKTUNE_ARTIST", items(2, "vektune", "ARTIST")));
  auto cell = cellAt<VekTuneArtistCell>(*row, 0);
  ASSERT_NE(cell, nullptr);
  const pf::Size picture = cell->imageView->bounds().size;
  EXPECT_EQ(picture.width, frameOf(*row, 0).width());
  EXPECT_EQ(picture.height, picture.width);
  // A radius of half the width makes a circle only while the picture is square, so the height
  // check just above belongs to this one.
  EXPECT_EQ(cell->imageView->layer().cornerRadius(), picture.width / 2);
  EXPECT_EQ(cell->titleLabel->text(), "Item 1");
  EXPECT_GE(cell->titleLabel->frame().minY(), picture.height);
}

TEST_F(RowTest, SpacingsFollowTheLayout) {
  struct Case {
    const char* layout;
    bool viewMore;
    pf::CGFloat vertical;
    pf::CGFloat horizontal;
    pf::CGFloat line;
    pf::CGFloat interItem;
  };
  const Case cases[] = {
      {"SS_BASIC", false, 17, 20, 20, 17},
      {"SS_WIDESCREEN_DOUBLE", false, 17, 20, 20, 17},
      {"SS_WIDESCREEN_DOUBLE", true, 17, 20, 17, 20},  // a double row with view-all swaps back
      {"SS_CONDENSED", true, 17, 3, 3, 17},
      {"SS_CAROUSEL_DESCRIPTION", true, 0, 20, 0, 20},
      {"SS_MULTIPLEITEM", false, 8, 3, 3, 8},
      {"THREETILE_VEKTUNE_MENU", false, 3, 3, 3, 3},
      {"SS_VEKTUNE_ARTIST", false, 0, 3, 3, 0},
      {"SS_SHORT_VIDEOS", false, 0, 3, 3, 0},
      {"GRADIENT_IMAGE", false, 0, 20, 20, 0},
      {"SS_CAROUSEL_VEKTUNE", false, 0, 20, 20, 0},
      {"CELLS_STANDARD", true, 8, 0, 8, 0},
      {"MYVEKTUNE", false, 8, 0, 8, 0},
  };
  // One row serves the whole table, so each case also proves that updateUI replaces the spacings
  // left by the module before it.
  auto row = showRow(makeModule("SS_BASIC", items(2)));
  for (const Case& c : cases) {
    hostRow(*row, makeModule(c.layout, items(2), c.viewMore), {0, 0});
    auto& layout = *row->collectionView->collectionViewLayout();
    EXPECT_EQ(row->verticalItemSpacing, c.vertical) << c.layout;
    EXPECT_EQ(row->horizontalItemSpacing, c.horizontal) << c.layout;
    // The row is asked directly, as the collection view would ask its delegate. This checks the
    // chosen direction apart from any frame that results from it.
    EXPECT_EQ(row->minimumLineSpacingForSection(*row->collectionView, layout, 0), c.line) << c.layout;
    EXPECT_EQ(row->minimumInteritemSpacingForSection(*row->collectionView, layout, 0), c.interItem) << c.layout;
  }
}

TEST_F(RowTest, ScrollingAndLongPressFollowEachModule) {
  // One row reused for every module: a strip scrolls again after a vertical list.
  auto row = showRow(makeModule("CELLS_STANDARD", items(2)));
  struct Case {
    const char* layout;
    bool scrolls;
    bool longPress;
  };
  // The scrolling value flips from each case to the next, so a row that only ever switched it on,
  // or only off, would fail. Long press changes independently: SS_SHORT_VIDEOS scrolls without it,
  // and THREETILE_MENU has it without scrolling.
  const Case cases[] = {
      {"CELLS_STANDARD", false, true},   {"SS_BASIC", true, true},        {"MYVEKTUNE", false, false},
      {"SS_SHORT_VIDEOS", true, false},  {"THREETILE_MENU", false, true}, {"SS_VEKTUNE_ARTIST", true, true},
  };
  for (const Case& c : cases) {
    hostRow(*row, makeModule(c.layout, items(2)), {0, 0});
    EXPECT_EQ(row->collectionView->isScrollEnabled(), c.scrolls) << c.layout;
    EXPECT_EQ(row->longPressGesture->isEnabled(), c.longPress) << c.layout;
  }
  // A row waiting for reuse has to be inert: no items, no long press and no cell size left over
  // from the last module.
  row->prepareForReuse();
  EXPECT_EQ(row->collectionView->numberOfItems(0), 0);
  EXPECT_FALSE(row->longPressGesture->isEnabled());
  EXPECT_EQ(row->cellSize, (pf::Size{0, 0}));
}

TEST_F(RowTest, AStripComesBackAtTheOffsetItsOwnerKept) {
  const auto module = makeModule("SS_BASIC", items(6));
  auto row = showRow(module);
  // The offset has to be read while the row still shows this module. After prepareForReuse the row
  // belongs to no module, and its position says nothing about the strip that left.
  row->collectionView->setContentOffset({240, 0});
  // The row leaves the screen: the owner keeps the offset; the row is reused for another module.
  const pf::Point kept = row->collectionView->contentOffset();
  row->prepareForReuse();
  // A fresh module given offset zero must start at its beginning and not inherit the 240 of the
  // strip shown before.
  hostRow(*row, makeModule("SS_CONDENSED", items(6)), {0, 0});
  EXPECT_EQ(row->collectionView->contentOffset().x, 0);
  // Back on screen.
  row->prepareForReuse();
  // The offset is handed over before the module and updateUI, so the row has to apply it itself
  // while drawing the new content.
  hostRow(*row, module, kept);
  EXPECT_EQ(row->collectionView->contentOffset(), kept);
}

TEST_F(RowTest, TapsReachTheOwnerAndOnlyOwnControlsActOnTunes) {
  // Each call to items starts numbering at 1, so all three entries share the id vektune1 and
  // differ only in subtype. The owner's record must therefore be told apart by index, not by id.
  Value list = items(1, "vektune", "NAMETUNE");
  list.push_back(items(1, "vektune", "ARTIST")[0]);
  list.push_back(items(1, "vektune", "SONGTUNE")[0]);
  auto row = showRow(makeModule("SS_BASIC", list, true));
  // The taps run in order because the page checks below rely on it: the artist's page has to be
  // pushed before the other two.
  for (long i = 0; i < 3; ++i) row->collectionView->tapItem(pf::IndexPath::forItem(i, 0));
  // The view-all tile goes to the caller-tune router alone.
  row->collectionView->tapItem(pf::IndexPath::forItem(3, 0));
  advance(1);
  // Index 3 is missing although it was tapped. It has no item behind it in the module, so an owner
  // that looked it up would read past the end.
  EXPECT_EQ(owner->selected, (std::vector<std::size_t>{0, 1, 2}));
  // The name tune opens nothing; the artist opens its menu page; the song tune and the view-all
  // tile of a screen other than the tab go to the item router, which opens a page for each.
  const auto stack = home()->navigationController()->viewControllers();
  // Home, the artist's menu page, the song tune's page and the view-all page make four. The name
  // tune, tapped first, leaves no gap, so the artist's page sits at index 1.
  ASSERT_EQ(stack.size(), 4u);
  EXPECT_TRUE(std::dynamic_pointer_cast<VekTunesMenuVC>(stack[1]));
  EXPECT_EQ(shownModal(), nullptr);

  // This entry point stands for a control inside the cell and reports through the short-video
  // callback, leaving the list of selected items alone.
  row->clickedInsideCellAt(pf::IndexPath::forItem(2, 0));
  EXPECT_EQ(owner->shortVideos, (std::vector<std::size_t>{2}));
}

TEST_F(RowTest, ASongTappedInACallerTuneModuleOpensItsPromptThroughTheItemRouter) {
  auto module = makeModule("CELLS_STANDARD", Value::array({song(kSongWithTunes)}));
  // The flag goes into the module's original record, which makeModule does not fill with it, and
  // it has to be there before the row is shown and tapped.
  module->originalJSON["is_VT_module"] = true;
  auto row = showRow(module);
  row->collectionView->tapItem(pf::IndexPath::forItem(0, 0));
  advance(1);
  EXPECT_EQ(owner->selected, (std::vector<std::size_t>{0}));
  // The owner is told of the tap and the prompt is presented as well: neither path replaces the
  // other.
  EXPECT_NE(std::dynamic_pointer_cast<VekTuneAvailableVC>(home()->presentedViewController()), nullptr);
}

TEST_F(RowTest, ALongPressOffersTheOptionsOfASongTuneOnly) {
  app().setCurrentNC(home()->navigationController());
  // One flag covers two checks: the owner hears of the press exactly when something is offered.
  struct Case {
    const char* layout;
    const char* type;
    const char* subtype;
    bool sheet;
  };
  // Except for songs, items() gives every kind a vcode and a preview link, so menu and category
  // entries have them too. Their refusal must come from the type, not from a missing code. The
  // last two rows press a song tune that SS_BASIC would accept, which leaves the layout as the
  // reason.
  const Case cases[] = {
      {"SS_BASIC", "vektune", "SONGTUNE", true}, {"SS_BASIC", "song", "", true},
      {"SS_BASIC", "menu", "", false},           {"SS_BASIC", "category", "", false},
      {"SS_BASIC", "vektune", "ARTIST", false},  {"SS_BASIC", "vektune", "NAMETUNE", false},
      {"SS_BASIC", "vektune", "ARTISTTUNE", false}, {"MYVEKTUNE", "vektune", "SONGTUNE", false},
      {"SS_SHORT_VIDEOS", "vektune", "SONGTUNE", false},
  };
  auto row = showRow(makeModule("SS_BASIC", items(1)));
  for (const Case& c : cases) {
    owner->longPressed.clear();
    hostRow(*row, makeModule(c.layout, items(2, c.type, c.subtype)), {0, 0});
    // The second item is pressed so that the reported index 1 cannot be mistaken for a default of
    // zero.
    auto cell = row->collectionView->cellForItem(pf::IndexPath::forItem(1, 0));
    ASSERT_NE(cell, nullptr) << c.layout;
    // A null target converts to window coordinates, which is what the simulated touch needs.
    const pf::Point centre = cell->convertPointTo(cell->bounds().center(), nullptr);
    test::longPress(*app().window, centre, std::chrono::seconds(1));
    advance(1);
    // (A song the catalogue cannot play shows the unavailable dialog before its sheet.)
    EXPECT_EQ(shownModal() != nullptr, c.sheet) << c.layout << " " << c.type << c.subtype;
    EXPECT_EQ(owner->longPressed, c.sheet ? std::vector<std::size_t>{1} : std::vector<std::size_t>{}) << c.type;
    // Closing one modal can uncover or bring up another, so this repeats until none is left. A
    // leftover would make the next case that expects no sheet fail.
    for (auto modal = shownModal(); modal; modal = shownModal()) {
      modal->dismiss(false);
      advance(1);
    }
  }
}

TEST_F(RowTest, TheSectionOfTheModuleIsAddedToTheOwnersTracking) {
  // The title, layout name and position 3 come from the record built by makeModule, and they join
  // the owner's sec_id rather than replace it. The other two tracking parts pass through
  // unchanged.
  auto row = showRow(makeModule("CELLS_STANDARD", items(2), false, "Trending"));
  EXPECT_EQ(row->sectionDetails(),
            (Value{{"sec_id", "owner"}, {"sec_title", "Trending"}, {"type", "CELLS_STANDARD"}, {"sec_pos", 3}}));
  EXPECT_EQ(row->bottomSource(), owner->bottomSource());
  EXPECT_EQ(row->eventParams(), owner->eventParams());
  row->prepareForReuse();
  // Once the module is gone its section keys must go too, or a reused row would report the
  // previous module's title.
  EXPECT_EQ(row->sectionDetails(), (Value{{"sec_id", "owner"}}));
}

TEST_F(RowTest, TheViewAllTileSitsBesideOrUnderItsPicture) {
  struct Case {
    const char* layout;
    bool beside;
  };
  // With two items the view-all tile is always index 2. Of the two constraints exactly one may be
  // active, and the same holds for the two titles.
  for (const Case& c : {Case{"SS_MULTIPLEITEM", true}, Case{"SS_BASIC", false}, Case{"SS_WIDESCREEN", false},
                        Case{"SS_VEKTUNE_ARTIST", false}}) {
    auto row = showRow(makeModule(c.layout, items(2), true));
    auto tile = cellAt<ViewAllCell>(*row, 2);
    ASSERT_NE(tile, nullptr) << c.layout;
    EXPECT_EQ(tile->leadingConstraint->isActive(), c.beside) << c.layout;
    EXPECT_EQ(tile->imageWidth->isActive(), !c.beside) << c.layout;
    EXPECT_EQ(tile->horizontalTitle->isHidden(), !c.beside) << c.layout;
    EXPECT_EQ(tile->verticalTitle->isHidden(), c.beside) << c.layout;
    if (c.beside) {
      EXPECT_EQ(tile->centerYConstraint->constant(), 0);
      continue;
    }
    // Centred on the picture part of the neighbouring tiles: up by half the caption part.
    const auto& layout = row->module->scrollType;
    // The expected offset is rebuilt from the layout's own cell sizes. A basic picture is as high
    // as the cell is wide and a wide-screen one is 9/16 of the width. The artist falls to the last
    // branch, where picture equals h and the offset becomes 0.
    const pf::CGFloat w = layout.cellWidth(row->collectionView->contentInset(), kWidth);
    const pf::CGFloat h = layout.cellHeight(row->collectionView->contentInset(), kWidth);
    const pf::CGFloat picture = layout.kind == HorizontalScrollTypes::Kind::wideScreen ? w * 0.5625f
                                : layout.kind == HorizontalScrollTypes::Kind::basic   ? w
                                                                                      : h;
    // The limit is half the spare height, so the content never leaves the tile. With 40 of caption
    // and a limit of 15, the wanted -20 would become -15. The clamp needs a limit of at least
    // zero, so the content may not be taller than the tile.
    const pf::CGFloat limit = (tile->bounds().height() - tile->horizontalStackView->bounds().height()) / 2;
    EXPECT_FLOAT_EQ(tile->centerYConstraint->constant(), std::clamp(-(h - picture) / 2, -limit, limit)) << c.layout;
    // The strict check shows that the limit has not cancelled the shift. The artist is left out
    // because its expected shift is 0.
    if (layout.kind != HorizontalScrollTypes::Kind::vekTuneArtist) EXPECT_LT(tile->centerYConstraint->constant(), 0);
  }
}

TEST_F(RowTest, TheHeaderShowsItsLinesAndMeasuresThem) {
  // The fixed-metric measurer: Bold 18 is 22 high, Heavy 10 is 12.
  ASSERT_EQ(FontExtension::singleLineHeight(Font_n::headerTitle()), 22);
  ASSERT_EQ(FontExtension::singleLineHeight(Font_n::headerSubtitle()), 12);
  auto view = platform::NibRegistry::shared().load<VTModuleHeaderView>(VTModuleHeaderView::kNibName);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->reuseIdentifier(), VTModuleHeaderView::kReuseId);
  EXPECT_EQ(view->stackView->customSpacingAfterView(view->titleLabel), 7);
  EXPECT_EQ(view->topMargin->constant(), 17);
  EXPECT_EQ(view->leadingPadding->constant(), 27);
  struct Case {
    const char* title;
    const char* subtitle;
    bool titleShown;
    bool subtitleShown;
    pf::CGFloat height;
  };
  // The heights come to 75, 53 and 56. The gap of 7 goes with the subtitle: it is counted even
  // when the title is hidden, and dropped when there is no subtitle.
  const Case cases[] = {
      {"Trending", "what callers hear", true, true, 17 + 22 + 7 + 12 + 17},
      {"", "what callers hear", false, true, 17 + 7 + 12 + 17},
      {"Trending", "", true, false, 17 + 22 + 17},
  };
  // The same view is refreshed for every case, so the title has to come back in the third after
  // being hidden in the second.
  for (const Case& c : cases) {
    view->header = ModuleHeader::from(Value{{"title", c.title}, {"subtitle", c.subtitle}});
    ASSERT_NE(view->header, nullptr);
    view->refreshView();
    EXPECT_EQ(!view->titleLabel->isHidden(), c.titleShown) << c.title << "|" << c.subtitle;
    EXPECT_EQ(!view->subTitleLabel->isHidden(), c.subtitleShown) << c.title << "|" << c.subtitle;
    EXPECT_EQ(VTModuleHeaderView::calculateHeaderViewHeight(*view->header), c.height) << c.title << "|" << c.subtitle;
  }
  // The record keeps the subtitle in its own case; the upper-case text and the letter spacing are
  // added when the view is refreshed.
  view->header = ModuleHeader::from(Value{{"title", ""}, {"subtitle", "what callers hear"}});
  view->refreshView();
  const auto subtitle = view->subTitleLabel->attributedText();
  EXPECT_EQ(subtitle.string(), "WHAT CALLERS HEAR");
  EXPECT_EQ(subtitle.attributesAt(0).kern, 0.21f);
}

}  // namespace
}  // namespace melvo::test
