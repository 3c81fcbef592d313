#pragma once
// The decoding media backend: streams are fetched only through the project's HTTP client (its
// TLS rule, cookies and range requests) and downloaded files read in place from "file:" URLs,
// then demuxed and decoded by FFmpeg on a decoding thread of each item, passed through the
// item's audio processing tap and played to an audio sink. MP3, AAC in MP4/M4A and HLS
// playlists (http only) of MP3 or AAC segments play.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/av/audio_sink.h"
#include "platform/av/media_backend.h"
#include "platform/av/media_fetch.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

class Configuration;

enum class AudioOutput {
  Automatic,   // the sound server when one answers, else the null sink at real time
  PulseAudio,  // the sound server; when none answers, the null sink at real time (logged once)
  Null,        // the null sink (real time or fast, see nullSinkRealTime)
  WavFile,     // a WAV file at wavPath (each item writes it afresh)
};

struct DecodingBackendOptions {
  AudioOutput output = AudioOutput::Automatic;
  // false: the null sink takes audio as fast as it is decoded (tests run faster than real time).
  bool nullSinkRealTime = true;
  // The clock the real-time null sink keeps to: the steady clock, or a test's virtual clock, so
  // that a song plays only as far as the test moves its time on.
  PacerClock nullSinkClock = PacerClock::steady();
  std::filesystem::path wavPath;
  // true: the WAV file is written at the pace the audio plays (the audioOutput setting's "wav").
  bool wavFileRealTime = false;
  FetchPolicy fetch;
};

// The output the settings choose (the World's own decoding backend is made with it,
// media_backend.cpp): audioOutput "auto", "pulseaudio", "null" (at real time) or "wav" (any case),
// and for "wav" audioOutputFile, written at real time. A value that cannot be used (another word,
// "wav" with no file) is logged once as an error, and the automatic output plays.
DecodingBackendOptions decodingBackendOptionsFromSettings(const Configuration& settings);

// The tempo a block of sound plays at, given the player's rate when it goes out and the tempo
// the blocks before it played at: 1 (no filter) for the rate 1, else within what the filter
// chain reaches. A rate of 0 or less (a pause that came while the block was on its way) is no
// tempo: the block plays at the tempo before it. (Taken for 1/16, it built a filter and loaded
// FFmpeg's filter library, some 11 MB, in a host that never changed the rate.)
double blockTempo(double rate, double current);

class DecodingMediaBackend : public MediaBackend {
 public:
  explicit DecodingMediaBackend(World& world, DecodingBackendOptions options = {});
  ~DecodingMediaBackend() override;
  void loadAsset(const std::string& url, std::function<void(AssetInfo)> done) override;
  std::unique_ptr<MediaEngine> open(const EngineConfig& config, EngineEmit emit) override;
  const DecodingBackendOptions& options() const { return options_; }
  std::unique_ptr<AudioSink> makeSink() const;

 private:
  // Ends every probe and joins it; later loads start none.
  void stopProbes();

  World& world_;
  DecodingBackendOptions options_;
  std::atomic<bool> stopping_{false};
  std::mutex probesMutex_;
  struct Probe {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Probe> probes_;
  WorkerRegistration registration_;
};

}  // namespace melvo::platform
