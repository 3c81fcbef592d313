/*
 * Passes touches up the responder chain and moves keyboard focus between responders. Focus lives
 * in the FocusHolder that focusHolderOf finds, so two responders compete only when they resolve to
 * the same holder. Taking focus asks the current responder to resign, records the new one and then
 * calls its hook. Holders keep weak pointers, so a destroyed responder counts as none.
 */
#include "platform/ui/responder.h"

#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace melvo::platform {

FocusHolder* Responder::focusHolderOf(const Responder& responder) {
  if (Window* window = responder.responderWindow()) return &window->focus();
  return World::exists() ? &World::current().service<FocusHolder>() : nullptr;
}

void Responder::clearFirstResponder(FocusHolder& holder) {
  auto current = holder.current.lock();
  // Emptied before the hook runs, so the hook finds the role already gone; the local shared
  // pointer keeps the responder alive meanwhile.
  holder.current.reset();
  if (current) current->didResignFirstResponder();
}

Touch::Touch(std::shared_ptr<View> view, Point locationInWindow, TouchPhase phase_, MonotonicTime timestamp_, int tapCount_)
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

void Touch::moveTo(Point locationInWindow, MonotonicTime timestamp_) {
  // The old location must be saved first, or both would hold the new one and the movement would
  // read as zero.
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
  const FocusHolder* holder = focusHolderOf(*this);
  return holder && holder->current.lock().get() == this;
}

std::shared_ptr<Responder> Responder::currentFirstResponder() {
  if (!World::exists()) return nullptr;
  if (auto key = Application::shared().keyWindow()) return key->focus().current.lock();
  return World::current().service<FocusHolder>().current.lock();
}

std::shared_ptr<Responder> Responder::firstResponderBeside() const {
  const FocusHolder* holder = focusHolderOf(*this);
  return holder ? holder->current.lock() : nullptr;
}

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Null when no shared_ptr owns this object, as during construction. The request then fails
  // before the current responder is asked to give anything up.
  auto self = weak_from_this().lock();
  FocusHolder* holder = focusHolderOf(*this);
  if (!self || !holder) return false;
  if (auto current = holder->current.lock()) {
    if (!current->resignFirstResponder()) return false;
  }
  holder->current = self;
  if (textInput()) holder->lastTextInput = self;
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  // isFirstResponder returned true above, which needs a holder, so the pointer is not tested
  // again.
  focusHolderOf(*this)->current.reset();
  didResignFirstResponder();
  return true;
}

}  // namespace melvo::platform
