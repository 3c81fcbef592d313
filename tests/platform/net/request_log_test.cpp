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
       "POST https://h.example/api.php?__call=", {R"("encrypted_media_url":"<redacted>")", R"("title":"Song")"}},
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

TEST(RequestLog, DebugMessagesAreDroppedBelowTheLevelAndACaptureSeesThem) {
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
  LogCapture capture;
  logDebug("test.level", "captured");
  EXPECT_TRUE(capture.contains("test.level", "captured"));
}

}  // namespace
}  // namespace melvo::platform
