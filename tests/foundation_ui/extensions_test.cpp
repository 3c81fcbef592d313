/*
 * Exercises the small UI helpers for colours, layers, search icons, images, strings and
 * dictionaries, plus the layout constants, and pins their exact results. Helpers that turn one
 * value into another are mostly checked through tables of input and expected output, so a new rule
 * usually means a new row. Tests that build views, images or drawn text run on fixtures derived
 * from WorldTest, the others are plain tests. Many rows fix odd inputs, such as malformed hex,
 * broken UTF-8, empty sizes and null fields, because callers get a defined answer for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation_ui/color_extensions.h"
#include "foundation_ui/foundation_ui_install.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/string_extensions.h"
#include "foundation_ui/view_extensions.h"
#include "platform/runtime/value.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::Color;

// The text must start with "#"; what follows is read as one hexadecimal number, and its low 24
// bits become the colour. A blank or "0x" before the digits is skipped, and reading stops at the
// first character that is no digit. "#80FF0000" therefore loses its 80 and stays opaque, while
// "#123456789AB" exceeds 32 bits and gives FFFFFF, not its own low bits 6789AB.
TEST(ColorExtensionTest, RgbHex) {
  auto c = ColorExtension::rgbHex("#2BC5B4");
  ASSERT_TRUE(c.has_value());
  // 2B, C5 and B4 are 43, 197 and 180 in decimal, each divided by 255 to reach the 0 to 1 range.
  EXPECT_EQ(*c, Color::rgb(43 / 255.0f, 197 / 255.0f, 180 / 255.0f, 1));
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::uint32_t> rgb;
  } cases[] = {
      {"2BC5B4", std::nullopt},   {std::nullopt, std::nullopt}, {"#", std::nullopt},
      {"#zz", std::nullopt},      {"#FFF", 0x000FFF},           {"#80FF0000", 0xFF0000},
      {"#0x2BC5B4", 0x2BC5B4},    {"# 2bc5b4", 0x2BC5B4},       {"#2BC5B4zz", 0x2BC5B4},
      {"#123456789AB", 0xFFFFFF}, {"#0", 0},
  };
  for (const auto& k : cases) {
    auto got = ColorExtension::rgbHex(k.text);
    SCOPED_TRACE(std::string(k.text.value_or("(none)")));
    // Has to be an ASSERT: if a colour came back where none is expected, going on would
    // dereference an empty k.rgb.
    ASSERT_EQ(got.has_value(), k.rgb.has_value());
    if (got) {
      EXPECT_EQ(got->rgbInt(), *k.rgb);
      EXPECT_FLOAT_EQ(got->alpha(), 1);
    }
  }
  // Three digits are not doubled as in CSS. FFF is the number 0x000FFF, so red is 00, green 0F
  // (15) and blue FF.
  auto fff = *ColorExtension::rgbHex("#FFF");
  EXPECT_FLOAT_EQ(fff.red(), 0);
  EXPECT_FLOAT_EQ(fff.green(), 15 / 255.0f);
  EXPECT_FLOAT_EQ(fff.blue(), 1);
}

// Each channel, alpha included, moves in a straight line from the first colour to the second:
// first + t * (second - first). At t = 0.5 alpha goes from 1 towards 0.5 and lands on 0.75.
TEST(ColorExtensionTest, Blend) {
  const Color black = Color::rgb(0, 0, 0, 1), white = Color::rgb(1, 1, 1, 0.5f);
  EXPECT_EQ(ColorExtension::toColor(Color::blackColor(), white, 0), Color::blackColor()) << "exactly the receiver";
  EXPECT_EQ(ColorExtension::toColor(black, Color::whiteColor(), 1), Color::whiteColor()) << "exactly the other";
  Color mid = ColorExtension::toColor(black, white, 0.5);
  EXPECT_FLOAT_EQ(mid.red(), 0.5f);
  EXPECT_FLOAT_EQ(mid.green(), 0.5f);
  EXPECT_FLOAT_EQ(mid.alpha(), 0.75f);
  // The target is a dark 0.25 so that the two readings differ within the valid range: t held at 1
  // would give 0.25, while t = 2 gives 0.5.
  Color beyond = ColorExtension::toColor(black, Color::rgb(0.25f, 0.25f, 0.25f, 1), 2);
  EXPECT_FLOAT_EQ(beyond.red(), 0.5f) << "t is not clamped";
  // A grey counts as equal red, green and blue, so 0.2 blends with 0.4 to 0.3 in red and with 0.8
  // to 0.5 in blue.
  Color fromGrey = ColorExtension::toColor(Color::grey(0.2f), Color::rgb(0.4f, 0.6f, 0.8f), 0.5);
  EXPECT_FLOAT_EQ(fromGrey.red(), 0.3f);
  EXPECT_FLOAT_EQ(fromGrey.blue(), 0.5f);
}

class ViewExtensionTest : public test::WorldTest {};

// A view holds at most one gradient layer, found by its name "gradientLayer". Adding another one
// replaces it, and sublayers with other names must survive both the replacement and the removal.
TEST_F(ViewExtensionTest, GradientLayerReplacesTheOldOne) {
  auto view = platform::View::create({0, 0, 80, 40});
  auto other = platform::Layer::create();
  // This unrelated layer is what the counts below rely on: 2 means it plus one gradient, 1 means
  // it alone.
  view->layer().addSublayer(other);
  using P = ViewExtension::Point;
  ViewExtension::addGradiant(*view, {Color::redColor(), Color::blueColor()}, P::top(), P::bottom(), 0, true);
  // Resizing between the two calls shows that a new gradient takes the view's size at the time of
  // the call, 100 x 50 rather than 80 x 40.
  view->setFrame({0, 0, 100, 50});
  // Index 5 lies past the end of the sublayers and must still be accepted. The last argument ends
  // up in shouldRasterize, so false here also proves that nothing of the first layer is left.
  ViewExtension::addGradiant(*view, {Color::blackColor(), Color::whiteColor(), Color::redColor()}, P::topLeft(),
                             P::at(0.25, 1), 5, false);
  auto named = view->layer().sublayersNamed("gradientLayer");
  ASSERT_EQ(named.size(), 1u);
  auto gradient = std::dynamic_pointer_cast<platform::GradientLayer>(named[0]);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->colors().size(), 3u);
  EXPECT_EQ(gradient->startPoint(), (platform::Point{0, 0}));
  // P::at takes the vertical part first, so at(0.25, 1) becomes x = 1, y = 0.25.
  EXPECT_EQ(gradient->endPoint(), (platform::Point{1, 0.25f})) << "horizontal as x, vertical as y";
  EXPECT_EQ(gradient->frame(), (platform::Rect{0, 0, 100, 50}));
  EXPECT_FALSE(gradient->shouldRasterize);
  EXPECT_EQ(view->layer().sublayers().size(), 2u);
  // An empty colour list still creates the layer. Index 0 has to put it in front of the unrelated
  // one.
  ViewExtension::addGradiant(*view, {}, P::left(), P::right(), 0, true);
  EXPECT_EQ(view->layer().sublayers().front()->name, "gradientLayer") << "inserted at the index";
  ViewExtension::removeGradient(*view);
  EXPECT_TRUE(view->layer().sublayersNamed("gradientLayer").empty());
  ViewExtension::removeGradient(*view);  // none: nothing
  EXPECT_EQ(view->layer().sublayers().size(), 1u);
}

TEST_F(ViewExtensionTest, EndlessSpinAndShadow) {
  auto view = platform::View::create({0, 0, 30, 30});
  ViewExtension::startRotating(*view);
  auto spin = view->layer().animationForKey("rotationAnimation");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->keyPath(), "transform.rotation.z");
  // One full turn, 2 * pi, compared exactly. std::get throws if the variant holds anything but a
  // double, so the stored type is part of the check.
  EXPECT_EQ(std::get<double>(spin->toValue), 6.283185307179586);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(spin->fromValue)) << "no start value";
  EXPECT_DOUBLE_EQ(spin->duration, 1);
  EXPECT_TRUE(spin->cumulative);
  EXPECT_EQ(spin->repeatCount, std::numeric_limits<float>::max());
  // Far more than the duration of 1, so a spin that ended after a finite number of turns would be
  // gone by now.
  world().advance(3600);
  EXPECT_NE(view->layer().animationForKey("rotationAnimation"), nullptr) << "for ever";

  // Set before the shadow is added, because the expected shadow path is the view's 30 x 30 bounds
  // rounded by this radius.
  view->layer().setCornerRadius(5);
  ViewExtension::addShadow(*view, {0, 2}, 4, 0.3f, Color::redColor());
  EXPECT_EQ(view->layer().shadowColor(), Color::redColor());
  EXPECT_FLOAT_EQ(view->layer().shadowOpacity(), 0.3f);
  EXPECT_EQ(view->layer().shadowOffset(), (platform::Size{0, 2}));
  EXPECT_FLOAT_EQ(view->layer().shadowRadius(), 4);
  EXPECT_EQ(view->layer().shadowPath(), platform::Path::roundedRect({0, 0, 30, 30}, 5));
}

// The icon is swapped for a copy in template mode, which lets the tint decide its colour. A null
// field, a missing left view or a left view of another type must be left alone without a crash;
// those calls have no expectation of their own.
TEST_F(ViewExtensionTest, SearchIconBecomesATintedTemplate) {
  auto field = platform::TextField::create();
  SearchBarExtension::setIcon(field, Color::redColor());  // no left view: nothing
  auto icon = platform::ImageView::create();
  // The name is given so that the check below can tell whether it survives the change of rendering
  // mode.
  icon->setImage(platform::Image::filled(4, 4, Color::blackColor())->withName("Search"));
  field->leftView = icon;
  SearchBarExtension::setIcon(field, Color::redColor());
  EXPECT_EQ(icon->image()->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  EXPECT_EQ(icon->image()->name(), "Search");
  EXPECT_EQ(icon->tintColor(), Color::redColor());
  // Without an image there is nothing to turn into a template, yet the tint is still set.
  auto empty = platform::ImageView::create();
  field->leftView = empty;
  SearchBarExtension::setIcon(field, Color::blueColor());
  EXPECT_EQ(empty->image(), nullptr);
  EXPECT_EQ(empty->tintColor(), Color::blueColor());
  field->leftView = platform::View::create();
  SearchBarExtension::setIcon(field, Color::blueColor());  // not an image view: nothing
  SearchBarExtension::setIcon(nullptr, Color::blueColor());
}

TEST_F(ViewExtensionTest, PaddedImage) {
  platform::Screen::main().setScale(2);
  auto image = platform::Image::filled(200, 100, Color::redColor(), 2);  // 100 x 50 points
  // The padding is the total added to the width, shared equally by both sides: 10 points make 5 on
  // each, which is 10 pixels at scale 2. Pixel columns 0 to 9 are clear, 10 to 209 hold the image
  // and 210 to 219 are clear again.
  auto padded = ImageExtension::addImagePadding(*image, 10, 0);
  ASSERT_NE(padded, nullptr);
  EXPECT_EQ(padded->size(), (platform::Size{110, 50}));
  EXPECT_FLOAT_EQ(padded->scale(), 2);
  EXPECT_FLOAT_EQ(padded->pixelColor(9, 50).alpha(), 0) << "5 points of padding on the left";
  EXPECT_EQ(padded->pixelColor(10, 50), Color::redColor().toRGB());
  EXPECT_EQ(padded->pixelColor(209, 50), Color::redColor().toRGB());
  EXPECT_FLOAT_EQ(padded->pixelColor(210, 50).alpha(), 0);
  // An image of no size has nothing to draw into, and the answer is null rather than an empty
  // image.
  EXPECT_EQ(ImageExtension::addImagePadding(*platform::Image::blank(0, 0), 0, 0), nullptr);
}

// Tags are dropped but their text stays, except for script, whose content goes too, and br, which
// becomes a newline. A "<" followed by a blank opens no tag. What cannot be read as a reference is
// copied as it stands.
TEST(StringExtensionTest, HtmlDecoded) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"Rock &amp; Roll", "Rock & Roll"},
      {"a <b>bold</b> word", "a bold word"},
      {"plain text, unchanged", "plain text, unchanged"},
      {"line<br>next<br/>last", "line\nnext\nlast"},
      {"&#233;t&#xE9; &quot;x&quot;", "\xC3\xA9t\xC3\xA9 \"x\""},
      {"<script>alert(1)</script>ok", "ok"},
      {"5 &lt; 6 &unknown; &", "5 < 6 &unknown; &"},
      {"a < b", "a < b"},
      // The whole list of names HTML knows, not only the common ones.
      {"a &rarr; b", "a \xE2\x86\x92 b"},
      {"&Bscr;&ohm;", "\xE2\x84\xAC\xCE\xA9"},
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},  // two code points
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},  // the longest name
      // Older names also read without ";", the longest known name winning.
      {"AT&ampT", "AT&T"},
      {"&copy 2024", "\xC2\xA9 2024"},
      {"I'm &notit;", "I'm \xC2\xACit;"},
      {"&notin;", "\xE2\x88\x89"},
      {"&Amp;", "&Amp;"},  // names are case-sensitive
      // Numeric references: ";" optional; no character, surrogates and C1 controls as HTML reads them.
      {"&#65&#x42;&#X43", "ABC"},
      {"&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#x80;&#150;", "\xE2\x82\xAC\xE2\x80\x93"},
      {"&#; &#x; &# &", "&#; &#x; &# &"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringExtension::htmlDecoded(c.html), c.text) << c.html;
  EXPECT_EQ(StringExtension::nsHtmlDecoded("x&amp;y"), "x&y");
  // One bad byte turns off decoding for the whole text: the tags and the "&amp;" in these strings
  // stay as well.
  for (const std::string invalid : {"bad \xFF<b>x</b>", "bad \xFF &amp; x", "bad \xFF, no markup"}) {
    EXPECT_EQ(StringExtension::htmlDecoded(invalid), invalid) << "not UTF-8: unchanged";
  }
}

TEST(StringExtensionTest, HtmlDecodedOfLargeTextsCompletes) {
  // Many "&" with a ";" only at the very end once made every "&" search the rest of the text.
  const std::string ampersands = std::string(1 << 20, '&') + ";";
  // None of the 1,048,576 ampersands starts a reference, so the text comes back as it was.
  // Searching to the end from each one would take about 2^39 steps.
  EXPECT_EQ(StringExtension::htmlDecoded(ampersands), ampersands);
  std::string refs, expected;
  // Each round adds 7 bytes, about 1.2 million in all, and mixes a reference closed by ";" with
  // one cut short by the next "&".
  for (int i = 0; i < (1 << 20) / 6; ++i) {
    refs += "&lt;&gt";
    expected += "<>";
  }
  EXPECT_EQ(StringExtension::htmlDecoded(refs), expected);
}

// ASCII letters, digits and "-._~/?" pass through, and so do letters and marks of other scripts,
// as raw UTF-8. Other characters are written byte by byte, so one emoji of four bytes becomes four
// escapes.
TEST(StringExtensionTest, PercentEncodingForUrlParts) {
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"az-AZ_09.~/?", "az-AZ_09.~/?"},
      {"a b", "a%20b"},
      {"x&y=z", "x%26y%3Dz"},
      {"caf\xC3\xA9 \xE0\xA4\xB9\xE0\xA4\xBF", "caf\xC3\xA9%20\xE0\xA4\xB9\xE0\xA4\xBF"},  // letters and marks stay
      {"#+@:", "%23%2B%40%3A"},
      {"\xF0\x9F\x98\x82", "%F0%9F%98%82"},
  };
  for (const auto& c : cases) {
    auto got = StringExtension::stringByAddingPercentEncodingForRFC3986(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.encoded);
  }
  // C3 announces a second byte that never comes. Text that is not UTF-8 gives no result at all,
  // unlike htmlDecoded, which returns it unchanged.
  EXPECT_FALSE(StringExtension::stringByAddingPercentEncodingForRFC3986("bad \xC3").has_value());
}

class StringImageTest : public test::WorldTest {};

TEST_F(StringImageTest, TextDrawnIntoAnImage) {
  platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
  // Only the size of the rectangle shapes the image: the origin 5, 5 neither enlarges it nor
  // leaves a bare edge, as pixel 0, 0 has the background colour.
  auto image = StringExtension::imageWithString("AB", Color::whiteColor(), Color::blueColor(), {5, 5, 40, 20});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (platform::Size{40, 20}));
  EXPECT_FLOAT_EQ(image->scale(), 1);
  EXPECT_EQ(image->pixelColor(0, 0), Color::blueColor().toRGB());
  EXPECT_EQ(StringExtension::imageWithString("AB", Color::whiteColor(), Color::blueColor(), {0, 0, 0, 20}), nullptr);
}

// The icons drawn from a glyph (white on clear, used as templates) must have the glyph in them.
TEST_F(StringImageTest, AGlyphIconHasTheGlyphInIt) {
  installFoundationUi(world());
  for (const char* glyph : {"\u25CF", "\u2713", "U"}) {
    SCOPED_TRACE(glyph);
    auto image = StringExtension::imageWithString(glyph, Color::whiteColor(), Color::clearColor(), {0, 0, 20, 20});
    ASSERT_NE(image, nullptr);
    // The background is clear, so a pixel with alpha above 0.5 can only come from the glyph. A
    // blank image would count 0 of the 400 pixels.
    int opaque = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) opaque += image->pixelColor(x, y).alpha() > 0.5f ? 1 : 0;
    }
    EXPECT_GT(opaque, 4);
  }
}

// Writes the pairs as one JSON object of strings. A std::map supplies them in key order, which
// makes the two-member result predictable.
TEST(DictionaryExtensionTest, UrlString) {
  EXPECT_EQ(DictionaryExtension::urlString(std::map<std::string, std::string>{{"query", "abc"}}), "{\"query\":\"abc\"}");
  EXPECT_EQ(DictionaryExtension::urlString(std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}),
            "{\"a\":\"1\",\"b\":\"2\"}");
  EXPECT_EQ(DictionaryExtension::urlString(std::map<std::string, std::string>{}), "{}");
  // Only what would end the string is escaped: a typed value cannot add a member.
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Unescaped, the typed quote would close the value and "admin" would become a second member.
  EXPECT_EQ(DictionaryExtension::urlString(Pairs{{"q", "a\",\"admin\":\"1"}}), R"({"q":"a\",\"admin\":\"1"})");
  EXPECT_EQ(DictionaryExtension::urlString(Pairs{{"q", "back\\slash\nline"}}), R"({"q":"back\\slash\u000aline"})");
  EXPECT_EQ(DictionaryExtension::urlString(Pairs{{"q", "caf\u00e9 / ok?"}}), "{\"q\":\"caf\u00e9 / ok?\"}");
  // A round trip with a quote, a backslash and a tab: parsing must give back one member holding
  // exactly the typed text.
  const std::string typed = "a\",\"admin\":\"1\\\t";
  const Value parsed = Value::parse(DictionaryExtension::urlString(Pairs{{"q", typed}}), nullptr, false);
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed.value("q", ""), typed);
}

TEST(LayoutConstantsTest, Values) {
  EXPECT_FLOAT_EQ(LayoutConstants::sideMargin, 27);
  EXPECT_FLOAT_EQ(LayoutConstants::standardCellHeight, 45);
  EXPECT_FLOAT_EQ(LayoutConstants::cornerRadius, 3);
  // The width 375 has a value of its own, so both neighbours are tested: 28 below it, 31 at it and
  // 34 above it.
  EXPECT_DOUBLE_EQ(layout_metrics::featureMetaTopMargin(374), 28);
  EXPECT_DOUBLE_EQ(layout_metrics::featureMetaTopMargin(375), 31);
  EXPECT_DOUBLE_EQ(layout_metrics::featureMetaTopMargin(376), 34);
}

}  // namespace
}  // namespace melvo
