// Contextual play, section play and direct play of the play queue.
#include "playback/contextual_play.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/packed_list.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "platform/runtime/log.h"
#include "playback/history_object.h"
#include "playback/play_parent_screen.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/event_tracking_port.h"

namespace melvo {

namespace {

// A tap in these views fetches the content by id instead of queuing a list the page holds. None is
// among them, so a play without a parent screen takes the fetch road too.
constexpr int kFeedViews[] = {ViewType::None,       ViewType::Home,        ViewType::NewReleases,
                              ViewType::Search,     ViewType::SearchMoreSongs, ViewType::ChannelPageMusicPlus,
                              ViewType::SongPage,   ViewType::EpisodePage, play_roads::kFeedListView,
                              ViewType::GeneralGrid};
constexpr int kDownloadedState = 3;
constexpr const char* kEpisodeType = "episode";

Value arrayOrEmpty(const Value& value) { return value.is_array() ? value : Value::array(); }

// The index of the first item with the song id (`findIndex:inList:`); 0 when none has it.
std::uint64_t indexOfSong(const std::string& songId, const Value& list) {
  // The empty id is turned away first because it could match an item that has no id. A result of 0
  // can mean the first place or no match, so an unknown song starts the list from the top.
  if (songId.empty()) return 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (SongUtil::getIdForSong(list[i]) == songId) return i;
  }
  return 0;
}

// The queue's live history entry becomes the content with the entry type.
void describeQueue(const Value& content, int entryType) {
  HistoryObject::getPlayerHistoryObject()->setHistoryObject(&content, entryType);
}

// The closure owns the content, so it can run after the page and its record are gone.
std::function<void()> describeQueueLater(Value content, int entryType) {
  return [content = std::move(content), entryType] { describeQueue(content, entryType); };
}

// The songs of an album page's record, moved out of the copy the page handed over; the record
// keeps what the queue's history entry reads of it (its song count included). The follow-up that
// describes the queue stays until the next list play: holding the album's songs there kept a
// third copy of a long album (the page's, the queue's, this one) for as long as it played.
Value takenSongs(Value& album) {
  const std::int64_t count = AlbumUtil::getNumberOfSongsForAlbum(album);
  const auto songs = album.is_object() ? album.find("list") : album.end();
  if (songs == album.end() || !songs->is_array()) return AlbumUtil::getSongsForAlbum(album);
  Value list = std::move(*songs);
  album.erase(songs);
  // A record that took its count from the list now gives another number, so the old one is written
  // down: 120 songs before and 0 after store a list_count of 120. A record with its own count
  // keeps its answer and gets no new member.
  if (AlbumUtil::getNumberOfSongsForAlbum(album) != count) album["list_count"] = count;
  return list;
}

// A copy of a list with the tracking dictionary's sources in every item that has an id, read
// through a guard: a page whose data is not of the expected shape plays nothing.
Value preparedSongs(const Value* songs, const Value& tracking) {
  if (songs == nullptr || !songs->is_array()) return Value::array();
  return Util_n::prepareSongs(songs, &tracking);
}

// The downloaded songs the downloads list plays: saved, of the item's kind (not episodes when
// the item names none).
Value downloadedSongsLike(const Value& item) {
  std::string filter = Util::checkAndReturnString(Util::get(item, play_roads::kContentTypeKey));
  std::transform(filter.begin(), filter.end(), filter.begin(), [](unsigned char c) { return std::tolower(c); });
  Value list = Value::array();
  for (const Value& song : arrayOrEmpty(playback_ports::getDownloadedSongs())) {
    if (SongUtil::getSavedCacheStateForSong(song) != kDownloadedState) continue;
    const std::string kind = SongUtil::getSongType(song);
    if (filter.empty() ? kind != kEpisodeType : kind == filter) list.push_back(song);
  }
  return list;
}

// The show rule: the position is an episode number unless the page marked it as an index.
std::uint64_t showStart(const Value& episodes, std::int64_t position, const Value& tracking) {
  if (Util::isNonEmptyString(Util::get(tracking, play_roads::kAbsoluteIndexKey))) {
    return static_cast<std::uint64_t>(position);
  }
  // With episodes numbered 12, 11 and 10, position 11 gives index 1.
  for (std::size_t i = 0; i < episodes.size(); ++i) {
    if (EpisodeUtil::getNumberForEpisode(episodes[i]) == static_cast<std::uint64_t>(position)) return i;
  }
  // No match gives a place past the end rather than 0, so contextualPlay does not go on to look
  // the item up by id.
  return episodes.size();
}

// The toggle rule: a tap on the item that is playing pauses or resumes it, and nothing is queued.
bool toggledNowPlaying(PlayerLogic& player, const Value& item) {
  // Both callers ask this before beginPlayRequest, so a toggle does not begin a new play request.
  // The empty test keeps an item without an id from matching a current item that has none either.
  const std::string itemId = MediaUtil_n::idFor(item);
  if (itemId.empty() || itemId != MediaUtil_n::idFor(player.getNowPlaying())) return false;
  player.togglePlayPause();
  event_tracking::trackPageView(PlayerLogic::kPauseClickEvent, std::string());
  return true;
}

}  // namespace

