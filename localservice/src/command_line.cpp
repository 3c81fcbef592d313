/*
 * Turns the program's argument strings into either a filled CommandLine or an error message, and
 * holds the usage text. The arguments are walked once from left to right, and the first mistake
 * ends the walk. Checks that involve two options wait until the walk is over, so options may come
 * in any order, and a repeated option overwrites its earlier value. Paths are checked only for
 * being non-empty.
 */
#include "melvo/localservice/command_line.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::localservice {

namespace {

// A TCP port: decimal digits only, 0 to 65535 (0: an ephemeral port).
std::optional<int> commandLinePort(std::string_view text) {
  int port = -1;
  // from_chars stops at the first character it cannot use: "80x" gives 80 with end on the x, so
  // end must be compared with the end of the text. A number too big for an int comes back as an
  // error, while 70000 parses and fails the range test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

std::variant<CommandLine, std::string> readCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // The recorded requests and analytics batches are for a test that holds the service in its
  // own process; the program's are read by nobody and would only grow with the hours it runs.
  line.options.recordsKept = 0;
  std::string certificate;
  std::string privateKey;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      // Help does not end the walk, so a mistake after it is still reported as an error.
      line.help = true;
      continue;
    }
    const bool takesValue = option == "--port" || option == "--socket-port" || option == "--resources" ||
                            option == "--data" || option == "--cert" || option == "--key";
    if (!takesValue) return "unknown option " + option;
    // This check must come before the ++i below, which steps onto the value. The next argument is
    // taken as the value even if it looks like an option.
    if (i + 1 >= arguments.size()) return option + " needs a value";
    const std::string& value = arguments[++i];
    if (option == "--port" || option == "--socket-port") {
      const auto port = commandLinePort(value);
      if (!port) return option + " needs a port number from 0 to 65535, not \"" + value + "\"";
      (option == "--port" ? line.options.port : line.options.webSocketPort) = *port;
    } else if (value.empty()) {
      return option + " needs a non-empty value";
    } else if (option == "--resources") {
      line.options.resourcesDir = value;
    } else if (option == "--data") {
      line.options.dataDir = value;
    } else if (option == "--cert") {
      certificate = value;
    } else {
      privateKey = value;
    }
  }
  // Two zeros do not clash, since each asks for any free port.
  if (line.options.port != 0 && line.options.port == line.options.webSocketPort) {
    return "--port and --socket-port are both " + std::to_string(line.options.port) +
           ": the HTTP service and the websocket endpoint each need a port of their own";
  }
  // Empty means "not given" here, because the loop refuses empty values. The two tests differ just
  // when one option came without the other; with neither, tls is left as it was.
  if (certificate.empty() != privateKey.empty()) return "--cert and --key go together";
  if (!certificate.empty()) line.options.tls = TlsFiles{certificate, privateKey};
  return line;
}

std::string commandLineUsage() {
  return "usage: melvo-local-service [--port N] [--socket-port N] [--resources DIR] [--data DIR]\n"
         "                           [--cert PEM --key PEM]\n"
         "Serves the sample catalogue on the loopback interface until SIGINT or SIGTERM (Ctrl-C).\n"
         "Prints the HTTP address (a client's API host) and then the search websocket's address.\n"
         "  --port N          the HTTP port (default 0: any free port)\n"
         "  --socket-port N   the search websocket's port (default 0: any free port)\n"
         "  --resources DIR   the folder holding catalogue/ (default: the installed share/melvo,\n"
         "                    or the source tree's resources/ for a program of the build folder)\n"
         "  --data DIR        keeps the sign-in sessions and the libraries in DIR, so they outlive\n"
         "                    a restart on the same folder (default: none; they live in memory)\n"
         "  --cert PEM        serve https and wss with this certificate chain (needs --key)\n"
         "  --key PEM         the private key of --cert\n"
         "  -h, --help        this text\n"
         "Environment:\n"
         "  MELVO_STREAM_URL_KEY         the key the catalogue's stream URLs are enciphered with\n"
         "                               (default: the client's default streamUrlDesKey)\n"
         "  MELVO_LYRICS_SIGNATURE_SALT  the salt of signed lyrics requests (default: the\n"
         "                               client's default lyricsSignatureSalt)\n";
}

}  // namespace melvo::localservice
