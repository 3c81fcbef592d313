#include "platform/ui/label.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/text/glyph_fallback.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/button.h"
#include "platform/ui/label_shown.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_renderer.h"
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

// A text handed over as a string, moved in, or shared with other views (a button's title among
// them) shows the same. A text equal to the one shown is kept as it is, but one equal to an
// attributed text's string still drops the attributed text, however it is handed over.
TEST_F(LabelTest, ATextCopiedMovedOrSharedShowsTheSame) {
  const std::string title = "Harbour of Small Lights";
  const SharedText shared(title);
  auto copied = Label::create(), moved = Label::create(), sharing = Label::create();
  copied->setText(title);
  moved->setText(std::string(title));
  sharing->setText(shared);
  auto button = Button::create();
  button->setTitle(shared);
  const Size size = copied->sizeThatFits({0, 0});
  EXPECT_EQ(size, (Size{196, 21}));
  for (const Label* label : {copied.get(), moved.get(), sharing.get()}) {
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(label->sizeThatFits({0, 0}), size);
  }
  EXPECT_EQ(button->titleLabel()->text(), title);
  EXPECT_EQ(button->titleForState(kControlStateNormal), title);
  button->setTitle(std::string("Other"));
  EXPECT_EQ(button->titleLabel()->text(), "Other");
  EXPECT_EQ(sharing->text(), title);

  AttributedString styled(title);
  TextAttributes big;
  big.font = Font::systemFont(20);
  styled.addAttributes(big, styled.fullRange());
  struct Case {
    const char* how;
    std::function<void(Label&)> give;
  };
  const Case cases[] = {
      {"copied", [&](Label& l) { l.setText(title); }},
      {"moved", [&](Label& l) { l.setText(std::string(title)); }},
      {"shared", [&](Label& l) { l.setText(shared); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto label = Label::create();
    label->setAttributedText(styled);
    EXPECT_TRUE(label->hasAttributedText());
    c.give(*label);
    EXPECT_FALSE(label->hasAttributedText());
    EXPECT_EQ(label->sizeThatFits({0, 0}), size);
  }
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

// The fixed metrics, counting the characters measured.
class CountingMeasurer : public FakeTextMeasurer {
 public:
  float advance(std::string_view utf8, const Font& font) override {
    measured += utf8.size();
    return FakeTextMeasurer::advance(utf8, font);
  }
  std::size_t measured = 0;
};

// A label keeps its last measure. Every setter drops it: after any of them a label measured
// before answers as a label set up afresh the same way, at every width; the setters that change
// the measure (most) are seen to change it, so a kept answer would show.
TEST_F(LabelTest, EverySetterDropsTheKeptMeasure) {
  // 10 pt: 5 per character, 12 per line. "aaa bbbbbb" is 50 on one line; at 40 it wraps after
  // the blank by words (30 wide), after "bbbb" by characters (40 wide).
  const auto plain = [](Label& l) {
    l.setFont(Font::systemFont(10));
    l.setNumberOfLines(0);
    l.setText("aaa bbbbbb");
  };
  const auto attributed = [](Label& l) {
    l.setFont(Font::systemFont(10));
    l.setNumberOfLines(0);
    TextAttributes big;
    big.font = Font::systemFont(20);
    AttributedString text("aaa ");
    text.append("bbbbbb", big);
    l.setAttributedText(text);
  };
  struct SetterCase {
    const char* what;
    std::function<void(Label&)> setUp;
    std::function<void(Label&)> change;
    bool changesMeasure;
  };
  const std::string longer = "aaa bbbbbb cc";
  const std::vector<SetterCase> cases = {
      {"setText (a copy)", plain, [&](Label& l) { l.setText(longer); }, true},
      {"setText (moved in)", plain, [](Label& l) { l.setText(std::string("aaa bbbbbb cc")); }, true},
      {"setText (shared)", plain, [](Label& l) { l.setText(SharedText("a bbbbbbbb")); }, true},
      {"setText of the attributed text's string", attributed, [](Label& l) { l.setText("aaa bbbbbb"); }, true},
      {"setAttributedText", plain,
       [](Label& l) {
         TextAttributes big;
         big.font = Font::systemFont(20);
         l.setAttributedText(AttributedString("aaa bbbbbb", big));
       },
       true},
      {"setAttributedText over attributed text", attributed,
       [](Label& l) { l.setAttributedText(AttributedString("aaa bbbbbb")); }, true},
      {"clearText", plain, [](Label& l) { l.clearText(); }, true},
      {"setFont", plain, [](Label& l) { l.setFont(Font::systemFont(12)); }, true},
      {"setFont of nothing (the default)", plain, [](Label& l) { l.setFont(nullptr); }, true},
      {"setFont over attributed text", attributed, [](Label& l) { l.setFont(Font::systemFont(12)); }, true},
      {"setNumberOfLines", plain, [](Label& l) { l.setNumberOfLines(1); }, true},
      {"setLineBreakMode", plain, [](Label& l) { l.setLineBreakMode(LineBreakMode::ByCharWrapping); }, true},
      {"setTextAlignment", plain, [](Label& l) { l.setTextAlignment(TextAlignment::Right); }, false},
      {"setTextColor", attributed, [](Label& l) { l.setTextColor(Color::redColor()); }, false},
  };
  // A bounded width first and last: the ask after a change is the very ask the label kept before
  // it, so a measure that was kept across the change would be answered.
  const std::vector<Size> spaces = {{40, 0}, {0, 0}, {1.0e8f, 0}, {40, 100}};
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto label = Label::create();
    c.setUp(*label);
    std::vector<Size> before;
    for (const Size& space : spaces) before.push_back(label->sizeThatFits(space));
    const Size intrinsicBefore = label->intrinsicContentSize();
    // Measured twice, so the answer is the kept one.
    ASSERT_EQ(label->sizeThatFits(spaces.back()), before.back());
    c.change(*label);
    auto fresh = Label::create();
    c.setUp(*fresh);
    c.change(*fresh);
    bool changed = false;
    for (std::size_t i = 0; i < spaces.size(); ++i) {
      const Size after = label->sizeThatFits(spaces[i]);
      EXPECT_EQ(after, fresh->sizeThatFits(spaces[i])) << "at " << toString(spaces[i]);
      changed = changed || after != before[i];
    }
    EXPECT_EQ(label->intrinsicContentSize(), fresh->intrinsicContentSize());
    changed = changed || label->intrinsicContentSize() != intrinsicBefore;
    EXPECT_EQ(changed, c.changesMeasure);
  }
}

// What the caller gives keys the kept measure: the width asked (as the layout reads it: no
// width, a width past any text and a limited width are told apart), the font (the label's or
// one fitted to its bounds) and the World's measurer. An ask of the same is answered without
// laying the text out again.
TEST_F(LabelTest, TheKeptMeasureIsTheLastAskOfTheSame) {
  auto counting = std::make_shared<CountingMeasurer>();
  TextMeasurer::setCurrent(counting);
  auto label = Label::create({0, 0, 50, 20});
  label->setFont(Font::systemFont(10));
  label->setNumberOfLines(0);
  label->setText("aaa bbbbbb");
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{30, 24}));
  const std::size_t once = counting->measured;
  EXPECT_EQ(label->sizeThatFits({40, 300}), (Size{30, 24})) << "the height is no part of it";
  EXPECT_EQ(counting->measured, once);
  EXPECT_EQ(label->sizeThatFits({100, 0}), (Size{50, 12}));
  EXPECT_EQ(label->sizeThatFits({0, 0}), (Size{50, 12}));
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{30, 24}));
  label->preferredMaxLayoutWidth = 40;
  EXPECT_EQ(label->intrinsicContentSize(), (Size{30, 24}));
  label->preferredMaxLayoutWidth = 0;
  EXPECT_EQ(label->intrinsicContentSize(), (Size{50, 12}));

  // A fitted font: the text (60 wide) scaled into the 50 of the bounds, then the bounds widened.
  label->setNumberOfLines(1);
  label->setText("abcdefghijkl");
  label->adjustsFontSizeToFitWidth = true;
  EXPECT_EQ(label->textRect().size, (Size{50, 10}));
  EXPECT_EQ(label->textRect().size, (Size{50, 10}));
  label->setFrame({0, 0, 100, 20});
  EXPECT_EQ(label->textRect().size, (Size{60, 12}));

  // Another measurer (characters a quarter of the size wide) answers the same ask anew.
  EXPECT_EQ(label->sizeThatFits({0, 0}), (Size{60, 12}));
  TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>(0.25f));
  EXPECT_EQ(label->sizeThatFits({0, 0}), (Size{30, 12}));
}

