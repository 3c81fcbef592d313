#pragma once
// The command line of melvo-local-service (see localservice/README.md): its options, read into
// the service's options, and its usage text. Kept apart from main() so the reading is tested.
#include <string>
#include <variant>
#include <vector>

#include "melvo/localservice/local_service.h"

namespace melvo::localservice {

struct CommandLine {
  LocalServiceOptions options;
  bool help = false;  // --help: print the usage text and stop
};

// The options of `arguments` (without the program name), or the text that names what is wrong
// with them (an unknown option, a missing or unusable value).
std::variant<CommandLine, std::string> readCommandLine(const std::vector<std::string>& arguments);

// Every option and environment variable, one per line.
std::string commandLineUsage();

}  // namespace melvo::localservice
