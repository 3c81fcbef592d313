// The module cell base and the basic tile, hosted as the grids host them: built from the nib,
// bound, re-bound and reused; the lines and picture shape of each kind, the link each family
// loads, the video mark, and the height table the grids lay out.
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "foundation_ui/fonts.h"
#include "modules/basic_cell.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/stack_view.h"

namespace melvo::test {
namespace {

using BK = CellType::Kind;
using BC = CellType::Content;

// The two pictures have different file names, wide and square, so a test can tell from the URL
// which field the cell chose. Tests erase or add keys on their own copy.
Value record(const std::string& title = "Night Ferry") {
  return Value{{"id", "a1"},
               {"type", "album"},
               {"title", title},
               {"subtitle", "Mara Quell"},
               {"image", "http://127.0.0.1:1/art/wide.jpg"},
               {"square_image_url", "http://127.0.0.1:1/art/square.jpg"}};
}


class BasicCellTest : public CellsTest {
 protected:
  // A basic cell of the width, laid out at the height its kind asks for.
  std::shared_ptr<BasicCell> bound(const ModuleCellPtr& data, platform::CGFloat width = 123) {
    // The order matters: the frame takes its height from the kind first, then the item is set and
    // drawn, and the layout pass comes last so that tests can read final frames.
    auto cell = load<BasicCell>(BasicCell::kNibName);
    cell->setFrame({0, 0, width, BasicCell::height(data->cellType, width)});
    cell->data = data;
    cell->refreshView();
    cell->layoutIfNeeded();
    world().runUntilIdle();  // the artwork request is made on the main loop
    return cell;
  }
  // Looks only at the latest URL asked for this view, and matches any part of it. "square" alone
  // would also match "more-square", so callers pass a part long enough to tell them apart.
  bool loaded(const platform::ImageView& view, const std::string& part) const {
    return lastUrl(view).find(part) != std::string::npos;
  }
};

TEST_F(BasicCellTest, NibIsRegisteredUnderEveryBasicKindAndStyledAtWake) {
  for (const CellType type : {CellType::basic(BC::all), CellType::condensed(BC::image), CellType::wideScreen(BC::title)}) {
    EXPECT_STREQ(type.nibName(), BasicCell::kNibName);
  }
  // The main loop is not run between this load and the first corner check, because that check
  // needs the queued layer work to be still waiting.
  auto cell = platform::NibRegistry::shared().load<BasicCell>(BasicCell::kNibName);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel->font()->pointSize(), Font_n::itemTitle()->pointSize());
  EXPECT_EQ(cell->subTitleLabel->font()->pointSize(), Font_n::itemMeta()->pointSize());
  EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(cell->subTitleLabel->textColor(), Styles_n::itemMetaColor());
  EXPECT_EQ(cell->imageView->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(cell->xibContentView->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(cell->layer().cornerRadius(), 0) << "layers wait for the main queue";
  world().runUntilIdle();
  EXPECT_EQ(cell->layer().cornerRadius(), 3);
  EXPECT_EQ(cell->imageContainerView->layer().cornerRadius(), 3);
  // No item has been bound and no picture has arrived, so there is none to offer.
  EXPECT_EQ(cell->imageForCTA(), nullptr);

  // The expected colours below are read again after the switch, so a cell that kept the colours it
  // took at wake would differ wherever the two modes do.
  switchMode();
  EXPECT_EQ(cell->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(cell->titleLabel->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(cell->imageContainerView->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::itemTitleColor());
}

TEST_F(BasicCellTest, EachKindShowsItsLinesAndPictureShape) {
  struct Case {
    CellType type;
    bool title, subtitle;
    float ratio;
    platform::CGFloat pictureHeight;  // at 123 wide
  };
  // The wide shape is 16 to 9: 123 * 9 / 16 = 69.1875 high. The square kinds are as high as they
  // are wide, whatever lines they show.
  const Case cases[] = {
      {CellType::basic(BC::image), false, false, 1.0f, 123},
      {CellType::basic(BC::title), true, false, 1.0f, 123},
      {CellType::condensed(BC::all), true, true, 1.0f, 123},
      {CellType::wideScreen(BC::image), false, false, 1.7777778f, 69.1875f},
      {CellType::wideScreen(BC::all), true, true, 1.7777778f, 69.1875f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type.reuseId()) + " content " + std::to_string(static_cast<int>(c.type.content)));
    auto cell = bound(item(record(), c.type));
    EXPECT_EQ(cell->titleLabel->isHidden(), !c.title);
    EXPECT_EQ(cell->subTitleLabel->isHidden(), !c.subtitle);
    EXPECT_FLOAT_EQ(cell->imageContainerAspectRatio->multiplier(), c.ratio);
    // A constraint with the right multiplier has no effect on the layout unless it is active, so
    // both are checked.
    EXPECT_TRUE(cell->imageContainerAspectRatio->isActive());
    EXPECT_NEAR(cell->imageContainerView->frame().height(), c.pictureHeight, 0.01);
    EXPECT_EQ(cell->imageContainerView->frame().width(), 123);
    // These gaps, 8 under the picture and 2 under the title, are the same numbers that the height
    // table adds. Changing one side alone makes the cell and its grid slot disagree.
    EXPECT_EQ(cell->stackView->customSpacingAfterView(cell->imageContainerView), 8);
    EXPECT_EQ(cell->stackView->customSpacingAfterView(cell->titleLabel), 2);
    // The lines sit where the height table counts them.
    if (c.subtitle) {
      // With both lines at 123 wide, the subtitle ends at 123 + 8 + 17 + 2 + 15 = 165 for a square
      // picture and at 69.1875 + 42 = 111.1875 for a wide one.
      EXPECT_NEAR(cell->subTitleLabel->frame().maxY(), BasicCell::height(c.type, 123), 0.01);
    } else if (c.title) {
      EXPECT_NEAR(cell->titleLabel->frame().maxY(), BasicCell::height(c.type, 123), 0.01);
    }
  }
}

TEST_F(BasicCellTest, HeightTable) {
  // One title line is 17 high and one meta line 15 with the fixed-metric measurer.
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::condensed(BC::all), 123), 123 + 17 + 8 + 15 + 2);
  // A picture with no lines adds no gaps either: the height is just 123 * 9 / 16.
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::wideScreen(BC::image), 123), 69.1875f);
  // With only a title the 8 above it counts, but the 2 between title and subtitle does not, giving
  // 125.
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::basic(BC::title), 100), 100 + 17 + 8);
  EXPECT_FLOAT_EQ(BasicCell::height(CellType::of(BK::vekTuneArtist), 100), 100 + 17 + 8);
  // Kinds that this cell does not size get 0, whatever the width.
  for (const BK other : {BK::carouselDescription, BK::standard, BK::shortVideos, BK::videoCarousal, BK::viewAllVertical}) {
    EXPECT_EQ(BasicCell::height(CellType::of(other), 250), 0) << static_cast<int>(other);
  }
}

