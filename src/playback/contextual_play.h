#pragma once
// Contextual play: how a tap on an item becomes a queue, by the screen it was tapped on. The
// operations are members of `PlayerLogic` (contextualPlay, sectionPlay, directPlay, defined in
// contextual_play.cpp); this header holds what they share with the item dispatch: the screen
// codes no screen names elsewhere, the feed set and the section list builders.
#include <cstdint>

#include "platform/runtime/value.h"

namespace melvo {

class PlayParentScreen;

namespace play_roads {

// Screen codes the roads tell apart that no built screen carries yet.
inline constexpr int kDownloadedVideosView = 106;
inline constexpr int kFeedListView = 110;
inline constexpr int kTopSongsOfGenreView = 12000;
inline constexpr int kTopSongsOfListView = 12010;
inline constexpr int kTopSongsOfChannelView = 12040;
// An artist's song list holds at most this many items before the page is asked for more.
inline constexpr std::size_t kShortArtistList = 49;

inline constexpr const char* kSourceViewKey = "source_view";
inline constexpr const char* kAbsoluteIndexKey = "absolute_index";
inline constexpr const char* kEpisodeCountKey = "episode_count";
inline constexpr const char* kContentTypeKey = "contentType";
inline constexpr const char* kIsHistoryKey = "isHistory";
inline constexpr const char* kMiniObjectKey = "mini_obj";

// The screens whose taps fetch the item's parent entity instead of queuing the screen's list.
bool isFeedView(int viewType);

// A copy of the item carrying its own bottom source, merged into a copy of the tracking
// dictionary: what a section play queues for the tapped item.
Value withOwnBottomSource(const Value& item, const Value& tracking, const PlayParentScreen* parent);

// The items of a section as a section play queues them: every non-empty dictionary, copied,
// with its top-source entries applied over its bottom-source entries. `mixed` tells whether any
// of them has another MediaType than `mediaType`.
Value sectionList(const Value& items, const Value& section, const PlayParentScreen* parent, int mediaType,
                  bool* mixed = nullptr);

// An album record's song list when it is held packed (a long list); null otherwise.
const Value* packedSongsOf(const Value& record);
// What an album play keeps of a record whose list is packed: its other members as the record
// gives them (unpacked), the song count it gives with its list kept ("list_count").
Value recordWithoutSongs(const Value& record, const Value& songs);

}  // namespace play_roads

}  // namespace melvo
