#pragma once
// What the demo and the desktop host both do before the SDK starts: their command line's common
// flags, the install's folder (the one given, or a temporary one for the run), the service (the
// one given, or the local content service started in-process on the install) and the SDK's
// settings pointed at it. Public headers only, as a host includes them.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "melvo/world.h"

namespace melvo::localservice {
class LocalService;
}  // namespace melvo::localservice

namespace melvo::apphost {

// The flags both hosts take.
struct HostArguments {
  std::string apiHost;              // --api-host URL; empty: the in-process local service
  std::string socketHost;           // --socket-host HOST: the search socket ("ws://..." or a wss host)
  std::filesystem::path resources;  // --resources DIR: the sample catalogue and the seed databases
  std::filesystem::path sandbox;    // --sandbox DIR; empty: a fresh temporary install
  bool dark = false;                // --dark
};

// A flag of one host's own: `take` gets its value (empty for a flag that takes none) and answers
// false, having said why on stderr, when the value will not do.
struct HostFlag {
  std::string name;
  bool takesValue = false;
  std::function<bool(const std::string& value)> take;
};

// Reads the command line into `common` and the host's own flags. --help and -h print `usage` and
// end the program (status 0). False, the reason on stderr after PROGRAM (and the usage after an
// unknown argument), for an unknown argument, a flag without its value or a value refused.
bool parseHostArguments(int argc, char** argv, const std::string& program, HostArguments& common,
                        const std::vector<HostFlag>& own, const std::function<void()>& usage);

// The install's folder: `given`, else a new folder PROGRAM-PID in the temporary folder, which
// is temporary (the host removes it when it ends).
std::filesystem::path sandboxFor(const std::filesystem::path& given, const std::string& program, bool* temporary);

// Makes the host's World on the install. The folder is this run's before anything is started or
// written for it: a second host on a folder another process holds is refused here, the reason
// (the folder and the process holding it) on stderr after PROGRAM, and false is answered.
bool openInstall(std::optional<platform::World>& world, const std::filesystem::path& sandbox,
                 const std::filesystem::path& resourcesDir, const std::string& program);

// Ends a local service (its own destructor stops it first).
struct LocalServiceEnd {
  void operator()(localservice::LocalService* service) const;
};

struct HostService {
  std::unique_ptr<localservice::LocalService, LocalServiceEnd> local;  // none when the host was given a service
  std::string apiHost;                                // scheme and host of the service's /api.php
  std::string socketHost;                             // its search socket; empty when unknown
};

// The service at apiHost (and its socket at socketHost) when apiHost is given. Else a local
// service that keeps its sign-in sessions and libraries beside the install (SANDBOX/local-service),
// so a second run on the install finds the login and the library of the first; since stream
// addresses name its port and the install keeps them (the queue, the song playing), it takes the
// port of the last run there when that port is free, and notes the one it has. Prints "local
// service: URL"; nothing (the reason on stderr, after PROGRAM) when it did not start.
std::optional<HostService> serviceFor(const std::string& apiHost, const std::string& socketHost,
                                      const std::filesystem::path& resourcesDir, const std::filesystem::path& sandbox,
                                      const std::string& program);

// Where the service is, as any host says it: the settings of the public headers (after the World
// is made, before the SDK starts). The carrier identity service and the static files (fonts)
// are the same service's here.
void pointSettingsAt(const HostService& service);

// Stops the local service, if the host started one (before the host ends).
void stopService(HostService& service);

}  // namespace melvo::apphost
