#pragma once
// The mark an object keeps so that work it hands elsewhere (a task posted to a loop or queue, a
// timer's block, a request's completion) does nothing once the object is gone: the work captures
// `watch()` and asks `alive()` before it touches the object. The object ends the mark by going
// (or earlier, with `end()`, where its destructor still drains work that must find it gone).
// Checked on the thread that destroys the object: a watch says nothing about an object being
// destroyed on another thread meanwhile.
#include <memory>

namespace melvo::platform {

class Liveness {
 public:
  class Watch {
   public:
    bool alive() const noexcept { return !mark_.expired(); }

   private:
    friend class Liveness;
    explicit Watch(std::weak_ptr<const void> mark) : mark_(std::move(mark)) {}
    std::weak_ptr<const void> mark_;
  };

  Liveness() = default;
  // A copy of an object is another object: it never shares the mark of the one it came from.
  Liveness(const Liveness&) : Liveness() {}
  Liveness& operator=(const Liveness&) noexcept { return *this; }

  Watch watch() const { return Watch(mark_); }
  void end() noexcept { mark_.reset(); }

 private:
  std::shared_ptr<const void> mark_ = std::make_shared<const char>('\0');
};

}  // namespace melvo::platform
