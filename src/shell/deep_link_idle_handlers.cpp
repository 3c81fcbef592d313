// The handlers of DeeplinkManager that no code of the system calls: links of the service's web
// pages (perma URLs), referrer and campaign parameters, trigger events, advertising clicks,
// browser and "create" links, and links the client does not support.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "library/playlist_actions.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "shell/deep_link_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

constexpr const char* kLogBrowserMarker = "openLogUBrowser/url=";
constexpr const char* kCreateHost = "create";
constexpr const char* kPlaylistWord = "playlist";

// Keeps empty pieces: "a&&b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result has at least one element.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text after the first occurrence of `marker`; nothing when it does not occur.
std::optional<std::string> after(const std::string& text, std::string_view marker) {
  auto at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  // A marker at the very end gives an empty string, which callers can tell from nothing.
  return text.substr(at + marker.size());
}

// Removes "<...>" (at least one character inside) until none is left.
std::string withoutTags(std::string text) {
  // Each pass erases one tag and starts over: "<b>a</b>" becomes "a</b>", then "a", and the third
  // pass finds none and returns. An empty "<>" is stepped over and stays.
  for (;;) {
    bool removed = false;
    for (auto open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
      auto close = text.find('>', open + 1);
      // No '>' after this '<' means none after a later '<' either, so the search can stop.
      if (close == std::string::npos) break;
      if (close > open + 1) {
        text.erase(open, close - open + 1);
        removed = true;
        break;
      }
    }
    if (!removed) return text;
  }
}

MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }

}  // namespace

// ---- perma URLs

bool DeeplinkManager::convertPermaUrlToDeepLink(const std::string& permaUrl) {
  // The answer arrives later in getDeepLinkSuccess, so the true returned below says only that the
  // request was handed on.
  sendRequest(Util::constructApiRequest(kMatchMethod, Value{{"url", permaUrl}}),
              [](DeeplinkManager& manager, const Value& reply) { manager.getDeepLinkSuccess(reply); });
  return true;
}

void DeeplinkManager::getDeepLinkSuccess(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) return;
  const Value* match = nullptr;
  // Takes the first array in the reply, whatever its key; nlohmann::json walks an object in sorted
  // key order. Later arrays are not tried, even when this one is empty.
  for (const auto& [key, value] : reply.items()) {
    if (!value.is_array()) continue;
    match = Util::at(value, 0);
    break;
  }
  if (!Util::isNonEmptyDictionary(match) || Util::get(match, "no_action") != nullptr) return;
  const std::string link = Util::checkAndReturnString(Util::get(match, "deeplink"));
  if (link.empty()) return;
  // Tags are removed before encoding, since encoded angle brackets would no longer be found. The
  // encoding is needed because readDeepLink refuses spaces and raw bytes outside ASCII.
  handleDeepLinkUrl(StringEncode::encodeString(withoutTags(link)));
}

// Web links carry the action in the path, so each part sits one place further than in a deep link:
// component 1 is the action, 2 the entity, the last one the token. The fields of the previous link
// are cleared first, so they are gone even when this URL is refused.
bool DeeplinkManager::handlePermaUrl(std::string_view url) {
  utmParams.clear();
  deeplinkType.clear();
  deeplinkTopSrcId.clear();
  deeplinkTopSrcType.clear();
  deeplinkTopSrc.clear();
  const DeepLinkParts link = readDeepLink(url);
  const auto count = link.components.size();
  if (link.action.find(kServiceWebDomain) == std::string::npos || count < 5) return false;
  deeplinkType = lower(componentAt(link, 1));
  const std::string entity = lower(componentAt(link, 2));
  const std::string& token = link.components.back();
  showWaitToast();
  Value params;
  // "/play/show/x/2/T" has 6 components and is a show of season "2"; one more segment before the
  // token makes it an episode.
  const bool isEpisode = count >= 7;
  if (entity == "show") {
    params = {{"type", isEpisode ? "episode" : "show"}, {"season_number", componentAt(link, 4)}, {"token", token}};
  } else if (entity == "channel") {
    params = {{"type", "channel"}, {"token", token}};
  } else {
    return false;
  }
  if (!isModulesNeededForMedia(deeplinkType)) params["modules"] = "false";
  const bool isShow = entity == "show";
  sendRequest(Util::constructApiRequest(kDecodeTokenMethod, params),
              [isShow, isEpisode](DeeplinkManager& manager, const Value& reply) {
                // The home tab is brought up before either reply handler runs. isShow and
                // isEpisode are copied, as the link is gone by then.
                if (Util_n::currentVC() != app().getHomeViewController()) app().setCurrentTab(RootTabHome);
                if (isShow) {
                  manager.showTokenParseSuccess(reply, isEpisode);
                } else {
                  manager.channelTokenParseSuccess(reply);
                }
              });
  return true;
}