// A title of `bytes` bytes (words, or one word, or multi-byte characters), cut at a character.
std::string longTitle(std::size_t bytes, const std::string& piece) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
  out.resize(end);
  return out;
}

// A one-line label given its width measures and draws only what of its title can show: what is
// measured does not grow with the title, the title shows cut with an ellipsis at a character
// boundary (its beginning, or its end too when the label truncates at the head or middle), and
// the label's whole size (unbounded: intrinsic size, sizeToFit) stays exact.
TEST_F(LabelTest, ALongTitleIsMeasuredAndDrawnFromWhatShowsOnly) {
  auto measurer = std::make_shared<CountingMeasurer>();
  TextMeasurer::setCurrent(measurer);
  const std::string ellipsis = "\xE2\x80\xA6";
  const auto isBoundary = [](const std::string& text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
  };
  const std::string pieces[] = {"Harbour of small lights ", "Harbour", "\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x8E\xB5 "};
  const LineBreakMode modes[] = {LineBreakMode::ByTruncatingTail, LineBreakMode::ByTruncatingMiddle,
                                 LineBreakMode::ByTruncatingHead};
  for (const LineBreakMode mode : modes) {
    for (const std::string& piece : pieces) {
      std::size_t measuredBefore = 0;
      for (const std::size_t bytes : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes of \"" + piece + "\", mode " + std::to_string(static_cast<int>(mode)));
        const std::string title = longTitle(bytes, piece) + "The End";
        auto label = Label::create({0, 0, 200, 21});
        label->setLineBreakMode(mode);
        label->setText(title);
        measurer->measured = 0;
        const Size fitted = label->sizeThatFits({200, 21});
        EXPECT_GT(fitted.width, 400) << "more than twice the width";
        EXPECT_EQ(fitted.height, 21);
        EXPECT_EQ(label->textRect(), (Rect{0, 0, 200, 21}));
        DrawingContext ctx(label->bounds().size, false, 1);
        drawViewHierarchy(ctx, *label);
        const std::string drawn = ctx.textDraws().size() == 1 ? ctx.textDraws()[0].text : std::string();
        const std::size_t at = drawn.find(ellipsis);
        if (at == std::string::npos) {
          ADD_FAILURE() << ctx.textDraws().size() << " texts drawn, the first without an ellipsis: " << drawn;
          continue;
        }
        const std::string front = drawn.substr(0, at), back = drawn.substr(at + ellipsis.size());
        EXPECT_EQ(title.compare(0, front.size(), front), 0) << "the title's beginning: " << drawn;
        EXPECT_TRUE(isBoundary(title, front.size())) << "cut between characters: " << drawn;
        EXPECT_EQ(title.compare(title.size() - back.size(), back.size(), back), 0) << "the title's end: " << drawn;
        EXPECT_TRUE(isBoundary(title, title.size() - back.size())) << "cut between characters: " << drawn;
        EXPECT_EQ(front.empty(), mode == LineBreakMode::ByTruncatingHead) << drawn;
        EXPECT_EQ(back.empty(), mode == LineBreakMode::ByTruncatingTail) << drawn;
        EXPECT_GE(front.size() + back.size(), 20u) << "the width filled: " << drawn;
        EXPECT_LT(measurer->measured, 6000u);
        if (measuredBefore != 0) EXPECT_EQ(measurer->measured, measuredBefore) << "no more for a longer title";
        measuredBefore = measurer->measured;
      }
    }
  }
  // The whole size, when asked for without a width.
  auto label = Label::create({0, 0, 200, 21});
  label->setText(longTitle(20000, "Harbour of small lights "));
  EXPECT_EQ(label->intrinsicContentSize(), (Size{170000, 21}));
  label->sizeToFit();
  EXPECT_EQ(label->frame(), (Rect{0, 0, 170000, 21}));
}

