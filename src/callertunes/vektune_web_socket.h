#pragma once
// The caller-tune websocket clients' side of the connection, and `VekTuneWebSocket`, the client
// that one caller-tune feed or list screen owns.
//
// `CallerTuneConnection` is the connection both clients use: it opens "wss://" + the socket host
// (a host written with "ws://" or "wss://" is used as it is, as the search socket does), with a
// 50 s opening time-out and the cookies RFC 6265 gives for that socket URL (never the API host's
// cookies sent elsewhere), and no other header field. A message handed to it while it is still
// connecting waits and goes out once it opens (the platform socket refuses sends before open);
// messages waiting when the connection fails or closes are dropped with it. Its events reach a
// weak delegate on the main loop; a connection released without being closed reports nothing.
//
// `VekTuneWebSocket` turns a request kind, the search text and the paging state into one request
// message: {"url": "\" + the API path of the method and its parameters, "token": the client time
// text + a tag + the search text}, pretty-printed and sent as one data message. It reads no
// replies: its owner does, matching the echoed token with `lastToken()`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/websocket.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

class CallerTuneConnection;

// Receives a connection's events (all optional), on the main loop.
class CallerTuneSocketDelegate {
 public:
  virtual ~CallerTuneSocketDelegate() = default;
  virtual void webSocketDidConnect(CallerTuneConnection& socket) {}
  // The connection failed (with the socket's error) or was closed (no error).
  virtual void webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError& error) {}
  virtual void webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) {}
  virtual void webSocketDidReceiveData(CallerTuneConnection& socket, const std::string& data) {}
};

// Receives pong frames.
class CallerTunePongDelegate {
 public:
  virtual ~CallerTunePongDelegate() = default;
  virtual void webSocketDidReceivePong(CallerTuneConnection& socket, const std::string& data) = 0;
};

class CallerTuneConnection : public platform::WebSocketDelegate {
 public:
  static constexpr double kTimeoutSeconds = 50.0;

  // A connection to the socket host of the current World, not yet connecting.
  static std::shared_ptr<CallerTuneConnection> toSocketHost();
  explicit CallerTuneConnection(platform::WebSocketRequest request);
  ~CallerTuneConnection() override;
  CallerTuneConnection(const CallerTuneConnection&) = delete;
  CallerTuneConnection& operator=(const CallerTuneConnection&) = delete;

