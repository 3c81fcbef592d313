// Video through the decoding backend against the local service's clips: the pictures a layer
// shows are the clip's own (read back from its frame counter and colours), they follow the
// sound's clock, stop with it, move with seeks, and nothing is decoded while no layer shows the
// player. Bad streams end in an error or in sound alone, never in a hang or a picture that
// stays while the item reports it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "melvo/localservice/media_library.h"
#include "platform/av/audio_sink.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/local_file_source.h"
#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using localservice::DropMode;
using localservice::LocalService;
using localservice::MediaLibrary;
using localservice::ScriptedReply;

constexpr double kFrameSeconds = 1.0 / MediaLibrary::kClipFramesPerSecond;
constexpr const char* kClip = "Vd8Nq3Rt.mp4";

// The clip's frame counter read from a picture of it (the picture may be scaled).
int counterOf(const Image& picture) {
  const int w = picture.pixelWidth();
  const int h = picture.pixelHeight();
  int value = 0;
  for (int i = 0; i < MediaLibrary::kCounterBits; ++i) {
    const int x = (2 * i + 1) * w / (2 * MediaLibrary::kCounterBits);
    const Color c = picture.pixelColor(x, h / 4);
    value = value * 2 + (c.red() > 0.5f ? 1 : 0);
  }
  return value;
}

// Whether the picture shows frame `frame` of the clip: the counter, and the colours of its
// lower half away from the edges of the moving bar.
bool showsFrame(const Image& picture, int frame, std::string* why) {
  const int counter = counterOf(picture);
  if (counter != frame) {
    *why = "the counter shows " + std::to_string(counter) + ", not " + std::to_string(frame);
    return false;
  }
  const int w = picture.pixelWidth();
  const int h = picture.pixelHeight();
  const int cw = MediaLibrary::kClipWidth;
  const int ch = MediaLibrary::kClipHeight;
  for (int sx = 8; sx < cw; sx += 16) {
    const int sy = ch * 3 / 4;
    // Away from the bar's edges, where compression and scaling blend the two colours.
    const int barStart = (frame * cw / 60) % cw;
    const int fromEdge = std::min({std::abs(sx - barStart), std::abs(sx - barStart - cw / 10),
                                   std::abs(sx + cw - barStart), std::abs(sx - cw - barStart - cw / 10)});
    if (fromEdge < 12) continue;
    const auto want = MediaLibrary::clipPixel(frame, sx, sy, cw, ch);
    const Color got = picture.pixelColor(sx * w / cw, sy * h / ch);
    const auto off = [](float have, std::uint8_t expected) { return std::abs(have * 255 - expected) > 48; };
    if (off(got.red(), want.r) || off(got.green(), want.g) || off(got.blue(), want.b)) {
      *why = "the colour at x " + std::to_string(sx) + " is not the clip's";
      return false;
    }
  }
  return true;
}

// Whether the picture shows one of the clip's frames within `slack` frames of `seconds` (media
// time may carry the sound's priming, which shifts the pictures' times by a frame or so).
bool showsAFrameNear(const Image& picture, double seconds, int slack, std::string* why) {
  const int near = static_cast<int>(std::lround(seconds / kFrameSeconds));
  for (int n = near - slack; n <= near + slack; ++n) {
    if (showsFrame(picture, n, why)) return true;
  }
  *why = "the picture is none of the frames about " + std::to_string(seconds) + " s (" + *why + ")";
  return false;
}

