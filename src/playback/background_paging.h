#pragma once
// The rest of a long list fetched in the background and put into the play queue: a list screen
// shows (and queues) only its first page of a playlist, a show's episodes or a channel's songs.
// One call is one request; a request error, a reply of another shape or an empty page changes
// nothing and shows nothing.
//
// A playlist is asked for from its first page: into an empty queue the page is played, into a
// running one it is appended; then the library's playlist requests page the rest from page 2
// with the same page size, applying the same action to each page in order (a page that fails
// ends that paging, so no page is queued twice or skipped). Show episodes and channel songs:
// the page of the context (`p`, default "2"; `n`, default the grid page size) is appended.
#include <cstdint>

#include "platform/runtime/value.h"

namespace melvo {

class BackgroundPaging {
 public:
  static constexpr const char* kPlaylistMethod = "playlist.getDetails";
  static constexpr const char* kShowEpisodesMethod = "show.getAllEpisodes";
  static constexpr const char* kChannelMethod = "channel.getDetails";
  // The user default of a show's episode order is this key, "_" and the show id.
  static constexpr const char* kEpisodeSortOrderKey = "kEpisodeSortOrder";
  static constexpr std::int32_t kChannelSongs = 12000;
  static constexpr std::int32_t kChannelSongList = 12010;

  // Main thread. `context` may hold the page keys "p" and "n" (texts).
  static void fetchMediaInBackgroundForType(std::int32_t viewType, const Value& parentInfo, const Value* context);
};

}  // namespace melvo