  void setDelegate(std::weak_ptr<CallerTuneSocketDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::weak_ptr<CallerTuneSocketDelegate>& delegate() const { return delegate_; }
  void setPongDelegate(std::weak_ptr<CallerTunePongDelegate> delegate) { pongDelegate_ = std::move(delegate); }
  const std::weak_ptr<CallerTunePongDelegate>& pongDelegate() const { return pongDelegate_; }

  // Open.
  bool isConnected() const;
  // Set up and not yet open, closing or closed.
  bool isConnecting() const;
  // Starts connecting (once).
  void connect();
  // One data message: sent now when open, else kept until the connection opens.
  void write(std::string data);
  // Closes with `code`; waiting messages are dropped.
  void disconnect(int code = platform::WebSocket::kCloseNormal);

  const std::string& url() const { return socket_->url(); }
  // The Cookie field the opening request carries ("" for none).
  std::string cookieHeader() const { return socket_->cookieHeader(); }
  std::size_t waitingMessages() const { return waiting_.size(); }

  // platform::WebSocketDelegate
  void webSocketDidOpen(platform::WebSocket& socket) override;
  void webSocketTakeMessage(platform::WebSocket& socket, platform::WebSocketMessage& message) override;
  void webSocketDidReceivePong(platform::WebSocket& socket, const std::string& payload) override;
  void webSocketDidFail(platform::WebSocket& socket, const platform::WebSocketError& error) override;
  void webSocketDidClose(platform::WebSocket& socket, int code, const std::string& reason, bool wasClean) override;

 private:
  void reportDisconnect(const OptionalError& error);

  std::shared_ptr<platform::WebSocket> socket_;
  std::vector<std::string> waiting_;
  std::weak_ptr<CallerTuneSocketDelegate> delegate_;
  std::weak_ptr<CallerTunePongDelegate> pongDelegate_;
};

// The request kinds of `VekTuneWebSocket`, by the API method each one calls.
enum class VekTuneSocketRequest : std::uint8_t {
  VekTuneHomePageSearch,        // "vektunepage.get"
  GetNameCallerTune,            // "vektunepage.getNameCallerTuneFacet"
  GetArtistCallerTune,          // "vektunepage.getArtistCallerTuneFacet"
  GetArtistWithCallerTune,      // "vektunepage.getArtistsWithTunesFacet"
  VekTuneGetMoreTrendingSongs,  // "vektunepage.getMoreTrendingSongs"
  VekTuneGetMoreSongs,          // "vektunepage.getMoreSongs"
  Search,                       // "vektunepage.getSongFacet"
  none,                         // nothing is ever sent
};

namespace VekTuneSocketRequests {
// `VekTuneSocketRequest(string:)`: exact, case-sensitive; any other text gives none.
VekTuneSocketRequest fromString(const std::string& method);
// The method name of a kind; nothing for none.
std::optional<std::string> methodName(VekTuneSocketRequest kind);
}  // namespace VekTuneSocketRequests

// What both caller-tune clients share when they send.
namespace callertune_socket {
inline constexpr const char* kQueryParam = "query";
inline constexpr const char* kClientTimeParam = "search_client_ts";
inline constexpr const char* kPageParam = "p";
inline constexpr const char* kSizeParam = "n";
inline constexpr const char* kArtistParam = "artist_id";
inline constexpr const char* kPageFragmentTag = "-VekTunePageFragment:";
inline constexpr const char* kTrendingFragmentTag = "-TrendingVekTuneFragment:";
inline constexpr const char* kMoreSongsFragmentTag = "-VekTuneMoreSongsFragment:";
inline constexpr const char* kSearchTag = ":";
inline constexpr const char* kHomePageTag = "-:";

// Milliseconds since 2001-01-01 UTC as the shortest decimal that reads back as the same double,
// always with a point and a digit after it ("1000.0", "819936000123.5").
std::string clientTimeText(double secondsSinceReferenceDate);
// The same for the current World's clock.
std::string clientTimeText();
// The time a caller-tune page request's token starts with, in the same form: the monotonic
// clock's, so replies are ordered by it whatever the wall clock does (a wall clock set back
// would make the answer of an earlier request look newer than the one out). The wall time goes
// in the client-time parameter.
std::string tokenTimeText();
// A new connection to the socket host with these delegates, connecting.
std::shared_ptr<CallerTuneConnection> setUp(const std::weak_ptr<CallerTuneSocketDelegate>& delegate,
                                            const std::weak_ptr<CallerTunePongDelegate>& pongDelegate);
// Sends the request message of `method` with `params` and `token` on `socket` (nothing without
// one); true when it was handed to the connection.
bool send(CallerTuneConnection* socket, const std::string& method, const Value& params, const std::string& token);
}  // namespace callertune_socket

class VekTuneWebSocket {
 public:
  static constexpr const char* kDefaultPageSize = "10";

  explicit VekTuneWebSocket(VekTuneSocketRequest requestType = VekTuneSocketRequest::none)
      : requestType(requestType) {}
  VekTuneWebSocket(const VekTuneWebSocket&) = delete;
  VekTuneWebSocket& operator=(const VekTuneWebSocket&) = delete;

  std::optional<std::string> query;  // while absent, nothing is sent
  std::string n = kDefaultPageSize;
  std::optional<std::string> artistId;
  VekTuneSocketRequest requestType;
  int startPage = 1;
  int currentPage = 1;

  const std::shared_ptr<CallerTuneConnection>& socket() const { return socket_; }
  // Weak; also handed to the current connection.
  void setDelegate(std::weak_ptr<CallerTuneSocketDelegate> delegate);
  const std::weak_ptr<CallerTuneSocketDelegate>& delegate() const { return delegate_; }
  // Weak; handed to each new connection at set-up.
  void setPongDelegate(std::weak_ptr<CallerTunePongDelegate> delegate) { pongDelegate_ = std::move(delegate); }

  // A new connection replaces the current one (released, not closed) and starts connecting.
  void setupSocket();
  // One request of the current kind with the current fields. Sets up a connection first when
  // there is none or it has closed or failed (one still connecting is kept: the message waits
  // for it to open). Nothing is sent while `query` is absent or for the kind none.
  void makeGetRequest();
  // The token of the message the last makeGetRequest() handed to a connection; nothing when that
  // call sent nothing (so an owner never waits for the answer of an earlier request).
  const std::optional<std::string>& lastToken() const { return lastToken_; }

 private:
  std::shared_ptr<CallerTuneConnection> socket_;
  std::weak_ptr<CallerTuneSocketDelegate> delegate_;
  std::weak_ptr<CallerTunePongDelegate> pongDelegate_;
  std::optional<std::string> lastToken_;
};

}  // namespace melvo
