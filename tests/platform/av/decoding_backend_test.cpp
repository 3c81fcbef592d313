// The decoding backend against the local service: real media fetched through the HTTP client
// (or downloaded copies read from files), decoded and played to the null sink as fast as it
// decodes.
#include "platform/av/decoding_backend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "melvo/localservice/local_service.h"
#include "melvo/localservice/media_library.h"
#include "platform/av/audio_sink.h"
#include "platform/av/local_file_source.h"
#include "platform/av/media_fetch.h"
#include "platform/av/media_parsing.h"
#include "platform/net/http_client.h"
#include "platform/av/player.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

using localservice::DropMode;
using localservice::LocalService;
using localservice::MediaLibrary;
using localservice::ScriptedReply;

constexpr double kFrame = 1152.0 / 44100.0;  // the longest frame of the formats served

class DecodingBackendTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    install({});
  }
  void TearDown() override {
    player.reset();
    service.stop();
  }
  // Small chunks, so that a piece takes several range requests. A busy machine must not make
  // a slow answer look like a stall, except where a test asks for one.
  void install(DecodingBackendOptions options, double stallAfter = 4) {
    options.output = options.output == AudioOutput::Automatic ? AudioOutput::Null : options.output;
    options.nullSinkRealTime = false;
    options.fetch.chunkBytes = 16 * 1024;
    options.fetch.stallAfterSeconds = stallAfter;
    options.fetch.readTimeoutSeconds = 5;
    world().setService<MediaBackend>(std::make_shared<DecodingMediaBackend>(world(), options));
  }
  std::string url(const std::string& name) { return service.baseUrl() + "/media/" + name; }

  // Puts an item of the URL into the player and records its reports.
  std::shared_ptr<PlayerItem> load(const std::string& name) { return loadUrl(url(name)); }
  std::shared_ptr<PlayerItem> loadUrl(const std::string& address) {
    auto item = PlayerItem::create(UrlAsset::create(address));
    tokens.push_back(world().notifications().addObserver(kPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                         [this](const Notification&) { events.push_back("end"); }));
    tokens.push_back(world().notifications().addObserver(kPlayerItemPlaybackStalledNotification, item.get(),
                                                         [this](const Notification&) { events.push_back("stall"); }));
    item->addObserver(kKeyPlaybackBufferEmpty, ObserveNew, [this](const KeyChange& c) {
      if (c.newValue != 0) events.push_back("empty");
    });
    item->addObserver(kKeyPlaybackLikelyToKeepUp, ObserveNew, [this](const KeyChange& c) {
      events.push_back(c.newValue != 0 ? "likely" : "unlikely");
    });
    player->replaceCurrentItem(item);
    return item;
  }
  bool waitFor(const std::function<bool()>& pred) { return world().runUntil(pred, std::chrono::seconds(20)); }
  bool has(const std::string& event) { return std::find(events.begin(), events.end(), event) != events.end(); }
  bool settled(const std::shared_ptr<PlayerItem>& item) {
    return item->status() == PlayerItemStatus::Failed || has("end");
  }

  // The bytes the service serves for a catalogue file.
  std::string pieceBytes(const std::string& name) {
    MediaLibrary library;
    library.setStems({name.substr(0, name.find_first_of(".-"))});
    auto file = library.file(name, service.baseUrl());
    EXPECT_TRUE(file) << name;
    return file ? file->body : "";
  }
  // A downloaded copy of a catalogue file, saved under the sandbox as `saveAs`; its file URL.
  std::string download(const std::string& name, const std::string& saveAs) { return save(saveAs, pieceBytes(name)); }
  std::string save(const std::string& name, const std::string& bytes) {
    auto dir = tw.root() / "Documents" / "SongCache";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return fileUrlOfPath((dir / name).string());
  }

  std::string playToWav(const std::string& name, double rate, std::shared_ptr<PlayerItem>* played);

  LocalService service;
  std::shared_ptr<Player> player = Player::create();
  std::vector<std::string> events;
  std::vector<NotificationCenter::Token> tokens;
};

