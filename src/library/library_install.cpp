#include "library/library_install.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/display_context.h"
#include "content/playlist_util.h"
#include "content/song_util.h"
#include "content/video_refreshers.h"
#include "library/cached_song_db.h"
#include "library/download_manager.h"
#include "library/library_image_cache.h"
#include "library/library_manager.h"
#include "library/library_play.h"
#include "library/my_library_sync_manager.h"
#include "library/playlist_actions.h"
#include "library/playlist_update_manager.h"
#include "library/remote_fetcher.h"
#include "library/user_playlist_manager.h"
#include "playback/player_logic.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "service/app_data_ports.h"
#include "service/launch_ports.h"

namespace melvo {

namespace {

// The player's question whether a song was downloaded, answered by the downloaded-song store,
// and the refill and restart of library play's rolling queue.
class DownloadedSongs final : public LibrarySongsPort {
 public:
  explicit DownloadedSongs(platform::World& world) : world_(world) {}
  Value getDownloadedSong(const std::string& songId) override {
    return world_.service<CachedSongDB>().getSingleSong(songId);
  }
  Value getDownloadedSongs() override { return world_.service<CachedSongDB>().getSongs(true); }
  std::optional<std::unordered_set<std::string>> downloadedSongIds() override {
    return world_.service<CachedSongDB>().getAllCachedSongIds();
  }
  void extendLibraryQueue(std::size_t count) override { world_.service<LibraryPlay>().extendRollingQueue(count); }
  void restartLibraryQueue(std::function<void()> completion) override {
    world_.service<LibraryPlay>().restartFromNowPlaying(std::move(completion));
  }
  std::int64_t countDownloadedSongs() override { return world_.service<CachedSongDB>().countDownloadedSongs(); }

 private:
  platform::World& world_;
};

// A downloaded song starts playing: when it has no artwork saved beside its file yet, the
// download manager saves it, so that the lock screen shows the song's own picture offline too.
class DownloadedArtwork final {
 public:
  explicit DownloadedArtwork(platform::World& world)
      : world_(world),
        observer_(world.notifications().addObserver(PlayerLogic::kNowPlayingChange, nullptr,
                                                    [this](const platform::Notification& n) { saveFor(n.userInfo); })) {}

 private:
  void saveFor(const Value& playing) {
    const std::string songId = Util::isNonEmptyDictionary(playing) ? SongUtil::getIdForSong(playing) : std::string();
    if (songId.empty()) return;
    const Value stored = world_.service<CachedSongDB>().getSingleSong(songId);
    if (!Util::isNonEmptyDictionary(stored) || SongUtil::getSavedCacheStateForSong(stored) != CacheState::Cached ||
        !SongUtil::localPathExistsForSong(stored) || DownloadManager::hasSavedArtwork(stored)) {
      return;
    }
    world_.service<DownloadManager>().cacheImageOfSong(stored);
  }

  platform::World& world_;
  platform::NotificationCenter::Token observer_;
};

// What the launch, the signed-in user and the application state ask of the library: its sync,
// the user's playlists and the artwork cache.
class LibrarySession final : public LibrarySessionPort, public LibraryPort {
 public:
  explicit LibrarySession(platform::World& world) : world_(world) {}

  void syncMyLibrary() override { sync().syncMyLibrary(); }
  int getPreviousSessionState() override { return static_cast<int>(sync().getPreviousSessionState()); }
  void setSyncState(int state) override { sync().setSyncState(state); }
  void clearMyMusic() override { playlists().clearMyMusic(); }
  void clearWholeMyLibraryImageCache() override {
    world_.service<MyLibraryImageCachedManager>().clearWholeMyLibraryImageCache();
  }
  Value getUserPlaylists() override { return playlists().getUserPlaylists(); }
  std::vector<std::string> getStarredSongs() override {
    const std::set<std::string> ids = playlists().getStarredSongs();
    return std::vector<std::string>(ids.begin(), ids.end());
  }
  void deletePlaylistFromDB(const Value& playlist) override { playlists().deletePlaylistFromDB(playlist); }
  bool isPlaylistFavorite(const Value& playlist) override { return PlaylistUtil::isPlaylistFavorite(playlist); }
  std::int64_t getNumberOfSongsForPlaylist(const Value& playlist) override {
    return PlaylistUtil::getNumberOfSongsForPlaylist(playlist);
  }

