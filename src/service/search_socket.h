#pragma once
// `WebSocketMelvo`: the one long-lived websocket that carries live search autocomplete. It opens
// the socket on demand, keeps at most one request waiting while the socket connects (the newest
// wins), sends requests, gives up on a request after 30 s by reconnecting, closes the connection
// 120 s after the search screen has gone, reopens when the network returns while the search
// screen is on top, records socket failures as an event, and hands every reply dictionary to its
// one delegate. Replies are read as JSON on the socket's own thread and handed over once;
// everything else runs on the main loop; timers run on the main loop's clock (virtual in
// tests).
//
// Messages (for every socket of the service):
//   request  {"url": "\/api.php?__call=<method>&<params>&<common parameters>",
//             "token": "<client token, echoed by the service>"}  sent as a binary message of
//             pretty-printed UTF-8 JSON
//   reply    {"action": "search", "resp": "<reply dictionary as JSON text>", "token": "..."}
// The client does not match replies to requests: consumers use the echoed token.
//
// Decisions:
// - A request out when the service closes the connection fails at once (the delegate's
//   handleFailure), where the plain design only stopped its timer and left the screen waiting.
// - The socket URL is "wss://" + the socket host; a socket host written with its scheme
//   ("ws://127.0.0.1:8081", "wss://...") is used as it is, and plain ws only ever reaches
//   loopback hosts (the local service, tests).
// - Cookies of the opening request are those RFC 6265 matching gives for the socket URL itself,
//   never the API host's cookies sent to the socket host.
// - The failure event's detail carries counts of cookie bytes, never cookies, and the
//   handshake's header fields without Set-Cookie, Cookie or authorisation fields.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/websocket.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

namespace platform {
class World;
class Timer;
}  // namespace platform

// The request message of the service's sockets (`SocketRequestMessage`).
struct SocketRequestMessage {
  static constexpr const char* kUrlKey = "url";
  static constexpr const char* kTokenKey = "token";

  std::string url;    // a backslash and the host-less API path with its query
  std::string token;  // returned unchanged in the reply

  // The message for an API method: url = "\" + Util::constructApiWebSocketRequest(method, params).
  static SocketRequestMessage forApi(const std::string& method, const Value& params, std::string token);
  Value toValue() const;
  // UTF-8 JSON text, pretty-printed: the bytes handed to startRequest().
  std::string toBytes() const;
};

// A reply on the service's sockets (the search socket's and the caller tunes'), as the screen that
// waits for one reads it: the "search" action, the answer as JSON text ("resp") and the client's
// token echoed as text. Any other frame (another action, the service's {"action":"error"}, no
// answer text, no token text) answers no request: the screen fails the request it waits for at
// once, rather than at its time-out. (The members refer into the frame.)
struct SocketReply {
  const std::string& resp;
  const std::string& token;
};
std::optional<SocketReply> readSocketReply(const Value& frame);
// The client time a token starts with: the decimal number before its tag ("<time>:<query>" of the
// search screen, "<time>-VekTunePageFragment:<query>" of the caller tunes); nothing when it does
// not start with a finite one. A reply whose token is older than the request waiting answers an
// earlier request.
std::optional<double> tokenClientTime(std::string_view token);

namespace search_socket {
inline constexpr const char* kAutocompleteMethod = "autocomplete.get";
inline constexpr const char* kQueryParam = "query";
inline constexpr const char* kClientTimestampParam = "search_client_ts";
inline constexpr const char* kMediaTypeParam = "mediatype";
inline constexpr const char* kSongsMediaType = "songs";
// Reply members.
inline constexpr const char* kActionKey = "action";
inline constexpr const char* kRespKey = "resp";
inline constexpr const char* kTokenKey = "token";
inline constexpr const char* kSearchAction = "search";

// The search screen's token "%f:%@": the client time in seconds with six decimals, a colon and
// the query.
std::string autocompleteToken(double clientTime, const std::string& query);
// The parameters of "autocomplete.get": query, search_client_ts (the client time in whole
// milliseconds) and, in the playlist builder, mediatype "songs".
Value autocompleteParams(const std::string& query, double clientTime, bool playlistBuilder = false);
// The whole autocomplete request message.
SocketRequestMessage autocompleteRequest(const std::string& query, double clientTime, bool playlistBuilder = false);
// The same as the search screen sends it: the token carries the stamp's monotonic reading (the
// time replies are ordered and matched by, so a wall clock set back or forward never makes a
// reply look stale), search_client_ts the stamp's wall time.
SocketRequestMessage autocompleteRequestAt(const std::string& query, const platform::ClockStamp& stamp,
                                           bool playlistBuilder = false);

// An autocomplete answer as the search screen takes it from a reply.
struct AutocompleteReply {
  double clientTime = 0;  // the time before the token's first colon
  std::string query;      // everything after that colon (a query may itself hold colons)
  Value answer;           // "resp" read as JSON: {"modules": [...], "<source>": [items], ...}
};
// A reply of the "search" action whose token reads "<time>:<query>" and whose "resp" is JSON
// text of a dictionary; nothing for anything else (another action, a token of another shape,
// an unreadable "resp").
std::optional<AutocompleteReply> readAutocompleteReply(const Value& reply);
// The same but for "resp", which is checked to be text and left unread (`answer` stays empty):
// for a caller that has read the answer already.
std::optional<AutocompleteReply> readAutocompleteToken(const Value& reply);
// Whether the search screen applies it: not older than the last reply it applied, and asked for
// a prefix of the text now in the search box. Older or unrelated replies are stale.
bool isCurrentAutocompleteReply(const AutocompleteReply& reply, double lastAppliedTime, const std::string& searchText);
}  // namespace search_socket

