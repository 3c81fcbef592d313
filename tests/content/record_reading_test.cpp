// The reading rules every content accessor shares: flags, integers, and which kinds count.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "content/record_reading.h"

namespace melvo {
namespace {

TEST(ReadingRules, FlagsReadNumbersAndTextsThePlatformWay) {
  struct Case {
    Value v;
    bool any;         // flag
    bool text;        // flagOfText
    bool textOrNumber;
  };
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
  EXPECT_FALSE(Read::flag(nullptr));
}

TEST(ReadingRules, IntegersReadLeadingDigitsAndTruncateNumbers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Value v;
    std::int64_t any;
    std::int64_t text;
    std::int64_t textOrNumber;
  };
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
  EXPECT_EQ(Read::clamp32(5'000'000'000), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Read::clamp32(-5'000'000'000), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Read::nonNegative(-4), 0u);
  EXPECT_EQ(Read::addClamped(kMax, 1), kMax);
  EXPECT_EQ(Read::addClamped(kMax, kMax), kMax);
  EXPECT_EQ(Read::addClamped(kMin, -1), kMin);
  EXPECT_EQ(Read::addClamped(kMax, kMin), -1);
  EXPECT_EQ(Read::addClamped(40, 2), 42);
}

TEST(ReadingRules, KindsAndMembers) {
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
  EXPECT_EQ(Read::member(Value("text"), "t"), nullptr);
  EXPECT_EQ(Read::firstText(record, {"empty", "n", "t"}), "x");
  EXPECT_EQ(Read::firstText(Value(4), {"t"}), "");

  const Value id = 123;
  const Value fractional = 1.5;
  EXPECT_EQ(Read::idText(&id), "123");
  EXPECT_EQ(Read::idText(&fractional), "");
  EXPECT_EQ(Read::capitalized("hINDI music"), "Hindi Music");
  EXPECT_EQ(Read::replaceAll("a starring b starring", "starring", "actor"), "a actor b actor");
}

// Members are found by comparing names in line, in the order the record keeps them sorted:
// bytes as unsigned, a name before its extensions. Names that share prefixes, differ only in
// case or in bytes above 0x7F are each found, and names near them are not.
TEST(ReadingRules, MembersAreFoundAmongNamesThatSortClosely) {
  const std::vector<std::string> names = {"",          "a",     "A",      "aa",    "ab",    "b",    "type",
                                          "types",     "typ",   "Type",   "type_", "\x7F", "\x80", "\xC3\xA9",
                                          "\xC3\xA9t", "\xFF", "z\xFFz", "more_info", "more"};
  Value record = Value::object();
  for (std::size_t i = 0; i < names.size(); ++i) record[names[i]] = static_cast<int>(i);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    const Value* found = Read::member(record, names[i]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, static_cast<int>(i));
  }
  for (const char* absent : {"ty", "typez", "TYPE", "\xC3", "\xC3\xA9tt", "\xFE", "\xFF\xFF", "more_", "z"}) {
    EXPECT_EQ(Read::member(record, absent), nullptr) << absent;
  }
}

}  // namespace
}  // namespace melvo
