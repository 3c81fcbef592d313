#pragma once
// One entry of the listening history: what the user played as one unit (a queue of mixed songs,
// an album, a playlist, a chart, a mix, a show, a channel, an artist, one song, episode or
// video, or a radio station). The play queue keeps two live entries (the queue's and the
// running station's) and refills them in place; the queue history store keeps deep copies.
//
// Strings are "" when missing; dictionaries and the song list are null when missing (a null
// song list is "no list", which the store writes as no bytes, unlike an empty list).
// Main thread only, except that the store converts its own deep copies on its queue.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo::platform {
class ImageView;
}

namespace melvo {

class HistoryObject;
using HistoryObjectPtr = std::shared_ptr<HistoryObject>;

// `HistoryEntryType`.
namespace HistoryEntryType {
inline constexpr int Queue = 1;
inline constexpr int Album = 2;
inline constexpr int Playlist = 3;
inline constexpr int Chart = 4;
inline constexpr int Radio = 5;
inline constexpr int Show = 6;
inline constexpr int Channel = 7;
inline constexpr int Artist = 8;
inline constexpr int Mix = 9;
inline constexpr int Song = 10;
inline constexpr int Episode = 11;
inline constexpr int Video = 12;
}  // namespace HistoryEntryType

// `RadioMode`: the kind of a station.
namespace RadioMode {
inline constexpr int AutoPlay = 0;
inline constexpr int Song = 1;
inline constexpr int Album = 2;
inline constexpr int Artist = 3;
inline constexpr int Playlist = 4;
inline constexpr int Channel = 5;
inline constexpr int User = 6;
inline constexpr int Video = 7;
inline constexpr int Featured = 10;
inline constexpr int FeaturedArtist = 11;
inline constexpr int FeaturedOther = 12;
}  // namespace RadioMode

// A stored entry as the history screens show it: a dictionary shaped like a content record,
// marked "isHistory". A Queue entry's card also carries the entry itself ("mixedQ"), so a tap
// can replay that queue.
struct KeepListeningCard {
  Value data = Value::object();
  HistoryObjectPtr mixedQ;
  bool empty() const { return data.empty(); }
};

class HistoryObject : public std::enable_shared_from_this<HistoryObject> {
 public:
  // Disk-cache file and keys of the two live entries.
  static constexpr const char* kPlayerDataFile = "playerData";
  static constexpr const char* kQueueHistoryKey = "queue_history";
  static constexpr const char* kRadioHistoryKey = "radio_history";
  // Named images of the collage.
  static constexpr const char* kPlaylistDefaultImage = "Playlist Default Light";
  static constexpr const char* kAlbumDefaultImage = "Album Default Dark";
  // At most this many songs make a Queue entry's compact song list.
  static constexpr std::size_t kMaxCompactSongs = 1000;

  bool isMixedQueueRadio = false;
  bool isAutoPlayRadio = false;
  std::int32_t type = 0;
  std::int32_t stationType = 0;
  std::string entryId;
  std::string name;
  std::string artist;
  std::string image;
  std::string language;
  std::string color;
  std::string displayName;
  std::string channelType;
  std::string playlistType;
  std::uint64_t songCount = 0;
  std::uint64_t followerCount = 0;
  double timestamp = 0;
  Value radioSong;     // null when none
  Value tags;          // null when none
  Value trackingDict;  // null when none
  Value songs;         // array, or null when the entry has no list

  static HistoryObjectPtr make() { return std::make_shared<HistoryObject>(); }

  // ---- the play queue's live entries
  static HistoryObjectPtr getPlayerHistoryObject();
  static HistoryObjectPtr getRadioPlayerHistoryObject();
  static void setPlayerHistoryObject(const HistoryObjectPtr& entry);
  static int getHistoryEntryForMediaType(int mediaType);
  static int getHistoryEntryForPlaylist(int playlistKind);
  static std::string generateIdForAddingToQueue(const std::string& addedId);

  // ---- filling
  // `content`: a content record (object) or, for a Queue entry, an entry id (string).
  void setHistoryObject(const Value* content, int entryType);
  void setRadioObject(const Value* station, int radioMode);
  void resetPlayerQueueObject();
  void resetPlayerRadioObject();
  void setAlbum(const Value& album);
  void setPlaylist(const Value& playlist);
  void setShow(const Value& show);
  void setChannel(const Value& channel);
  void setArtistQueue(const Value& artist);
  void setSong(const Value& song);
  void setVideo(const Value& video);
  void setEpisode(const Value& episode);
  void setMixedQueue(const std::string& id);
  void setExistingMixedQueue(const Value& entry);

  // ---- texts
  std::string getTypeString() const;
  std::string getStationTypeString() const;
  std::string getTypeStringForTracking() const;
  std::string getMediaTypeString() const;
  std::string getMediaTypeStringFromHistory() const;
  std::string getMixedQueueArtists() const;
  std::string createSubtitleFor(const HistoryObject& entry) const;
  std::string createMetaFor(const HistoryObject& entry) const;
  std::string getTimestampString() const;
  std::string description() const;

  // ---- copies and stored forms
  HistoryObjectPtr getDeepCopyObj() const;
  Value convertToBlobDict() const;
  void convertBlobToData(const Value& blob);
  Value convertToDict() const;
  void convertDictToData(const Value& dict);

  // ---- cards, station dictionaries and the collage
  KeepListeningCard getKeepListenData();
  Value getRadioObj() const;
  Value getRadioSong() const;
  void paintQuadArt(const std::shared_ptr<platform::ImageView>& view, float size) const;

 private:
  void stampNow();
  void setSongOrVideo(const Value& record);
  // The station's "songs" as this entry's song list and count.
  void takeStationSongs(const Value& station);
};

}  // namespace melvo
