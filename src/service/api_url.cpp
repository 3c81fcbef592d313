/*
 * Builds the text of the service requests and decides which hosts they may go to. A request starts
 * with the check of its method name; pathAndQuery then joins the fixed path, the caller's
 * parameters and the common tail, and the full-URL builders put the API host in front. That host
 * is the override held by the current World's ApiHosts, else the checked setting, else the
 * built-in default. One host grammar serves the settings, the stored developer overrides and
 * hostOf. The two overrides are the state kept here, under one mutex.
 */
#include "service/api_url.h"

#include <charconv>
#include <cstdio>

#include "foundation/device_model.h"
#include "foundation/string_encode.h"
#include "platform/device/device_info.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"

namespace melvo {

// ---- hosts

ApiHosts& ApiHosts::current() { return platform::World::current().service<ApiHosts>(); }

namespace {

constexpr std::string_view kApiHostsLogDomain = "service.api_hosts";

// The host a setting names, or `fallback` (with one error in the log) when the checks refuse it.
std::string hostOfSetting(std::string_view key, bool (*acceptable)(std::string_view), const char* fallback) {
  std::string host = platform::Configuration::current().string(key);
  // The result is not stored in ApiHosts, so while no override is set the setting is read and
  // checked again at each call.
  if (acceptable(host)) return host;
  platform::logOnce(platform::LogLevel::Error, kApiHostsLogDomain,
                    "the setting " + std::string(key) + " (" + platform::Configuration::environmentName(key) +
                        ") is not a host this client may use; " + fallback + " is used instead");
  return fallback;
}

}  // namespace

// The inner block ends the lock before the setting is read, so no configuration or logging code
// runs while mutex_ is held. The override is copied out under the lock, because a setter on
// another thread may replace it at any moment.
std::string ApiHosts::apiServerHostName() {
  auto& h = current();
  {
    std::lock_guard<std::mutex> lock(h.mutex_);
    if (h.api_) return *h.api_;
  }
  return hostOfSetting(platform::settings::apiServerHost, &ApiHosts::isAcceptableApiHost, kDefaultApiServerHostName);
}

// Stores the host as given. A caller that takes it from stored or typed text has to test it with
// isAcceptableApiHost first, as checkForPersistentServer does.
void ApiHosts::setApiServerHostName(std::string host) {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  h.api_ = std::move(host);
}

std::string ApiHosts::socketServerHostName() {
  auto& h = current();
  {
    std::lock_guard<std::mutex> lock(h.mutex_);
    if (h.socket_) return *h.socket_;
  }
  return hostOfSetting(platform::settings::socketServerHost, &ApiHosts::isAcceptableSocketHost,
                       kDefaultSocketServerHostName);
}

// Independent of the API override: setting one leaves the other on its own setting or default. The
// check belongs to the caller here too.
void ApiHosts::setSocketServerHostName(std::string host) {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  h.socket_ = std::move(host);
}

namespace {

// Folds only `text`, so `prefix` must be given in lower case; a capital in it could not match.
// Plain ASCII arithmetic keeps the result free of the locale.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (host.substr(0, 4) != "127.") return false;
  // The prefix alone is not enough: a name such as "127.example" also begins that way, and its
  // letters are what reject it here.
  for (char c : host) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

// "host[:port]": a host of letters, digits, '-', '.', or a bracketed IPv6 literal, and an
// optional port of 1 to 5 digits.
bool splitAuthority(std::string_view authority, std::string_view& host) {
  if (authority.empty()) return false;
  std::string_view port;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay in `host`, so that callers can tell an IPv6 literal from a name; hostOf
    // takes them off at the end.
    host = authority.substr(0, close + 1);
    for (char c : host.substr(1, host.size() - 2)) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
      if (!ok) return false;
    }
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      // A colon promises a port, so "[::1]:" is refused instead of being read as a host without
      // one.
      if (port.empty()) return false;
    }
  } else {
    // The split is at the first colon. A second one ends up in the port, as in "a:1:2" with the
    // port "1:2", and the digit test below refuses it. Without a colon, npos as the length takes
    // the whole text.
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
      if (!ok) return false;
    }
  }
  // A missing port has length 0 and passes both this test and the loop.
  if (port.size() > 5) return false;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  // A bracketed host needs something between its brackets: "[]" has size 2 and fails, "[::1]" has
  // size 5 and passes.
  return host.size() > (host.front() == '[' ? 2u : 0u);
}

// The host after one of the schemes (secure first, plain only to loopback); false for any
// other text.
bool acceptableAfterScheme(std::string_view text, std::string_view secure, std::string_view plain, bool bareAllowed) {
  std::string_view authority;
  bool plainScheme = false;
  if (startsWithNoCase(text, secure)) {
    authority = text.substr(secure.size());
  } else if (startsWithNoCase(text, plain)) {
    authority = text.substr(plain.size());
    plainScheme = true;
  } else if (bareAllowed && text.find("://") == std::string_view::npos) {
    // plainScheme stays false, so a bare host need not be loopback. Text with some other scheme
    // contains "://" and goes to the refusal below.
    authority = text;
  } else {
    return false;
  }
  std::string_view host;
  // Everything after the scheme must parse as host and port, so a slash, an at sign, a question
  // mark or a blank anywhere in it fails the whole text. The loopback test needs the host without
  // its port, which is why the split comes first.
  if (!splitAuthority(authority, host)) return false;
  return !plainScheme || isLoopbackHost(host);
}

}  // namespace

