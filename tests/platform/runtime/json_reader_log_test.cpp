#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, AcceptsValuesAndRefusesWhatIsNotOneValue) {
  struct Case {
    std::string text;
    bool accepted;
  };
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

TEST(JsonReader, HugeDepthIsRefusedWithoutBuildingIt) {
  std::string error;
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
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, LogLevel::Warning);
  EXPECT_EQ(entries[0].domain, "test.domain");
  EXPECT_EQ(entries[1].message, "repeated");
  EXPECT_TRUE(capture.contains("test.domain", "fir"));
}

}  // namespace
}  // namespace melvo::platform
