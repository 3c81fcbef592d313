/*
 * Simulates the permission prompts: the configured user answer settles a request, and the result
 * is posted to the main loop, so a completion does not run inside the call that asked. Without a
 * completion or a World the state still changes but nothing is posted.
 */
#include "platform/device/authorization.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {
void answerLater(std::function<void(bool)> completion, bool granted) {
  if (!completion || !World::exists()) return;
  World::current().mainLoop().post([completion = std::move(completion), granted] { completion(granted); });
}
}  // namespace

CameraAuthorization& CameraAuthorization::current() { return World::current().service<CameraAuthorization>(); }

void CameraAuthorization::requestAccess(std::function<void(bool)> completion) {
  // Any other status, Restricted included, is kept and answers without a prompt.
  if (status_ == CameraAuthorizationStatus::NotDetermined) {
    ++prompts_;
    status_ = userGrantsAccess ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied;
  }
  answerLater(std::move(completion), status_ == CameraAuthorizationStatus::Authorized);
}

PushRegistration& PushRegistration::current() { return World::current().service<PushRegistration>(); }

void PushRegistration::requestAuthorization(unsigned options, std::function<void(bool)> completion) {
  options_ |= options;
  // The first request fixes the answer; changing userGrantsAuthorization afterwards has no effect.
  if (!answer_) answer_ = userGrantsAuthorization;
  answerLater(std::move(completion), *answer_);
}

void PushRegistration::registerForRemoteNotifications() { ++registrations_; }

void PushRegistration::deliverDeviceToken(const std::string& token) {
  if (!tokenHandler_ || !World::exists()) return;
  // The posted call keeps its own copy, so replacing the handler later does not affect it.
  auto handler = tokenHandler_;
  World::current().mainLoop().post([handler, token] { handler(token); });
}

}  // namespace melvo::platform
