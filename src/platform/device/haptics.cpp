/*
 * Appends each impact's style to the current World's log, under a mutex so that generators on
 * several threads can share it. Generators hold just their style and look the log up per call;
 * without a World, calls do nothing.
 */
#include "platform/device/haptics.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

HapticFeedbackLog& HapticFeedbackLog::current() { return World::current().service<HapticFeedbackLog>(); }

void HapticFeedbackLog::record(ImpactFeedbackStyle style) {
  std::lock_guard<std::mutex> lock(mutex_);
  impacts_.push_back(style);
}

std::vector<ImpactFeedbackStyle> HapticFeedbackLog::impacts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impacts_;
}

void ImpactFeedbackGenerator::prepare() {
  if (World::exists()) HapticFeedbackLog::current().notePrepared();
}

void ImpactFeedbackGenerator::impactOccurred() {
  if (World::exists()) HapticFeedbackLog::current().record(style_);
}

}  // namespace melvo::platform
