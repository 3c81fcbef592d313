/*
 * Turns played content into history entries and turns those entries back into stored dictionaries,
 * display texts, list cards and station records. An entry is filled from a content record or a
 * station, stamped with the time, then made the player's live queue or radio entry and saved to
 * disk in the same step. The type, and for radio entries the station mode as well, picks which
 * fields are read and which keys are written, so a new kind has to be added to the fill, text and
 * card switches together. Mixed queues are the exception on input: their tracks and artists come
 * from the player's current queue, which must therefore be in place before the entry is filled.
 * The collage at the end draws on the compact song list that such a fill leaves behind.
 */
#include "playback/history_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "analytics/tracking_dict.h"
#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/ciphers.h"
#include "foundation/disk_cache.h"
#include "foundation/html_entities.h"
#include "foundation_ui/image_processing.h"
#include "foundation/text_helpers.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "playback/player_logic.h"
#include "service/app_data.h"

namespace melvo {
namespace {

std::string str(const Value& record, const char* key) { return Util::checkAndReturnString(Util::get(record, key)); }

// Seconds since 1970, written with six decimals and read back, as the stored entries carry it.
double nowRounded() {
  // Ten digits of seconds, a point and six decimals take 17 characters, so the 64-byte buffer has
  // ample room, and snprintf would cut a longer text short rather than overrun it. A time of
  // 1700000000.1234567 comes back as 1700000000.123457.
  const double now = platform::World::current().clock().now();
  char text[64];
  std::snprintf(text, sizeof text, "%f", now);
  return std::strtod(text, nullptr);
}

// A plain substring test, so "Remix Hits" counts as containing "mix" just as "My Mix" does.
bool containsMixIgnoringCase(const std::string& text) {
  std::string lower = text;
  // The unsigned char parameter matters: names may hold UTF-8 bytes above 127, and passing those
  // to tolower as negative char values is undefined.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("mix") != std::string::npos;
}

// The stored and card forms promise a dictionary under certain keys, so null or any other kind of
// value is replaced by an empty object here.
Value objectOrEmpty(const Value& v) { return v.is_object() ? v : Value::object(); }
Value nonEmptyObjectOrEmpty(const Value& v) { return Util::isNonEmptyDictionary(v) ? v : Value::object(); }

// The "artist map" of a card: more_info.artistMap.primary_artists = [{"name": artist}].
Value artistMap(const std::string& artist) {
  Value primary = Value::array();
  primary.push_back(Value{{"name", artist}});
  Value map = Value::object();
  map["primary_artists"] = primary;
  Value moreInfo = Value::object();
  moreInfo["artistMap"] = map;
  return moreInfo;
}

// 32-bit reading of a stored count; a negative count reads as none.
std::uint64_t storedCount(const Value* v) {
  // Clamping comes before the sign test, so a stored -3 becomes 0 instead of wrapping to a huge
  // unsigned number.
  const std::int64_t n = Read::clamp32(Util_n::intFrom(v));
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::string songsText(const Value& songs) { return songs.is_array() ? songs.dump() : std::string("null"); }

}  // namespace

// ---------------------------------------------------------------- the play queue's live entries

HistoryObjectPtr HistoryObject::getPlayerHistoryObject() {
  // Creates the entry on first use and hands it to the player, so callers get the player's own
  // object and their changes to it show in the live entry.
  auto& player = PlayerLogic::singleton();
  if (!player.queueobj()) player.setQueueobj(make());
  return player.queueobj();
}

// Same lazy creation as for the queue, but in a separate slot: the radio entry and the queue entry
// can exist side by side.
HistoryObjectPtr HistoryObject::getRadioPlayerHistoryObject() {
  auto& player = PlayerLogic::singleton();
  if (!player.radioQueueObj()) player.setRadioQueueObj(make());
  return player.radioQueueObj();
}

void HistoryObject::setPlayerHistoryObject(const HistoryObjectPtr& entry) {
  // Called for its side effect: even when a null entry is passed, the player ends up with some
  // queue entry. A null argument then leaves that entry in place.
  getPlayerHistoryObject();
  if (!entry) return;
  PlayerLogic::singleton().setQueueobj(entry);
  // The stamp goes on the caller's own object after it has become the live entry, so replaying an
  // old entry moves its time forward.
  entry->stampNow();
}

// Media types without a case of their own fall back to Queue, so the result can always be passed
// on as an entry type.
int HistoryObject::getHistoryEntryForMediaType(int mediaType) {
  switch (mediaType) {
    case MediaTypes::Song: return HistoryEntryType::Song;
    case MediaTypes::Album: return HistoryEntryType::Album;
    case MediaTypes::Playlist: return HistoryEntryType::Playlist;
    case MediaTypes::Chart: return HistoryEntryType::Chart;
    case MediaTypes::Mix: return HistoryEntryType::Mix;
    case MediaTypes::Artist: return HistoryEntryType::Artist;
    case MediaTypes::Episode: return HistoryEntryType::Episode;
    case MediaTypes::Show: return HistoryEntryType::Show;
    case MediaTypes::Channel: return HistoryEntryType::Channel;
    case MediaTypes::Video: return HistoryEntryType::Video;
    default: return HistoryEntryType::Queue;
  }
}

// Maps playlist kinds 1, 2 and 3 to Mix, Chart and Queue. Other values, including 0 and negative
// ones, read as an ordinary playlist.
int HistoryObject::getHistoryEntryForPlaylist(int playlistKind) {
  switch (playlistKind) {
    case 1: return HistoryEntryType::Mix;
    case 2: return HistoryEntryType::Chart;
    case 3: return HistoryEntryType::Queue;
    default: return HistoryEntryType::Playlist;
  }
}

// Derives the id of a queue that has grown, by hashing the current id followed by the added one.
// With "12" live and "34" added it is the SHA-1 of "1234", so the order of additions matters. With
// no current id the added id is returned unhashed. Nothing is stored: the caller has to put the
// result into the entry.
std::string HistoryObject::generateIdForAddingToQueue(const std::string& addedId) {
  const std::string current = getPlayerHistoryObject()->entryId;
  if (current.empty()) return addedId;
  return Util::getSHA1Hash(current + addedId);
}

// ---------------------------------------------------------------- filling

void HistoryObject::stampNow() { timestamp = nowRounded(); }

// Sets the type first, because setPlaylist reads it to decide where the artist text comes from.
// The fill runs next, and the entry becomes live and is saved only after that, so the file gets
// the filled fields.
void HistoryObject::setHistoryObject(const Value* content, int entryType) {
  type = entryType;
  stampNow();
  // Without content the entry keeps its new type and time, but the player's live entry and the
  // file on disk are left alone.
  if (content == nullptr || content->is_null()) return;
  switch (type) {
    case HistoryEntryType::Queue:
      // A queue arrives in two shapes: a dictionary with an entryId describes a queue that already
      // has a name and picture, while a bare string is just the id for a queue made from what is
      // playing. Any other shape ends the call before the entry goes live.
      if (content->is_object() && Util::isNonEmptyString(Util::get(*content, "entryId"))) {
        setExistingMixedQueue(*content);
      } else if (Util::isNonEmptyString(content)) {
        setMixedQueue(content->get<std::string>());
      } else {
        return;
      }
      break;
    case HistoryEntryType::Album:
    case HistoryEntryType::Playlist:
    case HistoryEntryType::Chart:
    case HistoryEntryType::Mix:
    case HistoryEntryType::Show:
    case HistoryEntryType::Channel:
    case HistoryEntryType::Artist:
    case HistoryEntryType::Song:
    case HistoryEntryType::Episode:
    case HistoryEntryType::Video:
      // One guard serves all the record-based types, which is why they share a case block and are
      // told apart in the inner switch.
      if (!Util::isNonEmptyDictionary(content)) return;
      switch (type) {
        case HistoryEntryType::Album: setAlbum(*content); break;
        case HistoryEntryType::Show: setShow(*content); break;
        case HistoryEntryType::Channel: setChannel(*content); break;
        case HistoryEntryType::Artist: setArtistQueue(*content); break;
        case HistoryEntryType::Song: setSong(*content); break;
        case HistoryEntryType::Episode: setEpisode(*content); break;
        case HistoryEntryType::Video: setVideo(*content); break;
        // Playlist, Chart and Mix land here. They share one record shape and differ in the type
        // set above.
        default: setPlaylist(*content); break;
      }
      break;
    default:
      break;
  }
  resetPlayerQueueObject();
}

void HistoryObject::resetPlayerQueueObject() {
  // Needs the entry to be owned by a shared pointer already, as those from make are. On an object
  // not held that way, shared_from_this cannot produce an owner.
  PlayerLogic::singleton().setQueueobj(shared_from_this());
  // Overwrites the single saved queue entry under this key, so the file holds the latest one
  // rather than a list.
  Util::saveDataToDisk(kPlayerDataFile, kQueueHistoryKey, convertToDict());
}

// The radio counterpart: same file, different key, so saving a station does not replace the saved
// queue entry.
void HistoryObject::resetPlayerRadioObject() {
  PlayerLogic::singleton().setRadioQueueObj(shared_from_this());
  Util::saveDataToDisk(kPlayerDataFile, kRadioHistoryKey, convertToDict());
}

void HistoryObject::setAlbum(const Value& album) {
  entryId = AlbumUtil::getIdForAlbum(album);
  name = AlbumUtil::getNameForAlbum(album);
  image = AlbumUtil::getImageForAlbum(album);
  // The count is unsigned in the entry, so a negative number from the record must be brought to
  // zero before it is assigned.
  songCount = Read::nonNegative(AlbumUtil::getNumberOfSongsForAlbum(album));
  artist = SongUtil::getBestArtist(album, false);
  followerCount = 0;
  // An entry object can be filled more than once. Dropping the list keeps the tracks of an earlier
  // mixed queue from being saved with this album.
  songs = Value();
}

void HistoryObject::setPlaylist(const Value& playlist) {
  entryId = PlaylistUtil::getIdForPlaylist(playlist);
  name = PlaylistUtil::getNameForPlaylist(playlist);
  image = PlaylistUtil::getImageForPlaylist(playlist);
  songCount = Read::nonNegative(PlaylistUtil::getNumberOfSongsForPlaylist(playlist));
  const std::string subtitle = PlaylistUtil::getSubtitleForPlaylist(playlist);
  // A mix takes its subtitle even when that is empty, and createSubtitleFor then shows "Mix" in
  // its place. Other playlists without a subtitle name their owner instead.
  if (type == HistoryEntryType::Mix || !subtitle.empty()) {
    artist = subtitle;
  } else {
    artist = Util::getUsernameFrom(playlist, true);
  }
  followerCount = Read::nonNegative(PlaylistUtil::getFollowerCountForPlaylist(playlist));
  playlistType = PlaylistUtil::getPlaylistTypeStringFromEnum(PlaylistUtil::getPlaylistType(playlist));
  songs = Value();
}

void HistoryObject::setShow(const Value& show) {
  const std::string kind = str(show, "type");
  if (kind == "show") {
    // The season is part of the id, so two seasons of one show are different entries: show 1234,
    // season 2 becomes "1234_2". getKeepListenData cuts the suffix off again for the card.
    entryId = ShowUtil::getIdForShow(show) + "_" + ShowUtil::getSeasonNumberForShow(show);
    name = ShowUtil::getNameForShow(show);
    image = ShowUtil::getImageForShow(show, true);
    songCount = ShowUtil::getEpisodeCountForHistory(show);
    artist = ShowUtil::getMetaTextForShow(show);
  } else if (kind == "episode") {
    // An episode record fills the entry with its show, not with the episode itself. The id carries
    // no season suffix here; the season goes into the artist text, as in "Season 2".
    entryId = EpisodeUtil::getShowIdForEpisode(show);
    name = EpisodeUtil::getShowNameForEpisode(show);
    image = EpisodeUtil::getImageForEpisode(show);
    songCount = EpisodeUtil::getEpisodeCountForHistory(show);
    artist = "Season " + std::to_string(EpisodeUtil::getSeasonNumberForEpisode(show));
  } else {
    // Records of another kind leave the entry's id, name, picture and counts as they were.
    return;
  }
  followerCount = 0;
  songs = Value();
}

void HistoryObject::setChannel(const Value& channel) {
  entryId = ChannelUtil::getIdForChannel(channel);
  name = Util::checkAndReturnString(ChannelUtil::getNameForChannel(channel));
  image = ChannelUtil::getImageForChannel(channel);
  const Value top = ChannelUtil::getTopSongsForChannel(channel);
  // Counts the top songs the record carries with it, so a record without such a list gives 0.
  songCount = top.is_array() ? top.size() : 0;
  artist = SongUtil::getBestArtist(channel, false);
  followerCount = Read::nonNegative(ChannelUtil::getFollowerCountForChannel(channel));
  channelType = ChannelUtil::getChannelTypeStringForChannel(channel);
  songs = Value();
}

void HistoryObject::setArtistQueue(const Value& artistRecord) {
  entryId = ArtistUtil::getIdForArtist(artistRecord);
  name = ArtistUtil::getNameForArtist(artistRecord);
  image = ArtistUtil::getImageForArtist(artistRecord);
  songCount = Read::nonNegative(ArtistUtil::getSongCountForArtist(artistRecord));
  // For an artist the name doubles as the artist text, so code that reads the artist field finds
  // it filled for this type too.
  artist = name;
  followerCount = Read::nonNegative(ArtistUtil::getFollowerCount(artistRecord));
  songs = Value();
}

// Songs and videos are read through the same song accessors. A single item has no track or
// follower count, so both are zeroed in case the object held a list before.
void HistoryObject::setSongOrVideo(const Value& record) {
  entryId = SongUtil::getIdForSong(record);
  name = SongUtil::getNameForSong(record);
  image = SongUtil::getImageStringForSong(record);
  songCount = 0;
  artist = SongUtil::getPrimaryArtistNamesForSong(record);
  followerCount = 0;
  songs = Value();
}

void HistoryObject::setSong(const Value& song) { setSongOrVideo(song); }
void HistoryObject::setVideo(const Value& video) { setSongOrVideo(video); }

void HistoryObject::setEpisode(const Value& episode) {
  entryId = EpisodeUtil::getIdForEpisode(episode);
  name = EpisodeUtil::getNameForEpisode(episode);
  image = EpisodeUtil::getImageForEpisode(episode);
  songCount = 0;
  artist = EpisodeUtil::getArtistsForEpisode(episode);
  followerCount = 0;
  songs = Value();
}

// Builds the entry from the player's full queue as it stands now, not from a record. An empty id
// keeps the present one.
void HistoryObject::setMixedQueue(const std::string& id) {
  if (!id.empty()) entryId = id;
  artist = getMixedQueueArtists();
  followerCount = 0;
  const Value queue = PlayerLogic::singleton().getFullQueue();
  Value compact = Value::array();
  // The cap applies to the positions looked at, not to the entries kept: an empty item inside the
  // range is skipped and no later item takes its place.
  const std::size_t limit = std::min(queue.size(), kMaxCompactSongs);
  for (std::size_t i = 0; i < limit; ++i) {
    const Value& item = queue[i];
    if (!Util::isNonEmptyDictionary(item)) continue;
    const int mediaType = MediaUtil_n::mediaType(item);
    std::string itemImage = SongUtil::getImageStringForSong(item);
    // Videos prefer the thumbnail in more_info and keep the ordinary song picture when that is
    // missing or empty.
    if (mediaType == MediaTypes::Video) {
      const Value* moreInfo = Util::get(item, "more_info");
      const Value* thumbnail = Util::get(moreInfo, "thumbnail_url");
      if (Util::isNonEmptyString(thumbnail)) itemImage = thumbnail->get<std::string>();
    }
    compact.push_back(Value{{"type", MediaUtil_n::getMediaTypeString(mediaType)},
                            {"id", SongUtil::getIdForSong(item)},
                            {"image", itemImage}});
  }
  // Only an unnamed entry takes the first track's title, so a name set beforehand survives. A
  // first track titled "Sunrise" gives "Sunrise - Mix" after the next step, while "Evening Mix"
  // stays as it is.
  if (!queue.empty() && name.empty()) name = str(queue[0], "title");
  if (!containsMixIgnoringCase(name)) name += " - Mix";
  // Counts the compact list, not the queue: a queue of 3 with one empty item gives 2. It must be
  // read before the list is moved away on the next line.
  songCount = compact.size();
  songs = std::move(compact);
  displayName.clear();
}

// Picture and name have to be set before setMixedQueue runs, because that call fills the name from
// the first track if it finds it empty. The track list of the record itself is not read.
void HistoryObject::setExistingMixedQueue(const Value& entry) {
  image = str(entry, "image");
  name = str(entry, "listname");
  setMixedQueue(str(entry, "entryId"));
}

// Keeps the list and its count in step. A station without a song array gets an empty array and a
// count of 0, not null.
void HistoryObject::takeStationSongs(const Value& station) {
  const Value* list = Util::get(station, "songs");
  songs = (list != nullptr && list->is_array()) ? *list : Value::array();
  songCount = songs.size();
}

// Fills the entry from a station record. Unlike setHistoryObject, it checks the record before
// touching anything, so a null or empty station changes neither the type nor the time.
void HistoryObject::setRadioObject(const Value* station, int radioMode) {
  if (station == nullptr || !Util::isNonEmptyDictionary(station)) return;
  const Value& s = *station;
  type = HistoryEntryType::Radio;
  stampNow();
  stationType = radioMode;
  trackingDict = Util_n::appendTrackingKeysToOject(&trackingDict, &s);
  switch (radioMode) {
    case RadioMode::Song:
      entryId = SongUtil::getIdForSong(s);
      name = SongUtil::getNameForSong(s);
      image = SongUtil::getImageStringForSong(s);
      language.clear();
      break;
    case RadioMode::Album:
      entryId = AlbumUtil::getIdForAlbum(s);
      name = AlbumUtil::getNameForAlbum(s);
      image = AlbumUtil::getImageForAlbum(s);
      language = AlbumUtil::getLanguageForAlbum(s);
      // The flag is read from the key itself, with a missing key meaning false. Whether songs are
      // taken is decided separately by RadioUtil on the next line.
      isAutoPlayRadio = Util::get(s, "isAutoPlayRadio") != nullptr && foundation_detail::flagFrom(Util::get(s, "isAutoPlayRadio"));
      if (RadioUtil::isAutoPlayRadio(s)) takeStationSongs(s);
      break;
    case RadioMode::Artist:
      entryId = RadioUtil::getIdForRadioStation(s);
      name = RadioUtil::getNameForRadioStation(s);
      image = RadioUtil::getImageForRadioStation(s);
      language.clear();
      break;
    case RadioMode::Playlist:
      entryId = PlaylistUtil::getIdForPlaylist(s);
      // Playlist names can arrive with plus signs for spaces, so "Top+Hits" is kept as "Top Hits".
      name = Read::replaceAll(PlaylistUtil::getNameForPlaylist(s), "+", " ");
      image = PlaylistUtil::getImageForPlaylist(s);
      language = PlaylistUtil::getLanguageForPlaylist(s);
      playlistType = str(s, "playlistType");
      // This test and the autoplay test below are independent, so a station can carry both flags.
      // The songs are then copied twice from the same list, with the same result.
      if (RadioUtil::isMixedQueueRadio(s)) {
        isMixedQueueRadio = true;
        takeStationSongs(s);
      }
      if (RadioUtil::isAutoPlayRadio(s)) {
        isAutoPlayRadio = foundation_detail::flagFrom(Util::get(s, "isAutoPlayRadio"));
        takeStationSongs(s);
      }
      break;
    case RadioMode::Channel:
      // A channel station is identified by its name, so id and name hold the same text. Featured
      // stations below do the same.
      entryId = Util::checkAndReturnString(ChannelUtil::getNameForChannel(s));
      name = entryId;
      image = ChannelUtil::getImageForChannel(s);
      language = ChannelUtil::getLanguageForChannel(s);
      tags = ChannelUtil::getRadioTagsForChannel(s);
      channelType = ChannelUtil::getChannelTypeStringForChannel(s);
      if (RadioUtil::isAutoPlayRadio(s)) {
        isAutoPlayRadio = foundation_detail::flagFrom(Util::get(s, "isAutoPlayRadio"));
        takeStationSongs(s);
      }
      break;
    case RadioMode::User:
      entryId = RadioUtil::getIdForRadioStation(s);
      name = RadioUtil::getNameForRadioStation(s);
      image = RadioUtil::getImageForRadioStation(s);
      language = RadioUtil::getLanguageForRadioStation(s);
      break;
    case RadioMode::Featured:
      entryId = RadioUtil::getNameForRadioStation(s);
      name = entryId;
      image = RadioUtil::getImageForRadioStation(s);
      language = RadioUtil::getLanguageForRadioStation(s);
      color = RadioUtil::getColorForRadioStation(s);
      break;
    case RadioMode::FeaturedArtist:
      // The id slot holds the station's query for this mode, and getRadioObj gives it back under
      // "query". The display name is kept apart from it.
      entryId = RadioUtil::getQueryForRadioStation(s);
      name = RadioUtil::getNameForRadioStation(s);
      image = RadioUtil::getImageForRadioStation(s);
      language = RadioUtil::getLanguageForRadioStation(s);
      break;
    default:
      break;
  }
  // Reached for unknown modes as well: such an entry has its type, time, mode and tracking set and
  // still becomes the live radio entry.
  resetPlayerRadioObject();
}

// ---------------------------------------------------------------- texts

std::string HistoryObject::getTypeString() const {
  switch (type) {
    case 1: return "Queue";
    case 2: return "Album";
    case 3: return "Playlist";
    case 4: return "Chart";
    case 5: return getStationTypeString();
    case 6: return "Show";
    case 7: return "Channel";
    case 8: return "Artist";
    case 9: return "Mix";
    case 10: return "Song";
    case 11: return "Episode";
    case 12: return "Video";
    default: return "";
  }
}

std::string HistoryObject::getStationTypeString() const {
  switch (stationType) {
    case 0: return "Auto Play";
    case 1: return "Song Radio";
    case 2: return "Album Radio";
    case 3: return "Artist Radio";
    case 4: return "Playlist Radio";
    case 6: return "User Profile Station";
    case 10: return "Featured Station";
    case 11: return "Artist Radio";
    default: return "";
  }
}

// Gives the short code for the kind of id the entry holds. Mixes share "p" with playlists. An
// artist station reports "aid", the same as an artist, and modes without a code, such as album and
// playlist stations, give an empty string.
std::string HistoryObject::getTypeStringForTracking() const {
  switch (type) {
    case 1: return "q";
    case 2: return "a";
    case 3: return "p";
    case 4: return "cid";
    case 5:
      switch (stationType) {
        case 1:
        case 6:
        case 10:
        case 11: return "stnid";
        case 3: return "aid";
        default: return "";
      }
    case 6: return "shid";
    case 7: return "chid";
    case 8: return "aid";
    case 9: return "p";
    case 10: return "s";
    case 11: return "e";
    case 12: return "v";
    default: return "";
  }
}

// Queues and mixes are reported as "playlist" here. Callers that need mixes told apart use
// getMediaTypeStringFromHistory, which differs for that one type.
std::string HistoryObject::getMediaTypeString() const {
  switch (type) {
    case 1:
    case 3:
    case 9: return "playlist";
    case 2: return "album";
    case 4: return "chart";
    case 5: return "radio_station";
    case 6: return "show";
    case 7: return "channel";
    case 8: return "artist";
    case 10: return "song";
    case 11: return "episode";
    case 12: return "video";
    default: return "";
  }
}

std::string HistoryObject::getMediaTypeStringFromHistory() const {
  return type == HistoryEntryType::Mix ? std::string("mix") : getMediaTypeString();
}

std::string HistoryObject::getMixedQueueArtists() const {
  // Names in the order first met; the text shows the first three.
  std::vector<std::string> names;
  std::set<std::string> seen;
  const auto add = [&](const std::string& n) {
    // The set answers whether a name was met before and the vector keeps the order, since a set
    // alone would sort the names.
    if (seen.insert(n).second) names.push_back(n);
  };
  const Value queue = PlayerLogic::singleton().getFullQueue();
  for (const Value& song : queue) {
    // Checked before each song, so one song with many artists can still push the list past six.
    // Four names are enough to settle the text, so stopping early changes nothing and spares a
    // walk through a long queue.
    if (names.size() > 5) break;
    const std::string primary = SongUtil::getPrimaryArtistNamesForSong(song);
    if (primary.empty()) continue;
    std::stringstream parts(primary);
    std::string part;
    while (std::getline(parts, part, ',')) add(part);
  }
  // Singers are consulted only if no song gave a primary artist, so the two sources are not mixed
  // in one text.
  if (names.empty()) {
    for (const Value& song : queue) {
      if (names.size() > 5) break;
      const Value singers = SongUtil::getSingersForSongInArray(song);
      if (!singers.is_array()) continue;
      for (const Value& singer : singers) {
        if (singer.is_string()) add(singer.get<std::string>());
      }
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
    if (i > 0) text += ", ";
    text += Util::trimWhitespace(names[i]);
  }
  // The fourth name is never shown but decides the ending: A, B, C and D give "A, B, C, and
  // more...", while A, B and C alone give "A, B, C".
  if (!text.empty() && names.size() >= 4) text += ", and more...";
  return text;
}

// The branch is chosen by this entry's type, while the texts come from the entry passed in.
// getKeepListenData passes the entry itself, so there the two agree.
std::string HistoryObject::createSubtitleFor(const HistoryObject& e) const {
  const std::string artistText = Util::convertHTMLEntities(e.artist);
  // Joins a word to "Radio" without leaving a leading space when the word is empty, as happens for
  // a station with no language.
  const auto radio = [](const std::string& word) { return word.empty() ? std::string("Radio") : word + " Radio"; };
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 10:
    case 11:
    case 12: return artistText;
    case 3: {
      const Value id(e.entryId);
      // For these playlists the language says more than the artist, so it replaces the artist
      // text, provided the entry has one.
      if (AppData::isAnyTop15(&id) && !e.language.empty()) return Read::capitalized(e.language);
      return artistText;
    }
    case 4: return "Chart";
    case 8: return "Artist";
    case 7: return !artistText.empty() ? artistText : Read::capitalized(channelType + " channel");
    case 9: return !artistText.empty() ? artistText : std::string("Mix");
    case 5:
      switch (e.stationType) {
        case 1: return "Song Radio";
        case 2: return "Album Radio";
        case 3: return "Artist";
        // The word is built from the inside out: playlist type first, then language in front, then
        // "Radio". Type "chart" with language "English" gives "English Chart Radio", and with
        // neither set it is "Playlist Radio".
        case 4: {
          std::string word = "Playlist";
          if (e.playlistType == "mix") word = "Mix";
          if (e.playlistType == "chart") word = "Chart";
          if (!e.language.empty()) word = Read::capitalized(e.language) + " " + word;
          return radio(word);
        }
        case 5: return "Channel Radio";
        case 6: return "User Profile Radio";
        case 7: return radio("Video");
        case 10:
        case 12: return radio("Featured");
        case 11: return "Artist Radio";
        default: return radio(Read::capitalized(e.language));
      }
    default: return "";
  }
}

// Stations, artists and single items show just their age, and queues just their song count. The
// remaining types show both, with episodes counted instead of songs for a show.
std::string HistoryObject::createMetaFor(const HistoryObject& e) const {
  switch (type) {
    case 5:
    case 8:
    case 10:
    case 11:
    case 12: return e.getTimestampString();
    case 1: return Util::pluralize("Song", e.songCount);
    default:
      return Util::pluralize(type == HistoryEntryType::Show ? "Episode" : "Song", e.songCount) + "  \u00b7  " +
             e.getTimestampString();
  }
}

std::string HistoryObject::getTimestampString() const {
  // Without a running world there is no clock to read, so the text is empty rather than a wrong
  // age.
  if (!platform::World::exists()) return "";
  const double now = platform::World::current().clock().now();
  // Both times are cut to whole seconds before subtracting: a stamp of 100.9 read at 160.1 counts
  // as 60 and shows "1 minute ago". A stamp in the future gives a negative age, which the next
  // test turns into "Just now".
  const auto ago = static_cast<std::int64_t>(std::floor(now) - std::floor(timestamp));
  if (ago < 60) return "Just now";
  const auto unit = [](std::int64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s") + " ago";
  };
  if (ago < 3600) return unit(ago / 60, "minute");
  if (ago < 86400) return unit(ago / 3600, "hour");
  if (ago < 86400 * 30) return unit(ago / 86400, "day");
  // Months are 30 days and years 365, with the remainder dropped. 45 days reads "1 month ago", and
  // 364 days reads "12 months ago" because the year has not been reached yet.
  if (ago < 86400 * 365) return unit(ago / (86400 * 30), "month");
  return unit(ago / (86400 * 365), "year");
}

std::string HistoryObject::description() const {
  std::string d = "{\n";
  const auto line = [&](const char* field, const std::string& value) { d += std::string(field) + " = " + value + "\n"; };
  line("entryId", entryId);
  line("name", name);
  line("image", image);
  line("artist", artist);
  line("language", language);
  line("followerCount", std::to_string(followerCount));
  line("channelType", channelType);
  line("radioSong", radioSong.dump());
  line("songs", songsText(songs));
  line("tags", tags.dump());
  return d + "}";
}

// ---------------------------------------------------------------- copies and stored forms

HistoryObjectPtr HistoryObject::getDeepCopyObj() const {
  // The assignment copies the fields but not the shared ownership behind shared_from_this, so the
  // copy can be made live or put on a card in its own right, apart from the original.
  auto copy = make();
  *copy = *this;
  return copy;
}

// Holds the descriptive fields but not the id, the time, the songs or the radio song, so whoever
// stores a blob must keep those separately. Flags are written as 1 or 0.
Value HistoryObject::convertToBlobDict() const {
  Value blob = Value::object();
  blob["type"] = type;
  blob["stationType"] = stationType;
  blob["name"] = name;
  blob["displayname"] = displayName;
  blob["color"] = color;
  blob["artist"] = artist;
  blob["image"] = image;
  blob["language"] = language;
  blob["songCount"] = songCount;
  blob["followerCount"] = followerCount;
  blob["tags"] = objectOrEmpty(tags);
  blob["channelType"] = channelType;
  blob["playlistType"] = playlistType;
  blob["isMixedQueueRadio"] = isMixedQueueRadio ? 1 : 0;
  blob["isAutoPlayRadio"] = isAutoPlayRadio ? 1 : 0;
  blob["trackingDict"] = nonEmptyObjectOrEmpty(trackingDict);
  return blob;
}

// Overwrites each field the blob form covers, including those whose key is missing, and leaves the
// id, time, songs and radio song untouched.
void HistoryObject::convertBlobToData(const Value& blob) {
  type = Read::clamp32(Util_n::intFrom(Util::get(blob, "type")));
  stationType = Read::clamp32(Util_n::intFrom(Util::get(blob, "stationType")));
  name = str(blob, "name");
  displayName = str(blob, "displayname");
  color = str(blob, "color");
  artist = str(blob, "artist");
  image = str(blob, "image");
  language = str(blob, "language");
  songCount = storedCount(Util::get(blob, "songCount"));
  followerCount = storedCount(Util::get(blob, "followerCount"));
  const Value* storedTags = Util::get(blob, "tags");
  // Unusable tags become null here while an unusable tracking dictionary becomes an empty object.
  // Both are written out again as an empty object.
  tags = (storedTags != nullptr && storedTags->is_object()) ? *storedTags : Value();
  channelType = str(blob, "channelType");
  playlistType = str(blob, "playlistType");
  isMixedQueueRadio = foundation_detail::flagFrom(Util::get(blob, "isMixedQueueRadio"));
  isAutoPlayRadio = foundation_detail::flagFrom(Util::get(blob, "isAutoPlayRadio"));
  const Value* tracking = Util::get(blob, "trackingDict");
  trackingDict = tracking != nullptr ? nonEmptyObjectOrEmpty(*tracking) : Value::object();
}

// The form saved to disk by the two reset functions. Unlike the blob it carries id, time and
// songs, but it has no display name, which convertDictToData has to allow for.
Value HistoryObject::convertToDict() const {
  Value dict = Value::object();
  dict["type"] = type;
  dict["stationType"] = stationType;
  dict["entryId"] = entryId;
  dict["color"] = color;
  dict["name"] = name;
  dict["artist"] = artist;
  dict["image"] = image;
  dict["language"] = language;
  dict["timestamp"] = timestamp;
  dict["songCount"] = songCount;
  dict["followerCount"] = followerCount;
  // Null is written as an empty array, so an album entry that is saved and read back holds []
  // where it held null. The card code treats the two alike.
  dict["songs"] = songs.is_array() ? songs : Value::array();
  dict["tags"] = objectOrEmpty(tags);
  dict["channelType"] = channelType;
  dict["playlistType"] = playlistType;
  dict["radioSong"] = objectOrEmpty(radioSong);
  dict["isMixedQueueRadio"] = isMixedQueueRadio ? 1 : 0;
  dict["isAutoPlayRadio"] = isAutoPlayRadio ? 1 : 0;
  dict["trackingDict"] = nonEmptyObjectOrEmpty(trackingDict);
  return dict;
}

void HistoryObject::convertDictToData(const Value& dict) {
  // The blob reader also assigns the display name, and this form has no key for it, so the present
  // value is set aside and put back afterwards.
  const std::string keepDisplayName = displayName;
  convertBlobToData(dict);
  displayName = keepDisplayName;
  entryId = str(dict, "entryId");
  const Value* time = Util::get(dict, "timestamp");
  // A missing or non-numeric time becomes 0, which is 1970 to getTimestampString, so such an entry
  // shows as decades old rather than new.
  timestamp = (time != nullptr && time->is_number()) ? time->get<double>() : 0;
  const Value* list = Util::get(dict, "songs");
  songs = (list != nullptr && list->is_array()) ? *list : Value();
  const Value* song = Util::get(dict, "radioSong");
  radioSong = (song != nullptr && song->is_object()) ? *song : Value();
}

// ---------------------------------------------------------------- cards and station dictionaries

KeepListeningCard HistoryObject::getKeepListenData() {
  // Builds the dictionary a list cell shows, with the key names each content type uses: an artist
  // has "artistid" where others have "id", and a queue has "listname" where others have "title".
  KeepListeningCard card;
  Value& c = card.data;
  const std::string meta = createSubtitleFor(*this);
  const Value songList = songs.is_array() ? songs : Value::array();
  switch (type) {
    case HistoryEntryType::Queue: {
      // A queue played as it came has no picture of its own: its card shows the art of its
      // first track, as a history mix does wherever it is read, rather than a blank box.
      const std::string art = image.empty() && !songList.empty() ? str(songList[0], "image") : image;
      c = {{"type", "playlist"}, {"username", artist}, {"listname", name}, {"meta", meta},
           {"displayname", displayName}, {"image", art}, {"id", entryId}, {"isMixed", true}, {"isHistory", true}};
      // The card shares ownership of this very entry, not a copy, so the entry lives at least as
      // long as the card and later changes to it are visible through the card.
      card.mixedQ = shared_from_this();
      break;
    }
    case HistoryEntryType::Album:
      c = {{"type", "album"}, {"primary_artists", artist}, {"title", name}, {"meta", meta}, {"image", image},
           {"id", entryId}, {"isHistory", true}, {"more_info", artistMap(artist)}};
      break;
    case HistoryEntryType::Playlist:
      c = {{"type", "playlist"}, {"name", artist}, {"title", name}, {"meta", meta}, {"image", image},
           {"id", entryId}, {"language", language}, {"isHistory", true}};
      break;
    case HistoryEntryType::Chart:
      c = {{"type", "chart"}, {"title", name}, {"meta", meta}, {"image", image}, {"id", entryId}, {"isHistory", true}};
      break;
    case HistoryEntryType::Show:
      // Undoes the id built in setShow: "1234_2" becomes "1234". If there is no underscore, find
      // returns npos and substr keeps the whole id, which covers entries filled from an episode.
      c = {{"type", "show"}, {"id", entryId.substr(0, entryId.find('_'))}, {"title", name}, {"meta", meta},
           {"image", image}, {"isHistory", true}, {"more_info", artistMap(artist)}};
      break;
    case HistoryEntryType::Channel: {
      // artistMap returns the contents of more_info, so the channel's own keys can be added beside
      // the artist map before it goes into the card.
      Value moreInfo = artistMap(artist);
      moreInfo["sub_type"] = channelType;
      moreInfo["available"] = true;
      c = {{"type", "channel"}, {"primary_artists", artist}, {"title", name}, {"meta", meta}, {"image", image},
           {"id", entryId}, {"isHistory", true}, {"more_info", moreInfo}};
      break;
    }
    case HistoryEntryType::Artist:
      c = {{"type", "artist"}, {"name", name}, {"title", name}, {"meta", meta}, {"image", image},
           {"artistid", entryId}, {"language", language}, {"isHistory", true}};
      break;
    case HistoryEntryType::Mix:
      c = {{"type", "mix"}, {"subtitle", artist}, {"title", name}, {"meta", meta}, {"image", image},
           {"id", entryId}, {"isHistory", true}};
      break;
    case HistoryEntryType::Song:
    case HistoryEntryType::Episode:
    case HistoryEntryType::Video: {
      const char* kind = type == HistoryEntryType::Song ? "song" : type == HistoryEntryType::Episode ? "episode" : "video";
      c = {{"type", kind}, {"primary_artists", artist}, {"title", name}, {"meta", meta}, {"image", image},
           {"id", entryId}, {"isHistory", true}, {"more_info", artistMap(artist)}};
      break;
    }
    case HistoryEntryType::Radio:
      switch (stationType) {
        case RadioMode::Song:
          c = {{"type", "radio_station"}, {"name", name}, {"meta", meta}, {"station_type", "song"}, {"image", image},
               {"song", Value{{"id", entryId}, {"song", name}, {"image", image}}}};
          break;
        case RadioMode::Album:
          // An album station has a card only if it was an autoplay one. Otherwise the dictionary
          // stays empty, and the same holds for playlist stations below.
          if (!isAutoPlayRadio) break;
          c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image}, {"id", entryId},
               {"language", language}, {"songs", songList}, {"isAutoPlayRadio", isAutoPlayRadio ? 1 : 0},
               {"station_type", "album"}};
          break;
        case RadioMode::Artist:
          c = {{"type", "artist"}, {"name", name}, {"meta", meta}, {"image", image}, {"artistid", entryId},
               {"station_type", "artist"}};
          break;
        case RadioMode::Playlist:
          if (!isAutoPlayRadio) break;
          c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image}, {"id", entryId},
               {"language", language}, {"playlistType", playlistType}, {"isAutoPlayRadio", isAutoPlayRadio ? 1 : 0},
               {"isMixedQueueRadio", isMixedQueueRadio ? 1 : 0}, {"songs", songList}, {"station_type", "playlist"}};
          break;
        case RadioMode::Channel: {
          const Value tagsValue = Util::isNonEmptyDictionary(tags) ? tags : Value("");
          // Plain channel stations are described by their tags alone. Autoplay ones add their
          // flags, their songs and an explicit station type.
          if (!isAutoPlayRadio) {
            c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image}, {"tags", tagsValue}};
          } else {
            c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image}, {"tags", tagsValue},
                 {"isAutoPlayRadio", 1}, {"isMixedQueueRadio", isMixedQueueRadio ? 1 : 0}, {"songs", songList},
                 {"station_type", "channel"}};
          }
          break;
        }
        case RadioMode::User:
          c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image}, {"id", entryId},
               {"station_type", "user"}};
          break;
        case RadioMode::Featured:
          c = {{"type", "radio_station"}, {"title", name}, {"meta", meta}, {"image", image},
               {"featured_station_type", "featured"}, {"language", language}, {"color", color}};
          break;
        case RadioMode::FeaturedArtist:
          c = {{"type", "radio_station"}, {"query", name}, {"name", name}, {"meta", meta}, {"image", image},
               {"featured_station_type", "artist"}, {"language", language}};
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (!c.is_object()) c = Value::object();
  // The radio cards above do not set this key themselves, so it is added here for them. An empty
  // card is left empty, so a caller can still tell that there is nothing to show.
  if (!c.empty()) c["isHistory"] = true;
  return card;
}

