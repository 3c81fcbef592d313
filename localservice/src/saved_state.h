#pragma once
// What the local service keeps in its data folder, so that it outlives a restart of the service
// as a real service's state does: the sign-in sessions (the state keys the user methods write at
// a login and erase at a logout: "user_state", "signed_in", "login_cookie") in sessions.json,
// and the users' libraries, followed users and channels and their playlists ("libraries",
// "follows", "user_playlists" and the playlists' clock "playlist_clock") in library.json, and
// the radio stations with their places and ratings ("radio_stations", "radio_ratings") in
// radio.json, so that a listener's station goes on after a restart. Each
// file holds only its keys, as one JSON object, readable by its owner only (the sessions hold
// the login cookies).
#include <filesystem>

#include "platform/runtime/value.h"

namespace melvo::localservice::detail {

// The kept keys of `state`, by file: {"sessions.json": {...}, "library.json": {...}, ...}, each file's
// object holding only those of its keys that are present.
Value keptStateOf(const Value& state);

// Puts what `folder` holds into `state`; a file that is missing or cannot be read adds nothing
// (the service then starts with nobody signed in, resp. with empty libraries).
void loadKeptState(const std::filesystem::path& folder, Value& state);

// Writes each file of `folder` whose keys in `state` differ from `before` (what keptStateOf gave
// before the call that may have changed them). A file is replaced whole (a new file renamed over
// the old one). False when one could not be written. Nothing is done without a folder.
bool saveKeptStateIfChanged(const std::filesystem::path& folder, const Value& before, const Value& state);

}  // namespace melvo::localservice::detail
