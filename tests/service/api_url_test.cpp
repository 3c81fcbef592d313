/*
 * Checks the exact text of the request URLs built for service calls, and the rules that choose the
 * host in front of them. Most cases run in a fixture that sets a host and the Dolby flag; they
 * then set network and carrier through shared platform objects before building a URL, because the
 * result follows that state. The Util builder, with its host-less websocket form, is compared with
 * the older API builder, whose common parameters differ in order and content. The later cases
 * stand without the fixture and cover hosts taken from settings, the acceptance checks for hosts,
 * and which calls count as changing state.
 */
#include "service/api_url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "foundation/string_encode.h"
#include "platform/device/device_info.h"
#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/runtime/log.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/settings.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

using platform::CarrierProvider;
using platform::RadioAccessTechnology;
using platform::Reachability;
using platform::ReachabilityStatus;
using platform::Telephony;

// Carries no trailing slash: the expected URLs are formed by joining it directly to "/api.php".
constexpr const char* kHost = "https://api.example.test";

// The helpers write to shared platform objects, not to members, so a test has to call them before
// it builds the URL it inspects. Network and carrier can be set in either order.
class ApiUrlTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ApiHosts::setApiServerHostName(kHost);
    Settings::singleton().setDolbySupported(true);
  }
  // Draining the world's pending work before returning lets the monitor report the new status;
  // until it has reported, the status is undetermined and no network_type is sent. The helper may
  // be called repeatedly, as the table test does for each row.
  void setNetwork(ReachabilityStatus status) {
    Reachability::shared().setStatus(status);
    Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  // The first argument is the key under which the carrier is stored. The table test sets the radio
  // technology under the same key, so the two must be changed together. Name and country reach the
  // URL in lower case: "Examplecell" and "IN" become network_operator=examplecell and cc=in.
  void setCarrier(const std::string& name, const std::string& country) {
    Telephony::shared().setProvider("0000000100000001", CarrierProvider{name, country, "404", "10"});
  }
  // The query parameters of a URL, decoded, in order.
  static std::vector<std::pair<std::string, std::string>> params(const std::string& url) {
    // A list of pairs keeps order and repeated names, which lets a caller detect a parameter that
    // was sent twice.
    std::vector<std::pair<std::string, std::string>> out;
    auto q = url.find('?');
    if (q == std::string::npos) return out;
    std::string rest = url.substr(q + 1);
    size_t start = 0;
    // With <= instead of <, a query that ends in '&' still yields its last, empty part. For "a=1&"
    // the second round starts at 4, equal to the size, and adds a pair of empty strings.
    while (start <= rest.size()) {
      size_t amp = rest.find('&', start);
      std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      // Only the first '=' separates name from value, so "k=v=w" gives "k" and "v=w". A part
      // without '=' becomes a name with an empty value.
      auto eq = part.find('=');
      std::string key = part.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
      // Decoding comes after splitting, so an encoded %26 or %3D inside a value can't be taken for
      // a separator. Text that fails to decode turns into "?", which shows up as a mismatch in the
      // comparisons.
      out.emplace_back(StringEncode::decodeString(key).value_or("?"), StringEncode::decodeString(value).value_or("?"));
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    return out;
  }
};

TEST_F(ApiUrlTest, ExampleUrlsInBothParameterOrders) {
  setNetwork(ReachabilityStatus::WiFi);
  setCarrier("Examplecell", "IN");
  const Value params{{"albumid", 123}};

  EXPECT_EQ(Util::constructApiRequest("content.getAlbumDetails", params),
            std::string(kHost) +
                "/api.php?__call=content.getAlbumDetails&albumid=123&app_version=8.6&device_type=iPhone_12"
                "&_format=json&ctx=iphoneappsdk&sub_ctx=com.melvo.sdkhost&_marker=false&v=120"
                "&partner_app_version=1.2.0&readable_version=1.2.0&cc=in&network_type=WIFI&network_subtype=WIFI"
                "&network_operator=examplecell&dolby_support=true&api_version=4");
  // Here v=120 follows readable_version instead of _marker, and dolby_support is missing although
  // the fixture has turned the flag on.
  EXPECT_EQ(API::constructApiRequest("content.getAlbumDetails", params),
            std::string(kHost) +
                "/api.php?__call=content.getAlbumDetails&albumid=123&app_version=8.6&device_type=iPhone_12"
                "&_format=json&ctx=iphoneappsdk&sub_ctx=com.melvo.sdkhost&_marker=false"
                "&partner_app_version=1.2.0&readable_version=1.2.0&v=120&cc=in&network_type=WIFI"
                "&network_subtype=WIFI&network_operator=examplecell&api_version=4");
  // The websocket variant is the same text without the host.
  EXPECT_EQ(std::string(kHost) + Util::constructApiWebSocketRequest("content.getAlbumDetails", params),
            Util::constructApiRequest("content.getAlbumDetails", params));
}

TEST_F(ApiUrlTest, NoParametersNoNetworkNoSimGiveTheBareTail) {
  setNetwork(ReachabilityStatus::NotReachable);
  // The flag is sent as dolby_support=false when off, not dropped. The network and carrier
  // parameters, in contrast, vanish entirely when there is nothing to report.
  Settings::singleton().setDolbySupported(false);
  const std::string tail =
      "&app_version=8.6&device_type=iPhone_12&_format=json&ctx=iphoneappsdk&sub_ctx=com.melvo.sdkhost"
      "&_marker=false&v=120&partner_app_version=1.2.0&readable_version=1.2.0&dolby_support=false&api_version=4";
  EXPECT_EQ(Util::constructApiRequest("app.getLaunchData", nullptr),
            std::string(kHost) + "/api.php?__call=app.getLaunchData" + tail);
  EXPECT_EQ(Util::constructApiWebSocketRequest("app.getLaunchData", nullptr), "/api.php?__call=app.getLaunchData" + tail);
  // Before the monitor has reported, the status is undetermined: no network_type either.
  Reachability::shared().stopMonitoring();
  EXPECT_EQ(Util::constructApiRequest("x", Value::object()).find("network_type"), std::string::npos);
}

TEST_F(ApiUrlTest, CommonParametersFollowTheNetwork) {
  struct Case {
    ReachabilityStatus status;
    std::optional<RadioAccessTechnology> technology;
    std::map<std::string, std::string> expected;  // "" = absent
  };
  // A row checks only the keys it lists, so a short row makes no statement about the other
  // parameters.
  const std::vector<Case> cases = {
      {ReachabilityStatus::Cellular, RadioAccessTechnology::LTE,
       {{"network_type", "MOBILE"}, {"network_subtype", "LTE"}, {"network_operator", "examplecell"}}},
      {ReachabilityStatus::Cellular, RadioAccessTechnology::CDMAEVDORevA,
       {{"network_type", "MOBILE"}, {"network_subtype", "CDMA"}}},
      {ReachabilityStatus::Cellular, RadioAccessTechnology::HSDPA, {{"network_subtype", "3G"}}},
      {ReachabilityStatus::Cellular, RadioAccessTechnology::Edge, {{"network_subtype", "2G"}}},
      // 5G is not named: no subtype, still cellular.
      {ReachabilityStatus::Cellular, RadioAccessTechnology::NR, {{"network_type", "MOBILE"}, {"network_subtype", ""}}},
      {ReachabilityStatus::Cellular, std::nullopt, {{"network_subtype", ""}}},
      // On Wi-Fi the radio is ignored; the carrier is still sent.
      {ReachabilityStatus::WiFi, RadioAccessTechnology::LTE,
       {{"network_type", "WIFI"}, {"network_subtype", "WIFI"}, {"network_operator", "examplecell"}}},
      {ReachabilityStatus::NotReachable, RadioAccessTechnology::LTE,
       {{"network_type", ""}, {"network_subtype", ""}, {"cc", "in"}}},
  };
  setCarrier("Examplecell", "in");
  for (const auto& c : cases) {
    // Set anew for each row, including to nullopt, so that no row inherits the technology of the
    // one before it.
    Telephony::shared().setRadioAccessTechnology("0000000100000001", c.technology);
    setNetwork(c.status);
    std::map<std::string, std::string> got;
    for (const auto& [k, v] : params(Util::constructApiRequest("content.getCharts", nullptr))) got[k] = v;
    for (const auto& [key, value] : c.expected) {
      SCOPED_TRACE(key + " status " + std::to_string(int(c.status)));
      // Absence is tested with count, because got[key] would insert an empty string and make a
      // missing parameter look like one sent without a value.
      if (value.empty()) {
        EXPECT_EQ(got.count(key), 0u);
      } else {
        EXPECT_EQ(got[key], value);
      }
    }
  }
}

TEST_F(ApiUrlTest, ValuesAreEncodedWithTheUnreservedSetAndCannotAddParameters) {
  setNetwork(ReachabilityStatus::WiFi);
  // The carrier name is outside text too, so it gets the same encoding as caller values, besides
  // being lowered in case.
  setCarrier("Ex ample/Cell&x=1", "in");
  const Value p{{"query", "a b/c&__call=user.logout&x=1+2?#"},
                {"title", "caf\u00e9 ~._-"},
                {"n", 7},
                {"f", true},
                {"z", nullptr}};
  const std::string url = Util::constructApiRequest("search.getResults", p);
  // The '&' on both sides pins the whole value, not just a part of it. A space becomes %20 and a
  // literal plus becomes %2B, so the two stay distinct after decoding.
  EXPECT_NE(url.find("&query=a%20b%2Fc%26__call%3Duser.logout%26x%3D1%2B2%3F%23&"), std::string::npos) << url;
  // The accented letter is encoded as its two UTF-8 bytes, C3 and A9, with upper-case hex digits,
  // while ~ . _ and - pass through unchanged.
  EXPECT_NE(url.find("&title=caf%C3%A9%20~._-&"), std::string::npos) << url;
  EXPECT_NE(url.find("&n=7&"), std::string::npos);
  EXPECT_NE(url.find("&f=true&"), std::string::npos);
  // A null value keeps its name and is sent empty; it does not remove the parameter.
  EXPECT_NE(url.find("&z=&"), std::string::npos);
  EXPECT_NE(url.find("&network_operator=ex%20ample%2Fcell%26x%3D1&"), std::string::npos) << url;

  // Decoded, every value round-trips and __call appears once.
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& [k, v] : params(url)) seen[k].push_back(v);
  EXPECT_EQ(seen["__call"], std::vector<std::string>{"search.getResults"});
  EXPECT_EQ(seen["query"], std::vector<std::string>{"a b/c&__call=user.logout&x=1+2?#"});
  // Both the query value and the carrier name contain "x=1", so an x parameter here would mean
  // that one of them had broken out of its value.
  EXPECT_EQ(seen.count("x"), 0u);
}

