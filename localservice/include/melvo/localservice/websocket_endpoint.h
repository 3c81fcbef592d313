#pragma once
// The local service's websocket endpoint: a Beast server on a loopback port of its own (ws, or
// wss with the service's TLS files) that answers the service's socket calls from the catalogue.
//
// A request is one JSON object per message (text or binary):
//   {"url": "\/api.php?__call=autocomplete.get&query=...&...", "token": "<client token>"}
// The url member is accepted with or without its leading backslash. The answer is one text
// message:
//   {"action": "search", "resp": "<the reply dictionary as JSON text>", "token": "<the token>"}
// "autocomplete.get" answers from the catalogue (see autocompleteAnswer), the caller-tune
// methods from its caller-tune document (see VekTuneSocketAnswers). Another method gets the
// failure envelope in resp with the action "error". A message that is not a JSON object
// with a url string is recorded and not answered.
//
// For tests the most recent handshakes and messages are recorded (memory stays bounded however
// long the endpoint runs), and replies can be scripted: answered
// late, withheld, replaced by other bytes, or replaced by dropping or closing the connection.
// The opening handshake can be left unanswered or declined, and extra response header fields
// can be added to it.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::localservice {

class Catalogue;

inline constexpr const char* kAutocompleteMethod = "autocomplete.get";
inline constexpr const char* kSearchAction = "search";
inline constexpr const char* kErrorAction = "error";

// The grouped autocomplete answer for a query: a case-insensitive search over the titles of
// songs, albums, artists, playlists and videos (songs and videos also by album and artist
// names, albums by artist names). Shape:
//   {"modules": [{"source": "topquery", "position": 1, "scroll_type": "cells_standard",
//                 "title": "Top Result", "subtitle": ""}, {"source": "songs", ...}, ...],
//    "topquery": [tile], "songs": [tiles], "albums": [...], "artists": [...], "playlists": [...],
//    "videos": [...]}
// Only groups with matches appear; a group holds at most kAutocompleteGroupLimit tiles and
// then carries "showMore": {"type": "<media type>", "params": {"query": ..., "type": "<source>"}}
// (the params "search.getMoreResults" takes back). A blank query
// gives {"modules": []}.
inline constexpr std::size_t kAutocompleteGroupLimit = 5;
Value autocompleteAnswer(const Catalogue& catalogue, const std::string& query);

// The catalogue's searchable texts lower-cased once, and the tile of every record, so that a
// query is one scan of short texts (the endpoint builds one when it starts). Answers as
// autocompleteAnswer does; the catalogue is read only while it is built.
class AutocompleteIndex {
 public:
  explicit AutocompleteIndex(const Catalogue& catalogue);
  Value answer(const std::string& query) const;

  struct Entry {
    std::string title;               // lower case
    std::vector<std::string> texts;  // lower case: every text a query may match, title first
    Value tile;
  };

 private:
  std::vector<Entry> songs_, albums_, artists_, playlists_, videos_;
};

// The caller-tune socket methods (query, p, n, artist_id as the clients send them). Answers:
// {"status": "success", "modules": [module objects], <source>: [items], "last_page": bool}
// (the home page without "last_page").
inline constexpr const char* kVekTuneSocketMethods[] = {
    "vektunepage.get",
    "vektunepage.getNameCallerTuneFacet",
    "vektunepage.getArtistCallerTuneFacet",
    "vektunepage.getArtistsWithTunesFacet",
    "vektunepage.getMoreTrendingSongs",
    "vektunepage.getMoreSongs",
    "vektunepage.getSongFacet",
    "vektunepage.getHomepageData",
};

class VekTuneSocketAnswers {
 public:
  explicit VekTuneSocketAnswers(const Catalogue& catalogue);
  static bool answers(const std::string& method);
  // Nothing for a method outside the table.
  std::optional<Value> answer(const std::string& method, const std::map<std::string, std::string>& query) const;

 private:
  Value doc_;
  Value songRecords_;  // song id -> the catalogue's song record, for the tunes' songs
};

// What the endpoint does with the next message it receives.
enum class SocketReplyMode {
  kAnswer,           // send the answer (or the raw reply), after the delay
  kWithhold,         // never answer
  kDropConnection,   // after the delay, end the TCP connection without a close handshake
  kCloseConnection,  // after the delay, close the websocket with the code and reason
};

struct SocketScript {
  static constexpr int kAlways = -1;

