// How requests and replies appear in log lines at the default level and at debug level.
#include "platform/net/request_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/log.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

constexpr const char* kSecret = "S3cr3t";

// Sets the process's log level for one scope.
class LevelScope {
 public:
  explicit LevelScope(LogLevel level) : previous_(logLevel()) { setLogLevel(level); }
  ~LevelScope() { setLogLevel(previous_); }
  LevelScope(const LevelScope&) = delete;
  LevelScope& operator=(const LevelScope&) = delete;

 private:
  LogLevel previous_;
};

struct RequestLogCase {
  const char* name;
  HttpRequest request;
  // The line at the default level: the request's shape alone.
  std::string shape;
  // Text around the secret that the debug line still shows.
  std::vector<std::string> kept;
};

HttpRequest requestOf(HttpMethod method, std::string url, HttpHeaders headers = {},
                      std::optional<std::string> body = std::nullopt) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  return request;
}

std::vector<RequestLogCase> requestLogCases() {
  using M = HttpMethod;
  return {
      // Shapes that a table of names once missed.
      {"entity-encoded XML element",
       requestOf(M::Post, "https://sso.example/login", {},
                 "<req>&lt;user&gt;u&lt;/user&gt;&lt;password&gt;S3cr3t&lt;/password&gt;</req>"),
       "POST https://sso.example/login", {"&lt;password&gt;<redacted>&lt;/password&gt;", "&lt;user&gt;u"}},
      {"passphrase", requestOf(M::Post, "https://h.example/keys", {}, R"({"passphrase":"S3cr3t","id":7})"),
       "POST https://h.example/keys", {R"("passphrase":"<redacted>")", R"("id":7)"}},
      {"client assertion",
       requestOf(M::Post, "https://idp.example/token", {},
                 "grant_type=client_credentials&client_assertion=S3cr3t&client_id=app"),
       "POST https://idp.example/token", {"client_assertion=<redacted>", "client_id=app"}},
      {"subscriber id", requestOf(M::Get, "https://h.example/sso/verify?subscriberId=S3cr3t&lang=en"),
       "GET https://h.example/sso/verify?subscriberId=&lang=", {"subscriberId=<redacted>", "lang=en"}},
      {"sign-in code", requestOf(M::Get, "https://app.example/callback?code=S3cr3t&state=ok"),
       "GET https://app.example/callback?code=&state=", {"code=<redacted>", "state=ok"}},
      {"Basic authorization before CRLF",
       requestOf(M::Get, "https://h.example:8443/a", {{"Authorization", "Basic S3cr3t=="}, {"Accept", "*/*"}}),
       "GET https://h.example:8443/a", {"Authorization: Basic <redacted>\r\nAccept: */*"}},
      {"Basic value logged without its header's name",
       requestOf(M::Post, "https://h.example/relay", {}, "upstream auth was Basic dXNlcjpTM2NyM3Q=\r\nnext"),
       "POST https://h.example/relay", {"was Basic <redacted>\r\nnext"}},
      {"enciphered stream address",
       requestOf(M::Post, "https://h.example/api.php?__call=song.getDetails", {},
                 R"({"encrypted_media_url":"S3cr3t","title":"Song"})"),
       "POST https://h.example/api.php?__call=song.getDetails",
       {R"("encrypted_media_url":"<redacted>")", R"("title":"Song")"}},
      // A header folded onto its next line (a line break, then blanks): the value there is the
      // secret's too.
      {"Basic credential on a folded line",
       requestOf(M::Post, "https://h.example/relay", {}, "Authorization: Basic\r\n dXNlcjpTM2NyM3Q=\r\nnext"),
       "POST https://h.example/relay", {"Authorization: Basic\r\n <redacted>\r\nnext"}},
      {"Basic credential on a line folded with a tab",
       requestOf(M::Post, "https://h.example/relay", {}, "Authorization: Basic\n\tS3cr3t\nnext"),
       "POST https://h.example/relay", {"Basic\n\t<redacted>\nnext"}},
      {"the whole value on a folded line",
       requestOf(M::Post, "https://h.example/relay", {}, "Authorization:\r\n  Basic S3cr3t\r\nnext"),
       "POST https://h.example/relay", {"Basic <redacted>\r\nnext"}},
      {"Basic standing alone, folded", requestOf(M::Post, "https://h.example/relay", {}, "was Basic\r\n dXNlcjpTM2NyM3Q="),
       "POST https://h.example/relay", {"was Basic\r\n <redacted>"}},
      {"Digest parameters folded",
       requestOf(M::Post, "https://h.example/relay", {},
                 "Authorization: Digest\r\n username=\"u\",\r\n response=\"S3cr3t\"\r\nAccept: */*"),
       "POST https://h.example/relay", {"Authorization: Digest\r\n <redacted>\r\nAccept: */*"}},
      {"a token name's value on a folded line",
       requestOf(M::Post, "https://h.example/relay", {}, "X-Auth-Token:\r\n S3cr3t\r\nAccept: */*"),
       "POST https://h.example/relay", {"<redacted>\r\nAccept: */*"}},
      // Shapes the table always knew.
      {"token in the query", requestOf(M::Get, "https://h.example/p?token=S3cr3t&x=1"),
       "GET https://h.example/p?token=&x=", {"token=<redacted>&x=1"}},
      {"cookie header", requestOf(M::Get, "https://h.example/p", {{"Cookie", "a=1; session=S3cr3t"}}),
       "GET https://h.example/p", {"Cookie: <redacted>"}},
      {"bearer header", requestOf(M::Get, "https://h.example/p", {{"Authorization", "Bearer S3cr3t"}}),
       "GET https://h.example/p", {"Authorization: Bearer <redacted>"}},
      {"JSON access token", requestOf(M::Put, "https://h.example/p", {}, R"({"access_token":"S3cr3t"})"),
       "PUT https://h.example/p", {R"("access_token":"<redacted>")"}},
      {"XML password", requestOf(M::Post, "https://h.example/p", {}, "<password>S3cr3t</password>"),
       "POST https://h.example/p", {"<password><redacted></password>"}},
      {"password in the user part", requestOf(M::Get, "https://me:S3cr3t@h.example/p#frag"),
       "GET https://h.example/p", {"https://me:<redacted>@h.example/p"}},
      {"API key header", requestOf(M::Delete, "https://h.example/p/7", {{"X-Api-Key", "S3cr3t"}}),
       "DELETE https://h.example/p/7", {"X-Api-Key: <redacted>"}},
  };
}

