#include "platform/text/text_measurer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

constexpr unsigned kWrap = kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading;

// ---------------------------------------------------------------------------------------------
// The fake: every character 0.5 x size wide, every line 1.2 x size high. At size 10 a
// character is 5 points and a line 12.

class FakeMeasurerTest : public ::testing::Test {
 protected:
  FakeTextMeasurer m;
  FontPtr f10 = Font::synthetic("Fake", 10);
  FontPtr f20 = Font::synthetic("Fake", 20);

  AttributedString text(std::string_view s, ParagraphStylePtr style = nullptr, FontPtr font = nullptr) {
    TextAttributes a;
    a.font = font ? font : f10;
    a.paragraphStyle = std::move(style);
    return AttributedString(s, a);
  }
  static ParagraphStylePtr style(std::function<void(ParagraphStyle&)> edit) {
    auto st = std::make_shared<ParagraphStyle>();
    edit(*st);
    return st;
  }
};

TEST_F(FakeMeasurerTest, SingleLineSizes) {
  EXPECT_EQ(m.sizeOf("Hello", f10), Size(25, 12));
  EXPECT_EQ(m.sizeOf("Hello", f20), Size(50, 24));
  EXPECT_EQ(m.sizeOf("", f10), Size(0, 0));
  EXPECT_EQ(m.sizeOf("a \xF0\x9F\x98\x82", f10), Size(15, 12)) << "one advance per code point";
  EXPECT_EQ(m.sizeOf("ab\ncdef", f10), Size(20, 24)) << "line breaks start new lines";
  EXPECT_EQ(m.sizeOf("trailing  ", f10).width, 50) << "trailing blanks count on an unwrapped line";
}

struct WrapCase {
  float width;
  float height;
  float usedWidth;
};

TEST_F(FakeMeasurerTest, WrappedHeightsAtSeveralWidths) {
  // "aaaa bbbb cccc": words of 20 points, blanks of 5.
  const WrapCase cases[] = {
      {1000, 12, 70},  // one line
      {70, 12, 70},    // exactly fits
      {69, 24, 45},    // "aaaa bbbb" / "cccc"
      {45, 24, 45},
      {44, 36, 20},    // one word per line
      {20, 36, 20},
      {15, 72, 15},    // words broken between characters: aaa / a / bbb / b / ccc / c
      {0, 12, 70},     // zero means unbounded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Rect r = m.boundingRect(text("aaaa bbbb cccc"), {c.width, 0}, kWrap);
    EXPECT_EQ(r.size.height, c.height);
    EXPECT_EQ(r.size.width, c.usedWidth);
    EXPECT_EQ(r.origin, Point(0, 0));
    EXPECT_EQ(m.heightWrapped("aaaa bbbb cccc", f10, c.width), c.height);
  }
  EXPECT_EQ(m.heightWrapped("well-known words", f10, 30), 36) << "breaks after a hyphen: well- / known / words";
  EXPECT_EQ(m.heightWrapped("abcdefgh", f10, 20, LineBreakMode::ByCharWrapping), 24);
  // Blanks at a line's end never push it onto another line.
  EXPECT_EQ(m.boundingRect(text("aaaa   "), {20, 0}, kWrap).size, Size(20, 12));
  EXPECT_EQ(m.boundingRect(text("aaaa   "), {30, 0}, kWrap).size, Size(30, 12));
}

TEST_F(FakeMeasurerTest, TruncatingAndClippingModesStayOnOneLinePerParagraph) {
  for (auto mode : {LineBreakMode::ByTruncatingTail, LineBreakMode::ByTruncatingHead,
                    LineBreakMode::ByTruncatingMiddle, LineBreakMode::ByClipping}) {
    auto st = style([&](ParagraphStyle& s) { s.lineBreakMode = mode; });
    auto lay = m.layout(text("aaaa bbbb cccc", st), {50, 0}, kWrap);
    if (lay.lines.size() != 1) {
      ADD_FAILURE() << lay.lines.size() << " lines in mode " << static_cast<int>(mode);
      continue;
    }
    EXPECT_EQ(lay.size, Size(50, 12)) << "capped at the width";
    EXPECT_EQ(lay.lines[0].truncated, mode != LineBreakMode::ByClipping);
    EXPECT_EQ(m.boundingRect(text("aaaa\nbbbb", st), {10, 0}, kWrap).size.height, 24);
  }
}

