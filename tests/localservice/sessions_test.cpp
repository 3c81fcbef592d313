// What the local service keeps over its own restarts: a login's cookies last beyond the client's
// session, and a service started again on the same data folder still knows them until a logout,
// and the users' libraries and playlists; without a data folder a restart forgets them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "support/log_capture.h"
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
  // The reply to a method called as the user of `cookie` (`query`: "method&param=value...").
  Value call(const std::string& cookie, const std::string& query) {
    auto result = client_->Get("/api.php?__call=" + query + "&_format=json", {{"Cookie", "I=" + cookie}});
    return result ? Value::parse(result->body, nullptr, false) : Value();
  }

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

// The users' libraries and playlists are kept in the data folder too: a song added and a playlist
// made before a restart are there after it (a second demo run on one sandbox syncs with what the
// first left); without a folder a restart forgets them.
TEST(LocalServiceSessions, ALibraryAndItsPlaylistsOutliveARestartOnTheDataFolder) {
  test::TestWorld tw;
  constexpr const char* kSong = "Qk7Lm2Zx";
  const auto songs = [](const Value& library) {
    std::vector<std::string> ids;
    for (const Value& id : library.value("song", Value::array())) ids.push_back(id.is_string() ? id.get<std::string>() : "");
    return ids;
  };
  const auto playlists = [](const Value& library) {
    std::vector<std::string> ids;
    for (const Value& entry : library.value("playlist", Value::array())) ids.push_back(entry.value("id", ""));
    return ids;
  };
  for (const bool withFolder : {true, false}) {
    SCOPED_TRACE(withFolder ? "with a data folder" : "without one");
    const std::filesystem::path folder = withFolder ? tw.root() / "service-data" : std::filesystem::path();
    std::string cookie;
    std::string playlist;
    {
      SessionsRun first(folder);
      ASSERT_TRUE(first.started());
      auto signedIn = first.login();
      ASSERT_TRUE(signedIn);
      cookie = *signedIn;
      ASSERT_EQ(first.call(cookie, std::string("library.add&entity_type=song&entity_ids=") + kSong).value("status", ""),
                "success");
      const Value made = first.call(cookie, std::string("playlist.create&listname=Road%20trip&contents=~~") + kSong + "~");
      ASSERT_EQ(made.value("status", ""), "success") << made.dump();
      playlist = made["details"].value("id", "");
      ASSERT_FALSE(playlist.empty());
      const Value library = first.call(cookie, "library.getAll");
      ASSERT_EQ(songs(library), std::vector<std::string>{kSong});
      ASSERT_NE(std::find(playlists(library).begin(), playlists(library).end(), playlist), playlists(library).end());
    }
    SessionsRun second(folder);
    ASSERT_TRUE(second.started());
    if (!withFolder) {
      // Nobody is signed in after a restart without a folder: a new login finds an empty library.
      auto signedIn = second.login();
      ASSERT_TRUE(signedIn);
      cookie = *signedIn;
    }
    const Value library = second.call(cookie, "library.getAll");
    const auto ids = playlists(library);
    EXPECT_EQ(songs(library), withFolder ? std::vector<std::string>{kSong} : std::vector<std::string>{});
    EXPECT_EQ(std::find(ids.begin(), ids.end(), playlist) != ids.end(), withFolder);
    if (withFolder) {
      EXPECT_EQ(second.call(cookie, "playlist.getDetails&listid=" + playlist).value("title", ""), "Road trip");
      EXPECT_EQ(std::filesystem::status(folder / "library.json").permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
  }
}

// A station outlives a restart on the data folder: a listener's song batches go on where the
// station stood; without a folder the restarted service no longer knows it.
TEST(LocalServiceSessions, ARadioStationOutlivesARestartOnTheDataFolder) {
  test::TestWorld tw;
  const auto songIds = [](const Value& batch) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; batch.contains(std::to_string(i)); ++i) ids.push_back(batch[std::to_string(i)]["song"].value("id", ""));
    return ids;
  };
  for (const bool withFolder : {true, false}) {
    SCOPED_TRACE(withFolder ? "with a data folder" : "without one");
    const std::filesystem::path folder = withFolder ? tw.root() / "radio-data" : std::filesystem::path();
    std::string station;
    std::vector<std::string> continued;  // the two batches after the first, without a restart
    {
      SessionsRun first(folder);
      ASSERT_TRUE(first.started());
      station = first.call("", "webradio.createStation&pid=Qk7Lm2Zx&query=Song").value("stationid", "");
      ASSERT_FALSE(station.empty());
      ASSERT_EQ(songIds(first.call("", "webradio.getSong&k=3&stationid=" + station)).size(), 3u);
      {
        SessionsRun probe(tw.root() / "radio-probe");  // the same station's course, uninterrupted
        ASSERT_TRUE(probe.started());
        ASSERT_EQ(probe.call("", "webradio.createStation&pid=Qk7Lm2Zx&query=Song").value("stationid", ""), station);
        probe.call("", "webradio.getSong&k=3&stationid=" + station);
        continued = songIds(probe.call("", "webradio.getSong&k=3&stationid=" + station));
      }
    }
    SessionsRun second(folder);
    ASSERT_TRUE(second.started());
    const Value batch = second.call("", "webradio.getSong&k=3&stationid=" + station);
    if (withFolder) {
      EXPECT_EQ(songIds(batch), continued) << batch.dump();
      EXPECT_EQ(std::filesystem::status(folder / "radio.json").permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } else {
      EXPECT_EQ(batch.value("status", ""), "failure") << batch.dump();
    }
  }
}

// A kept file that does not read (cut, not JSON, not an object) is said at the start, set aside
// with its bytes, and the service starts without it; the first save writes a file of its own
// beside it, never over it.
TEST(LocalServiceSessions, ADamagedKeptFileIsSetAsideAndSaid) {
  const struct {
    const char* file;
    const char* bytes;
  } cases[] = {
      {"radio.json", "{\"radio_stations\": {\"s1\": "},
      {"library.json", "not json at all"},
      {"sessions.json", "[1, 2, 3]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld tw;
    const auto folder = tw.root() / "kept";
    std::filesystem::create_directories(folder);
    {
      std::FILE* out = std::fopen((folder / c.file).c_str(), "w");
      ASSERT_NE(out, nullptr);
      std::fputs(c.bytes, out);
      std::fclose(out);
    }
    platform::LogCapture log;
    SessionsRun run(folder);
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(log.contains("localservice.saved_state", std::string(c.file) + " is damaged")) << c.file;
    const auto aside = folder / (std::string(c.file) + ".damaged");
    ASSERT_TRUE(std::filesystem::exists(aside));
    // Something of every file changes: a station, a playlist, a login.
    run.call("", "webradio.createStation&pid=Qk7Lm2Zx&query=Song");
    run.login();
    std::FILE* in = std::fopen(aside.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char kept[64] = {};
    std::fgets(kept, sizeof kept, in);
    std::fclose(in);
    EXPECT_STREQ(kept, c.bytes);
  }
}

// What a failed write leaves behind (a full disk, here a file size limit: the write stops part
// way): nothing but the files that were whole before it, no cut or empty "*.json.new".
TEST(LocalServiceSessions, AFailedSaveLeavesNoPartFile) {
  test::TestWorld tw;
  const auto folder = tw.root() / "kept";
  SessionsRun run(folder);
  ASSERT_TRUE(run.started());
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  run.call("", "webradio.createStation&pid=Qk7Lm2Zx&query=Song");
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(std::filesystem::exists(folder / "radio.json"));
  EXPECT_FALSE(std::filesystem::exists(folder / "radio.json.new"));
  run.call("", "webradio.createStation&pid=Xy7Lm2Zx&query=Other");
  EXPECT_TRUE(std::filesystem::exists(folder / "radio.json"));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_NE(entry.path().extension(), ".new") << entry.path();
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
  // A folder that is missing is made, its user's only (and its missing parents) whatever the umask.
  const mode_t umask = ::umask(022);
  SessionsRun fresh(tw.root() / "new" / "service-data");
  ::umask(umask);
  EXPECT_TRUE(fresh.started());
  for (const auto& made : {tw.root() / "new", tw.root() / "new" / "service-data"}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
}

}  // namespace
}  // namespace melvo::localservice
