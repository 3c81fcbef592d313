#include "platform/net/http_client.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/sandbox.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// What the server saw of the last request.
struct Seen {
  std::string method, path, body, rawQuery;
  httplib::Headers headers;
  httplib::Params params;
};

// Holds handlers until the test releases them (bounded, so a failing test cannot hang).
class Gate {
 public:
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait_for(lock, seconds(20), [&] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool waitForWaiting(int n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, seconds(10), [&] { return waiting_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

// A loopback cpp-httplib server on an ephemeral port, plain or TLS.
class TestServer {
 public:
  explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : svr(std::move(server)) {
    svr->set_keep_alive_timeout(1);
    port = svr->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr->listen_after_bind(); });
    // stop() before the listener runs is lost and the join would wait forever.
    while (!svr->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TestServer() {
    gate.open();
    svr->stop();
    if (thread.joinable()) thread.join();
  }
  std::string url(const std::string& path, const std::string& scheme = "http", const std::string& host = "127.0.0.1") const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
  }
  void record(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(m);
    seen.method = req.method;
    seen.path = req.path;
    seen.body = req.body;
    seen.headers = req.headers;
    seen.params = req.params;
    seen.rawQuery = req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1);
  }
  Seen last() {
    std::lock_guard<std::mutex> lock(m);
    return seen;
  }

  std::unique_ptr<httplib::Server> svr;
  int port = 0;
  std::thread thread;
  Gate gate;
  std::mutex m;
  Seen seen;
};

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() { routes(); }
  // Held handlers are let go before the server stops, so a failing test cannot keep it.
  ~HttpClientTest() override {
    std::lock_guard<std::mutex> lock(gatesMutex);
    for (auto& [key, g] : gates) g->open();
  }

  // The gate that holds the replies of key `k` (made on first use, by the test or a handler).
  Gate& gate(const std::string& k) {
    std::lock_guard<std::mutex> lock(gatesMutex);
    auto& g = gates[k];
    if (!g) g = std::make_unique<Gate>();
    return *g;
  }

  // A JSON array of `rows` small objects: a body whose reading takes a while.
  static const std::string& largeJson() {
    static const std::string text = [] {
      std::string t = "[";
      for (int i = 0; i < 60000; ++i) {
        if (i) t += ',';
        t += R"({"id":"row)" + std::to_string(i) + R"(","title":"A row of a long list","n":)" + std::to_string(i) + "}";
      }
      return t + "]";
    }();
    return text;
  }

  void routes() {
    auto& s = *server.svr;
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      server.record(req);
      res.set_content(R"({"ok":true})", "application/json");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Delete("/echo", echo);
    s.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status != 204) res.set_content(R"({"error":"x"})", "application/json");
    });
    s.Get("/type", [](const httplib::Request& req, httplib::Response& res) {
      std::string body = req.has_param("empty") ? "" : "body";
      res.set_content(body, req.get_param_value("t").c_str());
    });
    s.Get("/notype", [](const httplib::Request&, httplib::Response& res) {
      res.body = "bare";
    });
    s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      size_t n = std::stoul(req.get_param_value("n"));
      if (req.has_param("chunked")) {
        res.set_chunked_content_provider("application/octet-stream", [n](size_t offset, httplib::DataSink& sink) {
          if (offset >= n) {
            sink.done();
            return true;
          }
          std::string chunk(std::min<size_t>(4096, n - offset), 'x');
          sink.write(chunk.data(), chunk.size());
          return true;
        });
      } else {
        res.set_content(std::string(n, 'x'), "application/octet-stream");
      }
    });
    s.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
      // Promises 100000 bytes, sends 10 and drops the connection.
      res.set_content_provider(100000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("0123456789", 10);
        return true;
      });
    });
    s.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
      server.gate.wait();
      res.set_content("late", "text/plain");
    });
    // Waits for the gate of "k", then replies with a large JSON body ("large") or the text "c".
    s.Get("/held", [this](const httplib::Request& req, httplib::Response& res) {
      gate(req.get_param_value("k")).wait();
      if (req.has_param("large")) res.set_content(largeJson(), "application/json");
      else res.set_content(req.get_param_value("c"), "application/json");
    });
    s.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Set-Cookie", "hop=1");
      res.set_redirect(req.get_param_value("to"), 302);
    });
    s.Get("/file", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("c"), "application/octet-stream");
    });
  }

  // Runs one request to its completion on the main loop.
  HttpResponse run(HttpRequest request) {
    std::optional<HttpResponse> result;
    client().start(std::move(request), [&](HttpResponse r) {
      EXPECT_TRUE(world().mainLoop().isMainThread());
      result = std::move(r);
    });
    EXPECT_TRUE(world().runUntil([&] { return result.has_value(); }, seconds(20)));
    return result ? *result : HttpResponse{};
  }
  HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = server.url(path);
    return r;
  }

  test::DrivenWorld& world() { return tw.world(); }
  HttpClient& client() { return HttpClient::shared(); }

  std::mutex gatesMutex;  // the gates outlive the server's handlers
  std::map<std::string, std::unique_ptr<Gate>> gates;
  TestServer server;     // outlives the World, so the client closes its connections first
  test::TestWorld tw;
};