TEST_F(DecodingBackendTest, EachFormatPlaysToItsEnd) {
  std::vector<std::string> addresses;
  for (const char* name : {"Qk7Lm2Zx.mp3", "Qk7Lm2Zx_320.mp3", "Qk7Lm2Zx_16.mp3", "Lg6Hs4Ni.m4a", "Vd8Nq3Rt_160.mp4",
                           "Qk7Lm2Zx.m3u8", "Hb4Wn8Ry-aac.m3u8"}) {
    addresses.push_back(url(name));
  }
  // Downloaded files, read in place; the name of one needs its URL encoded.
  addresses.push_back(download("Pm9Ds3Ku.mp3", "Pm9Ds3Ku.mp3"));
  addresses.push_back(download("Lg6Hs4Ni.m4a", "My Song #1 100%.m4a"));
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    events.clear();
    auto item = loadUrl(address);
    double readyDuration = NAN;
    item->addObserver(kKeyStatus, ObserveNew, [&](const KeyChange&) { readyDuration = item->duration().seconds; });
    player->play();
    ASSERT_TRUE(waitFor([&] { return settled(item); }));
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->fullDescription() : "");
    EXPECT_TRUE(has("end"));
    EXPECT_EQ(player->rate(), 0);
    ASSERT_TRUE(item->duration().isNumeric());
    EXPECT_NEAR(readyDuration, MediaLibrary::kPieceSeconds, 0.1);
    EXPECT_NEAR(player->currentTime().seconds, readyDuration, kFrame);
    EXPECT_FALSE(item->accessLog().empty());
  }
  // Plain files are read with range requests through the project's client.
  auto requests = service.requestsFor("/media/Qk7Lm2Zx.mp3");
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.front().header("Range").has_value());
}

