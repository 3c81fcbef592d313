// The reading rules every content accessor shares: flags, integers, and which kinds count.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "content/record_reading.h"

namespace melvo {
namespace {

// Runs one table through the three flag readers, which differ in the kinds they accept. In these
// cases flag and flagOfTextOrNumber agree throughout; flagOfText differs by answering false for
// numbers and booleans.
TEST(ReadingRules, FlagsReadNumbersAndTextsThePlatformWay) {
  struct Case {
    Value v;
    bool any;         // flag
    bool text;        // flagOfText
    bool textOrNumber;
  };
  // A text is true when, after blanks, a sign and zeros, the next character is y, t (in either
  // case) or a digit from 1 to 9. So " +007" is true because of its 7, while "000" runs out of
  // characters and "on" starts with the wrong letter. A number is true when it is not zero, even
  // 0.5, which would truncate to 0.
  const std::vector<Case> cases = {
      {"true", true, true, true},      {"yes", true, true, true},       {"Yes", true, true, true},
      {"T", true, true, true},         {"1", true, true, true},         {"7abc", true, true, true},
      {" +007", true, true, true},     {"\t\n y", true, true, true},    {"-1", true, true, true},
      {"false", false, false, false},  {"no", false, false, false},     {"0", false, false, false},
      {"000", false, false, false},    {"", false, false, false},       {" ", false, false, false},
      {"+", false, false, false},      {"on", false, false, false},     {"x1", false, false, false},
      {1, true, false, true},          {-3, true, false, true},         {0, false, false, false},
      {0.5, true, false, true},        {0.0, false, false, false},      {true, true, false, true},
      {false, false, false, false},    {nullptr, false, false, false},  {Value::array({1}), false, false, false},
      {Value{{"a", 1}}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.dump());
    EXPECT_EQ(Read::flag(&c.v), c.any);
    EXPECT_EQ(Read::flagOfText(&c.v), c.text);
    EXPECT_EQ(Read::flagOfTextOrNumber(&c.v), c.textOrNumber);
  }
  // This is a null pointer, the answer for an absent member, unlike the JSON null in the table;
  // both read as false.
  EXPECT_FALSE(Read::flag(nullptr));
}

// Checks the integer readers in the same three columns, then the helpers that keep results within
// range.
TEST(ReadingRules, IntegersReadLeadingDigitsAndTruncateNumbers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Value v;
    std::int64_t any;
    std::int64_t text;
    std::int64_t textOrNumber;
  };
  // Texts are read up to the first character that does not fit, so "12.9" gives 12, and numbers
  // are cut towards zero, so -7.9 gives -7 and not -8. Values out of range stop at the nearest
  // limit instead of wrapping. integerOfText answers 0 for anything that is not a text.
  const std::vector<Case> cases = {
      {"12abc", 12, 12, 12},
      {"abc", 0, 0, 0},
      {"  -3", -3, -3, -3},
      {"+42", 42, 42, 42},
      {"12.9", 12, 12, 12},
      {"", 0, 0, 0},
      {"99999999999999999999", kMax, kMax, kMax},
      {"-99999999999999999999", kMin, kMin, kMin},
      {7, 7, 0, 7},
      {-7.9, -7, 0, -7},
      {1e30, kMax, 0, kMax},
      {true, 1, 0, 1},
      {nullptr, 0, 0, 0},
      {Value::array({5}), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.dump());
    EXPECT_EQ(Read::integer(&c.v), c.any);
    EXPECT_EQ(Read::integerOfText(&c.v), c.text);
    EXPECT_EQ(Read::integerOfTextOrNumber(&c.v), c.textOrNumber);
  }
  // Five billion is past the 32-bit maximum of 2147483647, so a plain cast would lose the high
  // bits.
  EXPECT_EQ(Read::clamp32(5'000'000'000), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Read::clamp32(-5'000'000'000), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Read::nonNegative(-4), 0u);
  EXPECT_EQ(Read::addClamped(kMax, 1), kMax);
  EXPECT_EQ(Read::addClamped(kMax, kMax), kMax);
  EXPECT_EQ(Read::addClamped(kMin, -1), kMin);
  // The two limits add up to -1, which fits, so the sum must not be clamped merely because its
  // operands are extreme.
  EXPECT_EQ(Read::addClamped(kMax, kMin), -1);
  EXPECT_EQ(Read::addClamped(40, 2), 42);
}

TEST(ReadingRules, KindsAndMembers) {
  // One member for each kind, with empty variants beside the filled ones, because the typed
  // readers treat an empty text, dictionary or list as missing.
  const Value record = {{"t", "x"},        {"empty", ""},      {"n", 3},          {"b", false},
                        {"d", {{"a", 1}}}, {"e", Value::object()}, {"l", {1}},   {"z", Value::array()},
                        {"null", nullptr}};
  EXPECT_NE(Read::text(record, "t"), nullptr);
  EXPECT_EQ(Read::text(record, "empty"), nullptr);
  EXPECT_EQ(Read::text(record, "n"), nullptr);
  EXPECT_EQ(Read::text(record, "null"), nullptr);
  EXPECT_TRUE(Read::isNumber(Read::member(record, "b")));  // booleans are numbers in server data
  EXPECT_NE(Read::dict(record, "d"), nullptr);
  EXPECT_EQ(Read::dict(record, "e"), nullptr);  // an empty dictionary counts as missing
  EXPECT_NE(Read::list(record, "l"), nullptr);
  EXPECT_EQ(Read::list(record, "z"), nullptr);
  // Looking up a member in something that is not a record gives a null pointer, so callers need
  // not check the kind first.
  EXPECT_EQ(Read::member(Value("text"), "t"), nullptr);
  // Names are tried in the order given: "empty" holds an empty text and "n" a number, so both are
  // passed over and "t" answers.
  EXPECT_EQ(Read::firstText(record, {"empty", "n", "t"}), "x");
  EXPECT_EQ(Read::firstText(Value(4), {"t"}), "");

  // idText takes a pointer, so the values need names. Whole numbers become decimal text; a
  // fraction is no id and gives an empty text.
  const Value id = 123;
  const Value fractional = 1.5;
  EXPECT_EQ(Read::idText(&id), "123");
  EXPECT_EQ(Read::idText(&fractional), "");
  // The rest of each word is lowered as well, not just the first letter raised.
  EXPECT_EQ(Read::capitalized("hINDI music"), "Hindi Music");
  EXPECT_EQ(Read::replaceAll("a starring b starring", "starring", "actor"), "a actor b actor");
}

// Members are found in the order the record keeps them sorted: bytes as unsigned, a name
// before its extensions. Names that share prefixes (up to and past the first eight and sixteen
// bytes), differ only in case, in NUL bytes or in bytes above 0x7F are each found, and names
// near them are not.
TEST(ReadingRules, MembersAreFoundAmongNamesThatSortClosely) {
  using namespace std::string_literals;
  // The names must be distinct, since a repeated one would overwrite the earlier index. The s
  // suffix keeps the NUL bytes: without it "a\0" would end at the NUL and become "a".
  const std::vector<std::string> names = {"",          "a",     "A",      "aa",    "ab",    "b",    "type",
                                          "types",     "typ",   "Type",   "type_", "\x7F", "\x80", "\xC3\xA9",
                                          "\xC3\xA9t", "\xFF", "z\xFFz", "more_info", "more",
                                          "abcdefgh", "abcdefghi", "abcdefgi", "abcdefghijklmnop", "abcdefghijklmnoq",
                                          "abcdefghijklmnopq", "abcdefghijklmnopqr", "abcdefghijklmnopr",
                                          "primary_artists", "primary_artists_x", "a\0"s, "a\0\0"s, "a\0b"s,
                                          "abcdefgh\0"s, "abcdefghijklmnop\0"s, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  Value record = Value::object();
  // Each member holds its own index, so a look-up that lands on a neighbour shows up as a wrong
  // number.
  for (std::size_t i = 0; i < names.size(); ++i) record[names[i]] = static_cast<int>(i);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    const Value* found = Read::member(record, names[i]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, static_cast<int>(i));
  }
  // Near misses of stored names: one byte shorter or longer, another last byte, another case, an
  // extra NUL, or eight 0xFF bytes where nine are stored.
  const std::vector<std::string> absent = {"ty", "typez", "TYPE", "\xC3", "\xC3\xA9tt", "\xFE", "\xFF\xFF", "more_", "z",
                                           "abcdefg", "abcdefgj", "abcdefghijklmno", "abcdefghijklmnopp",
                                           "abcdefghijklmnopqrs", "primary_artist", "a\0\0\0"s, "abcdefgh\0\0"s,
                                           "abcdefghijklmnop\0\0"s, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const std::string& name : absent) EXPECT_EQ(Read::member(record, name), nullptr) << name;
}

// Random names over a few bytes that sort close together: a look-up finds exactly what the
// record's own find by the whole string finds.
TEST(ReadingRules, MemberLookUpAgreesWithTheRecordsOwnFind) {
  // 0x7F and 0x80 lie on either side of the point where a signed char turns negative, so comparing
  // bytes as signed would sort these names differently from the record.
  const char alphabet[] = {'\0', 'a', 'b', '\x7F', '\x80', '\xFF'};
  std::mt19937 rng(11);
  // Lengths from 0 to 20 cover the empty name and names shorter and longer than eight and sixteen
  // bytes.
  std::uniform_int_distribution<int> length(0, 20);
  std::uniform_int_distribution<int> letter(0, sizeof alphabet - 1);
  const auto randomName = [&] {
    std::string name(static_cast<std::size_t>(length(rng)), 'a');
    for (char& c : name) c = alphabet[letter(rng)];
    return name;
  };
  for (int round = 0; round < 200; ++round) {
    Value record = Value::object();
    // Short names often repeat, and then the later value replaces the earlier one, so a record may
    // hold fewer than 30 members.
    for (int i = 0; i < 30; ++i) record[randomName()] = i;
    // Must be a reference to the record's own map; in a copy the members would have other
    // addresses and the pointer comparisons below would fail.
    const auto& members = record.get_ref<const Value::object_t&>();
    for (int probe = 0; probe < 50; ++probe) {
      const std::string name = randomName();
      const auto it = members.find(name);
      const Value* expected = it == members.end() ? nullptr : &it->second;
      // Compares addresses, not values, so the look-up must return the very member that find()
      // returns, or null when there is none.
      ASSERT_EQ(Read::member(record, name), expected);
    }
    // Random probes rarely hit the longer names, so each stored name is also looked up directly.
    for (const auto& [name, value] : members) ASSERT_EQ(Read::member(record, name), &value);
  }
}

}  // namespace
}  // namespace melvo
