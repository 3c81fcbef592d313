#pragma once
// Real media of the local service. Every stream the catalogue names ("<stem>.mp3",
// "<stem>.mp4", "<stem>.m4a") is a short synthetic piece (tones drawn from the stem), encoded
// on first request and kept: MP3 through LAME, AAC in MPEG-4 through FFmpeg's AAC encoder.
// The bitrate variants the player's stream URL rule names are served too ("<stem>_<kbps>.mp3",
// "<stem>_<kbps>.mp4"), and two HLS forms: "<stem>.m3u8" (MP3 segments "<stem>-seg<i>.mp3")
// and "<stem>-aac.m3u8" (ADTS AAC segments "<stem>-aac-seg<i>.aac").
//
// The stems of video items and looping clips are real video: a moving colour pattern with a
// frame counter (see `clipPixel`) beside the stem's tones, MPEG-4 video and AAC in MPEG-4
// ("<stem>.mp4"), and one HLS variant "<stem>-ts.m3u8" of MPEG-TS segments
// "<stem>-ts-seg<i>.ts". Clips are made once per process and shared by every service.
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

  static constexpr int kClipFramesPerSecond = 30;
  static constexpr double kClipSeconds = 6.0;
  static constexpr int kClipWidth = 640;
  static constexpr int kClipHeight = 360;
  // The frame counter: this many cells across the top half of the picture, the lowest bit on
  // the right, white for 1 and black for 0.
  static constexpr int kCounterBits = 10;

  // The stems of the catalogue's stream files, and those of them that are video.
  void setStems(std::set<std::string> stems, std::set<std::string> videoStems = {});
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

  // The colour (R, G, B) of pixel (x, y) of frame `frame` of a clip of that size: the counter's
  // cells in the top half; below, a background whose colour turns with the frames and a red
  // bar 1/10 of the width wide that moves 1/60 of the width per frame (wrapping around).
  struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
  };
  static Rgb clipPixel(int frame, int x, int y, int width, int height);
  // A clip of the stem: `seconds` of the pattern at 30 frames a second with the stem's tones,
  // MPEG-4 video (a key frame every half second) and AAC, in "mp4", "mpegts" or "matroska",
  // interleaved by time; with `picturesLast` (for a container that keeps the written order,
  // such as "matroska") all the sound comes first in the file and the pictures after it.
  static std::string encodeClip(const std::string& stem, double seconds, int width, int height,
                                const char* container, bool picturesLast = false);

 private:
  std::optional<MediaFile> make(const std::string& name, const std::string& baseUrl);
  std::mutex mutex_;
  std::set<std::string> stems_;
  std::set<std::string> videoStems_;
  std::map<std::string, MediaFile> cache_;
  // The segments of a stem's playlist, by stem and kind ("<stem>" MP3, "<stem>-aac" AAC).
  std::map<std::string, std::vector<std::pair<std::string, double>>> segments_;
  const std::vector<std::pair<std::string, double>>& segmentsOf(const std::string& stem, bool aac);
};

}  // namespace melvo::localservice
