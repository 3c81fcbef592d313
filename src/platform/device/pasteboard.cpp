/*
 * Keeps one optional text and its change counter under a mutex, so each call sees both settled.
 */
#include "platform/device/pasteboard.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

Pasteboard& Pasteboard::general() { return World::current().service<Pasteboard>(); }

std::optional<std::string> Pasteboard::string() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void Pasteboard::setString(std::optional<std::string> text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = std::move(text);
  // Nothing is compared: writing the same text again, or emptying an empty pasteboard, still
  // counts.
  ++changes_;
}

bool Pasteboard::hasStrings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_.has_value();
}

long Pasteboard::changeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

}  // namespace melvo::platform