TEST_F(ApiUrlTest, MethodNamesAreValidated) {
  setNetwork(ReachabilityStatus::WiFi);
  struct Case {
    std::string method;
    bool valid;
  };
  // Letters, digits, dots and underscores pass. The refused names hold a separator, a space, a
  // slash or a letter outside ASCII.
  for (const Case& c : std::vector<Case>{{"content.getAlbumDetails", true},
                                         {"user_v2.get9", true},
                                         {"a&b=c", false},
                                         {"x y", false},
                                         {"../admin", false},
                                         {"a?b", false},
                                         {"a#b", false},
                                         {"m\u00e9thode", false}}) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(api_url::isValidMethodName(c.method), c.valid);
    // An empty string is how the builders report a refused name, so a caller has to test for it
    // before sending.
    EXPECT_EQ(Util::constructApiRequest(c.method, nullptr).empty(), !c.valid);
    EXPECT_EQ(Util::constructApiWebSocketRequest(c.method, nullptr).empty(), !c.valid);
    EXPECT_EQ(API::constructApiRequest(c.method, nullptr).empty(), !c.valid);
  }
  // An empty method: the Util builders still build (empty __call); the older builder gives "".
  EXPECT_EQ(Util::constructApiRequest("", nullptr).rfind(std::string(kHost) + "/api.php?__call=&app_version=8.6", 0), 0u);
  // The caller's parameters don't rescue an empty method: the result is still "", not a URL with a
  // blank __call.
  EXPECT_EQ(API::constructApiRequest("", Value{{"a", "b"}}), "");
}