TEST(RequestLog, AtTheDefaultLevelARequestIsItsShapeAndAtDebugLevelItsRedactedText) {
  for (const auto& c : requestLogCases()) {
    SCOPED_TRACE(c.name);
    {
      LevelScope level(LogLevel::Info);
      EXPECT_EQ(requestForLog(c.request), c.shape);
      EXPECT_EQ(requestForLog(c.request.method, c.request.url), c.shape);
      if (c.request.body) {
        EXPECT_EQ(bodyForLog(*c.request.body), std::to_string(c.request.body->size()) + " bytes");
      }
    }
    LevelScope level(LogLevel::Debug);
    const std::string line = requestForLog(c.request);
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find("dXNlcjpTM2NyM3Q="), std::string::npos) << line;
    for (const auto& kept : c.kept) EXPECT_NE(line.find(kept), std::string::npos) << kept << "\n" << line;
    if (c.request.body) {
      const std::string body = bodyForLog(*c.request.body);
      EXPECT_EQ(body.find(kSecret), std::string::npos) << body;
    }
  }
}

// At the default level the query keeps the values of the names the client sends of itself (never
// secret: its method, the format, the versions), so a failure's warning still says which method
// failed; every other value is dropped, and so is a kept name's value that is not plain.
TEST(RequestLog, AtTheDefaultLevelTheQueryKeepsOnlyTheValuesNeverSecret) {
  struct Case {
    const char* name;
    std::string url;
    std::string shape;
  };
  const Case cases[] = {
      {"a call of the content service",
       "https://h.example/api.php?__call=song.getDetails&pids=Hb4Wn8Ry&app_version=8.6&device_type=iPhone13%2C2"
       "&_format=json&ctx=iphoneappsdk&sub_ctx=com.example.host&_marker=false&v=120&partner_app_version=1.2.0"
       "&readable_version=1.2.0&cc=in&network_type=WIFI&network_operator=examplecell&dolby_support=true"
       "&api_version=4",
       "https://h.example/api.php?__call=song.getDetails&pids=&app_version=8.6&device_type=&_format=json"
       "&ctx=iphoneappsdk&sub_ctx=com.example.host&_marker=false&v=120&partner_app_version=1.2.0"
       "&readable_version=1.2.0&cc=&network_type=&network_operator=&dolby_support=&api_version=4"},
      {"a secret beside the method", "https://h.example/api.php?__call=user.login&username=ada&password=S3cr3t",
       "https://h.example/api.php?__call=user.login&username=&password="},
      {"names that only look like kept ones", "https://h.example/p?call=S3cr3t&__call_token=S3cr3t&V=S3cr3t",
       "https://h.example/p?call=&__call_token=&V="},
      {"a kept name's value that is not plain", "https://h.example/p?__call=a%20S3cr3t&_format=x;S3cr3t&v=a+b",
       "https://h.example/p?__call=&_format=&v="},
      {"a kept name's value that is too long",
       "https://h.example/p?__call=" + std::string(65, 'S') + "&api_version=" + std::string(64, '4'),
       "https://h.example/p?__call=&api_version=" + std::string(64, '4')},
      {"a kept name without a value, and a fragment", "https://h.example/p?__call&_format=json#S3cr3t",
       "https://h.example/p?__call=&_format=json"},
  };
  LevelScope level(LogLevel::Info);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(requestForLog(HttpMethod::Get, c.url), "GET " + c.shape);
    EXPECT_EQ(urlShapeForLog(c.url), c.shape);
  }
}

TEST(RequestLog, DebugMessagesAreDroppedBelowTheLevelAndACaptureKeepsTheLevelItIsGiven) {
  std::vector<std::string> seen;
  const LogSink previous = setLogSink([&](LogLevel, std::string_view, std::string_view message) {
    seen.emplace_back(message);
  });
  {
    LevelScope level(LogLevel::Info);
    logDebug("test.level", "hidden");
    logInfo("test.level", "shown");
  }
  setLogSink(previous);
  EXPECT_EQ(seen, std::vector<std::string>{"shown"});
  EXPECT_EQ(logLevel(), LogLevel::Info);
  {
    // A capture sees what production logs: at the level in force, no debug line.
    LogCapture capture;
    logDebug("test.level", "below");
    logInfo("test.level", "at");
    EXPECT_FALSE(capture.contains("test.level", "below"));
    EXPECT_TRUE(capture.contains("test.level", "at"));
  }
  {
    LogCapture capture(LogLevel::Debug);
    logDebug("test.level", "captured");
    EXPECT_TRUE(capture.contains("test.level", "captured"));
  }
  EXPECT_EQ(logLevel(), LogLevel::Info);
}

}  // namespace
}  // namespace melvo::platform
