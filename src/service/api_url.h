#pragma once
// Request URLs of the content service. Every call is one request to /api.php on the API host,
// with the service method in __call, the caller's parameters, and a fixed tail of common
// parameters describing the client, its version and its network:
//
//   <host>/api.php?__call=<method>&<k>=<v>...&app_version=8.6&device_type=...&_format=json
//     &ctx=iphoneappsdk&sub_ctx=<host app>&_marker=false&v=120&partner_app_version=1.2.0
//     &readable_version=1.2.0[&cc=..][&network_type=..][&network_subtype=..]
//     [&network_operator=..]&dolby_support=true|false&api_version=4
//
// Parameter values (and the device, network and carrier texts) are percent-encoded with the
// unreserved set only, so no value can add or split parameters. Method names must match
// [A-Za-z0-9_.]+; a builder given any other non-empty name makes no URL ("").
//
// The builders read the network state, versions and the Dolby flag afresh at every call and
// never touch the network. The two host values are per World and thread-safe.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

// The process-wide hosts: the API host (scheme and host, no trailing slash) and the websocket
// host (host only; the socket clients put "wss://" in front). A host application names them with
// the settings apiServerHost and socketServerHost (MELVO_API_SERVER_HOST, MELVO_SOCKET_SERVER_HOST
// or the settings file; the defaults are the public service); a value the checks below refuse is
// reported once and the default is used. The developer console (and tests) override them with the
// setters, whose values the console keeps in the user defaults.
class ApiHosts {
 public:
  static constexpr const char* kDefaultApiServerHostName = "https://www.melvo.com";
  static constexpr const char* kDefaultSocketServerHostName = "ws.melvo.com";
  static constexpr const char* kPersistentServerKey = "persistentServer";
  static constexpr const char* kPersistentSocketServerKey = "persistentSocketServer";

  ApiHosts() = default;
  explicit ApiHosts(platform::World&) {}

  // `sApiServerHostName` and `sSocketServerHostName` of the current World: the value set here,
  // else the setting's.
  static std::string apiServerHostName();
  static void setApiServerHostName(std::string host);
  static std::string socketServerHostName();
  static void setSocketServerHostName(std::string host);

  // Hosts an override may name: "https://host[:port]" for the API and "host[:port]" or
  // "wss://host[:port]" for the socket (plain "http://" / "ws://" only to a loopback host);
  // no blanks, control characters, user info, path, query or fragment.
  static bool isAcceptableApiHost(std::string_view host);
  static bool isAcceptableSocketHost(std::string_view host);
  // The bare host of such an address, lower case, an IPv6 literal without its brackets:
  // "https://API.example.com:8443" gives "api.example.com"; "" for text of another form.
  static std::string hostOf(std::string_view address);

 private:
  static ApiHosts& current();
  mutable std::mutex mutex_;
  std::optional<std::string> api_;
  std::optional<std::string> socket_;
};

namespace api_url {
// The host application identifier sent as sub_ctx.
inline constexpr const char* kHostApplicationIdentifier = "com.melvo.sdkhost";
inline constexpr const char* kApiPath = "/api.php";
inline constexpr const char* kUserAgentProduct = "MelvoSDK/1.2.0";

// [A-Za-z0-9_.]+
bool isValidMethodName(std::string_view method);

// A parameter value as query text: strings as they are, integers in decimal, other numbers in
// shortest form, booleans "true"/"false", null "", containers as their JSON text.
std::string parameterText(const Value& value);

// "MelvoSDK/1.2.0 (<generic model>; iOS <system version>; Scale/<scale>)" with the main
// screen's scale written with two decimals ("3.00", the request layer's GET road) or in the
// shortest form with at least one decimal ("3.0", "2.5", the transport).
enum class ScaleFormat { TwoDecimals, Shortest };
std::string userAgent(ScaleFormat format);
std::string formatScale(double scale, ScaleFormat format);
// Whether the service method a request names in __call (in its URL's query or its form)
// changes state at the service: every method but the reads ("get..." actions such as
// "song.getDetails", and "autocomplete.get"). Such a request is never resent on its own.
bool callChangesState(const std::string& url, const std::vector<std::pair<std::string, std::string>>& form);

}  // namespace api_url

namespace Util {
// The full request URL (see above). `params` is a dictionary (anything else: no caller
// parameters), written in its key order. An empty method gives an empty __call.
std::string constructApiRequest(const std::string& method, const Value* params);
inline std::string constructApiRequest(const std::string& method, const Value& params) {
  return constructApiRequest(method, &params);
}
// The same text without the host: "/api.php?__call=...". For websocket request messages.
std::string constructApiWebSocketRequest(const std::string& method, const Value* params);
inline std::string constructApiWebSocketRequest(const std::string& method, const Value& params) {
  return constructApiWebSocketRequest(method, &params);
}
// Applies the developer overrides "persistentServer" / "persistentSocketServer" when they hold
// an acceptable host (ApiHosts::isAcceptable...); anything else stored there is ignored.
void checkForPersistentServer();
void checkForPersistentSocketServer();
}  // namespace Util

}  // namespace melvo