TEST_F(ApiUrlTest, OlderBuilderUsesCallerParametersOnlyWhenThereAreSome) {
  setNetwork(ReachabilityStatus::WiFi);
  const std::string bare = API::constructApiRequest("content.getCharts", nullptr);
  EXPECT_EQ(API::constructApiRequest("content.getCharts", Value::object()), bare);
  // An array has no parameter names, so it is treated like null or an empty object and its
  // elements appear nowhere in the URL.
  EXPECT_EQ(API::constructApiRequest("content.getCharts", Value::array({1, 2})), bare);
  EXPECT_NE(bare.find("__call=content.getCharts&app_version="), std::string::npos);
  EXPECT_EQ(bare.find("dolby_support"), std::string::npos);
}

TEST_F(ApiUrlTest, DeviceTypeUsesTheModelNameAndTheUserAgentTheGenericModel) {
  auto& device = world().service<platform::DeviceInfo>();
  // The machine identifier is translated to a model name for device_type. It stays set for the
  // User-Agent checks below, which still expect plain "iPhone".
  device.setMachine("iPhone13,3");
  EXPECT_NE(Util::constructApiRequest("a.b", nullptr).find("&device_type=iPhone_12_Pro&"), std::string::npos);

  platform::HttpRequest request;
  // The header uses the two-decimal scale, 3.00; the shortest form has to be asked for explicitly
  // and gives 3.0.
  API::setUserAgent(request);
  EXPECT_EQ(request.headers.get("User-Agent"), "MelvoSDK/1.2.0 (iPhone; iOS 14.2; Scale/3.00)");
  EXPECT_EQ(api_url::userAgent(api_url::ScaleFormat::Shortest), "MelvoSDK/1.2.0 (iPhone; iOS 14.2; Scale/3.0)");

  struct Case {
    double scale;
    const char* two;
    const char* shortest;
  };
  // Two decimals round, so 2.608 becomes 2.61, while the shortest form keeps 2.608. Whole numbers
  // retain one decimal there: 2 becomes "2.0".
  for (const Case& c : {Case{2, "2.00", "2.0"}, Case{3, "3.00", "3.0"}, Case{2.5, "2.50", "2.5"},
                        Case{2.608, "2.61", "2.608"}, Case{1, "1.00", "1.0"}}) {
    EXPECT_EQ(api_url::formatScale(c.scale, api_url::ScaleFormat::TwoDecimals), c.two);
    EXPECT_EQ(api_url::formatScale(c.scale, api_url::ScaleFormat::Shortest), c.shortest);
  }
}