std::optional<HttpErrorCode> codeOf(const HttpResponse& r) {
  return r.error ? std::optional<HttpErrorCode>(r.error->code) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(HttpClientTest, GetPutsFormInTheQueryEncodedWithTheUnreservedSet) {
  HttpRequest r = get("/echo?__call=song.get");
  r.form = {{"q", "a b&c=d+e"}, {"lang", "héllo"}, {"id", "5~x_y.z-"}};
  auto res = run(r);
  ASSERT_TRUE(res.ok()) << res.error->message;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, R"({"ok":true})");
  auto seen = server.last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.rawQuery, "__call=song.get&q=a%20b%26c%3Dd%2Be&lang=h%C3%A9llo&id=5~x_y.z-");
  EXPECT_EQ(seen.params.find("q")->second, "a b&c=d+e");
  EXPECT_EQ(seen.body, "");
}

TEST_F(HttpClientTest, MethodsCarryFormWhereTheyShould) {
  struct Case {
    HttpMethod method;
    const char* name;
    bool inBody;
  } cases[] = {{HttpMethod::Post, "POST", true},
               {HttpMethod::Put, "PUT", true},
               {HttpMethod::Delete, "DELETE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest r = get("/echo");
    r.method = c.method;
    r.form = {{"batch_params", "[{\"a\":1}]"}, {"x", "1 2"}};
    auto res = run(r);
    ASSERT_TRUE(res.ok());
    auto seen = server.last();
    EXPECT_EQ(seen.method, c.name);
    const std::string encoded = "batch_params=%5B%7B%22a%22%3A1%7D%5D&x=1%202";
    if (c.inBody) {
      EXPECT_EQ(seen.body, encoded);
      EXPECT_EQ(seen.rawQuery, "");
      EXPECT_EQ(httplib::detail::get_header_value(seen.headers, "Content-Type", 0, ""),
                std::string("application/x-www-form-urlencoded"));
    } else {
      EXPECT_EQ(seen.rawQuery, encoded);
    }
  }
}

TEST_F(HttpClientTest, RawBodyGoesAsGivenWithTheCallersType) {
  HttpRequest r = get("/echo");
  r.method = HttpMethod::Post;
  r.body = R"({"deviceInfo":{}})";
  r.headers.set("Content-Type", "application/json");
  r.form = {{"k", "v"}};
  ASSERT_TRUE(run(r).ok());
  auto seen = server.last();
  EXPECT_EQ(seen.body, R"({"deviceInfo":{}})");
  EXPECT_EQ(seen.rawQuery, "k=v");
  EXPECT_EQ(httplib::detail::get_header_value(seen.headers, "Content-Type", 0, ""), std::string("application/json"));
}

TEST_F(HttpClientTest, HeadersAreTheCallersOnly) {
  HttpRequest r = get("/echo");
  r.headers.set("User-Agent", "first");
  r.headers.set("user-agent", "MelvoSDK/1.2.0 (x; iOS 17.0; Scale/3.00)");  // replaces, any case
  r.headers.set("Cookie", "a=1; b=2");
  r.headers.add("X-Many", "1");
  ASSERT_TRUE(run(r).ok());
  auto seen = server.last();
  EXPECT_EQ(seen.headers.count("User-Agent"), 1u);
  EXPECT_EQ(seen.headers.find("User-Agent")->second, "MelvoSDK/1.2.0 (x; iOS 17.0; Scale/3.00)");
  EXPECT_EQ(seen.headers.find("Cookie")->second, "a=1; b=2");
  EXPECT_EQ(seen.headers.count("X-Many"), 1u);
  // Nothing the caller did not ask for beyond what HTTP needs.
  for (const auto& [name, value] : seen.headers) {
    static const std::set<std::string> allowed = {"host", "user-agent", "cookie", "x-many",
                                                  "remote_addr", "remote_port", "local_addr", "local_port"};
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(allowed.count(lower)) << "unexpected header " << name;
  }
}

TEST_F(HttpClientTest, ReplyHeadersAndSetCookieFields) {
  server.svr->Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=1; Path=/");
    res.set_header("Set-Cookie", "b=2; Max-Age=60");
    res.set_header("X-Thing", "v");
    res.set_content("[]", "application/json; charset=UTF-8");
  });
  auto res = run(get("/cookies"));
  ASSERT_TRUE(res.ok());
  EXPECT_EQ(res.setCookies, (std::vector<std::string>{"a=1; Path=/", "b=2; Max-Age=60"}));
  EXPECT_EQ(res.headers.get("x-THING"), "v");
  EXPECT_EQ(res.headers.getAll("set-cookie").size(), 2u);
  EXPECT_EQ(res.mediaType(), "application/json");
  EXPECT_EQ(res.url, server.url("/cookies"));
}

// ---------------------------------------------------------------------------------------------
// Replies that fail