TEST_F(FakeMeasurerTest, ParagraphStyleSpacing) {
  auto st = style([](ParagraphStyle& s) {
    s.lineSpacing = 1;
    s.paragraphSpacing = 3;
    s.paragraphSpacingBefore = 2;
  });
  // Line 1 (12), line spacing 1, spacing after 3, spacing before 2, line 2 (12).
  EXPECT_EQ(m.boundingRect(text("ab\ncd", st), {0, 0}, kWrap).size.height, 30);
  // Nothing before the first paragraph or after the last.
  EXPECT_EQ(m.boundingRect(text("ab", st), {0, 0}, kWrap).size.height, 12);
  // Wrapped lines of one paragraph get the line spacing only.
  EXPECT_EQ(m.boundingRect(text("aaaa bbbb", st), {20, 0}, kWrap).size.height, 25);

  auto multiple = style([](ParagraphStyle& s) { s.lineHeightMultiple = 1.5f; });
  EXPECT_EQ(m.boundingRect(text("ab\ncd", multiple), {0, 0}, kWrap).size.height, 36);
  auto clamp = style([](ParagraphStyle& s) {
    s.minimumLineHeight = 20;
    s.maximumLineHeight = 30;
  });
  EXPECT_EQ(m.boundingRect(text("ab", clamp), {0, 0}, kWrap).size.height, 20);
}

TEST_F(FakeMeasurerTest, LineEndsAndEmptyLines) {
  EXPECT_EQ(m.boundingRect(text("ab\n"), {0, 0}, kWrap).size.height, 24) << "a final line end adds a line";
  EXPECT_EQ(m.boundingRect(text("ab\r\ncd"), {0, 0}, kWrap).size.height, 24) << "CR LF is one line end";
  EXPECT_EQ(m.boundingRect(text("a\n\nb"), {0, 0}, kWrap).size.height, 36);
  EXPECT_EQ(m.boundingRect(text("a\xE2\x80\xA8" "b"), {0, 0}, kWrap).size.height, 24) << "line separator";
  EXPECT_EQ(m.boundingRect(text(""), {100, 0}, kWrap), Rect(0, 0, 0, 0));
}

TEST_F(FakeMeasurerTest, MixedFontsKernAndAttachments) {
  AttributedString s = text("ab");
  TextAttributes big;
  big.font = f20;
  s.append("cd", big);
  // 2 x 5 + 2 x 10 wide; the line is as tall as the larger font.
  EXPECT_EQ(m.boundingRect(s, {0, 0}, kWrap).size, Size(30, 24));

  AttributedString k = text("abc");
  TextAttributes kern;
  kern.kern = 1;
  k.addAttributes(kern, {0, 3});
  EXPECT_EQ(m.boundingRect(k, {0, 0}, kWrap).size.width, 18) << "kern after every character";

  AttributedString a = text("x");
  a.append(AttributedString::withAttachment({nullptr, Rect{0, -4, 20, 20}}));
  // Text 5 wide + attachment 20; ascent max(9, 16), descent max(3, 4).
  EXPECT_EQ(m.boundingRect(a, {0, 0}, kWrap).size, Size(25, 20));

  AttributedString noFont("abc");
  EXPECT_EQ(m.boundingRect(noFont, {0, 0}, kWrap).size, Size(18, 14.4f)) << "no font: 12-point system font";
}