// Receives replies and failures of the search socket (both optional).
class WebSocketMelvoDelegate {
 public:
  virtual ~WebSocketMelvoDelegate() = default;
  // One reply: a non-empty dictionary, a copy the delegate may change ("resp" still as text).
  // True when it ended the waiting request (its answer, or a failure the delegate reported);
  // false leaves the request waiting with its timer running (a reply to an earlier request).
  virtual bool handleResponse(Value& response) { return true; }
  // The request failed or the connection broke: the socket's error, or nothing (no reply in
  // time, a send that could not be made).
  virtual void handleFailure(const OptionalError& error) {}
};

// Whether the screen on top is the search screen. The search screen's layer registers it
// (platform::setService<SearchScreenPort>(world, ...)); without it no screen counts as the search screen.
class SearchScreenPort {
 public:
  virtual ~SearchScreenPort() = default;
  virtual bool isSearchScreenOnTop() = 0;
};

class WebSocketMelvo : public platform::WebSocketDelegate {
 public:
  static constexpr double kIdleCloseSeconds = 120.0;
  static constexpr double kRequestTimeoutSeconds = 30.0;
  static constexpr const char* kSocketErrorEvent = "iphone:search:socket::error;";
  static constexpr const char* kSecureScheme = "wss://";
  static constexpr const char* kUserAgentHeader = "User-Agent";
  static constexpr const char* kAsciiTransform = "Any-Latin; Latin-ASCII; [:^ASCII:] Remove";

  // The host application as the user agent names it.
  struct HostApplication {
    std::string executableName;    // empty: the bundle identifier is used
    std::string bundleIdentifier;  // the sub_ctx identifier by default
    std::string shortVersion;      // empty: the bundle version is used
    std::string bundleVersion = "1";
  };

  explicit WebSocketMelvo(platform::World& world);
  ~WebSocketMelvo() override;
  WebSocketMelvo(const WebSocketMelvo&) = delete;
  WebSocketMelvo& operator=(const WebSocketMelvo&) = delete;

  // The current World's instance (created on first use).
  static WebSocketMelvo& sharedManager();

  // Stops both timers; keeps an open connection, else replaces the connection by a new one.
  void openConnection();
  // (Re)starts the 120 s idle-close timer; the socket stays open until it fires.
  void closeConnection();
  // Closes the socket when there is one and stops the idle-close timer.
  void closeSocket();
  // Sends `message` (bytes) now on an open socket, else keeps it waiting for the open (replacing
  // an earlier waiting one), opening a connection when there is none or it is closing/closed.
  void startRequest(std::string message, std::weak_ptr<WebSocketMelvoDelegate> delegate);
  // The network changed (-1, 0, 1, 2): reopens a closed connection when the search screen is
  // on top, the application state is 0 and the network is cellular or Wi-Fi.
  void processReachability(int networkStatus);

  // Timers.
  void startTimer();
  void closeTimer();
  void requestTimerStart();
  void requestTimerStop();
  // 30 s after a send without a reply: unless the idle-close timer runs, fail the request and
  // reconnect.
  void timeOutConnection();
  // One received message (text or binary): a non-empty JSON dictionary goes to the delegate;
  // anything else fails the request it answered (the delegate's handleFailure), so no screen
  // waits for an answer that came unusable.
  void handleResponse(const std::string& message);
  // The same for a message the socket has already read as JSON (nothing: it was not JSON).
  void handleResponse(std::optional<Value> reply);

  // State.
  const std::shared_ptr<platform::WebSocket>& melvoSocket() const { return melvoSocket_; }
  const std::optional<std::string>& requestedData() const { return requestedData_; }
  const std::shared_ptr<platform::Timer>& socketCloserTimer() const { return socketCloserTimer_; }
  const std::shared_ptr<platform::Timer>& socketTimeOutTimer() const { return socketTimeOutTimer_; }
  std::weak_ptr<WebSocketMelvoDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WebSocketMelvoDelegate> delegate) { delegate_ = std::move(delegate); }
  // The connection's ready state (0 connecting, 1 open, 2 closing, 3 closed); 0 without one.
  int readyState() const;

  // The opening request.
  void setHostApplication(HostApplication host) { host_ = std::move(host); }
  const HostApplication& hostApplication() const { return host_; }
  // "<name>/<version> (<model>; iOS <system version>; Scale/<scale, two decimals>)", turned into
  // ASCII by transliteration when it is not.
  static std::string userAgent(const HostApplication& host, const std::string& model,
                               const std::string& systemVersion, double scale);
  // "wss://" + host; a host that already carries "ws://" or "wss://" as it is.
  static std::string socketUrl(const std::string& socketHost);

  // The detail text of the failure event for `error`.
  std::string failureDetail(const Error& error) const;

  // platform::WebSocketDelegate
  void webSocketDidOpen(platform::WebSocket& socket) override;
  void webSocketTakeMessage(platform::WebSocket& socket, platform::WebSocketMessage& message) override;
  void webSocketDidFail(platform::WebSocket& socket, const platform::WebSocketError& error) override;
  void webSocketDidClose(platform::WebSocket& socket, int code, const std::string& reason, bool wasClean) override;

 private:
  void failRequest(const OptionalError& error);
  void failUnusableReply();

  platform::World& world_;
  std::shared_ptr<platform::WebSocket> melvoSocket_;
  std::optional<std::string> requestedData_;
  std::shared_ptr<platform::Timer> socketCloserTimer_;
  std::shared_ptr<platform::Timer> socketTimeOutTimer_;
  std::weak_ptr<WebSocketMelvoDelegate> delegate_;
  // closeSocket() closed the current connection (its close report fails no request).
  bool closeAsked_ = false;
  HostApplication host_;
};


}  // namespace melvo
