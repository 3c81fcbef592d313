#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/html_entities.h"

namespace melvo {
namespace {

TEST(CharacterMaps, ShapeAndSpecialRows) {
  const auto& sequences = Characters::sequenceMap();
  const auto& characters = Characters::characterMap();
  EXPECT_EQ(sequences.size(), 88u);
  EXPECT_EQ(characters.size(), 88u);
  std::set<std::string> codes;
  for (const auto& [name, code] : sequences) {
    codes.insert(std::to_string(code));
    EXPECT_EQ(name.front(), '&');
    EXPECT_EQ(name.back(), ';');
  }
  std::set<std::string> keys;
  for (const auto& [key, text] : characters) keys.insert(key);
  EXPECT_EQ(codes, keys);  // every named code has a replacement and nothing else does

  EXPECT_EQ(sequences.at("&apos;"), 39);
  EXPECT_EQ(sequences.at("&euro;"), 8364);
  EXPECT_EQ(sequences.at("&yuml;"), 255);
  EXPECT_EQ(sequences.count("&Amp;"), 0u);
  EXPECT_EQ(characters.at("160"), " ");
  EXPECT_EQ(characters.at("8249"), "'");
  EXPECT_EQ(characters.at("8221"), "\"");
  EXPECT_EQ(characters.at("710"), "\xE2\x9A\xAC");        // U+26AC
  EXPECT_EQ(characters.at("9829"), "\xE2\x99\xA5\xEF\xB8\x8E");  // heart + U+FE0E
  EXPECT_EQ(characters.at("233"), "\xC3\xA9");
  EXPECT_EQ(Characters::middot(), "\xC2\xB7");
  EXPECT_EQ(Characters::tripleMiddot(), "\xC2\xB7\xC2\xB7\xC2\xB7");
}

TEST(ConvertHTMLEntities, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"Tom &amp;amp; Jerry", "Tom & Jerry"},
      {"&amp;lt;b&amp;gt;", "<b>"},  // row 2 uncovers what the later rows decode
      {"Rock &Amp; Roll", "Rock & Roll"},
      {"&#38;&#038;", "&&"},
      {"a&nbsp;b#160;c", "a b c"},
      {"it&#39;s it&#039;s it#039;s", "it's it's it's"},
      {"1&ndash;2", "1-2"},
      {"&quot;x&Quot; &lsquo;y&rsquo;", "\"x\" 'y'"},
      {"&copy; 2024", "\xC2\xA9 2024"},
      {"no references", "no references"},
      {"&hellip; &#x27; &foo;", "&hellip; &#x27; &foo;"},  // not on the fixed list
      {"&AMP;", "&AMP;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Util::convertHTMLEntities(Value(c.in)), c.out);
    EXPECT_EQ(Util::convertHTMLEntities(c.in), c.out);
  }
  EXPECT_EQ(Util::convertHTMLEntities(Value(5)), "");
  EXPECT_EQ(Util::convertHTMLEntities(Value("")), "");
  EXPECT_EQ(Util::convertHTMLEntities(Value(nullptr)), "");
  EXPECT_EQ(Util::convertHTMLEntities(static_cast<const Value*>(nullptr)), "");
}

// The fixed list applied as plain ordered passes over the whole text, each replacing every
// occurrence left to right. The decoder skips the passes that cannot match; on texts built of
// pieces of the patterns (where one replacement uncovers another) it must answer the same.
std::string orderedPasses(std::string text) {
  static const std::vector<std::pair<std::string_view, std::string_view>> kRows = {
      {"&amp;amp;", "&"}, {"&amp;", "&"},     {"&Amp;", "&"},     {"&#38;", "&"},   {"&#038;", "&"},
      {"&nbsp;", " "},    {"#160;", " "},     {"&#39;", "'"},     {"&#039;", "'"},  {"#039;", "'"},
      {"&ndash;", "-"},   {"&quot;", "\""},   {"&lsquo;", "'"},   {"&rsquo;", "'"}, {"&Quot;", "\""},
      {"&gt;", ">"},      {"&lt;", "<"},      {"&copy;", "\xC2\xA9"},
  };
  for (const auto& [find, replace] : kRows) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t pos = text.find(find); pos != std::string::npos; pos = text.find(find, from)) {
      out.append(text, from, pos - from).append(replace);
      from = pos + find.size();
    }
    text = out.append(text, from, std::string::npos);
  }
  return text;
}