// A transport stream with the times of its sound and of its pictures moved on by these many
// seconds (the 33-bit PES times of 90 kHz, kept with their markers).
std::string shiftedTransportStream(std::string ts, double soundBy, double picturesBy) {
  constexpr std::size_t kPacket = 188;
  const auto shiftAt = [](unsigned char* b, double seconds) {
    std::int64_t t = (std::int64_t(b[0] >> 1) & 7) << 30 | std::int64_t(b[1]) << 22 | std::int64_t(b[2] >> 1) << 15 |
                     std::int64_t(b[3]) << 7 | std::int64_t(b[4] >> 1);
    t = (t + std::llround(seconds * 90000)) & ((std::int64_t(1) << 33) - 1);
    b[0] = static_cast<unsigned char>((b[0] & 0xF0) | ((t >> 30) & 7) << 1 | 1);
    b[1] = static_cast<unsigned char>(t >> 22);
    b[2] = static_cast<unsigned char>(((t >> 15) & 0x7F) << 1 | 1);
    b[3] = static_cast<unsigned char>(t >> 7);
    b[4] = static_cast<unsigned char>((t & 0x7F) << 1 | 1);
  };
  for (std::size_t at = 0; at + kPacket <= ts.size(); at += kPacket) {
    auto* p = reinterpret_cast<unsigned char*>(&ts[at]);
    if (p[0] != 0x47 || !(p[1] & 0x40)) continue;  // not the start of a PES packet
    const int adaptation = (p[3] >> 4) & 3;
    const std::size_t pes = 4 + ((adaptation & 2) ? 1 + p[4] : 0);
    if (!(adaptation & 1) || pes + 19 > kPacket || p[pes] || p[pes + 1] || p[pes + 2] != 1) continue;
    const unsigned id = p[pes + 3];
    const double by = (id & 0xF0) == 0xE0 ? picturesBy : (id & 0xE0) == 0xC0 ? soundBy : 0;
    const int times = p[pes + 7] >> 6;
    if (times & 2) shiftAt(p + pes + 9, by);
    if (times == 3) shiftAt(p + pes + 14, by);
  }
  return ts;
}

class VideoPlaybackTest : public test::WorldTest {
 protected:
  // The service makes its clips on their first request, which takes seconds in a slow build:
  // made here, outside the fetches' time limits.
  static void SetUpTestSuite() {
    MediaLibrary library;
    library.setStems({"Vd8Nq3Rt"}, {"Vd8Nq3Rt"});
    ASSERT_TRUE(library.file(kClip, "http://localhost"));
    ASSERT_TRUE(library.file("Vd8Nq3Rt-ts.m3u8", "http://localhost"));
  }
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    install(true);
    parent->setBounds({0, 0, 390, 219});
    layer->setBounds({0, 0, 390, 219});
  }
  void TearDown() override {
    layer.reset();
    player.reset();
    service.stop();
  }
  // The null sink at real time gives the pictures a clock to follow; as fast as decoding when
  // only the sound matters.
  void install(bool realTime) {
    DecodingBackendOptions options;
    options.output = AudioOutput::Null;
    options.nullSinkRealTime = realTime;
    options.fetch.stallAfterSeconds = 4;
    options.fetch.readTimeoutSeconds = 5;
    world().setService<MediaBackend>(std::make_shared<DecodingMediaBackend>(world(), options));
  }
  std::string url(const std::string& name) { return service.baseUrl() + "/media/" + name; }
  std::shared_ptr<PlayerItem> load(const std::string& address) {
    auto item = PlayerItem::create(UrlAsset::create(address));
    reachedEnd = false;
    endToken = world().notifications().addObserver(kPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                   [this](const Notification&) { reachedEnd = true; });
    player->replaceCurrentItem(item);
    // The layer lets the last item's picture go when the main thread hears of the new item.
    world().runUntil([&] { return !layer->currentFrame(); }, std::chrono::seconds(5));
    return item;
  }
  void show() {
    layer->setPlayer(player);
    parent->addSublayer(layer);
  }
  bool waitFor(const std::function<bool()>& pred) { return world().runUntil(pred, std::chrono::seconds(30)); }
  std::optional<VideoFrame> frame() { return layer->currentFrame(); }
  bool ended(const std::shared_ptr<PlayerItem>& item) {
    return item->status() == PlayerItemStatus::Failed || reachedEnd;
  }
  std::string describe() {
    const auto c = player->videoOutput()->counts();
    return "at " + std::to_string(player->currentTime().seconds) + " s; decoded " + std::to_string(c.decoded) +
           ", late " + std::to_string(c.late) + ", shown " + std::to_string(c.converted) +
           (player->videoOutput()->isShown() ? ", shown on a layer" : ", on no layer") +
           (player->videoOutput()->failed() ? ", failed" : "");
  }
  bool seekTo(double seconds) {
    bool done = false;
    bool finished = false;
    player->seekToTime(MediaTime::at(seconds), MediaTime::zero(), MediaTime::zero(), [&](bool f) {
      done = true;
      finished = f;
    });
    return waitFor([&] { return done; }) && finished;
  }
  std::string bytesOf(const std::string& name) {
    MediaLibrary library;
    const std::string stem = name.substr(0, name.find('.'));
    library.setStems({stem}, {stem});
    auto file = library.file(name, service.baseUrl());
    return file ? file->body : std::string();
  }
  std::string saved(const std::string& name, const std::string& bytes) {
    auto dir = tw.root() / "Documents" / "SongCache";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return fileUrlOfPath((dir / name).string());
  }

  LocalService service;
  bool reachedEnd = false;
  NotificationCenter::Token endToken;
  std::shared_ptr<Player> player = Player::create();
  std::shared_ptr<Layer> parent = Layer::create();
  std::shared_ptr<PlayerLayer> layer = PlayerLayer::create();
};

