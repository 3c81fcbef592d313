// The PulseAudio sink against a private sound server: a PulseAudio daemon of this test alone
// (its own socket in a temporary folder, a null sink, no system service, no session bus), whose
// null sink's monitor is read back to hear what the sink played.
#include "platform/av/audio_sink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace melvo::platform {
namespace {

constexpr const char* kPrivateSinkName = "melvo_test";
constexpr int kPulseTestRate = 44100;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A PulseAudio daemon serving one null sink on a socket of its own.
class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    dir_ = std::filesystem::temp_directory_path() / ("melvo-pulse-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    socket_ = dir_ / "native";
    std::ofstream(dir_ / "server.pa") << "load-module module-null-sink sink_name=" << kPrivateSinkName << "\n"
                                      << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                      << socket_.string() << "\n"
                                      << "set-default-sink " << kPrivateSinkName << "\n";
    const std::string home = dir_.string();
    std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "PULSE_RUNTIME_PATH=" + home + "/run",
                                    "PULSE_STATE_PATH=" + home + "/state", "PATH=/usr/bin:/bin"};
    std::vector<std::string> args = {"pulseaudio",         "-n",           "--daemonize=no",
                                     "--exit-idle-time=-1", "--system=no",  "--use-pid-file=no",
                                     "--disable-shm",       "--log-target=stderr", "--log-level=error",
                                     "-F",                  (dir_ / "server.pa").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "server.log").c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PrivateSoundServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string address() const { return "unix:" + socket_.string(); }
  // Waits (real I/O, bounded) until the server answers on its socket.
  bool answers() const {
    if (pid_ <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kPulseTestRate, 2};
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(socket_)) {
        int error = 0;
        pa_simple* probe = pa_simple_new(address().c_str(), "melvo-probe", PA_STREAM_PLAYBACK, nullptr, "probe", &spec,
                                         nullptr, nullptr, &error);
        if (probe) {
          pa_simple_free(probe);
          return true;
        }
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;  // the daemon gave up
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string log() const {
    std::ifstream in(dir_ / "server.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
};

TEST(PulseAudioSinkTest, PlaysThroughAPrivateServerAndIsHeardOnItsMonitor) {
  PrivateSoundServer server;
  ASSERT_TRUE(server.answers()) << server.log();
  ScopedEnv pulse("PULSE_SERVER", server.address());

  // The monitor of the null sink, read while the sink plays.
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kPulseTestRate, 2};
  int error = 0;
  const std::string monitor = std::string(kPrivateSinkName) + ".monitor";
  pa_simple* recorder = pa_simple_new(server.address().c_str(), "melvo-test", PA_STREAM_RECORD, monitor.c_str(),
                                      "monitor", &spec, nullptr, nullptr, &error);
  ASSERT_NE(recorder, nullptr) << error;

  PulseAudioSink sink;
  ASSERT_TRUE(sink.open(kPulseTestRate, 2));
  std::atomic<bool> stop{false};
  std::atomic<bool> written{false};
  std::thread player([&] {
    std::vector<float> tone(kPulseTestRate * 2);  // one second of 440 Hz, both channels
    for (int i = 0; i < kPulseTestRate; ++i) {
      tone[2 * i] = tone[2 * i + 1] = 0.5f * float(std::sin(2 * M_PI * 440 * i / kPulseTestRate));
    }
    EXPECT_TRUE(sink.write(tone.data(), kPulseTestRate, stop));
    written = true;
  });
  // The monitor, a tenth of a second at a time, until the tone is heard: while the tone is
  // written and for a second after (a bound only: the monitor runs from its own start, and the
  // sink's open and writes take seconds in the instrumented builds on a busy machine).
  float loudest = 0;
  std::vector<float> block(kPulseTestRate / 10 * 2);
  int afterWritten = 0;
  for (int i = 0; i < 600 && loudest < 0.25f && afterWritten < 10; ++i) {
    if (written) ++afterWritten;
    ASSERT_EQ(pa_simple_read(recorder, block.data(), block.size() * sizeof(float), &error), 0) << error;
    for (float v : block) loudest = std::max(loudest, std::abs(v));
  }
  player.join();
  EXPECT_GT(loudest, 0.25f);
  EXPECT_LT(loudest, 0.6f);
  sink.close();
  pa_simple_free(recorder);
}

TEST(PulseAudioSinkTest, NoServerAnsweringFailsTheOpen) {
  // The engine then plays to the null sink (DecodingEngine::run).
  const auto nowhere = std::filesystem::temp_directory_path() / ("melvo-no-pulse-" + std::to_string(::getpid()));
  ScopedEnv pulse("PULSE_SERVER", "unix:" + nowhere.string());
  PulseAudioSink sink;
  EXPECT_FALSE(sink.open(kPulseTestRate, 2));
  std::atomic<bool> stop{false};
  const float silence[2] = {0, 0};
  EXPECT_FALSE(sink.write(silence, 1, stop));
}

}  // namespace
}  // namespace melvo::platform
