/*
 * Reads channel and station records afresh on every call and keeps no state between calls. Some
 * readers look in more_info, some at the top level, and some try one place and fall back to the
 * other; which place wins differs by field. For texts, dictionaries and lists, a missing field
 * gives an empty value or a fixed default, while a missing channel title gives null. Dictionaries
 * and lists are handed back as copies.
 */
#include "content/channel_radio_util.h"

#include "content/record_reading.h"
#include "foundation/text_helpers.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

constexpr const char* kBrand = "brand";
constexpr const char* kNoBadge = "NONE";
constexpr const char* kDefaultCallToAction = "Know More";

// The caller supplies the code for a missing, non-string or unlisted sub_type, which lets the page
// code and the list code share these comparisons. They are exact: "Mood" with a capital gives the
// unknown code.
int kindOf(const Value* subType, int unknown) {
  if (subType == nullptr || !subType->is_string()) return unknown;
  const std::string& s = subType->get_ref<const std::string&>();
  if (s == "mood") return ChannelKind::Mood;
  if (s == "genre") return ChannelKind::Genre;
  if (s == "music_plus") return ChannelKind::MusicPlus;
  if (s == kBrand) return ChannelKind::Brand;
  return unknown;
}

// A key that holds something other than an array is treated like a missing one, so callers can
// loop over the result without checking its kind.
Value listOf(const Value& reply, std::string_view key) {
  const Value* v = Read::member(reply, key);
  return v != nullptr && v->is_array() ? *v : Value::array();
}

// Callers pass the result of a lookup straight in, so a null pointer has to end up as {} just like
// a value of another kind.
Value dictOrEmpty(const Value* v) { return Read::isDict(v) ? *v : Value::object(); }

}  // namespace

namespace ChannelUtil {

Value getNameForChannel(const Value& channel) {
  const Value* title = Read::member(channel, "title");
  return title != nullptr ? *title : Value();
}

Value getMoreInfo(const Value& channel) { return dictOrEmpty(Read::moreInfo(channel)); }

std::string getIdForChannel(const Value& channel) {
  const Value* id = Read::member(channel, "id");
  // The text "42" and the number 42 give the same id; a value that is neither text nor number
  // gives an empty one.
  if (Read::isText(id)) return id->get<std::string>();
  if (id != nullptr && id->is_number()) return Read::idText(id);
  return {};
}

std::string getImageForChannel(const Value& channel) { return Read::textOf(channel, "image"); }

std::string getLanguageForChannel(const Value& channel) {
  std::string language = Read::textOf(channel, "language");
  return language.empty() ? Read::textOf(Read::moreInfo(channel), "language") : language;
}

std::string getPermaUrlForChannel(const Value& channel) {
  const Value* url = Read::member(channel, "perma_url");
  return url != nullptr && url->is_string() ? url->get<std::string>() : std::string();
}

Value getRadioTagsForChannel(const Value& channel) {
  // The place is chosen by whether more_info exists, not by whether it has tags: when it exists
  // without tags the answer is {}, even if the record has tags at its top level.
  if (const Value* info = Read::moreInfo(channel)) return dictOrEmpty(Read::member(info, "tags"));
  return dictOrEmpty(Read::member(channel, "tags"));
}

std::string getChannelTypeStringForChannel(const Value& channel) {
  return Read::textOf(Read::moreInfo(channel), "sub_type");
}

int getChannelTypeForChannel(const Value& channel) {
  // A result of 3 covers both a real "music_plus" and anything unrecognised;
  // getChannelTypeStringForChannel tells the two apart.
  return kindOf(Read::member(Read::moreInfo(channel), "sub_type"), ChannelKind::MusicPlus);
}

bool isBrandChannel(const Value& channel) { return getChannelTypeStringForChannel(channel) == kBrand; }

bool isUserFollowingTheChannel(const Value& channel) {
  return Read::flagOfTextOrNumber(Read::member(Read::moreInfo(channel), "is_followed"));
}

std::int64_t getFollowerCountForChannel(const Value& channel) {
  return Read::countOfTextOrNumber(Read::member(Read::moreInfo(channel), "follower_count"));
}

bool isChannelAvailable(const Value& channel) {
  return Read::flagOfText(Read::member(Read::moreInfo(channel), "available"));
}

bool isChannelFeatured(const Value& channel) {
  return Read::flagOfText(Read::member(Read::moreInfo(channel), "is_featured"));
}

std::string getChannelBadge(const Value& channel) {
  const Value* badge = Read::text(Read::moreInfo(channel), "badge");
  if (badge == nullptr) return {};
  const std::string trimmed = Util::trimWhitespace(badge);
  if (trimmed.empty()) return {};
  std::string upper = platform::uppercase(trimmed);
  // Comparing after the trim and the upper-casing catches every spelling of the marker: " none "
  // becomes "NONE" and gives no badge, while " new " gives "NEW".
  return upper == kNoBadge ? std::string() : upper;
}

std::string getChannelOptionalText(const Value& channel) {
  return Read::textOf(Read::moreInfo(channel), "optional_text");
}

std::string getChannelCallToActionText(const Value& channel) {
  const Value* action = Read::dict(Read::moreInfo(channel), "call_to_action");
  std::string label = Read::textOf(action, "label");
  // One test covers a missing more_info, a missing call_to_action and an empty label, since each
  // leaves the label empty. The url reader has no such default, so a label can come without an
  // address.
  return label.empty() ? std::string(kDefaultCallToAction) : label;
}

std::string getChannelCallToActionUrl(const Value& channel) {
  return Read::textOf(Read::dict(Read::moreInfo(channel), "call_to_action"), "url");
}

bool getChannelRadioSupport(const Value& channel) {
  return Read::flagOfText(Read::member(Read::moreInfo(channel), "can_start_radio"));
}

Value getEditorsNote(const Value& channel) {
  const Value* note = Read::dict(Read::moreInfo(channel), "editors_note");
  // A note with only one of its two texts counts as no note; a complete one is returned whole,
  // with any other keys it carries.
  if (note == nullptr || Read::text(note, "title") == nullptr || Read::text(note, "message") == nullptr) {
    return Value::object();
  }
  return *note;
}

// The reply key differs from the method's name here: this list is filed under "whats_hot".
Value getWhatsNewForChannel(const Value& reply) { return listOf(reply, "whats_hot"); }
Value getQuickStationsForChannel(const Value& reply) { return listOf(reply, "quick_stations"); }
Value getTopPlaylistsForChannel(const Value& reply) { return listOf(reply, "top_playlists"); }
Value getTopSongsForChannel(const Value& reply) { return listOf(reply, "top_songs"); }
Value getNewAndNotableForChannel(const Value& reply) { return listOf(reply, "new_notable"); }
Value getExclusiveContentForChannel(const Value& reply) { return listOf(reply, "exclusive"); }
Value getTopShowsForChannel(const Value& reply) { return listOf(reply, "top_shows"); }

}  // namespace ChannelUtil

