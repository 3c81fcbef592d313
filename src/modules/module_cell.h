#pragma once
// `ModuleCell`: one item of a module or grid of the newer screens, read once from the service's
// item dictionary into typed fields (content/typed_json.h rules). The dictionary stays unchanged
// in `originalJSON`, and every action that goes through the dictionary-based layers (tap router,
// options sheet, tracking) is handed that; the typed fields serve layout and display.
//
// Next to it: the typed more_info (`MoreInfo` with `Rights`, `ArtistMap`, `ArtistInfo`,
// `ShortVideosInfo`). Items are shared objects (the caller-tune item derives from ModuleCell);
// they never change after construction. The four computed properties read live state (the
// player, the bookmarks, the preferences, the login) on every read.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/badge_view.h"
#include "modules/cell_type.h"
#include "modules/content_type.h"
#include "platform/graphics/color.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace ModuleUrls {
// `URL(string:)`: the text when it forms a URL reference (non-empty; only the characters a URL
// may carry, "%" only before two hexadecimal digits); nothing otherwise.
std::optional<std::string> parse(std::string_view text);
}  // namespace ModuleUrls

struct Rights {
  std::int64_t code = 0;  // 0: playable
  std::string reason;
  bool cacheable = false;  // from a string only, by the platform's flag rule

  static std::optional<Rights> from(const Value* dictionary);
};

struct ArtistInfo {
  std::string id;
  std::string name;
  std::string role;
  std::string image;
  std::string type;
  std::string permaUrl;

  static std::optional<ArtistInfo> from(const Value* dictionary);
};

struct ArtistMap {
  std::vector<ArtistInfo> primaryArtists;
  std::vector<ArtistInfo> featuredArtists;
  std::vector<ArtistInfo> artists;

  static std::optional<ArtistMap> from(const Value* dictionary);
};

// One short video of a partner.
struct ShortVideosInfo {
  std::string name;  // "user_name", HTML-decoded
  std::string userImage;
  std::optional<std::string> profileLink;  // "user_url" when it forms a URL
  std::string image;
  std::string language;
  std::string partnerId;
  std::string videoId;
  std::string mediaUrl;  // "Media_url", with a capital M
  Value originalJSON = Value::object();

  static std::optional<ShortVideosInfo> from(const Value* dictionary);
};

struct MoreInfo {
  std::optional<std::string> backgroundColor;
  std::optional<std::string> squareImageLink;  // "square_image", else "square_image_url"
  std::string description;
  std::string showId;
  std::optional<Rights> rights;
  std::optional<ShortVideosInfo> shortVideos;  // first of "third_party_videos"
  std::optional<ArtistMap> artistMap;
  std::optional<std::string> thumbnailUrl;
  // "color" split at "|", each part a "#RRGGBB" colour or white; never empty.
  std::vector<platform::Color> gradientColorsArray;
  std::optional<std::string> previewUrl;
  std::optional<bool> videoAvailable;
  std::optional<std::vector<std::string>> subTypes;
  std::optional<std::vector<std::string>> songMappings;
  std::optional<std::vector<std::string>> videoMappings;
  std::optional<std::string> contentCategory;

  static std::optional<MoreInfo> from(const Value* dictionary);
};

class ModuleCell {
 public:
  enum class Availability { available, unavailable, explicitBlocked };

  // Never fails: wrong kinds take their defaults.
  ModuleCell(const Value& item, CellType cellType);
  // The same, the item moved in as originalJSON instead of copied (a feed's page).
  ModuleCell(Value&& item, CellType cellType);
  virtual ~ModuleCell() = default;
  ModuleCell(const ModuleCell&) = default;
  ModuleCell& operator=(const ModuleCell&) = default;

  std::string id;
  std::string title;     // HTML-decoded
  std::string subTitle;  // HTML-decoded
  std::optional<std::string> imageLink;  // "image", else "image_url", else "image_file_url"
  std::optional<std::string> squareImageLink;
  ContentType type = ContentType::other;
  std::optional<MoreInfo> moreInfo;
  CellType cellType;
  bool hideMeta = false;
  bool isExplicit = false;
  Value originalJSON = Value::object();

  // Songs and episodes: explicitBlocked while explicit content is off, else available only
  // with rights code 0; every other kind available.
  Availability availability() const;
  // The now-playing record's "id" equals this id.
  bool isPlaying() const;
  // From the bookmark store: 0 unplayed, 1 inProgress, 2 played, anything else none.
  BadgeView::PlayState playingState() const;
  // Signed in, and the rights say cacheable.
  bool cachable() const;

 private:
  struct FieldsOnly {};
  // Every field read from the item but originalJSON.
  ModuleCell(const Value& item, CellType cellType, FieldsOnly);
};

using ModuleCellPtr = std::shared_ptr<ModuleCell>;

}  // namespace melvo
