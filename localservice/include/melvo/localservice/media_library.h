#pragma once
// Real media of the local service. Every stream the catalogue names ("<stem>.mp3",
// "<stem>.mp4", "<stem>.m4a") is a short synthetic piece (tones drawn from the stem), encoded
// on first request and kept: MP3 through LAME, AAC in MPEG-4 through FFmpeg's AAC encoder.
// The bitrate variants the player's stream URL rule names are served too ("<stem>_<kbps>.mp3",
// "<stem>_<kbps>.mp4"), and two HLS forms: "<stem>.m3u8" (MP3 segments "<stem>-seg<i>.mp3")
// and "<stem>-aac.m3u8" (ADTS AAC segments "<stem>-aac-seg<i>.aac").
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace melvo::localservice {

struct MediaFile {
  std::string contentType;
  std::string body;
};

class MediaLibrary {
 public:
  static constexpr double kPieceSeconds = 4.0;
  static constexpr double kSegmentSeconds = 1.0;
  static constexpr int kDefaultMp3Kbps = 128;
  static constexpr int kDefaultAacKbps = 96;

  // The stems of the catalogue's stream files.
  void setStems(std::set<std::string> stems);
  // The file of that name (a plain file name), encoded on first use; nothing for other names.
  std::optional<MediaFile> file(const std::string& name, const std::string& baseUrl);

  // Encoders, also used by tests and benchmarks. Samples: the piece of a stem, interleaved
  // stereo float at `sampleRate`.
  static std::vector<float> synthesize(const std::string& stem, double seconds, int sampleRate);
  static std::string encodeMp3(const std::vector<float>& stereo, int sampleRate, int kbps);
  static std::string encodeMp4(const std::vector<float>& stereo, int sampleRate, int kbps);
  // Raw MP3 frames (no tag) or ADTS AAC frames, cut into segments of about `segmentSeconds`;
  // each segment's duration in seconds beside it.
  static std::vector<std::pair<std::string, double>> encodeSegments(const std::vector<float>& stereo, int sampleRate,
                                                                    bool aac, double segmentSeconds);

 private:
  std::optional<MediaFile> make(const std::string& name, const std::string& baseUrl);
  std::mutex mutex_;
  std::set<std::string> stems_;
  std::map<std::string, MediaFile> cache_;
  // The segments of a stem's playlist, by stem and kind ("<stem>" MP3, "<stem>-aac" AAC).
  std::map<std::string, std::vector<std::pair<std::string, double>>> segments_;
  const std::vector<std::pair<std::string, double>>& segmentsOf(const std::string& stem, bool aac);
};

}  // namespace melvo::localservice
