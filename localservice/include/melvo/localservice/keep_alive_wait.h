#pragma once
// The wait of a connection kept alive between two requests: one wait on the connection's socket
// and on its server's stop descriptor, until the keep-alive deadline. A connection at rest costs
// the process no wake-ups, and a stop ends every such wait at once.
#include <chrono>

namespace melvo::localservice {

// A server's stop, as a descriptor a wait can watch: once signalled it stays signalled (every
// wait, present and later, ends), for the life of the server.
class StopDescriptor {
 public:
  StopDescriptor();
  ~StopDescriptor();
  StopDescriptor(const StopDescriptor&) = delete;
  StopDescriptor& operator=(const StopDescriptor&) = delete;

  void signal();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for the next request on a kept-alive connection: true when the socket has bytes to read
// or its peer ended the connection (reading then tells which); false once the deadline passes,
// when the server stops (a stop wins over bytes waiting), or on an error of the socket.
bool waitForNextRequest(int sock, const StopDescriptor& stop, std::chrono::steady_clock::time_point deadline);

}  // namespace melvo::localservice
