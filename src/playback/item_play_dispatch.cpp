// The item play dispatch of `MediaUtil_n`.
#include "playback/item_play_dispatch.h"

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/value_guards.h"
#include "playback/contextual_play.h"
#include "playback/play_parent_screen.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "playback/radio_util.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"

namespace melvo::MediaUtil_n {

namespace {

// These keys are read from content records or written into the dictionaries handed to the player,
// so each spelling has to match the records exactly; a misspelt key simply reads as missing.
constexpr const char* kTopSrcKey = "top_src";
constexpr const char* kRecentSongsKey = "recent_songs";
constexpr const char* kIsRadioPresentKey = "isRadioPresent";
constexpr const char* kShowDetailKey = "show_detail";
constexpr const char* kTitleKey = "title";
constexpr const char* kArtistNameKey = "artistName";
constexpr const char* kArtistIdKey = "artistId";
constexpr const char* kImageKey = "image";
constexpr const char* kNameKey = "name";
constexpr const char* kLanguageKey = "language";
constexpr const char* kSongContentType = "song";
constexpr const char* kVideoContentType = "video";
constexpr const char* kEpisodeContentType = "episode";

PlayerLogic& player() { return PlayerLogic::singleton(); }

// The dispatches' tracking: the caller's, else the parent screen's own when the caller's has
// no top source.
Value trackingFor(const Value* tracking, const PlayParentScreen* parent) {
  // Works on a copy, so the caller's dictionary stays as it was. A null or empty one starts as an
  // empty object, which the lookup below can search.
  Value dict = Util::isNonEmptyDictionary(tracking) ? *tracking : Value::object();
  // The parent's dictionary replaces the caller's whole and is not merged with it: a caller's
  // {"a": 1} without a top source is dropped once the page has sources of its own. When the page
  // has none either, the caller's dictionary is kept.
  if (!Util::isNonEmptyDictionary(Util::get(dict, kTopSrcKey)) && parent != nullptr) {
    Value own = parent->topSrcData();
    if (Util::isNonEmptyDictionary(own)) dict = std::move(own);
  }
  return dict;
}

// Songs and videos that are only partly known (a mini record, no rights) are fetched whole
// and acted on when the reply comes; true when the item went that way.
bool fetchedFirst(const Value& item, int mediaType, int action, const Value& tracking,
                  const std::function<void()>& completion = {}) {
  // A missing, null or false mini mark leaves the item complete, provided it has rights; missing
  // or empty rights are enough on their own to make it incomplete.
  const Value* mini = Util::get(item, play_roads::kMiniObjectKey);
  const bool incomplete = (mini != nullptr && !mini->is_null() && foundation_detail::flagFrom(mini)) ||
                          !Util::isNonEmptyDictionary(SongUtil::getRightsForSong(item));
  if (!incomplete) return false;
  const int contentType = mediaType == MediaTypes::Video ? FetchContentTypes::Video : FetchContentTypes::Song;
  // Only the id and the tracking go into the request, not the item. A caller that gets true must
  // return at once, or the item would be acted on both now and when the reply comes.
  playback_ports::fetchEntity(SongUtil::getIdForSong(item), contentType, action, nullptr, &tracking, completion);
  return true;
}

// Every non-empty dictionary of the list, copied with the tracking dictionary's sources.
Value withTracking(const Value& list, const Value& tracking) {
  // The result is an array even when the list is not one. Skipped entries move the later ones up:
  // [a, {}, b] becomes [a, b], so an index into the source list does not fit the result.
  Value out = Value::array();
  if (!list.is_array()) return out;
  for (const Value& entry : list) {
    if (Util::isNonEmptyDictionary(entry)) out.push_back(Util_n::appendTrackingKeysToOject(&entry, &tracking));
  }
  return out;
}

// To queue a list: it becomes the queue when the queue is empty, else it is added.
void queueList(const Value& list, unsigned through) {
  // An empty queue has no current item to go after, so `through` counts only in the other branch.
  if (player().isEmpty()) {
    player().replaceQueue(list);
  } else {
    player().addToQueue(list, static_cast<int>(through));
  }
}

// The order of the tests matters: a history entry is fetched by id, a partly known item is fetched
// whole, an unavailable one is refused, and only then is the way of playing chosen. A video plays
// through its section, a plain song through the contextual play.
void playSongOrVideo(const Value& item, const Value* section, std::int64_t index, int mediaType,
                     const Value& tracking, const std::shared_ptr<PlayParentScreen>& parent) {
  // The key's presence decides, not its value: an item that carries it as false is fetched as
  // well.
  if (item.contains(play_roads::kIsHistoryKey)) {
    player().fetchAndPlay(SongUtil::getIdForSong(item), mediaType, nullptr, &tracking);
    return;
  }
  Value copy = item;
  // The content type is set on the copy before any road is taken, so the unavailable modal and the
  // play calls below see it too.
  copy[play_roads::kContentTypeKey] = mediaType == MediaTypes::Video ? kVideoContentType : kSongContentType;
  if (fetchedFirst(copy, mediaType, FetchAction::Play, tracking)) return;
  // From here the rights are known to be non-empty, since fetchedFirst would have taken the item
  // otherwise.
  if (!SongUtil::isSongAvailableForPlay(copy)) {
    playback_ports::showUnavailableModal(copy);
    return;
  }
  if (mediaType == MediaTypes::Video) {
    player().sectionPlay(copy, index, section, parent, &tracking);
    return;
  }
  if (!hasLoopingVideo(copy)) {
    player().contextualPlay(copy, 0, parent, &tracking);
    return;
  }
  // A song with a looping clip plays its section as it stands.
  const Value own = play_roads::withOwnBottomSource(copy, tracking, parent.get());
  // A null section, or one that is not an object, becomes an empty dictionary, and without
  // contents the song plays alone.
  const Value sectionDict = section != nullptr && section->is_object() ? *section : Value::object();
  const Value items = getContentsFrom(sectionDict);
  if (!items.is_array() || items.empty()) {
    player().replaceQueue(Value::array({own}));
    return;
  }
  // A section of five items takes 0 to 4; -1 or 5 leaves the queue as it is. The check is made on
  // the section's own items, so sectionList must keep their positions for the index to mean the
  // same song.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
  player().directPlay(play_roads::sectionList(items, sectionDict, parent.get(), mediaType),
                      static_cast<std::uint64_t>(index), &tracking);
}

// Replaces whatever was queued. The callers have already checked that the songs are a non-empty
// array.
void playList(const Value& songs, const Value& tracking) {
  player().replaceQueue(withTracking(songs, tracking));
}

}  // namespace

// Returns before beginPlayRequest when there is no page or no packed list, so a fetched play still
// waiting is not outdated by a call that plays nothing. The lambda below holds the page by shared
// pointer, which keeps it alive until the work on its bytes is over.
void playPackedAlbum(const std::shared_ptr<PlayParentScreen>& page, const Value* tracking) {
  if (!page || play_roads::packedSongsOf(page->mediaDetails()) == nullptr) return;
  const Value trackingDict = trackingFor(tracking, page.get());
  player().beginPlayRequest();
  // As playList: the non-empty records with the tracking sources become the queue from the first.
  player().playPackedSongs([page] { return play_roads::packedSongsOf(page->mediaDetails()); }, std::string(), 0,
                           &trackingDict, nullptr);
}

void play(const Value& item, const Value* section, std::int64_t index, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent) {
  // An empty item leaves before beginPlayRequest and so does not disturb a play that is still
  // waiting.
  if (!Util::isNonEmptyDictionary(item)) return;
  const Value trackingDict = trackingFor(tracking, parent.get());
  // A play tap outdates any fetched play still waiting for its reply.
  player().beginPlayRequest();
  switch (mediaType) {
    case MediaTypes::Song:
    case MediaTypes::Video:
      playSongOrVideo(item, section, index, mediaType, trackingDict, parent);
      return;
    case MediaTypes::Album: {
      const Value songs = AlbumUtil::getSongsForAlbum(item);
      // Songs already in the record play at once; otherwise the album is fetched by its id and
      // played on the reply.
      if (Util::isNonEmptyArray(songs)) {
        playList(songs, trackingDict);
      } else {
        player().fetchAndPlay(AlbumUtil::getIdForAlbum(item), MediaTypes::Album, nullptr, &trackingDict);
      }
      return;
    }
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix: {
      // A playlist page runs the tap itself, so the item passed in is not read here; the page gets
      // only the tracking.
      if (parent && parent->isPlaylistPage()) {
        parent->playTappedWithTracking(trackingDict);
        return;
      }
      const Value songs = PlaylistUtil::getSongsForPlaylist(item);
      if (Util::isNonEmptyArray(songs)) {
        playList(songs, trackingDict);
      } else {
        // The media type is passed on as it came, so a chart or a mix is fetched under its own
        // type and not as a playlist.
        player().fetchAndPlay(PlaylistUtil::getIdForPlaylist(item), mediaType, nullptr, &trackingDict);
      }
      return;
    }
    case MediaTypes::Artist: {
      const Value* radio = Util::get(item, kIsRadioPresentKey);
      // An artist without the key is taken to have a radio; the toast comes only when the key is
      // there and reads false.
      if (radio != nullptr && !foundation_detail::flagFrom(radio)) {
        app_ports::simpleAlert(kNoArtistRadioToast, AppAlertError);
        return;
      }
      // The station gets a small dictionary with fixed keys, filled through the general title, id
      // and image readers, so it does not depend on how the item names those fields.
      const Value source{{kArtistNameKey, titleFor(item)}, {kArtistIdKey, idFor(item)}, {kImageKey, imageURLFor(item)}};
      const Value tracked = Util_n::appendTrackingKeysToOject(&source, &trackingDict);
      player().startRadio(RadioMode::Artist, &tracked, nullptr, nullptr);
      return;
    }
    case MediaTypes::User: {
      // Recent songs, when there are some, become the queue; a user without them starts a station
      // instead. prepareSongs was given the tracking, so the list does not go through playList.
      const Value recent = Util_n::prepareSongs(Util::get(item, kRecentSongsKey), &trackingDict);
      if (Util::isNonEmptyArray(recent)) {
        Value list = Value::array();
        for (const Value& song : recent) list.push_back(Util_n::appendStreamingInfoToDict(&song, &song));
        player().replaceQueue(list);
      } else {
        const Value source = Util_n::appendTrackingKeysToOject(&item, &trackingDict);
        player().startRadio(RadioMode::User, &source, nullptr, nullptr);
      }
      return;
    }
    case MediaTypes::Episode: {
      Value copy = item;
      copy[play_roads::kContentTypeKey] = kEpisodeContentType;
      // Unlike a song, an episode is judged as it stands, with no fetch of a fuller record first.
      if (SongUtil::isSongAvailableForPlay(copy)) {
        player().contextualPlay(copy, static_cast<std::int64_t>(EpisodeUtil::getNumberForEpisode(copy)), parent,
                                &trackingDict);
      } else {
        app_ports::simpleAlert(kEpisodeUnavailableToast, AppAlertError);
      }
      return;
    }
    case MediaTypes::Show: {
      // A copy, because trackingDict is const and the show itself travels along in the tracking. A
      // show is fetched by id even if the item already lists episodes.
      Value showTracking = trackingDict;
      showTracking[kShowDetailKey] = item;
      player().fetchAndPlay(ShowUtil::getIdForShow(item), MediaTypes::Show, nullptr, &showTracking);
      return;
    }
    case MediaTypes::Channel:
      player().fetchAndPlay(ChannelUtil::getIdForChannel(item), MediaTypes::Channel, nullptr, &trackingDict);
      return;
    // An unknown type plays nothing, yet beginPlayRequest above has already run for it.
    default:
      return;
  }
}

void play(const Value& item, const Value* section, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent) {
  play(item, section, 0, mediaType, tracking, parent);
}

void play(const Value& item, std::int32_t mediaType, const Value* tracking,
          const std::shared_ptr<PlayParentScreen>& parent) {
  play(item, nullptr, 0, mediaType, tracking, parent);
}

// Unlike play(), this does not call beginPlayRequest, so queuing an item leaves a fetched play
// that is still waiting in force.
void addToQueue(const Value& item, std::int32_t mediaType, const Value* tracking,
                const std::shared_ptr<PlayParentScreen>& parent, unsigned through,
                const std::function<void()>& completion) {
  if (!Util::isNonEmptyDictionary(item)) return;
  const Value trackingDict = trackingFor(tracking, parent.get());
  // Used only when a song or video must be fetched first; the direct roads pass `through` itself.
  // A value other than PlayNext is fetched as a plain add.
  const int fetchAction = through == QueueThrough::PlayNext ? FetchAction::PlayNext : FetchAction::AddToQueue;
  switch (mediaType) {
    case MediaTypes::Song:
      if (fetchedFirst(item, mediaType, fetchAction, trackingDict)) return;
      queueList(Value::array({Util_n::appendTrackingKeysToOject(&item, &trackingDict)}), through);
      return;
    case MediaTypes::Video: {
      // The completion travels with the fetch, since this call returns before the video is in the
      // queue.
      if (fetchedFirst(item, mediaType, fetchAction, trackingDict, completion)) return;
      const Value list = Value::array({Util_n::appendTrackingKeysToOject(&item, &trackingDict)});
      // Spelled out instead of calling queueList, which has no way to pass the completion on.
      if (player().isEmpty()) {
        player().replaceQueue(list);
      } else {
        player().addToQueue(list, static_cast<int>(through), completion ? completion : std::function<void()>());
      }
      return;
    }
    case MediaTypes::Album: {
      const Value songs = AlbumUtil::getSongsForAlbum(item);
      // An album without songs in its record is not fetched here, unlike in play(); the call does
      // nothing.
      if (Util::isNonEmptyArray(songs)) queueList(withTracking(songs, trackingDict), through);
      return;
    }
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix: {
      if (parent && parent->isPlaylistPage()) {
        parent->addTappedWithTracking(trackingDict, through);
        return;
      }
      const Value songs = PlaylistUtil::getSongsForPlaylist(item);
      // A history mix is not queued, even when its record holds songs.
      if (PlaylistUtil::isHistoryMix(item) || !Util::isNonEmptyArray(songs)) return;
      queueList(withTracking(songs, trackingDict), through);
      return;
    }
    case MediaTypes::Episode:
      // Goes to addToQueue whatever the queue holds, where queueList would replace an empty queue.
      player().addToQueue(Value::array({Util_n::appendTrackingKeysToOject(&item, &trackingDict)}),
                          static_cast<int>(through));
      return;
    case MediaTypes::Show: {
      // The tracking is added to the show before its episodes are read, and given to prepareSongs
      // again for the episodes themselves.
      const Value show = Util_n::appendTrackingKeysToOject(&item, &trackingDict);
      const Value episodes = ShowUtil::getEpisodesForShow(show);
      const Value prepared = Util_n::prepareSongs(&episodes, &trackingDict);
      if (Util::isNonEmptyArray(prepared)) player().addToQueue(prepared, static_cast<int>(through));
      return;
    }
    default:
      return;
  }
}

void addToQueue(const Value& item, std::int32_t mediaType, const Value* tracking,
                const std::shared_ptr<PlayParentScreen>& parent, unsigned through) {
  addToQueue(item, mediaType, tracking, parent, through, nullptr);
}

void playNext(const Value& item, std::int32_t mediaType, const Value* tracking,
              const std::shared_ptr<PlayParentScreen>& parent, const std::function<void()>& completion) {
  addToQueue(item, mediaType, tracking, parent, QueueThrough::PlayNext, completion);
}

void startStationFromSearch(const Value& item, const std::string& language, const Value* tracking) {
  // Tested before the item, so the alert appears even when the item is empty.
  if (!AppData::isRadioSupported()) {
    Util::showRadioAlert();
    return;
  }
  if (!Util::isNonEmptyDictionary(item)) return;
  const Value tracked = Util_n::appendTrackingKeysToOject(&item, tracking);
  const Value* title = Util::get(tracked, kTitleKey);
  // A missing, null or empty title starts nothing, because the station is named by it.
  if (title == nullptr || title->is_null() || (title->is_string() && title->get_ref<const std::string&>().empty())) {
    return;
  }
  // A fresh dictionary, so the item's other keys do not reach the station: title "Jazz" with
  // language "english" gives {"name": "Jazz", "language": "english"} plus the tracking keys.
  const Value bare{{kNameKey, *title}, {kLanguageKey, language}};
  const Value source = Util_n::appendTrackingKeysToOject(&bare, tracking);
  // Called only once the station is sure to be asked for, so a refused search result leaves a
  // waiting play alone.
  player().beginPlayRequest();
  player().startRadio(RadioMode::Featured, &source, nullptr, &source);
}

}  // namespace melvo::MediaUtil_n
