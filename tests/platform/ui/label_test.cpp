#include "platform/ui/label.h"

#include <gtest/gtest.h>

#include "platform/ui/text_view.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// With the fake measurer a character is half the font size wide and a line 1.2 x the size.
using LabelTest = UiTest;

struct FitCase {
  const char* what;
  std::string text;
  int lines;
  Size space;
  Size expected;
};

TEST_F(LabelTest, SizeThatFitsWithTheFakeMeasurer) {
  // 17 pt: 8.5 per character, 20.4 per line; results rounded up.
  std::vector<FitCase> cases = {
      {"one line", "hello world", 1, {0, 0}, {94, 21}},
      {"one line ignores the width", "hello world", 1, {50, 100}, {94, 21}},
      {"wraps at the width", "hello world", 0, {50, 0}, {43, 41}},
      {"unbounded width stays on one line", "hello world", 0, {0, 0}, {94, 21}},
      {"line limit", "aa bb cc dd", 2, {30, 0}, {17, 41}},
      {"no limit", "aa bb cc dd", 0, {30, 0}, {17, 82}},
      {"explicit line breaks", "ab\ncdef", 0, {0, 0}, {34, 41}},
      {"one line shows the first line", "ab\ncdef", 1, {0, 0}, {17, 21}},
      {"empty", "", 0, {100, 100}, {0, 0}},
  };
  for (auto& c : cases) {
    auto label = Label::create();
    label->setText(c.text);
    label->setNumberOfLines(c.lines);
    EXPECT_EQ(label->sizeThatFits(c.space), c.expected) << c.what << ": " << toString(label->sizeThatFits(c.space));
  }
}

TEST_F(LabelTest, FontAndAttributedTextDecideTheMeasure) {
  auto label = Label::create();
  label->setFont(Font::systemFont(10));
  label->setText("abcd");
  EXPECT_EQ(label->sizeThatFits({0, 0}), (Size{20, 12}));

  // Attributed parts without a font take the label's; a part with its own font keeps it.
  AttributedString text("ab");
  TextAttributes big;
  big.font = Font::systemFont(20);
  text.append("cd", big);
  label->setAttributedText(text);
  EXPECT_EQ(label->text(), "abcd");
  EXPECT_EQ(label->sizeThatFits({0, 0}), (Size{30, 24}));
  EXPECT_TRUE(sameFont(label->attributedText().attributesAt(0).font, label->font()));

  // Plain text drops the attributed text.
  label->setText("xy");
  EXPECT_FALSE(label->hasAttributedText());
  EXPECT_EQ(label->intrinsicContentSize(), (Size{10, 12}));
}

TEST_F(LabelTest, TruncatingModesStillWrapMultiLineLabels) {
  auto label = Label::create();
  label->setLineBreakMode(LineBreakMode::ByTruncatingTail);
  label->setNumberOfLines(0);
  label->setText("hello world");
  EXPECT_EQ(label->sizeThatFits({50, 0}), (Size{43, 41}));

  // A paragraph whose own style truncates stays on one line, cut with an ellipsis, and the
  // next paragraph keeps its line; the label's own mode still wraps a paragraph without one.
  auto cut = std::make_shared<ParagraphStyle>();
  cut->lineBreakMode = LineBreakMode::ByTruncatingTail;
  TextAttributes title;
  title.paragraphStyle = cut;
  AttributedString text("hello world\nsmall", title);
  label->setNumberOfLines(2);
  label->setFrame({0, 0, 50, 41});
  label->setAttributedText(text);
  AttributedString shown;
  Point origin;
  TextLayout layout = label->shownLayout(shown, origin);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_TRUE(layout.lines[0].truncated);
  EXPECT_EQ(shown.substring(layout.lines[1].range).string(), "small");
  EXPECT_EQ(label->sizeThatFits({50, 0}), (Size{50, 41}));

  label->setAttributedText(AttributedString("hello world\nsmall"));
  layout = label->shownLayout(shown, origin);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(shown.substring(layout.lines[1].range).string(), "world\n") << "the label's own mode wraps";
}

TEST_F(LabelTest, ShrinksFontToFitWidthNoFurtherThanTheMinimumScale) {
  auto label = Label::create({0, 0, 50, 20});
  label->setFont(Font::systemFont(20));
  label->setText("abcdefghij");  // 100 wide at 20 pt
  EXPECT_EQ(label->fittedFont()->pointSize(), 20) << "off by default";
  label->adjustsFontSizeToFitWidth = true;
  EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 10);
  label->minimumScaleFactor = 0.8f;
  EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 16);
  label->setText("ab");
  EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 20) << "fits already";
}

TEST_F(LabelTest, TextRectIsCentredVerticallyAndAligned) {
  auto label = Label::create({0, 0, 100, 40});
  label->setFont(Font::systemFont(10));
  label->setText("abcd");  // 20 x 12
  EXPECT_EQ(label->textRect(), (Rect{0, 14, 20, 12}));
  label->setTextAlignment(TextAlignment::Center);
  EXPECT_EQ(label->textRect(), (Rect{40, 14, 20, 12}));
  label->setTextAlignment(TextAlignment::Right);
  EXPECT_EQ(label->textRect(), (Rect{80, 14, 20, 12}));
}

TEST_F(LabelTest, TextViewFitsWrappedTextPlusInsets) {
  auto tv = TextView::create();
  tv->setFont(Font::systemFont(10));
  tv->setText("aaaa bbbb");  // 45 wide on one line; wraps at 30
  // Inner width 50 - 0 - 2 x 5 = 40: two lines of 12, plus insets 8 + 8.
  EXPECT_EQ(tv->sizeThatFits({50, 0}), (Size{50, 40}));
}

}  // namespace
}  // namespace melvo::platform
