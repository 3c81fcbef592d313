#include "service/api_url.h"

#include <charconv>
#include <cstdio>

#include "foundation/device_model.h"
#include "foundation/string_encode.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"

namespace melvo {

// ---- hosts

ApiHosts& ApiHosts::current() { return platform::World::current().service<ApiHosts>(); }

std::string ApiHosts::apiServerHostName() {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  return h.api_;
}

void ApiHosts::setApiServerHostName(std::string host) {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  h.api_ = std::move(host);
}

std::string ApiHosts::socketServerHostName() {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  return h.socket_;
}

void ApiHosts::setSocketServerHostName(std::string host) {
  auto& h = current();
  std::lock_guard<std::mutex> lock(h.mutex_);
  h.socket_ = std::move(host);
}

namespace Util {

namespace {
std::optional<std::string> storedOverride(const char* key) {
  auto value = platform::UserDefaults::standard().get(key);
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = value->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}
}  // namespace

void checkForPersistentServer() {
  if (auto host = storedOverride(ApiHosts::kPersistentServerKey)) ApiHosts::setApiServerHostName(*host);
}

void checkForPersistentSocketServer() {
  if (auto host = storedOverride(ApiHosts::kPersistentSocketServerKey)) ApiHosts::setSocketServerHostName(*host);
}

}  // namespace Util

// ---- builders

namespace api_url {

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
    case Value::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float: {
      char buf[64];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.get<double>());
      return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    case Value::value_t::null:
    case Value::value_t::discarded:
      return "";
    default:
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

enum class Order { Util, Api };

std::string encode(std::string_view text) { return StringEncode::encodeURLString(text); }

std::string lower(std::string_view text) { return platform::lowercase(text, platform::kPosixLocale); }
std::string upper(std::string_view text) { return platform::uppercase(text, platform::kPosixLocale); }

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
  if (!method.empty() && !api_url::isValidMethodName(method)) return "";
  return std::string(api_url::kApiPath) + "?__call=" + method + queryTail(params, order);
}

}  // namespace

namespace Util {

std::string constructApiRequest(const std::string& method, const Value* params) {
  std::string path = pathAndQuery(method, params, Order::Util);
  return path.empty() ? std::string() : ApiHosts::apiServerHostName() + path;
}

std::string constructApiWebSocketRequest(const std::string& method, const Value* params) {
  return pathAndQuery(method, params, Order::Util);
}

}  // namespace Util

std::string API::constructApiRequest(const std::string& method, const Value* params) {
  if (!api_url::isValidMethodName(method)) return "";
  const bool hasEntries = params != nullptr && params->is_object() && !params->empty();
  return ApiHosts::apiServerHostName() + pathAndQuery(method, hasEntries ? params : nullptr, Order::Api);
}

void API::setUserAgent(platform::HttpRequest& request) {
  request.headers.set("User-Agent", api_url::userAgent(api_url::ScaleFormat::TwoDecimals));
}

}  // namespace melvo
