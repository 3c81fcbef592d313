// melvo-local-service's command line: every option read, and each wrong one refused with a text
// that names it; the websocket port it names is the one the service listens on.
#include "melvo/localservice/command_line.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <variant>
#include <vector>

namespace melvo::localservice {
namespace {

TEST(CommandLineTest, ReadsEveryOption) {
  const auto read = readCommandLine({"--port", "8080", "--socket-port", "8081", "--resources", "/r", "--data", "/d",
                                     "--cert", "c.pem", "--key", "k.pem"});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(read)) << std::get<std::string>(read);
  const auto& line = std::get<CommandLine>(read);
  EXPECT_FALSE(line.help);
  EXPECT_EQ(line.options.port, 8080);
  EXPECT_EQ(line.options.webSocketPort, 8081);
  EXPECT_EQ(line.options.resourcesDir, "/r");
  EXPECT_EQ(line.options.dataDir, "/d");
  ASSERT_TRUE(line.options.tls.has_value());
  EXPECT_EQ(line.options.tls->certificate, "c.pem");
  EXPECT_EQ(line.options.tls->privateKey, "k.pem");

  const auto none = readCommandLine({});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(none));
  EXPECT_EQ(std::get<CommandLine>(none).options.port, 0);
  EXPECT_EQ(std::get<CommandLine>(none).options.webSocketPort, 0);
  // Nothing reads a program's recorded requests: it keeps none, so it does not grow as it runs.
  EXPECT_EQ(std::get<CommandLine>(none).options.recordsKept, 0u);
  EXPECT_TRUE(std::get<CommandLine>(readCommandLine({"--help"})).help);
}

TEST(CommandLineTest, RefusalsNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;  // a part of the refusal's text
  };
  const Case cases[] = {
      {{"--port", ""}, "--port needs a port number"},
      {{"--port", "abc"}, "--port needs a port number"},
      {{"--port", "80x"}, "\"80x\""},
      {{"--port", "-1"}, "from 0 to 65535"},
      {{"--port", "65536"}, "from 0 to 65535"},
      {{"--port", " 80"}, "--port"},
      {{"--socket-port", ""}, "--socket-port needs a port number"},
      {{"--port"}, "--port needs a value"},
      {{"--resources", ""}, "--resources needs a non-empty value"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"8080"}, "unknown option 8080"},
      {{"--cert", "c.pem"}, "--cert and --key go together"},
      {{"--port", "8080", "--socket-port", "8080"}, "--port and --socket-port are both 8080"},
  };
  for (const Case& c : cases) {
    const auto read = readCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.named;
    EXPECT_NE(std::get<std::string>(read).find(c.named), std::string::npos) << std::get<std::string>(read);
  }
}

TEST(CommandLineTest, UsageDescribesEveryOptionAndVariable) {
  const std::string usage = commandLineUsage();
  for (const char* word : {"--port", "--socket-port", "--resources", "--data", "--cert", "--key", "--help",
                           "MELVO_STREAM_URL_KEY",
                           "MELVO_LYRICS_SIGNATURE_SALT"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

// A free loopback port, found by binding port 0 and letting it go.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

TEST(CommandLineTest, TheWebSocketListensOnTheNamedPort) {
  const int port = freeLoopbackPort();
  ASSERT_GT(port, 0);
  const auto read = readCommandLine({"--socket-port", std::to_string(port)});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(read));
  LocalService service(std::get<CommandLine>(read).options);
  ASSERT_TRUE(service.start()) << service.lastError();
  EXPECT_EQ(service.socketUrl(), "ws://127.0.0.1:" + std::to_string(port));
  // A second service cannot take the same port, and says which.
  LocalService second(std::get<CommandLine>(read).options);
  EXPECT_FALSE(second.start());
  EXPECT_NE(second.lastError().find(std::to_string(port)), std::string::npos) << second.lastError();
  service.stop();
}

// An HTTP port another program holds: the start fails with the port and the system's reason.
TEST(CommandLineTest, AnHttpPortInUseIsNamedWithTheReason) {
  const int port = freeLoopbackPort();
  ASSERT_GT(port, 0);
  const auto read = readCommandLine({"--port", std::to_string(port)});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(read));
  LocalService first(std::get<CommandLine>(read).options);
  ASSERT_TRUE(first.start()) << first.lastError();
  LocalService second(std::get<CommandLine>(read).options);
  EXPECT_FALSE(second.start());
  EXPECT_EQ(second.lastError(), "cannot bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  EXPECT_TRUE(first.running());
  first.stop();
}

}  // namespace
}  // namespace melvo::localservice
