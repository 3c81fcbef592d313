#pragma once
// Haptic feedback: impact generators as the platform offers them, recorded (there is no
// motor here). One log per World: platform::HapticFeedbackLog::current().
#include <mutex>
#include <vector>

namespace melvo::platform {

class World;

// The platform's raw values.
enum class ImpactFeedbackStyle { Light = 0, Medium = 1, Heavy = 2, Soft = 3, Rigid = 4 };

class HapticFeedbackLog {
 public:
  HapticFeedbackLog() = default;
  explicit HapticFeedbackLog(World&) {}
  static HapticFeedbackLog& current();
  void record(ImpactFeedbackStyle style);
  void notePrepared() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++prepared_;
  }
  // Every impact fired, in order.
  std::vector<ImpactFeedbackStyle> impacts() const;
  int preparedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return prepared_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ImpactFeedbackStyle> impacts_;
  int prepared_ = 0;
};

class ImpactFeedbackGenerator {
 public:
  explicit ImpactFeedbackGenerator(ImpactFeedbackStyle style = ImpactFeedbackStyle::Medium) : style_(style) {}
  ImpactFeedbackStyle style() const { return style_; }
  void prepare();
  // Recorded in the World's log (nothing without a World).
  void impactOccurred();

 private:
  ImpactFeedbackStyle style_;
};

}  // namespace melvo::platform
