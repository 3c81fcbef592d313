// MyLibraryManager: changes of the library at the service, mirrored locally only once the
// service accepted them.
//
// A reply whose "status" is "error" or "failure", or that carries an "error" entry, is a
// refusal: nothing changes locally and the user is told, as after a transport failure.
#include <algorithm>
#include <string>
#include <vector>

#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "library/library_replies.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace {

constexpr const char* kLibraryServerActionsLogDomain = "library.actions";
constexpr const char* kAddMethod = "library.add";
constexpr const char* kDeleteMethod = "library.delete";
constexpr const char* kDetailsMethod = "library.getDetails";
constexpr const char* kFollowMethod = "social.follow";
constexpr const char* kEntityType = "entity_type";
constexpr const char* kEntityIds = "entity_ids";
constexpr const char* kSongType = "song";
constexpr const char* kVideoType = "video";
constexpr const char* kAlbumType = "album";
constexpr const char* kPlaylistType = "playlist";
constexpr const char* kShowType = "show";
constexpr const char* kFollowType = "follow";
constexpr const char* kSuccess = "success";

// {"a", "b"} gives "a,b"; an empty list gives "", which the fetchandUpdate methods take as nothing
// to ask for.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ',';
    out += part;
  }
  return out;
}

std::string joinedTexts(const Value& list) {
  std::vector<std::string> parts;
  if (list.is_array()) {
    for (const Value& v : list) parts.push_back(foundation_detail::idText(&v));
  }
  return joined(parts);
}

// GET of a library method with the service's cookies, no data sampling.
void send(const std::string& method, const Value& params, API::Success success, API::Failure failure) {
  API::GETURL(Util::constructApiRequest(method, params), nullptr, true, false, std::move(success),
              std::move(failure));
}

void actionFailed() { app_ports::simpleAlert(MyLibraryManager::kActionFailedToast, AppAlertError); }

API::Failure toastOnFailure() {
  return [](const OptionalError&) { actionFailed(); };
}

// Only the pointer `what` is kept until the request fails, so the text must live that long; the
// callers pass constants of this file.
API::Failure silentFailure(const char* what) {
  return [what](const OptionalError& error) {
    platform::logDebug(kLibraryServerActionsLogDomain, std::string(what) + " failed: " + (error ? error->localizedDescription() : "no reply"));
  };
}

// Runs `accepted` for a reply the service accepted, else tells the user.
API::Success whenAccepted(std::function<void(const Value&)> accepted) {
  // The returned callback owns `accepted`, since the reply may arrive after the calling method has
  // returned.
  return [accepted = std::move(accepted)](const Value& reply) {
    if (library_replies::isRefusal(reply)) {
      platform::logDebug(kLibraryServerActionsLogDomain, "the service refused a library change");
      actionFailed();
      return;
    }
    accepted(reply);
  };
}

// `ids` is one text: a single id, or several joined with commas.
Value entityParams(const std::string& type, const std::string& ids) {
  return Value{{kEntityType, type}, {kEntityIds, ids}};
}

}  // namespace

// Copies the ids into the notification. With a null `typeIds` the entry is absent rather than
// empty, and observers must allow for that, as the album changes are posted this way.
void MyLibraryManager::postLibraryUpdate(const char* status, const char* type, const std::string* typeIds) {
  Value info = {{kStatusKey, status}, {kTypeKey, type}};
  if (typeIds != nullptr) info[kTypeIdsKey] = *typeIds;
  platform::World::current().notifications().post(MyLibraryDB::kUpdatedNotification, nullptr, info);
}

// The pattern of the song and video changes below: the id text is made first and serves both the
// request and the notification, and the callback holds copies of it and of the songs because
// `songs` may be gone when the reply comes. It also holds `this`, so the manager must outlive the
// request.
void MyLibraryManager::addSongsToUserLibrary(const Value& songs) {
  if (!Util::isNonEmptyArray(songs)) return;
  const std::string ids = Util::getContentsStringFromSongArray(songs);
  send(kAddMethod, entityParams(kSongType, ids), whenAccepted([this, songs, ids](const Value&) {
         addSongsToLibrary(songs, true);
         cacheSongsOfMyLibrary(songs);
         // Posted after the local change, so an observer is not told of songs before the library
         // was given them.
         postLibraryUpdate(kStatusAdded, kTypeSongs, &ids);
       }),
       toastOnFailure());
}