  SocketReplyMode mode = SocketReplyMode::kAnswer;
  std::chrono::milliseconds delay{0};
  // Sent instead of the answer (any bytes: broken JSON, a wrong token, a huge frame).
  std::optional<std::string> rawReply;
  bool binary = false;  // send the reply as a binary message
  // Answers with this value as the reply's "resp" member (the token still echoed): a number,
  // an array, or a text that is not the answer's JSON.
  std::optional<Value> resp;
  int closeCode = 1000;
  std::string closeReason;
  int times = 1;  // messages this script handles; kAlways until cleared

  static SocketScript answerAfter(std::chrono::milliseconds delay);
  static SocketScript withhold();
  static SocketScript dropConnection(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  static SocketScript closeConnection(int code = 1000, std::string reason = {});
  static SocketScript raw(std::string bytes, bool binary = false);
  static SocketScript withResp(Value resp);

  SocketScript& always() {
    times = kAlways;
    return *this;
  }
};

// How the endpoint answers the next opening handshakes.
enum class HandshakeMode {
  kAccept,       // upgrade
  kNeverAnswer,  // read nothing, answer nothing, keep the connection open
  kDecline,      // answer with `status` and no upgrade
};

struct HandshakeScript {
  HandshakeMode mode = HandshakeMode::kAccept;
  int status = 403;
  int times = 1;  // SocketScript::kAlways for every handshake
};

struct RecordedSocketHandshake {
  std::size_t connection = 0;  // from 1, in accept order
  std::string target;          // the request target ("/", "/path?query")
  std::vector<std::pair<std::string, std::string>> headers;
  std::map<std::string, std::string> cookies;  // from the Cookie field
  std::optional<std::string> header(const std::string& name) const;
};

struct RecordedSocketMessage {
  std::size_t connection = 0;
  std::size_t sequence = 0;  // from 1 over the endpoint's run
  std::string data;
  bool binary = false;
  Value json;              // the parsed message; null when it is not JSON
  std::string url;         // the url member as sent
  std::string apiMethod;   // __call of the url
  std::map<std::string, std::string> query;  // decoded parameters of the url
  std::optional<std::string> token;
};

struct WebSocketEndpointOptions {
  // Serve wss with these PEM files (certificate chain and private key); empty: plain ws.
  std::filesystem::path certificate;
  std::filesystem::path privateKey;
  // The loopback port to listen on; 0 picks an ephemeral one.
  int port = 0;
  // Largest request message accepted.
  std::size_t maxMessageBytes = 1024 * 1024;
  // Recorded handshakes and messages kept (each), the most recent ones.
  std::size_t recordsKept = 256;
};

class WebSocketEndpoint {
 public:
  WebSocketEndpoint();
  ~WebSocketEndpoint();
  WebSocketEndpoint(const WebSocketEndpoint&) = delete;
  WebSocketEndpoint& operator=(const WebSocketEndpoint&) = delete;

  // Binds an ephemeral loopback port and serves on a thread of its own, answering from an
  // index of `catalogue` built here. False (with lastError()) on failure.
  bool start(const Catalogue& catalogue, WebSocketEndpointOptions options = {});
  // Stops serving and ends every connection. Idempotent.
  void stop();
  bool running() const;
  std::string lastError() const;

  int port() const;
  // "127.0.0.1:<port>", the socket host of clients that use this endpoint.
  std::string host() const;
  // "ws://127.0.0.1:<port>" (wss with TLS).
  std::string url() const;

  // Scripting: message scripts apply to the next messages in order; handshake scripts to the
  // next handshakes. Extra header fields go out with every accepted or declined handshake.
  void script(SocketScript script);
  void scriptHandshake(HandshakeScript script);
  void setHandshakeHeaders(std::vector<std::pair<std::string, std::string>> headers);
  void clearScripts();

  // On demand, for every open connection.
  void closeAll(int code = 1000, std::string reason = {});
  void dropAll();
  // An unsolicited pong frame with this payload on every open connection.
  void pongAll(std::string payload);

  // Recording: the most recent records (WebSocketEndpointOptions::recordsKept), oldest first,
  // and how many were recorded since the start or the last clearRecords(). The waits count
  // records the same way.
  std::vector<RecordedSocketHandshake> handshakes() const;
  std::vector<RecordedSocketMessage> messages() const;
  std::size_t handshakeCount() const;
  std::size_t messageCount() const;
  void clearRecords();
  // Connections accepted so far (TCP), and connections now open at the websocket level.
  std::size_t connectionCount() const;
  std::size_t openConnections() const;
  // Wait in real time (for real I/O) until the condition holds.
  bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;
  bool waitForHandshakes(std::size_t count, std::chrono::milliseconds timeout) const;
  bool waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const;
  bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace melvo::localservice
