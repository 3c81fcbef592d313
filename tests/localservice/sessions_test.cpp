// The sign-in sessions of the local service over its own restarts: a login's cookies last beyond
// the client's session, and a service started again on the same data folder still knows them
// until a logout; without a data folder a restart forgets them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "melvo/localservice/local_service.h"
#include "support/test_world.h"

namespace melvo::localservice {
namespace {

constexpr const char* kSessionsLogin =
    "/api.php?__call=user.veklogin&ssotoken=sso-1&jtoken=jt-1&subscriberId=sub-1&_format=json";

// One run of the service on `dataDir` (empty: none), with a client of its own.
class SessionsRun {
 public:
  explicit SessionsRun(const std::filesystem::path& dataDir) {
    LocalServiceOptions options;
    options.dataDir = dataDir;
    options.webSocketEndpoint = false;
    service_ = std::make_unique<LocalService>(options);
    started_ = service_->start();
    client_ = std::make_unique<httplib::Client>(service_->baseUrl());
    client_->set_read_timeout(10, 0);
    client_->set_url_encode(false);
  }
  bool started() const { return started_; }
  // The "I" cookie of a carrier login, after checking that both login cookies outlive the
  // client's session.
  std::optional<std::string> login() {
    auto result = client_->Get(kSessionsLogin);
    if (!result) return std::nullopt;
    std::optional<std::string> cookie;
    for (const auto& [name, value] : result->headers) {
      if (name != "Set-Cookie") continue;
      EXPECT_NE(value.find("; Max-Age=31536000"), std::string::npos) << value;
      if (value.rfind("I=", 0) == 0) cookie = value.substr(2, value.find(';') - 2);
    }
    return cookie;
  }
  // Whether the service knows the user of the login cookie `cookie`.
  bool knows(const std::string& cookie) {
    auto result = client_->Get("/api.php?__call=user.getDetails", {{"Cookie", "I=" + cookie}});
    if (!result) return false;
    const Value reply = Value::parse(result->body, nullptr, false);
    return reply.is_object() && !reply.contains("error") && reply.value("type", "") == "user";
  }
  void logout(const std::string& cookie) { client_->Get("/api.php?__call=user.logout", {{"Cookie", "I=" + cookie}}); }

 private:
  std::unique_ptr<LocalService> service_;
  std::unique_ptr<httplib::Client> client_;
  bool started_ = false;
};

TEST(LocalServiceSessions, ALoginOutlivesARestartOnItsDataFolderUntilALogout) {
  test::TestWorld tw;
  struct Case {
    const char* name;
    bool withFolder;
  };
  for (const Case& c : {Case{"with a data folder", true}, Case{"without one", false}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = c.withFolder ? tw.root() / "service-data" : std::filesystem::path();
    std::string cookie;
    {
      SessionsRun first(folder);
      ASSERT_TRUE(first.started());
      auto signedIn = first.login();
      ASSERT_TRUE(signedIn);
      cookie = *signedIn;
      ASSERT_TRUE(first.knows(cookie));
    }
    {
      SessionsRun second(folder);
      ASSERT_TRUE(second.started());
      EXPECT_EQ(second.knows(cookie), c.withFolder);
      EXPECT_FALSE(second.knows("i-other"));
      second.logout(cookie);
      EXPECT_FALSE(second.knows(cookie));
    }
    SessionsRun third(folder);
    ASSERT_TRUE(third.started());
    EXPECT_FALSE(third.knows(cookie)) << "the logout is kept too";
    if (c.withFolder) {
      EXPECT_EQ(std::filesystem::status(folder / "sessions.json").permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
  }
}

// A data folder that cannot hold the sessions stops the start, named with its reason, before
// anything is served (a login would otherwise be lost at the first save, said only in the log).
TEST(LocalServiceSessions, ADataFolderThatCannotBeOneIsRefusedAtStart) {
  test::TestWorld tw;
  const auto file = tw.root() / "sessions-file";
  std::FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  struct Case {
    std::filesystem::path folder;
    std::string said;
  };
  const Case cases[] = {
      {file, "the data folder " + file.string() + " is a file, not a folder"},
      {file / "inside", "the data folder " + (file / "inside").string() + " cannot be made: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    LocalServiceOptions options;
    options.dataDir = c.folder;
    LocalService service(options);
    EXPECT_FALSE(service.start());
    EXPECT_FALSE(service.running());
    EXPECT_EQ(service.lastError(), c.said);
  }
  // A folder that is missing is made.
  SessionsRun fresh(tw.root() / "new" / "service-data");
  EXPECT_TRUE(fresh.started());
  EXPECT_TRUE(std::filesystem::is_directory(tw.root() / "new" / "service-data"));
}

}  // namespace
}  // namespace melvo::localservice