TEST_F(HttpClientTest, StatusCodes) {
  struct Case {
    int status;
    bool require;
    std::optional<HttpErrorCode> error;
  } cases[] = {
      {200, true, std::nullopt},
      {204, true, std::nullopt},
      {299, true, std::nullopt},
      {500, true, HttpErrorCode::BadServerResponse},
      {404, true, HttpErrorCode::BadServerResponse},
      {302, true, HttpErrorCode::BadServerResponse},  // a redirect without Location
      {500, false, std::nullopt},
      {404, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    HttpRequest r = get("/status/" + std::to_string(c.status));
    r.requireSuccessStatus = c.require;
    auto res = run(r);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(codeOf(res), c.error);
    if (res.error) {
      EXPECT_EQ(res.error->domain, kHttpErrorDomain);
    }
    // The reply stays readable when it failed.
    if (c.status != 204) {
      EXPECT_EQ(res.body, R"({"error":"x"})");
    }
  }
}

TEST_F(HttpClientTest, AcceptableContentTypes) {
  const std::vector<std::string> jsonOrHtml = {"text/html", "application/json", ""};
  struct Case {
    const char* path;
    std::vector<std::string> accepted;
    bool ok;
  } cases[] = {
      {"/type?t=text/plain", jsonOrHtml, false},
      {"/type?t=application/json%3B%20charset%3Dutf-8", jsonOrHtml, true},
      {"/type?t=TEXT/HTML", jsonOrHtml, true},
      {"/type?t=application/xml", {"application/xml", ""}, true},
      {"/type?t=text/plain", {}, true},                // no check
      {"/type?t=text/plain&empty=1", jsonOrHtml, true},  // a reply without body passes
      {"/notype", jsonOrHtml, false},
      {"/notype", {""}, false},  // the empty entry matches nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest r = get(c.path);
    r.acceptableContentTypes = c.accepted;
    auto res = run(r);
    EXPECT_EQ(res.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(codeOf(res), HttpErrorCode::UnacceptableContentType);
    }
  }
}

TEST_F(HttpClientTest, EmptyBodyAndHead) {
  auto res = run(get("/type?t=application/json&empty=1"));
  ASSERT_TRUE(res.ok());
  EXPECT_EQ(res.status, 200);
  EXPECT_TRUE(res.body.empty());

  HttpRequest head = get("/echo");
  head.method = HttpMethod::Head;
  res = run(head);
  ASSERT_TRUE(res.ok());
  EXPECT_TRUE(res.body.empty());
  EXPECT_EQ(res.mediaType(), "application/json");
}

TEST_F(HttpClientTest, BodiesAboveTheMaximumAreRefused) {
  client().setMaxBodyBytes(10000);
  for (const char* path : {"/big?n=10001", "/big?n=50000&chunked=1"}) {
    SCOPED_TRACE(path);
    auto res = run(get(path));
    EXPECT_EQ(codeOf(res), HttpErrorCode::TooLarge);
    EXPECT_LE(res.body.size(), 10000u);
  }
  auto res = run(get("/big?n=10000&chunked=1"));
  EXPECT_TRUE(res.ok());
  EXPECT_EQ(res.body.size(), 10000u);

  // A per-request maximum wins; the setting comes from the Configuration when not set in code.
  HttpRequest r = get("/big?n=20000");
  r.maxBodyBytes = 30000;
  EXPECT_TRUE(run(r).ok());
  EXPECT_EQ(HttpClient::kDefaultMaxBodyBytes, 64u * 1024 * 1024);
}

TEST_F(HttpClientTest, MaximumFromTheConfiguration) {
  world().service<Configuration>().set(HttpClient::kMaxBodyBytesKey, 100);
  EXPECT_EQ(client().maxBodyBytes(), 100u);
  EXPECT_EQ(codeOf(run(get("/big?n=101"))), HttpErrorCode::TooLarge);
}

TEST_F(HttpClientTest, DroppedConnectionIsReported) {
  auto res = run(get("/drop"));
  EXPECT_EQ(codeOf(res), HttpErrorCode::ConnectionLost);
}

// A socket listening on a loopback port of its own, and that port.
int loopbackListener(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener, 8);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return listener;
}

// A loopback server that answers one request with the given bytes as they stand, then closes
// the connection: a reply whose head may say a wrong length.
class RawReplyServer {
 public:
  explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = loopbackListener(port_);
    thread_ = std::thread([this] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::string head;
      char c;
      while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
      ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    });
  }
  ~RawReplyServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }

 private:
  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The body is read whole whatever the head says of its length, and a body whose length is said
