// The share texts by MediaType: the sentences, the links, and the one cut of a long post.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "content/display_context.h"
#include "dialogs/dialog_links.h"
#include "dialogs/share_texts.h"
#include "platform/storage/configuration.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using namespace MediaUtil_n;

class OwnPlaylists final : public UserPlaylistPort {
 public:
  bool isUserPlaylist(const std::string& id) override { return ids.count(id) != 0; }
  std::set<std::string> ids;
};

class ShareTextsTest : public test::WorldTest {
 protected:
  void SetUp() override {
    world().setService<UserPlaylistPort>(own);
    platform::Configuration::current().set(dialog_links::kAppStorePageUrlSetting, "https://store.example/app");
    platform::Configuration::current().set(kShareAccountNameSetting, "VekMelvo");
  }
  std::shared_ptr<OwnPlaylists> own = std::make_shared<OwnPlaylists>();
};

const Value kSong = {{"id", "s1"},
                     {"type", "song"},
                     {"title", "Rock &amp; Roll"},
                     {"perma_url", "https://melvo.com/song/s1"},
                     {"more_info", {{"album", "Best Of"}}}};

TEST_F(ShareTextsTest, EachTypeGetsItsSentence) {
  Value video = kSong;
  video["type"] = "video";
  const Value user = {{"id", "u1"}, {"type", "user"}, {"title", "Ann"}, {"perma_url", "https://melvo.com/u/u1"}};
  const Value station = {{"id", "r1"}, {"type", "radio_station"}, {"title", "Chill"}, {"perma_url", "https://melvo.com/r"}};

  EXPECT_EQ(getGenericShareMessage(kSong), "Check out \"Rock & Roll\" from Best Of on VekMelvo!\n\nhttps://melvo.com/song/s1");
  EXPECT_EQ(generateTweet(kSong), "#NowPlaying \"Rock & Roll\" from Best Of on @VekMelvo! #LetsPlay");
  EXPECT_EQ(generateEmailSubject(kSong), "Check out Rock & Roll from Best Of on VekMelvo!");
  EXPECT_EQ(generateEmailBody(kSong).rfind("I'm listening to \"Rock & Roll\" from Best Of on VekMelvo. Join me!\n\n", 0),
            0u);

  // A video shares the song sentence, but the generic post, subject and body.
  EXPECT_EQ(getGenericShareMessage(video), getGenericShareMessage(kSong));
  EXPECT_EQ(generateTweet(video), "#NowPlaying all my music on @VekMelvo! #LetsPlay");
  EXPECT_EQ(generateEmailSubject(video), "Check out music on VekMelvo!");
  const std::string appBody =
      "Check out this app VekMelvo. It's a music service with songs, podcasts and videos in many languages. They have "
      "everything!\n\nhttps://store.example/app";
  EXPECT_EQ(generateEmailBody(video), appBody);

  // A user gets the generic texts of every operation, with the store page for a link.
  EXPECT_EQ(getGenericShareMessage(user),
            "VekMelvo\nAll your favorite music and radio, anytime, anywhere! #LetsPlay\n\nhttps://store.example/app");
  EXPECT_EQ(generateTweet(user), generateTweet(video));
  EXPECT_EQ(generateEmailSubject(user), "Check out music on VekMelvo!");
  EXPECT_EQ(generateEmailBody(user), appBody);

  EXPECT_EQ(getGenericShareMessage(station), "Check out Chill Radio on VekMelvo!\n\nhttps://melvo.com/r");
  EXPECT_EQ(generateEmailSubject(station), "Check out Chill Radio on VekMelvo!");
}

TEST_F(ShareTextsTest, TheLinkCarriesATrackingStringOnlyWhenOneIsGiven) {
  EXPECT_EQ(getGenericShareMessage(kSong, ""), getGenericShareMessage(kSong));
  const std::string tracked = getGenericShareMessage(kSong, "whatsapp");
  EXPECT_NE(tracked.find("https://melvo.com/song/s1?referrer="), std::string::npos) << tracked;
  EXPECT_NE(tracked.find("whatsapp"), std::string::npos);
  EXPECT_NE(generateEmailBody(kSong).find("https://melvo.com/song/s1?referrer="), std::string::npos);
}

TEST_F(ShareTextsTest, PlaylistsNameTheirOwnerAndKind) {
  const Value chart = {{"id", "c1"}, {"listid", "c1"}, {"type", "chart"}, {"title", "Top 10"}, {"listname", "Top 10"},
                       {"perma_url", "https://melvo.com/c1"}};
  EXPECT_EQ(getGenericShareMessage(chart).rfind("Check out the Chart \"Top 10\" on VekMelvo!", 0), 0u);
  own->ids.insert("c1");
  EXPECT_EQ(getGenericShareMessage(chart).rfind("Check out my Chart \"Top 10\" on VekMelvo!", 0), 0u);
  EXPECT_EQ(generateEmailSubject(chart), "Check out my Chart Top 10 on VekMelvo!");

  // A chart post that is too long says "playlist" with the name cut.
  Value longChart = chart;
  longChart["title"] = longChart["listname"] = std::string(90, 'x');
  const std::string post = generateTweet(longChart);
  EXPECT_EQ(post.rfind("#NowPlaying my playlist \"x", 0), 0u) << post;
  EXPECT_NE(post.find("x...\" on @VekMelvo! #LetsPlay"), std::string::npos) << post;
}

TEST_F(ShareTextsTest, APostIsCutOnceWhenLongerThan108Units) {
  // "#NowPlaying " + name + " on @VekMelvo! #LetsPlay" is 36 units around the name.
  const auto artist = [](const std::string& name) { return Value{{"id", "a1"}, {"type", "artist"}, {"title", name}}; };
  const std::string fits(72, 'a');
  EXPECT_EQ(generateTweet(artist(fits)), "#NowPlaying " + fits + " on @VekMelvo! #LetsPlay");
  const std::string over(73, 'a');
  EXPECT_EQ(generateTweet(artist(over)), "#NowPlaying " + std::string(69, 'a') + "... on @VekMelvo! #LetsPlay");

  // A character outside the Basic Multilingual Plane is never split by the cut.
  const std::string face = "\xF0\x9F\x98\x80";
  const std::string emojiName = std::string(68, 'a') + face + "bbb";  // 73 units
  EXPECT_EQ(generateTweet(artist(emojiName)), "#NowPlaying " + std::string(68, 'a') + "... on @VekMelvo! #LetsPlay");

  // A double cut: both parts lose half of the excess; a part shorter than that keeps only "...".
  Value song = kSong;
  song["title"] = std::string(80, 's');
  song["more_info"]["album"] = "Al";
  const std::string post = generateTweet(song);
  // Whole post: 36 + 2 quotes + 80 + " from " 6 + 2 = 126 units; excess 18, h 9.
  EXPECT_EQ(post, "#NowPlaying \"" + std::string(68, 's') + "...\" from ... on @VekMelvo! #LetsPlay");
}

}  // namespace
}  // namespace melvo
