/*
 * Holds one composition from compose until finish, then posts the result to the main loop. Without
 * a World, finish still ends the composition and returns true, but the completion is dropped.
 */
#include "platform/device/composers.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

template <class Composition, class Result>
bool Composer<Composition, Result>::compose(Composition composition, Completion completion) {
  if (!available_ || current_) return false;
  history_.push_back(composition);
  current_ = std::move(composition);
  completion_ = std::move(completion);
  return true;
}

template <class Composition, class Result>
bool Composer<Composition, Result>::finish(Result result) {
  if (!current_) return false;
  current_.reset();
  // The state is cleared before the completion runs, so the completion can start another
  // composition.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion && World::exists()) World::current().mainLoop().post([completion, result] { completion(result); });
  return true;
}

// The template bodies are in this source file, so other files can link against these two
// instantiations; a new composer kind needs its own line here.
template class Composer<MailComposition, MailComposeResult>;
template class Composer<MessageComposition, MessageComposeResult>;

MailComposer& MailComposer::current() { return World::current().service<MailComposer>(); }
MessageComposer& MessageComposer::current() { return World::current().service<MessageComposer>(); }

}  // namespace melvo::platform