TEST_F(FakeMeasurerTest, LayoutLinesAlignmentAndLimits) {
  auto centered = style([](ParagraphStyle& s) { s.alignment = TextAlignment::Center; });
  auto lay = m.layout(text("aaaa bb", centered), {30, 0}, kWrap);
  ASSERT_EQ(lay.lines.size(), 2u);
  EXPECT_EQ(lay.lines[0].range, (TextRange{0, 5}));
  EXPECT_EQ(lay.lines[1].range, (TextRange{5, 2}));
  EXPECT_EQ(lay.lines[0].rect, Rect(5, 0, 20, 12));
  EXPECT_EQ(lay.lines[1].rect, Rect(10, 12, 10, 12));
  EXPECT_FLOAT_EQ(lay.lines[1].baseline, 12 + 9);

  auto right = style([](ParagraphStyle& s) { s.alignment = TextAlignment::Right; });
  EXPECT_EQ(m.layout(text("ab", right), {30, 0}, kWrap).lines[0].rect.origin.x, 20);

  auto limited = m.layout(text("aa bb cc"), {10, 0}, kWrap, 2);
  ASSERT_EQ(limited.lines.size(), 2u);
  EXPECT_TRUE(limited.lines[1].truncated);
  EXPECT_FALSE(m.layout(text("aa bb"), {10, 0}, kWrap, 2).lines[1].truncated);

  // A bounded height keeps the lines that fit (at least one).
  EXPECT_EQ(m.boundingRect(text("aa bb cc"), {10, 30}, kWrap).size.height, 24);
  EXPECT_EQ(m.boundingRect(text("aa bb cc"), {10, 5}, kWrap).size.height, 12);

  // Baseline origin: one line, rectangle above the baseline.
  EXPECT_EQ(m.boundingRect(text("aa\nbb"), {5, 0}, 0), Rect(0, -9, 20, 12));
}

// ---------------------------------------------------------------------------------------------
// The real measurer.

class RealMeasurerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg.registerFontFile(std::filesystem::path(FontRegistry::kAppFontDir) / "Lato-Regular.ttf").ok());
    lato = reg.font("Lato-Regular", 20);
    dejavu = reg.systemFont(20);
  }
  FontRegistry reg;
  RealTextMeasurer m;
  FontPtr lato, dejavu;
};

// Sum of the glyph advances plus the kerning pairs, straight from FreeType in font units.
double freeTypeWidth(const Font& font, std::u32string_view text) {
  FT_Face face = font.face()->ftFace();
  std::lock_guard<std::mutex> lock(font.face()->mutex());
  int64_t units = 0;
  FT_UInt prev = 0;
  for (char32_t c : text) {
    FT_UInt g = FT_Get_Char_Index(face, c);
    if (prev && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, prev, g, FT_KERNING_UNSCALED, &k) == 0) units += k.x;
    }
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) units += face->glyph->advance.x;
    prev = g;
  }
  return static_cast<double>(units) * font.pointSize() / face->units_per_EM;
}

TEST_F(RealMeasurerTest, WidthsGrowAndMatchFreeType) {
  const std::pair<const char*, std::u32string_view> samples[] = {
      {"Hello", U"Hello"},
      {"The quick brown fox", U"The quick brown fox"},
      {"Top 50 Songs 2024", U"Top 50 Songs 2024"},
      {"mmmmmmmmmm", U"mmmmmmmmmm"},
  };
  for (const FontPtr& font : {lato, dejavu}) {
    SCOPED_TRACE(font->faceName());
    float previous = 0;
    std::string growing;
    for (char c : std::string("Podcasts")) {
      growing.push_back(c);
      float w = m.advance(growing, *font);
      EXPECT_GT(w, previous) << growing;
      previous = w;
    }
    for (const auto& [utf8, u32] : samples) {
      double expected = freeTypeWidth(*font, u32);
      double tolerance = std::max(0.5, expected * 0.02);
      EXPECT_NEAR(m.advance(utf8, *font), expected, tolerance) << utf8;
    }
    EXPECT_NEAR(m.advance("Hello", *font->withSize(40)), 2 * m.advance("Hello", *font), 1e-3) << "linear in size";
  }
}

