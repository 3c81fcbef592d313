#pragma once
// UserPlaylistManager: what the client knows of the signed-in user's playlists and library
// profile.
//  - A copy of the library's playlist rows, replaced whenever the library reports a playlist
//    change: the user's own playlists, the followed ones and the favourites playlist (whose
//    contents are the starred song ids).
//  - The library profile (`MyMusicProfile`: follower and following counts, image) from the
//    library sync, kept across launches in the encrypted disk-cache file "usermymusic".
//  - Write-throughs of playlists the service returned into the library, and the manager's own
//    delete flow ("playlist.delete").
//  - A playlist builder: songs picked one by one, then created ("playlist.create") or appended
//    to an existing playlist ("playlist.save", "playlist.add" for the favourites).
//
// The profile is guarded by one lock; the playlist copy is replaced as a whole on the main
// thread and readers keep the snapshot they took; the builder and the delete flow run on the
// main thread. The first copy is read on the library's queue once the manager is made (behind
// the library file's opening), so making the manager does not wait for the file; a reader
// that comes before it is in waits for it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

class MyLibraryManager;

// `userPlaylistOperation` of the builder.
namespace UserPlaylistOperations {
inline constexpr int Create = 1;
inline constexpr int AddToExisting = 2;
}  // namespace UserPlaylistOperations

class UserPlaylistManager {
 public:
  static constexpr const char* kQueueLabel = "com.melvo.com.userplaylist.fetched";
  static constexpr const char* kProfileFile = "usermymusic";
  static constexpr const char* kProfileKey = "usermymusic";
  static constexpr const char* kFollowerCountKey = "follower_count";
  static constexpr const char* kFollowingCountKey = "following_count";
  static constexpr const char* kFetchSuccessNotification = "com.melvo.usermymusic.fetchSuccess";
  static constexpr const char* kBuilderUpdateNotification = "com.melvo.playlist.builderUpdate";
  static constexpr const char* kBuilderSaveNotification = "com.melvo.playlist.builderSave";
  static constexpr const char* kBuilderFinishedNotification = "com.melvo.playlist.builderFinished";
  static constexpr const char* kBuilderErrorNotification = "com.melvo.playlist.builderError";
  static constexpr const char* kSongsUpdateNotification = "com.melvo.playlist.songsupdate";
  static constexpr const char* kNewPlaylistNameKey = "newPlaylistName";
  static constexpr const char* kPendingPlaylistDataKey = "pendingPlaylistData";
  // Builder.
  static constexpr const char* kNameMissingToast = "Please name your playlist!";
  static constexpr const char* kSavingToast = "Hang On! The playlist is being saved..";
  static constexpr const char* kSavedToast = "Playlist Saved";
  static constexpr const char* kNotSavedToast = "Playlist Couldnt Be Saved.Try again!";
  static constexpr const char* kSaveFailed =
      "We had trouble saving your playlist, please try again or contact us for support.";
  static constexpr const char* kSaveClickEvent = "iphone:my_music:create_playlist:save_playlist_footer:click;";
  static constexpr const char* kSaveFailureEvent = "iphone:my_music:create_playlist:save:failure;";
  static constexpr const char* kSaveSuccessEvent = "iphone:my_music:create_playlist:save:successful;";

  explicit UserPlaylistManager(platform::World& world);
  ~UserPlaylistManager();
  UserPlaylistManager(const UserPlaylistManager&) = delete;
  UserPlaylistManager& operator=(const UserPlaylistManager&) = delete;

  static UserPlaylistManager& getSingleton();

  // ---- profile
  // `stillCurrent`, when given, is checked where the profile is written (under the lock the
  // clearing takes): false drops the write.
  void saveUserInfo(const Value& user, const std::function<bool()>& stillCurrent = nullptr);
  // A copy of the profile; nothing when none is held.
  std::optional<Value> getMyMusic() const;
  std::int32_t getFollowerCount() const;
  std::int32_t getFollowingCount() const;
  void updateFollowingCount(std::int32_t delta);
  void updateUserMyMusic(const Value& user);
  void clearMyMusic();

