// The endpoint's plain (ws) connections.
#include "websocket_connection.h"

namespace melvo::localservice::ws_detail {

// Instantiates the connection without TLS and returns it unstarted. The shared ownership made here
// is what its self() depends on.
std::shared_ptr<ConnectionBase> makePlainConnection(WebSocketEndpoint::Impl* endpoint, tcp::socket socket,
                                                    std::size_t id) {
  return std::make_shared<Connection<false>>(endpoint, std::move(socket), id);
}

}  // namespace melvo::localservice::ws_detail