TEST_F(DecodingBackendTest, AssetKeysTellTracksDurationAndPlayability) {
  for (const auto& address : {url("Lg6Hs4Ni.m4a"), download("Lg6Hs4Ni.m4a", "Lg6Hs4Ni.m4a")}) {
    SCOPED_TRACE(address);
    auto asset = UrlAsset::create(address);
    std::atomic<bool> done{false};  // set on the asset's completion queue
    asset->loadValuesAsynchronously({kAssetKeyPlayable, kAssetKeyTracks}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(asset->statusOfValue(kAssetKeyTracks), KeyValueStatus::Loaded);
    EXPECT_TRUE(asset->isPlayable());
    ASSERT_EQ(asset->tracks().size(), 1u);
    EXPECT_EQ(asset->tracks()[0].kind, MediaKind::Audio);
    EXPECT_NEAR(asset->duration().seconds, MediaLibrary::kPieceSeconds, 0.1);
  }
}

TEST_F(DecodingBackendTest, SeekLandsWhereAskedAndPlaysOnToTheEnd) {
  for (const auto& address : {url("Tz1Cv6Ga.mp3"), url("Lg6Hs4Ni.m4a"), url("Tz1Cv6Ga.m3u8"),
                              download("Tz1Cv6Ga.mp3", "Tz1Cv6Ga.mp3"), download("Lg6Hs4Ni.m4a", "Lg6Hs4Ni.m4a")}) {
    SCOPED_TRACE(address);
    events.clear();
    auto item = loadUrl(address);
    ASSERT_TRUE(waitFor([&] { return item->status() != PlayerItemStatus::Unknown; }));
    std::optional<bool> finished;
    player->seekToTime(MediaTime::at(2.5), MediaTime::zero(), MediaTime::zero(), [&](bool f) { finished = f; });
    ASSERT_TRUE(waitFor([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_NEAR(player->currentTime().seconds, 2.5, kFrame);
    player->play();
    ASSERT_TRUE(waitFor([&] { return settled(item); }));
    EXPECT_TRUE(has("end"));
    EXPECT_NEAR(player->currentTime().seconds, item->duration().seconds, kFrame);
  }
}

TEST_F(DecodingBackendTest, SlowDeliveryIsReportedAsAStallAndPlaysOn) {
  install({}, 0.3);
  auto item = load("Pm9Ds3Ku.mp3");
  ASSERT_TRUE(waitFor([&] { return item->status() == PlayerItemStatus::ReadyToPlay; }));
  // The next range request waits well past the stall time.
  service.script("/media/Pm9Ds3Ku.mp3", ScriptedReply::delayed(std::chrono::milliseconds(1500)));
  player->play();
  ASSERT_TRUE(waitFor([&] { return has("stall"); }));
  EXPECT_EQ(player->rate(), 0);
  EXPECT_TRUE(item->isPlaybackBufferEmpty());
  // As the streamer does: play again once the data comes (and after any further stall).
  ASSERT_TRUE(waitFor([&] {
    if (item->isPlaybackLikelyToKeepUp() && player->rate() == 0) player->play();
    return settled(item);
  }));
  EXPECT_TRUE(has("end"));
  auto stall = std::find(events.begin(), events.end(), "stall");
  EXPECT_NE(std::find(events.begin(), stall, "empty"), stall);
}

// The times the calling thread gave up its core so far (each a wake-up after a wait). A thread
// taken off its core by a busy machine is not one: those switches are not counted.
long threadSwitches() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  long total = 0;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// A read waiting for its reply sleeps until the reply, the stall time, the time-out or the
// stop: its thread does not wake in between (it once looked every 20 ms: some 15 wake-ups
// before a stall at 0.3 s), and setting the stop flag with its wake-up ends the wait at once
// (the time-out here is ten minutes).
TEST_F(DecodingBackendTest, AReadWaitsForItsReplyAndItsStopWithoutPolling) {
  service.script("/media/Pm9Ds3Ku.mp3", ScriptedReply::delayed(std::chrono::milliseconds(0)).holdUntil("reply"));
  FetchPolicy policy;
  policy.stallAfterSeconds = 0.3;
  policy.readTimeoutSeconds = 600;
  std::atomic<bool> stop{false};
  std::promise<long> stalled;
  auto result = std::async(std::launch::async, [&] {
    const long before = threadSwitches();
    MediaFetcher fetcher(world().service<HttpClient>(), nullptr, policy, stop, [&](bool s) {
      if (s) stalled.set_value(threadSwitches() - before);
    });
    return fetcher.get(url("Pm9Ds3Ku.mp3"), std::make_pair<std::int64_t, std::int64_t>(0, 1023));
  });
  // Whatever fails below, the read ends before its future is let go.
  struct Ender {
    std::atomic<bool>& stop;
    ~Ender() {
      stop = true;
      MediaFetcher::wakeStopped(stop);
    }
  } ender{stop};
  auto wakeUps = stalled.get_future();
  ASSERT_EQ(wakeUps.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_LE(wakeUps.get(), 4) << "wake-ups of the waiting thread before the stall";
  stop = true;
  MediaFetcher::wakeStopped(stop);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the stop did not end the wait";
  EXPECT_TRUE(result.get().stopped);
  service.release("reply");
}

TEST_F(DecodingBackendTest, DroppedConnectionIsResumedOnceThenFailsTheItem) {
  // One drop: the read is tried again and the song plays to its end.
  auto item = load("Xn5Fq2Lb.mp3");
  ASSERT_TRUE(waitFor([&] { return item->status() == PlayerItemStatus::ReadyToPlay; }));
  service.script("/media/Xn5Fq2Lb.mp3", ScriptedReply::dropConnection(DropMode::kMidBody));
  player->play();
  ASSERT_TRUE(waitFor([&] { return settled(item); }));
  EXPECT_TRUE(has("end"));

  // Every request dropped: the item fails with the lost connection.
  events.clear();
  item = load("Xn5Fq2Lb.mp3");
  ASSERT_TRUE(waitFor([&] { return item->status() == PlayerItemStatus::ReadyToPlay; }));
  service.script("/media/Xn5Fq2Lb.mp3", ScriptedReply::dropConnection(DropMode::kMidBody).always());
  player->play();
  ASSERT_TRUE(waitFor([&] { return settled(item); }));
  ASSERT_EQ(item->status(), PlayerItemStatus::Failed);
  EXPECT_EQ(item->error()->code, int(MediaErrorCode::ConnectionLost));
  EXPECT_EQ(player->rate(), 0);
}

// A loopback server of one body, for what the local service does not do: its first `garbled`
// connections answer with bytes that are not HTTP (what a dropped connection still holding an
// earlier reply's bytes gives); the others answer a range request with the part asked for, its
// Content-Range declaring `declaredTotal` (the real size when 0), and any other request with the
// whole body. With `wholeLength`, every request is answered with the whole body as a 200 whose
// Content-Length says `wholeLength`. One request per connection.
class LoopbackMediaServer {
 public:
  LoopbackMediaServer(std::string body, int garbled, std::int64_t declaredTotal = 0, std::int64_t wholeLength = 0)
      : body_(std::move(body)), garbled_(garbled), declaredTotal_(declaredTotal), wholeLength_(wholeLength) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackMediaServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/media/loopback.mp3"; }

 private:
  std::string replyTo(const std::string& request) const {
    const std::string total = std::to_string(declaredTotal_ > 0 ? declaredTotal_ : std::int64_t(body_.size()));
    const std::string head = "Content-Type: audio/mpeg\r\nConnection: close\r\n";
    const auto range = request.find("Range: bytes=");
    if (wholeLength_ > 0) {
      return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + std::to_string(wholeLength_) + "\r\n\r\n" + body_;
    }
    if (range == std::string::npos) {
      return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
    }
    std::size_t first = std::stoul(request.substr(range + 13));
    std::size_t last = std::stoul(request.substr(request.find('-', range + 13) + 1));
    if (first >= body_.size()) {
      return "HTTP/1.1 416 Range Not Satisfiable\r\n" + head + "Content-Range: bytes */" + total +
             "\r\nContent-Length: 0\r\n\r\n";
    }
    last = std::min(last, body_.size() - 1);
    return "HTTP/1.1 206 Partial Content\r\n" + head + "Content-Range: bytes " + std::to_string(first) + "-" +
           std::to_string(last) + "/" + total + "\r\nContent-Length: " + std::to_string(last - first + 1) +
           "\r\n\r\n" + body_.substr(first, last - first + 1);
  }

  void serve() {
    for (int served = 0;; ++served) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string reply =
          served < garbled_ ? std::string("\x12\x34 leftover bytes of another reply\r\n\r\n") : replyTo(request);
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  }

  std::string body_;
  int garbled_;
  std::int64_t declaredTotal_;
  std::int64_t wholeLength_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(DecodingBackendTest, AReplyThatIsNotHttpIsALostConnectionTriedAgain) {
  const std::string mp3 = pieceBytes("Pm9Ds3Ku.mp3");
  {
    // Once: tried again, and the song plays to its end.
    LoopbackMediaServer server(mp3, 1);
    auto item = loadUrl(server.url());
    player->play();
    ASSERT_TRUE(waitFor([&] { return settled(item); }));
    EXPECT_TRUE(has("end")) << (item->error() ? item->error()->fullDescription() : "");
  }
  {
    // Every time: the item fails as a lost connection, not as a refused URL scheme.
    events.clear();
    LoopbackMediaServer server(mp3, 1000);
    auto item = loadUrl(server.url());
    player->play();
    ASSERT_TRUE(waitFor([&] { return settled(item); }));
    ASSERT_EQ(item->status(), PlayerItemStatus::Failed);
    EXPECT_EQ(item->error()->code, int(MediaErrorCode::ConnectionLost)) << item->error()->fullDescription();
    player->replaceCurrentItem(nullptr);
  }
}

// A 200 reply is the whole media only when it holds all of it: one whose Content-Length cut
// the song short ends in a failure, not in a normal end halfway through.
TEST_F(DecodingBackendTest, AWholeReplyCutShortIsAFailureNotAnEnd) {
  const std::string mp3 = pieceBytes("Pm9Ds3Ku.mp3");
  const struct {
    const char* name;
    std::int64_t length;
    bool ends;
  } cases[] = {
      {"the whole length", static_cast<std::int64_t>(mp3.size()), true},
      {"half the length", static_cast<std::int64_t>(mp3.size() / 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    LoopbackMediaServer server(mp3, 0, 0, c.length);
    auto item = loadUrl(server.url());
    player->play();
    ASSERT_TRUE(waitFor([&] { return settled(item); }));
    EXPECT_EQ(has("end"), c.ends) << (item->error() ? item->error()->fullDescription() : "");
    if (!c.ends) {
      ASSERT_TRUE(item->error());
      EXPECT_EQ(item->error()->code, int(MediaErrorCode::NetworkFailed)) << item->error()->fullDescription();
    }
    player->replaceCurrentItem(nullptr);
  }
}

TEST_F(DecodingBackendTest, BadInputFailsTheItemWithAnError) {
  std::string mp4 = MediaLibrary::encodeMp4(MediaLibrary::synthesize("x", 2, 44100), 44100, 96);
  std::string garbage(20000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919 + 13) % 251);
  auto body = [](std::string type, std::string text) {
    ScriptedReply r = ScriptedReply::plainText(std::move(text));
    r.contentType = std::move(type);
    return r.always();
  };
  struct Case {
    std::string path;
    ScriptedReply reply;
    MediaErrorCode code;
  };
  std::vector<Case> cases = {
      {"/media/Wa5Zr1Ux.mp3", body("audio/mpeg", ""), MediaErrorCode::CannotOpen},
      {"/media/Wa5Zr1Ux.mp3", body("audio/mpeg", garbage), MediaErrorCode::CannotOpen},
      {"/media/Lg6Hs4Ni.m4a", body("audio/mp4", mp4.substr(0, mp4.size() / 3)), MediaErrorCode::CannotOpen},
      {"/media/Wa5Zr1Ux.mp3", body("text/html", "<html><body>Not here</body></html>"), MediaErrorCode::ContentTypeRefused},
      {"/media/Wa5Zr1Ux.mp3", ScriptedReply::plainText("gone", 404).always(), MediaErrorCode::NotFound},
      {"/media/Wa5Zr1Ux.m3u8",
       body("application/vnd.apple.mpegurl", "#EXTM3U\n#EXTINF:1.0,\n" + service.baseUrl() + "/media/Wa5Zr1Ux.m3u8\n"),
       MediaErrorCode::PlaylistRefused},
      {"/media/Wa5Zr1Ux.m3u8", body("application/vnd.apple.mpegurl", "#EXTM3U\n#EXTINF:1.0,\nfile:///etc/passwd\n"),
       MediaErrorCode::PlaylistRefused},
      {"/media/Wa5Zr1Ux.m3u8",
       body("application/vnd.apple.mpegurl", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nWa5Zr1Ux.m3u8\n"),
       MediaErrorCode::PlaylistRefused},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.reply.contentType);
    service.clearScripts();
    service.script(c.path, c.reply);
    events.clear();
    auto item = PlayerItem::create(UrlAsset::create(service.baseUrl() + c.path));
    player->replaceCurrentItem(item);
    player->play();
    ASSERT_TRUE(waitFor([&] { return item->status() == PlayerItemStatus::Failed; }));
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->code, int(c.code)) << item->error()->fullDescription();

    // The asset's keys say the same: a failed load, or not playable.
    auto asset = UrlAsset::create(service.baseUrl() + c.path);
    std::atomic<bool> done{false};  // set on the asset's completion queue
    asset->loadValuesAsynchronously({kAssetKeyPlayable}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_FALSE(asset->isPlayable());
  }
}

TEST_F(DecodingBackendTest, APartThatIsNotTheOneAskedForFailsTheItem) {
  // The server answers every range request with the file's first part: played as it comes, the
  // item would loop over its first 16 KB and report a normal end.
  const std::string whole = pieceBytes("Pm9Ds3Ku.mp3");
  ScriptedReply first = ScriptedReply::plainText(whole.substr(0, 16 * 1024), 206);
  first.contentType = "audio/mpeg";
  first.headers = {{"Content-Range", "bytes 0-16383/" + std::to_string(whole.size())}};
  service.script("/media/Pm9Ds3Ku.mp3", first.always());
  auto item = load("Pm9Ds3Ku.mp3");
  player->play();
  ASSERT_TRUE(waitFor([&] { return settled(item); }));
  ASSERT_EQ(item->status(), PlayerItemStatus::Failed);
  EXPECT_EQ(item->error()->code, int(MediaErrorCode::NetworkFailed)) << item->error()->fullDescription();
  EXPECT_FALSE(has("end"));
}

TEST_F(DecodingBackendTest, ADurationFromAnAbsurdDeclaredSizeIsUnknown) {
  // Plain MP3 frames (a playlist's segments: no header telling the length) from a server that
  // declares the file to be 1 TB: the duration the decoder estimates from that size (62,500,000 s
  // at 128 kbit/s) is not believed; the audio still plays to its end.
  std::string frames;
  for (int i = 0; i < 4; ++i) frames += pieceBytes("Pm9Ds3Ku-seg" + std::to_string(i) + ".mp3");
  ASSERT_GT(frames.size(), 32u * 1024);
  LoopbackMediaServer server(frames, 0, 1000000000000);
  auto asset = UrlAsset::create(server.url());
  std::atomic<bool> done{false};  // set on the asset's completion queue
  asset->loadValuesAsynchronously({kAssetKeyPlayable, kAssetKeyDuration}, [&] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done.load(); }));
  EXPECT_TRUE(asset->isPlayable());
  EXPECT_FALSE(asset->duration().isNumeric()) << asset->duration().seconds;
  auto item = loadUrl(server.url());
  player->play();
  ASSERT_TRUE(waitFor([&] { return settled(item); }));
  EXPECT_TRUE(has("end")) << (item->error() ? item->error()->fullDescription() : "");
}

TEST(HlsPlaylistTest, SegmentDurationsMustBeFiniteSaneSeconds) {
  struct Case {
    std::string extinf;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"#EXTINF:10,", true},     {"#EXTINF:9.97,Title", true}, {"#EXTINF:inf,", false}, {"#EXTINF:nan,", false},
      {"#EXTINF:1e300,", false}, {"#EXTINF:-1,", false},       {"#EXTINF:0,", false},   {"#EXTINF:10s,", false},
      {"#EXTINF:,", false},      {"#EXTINF:90000,", false},
      // Below a millisecond: a stream of such segments would last 0 s.
      {"#EXTINF:1e-300,", false}, {"#EXTINF:0.0001,", false}, {"#EXTINF:0.001,", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extinf);
    MediaError error;
    auto playlist = parseHlsPlaylist("#EXTM3U\n" + c.extinf + "\nhttp://h/a.aac\n", "http://h/p.m3u8", {}, nullptr,
                                     &error);
    EXPECT_EQ(playlist.has_value(), c.accepted);
    if (!playlist) {
      EXPECT_EQ(error.code, int(MediaErrorCode::PlaylistRefused));
    }
  }
  // Sane segments that add up to more than any media.
  std::string longList = "#EXTM3U\n";
  for (int i = 0; i < 10; ++i) longList += "#EXTINF:10000,\nhttp://h/" + std::to_string(i) + ".aac\n";
  EXPECT_FALSE(parseHlsPlaylist(longList, "http://h/p.m3u8", {}, nullptr, nullptr));
}

TEST(ContentRangeTest, ReadsByteRangesAndRefusesMalformedOnes) {
  struct Case {
    std::string field;
    std::optional<std::int64_t> first, last, total;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"bytes 0-99/1234", 0, 99, 1234, true},
      {"bytes 100-199/*", 100, 199, std::nullopt, true},
      {"bytes */1234", std::nullopt, std::nullopt, 1234, true},
      {"bytes 5-4/10", {}, {}, {}, false},
      {"bytes 0-10/10", {}, {}, {}, false},
      {"bytes 0-9", {}, {}, {}, false},
      {"bytes -1-9/10", {}, {}, {}, false},
      {"bytes 0-9/99999999999999999999", {}, {}, {}, false},
      {"items 0-9/10", {}, {}, {}, false},
      {"bytes */*", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto range = parseContentRange(c.field);
    ASSERT_EQ(range.has_value(), c.valid);
    if (!range) continue;
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    EXPECT_EQ(range->total, c.total);
  }
}

// Frames whose headers are the four bytes given, each padded to `length` bytes.
std::string mpegFrames(const char (&header)[5], std::size_t length, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(header, 4) + std::string(length - 4, '\0');
  return out;
}

// An ID3v2 tag of `body` bytes (its size written 7 bits a byte), with a footer when flagged.
std::string id3Tag(std::size_t body, bool footer = false) {
  std::string tag = "ID3";
  tag += {'\x04', '\x00', footer ? '\x10' : '\x00'};
  for (int shift = 21; shift >= 0; shift -= 7) tag += char((body >> shift) & 0x7F);
  return tag + std::string(body + (footer ? 10 : 0), '\0');
}

TEST(Mp3StartTest, OnlyAStreamThatPlainlyBeginsAsMp3IsTakenForOne) {
  // MPEG 1 Layer III at 128 kbps and 44.1 kHz: 417 bytes a frame; MPEG 2 at 64 kbps and
  // 22.05 kHz: 208; ADTS (AAC) shares the sync bits but is layer 0.
  const std::string mpeg1 = mpegFrames("\xFF\xFB\x90\x00", 417, 3);
  const std::string mpeg2 = mpegFrames("\xFF\xF3\x80\x00", 208, 3);
  struct Case {
    const char* what;
    std::string bytes;
    bool mp3;
  };
  const std::vector<Case> cases = {
      {"MPEG 1 frames", mpeg1, true},
      {"MPEG 2 frames", mpeg2, true},
      {"an ID3 tag, then frames", id3Tag(300) + mpeg1, true},
      {"an ID3 tag with a footer, then frames", id3Tag(40, true) + mpeg1, true},
      {"an ID3 tag running past the bytes", id3Tag(5000).substr(0, 4096), false},
      {"an ID3 size byte with its high bit set", "ID3\x04\x00\x00\x00\x00\x80\x00" + mpeg1, false},
      {"an ID3 tag, then no frame", id3Tag(30) + "fLaC" + std::string(2000, '\0'), false},
      {"only two frames", mpegFrames("\xFF\xFB\x90\x00", 417, 2) + std::string(100, '\0'), false},
      {"a frame shorter than its header says", mpeg1.substr(0, 400) + mpeg1, false},
      {"frames of two sample rates", mpegFrames("\xFF\xFB\x90\x00", 417, 1) + mpeg2, false},
      {"free-format bit rate", mpegFrames("\xFF\xFB\x00\x00", 417, 3), false},
      {"reserved sample rate", mpegFrames("\xFF\xFB\x9C\x00", 417, 3), false},
      {"reserved version", mpegFrames("\xFF\xEB\x90\x00", 417, 3), false},
      {"Layer II frames", mpegFrames("\xFF\xFD\x90\x00", 417, 3), false},
      {"ADTS frames", mpegFrames("\xFF\xF1\x50\x80", 417, 3), false},
      {"an MP4 file", std::string("\0\0\0\x18" "ftypM4A ", 12) + std::string(500, '\0'), false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(startsWithMp3Frames({data, c.bytes.size()}), c.mp3);
  }
}

// The bytes of a WAV file the backend wrote while playing `name` at `rate` to its end.
std::string DecodingBackendTest::playToWav(const std::string& name, double rate, std::shared_ptr<PlayerItem>* played) {
  auto wav = tw.root() / ("out-" + std::to_string(rate) + ".wav");
  DecodingBackendOptions options;
  options.output = AudioOutput::WavFile;
  options.wavPath = wav;
  install(options);
  events.clear();
  auto item = load(name);
  player->setRate(rate);
  EXPECT_TRUE(waitFor([&] { return settled(item); }));
  EXPECT_TRUE(has("end"));
  EXPECT_NEAR(player->currentTime().seconds, item->duration().seconds, kFrame);
  if (played) *played = item;
  player->replaceCurrentItem(nullptr);  // the engine closes the file
  std::ifstream in(wav, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tempo of a block: a pause that comes while a block is on its way (rate 0) is no tempo of
// 1/16 (which built a filter and loaded FFmpeg's filter library in hosts that never change the
// rate): the block plays at the tempo before it.
TEST(BlockTempo, ARateOfZeroKeepsTheTempoBefore) {
  struct Case {
    double rate, current, tempo;
  };
  for (const Case& c : std::vector<Case>{{1, 1, 1},
                                         {1, 1.5, 1},
                                         {1.5, 1, 1.5},
                                         {0, 1, 1},
                                         {0, 1.5, 1.5},
                                         {-1, 2, 2},
                                         {std::nan(""), 1, 1},
                                         {100, 1, 16},
                                         {0.01, 1, 1.0 / 16}}) {
    EXPECT_EQ(blockTempo(c.rate, c.current), c.tempo) << c.rate << " after " << c.current;
  }
}

TEST_F(DecodingBackendTest, RatesStretchTheTimeTheAudioTakes) {
  // 1.5 plays the piece in two thirds of its time, 0.5 in twice its time; the media position
  // still ends at the piece's end.
  for (double rate : {1.5, 0.5, 2.5}) {
    SCOPED_TRACE(rate);
    std::shared_ptr<PlayerItem> item;
    const std::string data = playToWav("Sd3Gh7Ka.mp3", rate, &item);
    ASSERT_GT(data.size(), 44u);
    const double bytesPerSecond = double(std::uint8_t(data[28]) | std::uint8_t(data[29]) << 8 | std::uint8_t(data[30]) << 16);
    const double seconds = double(data.size() - 44) / bytesPerSecond;
    EXPECT_NEAR(seconds, item->duration().seconds / rate, 0.1);
    int loud = 0;
    for (std::size_t i = 44; i + 1 < data.size(); i += 2) {
      loud += std::abs(std::int16_t(std::uint8_t(data[i]) | std::uint8_t(data[i + 1]) << 8)) > 1000;
    }
    EXPECT_GT(loud, 1000);
  }
}

// The audioOutput setting chooses the output of the World's own decoding backend; a value it
// cannot use is said in the log, and the automatic output plays.
TEST(AudioOutputSettingTest, TheSettingChoosesTheOutput) {
  WorldSetup realWorld;
  realWorld.mode = WorldMode::Real;
  test::TestWorld tw(realWorld);
  auto& settings = Configuration::current();
  const auto wav = tw.root() / "host.wav";
  struct Case {
    const char* output;
    std::string file;
    AudioOutput chosen;
    const char* sink;    // the sink's name, where it does not hang on a sound server
    const char* logged;  // what the log says of the value
  };
  const Case cases[] = {
      {"auto", "", AudioOutput::Automatic, nullptr, nullptr},
      {"PulseAudio", "", AudioOutput::PulseAudio, nullptr, nullptr},
      {"null", "", AudioOutput::Null, "null (real time)", nullptr},
      {"wav", wav.string(), AudioOutput::WavFile, "wav file (real time)", nullptr},
      {"wav", "", AudioOutput::Automatic, nullptr, "audioOutput is wav, but audioOutputFile names no file"},
      {"speakers", "", AudioOutput::Automatic, nullptr,
       "audioOutput \"speakers\" is none of auto, pulseaudio, null and wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.file);
    settings.set(settings::audioOutput, c.output);
    settings.set(settings::audioOutputFile, c.file);
    LogCapture log;
    const DecodingBackendOptions options = decodingBackendOptionsFromSettings(settings);
    EXPECT_EQ(options.output, c.chosen);
    EXPECT_EQ(options.wavPath, c.chosen == AudioOutput::WavFile ? wav : std::filesystem::path());
    EXPECT_EQ(options.wavFileRealTime, c.chosen == AudioOutput::WavFile);
    if (c.sink) {
      EXPECT_STREQ(DecodingMediaBackend(tw.world(), options).makeSink()->name(), c.sink);
    }
    if (c.logged) {
      EXPECT_TRUE(log.contains("av.decoder", c.logged));
    } else {
      EXPECT_FALSE(log.contains("av.decoder", "audioOutput"));
    }
  }
  // The World's own backend is made with what the settings say when the first item asks for it.
  settings.set(settings::audioOutput, "wav");
  settings.set(settings::audioOutputFile, wav.string());
  auto* backend = dynamic_cast<DecodingMediaBackend*>(&mediaBackend(tw.world()));
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->options().output, AudioOutput::WavFile);
  EXPECT_EQ(backend->options().wavPath, wav);
  EXPECT_TRUE(backend->options().wavFileRealTime);
}

TEST_F(DecodingBackendTest, WavOutputHoldsThePlayedAudio) {
  std::shared_ptr<PlayerItem> item;
  const std::string data = playToWav("Sd3Gh7Ka.mp3", 1.0, &item);
  ASSERT_GT(data.size(), 44u);
  EXPECT_EQ(data.substr(0, 4), "RIFF");
  EXPECT_EQ(data.substr(8, 8), "WAVEfmt ");
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(data[at])) | std::uint32_t(std::uint8_t(data[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(data[at + 2])) << 16 | std::uint32_t(std::uint8_t(data[at + 3])) << 24;
  };
  EXPECT_EQ(le32(40), data.size() - 44);
  double seconds = double(le32(40)) / le32(28);  // data bytes / bytes per second
  EXPECT_NEAR(seconds, item->duration().seconds, kFrame);
  // Not silence.
  int loud = 0;
  for (std::size_t i = 44; i + 1 < data.size(); i += 2) loud += std::abs(std::int16_t(std::uint8_t(data[i]) | std::uint8_t(data[i + 1]) << 8)) > 1000;
  EXPECT_GT(loud, 1000);
}

TEST_F(DecodingBackendTest, ManyLoadsAndDisposalsLeaveNothingBehind) {
  // Items replaced at every stage: before opening, while decoding, after the end.
  for (int i = 0; i < 1000; ++i) {
    auto item = load(i % 3 == 0 ? "Rc8Yt1Mw.m3u8" : "Rc8Yt1Mw.mp3");
    if (i % 2) player->play();
    if (i % 5 == 0) waitFor([&] { return item->status() != PlayerItemStatus::Unknown; });
    if (i % 100 == 0) {
      player->play();
      EXPECT_TRUE(waitFor([&] { return settled(item); }));
    }
    player->replaceCurrentItem(nullptr);
    tokens.clear();
  }
  player.reset();
  world().runUntilIdle();
}

// ---------------------------------------------------------------------------------------------
// Downloaded songs: "file:" URLs of local files, read in place.

TEST(FileUrlTest, NamesAnAbsoluteLocalPathDecodedOnce) {
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///tmp/a.mp3", "/tmp/a.mp3"},
      {"FILE:///tmp/a.mp3", "/tmp/a.mp3"},
      {"file://localhost/tmp/a.mp3", "/tmp/a.mp3"},
      {"file:/tmp/a.mp3", "/tmp/a.mp3"},
      {"file:///tmp/My%20Song%2523.mp3", "/tmp/My Song%23.mp3"},  // decoded once only
      {"file:///tmp/a.mp3?x=1#frag", "/tmp/a.mp3"},
      {"file:///tmp/a%2fb.mp3", "/tmp/a/b.mp3"},
      {"file://example.com/tmp/a.mp3", std::nullopt},  // another machine's file
      {"file://tmp/a.mp3", std::nullopt},
      {"file:tmp/a.mp3", std::nullopt},
      {"file://", std::nullopt},
      {"file:///tmp/a%00.mp3", std::nullopt},
      {"file:///tmp/a%2.mp3", std::nullopt},
      {"file:///tmp/a%zz.mp3", std::nullopt},
      {"http://host/tmp/a.mp3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(localPathOfFileUrl(c.url), c.path);
  }
  // Any path comes back whole from the URL made of it.
  const std::string path = "/tmp/My Song #1 100%2F?x=\xC3\xA9.mp3";
  EXPECT_EQ(localPathOfFileUrl(fileUrlOfPath(path)), path);
}

TEST_F(DecodingBackendTest, LocalFileThatIsNotPlayableFailsTheItem) {
  const auto dir = tw.root() / "Documents" / "SongCache";
  std::filesystem::create_directories(dir / "folder.mp3");
  ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
  struct Case {
    std::string url;
    MediaErrorCode code;
  };
  const Case cases[] = {
      {fileUrlOfPath((dir / "missing.mp3").string()), MediaErrorCode::NotFound},
      {fileUrlOfPath((dir / "missing" / "x.mp3").string()), MediaErrorCode::NotFound},
      {"file://example.com/x.mp3", MediaErrorCode::NotFound},
      {fileUrlOfPath((dir / "folder.mp3").string()), MediaErrorCode::ContentTypeRefused},
      // Refused before it is opened: opening a FIFO would wait for a writer.
      {fileUrlOfPath((dir / "fifo.mp3").string()), MediaErrorCode::ContentTypeRefused},
      {"file:///dev/zero", MediaErrorCode::ContentTypeRefused},
      {save("text.mp3", "<html><body>Not here</body></html>"), MediaErrorCode::CannotOpen},
      {save("empty.mp3", ""), MediaErrorCode::CannotOpen},
      {save("list.mp3", "#EXTM3U\n#EXTINF:1.0,\n" + url("Qk7Lm2Zx.mp3") + "\n"), MediaErrorCode::PlaylistRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto item = loadUrl(c.url);
    player->play();
    ASSERT_TRUE(waitFor([&] { return item->status() == PlayerItemStatus::Failed; }));
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->code, int(c.code)) << item->error()->fullDescription();
    EXPECT_FALSE(item->error()->localizedDescription.empty());

    auto asset = UrlAsset::create(c.url);
    std::atomic<bool> done{false};  // set on the asset's completion queue
    asset->loadValuesAsynchronously({kAssetKeyPlayable}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_FALSE(asset->isPlayable());
  }
  EXPECT_TRUE(service.requestsFor("/media/Qk7Lm2Zx.mp3").empty());
}

}  // namespace
}  // namespace melvo::platform
