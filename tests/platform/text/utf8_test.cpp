#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvo::platform {
namespace {

// Where the first ill-formed sequence starts (npos: well-formed), across the eight-byte ASCII
// steps and the sequences read one by one.
TEST(Utf8, WellFormedTextOnlyAndWhereItFirstFails) {
  constexpr std::size_t kValid = std::string_view::npos;
  struct Case {
    std::string text;
    std::size_t firstInvalid;
  };
  const std::vector<Case> cases = {
      {"", kValid},
      {"plain", kValid},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", kValid},
      {"\xef\xbf\xbf", kValid},            // a noncharacter is still UTF-8
      {"\xc3", 0},                         // truncated
      {"\xc0\xaf", 0},                     // overlong "/"
      {"\xe0\x80\xaf", 0},                 // overlong, three bytes
      {"\xed\xa0\x80", 0},                 // a surrogate
      {"\xf4\x90\x80\x80", 0},             // past U+10FFFF
      {"\x80", 0},                         // a lone continuation byte
      {std::string("a\0b", 3), kValid},
      {"abcdefgh\xffijklmnop", 8},         // after a whole ASCII word
      {"abcdefghijklmno\x80", 15},         // in a word's last byte
      {"abcdefg\xc3\xa9hijklmnopq\xe2\x82", 19},  // after a good sequence across a word
      {std::string(100000, 'a') + "\xc3\xa9\xf5", 100002},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstInvalidUtf8(c.text), c.firstInvalid) << testing::PrintToString(c.text);
    EXPECT_EQ(isValidUtf8(c.text), c.firstInvalid == kValid) << testing::PrintToString(c.text);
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