// right is held without the slack of growing by doubling.
TEST_F(HttpClientTest, BodiesAreReadRightWhateverTheirHeadSaysOfTheirLength) {
  const std::string body(100000, 'b');
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  auto chunked = [&] {
    std::string out = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += 7000) {
      const std::string piece = body.substr(at, 7000);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
  };
  auto withLength = [&](size_t length) {
    return head + "Content-Length: " + std::to_string(length) + "\r\n\r\n" + body;
  };
  struct Case {
    const char* name;
    std::string reply;
    std::string expectedBody;
    std::optional<HttpErrorCode> error;
    bool tight;  // held in about its own size
  };
  const Case cases[] = {
      {"length said right", withLength(body.size()), body, std::nullopt, true},
      {"no length, ends at close", head + "Connection: close\r\n\r\n" + body, body, std::nullopt, false},
      {"chunked", chunked(), body, std::nullopt, false},
      {"length smaller than the body", withLength(1000), body.substr(0, 1000), std::nullopt, false},
      {"length larger than the body", withLength(body.size() + 5000), body, HttpErrorCode::ConnectionLost, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawReplyServer raw(c.reply);
    HttpRequest r;
    r.url = raw.url();
    // The room the body was read into, as the completion receives it (a copy would trim it).
    std::optional<HttpResponse> result;
    size_t capacity = 0;
    client().start(std::move(r), [&](HttpResponse reply) {
      capacity = reply.body.capacity();
      result = std::move(reply);
    });
    ASSERT_TRUE(world().runUntil([&] { return result.has_value(); }, seconds(20)));
    const HttpResponse& res = *result;
    EXPECT_EQ(codeOf(res), c.error);
    if (c.error) {
      EXPECT_LE(res.body.size(), c.expectedBody.size());
      continue;
    }
    EXPECT_EQ(res.body, c.expectedBody);
    if (c.tight) EXPECT_LT(capacity, body.size() + body.size() / 10);
  }

  // A length above the most a body may hold is refused before any room is set aside for it.
  client().setMaxBodyBytes(10000);
  RawReplyServer claiming(head + "Content-Length: 2000000000\r\n\r\n" + body);
  HttpRequest r;
  r.url = claiming.url();
  EXPECT_EQ(codeOf(run(r)), HttpErrorCode::TooLarge);
}

// A loopback server that answers the first request of each connection and drops the
// connection, without a reply, at the second one: a pooled connection that died.
class DroppingSecondRequestServer {
 public:
  DroppingSecondRequestServer() {
    listener_ = loopbackListener(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~DroppingSecondRequestServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
    {
      std::lock_guard lock(m_);
      for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : connections_) t.join();
    for (int fd : fds_) ::close(fd);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int timesSeen(const std::string& path) {
    std::lock_guard lock(m_);
    return seen_[path];
  }

 private:
  void serve() {
    while (!stop_) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      {
        std::lock_guard lock(m_);
        fds_.push_back(fd);
      }
      connections_.emplace_back([this, fd] { converse(fd); });
    }
  }
  void converse(int fd) {
    std::string buffer;
    for (int request = 0;; ++request) {
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      const std::string head = buffer.substr(0, end);
      buffer.erase(0, end + 4);
      const std::size_t space = head.find(' ');
      const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
      {
        std::lock_guard lock(m_);
        ++seen_[path];
      }
      if (request > 0) break;
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::shutdown(fd, SHUT_RDWR);  // dropped without a reply
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
  std::mutex m_;
  std::map<std::string, int> seen_;
  std::vector<int> fds_;
};

// A request that changes state never reaches the service twice: it does not go out on a pooled
// connection, which libcurl would silently resend on when it turns out dead. Reads may.
TEST_F(HttpClientTest, RequestsThatChangeStateAreNeverResentOnTheirOwn) {
  const struct {
    const char* path;
    bool changesState;
    int timesSeen;
  } cases[] = {
      {"/library-add", true, 1},
      {"/song-details", false, 2},  // resent on a fresh connection after the pooled one died
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DroppingSecondRequestServer dropping;
    HttpRequest warm;
    warm.url = dropping.url("/warm");
    ASSERT_EQ(run(warm).status, 200);
    HttpRequest request;
    request.url = dropping.url(c.path);
    request.changesState = c.changesState;
    const HttpResponse response = run(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(dropping.timesSeen(c.path), c.timesSeen);
  }
}

TEST_F(HttpClientTest, ConnectionRefusedIsReported) {
  // A port that was just free: nothing listens on it.
  int port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    ::close(fd);
  }
  HttpRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(codeOf(run(r)), HttpErrorCode::CannotConnect);
}

TEST_F(HttpClientTest, RefusedBeforeAnyNetwork) {
  struct Case {
    std::string url;
    bool allowInsecure;
    HttpErrorCode code;
  } cases[] = {
      {"http://example.com/api.php", false, HttpErrorCode::UnsupportedUrl},  // plain http off loopback
      {"http://10.0.0.1/", false, HttpErrorCode::UnsupportedUrl},
      {"http://127.0.0.1.example.com/", false, HttpErrorCode::UnsupportedUrl},
      {"ftp://127.0.0.1/x", false, HttpErrorCode::UnsupportedUrl},
      {"file:///etc/passwd", true, HttpErrorCode::BadUrl},
      {"not a url", false, HttpErrorCode::BadUrl},
      {"", false, HttpErrorCode::BadUrl},
      {"https://exa mple.com/", false, HttpErrorCode::BadUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    HttpRequest r;
    r.url = c.url;
    r.allowInsecureHttp = c.allowInsecure;
    EXPECT_EQ(codeOf(run(r)), c.code);
  }
  // Header fields that would split the request.
  HttpRequest r = get("/echo");
  r.headers.set("X-A", "1\r\nX-Injected: 2");
  EXPECT_EQ(codeOf(run(r)), HttpErrorCode::Unknown);
}

TEST_F(HttpClientTest, LoopbackHostsAndFormFields) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1", "[::1]"}) {
    EXPECT_TRUE(HttpClient::isLoopbackHost(host)) << host;
  }
  for (const char* host : {"", "128.0.0.1", "127.0.0.256", "127.0.0.1.nip.io", "localhost.example", "0.0.0.0"}) {
    EXPECT_FALSE(HttpClient::isLoopbackHost(host)) << host;
  }
  Value params = {{"b", "x y"}, {"a", 5}, {"f", 1.5}, {"t", true}, {"n", nullptr},
                  {"d", {{"k", "v"}}}, {"l", {1, "two"}}};
  EXPECT_EQ(HttpClient::formEncode(HttpClient::formFields(params)),
            "a=5&b=x%20y&d%5Bk%5D=v&f=1.5&l%5B%5D=1&l%5B%5D=two&n=&t=1");
  EXPECT_TRUE(HttpClient::formFields(Value::array({1, 2})).empty());
  EXPECT_EQ(HttpClient::percentEncode("AZaz09-._~ !*'();:@&=+$,/?#[]%"),
            "AZaz09-._~%20%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25");
}

// A non-loopback IPv4 address of this machine, or "".
std::string outsideAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    if (!HttpClient::isLoopbackHost(text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

TEST_F(HttpClientTest, RedirectsAreFollowedUnderTheSameRules) {
  auto res = run(get("/redirect?to=" + HttpClient::percentEncode(server.url("/echo?x=1"))));
  ASSERT_TRUE(res.ok()) << res.error->message;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.url, server.url("/echo?x=1"));
  EXPECT_TRUE(res.setCookies.empty());  // only the final reply's fields

  // A redirect may not lead to plain http off loopback.
  const std::string address = outsideAddress();
  if (address.empty()) GTEST_SKIP() << "no non-loopback address to redirect to";
  httplib::Server outside;
  outside.Get("/echo", [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
  int port = outside.bind_to_any_port(address);
  ASSERT_GT(port, 0);
  std::thread th([&] { outside.listen_after_bind(); });
  while (!outside.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HttpRequest r = get("/redirect?to=" + HttpClient::percentEncode("http://" + address + ":" + std::to_string(port) + "/echo"));
  EXPECT_EQ(codeOf(run(r)), HttpErrorCode::UnsupportedUrl);
  r.allowInsecureHttp = true;  // a media URL the caller allows over plain http
  EXPECT_TRUE(run(r).ok());
  tw.restart();  // closes the client's connections
  outside.stop();
  th.join();
}

// ---------------------------------------------------------------------------------------------
// Time-outs, cancelling, where completions run

TEST_F(HttpClientTest, TimeOutRunsOnTheWorldClock) {
  std::optional<HttpResponse> result;
  HttpRequest r = get("/slow");
  r.timeoutSeconds = 5;
  client().start(r, [&](HttpResponse res) { result = std::move(res); });
  ASSERT_TRUE(server.gate.waitForWaiting(1));
  world().advance(4.9);
  EXPECT_FALSE(result.has_value());
  world().advance(0.2);
  ASSERT_TRUE(world().runUntil([&] { return result.has_value(); }, seconds(10)));
  EXPECT_EQ(codeOf(*result), HttpErrorCode::TimedOut);
  EXPECT_EQ(client().activeCount(), 0u);
}

TEST(HttpClientRealWorldTest, TimeOutUsesRealTime) {
  TestServer server;
  server.svr->Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    server.gate.wait();
    res.set_content("late", "text/plain");
  });
  WorldSetup options;
  options.mode = WorldMode::Real;
  test::TestWorld real(options);
  std::optional<HttpResponse> result;
  HttpRequest r;
  r.url = server.url("/slow");
  r.timeoutSeconds = 0.2;
  HttpClient::shared().start(r, [&](HttpResponse res) { result = std::move(res); });
  ASSERT_TRUE(real.world().runUntil([&] { return result.has_value(); }, seconds(20)));
  EXPECT_EQ(codeOf(*result), HttpErrorCode::TimedOut);
}

TEST_F(HttpClientTest, CancelAllOfOneOwner) {
  int ownerA = 0, ownerB = 0;
  std::vector<std::pair<char, std::optional<HttpErrorCode>>> done;
  auto start = [&](int* owner, char tag) {
    HttpRequest r = get("/slow");
    r.owner = owner;
    client().start(r, [&done, tag](HttpResponse res) { done.emplace_back(tag, codeOf(res)); });
  };
  start(&ownerA, 'a');
  start(&ownerB, 'b');
  start(&ownerA, 'c');
  ASSERT_TRUE(server.gate.waitForWaiting(3));
  client().cancelAll(&ownerA);
  ASSERT_TRUE(world().runUntil([&] { return done.size() == 2; }, seconds(10)));
  EXPECT_EQ(done[0], std::make_pair('a', std::optional(HttpErrorCode::Cancelled)));
  EXPECT_EQ(done[1], std::make_pair('c', std::optional(HttpErrorCode::Cancelled)));
  EXPECT_EQ(client().activeCount(), 1u);

  server.gate.open();
  ASSERT_TRUE(world().runUntil([&] { return done.size() == 3; }, seconds(10)));
  EXPECT_EQ(done[2], std::make_pair('b', std::optional<HttpErrorCode>()));
}

TEST_F(HttpClientTest, CancelAllAndCancelOne) {
  std::vector<std::optional<HttpErrorCode>> done;
  auto id = client().start(get("/slow"), [&](HttpResponse res) { done.push_back(codeOf(res)); });
  client().cancel(id);  // before the network thread even saw it
  ASSERT_TRUE(world().runUntil([&] { return done.size() == 1; }, seconds(10)));
  client().start(get("/slow"), [&](HttpResponse res) { done.push_back(codeOf(res)); });
  client().start(get("/slow"), [&](HttpResponse res) { done.push_back(codeOf(res)); });
  ASSERT_TRUE(server.gate.waitForWaiting(2));
  client().cancelAll();
  ASSERT_TRUE(world().runUntil([&] { return done.size() == 3; }, seconds(10)));
  for (auto& code : done) EXPECT_EQ(code, HttpErrorCode::Cancelled);
  client().cancel(id);  // already finished: nothing happens
  world().runUntilIdle();
  EXPECT_EQ(done.size(), 3u);
}

// Requests given in bursts and one at a time, from the main loop and from another thread, with
// the network thread idle (asleep for up to an hour) before each round: every one goes out.
// Only a request given while that thread waits wakes it; one given while it is awake must be
// taken in the same wake, or the idle client would keep it until the next request.
TEST_F(HttpClientTest, EveryRequestGoesOutWhetherTheNetworkThreadSleptOrNot) {
  struct Round {
    const char* name;
    int fromLoop;
    int fromWorker;
  };
  const Round rounds[] = {
      {"one from the loop", 1, 0},
      {"a burst from the loop", 3, 0},
      {"one from the loop again, the client idle", 1, 0},
      {"a burst from a worker", 0, 3},
      {"the loop and a worker at once", 2, 2},
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.name);
    const int expected = round.fromLoop + round.fromWorker;
    int ok = 0;
    int done = 0;
    auto completion = [&](HttpResponse res) {
      ++done;
      if (res.status == 200 && !res.error) ++ok;
    };
    for (int i = 0; i < round.fromLoop; ++i) client().start(get("/echo"), completion);
    std::thread worker([&] {
      for (int i = 0; i < round.fromWorker; ++i) client().start(get("/echo"), completion);
    });
    worker.join();
    ASSERT_TRUE(world().runUntil([&] { return done == expected; }, seconds(10)));
    EXPECT_EQ(ok, expected);
  }
}

// A body asked for as JSON arrives read (off the main loop), with the reader's limits and
// reasons; one not asked for, an empty one and a download arrive unread.
TEST_F(HttpClientTest, ReadsTheBodyAsJsonWhenAsked) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    const char* name;
    std::string body;
    bool ask;
    bool download;
    std::optional<Value> json;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"object", R"({"a":[1,"x"]})", true, false, Value{{"a", Value::array({1, "x"})}}, ""},
      {"not asked", R"({"a":1})", false, false, std::nullopt, ""},
      {"not JSON", "<html>", true, false, std::nullopt, "not JSON"},
      {"too deep", deep, true, false, std::nullopt, "nested too deep"},
      {"empty", "", true, false, std::nullopt, ""},
      {"download", R"({"a":1})", true, true, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest r = get("/file");
    r.form = {{"c", c.body}};
    r.readBodyAsJson = c.ask;
    if (c.download) r.downloadTo = fs::path(::testing::TempDir()) / "melvo-json-download";
    HttpResponse res = run(r);
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.json, c.json);
    EXPECT_EQ(res.jsonError, c.error);
  }
}

// Replies reach their callers in the order they leave the wire, whatever each needs read: a
// small reply, a refused one or a cancel right behind a large body being read waits for it.
// Each case holds its requests at the server ("a", "b"), then runs its steps: open a reply's
// gate, wait until a reply's bytes have all arrived (its progress at its length, so it is in
// the client's hands before the next one leaves), wait for a reply's completion, or cancel.
TEST_F(HttpClientTest, RepliesComeBackInTheOrderTheyLeaveTheWire) {
  struct Req {
    std::string key;
    std::string body;  // "" with large: the large JSON body
    bool large;
    bool ask;
  };
  struct Case {
    const char* name;
    std::vector<Req> requests;
    std::vector<std::string> steps;  // "open:k", "full:k", "done:k", "cancel:k"
    std::vector<std::string> expected;  // "key outcome" in completion order
  };
  const std::string bad = "[\"a\xff" "b\"]";
  const std::vector<Case> cases = {
      {"held, answered out of starting order",
       {{"a", R"({"v":1})", false, true}, {"b", R"({"v":2})", false, true}},
       {"open:b", "done:b", "open:a"},
       {"b json {\"v\":2}", "a json {\"v\":1}"}},
      {"a reply not read behind a large one",
       {{"a", "", true, true}, {"b", "plain", false, false}},
       {"open:a", "full:a", "open:b"},
       {"a json 60000 rows", "b body plain"}},
      {"bad JSON behind a large one",
       {{"a", "", true, true}, {"b", "{", false, true}},
       {"open:a", "full:a", "open:b"},
       {"a json 60000 rows", "b refused not JSON"}},
      {"invalid UTF-8 behind a large one",
       {{"a", "", true, true}, {"b", bad, false, true}},
       {"open:a", "full:a", "open:b"},
       {"a json 60000 rows", "b json [\"a\xEF\xBF\xBD" "b\"]"}},
      {"cancelled behind a large one",
       {{"a", "", true, true}, {"b", R"({"v":2})", false, true}},
       {"open:a", "full:a", "cancel:b"},
       {"a json 60000 rows", "b cancelled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string round = std::string(c.name) + "/";
    std::vector<std::string> order;
    std::map<std::string, bool> full, done;
    std::map<std::string, HttpRequestId> ids;
    for (const auto& q : c.requests) {
      HttpRequest r = get("/held");
      r.form = {{"k", round + q.key}};
      if (q.large) r.form.push_back({"large", "1"});
      else r.form.push_back({"c", q.body});
      r.readBodyAsJson = q.ask;
      const std::string key = q.key;
      r.progress = [&full, key](int64_t completed, int64_t expected) {
        if (expected > 0 && completed == expected) full[key] = true;
      };
      ids[key] = client().start(r, [&order, &done, key](HttpResponse res) {
        std::string outcome;
        if (res.error) outcome = res.error->code == HttpErrorCode::Cancelled ? "cancelled" : res.error->message;
        else if (res.json && res.json->is_array() && res.json->size() == 60000) outcome = "json 60000 rows";
        else if (res.json) outcome = "json " + res.json->dump();
        else if (!res.jsonError.empty()) outcome = "refused " + res.jsonError;
        else outcome = "body " + res.body;
        order.push_back(key + " " + outcome);
        done[key] = true;
      });
    }
    ASSERT_TRUE(gate(round + "a").waitForWaiting(1));
    ASSERT_TRUE(gate(round + "b").waitForWaiting(1));
    for (const auto& step : c.steps) {
      const std::string what = step.substr(0, step.find(':')), key = step.substr(step.find(':') + 1);
      if (what == "open") gate(round + key).open();
      if (what == "cancel") client().cancel(ids[key]);
      if (what == "full") {
        ASSERT_TRUE(world().runUntil([&] { return full[key]; }, seconds(20))) << step;
      }
      if (what == "done") {
        ASSERT_TRUE(world().runUntil([&] { return done[key]; }, seconds(20))) << step;
      }
    }
    ASSERT_TRUE(world().runUntil([&] { return order.size() == c.requests.size(); }, seconds(20)));
    EXPECT_EQ(order, c.expected);
  }
}

TEST_F(HttpClientTest, CompletionRunsOnTheMainLoopOrTheGivenQueue) {
  std::thread::id completionThread;
  bool onMain = false, done = false;
  client().start(get("/echo"), [&](HttpResponse) {
    completionThread = std::this_thread::get_id();
    onMain = world().mainLoop().isMainThread();
    done = true;
  });
  EXPECT_FALSE(done);  // never inline
  ASSERT_TRUE(world().runUntil([&] { return done; }, seconds(10)));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(completionThread, std::this_thread::get_id());

  auto queue = DispatchQueue::serial("net.test");
  std::atomic<bool> onQueue{false}, queued{false};
  HttpRequest r = get("/echo");
  r.queue = queue;
  client().start(r, [&](HttpResponse) {
    onQueue = queue->isCurrent();
    queued = true;
  });
  ASSERT_TRUE(world().runUntil([&] { return queued.load(); }, seconds(10)));
  EXPECT_TRUE(onQueue);
}

// Runs its action when destroyed: a caller's state that a request's completion keeps, let go of
// when the client drops the request unrun.
struct OnRelease {
  std::function<void()> action;
  ~OnRelease() {
    if (action) action();
  }
};

// A client torn down drops the requests it will never run. Dropping one lets go of what its
// caller gave it, which may start another request or wait for a thread that asks the client
// something: neither may find the client's lock held. Here the in-flight request, dropped, starts
// a second one that never reaches the network thread; dropping that one lets its queue go last,
// and the queue's worker asks the client for its count before the queue is gone.
TEST_F(HttpClientTest, RequestsDroppedAtTeardownLetGoOfTheirQueuesOutsideTheClientsLock) {
  auto client = std::make_unique<HttpClient>(world());
  HttpClient& torn = *client;
  auto queue = DispatchQueue::serial("net.test.teardown");
  auto mayAsk = std::make_shared<Gate>();
  std::atomic<bool> asked{false};
  queue->async([&torn, mayAsk, &asked] {
    mayAsk->wait();
    torn.activeCount();
    asked = true;
  });
  auto startLate = std::make_shared<OnRelease>();
  startLate->action = [this, &torn, queue, mayAsk] {
    HttpRequest late = get("/echo");
    late.queue = queue;
    auto opensTheGate = std::make_shared<OnRelease>();
    opensTheGate->action = [queue, mayAsk] { mayAsk->open(); };
    torn.start(std::move(late), [opensTheGate](HttpResponse) {});
  };
  torn.start(get("/slow"), [startLate](HttpResponse) {});
  startLate.reset();
  queue.reset();
  ASSERT_TRUE(server.gate.waitForWaiting(1));
  client.reset();
  EXPECT_TRUE(asked);
}

// ---------------------------------------------------------------------------------------------
// Downloads and progress

TEST_F(HttpClientTest, DownloadWritesATempFileThenRenames) {
  const fs::path dir = Sandbox::current().documents() / "fonts" / "new";
  const fs::path dest = dir / "Lato-Regular.ttf";
  HttpRequest r = get("/file?c=first");
  r.downloadTo = dest;
  auto res = run(r);
  ASSERT_TRUE(res.ok()) << res.error->message;
  EXPECT_EQ(res.file, dest);
  EXPECT_TRUE(res.body.empty());
  auto content = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(content(dest), "first");

  // An existing file is replaced.
  r.url = server.url("/file?c=second");
  ASSERT_TRUE(run(r).ok());
  EXPECT_EQ(content(dest), "second");

  // A failed download never replaces the file and leaves no temporary file behind.
  for (const char* path : {"/status/404", "/drop", "/type?t=text/plain"}) {
    SCOPED_TRACE(path);
    r.url = server.url(path);
    r.acceptableContentTypes = {"application/octet-stream"};
    EXPECT_FALSE(run(r).ok());
    EXPECT_EQ(content(dest), "second");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A destination that is a folder fails cleanly.
  r.url = server.url("/file?c=x");
  r.acceptableContentTypes = {};
  r.downloadTo = dir;
  r.downloadTo = Sandbox::current().documents() / "fonts";
  auto bad = run(r);
  EXPECT_EQ(codeOf(bad), HttpErrorCode::CannotWriteFile);
}

TEST_F(HttpClientTest, ProgressReportsGrowAndEndBeforeTheCompletion) {
  std::vector<std::pair<int64_t, int64_t>> reports;
  bool done = false, reportAfterDone = false;
  HttpRequest r = get("/big?n=3000000");
  r.downloadTo = Sandbox::current().caches() / "big.bin";
  r.progress = [&](int64_t completed, int64_t expected) {
    EXPECT_TRUE(world().mainLoop().isMainThread());
    if (done) reportAfterDone = true;
    reports.emplace_back(completed, expected);
  };
  client().start(r, [&](HttpResponse res) {
    EXPECT_TRUE(res.ok());
    done = true;
  });
  ASSERT_TRUE(world().runUntil([&] { return done; }, seconds(20)));
  world().runUntilIdle();
  EXPECT_FALSE(reportAfterDone);
  ASSERT_FALSE(reports.empty());
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
  EXPECT_EQ(reports.back().first, 3000000);
  EXPECT_EQ(reports.back().second, 3000000);
  EXPECT_EQ(fs::file_size(*r.downloadTo), 3000000u);
}

// ---------------------------------------------------------------------------------------------
// TLS with a CA made for the test

void runCommand(const std::vector<std::string>& args) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " " << args[1];
}

// A CA and a server certificate signed by it for the given names, made with the openssl tool.
struct TestPki {
  explicit TestPki(const fs::path& dir, const std::string& altNames) {
    fs::create_directories(dir);
    ca = dir / "ca.pem";
    cert = dir / "server.pem";
    key = dir / "server.key";
    const auto caKey = (dir / "ca.key").string(), csr = (dir / "server.csr").string(), ext = (dir / "ext.cnf").string();
    std::ofstream(ext) << "subjectAltName=" << altNames << "\nbasicConstraints=CA:FALSE\n";
    runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", caKey, "-out", ca.string(), "-days", "2", "-subj", "/CN=Melvo Test CA"});
    runCommand({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                key.string(), "-out", csr, "-subj", "/CN=localhost"});
    runCommand({"openssl", "x509", "-req", "-in", csr, "-CA", ca.string(), "-CAkey", caKey, "-CAcreateserial",
                "-out", cert.string(), "-days", "2", "-extfile", ext});
  }
  fs::path ca, cert, key;
};

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pki = std::make_unique<TestPki>(tw.root() / "pki", altNames());
    if (HasFatalFailure()) return;
    server = std::make_unique<TestServer>(
        std::make_unique<httplib::SSLServer>(pki->cert.c_str(), pki->key.c_str()));
    server->svr->Get("/secure", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"tls":true})", "application/json");
    });
  }
  virtual std::string altNames() const { return "IP:127.0.0.1,DNS:localhost"; }

  HttpResponse fetch(const std::string& host) {
    std::optional<HttpResponse> result;
    HttpRequest r;
    r.url = server->url("/secure", "https", host);
    HttpClient::shared().start(r, [&](HttpResponse res) { result = std::move(res); });
    EXPECT_TRUE(tw.world().runUntil([&] { return result.has_value(); }, seconds(20)));
    return result ? *result : HttpResponse{};
  }

  std::unique_ptr<TestServer> server;  // outlives the World
  test::TestWorld tw;
  std::unique_ptr<TestPki> pki;
};

