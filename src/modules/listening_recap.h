#pragma once
// The listening recap: a paged story about the user's listening, read from the service's JSON.
// A feed holds sections, a section holds pages, and every page is one typed details record with
// an animation kind. Records are immutable and shared; they are made only by decoding.
//
// Decoding is strict, as a typed decoder is: a required key must be present with a value of its
// kind (a string only from a JSON string, a flag only from true or false, an enumeration only
// from its exact raw value), and an optional key may be missing or null. The first field that
// fails fails every record that holds it, up to the feed; the error names the kind and the path
// of that field. The one tolerance: a blob page's header that is not a string reads as none.
//
// Encoding writes every required field and the optional ones that have a value, under the keys
// decoding reads; a page writes its type, animation, page id (for the last-page kinds) and
// details, so an encoded feed decodes back to the same feed.
//
// Nothing in the system requests or shows a recap yet; the model waits for the screen that will.
// The record names are short common words, so they live in a namespace of their own.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace melvo {
using Value = nlohmann::json;
}  // namespace melvo

namespace melvo::recap {

// ----------------------------------------------------------------------------- decoding errors

struct DecodingError {
  enum class Kind {
    keyNotFound,   // a required key is missing
    typeMismatch,  // a value of the wrong JSON kind (null for a required field included)
    dataCorrupted  // a raw value outside its enumeration's table
  };
  Kind kind = Kind::keyNotFound;
  // Where: the keys and array indexes from the decoded object down, e.g. "data.data[0].pages[2].type".
  std::string path;
  std::string description() const;
};

// A decoded value, or the error of the first field that failed.
template <class T>
class Decoded {
 public:
  Decoded(T value) : value_(std::move(value)) {}                 // NOLINT: implicit by design
  Decoded(DecodingError error) : error_(std::move(error)) {}     // NOLINT: implicit by design
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  // Only when !ok().
  const DecodingError& error() const { return *error_; }

 private:
  std::optional<T> value_;
  std::optional<DecodingError> error_;
};

// ----------------------------------------------------------------------------- enumerations

enum class ReplayDataType { personalised, generic };  // true, false
enum class ReplayPageType { blob, interactive, lastPage };
enum class ReplayAnimationType { start, blobtoblob, blobtointeractive, blobtolastpage };
enum class ReplayPageId {
  homePage,
  streamingDetails,
  topSongs,
  topArtists,
  topPlaylists,
  podcastDetails,
  moodDetails,
  topVekTunes,
  summaryDetails,
  curatedPlaylist,
};

// Raw values, compared exactly (case included); nothing for a value outside the table.
std::optional<ReplayDataType> replayDataType(bool raw);
bool rawValue(ReplayDataType value);
std::optional<ReplayPageType> replayPageType(std::string_view raw);
std::string rawValue(ReplayPageType value);
std::optional<ReplayAnimationType> replayAnimationType(std::string_view raw);
std::string rawValue(ReplayAnimationType value);
std::optional<ReplayPageId> replayPageId(std::string_view raw);
std::string rawValue(ReplayPageId value);

// ----------------------------------------------------------------------------- entities

class BaseEntity {
 public:
  virtual ~BaseEntity() = default;
  std::string title;
  std::string subtitle;
  std::optional<std::string> imageUrl;