TEST_F(VideoPlaybackTest, ThePictureFollowsTheSoundPausesWithItAndMovesWithSeeks) {
  show();
  auto item = load(url(kClip));
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= 1.0 && frame().has_value(); })) << describe();
  player->pause();
  // Paused: the picture thread waits with its next picture, the one on show stays.
  ASSERT_TRUE(waitFor([&] { return player->videoOutput()->held(); }));
  const auto paused = frame();
  ASSERT_TRUE(paused);
  const double at = player->currentTime().seconds;
  EXPECT_LE(paused->time, at + kFrameSeconds / 2) << "no picture ahead of the sound";
  EXPECT_GE(paused->time, at - 0.5) << "the picture keeps up with the sound";
  std::string why;
  EXPECT_TRUE(showsFrame(*paused->image, static_cast<int>(std::lround(paused->time / kFrameSeconds)), &why)) << why;
  EXPECT_EQ(frame()->serial, paused->serial);

  // The picture at 1 s is the clip's frame 30; a seek while paused shows its target at once.
  struct Case {
    double target;
    int frame;
  };
  for (const Case c : {Case{1.0, 30}, Case{2.5, 75}, Case{0.5, 15}}) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(seekTo(c.target));
    ASSERT_TRUE(waitFor([&] { return frame() && std::abs(frame()->time - c.target) < kFrameSeconds / 2; }));
    EXPECT_TRUE(showsFrame(*frame()->image, c.frame, &why)) << why;
    ASSERT_TRUE(waitFor([&] { return player->videoOutput()->held(); }));
    EXPECT_NEAR(frame()->time, c.target, kFrameSeconds / 2) << "still, while paused";
  }

  // Playing on from a seek: the pictures go on from the target.
  ASSERT_TRUE(seekTo(4.0));
  player->play();
  ASSERT_TRUE(waitFor([&] { return frame() && frame()->time > 4.1; }));
  EXPECT_LT(frame()->time, 5.5);
  const int shown = static_cast<int>(std::lround(frame()->time / kFrameSeconds));
  EXPECT_TRUE(showsFrame(*frame()->image, shown, &why)) << why;
  ASSERT_TRUE(waitFor([&] { return ended(item); }));
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  // At the end the clip's last picture shows, also the one the decoder still held.
  const int last = static_cast<int>(std::lround(MediaLibrary::kClipSeconds / kFrameSeconds)) - 1;
  ASSERT_TRUE(waitFor([&] { return frame() && std::lround(frame()->time / kFrameSeconds) >= last; }))
      << describe() << "; the picture on show is at " << (frame() ? frame()->time : -1) << " s";
  EXPECT_TRUE(showsFrame(*frame()->image, last, &why)) << why;
}

