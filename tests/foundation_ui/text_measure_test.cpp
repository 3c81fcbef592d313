/*
 * Pins the numbers that the text measuring helpers return, using a fake measurer whose metrics are
 * simple multiples of the font size. The fixture installs that measurer as the process-wide
 * current one before each of its tests, so expected widths and heights can be worked out by hand.
 * Single-line sizes come back exact, while wrapped heights and label heights are rounded up.
 * Missing fonts, throwing measurers and an absent world all end in 0 instead of an exception. The
 * last tests cover the footer string's attributes and the single-line height of a font.
 */
#include "foundation_ui/text_measure.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/text/text_measurer.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::AttributedString;
using platform::Font;
using platform::FontPtr;
using platform::TextAttributes;

// Geometry with the fixed-metric measurer: a character advances 0.5 x size, a line is 1.2 x size.
class TextMeasureTest : public test::WorldTest {
 protected:
  // The current measurer is global state, so it is set afresh for each test; one test below
  // replaces it with a failing one.
  void SetUp() override { platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>()); }
  static FontPtr font(float size) { return Font::synthetic("Fixed", size); }
  static AttributedString attributed(const char* text, float size) {
    TextAttributes a;
    a.font = font(size);
    return AttributedString(text, a);
  }
};

TEST_F(TextMeasureTest, SingleLineSizesAreNotRounded) {
  // Four characters at 0.5 x 11 give 22; three give 16.5, and that half point has to survive.
  EXPECT_FLOAT_EQ(Util::stringWidth("abcd", font(11)), 22.0f);
  EXPECT_FLOAT_EQ(Util::stringWidth("abc", font(11)), 16.5f);
  EXPECT_FLOAT_EQ(Util::stringHeight("Gg", font(11)), 13.2f);
  EXPECT_FLOAT_EQ(Util_n::stringWidth("abc", font(11)), 16.5f);
  EXPECT_FLOAT_EQ(Util_n::stringHeight("Gg", font(11)), 13.2f);
  EXPECT_FLOAT_EQ(Util::stringWidth("", font(11)), 0.0f);
}

TEST_F(TextMeasureTest, WrappedHeightIsRoundedUpPerText) {
  // One line: the line height (13.2) rounded up; two lines (26.4): rounded up once, not per line.
  EXPECT_FLOAT_EQ(Util::multilineStringHeight("ab cd", font(11), 100), 14.0f);
  // Nine characters need 49.5 points, more than 30, so the text breaks at the space into two lines
  // of 22. Rounding each 13.2 line separately would give 28 instead of 27.
  EXPECT_FLOAT_EQ(Util::multilineStringHeight("abcd efgh", font(11), 30), 27.0f);
  EXPECT_FLOAT_EQ(Util_n::multilineStringHeight("abcd efgh", font(11), 30), 27.0f);
  EXPECT_FLOAT_EQ(Util::multilineStringHeight("", font(11), 30), 0.0f);
}

TEST_F(TextMeasureTest, AttributedText) {
  EXPECT_FLOAT_EQ(Util::attributedStringWidth(attributed("abcd efgh", 10)), 45.0f);
  AttributedString mixed = attributed("ab", 10);
  TextAttributes big;
  big.font = font(20);
  // The appended run keeps its own font, so widths add up per run: 2 x 5 at size 10 plus 2 x 10 at
  // size 20 make 30.
  mixed.append("cd", big);
  EXPECT_FLOAT_EQ(Util::attributedStringWidth(mixed), 30.0f);
  EXPECT_FLOAT_EQ(Util::multilineAttributedStringHeight(attributed("abcd efgh", 11), 30), 27.0f);
  EXPECT_FLOAT_EQ(Util_n::multilineAttributedStringHeight(attributed("abcd", 11), 1000), 14.0f);
}

TEST_F(TextMeasureTest, NoFontIsAMeasuringError) {
  // A null font is a valid argument here: the helpers answer 0 and do not throw.
  EXPECT_EQ(Util::stringWidth("abc", nullptr), 0.0f);
  EXPECT_EQ(Util::stringHeight("abc", nullptr), 0.0f);
  EXPECT_EQ(Util::multilineStringHeight("abc", nullptr, 100), 0.0f);
}

// A measurer that fails on every call.
class FailingMeasurer : public platform::TextMeasurer {
 public:
  float advance(std::string_view, const platform::Font&) override { throw std::runtime_error("no glyphs"); }
  platform::LineMetrics lineMetrics(const platform::Font&) override { throw std::runtime_error("no face"); }
};

TEST_F(TextMeasureTest, FailingMeasurementsGiveZero) {
  // Replaces the fixture's measurer, so the exceptions thrown by both overrides have to be
  // absorbed inside the helpers for these calls to return at all.
  platform::TextMeasurer::setCurrent(std::make_shared<FailingMeasurer>());
  EXPECT_EQ(Util::stringWidth("abc", font(11)), 0.0f);
  EXPECT_EQ(Util::stringHeight("abc", font(11)), 0.0f);
  EXPECT_EQ(Util::multilineStringHeight("abc", font(11), 100), 0.0f);
  EXPECT_EQ(Util::attributedStringWidth(attributed("abc", 11)), 0.0f);
  EXPECT_EQ(Util::multilineAttributedStringHeight(attributed("abc", 11), 100), 0.0f);
}

// Uses plain TEST, not the fixture, so neither the world nor the fake measurer is set up, and the
// helpers must cope with that by returning 0.
TEST(TextMeasure, WithoutAWorldNothingIsMeasured) {
  EXPECT_EQ(Util::stringWidth("abc", Font::synthetic("Fixed", 11)), 0.0f);
  EXPECT_EQ(Util::attributedStringWidth(AttributedString("abc")), 0.0f);
}

TEST_F(TextMeasureTest, FooterTextIsGreySystemFont14) {
  AttributedString footer = Util::newFooterAttributedString("Released 2019");
  EXPECT_EQ(footer.string(), "Released 2019");
  auto runs = footer.runs();
  // A second run would mean the attributes do not cover the whole text. The check is fatal because
  // the next line indexes the first run.
  ASSERT_EQ(runs.size(), 1u);
  const TextAttributes& a = runs[0].attributes;
  ASSERT_TRUE(a.font);
  EXPECT_TRUE(a.font->isSystemFont());
  EXPECT_EQ(a.font->pointSize(), 14.0f);
  EXPECT_EQ(a.font->weight(), platform::FontWeight::Regular);
  ASSERT_TRUE(a.foregroundColor.has_value());
  EXPECT_EQ(*a.foregroundColor, platform::Color::fromInt(0xA9A9A9));
}

}  // namespace
}  // namespace melvo

namespace melvo {
namespace {

// One line of a font as a one-line label 50 points wide measures it after sizing to fit: the
// line height rounded up, however wide "TestString" is.
TEST_F(TextMeasureTest, SingleLineHeightIsTheFittedLabelHeight) {
  EXPECT_FLOAT_EQ(FontExtension::singleLineHeight(font(14)), 17.0f);  // 16.8
  EXPECT_FLOAT_EQ(FontExtension::singleLineHeight(font(12)), 15.0f);  // 14.4
  // A null font has no line to measure, so the height is 0, as with the string helpers.
  EXPECT_FLOAT_EQ(FontExtension::singleLineHeight(nullptr), 0.0f);
}

}  // namespace
}  // namespace melvo
