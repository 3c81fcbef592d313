#include "content/media_util.h"

#include <array>
#include <exception>
#include <utility>

#include "content/record_utils.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"

namespace melvo {

namespace {

struct TypeRow {
  int code;
  const char* read;     // type text read ("" : none)
  const char* written;  // type text written
  const char* display;  // display word
};

constexpr std::array<TypeRow, 16> kTypeTable = {{
    {MediaTypes::Song, "song", "song", "Song"},
    {MediaTypes::Album, "album", "album", "Album"},
    {MediaTypes::Playlist, "playlist", "playlist", "Playlist"},
    {MediaTypes::Chart, "chart", "playlist", "Chart"},
    {MediaTypes::Mix, "mix", "mix", "Mix"},
    {MediaTypes::Artist, "artist", "artist", "Artist"},
    {MediaTypes::User, "user", "user", "User"},
    {MediaTypes::Episode, "episode", "episode", "Episode"},
    {MediaTypes::Show, "show", "show", "Podcast"},
    {MediaTypes::Channel, "channel", "channel", "Channel"},
    {MediaTypes::RadioStation, "radio_station", "radio_station", "Radio"},
    {MediaTypes::Video, "video", "video", "Video"},
    {MediaTypes::DeepLink, "deeplink", "deeplink", ""},
    {MediaTypes::Search, "", "", "Search"},
    {MediaTypes::NativeAd, "nativead", "nativead", ""},
    {MediaTypes::ViewMore, "view_more", "view_more", ""},
}};

constexpr const char* kMoreInfoKey = "more_info";
constexpr const char* kTypeKey = "type";
constexpr const char* kEntityTypeKey = "entity_type";
constexpr const char* kIdKey = "id";
constexpr const char* kEntityIdKey = "entity_id";
constexpr const char* kTitleKey = "title";
constexpr const char* kShowDetailsKey = "show_details";

// show_details chains are followed only this deep (a record nesting itself without end).
constexpr int kMaxShowDepth = 8;

const Value* nonEmptyText(const Value& record, std::string_view key) {
  const Value* v = Util::get(record, key);
  return Util::isNonEmptyString(v) ? v : nullptr;
}

std::string firstText(const Value& record, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const Value* v = nonEmptyText(record, key)) return v->get<std::string>();
  }
  return {};
}

const Value* moreInfoOf(const Value& record) {
  const Value* m = Util::get(record, kMoreInfoKey);
  return Util::isNonEmptyDictionary(m) ? m : nullptr;
}

int mediaTypeAt(const Value& record, int depth) {
  if (!Util::isNonEmptyDictionary(record)) return MediaTypes::None;
  int code = MediaUtil_n::getMediaTypeFromTypeStr(Util::get(record, kTypeKey));
  if (code != MediaTypes::None) {
    if (code == MediaTypes::Playlist && PlaylistUtil::getPlaylistType(record) == PlaylistUtil::kKindChart) {
      return MediaTypes::Chart;
    }
    return code;
  }
  code = MediaUtil_n::getMediaTypeFromTypeStr(Util::get(record, kEntityTypeKey));
  if (code != MediaTypes::None) return code;
  const Value* details = Util::get(record, kShowDetailsKey);
  if (Util::isNonEmptyDictionary(details) && depth < kMaxShowDepth) return mediaTypeAt(*details, depth + 1);
  return MediaTypes::None;
}

}  // namespace