void MyLibraryManager::removeSongsFromUserLibrary(const Value& songs) {
  if (!Util::isNonEmptyArray(songs)) return;
  const std::string ids = Util::getContentsStringFromSongArray(songs);
  send(kDeleteMethod, entityParams(kSongType, ids), whenAccepted([this, songs, ids](const Value&) {
         removeSongsFromLibrary(songs, true);
         postLibraryUpdate(kStatusRemoved, kTypeSongs, &ids);
       }),
       toastOnFailure());
}

// Unlike songs, added videos are not handed to the cache here.
void MyLibraryManager::addVideosToUserLibrary(const Value& videos) {
  if (!Util::isNonEmptyArray(videos)) return;
  const std::string ids = Util::getContentsStringFromSongArray(videos);
  send(kAddMethod, entityParams(kVideoType, ids), whenAccepted([this, videos, ids](const Value&) {
         addVideosToLibrary(videos, true);
         postLibraryUpdate(kStatusAdded, kTypeVideo, &ids);
       }),
       toastOnFailure());
}

void MyLibraryManager::removeVideosFromUserLibrary(const Value& videos) {
  if (!Util::isNonEmptyArray(videos)) return;
  const std::string ids = Util::getContentsStringFromSongArray(videos);
  send(kDeleteMethod, entityParams(kVideoType, ids), whenAccepted([this, videos, ids](const Value&) {
         removeVideosFromLibrary(videos, true);
         postLibraryUpdate(kStatusRemoved, kTypeVideo, &ids);
       }),
       toastOnFailure());
}

// Caches the songs found through the album record itself; the notification names no ids.
void MyLibraryManager::addAlbumToUserLibrary(const Value& album) {
  if (!Util::isNonEmptyDictionary(album)) return;
  send(kAddMethod, entityParams(kAlbumType, AlbumUtil::getIdForAlbum(album)),
       whenAccepted([this, album](const Value&) {
         addAlbumToLibrary(album);
         cacheSongsOfMyLibrary(AlbumUtil::getSongsForAlbum(album));
         postLibraryUpdate(kStatusAdded, kTypeAlbum, nullptr);
       }),
       toastOnFailure());
}

void MyLibraryManager::removeAlbumFromUserLibrary(const Value& album) {
  if (!Util::isNonEmptyDictionary(album)) return;
  send(kDeleteMethod, entityParams(kAlbumType, AlbumUtil::getIdForAlbum(album)),
       [this, album](const Value& reply) {
         // Stricter than whenAccepted: a reply without a status passes there, but here only the
         // text "success" removes the album locally. Anything else is logged without a toast. The
         // is_string test must come before get_ref, which throws for a value of another kind.
         const Value* status = Util::get(reply, kStatusKey);
         if (!status || !status->is_string() || status->get_ref<const std::string&>() != kSuccess) {
           platform::logDebug(kLibraryServerActionsLogDomain, "album removal not confirmed by the service");
           return;
         }
         removeAlbumFromLibrary(album);
         postLibraryUpdate(kStatusRemoved, kTypeAlbum, nullptr);
       },
       toastOnFailure());
}

// Tells the service only: the local library stays as it is, no notification is posted and the
// reply is not read.
void MyLibraryManager::removeOnlyAlbumFromUserLibrary(const Value& albumIds) {
  if (!Util::isNonEmptyArray(albumIds)) return;
  send(kDeleteMethod, entityParams(kAlbumType, joinedTexts(albumIds)), [](const Value&) {},
       silentFailure(kDeleteMethod));
}

// ---- details of items the service knows

