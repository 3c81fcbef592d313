// The WAV file sink: at real time it writes a clip at the pace the clip plays, held back on a
// clock the test moves (a tenth of a second let ahead, as a device's buffer), and as fast as it
// is given otherwise; either way the file is 16-bit PCM whose header gives the data's size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/av/audio_sink.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

// A clock that moves only when the pacer sleeps on it.
struct WavPaceClock {
  double now = 1000;
  PacerClock clock() {
    return {[this] { return now; }, [this](double seconds) { now += seconds; }};
  }
};

std::uint32_t wavHeaderField(const std::filesystem::path& file, std::streamoff at) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(at);
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
}

TEST(WavFileSinkTest, AClipIsWrittenAtThePaceItPlaysOnlyAtRealTime) {
  constexpr int kRate = 44100;
  constexpr std::size_t kBlock = 1024;
  constexpr std::size_t kFrames = 4 * kRate;  // a clip of 4 s
  const std::vector<float> block(kBlock * 2, 0.25f);
  const std::atomic<bool> stop{false};
  for (const bool realTime : {true, false}) {
    SCOPED_TRACE(realTime ? "real time" : "as fast as given");
    const auto file = std::filesystem::temp_directory_path() /
                      ("melvo-wav-sink-" + std::to_string(::getpid()) + (realTime ? "-paced.wav" : "-fast.wav"));
    WavPaceClock time;
    const double start = time.now;
    {
      WavFileSink sink(file, realTime, time.clock());
      ASSERT_TRUE(sink.open(kRate, 2));
      std::size_t written = 0;
      while (written < kFrames) {
        ASSERT_TRUE(sink.write(block.data(), kBlock, stop));
        written += kBlock;
        const double ahead = static_cast<double>(written) / kRate - (time.now - start);
        if (realTime) {
          // Never more than the tenth let ahead, nor behind the sound written.
          ASSERT_LE(ahead, 0.1 + 1e-9) << "after " << written << " frames";
          ASSERT_GE(ahead, 0) << "after " << written << " frames";
        }
      }
      const double seconds = static_cast<double>(written) / kRate;
      if (realTime) {
        EXPECT_NEAR(time.now - start, seconds - 0.1, 0.011);
        EXPECT_NEAR(static_cast<double>(sink.pendingFrames()), 0.1 * kRate, 0.011 * kRate);
      } else {
        EXPECT_EQ(time.now, start) << "nothing waited";
        EXPECT_EQ(sink.pendingFrames(), 0u);
      }
      EXPECT_EQ(sink.framesWritten(), written);
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(((kFrames + kBlock - 1) / kBlock) * kBlock * 4);
    EXPECT_EQ(wavHeaderField(file, 40), dataBytes);
    EXPECT_EQ(wavHeaderField(file, 4), 36 + dataBytes);
    EXPECT_EQ(std::filesystem::file_size(file), 44 + dataBytes);
    std::filesystem::remove(file);
  }
}

// What became of writes into an output that stops taking them.
struct FailedWrites {
  bool failed = false;      // a write said it failed
  std::size_t said = 0;     // warnings that named the file and the cause
  std::size_t accepted = 0; // frames the sink took before it failed
};

// Writes blocks into a sink on the file until one fails (at most 40), and closes it; the file
// size limit, when given, is set once the header is written and holds until after the close.
FailedWrites writeUntilFailure(const std::filesystem::path& file, const char* cause, rlim_t sizeLimit) {
  constexpr int kRate = 44100;
  constexpr std::size_t kBlock = 1000;  // 4,000 bytes: no block ends on the limit used
  const std::vector<float> block(kBlock * 2, 0.25f);
  const std::atomic<bool> stop{false};
  LogCapture log;
  FailedWrites out;
  {
    WavFileSink sink(file);
    if (!sink.open(kRate, 2)) return out;
    if (sizeLimit != 0) {
      rlimit small{};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = sizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    for (int i = 0; i < 40 && !out.failed; ++i) {
      if (sink.write(block.data(), kBlock, stop)) {
        out.accepted += kBlock;
      } else {
        out.failed = true;
      }
    }
    // Closed with the limit still in force: the header is written as the disk stands.
  }
  for (const auto& entry : log.entries()) {
    if (entry.message.find("cannot write the WAV file " + file.string() + ": " + cause) != std::string::npos) {
      ++out.said;
    }
  }
  return out;
}

// Runs writeUntilFailure in a child process: a file size limit (and the ignored SIGXFSZ that
// turns its signal into EFBIG) holds for every thread of a process, so it is set only where
// nothing else writes, and goes with the child.
FailedWrites writeUntilFailureInChild(const std::filesystem::path& file, const char* cause, rlim_t sizeLimit) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const FailedWrites out = writeUntilFailure(file, cause, sizeLimit);
    const bool sent = ::write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  FailedWrites out;
  const bool read = child > 0 && ::read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
  ::close(fds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child that wrote did not report";
  return out;
}

// An output that cannot take the sound (a full disk; a file past the size the process may write)
// says so once with its cause, and its header gives what the file holds, not what was handed on:
// a player of the file would otherwise read past its end.
TEST(WavFileSinkTest, AFailedWriteIsSaidOnceAndTheHeaderGivesWhatTheFileHolds) {
  constexpr rlim_t kLimit = 44 + 10 * 4096;
  struct Case {
    const char* name;
    std::filesystem::path file;
    const char* cause;
    rlim_t sizeLimit;  // the process's file size limit that stops the writes, or 0
  };
  const auto limited = std::filesystem::temp_directory_path() /
                       ("melvo-wav-sink-" + std::to_string(::getpid()) + "-limited.wav");
  const Case cases[] = {
      {"a full disk", "/dev/full", "No space left on device", 0},
      {"past the size limit", limited, "File too large", kLimit},
  };
  struct sigaction signalBefore {};
  ::sigaction(SIGXFSZ, nullptr, &signalBefore);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FailedWrites out = c.sizeLimit != 0 ? writeUntilFailureInChild(c.file, c.cause, c.sizeLimit)
                                              : writeUntilFailure(c.file, c.cause, 0);
    EXPECT_TRUE(out.failed) << "a write that did not reach the file is a failure";
    EXPECT_EQ(out.said, 1u);
    if (c.sizeLimit != 0) {
      const auto size = std::filesystem::file_size(c.file);
      EXPECT_EQ(size, kLimit);
      const std::uint32_t held = static_cast<std::uint32_t>((size - 44) / 4 * 4);
      EXPECT_LT(held, out.accepted * 4) << "part of what was taken never reached the file";
      EXPECT_EQ(wavHeaderField(c.file, 40), held);
      EXPECT_EQ(wavHeaderField(c.file, 4), 36 + held);
      std::filesystem::remove(c.file);
    }
  }
  // Nothing of the limit, nor the ignored signal, is left in this process.
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &now), 0);
  EXPECT_NE(now.rlim_cur, kLimit);
  struct sigaction signalAfter {};
  ::sigaction(SIGXFSZ, nullptr, &signalAfter);
  EXPECT_EQ(signalAfter.sa_handler, signalBefore.sa_handler);
}

