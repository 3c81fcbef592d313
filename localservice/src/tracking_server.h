#pragma once
// The plain-http server of the local service: httplib's own server, except that it serves each
// accepted connection itself so that the connection's socket is noted in the service's
// registry from accept to close (a withheld reply, a drop or a stop end it through the
// registry). Nothing else of the process is looked at to find a connection's socket.
#include <httplib.h>

#include "melvo/localservice/connection_registry.h"
#include "melvo/localservice/keep_alive_wait.h"

namespace melvo::localservice::detail {

class TrackingServer : public httplib::Server {
 public:
  explicit TrackingServer(ConnectionRegistry& registry) : registry_(registry) {}

  // Ends the waits of the connections kept alive, now and from now on: called as the server
  // stops, since the library's own stop only closes the listening socket.
  void endKeptAliveWaits() { stop_.signal(); }

 private:
  // The connection's requests one after the other while it is kept alive (as the library
  // does), with the socket noted in the registry until it is closed.
  bool process_and_close_socket(socket_t sock) override;

  ConnectionRegistry& registry_;
  StopDescriptor stop_;
};

}  // namespace melvo::localservice::detail
