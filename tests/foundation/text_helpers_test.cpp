/*
 * Checks the text helpers for counts, trimming and initials. Counts are compared with fixed
 * strings and with the platform's en_US formatter, so grouping is tested over many magnitudes and
 * must not follow the device locale. Trimming is tried through each overload with the same inputs,
 * because text may arrive as a loose value, a string or a null pointer. Initials are taken from
 * the title that the registered content model reports, so those tests install a small model of
 * their own.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/content_port.h"
#include "platform/text/locale.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// ---------------------------------------------------------------------------------------
// Counts

TEST(TextCounts, AddCommas) {
  // Both namespaces offer the function and must agree. The sign is not part of the grouping: -1000
  // is "-1,000".
  struct Case {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},       {7, "7"},           {999, "999"},           {1000, "1,000"},
      {-1000, "-1,000"}, {1234567, "1,234,567"}, {std::numeric_limits<std::int32_t>::max(), "2,147,483,647"},
      {std::numeric_limits<std::int32_t>::min(), "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::addCommas(c.value), c.text) << c.value;
    EXPECT_EQ(Util_n::addCommas(c.value), c.text) << c.value;
  }
}

// The counts are the American formatter's text, for every size of number and sign.
TEST(TextCounts, WrittenAsTheAmericanNumberFormatterWritesThem) {
  // The smallest value has no positive counterpart in 64 bits, so code that negates before
  // formatting would overflow on it; its neighbour can still be negated.
  std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::min() + 1};
  // Steps of 7 cover plain and grouped numbers of both signs and run past 10000, where condensing
  // starts.
  for (std::int64_t v = -1100; v <= 12000; v += 7) values.push_back(v);
  for (std::int64_t p = 1;; p *= 10) {
    // These sit where the digit count changes, for example 999, 1000, 1001, -1000 and -999.
    for (std::int64_t v : {p - 1, p, p + 1, -p, -p + 1}) values.push_back(v);
    // Tested before the loop multiplies again: p stops at 10^18, since 10^19 would overflow a
    // signed 64-bit integer.
    if (p > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
  for (std::int64_t v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(Util::addCommas(v), platform::formatDecimal(v, "en_US"));
    // pluralize takes an unsigned count, so a negative value would turn into a huge one.
    if (v >= 0) {
      const auto u = static_cast<std::uint64_t>(v);
      EXPECT_EQ(Util::pluralize("Fan", u), platform::formatDecimal(u, "en_US") + (u == 1 ? " Fan" : " Fans"));
    }
    // Below 10000 in size, condenseNumber writes the number in full; larger ones get a suffix and
    // no longer match the formatter.
    if (v > -10000 && v < 10000) {
      EXPECT_EQ(Util_n::condenseNumber(v), platform::formatDecimal(v, "en_US"));
    }
  }
  // The loop works with signed values and cannot reach the upper half of the unsigned range, so
  // its top is checked here.
  EXPECT_EQ(Util::pluralize("Fan", std::numeric_limits<std::uint64_t>::max()),
            platform::formatDecimal(std::numeric_limits<std::uint64_t>::max(), "en_US") + " Fans");
}

TEST(TextCounts, AddCommasIgnoresTheDeviceLocale) {
  // German groups with dots, so a helper that followed the current locale would give "1.234.567".
  platform::setCurrentLocale("de_DE");
  EXPECT_EQ(Util::addCommas(1234567), "1,234,567");
  EXPECT_EQ(Util_n::condenseNumber(9999), "9,999");
  // Put back so that later tests start from the default locale.
  platform::setCurrentLocale(platform::kDefaultLocale);
}

// Only a count of exactly 1 stays singular; 0 takes the plural. The "s" is appended without
// looking at the word, so an empty word gives "3 s".
TEST(TextCounts, Pluralize) {
  struct Case {
    const char* word;
    std::uint64_t count;
    const char* text;
  } cases[] = {
      {"song", 1, "1 song"},
      {"song", 0, "0 songs"},
      {"song", 2, "2 songs"},
      {"song", 1200, "1,200 songs"},
      {"Song", 1000000, "1,000,000 Songs"},
      // Counts beyond 32 bits are written whole, not wrapped.
      {"play", 4294967297ull, "4,294,967,297 plays"},
      {"", 3, "3 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::pluralize(c.word, c.count), c.text) << c.count;
    EXPECT_EQ(Util_n::pluralize(c.word, c.count), c.text) << c.count;
  }
}

// From 10000 on, the number is scaled and rounded to one decimal, with a trailing ".0" dropped:
// 12345 / 1000 = 12.345 reads 12.3K. 999949 still rounds to 999.9K, but 999999 rounds to 1000K and
// moves up to 1M. Millions do not move up in the same way, and from 10^12 in size the result is
// empty.
TEST(TextCounts, CondenseNumber) {
  struct Case {
    std::int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {9999, "9,999"},
      {-9999, "-9,999"},
      {10000, "10K"},
      {12345, "12.3K"},
      {-25000, "-25K"},
      {100000, "100K"},
      {999949, "999.9K"},
      {999999, "1M"},   // rounds to 1000K, which reads 1M
      {-999999, "-1M"},
      {1000000, "1M"},
      {1500000, "1.5M"},
      {999999999, "1000M"},  // just under a billion keeps its 1000M
      {1000000000, "1B"},
      {1234567890, "1.2B"},
      {999999999999, "1000B"},
      {1000000000000, ""},  // no suffix beyond billions
      {std::numeric_limits<std::int64_t>::max(), ""},
      {std::numeric_limits<std::int64_t>::min(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Util_n::condenseNumber(c.n), c.text) << c.n;
}

// ---------------------------------------------------------------------------------------
// Trimming

TEST(TextTrim, UtilRemovesLineBreaksThenBlanks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  padded\t", "padded"},
      {"\n\n  both \t\n", "both"},
      {" \nshielded\n ", "\nshielded\n"},  // a blank at the edge keeps the break behind it
      {"inner \n space", "inner \n space"},
      {"\u00A0no-break\u00A0", "no-break"},
      {"\u2028separator\u2029", "separator"},
      {" \t \n ", "\n"},
      {"\n\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::trimWhitespace(Value(c.in)), c.out) << c.in;
    EXPECT_EQ(Util::trimWhitespace(std::string(c.in)), c.out) << c.in;
  }
}

// Without the flag only the blank pass runs. With it, breaks go first, but only those at the very
// edge, so " \n line \n " gives the same text either way.
TEST(TextTrim, UtilNChoosesWhetherLineBreaksGo) {
  struct Case {
    const char* in;
    bool andLineBreaks;
    const char* out;
  } cases[] = {
      {"\n line \n", false, "\n line \n"},
      {"\n line \n", true, "line"},
      {" \n line \n ", false, "\n line \n"},
      {" \n line \n ", true, "\n line \n"},
      {"\t tabbed \t", false, "tabbed"},
      {"\r\n", true, ""},
      {"   ", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util_n::trimWhitespace(Value(c.in), c.andLineBreaks), c.out) << c.in << c.andLineBreaks;
    EXPECT_EQ(Util_n::trimWhitespace(c.in, c.andLineBreaks), c.out) << c.in << c.andLineBreaks;
  }
  EXPECT_EQ(Util_n::trimWhitespace(Value("\n x \n")), "\n x \n");  // the short form keeps breaks
}

// Nothing is converted to text: a number, a boolean or a container gives "" even if it holds a
// string that could be trimmed.
TEST(TextTrim, AnythingButANonEmptyStringGivesEmpty) {
  const Value others[] = {Value(), Value(""), Value(5), Value(true), Value::array({" a "}),
                          Value::object({{"a", " b "}})};
  for (const Value& v : others) {
    EXPECT_EQ(Util::trimWhitespace(v), "") << v.dump();
    EXPECT_EQ(Util_n::trimWhitespace(v, true), "") << v.dump();
    EXPECT_EQ(Util_n::trimWhitespace(v, false), "") << v.dump();
  }
  const Value* nothing = nullptr;
  EXPECT_EQ(Util::trimWhitespace(nothing), "");
  EXPECT_EQ(Util_n::trimWhitespace(nothing), "");
  // The cast selects the C string overload, which must test the pointer before building a string
  // from it.
  EXPECT_EQ(Util::trimWhitespace(static_cast<const char*>(nullptr)), "");
}

// ---------------------------------------------------------------------------------------
// Initials

// A content model that knows only titles.
class TitleOnlyContent : public ContentPort {
 public:
  // A title that is not a string counts as none, so 42 gives "". The key is tested before the
  // lookup because a const item cannot have a missing one inserted.
  std::string titleFor(const Value& item) override {
    const Value* title = item.is_object() && item.contains("title") ? &item["title"] : nullptr;
    return title != nullptr && title->is_string() ? title->get<std::string>() : std::string();
  }
  // The remaining answers are empty, zero or false, so any text this model supplies comes from
  // titleFor.
  std::string getIdForChannel(const Value&) override { return {}; }
  int channelType(const Value&) override { return 0; }
  bool isChannelFeatured(const Value&) override { return false; }
  std::string getUserFirstnameFromMediaObject(const Value&) override { return {}; }
  std::string getUserLastnameFromMediaObject(const Value&) override { return {}; }
  std::string getUsernameFromMediaObject(const Value&) override { return {}; }
  std::string getMediaTypeDisplayString(int) override { return {}; }
  int getMediaTypeFromTypeStr(std::string_view) override { return 0; }
  std::string getMediaTypeString(int) override { return {}; }
  int mediaType(const Value&) override { return 0; }
  bool hasVideo(const Value&) override { return false; }
  std::string headerTitleFor(const Value&) override { return {}; }
  std::string idFor(const Value&) override { return {}; }
  int getPlaylistType(const Value&) override { return 0; }
  Value getDetailsForShow(const Value&) override { return Value::object(); }
  std::string getIdForSong(const Value&) override { return {}; }
  std::string getImageStringForSong(const Value&) override { return {}; }
  std::string getSongType(const Value&) override { return {}; }
  bool isSongAvailableForPlay(const Value&) override { return false; }
  bool localPathExistsForSong(const Value&) override { return false; }
  void checkIfShortieUpdated(std::uint64_t) override {}
  void checkIfVideoMappingUpdated(std::uint64_t) override {}
};

// Registers the title-only model before each test, since getInitials finds titles through the
// world's content port.
class InitialsTest : public test::WorldTest {
 protected:
  void SetUp() override { world().setService<ContentPort>(std::make_shared<TitleOnlyContent>()); }
  static Value titled(const char* title) { return Value::object({{"title", title}, {"type", "playlist"}}); }
};

TEST_F(InitialsTest, FirstLettersOfAtMostThreeWords) {
  // Words without an ASCII letter add nothing and do not use up one of the three places: "Top 50
  // Hindi Songs" skips 50 and still reaches Songs. Within a word, the first ASCII letter counts,
  // so "90s" gives S and "Über" gives B. A tab does not split words, which leaves a single T for
  // "tab\tseparated".
  struct Case {
    const char* title;
    const char* initials;
  } cases[] = {
      {"Top 50 Hindi Songs", "THS"},
      {"a b c d", "ABC"},
      {"melvo", "M"},
      {"  spaced   out  ", "SO"},
      {"Rock'n'Roll Hits", "RH"},      // dropped characters do not split words
      {"90s Hits", "SH"},              // nor do digits start one
      {"Über Café Mix", "BCM"},        // only ASCII letters count
      {"123", ""},
      {"!!! ???", ""},
      {"tab\tseparated", "T"},         // only the blank separates
  };
  for (const Case& c : cases) EXPECT_EQ(Characters::getInitials(titled(c.title)), c.initials) << c.title;
}

// The array case holds a valid titled item, showing that the helper does not look inside a list
// for one.
TEST_F(InitialsTest, NeedsADictionaryWithATitle) {
  EXPECT_EQ(Characters::getInitials(static_cast<const Value*>(nullptr)), "");
  EXPECT_EQ(Characters::getInitials(Value::object()), "");
  EXPECT_EQ(Characters::getInitials(Value::array({titled("Top Songs")})), "");
  EXPECT_EQ(Characters::getInitials(Value("Top Songs")), "");
  EXPECT_EQ(Characters::getInitials(Value::object({{"title", 42}})), "");
  EXPECT_EQ(Characters::getInitials(titled("")), "");
}

// A plain test with its own world, because the fixture would register a port. The dictionary does
// have a title, so the empty result shows that it is read through the port and not directly.
TEST(Initials, WithoutAContentModelThereIsNoTitle) {
  test::TestWorld tw;
  EXPECT_EQ(Characters::getInitials(Value::object({{"title", "Top Songs"}})), "");
}

}  // namespace
}  // namespace melvo
