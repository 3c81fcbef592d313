#include "melvo/localservice/connection_registry.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace melvo::localservice {
namespace {

// A connected loopback TCP pair: the accepted end and the client end.
struct TcpPair {
  int accepted = -1;
  int client = -1;
  int localPort = 0;  // of the accepted end
  int peerPort = 0;

  TcpPair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    accepted = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    localPort = ntohs(addr.sin_port);
    sockaddr_in peer{};
    len = sizeof peer;
    ::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &len);
    peerPort = ntohs(peer.sin_port);
  }
  ~TcpPair() {
    if (accepted >= 0) ::close(accepted);
    if (client >= 0) ::close(client);
  }
  TcpPair(const TcpPair&) = delete;
  TcpPair& operator=(const TcpPair&) = delete;

  // Whether a byte still goes from the accepted end to the client.
  bool stillCarries() const {
    char byte = 'x';
    if (::send(accepted, &byte, 1, MSG_NOSIGNAL) != 1) return false;
    return ::recv(client, &byte, 1, 0) == 1;
  }
  // Whether the client sees the connection end.
  bool clientSeesEnd() const {
    char byte;
    return ::recv(client, &byte, 1, 0) == 0;
  }
};

TEST(ConnectionRegistryTest, EndsTheConnectionsItNoted) {
  TcpPair a, b, other;
  ASSERT_GE(a.accepted, 0);
  ConnectionRegistry registry;
  registry.noteDescriptor(a.accepted);
  registry.noteDescriptor(b.accepted);
  EXPECT_TRUE(registry.shutdown(a.localPort, a.peerPort));
  EXPECT_TRUE(a.clientSeesEnd());
  EXPECT_TRUE(b.stillCarries());
  EXPECT_EQ(registry.shutdownAll(), 2);  // a again (harmless) and b
  EXPECT_TRUE(b.clientSeesEnd());
  EXPECT_TRUE(other.stillCarries()) << "a connection never noted is left alone";
  EXPECT_FALSE(registry.shutdown(other.localPort, other.peerPort));
}

TEST(ConnectionRegistryTest, AForgottenConnectionIsLeftAlone) {
  TcpPair a;
  ConnectionRegistry registry;
  registry.noteDescriptor(a.accepted);
  registry.forgetDescriptor(a.accepted);
  EXPECT_FALSE(registry.shutdown(a.localPort, a.peerPort));
  EXPECT_EQ(registry.shutdownAll(), 0);
  EXPECT_TRUE(a.stillCarries());
}

TEST(ConnectionRegistryTest, ADescriptorNumberReusedForAnotherSocketIsLeftAlone) {
  ConnectionRegistry registry;
  auto noted = std::make_unique<TcpPair>();
  const int number = noted->accepted;
  registry.noteDescriptor(number);
  // The worker closes its connection, and the number comes back as another socket of the process.
  TcpPair unrelated;
  ::close(noted->accepted);
  noted->accepted = -1;
  ASSERT_EQ(::dup2(unrelated.accepted, number), number);
  EXPECT_EQ(registry.shutdownAll(), 0);
  EXPECT_TRUE(unrelated.stillCarries()) << "the unrelated socket was cut";
  ::close(number);
}

}  // namespace
}  // namespace melvo::localservice
