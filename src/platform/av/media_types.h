#pragma once
// Small value types of the media stand-in: times, time ranges, errors and the key-value
// observation that players and items offer.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace melvo::platform {

// A media time in seconds, or one of the two non-numeric times (invalid, indefinite).
struct MediaTime {
  enum class Kind { Invalid, Numeric, Indefinite, PositiveInfinity };
  Kind kind = Kind::Invalid;
  double seconds = 0;

  static MediaTime invalid() { return {}; }
  static MediaTime indefinite() { return {Kind::Indefinite, 0}; }
  static MediaTime positiveInfinity() { return {Kind::PositiveInfinity, 0}; }
  static MediaTime at(double s) { return {Kind::Numeric, s}; }
  static MediaTime zero() { return at(0); }

  bool isValid() const { return kind != Kind::Invalid; }
  bool isNumeric() const { return kind == Kind::Numeric; }
  // Seconds, NaN for an invalid or indefinite time, infinity for positive infinity.
  double secondsOrNaN() const;
};

struct TimeRange {
  double start = 0;
  double duration = 0;
  double end() const { return start + duration; }
};

// Errors of the media stand-in.
inline constexpr const char* kMediaErrorDomain = "com.melvo.media.error";
enum class MediaErrorCode : int {
  Unknown = -1,
  CannotOpen = -2,             // not a stream the decoder understands
  ContentTypeRefused = -3,     // the server answered with a type that is not media
  NetworkFailed = -4,          // the transfer failed (a status, a reply that is not the media asked for)
  PlaylistRefused = -5,        // a playlist names itself, a non-http(s) URL, or is not a playlist
  NoAudio = -6,                // nothing could be decoded
  ConnectionLost = -7,         // the connection dropped mid-stream and could not be resumed
  NotFound = -8,               // nothing answers at that URL
  Unreachable = -9,            // the server could not be reached (refused, no route or name, timed out)
};

struct MediaError {
  std::string domain = kMediaErrorDomain;
  int code = static_cast<int>(MediaErrorCode::Unknown);
  std::string localizedDescription;
  std::string localizedFailureReason;

  static MediaError make(MediaErrorCode code, std::string description, std::string reason = {});
  // "Error Domain=<domain> Code=<code> \"<description>\"", with the reason when there is one.
  std::string fullDescription() const;
  // The server could not be reached or the connection to it was lost: the media itself may be
  // fine, and may play once the server answers again.
  bool isConnectionFailure() const;
};

// Key-value observation in the platform's manner. Values are numbers (booleans 0/1, status
// codes, rates). Main thread only; observers added or removed during a delivery are safe.
enum ObservingOptions : unsigned { ObserveNew = 1, ObserveOld = 2, ObserveInitial = 4 };

struct KeyChange {
  std::string key;
  double newValue = 0;
  std::optional<double> oldValue;  // with ObserveOld, not for the initial report
  bool initial = false;
};

class KeyValueObservable {
 public:
  using Handler = std::function<void(const KeyChange&)>;
  using ObserverId = std::uint64_t;
  virtual ~KeyValueObservable() = default;

  // With ObserveInitial the handler runs once at once with the current value.
  ObserverId addObserver(const std::string& key, unsigned options, Handler handler);
  // False when no such registration exists (the platform raises there).
  bool removeObserver(ObserverId id);
  std::size_t observerCount(const std::string& key) const;

  // The current value of an observable key (0 for unknown keys).
  virtual double valueForKey(const std::string& key) const = 0;

 protected:
  // Tells the key's observers; nothing when the value did not change.
  void didChange(const std::string& key, double oldValue, double newValue);

 private:
  struct Registration {
    std::string key;
    unsigned options;
    std::shared_ptr<Handler> handler;
  };
  std::map<ObserverId, Registration> observers_;
  ObserverId nextId_ = 1;
};

}  // namespace melvo::platform