TEST_F(BasicCellTest, LinkEachFamilyLoads) {
  struct Case {
    CellType type;
    Value record;
    const char* expected;  // a part of the URL asked for; "" for no load
  };
  // This record still has its plain image, so loading the square from more_info shows that it is
  // preferred to image for a square tile.
  Value onlyMoreInfoSquare = record();
  onlyMoreInfoSquare.erase("square_image_url");
  onlyMoreInfoSquare["more_info"] = Value{{"square_image", "http://127.0.0.1:1/art/more-square.jpg"}};
  Value onlyImage = record();
  onlyImage.erase("square_image_url");
  Value onlySquare = record();
  onlySquare.erase("image");
  Value none = record();
  none.erase("image");
  none.erase("square_image_url");
  // Square tiles take square_image_url, then the square in more_info, and image as the last
  // resort. Wide tiles start with image and fall back to the square. Each row removes the links
  // that would win earlier.
  const Case cases[] = {
      {CellType::basic(BC::all), record(), "square"},
      {CellType::condensed(BC::image), record(), "square"},
      {CellType::wideScreen(BC::all), record(), "wide"},
      {CellType::basic(BC::all), onlyMoreInfoSquare, "more-square"},
      {CellType::basic(BC::all), onlyImage, "wide"},
      {CellType::wideScreen(BC::title), onlySquare, "square"},
      {CellType::basic(BC::all), none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.dump() + " as " + c.type.reuseId());
    auto cell = bound(item(c.record, c.type));
    if (std::string(c.expected).empty()) {
      // bound() has already run the main loop, so an empty list means that no request was made,
      // not that one is still to come.
      EXPECT_TRUE(loader->urlsFor(*cell->imageView).empty());
    } else {
      // The slash and the extension pin the whole file name, so "/square.jpg" does not accept
      // "more-square.jpg".
      EXPECT_TRUE(loaded(*cell->imageView, std::string("/") + c.expected + ".jpg")) << lastUrl(*cell->imageView);
    }
  }
}