TEST_F(ApiUrlTest, PersistentHostOverrides) {
  auto& defaults = platform::UserDefaults::standard();
  // Replaces the fixture's host, so that the first checks can show that nothing was applied.
  ApiHosts::setApiServerHostName(ApiHosts::kDefaultApiServerHostName);

  // Neither an empty string nor a number counts as a stored host, and both leave the defaults in
  // force.
  defaults.set(ApiHosts::kPersistentServerKey, "");
  defaults.set(ApiHosts::kPersistentSocketServerKey, 5);
  Util::checkForPersistentServer();
  Util::checkForPersistentSocketServer();
  EXPECT_EQ(ApiHosts::apiServerHostName(), ApiHosts::kDefaultApiServerHostName);
  EXPECT_EQ(ApiHosts::socketServerHostName(), ApiHosts::kDefaultSocketServerHostName);

  defaults.set(ApiHosts::kPersistentServerKey, "https://dev.example.test");
  defaults.set(ApiHosts::kPersistentSocketServerKey, "ws.dev.example.test");
  // Each check applies only its own key: after this call the API host has changed, while the
  // socket host stays at its default until the second check runs.
  Util::checkForPersistentServer();
  EXPECT_EQ(ApiHosts::apiServerHostName(), "https://dev.example.test");
  EXPECT_EQ(ApiHosts::socketServerHostName(), ApiHosts::kDefaultSocketServerHostName);
  Util::checkForPersistentSocketServer();
  EXPECT_EQ(ApiHosts::socketServerHostName(), "ws.dev.example.test");
  // rfind with position 0 can match only at the start, so a result of 0 means that the URL begins
  // with this text.
  EXPECT_EQ(Util::constructApiRequest("a.b", nullptr).rfind("https://dev.example.test/api.php?__call=a.b&", 0), 0u);

  // A stored host that could not have been accepted (an older install, a hand-edited file) is
  // not applied.
  defaults.set(ApiHosts::kPersistentServerKey, "http://evil.example.test");
  defaults.set(ApiHosts::kPersistentSocketServerKey, "ws://evil.example.test");
  Util::checkForPersistentServer();
  Util::checkForPersistentSocketServer();
  // A refused stored host leaves the last accepted one in place. This differs from a refused
  // setting, which falls back to the default host.
  EXPECT_EQ(ApiHosts::apiServerHostName(), "https://dev.example.test");
  EXPECT_EQ(ApiHosts::socketServerHostName(), "ws.dev.example.test");
}

