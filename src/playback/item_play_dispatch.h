#pragma once
// The item play dispatch: what screens, the options sheet, deep links and fetch-then-act call
// when the user plays, queues or plays next one item of any type. The caller gives the item's
// `MediaType`; by it the item is queued directly, fetched first, opens a station, or goes to
// the contextual play of the queue. Nothing here keeps state; everything lands in
// `PlayerLogic`. Main thread only; nothing is reported to the caller.
//
// `through`: 0 adds at the end of the queue, 1 plays next (`QueueThrough`).
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class PlayParentScreen;

namespace MediaUtil_n {

inline constexpr const char* kNoArtistRadioToast = "Oops!Our bad,couldn't fetch artist radio!";
inline constexpr const char* kEpisodeUnavailableToast = "Sorry!\nthis episode is not available.";

void play(const Value& item, const Value* section, std::int64_t index, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent);
void play(const Value& item, const Value* section, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent);
void play(const Value& item, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent);

// play() of an album page's whole list that the page holds packed (a long list), the queue built
// on workers from the page's bytes (PlayerLogic::playPackedSongs); nothing when it holds none.
void playPackedAlbum(const std::shared_ptr<PlayParentScreen>& page, const Value* tracking);

// The completion runs only after a video joins a queue that was not empty.
void addToQueue(const Value& item, std::int32_t mediaType, const Value* tracking,
                const std::shared_ptr<PlayParentScreen>& parent, unsigned through,
                const std::function<void()>& completion);
void addToQueue(const Value& item, std::int32_t mediaType, const Value* tracking,
                const std::shared_ptr<PlayParentScreen>& parent, unsigned through = 0);
void playNext(const Value& item, std::int32_t mediaType, const Value* tracking,
              const std::shared_ptr<PlayParentScreen>& parent, const std::function<void()>& completion = {});

// A featured station from a search result, named by its title, in the language.
void startStationFromSearch(const Value& item, const std::string& language, const Value* tracking);

}  // namespace MediaUtil_n

}  // namespace melvo
