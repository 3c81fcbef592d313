#pragma once
#include <string>

namespace melvo::platform {
class World;
}

namespace melvo::demo {

// Runs every demo step against the service at apiHost on the given (real-mode) World and
// prints what each did. False when a step failed.
bool runAll(platform::World& world, const std::string& apiHost);

}  // namespace melvo::demo