// A host application names the service through the settings (code, environment or settings
// file); a host the checks refuse falls back to the public one and says so; the developer
// console's override still wins.
TEST(ApiHostsSettingsTest, HostsComeFromTheSettings) {
  // Uses a bare world instead of the fixture, whose SetUp installs a host override; an override
  // takes precedence and would hide the settings tested here.
  test::TestWorld world;
  auto& configuration = platform::Configuration::current();
  EXPECT_EQ(ApiHosts::apiServerHostName(), ApiHosts::kDefaultApiServerHostName);
  EXPECT_EQ(ApiHosts::socketServerHostName(), ApiHosts::kDefaultSocketServerHostName);

  configuration.set(platform::settings::apiServerHost, "http://127.0.0.1:8080");
  configuration.set(platform::settings::socketServerHost, "ws://127.0.0.1:8081");
  EXPECT_EQ(ApiHosts::apiServerHostName(), "http://127.0.0.1:8080");
  EXPECT_EQ(ApiHosts::socketServerHostName(), "ws://127.0.0.1:8081");
  EXPECT_EQ(Util::constructApiRequest("a.b", nullptr).rfind("http://127.0.0.1:8080/api.php?__call=a.b&", 0), 0u);

  // Resetting the setting brings the default back without a restart, so the host is not fixed at
  // its first use.
  configuration.reset(platform::settings::apiServerHost);
  EXPECT_EQ(ApiHosts::apiServerHostName(), ApiHosts::kDefaultApiServerHostName);
  // The environment as a World finds it at the setting's first read.
  ::setenv("MELVO_API_SERVER_HOST", "https://api.example.test", 1);
  // The restart makes the setting be read afresh; the variable has to be in the environment before
  // that first read.
  world.restart();
  EXPECT_EQ(ApiHosts::apiServerHostName(), "https://api.example.test");
  ::unsetenv("MELVO_API_SERVER_HOST");
  // Restarts once more after the variable is removed, so that its value doesn't carry over into
  // the refusal case.
  world.restart();

  {
    // Opened before the host is set and read, so that the message is caught whichever of the two
    // steps writes it.
    platform::LogCapture log;
    platform::Configuration::current().set(platform::settings::apiServerHost, "http://api.example.test");  // plain http, not loopback
    EXPECT_EQ(ApiHosts::apiServerHostName(), ApiHosts::kDefaultApiServerHostName);
    // The message names the environment variable even though the value was set from code.
    EXPECT_TRUE(log.contains("service.api_hosts", "MELVO_API_SERVER_HOST"));
  }

  // The refused setting is still stored at this point, and the override wins over it as well.
  ApiHosts::setApiServerHostName("https://dev.example.test");
  EXPECT_EQ(ApiHosts::apiServerHostName(), "https://dev.example.test");
}