namespace play_roads {

bool isFeedView(int viewType) {
  return std::find(std::begin(kFeedViews), std::end(kFeedViews), viewType) != std::end(kFeedViews);
}

// The pointer leads into the record and is valid only while that value lives unchanged. Null means
// the list is missing or not packed, which sends contextualPlay down the takenSongs road.
const Value* packedSongsOf(const Value& record) {
  const Value* songs = Util::get(record, "list");
  return songs != nullptr && packed_list::isPacked(*songs) ? songs : nullptr;
}

// The record as takenSongs leaves it.
Value recordWithoutSongs(const Value& record, const Value& songs) {
  Value album = Value::object();
  for (const auto& [key, value] : record.items()) {
    if (key != "list") album[key] = packed_list::unpacked(value);
  }
  // Only when the list itself gave the count (no count member) does the record without it need
  // "list_count": told apart by a stand-in list of one.
  const std::int64_t counted = AlbumUtil::getNumberOfSongsForAlbum(album);
  // With 120 packed songs and no count member, counted is 0 and the one-item list gives 1, so
  // list_count becomes 120. With a count member of 120, counted is 120 already and nothing is
  // added.
  album["list"] = Value::array({Value()});
  const bool countedByList = counted == 0 && AlbumUtil::getNumberOfSongsForAlbum(album) == 1;
  album.erase("list");
  const std::size_t count = packed_list::size(songs);
  if (countedByList && count != 0) album["list_count"] = static_cast<std::int64_t>(count);
  return album;
}

Value withOwnBottomSource(const Value& item, const Value& tracking, const PlayParentScreen* parent) {
  Value copy = item;
  const Value bottom = Util_n::appendBottomSourceToDict(nullptr, nullptr, &copy, trackedScreenOf(parent));
  // The bottom source is worked out from the copy first and then merged with the tracking keys;
  // merged entries replace the item's own of the same name. When the merge gives no object,
  // nothing is laid over the copy.
  const Value merged = Util_n::appendTrackingKeysToOject(&tracking, &bottom);
  if (merged.is_object()) {
    for (const auto& [key, value] : merged.items()) copy[key] = value;
  }
  return copy;
}

Value sectionList(const Value& items, const Value& section, const PlayParentScreen* parent, int mediaType,
                  bool* mixed) {
  const TrackedScreen* screen = trackedScreenOf(parent);
  Value list = Value::array();
  bool anyOther = false;
  for (const Value& entry : arrayOrEmpty(items)) {
    if (!Util::isNonEmptyDictionary(entry)) continue;
    Value copy = entry;
    const Value bottom = Util_n::appendBottomSourceToDict(nullptr, &section, &entry, screen);
    const Value top = Util_n::appendTopSourceToDict(nullptr, &section, &entry, screen);
    // Top comes second, so it wins where both hold the same key.
    for (const Value* entries : {&bottom, &top}) {
      if (!entries->is_object()) continue;
      for (const auto& [key, value] : entries->items()) copy[key] = value;
    }
    // One entry of another type than the tapped one is enough: a song tapped among songs and one
    // album sets the flag.
    anyOther = anyOther || MediaUtil_n::mediaType(copy) != mediaType;
    list.push_back(std::move(copy));
  }
  if (mixed != nullptr) *mixed = anyOther;
  return list;
}

}  // namespace play_roads

