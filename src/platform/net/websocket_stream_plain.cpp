// The plain (ws) stream, and what the streams' errors mean.
#include "platform/net/websocket_stream_impl.h"

namespace melvo::platform {

using websocket_stream_detail::StreamOf;

// The socket starts unconnected; asyncConnect must succeed before any handshake.
std::unique_ptr<WebSocketStream> WebSocketStream::plainClient(boost::asio::any_io_executor executor) {
  return std::make_unique<StreamOf<false>>(std::move(executor));
}

std::unique_ptr<WebSocketStream> WebSocketStream::plainServer(boost::asio::ip::tcp::socket socket) {
  return std::make_unique<StreamOf<false>>(std::move(socket));
}

// The order matters: closed, upgrade_declined, message_too_big and buffer_overflow share Beast's
// WebSocket error category, so they are picked out before the category test, which would call them
// all Protocol.
WebSocketStream::Failure WebSocketStream::failureOf(const ErrorCode& ec) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  namespace websocket = boost::beast::websocket;
  if (!ec) return Failure::None;
  if (ec == websocket::error::closed) return Failure::Closed;
  if (ec == websocket::error::upgrade_declined) return Failure::UpgradeDeclined;
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) return Failure::TooBig;
  // Takes the remaining errors of that category: bad_opcode, for example, matches none of the
  // tests above and becomes Protocol.
  if (ec.category() == websocket::make_error_code(websocket::error::closed).category() ||
      ec == websocket::condition::protocol_violation) {
    return Failure::Protocol;
  }
  if (ec == beast::error::timeout) return Failure::TimedOut;
  // Pending operations end with this code when their socket is closed locally, as closeSocket
  // does.
  if (ec == asio::error::operation_aborted) return Failure::Aborted;
  return Failure::Other;
}

}  // namespace melvo::platform