TEST_F(VideoPlaybackTest, TheSoundStartsItsClockWithTheFirstPictureReady) {
  // The sound waits for the item's first picture, decoded and converted, before it starts:
  // the clock does not run on while the decoder warms up and the scaler is set up (which left
  // the first pictures late), and the pictures then follow it from their first.
  show();
  player->videoOutput()->recordPictures(true);
  auto item = load(url(kClip));
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= 0.5 || ended(item); })) << describe();
  ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  const auto records = player->videoOutput()->pictureRecords();
  ASSERT_FALSE(records.empty()) << describe();
  EXPECT_EQ(records[0].index, 0u);
  EXPECT_EQ(records[0].due, 0.0);
  EXPECT_EQ(records[0].clockAtReady, 0.0) << "the sound started before the first picture was ready";
  // Each later picture waits for the sound to reach it before it shows.
  for (std::size_t i = 1; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].index);
    if (!records[i].late) EXPECT_GE(records[i].clockAtDone, records[i].due - 0.003);
  }
}

TEST_F(VideoPlaybackTest, ASeekWhilePlayingGoesOnWithTheTargetsPictureReady) {
  // After a seek while playing, the pictures are decoded from the key frame before the target
  // (the clip has one every half second; each target here lies just before the next, the
  // longest way from one) while the sound would run on from the target: the sound waits for
  // the target's picture, as the start waits for the first, so that picture is ready before
  // the clock leaves the target instead of coming late.
  show();
  player->videoOutput()->recordPictures(true);
  auto item = load(url(kClip));
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= 0.3 || ended(item); })) << describe();
  ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  for (const double target : {1.96, 3.46, 4.96, 0.96}) {
    SCOPED_TRACE(target);
    const std::size_t before = player->videoOutput()->pictureRecords().size();
    ASSERT_TRUE(seekTo(target)) << describe();
    ASSERT_GT(player->rate(), 0) << "the seek was made while playing";
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= target + 0.3 || ended(item); })) << describe();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    // The first picture shown (or dropped as late) after the seek: the target's. One of the
    // time before the seek may still be recorded after it (its thread was showing it).
    const auto records = player->videoOutput()->pictureRecords();
    const auto first =
        std::find_if(records.begin() + std::ptrdiff_t(before), records.end(), [&](const VideoOutput::PictureRecord& r) {
          return r.due >= target - kFrameSeconds / 2 && r.due < target + 0.5;
        });
    ASSERT_NE(first, records.end()) << describe();
    EXPECT_NEAR(first->due, target, kFrameSeconds) << "the first picture after the seek is the target's";
    EXPECT_EQ(first->clockAtReady, target) << "the sound went on from the target before its picture was ready";
    EXPECT_LE(first->clockAtReady, first->due);
  }
}

TEST(VideoClockTest, ASinkAtRealTimeCountsWhatADeviceWouldNotHaveHeardYet) {
  // The player's clock, which the pictures follow, is the sound heard: what a sink holds ahead
  // of the device's pace is pending, as a device's buffer is, and a flush drops it.
  constexpr int kRate = 1000;
  const std::vector<float> tenthOfASecond(kRate / 10 * 2, 0.0f);
  const std::atomic<bool> stop{false};
  NullAudioSink sink(/*realTime=*/true);
  ASSERT_TRUE(sink.open(kRate, 2));
  // Written at once (a device's buffer takes a tenth of a second); read right after, most of
  // it is still pending. Tried a few times, since a thread put aside for that long sees none.
  bool seenPending = false;
  for (int attempt = 0; attempt < 5 && !seenPending; ++attempt) {
    sink.flush();
    ASSERT_TRUE(sink.write(tenthOfASecond.data(), kRate / 10, stop));
    const std::size_t pending = sink.pendingFrames();
    EXPECT_LE(pending, std::size_t(kRate / 10));
    seenPending = pending > 0;
  }
  EXPECT_TRUE(seenPending) << "what was written counted as heard at once";
  sink.flush();
  EXPECT_EQ(sink.pendingFrames(), 0u);
  // As fast as fed (tests), nothing is held.
  NullAudioSink fast(/*realTime=*/false);
  ASSERT_TRUE(fast.open(kRate, 2));
  ASSERT_TRUE(fast.write(tenthOfASecond.data(), kRate / 10, stop));
  EXPECT_EQ(fast.pendingFrames(), 0u);
}

