// Random records through every content reader behind the port: nothing throws, wrong kinds
// give neutral answers.
#include <gtest/gtest.h>

#include <random>

#include "content/content_ports.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Arrays and objects are drawn only while depth is at most 4. Below that the range ends at the
// text case, so the recursion stops with plain values at depth 5 at the latest.
Value randomValue(std::mt19937& rng, int depth = 0) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* kTexts[] = {"", "song", "video", "playlist", "chart", "show", "user", "artist", "mixed",
                                 "none", "NONE", "0", "1", "true", "&amp;", "&#x27;", "\xC3\xA9", "mood", "brand"};
  // The keys are names the readers look up, so random objects often reach their deeper branches,
  // with values of a kind they may not expect.
  static const char* kKeys[] = {"id", "entity_id", "type", "entity_type", "title", "name", "more_info",
                                "show_details", "rights", "code", "playlist_type", "sub_type", "is_featured",
                                "firstname", "username", "localmediapath", "image", "artistId", "uid"};
  switch (pick(0, depth > 4 ? 4 : 6)) {
    case 0: return nullptr;
    case 1: return pick(0, 1) == 1;
    case 2: return pick(-3, 3);
    case 3: return 2.5;
    case 4: return kTexts[pick(0, std::size(kTexts) - 1)];
    case 5: {
      Value a = Value::array();
      for (int k = pick(0, 3); k > 0; --k) a.push_back(randomValue(rng, depth + 1));
      return a;
    }
    default: {
      Value o = Value::object();
      // The same key can be drawn twice. The later value then replaces the earlier one, so an
      // object may hold fewer entries than the number drawn.
      for (int k = pick(0, 6); k > 0; --k) o[kKeys[pick(0, std::size(kKeys) - 1)]] = randomValue(rng, depth + 1);
      return o;
    }
  }
}

TEST(ContentFuzz, ReadersNeverThrow) {
  test::TestWorld tw;
  content::ContentModelPort port;
  // The fixed seed makes a failing round come back on the next run with the same library, and the
  // trace below prints its record.
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const Value v = randomValue(rng);
    SCOPED_TRACE(v.dump());
    EXPECT_NO_THROW({
      (void)port.getIdForChannel(v);
      (void)port.channelType(v);
      (void)port.isChannelFeatured(v);
      (void)port.getUserFirstnameFromMediaObject(v);
      (void)port.getUserLastnameFromMediaObject(v);
      (void)port.getUsernameFromMediaObject(v);
      (void)port.mediaType(v);
      (void)port.hasVideo(v);
      (void)port.headerTitleFor(v);
      (void)port.idFor(v);
      (void)port.titleFor(v);
      (void)port.getPlaylistType(v);
      EXPECT_TRUE(port.getDetailsForShow(v).is_object());
      (void)port.getIdForSong(v);
      (void)port.getImageStringForSong(v);
      (void)port.getSongType(v);
      (void)port.isSongAvailableForPlay(v);
      (void)port.localPathExistsForSong(v);
    });
    // Anything but a filled object has one right answer: type 0, empty texts and not playable. A
    // filled random object has no answer known beforehand, so for it the calls above mainly have
    // to return without throwing.
    if (!v.is_object() || v.empty()) {
      EXPECT_EQ(port.mediaType(v), 0);
      EXPECT_EQ(port.idFor(v), "");
      EXPECT_EQ(port.titleFor(v), "");
      EXPECT_FALSE(port.isSongAvailableForPlay(v));
    }
  }
}

}  // namespace
}  // namespace melvo
