#pragma once
// The sign-in sessions of the local service kept in its data folder, so that a login outlives a
// restart of the service as a real service's does: the state keys the user methods write at a
// login and erase at a logout ("user_state", "signed_in", "login_cookie"), in one JSON file.
#include <filesystem>

#include "platform/runtime/value.h"

namespace melvo::localservice::detail {

// The session keys of `state` (an object holding only those present).
Value sessionsOf(const Value& state);

// Puts the sessions saved in `folder` into `state`; nothing when none were saved or the file
// cannot be read (the service then starts with nobody signed in).
void loadSavedSessions(const std::filesystem::path& folder, Value& state);

// Writes the sessions of `state` into `folder` when they differ from `before` (what
// `sessionsOf` gave before the call that may have changed them). The file is replaced whole
// (a new file renamed over the old one) and readable by its owner only: it holds the login
// cookies. False when it could not be written.
bool saveSessionsIfChanged(const std::filesystem::path& folder, const Value& before, const Value& state);

}  // namespace melvo::localservice::detail
