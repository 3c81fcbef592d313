// Artwork URL sizing: the bucket tables of both artwork rules, the "/editorial/" rule, video
// thumbnails and social-network pictures.
#include "foundation_ui/image_urls.h"

#include <gtest/gtest.h>

#include "platform/storage/configuration.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// The "500x500" token in both URLs is what the sizing rules swap. It is also the largest bucket,
// so a request for 500 or more gives the URL back unchanged.
const std::string kArt = "http://127.0.0.1:8080/artwork/album-x-500x500.jpg";
const std::string kEditorial = "http://127.0.0.1:8080/editorial/banner-500x500.jpg";

struct BucketCase {
  unsigned long n;
  const char* token;
};

// The bucket chosen is the smallest one not below the requested number. So 96 passes over 80 and
// takes 150, 151 goes up to 250, and 0 takes the first bucket. Numbers above the last bucket, such
// as 600, stay at 500.
TEST(ImageUrlsTest, SquareBucketsChooseTheExactOrNextLargerOrLast) {
  const BucketCase cases[] = {
      {0, "50x50"},     {1, "50x50"},     {50, "50x50"},     {51, "80x80"},     {80, "80x80"},
      {96, "150x150"},  {150, "150x150"}, {151, "250x250"},  {200, "250x250"},  {250, "250x250"},
      {300, "350x350"}, {350, "350x350"}, {400, "500x500"},  {500, "500x500"},  {600, "500x500"},
      {100000, "500x500"},
  };
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace is what tells which number failed.
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Util_n::getImageSize(c.n, kArt), "http://127.0.0.1:8080/artwork/album-x-" + std::string(c.token) + ".jpg");
  }
}

// With the two middle buckets left out, anything from 151 up goes straight to 500. A request for
// 200 gives 250x250 on an ordinary artwork URL but 500x500 here.
TEST(ImageUrlsTest, EditorialUrlsSkipThe250And350Buckets) {
  const BucketCase cases[] = {{80, "80x80"}, {150, "150x150"}, {200, "500x500"}, {250, "500x500"},
                              {350, "500x500"}, {600, "500x500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Util_n::getImageSize(c.n, kEditorial),
              "http://127.0.0.1:8080/editorial/banner-" + std::string(c.token) + ".jpg");
  }
  // The older rule knows nothing of editorial URLs.
  EXPECT_EQ(Util::getImageSize(250, kEditorial), "http://127.0.0.1:8080/editorial/banner-250x250.jpg");
}

TEST(ImageUrlsTest, NewRuleReplacesOnlyTheFirstTokenFoundOlderRuleReplacesThemAll) {
  const std::string both = "http://h/a-50x50/b-500x500.jpg";
  // The search finds "50x50" before "500x500" and stops there. The shorter token does not occur
  // inside the longer one, so the second part of the URL is left whole.
  EXPECT_EQ(Util_n::getImageSize(150, both), "http://h/a-150x150/b-500x500.jpg");
  EXPECT_EQ(Util::getImageSize(150, both), "http://h/a-150x150/b-150x150.jpg");
  // Every occurrence of the token found is replaced.
  EXPECT_EQ(Util_n::getImageSize(80, "http://h/150x150/x-150x150.jpg"), "http://h/80x80/x-80x80.jpg");
  // No token: unchanged.
  EXPECT_EQ(Util_n::getImageSize(80, "http://h/plain.jpg"), "http://h/plain.jpg");
  EXPECT_EQ(Util::getImageSize(80, "http://h/plain.jpg"), "http://h/plain.jpg");
}

