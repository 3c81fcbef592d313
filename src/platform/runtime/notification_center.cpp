#include "platform/runtime/notification_center.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace melvo::platform {

struct NotificationCenter::State {
  // A registration (a member type, not a file-local one: State's members hold it).
  struct Observer {
    std::uint64_t id = 0;
    std::string name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;

    // Deliveries in progress, by thread, so that removal can wait for the ones on other threads.
    std::mutex m;
    std::condition_variable cv;
    bool removed = false;
    std::vector<std::thread::id> running;
  };

  mutable std::mutex m;
  std::uint64_t nextId = 1;
  std::vector<std::shared_ptr<Observer>> observers;  // registration order
  bool recording = false;
  std::vector<Notification> recorded;

  void remove(std::uint64_t id) {
    std::shared_ptr<Observer> victim;
    {
      std::lock_guard<std::mutex> lock(m);
      auto it = std::find_if(observers.begin(), observers.end(), [&](const auto& o) { return o->id == id; });
      if (it == observers.end()) return;
      victim = *it;
      observers.erase(it);
    }
    // After removal returns, the handler is neither called again nor still running on another
    // thread (it usually captures the object that is going away). A delivery in progress on
    // this very thread (removal from inside the handler) is left to finish.
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(victim->m);
    victim->removed = true;
    victim->cv.wait(lock, [&] {
      return std::all_of(victim->running.begin(), victim->running.end(),
                         [&](const std::thread::id& t) { return t == self; });
    });
    // The handler (and what it captures) is released with the last reference: here, or when a
    // delivery in progress on this thread ends.
  }
};

NotificationCenter::Token::Token(Token&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

NotificationCenter::Token::~Token() { reset(); }

void NotificationCenter::Token::reset() {
  if (id_ == 0) return;
  const std::uint64_t id = std::exchange(id_, 0);
  auto state = std::exchange(state_, {}).lock();
  if (state) state->remove(id);
}

NotificationCenter::NotificationCenter() : s_(std::make_shared<State>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
  auto observer = std::make_shared<State::Observer>();
  observer->name = std::move(name);
  observer->object = object;
  observer->handler = std::move(handler);
  std::uint64_t id;
  {
    std::lock_guard<std::mutex> lock(s_->m);
    id = s_->nextId++;
    observer->id = id;
    s_->observers.push_back(std::move(observer));
  }
  return Token(s_, id);
}

void NotificationCenter::post(const std::string& name, const void* object, const Value& userInfo) {
  Notification note{name, object, userInfo};
  std::vector<std::shared_ptr<State::Observer>> targets;
  {
    std::lock_guard<std::mutex> lock(s_->m);
    if (s_->recording) s_->recorded.push_back(note);
    for (const auto& o : s_->observers) {
      if (o->name == name && (o->object == nullptr || o->object == object)) targets.push_back(o);
    }
  }
  const auto self = std::this_thread::get_id();
  for (const auto& o : targets) {
    {
      std::lock_guard<std::mutex> lock(o->m);
      if (o->removed) continue;
      o->running.push_back(self);
    }
    struct Done {
      State::Observer& o;
      std::thread::id self;
      ~Done() {
        {
          std::lock_guard<std::mutex> lock(o.m);
          auto it = std::find(o.running.begin(), o.running.end(), self);
          if (it != o.running.end()) o.running.erase(it);
        }
        o.cv.notify_all();
      }
    } done{*o, self};
    if (o->handler) o->handler(note);
  }
}

void NotificationCenter::startRecording() {
  std::lock_guard<std::mutex> lock(s_->m);
  s_->recording = true;
}

std::vector<Notification> NotificationCenter::recorded() const {
  std::lock_guard<std::mutex> lock(s_->m);
  return s_->recorded;
}

void NotificationCenter::clearRecorded() {
  std::lock_guard<std::mutex> lock(s_->m);
  s_->recorded.clear();
}

}  // namespace melvo::platform
