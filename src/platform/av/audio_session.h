#pragma once
// The process's audio session: the category it plays under, whether it is active, the preferred
// I/O buffer duration, and the current route (the inputs and outputs with their port types and
// names). Interruptions (a call, an alarm) and route changes (headphones unplugged, a Bluetooth
// speaker connected) are announced through the World's notification centre with the session as
// the object; on Linux nothing outside the process produces them, so the test driver
// (`beginInterruption`, `endInterruption`, `changeRoute`) does, on the calling thread.
// One instance per World: platform::World::current().service<AudioSession>(). Thread-safe.
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::platform {

class World;

// Categories.
inline constexpr const char* kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

// Port types of route outputs.
inline constexpr const char* kAudioSessionPortBuiltInSpeaker = "Speaker";
inline constexpr const char* kAudioSessionPortBuiltInReceiver = "Receiver";
inline constexpr const char* kAudioSessionPortHeadphones = "Headphones";
inline constexpr const char* kAudioSessionPortLineOut = "LineOut";
inline constexpr const char* kAudioSessionPortHDMI = "HDMIOutput";
inline constexpr const char* kAudioSessionPortAirPlay = "AirPlay";
inline constexpr const char* kAudioSessionPortBluetoothA2DP = "BluetoothA2DPOutput";
inline constexpr const char* kAudioSessionPortBluetoothHFP = "BluetoothHFP";
inline constexpr const char* kAudioSessionPortBluetoothLE = "BluetoothLE";
inline constexpr const char* kAudioSessionPortCarAudio = "CarAudio";

// Notifications and their user-info keys.
inline constexpr const char* kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr const char* kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr const char* kAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr const char* kAudioSessionInterruptionOptionKey = "AVAudioSessionInterruptionOptionKey";
inline constexpr const char* kAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr const char* kAudioSessionRouteChangePreviousRouteKey = "AVAudioSessionRouteChangePreviousRouteKey";

enum AudioSessionInterruptionType : int { AudioSessionInterruptionEnded = 0, AudioSessionInterruptionBegan = 1 };
// The option of an ended interruption: the session may resume.
inline constexpr int kAudioSessionInterruptionOptionShouldResume = 1;

enum AudioSessionRouteChangeReason : int {
  AudioSessionRouteChangeReasonUnknown = 0,
  AudioSessionRouteChangeReasonNewDeviceAvailable = 1,
  AudioSessionRouteChangeReasonOldDeviceUnavailable = 2,
  AudioSessionRouteChangeReasonCategoryChange = 3,
  AudioSessionRouteChangeReasonOverride = 4,
  AudioSessionRouteChangeReasonWakeFromSleep = 6,
  AudioSessionRouteChangeReasonNoSuitableRouteForCategory = 7,
  AudioSessionRouteChangeReasonRouteConfigurationChange = 8,
};

struct AudioSessionPortDescription {
  std::string portType;
  std::string portName;
  std::string uid;
  bool operator==(const AudioSessionPortDescription&) const = default;
};

struct AudioSessionRouteDescription {
  std::vector<AudioSessionPortDescription> inputs;
  std::vector<AudioSessionPortDescription> outputs;
  bool operator==(const AudioSessionRouteDescription&) const = default;

  // The form carried in a route change's user info: {"inputs": [...], "outputs": [...]}, each
  // port {"portType", "portName", "UID"}. `fromValue` reads what it can and skips the rest.
  Value toValue() const;
  static AudioSessionRouteDescription fromValue(const Value* value);
};

class AudioSession {
 public:
  // The route of a fresh session: the built-in speaker.
  static AudioSessionRouteDescription builtInSpeakerRoute();

  AudioSession() = default;
  explicit AudioSession(World& world);
  static AudioSession& sharedInstance();

  std::string category() const;
  // Any non-empty category is accepted; an empty one is refused (false, category kept).
  bool setCategory(const std::string& category);
  bool isActive() const;
  bool setActive(bool active);
  // Seconds; values at or below zero are refused.
  double preferredIOBufferDuration() const;
  bool setPreferredIOBufferDuration(double seconds);
  AudioSessionRouteDescription currentRoute() const;

  // How often each setter was called successfully (tests read them).
  int categoryChanges() const;
  int activations() const;

  // ---- test driver: posts on the calling thread, with this session as the object.
  // Type 1 (began).
  void beginInterruption();
  // Type 0 (ended), with the should-resume option when asked.
  void endInterruption(bool shouldResume = true);
  // The route becomes `route`; the notification carries the reason and the previous route.
  void changeRoute(AudioSessionRouteDescription route, int reason);

 private:
  void post(const std::string& name, const Value& userInfo);

  World* world_ = nullptr;
  mutable std::mutex mutex_;
  std::string category_ = kAudioSessionCategorySoloAmbient;
  bool active_ = false;
  double preferredIOBufferDuration_ = 0.005;
  AudioSessionRouteDescription route_ = builtInSpeakerRoute();
  int categoryChanges_ = 0;
  int activations_ = 0;
};

}  // namespace melvo::platform