TEST_F(RealMeasurerTest, KerningAndFallback) {
  // The face kerns "AV" tighter than the two letters apart.
  EXPECT_LT(m.advance("AV", *lato), m.advance("A", *lato) + m.advance("V", *lato));
  // U+2200 (for all) is not in Lato: it is measured in the system font.
  const char* forAll = "\xE2\x88\x80";
  EXPECT_NEAR(m.advance(forAll, *lato), m.advance(forAll, *dejavu), 1e-3);
  EXPECT_GT(m.advance(forAll, *lato), 0);
  EXPECT_FLOAT_EQ(m.advance("", *lato), 0);
}

TEST_F(RealMeasurerTest, SizesAndWrappedHeights) {
  Size one = m.sizeOf("Hello", lato);
  EXPECT_FLOAT_EQ(one.height, lato->lineHeight()) << "one line, leading included";
  EXPECT_FLOAT_EQ(one.height, 24.0f);
  EXPECT_FLOAT_EQ(m.heightWrapped("Hello", lato, 300), 24.0f);
  EXPECT_NEAR(m.heightWrapped("Hello", lato, 300, LineBreakMode::ByWordWrapping, kStringDrawingUsesLineFragmentOrigin),
              20.0f, 1e-4)
      << "without the font's leading";

  const std::string sentence = "The quick brown fox jumps over the lazy dog";
  float full = m.sizeOf(sentence, lato).width;
  float previous = 1e9;
  for (float width : {40.0f, 80.0f, 120.0f, 200.0f, full, full + 50}) {
    SCOPED_TRACE(width);
    float h = m.heightWrapped(sentence, lato, width);
    float lines = h / lato->lineHeight();
    EXPECT_NEAR(lines, std::round(lines), 1e-3) << "a whole number of lines";
    EXPECT_LE(h, previous) << "wider never needs more lines";
    TextAttributes a;
    a.font = lato;
    Rect r = m.boundingRect(AttributedString(sentence, a), {width, 0}, kWrap);
    EXPECT_LE(r.size.width, width + 1e-3);
    previous = h;
  }
  EXPECT_FLOAT_EQ(m.heightWrapped(sentence, lato, full), 24.0f);
  EXPECT_FLOAT_EQ(m.heightWrapped(sentence, lato, 120), 4 * 24.0f);  // The quick / brown fox / jumps over / the lazy dog
}

// Words are shaped once per face and size and then found again: the same words in another
// size or face are measured for it, and a text measured again measures the same.
TEST_F(RealMeasurerTest, WordsFoundAgainMeasureAsBeforeInTheirOwnFaceAndSize) {
  const std::string words = "Episode 12: the hosts talk about the week's new releases";
  const auto widthIn = [&](const FontPtr& font) { return m.sizeOf(words, font).width; };
  const float first = widthIn(lato);
  EXPECT_NEAR(widthIn(lato->withSize(40)), 2 * first, 1e-2) << "the larger size is its own";
  EXPECT_NE(widthIn(dejavu), first) << "the other face is its own";
  EXPECT_EQ(widthIn(lato), first);
  // Measured a word at a time, the text still adds up to its advance on one line.
  EXPECT_NEAR(first, m.advance(words, *lato), std::max(0.5, first * 0.01));
  // Wrapped again from the words found, the text breaks as it did.
  const float narrow = m.heightWrapped(words, lato, 150);
  EXPECT_GT(narrow, lato->lineHeight());
  EXPECT_EQ(m.heightWrapped(words, lato, 150), narrow);
}