namespace RadioUtil {

Value getMoreInfo(const Value& station) { return dictOrEmpty(Read::moreInfo(station)); }

std::string getIdForRadioStation(const Value& station) {
  return Read::firstText(station, {"id", "stationid", "artistId"});
}

std::string getNameForRadioStation(const Value& station) {
  return Read::firstText(station, {"title", "name", "stationName", "artistName"});
}

std::string getImageForRadioStation(const Value& station) { return Read::textOf(station, "image"); }

std::string getColorForRadioStation(const Value& station) {
  std::string color = Read::textOf(station, "color");
  // The top level wins, and more_info is asked only when the top level gives an empty text.
  return color.empty() ? Read::textOf(Read::moreInfo(station), "color") : color;
}

std::string getFeaturedStationTypeForRadioStation(const Value& station) {
  std::string type = Read::textOf(station, "featured_station_type");
  return type.empty() ? Read::textOf(Read::moreInfo(station), "featured_station_type") : type;
}

std::string getStationTypeForRadioStation(const Value& station) {
  std::string type = Read::textOf(station, "station_type");
  // The fallback changes the key as well as the place. A featured_station_type at the top level is
  // not looked at here.
  return type.empty() ? Read::textOf(Read::moreInfo(station), "featured_station_type") : type;
}

std::string getLanguageForRadioStation(const Value& station) {
  std::string language = Read::textOf(station, "language");
  return language.empty() ? Read::textOf(Read::moreInfo(station), "language") : language;
}

std::string getQueryForRadioStation(const Value& station) {
  // The order is the reverse of the language and color readers: a query "a" in more_info hides a
  // "b" at the top level.
  std::string query = Read::textOf(Read::moreInfo(station), "query");
  return query.empty() ? Read::textOf(station, "query") : query;
}

std::string getDescriptionForRadioStation(const Value& station) {
  return Read::textOf(Read::moreInfo(station), "description");
}

std::string getDisplayTextForRadioStation(const Value& station) {
  return Read::textOf(Read::moreInfo(station), "station_display_text");
}

// Looks at the top level only, unlike the channel reader, which goes by more_info when there is
// one.
Value getRadioTagsForRadioStation(const Value& station) { return dictOrEmpty(Read::member(station, "tags")); }

std::string getSourceViewForRadioStation(const Value& station) { return Read::textOf(station, "source_view"); }

bool isAutoPlayRadio(const Value& station) {
  return Read::flagOfTextOrNumber(Read::member(station, "isAutoPlayRadio"));
}

bool isMixedQueueRadio(const Value& station) {
  return Read::flagOfTextOrNumber(Read::member(station, "isMixedQueueRadio"));
}

}  // namespace RadioUtil

namespace MediaUtil_n {

int channelType(const Value& channel) {
  // more_info only has to be there; the code itself comes from the top level. A record with just a
  // sub_type of "mood" gives 0, and the same record with a more_info dictionary gives 1.
  if (!Read::isDict(channel) || Read::moreInfo(channel) == nullptr) return ChannelKind::None;
  return kindOf(Read::member(channel, "sub_type"), ChannelKind::None);
}

bool isChannelFeatured(const Value& channel) {
  return Read::flagOfTextOrNumber(Read::member(Read::moreInfo(channel), "is_featured"));
}

}  // namespace MediaUtil_n

}  // namespace melvo
