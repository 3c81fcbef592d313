// The TLS (wss) stream.
#include "platform/net/websocket_stream_impl.h"

namespace melvo::platform {

using websocket_stream_detail::StreamOf;

// The TLS layer takes its settings from the context as it is made here, so trusted certificates
// and options must be set up beforehand.
std::unique_ptr<WebSocketStream> WebSocketStream::tlsClient(boost::asio::any_io_executor executor,
                                                            boost::asio::ssl::context& ssl) {
  return std::make_unique<StreamOf<true>>(std::move(executor), ssl);
}

// The context must already hold the server's certificate and private key.
std::unique_ptr<WebSocketStream> WebSocketStream::tlsServer(boost::asio::ip::tcp::socket socket,
                                                            boost::asio::ssl::context& ssl) {
  return std::make_unique<StreamOf<true>>(std::move(socket), ssl);
}

}  // namespace melvo::platform
