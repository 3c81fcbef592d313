#pragma once
// The servers of the local service, plain and TLS: httplib's own, except that each serves its
// accepted connections itself so that the connection's socket is noted in the service's
// registry from accept to close (a withheld reply, a drop or a stop end it through the
// registry), and a connection kept alive waits for its next request in one wait on its socket
// and the server's stop descriptor (keep_alive_wait.h) rather than the library's steps of a few
// milliseconds. Nothing else of the process is looked at to find a connection's socket.
#include <httplib.h>

#include "melvo/localservice/connection_registry.h"
#include "melvo/localservice/keep_alive_wait.h"

namespace melvo::localservice::detail {

// What both servers keep: the registry and the stop of the waits between requests.
class ConnectionKeeping {
 public:
  explicit ConnectionKeeping(ConnectionRegistry& registry) : registry_(registry) {}
  // Ends the waits of the connections kept alive, now and from now on: called as the server
  // stops, since the library's own stop only closes the listening socket.
  void endKeptAliveWaits() { stop_.signal(); }

 protected:
  ConnectionRegistry& registry_;
  StopDescriptor stop_;
};

class TrackingServer : public httplib::Server, public ConnectionKeeping {
 public:
  explicit TrackingServer(ConnectionRegistry& registry) : ConnectionKeeping(registry) {}

 private:
  // The connection's requests one after the other while it is kept alive (as the library
  // does), with the socket noted in the registry until it is closed.
  bool process_and_close_socket(socket_t sock) override;
};

class TrackingTlsServer : public httplib::SSLServer, public ConnectionKeeping {
 public:
  TrackingTlsServer(const char* certificate, const char* privateKey, ConnectionRegistry& registry)
      : httplib::SSLServer(certificate, privateKey), ConnectionKeeping(registry) {}

 private:
  // The handshake, then as the plain server's.
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace melvo::localservice::detail
