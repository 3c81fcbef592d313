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
  const std::string ts = clientTimeText();
  const SocketRequest& r = requestType;
  switch (r.kind) {
    case Kind::VekTuneSearch:
      send(socket_.get(), "vektunepage.get", {{kQueryParam, r.query}, {kClientTimeParam, ts}},
           ts + kPageFragmentTag + r.query);
      return;
    case Kind::VekTuneGetMoreSongs:
      send(socket_.get(), "vektunepage.getMoreSongs",
           {{kQueryParam, r.query}, {kClientTimeParam, ts}, {kPageParam, r.page}, {kSizeParam, r.size}},
           ts + kMoreSongsFragmentTag + r.query);
      return;
    case Kind::VekTuneGetMoreTrendingSongs:
      send(socket_.get(), "vektunepage.getMoreTrendingSongs",
           {{kClientTimeParam, ts}, {kPageParam, r.page}, {kSizeParam, r.size}}, ts + kTrendingFragmentTag);
      return;
    case Kind::Search:
      send(socket_.get(), kSearchMethod,
           {{kQueryParam, r.query}, {kClientTimeParam, ts}, {kMediaTypeParam, kSongsMediaType}},
           ts + kSearchTag + r.query);
      return;
    case Kind::VekTuneHomePage:
      send(socket_.get(), kHomePageMethod, {{kClientTimeParam, ts}}, ts + kHomePageTag);
      return;
  }
}

void MelvoSocket::disconnect() {
  delegate_.reset();
  pongDelegate_.reset();
  if (!socket_) return;
  socket_->setDelegate({});
  socket_->setPongDelegate({});
  socket_->disconnect(platform::WebSocket::kCloseNormal);
}

}  // namespace melvo