TEST_F(VideoPlaybackTest, APauseShowsThePictureOfThePausedTimeWhereThePicturesLagTheSound) {
  // A file that stores all its sound before its pictures: while playing, the sound is read
  // ahead of the pictures (as on a machine too slow to read ahead, or a badly interleaved
  // file); once paused, the picture held is the one at the paused time.
  const std::string clip = MediaLibrary::encodeClip("Vd8Nq3Rt", MediaLibrary::kClipSeconds, MediaLibrary::kClipWidth,
                                                    MediaLibrary::kClipHeight, "matroska", /*picturesLast=*/true);
  show();
  auto item = load(saved("pictures-last.mkv", clip));
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= 1.0 || ended(item); })) << describe();
  player->pause();
  ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  ASSERT_TRUE(waitFor([&] { return frame() && player->videoOutput()->held(); })) << describe();
  const double at = player->currentTime().seconds;
  EXPECT_NEAR(frame()->time, at, 3 * kFrameSeconds) << describe();
  // The picture itself is one of the clip's frames about the paused time (this container's
  // times carry the sound's priming, a frame's worth, so the nearest few are accepted).
  std::string why;
  EXPECT_TRUE(showsAFrameNear(*frame()->image, at, 3, &why)) << why;

  // Played on, the sound goes on from where it was paused (the sound read meanwhile was kept).
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds >= at + 0.5 || ended(item); }));
  EXPECT_LT(player->currentTime().seconds, at + 2.0);
  ASSERT_TRUE(waitFor([&] { return ended(item); }));
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
}

TEST_F(VideoPlaybackTest, AClipStartedAgainAtItsEndShowsItsPicturesAgain) {
  // As a looping clip repeats: at its end, back to its start and on.
  show();
  auto item = load(url(kClip));
  ASSERT_TRUE(seekTo(MediaLibrary::kClipSeconds - 0.5));
  player->play();
  ASSERT_TRUE(waitFor([&] { return reachedEnd; })) << describe();
  ASSERT_TRUE(seekTo(0));
  player->play();
  ASSERT_TRUE(waitFor([&] { return frame() && frame()->time > 0.3 && frame()->time < 1.5; })) << describe();
  std::string why;
  EXPECT_TRUE(showsFrame(*frame()->image, static_cast<int>(std::lround(frame()->time / kFrameSeconds)), &why)) << why;
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
}

TEST_F(VideoPlaybackTest, NothingIsDecodedWhileNoLayerShowsThePlayer) {
  install(false);
  layer->setPlayer(player);  // a layer, but in no layer tree
  auto item = load(url(kClip));
  player->play();
  ASSERT_TRUE(waitFor([&] { return ended(item); }));
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  EXPECT_EQ(player->videoOutput()->counts().decoded, 0u);
  EXPECT_EQ(player->videoOutput()->counts().converted, 0u);
  EXPECT_FALSE(frame());

  // Shown, the picture at a seek's target comes.
  parent->addSublayer(layer);
  player->pause();
  ASSERT_TRUE(seekTo(3.0));
  ASSERT_TRUE(waitFor([&] { return frame().has_value(); }));
  std::string why;
  EXPECT_TRUE(showsFrame(*frame()->image, 90, &why)) << why;
  // Taken out of the tree, the layer no longer asks for pictures.
  layer->removeFromSuperlayer();
  EXPECT_FALSE(player->videoOutput()->isShown());
}

TEST_F(VideoPlaybackTest, TheHlsVariantShowsTheSamePictures) {
  show();
  auto item = load(url("Vd8Nq3Rt-ts.m3u8"));
  ASSERT_TRUE(waitFor([&] { return item->status() != PlayerItemStatus::Unknown; }));
  ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->fullDescription() : "");
  ASSERT_TRUE(seekTo(1.0));
  ASSERT_TRUE(waitFor([&] { return frame() && frame()->time >= 1.0 - kFrameSeconds / 2; })) << describe();
  // Times count from the sound's start, which carries the sound's priming in a transport
  // stream (some 20 ms): the picture is the clip's frame at its time or the one before.
  std::string why;
  EXPECT_TRUE(showsAFrameNear(*frame()->image, frame()->time, 1, &why)) << why;
}