void MyLibraryManager::getDetails(const std::string& typeText, const std::string& ids,
                                  std::function<void(const Value&)> store) {
  // `store` runs for accepted replies only. A refusal or a failed request is logged and leaves the
  // stored records as they were, with no toast.
  send(kDetailsMethod, entityParams(typeText, ids),
       [store = std::move(store)](const Value& reply) {
         if (library_replies::isRefusal(reply)) {
           platform::logDebug(kLibraryServerActionsLogDomain, "the service refused a details request");
           return;
         }
         store(reply);
       },
       silentFailure(kDetailsMethod));
}

// Songs, videos and albums may come as a list or as a dictionary keyed by id, since recordsOf
// reads both. Playlists and shows are taken from a non-empty array only and go to the store one
// write per record.
void MyLibraryManager::storeDetails(int mediaType, const Value& reply) {
  switch (mediaType) {
    case MediaTypes::Song: {
      Value songs = library_replies::recordsOf(reply);
      if (!songs.empty()) addSongsToLibrary(songs, false);
      break;
    }
    case MediaTypes::Video: {
      Value videos = library_replies::recordsOf(reply);
      if (!videos.empty()) addVideosToLibrary(videos, false);
      break;
    }
    case MediaTypes::Album: {
      Value albums = library_replies::recordsOf(reply);
      if (!albums.empty()) write([albums](MyLibraryDB& db) { db.addAlbumToDB(albums); });
      break;
    }
    case MediaTypes::Playlist:
      if (!Util::isNonEmptyArray(reply)) break;
      for (const Value& playlist : reply) {
        // The write owns a copy of the playlist and does not depend on how long the reply lives.
        write([playlist](MyLibraryDB& db) { db.insertOrUpdatePlaylistToDB(playlist); });
      }
      break;
    case MediaTypes::Show:
      if (!Util::isNonEmptyArray(reply)) break;
      for (const Value& show : reply) {
        write([show](MyLibraryDB& db) { db.addShowToMyLibrary(show); });
      }
      break;
    // Other types, artists among them, are not stored.
    default:
      break;
  }
}

// An empty text ends here, which addSongsFromPlaylistToLibrary relies on when no song is missing.
void MyLibraryManager::fetchandUpdateSongs(const std::string& ids) {
  if (ids.empty()) return;
  getDetails(kSongType, ids, [this](const Value& reply) { storeDetails(MediaTypes::Song, reply); });
}

void MyLibraryManager::fetchandUpdateVideo(const std::string& ids) {
  if (ids.empty()) return;
  getDetails(kVideoType, ids, [this](const Value& reply) { storeDetails(MediaTypes::Video, reply); });
}

void MyLibraryManager::fetchandUpdateAlbum(const std::string& ids) {
  if (ids.empty()) return;
  getDetails(kAlbumType, ids, [this](const Value& reply) { storeDetails(MediaTypes::Album, reply); });
}

void MyLibraryManager::fetchandUpdatePlaylist(const std::string& ids) {
  if (ids.empty()) return;
  getDetails(kPlaylistType, ids, [this](const Value& reply) { storeDetails(MediaTypes::Playlist, reply); });
}

// `typeText` goes to the service unchanged and also decides how the reply is stored.
void MyLibraryManager::fetchandUpdateEntity(const std::string& id, const std::string& typeText) {
  if (id.empty() || typeText.empty()) return;
  getDetails(typeText, id, [this, typeText](const Value& reply) {
    storeDetails(MediaUtil_n::getMediaTypeFromTypeStr(typeText), reply);
  });
}

