// Random server-like values through the guards, the JSON conversions and the decoders: nothing
// throws, nothing crashes, and wrong kinds give the neutral answers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "fake_content_port.h"
#include "foundation/array_utils.h"
#include "foundation/html_entities.h"
#include "foundation/song_list.h"
#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "platform/text/utf8.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Builds values from one seeded engine, so a failing round can be repeated with the same seed and
// the same order of draws. Adding a draw or a piece changes every later value. The distribution's
// results may also differ between standard libraries.
class RandomValues {
 public:
  explicit RandomValues(unsigned seed) : rng_(seed) {}

  std::string text() {
    // Whole references sit beside their fragments, so joining can form new ones: "&", "amp", ";"
    // gives "&amp;". Broken percent escapes and bytes that are not UTF-8 are mixed in.
    static const char* kPieces[] = {"&", ";", "#", "x", "amp", "quot", "#039", "&amp;", "&#x27;", "%", "%2",
                                    "%C3%A9", "%ZZ", ",", "~", "^", " ", "\t", "\n", "a", "Z", "9", "0",
                                    "-", "+", "\xC3\xA9", "\xF0\x9F\x8E\xB5", "\xFF", "\xC3", "nbsp",
                                    "hellip", "&#9999999;", "&#xD800;", "&foo;", "&Amp;", "null", "\0"};
    std::string s;
    const int n = pick(0, 12);
    for (int k = 0; k < n; ++k) s += kPieces[pick(0, std::size(kPieces) - 1)];
    return s;
  }

  Value value(int depth = 0) {
    // Below depth 3 the range shrinks to the scalar cases 0 to 6, which ends the recursion:
    // containers occur at depths 0 to 3 and the deepest values at depth 4.
    switch (pick(0, depth > 3 ? 6 : 8)) {
      case 0: return nullptr;
      case 1: return pick(0, 1) == 1;
      case 2: return static_cast<std::int64_t>(rng_()) - (1LL << 31);
      // Two 32-bit draws fill all 64 bits, so numbers above the int64 maximum occur too.
      case 3: return static_cast<std::uint64_t>(rng_()) << 32 | rng_();
      case 4: {
        // NaN and infinity have no JSON form, and 1e300 lies far outside the int64 range.
        static const double kFloats[] = {0.0, -0.0, 3.9, -3.9, 1e300, -1e300, 0.1,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity()};
        return kFloats[pick(0, std::size(kFloats) - 1)];
      }
      case 5:
      case 6: return text();
      case 7: {
        Value a = Value::array();
        for (int k = pick(0, 4); k > 0; --k) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        static const char* kKeys[] = {"id", "type", "image", "title", "is_followed", "playable", "more_info", "x"};
        Value o = Value::object();
        // A key drawn twice overwrites the earlier member, so the object may hold fewer members
        // than the loop has turns.
        for (int k = pick(0, 5); k > 0; --k) o[kKeys[pick(0, std::size(kKeys) - 1)]] = value(depth + 1);
        return o;
      }
    }
  }

 private:
  // Both ends are included, hence the "size - 1" in the callers.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mt19937 rng_;
};

TEST(GuardsFuzz, RandomValuesNeverThrow) {
  test::TestWorld tw;
  tw.world().setService<ContentPort>(std::make_shared<test::FakeContentPort>());
  RandomValues gen(20260101);
  for (int round = 0; round < 3000; ++round) {
    const Value v = gen.value();
    SCOPED_TRACE(round);
    // The whole block is one macro argument: a comma outside parentheses would split it.
    EXPECT_NO_THROW({
      const bool isString = Util::isNonEmptyString(v);
      EXPECT_EQ(isString, v.is_string() && !v.get<std::string>().empty());
      EXPECT_EQ(Util::checkAndReturnString(v).empty(), !isString);
      (void)Util::isNonEmptyNumber(v);
      (void)Util_n::intFrom(v);
      (void)foundation_detail::flagFrom(v);
      (void)Util::get(v, "id");

      // JSON text: what can be written reads back equal; what cannot gives "".
      const std::string json = Util::convertDictToString(v);
      if (!json.empty()) {
        // Empty output can only mean failure here, as even the empty string is written as two
        // quotes.
        const auto back = Util::getDictFromJsonString(json);
        // Stops the whole test, not just this round, before an empty optional is dereferenced.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
      }
      const Value dict = Util_n::convertStringToDict(v);
      EXPECT_TRUE(dict.is_object());

      // Decoders: "" for anything that is not a non-empty string.
      const std::string a = Util::convertHTMLEntities(v);
      const std::string b = Util_n::cleanString(v);
      if (!isString) {
        EXPECT_EQ(a, "");
        EXPECT_EQ(b, "");
      }
      if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        const auto decoded = StringEncode::decodeString(s);
        // Encoding must round-trip only for valid UTF-8: "%ZZ" has to come back as "%ZZ". Other
        // texts are still decoded above, to show that decoding them does not throw.
        if (platform::isValidUtf8(s)) {
          EXPECT_EQ(StringEncode::decodeString(StringEncode::encodeURLString(s)), s);
          EXPECT_EQ(StringEncode::decodeString(StringEncode::encodeString(s)), s);
        }
        (void)decoded;
        (void)Util::numSongsIn(v);
        (void)Util::getPlaylistStringFromString(v);
      }

      // List helpers on arbitrary values.
      (void)ArrayUtils::sortStrings(v);
      (void)ArrayUtils::sortByKey(v, "title", "id");
      (void)Util::getContentsStringFromSongArray(v);
      (void)Util::getPlaylistString(v);
      (void)Util::getPlayableTracksInfo(v, 2);
      (void)Util::createMiniSongObjArray(v);
      (void)Util::isFollowing(v);
    });
  }
}

}  // namespace
}  // namespace melvo