TEST_F(VideoPlaybackTest, TransportStreamsShowThePictureOfTheirTimeWhilePlaying) {
  // A transport stream's sound and pictures start at large and unequal times; played, each
  // picture shows when the sound reaches it, as one file and as the playlist of its segments.
  MediaLibrary library;
  library.setStems({"Vd8Nq3Rt"}, {"Vd8Nq3Rt"});
  std::string joined;
  for (int i = 0; auto segment = library.file("Vd8Nq3Rt-ts-seg" + std::to_string(i) + ".ts", service.baseUrl()); ++i) {
    joined += segment->body;
  }
  ASSERT_FALSE(joined.empty());
  struct Case {
    const char* name;
    std::string address;
    double picturesFrom;  // media time of the clip's first picture
  };
  const Case cases[] = {
      {"one file", saved("clip.ts", joined), 0},
      // Both streams start at large times, the pictures half a second after the sound.
      {"pictures starting later", saved("later.ts", shiftedTransportStream(joined, 10, 10.5)), 0.5},
      {"playlist", url("Vd8Nq3Rt-ts.m3u8"), 0},
  };
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto convertedBefore = player->videoOutput()->counts().converted;
    auto item = load(c.address);
    player->play();
    const auto showsItsTime = [&](double from) {
      SCOPED_TRACE(from);
      // A picture some way past the first: the first alone (at `picturesFrom`, which a later
      // start puts past `from` + 0.3) says nothing of the pictures that follow it.
      ASSERT_TRUE(waitFor([&] { return frame() && frame()->time >= from + c.picturesFrom + 0.3; })) << describe();
      const auto shown = frame();
      const double at = player->currentTime().seconds;
      // No picture comes before the sound reaches it (pictures counted from a later origin than
      // the sound's would); pictures counted from an earlier one are all judged late, which the
      // count of pictures shown below shows. How far the picture trails depends on how fast this machine
      // decodes, so it is not held to a time here.
      EXPECT_LE(shown->time, at + kFrameSeconds) << "the picture waits for the sound; " << describe();
      std::string why;
      EXPECT_TRUE(showsAFrameNear(*shown->image, shown->time - c.picturesFrom, 1, &why)) << why;
    };
    showsItsTime(0);
    ASSERT_TRUE(seekTo(3.5));
    showsItsTime(3.5);
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    // Every picture judged late would leave only the two shown at once (at the start and after
    // the seek); how many more a loaded machine shows in time is its speed, not the player's.
    EXPECT_GT(player->videoOutput()->counts().converted - convertedBefore, 2u) << describe();
  }
}

TEST_F(VideoPlaybackTest, SoundWithoutPicturesPlaysAsSoundAndSaysNoPictureComes) {
  // An audio file served where a video was expected: its sound plays to its end, and the output
  // says no picture comes (a screen shows what it shows without video); the next item with
  // pictures shows them.
  install(false);
  show();
  auto item = load(url("Lg6Hs4Ni.m4a"));
  player->play();
  ASSERT_TRUE(waitFor([&] { return ended(item); })) << describe();
  EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
  EXPECT_TRUE(player->videoOutput()->failed());
  EXPECT_FALSE(frame());
  EXPECT_EQ(player->videoOutput()->counts().decoded, 0u);

  load(url(kClip));
  player->pause();
  ASSERT_TRUE(seekTo(1.0));
  ASSERT_TRUE(waitFor([&] { return frame().has_value(); })) << describe();
  EXPECT_FALSE(player->videoOutput()->failed());
  std::string why;
  EXPECT_TRUE(showsFrame(*frame()->image, 30, &why)) << why;
}

