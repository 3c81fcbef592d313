#pragma once
// What media servers send that is read as text, parsed without any I/O (and so fuzzed on its
// own): Content-Range fields, sane durations, HLS playlists and the first bytes of an MP3.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace melvo::platform {

struct MediaError;

// A Content-Range field: "bytes <first>-<last>/<total>", the total may be "*"; "bytes */<total>"
// (of a 416) has no span.
struct ContentRange {
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  std::optional<std::int64_t> total;
};
// Nothing for a field that is not a byte range as above (last before first, or past the total).
std::optional<ContentRange> parseContentRange(std::string_view field);

// The longest media taken seriously (a duration from a declared size, a playlist's segments):
// anything longer, not finite or not positive is not a duration.
inline constexpr double kLongestMediaSeconds = 24 * 3600;
bool isSaneDuration(double seconds);

struct HlsSegment {
  std::string url;
  double duration = 0;
};

// A parsed media playlist; a master playlist is followed to its first variant.
struct HlsPlaylist {
  std::vector<HlsSegment> segments;
  double totalDuration() const;
  // Index of the segment holding time t and that segment's start time.
  std::pair<std::size_t, double> segmentAt(double t) const;
};

// Parses playlist text fetched from `url`. `nestedUrl` receives the first variant of a master
// playlist. Fails with PlaylistRefused for text that is not a playlist, an entry that is not
// http(s) or that names a playlist already visited (itself), a media playlist naming playlists,
// encrypted segments or no segments, a segment duration that is not a sane number of seconds
// (isSaneDuration), or segments adding up to more than kLongestMediaSeconds.
std::optional<HlsPlaylist> parseHlsPlaylist(const std::string& text, const std::string& url,
                                            const std::set<std::string>& visited, std::string* nestedUrl,
                                            MediaError* error);
// Whether a stream's first bytes are plainly MP3: an optional ID3v2 tag, then MPEG audio Layer
// III frames, each header valid and each following the last at its length, three headers in a
// row within the bytes given. The decoder then opens the stream as MP3 at once instead of asking every
// format the media library knows (which runs, and keeps resident, the probing code of each,
// the tracker-module library's among them); anything else is probed as before.
bool startsWithMp3Frames(std::span<const std::uint8_t> bytes);

// Resolves a reference against a base URL (absolute, scheme-relative, host-relative, relative).
std::string resolveUrl(const std::string& base, const std::string& reference);
bool startsWithPlaylistTag(const std::string& text);

}  // namespace melvo::platform