// What a caller may cut of a long text before a label sees it (shownParagraphBytes): a label
// given the cut title shows and fits exactly what it does given the whole title of a megabyte,
// plain or attributed (a smaller font of its own in the text), for every mode and line count;
// where a cut would change what shows (the end of a line shown, lines without limit, no width
// yet, a font shrunk without a smallest scale) nothing is cut. The cut falls between characters.
TEST_F(LabelTest, WhatALabelCanShowBoundsWhatACallerGivesIt) {
  const std::string title = longTitle(200000, "Harbour of small lights \xF0\x9F\x8E\xB5 ") + " The End";
  struct Case {
    const char* what;
    int lines;
    LineBreakMode mode;
    float width;
    bool attributed;
    bool shrinks;
    float minimumScale;
    bool bounded;
  };
  const Case cases[] = {
      {"one line", 1, LineBreakMode::ByTruncatingTail, 200, false, false, 0, true},
      {"three lines", 3, LineBreakMode::ByTruncatingTail, 200, false, false, 0, true},
      {"two lines clipping", 2, LineBreakMode::ByClipping, 150, false, false, 0, true},
      {"two lines, attributed", 2, LineBreakMode::ByWordWrapping, 150, true, false, 0, true},
      {"one line shrinking to half", 1, LineBreakMode::ByTruncatingTail, 200, false, true, 0.5f, true},
      {"one line, middle", 1, LineBreakMode::ByTruncatingMiddle, 200, false, false, 0, false},
      {"one line, head", 1, LineBreakMode::ByTruncatingHead, 200, false, false, 0, false},
      {"unlimited lines", 0, LineBreakMode::ByTruncatingTail, 200, false, false, 0, false},
      {"no width yet", 2, LineBreakMode::ByTruncatingTail, 0, false, false, 0, false},
      {"one line shrinking without a floor", 1, LineBreakMode::ByTruncatingTail, 200, false, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = [&](std::string_view text) {
      auto label = Label::create({0, 0, c.width, 60});
      label->setNumberOfLines(c.lines);
      label->setLineBreakMode(c.mode);
      label->adjustsFontSizeToFitWidth = c.shrinks;
      label->minimumScaleFactor = c.minimumScale;
      if (c.attributed) {
        AttributedString attributed(text.substr(0, 30));
        TextAttributes small;
        small.font = Font::systemFont(9);
        attributed.append(text.substr(30), small);
        label->setAttributedText(attributed);
      } else {
        label->setText(std::string(text));
      }
      return label;
    };
    auto whole = made(title);
    const size_t bytes = shownParagraphBytes(*whole);
    const std::string_view cut = shownBeginning(title, bytes);
    EXPECT_EQ(bytes != kWholeText, c.bounded);
    if (c.bounded) EXPECT_LT(bytes, 64u * 1024);
    EXPECT_TRUE(cut.size() == title.size() || (static_cast<unsigned char>(title[cut.size()]) & 0xC0) != 0x80)
        << "cut between characters";
    auto given = made(cut);
    given->setFrame(whole->frame());
    EXPECT_EQ(given->sizeThatFits({c.width, 0}), whole->sizeThatFits({c.width, 0}));
    auto drawn = [](Label& label) {
      DrawingContext ctx(label.bounds().size, false, 1);
      drawViewHierarchy(ctx, label);
      std::vector<std::pair<std::string, float>> texts;
      for (const auto& draw : ctx.textDraws()) texts.emplace_back(draw.text, draw.fontSize);
      return texts;
    };
    EXPECT_EQ(drawn(*given), drawn(*whole));
  }
  // A cut inside a character moves back to its start.
  EXPECT_EQ(shownBeginning("ab\xF0\x9F\x8E\xB5", 4), "ab");
  EXPECT_EQ(shownBeginning("ab\xF0\x9F\x8E\xB5", 6), "ab\xF0\x9F\x8E\xB5");
}

// A label draws again from the lines it kept (and the shapes its text was given) only while what
// decides them holds: after a change of any of them it shows what a label set up afresh in the
// same way shows, drawn with every text shaped anew. Each change is seen to change the picture,
// so lines kept across it would show.
TEST_F(LabelTest, KeptLinesAreDrawnOnlyWhileWhatDecidesThemHolds) {
  TextMeasurer::setCurrent(std::make_shared<RealTextMeasurer>());
  const auto twoLines = [](Label& l) {
    l.setFrame({0, 0, 160, 44});
    l.setFont(Font::systemFont(15));
    l.setNumberOfLines(2);
    l.setText("Paper satellites over a quiet harbour at night");
  };
  const auto oneLine = [](Label& l) {
    l.setFrame({0, 0, 150, 22});
    l.setFont(Font::systemFont(15));
    l.setText("Paper satellites over a quiet harbour");
  };
  const auto attributed = [twoLines](Label& l) {
    twoLines(l);
    TextAttributes red;
    red.foregroundColor = Color::redColor();
    AttributedString text("Paper satellites ");
    text.append("over a quiet", red);
    text.append(" harbour at night");
    l.setAttributedText(text);
  };
  struct ChangeCase {
    const char* what;
    std::function<void(Label&)> setUp;
    std::function<void(Label&)> change;
    float scaleAfter = 2;
  };
  const std::vector<ChangeCase> cases = {
      {"text", twoLines, [](Label& l) { l.setText("Paper satellites over a loud harbour at night"); }},
      {"a run's colour", attributed,
       [](Label& l) {
         AttributedString text = l.attributedText();
         TextAttributes blue;
         blue.foregroundColor = Color::blueColor();
         text.addAttributes(blue, {17, 4});
         l.setAttributedText(text);
       }},
      {"a run's font", attributed,
       [](Label& l) {
         AttributedString text = l.attributedText();
         TextAttributes bold;
         bold.font = Font::boldSystemFont(15);
         text.addAttributes(bold, {0, 5});
         l.setAttributedText(text);
       }},
      {"font face", twoLines, [](Label& l) { l.setFont(Font::boldSystemFont(15)); }},
      {"font size", twoLines, [](Label& l) { l.setFont(Font::systemFont(13)); }},
      {"width", twoLines, [](Label& l) { l.setFrame({0, 0, 120, 44}); }},
      {"height (a line less)", twoLines, [](Label& l) { l.setFrame({0, 0, 160, 22}); }},
      {"line count", twoLines, [](Label& l) { l.setNumberOfLines(1); }},
      {"truncation", oneLine, [](Label& l) { l.setLineBreakMode(LineBreakMode::ByTruncatingHead); }},
      {"alignment", oneLine, [](Label& l) { l.setText("Paper"); l.setTextAlignment(TextAlignment::Right); }},
      {"colour", twoLines, [](Label& l) { l.setTextColor(Color::redColor()); }},
      {"font fitted to the width", oneLine,
       [](Label& l) {
         l.adjustsFontSizeToFitWidth = true;
         l.minimumScaleFactor = 0.5f;
       }},
      {"scale", twoLines, [](Label&) {}, 3},
      {"measurer", twoLines, [](Label&) { TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>()); }},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextMeasurer::setCurrent(std::make_shared<RealTextMeasurer>());
    auto label = Label::create();
    c.setUp(*label);
    const ImagePtr before = renderView(*label, {.scale = 2});
    ASSERT_TRUE(before);
    ASSERT_TRUE(renderView(*label, {.scale = 2})->samePixels(*before)) << "drawn again from what it kept";
    c.change(*label);
    const ImagePtr after = renderView(*label, {.scale = c.scaleAfter});
    auto fresh = Label::create();
    c.setUp(*fresh);
    c.change(*fresh);
    ImagePtr expected;
    {
      const FreshShapes shapedAnew;
      expected = renderView(*fresh, {.scale = c.scaleAfter});
    }
    ASSERT_TRUE(after && expected);
    EXPECT_TRUE(after->samePixels(*expected));
    EXPECT_FALSE(after->samePixels(*before)) << "the change shows";
  }
}