// The wrapped height of plain text is the height of its lines as laid out, whatever the text
// holds and wherever its lines fall: every width from a few points to the whole text.
TEST_F(RealMeasurerTest, WrappedHeightsAreThoseOfTheLaidOutLines) {
  const std::string texts[] = {
      "The quick brown fox jumps over the lazy dog",
      "Episode 12: the hosts talk about the week's new releases, a live set and three demos",
      "AVATAR WAVES: To Tavi, Yours Truly. Vowels at Lowtide Ave. \xF0\x9F\x8E\xB5 and more",
      "words  with   runs of    blanks between them and a blank at the end ",
      "well-known hyphen-joined words \xE2\x80\x94 and a dash",
      "a line\nand the next\r\nand one more",
      "tabs\tbetween\twords",
      " a leading blank",
      "Supercalifragilisticexpialidocious-and-beyond",
      "fi fl ffi office affluent waffle",
  };
  for (const FontPtr& font : {lato, dejavu}) {
    for (const std::string& text : texts) {
      TextAttributes a;
      a.font = font;
      const AttributedString attributed(text, a);
      const float whole = m.sizeOf(text, font).width;
      for (float width = 9; width < whole + 30; width += 3.5f) {
        SCOPED_TRACE(font->faceName() + " at " + std::to_string(width) + ": " + text);
        EXPECT_EQ(m.heightWrapped(text, font, width), m.layout(attributed, {width, 0}, kWrap).size.height);
      }
    }
  }
}

// The words a wrapped height is made of are kept between measures by face, size and text: a
// text of the same length with other words, the same text in another size or face, and texts
// measured again after many other words have come and gone each measure as their own lines do.
TEST_F(RealMeasurerTest, KeptWordsNeverStandInForOthers) {
  struct Case {
    const char* text;
    FontPtr font;
    float width;
  };
  const Case cases[] = {
      {"mmmm mmmm mmmm mmmm", lato, 120},
      {"iiii iiii iiii iiii", lato, 120},  // the same length, far narrower words
      {"mmmm mmmm mmmm mmmm", lato->withSize(40), 120},
      {"mmmm mmmm mmmm mmmm", lato->withSize(10), 120},
      {"mmmm mmmm mmmm mmmm", dejavu, 120},
      {"Wavy AVA Tavern", lato, 90},
      {"Wavy AVA Tavern", dejavu, 90},
  };
  const auto laidOut = [&](const Case& c) {
    TextAttributes a;
    a.font = c.font;
    return m.layout(AttributedString(c.text, a), {c.width, 0}, kWrap).size.height;
  };
  std::vector<float> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font->faceName() + " " + std::to_string(c.font->pointSize()) + ": " + c.text);
    first.push_back(m.heightWrapped(c.text, c.font, c.width));
    EXPECT_EQ(first.back(), laidOut(c));
  }
  EXPECT_LT(first[1], first[0]) << "the narrow words share lines the wide ones do not";
  EXPECT_GT(first[2], first[0]);
  EXPECT_LT(first[3], first[0]);
  // Many other words (more than are ever kept at once), then the same texts again.
  for (int i = 0; i < 25000; ++i) m.heightWrapped("w" + std::to_string(i) + " x" + std::to_string(i % 7), lato, 120);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(m.heightWrapped(cases[i].text, cases[i].font, cases[i].width), first[i]);
  }
}

// ---------------------------------------------------------------------------------------------
// The layout of a text's beginning.

