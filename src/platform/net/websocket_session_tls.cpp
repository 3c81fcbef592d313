// The TLS (wss) connection.
#include "platform/net/websocket_session_impl.h"

namespace melvo::platform::websocket_detail {

// The handshake checks the server against the certificates loaded in ssl; ioc is held by reference
// and must outlive the session.
std::shared_ptr<SessionBase> makeTlsSession(asio::io_context& ioc, asio::ssl::context& ssl, SessionSettings settings,
                                            Poster post) {
  return std::make_shared<Session<true>>(ioc, &ssl, std::move(settings), std::move(post));
}

}  // namespace melvo::platform::websocket_detail
