/*
 * Checks that readJson takes a text holding exactly one JSON value and otherwise gives an empty
 * result with an error text, and that the log functions reach a capturing sink. Small builders
 * make deep or long texts, longListValue gives the value that the text from longList must read as,
 * and tables pair each text with its outcome. A LogCapture has to exist before the call it
 * observes, because the tests count its entries as well as look for a message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

// nested(2) gives "[[]]", so the text has twice as many characters as its depth.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A list of `count` songs as a reply holds them, the last one titled `lastTitle`; and the value
// it reads as.
std::string longList(int count, const std::string& lastTitle) {
  std::string text = "{\"list\":[";
  for (int i = 0; i < count; ++i) {
    const std::string title = i + 1 == count ? lastTitle : "Song " + std::to_string(i);
    // The comma goes before each item but the first: longList(2, "Z") ends in
    // {"id":"0","title":"Song 0"},{"id":"1","title":"Z"}]}.
    text += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i) + "\",\"title\":\"" + title + "\"}";
  }
  return text + "]}";
}
// Has to mirror longList item by item, with ids as strings and not numbers, or the comparisons of
// whole values below fail.
Value longListValue(int count, const std::string& lastTitle) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(Value{{"id", std::to_string(i)}, {"title", i + 1 == count ? lastTitle : "Song " + std::to_string(i)}});
  }
  return Value{{"list", list}};
}

TEST(JsonReader, AcceptsValuesAndRefusesWhatIsNotOneValue) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The rows with a zero byte pass an explicit length, since a plain literal would end at that
  // byte and "123" would then be accepted. The two nested rows pin the limit: 512 levels pass and
  // 513 do not.
  const Case cases[] = {
      {"123", true},
      {" {\"a\":1} \n", true},
      {"\"text\"", true},
      {std::string("123\0", 4), false},
      {std::string("{\"a\":1}\0x", 9), false},
      {std::string("\"a\0b\"", 5), false},
      {"{\"a\":1} x", false},
      {"{\"a\":1}{}", false},
      {"", false},
      {"{", false},
      {"// c\n1", false},
      {nested(512), true},
      {nested(513), false},
      {"[\"[[[[[[\"]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readJson(c.text).has_value(), c.accepted) << "text of " << c.text.size() << " bytes";
  }
}

// Invalid UTF-8 inside strings reads as U+FFFD (one for each maximal ill-formed subsequence, as
// a browser decodes), the rest of the text is kept, and the log says so once for the text;
// outside a string it is still not JSON.
TEST(JsonReader, InvalidUtf8InStringsReadsAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string text;
    std::optional<Value> value;  // nothing: refused
  };
  // How many U+FFFD a row expects depends on where a sequence stops being possible. E2 82 is the
  // start of a valid character, so the cut pair gives one; C0 can never begin a character and AF
  // cannot stand alone, so they give two; ED A0 80 gives three. In the row with a bad byte outside
  // a string the literal is split after \xFF, because the hex escape would otherwise take in the
  // 2.
  const Case cases[] = {
      {"a bad byte in a title", "{\"title\":\"Lan\xFFterns\",\"id\":\"7\"}",
       Value{{"title", "Lan" + fffd + "terns"}, {"id", "7"}}},
      {"a bad byte in a key", "{\"ti\x80tle\":1,\"id\":2}", Value{{"ti" + fffd + "tle", 1}, {"id", 2}}},
      {"a sequence cut at the end of a string", "[\"abc\xE2\x82\",\"d\"]", Value{"abc" + fffd, "d"}},
      {"a lead byte closing the text's last string", "\"x\xC3\"", Value("x" + fffd)},
      {"an overlong slash", "[\"\xC0\xAF\"]", Value{fffd + fffd}},
      {"a surrogate", "[\"\xED\xA0\x80\"]", Value{fffd + fffd + fffd}},
      {"good text beside it", "[\"\xC3\xA9\xFE\xF0\x9F\x8E\xB5\"]", Value{"\xC3\xA9" + fffd + "\xF0\x9F\x8E\xB5"}},
      {"a long reply with one bad byte far in",
       "[" + std::string(5000, ' ') + "\"ok\", \"\xFF\"]", Value{"ok", fffd}},
      {"a long list whose last title holds a bad byte", longList(2000, "Last\xFF"),
       longListValue(2000, "Last" + fffd)},
      {"a title of 1 MB with a bad byte in its middle",
       "{\"title\":\"" + std::string(500000, 'a') + "\xC3" + std::string(500000, 'b') + "\"}",
       Value{{"title", std::string(500000, 'a') + fffd + std::string(500000, 'b')}}},
      {"a bad byte outside a string", "[1,\xFF" "2]", std::nullopt},
      {"a bad byte and no JSON", "\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new capture for each row makes the count below cover this text alone.
    LogCapture capture;
    std::string error;
    const auto read = readJson(c.text, &error);
    // A mismatch ends the test here, so past the refused rows both optionals hold a value when
    // they are dereferenced.
    ASSERT_EQ(read.has_value(), c.value.has_value()) << c.what << ": " << error;
    if (!read) {
      EXPECT_EQ(error, "not JSON") << c.what;
      continue;
    }
    EXPECT_EQ(*read, *c.value) << c.what;
    // One entry for each text, not for each bad byte: the surrogate row yields three replacements
    // and still logs once.
    EXPECT_EQ(capture.entries().size(), 1u) << c.what;
    EXPECT_TRUE(capture.contains("json", "invalid UTF-8")) << c.what;
  }
  // Well-formed multi-byte characters, also behind a megabyte of plain text, must come through
  // unchanged and log nothing.
  LogCapture clean;
  EXPECT_TRUE(readJson("{\"title\":\"\xC3\xA9t\xC3\xA9\"}"));
  const std::string megabyteTitle = "{\"title\":\"" + std::string(1000000, 'a') + "\xC3\xA9\"}";
  EXPECT_EQ(readJson(megabyteTitle), (Value{{"title", std::string(1000000, 'a') + "\xC3\xA9"}}));
  EXPECT_EQ(readJson(longList(2000, "Last")), longListValue(2000, "Last"));
  EXPECT_TRUE(clean.entries().empty());
}

TEST(JsonReader, HugeDepthIsRefusedWithoutBuildingIt) {
  std::string error;
  // The text is two million brackets. The error differs from the "not JSON" of malformed text, so
  // a caller can tell the two refusals apart.
  EXPECT_FALSE(readJson(nested(1'000'000), &error));
  EXPECT_EQ(error, "nested too deep");
}

TEST(JsonReader, CommentsOnlyWhenAsked) {
  JsonReadOptions options;
  options.allowComments = true;
  EXPECT_TRUE(readJson("// c\n{\"a\":1}", options));
}

TEST(JsonReader, DepthOfValues) {
  Value v = Value::array();
  Value* inner = &v;
  for (int i = 0; i < 9; ++i) {
    // Each round fills the innermost array and then steps into the new element. An array gets no
    // second element, so inner is not left dangling by later growth. Nine rounds inside the outer
    // array make ten levels, which is within 10 but not within 9.
    inner->push_back(Value::array());
    inner = &(*inner)[0];
  }
  EXPECT_TRUE(jsonDepthWithin(v, 10));
  EXPECT_FALSE(jsonDepthWithin(v, 9));
  EXPECT_TRUE(jsonDepthWithin(Value(3), 0));
}

TEST(Log, SinkSeesDomainAndLevelAndOnceMeansOnce) {
  LogCapture capture;
  logWarning("test.domain", "first");
  logOnce(LogLevel::Info, "test.domain", "repeated");
  logOnce(LogLevel::Info, "test.domain", "repeated");
  auto entries = capture.entries();
  // Three calls leave two entries, since the second logOnce with the same text is dropped.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, LogLevel::Warning);
  EXPECT_EQ(entries[0].domain, "test.domain");
  EXPECT_EQ(entries[1].message, "repeated");
  EXPECT_TRUE(capture.contains("test.domain", "fir"));
}

}  // namespace
}  // namespace melvo::platform
