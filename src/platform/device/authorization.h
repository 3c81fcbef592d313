#pragma once
// Permissions the system asks the user for: the camera (a status and a request answered
// asynchronously on the main loop) and push notifications (the authorisation request,
// answered the same way, and the registration for remote notifications, recorded). What the
// user would answer is configured; by default the camera is not determined and a request is
// denied, push authorisation is denied.
#include <functional>
#include <optional>
#include <string>

namespace melvo::platform {

class World;

// The platform's raw values.
enum class CameraAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class CameraAuthorization {
 public:
  CameraAuthorization() = default;
  explicit CameraAuthorization(World&) {}
  static CameraAuthorization& current();

  CameraAuthorizationStatus status() const { return status_; }
  void setStatus(CameraAuthorizationStatus status) { status_ = status; }
  // What the user answers when asked (the status becomes Authorized or Denied).
  bool userGrantsAccess = false;
  // Asks when not determined; the completion runs on the main loop with whether access is
  // granted (at once answered from the status when it is already determined, also on the
  // main loop). Counts the times the user was asked.
  void requestAccess(std::function<void(bool granted)> completion);
  int promptCount() const { return prompts_; }

 private:
  CameraAuthorizationStatus status_ = CameraAuthorizationStatus::NotDetermined;
  int prompts_ = 0;
};

class PushRegistration {
 public:
  PushRegistration() = default;
  explicit PushRegistration(World&) {}
  static PushRegistration& current();

  // The user's answer to the authorisation prompt (asked once; later requests get the same
  // answer without a prompt). The completion runs on the main loop.
  bool userGrantsAuthorization = false;
  void requestAuthorization(unsigned options, std::function<void(bool granted)> completion);
  std::optional<bool> authorization() const { return answer_; }
  unsigned requestedOptions() const { return options_; }

  // registerForRemoteNotifications: recorded; the token arrives through deliverDeviceToken.
  void registerForRemoteNotifications();
  int registrationCount() const { return registrations_; }
  bool isRegisteredForRemoteNotifications() const { return registrations_ > 0; }
  // Test driver: the service hands out a device token; the handler runs on the main loop.
  void setTokenHandler(std::function<void(const std::string& token)> handler) { tokenHandler_ = std::move(handler); }
  void deliverDeviceToken(const std::string& token);

 private:
  std::optional<bool> answer_;
  unsigned options_ = 0;
  int registrations_ = 0;
  std::function<void(const std::string&)> tokenHandler_;
};

}  // namespace melvo::platform