// ---- referrer and campaign parameters

std::string DeeplinkManager::extractUTMInfo(std::string_view url) {
  const auto decoded = StringEncode::decodeString(url);
  if (!decoded) return std::string(url);
  const auto at = decoded->find(kReferrerMarker);
  if (at == std::string::npos) return std::string(url);
  const std::string referrer = decoded->substr(at + std::string_view(kReferrerMarker).size());
  // An empty referrer keeps the earlier one, in memory and in the user defaults.
  if (!referrer.empty()) {
    utmParams = referrer;
    platform::UserDefaults::standard().set(kReferrerDefault, referrer);
  }
  // Also drops the one character before the marker, the separator that joined it to the link; a
  // marker at 0 would make at - 1 wrap round, so it gives an empty text. What is returned here is
  // decoded, while the early returns hand the URL back as it came.
  return decoded->substr(0, at > 0 ? at - 1 : 0);
}

// Sorts the pairs after the marker: tracked ones move into deeplinkTopSource and leave the link,
// the others stay in the link and are copied to "extraInfo".
std::string DeeplinkManager::extractTopSrcInfo(std::string_view url) {
  const auto decoded = StringEncode::decodeString(url);
  if (!decoded) return std::string(url);
  const auto at = decoded->find(kReferrerMarker);
  if (at == std::string::npos) return std::string(url);
  const std::size_t headEnd = at + std::string_view(kReferrerMarker).size();
  const std::string head = decoded->substr(0, headEnd);
  Value topSource = Value::object();
  Value extra = Value::object();
  std::string remainder;
  for (const std::string& pair : split(decoded->substr(headEnd), '&')) {
    const std::string* key = nullptr;
    for (const auto& candidate : trackingKeys) {
      // The first entry of trackingKeys that occurs in the pair wins, so the order of that list
      // matters.
      if (pair.find(candidate) != std::string::npos) {
        key = &candidate;
        break;
      }
    }
    if (key != nullptr) {
      if (auto value = after(pair, *key + "=")) topSource[*key] = *value;
      continue;
    }
    remainder += pair + "&";
    // "a=b=c" splits into three parts: it stays in the link but is not copied to extra.
    if (auto parts = split(pair, '='); parts.size() == 2) extra[parts[0]] = parts[1];
  }
  if (!topSource.empty()) {
    if (!extra.empty()) topSource["extraInfo"] = extra;
    deeplinkTopSource = topSource;
  } else {
    // Without a tracked pair the extras are not kept either, and the source names the deep link as
    // the screen.
    deeplinkTopSource = {{"screen_name", "deeplink"}};
  }
  return StringEncode::encodeString(head + remainder);
}

