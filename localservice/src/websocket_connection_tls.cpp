// The endpoint's TLS (wss) connections.
#include "websocket_connection.h"

namespace melvo::localservice::ws_detail {

// Instantiates the connection over TLS and returns it unstarted. The endpoint's ssl context must
// be set, because the constructor dereferences it.
std::shared_ptr<ConnectionBase> makeTlsConnection(WebSocketEndpoint::Impl* endpoint, tcp::socket socket,
                                                  std::size_t id) {
  return std::make_shared<Connection<true>>(endpoint, std::move(socket), id);
}

}  // namespace melvo::localservice::ws_detail
