/*
 * Turns the text of a link into a DeepLinkParts and works out from it which handler takes the link
 * and what its token request asks for. splitUrl cuts the text into a host and a path that is still
 * encoded; readDeepLink rebuilds a link without a host, then decodes the path segment by segment.
 * The other public functions read the finished parts and change nothing. tokenRequestParams sits
 * on top: it takes the entity word, lets entityFor choose the case and picks components by
 * position.
 */
#include "shell/deep_link_grammar.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "foundation/string_encode.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace {

constexpr const char* kRebuildPrefix = "melvo:/";

// What splitUrl keeps of a URL; scheme, user info, port, query and fragment are dropped. The
// strings own their text, so a RawUrl may outlive the view it was cut from.
struct RawUrl {
  std::string host;
  std::string path;  // still encoded
};

bool isSchemeChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || c == '+' || c == '-' || c == '.';
}

// Bytes a URL text never holds as they are: spaces, control characters and anything outside
// ASCII (such bytes arrive percent-encoded or not at all).
bool hasForbiddenByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7F;
  });
}

// Splits "scheme:[//authority]path[?query][#fragment]"; nothing when there is no scheme.
std::optional<RawUrl> splitUrl(std::string_view url) {
  auto colon = url.find(':');
  // A colon at 0 is an empty scheme. url[0] is read only once a colon has been found, so the text
  // is not empty there.
  if (colon == std::string_view::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(url[0])) == 0) {
    return std::nullopt;
  }
  // A slash before the first colon fails here: "view/album:T" is a path and not a URL with a
  // scheme.
  if (!std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeChar)) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  RawUrl out;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // User info goes first, then the port: "u:p@view:80" becomes "view:80", then "view". The other
    // way round, the cut at ':' would leave "u".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    out.host = std::string(authority.substr(0, authority.find(':')));
    // With no path, query or fragment, end is npos, and substr(npos) would throw.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  out.path = std::string(rest.substr(0, rest.find_first_of("?#")));
  return out;
}

std::string asciiLower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

DeepLinkParts readDeepLink(std::string_view url) {
  DeepLinkParts out;
  if (url.empty() || hasForbiddenByte(url)) return out;
  auto raw = splitUrl(url);
  if (!raw) return out;
  out.absolute = std::string(url);
  if (raw->host.empty() && !raw->path.empty() && raw->path.front() == '/') {
    // The first path segment becomes the host; the query does not survive the rebuild. A first
    // segment that makes no host (":x", an empty one) leaves the link as it is: rebuilt, it
    // would read differently again ("melvo:/:x//y" would become "melvo://:x//y", then
    // "melvo:///y"), so the text handed on would not be the link that was read.
    std::string rebuilt = kRebuildPrefix + raw->path;
    auto again = splitUrl(rebuilt);
    if (again && !again->host.empty()) {
      out.absolute = std::move(rebuilt);
      raw = std::move(again);
    }
  }
  out.action = raw->host;
  out.valid = true;
  if (raw->path.empty() || raw->path.front() != '/') return out;  // no hierarchical path
  std::vector<std::string> components{"/"};
  std::size_t start = 1;
  // Traced for "/album//T/" (size 10): start 1 gives "album", 7 an empty piece that is skipped, 8
  // gives "T", 10 another empty piece, and 11 ends the loop.
  while (start <= raw->path.size()) {
    auto slash = raw->path.find('/', start);
    if (slash == std::string::npos) slash = raw->path.size();
    if (slash > start) {
      auto decoded = StringEncode::decodeString(std::string_view(raw->path).substr(start, slash - start));
      // Fresh parts, so that the text, the action and valid = true set above are discarded with
      // the path.
      if (!decoded) return {};
      components.push_back(std::move(*decoded));
    }
    start = slash + 1;
  }
  out.components = std::move(components);
  return out;
}

