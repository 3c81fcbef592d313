/*
 * Turns media times and errors into plain values and text, and delivers key-value changes to
 * registered handlers. Registrations live in one map keyed by id: addObserver fills it, and
 * didChange picks a key's handlers from it and calls them synchronously in id order. Handlers are
 * held by shared pointer, so one can finish running after its registration is removed.
 */
#include "platform/av/media_types.h"

#include <cmath>
#include <limits>
#include <memory>

namespace melvo::platform {

double MediaTime::secondsOrNaN() const {
  switch (kind) {
    case Kind::Numeric:
      return seconds;
    case Kind::PositiveInfinity:
      return std::numeric_limits<double>::infinity();
    default:
      // Invalid and indefinite times both end here; NaN fails every ordered comparison, so callers
      // must test for it.
      return std::numeric_limits<double>::quiet_NaN();
  }
}

MediaError MediaError::make(MediaErrorCode code, std::string description, std::string reason) {
  MediaError error;
  error.code = static_cast<int>(code);
  error.localizedDescription = std::move(description);
  error.localizedFailureReason = std::move(reason);
  return error;
}

std::string MediaError::fullDescription() const {
  std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
  if (!localizedFailureReason.empty()) text += " (" + localizedFailureReason + ")";
  return text;
}

bool MediaError::isConnectionFailure() const {
  // The domain is compared too, since another domain may use the same numbers for other errors.
  return domain == kMediaErrorDomain &&
         (code == static_cast<int>(MediaErrorCode::Unreachable) || code == static_cast<int>(MediaErrorCode::ConnectionLost));
}

KeyValueObservable::ObserverId KeyValueObservable::addObserver(const std::string& key, unsigned options,
                                                               Handler handler) {
  ObserverId id = nextId_++;
  auto shared = std::make_shared<Handler>(std::move(handler));
  observers_.emplace(id, Registration{key, options, shared});
  if (options & ObserveInitial) {
    KeyChange change;
    change.key = key;
    change.newValue = valueForKey(key);
    change.initial = true;
    (*shared)(change);
  }
  return id;
}

bool KeyValueObservable::removeObserver(ObserverId id) { return observers_.erase(id) != 0; }

std::size_t KeyValueObservable::observerCount(const std::string& key) const {
  std::size_t count = 0;
  for (const auto& [id, r] : observers_) count += r.key == key ? 1 : 0;
  return count;
}

void KeyValueObservable::didChange(const std::string& key, double oldValue, double newValue) {
  // NaN never equals itself, so two NaN values need their own test to count as unchanged.
  if (oldValue == newValue || (std::isnan(oldValue) && std::isnan(newValue))) return;
  // Matches are copied first because a handler may change the map; an observer added meanwhile
  // waits for the next change.
  std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
  for (const auto& [id, r] : observers_) {
    if (r.key == key) targets.emplace_back(id, r.handler);
  }
  for (auto& [id, handler] : targets) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;  // removed by an earlier observer of this change
    KeyChange change;
    change.key = key;
    change.newValue = newValue;
    if (it->second.options & ObserveOld) change.oldValue = oldValue;
    (*handler)(change);
  }
}

}  // namespace melvo::platform
