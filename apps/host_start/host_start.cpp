/*
 * Turns a host's command line into a running install and a service the settings point at. The
 * arguments parseHostArguments gathers feed the later calls: the sandbox goes through sandboxFor
 * to openInstall and serviceFor, and the addresses end in a HostService that pointSettingsAt
 * copies into the current configuration. When no API host is given, serviceFor starts a local
 * service and remembers its port in a file under the sandbox, so that the next run can ask for the
 * same one. The calls report failure through their result and stderr; only a help flag ends the
 * process here.
 */
#include "host_start.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "melvo/localservice/local_service.h"
#include "melvo/settings.h"
#include "platform/storage/file_io.h"

namespace melvo::apphost {

namespace {

// The port a service on this install had last time; 0 when none is known.
int hostSavedPort(const std::filesystem::path& file) {
  std::ifstream in(file);
  int port = 0;
  // A missing file fails the read just as text does, and a port outside 1024 to 65535 counts as
  // unknown: "80" and "70000" both give 0, which serviceFor takes as no saved port.
  if (!(in >> port) || port < 1024 || port > 65535) return 0;
  return port;
}

void hostSavePort(const std::filesystem::path& file, int port) {
  platform::storage::writeFileAtomically(file, std::to_string(port) + "\n");
}

}  // namespace

bool parseHostArguments(int argc, char** argv, const std::string& program, HostArguments& common,
                        const std::vector<HostFlag>& own, const std::function<void()>& usage) {
  // Each common flag's function writes straight into `common`; the comma expression assigns and
  // then answers true, so these flags refuse no value.
  const std::vector<HostFlag> flags = [&] {
    std::vector<HostFlag> all{
        {"--api-host", true, [&](const std::string& v) { return common.apiHost = v, true; }},
        {"--socket-host", true, [&](const std::string& v) { return common.socketHost = v, true; }},
        {"--resources", true, [&](const std::string& v) { return common.resources = v, true; }},
        {"--sandbox", true, [&](const std::string& v) { return common.sandbox = v, true; }},
        {"--dark", false, [&](const std::string&) { return common.dark = true; }},
    };
    // The host's own flags come after the common ones, and the search below takes the first match,
    // so a common flag wins over one of the same name.
    all.insert(all.end(), own.begin(), own.end());
    return all;
  }();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage();
      std::exit(0);
    }
    const auto flag = std::find_if(flags.begin(), flags.end(), [&](const HostFlag& f) { return f.name == a; });
    if (flag == flags.end()) {
      std::fprintf(stderr, "%s: unknown argument %s\n", program.c_str(), a.c_str());
      usage();
      return false;
    }
    std::string value;
    if (flag->takesValue) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", program.c_str(), a.c_str());
        return false;
      }
      // The next argument is the value whatever it looks like: "--sandbox --dark" names a folder
      // "--dark". Moving `i` on keeps the value from being read as a flag.
      value = argv[++i];
    }
    if (!flag->take(value)) return false;
  }
  return true;
}

// Defined here because the header only declares LocalService, and delete needs the complete type
// to run its destructor.
void LocalServiceEnd::operator()(localservice::LocalService* service) const { delete service; }

void stopService(HostService& service) {
  if (service.local) service.local->stop();
}

bool openInstall(std::optional<platform::World>& world, const std::filesystem::path& sandbox,
                 const std::filesystem::path& resourcesDir, const std::string& program) {
  platform::WorldOptions options;
  options.sandboxRoot = sandbox;
  options.resourcesDir = resourcesDir;
  try {
    // A constructor that throws leaves `world` empty. Only a refused folder becomes false; other
    // exceptions pass on to the caller.
    world.emplace(options);
  } catch (const platform::DataFolderRefused& refused) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), refused.what());
    return false;
  }
  return true;
}

std::filesystem::path sandboxFor(const std::filesystem::path& given, const std::string& program, bool* temporary) {
  *temporary = given.empty();
  if (!given.empty()) return given;
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // Only the path is put together here: program "demo" with process 4211 gives /tmp/demo-4211 when
  // the temporary folder is /tmp.
  return base / (program + "-" + std::to_string(::getpid()));
}

std::optional<HostService> serviceFor(const std::string& apiHost, const std::string& socketHost,
                                      const std::filesystem::path& resourcesDir, const std::filesystem::path& sandbox,
                                      const std::string& program) {
  HostService service;
  service.apiHost = apiHost;
  service.socketHost = socketHost;
  if (!apiHost.empty()) return service;
  localservice::LocalServiceOptions options;
  options.resourcesDir = resourcesDir;
  options.dataDir = sandbox / "local-service";
  // A host reads none of the requests the service records (a test's look into it): kept, they
  // would grow its memory for the first thousands of requests of a long play.
  options.recordsKept = 0;
  const std::filesystem::path portFile = options.dataDir / "port";
  options.port = hostSavedPort(portFile);
  service.local.reset(new localservice::LocalService(options));
  // A saved port may be taken by now, so one failure is followed by a second service with port 0.
  // A first try that already had port 0 is not repeated.
  if (!service.local->start() && options.port != 0) {
    options.port = 0;
    service.local.reset(new localservice::LocalService(options));
    service.local->start();
  }
  if (!service.local->lastError().empty()) {
    std::fprintf(stderr, "%s: the local service did not start: %s\n", program.c_str(),
                 service.local->lastError().c_str());
    return std::nullopt;
  }
  // Asked of the started service, since its port can differ from the one in the options after the
  // second try.
  hostSavePort(portFile, service.local->port());
  service.apiHost = service.local->baseUrl();
  if (service.socketHost.empty()) service.socketHost = service.local->socketUrl();
  std::printf("local service: %s\n", service.apiHost.c_str());
  return service;
}

void pointSettingsAt(const HostService& service) {
  auto& settings = platform::Configuration::current();
  settings.set(platform::settings::apiServerHost, service.apiHost);
  settings.set(platform::settings::carrierIdentityHost, service.apiHost);
  settings.set(platform::settings::staticFileHost, service.apiHost);
  // An unknown socket host leaves the setting as it was instead of blanking it.
  if (!service.socketHost.empty()) settings.set(platform::settings::socketServerHost, service.socketHost);
}

}  // namespace melvo::apphost