TEST(ApiHostsTest, OverridesAcceptOnlySecureOrLoopbackHosts) {
  struct Case {
    const char* host;
    bool api;
    bool socket;
  };
  // No row passes both checks. API hosts need an http or https scheme, matched without regard to
  // case; socket hosts may be bare names or use ws or wss. The unencrypted schemes pass only for
  // loopback hosts. User info, paths, queries, whitespace, and empty or six-digit ports are
  // refused.
  const Case cases[] = {
      {"https://qa.melvo.com", true, false},
      {"HTTPS://qa.melvo.com:8443", true, false},
      {"http://127.0.0.1:8080", true, false},
      {"http://localhost", true, false},
      {"http://[::1]:80", true, false},
      {"http://qa.melvo.com", false, false},
      {"https://user:pw@qa.melvo.com", false, false},
      {"https://qa.melvo.com/path", false, false},
      {"https://qa.melvo.com?x=1", false, false},
      {"https://qa melvo.com", false, false},
      {"https://qa.melvo.com\n", false, false},
      {"https://", false, false},
      {"https://host:", false, false},
      {"https://host:123456", false, false},
      {"ws.melvo.com", false, true},
      {"ws.melvo.com:443", false, true},
      {"wss://ws.melvo.com", false, true},
      {"ws://127.0.0.1:8081", false, true},
      {"ws://ws.melvo.com", false, false},
      {"ftp://ws.melvo.com", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    std::string host = c.host;
    EXPECT_EQ(ApiHosts::isAcceptableApiHost(host), c.api) << c.host;
    EXPECT_EQ(ApiHosts::isAcceptableSocketHost(host), c.socket) << c.host;
  }
}

}  // namespace
}  // namespace melvo

namespace melvo {
namespace {

// Calls that add, delete or change anything are marked so that the transport never resends
// them; reads ("get..." actions) are not.
TEST(ApiCallKinds, OnlyReadsMayBeResent) {
  // The method name may come from the URL's query or, as in the rows with a form, from the posted
  // fields.
  const struct {
    std::string url;
    std::vector<std::pair<std::string, std::string>> form;
    bool changesState;
  } cases[] = {
      {"https://h/api.php?__call=library.add&entity_ids=1", {}, true},
      {"https://h/api.php?__call=library.delete&entity_ids=1", {}, true},
      {"https://h/api.php?__call=playlist.delete&listid=7", {}, true},
      {"https://h/api.php?x=1&__call=social.follow", {}, true},
      {"https://h/api.php?__call=webradio.createStation", {}, true},
      {"https://h/api.php", {{"__call", "playlist.rename"}}, true},
      {"https://h/api.php?__call=song.getDetails&pids=1", {}, false},
      {"https://h/api.php?__call=library.getAll", {}, false},
      {"https://h/api.php?__call=autocomplete.get&query=a", {}, false},
      {"https://h/api.php?__call=reco.getreco#frag", {}, false},
      {"https://h/api.php", {{"__call", "content.getAlbums"}}, false},
      {"https://img.example/500x500.jpg", {}, false},       // not a call of a service method
      {"https://h/api.php?my__call=library.add", {}, false},  // another parameter
  };
  // The name must match whole: my__call is ignored, and __call is found even behind another
  // parameter. What decides is the action after the dot, so library.getAll is a read while
  // library.add is not. A request without a method name counts as changing nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(api_url::callChangesState(c.url, c.form), c.changesState) << c.url;
  }
}

}  // namespace
}  // namespace melvo