const TrackedScreen* trackedScreenOf(const PlayParentScreen* screen) {
  return dynamic_cast<const TrackedScreen*>(screen);
}

// Feed views fetch the item's content and return. Other views fill three things: the list, the
// start place and queueCallback_, which describes the new queue to the history or asks a page for
// a longer list. The common end of the function hands them to playSongs. Some cases return early
// because they fetch, start a radio, play packed songs or have nothing to play.
void PlayerLogic::contextualPlay(const Value& item, std::int64_t position, const std::shared_ptr<PlayParentScreen>& parent,
                                 const Value* tracking) {
  if (!Util::isNonEmptyDictionary(item)) return;
  Value trackingDict = Util::isNonEmptyDictionary(tracking) ? *tracking : Value::object();
  if (toggledNowPlaying(*this, item)) return;
  const int type = MediaUtil_n::mediaType(item);
  // A missing parent becomes None, a feed view, which returns before the switch. The cases below
  // rely on this when they use parent without a null test.
  const int viewType = parent ? parent->viewType() : ViewType::None;
  beginPlayRequest();

  if (play_roads::isFeedView(viewType)) {
    Value played = item;
    // In these views an item without a source view takes the one of the tracking dictionary, on
    // the copy only.
    if ((viewType == ViewType::Search || viewType == ViewType::SearchMoreSongs || viewType == ViewType::NewReleases) &&
        MediaUtil::getSourceView(item).empty()) {
      played[play_roads::kSourceViewKey] = MediaUtil::getSourceView(trackingDict);
    }
    const Value& passed = trackingDict.empty() ? played : trackingDict;
    switch (type) {
      case MediaTypes::Song:
        // A song is fetched through its album, with the song itself passed along; a tapped album
        // passes no item.
        fetchAndPlay(SongUtil::getAlbumIdForSong(played), MediaTypes::Album, &played, &passed);
        break;
      case MediaTypes::Album:
        fetchAndPlay(AlbumUtil::getIdForAlbum(played), MediaTypes::Album, nullptr, &passed);
        break;
      case MediaTypes::Video:
      case MediaTypes::Episode:
        fetchAndPlay(MediaUtil_n::idFor(played), type, &played, &trackingDict);
        break;
      default:
        fetchAndPlay(std::string(), MediaTypes::None, nullptr, &trackingDict);
        break;
    }
    return;
  }

  std::uint64_t start = static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0));
  Value list = Value::array();
  // Cleared first because some cases set no callback, LibraryArtistPage for one; otherwise the
  // callback of the previous play would run for this queue.
  queueCallback_ = nullptr;
  // The callback stays in the player after this call, so it holds the page weakly and does nothing
  // once the page is gone.
  const std::weak_ptr<PlayParentScreen> weakParent = parent;

  switch (viewType) {
    case ViewType::Library: {
      if (item.contains(play_roads::kIsHistoryKey) || item.contains(play_roads::kMiniObjectKey)) {
        const int fetchType = type == MediaTypes::Song    ? FetchContentTypes::Song
                              : type == MediaTypes::Video ? FetchContentTypes::Video
                                                          : FetchContentTypes::None;
        if (fetchType != FetchContentTypes::None) {
          playback_ports::fetchEntity(SongUtil::getIdForSong(item), fetchType, FetchAction::Play, nullptr,
                                      &trackingDict);
        }
        return;
      }
      list.push_back(item);
      const int entryType = type == MediaTypes::Song    ? HistoryEntryType::Song
                            : type == MediaTypes::Video ? HistoryEntryType::Video
                                                        : HistoryEntryType::Queue;
      queueCallback_ = describeQueueLater(item, entryType);
      break;
    }
    case ViewType::AlbumPage: {
      if (const Value* packed = play_roads::packedSongsOf(parent->mediaDetails())) {
        // A long list the page holds packed: its queue is built on workers, from a copy of the
        // packed bytes the page lends.
        queueCallback_ =
            describeQueueLater(play_roads::recordWithoutSongs(parent->mediaDetails(), *packed), HistoryEntryType::Album);
        // The lender reads the page whenever it is called, which can be after this function has
        // returned, so it holds the page strongly.
        const std::shared_ptr<PlayParentScreen> page = parent;
        // This road returns before the lookup by id below, so the item's id goes along with the
        // start.
        playPackedSongs([page] { return play_roads::packedSongsOf(page->mediaDetails()); }, SongUtil::getIdForSong(item), start,
                        &trackingDict, [this] {
                          if (queueCallback_) queueCallback_();
                        });
        return;
      }
      Value album = parent->getAlbumData();
      list = takenSongs(album);
      queueCallback_ = describeQueueLater(std::move(album), HistoryEntryType::Album);
      break;
    }
    case ViewType::PlaylistPage:
    case ViewType::ChartPage:
    case ViewType::MixPage:
    case ViewType::HistoryMixPage: {
      list = PlaylistUtil::getSongsForPlaylist(parent->mediaDetails());
      parent->setCurrentPage();
      queueCallback_ = [weakParent, trackingDict] {
        auto page = weakParent.lock();
        if (!page) return;
        page->songPlayTappedWithTracking(trackingDict);
        const Value playlistId(page->playlistId());
        const auto language = page->currentLanguage();
        // The language is written only for a playlist that isAnyTop15 accepts, and only when the
        // page has one.
        if (AppData::isAnyTop15(&playlistId) && language) HistoryObject::getPlayerHistoryObject()->language = *language;
      };
      break;
    }
    case ViewType::ShowPage: {
      list = arrayOrEmpty(ShowUtil::getEpisodesForShow(parent->getShowData()));
      if (list.empty()) return;
      start = showStart(list, std::max<std::int64_t>(position, 0), trackingDict);
      queueCallback_ = describeQueueLater(item, HistoryEntryType::Show);
      break;
    }
    case play_roads::kDownloadedVideosView:
      list.push_back(item);
      queueCallback_ = describeQueueLater(item, HistoryEntryType::Video);
      break;
    case ViewType::LibraryPlaylistList:
      return;
    case ViewType::DownloadsList:
    case ViewType::History: {
      if (viewType == ViewType::DownloadsList) {
        list = downloadedSongsLike(item);
        const std::string tappedId = SongUtil::getIdForSong(item);
        // The page's position need not fit the filtered list, so the tapped song is searched by
        // id; when it is not found, start keeps the position.
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (SongUtil::getIdForSong(list[i]) == tappedId) {
            start = i;
            break;
          }
        }
      } else {
        list = arrayOrEmpty(parent->getVisibleSongs());
      }
      queueCallback_ = describeQueueLater(Value(Util::getUniqueHistoryIdFromSongs(list)), HistoryEntryType::Queue);
      break;
    }
    case ViewType::ShowEpisodeList: {
      if (!parent->isListTable()) return;
      list = arrayOrEmpty(parent->getEntities());
      Value show = ShowUtil::getDetailsForShow(parent->entityData());
      if (!show.is_object()) show = Value::object();
      // The count is overwritten with the length of the queued list, as text: 8 episodes give "8".
      show[play_roads::kEpisodeCountKey] = std::to_string(list.size());
      // No more episodes are fetched behind the list: the background fetch of the queue does
      // nothing, whether or not the show counts more episodes than the list holds.
      queueCallback_ = describeQueueLater(std::move(show), HistoryEntryType::Show);
      break;
    }
    case ViewType::ChannelPageGenre:
    case ViewType::ChannelPageMood:
    case ViewType::ChannelPageBrand: {
      list = arrayOrEmpty(parent->getAllSongs());
      // A tapped song, episode or video goes in front of the channel's songs; a tap on another
      // type queues those songs alone.
      if (type == MediaTypes::Song || type == MediaTypes::Episode || type == MediaTypes::Video) {
        list.insert(list.begin(), item);
      }
      queueCallback_ = describeQueueLater(parent->getChannelData(), HistoryEntryType::Channel);
      break;
    }
    case play_roads::kTopSongsOfGenreView:
    case play_roads::kTopSongsOfListView:
    case play_roads::kTopSongsOfChannelView: {
      if (!parent->isListTable()) return;
      list = arrayOrEmpty(parent->getEntities());
      queueCallback_ = describeQueueLater(parent->entityData(), HistoryEntryType::Channel);
      break;
    }
    case ViewType::ArtistPage: {
      const Value details = parent->mediaDetails();
      list = preparedSongs(Util::get(Util::get(details, "topSongs"), "songs"), trackingDict);
      // The list is captured by value because the original is moved into playSongs at the end.
      queueCallback_ = [weakParent, list] {
        if (auto page = weakParent.lock()) page->fetchLongerSongList(list, false);
      };
      break;
    }
    case ViewType::ArtistSongs: {
      const Value groups = parent->groupData();
      // Only the first group's contents are queued. Without groups the pointer is null, and the
      // play ends at the empty list test.
      const Value* first = groups.is_array() && !groups.empty() ? &groups.front() : nullptr;
      list = preparedSongs(Util::get(first, "contents"), trackingDict);
      // A short list asks the artist page behind this one, reached through parentVC, for more
      // songs; a list longer than kShortArtistList gets no callback.
      if (list.size() <= play_roads::kShortArtistList) {
        queueCallback_ = [weakParent, list] {
          auto page = weakParent.lock();
          auto artist = page ? page->parentVC() : nullptr;
          if (artist && artist->isArtistPage()) artist->fetchLongerSongList(list, false);
        };
      }
      break;
    }
    case ViewType::LibraryArtistPage: {
      const Value songs = parent->librarySongs();
      list = preparedSongs(&songs, trackingDict);
      break;
    }
    default: {
      // The remaining views start a radio from the tapped song or video instead of queuing a list;
      // other types do nothing.
      const Value source = Util_n::appendTrackingKeysToOject(&item, &trackingDict);
      if (type == MediaTypes::Song) {
        startRadio(RadioMode::Song, &source, &item, &source);
      } else if (type == MediaTypes::Video) {
        startRadio(RadioMode::Video, &source, &item, &source);
      }
      return;
    }
  }

  if (!list.is_array() || list.empty()) return;
  // A start of 0 may be a real first place or a clamped negative position, so the item's id
  // decides: position -1 with the song at index 4 starts at 4. A start above 0 is used as it is.
  if (start == 0) start = indexOfSong(SongUtil::getIdForSong(item), list);
  // Shuffle is switched off before playSongs gets the episodes, for these two show views only.
  if (viewType == ViewType::ShowPage || viewType == ViewType::ShowEpisodeList) setShuffle(false);
  playSongs(std::move(list), static_cast<std::int64_t>(start), &trackingDict, [this] {
    if (queueCallback_) queueCallback_();
  });
}