TEST_F(VideoPlaybackTest, AFillingLayerGetsOnlyThePartItShows) {
  // A narrow layer filled by the clip: the picture made is the middle of the clip at the
  // layer's own pixels, not the whole clip at the height of the layer.
  layer->videoGravity = VideoGravity::ResizeAspectFill;
  layer->setBounds({0, 0, 120, 219});
  show();
  load(url(kClip));
  ASSERT_TRUE(seekTo(1.0));
  ASSERT_TRUE(waitFor([&] { return frame().has_value(); })) << describe();
  const auto shown = frame();
  const Image& picture = *shown->image;
  EXPECT_NEAR(picture.pixelWidth(), 360, 2);
  EXPECT_NEAR(picture.pixelHeight(), 657, 2);
  EXPECT_LT(shown->shows.width(), 0.5);
  EXPECT_NEAR(shown->shows.midX(), 0.5, 0.01);
  // The colours of the lower half are those of the clip where each pixel lies in it.
  const int cw = MediaLibrary::kClipWidth;
  const int ch = MediaLibrary::kClipHeight;
  const int sy = ch * 3 / 4;
  const int barStart = (30 * cw / 60) % cw;
  for (int px = 10; px < picture.pixelWidth(); px += 20) {
    const int sx = static_cast<int>((shown->shows.minX() + shown->shows.width() * (px + 0.5) / picture.pixelWidth()) * cw);
    if (std::min(std::abs(sx - barStart), std::abs(sx - barStart - cw / 10)) < 12) continue;
    const auto want = MediaLibrary::clipPixel(30, sx, sy, cw, ch);
    const Color got = picture.pixelColor(px, sy * picture.pixelHeight() / ch);
    EXPECT_NEAR(got.red() * 255, want.r, 48) << "at " << px;
    EXPECT_NEAR(got.green() * 255, want.g, 48) << "at " << px;
    EXPECT_NEAR(got.blue() * 255, want.b, 48) << "at " << px;
  }

  // Paused, the layer drawn at another size (turned, widened): the held picture is made again
  // for what it now shows, still the paused time's.
  ASSERT_TRUE(waitFor([&] { return player->videoOutput()->held(); }));
  player->videoOutput()->setBox(1170, 657, VideoGravity::ResizeAspectFill, 1170, 2532);
  ASSERT_TRUE(waitFor([&] { return frame() && frame()->shows.width() > 0.99; })) << describe();
  EXPECT_NEAR(frame()->time, shown->time, 1e-9);
  EXPECT_TRUE(layer->pictureFitsBox());
  EXPECT_NEAR(frame()->image->pixelWidth(), 1170, 2);
  std::string why;
  EXPECT_TRUE(showsFrame(*frame()->image, 30, &why)) << why;
}

// Playing holds two screen-sized pictures, not one a picture: the one the layer shows (taken on
// the main thread) and the one being made, each made in the pixels of the one before the last
// once nothing but the decoder holds those. A picture someone still holds (a layer drawing it, a
// reader) is never written over: the next one gets pixels of its own.
TEST_F(VideoPlaybackTest, EachPictureIsMadeInThePixelsOfTheOneBeforeUnlessSomeoneHoldsThem) {
  show();
  load(url(kClip));
  player->play();
  const auto converted = [&] { return player->videoOutput()->counts().converted; };
  ASSERT_TRUE(waitFor([&] { return converted() >= 2; })) << describe();
  // The pixels of the picture on show, looked at without keeping the picture.
  const auto pixelsOnShow = [&] {
    const auto f = frame();
    return f && f->image ? &f->image->pixels() : nullptr;
  };
  ASSERT_NE(pixelsOnShow(), nullptr);
  std::set<const Image::Pixels*> used;
  for (int i = 0; i < 8; ++i) {
    const auto before = converted();
    ASSERT_TRUE(waitFor([&] { return converted() > before && frame() && frame()->serial > before; })) << describe();
    used.insert(pixelsOnShow());
  }
  EXPECT_LE(used.size(), 2u) << "pictures were made in pixels of their own";

  // A held picture keeps its pixels while the next ones are made.
  const auto held = frame();
  ASSERT_TRUE(held && held->image);
  const std::vector<std::uint8_t> bytes = held->image->pixels().rgba;
  const auto before = converted();
  ASSERT_TRUE(waitFor([&] { return converted() >= before + 3; })) << describe();
  EXPECT_NE(pixelsOnShow(), &held->image->pixels());
  EXPECT_TRUE(held->image->pixels().rgba == bytes) << "a held picture was written over";
  std::string why;
  EXPECT_TRUE(showsFrame(*held->image, static_cast<int>(std::lround(held->time / kFrameSeconds)), &why)) << why;
}