// Only a song's request is sent from here, and its local removal waits until the service accepts.
// The others go on to the method for their type in the form it takes: albums and artists as an
// array holding one id, playlists and shows as a small record of id and type.
void MyLibraryManager::removeEntityFromLibrary(const std::string& id, const std::string& typeText) {
  if (id.empty() || typeText.empty()) return;
  switch (MediaUtil_n::getMediaTypeFromTypeStr(typeText)) {
    case MediaTypes::Song:
      send(kDeleteMethod, entityParams(typeText, id),
           whenAccepted([this, id](const Value&) { removeSongFromLibrary(id, true); }), toastOnFailure());
      break;
    case MediaTypes::Album:
      deleteAlbumsIfNecessary(Value::array({id}));
      break;
    case MediaTypes::Playlist:
      removePlaylistFromLibrary(Value{{"id", id}, {"type", typeText}});
      break;
    case MediaTypes::Artist:
      removeArtistsFromLibrary(Value::array({id}), true);
      break;
    case MediaTypes::Show:
      removeShowFromLibrary(Value{{"id", id}, {"type", typeText}});
      break;
    default:
      break;
  }
}

// Asks for the details of only those songs that the library lacks: with a, b, c in the playlist
// and b known, the request names "a,c".
void MyLibraryManager::addSongsFromPlaylistToLibrary(const Value& playlist) {
  if (!Util::isNonEmptyDictionary(playlist)) return;
  const std::vector<std::string> ids = Util::arrayFromSongList(PlaylistUtil::getContentsForPlaylist(playlist));
  Value idList = Value::array();
  for (const auto& id : ids) idList.push_back(id);
  std::vector<std::string> known;
  for (const Value& song : getSongsFromIds(idList)) known.push_back(SongUtil::getIdForSong(song));
  std::vector<std::string> missing;
  for (const auto& id : ids) {
    if (std::find(known.begin(), known.end(), id) == known.end()) missing.push_back(id);
  }
  fetchandUpdateSongs(joined(missing));
}

// ---- shows

void MyLibraryManager::followShow(const Value& episodes) {
  Value showIds = Value::array();
  Value newEpisodes = Value::array();
  if (episodes.is_array()) {
    for (const Value& episode : episodes) {
      // An episode whose show is already stored is passed over. The two lists grow together, so an
      // id and its episode share an index.
      const std::string showId = EpisodeUtil::getShowIdForEpisode(episode);
      std::optional<Value> stored = getSingleShow(showId);
      if (stored && Util::isNonEmptyDictionary(*stored)) continue;
      showIds.push_back(showId);
      newEpisodes.push_back(episode);
    }
  }
  // The follow method takes "type" and "entity_id" where the library methods take "entity_type"
  // and "entity_ids", so entityParams does not fit.
  const Value params = {{"type", kShowType}, {"entity_id", joinedTexts(showIds)}};
  send(kFollowMethod, params,
       [this, showIds, newEpisodes](const Value& reply) {
         followSuccess(reply, kShowType, showIds);
         addShowsToLibrary(newEpisodes);
       },
       silentFailure(kFollowMethod));
}

// Announces a follow only when the show page on top displays one of the shows just followed; on
// another screen, or after any reply but "success", it does nothing.
void MyLibraryManager::followSuccess(const Value& reply, const std::string& typeText, const Value& ids) {
  const Value* status = Util::get(reply, kStatusKey);
  if (!Util::isNonEmptyDictionary(reply) || !status || !status->is_string() ||
      status->get_ref<const std::string&>() != kSuccess) {
    return;
  }
  // Read when the reply is in, so it is the page on top then, not the one from which the follow
  // was sent.
  const Value showData = library_ports::currentShowPageData();
  if (!Util::isNonEmptyDictionary(showData) || !Util::isNonEmptyArray(ids)) return;
  const std::string showId = ShowUtil::getIdForShow(showData);
  bool listed = false;
  // An id that is not text matches nothing; asking it for a string would throw.
  for (const Value& id : ids) listed = listed || (id.is_string() && id.get_ref<const std::string&>() == showId);
  if (!listed) return;
  // One id is posted even if several shows were followed: with s1 and s2 followed and s2 on top,
  // "typeID" is s2.
  platform::World::current().notifications().post(
      kFollowUpdateNotification, nullptr,
      Value{{"status", kSuccess}, {"type", kFollowType}, {"typeID", showId}, {"personType", typeText}});
}

}  // namespace melvo
