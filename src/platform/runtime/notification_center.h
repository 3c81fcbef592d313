#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::platform {

struct Notification {
  std::string name;
  const void* object = nullptr;  // the sender's identity, or nullptr
  Value userInfo;                // null when none
};

// The notification centre. Delivery is synchronous on the posting thread, in registration
// order. Posting from a handler and removing observers during delivery are safe; an
// observer removed during a delivery is not called after its removal. Removing a token on one
// thread while its handler runs on another waits for that handler to return, so what the
// handler captures may be destroyed right after; an observer added during a delivery gets the
// next post.
class NotificationCenter {
  struct State;

 public:
  using Handler = std::function<void(const Notification&)>;

  // Removes its observer when destroyed (or on reset()). Movable, not copyable.
  class Token {
   public:
    Token() = default;
    Token(Token&&) noexcept;
    Token& operator=(Token&&) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token();
    void reset();
    explicit operator bool() const { return id_ != 0; }

   private:
    friend class NotificationCenter;
    // The centre held weakly and the registration's id (0: none), not a removal function: a
    // screen registers a dozen observers as it opens, and a function would be one more
    // allocation each.
    Token(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  NotificationCenter();
  ~NotificationCenter();

  // `object` filters by sender (nullptr: any sender).
  [[nodiscard]] Token addObserver(std::string name, const void* object, Handler handler);
  void post(const std::string& name, const void* object = nullptr, const Value& userInfo = Value());

  // Test recorder: every post, in order, while recording.
  void startRecording();
  std::vector<Notification> recorded() const;
  void clearRecorded();

 private:
  std::shared_ptr<State> s_;
};

}  // namespace melvo::platform
