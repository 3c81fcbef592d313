#pragma once
// `MelvoSocket`: the one shared caller-tune socket client of the caller-tune page screen
// (`MelvoSocket::defaultMelvoSocket()`, one per World, living as long as it). Its request kind
// carries its own texts, sent as they are. It connects only when its user calls setupSocket(),
// sends one request per fetchData() over the current connection (a message handed to a
// connection still connecting goes out once it opens) and closes on disconnect(). It reads no
// replies: the events go to its delegates.
#include <memory>
#include <optional>
#include <string>

#include "callertunes/vektune_web_socket.h"

namespace melvo {

namespace platform {
class World;
}

class MelvoSocket {
 public:
  // The request kinds with their parameters.
  struct SocketRequest {
    enum class Kind { VekTuneSearch, VekTuneGetMoreSongs, VekTuneGetMoreTrendingSongs, Search, VekTuneHomePage };

    Kind kind = Kind::VekTuneHomePage;
    std::string query;
    std::string page;
    std::string size;

    static SocketRequest VekTuneSearch(std::string query) { return {Kind::VekTuneSearch, std::move(query), {}, {}}; }
    static SocketRequest VekTuneGetMoreSongs(std::string query, std::string page, std::string size) {
      return {Kind::VekTuneGetMoreSongs, std::move(query), std::move(page), std::move(size)};
    }
    static SocketRequest VekTuneGetMoreTrendingSongs(std::string page, std::string size) {
      return {Kind::VekTuneGetMoreTrendingSongs, {}, std::move(page), std::move(size)};
    }
    static SocketRequest Search(std::string query) { return {Kind::Search, std::move(query), {}, {}}; }
    static SocketRequest VekTuneHomePage() { return {}; }
  };

  static constexpr const char* kHomePageMethod = "vektunepage.getHomepageData";
  static constexpr const char* kSearchMethod = "autocomplete.get";
  static constexpr const char* kMediaTypeParam = "mediatype";
  static constexpr const char* kSongsMediaType = "songs";

  MelvoSocket() = default;
  explicit MelvoSocket(platform::World&) {}
  MelvoSocket(const MelvoSocket&) = delete;
  MelvoSocket& operator=(const MelvoSocket&) = delete;

  // The current World's instance, made on first use.
  static MelvoSocket& defaultMelvoSocket();

  SocketRequest requestType;

  const std::shared_ptr<CallerTuneConnection>& socket() const { return socket_; }
  // Weak; both also go to the current connection.
  void setDelegate(std::weak_ptr<CallerTuneSocketDelegate> delegate);
  const std::weak_ptr<CallerTuneSocketDelegate>& delegate() const { return delegate_; }
  void setPongDelegate(std::weak_ptr<CallerTunePongDelegate> delegate);
  const std::weak_ptr<CallerTunePongDelegate>& pongDelegate() const { return pongDelegate_; }

  // A new connection replaces the current one (released, not closed) and starts connecting.
  void setupSocket();
  // One request of `requestType` over the current connection; nothing without one.
  void fetchData();
  // The token of the message the last fetchData() handed to a connection (nothing when it sent
  // nothing), so that a screen can tell the answer to its latest request from a late one.
  const std::optional<std::string>& lastToken() const { return lastToken_; }
  // Drops both delegates (here and on the connection) and closes the connection with 1000; the
  // closed connection stays until the next set-up.
  void disconnect();

 private:
  std::shared_ptr<CallerTuneConnection> socket_;
  std::weak_ptr<CallerTuneSocketDelegate> delegate_;
  std::weak_ptr<CallerTunePongDelegate> pongDelegate_;
  std::optional<std::string> lastToken_;
};

}  // namespace melvo