// A text's beginning, cut at every character boundary, lays out the first lines as the whole text
// does whenever it answers (and it answers once it holds a few lines more than asked for): the
// same ranges, rectangles, baselines and truncation, wrapped at widths, in a truncating paragraph
// style, and without a width (a line of its own measured to the reach, then cut).
void expectBeginningsLayOutAsTheWhole(TextMeasurer& m, const FontPtr& font) {
  const std::string texts[] = {
      "The quick brown fox jumps over the lazy dog, and the dog sleeps on while the fox runs off into the "
      "woods beyond the river where nobody ever finds it again.",
      "well-known hyphen-joined words \xE2\x80\x94 and dashes, tabs\tbetween words, runs    of blanks   and "
      "Supercalifragilisticexpialidocious-and-beyond before office affluent waffle fi fl ffi.",
      "AVATAR WAVES \xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5 To Tavi, Yours Truly.\nA second paragraph here\r\nand a third "
      "one\xE2\x80\xA8with a line separator, then words to the end of it all.",
      "Averyveryveryverylongwordthatnolinecanholdandmustbebrokenbetweenitscharacterswhereverthelinefills "
      "then short words.",
  };
  const auto truncating = std::make_shared<ParagraphStyle>();
  truncating->lineBreakMode = LineBreakMode::ByTruncatingTail;
  for (const std::string& whole : texts) {
    for (const ParagraphStylePtr& style : {ParagraphStylePtr(), ParagraphStylePtr(truncating)}) {
      TextAttributes a;
      a.font = font;
      a.paragraphStyle = style;
      const AttributedString text(whole, a);
      const std::u16string& units = text.utf16();
      for (const float width : {0.0f, 47.0f, 90.0f, 160.0f}) {
        const float reach = width > 0 ? 2 * width : 120.0f;
        for (const int maxLines : {1, 2, 3}) {
          SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(maxLines) + " lines" +
                       (style ? ", truncating" : "") + ": " + whole);
          const TextLayout expected = m.layout(text, {width, 0}, kWrap, maxLines);
          const TextLayout all = m.layout(text, {width, 0}, kWrap);
          size_t answered = 0, lastAnswered = 0;
          for (size_t cut = 1; cut < units.size(); ++cut) {
            if ((units[cut] >= 0xDC00 && units[cut] <= 0xDFFF) || (units[cut] == u'\n' && units[cut - 1] == u'\r')) {
              continue;
            }
            const auto got = m.layoutBeginning(text.substring({0, cut}), {cut}, {width, 0}, kWrap, maxLines, reach);
            if (!got) continue;
            ++answered;
            lastAnswered = cut;
            if (got->lines.size() != expected.lines.size()) {
              ADD_FAILURE() << got->lines.size() << " lines, not " << expected.lines.size() << ", cut at " << cut;
              continue;
            }
            for (size_t i = 0; i < expected.lines.size(); ++i) {
              const TextLine& line = got->lines[i];
              const TextLine& want = expected.lines[i];
              SCOPED_TRACE("line " + std::to_string(i) + ", cut at " + std::to_string(cut));
              EXPECT_EQ(line.range.location, want.range.location);
              EXPECT_EQ(line.baseline, want.baseline);
              if (line.range.end() == cut && want.range.end() > cut) {
                // A line without a width to wrap at, cut past the reach.
                EXPECT_TRUE(width == 0 || style);
                EXPECT_TRUE(line.truncated);
                if (width == 0) {
                  EXPECT_GT(line.rect.width(), reach);
                  EXPECT_GT(want.rect.width(), reach);
                } else {
                  EXPECT_EQ(line.rect, want.rect);
                }
                continue;
              }
              EXPECT_EQ(line.range, want.range);
              EXPECT_EQ(line.rect, want.rect);
              EXPECT_EQ(line.truncated, want.truncated);
            }
            EXPECT_EQ(got->size.height, expected.size.height);
          }
          // Answered once the beginning holds the lines asked for and two more.
          const bool enough = all.lines.size() > static_cast<size_t>(maxLines) + 2 ||
                              (maxLines == 1 && (width == 0 || style) && all.lines[0].rect.width() > reach + 60);
          if (enough) {
            EXPECT_GT(answered, 0u);
            EXPECT_EQ(lastAnswered, units.size() - 1);
          }
        }
      }
    }
  }
}

TEST_F(FakeMeasurerTest, ATextsBeginningLaysOutItsFirstLinesAsTheWholeText) {
  expectBeginningsLayOutAsTheWhole(m, f10);
}