TEST(ConvertHTMLEntities, AgreesWithOrderedPassesOnPiecesOfThePatterns) {
  const std::vector<std::string_view> pieces = {"&", "#", ";", "amp;", "&amp;", "Amp;", "#38;", "038;", "#039;",
                                                "39;", "160;", "nbsp;", "ndash;", "quot;", "Quot;", "lsquo;",
                                                "rsquo;", "gt;", "lt;", "copy;", "a", " ", "&#", "x"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text += pieces[piece(rng)];
    ASSERT_EQ(Util::convertHTMLEntities(text), orderedPasses(text)) << text;
  }
}

TEST(CleanString, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"it&#039;s it&#39;s", "it's it's"},
      {"&#x27;&#X27;", "''"},                 // hexadecimal, either x
      {"wait&hellip;", "wait..."},
      {"a&nbsp;b", "a b"},
      {"&tilde;", "~"},
      {"&ldquo;Hi&rdquo;", "\"Hi\""},
      {"caf&eacute;", "caf\xC3\xA9"},
      {"&#233;&#0233;", "\xC3\xA9\xC3\xA9"},   // leading zeros
      {"&#x00e9;", "\xC3\xA9"},
      {"&spades;", "\xE2\x99\xA0\xEF\xB8\x8E"},
      {"x&foo;y", "xy"},                        // unknown named reference of 5: removed
      {"x&a;y", "x&a;y"},                       // 3 characters: untouched
      {"x&abcdefghij;y", "x&abcdefghij;y"},     // 12 characters: untouched
      {"x&abcdefgh;y", "xy"},                   // exactly 10: removed
      {"Rock & Roll", "Rock & Roll"},           // no semicolon
      {"A & B;", "A "},                         // "& B;" reads as an unknown reference
      {"&Amp;", ""},                            // names are case-sensitive
      {"&#65;", ""},                            // a code outside the maps
      {"&#;", "&#;"},                           // 3 characters
      {"&#x;", ""},                             // no digits
      {"&#12z;", ""},                           // reading stops at z: 12 is not in the map
      {"&#39z;", "'"},                          // reading stops at z: 39 is
      {"&#9999999;", ""},                       // out-of-range code point
      {"&#xFFFFFF;", ""},
      {"&#xD800;", ""},                         // surrogate: not a character
      {"&amp;lt;", "&lt;"},                     // decoded once, not twice
      {"&&amp;", "&&"},                         // a ";" pairs with the nearest "&"
      {"a;&amp;", "a;&"},
      {"  \t&amp;x\t ", "&x"},                  // trimmed first
      {"\n&amp;\n", "\n&\n"},                   // line breaks are not trimmed
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      // 8 characters in 14 bytes: the length is counted in characters.
      {"&\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Util_n::cleanString(Value(c.in)), c.out);
  }
  EXPECT_EQ(Util_n::cleanString(Value("   ")), "");
  EXPECT_EQ(Util_n::cleanString(Value(3)), "");
  EXPECT_EQ(Util_n::cleanString(Value::array({"&amp;"})), "");
  EXPECT_EQ(Util_n::cleanString(static_cast<const Value*>(nullptr)), "");
}

TEST(CleanString, LargeTextsWithManyAmpersandsComplete) {
  // 1 MiB of references and of bare "&" with one ";" at the very end.
  std::string refs, expected;
  for (int i = 0; i < (1 << 20) / 5; ++i) {
    refs += "&amp;";
    expected += "&";
  }
  EXPECT_EQ(Util_n::cleanString(refs), expected);
  const std::string bare = std::string(1 << 20, '&') + "xy;";
  EXPECT_EQ(Util_n::cleanString(bare), std::string((1 << 20) - 1, '&'));  // "&xy;" is unknown: removed
  const std::string far = "&" + std::string(1 << 20, 'x') + ";";
  EXPECT_EQ(Util_n::cleanString(far), far);
}

}  // namespace
}  // namespace melvo
