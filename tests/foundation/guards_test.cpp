/*
 * Pins what the value guards, member reads, JSON conversions and integer reading answer for each
 * kind of input. Most tests run a table of named rows under SCOPED_TRACE, so a failure names its
 * row. The common rule is a neutral answer instead of an exception: false, a null pointer, "",
 * std::nullopt, an empty object or 0, depending on the function. Absent input (a null pointer) and
 * JSON null are tested separately, because they reach the functions by different routes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/value_guards.h"
#include "support/refused_json.h"

namespace melvo {
namespace {

using namespace std::string_literals;

// One row of the guard table. The value is borrowed, so it must outlive the row, and at most one
// of the four flags is true, since the guards divide the kinds between them.
struct GuardCase {
  const char* name;
  const Value* value;  // nullptr: nothing
  bool string, array, dictionary, number;
};

TEST(ValueGuards, TableOfKinds) {
  // These are named locals because the rows below keep their addresses; a temporary would be gone
  // before the loop reads it.
  const Value blank = " ";
  const Value nullText = "null";
  const Value zeroText = "0";
  const Value empty = "";
  const Value jsonNull = nullptr;
  const Value five = 5;
  const Value zero = 0;
  // false and 0 both count as non-empty numbers: the number guard looks at the kind, not at
  // whether the value is zero. For strings, arrays and dictionaries emptiness does matter.
  const Value no = false;
  const Value half = 0.5;
  const Value bigUnsigned = std::numeric_limits<std::uint64_t>::max();
  const Value emptyArray = Value::array();
  const Value array = Value::array({1});
  const Value emptyDict = Value::object();
  const Value dict = Value{{"a", 1}};
  const Value fiveText = "5";

  const std::vector<GuardCase> cases = {
      {"nothing", nullptr, false, false, false, false},
      {"blank", &blank, true, false, false, false},
      {"text null", &nullText, true, false, false, false},
      {"text 0", &zeroText, true, false, false, false},
      {"text 5", &fiveText, true, false, false, false},
      {"empty string", &empty, false, false, false, false},
      {"json null", &jsonNull, false, false, false, false},
      {"number 5", &five, false, false, false, true},
      {"number 0", &zero, false, false, false, true},
      {"boolean NO", &no, false, false, false, true},
      {"float", &half, false, false, false, true},
      {"unsigned", &bigUnsigned, false, false, false, true},
      {"empty array", &emptyArray, false, false, false, false},
      {"array", &array, false, true, false, false},
      {"empty dictionary", &emptyDict, false, false, false, false},
      {"dictionary", &dict, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer itself is passed, so the "nothing" row checks that a null pointer is accepted
    // and answers false.
    EXPECT_EQ(Util::isNonEmptyString(c.value), c.string);
    EXPECT_EQ(Util::isNonEmptyArray(c.value), c.array);
    EXPECT_EQ(Util::isNonEmptyDictionary(c.value), c.dictionary);
    EXPECT_EQ(Util::isNonEmptyNumber(c.value), c.number);
    // The newer set answers the same.
    EXPECT_EQ(Util_n::isNonEmptyString(c.value), c.string);
    EXPECT_EQ(Util_n::isNonEmptyArray(c.value), c.array);
    EXPECT_EQ(Util_n::isNonEmptyDictionary(c.value), c.dictionary);
    EXPECT_EQ(Util_n::isNonEmptyNumber(c.value), c.number);
    if (c.value != nullptr) {  // reference overloads agree with pointer overloads
      EXPECT_EQ(Util::isNonEmptyString(*c.value), c.string);
      EXPECT_EQ(Util::isNonEmptyDictionary(*c.value), c.dictionary);
    }
  }
}

TEST(ValueGuards, GetReadsMembersWithoutThrowing) {
  const Value song = {{"id", "a1"}, {"more_info", {{"album", "X"}}}, {"n", nullptr}};
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(Util::get(song, "id"), nullptr);
  EXPECT_EQ(*Util::get(song, "id"), "a1");
  // get() takes the pointer that another get() returned, so reads can be chained without a null
  // check at each step.
  EXPECT_EQ(*Util::get(Util::get(song, "more_info"), "album"), "X");
  EXPECT_EQ(Util::get(song, "missing"), nullptr);
  // A JSON null member is something (distinct from a missing key) but no guard accepts it.
  ASSERT_NE(Util::get(song, "n"), nullptr);
  EXPECT_FALSE(Util::isNonEmptyString(Util::get(song, "n")));
  // Chained reads through a missing or wrongly typed member stay nothing.
  EXPECT_EQ(Util::get(Util::get(song, "missing"), "x"), nullptr);
  // "id" holds a text, which has no members, so the chain ends in nothing, just as it does for a
  // missing key.
  EXPECT_EQ(Util::get(Util::get(song, "id"), "x"), nullptr);
  // Array items are not reachable through a text key, even one that looks like an index; at() is
  // the way to read them.
  EXPECT_EQ(Util::get(Value::array({1, 2}), "0"), nullptr);
  EXPECT_EQ(Util::get(nullptr, "id"), nullptr);

  const Value list = Value::array({"a", "b"});
  EXPECT_EQ(*Util::at(list, 1), "b");
  // The list has two items, so index 2 is the first one past the end.
  EXPECT_EQ(Util::at(list, 2), nullptr);
  EXPECT_EQ(Util::at(song, 0), nullptr);
}

// The text is the JSON writer's compact form exactly, whatever a text holds: plain texts are
// written as they are, any other text, number or key as the writer writes it.
TEST(JsonConversion, ConvertDictToStringWritesAsTheJsonWriter) {
  // The rows carry no expected text, since the loop compares with value.dump(). Each value must
  // therefore be one that dump() accepts: it throws on text that is not UTF-8, which is why those
  // inputs are checked after the loop.
  const std::vector<std::pair<const char*, Value>> cases = {
      {"plain texts and nesting", {{"b", Value::array({1, "two", Value::array()})}, {"a", {{"x", true}, {"y", nullptr}}}}},
      {"empty object and array", Value::array({Value::object(), Value::array(), ""})},
      {"quote, backslash, slash", {{"q", "say \"hi\""}, {"b", "a\\b"}, {"s", "a/b"}}},
      {"control characters and DEL", {{"c", std::string("tab\there\nnul") + '\0' + "end\x1f\x7f"}}},
      {"non-ASCII text", {{"t", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"}}},
      {"keys that need escapes", {{"k\"ey", 1}, {"\xc3\xa9", 2}, {"tab\tkey", 3}}},
      {"numbers", Value::array({0, -7, std::uint64_t{18446744073709551615ULL}, 1.5, -0.0, 1e300, 0.1, 3.0})},
      {"a long plain text", {{"title", std::string(100000, 'x')}}},
      {"a lone text", Value("just text")},
      {"a lone number", Value(42)},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Util::convertDictToString(value), value.dump());
  }
  // Text that is not UTF-8, deep in a value or in a key, still gives "".
  EXPECT_EQ(Util::convertDictToString(Value{{"a", Value::array({"ok", "\xc3"})}}), "");
  // A bad key fails the conversion just as a bad value does.
  EXPECT_EQ(Util::convertDictToString(Value{{"\xff", 1}}), "");
}

TEST(ValueGuards, CheckAndReturnString) {
  EXPECT_EQ(Util::checkAndReturnString(Value(7)), "");
  EXPECT_EQ(Util::checkAndReturnString(nullptr), "");
  EXPECT_EQ(Util::checkAndReturnString(Value("x y")), "x y");
  EXPECT_EQ(Util::checkAndReturnString(Value(nullptr)), "");
}

TEST(JsonConversion, ConvertDictToString) {
  const Value dict = {{"b", Value::array({1, "two"})}, {"a", {{"x", true}}}};
  // Members come out sorted by key, so "a" precedes "b" although "b" was given first, and no
  // blanks are written.
  EXPECT_EQ(Util::convertDictToString(dict), R"({"a":{"x":true},"b":[1,"two"]})");
  EXPECT_EQ(Util::getJsonStringFromDict(dict), Util::convertDictToString(dict));
  EXPECT_EQ(Util::convertDictToString(nullptr), "");
  // Values JSON cannot represent give "", not a silently altered text.
  EXPECT_EQ(Util::convertDictToString(Value{{"x", std::nan("")}}), "");
  // dump() alone would write NaN and infinity as null. The "" shows that the conversion catches
  // them, here inside a nested object.
  EXPECT_EQ(Util::convertDictToString(Value{{"x", {{"y", INFINITY}}}}), "");
  EXPECT_EQ(Util::convertDictToString(Value{{"x", "\xff\xfe"}}), "");
  // dump() would write a binary value as an object of byte numbers, which would read back as a
  // different value.
  EXPECT_EQ(Util::convertDictToString(Value::binary({1, 2})), "");
  // Non-ASCII text stays UTF-8.
  EXPECT_EQ(Util::convertDictToString(Value{{"t", "caf\xc3\xa9"}}), "{\"t\":\"caf\xc3\xa9\"}");
}

TEST(JsonConversion, GetDictFromJsonString) {
  // Despite the name, any JSON value is accepted: an array here, and a lone number from the text
  // "3" below.
  EXPECT_EQ(Util::getDictFromJsonString("[1,2]"s), Value::array({1, 2}));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Util::getDictFromJsonString(R"({"a":{"b":[]}})"), (Value{{"a", {{"b", Value::array()}}}}));
  EXPECT_EQ(Util::getDictFromJsonString(""), std::nullopt);
  EXPECT_EQ(Util::getDictFromJsonString(Value(nullptr)), std::nullopt);
  EXPECT_EQ(Util::getDictFromJsonString(static_cast<const Value*>(nullptr)), std::nullopt);
  // The cast selects the C string overload; building a std::string from a null pointer would be
  // undefined, so null has to be handled first.
  EXPECT_EQ(Util::getDictFromJsonString(static_cast<const char*>(nullptr)), std::nullopt);
  EXPECT_EQ(Util::getDictFromJsonString(Value(12)), std::nullopt);
  EXPECT_EQ(Util::getDictFromJsonString("{\"a\":"), std::nullopt);
  // A byte that is not UTF-8 inside a string reads as U+FFFD, as a browser decodes text.
  EXPECT_EQ(Util::getDictFromJsonString("\"\xff\""), Value("\xEF\xBF\xBD"));
  EXPECT_EQ(Util::getDictFromJsonString(Value("3")), Value(3));
  // Each refused text goes in both as a plain string and inside a Value, so the two routes cannot
  // drift apart.
  for (const auto& refused : test::refusedJsonTexts()) {
    EXPECT_EQ(Util::getDictFromJsonString(refused.text), std::nullopt) << refused.name;
    EXPECT_EQ(Util::getDictFromJsonString(Value(refused.text)), std::nullopt) << refused.name;
  }
}

TEST(JsonConversion, ConvertStringToDictAlwaysGivesADictionary) {
  struct Case {
    const char* name;
    Value in;
  };
  // Every row gives an empty object. Even an input that already is a dictionary is not passed
  // through, because only text is converted. A caller cannot tell a failure from the text "{}".
  const std::vector<Case> neutral = {
      {"array text", "[1,2]"},      {"empty object", "{}"},   {"truncated", "{\"a\":1"},
      {"number text", "3"},         {"empty string", ""},     {"number", 3},
      {"null", nullptr},            {"dictionary", {{"a", 1}}}, {"garbage", "not json"},
  };
  for (const auto& c : neutral) {
    SCOPED_TRACE(c.name);
    const Value out = Util_n::convertStringToDict(c.in);
    // empty() is also true for JSON null, so the kind has to be checked separately.
    EXPECT_TRUE(out.is_object());
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(Util_n::convertStringToDict(static_cast<const Value*>(nullptr)), Value::object());

  Value one = Util_n::convertStringToDict(R"({"a":{"list":[1]}})");
  // Checked before indexing, because operator[] on a non-const object inserts a missing key and
  // would hide a failed parse.
  ASSERT_EQ(one.size(), 1u);
  one["a"]["list"].push_back(2);  // nested containers are ours to change
  EXPECT_EQ(one["a"]["list"].size(), 2u);
}

// Text is read as leading blanks, one optional sign, then digits up to the first other character.
// " 42abc" skips the blank, reads 42 and stops at "a"; "--3" meets a second sign where a digit is
// due and gives 0.
TEST(IntFrom, Table) {
  struct Case {
    const char* name;
    Value in;
    std::int64_t out;
  };
  // Results outside the int64 range are clamped to these limits, not wrapped: the unsigned maximum
  // gives kMax, where a plain cast would give -1.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Floats lose their fraction towards zero, so -3.9 gives -3 and not -4. NaN gives 0, and 1e300
  // gives kMax, since casting it directly would be undefined. Containers give 0 even when they
  // hold a number.
  const std::vector<Case> cases = {
      {"blank then 42abc", " 42abc", 42},
      {"negative text", "-7", -7},
      {"plus sign", "+8", 8},
      {"tabs and newline", "\t\n 9", 9},
      {"two signs", "--3", 0},
      {"sign then blank", "- 3", 0},
      {"no digits", "abc", 0},
      {"leading zeros", "007", 7},
      {"empty string", "", 0},
      {"blank only", " ", 0},
      {"decimal text", "3.9", 3},
      {"overflowing text", "99999999999999999999", kMax},
      {"underflowing text", "-99999999999999999999", kMin},
      {"int64 min text", "-9223372036854775808", kMin},
      {"array", Value::array({5}), 0},
      {"dictionary", {{"a", 5}}, 0},
      {"null", nullptr, 0},
      {"float", 3.9, 3},
      {"negative float", -3.9, -3},
      {"huge float", 1e300, kMax},
      {"nan", std::nan(""), 0},
      {"true", true, 1},
      {"false", false, 0},
      {"unsigned max", std::numeric_limits<std::uint64_t>::max(), kMax},
      {"integer", -12, -12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Util_n::intFrom(c.in), c.out);
  }
  EXPECT_EQ(Util_n::intFrom(nullptr), 0);
}

}  // namespace
}  // namespace melvo