namespace MediaUtil_n {

int getMediaTypeFromTypeStr(std::string_view typeText) {
  if (typeText.empty()) return MediaTypes::None;
  for (const auto& row : kTypeTable) {
    if (typeText == row.read) return row.code;
  }
  return MediaTypes::None;
}

int getMediaTypeFromTypeStr(const Value* typeText) {
  if (typeText == nullptr || !typeText->is_string()) return MediaTypes::None;
  return getMediaTypeFromTypeStr(std::string_view(typeText->get_ref<const std::string&>()));
}

std::string getMediaTypeString(int mediaType) {
  for (const auto& row : kTypeTable) {
    if (row.code == mediaType) return row.written;
  }
  return {};
}

std::string getMediaTypeDisplayString(int mediaType) {
  for (const auto& row : kTypeTable) {
    if (row.code == mediaType) return row.display;
  }
  return {};
}

int mediaType(const Value& record) {
  try {
    return mediaTypeAt(record, 0);
  } catch (const std::exception&) {
    return MediaTypes::None;
  }
}

std::string idFor(const Value& record) {
  try {
    if (!Util::isNonEmptyDictionary(record)) return {};
    switch (mediaType(record)) {
      case MediaTypes::Artist:
        return firstText(record, {"artistId", "artistid", kIdKey, kEntityIdKey});
      case MediaTypes::User:
        return firstText(record, {"userId", "userid", "uid", kIdKey, kEntityIdKey});
      case MediaTypes::Show: {
        if (const Value* id = nonEmptyText(record, kIdKey)) return id->get<std::string>();
        const Value* details = Util::get(record, kShowDetailsKey);
        if (Util::isNonEmptyDictionary(details)) {
          if (const Value* id = nonEmptyText(*details, kIdKey)) return id->get<std::string>();
        }
        return firstText(record, {kEntityIdKey});
      }
      default: {
        if (const Value* id = nonEmptyText(record, kIdKey)) return id->get<std::string>();
        const Value* id = Util::get(record, kIdKey);
        if (id != nullptr && id->is_number()) {
          const std::string text = foundation_detail::idText(id);
          if (!text.empty()) return text;
        }
        return firstText(record, {kEntityIdKey});
      }
    }
  } catch (const std::exception&) {
    return {};
  }
}

std::string titleFor(const Value& record) {
  try {
    if (!Util::isNonEmptyDictionary(record)) return {};
    const int type = mediaType(record);
    if (type >= MediaTypes::Playlist && type <= MediaTypes::Mix) return PlaylistUtil::getNameForPlaylist(record);
    if (type == MediaTypes::Show) return ShowUtil::getNameForShow(record);
    if (type == MediaTypes::User) {
      if (const Value* title = nonEmptyText(record, kTitleKey)) return title->get<std::string>();
      // The user's names, first then last.
      std::string first = MediaUtil::getUserFirstnameFromMediaObject(record);
      const std::string last = MediaUtil::getUserLastnameFromMediaObject(record);
      if (!first.empty() && !last.empty()) first += ' ';
      return first + last;
    }
    return Util::convertHTMLEntities(firstText(record, {kTitleKey, "name", "entity_name"}));
  } catch (const std::exception&) {
    return {};
  }
}

std::string headerTitleFor(const Value& section) {
  if (!Util::isNonEmptyDictionary(section)) return {};
  return Util::convertHTMLEntities(Util::get(section, kTitleKey));
}

bool hasVideo(const Value& record) { return mediaType(record) == MediaTypes::Video; }

bool isExplicit(const Value& record) {
  const Value* v = Util::get(record, "explicit_content");
  return Util::isNonEmptyString(v) && foundation_detail::flagFrom(v);
}

Value getMoreInfo(const Value& record) {
  if (mediaType(record) == MediaTypes::Show) return ShowUtil::getMoreInfo(record);
  const Value* m = moreInfoOf(record);
  return m != nullptr ? *m : Value::object();
}

int channelType(const Value& channel) {
  if (!Util::isNonEmptyDictionary(channel) || moreInfoOf(channel) == nullptr) return 0;
  const Value* subType = Util::get(channel, "sub_type");
  if (subType == nullptr || !subType->is_string()) return 0;
  const std::string& s = subType->get_ref<const std::string&>();
  if (s == "mood") return 1;
  if (s == "genre") return 2;
  if (s == "music_plus") return 3;
  if (s == "brand") return 1000;
  return 0;
}

bool isChannelFeatured(const Value& channel) {
  if (!Util::isNonEmptyDictionary(channel)) return false;
  const Value* m = moreInfoOf(channel);
  return m != nullptr && foundation_detail::flagFrom(Util::get(m, "is_featured"));
}

}  // namespace MediaUtil_n

namespace MediaUtil {

namespace {
std::string nameFromMoreInfoFirst(const Value& user, const char* key) {
  if (!Util::isNonEmptyDictionary(user)) return {};
  if (const Value* m = Util::get(user, kMoreInfoKey); m != nullptr && m->is_object()) {
    if (const Value* v = nonEmptyText(*m, key)) return v->get<std::string>();
  }
  return firstText(user, {key});
}
}  // namespace

std::string getUserFirstnameFromMediaObject(const Value& user) { return nameFromMoreInfoFirst(user, "firstname"); }

std::string getUserLastnameFromMediaObject(const Value& user) { return nameFromMoreInfoFirst(user, "lastname"); }

std::string getUsernameFromMediaObject(const Value& user) {
  if (!Util::isNonEmptyDictionary(user)) return {};
  if (const Value* v = nonEmptyText(user, "username")) return v->get<std::string>();
  if (const Value* m = Util::get(user, kMoreInfoKey); m != nullptr && m->is_object()) {
    if (const Value* v = nonEmptyText(*m, "username")) return v->get<std::string>();
  }
  return {};
}

}  // namespace MediaUtil

}  // namespace melvo
