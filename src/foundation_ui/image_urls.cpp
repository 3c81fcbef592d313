/*
 * Fits picture URLs to a wanted size purely by editing their text. The overloads that take a Value
 * check for a usable string and pass a view of it to the string_view overloads, which do the work.
 * Artwork sizing tries the social form first, and an empty result there sends it on to token
 * replacement; video sizing skips that step and picks by height from its own table. The bucket
 * searches rely on the tables being in ascending order.
 */
#include "foundation_ui/image_urls.h"

#include <cstdio>

#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"

namespace melvo {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty pattern is found at every position without moving `at` forward, so the loop below
  // would never end.
  if (from.empty()) return text;
  std::string out;
  std::size_t at = 0;
  // The search goes on behind each match in the source text, so inserted text is never matched
  // again.
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string artworkToken(unsigned long bucket) {
  char token[48];
  // The bucket is passed twice, for width and height: 150 gives "150x150". Two 20-digit numbers,
  // the "x" and the terminator need 42 of the 48 bytes.
  std::snprintf(token, sizeof token, ImageUrls::kArtworkTokenFormat, bucket, bucket);
  return token;
}

// Characters a URL text may hold as it stands (RFC 3986 plus "%"); anything else makes the
// platform's URL-components reader give up.
bool isUrlCharacter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // Bytes of non-ASCII characters end up here as well and are refused, because the set holds ASCII
  // only.
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isSocialPicture(std::string_view url) {
  const std::string domain = ImageUrls::socialPictureDomain();
  // An empty domain would be found in every URL, so it has to be ruled out before the search.
  return !domain.empty() && contains(url, domain);
}

// Steps shared by the two artwork rules: the social-network form, else the chosen token.
// Answers true with `out` filled when the social form applies.
bool socialForm(std::string_view url, unsigned long n, std::string& out) {
  if (!isSocialPicture(url)) return false;
  out = ImageUrls::socialSizedURL(std::string(url), n);
  return !out.empty();
}

}  // namespace

std::string ImageUrls::socialPictureDomain() {
  if (!platform::World::exists()) return kDefaultSocialPictureDomain;
  return platform::Configuration::current().string(kSocialPictureDomainSetting);
}

unsigned long ImageUrls::chooseBucket(unsigned long n, const std::vector<unsigned long>& buckets) {
  // This also protects back() below, which is undefined on an empty list.
  if (buckets.empty()) return n;
  for (unsigned long bucket : buckets) {
    // With the artwork buckets, 200 gives 250, 0 gives 50, and 600 runs past the end to 500.
    if (bucket >= n) return bucket;  // n itself, or the first larger one (ascending list)
  }
  return buckets.back();
}

std::string ImageUrls::socialSizedURL(const std::string& url, unsigned long n) {
  for (unsigned char c : url) {
    if (!isUrlCharacter(c)) return "";
  }
  // The query runs from the first "?" to the fragment (a "?" inside the fragment is not one).
  const std::size_t fragment = url.find('#');
  const std::size_t query = url.find('?');
  std::string base = url;
  // The size format brings its own "?", so an old query has to go first: "host/p?type=large"
  // becomes "host/p".
  if (query != std::string::npos && (fragment == std::string::npos || query < fragment)) {
    const std::size_t end = fragment == std::string::npos ? url.size() : fragment;
    base = url.substr(0, query) + url.substr(end);
  }
  if (base.empty()) return "";
  // The format adds 15 fixed characters and two numbers of at most 20 digits, plus the terminator.
  // That is 56 bytes, so the text is never cut and `written` never exceeds the buffer.
  std::string out(base.size() + 64, '\0');
  const int written = std::snprintf(out.data(), out.size(), kSocialSizeQueryFormat, base.c_str(), n, n);
  // Drops the unused padding; a formatting error gives "", which sends the caller on to the token
  // rule.
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

std::string Util_n::getImageSize(unsigned long n, const Value* url) {
  if (!Util::isNonEmptyString(url)) return "";
  return getImageSize(n, std::string_view(url->get_ref<const std::string&>()));
}

std::string Util_n::getImageSize(unsigned long n, std::string_view url) {
  if (url.empty()) return "";
  std::string social;
  if (socialForm(url, n, social)) return social;
  // The first size token the address holds is replaced; the size is written only then.
  for (const std::string& old : ImageUrls::kArtworkTokens) {
    // List order decides, not the position in the URL: with both "500x500" and "80x80" present,
    // only "80x80" is replaced. "50x50" does not match inside "150x150", since "150" follows the
    // "x" there.
    if (!contains(url, old)) continue;
    const bool editorial = contains(url, ImageUrls::kEditorialMarker);
    // For 200 pixels an editorial URL gets "500x500", any other "250x250".
    const unsigned long bucket =
        ImageUrls::chooseBucket(n, editorial ? ImageUrls::kEditorialBuckets : ImageUrls::kArtworkBuckets);
    return replaceAll(std::string(url), old, artworkToken(bucket));
  }
  return std::string(url);
}

std::string Util::getImageSize(unsigned long n, const Value* url) {
  if (url == nullptr || !url->is_string()) return "";
  return getImageSize(n, std::string_view(url->get_ref<const std::string&>()));
}

std::string Util::getImageSize(unsigned long n, std::string_view urlText) {
  if (urlText.empty()) return "";
  std::string url(urlText);
  std::string social;
  if (socialForm(url, n, social)) return social;
  const std::string token = artworkToken(ImageUrls::chooseBucket(n, ImageUrls::kArtworkBuckets));
  // A later pass may meet the token an earlier one wrote, but only when both are equal, so it
  // replaces the token with itself. A URL with mixed sizes ends up with one size throughout.
  for (auto it = ImageUrls::kArtworkTokens.rbegin(); it != ImageUrls::kArtworkTokens.rend(); ++it) {
    url = replaceAll(url, *it, token);
  }
  return url;
}

std::string Util_n::getImageFromSize(const platform::Size& size, const Value* url) {
  if (!Util::isNonEmptyString(url)) return "";
  return getImageFromSize(size, std::string_view(url->get_ref<const std::string&>()));
}

std::string Util_n::getImageFromSize(const platform::Size& size, std::string_view urlText) {
  if (urlText.empty()) return "";
  const std::string url(urlText);
  const double height = size.height;
  // Starting from the last bucket covers heights above 1080. A height of 300 picks "640x360"; the
  // width plays no part.
  const ImageUrls::VideoBucket* chosen = &ImageUrls::kVideoBuckets.back();
  for (const auto& bucket : ImageUrls::kVideoBuckets) {
    if (bucket.height >= height) {
      chosen = &bucket;
      break;
    }
  }
  for (const auto& bucket : ImageUrls::kVideoBuckets) {
    if (contains(url, bucket.token)) return replaceAll(url, bucket.token, chosen->token);
  }
  return url;
}

}  // namespace melvo