// Queues the section's items with the tapped place as the start, or the tapped item alone when the
// section has no contents. Entries get their tracking sources before they are queued, and the
// callback given to playSongs sets the history entry.
void PlayerLogic::sectionPlay(const Value& item, std::int64_t position, const Value* section,
                              const std::shared_ptr<PlayParentScreen>& parent, const Value* tracking) {
  if (!Util::isNonEmptyDictionary(item)) return;
  const Value trackingDict = Util::isNonEmptyDictionary(tracking) ? *tracking : Value::object();
  const Value sectionDict = section != nullptr && section->is_object() ? *section : Value::object();
  if (toggledNowPlaying(*this, item)) return;
  const int type = MediaUtil_n::mediaType(item);
  beginPlayRequest();
  const std::uint64_t start = static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0));
  const Value copy = play_roads::withOwnBottomSource(item, trackingDict, parent.get());

  const Value items = MediaUtil_n::getContentsFrom(sectionDict);
  Value list = Value::array();
  bool mixed = false;
  if (!items.is_array() || items.empty()) {
    list.push_back(copy);
  } else if (start < items.size()) {
    list = play_roads::sectionList(items, sectionDict, parent.get(), type, &mixed);
  }
  const std::string addedId = foundation_detail::idText(Util::get(copy, "id"));
  playSongs(std::move(list), static_cast<std::int64_t>(start), &trackingDict, [addedId, mixed, type] {
    const Value entryId(HistoryObject::generateIdForAddingToQueue(addedId));
    // A mixed list is recorded as a Queue entry; a list of one type gets the entry of that type.
    describeQueue(entryId, mixed ? HistoryEntryType::Queue : HistoryObject::getHistoryEntryForMediaType(type));
  });
}

void PlayerLogic::directPlay(const Value& items, std::uint64_t position, const Value* tracking) {
  // There is no toggle test here, so items are handed over even when the current one is among
  // them. The empty callback leaves the history entry alone.
  beginPlayRequest();
  playSongs(items, static_cast<std::int64_t>(position), tracking, [] {});
}

}  // namespace melvo
