#pragma once
// What a host may read of the item playing: the now-playing information the desktop's media
// controls show (title, artist, album, duration, elapsed time, rate) and the item's position now.
// Read-only: the SDK writes it as its player starts, pauses, seeks and moves on.
#include <optional>
#include <string>

#include "melvo/export.h"

namespace melvo {

struct NowPlayingDetails {
  std::string title;
  std::string artist;
  std::string album;
  // The item's length in seconds as its record gives it; 0 when it gives none.
  double duration = 0;
  // Seconds played when the play state last changed (a start, a pause, a seek): the info as
  // written, which does not move while the item plays.
  double elapsed = 0;
  // 1 while the item plays (or loads to play), 0 while it is paused.
  double rate = 0;
  // Seconds played now: the elapsed time run on at the rate while the player really plays (not
  // while it loads or stalls); the value the desktop controls show as the position.
  double position = 0;
};

// The item the now-playing information describes; nothing before the first item plays, after
// the queue is cleared, or with no World. Main thread (from another: nothing, and an error is
// logged once).
MELVO_API std::optional<NowPlayingDetails> nowPlayingDetails();

}  // namespace melvo
