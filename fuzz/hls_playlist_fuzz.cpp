// What media servers send as text: a playlist (with its references resolved against the
// playlist's URL) and, line by line, Content-Range fields; and the same bytes looked at as the
// first bytes of a stream that may be an MP3. Whatever is accepted must hold:
// segments are http(s) with sane durations, ranges are ordered and within their total.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/av/media_parsing.h"
#include "platform/av/media_types.h"

namespace {

bool isHttpOrHttps(std::string url) {
  for (auto& c : url) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvo::platform;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)startsWithMp3Frames(std::span<const std::uint8_t>(data, size));
  const std::string base = "https://media.example/a/b/list.m3u8?k=1";
  const std::set<std::string> visited = {"https://media.example/a/master.m3u8"};
  std::string nested;
  MediaError error;
  if (auto playlist = parseHlsPlaylist(text, base, visited, &nested, &error)) {
    if (!nested.empty() && !isHttpOrHttps(nested)) std::abort();
    for (const auto& segment : playlist->segments) {
      if (!isHttpOrHttps(segment.url) || !(segment.duration == 0 || isSaneDuration(segment.duration))) std::abort();
    }
    if (nested.empty() && (playlist->segments.empty() || playlist->totalDuration() > kLongestMediaSeconds)) std::abort();
    (void)playlist->segmentAt(playlist->totalDuration() / 2);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    (void)resolveUrl(base, line);
    if (auto range = parseContentRange(line)) {
      if (range->first.has_value() != range->last.has_value()) std::abort();
      if (range->first && *range->last < *range->first) std::abort();
      if (range->first && range->total && *range->last >= *range->total) std::abort();
      if (!range->first && !range->total) std::abort();
    }
    start = end + 1;
  }
  return 0;
}
