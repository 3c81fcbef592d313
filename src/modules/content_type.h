#pragma once
// `ContentType`: the content kind of an item of the newer feeds, 19 cases whose raw strings
// equal their names. Reading a raw string is an exact, case-sensitive match that gives nothing
// for any other string; each reader chooses its fallback (items take `other`, tags `none`).
#include <optional>
#include <string_view>

namespace melvo {

enum class ContentType {
  playlist,
  episode,
  album,
  song,
  artist,
  channel,
  radio_station,
  show,
  menu,
  category,
  deeplink,
  more,
  other,
  app,
  mix,
  video,
  vektune,
  advertisement,
  none,
};

namespace ContentTypes {
std::optional<ContentType> fromRawValue(std::string_view raw);
std::string_view rawValue(ContentType type);
}  // namespace ContentTypes

}  // namespace melvo
