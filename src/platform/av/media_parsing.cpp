#include "platform/av/media_parsing.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/av/media_types.h"

namespace melvo::platform {

namespace {

constexpr const char* kPlaylistTag = "#EXTM3U";

bool startsWithText(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string lowerAscii(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A run of decimal digits filling `text`, within int64.
std::optional<std::int64_t> decimalNumber(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr double kShortestSegmentSeconds = 0.001;

bool isHttpUrl(const std::string& url) {
  std::string l = lowerAscii(url.substr(0, 8));
  return startsWithText(l, "http://") || startsWithText(l, "https://");
}

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// The length in bytes of the MPEG audio Layer III frame whose header starts `h`, with its
// version and sample rate index in `kind`; 0 when the four bytes are not such a header.
std::size_t mp3FrameLength(const std::uint8_t* h, int* kind) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
  const int layer = (h[1] >> 1) & 3;    // 1: Layer III
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static constexpr int kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static constexpr int kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bitrateIndex];
  *kind = version * 4 + rateIndex;
  return std::size_t((mpeg1 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
}

}  // namespace

bool startsWithMp3Frames(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  if (bytes.size() >= 10 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
    std::size_t tag = 0;
    for (int i = 6; i < 10; ++i) {
      if (bytes[i] & 0x80) return false;  // a tag size is written 7 bits a byte
      tag = (tag << 7) | bytes[i];
    }
    at = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);  // header, body and a footer when flagged
  }
  int firstKind = -1;
  for (int frame = 0; frame < 3; ++frame) {
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    int kind = -1;
    const std::size_t length = mp3FrameLength(bytes.data() + at, &kind);
    if (length < 4 || (firstKind >= 0 && kind != firstKind)) return false;
    firstKind = kind;
    at += length;
  }
  return true;
}

bool isSaneDuration(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= kLongestMediaSeconds; }

std::optional<ContentRange> parseContentRange(std::string_view field) {
  constexpr std::string_view kUnit = "bytes ";
  if (field.size() < kUnit.size() || lowerAscii(std::string(field.substr(0, kUnit.size()))) != kUnit) return std::nullopt;
  field.remove_prefix(kUnit.size());
  auto slash = field.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view span = field.substr(0, slash);
  std::string_view total = field.substr(slash + 1);
  ContentRange range;
  if (total != "*") {
    range.total = decimalNumber(total);
    if (!range.total) return std::nullopt;
  }
  if (span == "*") return range.total ? std::optional(range) : std::nullopt;  // an unsatisfied range
  auto dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto first = decimalNumber(span.substr(0, dash));
  auto last = decimalNumber(span.substr(dash + 1));
  if (!first || !last || *last < *first || (range.total && *last >= *range.total)) return std::nullopt;
  range.first = *first;
  range.last = *last;
  return range;
}

double HlsPlaylist::totalDuration() const {
  double total = 0;
  for (const auto& s : segments) total += s.duration;
  return total;
}

std::pair<std::size_t, double> HlsPlaylist::segmentAt(double t) const {
  double start = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (t < start + segments[i].duration || i + 1 == segments.size()) return {i, start};
    start += segments[i].duration;
  }
  return {0, 0};
}

bool startsWithPlaylistTag(const std::string& text) {
  std::size_t at = startsWithText(text, "\xEF\xBB\xBF") ? 3 : 0;
  return text.compare(at, std::strlen(kPlaylistTag), kPlaylistTag) == 0;
}

std::string resolveUrl(const std::string& base, const std::string& reference) {
  if (reference.find("://") != std::string::npos) {
    auto colon = reference.find(':');
    auto slash = reference.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return reference;
  }
  auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) return reference;
  if (startsWithText(reference, "//")) return base.substr(0, schemeEnd + 1) + reference;
  auto pathStart = base.find('/', schemeEnd + 3);
  std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
  if (startsWithText(reference, "/")) return origin + reference;
  std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  // Dot segments of the reference.
  std::string joined = path + reference;
  auto q = joined.find_first_of("?#");
  std::string joinedPath = joined.substr(0, q);
  std::string tail = q == std::string::npos ? "" : joined.substr(q);
  std::vector<std::string> parts;
  std::stringstream in(joinedPath);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != "." && !part.empty()) {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (!out.empty() && joinedPath.back() == '/') out += "/";
  return origin + (out.empty() ? "/" : out) + tail;
}

std::optional<HlsPlaylist> parseHlsPlaylist(const std::string& text, const std::string& url,
                                            const std::set<std::string>& visited, std::string* nestedUrl,
                                            MediaError* error) {
  auto refuse = [&](const std::string& reason) -> std::optional<HlsPlaylist> {
    if (error) *error = MediaError::make(MediaErrorCode::PlaylistRefused, "The playlist cannot be played.", reason);
    return std::nullopt;
  };
  if (!startsWithPlaylistTag(text)) return refuse("not a playlist");
  if (nestedUrl) nestedUrl->clear();
  HlsPlaylist playlist;
  std::istringstream in(text);
  std::string line;
  double pendingDuration = -1;
  bool variantNext = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (startsWithText(line, "#EXTINF:")) {
        // "#EXTINF:<seconds>,<title>": a decimal number of seconds, finite and sane.
        std::string value = line.substr(8, line.find(',', 8) == std::string::npos ? std::string::npos
                                                                                    : line.find(',', 8) - 8);
        std::size_t used = 0;
        try {
          pendingDuration = std::stod(value, &used);
        } catch (const std::exception&) {
          return refuse("unreadable segment duration");
        }
        // A segment shorter than a millisecond ("1e-300") would make the stream's length 0 s.
        if (used != value.size() || !isSaneDuration(pendingDuration) || pendingDuration < kShortestSegmentSeconds) {
          return refuse("unreadable segment duration");
        }
      } else if (startsWithText(line, "#EXT-X-STREAM-INF")) {
        variantNext = true;
      } else if (startsWithText(line, "#EXT-X-KEY") && line.find("METHOD=NONE") == std::string::npos) {
        return refuse("encrypted segments");
      }
      continue;
    }
    std::string target = withoutFragment(resolveUrl(url, line));
    if (!isHttpUrl(target)) return refuse("an entry is not an http or https URL");
    if (visited.count(target) || target == withoutFragment(url)) return refuse("the playlist refers to itself");
    if (variantNext) {
      if (nestedUrl && nestedUrl->empty()) *nestedUrl = target;
      variantNext = false;
      continue;
    }
    std::string path = lowerAscii(target.substr(0, target.find('?')));
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".m3u8") == 0) return refuse("a media playlist names a playlist");
    playlist.segments.push_back({target, pendingDuration < 0 ? 0 : pendingDuration});
    pendingDuration = -1;
  }
  if (nestedUrl && !nestedUrl->empty()) return playlist;
  if (playlist.segments.empty()) return refuse("no segments");
  if (playlist.totalDuration() > kLongestMediaSeconds) return refuse("the playlist is longer than any media");
  return playlist;
}

}  // namespace melvo::platform
