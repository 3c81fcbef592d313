#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvo::platform {
namespace {

TEST(Utf8, WellFormedTextOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true},
      {"\xef\xbf\xbf", true},            // a noncharacter is still UTF-8
      {"\xc3", false},                     // truncated
      {"\xc0\xaf", false},                 // overlong "/"
      {"\xe0\x80\xaf", false},             // overlong, three bytes
      {"\xed\xa0\x80", false},             // a surrogate
      {"\xf4\x90\x80\x80", false},         // past U+10FFFF
      {"\x80", false},                     // a lone continuation byte
      {std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

TEST(Utf8, AppendWritesCodePointsAndReplacesWhatIsNoCharacter) {
  struct Case {
    char32_t codePoint;
    const char* utf8;
  };
  const std::vector<Case> cases = {{U'A', "A"},
                                   {0xE9, "\xc3\xa9"},
                                   {0x20AC, "\xe2\x82\xac"},
                                   {0x1F3B5, "\xf0\x9f\x8e\xb5"},
                                   {0xD800, "\xef\xbf\xbd"},
                                   {0x110000, "\xef\xbf\xbd"}};
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, std::string("x") + c.utf8) << static_cast<unsigned>(c.codePoint);
  }
}

TEST(Utf8, OneCodePointAlone) {
  EXPECT_EQ(utf8Of(0x26AC), "\xe2\x9a\xac");
  EXPECT_EQ(utf8Of(0xDFFF), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace melvo::platform