  // ---- playlists
  std::set<std::string> getStarredSongs();
  Value getUserPlaylists() const;
  bool isUserPlaylist(const std::string& playlistId) const;
  bool isStarredList(const std::string& playlistId) const;
  bool userPlaylistExistsWithName(const std::string& name) const;
  std::size_t getPlaylistCount() const;
  // The library's playlist rows as last read.
  Value allPlaylists() const;
  // The observer of "com.melvo.mylibrary.Updated".
  void myLibraryUpdate(const Value& userInfo);

  // ---- write-throughs (replies are the service's playlist replies; "details" the playlist)
  void addPlaylist(const Value& playlist, const Value& songs);
  void addPlaylist(const Value& playlist);
  void songAddToStarred(const Value& reply, const Value& songs);
  void playlistRemoveSong(const Value& reply);
  void songRemoveFromStarred(const Value& reply);
  void togglePrivacy(const Value& reply);
  // A playlist or a playlist id.
  void deletePlaylistFromDB(const Value& playlistOrId);

  // ---- downloaded songs
  void numOfflineSongsInPlaylist(const std::string& songIds, std::function<void(std::int64_t)> completion);
  Value getUserOfflinePlaylists() const;
  void getUserOfflinePlaylistsWithCompletion(std::function<void(const Value&)> completion);

  // ---- delete flow
  void deletePlaylist(const Value& playlist);
  void deletePlaylistCall(const Value& playlistOrId);
  void playlistDeleteResponse(const Value& reply, const std::string& playlistId);
  void playlistDeleteError();

  // ---- builder
  void initPlaylistParams(const Value& params, int operation);
  void addSong(const Value& song, bool fromListeningHistory);
  void removeSong(const Value& song, bool fromListeningHistory);
  std::vector<std::string> getPendingPlaylistSongIds() const;
  std::string getPlaylistString() const;
  std::size_t findTotalSongsAdded() const { return pendingPlaylistSongs_.size(); }
  void flushPendingSongs();
  bool invalidPlaylistName(const Value& name);
  void savePlaylistFromVC(const platform::ViewControllerPtr& screen);
  void saveResponse(const Value& reply, bool asNewList, bool forStarredPlaylist);
  void saveError(const std::string& description);
  std::int64_t songsAddedFromHistory() const { return songsAddedFromHistory_; }
  std::int64_t songsAddedFromSearch() const { return songsAddedFromSearch_; }

 private:
  std::shared_ptr<const Value> playlists() const;
  void replacePlaylists(Value playlists);
  void post(const char* name);

  MyLibraryManager& libManager_;
  std::shared_ptr<platform::DispatchQueue> backgroundQueue_;

  mutable std::mutex theLock_;
  std::optional<Value> userMyMusic_;

  // The playlist copy: nothing until the first read is in or the copy was replaced. Shared
  // with the first read's task, which may run after this manager is gone.
  struct PlaylistCopy {
    std::mutex mutex;
    std::condition_variable filled;
    std::shared_ptr<const Value> rows;
    // Keeps the rows read (an empty list for anything but a list), unless `firstOnly` and the
    // copy was filled meanwhile (by a later, newer replacement).
    void put(Value read, bool firstOnly);
  };
  std::shared_ptr<PlaylistCopy> playlistCopy_ = std::make_shared<PlaylistCopy>();

  mutable std::mutex playlistsMutex_;
  std::optional<std::set<std::string>> starredSongs_;

  Value pendingPlaylistSongs_ = Value::array();
  Value pendingPlaylistData_ = Value::object();
  int userPlaylistOperation_ = 0;
  std::weak_ptr<platform::ViewController> vcToSaveFrom_;
  std::int64_t songsAddedFromHistory_ = 0;
  std::int64_t songsAddedFromSearch_ = 0;

  std::shared_ptr<void> libraryObserver_;
};

}  // namespace melvo
