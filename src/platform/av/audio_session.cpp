/*
 * Keeps the category, active flag, buffer duration and route of a session behind one mutex, and
 * announces interruptions and route changes as notifications. The setters post nothing; only the
 * interruption and route driver methods do. They release the lock before posting, so an observer
 * may call back into the session. Routes are converted to and from a Value because the user info
 * carries them in that form.
 */
#include "platform/av/audio_session.h"

#include <utility>

#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"

namespace melvo::platform {
namespace {

constexpr const char* kInputsKey = "inputs";
constexpr const char* kOutputsKey = "outputs";
constexpr const char* kPortTypeKey = "portType";
constexpr const char* kPortNameKey = "portName";
constexpr const char* kUidKey = "UID";

Value portsValue(const std::vector<AudioSessionPortDescription>& ports) {
  Value list = Value::array();
  for (const auto& port : ports) {
    list.push_back({{kPortTypeKey, port.portType}, {kPortNameKey, port.portName}, {kUidKey, port.uid}});
  }
  return list;
}

// A missing or non-string field gives an empty string, so one bad field does not cost the whole
// port.
std::string stringAt(const Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Entries that are not objects are skipped: ["x", {"portType": "Speaker"}] gives one port of type
// Speaker with an empty name and UID.
std::vector<AudioSessionPortDescription> portsFrom(const Value& route, const char* key) {
  std::vector<AudioSessionPortDescription> ports;
  auto it = route.find(key);
  if (it == route.end() || !it->is_array()) return ports;
  for (const auto& entry : *it) {
    if (!entry.is_object()) continue;
    ports.push_back({stringAt(entry, kPortTypeKey), stringAt(entry, kPortNameKey), stringAt(entry, kUidKey)});
  }
  return ports;
}

}  // namespace

Value AudioSessionRouteDescription::toValue() const {
  return {{kInputsKey, portsValue(inputs)}, {kOutputsKey, portsValue(outputs)}};
}

AudioSessionRouteDescription AudioSessionRouteDescription::fromValue(const Value* value) {
  AudioSessionRouteDescription route;
  // Unreadable input gives a route without ports, not the built-in speaker route of a fresh
  // session.
  if (value == nullptr || !value->is_object()) return route;
  route.inputs = portsFrom(*value, kInputsKey);
  route.outputs = portsFrom(*value, kOutputsKey);
  return route;
}

AudioSessionRouteDescription AudioSession::builtInSpeakerRoute() {
  AudioSessionRouteDescription route;
  route.outputs.push_back({kAudioSessionPortBuiltInSpeaker, "Speaker", "Speaker"});
  return route;
}

// Only the address is kept, so the World has to outlive the session.
AudioSession::AudioSession(World& world) : world_(&world) {}

AudioSession& AudioSession::sharedInstance() { return World::current().service<AudioSession>(); }

std::string AudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

bool AudioSession::setCategory(const std::string& category) {
  if (category.empty()) return false;
  std::lock_guard lock(mutex_);
  category_ = category;
  // Counts accepted calls, including one that sets the same category again.
  ++categoryChanges_;
  return true;
}

bool AudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

bool AudioSession::setActive(bool active) {
  std::lock_guard lock(mutex_);
  active_ = active;
  // Activating an active session counts again; deactivating never does.
  if (active) ++activations_;
  return true;
}

double AudioSession::preferredIOBufferDuration() const {
  std::lock_guard lock(mutex_);
  return preferredIOBufferDuration_;
}

bool AudioSession::setPreferredIOBufferDuration(double seconds) {
  // Written as a negated comparison so that NaN is refused too; a test for seconds <= 0 would let
  // it through.
  if (!(seconds > 0)) return false;
  std::lock_guard lock(mutex_);
  preferredIOBufferDuration_ = seconds;
  return true;
}

AudioSessionRouteDescription AudioSession::currentRoute() const {
  std::lock_guard lock(mutex_);
  return route_;
}

int AudioSession::categoryChanges() const {
  std::lock_guard lock(mutex_);
  return categoryChanges_;
}

int AudioSession::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

void AudioSession::beginInterruption() {
  {
    // The inner scope ends the lock before the post. The mutex is not recursive, so an observer
    // calling isActive on this thread would otherwise hang.
    std::lock_guard lock(mutex_);
    active_ = false;
  }
  post(kAudioSessionInterruptionNotification, {{kAudioSessionInterruptionTypeKey, AudioSessionInterruptionBegan}});
}

// Does not set the session active again: whoever resumes has to call setActive(true). The option
// key is present either way, with 0 when resuming is not advised.
void AudioSession::endInterruption(bool shouldResume) {
  post(kAudioSessionInterruptionNotification,
       {{kAudioSessionInterruptionTypeKey, AudioSessionInterruptionEnded},
        {kAudioSessionInterruptionOptionKey, shouldResume ? kAudioSessionInterruptionOptionShouldResume : 0}});
}

void AudioSession::changeRoute(AudioSessionRouteDescription route, int reason) {
  AudioSessionRouteDescription previous;
  {
    std::lock_guard lock(mutex_);
    // Swaps both routes in one step under the lock. Observers then find the new route in
    // currentRoute and the old one in the user info.
    previous = std::exchange(route_, std::move(route));
  }
  post(kAudioSessionRouteChangeNotification,
       {{kAudioSessionRouteChangeReasonKey, reason}, {kAudioSessionRouteChangePreviousRouteKey, previous.toValue()}});
}

void AudioSession::post(const std::string& name, const Value& userInfo) {
  // A default-constructed session has no World of its own and posts to the current one.
  World& world = world_ != nullptr ? *world_ : World::current();
  world.notifications().post(name, this, userInfo);
}

}  // namespace melvo::platform
