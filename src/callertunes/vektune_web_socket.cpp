/*
 * Carries caller-tune searches over a websocket. VekTuneWebSocket turns its request type, query
 * and page into a method name, parameters and a token, and callertune_socket::send() hands the
 * encoded message to a CallerTuneConnection, which wraps one platform socket. Answers and the end
 * of the connection go to a weakly held delegate. The token of the latest request stays in
 * `lastToken_`.
 */
#include "callertunes/vektune_web_socket.h"

#include <charconv>
#include <utility>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "service/search_socket.h"

namespace melvo {

namespace {

Error errorOfCallerTuneSocket(const platform::WebSocketError& e) {
  Value info = Value::object();
  // The key is set only for a non-empty message, so an error without a description is not given an
  // empty one.
  if (!e.message.empty()) info[Error::kLocalizedDescriptionKey] = e.message;
  return Error(e.domain, e.codeValue(), std::move(info));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CallerTuneConnection

std::shared_ptr<CallerTuneConnection> CallerTuneConnection::toSocketHost() {
  platform::WebSocketRequest request;
  request.url = WebSocketMelvo::socketUrl(ApiHosts::socketServerHostName());
  request.timeoutSeconds = kTimeoutSeconds;
  return std::make_shared<CallerTuneConnection>(std::move(request));
}

CallerTuneConnection::CallerTuneConnection(platform::WebSocketRequest request)
    : socket_(platform::WebSocket::create(std::move(request))) {
  socket_->setDelegate(this);
  // Matched for the socket's own URL: the API host's cookies never go to the socket host.
  socket_->setRequestCookies(platform::CookieStorage::shared().cookiesFor(socket_->url()));
}

// The socket was given a raw `this`; clearing it keeps a socket that outlives this object from
// calling into it.
CallerTuneConnection::~CallerTuneConnection() { socket_->setDelegate(nullptr); }

bool CallerTuneConnection::isConnected() const {
  return socket_->readyState() == platform::WebSocketReadyState::Open;
}

bool CallerTuneConnection::isConnecting() const {
  return socket_->readyState() == platform::WebSocketReadyState::Connecting;
}

void CallerTuneConnection::connect() { socket_->open(); }

void CallerTuneConnection::write(std::string data) {
  switch (socket_->readyState()) {
    case platform::WebSocketReadyState::Connecting:
      // Held in writing order until webSocketDidOpen() sends them, so a request made before the
      // connection opens is not lost.
      waiting_.push_back(std::move(data));
      return;
    case platform::WebSocketReadyState::Open:
      socket_->sendData(std::move(data));
      return;
    case platform::WebSocketReadyState::Closing:
    case platform::WebSocketReadyState::Closed:
      return;  // a closed connection sends nothing
  }
}

void CallerTuneConnection::disconnect(int code) {
  // Messages still waiting belong to the connection being given up, so they are dropped.
  waiting_.clear();
  socket_->close(code);
}

void CallerTuneConnection::webSocketDidOpen(platform::WebSocket& socket) {
  // Moved to a local first, so a write() reached while sending cannot alter the list being walked.
  // The waiting messages go out before the delegate hears of the connection, hence ahead of
  // anything it writes in response.
  std::vector<std::string> waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& message : waiting) socket.sendData(std::move(message));
  if (auto target = delegate_.lock()) target->webSocketDidConnect(*this);
}

void CallerTuneConnection::webSocketTakeMessage(platform::WebSocket&, platform::WebSocketMessage& message) {
  // Locking keeps the delegate alive for the length of the call; if it is already gone, the
  // message is dropped.
  auto target = delegate_.lock();
  if (!target) return;
  if (message.binary) {
    target->webSocketDidReceiveData(*this, message.data);
  } else {
    target->webSocketDidReceiveMessage(*this, message.data);
  }
}

void CallerTuneConnection::webSocketDidReceivePong(platform::WebSocket&, const std::string& payload) {
  if (auto target = pongDelegate_.lock()) target->webSocketDidReceivePong(*this, payload);
}

void CallerTuneConnection::webSocketDidFail(platform::WebSocket&, const platform::WebSocketError& error) {
  reportDisconnect(errorOfCallerTuneSocket(error));
}

void CallerTuneConnection::webSocketDidClose(platform::WebSocket&, int, const std::string&, bool) {
  // The code, reason and flag are not passed on: the delegate gets no error for a close, whatever
  // its code, and an Error only after a failure.
  reportDisconnect(std::nullopt);
}

void CallerTuneConnection::reportDisconnect(const OptionalError& error) {
  // Cleared before the delegate is called, so messages it queues while reconnecting from the
  // callback are kept.
  waiting_.clear();
  if (auto target = delegate_.lock()) target->webSocketDidDisconnect(*this, error);
}

// ---------------------------------------------------------------------------------------------
// Request kinds

namespace {

struct VekTuneSocketMethod {
  VekTuneSocketRequest kind;
  const char* method;
};

// Searched in both directions by the two lookups below, where the first matching row wins, so a
// kind or a method should stand in one row only. A new kind also needs its case in
// makeGetRequest(), or it would be sent with empty parameters and an empty token.
constexpr VekTuneSocketMethod kVekTuneSocketMethods[] = {
    {VekTuneSocketRequest::VekTuneHomePageSearch, "vektunepage.get"},
    {VekTuneSocketRequest::GetNameCallerTune, "vektunepage.getNameCallerTuneFacet"},
    {VekTuneSocketRequest::GetArtistCallerTune, "vektunepage.getArtistCallerTuneFacet"},
    {VekTuneSocketRequest::GetArtistWithCallerTune, "vektunepage.getArtistsWithTunesFacet"},
    {VekTuneSocketRequest::VekTuneGetMoreTrendingSongs, "vektunepage.getMoreTrendingSongs"},
    {VekTuneSocketRequest::VekTuneGetMoreSongs, "vektunepage.getMoreSongs"},
    {VekTuneSocketRequest::Search, "vektunepage.getSongFacet"},
};

}  // namespace

VekTuneSocketRequest VekTuneSocketRequests::fromString(const std::string& method) {
  for (const auto& entry : kVekTuneSocketMethods) {
    // The whole name has to match, case included: "vektunepage.getMoreSongs" is not taken for
    // "vektunepage.get".
    if (method == entry.method) return entry.kind;
  }
  return VekTuneSocketRequest::none;
}

std::optional<std::string> VekTuneSocketRequests::methodName(VekTuneSocketRequest kind) {
  for (const auto& entry : kVekTuneSocketMethods) {
    if (kind == entry.kind) return std::string(entry.method);
  }
  // `none` has no row and ends here, which stops makeGetRequest() before it builds a message.
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Sending

std::string callertune_socket::clientTimeText(double secondsSinceReferenceDate) {
  const double milliseconds = secondsSinceReferenceDate * 1000.0;
  // Fixed notation writes out all digits instead of an exponent, and the largest double has 309 of
  // them before the point, hence the roomy buffer.
  char buffer[400];
  const auto [end, errc] = std::to_chars(buffer, buffer + sizeof buffer, milliseconds, std::chars_format::fixed);
  std::string text = errc == std::errc() ? std::string(buffer, end) : std::string("0");
  // A whole number is written without a point, so one is added: 2 seconds gives "2000" and then
  // "2000.0", while 0.0625 seconds gives "62.5" and stays so.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string callertune_socket::clientTimeText() {
  return clientTimeText(platform::World::current().clock().sinceReferenceDate());
}

// A bare reading: it is sent as text, and the reply's echo is matched against that text.
std::string callertune_socket::tokenTimeText() { return clientTimeText(platform::World::current().clock().monotonic()); }

std::shared_ptr<CallerTuneConnection> callertune_socket::setUp(const std::weak_ptr<CallerTuneSocketDelegate>& delegate,
                                                               const std::weak_ptr<CallerTunePongDelegate>& pongDelegate) {
  auto socket = CallerTuneConnection::toSocketHost();
  // Both delegates are set before connect(), so even an immediate failure finds them in place.
  socket->setDelegate(delegate);
  socket->setPongDelegate(pongDelegate);
  socket->connect();
  return socket;
}

bool callertune_socket::send(CallerTuneConnection* socket, const std::string& method, const Value& params,
                             const std::string& token) {
  // False means there was no connection. True means only that write() took the message, which may
  // still be waiting for the socket to open.
  if (socket == nullptr) return false;
  socket->write(SocketRequestMessage::forApi(method, params, token).toBytes());
  return true;
}

// ---------------------------------------------------------------------------------------------
// VekTuneWebSocket

void VekTuneWebSocket::setDelegate(std::weak_ptr<CallerTuneSocketDelegate> delegate) {
  delegate_ = std::move(delegate);
  // The live connection is told too; otherwise only the next setupSocket() would bring the new
  // delegate into use.
  if (socket_) socket_->setDelegate(delegate_);
}

void VekTuneWebSocket::setupSocket() { socket_ = callertune_socket::setUp(delegate_, pongDelegate_); }

void VekTuneWebSocket::makeGetRequest() {
  // Reset first, so an early return below leaves no token of an earlier request behind.
  lastToken_.reset();
  // A connection still being made is reused, since write() holds messages for it; a closing or
  // closed one is replaced. This comes before the query test, so a call without a query still
  // opens the connection.
  if (!socket_ || (!socket_->isConnected() && !socket_->isConnecting())) setupSocket();
  if (!query) return;
  const std::optional<std::string> method = VekTuneSocketRequests::methodName(requestType);
  if (!method) return;

  using namespace callertune_socket;
  // `ts` counts from the reference date and goes out as a parameter. `order` begins the token and
  // comes from the monotonic clock, which does not jump when the device time is changed.
  const std::string ts = clientTimeText();
  const std::string order = tokenTimeText();
  const std::string& q = *query;
  const std::string p = std::to_string(currentPage);
  Value params = Value::object();
  std::string token;
  switch (requestType) {
    case VekTuneSocketRequest::VekTuneHomePageSearch:
      // The home search sends neither page nor size, so `currentPage` has no effect on it.
      params = {{kQueryParam, q}, {kClientTimeParam, ts}};
      // With a reading of "62.5" and the query "abc", the token is "62.5", the tag, then "abc".
      token = order + kPageFragmentTag + q;
      break;
    case VekTuneSocketRequest::GetNameCallerTune:
    case VekTuneSocketRequest::GetArtistWithCallerTune:
      params = {{kQueryParam, q}, {kSizeParam, n}, {kPageParam, p}, {kClientTimeParam, ts}};
      token = order + kPageFragmentTag + q;
      break;
    case VekTuneSocketRequest::GetArtistCallerTune:
      // An unset `artistId` goes out as empty text; the key is sent either way.
      params = {{kQueryParam, q},
                {kSizeParam, n},
                {kPageParam, p},
                {kArtistParam, artistId.value_or("")},
                {kClientTimeParam, ts}};
      token = order + kPageFragmentTag + q;
      break;
    case VekTuneSocketRequest::VekTuneGetMoreTrendingSongs:
      // The query is in neither the parameters nor the token, yet `query` must be set, if only to
      // empty text, to get past the test above.
      params = {{kClientTimeParam, ts}, {kPageParam, p}, {kSizeParam, n}};
      token = order + kTrendingFragmentTag;
      break;
    case VekTuneSocketRequest::VekTuneGetMoreSongs:
      params = {{kQueryParam, q}, {kClientTimeParam, ts}, {kPageParam, p}, {kSizeParam, n}};
      token = order + kMoreSongsFragmentTag + q;
      break;
    case VekTuneSocketRequest::Search:
      params = {{kQueryParam, q}, {kClientTimeParam, ts}, {kPageParam, p}, {kSizeParam, n}};
      token = order + kSearchTag + q;
      break;
    case VekTuneSocketRequest::none:
      return;
  }
  // The token is kept only when a connection took the message, and it is moved from only after
  // send() has used it.
  if (send(socket_.get(), *method, params, token)) lastToken_ = std::move(token);
}

}  // namespace melvo
