#pragma once
// Artwork URL sizing: the image service keeps every picture at a few fixed sizes whose token
// ("150x150", "640x360" for video thumbnails) stands in the URL. These rewrite a URL to the
// bucket that fits the pixels wanted, so lists fetch small pictures and headers large ones.
// Pictures of the social network's picture host carry no token: their size is asked for with a
// width and height query. The rewriters never fail: what they cannot read comes back unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"
#include "platform/storage/configuration.h"

namespace melvo {

namespace ImageUrls {
// Square artwork buckets in pixels, ascending; URLs under "/editorial/" use only some of them.
inline const std::vector<unsigned long> kArtworkBuckets = {50, 80, 150, 250, 350, 500};
inline const std::vector<unsigned long> kEditorialBuckets = {50, 80, 150, 500};
inline constexpr const char* kEditorialMarker = "/editorial/";
// The artwork tokens in the order they are looked for.
inline const std::vector<std::string> kArtworkTokens = {"50x50",   "80x80",   "150x150",
                                                        "250x250", "350x350", "500x500"};
inline constexpr const char* kArtworkTokenFormat = "%lux%lu";

struct VideoBucket {
  double height;
  const char* token;
};
// Video thumbnail buckets by height, ascending.
inline const std::vector<VideoBucket> kVideoBuckets = {
    {144, "256x144"}, {240, "426x240"}, {360, "640x360"}, {480, "854x480"},
    {540, "960x540"}, {720, "1280x720"}, {1080, "1920x1080"},
};

inline constexpr const char* kSocialSizeQueryFormat = "%s?width=%lu&height=%lu";
// The setting that names the social network's picture host (matched as a substring of the URL),
// and its default. An empty value turns the rule off.
inline constexpr std::string_view kSocialPictureDomainSetting = platform::settings::socialPictureDomain;
inline constexpr const char* kDefaultSocialPictureDomain = "graph.social.example";
// The configured domain (the default without a World).
std::string socialPictureDomain();

// The bucket for n: n itself when it is a bucket, else the first larger one, else the last.
unsigned long chooseBucket(unsigned long n, const std::vector<unsigned long>& buckets);
// The social-network form of the URL: the URL without its query, plus the width and height
// query of n. Empty when the URL cannot be read as URL components (the caller goes on with the
// token rule).
std::string socialSizedURL(const std::string& url, unsigned long n);
}  // namespace ImageUrls

namespace Util_n {
// The artwork URL for n pixels: "" for anything that is not a non-empty string; the social
// network's pictures get the size query; otherwise the first token present ("50x50" first) is
// replaced, every occurrence, by the chosen bucket's token. A URL without a token is unchanged.
std::string getImageSize(unsigned long n, const Value* url);
std::string getImageSize(unsigned long n, std::string_view url);
// The video thumbnail URL for a size (by its height: the bucket itself, the first larger one,
// else 1080): the first of the seven tokens present is replaced, every occurrence.
std::string getImageFromSize(const platform::Size& size, const Value* url);
std::string getImageFromSize(const platform::Size& size, std::string_view url);
}  // namespace Util_n

namespace Util {
// The older artwork rule: no "/editorial/" rule, and every token is replaced in turn ("500x500"
// first, "50x50" last) by the chosen bucket's token. "" for nothing, null or "".
std::string getImageSize(unsigned long n, const Value* url);
std::string getImageSize(unsigned long n, std::string_view url);
}  // namespace Util

}  // namespace melvo
