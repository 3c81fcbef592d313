#pragma once
#include <filesystem>
#include <string>

namespace melvo::platform {
class World;
}

namespace melvo::demo {

// Runs every demo step against the service at apiHost (and its search socket at socketHost,
// when given) on the given (real-mode) World and prints what each did. False when a step failed.
bool runAll(platform::World& world, const std::string& apiHost, const std::string& socketHost);

// Queues the first song the home screen shows and plays a few seconds of it into the null sink;
// prints the now-playing info and the media events. False when it did not play.
bool nowPlayingStep(platform::World& world);

// Plays the first song of the sample album through the player object (equaliser tap included)
// into a WAV file. False when it did not play to its end.
bool playToWav(platform::World& world, const std::string& apiHost, const std::filesystem::path& file);

}  // namespace melvo::demo