// A stream that breaks while it plays fails then, where it broke: it never plays on past a hole
// with its picture standing still, nor waits for the next item to say so.
TEST_F(VideoPlaybackTest, AStreamThatBreaksWhilePlayingFailsWhereItBroke) {
  const std::string segment = "/media/Vd8Nq3Rt-ts-seg1.ts";  // from 2 s to 4 s
  struct Case {
    const char* name;
    ScriptedReply reply;
    MediaErrorCode code;
  };
  const Case cases[] = {
      {"the segment answers 404", ScriptedReply::plainText("gone", 404), MediaErrorCode::NotFound},
      {"the segment is cut in half", ScriptedReply::cutShort(0.5), MediaErrorCode::NetworkFailed},
      {"the server drops mid-body", ScriptedReply::dropConnection(DropMode::kMidBody), MediaErrorCode::ConnectionLost},
  };
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.script(segment, ScriptedReply(c.reply).always());
    auto item = load(url("Vd8Nq3Rt-ts.m3u8"));
    player->play();
    ASSERT_TRUE(waitFor([&] { return ended(item); })) << describe();
    ASSERT_EQ(item->status(), PlayerItemStatus::Failed) << describe();
    EXPECT_EQ(item->error()->code, static_cast<int>(c.code)) << item->error()->fullDescription();
    // It stopped where the stream broke, in the segment that failed (the clip lasts 6 s).
    EXPECT_GE(player->currentTime().seconds, 1.5);
    EXPECT_LT(player->currentTime().seconds, 4.0);
    EXPECT_EQ(player->rate(), 0);
  }
}

TEST_F(VideoPlaybackTest, BadVideoEndsInAnErrorOrInSoundAlone) {
  install(false);
  const std::string clip = bytesOf(kClip);
  ASSERT_FALSE(clip.empty());
  // The video's codec made unknown: the sound plays alone.
  std::string unknownCodec = clip;
  // Its sample entry's name and the object type of its decoder configuration.
  const auto tag = unknownCodec.find("mp4v");
  ASSERT_NE(tag, std::string::npos);
  unknownCodec.replace(tag, 4, "zzzz");
  const auto esds = unknownCodec.find("esds", tag);
  ASSERT_NE(esds, std::string::npos);
  bool retyped = false;
  for (std::size_t p = esds + 8; p < esds + 40 && !retyped; ++p) {
    if (unknownCodec[p] != 0x04) continue;
    std::size_t q = p + 1;
    while (static_cast<unsigned char>(unknownCodec[q]) & 0x80) ++q;
    if (unknownCodec[q + 1] == 0x20) {
      unknownCodec[q + 1] = char(0xC0);
      retyped = true;
    }
  }
  ASSERT_TRUE(retyped);
  // Damage in the middle of the pictures.
  std::string damaged = clip;
  for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 20000; i += 7) damaged[i] = char(damaged[i] ^ 0x5A);
  // Cut short.
  const std::string truncated = clip.substr(0, clip.size() / 2);

  struct Case {
    const char* name;
    std::string address;
    bool soundPlays;     // the item plays its sound to its end
    bool picturesFail;   // the output says no picture can show
  };
  service.script("/media/Vd8Nq3Rt.mp4", ScriptedReply::dropConnection(DropMode::kMidBody).always());
  const Case cases[] = {
      {"unknown video codec", saved("codec.mp4", unknownCodec), true, true},
      {"damaged", saved("damaged.mp4", damaged), true, false},
      {"truncated", saved("truncated.mp4", truncated), false, false},
      {"server drops", url(kClip), false, false},
  };
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = load(c.address);
    player->play();
    ASSERT_TRUE(waitFor([&] { return ended(item); })) << describe();
    if (c.soundPlays) {
      EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << (item->error() ? item->error()->fullDescription() : "");
    }
    if (c.picturesFail) {
      EXPECT_TRUE(player->videoOutput()->failed());
      EXPECT_FALSE(frame()) << "no picture stays on show";
    }
    if (item->status() == PlayerItemStatus::Failed) {
      ASSERT_TRUE(item->error());
      EXPECT_NE(item->error()->code, static_cast<int>(MediaErrorCode::Unknown));
      EXPECT_FALSE(item->error()->localizedDescription.empty());
    }
  }
}

}  // namespace
}  // namespace melvo::platform
