#include "tracking_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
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

// One accepted connection, read and written within the server's time-outs: what the plain and
// the TLS stream share (httplib's own streams are compiled into the library and not declared in
// its header, so a server that serves its connections itself brings its own).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, time_t readSeconds, time_t readMicros, time_t writeSeconds, time_t writeMicros)
      : fd_(fd), readSeconds_(readSeconds), readMicros_(readMicros), writeSeconds_(writeSeconds),
        writeMicros_(writeMicros) {}

  bool is_readable() const override { return socketReady(fd_, POLLIN, readSeconds_, readMicros_); }
  bool is_writable() const override { return socketReady(fd_, POLLOUT, writeSeconds_, writeMicros_); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

 protected:
  const int fd_;

 private:
  time_t readSeconds_, readMicros_, writeSeconds_, writeMicros_;
};

class PlainConnectionStream final : public ConnectionStream {
 public:
  using ConnectionStream::ConnectionStream;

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
};

// After its handshake.
class TlsConnectionStream final : public ConnectionStream {
 public:
  TlsConnectionStream(SSL* ssl, int fd, time_t readSeconds, time_t readMicros, time_t writeSeconds,
                      time_t writeMicros)
      : ConnectionStream(fd, readSeconds, readMicros, writeSeconds, writeMicros), ssl_(ssl) {}

  // A record already read off the socket may hold bytes the socket no longer shows.
  bool is_readable() const override { return SSL_pending(ssl_) > 0 || ConnectionStream::is_readable(); }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (n > 0) return n;
    return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    return n > 0 ? n : -1;
  }

 private:
  SSL* ssl_;
};

// A connection's requests one after the other while it is kept alive, at most `maxCount`: each
// wait for the next runs from the end of the previous request to the keep-alive time, as the
// library's, and is skipped while bytes already read off the socket wait (a TLS record's rest).
// `serve` answers one request (told whether it is the last allowed) and sets `closed` when the
// connection ended; false when a request could not be served.
bool serveWhileKeptAlive(int sock, const StopDescriptor& stop, std::size_t maxCount, time_t keepAliveSeconds,
                         const std::function<bool()>& bytesWaiting,
                         const std::function<bool(bool last, bool& closed)>& serve) {
  auto nextRequest = [&] {
    if (bytesWaiting()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keepAliveSeconds);
    return waitForNextRequest(sock, stop, deadline);
  };
  bool served = false;
  for (std::size_t left = maxCount; left > 0 && nextRequest(); --left) {
    bool closed = false;
    served = serve(left == 1, closed);
    if (!served || closed) break;
  }
  return served;
}

void closeConnection(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

bool TrackingServer::process_and_close_socket(socket_t sock) {
  registry_.noteDescriptor(sock);
  PlainConnectionStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  const bool served = serveWhileKeptAlive(
      sock, stop_, keep_alive_max_count_, keep_alive_timeout_sec_, [] { return false; },
      [&](bool last, bool& closed) { return process_request(stream, last, closed, nullptr); });
  registry_.forgetDescriptor(sock);
  closeConnection(sock);
  return served;
}

bool TrackingTlsServer::process_and_close_socket(socket_t sock) {
  registry_.noteDescriptor(sock);
  // The handshake reads and writes the blocking socket within the server's time-outs.
  const timeval readTimeout{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
  const timeval writeTimeout{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
  bool served = false;
  if (SSL* ssl = SSL_new(ssl_context())) {
    if (SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
      TlsConnectionStream stream(ssl, sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
                                 write_timeout_usec_);
      served = serveWhileKeptAlive(
          sock, stop_, keep_alive_max_count_, keep_alive_timeout_sec_, [ssl] { return SSL_pending(ssl) > 0; },
          [&](bool last, bool& closed) {
            return process_request(stream, last, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
          });
      if (served) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }
  registry_.forgetDescriptor(sock);
  closeConnection(sock);
  return served;
}

}  // namespace melvo::localservice::detail
