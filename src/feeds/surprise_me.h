#pragma once
// "Surprise Me", offered by the browse page and the empty player: one of the launch data's
// surprise lists is drawn at random and twenty of its songs are asked for, with a toast while
// they come; a reply without songs shows the "Oops!" dialog. What the songs then do is the
// caller's. Main thread only.
#include <functional>

#include "platform/runtime/value.h"

namespace melvo::surprise_me {

inline constexpr const char* kMethod = "playlist.getDetailsForFeaturedRandom";
inline constexpr int kSongCount = 20;
inline constexpr const char* kToast = "Building your surprise!\nOne moment...";
inline constexpr const char* kFailedTitle = "Oops!";
inline constexpr const char* kFailedMessage =
    "Not the surprise we had in mind, but we couldn't connect. Please try again!";

// False (nothing asked) when the launch data names no surprise list. Otherwise the toast
// shows and the request goes; `reply` or `failure` (which may be empty) runs on the main loop.
bool request(std::function<void(const Value& reply)> reply, std::function<void()> failure);
// The reply's "list" when it is a non-empty array; otherwise the "Oops!" dialog shows and the
// answer is nullptr.
const Value* songsOf(const Value& reply);
void showFailed();

}  // namespace melvo::surprise_me
