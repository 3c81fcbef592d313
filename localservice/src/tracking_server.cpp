#include "tracking_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <string>

namespace melvo::localservice::detail {

namespace {

// Waits until the socket can be read (or written) for at most the time given; false on a
// time-out or an error.
bool socketReady(int fd, short events, time_t seconds, time_t microseconds) {
  pollfd entry{fd, events, 0};
  const auto ms = static_cast<int>(seconds * 1000 + microseconds / 1000);
  for (;;) {
    const int r = ::poll(&entry, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (entry.revents & (events | POLLHUP)) != 0 && (entry.revents & POLLNVAL) == 0;
  }
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                     : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (r != 0) return;
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

// One accepted plain connection, read and written with the server's time-outs.
class PlainConnectionStream final : public httplib::Stream {
 public:
  PlainConnectionStream(int fd, time_t readSeconds, time_t readMicros, time_t writeSeconds, time_t writeMicros)
      : fd_(fd), readSeconds_(readSeconds), readMicros_(readMicros), writeSeconds_(writeSeconds),
        writeMicros_(writeMicros) {}

  bool is_readable() const override { return socketReady(fd_, POLLIN, readSeconds_, readMicros_); }
  bool is_writable() const override { return socketReady(fd_, POLLOUT, writeSeconds_, writeMicros_); }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    for (;;) {
      const ssize_t n = ::recv(fd_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  int fd_;
  time_t readSeconds_, readMicros_, writeSeconds_, writeMicros_;
};

}  // namespace

bool TrackingServer::process_and_close_socket(socket_t sock) {
  registry_.noteDescriptor(sock);
  PlainConnectionStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  bool served = false;
  // Each wait runs from the end of the previous request to the keep-alive time, as the library's.
  auto nextRequest = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    return waitForNextRequest(sock, stop_, deadline);
  };
  for (std::size_t left = keep_alive_max_count_; left > 0 && nextRequest(); --left) {
    bool closed = false;
    served = process_request(stream, left == 1, closed, nullptr);
    if (!served || closed) break;
  }
  registry_.forgetDescriptor(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace melvo::localservice::detail
