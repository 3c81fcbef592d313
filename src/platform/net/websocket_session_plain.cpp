// The plain (ws) connection, loopback only.
#include "platform/net/websocket_session_impl.h"

namespace melvo::platform::websocket_detail {

std::shared_ptr<SessionBase> makePlainSession(asio::io_context& ioc, SessionSettings settings, Poster post) {
  return std::make_shared<Session<false>>(ioc, nullptr, std::move(settings), std::move(post));
}

}  // namespace melvo::platform::websocket_detail
