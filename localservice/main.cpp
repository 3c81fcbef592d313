// melvo-local-service: runs the local content service until SIGINT or SIGTERM.
//
//   melvo-local-service [--port N] [--socket-port N] [--resources DIR] [--data DIR] [--cert PEM --key PEM]
//
// Options and environment variables: --help, and localservice/README.md. The first line on stdout
// is the HTTP base URL (a client's API host), the second the search websocket's URL; the keys of
// the environment are never printed. An option that does not read exits with status 2 and the
// usage; a start that fails (a port that cannot be bound, a --data that is no folder, TLS files
// that cannot serve) exits with status 1, naming what and why.
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "melvo/localservice/command_line.h"
#include "melvo/localservice/local_service.h"

namespace {

constexpr const char* kStreamKeyVariable = "MELVO_STREAM_URL_KEY";
// The same variable as the client's lyricsSignatureSalt setting.
constexpr const char* kLyricsSaltVariable = "MELVO_LYRICS_SIGNATURE_SALT";

}  // namespace

int main(int argc, char** argv) {
  const auto read = melvo::localservice::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<std::string>(&read)) {
    std::cerr << "melvo-local-service: " << *problem << "\n" << melvo::localservice::commandLineUsage();
    return 2;
  }
  const auto& line = std::get<melvo::localservice::CommandLine>(read);
  if (line.help) {
    std::cout << melvo::localservice::commandLineUsage();
    return 0;
  }
  melvo::localservice::LocalServiceOptions options = line.options;
  if (const char* streamKey = std::getenv(kStreamKeyVariable); streamKey && *streamKey) {
    options.streamUrlKey = streamKey;
  }

  // Block the stop signals in every thread; the main thread waits for them below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  melvo::localservice::LocalService service(options);
  if (!service.start()) {
    std::cerr << "melvo-local-service: " << service.lastError() << "\n";
    return 1;
  }
  if (const char* salt = std::getenv(kLyricsSaltVariable); salt && *salt) {
    service.setState("lyrics_signature_salt", salt);
  }
  std::cout << service.baseUrl() << "\n" << service.socketUrl() << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  service.stop();
  return 0;
}