TEST_F(BasicCellTest, VideoMarkOnlyWhenVideoIsAvailable) {
  struct Case {
    Value moreInfo;  // null: no more_info
    bool mark;
  };
  // The mark needs the flag to be present and true. A missing more_info, an empty one and an
  // explicit false all leave it off.
  const Case cases[] = {
      {Value(), false},
      {Value::object(), false},
      {Value{{"video_available", false}}, false},
      {Value{{"video_available", true}}, true},
  };
  for (const auto& c : cases) {
    Value r = record();
    if (!c.moreInfo.is_null()) r["more_info"] = c.moreInfo;
    SCOPED_TRACE(r.dump());
    auto cell = bound(item(r, CellType::basic(BC::all)));
    // With no mark the image name is expected to be empty, which also catches a wrong picture left
    // in the view.
    EXPECT_EQ(imageName(*cell->tagImageView), c.mark ? BasicCell::kVideoTagImage : "");
  }
}

TEST_F(BasicCellTest, TextsAnEmptyTitleKeepsItsLine) {
  auto cell = bound(item(record(""), CellType::basic(BC::all)));
  // The cell swaps an empty title for one space, so the label still has a line to measure and the
  // subtitle stays where the height table puts it.
  EXPECT_EQ(cell->titleLabel->text(), " ");
  EXPECT_EQ(cell->titleLabel->frame().height(), 17) << "a blank but full-height line";
  EXPECT_EQ(cell->subTitleLabel->text(), "Mara Quell");
  EXPECT_TRUE(cell->subTitleLabel->hasAttributedText());
  EXPECT_EQ(cell->subTitleLabel->font()->pointSize(), 12) << "the label's own font draws it";
}

TEST_F(BasicCellTest, ReuseEmptiesTheItemButKeepsPositionAndHandler) {
  auto handler = std::make_shared<RecordingHandler>();
  auto cell = bound(item(record(), CellType::basic(BC::all)));
  // Position and handler are set after binding, as a grid would do, and must outlast the reuse
  // below.
  cell->indexPath = platform::IndexPath::forItem(4, 1);
  cell->eventHandler = handler;
  // Finishes the pending load so that the cell really holds a picture; otherwise the null checks
  // after reuse would prove nothing.
  loader->complete(*cell->imageView, platform::Image::blank(2, 2, 1));
  ASSERT_TRUE(cell->imageForCTA());

  cell->prepareForReuse();
  EXPECT_EQ(cell->data, nullptr);
  EXPECT_EQ(cell->titleLabel->text(), "");
  EXPECT_EQ(cell->subTitleLabel->text(), "");
  EXPECT_EQ(cell->imageView->image(), nullptr);
  EXPECT_EQ(cell->imageForCTA(), nullptr);
  EXPECT_EQ(cell->indexPath, platform::IndexPath::forItem(4, 1));
  // The cell's reference has to be locked before use; the local variable above keeps the handler
  // alive for the comparison.
  EXPECT_EQ(cell->eventHandler.lock(), handler);

  // Refreshing with no item draws nothing.
  cell->refreshView();
  EXPECT_EQ(cell->titleLabel->text(), "");
}

