/*
 * Carries the websocket side of a caller-tune feed and decides which arriving reply, of either
 * road, still counts. A feed makes its client with makeDefaultSocket, then sendSocketRequest
 * raises loadSerial_, keeps the client's token in pendingToken_ and arms the timer. An answer, a
 * binary message, a disconnect or the time-out then ends the request through abandonSocketRequest,
 * which clears the token, so one request reports at most once. HTTP loads draw their numbers from
 * the same loadSerial_, and that is how a newer load on one road outdates an older HTTP reply.
 */
#include "callertunes/connection_type.h"

#include <algorithm>
#include <utility>

#include "content/typed_json.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/timer.h"
#include "service/search_socket.h"

namespace melvo {

namespace {

constexpr const char* kFeedModulesKey = "modules";

}  // namespace

// The module object only describes the row; its items lie beside it in the reply, under the key
// that built->source names. With source "x" they are read from reply["x"], and a module left
// without items gives nullptr, which both list readers skip.
VekTuneModulePtr VekTuneSocketFeed::buildModule(const std::string& name, const Value& module, const Value& reply) {
  auto built = std::make_shared<VekTuneModule>(name, module);
  if (const Value* items = TypedJson::objectArray(reply, built->source)) built->setCellsData(*items);
  if (built->cellsData.empty()) return nullptr;
  return built;
}

void VekTuneSocketFeed::sortByPosition(std::vector<VekTuneModulePtr>& list) {
  // Stability matters for equal positions: 2, 1, 2 becomes 1, 2, 2 with the two 2s still in the
  // order they came.
  std::stable_sort(list.begin(), list.end(),
                   [](const VekTuneModulePtr& a, const VekTuneModulePtr& b) { return a->position < b->position; });
}

std::vector<VekTuneModulePtr> VekTuneSocketFeed::objectModules(const Value& reply) {
  std::vector<VekTuneModulePtr> out;
  const Value* members = TypedJson::object(reply, kFeedModulesKey);
  if (members == nullptr) return out;
  for (const auto& [name, module] : members->items()) {
    if (!module.is_object()) continue;
    if (auto built = buildModule(name, module, reply)) out.push_back(std::move(built));
  }
  return out;
}

std::vector<VekTuneModulePtr> VekTuneSocketFeed::arrayModules(const Value& answer) {
  std::vector<VekTuneModulePtr> out;
  // Set before the early return, so an answer without a "modules" array counts as empty instead of
  // keeping the flag of the answer before it.
  isCellEmpty = true;
  const Value* list = TypedJson::member(answer, kFeedModulesKey);
  if (list == nullptr || !list->is_array()) return out;
  for (const Value& module : *list) {
    if (!module.is_object()) continue;
    if (auto built = buildModule(std::string(), module, answer)) {
      out.push_back(std::move(built));
      isCellEmpty = false;
    }
  }
  return out;
}

void VekTuneSocketFeed::makeDefaultSocket(const std::string& method) {
  // The answer of a request out on the client being replaced can no longer arrive.
  if (webSocketApiInProgress && pendingToken_) abandonSocketRequest();
  defaultSocket = std::make_unique<VekTuneWebSocket>(VekTuneSocketRequests::fromString(method));
  defaultSocket->setupSocket();
  std::weak_ptr<CallerTuneSocketDelegate> self;
  // The aliasing pointer shares ownership with the model but points at this feed, since both are
  // parts of one object. It needs a shared_ptr to own that object already: inside a constructor
  // the lock fails and the client gets an empty delegate.
  if (auto owner = model_.weak_from_this().lock()) self = std::shared_ptr<CallerTuneSocketDelegate>(owner, this);
  defaultSocket->setDelegate(std::move(self));
}

VekTuneSocketFeed::~VekTuneSocketFeed() { stopRequestTimer(); }

// With loadSerial_ at 4, both numbers become 5; a websocket request after that makes loadSerial_
// 6, and the reply to load 5 is stale.
void VekTuneSocketFeed::beginHttpLoad() { httpLoadSerial_ = ++loadSerial_; }

// Reports nothing and leaves loadSerial_ alone; callers that owe the screen a failure send it
// themselves afterwards.
void VekTuneSocketFeed::abandonSocketRequest() {
  webSocketApiInProgress = false;
  pendingToken_.reset();
  stopRequestTimer();
}

void VekTuneSocketFeed::startRequestTimer() {
  stopRequestTimer();
  std::weak_ptr<CallerTuneSocketDelegate> weak;
  if (auto owner = model_.weak_from_this().lock()) weak = std::shared_ptr<CallerTuneSocketDelegate>(owner, this);
  const std::uint64_t load = loadSerial_;
  // The callback holds the feed weakly and its load number by value, so a timer set for load 7
  // does nothing once load 8 has started.
  requestTimer_ = platform::Timer::scheduled(kSocketRequestTimeoutSeconds, false, [weak, load](platform::Timer&) {
    if (auto self = weak.lock()) static_cast<VekTuneSocketFeed*>(self.get())->requestTimedOut(load);
  });
}

void VekTuneSocketFeed::stopRequestTimer() {
  if (requestTimer_) requestTimer_->invalidate();
  requestTimer_.reset();
}

void VekTuneSocketFeed::requestTimedOut(std::uint64_t load) {
  if (load != loadSerial_ || !pendingToken_) return;
  abandonSocketRequest();
  // The request is cleared whatever the road, but a feed that has moved to the standard road gets
  // no failure from the road it left.
  if (connectionType != ConnectionType::webSocket) return;
  failSocketLoad(ApiError::custom(
      Error(platform::kWebSocketErrorDomain, static_cast<int>(platform::WebSocketErrorCode::TimedOut))));
}

void VekTuneSocketFeed::sendSocketRequest(PaginatedFeed::PageType type) {
  webSocketApiInProgress = true;
  ++loadSerial_;
  pendingToken_.reset();
  if (!defaultSocket) return;
  // The page is settled before makeGetRequest. With startPage 1 and currentPage 3, first asks for
  // 1, next for 4 and reload for 3 again.
  switch (type) {
    case PaginatedFeed::PageType::first:
      defaultSocket->currentPage = defaultSocket->startPage;
      break;
    case PaginatedFeed::PageType::next:
      ++defaultSocket->currentPage;
      break;
    case PaginatedFeed::PageType::reload:
      break;
  }
  defaultSocket->makeGetRequest();
  pendingToken_ = defaultSocket->lastToken();
  if (pendingToken_) startRequestTimer();
}

bool VekTuneSocketFeed::isCurrentHttpReply() const {
  return connectionType == ConnectionType::standard && httpLoadSerial_ == loadSerial_;
}

void VekTuneSocketFeed::dropHttpOutcome() {
  // If only connectionType changed since the request, the flag still belongs to this reply and is
  // cleared. If another load has started, the flag is left as it is.
  if (httpLoadSerial_ == loadSerial_) model_.apiInProgress = false;
}

bool VekTuneSocketFeed::isCurrentConnection(const CallerTuneConnection& socket) const {
  // Compared by address, so late events from the connection of a replaced client are ignored.
  return defaultSocket && defaultSocket->socket().get() == &socket;
}

void VekTuneSocketFeed::failSocketLoad(const MelvoError& error) {
  // Goes straight to the model's delegate: the didFail of VekTuneRoadFeed drops every outcome that
  // is not a current HTTP one, and would swallow this.
  if (auto target = model_.delegate.lock()) target->didFail(error, Value::object());
}

void VekTuneSocketFeed::webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) {
  if (!isCurrentConnection(socket) || !pendingToken_) return;
  const std::optional<Value> message = platform::readJson(text);
  // The reply frame of the service's sockets, as the search screen reads it: any other frame
  // (the service's error, an object without a reply or a token) answers no request and fails the
  // one out at once. So does a reply with a token this client never gave; the answer of an
  // earlier request (its token older than the one out) leaves the request out waiting.
  const std::optional<SocketReply> reply = message && message->is_object() ? readSocketReply(*message) : std::nullopt;
  // With a request out from client time 2000, a reply from 1500 is skipped and the wait goes on.
  // One from 2500, one with the same time but another text, or one whose time can't be read falls
  // through and fails the request.
  if (reply && reply->token != *pendingToken_) {
    const std::optional<double> sent = tokenClientTime(reply->token);
    const std::optional<double> out = tokenClientTime(*pendingToken_);
    if (sent && out && *sent < *out) return;
  }
  // Worked out before abandonSocketRequest, which empties pendingToken_. The request is closed
  // before the screen hears of it, so a new load started from the screen's callback is not wiped
  // by this one's cleanup.
  const bool answered = reply && reply->token == *pendingToken_;
  abandonSocketRequest();
  if (connectionType != ConnectionType::webSocket) return;

  // The reply's resp is itself JSON text, hence the second parse; anything but an object counts as
  // invalid data.
  std::optional<Value> answer = answered ? platform::readJson(reply->resp) : std::nullopt;
  if (!answer || !answer->is_object()) {
    failSocketLoad(ApiError::invalidData());
    return;
  }
  parseReply(*answer, ConnectionType::webSocket);
  auto target = model_.delegate.lock();
  if (!target) return;
  // An error status fails as it does on the HTTP road.
  const ResponseStatus& status = model_.status;
  // Running out of content is a success here. An unknown status gets an error built from the
  // no-response message, and an error status without a value falls back to a default Error.
  switch (status.kind()) {
    case ResponseStatus::Case::success:
    case ResponseStatus::Case::contentOver:
      target->didFetchSuccessfully(Value::object());
      return;
    case ResponseStatus::Case::unknown:
      target->didFail(ApiError::custom(Error(ResponseStatus::kErrorDomain, ResponseStatus::kErrorCode,
                                             Value{{BaseApiModel::kNoResponseMsgKey, BaseApiModel::kNoResponseMessage}})),
                      Value::object());
      return;
    case ResponseStatus::Case::error:
      target->didFail(ApiError::custom(status.errorValue().value_or(Error())), Value::object());
      return;
  }
}

void VekTuneSocketFeed::webSocketDidReceiveData(CallerTuneConnection& socket, const std::string&) {
  if (!isCurrentConnection(socket) || !pendingToken_) return;
  abandonSocketRequest();
  if (connectionType == ConnectionType::webSocket) failSocketLoad(ApiError::invalidData());
}

void VekTuneSocketFeed::webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError& error) {
  if (!isCurrentConnection(socket) || !webSocketApiInProgress) return;
  // Read before the token is cleared. A load that never got a token still has its in-progress flag
  // lowered here, but sends no didFail.
  const bool requestOut = pendingToken_.has_value();
  abandonSocketRequest();
  if (!requestOut || connectionType != ConnectionType::webSocket) return;
  failSocketLoad(ApiError::custom(error.value_or(Error(platform::kWebSocketErrorDomain,
                                                       static_cast<int>(platform::WebSocketErrorCode::ConnectionLost)))));
}

}  // namespace melvo