TEST_F(RealMeasurerTest, ATextsBeginningLaysOutItsFirstLinesAsTheWholeText) {
  expectBeginningsLayOutAsTheWhole(m, lato->withSize(12));
  expectBeginningsLayOutAsTheWhole(m, dejavu->withSize(12));
}

// Text left out in the middle of paragraphs: each paragraph shown from its beginning, a line of
// its own (no width, or a truncating paragraph) told by what comes before its cut.
TEST_F(FakeMeasurerTest, ParagraphsCutInTheMiddleKeepTheirOwnLines) {
  auto truncating = style([](ParagraphStyle& s) { s.lineBreakMode = LineBreakMode::ByTruncatingTail; });
  // "aaaa…" (40 characters kept of a longer paragraph), then "bb", then "cccc…" cut at the end.
  const std::string first(40, 'a'), third(40, 'c');
  const AttributedString beginning(first + "\nbb\n" + third, [&] {
    TextAttributes a;
    a.font = f10;
    a.paragraphStyle = truncating;
    return a;
  }());
  const std::vector<size_t> cuts = {40, 84};
  for (const float width : {0.0f, 100.0f}) {
    SCOPED_TRACE(width);
    const auto laid = m.layoutBeginning(beginning, cuts, {width, 0}, kWrap, 3, 120);
    if (!laid || laid->lines.size() != 3) {
      ADD_FAILURE() << (laid ? laid->lines.size() : 0) << " lines, not 3";
      continue;
    }
    EXPECT_EQ(laid->lines[0].range, (TextRange{0, 41}));
    EXPECT_EQ(laid->lines[1].range, (TextRange{41, 3}));
    EXPECT_EQ(laid->lines[2].range, (TextRange{44, 40}));
    EXPECT_TRUE(laid->lines[0].truncated);
    EXPECT_FALSE(laid->lines[1].truncated);
    EXPECT_TRUE(laid->lines[2].truncated);
    EXPECT_EQ(laid->lines[1].rect.width(), 10);
    EXPECT_EQ(laid->lines[0].rect.width(), width > 0 ? 100 : 200) << "its room, else its part before the cut";
    EXPECT_EQ(laid->size.height, 36);
    // Two lines are told as well; four are not (what follows the last cut is not known).
    EXPECT_EQ(m.layoutBeginning(beginning, cuts, {width, 0}, kWrap, 2, 120)->lines.size(), 2u);
    EXPECT_FALSE(m.layoutBeginning(beginning, cuts, {width, 0}, kWrap, 4, 120));
    EXPECT_FALSE(m.layoutBeginning(beginning, cuts, {width, 0}, kWrap, 0, 120)) << "all lines need the whole text";
  }
  // A paragraph that does not overrun the reach before its cut is not told.
  EXPECT_FALSE(m.layoutBeginning(beginning, cuts, {0, 0}, kWrap, 1, 200));
}

class MeasurerWorldTest : public test::WorldTest {};

TEST_F(MeasurerWorldTest, TheWorldHoldsTheMeasurerInForce) {
  auto real = TextMeasurer::current();
  ASSERT_TRUE(dynamic_cast<RealTextMeasurer*>(real.get()));
  auto fake = std::make_shared<FakeTextMeasurer>();
  TextMeasurer::setCurrent(fake);
  EXPECT_EQ(TextMeasurer::current(), fake);
  EXPECT_EQ(TextMeasurer::current()->sizeOf("abcd", Font::synthetic("X", 10)), Size(20, 12));
  TextMeasurer::setCurrent(nullptr);
  EXPECT_TRUE(dynamic_cast<RealTextMeasurer*>(TextMeasurer::current().get())) << "null puts the real one back";
  tw.restart();
  EXPECT_NE(TextMeasurer::current(), fake);
}

}  // namespace
}  // namespace melvo::platform
