// The player's cards: the card's four layouts and its colour, and the card row's rotation with
// its segmented strip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation_ui/palette.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/animation.h"
#include "player_ui/player_cards.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

namespace pf = platform;

// Runs the card row and the single card on the test world's clock, so five seconds of rotation
// pass in one call. A row gets its frame and margin first, then its cards; setData builds one
// segment for each card and shows the first, and with several cards a timer then moves heading and
// fills on together. The layout test uses a card view without a row, since type alone decides its
// layout.
class PlayerCardsTest : public WorldTest {
 protected:
  // Set before a view is made, so that text sizes come from the fake measurer and not from
  // installed fonts.
  void SetUp() override { pf::TextMeasurer::setCurrent(std::make_shared<pf::FakeTextMeasurer>()); }
  static Value card(int type, const std::string& title, const std::string& copy) {
    return Value{{"type", type}, {"title", title}, {"copy", copy}};
  }
  // A 375-point row of the card height with the player's 20-point margin.
  std::shared_ptr<PlayerCardCell> makeCell() {
    // The strip's width follows from both values: 375 - 2 * 20 = 335.
    auto cell = PlayerCardCell::create();
    cell->setFrame({0, 0, 375, 198});
    cell->setMargin(20);
    return cell;
  }
  // Which segments are filled to their full width (the rest are empty).
  static std::vector<bool> fills(const PlayerCardCell& cell) {
    std::vector<bool> full;
    for (const auto& fill : cell.progressBars) {
      const double width = fill->frame().width();
      // A fill's frame takes its final width as soon as its animation starts, so the segment now
      // running already counts as full and a width in between is an error.
      EXPECT_TRUE(width == 0 || width == fill->superview()->frame().width());
      full.push_back(width > 0);
    }
    return full;
  }
  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }
};

TEST_F(PlayerCardsTest, ThreeCardsRotateEveryFiveSecondsWithFillingSegments) {
  auto cell = makeCell();
  cell->setData(Value::array({card(0, "one", "a"), card(1, "two", "b"), card(2, "three", "c")}));
  // w = 375 - 40; three segments with 2-point gaps.
  const double segment = (335 - 4) / 3.0;
  // Each segment is 331 / 3, about 110.33 points wide, so they start at 0, 112.33 and 224.67 and
  // the last one ends at 335.
  ASSERT_EQ(cell->progressBars.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(cell->progressBars[i]->superview()->frame().origin.x, static_cast<float>(i * (segment + 2)));
    EXPECT_FLOAT_EQ(cell->progressBars[i]->superview()->frame().width(), static_cast<float>(segment));
  }
  // The newest animation is the first segment's fill; it runs evenly for the same five seconds its
  // card shows.
  const auto* fill = pf::AnimationRecorder::current().last();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->duration, 5);
  EXPECT_EQ(fill->curve, pf::TimingFunction::Linear);
  EXPECT_EQ(cell->card->heading->attributedText().string(), "ONE");
  EXPECT_EQ(fills(*cell), (std::vector<bool>{true, false, false}));
  advance(5);
  EXPECT_EQ(cell->card->heading->attributedText().string(), "TWO");
  EXPECT_EQ(fills(*cell), (std::vector<bool>{true, true, false}));
  advance(5);
  EXPECT_EQ(cell->card->heading->attributedText().string(), "THREE");
  // After the third card the fills empty and the first card returns.
  advance(5);
  EXPECT_EQ(cell->card->heading->attributedText().string(), "ONE");
  // At 15 seconds the row wraps: all three segments empty, and the first starts to fill again at
  // once, so it reads full here.
  EXPECT_EQ(fills(*cell), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(cell->isRotating());
}

TEST_F(PlayerCardsTest, OneCardShowsOnceWithoutATimerAndBadDataIsIgnored) {
  auto cell = makeCell();
  cell->setData(Value::array({card(0, "only", "a")}));
  EXPECT_FALSE(cell->isRotating());
  ASSERT_EQ(cell->progressBars.size(), 1u);
  EXPECT_FLOAT_EQ(cell->progressBars[0]->superview()->frame().width(), 335);
  // With nothing to rotate to, the single segment spans the whole 335 points but stays empty.
  EXPECT_EQ(fills(*cell), std::vector<bool>{false});
  // An empty array, a string and an object are each refused, and the card set before them stays.
  for (const Value& bad : {Value::array(), Value("cards"), Value::object()}) cell->setData(bad);
  EXPECT_EQ(cell->cardsData().size(), 1u);
  // The same strip width keeps the segments; another width rebuilds them.
  const auto segment = cell->progressBars[0];
  cell->setMargin(20);
  EXPECT_EQ(cell->progressBars[0], segment);
  cell->setMargin(10);
  EXPECT_NE(cell->progressBars[0], segment);
  EXPECT_FLOAT_EQ(cell->progressBars[0]->superview()->frame().width(), 355);
}

