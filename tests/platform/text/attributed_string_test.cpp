/*
 * Checks how AttributedString keeps its attributes while text and ranges are edited. Ranges are a
 * location and a length in UTF-16 units. The text is divided into runs of equal attributes: a
 * change inside a run splits it, and neighbours that become equal are merged again. Most tests
 * make an edit and compare the resulting runs, reduced to number pairs by spans(), with the
 * expected ones.
 */
#include "platform/text/attributed_string.h"

#include <gtest/gtest.h>

namespace melvo::platform {
namespace {

TextAttributes colour(uint32_t rgb) {
  TextAttributes a;
  a.foregroundColor = Color::fromInt(rgb);
  return a;
}

// Sets the kern and nothing else, so the tests can tell adding, which leaves a colour in place,
// from setting, which drops it.
TextAttributes kern(float k) {
  TextAttributes a;
  a.kern = k;
  return a;
}

// Runs as (location, length) pairs, for compact expectations.
std::vector<std::pair<size_t, size_t>> spans(const AttributedString& s) {
  std::vector<std::pair<size_t, size_t>> out;
  for (const auto& r : s.runs()) out.emplace_back(r.range.location, r.range.length);
  return out;
}

using Spans = std::vector<std::pair<size_t, size_t>>;

TEST(AttributedStringTest, SetOverOverlappingRangesSplitsRuns) {
  AttributedString s("abcdefghij");  // 10 units, one run without attributes
  EXPECT_EQ(spans(s), (Spans{{0, 10}}));
  ASSERT_TRUE(s.setAttributes(colour(0xFF0000), {2, 4}));  // c..f red
  EXPECT_EQ(spans(s), (Spans{{0, 2}, {2, 4}, {6, 4}}));
  ASSERT_TRUE(s.setAttributes(colour(0x00FF00), {4, 4}));  // e..h green, overlapping the red
  // Green covers units 4 to 7 and takes 4 and 5 from the red run, which shrinks from {2, 4} to {2,
  // 2}.
  EXPECT_EQ(spans(s), (Spans{{0, 2}, {2, 2}, {4, 4}, {8, 2}}));
  EXPECT_EQ(s.attributesAt(3).foregroundColor, Color::fromInt(0xFF0000));
  EXPECT_EQ(s.attributesAt(7).foregroundColor, Color::fromInt(0x00FF00));
  EXPECT_FALSE(s.attributesAt(9).foregroundColor.has_value());

  // set replaces wholesale; add merges.
  ASSERT_TRUE(s.addAttributes(kern(1.5f), {3, 3}));
  // The kern covers units 3 to 5 and cuts both the red and the green run. Units 3 and 4 now share
  // the kern but differ in colour, so they stay separate runs.
  EXPECT_EQ(spans(s), (Spans{{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 2}}));
  EXPECT_EQ(s.attributesAt(3).foregroundColor, Color::fromInt(0xFF0000)) << "add kept the colour";
  EXPECT_EQ(s.attributesAt(5).kern, 1.5f);
  ASSERT_TRUE(s.setAttributes(kern(1.5f), {3, 1}));
  EXPECT_FALSE(s.attributesAt(3).foregroundColor.has_value()) << "set dropped the colour";

  // Setting equal attributes again merges neighbours back into one run.
  ASSERT_TRUE(s.setAttributes({}, {0, 10}));
  EXPECT_EQ(spans(s), (Spans{{0, 10}}));
}

TEST(AttributedStringTest, EffectiveRangeAndRemoval) {
  AttributedString s("hello world", colour(0x111111));
  s.addAttributes(kern(2), {6, 5});
  TextRange eff;
  auto a = s.attributesAt(8, &eff);
  EXPECT_EQ(eff, (TextRange{6, 5}));
  EXPECT_EQ(a.kern, 2.0f);
  // The range also covers "hello ", which never had a kern; that is no failure. With the kern gone
  // both parts have equal attributes and become one run.
  ASSERT_TRUE(s.removeAttribute(TextAttributeKey::Kern, {0, 11}));
  EXPECT_EQ(spans(s), (Spans{{0, 11}}));
  // eff still holds {6, 5} from the call above, so this also shows that a position past the end
  // resets it.
  s.attributesAt(11, &eff);
  EXPECT_FALSE(eff.found()) << "past the end";
}

// The string literals are split before B and C because these letters are hex digits and would
// otherwise be read as part of the \x escape before them.
TEST(AttributedStringTest, RangesCountUTF16Units) {
  // "A" + face-with-tears (U+1F602, two units) + "B" + e-acute (one unit) + "C".
  AttributedString s("A\xF0\x9F\x98\x82" "B\xC3\xA9" "C");
  // A is unit 0, the emoji 1 and 2, B 3, the e-acute 4 and C 5. In UTF-8 the same text takes 9
  // bytes, so a byte count would show here.
  EXPECT_EQ(s.length(), 6u);
  EXPECT_EQ(AttributedString::utf16Length("\xF0\x9F\x98\x82"), 2u);
  EXPECT_EQ(s.find("B"), (TextRange{3, 1}));
  EXPECT_EQ(s.find("\xF0\x9F\x98\x82"), (TextRange{1, 2}));
  ASSERT_TRUE(s.setAttributes(colour(0xABCDEF), {1, 2}));  // exactly the emoji
  EXPECT_EQ(spans(s), (Spans{{0, 1}, {1, 2}, {3, 3}}));
  EXPECT_EQ(s.substring({1, 2}).string(), "\xF0\x9F\x98\x82");
  EXPECT_EQ(s.substring({1, 2}).runs().front().attributes.foregroundColor, Color::fromInt(0xABCDEF));
  EXPECT_EQ(s.string(), "A\xF0\x9F\x98\x82" "B\xC3\xA9" "C") << "round trip to UTF-8";
  // A range that cuts the surrogate pair is allowed (as the platform does); the half reads as U+FFFD.
  EXPECT_EQ(s.substring({0, 2}).string(), "A\xEF\xBF\xBD");
}

TEST(AttributedStringTest, BadRangesChangeNothing) {
  AttributedString s("abc", colour(0x010203));
  // The text has 3 units: {4, 0} starts past the end, while {2, 5} and {0, 4} start inside and run
  // over it. The last two use kNotFound, once as location and once as length.
  const TextRange bad[] = {{4, 0}, {2, 5}, {0, 4}, {TextRange::kNotFound, 1}, {1, TextRange::kNotFound}};
  for (auto r : bad) {
    EXPECT_FALSE(s.setAttributes({}, r));
    EXPECT_FALSE(s.addAttributes(kern(1), r));
    EXPECT_FALSE(s.removeAttribute(TextAttributeKey::ForegroundColor, r));
    EXPECT_FALSE(s.replaceCharacters(r, "x"));
    // substring() has no success flag to return, so a bad range shows as an empty string.
    EXPECT_TRUE(s.substring(r).empty());
  }
  EXPECT_EQ(s.string(), "abc");
  EXPECT_EQ(spans(s), (Spans{{0, 3}}));
  EXPECT_TRUE(s.setAttributes({}, {3, 0})) << "an empty range at the end is fine";
}

TEST(AttributedStringTest, FindFirstAndLast) {
  AttributedString s("la la \xF0\x9F\x8E\xB5 la");
  EXPECT_EQ(s.find("la"), (TextRange{0, 2}));
  // Counted in UTF-16 units, the emoji takes 6 and 7 and the last "la" starts at 9; in UTF-8 bytes
  // it would start at 11.
  EXPECT_EQ(s.findLast("la"), (TextRange{9, 2}));
  EXPECT_FALSE(s.find("lo").found());
  // An empty search text is never found, rather than matching at the start or the end.
  EXPECT_FALSE(s.find("").found());
  EXPECT_FALSE(s.findLast("").found());
}

TEST(AttributedStringTest, AppendAndReplace) {
  AttributedString s("Title", colour(0xFFFFFF));
  s.append("\n", colour(0xFFFFFF));
  s.append(AttributedString("meta", colour(0x999999)));
  EXPECT_EQ(s.string(), "Title\nmeta");
  // The line end has the same colour as "Title" and joins its run, giving 6 units; "meta" differs
  // and starts its own.
  EXPECT_EQ(spans(s), (Spans{{0, 6}, {6, 4}}));
  // The replacement takes the attributes of the first replaced character.
  ASSERT_TRUE(s.replaceCharacters({6, 4}, "details"));
  EXPECT_EQ(s.string(), "Title\ndetails");
  EXPECT_EQ(spans(s), (Spans{{0, 6}, {6, 7}}));
  EXPECT_EQ(s.attributesAt(7).foregroundColor, Color::fromInt(0x999999));
  // An insertion takes the attributes of the character before.
  ASSERT_TRUE(s.replaceCharacters({5, 0}, "!"));
  EXPECT_EQ(s.string(), "Title!\ndetails");
  EXPECT_EQ(s.attributesAt(5).foregroundColor, Color::fromInt(0xFFFFFF));
  ASSERT_TRUE(s.replaceCharacters({0, s.length()}, ""));
  EXPECT_TRUE(s.empty());
  // An empty string has no runs at all, not one run of length 0, so runs().front() must not be
  // used on it.
  EXPECT_TRUE(s.runs().empty());
}

TEST(AttributedStringTest, AttachmentsAndParagraphStyles) {
  TextAttachment att{Image::filled(2, 2, Color::redColor()), Rect{0, -2, 10, 10}};
  AttributedString s = AttributedString::withAttachment(att);
  s.append(" Explicit");
  // The attachment takes up one character, and " Explicit" adds 9.
  EXPECT_EQ(s.length(), 10u);
  ASSERT_TRUE(s.attributesAt(0).attachment.has_value());
  EXPECT_EQ(s.attributesAt(0).attachment->bounds, Rect(0, -2, 10, 10));
  // Text appended without attributes does not take over the attachment of the character before it.
  EXPECT_FALSE(s.attributesAt(1).attachment.has_value());

  // Equal paragraph styles in different objects compare equal, so runs merge.
  auto st1 = std::make_shared<ParagraphStyle>();
  st1->alignment = TextAlignment::Center;
  st1->paragraphSpacingBefore = 2;
  auto st2 = std::make_shared<ParagraphStyle>(*st1);
  TextAttributes a1, a2;
  a1.paragraphStyle = st1;
  a2.paragraphStyle = st2;
  AttributedString p("ab", a1);
  p.append("cd", a2);
  // st2 is a copy in its own object, so comparing the pointers would leave two runs here; the
  // merge depends on comparing what the styles contain.
  EXPECT_EQ(p.runs().size(), 1u);
}

}  // namespace
}  // namespace melvo::platform
