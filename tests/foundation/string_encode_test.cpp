/*
 * Checks percent-encoding, decoding and substring search on small tables. encodeString leaves the
 * characters that structure a query as they are, while encodeURLString escapes them too, which
 * makes it the one for a single parameter value. Output of either goes back through decodeString
 * and must give the original bytes. Decoding is all or nothing: a bad escape or invalid UTF-8
 * yields no string at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/string_encode.h"

namespace melvo {
namespace {

using StringEncode::decodeString;
using StringEncode::encodeString;
using StringEncode::encodeURLString;

TEST(PercentEncoding, Table) {
  struct Case {
    const char* in;
    const char* query;  // encodeString
    const char* value;  // encodeURLString
  };
  // Text beyond ASCII is escaped byte by byte, so the two UTF-8 bytes of "é" become %C3%A9.
  // Letters, digits and "-._~" pass through both encoders.
  const std::vector<Case> cases = {
      {"a b", "a%20b", "a%20b"},
      {"?&=+", "?&=+", "%3F%26%3D%2B"},
      {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
      {"!$'()*,;:@/", "!$'()*,;:@/", "%21%24%27%28%29%2A%2C%3B%3A%40%2F"},
      {"#%[]\"<>\\^`{|}", "%23%25%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D",
       "%23%25%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"caf\xc3\xa9", "caf%C3%A9", "caf%C3%A9"},
      {"\xf0\x9f\x8e\xb5", "%F0%9F%8E%B5", "%F0%9F%8E%B5"},
      {"", "", ""},
      {"\n\t", "%0A%09", "%0A%09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(encodeString(c.in, 4), c.query);
    EXPECT_EQ(encodeURLString(c.in), c.value);
    // Both round-trip through the decoder.
    EXPECT_EQ(decodeString(encodeString(c.in)), std::string(c.in));
    EXPECT_EQ(decodeString(encodeURLString(c.in)), std::string(c.in));
  }
}

// The "&", "=" and "#" inside the typed text become %26, %3D and %23, so the only separators left
// are those the query was built with.
TEST(PercentEncoding, ValueCannotAddParameters) {
  const std::string typed = "rock&page=9#x";
  const std::string query = "q=" + encodeURLString(typed) + "&n=1";
  EXPECT_EQ(query, "q=rock%26page%3D9%23x&n=1");
}

TEST(PercentDecoding, Table) {
  struct Case {
    const char* in;
    // nullopt means the input was refused, which keeps it apart from "", the valid result for
    // empty input.
    std::optional<std::string> out;
  };
  // A plus sign stays a plus and does not become a blank. Hex digits may be in either case. "%00"
  // decodes to one zero byte, written with an explicit length because a C string literal would end
  // there.
  const std::vector<Case> cases = {
      {"a%20b", "a b"},
      {"a+b", "a+b"},
      {"%41%4a%4A", "AJJ"},
      {"caf%C3%A9", "caf\xc3\xa9"},
      {"100%", std::nullopt},
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%G1", std::nullopt},
      {"%FF", std::nullopt},      // not UTF-8
      {"%C3", std::nullopt},      // truncated sequence
      {"%C0%AF", std::nullopt},   // overlong form
      {"%ED%A0%80", std::nullopt},  // surrogate
      {"", ""},
      {"%25", "%"},
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decodeString(c.in), c.out);
  }
}

// The search is case-sensitive, and an empty search text is never contained, unlike
// std::string::find, which finds it at position 0.
TEST(ContainString, Table) {
  EXPECT_TRUE(StringEncode::containString("Hello world", "o w"));
  EXPECT_FALSE(StringEncode::containString("Hello world", "O W"));
  EXPECT_FALSE(StringEncode::containString("Hello", ""));
  EXPECT_FALSE(StringEncode::containString("", ""));
  EXPECT_FALSE(StringEncode::containString("ab", "abc"));
}

}  // namespace
}  // namespace melvo
