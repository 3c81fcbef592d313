// Video items, mapped videos, shorties and outside-provider clips of records.
#include <gtest/gtest.h>

#include <vector>

#include "content/video_data.h"
#include "content_fixture.h"

namespace melvo {
namespace {

// Feeds hand-built records to the MediaUtil_n readers that pick a record's video entry, address,
// thumbnail and flags, and pins down what they return when a field is absent or of another kind.
// songWith fixes type and id, so its records differ just in more_info. The plain tests set no
// state beyond the record; isVideo, tested on the ContentWorldTest fixture, also follows the video
// preference and the offline switch, which that test sets in turn.
Value songWith(Value info) { return Value{{"type", "song"}, {"id", "s"}, {"more_info", std::move(info)}}; }

TEST(VideoEntries, PrimaryEntryAddressesAndThumbnails) {
  const Value a = {{"media_url", "http://v/a.mp4"}, {"image", "http://v/a.jpg"}};
  const Value b = {{"media_url", "http://v/b.mp4"}, {"image", "http://v/b.jpg"}, {"is_primary", false}};
  EXPECT_EQ(MediaUtil_n::getPrimaryVideoData(songWith({{"videos", {a, b}}})), b);  // the key marks it, whatever its value
  // With no marked entry the reader still returns an entry of the list, and an empty list gives an
  // empty object.
  EXPECT_EQ(MediaUtil_n::getPrimaryVideoData(songWith({{"videos", {a, a}}})), a);
  EXPECT_EQ(MediaUtil_n::getPrimaryVideoData(songWith({{"videos", Value::array()}})), Value::object());
  EXPECT_EQ(MediaUtil_n::getVideoUrl(songWith({{"videos", {a, b}}})), "http://v/b.mp4");
  EXPECT_EQ(MediaUtil_n::getVideoUrl(songWith({{"x", 1}})), "");

  // All three picture sources are present here, and thumbnail_url inside more_info wins. The next
  // two checks take sources away: without more_info the item's own image is used, and with neither
  // of them the video entry's image.
  const Value videoItem = {{"type", "video"}, {"image", "http://i/own.jpg"}, {"more_info", {{"thumbnail_url", "http://i/t.jpg"}, {"videos", {a}}}}};
  EXPECT_EQ(MediaUtil_n::getVideoThumbnail(videoItem), "http://i/t.jpg");
  EXPECT_EQ(MediaUtil_n::getVideoThumbnail(Value{{"type", "video"}, {"image", "http://i/own.jpg"}}), "http://i/own.jpg");
  EXPECT_EQ(MediaUtil_n::getVideoThumbnail(Value{{"type", "video"}, {"more_info", {{"videos", {a}}}}}), "http://v/a.jpg");
  EXPECT_EQ(MediaUtil_n::getVideoThumbnail(songWith({{"videos", {a}}})), "http://v/a.jpg");
  EXPECT_EQ(MediaUtil_n::getVideoAvailableThumbnail(songWith({{"video_thumbnail", "vt"}})), "vt");
}

TEST(VideoFlags, AvailabilityKeysAsTheServiceSpellsThem) {
  struct Case {
    const char* name;
    Value record;
    bool available;
    bool keyAvailable;
    bool thirdParty;
  };
  // The text "false" counts as available, while an array does not, though its key counts as
  // present; null counts as absent. A video item is available without any key. The third-party
  // flag follows third_party_video_available, so the other spelling in the second row leaves it
  // false.
  const std::vector<Case> cases = {
      {"video item", {{"type", "video"}, {"id", "v"}}, true, false, false},
      {"old spelling", songWith({{"video_available", "false"}, {"third_party_video_avilable", "true"}}), true, true, false},
      {"new spelling only", songWith({{"third_party_video_available", "true"}}), false, false, true},
      {"number 1", songWith({{"video_available", 1}}), true, true, false},
      {"text 1", songWith({{"video_available", "1"}}), true, true, false},
      {"array", songWith({{"video_available", {1}}}), false, true, false},
      {"null", songWith({{"video_available", nullptr}}), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::isVideoAvailable(c.record), c.available);
    EXPECT_EQ(MediaUtil_n::isVideoAvailableKeyAvailable(c.record), c.keyAvailable);
    EXPECT_EQ(MediaUtil_n::isThirdPartyVideosAvailable(c.record), c.thirdParty);
  }
}

TEST(LoopingClips, ShortiesAndPartnerClips) {
  const Value shortie = {{"media_url", "http://v/s.mp4"}, {"image", "http://v/s.jpg"}};
  // The capital M matters: the address of a partner clip is read from Media_url, and an entry
  // spelt media_url gives an empty string further down.
  const Value clip = {{"Media_url", "http://p/c.m3u8"}, {"image", "http://p/c.jpg"}};
  const Value both = songWith({{"shortie", shortie}, {"third_party_videos", {clip}}});
  EXPECT_TRUE(MediaUtil_n::hasShortie(both));
  EXPECT_TRUE(MediaUtil_n::hasThirdPartyVideosData(both));
  EXPECT_TRUE(MediaUtil_n::hasLoopingVideo(both));
  // When a song has both, the partner clip's image is taken before the shortie's.
  EXPECT_EQ(MediaUtil_n::getLoopingVideoThumbnail(both), "http://p/c.jpg");
  EXPECT_EQ(MediaUtil_n::getLoopingVideoThumbnail(songWith({{"shortie", shortie}})), "http://v/s.jpg");
  EXPECT_EQ(MediaUtil_n::getShortieUrl(both), "http://v/s.mp4");
  EXPECT_EQ(MediaUtil_n::getShortieData(both), shortie);
  EXPECT_EQ(MediaUtil_n::getThirdPartyVideosURL(both), "http://p/c.m3u8");
  EXPECT_EQ(MediaUtil_n::getThirdPartyVideosData(both), clip);
  EXPECT_EQ(MediaUtil_n::getThirdPartyVideosURL(songWith({{"third_party_videos", {{{"media_url", "x"}}}}})), "");
  EXPECT_EQ(MediaUtil_n::getThirdPartyVideosData(songWith({{"x", 1}})), Value::object());
  // An empty shortie object counts as none, so the key's presence is not enough.
  EXPECT_FALSE(MediaUtil_n::hasLoopingVideo(songWith({{"shortie", Value::object()}})));
}

TEST(OptionalReaders, ThumbnailAndUrl) {
  const Value song = songWith({{"video_thumbnail", ""}, {"video_url", "http://v/u"}});
  // An empty text is still a value here; nullopt stands for a null pointer, a missing more_info or
  // a value that is not text.
  EXPECT_EQ(MediaUtil_n::videoThumbnailFor(&song), std::optional<std::string>(""));
  EXPECT_EQ(MediaUtil_n::videoURLFor(&song), std::optional<std::string>("http://v/u"));
  EXPECT_EQ(MediaUtil_n::videoURLFor(nullptr), std::nullopt);
  const Value noInfo = {{"video_url", "top"}};
  EXPECT_EQ(MediaUtil_n::videoURLFor(&noInfo), std::nullopt);
  const Value number = songWith({{"video_url", 3}});
  EXPECT_EQ(MediaUtil_n::videoURLFor(&number), std::nullopt);
}

class VideoLayer : public test::ContentWorldTest {};

TEST_F(VideoLayer, PreferenceOfflineAndItemKind) {
  const Value shortieSong = songWith({{"shortie", {{"media_url", "http://v/s.mp4"}}}});
  const Value videoItem = {{"type", "video"}, {"id", "v"}};
  const Value plainSong = songWith({{"x", 1}});
  EXPECT_TRUE(MediaUtil_n::isVideo(shortieSong));
  EXPECT_TRUE(MediaUtil_n::isVideo(videoItem));
  EXPECT_FALSE(MediaUtil_n::isVideo(plainSong));
  // Switching video off hides a song's shortie but not an item whose own type is video.
  setVideoEnabled(false);
  EXPECT_FALSE(MediaUtil_n::isVideo(shortieSong));
  EXPECT_TRUE(MediaUtil_n::isVideo(videoItem));
  // Video goes back on first, so the false results below come from being offline.
  setVideoEnabled(true);
  setOffline(true);
  EXPECT_FALSE(MediaUtil_n::isVideo(shortieSong));
  EXPECT_FALSE(MediaUtil_n::isVideo(videoItem));
  EXPECT_FALSE(MediaUtil_n::isVideo(Value::object()));
}

}  // namespace
}  // namespace melvo
