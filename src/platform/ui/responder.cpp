#include "platform/ui/responder.h"

#include "platform/runtime/world.h"
#include "platform/ui/view.h"

namespace melvo::platform {

namespace {

// The World's first responder.
struct FirstResponderState {
  std::weak_ptr<Responder> current;
  std::weak_ptr<Responder> lastTextInput;
};

FirstResponderState* firstResponderState() {
  return World::exists() ? &World::current().service<FirstResponderState>() : nullptr;
}

std::weak_ptr<Responder>& firstResponderSlot() {
  if (auto* state = firstResponderState()) return state->current;
  static std::weak_ptr<Responder> noWorld;
  return noWorld;
}

}  // namespace

Touch::Touch(std::shared_ptr<View> view, Point locationInWindow, TouchPhase phase_, double timestamp_, int tapCount_)
    : phase(phase_), timestamp(timestamp_), tapCount(tapCount_), view_(view), location_(locationInWindow),
      previous_(locationInWindow) {}

Point Touch::locationIn(const View* view) const {
  if (!view) return location_;
  return view->convertPointFrom(location_, nullptr);
}

Point Touch::previousLocationIn(const View* view) const {
  if (!view) return previous_;
  return view->convertPointFrom(previous_, nullptr);
}

void Touch::moveTo(Point locationInWindow, double timestamp_) {
  previous_ = location_;
  location_ = locationInWindow;
  timestamp = timestamp_;
}

Responder::~Responder() = default;

void Responder::touchesBegan(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::isFirstResponder() const {
  auto current = firstResponderSlot().lock();
  return current && current.get() == this;
}

std::shared_ptr<Responder> Responder::currentFirstResponder() { return firstResponderSlot().lock(); }

std::shared_ptr<Responder> Responder::lastTextInputResponder() {
  auto* state = firstResponderState();
  return state ? state->lastTextInput.lock() : nullptr;
}

void Responder::clearFirstResponder() {
  auto current = firstResponderSlot().lock();
  firstResponderSlot().reset();
  if (current) current->didResignFirstResponder();
}

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto self = weak_from_this().lock();
  if (!self) return false;
  if (auto current = firstResponderSlot().lock()) {
    if (!current->resignFirstResponder()) return false;
  }
  firstResponderSlot() = self;
  if (auto* state = firstResponderState(); state && textInput()) state->lastTextInput = self;
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  firstResponderSlot().reset();
  didResignFirstResponder();
  return true;
}

}  // namespace melvo::platform
