#pragma once
// The grammar of a deep link, apart from what a link then does: the URL text split into its
// action (the host, compared exactly), its entity word (path component 1, lower-cased) and its
// path components, the handler the entity word chooses, and the parameters of the token
// request that most handlers send ("content.decodeTokenAndFetchResults").
//
// The URL is read the way the platform reads one: a link without a host ("melvo:/view/album/T")
// is rebuilt from "melvo:/" and its path so that its first segment becomes the host; the path
// splits into "/" followed by one component per non-empty segment (doubled and trailing
// slashes add nothing), and each component is percent-decoded on its own, so an encoded "/"
// stays inside its component. A text that is no URL (no scheme, spaces, control characters or
// raw bytes outside ASCII) or whose path does not decode to UTF-8 has no components.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace melvo {

using Value = nlohmann::json;

// The words of `DeeplinkAction` (the URL's host).
namespace DeeplinkAction {
inline constexpr const char* kPlay = "play";
inline constexpr const char* kPlayShort = "p";
inline constexpr const char* kPlayNext = "playnext";
inline constexpr const char* kAddToQueue = "addtoqueue";
inline constexpr const char* kView = "view";
inline constexpr const char* kViewShort = "v";
inline constexpr const char* kViewPlay = "viewplay";
inline constexpr const char* kViewPlayShort = "vp";
inline constexpr const char* kFollow = "follow";
inline constexpr const char* kVekTune = "vektune";
}  // namespace DeeplinkAction

// The handler an entity word (`DeeplinkEntity`) chooses, in the dispatcher's order.
enum class DeeplinkEntity { None, Show, Channel, Song, Video, Playlist, Mix, Album, User, Artist, Radio, Search };

// One link read: what the dispatcher acts on.
struct DeepLinkParts {
  bool valid = false;  // a URL whose path decoded
  std::string absolute;  // the URL text after the rebuild of a link without host
  std::string action;    // the host ("" when there is none)
  std::vector<std::string> components;  // "/" first, then the decoded segments
};

// The method of the token request.
inline constexpr const char* kDecodeTokenMethod = "content.decodeTokenAndFetchResults";

// Reads a URL text.
DeepLinkParts readDeepLink(std::string_view url);

// The entity word of component 1, lower-cased ("" with fewer than two components), and the
// handler it chooses.
std::string entityWordOf(const DeepLinkParts& link);
DeeplinkEntity entityFor(const std::string& entityWord);

// YES exactly for "view", "v", "viewplay" and "vp".
bool isModulesNeededForMedia(const std::string& action);
// The action is one of the two words of play, of view-and-play.
bool isPlayAction(const std::string& action);
bool isViewPlayAction(const std::string& action);

// The parameters of the token request for the link (with "modules" = "false" unless the action
// asks for the page's modules); nothing for a link whose handler sends none (user, radio,
// search, a show opened from its id with an action other than play, an unknown entity).
std::optional<Value> tokenRequestParams(const DeepLinkParts& link);

// Component `index` of the link ("" past the end).
const std::string& componentAt(const DeepLinkParts& link, std::size_t index);

}  // namespace melvo