// Bare names are refused because the URL builders put this text directly before the path; without
// a scheme the result would not be a full URL.
bool ApiHosts::isAcceptableApiHost(std::string_view host) {
  return acceptableAfterScheme(host, "https://", "http://", false);
}

bool ApiHosts::isAcceptableSocketHost(std::string_view host) {
  return acceptableAfterScheme(host, "wss://", "ws://", true);
}

// Extracts without judging: whatever scheme stands before "://" is dropped, and the loopback rule
// is not applied.
std::string ApiHosts::hostOf(std::string_view address) {
  const auto scheme = address.find("://");
  std::string_view host;
  if (!splitAuthority(scheme == std::string_view::npos ? address : address.substr(scheme + 3), host)) return {};
  // front() is valid because splitAuthority succeeds only with a non-empty host.
  if (host.front() == '[') host = host.substr(1, host.size() - 2);
  std::string lower(host);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

namespace Util {

namespace {
// An absent key, a value that is not text and an empty text all count as no override.
std::optional<std::string> storedOverride(const char* key) {
  auto value = platform::UserDefaults::standard().get(key);
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = value->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}
}  // namespace

// The check comes before the setter, which does not test its argument. When the stored value is
// missing or refused, a host set earlier stays in force.
void checkForPersistentServer() {
  auto host = storedOverride(ApiHosts::kPersistentServerKey);
  if (host && ApiHosts::isAcceptableApiHost(*host)) ApiHosts::setApiServerHostName(*host);
}

void checkForPersistentSocketServer() {
  auto host = storedOverride(ApiHosts::kPersistentSocketServerKey);
  if (host && ApiHosts::isAcceptableSocketHost(*host)) ApiHosts::setSocketServerHostName(*host);
}

}  // namespace Util

// ---- builders

namespace api_url {

// Finds the method name, in the form first and then in the query, and judges the part after its
// last dot by its first three letters. "song.getDetails" gives the action "getDetails" and the
// answer false; "playlist.add" gives "add" and true.
bool callChangesState(const std::string& url, const std::vector<std::pair<std::string, std::string>>& form) {
  constexpr std::string_view kCallKey = "__call";
  std::string_view method;
  bool named = false;
  // There is no break, so a key repeated in the form takes its last value; in the query loop below
  // the first match ends the search.
  for (const auto& [key, value] : form) {
    if (key == kCallKey) {
      method = value;
      named = true;
    }
  }
  const std::string_view whole(url);
  const std::size_t question = whole.find('?');
  std::string_view query = question == std::string_view::npos ? std::string_view() : whole.substr(question + 1);
  // Cuts off a fragment, which would otherwise become part of the last value. Without '#', find
  // gives npos and substr keeps the whole query.
  query = query.substr(0, query.find('#'));
  while (!named && !query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The size test must stand before the index, as a pair that is just "__call" has no character
    // at that position. The '=' test keeps longer keys such as "__caller" out.
    if (pair.starts_with(kCallKey) && pair.size() > kCallKey.size() && pair[kCallKey.size()] == '=') {
      method = pair.substr(kCallKey.size() + 1);
      named = true;
    }
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  if (!named) return false;  // not a call of a service method
  const std::size_t dot = method.rfind('.');
  const std::string_view action = dot == std::string_view::npos ? method : method.substr(dot + 1);
  // An empty name, as in "__call=", gives an empty action. It is not a read, so the request counts
  // as one that changes state.
  const bool read = action.size() >= 3 && (action[0] == 'g' || action[0] == 'G') && (action[1] == 'e' || action[1] == 'E') &&
                    (action[2] == 't' || action[2] == 'T');
  return !read;
}

bool isValidMethodName(std::string_view method) {
  if (method.empty()) return false;
  for (char c : method) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string parameterText(const Value& value) {
  switch (value.type()) {
    case Value::value_t::string:
      return value.get<std::string>();
    case Value::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Value::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    // Kept apart from the signed case, where a value above the int64 maximum would come out
    // negative.
    case Value::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float: {
      char buf[64];
      // to_chars ignores the locale, so the decimal mark is a point everywhere. It writes no
      // terminating zero, hence the string made from the range up to `end`.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.get<double>());
      return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    case Value::value_t::null:
    case Value::value_t::discarded:
      return "";
    default:
      // With `replace`, invalid UTF-8 becomes a replacement character; the strict default would
      // throw out of the URL builder.
      return value.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
}

std::string formatScale(double scale, ScaleFormat format) {
  char buf[64];
  if (format == ScaleFormat::TwoDecimals) {
    std::snprintf(buf, sizeof buf, "%0.2f", scale);
    return buf;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, scale);
  if (ec != std::errc()) return "0.0";
  std::string text(buf, end);
  // A scale of 3 arrives as "3" and becomes "3.0", while "2.5" already has its point. The 'e'
  // covers exponent forms, and the 'n' covers "inf" and "nan", which must not get a decimal part.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string userAgent(ScaleFormat format) {
  auto& device = platform::World::current().service<platform::DeviceInfo>();
  return std::string(kUserAgentProduct) + " (" + device.model() + "; iOS " + device.systemVersion() +
         "; Scale/" + formatScale(device.screenScale(), format) + ")";
}

}  // namespace api_url

namespace {

// Chooses between two forms of the common tail. Util writes v before partner_app_version and adds
// dolby_support; Api writes v after readable_version and leaves dolby_support out.
enum class Order { Util, Api };

std::string encode(std::string_view text) { return StringEncode::encodeURLString(text); }

std::string lower(std::string_view text) { return platform::lowercase(text, platform::kPosixLocale); }
std::string upper(std::string_view text) { return platform::uppercase(text, platform::kPosixLocale); }

// Every pair starts with '&' because "__call=" already stands before it in the query. A null
// pointer or a value that is not an object adds nothing.
void appendCallerParameters(std::string& out, const Value* params) {
  if (params == nullptr || !params->is_object()) return;
  for (const auto& [key, value] : params->items()) {
    out += '&';
    out += key;
    out += '=';
    out += encode(api_url::parameterText(value));
  }
}

// The text after the method name: caller parameters, then the common tail.
std::string queryTail(const Value* params, Order order) {
  std::string out;
  appendCallerParameters(out, params);
  out += "&app_version=" + AppData::getAppVersion();
  out += "&device_type=" + encode(Util::getHardware(false));
  out += "&_format=json&ctx=iphoneappsdk&sub_ctx=";
  out += api_url::kHostApplicationIdentifier;
  out += "&_marker=false";
  if (order == Order::Util) out += "&v=" + AppData::getBuildNumber();
  out += "&partner_app_version=" + AppData::getPartnerAppVersion();
  out += "&readable_version=" + AppData::getReadableAppVersion();
  if (order == Order::Api) out += "&v=" + AppData::getBuildNumber();
  if (const std::string cc = AppDataState::getCountryCode(); !cc.empty()) out += "&cc=" + encode(lower(cc));
  // Read twice, as the network may change between the two tests.
  if (AppDataState::getNetworkStatus() == ReachableViaWWAN) {
    out += "&network_type=MOBILE";
  } else if (AppDataState::getNetworkStatus() == ReachableViaWiFi) {
    out += "&network_type=WIFI";
  }
  // Each optional text is read once into a local, so the value tested for emptiness is the value
  // written. An empty one drops its whole parameter.
  if (const std::string sub = AppDataState::getCurrentNetworkString(); !sub.empty()) {
    out += "&network_subtype=" + encode(upper(sub));
  }
  if (const std::string carrier = AppDataState::getCarrierNameForNetwork(); !carrier.empty()) {
    out += "&network_operator=" + encode(lower(carrier));
  }
  if (order == Order::Util) out += Settings::singleton().dolbySupported() ? "&dolby_support=true" : "&dolby_support=false";
  out += "&api_version=4";
  return out;
}

// The path and query, or "" for a method name that is not empty and not valid.
std::string pathAndQuery(const std::string& method, const Value* params, Order order) {
  // An empty name passes and yields "__call=" with nothing after it, which the Util builders
  // permit; API::constructApiRequest refuses it before coming here.
  if (!method.empty() && !api_url::isValidMethodName(method)) return "";
  return std::string(api_url::kApiPath) + "?__call=" + method + queryTail(params, order);
}

}  // namespace

namespace Util {

std::string constructApiRequest(const std::string& method, const Value* params) {
  std::string path = pathAndQuery(method, params, Order::Util);
  // An empty path means a refused method name. Adding the host anyway would return a bare host
  // that looks like a usable URL.
  return path.empty() ? std::string() : ApiHosts::apiServerHostName() + path;
}

std::string constructApiWebSocketRequest(const std::string& method, const Value* params) {
  return pathAndQuery(method, params, Order::Util);
}

}  // namespace Util

std::string API::constructApiRequest(const std::string& method, const Value* params) {
  // Tested before the host is added, since pathAndQuery would answer "" and leave the host
  // standing alone. This test also refuses the empty name.
  if (!api_url::isValidMethodName(method)) return "";
  const bool hasEntries = params != nullptr && params->is_object() && !params->empty();
  return ApiHosts::apiServerHostName() + pathAndQuery(method, hasEntries ? params : nullptr, Order::Api);
}

void API::setUserAgent(platform::HttpRequest& request) {
  request.headers.set("User-Agent", api_url::userAgent(api_url::ScaleFormat::TwoDecimals));
}

}  // namespace melvo
