/*
 * Turns an item's JSON into a ModuleCell and answers questions about its state. The constructor
 * reads the plain fields and hands more_info to MoreInfo::from, which builds the nested rights,
 * artist and short-video records; these builders yield nothing for a value that is not a
 * dictionary. availability() and cachable() depend on the parsed rights, whereas isPlaying() and
 * playingState() use the id to ask the player and bookmark singletons at each call.
 */
#include "modules/module_cell.h"

#include <cctype>
#include <utility>

#include "content/typed_json.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "foundation_ui/color_extensions.h"
#include "playback/bookmark_manager.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {

namespace {

namespace J = TypedJson;

// The characters a URL reference may carry besides "%" escapes (RFC 3986 unreserved, reserved).
bool isUrlCharacter(unsigned char c) {
  // std::isalnum needs an unsigned char value, since most negative arguments are undefined. In the
  // C locale bytes above 127 are refused, so non-ASCII text must come percent-escaped.
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case ':': case '/': case '?': case '#': case '[': case ']':
    case '@': case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case ';': case '=':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> optionalString(const Value& record, std::string_view key) { return J::string(record, key); }

// The record's text under the key HTML-decoded, read in place; "" when it is not a text.
std::string decodedText(const Value& record, std::string_view key) {
  const Value* text = J::member(record, key);
  // get_ref throws on a value of another kind, so the string check must come first.
  if (text == nullptr || !text->is_string()) return std::string();
  return StringExtension::htmlDecoded(text->get_ref<const std::string&>());
}

// A string read by the platform's flag rule (numbers and other kinds are false).
bool flagOfString(const Value* v) { return v != nullptr && v->is_string() && foundation_detail::flagFrom(v); }

std::vector<ArtistInfo> artistList(const Value& map, std::string_view key) {
  std::vector<ArtistInfo> out;
  if (const Value* list = J::objectArray(map, key)) {
    // The dereference relies on objectArray giving lists of dictionaries only, because from
    // returns nothing for other kinds.
    for (const Value& entry : *list) out.push_back(*ArtistInfo::from(&entry));
  }
  return out;
}

// Splits the text at each bar and keeps one colour per part, white where a part cannot be read, so
// positions are preserved. In "112233|445566" the bar is at 6 and the second part starts at 7.
// Text without a bar is one part, so the result is never empty.
std::vector<platform::Color> gradientColors(const Value& moreInfo) {
  const std::string text = J::stringOr(moreInfo, "color");
  std::vector<platform::Color> colors;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    const std::string_view part =
        std::string_view(text).substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    colors.push_back(ColorExtension::rgbHex(part).value_or(platform::Color::whiteColor()));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return colors;
}

}  // namespace

// Checks characters and escapes only, not the structure of the URL. "a%2" fails because the escape
// at index 1 would need a digit at index 3, while "a%20" passes and is returned unchanged.
std::optional<std::string> ModuleUrls::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      if (!std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      i += 2;
      continue;
    }
    if (!isUrlCharacter(c)) return std::nullopt;
  }
  return std::string(text);
}

std::optional<Rights> Rights::from(const Value* dictionary) {
  if (J::object(dictionary) == nullptr) return std::nullopt;
  Rights rights;
  // A missing code becomes 0, the value availability() takes as available.
  rights.code = J::integer(*dictionary, "code").value_or(0);
  rights.reason = J::stringOr(*dictionary, "reason");
  rights.cacheable = flagOfString(J::member(*dictionary, "cacheable"));
  return rights;
}

std::optional<ArtistInfo> ArtistInfo::from(const Value* dictionary) {
  if (J::object(dictionary) == nullptr) return std::nullopt;
  const Value& d = *dictionary;
  return ArtistInfo{J::stringOr(d, "id"),   J::stringOr(d, "name"), J::stringOr(d, "role"),
                    J::stringOr(d, "image"), J::stringOr(d, "type"), J::stringOr(d, "perma_url")};
}

std::optional<ArtistMap> ArtistMap::from(const Value* dictionary) {
  if (J::object(dictionary) == nullptr) return std::nullopt;
  return ArtistMap{artistList(*dictionary, "primary_artists"), artistList(*dictionary, "featured_artists"),
                   artistList(*dictionary, "artists")};
}

std::optional<ShortVideosInfo> ShortVideosInfo::from(const Value* dictionary) {
  if (J::object(dictionary) == nullptr) return std::nullopt;
  const Value& d = *dictionary;
  ShortVideosInfo info;
  info.name = StringExtension::htmlDecoded(J::stringOr(d, "user_name"));
  info.userImage = J::stringOr(d, "user_image");
  // Empty or malformed text leaves the link unset, while the other addresses here are kept as
  // unchecked strings.
  info.profileLink = ModuleUrls::parse(J::stringOr(d, "user_url"));
  info.image = J::stringOr(d, "image");
  info.language = J::stringOr(d, "language");
  info.partnerId = J::stringOr(d, "partner_id");
  info.videoId = J::stringOr(d, "video_id");
  info.mediaUrl = J::stringOr(d, "Media_url");
  info.originalJSON = d;
  return info;
}

