/*
 * Sends the caller-tune page's requests over one connection and remembers the token of the last
 * one sent. Delegates may be set before or after setupSocket, since they are kept here and passed
 * to each new connection, but fetchData needs setupSocket first.
 */
#include "callertunes/melvo_socket.h"

#include "platform/runtime/world.h"

namespace melvo {

MelvoSocket& MelvoSocket::defaultMelvoSocket() { return platform::World::current().service<MelvoSocket>(); }

void MelvoSocket::setDelegate(std::weak_ptr<CallerTuneSocketDelegate> delegate) {
  delegate_ = std::move(delegate);
  if (socket_) socket_->setDelegate(delegate_);
}

void MelvoSocket::setPongDelegate(std::weak_ptr<CallerTunePongDelegate> delegate) {
  pongDelegate_ = std::move(delegate);
  if (socket_) socket_->setPongDelegate(pongDelegate_);
}

void MelvoSocket::setupSocket() { socket_ = callertune_socket::setUp(delegate_, pongDelegate_); }

void MelvoSocket::fetchData() {
  using namespace callertune_socket;
  using Kind = SocketRequest::Kind;
  // One time text serves both the parameters and the token, so the two agree. At time "1700", a
  // Search for "abc" has the token "1700", then kSearchTag, then "abc".
  const std::string ts = clientTimeText();
  const SocketRequest& r = requestType;
  auto sendTracked = [this](const std::string& method, const Value& params, const std::string& token) {
    if (send(socket_.get(), method, params, token)) {
      lastToken_ = token;
    } else {
      // A failed send clears the token, so the previous request's token can't pass for this one's.
      lastToken_.reset();
    }
  };
  switch (r.kind) {
    case Kind::VekTuneSearch:
      sendTracked("vektunepage.get", {{kQueryParam, r.query}, {kClientTimeParam, ts}}, ts + kPageFragmentTag + r.query);
      return;
    case Kind::VekTuneGetMoreSongs:
      sendTracked("vektunepage.getMoreSongs",
                  {{kQueryParam, r.query}, {kClientTimeParam, ts}, {kPageParam, r.page}, {kSizeParam, r.size}},
                  ts + kMoreSongsFragmentTag + r.query);
      return;
    // Takes no query, so its token ends with the tag.
    case Kind::VekTuneGetMoreTrendingSongs:
      sendTracked("vektunepage.getMoreTrendingSongs",
                  {{kClientTimeParam, ts}, {kPageParam, r.page}, {kSizeParam, r.size}}, ts + kTrendingFragmentTag);
      return;
    case Kind::Search:
      sendTracked(kSearchMethod,
                  {{kQueryParam, r.query}, {kClientTimeParam, ts}, {kMediaTypeParam, kSongsMediaType}},
                  ts + kSearchTag + r.query);
      return;
    case Kind::VekTuneHomePage:
      sendTracked(kHomePageMethod, {{kClientTimeParam, ts}}, ts + kHomePageTag);
      return;
  }
}

void MelvoSocket::disconnect() {
  // Delegates go first, so the closing itself is not reported to them. They are dropped even
  // without a connection, and must be set again before the next set-up is to report anything.
  delegate_.reset();
  pongDelegate_.reset();
  if (!socket_) return;
  socket_->setDelegate({});
  socket_->setPongDelegate({});
  socket_->disconnect(platform::WebSocket::kCloseNormal);
}

}  // namespace melvo
