// melvo-local-service: runs the local content service until SIGINT or SIGTERM.
//
//   melvo-local-service [--port N] [--resources DIR] [--cert PEM --key PEM]
//
// The stream URL key comes from the environment variable MELVO_STREAM_URL_KEY (default: the
// service's own key); it is never printed. The first line on stdout is the base URL.
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "melvo/localservice/local_service.h"

namespace {

constexpr const char* kStreamKeyVariable = "MELVO_STREAM_URL_KEY";

void usage() {
  std::cerr << "usage: melvo-local-service [--port N] [--resources DIR] [--cert PEM --key PEM]\n";
}

}  // namespace

int main(int argc, char** argv) {
  melvo::localservice::LocalServiceOptions options;
  std::string cert;
  std::string key;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (arg == "--port" && (value = next())) {
      char* end = nullptr;
      long port = std::strtol(value, &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) {
        std::cerr << "invalid port: " << value << "\n";
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (arg == "--resources" && (value = next())) {
      options.resourcesDir = value;
    } else if (arg == "--cert" && (value = next())) {
      cert = value;
    } else if (arg == "--key" && (value = next())) {
      key = value;
    } else {
      usage();
      return 2;
    }
  }
  if (cert.empty() != key.empty()) {
    std::cerr << "--cert and --key go together\n";
    return 2;
  }
  if (!cert.empty()) options.tls = melvo::localservice::TlsFiles{cert, key};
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
  // The lyrics signature salt of the application's configuration (the same variable), when set.
  if (const char* salt = std::getenv("MELVO_LYRICS_SIGNATURE_SALT"); salt && *salt) {
    service.setState("lyrics_signature_salt", salt);
  }
  std::cout << service.baseUrl() << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  service.stop();
  return 0;
}
