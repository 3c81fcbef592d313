#pragma once
#include <string>

namespace melvo::platform {
class World;
}

namespace melvo::demo {

// Runs every demo step against the service at apiHost (and its search socket at socketHost,
// when given) on the given (real-mode) World and prints what each did. False when a step failed.
bool runAll(platform::World& world, const std::string& apiHost, const std::string& socketHost);

}  // namespace melvo::demo
