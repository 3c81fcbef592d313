#include "melvo/localservice/connection_registry.h"
#include "melvo/localservice/keep_alive_wait.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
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

// ---- the wait of a kept-alive connection --------------------------------------------------------

// A deadline no test run reaches: a wait that ends only by polling towards it hangs the test.
const auto kFarDeadline = [] { return std::chrono::steady_clock::now() + std::chrono::hours(1); };

TEST(KeepAliveWaitTest, EndsOnBytesAPeersEndAStopOrThePassedDeadline) {
  struct Case {
    const char* what;
    bool bytes, peerEnded, stopped, deadlinePassed;
    bool expected;
  };
  for (const Case& c : {
           Case{"new bytes are a request to serve", true, false, false, false, true},
           Case{"the peer's end is read by the request that follows", false, true, false, false, true},
           Case{"a stop ends the wait at once", false, false, true, false, false},
           Case{"a stop wins over bytes waiting", true, false, true, false, false},
           Case{"the keep-alive deadline passed with nothing sent", false, false, false, true, false},
           Case{"bytes that came by the deadline are still served", true, false, false, true, true},
       }) {
    SCOPED_TRACE(c.what);
    TcpPair pair;
    ASSERT_GE(pair.accepted, 0);
    StopDescriptor stop;
    ASSERT_GE(stop.fd(), 0);
    if (c.bytes) ASSERT_EQ(::send(pair.client, "G", 1, MSG_NOSIGNAL), 1);
    if (c.peerEnded) {
      ::close(pair.client);
      pair.client = -1;
    }
    if (c.stopped) stop.signal();
    const auto deadline = c.deadlinePassed ? std::chrono::steady_clock::now() : kFarDeadline();
    EXPECT_EQ(waitForNextRequest(pair.accepted, stop, deadline), c.expected);
  }
}

TEST(KeepAliveWaitTest, AWaitInProgressEndsOnAStopOrNewBytes) {
  for (const bool byStop : {true, false}) {
    SCOPED_TRACE(byStop ? "stop" : "bytes");
    TcpPair pair;
    StopDescriptor stop;
    bool result = byStop;  // the opposite of what the wait must give
    std::thread waiter([&] { result = waitForNextRequest(pair.accepted, stop, kFarDeadline()); });
    if (byStop) {
      stop.signal();
    } else {
      EXPECT_EQ(::send(pair.client, "G", 1, MSG_NOSIGNAL), 1);
    }
    waiter.join();
    EXPECT_EQ(result, !byStop);
    // A stop holds for every later wait of the server too.
    if (byStop) EXPECT_FALSE(waitForNextRequest(pair.accepted, stop, kFarDeadline()));
  }
}

}  // namespace
}  // namespace melvo::localservice