TEST(ImageUrlsTest, NothingUsableGivesEmptyText) {
  const Value number = 5;
  const Value null = nullptr;
  const Value empty = "";
  // The cast is needed because every element of the braced list must have the same type, and a
  // bare nullptr would not be a Value pointer.
  for (const Value* v : {static_cast<const Value*>(nullptr), &number, &null, &empty}) {
    EXPECT_EQ(Util_n::getImageSize(150, v), "");
    EXPECT_EQ(Util::getImageSize(150, v), "");
    EXPECT_EQ(Util_n::getImageFromSize({100, 360}, v), "");
  }
  const Value url = kArt;
  EXPECT_EQ(Util_n::getImageSize(96, &url), "http://127.0.0.1:8080/artwork/album-x-150x150.jpg");
}

// Only the height counts: the width of 999 passed below has no effect. The smallest height not
// below the request wins, so 145 takes 240 and 300 takes 360, while anything above 720 takes 1080.
TEST(ImageUrlsTest, VideoThumbnailsChooseByHeight) {
  const std::string url = "http://h/video/thumb-1280x720.jpg";
  struct Case {
    float height;
    const char* token;
  };
  const Case cases[] = {{0, "256x144"},   {144, "256x144"}, {145, "426x240"},  {300, "640x360"},
                        {480, "854x480"}, {500, "960x540"}, {720, "1280x720"}, {721, "1920x1080"},
                        {2000, "1920x1080"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(Util_n::getImageFromSize({999, c.height}, url), "http://h/video/thumb-" + std::string(c.token) + ".jpg");
  }
  // The first token found (in ascending order) is the one replaced.
  EXPECT_EQ(Util_n::getImageFromSize({0, 300}, "http://h/256x144/t-1920x1080.jpg"), "http://h/640x360/t-1920x1080.jpg");
  // A square artwork token is not one of the video tokens, so there is nothing to replace.
  EXPECT_EQ(Util_n::getImageFromSize({0, 300}, "http://h/t-500x500.jpg"), "http://h/t-500x500.jpg");
}

// These cases depend on the current configuration, so they run in the world fixture rather than as
// plain tests.
class SocialPictureTest : public melvo::test::WorldTest {};

TEST_F(SocialPictureTest, SocialPicturesAskForTheSizeByQuery) {
  const std::string domain = ImageUrls::kDefaultSocialPictureDomain;
  const std::string base = "https://" + domain + "/12345/picture";
  // The old query is dropped, not extended: "type=large" is gone from the result.
  EXPECT_EQ(Util_n::getImageSize(96, base + "?type=large"), base + "?width=96&height=96");
  EXPECT_EQ(Util::getImageSize(600, base), base + "?width=600&height=600");
  // The size is the one asked for, not a bucket.
  EXPECT_EQ(Util_n::getImageSize(0, base), base + "?width=0&height=0");
  // A text that cannot be read as a URL goes on with the token rule: unchanged here.
  const std::string broken = "https://" + domain + "/a b?x=1";
  // The blank in the path is what makes the text unreadable as a URL, and it holds no size token
  // either.
  EXPECT_EQ(Util_n::getImageSize(96, broken), broken);
}

TEST_F(SocialPictureTest, TheDomainIsASetting) {
  platform::Configuration::current().set(ImageUrls::kSocialPictureDomainSetting, "pics.friends.test");
  EXPECT_EQ(Util_n::getImageSize(80, "https://pics.friends.test/u/1?s=9"), "https://pics.friends.test/u/1?width=80&height=80");
  // The old default host is now an ordinary one. The token in its path shows that the URL falls
  // through to the bucket rule, giving 80x80 and no query.
  const std::string old = "https://" + std::string(ImageUrls::kDefaultSocialPictureDomain) + "/u/1-500x500";
  EXPECT_EQ(Util_n::getImageSize(80, old), "https://" + std::string(ImageUrls::kDefaultSocialPictureDomain) + "/u/1-80x80");
  // Empty: the rule is off.
  platform::Configuration::current().set(ImageUrls::kSocialPictureDomainSetting, "");
  EXPECT_EQ(Util_n::getImageSize(80, "https://pics.friends.test/u/1"), "https://pics.friends.test/u/1");
}

}  // namespace
}  // namespace melvo
