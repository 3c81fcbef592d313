#pragma once
// What the newer server-list screens (caller-tune home and menu, general grid) share about local
// changes that make their lists stale: a content-language change marks the screen for a refetch
// at its next appearance (never at once: the user is still in settings), and a successful
// follow or unfollow is mirrored into the library.
#include <atomic>
#include <vector>

#include "platform/runtime/notification_center.h"

namespace melvo {

class LocalDataProtocol {
 public:
  static constexpr const char* kLanguageChangeNotification = "com.melvo.userData.languageChange";

  LocalDataProtocol() = default;
  LocalDataProtocol(const LocalDataProtocol&) = delete;
  LocalDataProtocol& operator=(const LocalDataProtocol&) = delete;
  virtual ~LocalDataProtocol() = default;

  // Adds the observers once; later calls do nothing. They live as long as the adopter, so a
  // screen that is gone hears nothing.
  void registerForLocalDataUpdate();

  // Set by a language change; the adopter refetches on its next appearance and clears it.
  // Atomic: the observers run on whichever thread posts.
  std::atomic<bool> cookiesUpdated{false};

 private:
  std::vector<platform::NotificationCenter::Token> localDataObservers_;
};

}  // namespace melvo