// Describes the station as a record to play from, not as a card, so the keys differ: an artist
// station uses "artistName" and "artistId" here. Songs that are not an array are given as an empty
// string.
Value HistoryObject::getRadioObj() const {
  Value d = Value::object();
  const Value songList = songs.is_array() ? songs : Value("");
  const int mixed = isMixedQueueRadio ? 1 : 0;
  const int autoplay = isAutoPlayRadio ? 1 : 0;
  switch (stationType) {
    case RadioMode::Song:
      d = {{"song", name}, {"image", image}, {"id", entryId}, {"type", "radio_station"}};
      break;
    case RadioMode::Album:
      d = {{"title", name}, {"image", image}, {"id", entryId}, {"languages", language}, {"type", "radio_station"},
           {"songs", songList}, {"isMixedQueueRadio", mixed}, {"isAutoPlayRadio", autoplay}};
      break;
    case RadioMode::Artist:
      d = {{"artistName", name}, {"image", image}, {"artistId", entryId}, {"type", "radio_station"}};
      break;
    case RadioMode::Playlist:
      d = {{"title", name}, {"image", image}, {"id", entryId}, {"languages", language}, {"type", "radio_station"},
           {"songs", songList}, {"playlistType", playlistType}, {"isMixedQueueRadio", mixed},
           {"isAutoPlayRadio", autoplay}};
      break;
    case RadioMode::Channel:
      d = {{"title", name}, {"image", image}, {"id", entryId}, {"more_info", Value{{"tags", objectOrEmpty(tags)}}},
           {"languages", language}, {"type", "radio_station"}, {"isMixedQueueRadio", mixed},
           {"isAutoPlayRadio", autoplay}, {"songs", songList}};
      break;
    case RadioMode::User:
      d = {{"title", name}, {"image", image}, {"id", entryId}, {"type", "radio_station"}};
      break;
    case RadioMode::Featured:
      d = {{"title", name}, {"image", image}, {"language", language}, {"color", color}, {"type", "radio_station"}};
      break;
    case RadioMode::FeaturedArtist:
      d = {{"title", name}, {"image", image}, {"language", language}, {"query", entryId}, {"type", "radio_station"}};
      break;
    default:
      // An unknown mode returns a bare empty object, without even the tracking dictionary added
      // below, so emptiness tells the caller there is no station.
      return Value::object();
  }
  d["trackingDict"] = nonEmptyObjectOrEmpty(trackingDict);
  return d;
}