// A tile reused for an item without artwork never gets the earlier item's picture, whether its
// ask was still on its way to the loader or already there.
TEST_F(BasicCellTest, ReuseForAnItemWithoutArtworkDropsTheEarlierPicture) {
  Value bare = record("Bare");
  bare.erase("image");
  bare.erase("square_image_url");
  const CellType type = CellType::basic(BC::all);
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "request at the loader" : "ask on its way");
    // The steps of bound() are repeated by hand because that helper runs the main loop, which
    // would hand the request over before the reuse and lose the "ask on its way" case.
    auto cell = load<BasicCell>(BasicCell::kNibName);
    cell->setFrame({0, 0, 123, BasicCell::height(type, 123)});
    cell->data = item(record(), type);
    cell->refreshView();
    // Running the loop here passes the first item's request to the loader before the cell is
    // reused; skipping it leaves the ask queued.
    if (handedOver) world().runUntilIdle();
    cell->prepareForReuse();
    cell->data = item(bare, type);
    cell->refreshView();
    // Gives an ask left from the first item its chance to reach the loader, where the next check
    // would find it.
    world().runUntilIdle();
    // A false result means that the loader has no open request for this view to complete.
    EXPECT_FALSE(loader->complete(*cell->imageView, platform::Image::blank(2, 2, 1)));
    // Moves the clock on as well, so that a picture set by delayed work would be seen.
    world().advance(1.0);
    EXPECT_EQ(cell->imageView->image(), nullptr);
  }
}

// A cell reused for an item of another kind takes that kind's lines and shape (it kept the
// first kind's before: a subtitle hidden for ever).
TEST_F(BasicCellTest, ReuseForAnotherKindAppliesItsRules) {
  auto cell = bound(item(record(), CellType::basic(BC::image)));
  // Confirms the starting state: the picture-only kind hid the subtitle, so showing it later is a
  // real change.
  ASSERT_TRUE(cell->subTitleLabel->isHidden());
  cell->prepareForReuse();
  cell->data = item(record("Second"), CellType::basic(BC::all));
  cell->refreshView();
  EXPECT_FALSE(cell->titleLabel->isHidden());
  EXPECT_FALSE(cell->subTitleLabel->isHidden());
  EXPECT_EQ(cell->titleLabel->text(), "Second");

  cell->prepareForReuse();
  cell->data = item(record(), CellType::wideScreen(BC::title));
  cell->refreshView();
  // The same cell now goes from square to wide, so the aspect constraint has to change, not just
  // the lines.
  EXPECT_FLOAT_EQ(cell->imageContainerAspectRatio->multiplier(), 1.7777778f);
  EXPECT_TRUE(cell->subTitleLabel->isHidden());
  EXPECT_EQ(cell->imageContainerView->constraints().size(), 1u) << "the old aspect constraint is replaced";

  // The same kind again changes nothing of the layout.
  const auto aspect = cell->imageContainerAspectRatio;
  // The item is replaced without prepareForReuse, so refreshView has to compare the new kind with
  // the layout already applied.
  cell->data = item(record("Third"), CellType::wideScreen(BC::title));
  cell->refreshView();
  // The pointers are compared, not the ratios: the very same constraint must remain, while an
  // equal but newly built one would fail.
  EXPECT_EQ(cell->imageContainerAspectRatio, aspect);
}

TEST_F(BasicCellTest, ACellMadeInCodeHasNoOutletsAndDoesNotFail) {
  // Made without the nib, so no label, picture or constraint is connected. Each call below has to
  // cope with null outlets, and a crash is the failure this test looks for.
  auto cell = platform::View::make<BasicCell>(platform::Rect{0, 0, 100, 100});
  cell->data = item(record(), CellType::basic(BC::all));
  cell->refreshView();
  cell->prepareForReuse();
  cell->layoutIfNeeded();
  // Reuse clears the item even when there are no views to empty.
  EXPECT_EQ(cell->data, nullptr);
}

}  // namespace
}  // namespace melvo::test
