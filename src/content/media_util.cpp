#include "content/media_util.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "content/record_reading.h"
#include "content/show_util.h"

namespace melvo {

namespace {

// One content code with its words. `read` and `written` are separate because the two directions
// differ for a chart, which is read from "chart" but written as "playlist". The views point at
// string literals, so they stay valid for the whole run.
struct TypeRow {
  int code;
  std::string_view read;     // type text read ("": none)
  std::string_view written;  // type text written
  std::string_view display;  // display word
  int fetchType;             // FetchContentType
  std::string_view track;    // track word
};

// Looked up by code, so row order carries no meaning, but each code may stand here once: `rowFor`
// stops at the first match. A chart written out as "playlist" comes back as Playlist (20), not
// Chart (21), when only the type text is read again.
constexpr std::array<TypeRow, 17> kTypeTable = {{
    {MediaTypes::None, "", "", "", FetchContentTypes::None, "Track"},
    {MediaTypes::Song, "song", "song", "Song", FetchContentTypes::Song, "Song"},
    {MediaTypes::Album, "album", "album", "Album", FetchContentTypes::Album, "Song"},
    {MediaTypes::Playlist, "playlist", "playlist", "Playlist", FetchContentTypes::Playlist, "Song"},
    {MediaTypes::Chart, "chart", "playlist", "Chart", FetchContentTypes::Chart, "Song"},
    {MediaTypes::Mix, "mix", "mix", "Mix", FetchContentTypes::Mix, "Song"},
    {MediaTypes::Artist, "artist", "artist", "Artist", FetchContentTypes::Artist, "Song"},
    {MediaTypes::User, "user", "user", "User", FetchContentTypes::None, "Song"},
    {MediaTypes::Episode, "episode", "episode", "Episode", FetchContentTypes::Episode, "Episode"},
    {MediaTypes::Show, "show", "show", "Podcast", FetchContentTypes::Show, "Episode"},
    {MediaTypes::Channel, "channel", "channel", "Channel", FetchContentTypes::Channel, "Song"},
    {MediaTypes::RadioStation, "radio_station", "radio_station", "Radio", FetchContentTypes::None, "Song"},
    {MediaTypes::Video, "video", "video", "Video", FetchContentTypes::Video, "Song"},
    {MediaTypes::DeepLink, "deeplink", "deeplink", "", FetchContentTypes::None, "Song"},
    {MediaTypes::Search, "", "", "Search", FetchContentTypes::None, "Song"},
    {MediaTypes::NativeAd, "nativead", "nativead", "", FetchContentTypes::None, "Song"},
    {MediaTypes::ViewMore, "view_more", "view_more", "", FetchContentTypes::None, "Song"},
}};

// A linear scan over 17 rows. Null means the code is unknown, and each caller below picks its own
// neutral answer for that. The pointer refers to the constant table and never goes stale.
const TypeRow* rowFor(int code) {
  for (const auto& row : kTypeTable) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// FetchContentType 0..9 -> MediaType.
constexpr std::array<int, 10> kFetchToMedia = {
    MediaTypes::Album,   MediaTypes::Playlist, MediaTypes::Chart, MediaTypes::Show,    MediaTypes::Channel,
    MediaTypes::Artist,  MediaTypes::Song,     MediaTypes::Mix,   MediaTypes::Episode, MediaTypes::Video,
};

// show_details chains are followed only this deep (a record nesting itself without end).
constexpr int kMaxShowDepth = 8;

constexpr const char* kExplicitKey = "explicit_content";
constexpr const char* kContentCategoryKey = "content_category";

bool contains(std::initializer_list<int> set, int code) {
  return std::find(set.begin(), set.end(), code) != set.end();
}

// The MediaType of a type text as the service writes it (exact, case-sensitive): the length
// leaves at most three candidates, so a record is classified with one or two compares.
constexpr int typeOfText(std::string_view text) noexcept {
  switch (text.size()) {
    case 3:
      return text == "mix" ? MediaTypes::Mix : MediaTypes::None;
    case 4:
      if (text == "song") return MediaTypes::Song;
      if (text == "user") return MediaTypes::User;
      return text == "show" ? MediaTypes::Show : MediaTypes::None;
    case 5:
      if (text == "album") return MediaTypes::Album;
      if (text == "video") return MediaTypes::Video;
      return text == "chart" ? MediaTypes::Chart : MediaTypes::None;
    case 6:
      return text == "artist" ? MediaTypes::Artist : MediaTypes::None;
    case 7:
      if (text == "episode") return MediaTypes::Episode;
      return text == "channel" ? MediaTypes::Channel : MediaTypes::None;
    case 8:
      if (text == "playlist") return MediaTypes::Playlist;
      if (text == "deeplink") return MediaTypes::DeepLink;
      return text == "nativead" ? MediaTypes::NativeAd : MediaTypes::None;
    case 9:
      return text == "view_more" ? MediaTypes::ViewMore : MediaTypes::None;
    case 13:
      return text == "radio_station" ? MediaTypes::RadioStation : MediaTypes::None;
    default:
      return MediaTypes::None;
  }
}

// The switch reads exactly the type texts of the table.
constexpr bool typeTextsAgreeWithTable() {
  for (const auto& row : kTypeTable) {
    if (!row.read.empty() && typeOfText(row.read) != row.code) return false;
  }
  return true;
}
// Breaks the build when a row gains or changes a `read` text that the switch does not map to the
// same code, so table and switch have to be edited together.
static_assert(typeTextsAgreeWithTable());

int typeOfMember(const Value* text) noexcept {
  if (text == nullptr || !text->is_string()) return MediaTypes::None;
  return typeOfText(text->get_ref<const std::string&>());
}

// A playlist whose more_info names the chart kind (PlaylistUtil::getPlaylistType of a record
// typed "playlist").
bool isChartKind(const Value& playlist) {
  const Value* kind = Read::text(Read::moreInfo(playlist), "playlist_type");
  return kind != nullptr && kind->get_ref<const std::string&>() == "chart";
}

// The memory a record's members were allocated in, from its member table on (a parsed or
// copied record allocates its table, then its members one after the other): classifying is
// usually the first read of a record in a list, and asking for these lines together lets them
// arrive in parallel instead of one tree step after the other.
constexpr std::size_t kRecordPrefetchBytes = 2048;
constexpr std::size_t kCacheLine = 64;

// Both callers first make sure the record is an object, as taking the reference to its member
// table requires. The walk asks for 2048 / 64 = 32 cache lines, counted from that table's address.
void prefetchMembers(const Value& record) {
  // Addresses only: a prefetch reads nothing and never faults, whatever lies there.
  const auto start = reinterpret_cast<std::uintptr_t>(&record.get_ref<const Value::object_t&>());
  for (std::uintptr_t offset = 0; offset < kRecordPrefetchBytes; offset += kCacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(start + offset));
  }
}

// Tries three sources in order and stops at the first that yields a known code: `type`,
// `entity_type`, then the same search inside `show_details`. An unknown `type` text does not end
// the search: with `type` "clip" and `entity_type` "song" the answer is Song (10).
int mediaTypeAt(const Value& record, int depth) {
  if (!Read::isDict(record)) return MediaTypes::None;
  if (depth == 0) prefetchMembers(record);
  int code = typeOfMember(Read::member(record, "type"));
  // The chart test applies to `type` alone. A record that gets its code from `entity_type`
  // "playlist" stays Playlist, even if its details name the chart kind.
  if (code != MediaTypes::None) return code == MediaTypes::Playlist && isChartKind(record) ? MediaTypes::Chart : code;
  code = typeOfMember(Read::member(record, "entity_type"));
  if (code != MediaTypes::None) return code;
  const Value* details = Read::dict(record, "show_details");
  // Depth 8 is still examined but not followed further, so a chain costs at most nine records
  // before the answer is None.
  if (details != nullptr && depth < kMaxShowDepth) return mediaTypeAt(*details, depth + 1);
  return MediaTypes::None;
}

}  // namespace

namespace content_detail {

// Takes the code from a caller that already has it, sparing another walk through `mediaTypeAt`. A
// show goes through `ShowUtil` because its details can sit in `show_details`; every other code
// reads the record's own `more_info`.
const Value* mediaMoreInfo(const Value& record, int mediaType) {
  if (mediaType == MediaTypes::Show) return ShowUtil::moreInfoOf(record);
  return Read::moreInfo(record);
}

const Value* mediaMoreInfo(const Value& record) { return mediaMoreInfo(record, MediaUtil_n::mediaType(record)); }

void prefetchRecord(const Value& record) noexcept {
  if (record.is_object()) prefetchMembers(record);
}

}  // namespace content_detail

namespace MediaUtil_n {

int getMediaTypeFromTypeStr(std::string_view typeText) { return typeOfText(typeText); }

int getMediaTypeFromTypeStr(const Value* typeText) { return typeOfMember(typeText); }

std::string getMediaTypeString(int mediaType) {
  const TypeRow* row = rowFor(mediaType);
  return row != nullptr ? std::string(row->written) : std::string();
}

std::string getMediaTypeDisplayString(int mediaType) {
  const TypeRow* row = rowFor(mediaType);
  return row != nullptr ? std::string(row->display) : std::string();
}

std::string getTrackType(int mediaType) {
  const TypeRow* row = rowFor(mediaType);
  // Code 0 has its own row and gives "Track"; the "Song" here answers for codes the table does not
  // hold.
  return row != nullptr ? std::string(row->track) : std::string("Song");
}

int getContentTypeFromMediaType(int mediaType) {
  const TypeRow* row = rowFor(mediaType);
  return row != nullptr ? row->fetchType : FetchContentTypes::None;
}

int getMediaTypeFromContentType(int fetchContentType) {
  // `FetchContentTypes::None` is 10, equal to the table size, so it fails this range test like a
  // negative code and gives `MediaTypes::None`.
  if (fetchContentType < 0 || fetchContentType >= static_cast<int>(kFetchToMedia.size())) return MediaTypes::None;
  return kFetchToMedia[static_cast<std::size_t>(fetchContentType)];
}

int mediaType(const Value& record) { return mediaTypeAt(record, 0); }

// The first matching rule wins, since the result is a single badge code: an explicit song with
// Dolby content gets Dolby (6), not Explicit (1). A video without Dolby hands over to
// `contentCategory`, which does its own explicit check, so the last test is for the remaining
// types.
int tagType(const Value& record) {
  if (!Read::isDict(record)) return InlineTagTypes::None;
  const int type = mediaType(record);
  if (type == MediaTypes::NativeAd) return InlineTagTypes::NativeAd;
  if (hasDolbyContent(record)) return InlineTagTypes::Dolby;
  if (type == MediaTypes::Video) return contentCategory(record);
  if (isExplicit(record)) return InlineTagTypes::Explicit;
  return InlineTagTypes::None;
}

int contentCategory(const Value& record) {
  const Value* info = content_detail::mediaMoreInfo(record);
  if (info == nullptr) return InlineTagTypes::None;
  const Value* rating = Read::member(info, kContentCategoryKey);
  if (rating != nullptr && rating->is_string()) {
    const std::string& r = rating->get_ref<const std::string&>();
    if (r == "U") return InlineTagTypes::RatingU;
    if (r == "U/A 7+") return InlineTagTypes::RatingUA7;
    if (r == "U/A 13+") return InlineTagTypes::RatingUA13;
    if (r == "U/A 16+") return InlineTagTypes::RatingUA16;
    if (r == "A") return InlineTagTypes::RatingA;
  }
  // Reached when the rating is absent, not text or none of the five above, for instance "U/A 18+".
  return isExplicit(record) ? InlineTagTypes::Explicit : InlineTagTypes::None;
}

bool hasDolbyContent(const Value& record) {
  if (!Read::isDict(record)) return false;
  // A show's flag sits in the more_info of its show_details, like its other details.
  return Read::flagOfTextOrNumber(Read::member(content_detail::mediaMoreInfo(record), "is_dolby_content"));
}

bool isLive(const Value& record) { return Read::isDict(record) && Read::flag(Read::member(record, "isLive")); }

bool isExplicit(const Value& record) {
  return Read::isDict(record) && Read::flagOfText(Read::member(record, kExplicitKey));
}

bool isPersonType(int type) { return type == MediaTypes::Artist || type == MediaTypes::User; }

bool isPerson(const Value& record) { return Read::isDict(record) && isPersonType(mediaType(record)); }

bool isFollowable(int type) {
  return contains({MediaTypes::Artist, MediaTypes::Channel, MediaTypes::Episode, MediaTypes::Playlist,
                   MediaTypes::Chart, MediaTypes::Show, MediaTypes::User},
                  type);
}

bool isFollowed(const Value&) { return false; }

bool usesWideArt(const Value& record) {
  if (!Read::isDict(record)) return false;
  return contains({MediaTypes::Channel, MediaTypes::Chart, MediaTypes::Show, MediaTypes::Video}, mediaType(record));
}

// Narrows `usesWideArt`: of its four types, shows and videos are wide but keep their art
// uncropped, which leaves channels and charts.
bool cropSquareArtForWidescreen(const Value& record) {
  if (!usesWideArt(record)) return false;
  const int type = mediaType(record);
  return type == MediaTypes::Channel || type == MediaTypes::Chart;
}

bool showsPlayCount(const Value& record) {
  if (!Read::isDict(record)) return false;
  return contains({MediaTypes::Album, MediaTypes::Episode, MediaTypes::Song, MediaTypes::Video}, mediaType(record));
}

const std::vector<int>& fanCountTypes() {
  static const std::vector<int> kTypes = {MediaTypes::Artist,       MediaTypes::Channel, MediaTypes::Chart,
                                          MediaTypes::RadioStation, MediaTypes::User,    MediaTypes::Show,
                                          MediaTypes::Playlist};
  return kTypes;
}

bool showsFanCount(int type) {
  const auto& types = fanCountTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

std::uint64_t fanThresholdFor(int type) {
  switch (type) {
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Show:
    case MediaTypes::Channel:
    case MediaTypes::RadioStation:
      return 1000;
    case MediaTypes::Artist:
      return 100;
    case MediaTypes::User:
      return 0;
    default:
      // Types without a threshold of their own get 999999999, a count so high that in practice
      // nothing is shown for them. Users sit at the other end: 0 lets each unsigned count pass.
      return 999999999;
  }
}

bool showsCopyright(int type) {
  return contains({MediaTypes::Album, MediaTypes::Episode, MediaTypes::Show, MediaTypes::Song, MediaTypes::Video},
                  type);
}

bool isTextCell(int sectionType) { return sectionType == 2000 || sectionType == 2100 || sectionType == 2200; }

Value getMoreInfo(const Value& record) {
  const Value* info = content_detail::mediaMoreInfo(record);
  return info != nullptr ? *info : Value::object();
}

// Returns a reference into the record when there is a list, so the record must outlive its use;
// otherwise the shared empty array. `getTrackListFrom` copies the result for callers that need
// their own.
const Value& trackListOf(const Value& record) {
  static const Value kNoTracks = Value::array();
  const Value* list = Read::list(record, "list");
  return list != nullptr ? *list : kNoTracks;
}

Value getTrackListFrom(const Value& record) { return trackListOf(record); }

}  // namespace MediaUtil_n

}  // namespace melvo