// Reads the same pairs as extractTopSrcInfo but changes neither the link nor the stored source. A
// key must equal a tracked one here, and without one no event is sent.
void DeeplinkManager::parseTriggerEvent(std::string_view url) {
  const auto decoded = StringEncode::decodeString(url);
  if (!decoded) return;
  const auto referrer = after(*decoded, kReferrerMarker);
  if (!referrer) return;
  Value botSource = Value::object();
  Value extra = Value::object();
  for (const std::string& pair : split(*referrer, '&')) {
    auto parts = split(pair, '=');
    if (parts.size() != 2) continue;
    const bool tracked = std::find(trackingKeys.begin(), trackingKeys.end(), parts[0]) != trackingKeys.end();
    (tracked ? botSource : extra)[parts[0]] = parts[1];
  }
  if (botSource.empty()) return;
  if (!extra.empty()) botSource["extraInfo"] = extra;
  Util_n::trackPageView(kLinkTriggerEvent, Value{{"bot_src", botSource}});
}

void DeeplinkManager::sendAdInformation(const Value& ad, Value& tracking) {
  if (!Util::isNonEmptyDictionary(ad)) return;
  // Indexing by a text key throws on a number, text or list, so such a value is replaced by an
  // empty object first.
  if (!tracking.is_object()) tracking = Value::object();
  // Starts from the caller's "bot_src", so fields it already holds survive unless the ad brings
  // the same one. The caller's tracking is changed too, not just the event.
  Value botSource = Util::isNonEmptyDictionary(Util::get(tracking, "bot_src")) ? tracking["bot_src"] : Value::object();
  static const std::pair<const char*, const char*> kFields[] = {
      {"ad_name", "sec_title"}, {"ad_type", "sec_type"}, {"ad_position", "sec_pos"}, {"cat_id", "sec_id"}};
  for (const auto& [from, to] : kFields) {
    if (const Value* v = Util::get(ad, from)) botSource[to] = *v;
  }
  tracking["bot_src"] = botSource;
  Util_n::trackPageView(kClickEvent, tracking);
}

// The fragment is cut first, so it cannot end up in the last value. "u?q=a+b%2Bc#t" gives {"q": "a
// b+c"}.
Value DeeplinkManager::queryURL(std::string_view url) {
  std::string text(url.substr(0, url.find('#')));
  const auto mark = text.find('?');
  Value out = Value::object();
  if (mark == std::string::npos) return out;
  for (const std::string& pair : split(text.substr(mark + 1), '&')) {
    auto parts = split(pair, '=');
    // One pair without "=" empties the whole result, not just that pair.
    if (parts.size() < 2) return Value::object();
    std::string value = parts[1];
    // Must come before decoding, or a plus written as "%2B" would turn into a space as well.
    std::replace(value.begin(), value.end(), '+', ' ');
    out[parts[0]] = StringEncode::decodeString(value).value_or(value);
  }
  return out;
}

// ---- browser, advertising, create and unsupported links

void DeeplinkManager::parseLogBrowserDeeplink(const std::string& text) {
  const auto link = after(text, kLogBrowserMarker);
  if (!link || link->empty()) return;
  sendRequest(API::constructApiRequest(kUpdatedLinkMethod, Value{{"url", *link}}),
              [](DeeplinkManager&, const Value&) {});
}

void DeeplinkManager::parseCreateDeeplink(std::string_view url) {
  const DeepLinkParts link = readDeepLink(url);
  // Holds copies of the host and the word, so it can be run again after the link is gone. It is
  // stored for any link, but does something only for "create" with "playlist".
  dismissPlayerHandler = [host = link.action, word = entityWordOf(link)] {
    if (host == kCreateHost && word == kPlaylistWord) ModalUtil::createEmptyPlaylist();
  };
  dismissPlayerHandler();
}

void DeeplinkManager::handleUnsupportedDeeplink(std::string_view url) {
  const DeepLinkParts link = readDeepLink(url);
  if (!link.valid) return;
  sendRequest(Util::constructApiRequest(kUnsupportedMethod, Value{{"deeplink", link.absolute}}),
              [](DeeplinkManager&, const Value& reply) {
                const std::string message = Util::checkAndReturnString(Util::get(reply, "msg"));
                if (!message.empty()) showToast(message, AppAlertError);
              });
}

}  // namespace melvo
