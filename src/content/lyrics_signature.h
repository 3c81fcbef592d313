#pragma once
// The signature of a lyrics request ("lyrics_sig"), shared by every screen that asks the
// service for lyrics so they all sign alike: the song id, the date "yyyyMMdd" of the moment in
// UTC (POSIX calendar, whatever the device's zone or locale), and the configured salt
// (platform::settings::lyricsSignatureSalt, the value the service checks), joined without
// separators; the SHA-1 of that text as 40 lower-case hex digits; the Base64 of those digits
// (56 characters). One date rule for all: two signers on different zones disagree near
// midnight.
#include <string>

namespace melvo::LyricsSignature {

// The signature for the song id at the moment (UNIX seconds) with the salt.
std::string sign(const std::string& songId, double unixSeconds, const std::string& salt);
// The signature of the song id now (the World's clock) with the configured salt.
std::string signNow(const std::string& songId);

}  // namespace melvo::LyricsSignature