std::optional<MoreInfo> MoreInfo::from(const Value* dictionary) {
  if (J::object(dictionary) == nullptr) return std::nullopt;
  const Value& d = *dictionary;
  MoreInfo info;
  info.backgroundColor = optionalString(d, "bg_color");
  info.squareImageLink = J::string(J::firstPresent(d, {"square_image", "square_image_url"}));
  info.description = J::stringOr(d, "description");
  info.showId = J::stringOr(d, "show_id");
  info.rights = Rights::from(J::member(d, "rights"));
  // Only the first video is used. The empty check is needed because front() on an empty array is
  // undefined.
  if (const Value* videos = J::objectArray(d, "third_party_videos"); videos != nullptr && !videos->empty()) {
    info.shortVideos = ShortVideosInfo::from(&videos->front());
  }
  info.artistMap = ArtistMap::from(J::member(d, "artistMap"));
  info.thumbnailUrl = optionalString(d, "thumbnail_url");
  info.gradientColorsArray = gradientColors(d);
  info.previewUrl = optionalString(d, "preview_url");
  info.videoAvailable = J::boolean(d, "video_available");
  info.subTypes = J::stringArray(d, "sub_types");
  info.songMappings = J::stringArray(d, "song_mappings");
  info.videoMappings = J::stringArray(d, "video_mappings");
  info.contentCategory = optionalString(d, "content_category");
  return info;
}

// The item is kept only when it is a dictionary; otherwise originalJSON stays at its default.
ModuleCell::ModuleCell(const Value& item, CellType cellType) : ModuleCell(item, cellType, FieldsOnly{}) {
  if (item.is_object()) originalJSON = item;
}

// The delegated constructor finishes reading the fields before the body moves the item away;
// moving first would leave nothing to parse.
ModuleCell::ModuleCell(Value&& item, CellType cellType) : ModuleCell(item, cellType, FieldsOnly{}) {
  if (item.is_object()) originalJSON = std::move(item);
}

// A type that fromRawValue does not recognise becomes ContentType::other. Only title and subtitle
// are HTML-decoded here.
ModuleCell::ModuleCell(const Value& item, CellType cellType, FieldsOnly)
    : id(J::stringOr(item, "id")),
      title(decodedText(item, "title")),
      subTitle(decodedText(item, "subtitle")),
      imageLink(J::string(J::firstPresent(item, {"image", "image_url", "image_file_url"}))),
      squareImageLink(J::string(item, "square_image_url")),
      type(ContentTypes::fromRawValue(J::stringOr(item, "type")).value_or(ContentType::other)),
      moreInfo(MoreInfo::from(J::member(item, "more_info"))),
      cellType(cellType),
      hideMeta(J::boolean(item, "hideMeta").value_or(false)),
      isExplicit(flagOfString(J::member(item, "explicit_content"))) {}

// Only songs and episodes can be held back. The explicit check precedes the rights check, so an
// explicit song with code 0 is still explicitBlocked while the setting is on. A song without
// rights is unavailable.
ModuleCell::Availability ModuleCell::availability() const {
  if (type != ContentType::song && type != ContentType::episode) return Availability::available;
  if (isExplicit && Settings::singleton().disableExplicit()) return Availability::explicitBlocked;
  if (!moreInfo || !moreInfo->rights) return Availability::unavailable;
  return moreInfo->rights->code == 0 ? Availability::available : Availability::unavailable;
}

bool ModuleCell::isPlaying() const {
  return J::stringOr(PlayerLogic::singleton().getNowPlaying(), "id") == id;
}

BadgeView::PlayState ModuleCell::playingState() const {
  // The cases are the numeric values of the bookmark state, so renumbering that enumeration would
  // change the marks.
  switch (static_cast<int>(BookmarkManager::sharedManager().getPlayStateForBookmarkEntry(id))) {
    // No bookmark: an episode not listened to yet. Only episodes keep resume points; a song (or
    // anything else) without one was never played or bookmarked and carries no mark.
    case 0: return type == ContentType::episode ? BadgeView::PlayState::unplayed : BadgeView::PlayState::none;
    case 1: return BadgeView::PlayState::inProgress;
    case 2: return BadgeView::PlayState::played;
    default: return BadgeView::PlayState::none;
  }
}

bool ModuleCell::cachable() const {
  // The tests run left to right, so each optional is checked before it is read; a logged-out user
  // or missing rights gives false.
  return UserData::singleton().loggedIn() && moreInfo && moreInfo->rights && moreInfo->rights->cacheable;
}

}  // namespace melvo
