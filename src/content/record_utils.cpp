/*
 * Turns channel, playlist and show records into ids, kinds, names and detail dictionaries. Each
 * reader tries its sources in a fixed order and ends in a default of the same type, so callers get
 * an empty text, an empty dictionary or the plain playlist kind instead of an error. Dictionaries
 * are returned as copies, so changing one leaves the record as it was.
 */
#include "content/record_utils.h"

#include <exception>

#include "foundation/html_entities.h"
#include "foundation/value_guards.h"

namespace melvo {

namespace ChannelUtil {

std::string getIdForChannel(const Value& channel) {
  const Value* id = Util::get(channel, "id");
  if (id == nullptr || !(id->is_string() || id->is_number())) return {};
  try {
    return foundation_detail::idText(id);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace ChannelUtil

namespace PlaylistUtil {

int getPlaylistType(const Value& playlistOrType) {
  std::string kind = "playlist";
  if (playlistOrType.is_object()) {
    const Value* type = Util::get(playlistOrType, "type");
    if (type != nullptr && type->is_string()) {
      kind = type->get<std::string>();
      // The override is looked up only once the record has a type text: type "playlist" with
      // playlist_type "chart" gives 2, but playlist_type "chart" alone gives 0.
      const Value* moreInfo = Util::get(playlistOrType, "more_info");
      const Value* override = Util::get(moreInfo, "playlist_type");
      // An empty override text still replaces the type, so "mix" overridden by "" ends as
      // kKindPlaylist.
      if (override != nullptr && override->is_string()) kind = override->get<std::string>();
    }
  } else if (playlistOrType.is_string()) {
    kind = playlistOrType.get<std::string>();
  }
  if (kind == "mix") return kKindMix;
  if (kind == "chart") return kKindChart;
  if (kind == "mixed") return kKindMixed;
  return kKindPlaylist;
}

std::string getNameForPlaylist(const Value& playlist) {
  for (const char* key : {"title", "listname", "displayname"}) {
    const Value* v = Util::get(playlist, key);
    if (Util::isNonEmptyString(v)) return Util::convertHTMLEntities(v);
  }
  return {};
}

}  // namespace PlaylistUtil

namespace ShowUtil {

Value getDetailsForShow(const Value& showOrEpisode) {
  const Value* details = Util::get(showOrEpisode, "show_details");
  return Util::isNonEmptyDictionary(details) ? *details : Value::object();
}

Value getMoreInfo(const Value& show) {
  const Value* details = Util::get(show, "show_details");
  // The choice depends on show_details being an object, not on what it holds: an empty one still
  // hides the record's own more_info, and the result is {}.
  const Value* moreInfo = (details != nullptr && details->is_object()) ? Util::get(details, "more_info")
                                                                       : Util::get(show, "more_info");
  return moreInfo != nullptr && moreInfo->is_object() ? *moreInfo : Value::object();
}

std::string getNameForShow(const Value& show) {
  if (const Value* title = Util::get(show, "title"); Util::isNonEmptyString(title)) return title->get<std::string>();
  const Value* title = Util::get(Util::get(show, "show_details"), "title");
  return Util::checkAndReturnString(title);
}

}  // namespace ShowUtil

}  // namespace melvo