  static Decoded<std::shared_ptr<const BaseEntity>> decode(const Value& json);
  Value encode() const;
};
// The four kinds of entity of the recap's lists; read exactly as BaseEntity is.
class Song : public BaseEntity {
 public:
  static Decoded<std::shared_ptr<const Song>> decode(const Value& json);
};
class Artist : public BaseEntity {
 public:
  static Decoded<std::shared_ptr<const Artist>> decode(const Value& json);
};
class Playlist : public BaseEntity {
 public:
  static Decoded<std::shared_ptr<const Playlist>> decode(const Value& json);
};
class Mood : public BaseEntity {
 public:
  static Decoded<std::shared_ptr<const Mood>> decode(const Value& json);
};

// ----------------------------------------------------------------------------- page details

struct HomePageDetails {
  std::string title;
  std::string header;
  bool firstTimeLaunch = false;
  static Decoded<std::shared_ptr<const HomePageDetails>> decode(const Value& json);
  Value encode() const;
};

struct BlobDetails {
  std::string title;
  std::optional<std::string> header;  // a header that is not a string reads as none
  static Decoded<std::shared_ptr<const BlobDetails>> decode(const Value& json);
  Value encode() const;
};

struct Option {
  std::string title;
  bool isCorrect = false;
  std::optional<std::string> imageUrl;
  static Decoded<std::shared_ptr<const Option>> decode(const Value& json);
  Value encode() const;
};

struct InteractiveDetails {
  std::string question;
  std::vector<std::shared_ptr<const Option>> options;
  std::optional<std::string> interactiveRight;
  std::optional<std::string> interactiveWrong;
  std::optional<std::string> interactiveAnswer;
  std::optional<std::string> footer;
  static Decoded<std::shared_ptr<const InteractiveDetails>> decode(const Value& json);
  Value encode() const;
};

struct StreamingDetails {
  std::string title;
  std::string totStrmHrs;
  std::string totStrmHrsSubtitle;
  std::string mostActMon;
  std::string mostActMonSubtitle;
  std::string firstClickPlayDate;
  std::string firstClickPlayDateSubtitle;
  static Decoded<std::shared_ptr<const StreamingDetails>> decode(const Value& json);
  Value encode() const;
};

struct TopSongs {
  std::string title;
  std::vector<std::shared_ptr<const Song>> songs;
  static Decoded<std::shared_ptr<const TopSongs>> decode(const Value& json);
  Value encode() const;
};

struct TopArtists {
  std::string title;
  std::vector<std::shared_ptr<const Artist>> artists;
  static Decoded<std::shared_ptr<const TopArtists>> decode(const Value& json);
  Value encode() const;
};

struct TopPlaylists {
  std::string title;
  std::vector<std::shared_ptr<const Playlist>> playlists;
  static Decoded<std::shared_ptr<const TopPlaylists>> decode(const Value& json);
  Value encode() const;
};

struct PodcastDetails {
  std::string title;
  std::string podcast;
  std::string streamTime;
  std::string imageUrl;
  static Decoded<std::shared_ptr<const PodcastDetails>> decode(const Value& json);
  Value encode() const;
};

struct MoodDetails {
  std::string title;
  std::vector<std::shared_ptr<const Mood>> moods;
  static Decoded<std::shared_ptr<const MoodDetails>> decode(const Value& json);
  Value encode() const;
};

struct TopVekTunes {
  std::string title;
  std::string vekTune;
  std::string vekTuneSubtitle;
  std::string imageUrl;
  static Decoded<std::shared_ptr<const TopVekTunes>> decode(const Value& json);
  Value encode() const;
};

struct SummaryDetails {
  std::string title;
  std::vector<std::shared_ptr<const BaseEntity>> summary;
  static Decoded<std::shared_ptr<const SummaryDetails>> decode(const Value& json);
  Value encode() const;
};

struct CuratedPlaylist {
  std::string header;
  std::string image;
  std::string subtitle;
  std::string subsubtitle;
  std::string curatedPlaylist;
  static Decoded<std::shared_ptr<const CuratedPlaylist>> decode(const Value& json);
  Value encode() const;
};

// ----------------------------------------------------------------------------- pages, sections, feed

// One page: its details record (the alternative is the page's kind) and its animation.
class PageData {
 public:
  // In the order of the kinds.
  using Details = std::variant<std::shared_ptr<const HomePageDetails>, std::shared_ptr<const BlobDetails>,
                               std::shared_ptr<const InteractiveDetails>, std::shared_ptr<const StreamingDetails>,
                               std::shared_ptr<const TopSongs>, std::shared_ptr<const TopArtists>,
                               std::shared_ptr<const TopPlaylists>, std::shared_ptr<const PodcastDetails>,
                               std::shared_ptr<const MoodDetails>, std::shared_ptr<const TopVekTunes>,
                               std::shared_ptr<const SummaryDetails>, std::shared_ptr<const CuratedPlaylist>>;
  enum class Kind {
    homePage,
    blob,
    interactive,
    streamingDetails,
    topSongs,
    topArtists,
    topPlaylists,
    podcastDetails,
    moodDetails,
    topVekTunes,
    summaryDetails,
    curatedPlaylist,
  };

  PageData(Details details, ReplayAnimationType animation) : details_(std::move(details)), animation_(animation) {}

  Kind kind() const { return static_cast<Kind>(details_.index()); }
  const Details& details() const { return details_; }
  // The details when the page is of that kind, else nothing.
  template <class T>
  std::shared_ptr<const T> as() const {
    const auto* held = std::get_if<std::shared_ptr<const T>>(&details_);
    return held ? *held : nullptr;
  }
  ReplayAnimationType animationType() const { return animation_; }

  // "type", then "animationType", then (for last pages) "pageId", then "data" by the type.
  static Decoded<PageData> decode(const Value& json);
  Value encode() const;

 private:
  Details details_;
  ReplayAnimationType animation_;
};

struct SectionData {
  ReplayPageId pageId = ReplayPageId::homePage;
  std::string bgAudiofileUrl;
  std::vector<PageData> pages;
  static Decoded<std::shared_ptr<const SectionData>> decode(const Value& json);
  Value encode() const;
};

struct ReplayData {
  ReplayDataType dataType = ReplayDataType::generic;      // "personalisedData"
  std::vector<std::shared_ptr<const SectionData>> sections;  // "data"
  static Decoded<std::shared_ptr<const ReplayData>> decode(const Value& json);
  Value encode() const;
};

struct ReplayDataFeed {
  std::string status;
  std::shared_ptr<const ReplayData> data;
  // The whole recap reply; the complete feed or the first field's error.
  static Decoded<std::shared_ptr<const ReplayDataFeed>> decode(const Value& json);
  Value encode() const;
};

}  // namespace melvo::recap