  void createUserPlaylistManager() override { playlists(); }
  void cancelSyncMyLibrary() override { sync().cancelSyncMyLibrary(); }

 private:
  MyLibrarySyncManager& sync() { return world_.service<MyLibrarySyncManager>(); }
  UserPlaylistManager& playlists() { return world_.service<UserPlaylistManager>(); }
  platform::World& world_;
};

// The content model's ownership test, the play queue's clearing of pending playlist pages and
// the player's like button.
class LibraryPlaylists final : public UserPlaylistPort, public PlaylistActionsPort, public LikeActionPort {
 public:
  explicit LibraryPlaylists(platform::World& world) : world_(world) {}
  bool isUserPlaylist(const std::string& playlistId) override {
    return world_.service<UserPlaylistManager>().isUserPlaylist(playlistId);
  }
  void removePlayAndAddToQueue() override { world_.service<PlaylistUpdateManager>().removePlayAndAddToQueue(); }
  void toggleLike(const Value& item, bool followStatus) override { MediaUtil_n::toggleLike(item, followStatus); }
  void addPlaylistActions(const Value& request) override {
    world_.service<PlaylistUpdateManager>().addPlaylistActions(request);
  }

 private:
  platform::World& world_;
};

// The video-data refreshers' view of the downloaded songs and the library's songs; any thread
// (the downloaded-song store locks itself, the library facade runs on its own queue).
class RefreshedSongStores final : public VideoRefreshStoresPort {
 public:
  explicit RefreshedSongStores(platform::World& world) : world_(world) {}
  Value getDownloadedSongs() override { return downloads().getSongs(); }
  // The port is the content layer's and hands out owned values, so the shared records are
  // copied here.
  Value getLibrarySongs() override { return valuesOf(library().getAllSongs()); }
  void mergeVideoFieldsIntoDownloadedSong(const std::string& songId, const Value& answer, unsigned keys) override {
    downloads().mergeMoreInfo(songId, [&](Value& song) { applyVideoFieldsToSong(song, answer, keys); });
  }
  void mergeVideoFieldsIntoLibrarySong(const std::string& songId, const Value& answer, unsigned keys) override {
    library().mergeIntoSong(songId, [answer, keys](Value& song) { applyVideoFieldsToSong(song, answer, keys); });
  }

 private:
  CachedSongDB& downloads() { return world_.service<CachedSongDB>(); }
  MyLibraryManager& library() { return world_.service<MyLibraryManager>(); }
  platform::World& world_;
};

// The player's roads hand partly known items to fetch-then-act.
class RemoteFetches final : public RemoteFetchPort {
 public:
  void fetchEntity(const std::string& entityId, int contentType, int action, const Value* fromEntity,
                   const Value* extras, const std::function<void()>& completion) override {
    RemoteFetcher::fetchEntity(Value(entityId), contentType, action, fromEntity, extras, completion);
  }
};

}  // namespace

void installLibrary(platform::World& world) {
  platform::setService<LibrarySongsPort>(world, std::make_shared<DownloadedSongs>(world));
  auto session = std::make_shared<LibrarySession>(world);
  platform::setService<LibrarySessionPort>(world, session);
  platform::setService<LibraryPort>(world, session);
  auto playlists = std::make_shared<LibraryPlaylists>(world);
  platform::setService<UserPlaylistPort>(world, playlists);
  platform::setService<PlaylistActionsPort>(world, playlists);
  platform::setService<VideoRefreshStoresPort>(world, std::make_shared<RefreshedSongStores>(world));
  platform::setService<LikeActionPort>(world, playlists);
  platform::setService<RemoteFetchPort>(world, std::make_shared<RemoteFetches>());
  platform::setService<DownloadedArtwork>(world, std::make_shared<DownloadedArtwork>(world));
}

}  // namespace melvo