// The header's sizes are 32-bit: a recording past 4 GiB gives the largest whole number of frames
// that keeps the RIFF size within 0xFFFFFFFF, not a size wrapped round to a small one (a player
// would stop at the wrapped size, or find no sound at all).
TEST(WavFileSinkTest, HeaderSizesPastFourGibibytesStopAtTheLargestWholeFrameCount) {
  constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
  struct Case {
    const char* name;
    int channels;
    std::uint64_t dataBytes;
    std::uint32_t riff, data;
  };
  const Case cases[] = {
      {"nothing", 2, 0, 36, 0},
      {"a short clip", 2, 1000, 1036, 1000},
      {"stereo, the largest that fits", 2, 0xFFFFFFD8u, 0xFFFFFFFCu, 0xFFFFFFD8u},
      {"stereo, a frame more", 2, 0xFFFFFFDCu, 0xFFFFFFFCu, 0xFFFFFFD8u},
      {"stereo, 4 GiB", 2, 4 * kGiB, 0xFFFFFFFCu, 0xFFFFFFD8u},
      {"stereo, 6 GiB", 2, 6 * kGiB, 0xFFFFFFFCu, 0xFFFFFFD8u},
      {"mono, the largest that fits", 1, 0xFFFFFFDAu, 0xFFFFFFFEu, 0xFFFFFFDAu},
      {"mono, 4 GiB", 1, 4 * kGiB, 0xFFFFFFFEu, 0xFFFFFFDAu},
      {"six channels, 8 GiB", 6, 8 * kGiB, 0xFFFFFFFCu, 0xFFFFFFD8u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WavHeaderSizes sizes = wavHeaderSizes(c.dataBytes, c.channels);
    EXPECT_EQ(sizes.data, c.data);
    EXPECT_EQ(sizes.riff, c.riff);
    EXPECT_EQ(sizes.data % (2 * c.channels), 0u) << "whole frames";
  }
}

// The pacer sleeps once for what a block puts ahead of the device's buffer, not in steps of its
// own (a thread woken a hundred times a second for every output), and a pause keeps what the
// device holds pending: the sound goes on after it from where it stopped, no frame counted as
// heard while nothing played.
TEST(RealTimePacerTest, SleepsOncePerBlockAndHoldsWhatIsPendingWhilePaused) {
  constexpr int kRate = 44100;
  constexpr std::size_t kBlock = 1152;  // an MP3 frame, 26 ms
  double now = 50;
  int sleeps = 0;
  RealTimePacer pacer({[&] { return now; }, [&](double seconds) {
                         ++sleeps;
                         now += seconds;
                       }});
  pacer.start(kRate);
  const std::atomic<bool> stop{false};
  int blocks = 0;
  for (; blocks * kBlock < 4 * kRate; ++blocks) pacer.pace(kBlock, stop);
  EXPECT_LE(sleeps, blocks) << "one sleep a block at most";
  const std::size_t pending = pacer.pendingFrames();
  EXPECT_NEAR(static_cast<double>(pending), 0.1 * kRate, 0.03 * kRate);

  // Paused for a minute: nothing of what the device held is heard meanwhile.
  pacer.hold(true);
  now += 60;
  EXPECT_EQ(pacer.pendingFrames(), pending);
  // Played on: what was pending goes first, then the new block.
  const int before = sleeps;
  pacer.pace(kBlock, stop);
  EXPECT_NEAR(static_cast<double>(pacer.pendingFrames()), 0.1 * kRate, 0.03 * kRate);
  EXPECT_LE(sleeps - before, 1);
  // A flush (a seek) drops what was held.
  pacer.hold(true);
  pacer.start(kRate);
  EXPECT_EQ(pacer.pendingFrames(), 0u);
}

}  // namespace
}  // namespace melvo::platform