TEST_F(PlayerCardsTest, ADroppedCellIsNeverCalledByItsTimer) {
  auto cell = makeCell();
  cell->setData(Value::array({card(0, "one", "a"), card(0, "two", "b")}));
  ASSERT_TRUE(cell->isRotating());
  // The weak pointer does not count as an owner, so after the reset it expires only if neither the
  // timer nor another object holds the cell.
  std::weak_ptr<PlayerCardCell> weak = cell;
  cell.reset();
  EXPECT_TRUE(weak.expired()) << "the timer does not keep the cell";
  // Twelve seconds pass the ticks due at 5 and 10, which must do nothing now that the cell is
  // gone.
  advance(12);
}

TEST_F(PlayerCardsTest, TheCardLaysOutEachTypeAndTheAnnotationCardIsQuieter) {
  auto view = PlayerCardView::create({0, 0, 335, 170});
  const double p = PlayerCardView::padding();
  struct Case {
    int type;
    bool image;
    double contentX;
    double arrowTurn;
    const char* action;
    double headingAlpha;
  };
  // Types 1 and 2 show the picture and move the text 72 points right to make room; type 3 drops
  // the action, leaves the arrow unturned and fades the heading from 0.84 to 0.69.
  for (const Case& c : {Case{0, false, p, 45, "Tickets", 0.84}, Case{1, true, p + 72, 45, "Tickets", 0.84},
                        Case{2, true, p + 72, 45, "Tickets", 0.84}, Case{3, false, p, 0, "", 0.69}}) {
    SCOPED_TRACE(c.type);
    // One view serves all the cases, so each type must also undo the one before: type 3 has to
    // hide the picture of type 2 and bring the text back to the padding.
    view->setData(card(c.type, "Heading", "Copy"));
    EXPECT_EQ(view->cardType(), c.type);
    EXPECT_EQ(view->image->isHidden(), !c.image);
    EXPECT_FLOAT_EQ(view->content->frame().origin.x, static_cast<float>(c.contentX));
    // A rotation keeps its cosine in a and its sine in b, so atan2 gives the angle back: 45
    // degrees has both near 0.707, and an unturned arrow has 1 and 0.
    EXPECT_NEAR(std::atan2(view->arrow->transform().b, view->arrow->transform().a) * 180 / M_PI, c.arrowTurn, 1e-4);
    EXPECT_EQ(view->action->text(), c.action);
    EXPECT_EQ(view->action->isHidden(), c.type == 3);
    const auto heading = view->heading->attributedText().attributesAt(0);
    ASSERT_TRUE(heading.foregroundColor);
    EXPECT_NEAR(heading.foregroundColor->alpha(), c.headingAlpha, 1e-6);
    EXPECT_EQ(heading.kern, 1.2f);
    EXPECT_EQ(view->heading->attributedText().string(), "HEADING");
    const std::string content = view->content->attributedText().string();
    EXPECT_EQ(content, c.type == 3 ? std::string("Copy") : std::string(PlayerCardView::kNameLine) + "\nCopy");
  }
  // The view still holds the type 3 card from the loop's last case, so this is the annotation's
  // font.
  const auto copyFont = view->content->attributedText().attributesAt(0).font;
  ASSERT_TRUE(copyFont);
  EXPECT_EQ(copyFont->faceName(), PlayerCardView::annotationFont()->faceName());
  EXPECT_EQ(copyFont->pointSize(), 14);
  // The round picture of type 1, the square one of type 2.
  view->setType(1);
  EXPECT_EQ(view->image->layer().cornerRadius(), 30);
  view->setType(2);
  EXPECT_EQ(view->image->layer().cornerRadius(), 3);
  // A type above 3 changes nothing but the type; missing texts are empty.
  const auto frame = view->content->frame();
  // The frame to keep is the one type 2 left, with its shift for the picture.
  view->setType(7);
  EXPECT_EQ(view->content->frame(), frame);
  // The title is a number here and the copy is absent; a value that is not a string counts as
  // missing.
  view->setData(Value{{"type", 0}, {"title", 5}});
  EXPECT_EQ(view->heading->attributedText().string(), "");
}

TEST_F(PlayerCardsTest, TheColourIsTheArtworksOrTheDefaultFill) {
  auto cell = makeCell();
  cell->setColor(pf::Color::rgb(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(cell->card->backgroundColor(), pf::Color::rgb(0.1f, 0.2f, 0.3f));
  // The last recorded animation is the colour change, which shows that the card fades to a new
  // colour.
  EXPECT_EQ(pf::AnimationRecorder::current().last()->duration, PlayerCardView::kColorFade);
  cell->setColor(std::nullopt);
  EXPECT_EQ(cell->card->backgroundColor(), Styles_n::fillColor());
  // Without art the dominant colour is the dark default.
  cell->setColorFor(nullptr);
  // A null picture takes the colour getPrimaryColor gives for null, whereas a missing colour above
  // takes the fill colour.
  EXPECT_EQ(cell->card->backgroundColor(), Styles_n::getPrimaryColor(nullptr));
}

}  // namespace
}  // namespace melvo::test