TEST_F(HttpsTest, VerifiedWithTheCaBundleRejectedWithoutIt) {
  // Without the test CA the server is not trusted.
  auto refused = fetch("127.0.0.1");
  EXPECT_EQ(codeOf(refused), HttpErrorCode::SecureConnectionFailed);
  EXPECT_EQ(refused.status, 0);

  // With the CA bundle setting, both names of the certificate verify.
  tw.world().service<Configuration>().set(HttpClient::kCaBundleKey, pki->ca.string());
  EXPECT_EQ(HttpClient::shared().caBundle(), pki->ca);
  for (const char* host : {"127.0.0.1", "localhost"}) {
    auto res = fetch(host);
    ASSERT_TRUE(res.ok()) << host << ": " << res.error->message;
    EXPECT_EQ(res.body, R"({"tls":true})");
  }

  // Trust added for one request does not linger in connections reused by the next.
  HttpClient::shared().setCaBundle("");
  EXPECT_EQ(codeOf(fetch("127.0.0.1")), HttpErrorCode::SecureConnectionFailed);
}

class HttpsWrongNameTest : public HttpsTest {
 protected:
  std::string altNames() const override { return "DNS:other.example"; }
};

TEST_F(HttpsWrongNameTest, HostNameIsVerifiedEvenForATrustedCa) {
  HttpClient::shared().setCaBundle(pki->ca);
  EXPECT_EQ(codeOf(fetch("127.0.0.1")), HttpErrorCode::SecureConnectionFailed);
  EXPECT_EQ(codeOf(fetch("localhost")), HttpErrorCode::SecureConnectionFailed);
}

}  // namespace
}  // namespace melvo::platform