// Labels drawn from what they kept show the very pixels of their first drawing with every text
// shaped anew: plain, attributed (colours, fonts, a background and an underline), truncated at
// each end, over several lines, right to left, with emoji and icons from the fallback faces.
TEST_F(LabelTest, KeptLinesDrawTheSamePixelsAsTheFirstDrawing) {
  TextMeasurer::setCurrent(std::make_shared<RealTextMeasurer>());
  struct Shown {
    const char* what;
    std::function<void(Label&)> setUp;
  };
  const auto text = [](const char* t, int lines, LineBreakMode mode, TextAlignment alignment) {
    return [=](Label& l) {
      l.setFrame({0, 0, 170, 70});
      l.setFont(Font::systemFont(16));
      l.setNumberOfLines(lines);
      l.setLineBreakMode(mode);
      l.setTextAlignment(alignment);
      l.setText(t);
    };
  };
  const std::vector<Shown> labels = {
      {"plain", text("Glass Meridian", 1, LineBreakMode::ByTruncatingTail, TextAlignment::Natural)},
      {"truncated at the tail",
       text("Glass Meridian, the long version of a title", 1, LineBreakMode::ByTruncatingTail, TextAlignment::Natural)},
      {"truncated at the head",
       text("Glass Meridian, the long version of a title", 1, LineBreakMode::ByTruncatingHead, TextAlignment::Center)},
      {"truncated in the middle",
       text("Glass Meridian, the long version of a title", 1, LineBreakMode::ByTruncatingMiddle, TextAlignment::Right)},
      {"multi-line, centred",
       text("Paper satellites over a quiet harbour\nat night, and a second paragraph that runs on", 3,
            LineBreakMode::ByTruncatingTail, TextAlignment::Center)},
      {"right to left", text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", 1,
                             LineBreakMode::ByTruncatingTail, TextAlignment::Right)},
      {"emoji and an icon", text("Mix \xF0\x9F\x8E\xB5 \xEE\x80\xB7 done", 1, LineBreakMode::ByTruncatingTail,
                                 TextAlignment::Natural)},
      {"attributed",
       [](Label& l) {
         l.setFrame({0, 0, 170, 70});
         l.setNumberOfLines(0);
         TextAttributes a, b;
         a.font = Font::boldSystemFont(18);
         a.foregroundColor = Color::blueColor();
         b.font = Font::systemFont(12);
         b.backgroundColor = Color::rgb(1, 0.9f, 0.3f);
         b.underlineStyle = UnderlineStyle::Single;
         AttributedString s("Glass ", a);
         s.append("Meridian by the harbour, remastered", b);
         l.setAttributedText(s);
       }},
  };
  for (const Shown& shown : labels) {
    SCOPED_TRACE(shown.what);
    for (const float scale : {1.0f, 2.0f, 3.0f}) {
      auto fresh = Label::create();
      shown.setUp(*fresh);
      ImagePtr anew;
      {
        const FreshShapes shapedAnew;
        anew = renderView(*fresh, {.scale = scale});
      }
      auto label = Label::create();
      shown.setUp(*label);
      const ImagePtr first = renderView(*label, {.scale = scale});
      const ImagePtr again = renderView(*label, {.scale = scale});
      ASSERT_TRUE(anew && first && again);
      EXPECT_TRUE(first->samePixels(*anew)) << "at " << scale;
      EXPECT_TRUE(again->samePixels(*anew)) << "at " << scale;
    }
  }
}

