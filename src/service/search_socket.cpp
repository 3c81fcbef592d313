/*
 * Keeps one web socket to the search service and carries autocomplete requests and replies over
 * it. A request is sent at once on an open socket, or waits in a single slot until the socket
 * opens; sending it starts a time-out timer that a reply, a failure or a close stops. Outcomes go
 * to a weakly held delegate, the one given with the latest request. A second timer closes the
 * socket after a spell without use. The free functions build the messages and read the replies,
 * whose echoed token ties each answer to its time and query.
 */
#include "service/search_socket.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/device_model.h"
#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "platform/device/device_info.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/text/locale.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/app_data_ports.h"
#include "service/config_cookies.h"
#include "service/event_tracking_port.h"

namespace melvo {

namespace {

constexpr const char* kPlainScheme = "ws://";
constexpr const char* kSearchSocketLogDomain = "search socket";
constexpr const char* kBackslash = "\\";

bool isAscii(const std::string& text) {
  // The loop variable is unsigned because a plain char may be signed, and bytes from 0x80 up would
  // then be negative and pass the test.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool iequalsAscii(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  // Both texts must end together, so "Cookie" does not match "Cookie2".
  return i == a.size() && b[i] == '\0';
}

// Header fields that carry credentials never reach an event.
bool isSecretField(const std::string& name) {
  for (const char* secret : {"Set-Cookie", "Set-Cookie2", "Cookie", "Authorization", "Proxy-Authorization",
                             "WWW-Authenticate", "Proxy-Authenticate"}) {
    if (iequalsAscii(name, secret)) return true;
  }
  return false;
}

Error errorOf(const platform::WebSocketError& e) {
  Value info = Value::object();
  // Without a message the user info stays an empty object instead of holding an empty description.
  if (!e.message.empty()) info[Error::kLocalizedDescriptionKey] = e.message;
  return Error(e.domain, e.codeValue(), std::move(info));
}

// The UTF-8 length of "name:value" (value percent-decoded) written for every cookie.
std::size_t cookieTextLength(const std::vector<platform::Cookie>& cookies) {
  std::size_t length = 0;
  for (const auto& c : cookies) {
    // Text that cannot be decoded is counted in its raw form. A cookie named "a" with the value
    // "b%20c" decodes to "b c" and adds 1 + 1 + 3 = 5; nothing is added between cookies.
    const std::string value = StringEncode::decodeString(c.value).value_or(c.value);
    length += c.name.size() + 1 + value.size();
  }
  return length;
}

// A cookie's domain as the platform shows it: domain cookies with their leading dot.
std::string shownDomain(const platform::Cookie& c) { return c.hostOnly ? c.domain : "." + c.domain; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

SocketRequestMessage SocketRequestMessage::forApi(const std::string& method, const Value& params, std::string token) {
  // The URL text begins with one backslash, placed before whatever constructApiWebSocketRequest
  // returns. The token is not part of that text; it travels in its own field.
  SocketRequestMessage m;
  m.url = std::string(kBackslash) + Util::constructApiWebSocketRequest(method, params);
  m.token = std::move(token);
  return m;
}

Value SocketRequestMessage::toValue() const { return Value{{kUrlKey, url}, {kTokenKey, token}}; }

std::string SocketRequestMessage::toBytes() const {
  // Indents by two spaces. The replace handler puts the Unicode replacement character in place of
  // invalid UTF-8, where the default handler would throw on a badly encoded query.
  return toValue().dump(2, ' ', false, Value::error_handler_t::replace);
}

// Accepts a frame only when action is the search action and both resp and token are strings. resp
// is returned as unparsed text; its JSON is read later by readAutocompleteReply.
std::optional<SocketReply> readSocketReply(const Value& frame) {
  using search_socket::kActionKey;
  using search_socket::kRespKey;
  using search_socket::kTokenKey;
  const Value* action = Util::get(frame, kActionKey);
  const Value* resp = Util::get(frame, kRespKey);
  const Value* token = Util::get(frame, kTokenKey);
  if (action == nullptr || !action->is_string() || action->get_ref<const std::string&>() != search_socket::kSearchAction) {
    return std::nullopt;
  }
  if (resp == nullptr || !resp->is_string() || token == nullptr || !token->is_string()) return std::nullopt;
  return SocketReply{resp->get_ref<const std::string&>(), token->get_ref<const std::string&>()};
}

// Reads the number at the start of the token and ignores the rest, so "12.500000:abc" gives 12.5.
// The fixed format stops at an exponent: "1e5" gives 1. Text without a leading number gives
// nothing, as do infinity and NaN, which from_chars itself would accept.
std::optional<double> tokenClientTime(std::string_view token) {
  double time = 0;
  const char* first = token.data();
  const auto [end, errc] = std::from_chars(first, first + token.size(), time, std::chars_format::fixed);
  if (errc != std::errc() || end == first || !std::isfinite(time)) return std::nullopt;
  return time;
}

namespace search_socket {

// Six decimals are written, so 12.5 and "abc" become "12.500000:abc". readAutocompleteToken splits
// at the first colon, which is safe for queries with colons because the time has none.
std::string autocompleteToken(double clientTime, const std::string& query) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", clientTime);
  return std::string(buf) + ":" + query;
}

// The timestamp is sent as text in whole milliseconds with the remainder cut off: 12.3456 seconds
// becomes "12345". The media type is added only for the playlist builder.
Value autocompleteParams(const std::string& query, double clientTime, bool playlistBuilder) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%lld", static_cast<long long>(clientTime * 1000.0));
  Value params = {{kQueryParam, query}, {kClientTimestampParam, std::string(ms)}};
  if (playlistBuilder) params[kMediaTypeParam] = kSongsMediaType;
  return params;
}

// The same clock value goes into both the timestamp parameter and the token, unlike in
// autocompleteRequestAt.
SocketRequestMessage autocompleteRequest(const std::string& query, double clientTime, bool playlistBuilder) {
  return SocketRequestMessage::forApi(kAutocompleteMethod, autocompleteParams(query, clientTime, playlistBuilder),
                                      autocompleteToken(clientTime, query));
}

// The timestamp parameter takes the wall clock, while the token prefers the monotonic reading,
// which does not jump when the clock is set. Without a monotonic reading both use the wall clock.
// Times compared in isCurrentAutocompleteReply must therefore come from the same kind of reading.
SocketRequestMessage autocompleteRequestAt(const std::string& query, const platform::ClockStamp& stamp,
                                           bool playlistBuilder) {
  // The token's time is a number in text the reply echoes: the monotonic reading's seconds.
  const double tokenTime = stamp.monotonic ? stamp.monotonic->seconds() : stamp.wall.seconds();
  return SocketRequestMessage::forApi(kAutocompleteMethod,
                                      autocompleteParams(query, stamp.wall.seconds(), playlistBuilder),
                                      autocompleteToken(tokenTime, query));
}

std::optional<AutocompleteReply> readAutocompleteReply(const Value& reply) {
  auto read = readAutocompleteToken(reply);
  if (!read) return std::nullopt;
  // The successful token read has already proved that resp is a string, which is why the pointer
  // from Util::get is used without a test. Dropping that call would make this line unsafe.
  auto answer = platform::readJson(Util::get(reply, kRespKey)->get_ref<const std::string&>());
  if (!answer || !answer->is_object()) return std::nullopt;
  read->answer = std::move(*answer);
  return read;
}

// Leaves answer unset, so a caller can match a reply to its request without parsing the payload.
std::optional<AutocompleteReply> readAutocompleteToken(const Value& reply) {
  const auto frame = readSocketReply(reply);
  if (!frame) return std::nullopt;
  // "<time>:<query>": the time is all of the text before the first colon.
  const std::string& text = frame->token;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  AutocompleteReply read;
  const char* first = text.data();
  const char* last = text.data() + colon;
  // The number must fill the text up to the colon exactly: "12.5:abc" passes, "12.5x:abc" and
  // ":abc" do not. This is stricter than tokenClientTime, which ignores what follows the number.
  const auto [end, errc] = std::from_chars(first, last, read.clientTime);
  if (errc != std::errc() || end != last || !std::isfinite(read.clientTime)) return std::nullopt;
  // Later colons belong to the query: "12.5:a:b" gives "a:b".
  read.query = text.substr(colon + 1);
  return read;
}

// A reply is usable when it is no older than the last one applied and the text still begins with
// its query. With "beat" in the field a reply for "be" counts, but one for "beats" does not; an
// equal time passes.
bool isCurrentAutocompleteReply(const AutocompleteReply& reply, double lastAppliedTime, const std::string& searchText) {
  return reply.clientTime >= lastAppliedTime && searchText.rfind(reply.query, 0) == 0;
}

}  // namespace search_socket

// ---------------------------------------------------------------------------------------------
// Ports

namespace {

// Without a registered port the answer is false, so processReachability then does nothing.
bool isSearchScreenOnTop() {
  auto* port = platform::findPort<SearchScreenPort>("service");
  return port != nullptr && port->isSearchScreenOnTop();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// WebSocketMelvo

WebSocketMelvo::WebSocketMelvo(platform::World& world) : world_(world) {
  host_.bundleIdentifier = api_url::kHostApplicationIdentifier;
}

// Both timers call back into this object through a raw pointer and must be invalidated first. The
// delegate is cleared before the close so that the socket cannot report to an object being
// destroyed.
WebSocketMelvo::~WebSocketMelvo() {
  closeTimer();
  requestTimerStop();
  if (melvoSocket_) {
    melvoSocket_->setDelegate(nullptr);
    melvoSocket_->close();
    melvoSocket_.reset();
  }
}

WebSocketMelvo& WebSocketMelvo::sharedManager() { return platform::World::current().service<WebSocketMelvo>(); }

int WebSocketMelvo::readyState() const { return melvoSocket_ ? static_cast<int>(melvoSocket_->readyState()) : 0; }

// A host that already names either scheme is used unchanged; otherwise the secure scheme is put in
// front. The comparison is case-sensitive.
std::string WebSocketMelvo::socketUrl(const std::string& socketHost) {
  if (startsWith(socketHost, kSecureScheme) || startsWith(socketHost, kPlainScheme)) return socketHost;
  return std::string(kSecureScheme) + socketHost;
}

// Name and version each fall back to a second field when the first is empty. Scale has two
// decimals, so 3 is written as "Scale/3.00".
std::string WebSocketMelvo::userAgent(const HostApplication& host, const std::string& model,
                                      const std::string& systemVersion, double scale) {
  const std::string name = host.executableName.empty() ? host.bundleIdentifier : host.executableName;
  const std::string version = host.shortVersion.empty() ? host.bundleVersion : host.shortVersion;
  char scaleText[32];
  std::snprintf(scaleText, sizeof scaleText, "%0.2f", scale);
  std::string agent = name + "/" + version + " (" + model + "; iOS " + systemVersion + "; Scale/" + scaleText + ")";
  if (!isAscii(agent)) {
    // Only a non-ASCII agent is converted; if the conversion fails, the original text is used.
    if (auto ascii = platform::transliterate(agent, kAsciiTransform)) agent = std::move(*ascii);
  }
  return agent;
}

// Makes sure a connection is open or on its way. The timers are stopped even when an open socket
// is kept, so calling this also calls off a pending idle close. A socket in any other state,
// connecting included, is dropped and replaced. requestedData_ is left alone, so a waiting message
// goes out on the new socket.
void WebSocketMelvo::openConnection() {
  closeTimer();
  requestTimerStop();
  if (melvoSocket_) {
    if (melvoSocket_->readyState() == platform::WebSocketReadyState::Open) return;
    melvoSocket_->close();
    melvoSocket_->setDelegate(nullptr);
    melvoSocket_.reset();
  }

  platform::WebSocketRequest request;
  request.url = socketUrl(ApiHosts::socketServerHostName());
  request.readMessagesAsJson = true;
  auto& device = world_.service<platform::DeviceInfo>();
  request.headers.set(kUserAgentHeader, userAgent(host_, device.model(), device.systemVersion(), device.screenScale()));
  melvoSocket_ = platform::WebSocket::create(std::move(request));
  // The flag describes the socket just replaced. Left true, it would make webSocketDidClose keep
  // quiet when the service closes the new one.
  closeAsked_ = false;
  melvoSocket_->setDelegate(this);
  // Cookies matched for the socket's own URL.
  melvoSocket_->setRequestCookies(platform::CookieStorage::shared().cookiesFor(melvoSocket_->url()));
  melvoSocket_->open();
}

// Does not close at once: it starts the idle timer, and openConnection within that time cancels
// it.
void WebSocketMelvo::closeConnection() { startTimer(); }

void WebSocketMelvo::closeSocket() {
  if (melvoSocket_) {
    // Set before the close so that webSocketDidClose sees the client's own close and reports no
    // failure.
    closeAsked_ = true;
    melvoSocket_->close();
  }
  closeTimer();
}

// The delegate is replaced first, so every later outcome, even of an earlier request, goes to the
// new one. Only one message can wait: a second request made while the socket is connecting
// overwrites the first. A waiting message has no time-out yet, since that timer starts when the
// message is sent.
void WebSocketMelvo::startRequest(std::string message, std::weak_ptr<WebSocketMelvoDelegate> delegate) {
  delegate_ = std::move(delegate);
  if (!melvoSocket_) {
    openConnection();
    requestedData_ = std::move(message);
    return;
  }
  switch (melvoSocket_->readyState()) {
    case platform::WebSocketReadyState::Connecting:
      requestedData_ = std::move(message);
      return;
    case platform::WebSocketReadyState::Open:
      // Drops an older waiting message, which would otherwise be sent when a later socket opens.
      requestedData_.reset();
      // sendData returns a value that tests true when the message could not be sent; the delegate
      // then gets a failure without an error object.
      if (melvoSocket_->sendData(std::move(message))) {
        failRequest(std::nullopt);
        return;
      }
      requestTimerStart();
      return;
    case platform::WebSocketReadyState::Closing:
    case platform::WebSocketReadyState::Closed:
      openConnection();
      requestedData_ = std::move(message);
      return;
  }
}

// The weak pointer is locked for the call, so the delegate stays alive during it; one that is
// already gone is skipped and only the timers are stopped.
void WebSocketMelvo::failRequest(const OptionalError& error) {
  if (auto target = delegate_.lock()) target->handleFailure(error);
  closeTimer();
  requestTimerStop();
}

// Reopens a lost connection when the network comes back. It acts only with the search screen on
// top, app state 0, a WWAN or WiFi status, and an existing socket that is neither open nor
// connecting.
void WebSocketMelvo::processReachability(int networkStatus) {
  if (!isSearchScreenOnTop()) return;
  if (AppData::getSingleton().melvoAppState() != 0) return;
  if (networkStatus != ReachableViaWWAN && networkStatus != ReachableViaWiFi) return;
  const int state = readyState();  // 0 without a connection: nothing happens
  if (state != static_cast<int>(platform::WebSocketReadyState::Open) &&
      state != static_cast<int>(platform::WebSocketReadyState::Connecting)) {
    openConnection();
  }
}

void WebSocketMelvo::startTimer() {
  // Cancels the running countdown first, so repeated calls leave one timer, and the close comes
  // kIdleCloseSeconds after the last of them.
  closeTimer();
  socketCloserTimer_ = platform::Timer::scheduled(world_.mainLoop(), kIdleCloseSeconds, false,
                                                  [this](platform::Timer&) { closeSocket(); });
}

void WebSocketMelvo::closeTimer() {
  if (socketCloserTimer_) socketCloserTimer_->invalidate();
  socketCloserTimer_.reset();
}

void WebSocketMelvo::requestTimerStart() {
  // Only one request is timed at once; a newer request restarts the countdown.
  requestTimerStop();
  socketTimeOutTimer_ = platform::Timer::scheduled(world_.mainLoop(), kRequestTimeoutSeconds, false,
                                                   [this](platform::Timer&) { timeOutConnection(); });
}

void WebSocketMelvo::requestTimerStop() {
  if (socketTimeOutTimer_) socketTimeOutTimer_->invalidate();
  socketTimeOutTimer_.reset();
}

// Gives up on an unanswered request and starts a fresh connection. Nothing happens while an idle
// close is pending, since that will end the connection anyway.
void WebSocketMelvo::timeOutConnection() {
  if (socketCloserTimer_ && socketCloserTimer_->isValid()) return;
  if (!melvoSocket_) return;
  if (auto target = delegate_.lock()) {
    // Cleared before the delegate is told, so that a message it queues from inside handleFailure
    // is not wiped.
    requestedData_.reset();
    target->handleFailure(std::nullopt);
  }
  // The close must come first: openConnection returns early for a socket that is still open and
  // would keep the unresponsive one.
  melvoSocket_->close();
  openConnection();
}

void WebSocketMelvo::handleResponse(const std::string& message) { handleResponse(platform::readJson(message)); }

// An unreadable, non-dictionary or empty reply fails the request. Any other goes to the delegate,
// whose return value says whether it ended the request.
void WebSocketMelvo::handleResponse(std::optional<Value> reply) {
  if (!reply || !reply->is_object() || reply->empty()) {
    platform::logDebug(kSearchSocketLogDomain, "a reply that is not a non-empty dictionary failed the request");
    failUnusableReply();
    return;
  }
  // The request ends when the screen says the frame ended it (or when no screen waits for it):
  // a frame it could not use must not leave it waiting with no timer. A new request the screen
  // sends meanwhile keeps its own timer.
  const auto waiting = socketTimeOutTimer_;
  auto target = delegate_.lock();
  const bool ended = !target || target->handleResponse(*reply);
  // The timer seen before the call is compared with the present one. If the delegate started a new
  // request meanwhile, they differ and the new countdown keeps running.
  if (ended && socketTimeOutTimer_ == waiting) requestTimerStop();
}

// The timer is stopped before the delegate is called, so a request it starts from inside
// handleFailure keeps its own.
void WebSocketMelvo::failUnusableReply() {
  // The request it answered ends here (its timer is stopped): the screen must not wait for it.
  requestTimerStop();
  if (auto target = delegate_.lock()) target->handleFailure(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Reports of the socket

void WebSocketMelvo::webSocketDidOpen(platform::WebSocket& socket) {
  // A report from a socket that has since been replaced is ignored; the other report methods begin
  // with the same test.
  if (&socket != melvoSocket_.get()) return;
  if (socket.readyState() != platform::WebSocketReadyState::Open || !requestedData_) return;
  std::string message = std::move(*requestedData_);
  // Emptied before sending, so the message goes out once even if another open report follows.
  requestedData_.reset();
  if (socket.sendData(std::move(message))) {
    failRequest(std::nullopt);
    return;
  }
  requestTimerStart();
}

void WebSocketMelvo::webSocketTakeMessage(platform::WebSocket& socket, platform::WebSocketMessage& message) {
  if (&socket != melvoSocket_.get()) return;
  // The request asked for messages to be read as JSON, so the parsed value is moved on and the
  // text overload is not used.
  handleResponse(std::move(message.json));
}

void WebSocketMelvo::webSocketDidFail(platform::WebSocket& socket, const platform::WebSocketError& error) {
  if (&socket != melvoSocket_.get()) return;
  const Error e = errorOf(error);
  // The detail reads this connection's handshake, before the delegate may replace it.
  const std::string detail = failureDetail(e);
  failRequest(e);
  // The event is tracked only in app state 0, though the delegate hears of the failure in every
  // state.
  if (AppData::getSingleton().melvoAppState() == 0) event_tracking::trackPageView(kSocketErrorEvent, detail);
}

void WebSocketMelvo::webSocketDidClose(platform::WebSocket& socket, int, const std::string&, bool) {
  if (&socket != melvoSocket_.get()) return;
  // The service closed the connection with a request out: its answer cannot come any more, and
  // the screen must not wait for it (its timer stops here). The idle close is the client's own.
  const bool waiting = socketTimeOutTimer_ != nullptr || requestedData_.has_value();
  // Stopping the timer clears the pointer that waiting was read from, so these calls must stay
  // below it.
  closeTimer();
  requestTimerStop();
  if (waiting && !closeAsked_) {
    // Cleared before the call for the same reason as in timeOutConnection: the delegate may queue
    // a new message.
    requestedData_.reset();
    if (auto target = delegate_.lock()) target->handleFailure(std::nullopt);
  }
}

// Builds one line of text for the error event, for example "desc:timed
// out;network_type:WiFi;tCookies=5;sCookies=0;". Labelled pieces with an empty value are left out,
// while the two cookie sums are always written, as lengths without names or values.
std::string WebSocketMelvo::failureDetail(const Error& error) const {
  std::string detail;
  auto piece = [&detail](const char* label, const std::string& value) {
    if (!value.empty()) detail += std::string(label) + ":" + value + ";";
  };
  piece("desc", error.localizedDescription());
  piece("network_type", AppDataState::getCurrentNetworkString());
  piece("network_subtype", AppDataState::getCarrierNameForNetwork());
  piece("os", StringEncode::encodeString(Util::getHardware(true)));

  const auto cookies = platform::CookieStorage::shared().all();
  std::vector<platform::Cookie> serviceCookies;
  const std::string serviceDomain = service_cookies::cookieDomain();
  for (const auto& c : cookies) {
    // This is a substring test on the domain with its leading dot. An empty service domain is
    // found in every text and would count all cookies as the service's, hence the first condition.
    if (!serviceDomain.empty() && shownDomain(c).find(serviceDomain) != std::string::npos) serviceCookies.push_back(c);
  }
  detail += "tCookies=" + std::to_string(cookieTextLength(cookies)) + ";";
  detail += "sCookies=" + std::to_string(cookieTextLength(serviceCookies)) + ";";

  if (melvoSocket_) {
    std::string fields;
    const platform::HttpHeaders handshake = melvoSocket_->handshakeResponseHeaders();  // a copy: keep it alive
    for (const auto& [name, value] : handshake.fields()) {
      if (isSecretField(name)) continue;
      fields += (fields.empty() ? "" : ", ") + name + ": " + value;
    }
    // If no field is left after the secret ones are skipped, the whole header piece is omitted.
    if (!fields.empty()) detail += "headerfields:{" + fields + "};";
  }
  return detail;
}

}  // namespace melvo