// The result refers into the link or to one shared empty string. For an existing component it is
// good only as long as the link lives.
const std::string& componentAt(const DeepLinkParts& link, std::size_t index) {
  static const std::string none;
  return index < link.components.size() ? link.components[index] : none;
}

std::string entityWordOf(const DeepLinkParts& link) { return asciiLower(componentAt(link, 1)); }

// Compares exactly, so the word must already be lower-cased, as entityWordOf returns it. The table
// has "channels" in the plural; the singular gives None.
DeeplinkEntity entityFor(const std::string& word) {
  static const std::pair<const char*, DeeplinkEntity> kWords[] = {
      {"show", DeeplinkEntity::Show},     {"channels", DeeplinkEntity::Channel}, {"song", DeeplinkEntity::Song},
      {"video", DeeplinkEntity::Video},   {"playlist", DeeplinkEntity::Playlist}, {"mix", DeeplinkEntity::Mix},
      {"album", DeeplinkEntity::Album},   {"user", DeeplinkEntity::User},         {"artist", DeeplinkEntity::Artist},
      {"radio", DeeplinkEntity::Radio},   {"search", DeeplinkEntity::Search},     {"s", DeeplinkEntity::Search},
  };
  for (const auto& [text, entity] : kWords) {
    if (word == text) return entity;
  }
  return DeeplinkEntity::None;
}

bool isModulesNeededForMedia(const std::string& action) {
  return action == DeeplinkAction::kView || action == DeeplinkAction::kViewShort ||
         action == DeeplinkAction::kViewPlay || action == DeeplinkAction::kViewPlayShort;
}

bool isPlayAction(const std::string& action) {
  return action == DeeplinkAction::kPlay || action == DeeplinkAction::kPlayShort;
}

bool isViewPlayAction(const std::string& action) {
  return action == DeeplinkAction::kViewPlay || action == DeeplinkAction::kViewPlayShort;
}

std::optional<Value> tokenRequestParams(const DeepLinkParts& link) {
  const auto count = link.components.size();
  // Three components are "/", the entity word and the token.
  if (!link.valid || count < 3) return std::nullopt;
  const std::string word = entityWordOf(link);
  const std::string& token = componentAt(link, 2);
  Value params = Value::object();
  switch (entityFor(word)) {
    case DeeplinkEntity::Song:
      params["token"] = token;
      break;
    case DeeplinkEntity::Video:
      params = {{"type", "video"}, {"token", token}};
      break;
    case DeeplinkEntity::Playlist:
    case DeeplinkEntity::Mix:
      // The word itself is the type here, so "mix" and "playlist" stay apart in the request though
      // they share a handler.
      params = {{"type", word}, {"token", token}};
      break;
    case DeeplinkEntity::Album:
      params = {{"type", "album"}, {"token", token}};
      break;
    case DeeplinkEntity::Channel:
      params = {{"type", "channel"}, {"token", token}};
      break;
    case DeeplinkEntity::Artist:
      params = {{"type", "artist"}, {"token", token}};
      break;
    case DeeplinkEntity::Show:
      // Positions for a show: "/show/x/2/T" has 5 components, season "2" and show token "T";
      // "/show/x/2/y/T" has 6 and the episode token is component 5. Component 2 is not sent in
      // either form.
      if (count == 5) {
        params = {{"type", "show"}, {"token", componentAt(link, 4)}, {"season_number", componentAt(link, 3)}};
      } else if (count >= 6) {
        params = {{"type", "episode"}, {"token", componentAt(link, 5)}, {"season_number", componentAt(link, 3)}};
      } else if (isPlayAction(link.action)) {
        // With 3 or 4 components, component 2 is the show's id and not a token; playing asks for
        // season "1".
        params = {{"show_id", token}, {"season_number", "1"}};
      } else {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  // Added after the switch, since most cases assign a whole new object and would drop it. The
  // value is the text "false", not a boolean.
  if (!isModulesNeededForMedia(link.action)) params["modules"] = "false";
  return params;
}

}  // namespace melvo
