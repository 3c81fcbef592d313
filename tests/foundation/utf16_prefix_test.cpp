// Texts cut for display keep whole characters: the count is in UTF-16 units, as the platform
// counts, and a character outside the Basic Multilingual Plane is never split.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text_helpers.h"

namespace melvo {
namespace {

TEST(Utf16Prefix, CutsAtTheLastCodePointBoundaryAtOrBelowTheCount) {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  struct Case {
    std::string text;
    std::size_t units;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"abc", 0, ""},
      {"ab" + face + "c", 3, "ab"},           // the pair would be split: left out
      {"ab" + face + "c", 4, "ab" + face},    // the whole pair fits
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},  // two-byte characters count one unit each
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.units));
    EXPECT_EQ(Util_n::utf16Prefix(c.text, c.units), c.expected);
  }
}

}  // namespace
}  // namespace melvo
