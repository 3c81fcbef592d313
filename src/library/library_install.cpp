#include "library/library_install.h"

#include <memory>

#include "library/cached_song_db.h"
#include "playback/playback_ports.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

// The player's question whether a song was downloaded, answered by the downloaded-song store.
class DownloadedSongs final : public LibrarySongsPort {
 public:
  explicit DownloadedSongs(platform::World& world) : world_(world) {}
  Value getDownloadedSong(const std::string& songId) override {
    return world_.service<CachedSongDB>().getSingleSong(songId);
  }

 private:
  platform::World& world_;
};

}  // namespace

void installLibrary(platform::World& world) {
  world.setService<LibrarySongsPort>(std::make_shared<DownloadedSongs>(world));
}

}  // namespace melvo
