#pragma once
// The plain-http server of the local service: httplib's own server, except that it serves each
// accepted connection itself so that the connection's socket is noted in the service's
// registry from accept to close (a withheld reply, a drop or a stop end it through the
// registry). Nothing else of the process is looked at to find a connection's socket.
#include <httplib.h>

#include "melvo/localservice/connection_registry.h"

namespace melvo::localservice::detail {

class TrackingServer : public httplib::Server {
 public:
  explicit TrackingServer(ConnectionRegistry& registry) : registry_(registry) {}

 private:
  // The connection's requests one after the other while it is kept alive (as the library
  // does), with the socket noted in the registry until it is closed.
  bool process_and_close_socket(socket_t sock) override;
  bool waitForNextRequest(socket_t sock) const;

  ConnectionRegistry& registry_;
};

}  // namespace melvo::localservice::detail
