#pragma once
// `ConnectionType`, the road a caller-tune feed takes for its next load, and what both
// caller-tune feeds (vektune_home_feed.h, vektune_feed.h) share: the websocket road, the reading
// of module lists from a reply, and the rules that keep the two roads apart.
//
// Roads: `standard` is the HTTP GET of ApiManager; `webSocket` is one request over the feed's
// `VekTuneWebSocket`, one at a time (`webSocketApiInProgress`). Starting one road clears the
// other road's in-progress flag.
//
// Stale replies are dropped, never read by the other road's rules:
// - an HTTP reply is read only while `connectionType` is still `standard` and no load of either
//   road started after its request (a dropped reply still clears `apiInProgress` when no load
//   started since, so the next standard load is not refused);
// - a websocket message is the answer only when it is a reply of the service's sockets
//   (readSocketReply: the "search" action, "resp" and "token" texts) whose echoed token is the
//   token of the request out; a reply whose token is older (an earlier request's answer) is
//   dropped and leaves the request out waiting; any other message (not JSON, the service's
//   error, no reply, a token this client never gave) fails the request out at once. An answer
//   is read only while `connectionType` is `webSocket` (a standard load abandons the request out);
// - an answer whose status is an error ("error" or "failure") ends in didFail, like an HTTP one;
// - when the feed's connection closes or fails while a request is out, `webSocketApiInProgress`
//   is cleared and the screen gets didFail (else every later search would be refused); the same
//   when setDefaultSocket() replaces the client of a request out, whose answer can no longer come;
// - a data (binary) message while a request is out fails it like a message that is not JSON (no
//   answer comes as data), and a request with no answer after kSocketRequestTimeoutSeconds fails
//   with a time-out: no loader waits for ever.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callertunes/vektune_web_socket.h"
#include "modules/paginated_feed.h"
#include "modules/vek_tune_module.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class Timer;
}

enum class ConnectionType : std::uint8_t { standard = 0, webSocket = 1 };

class VekTuneSocketFeed : public CallerTuneSocketDelegate {
 public:
  // As long as the search socket waits for its answers.
  static constexpr double kSocketRequestTimeoutSeconds = 30.0;
  ~VekTuneSocketFeed() override;

  // The modules the screen shows (the list feed: all pages so far).
  std::vector<VekTuneModulePtr> modules;
  // After a websocket answer: no module with items came.
  bool isCellEmpty = true;
  bool webSocketApiInProgress = false;
  std::unique_ptr<VekTuneWebSocket> defaultSocket;
  ConnectionType connectionType = ConnectionType::standard;

  // One module of a reply: `VekTuneModule(name, module)` with the items under its "source" when
  // that member is an array of objects; nothing when it has no items.
  static VekTuneModulePtr buildModule(const std::string& name, const Value& module, const Value& reply);
  // Stable, ascending by position.
  static void sortByPosition(std::vector<VekTuneModulePtr>& list);
  // The modules of an HTTP reply: the members of its "modules" object that are objects, each
  // under its member name, those with items.
  static std::vector<VekTuneModulePtr> objectModules(const Value& reply);
  // The modules of a websocket answer: the objects of its "modules" array, in order, with empty
  // names, those with items; isCellEmpty tells whether none came.
  std::vector<VekTuneModulePtr> arrayModules(const Value& answer);

  // CallerTuneSocketDelegate: a text message is read as a websocket reply; a data message fails
  // the request out; a closed or failed connection ends the request out. Connected does nothing.
  void webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) override;
  void webSocketDidReceiveData(CallerTuneConnection& socket, const std::string& data) override;
  void webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError& error) override;

 protected:
  explicit VekTuneSocketFeed(BaseApiModel& model) : model_(model) {}

  // A new client of the kind `method` names, connecting, with this feed as its delegate.
  void makeDefaultSocket(const std::string& method);
  // Marks the start of an HTTP load.
  void beginHttpLoad();
  // The websocket road after the feed's own resets: the flag, then the client's page by `type`
  // and its request.
  void sendSocketRequest(PaginatedFeed::PageType type);
  // Abandons the websocket request out (a standard load).
  void abandonSocketRequest();
  // Whether an HTTP reply arriving now belongs to the current load.
  bool isCurrentHttpReply() const;
  // A dropped HTTP outcome: clears apiInProgress when no load started since its request.
  void dropHttpOutcome();

 public:
  // Reads a reply by the rules of `road` into `modules`.
  virtual void parseReply(const Value& json, ConnectionType road) = 0;

 private:
  bool isCurrentConnection(const CallerTuneConnection& socket) const;
  void failSocketLoad(const MelvoError& error);
  void startRequestTimer();
  void stopRequestTimer();
  void requestTimedOut(std::uint64_t load);

  BaseApiModel& model_;
  std::uint64_t loadSerial_ = 0;      // every load started, either road
  std::uint64_t httpLoadSerial_ = 0;  // the load of the latest HTTP request
  std::optional<std::string> pendingToken_;  // of the websocket request out
  std::shared_ptr<platform::Timer> requestTimer_;  // while a websocket request is out
};

// A caller-tune feed over its model class (BaseApiModel or PaginatedFeed): the HTTP outcome goes
// through parseReply and the model's own reporting unless it is stale.
template <class Model>
class VekTuneRoadFeed : public Model, public VekTuneSocketFeed {
 public:
  void parse(const Value& json, const Value& params) override {
    if (isCurrentHttpReply()) parseReply(json, ConnectionType::standard);
  }
  void didFetchSuccessfully(const Value& params) override {
    if (!isCurrentHttpReply()) return dropHttpOutcome();
    Model::didFetchSuccessfully(params);
  }
  void didFail(const MelvoError& error, const Value& params) override {
    if (!isCurrentHttpReply()) return dropHttpOutcome();
    Model::didFail(error, params);
  }

 protected:
  VekTuneRoadFeed() : VekTuneSocketFeed(static_cast<BaseApiModel&>(*this)) {}
};

}  // namespace melvo