Value HistoryObject::getRadioSong() const { return nonEmptyObjectOrEmpty(radioSong); }

// ---------------------------------------------------------------- collage

void HistoryObject::paintQuadArt(const std::shared_ptr<platform::ImageView>& view, float size) const {
  if (!view) return;
  std::vector<Value> picked;
  if (songs.is_array()) {
    for (const Value& song : songs) {
      if (picked.size() == 4) break;
      if (SongUtil::getImageStringForSong(song).empty()) continue;
      // Compares whole song records, not picture addresses, so two different songs from one album
      // may both be picked and show the same art.
      if (std::find(picked.begin(), picked.end(), song) == picked.end()) picked.push_back(song);
    }
  }
  auto& registry = platform::ImageRegistry::shared();
  if (picked.empty()) {
    view->setImage(Util::resizeImage(registry.image(kPlaylistDefaultImage), platform::Size{size, size}));
    return;
  }
  // The number found is fixed before the list grows, as it is the divisor for the repeats. Three
  // pictures give A B C A, two give A B A B, and one fills all four tiles. It is never 0 here
  // because the empty case has returned.
  const std::size_t found = picked.size();
  for (std::size_t i = found; i < 4; ++i) picked.push_back(picked[i % found]);
  view->setAlpha(1);
  const float half = size / 2;
  const platform::Size tileSize{half, half};
  for (std::size_t i = 0; i < 4; ++i) {
    auto tile = platform::View::make<platform::ImageView>();
    tile->setBackgroundColor(platform::Color::clearColor());
    // The remainder picks the column and the quotient the row. With a size of 100, tile 1 sits at
    // (50, 0), tile 2 at (0, 50) and tile 3 at (50, 50).
    tile->setFrame(platform::Rect{static_cast<float>(i % 2) * half, static_cast<float>(i / 2) * half, half, half});
    view->addSubview(tile);
    const platform::ImagePtr placeholder = registry.image(kAlbumDefaultImage);
    // A picture may arrive after the collage is gone. Holding the tile weakly keeps a pending load
    // from extending its life, and the callback returns if the tile no longer exists.
    std::weak_ptr<platform::ImageView> weakTile = tile;
    platform::ImageLoader::shared().setImage(
        tile, SongUtil::getImageStringForSong(picked[i]), placeholder,
        [weakTile, placeholder, tileSize](const platform::ImageLoadResult& result) {
          auto shown = weakTile.lock();
          if (!shown) return;
          // A load without an image shows the placeholder instead, scaled to the tile like a
          // loaded picture would be.
          shown->setImage(Util::resizeImage(result.image ? result.image : placeholder, tileSize));
        },
        false);
  }
}

}  // namespace melvo