// A label keeps of its text only what its lines show: a megabyte title shown on a few lines (or
// in a few lines' height, its lines unlimited) keeps a few lines' text between frames.
TEST_F(LabelTest, KeptLinesHoldOnlyTheTextTheyShow) {
  const std::string title = longTitle(1 << 20, "Harbour of small lights ");
  for (const int lines : {1, 3, 0}) {
    SCOPED_TRACE(lines);
    auto label = Label::create({0, 0, 200, 60});
    label->setNumberOfLines(lines);
    label->setText(title);
    AttributedString kept;
    Point origin;
    const TextLayout layout = label->shownLayout(kept, origin);
    ASSERT_FALSE(layout.lines.empty());
    AttributedString again;
    label->shownLayout(again, origin);
    EXPECT_EQ(again.string(), kept.string());
    EXPECT_LT(again.length(), 4096u);
  }
}

// Labels of more lines given a width lay out the same lines from the beginnings of their
// paragraphs as from the whole text (a paragraph with a truncating style of its own keeps its one
// line, the next paragraph still shows); a one-line label measures its line exactly up to twice the
// width.
TEST_F(LabelTest, LabelsOfLimitedLinesMeasureAsTheirWholeText) {
  const auto truncating = std::make_shared<ParagraphStyle>();
  truncating->lineBreakMode = LineBreakMode::ByTruncatingTail;
  const std::string words = longTitle(3000, "Harbour of small lights and ");
  // Paragraphs ending in each way a paragraph can end, past the first pieces of text searched
  // for their ends, among characters whose first byte can begin one ("\xE2\x80\x94", "\xC2\xA9"):
  // the search of plain text (its bytes), so shown as plain text only.
  const std::string marked = longTitle(9000, "Harbour \xE2\x80\x94 small \xC2\xA9 lights ");
  const std::string texts[] = {words,
                               words + "\n" + "meta line",
                               "short\n" + words + "\n" + words,
                               longTitle(3000, "Harbour"),
                               marked + "\xE2\x80\xA9" + words + "\r\n" + "short\xC2\x85" + marked + "\r" + "end"};
  for (const std::string& text : texts) {
    for (const bool ownStyle : {false, true}) {
      if (ownStyle && &text == &texts[4]) continue;
      for (const int lines : {1, 2, 3}) {
        for (const float width : {60.0f, 150.0f, 330.0f}) {
          SCOPED_TRACE(std::to_string(lines) + " lines at " + std::to_string(width) + (ownStyle ? ", own style: " : ": ") +
                       text.substr(0, 40));
          auto label = Label::create({0, 0, width, 100});
          label->setNumberOfLines(lines);
          if (ownStyle) {
            TextAttributes attributes;
            attributes.paragraphStyle = truncating;
            label->setAttributedText(AttributedString(text, attributes));
          } else {
            label->setText(text);
          }
          // The whole text as the label lays it out.
          const AttributedString whole = lines == 1 || ownStyle ? label->attributedText()
                                                                 : wrappingEveryLine(label->attributedText());
          const TextLayout all = TextMeasurer::current()->layout(
              whole, {lines == 1 ? 0 : width, 0}, kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading,
              lines);
          const Size fitted = label->sizeThatFits({width, 0});
          EXPECT_EQ(fitted.height, std::ceil(all.size.height));
          if (lines > 1 || all.size.width <= 2 * width) {
            EXPECT_EQ(fitted.width, std::ceil(all.size.width));
          } else {
            EXPECT_GT(fitted.width, 2 * width);
          }
          AttributedString shown;
          Point origin;
          const TextLayout layout = label->shownLayout(shown, origin);
          if (layout.lines.size() != all.lines.size()) {
            ADD_FAILURE() << layout.lines.size() << " lines shown, not " << all.lines.size();
            continue;
          }
          for (std::size_t i = 0; i < all.lines.size(); ++i) {
            std::string got = shown.substring(layout.lines[i].range).string();
            const std::string want = whole.substring(all.lines[i].range).string();
            // A line cut short ends with its paragraph's end, where the whole line goes on.
            if (got.size() < want.size() && !got.empty() && got.back() == '\n') got.pop_back();
            EXPECT_EQ(want.compare(0, got.size(), got), 0) << "line " << i << ": " << got;
            if (lines > 1) EXPECT_EQ(layout.lines[i].rect, all.lines[i].rect) << "line " << i;
          }
        }
      }
    }
  }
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
