#pragma once
// What the SDK tells its host by notification (posted on the main thread): "fetchHomePageStatus"
// ({"status": "success"} or {"status": "failure"}: the home page's content loaded or did not),
// "com.melvoSDK.user.login" (the outcome of a carrier sign-on), "com.dravolen.melvo.hideTab" (the
// caller-tune home asks the host to hide its tab bar while it shows), and the SDK's own.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "melvo/export.h"

namespace melvo {

using Value = nlohmann::json;

// Calls `handler` with the notification's user info each time the SDK posts `name`, for as long
// as the answer is kept (dropping it ends the observing). Any thread: the handler is called on
// the thread that posts, the main thread for the SDK's notifications; an answer dropped on one
// thread while its handler runs on another waits for the handler to return. With no World in
// place it throws platform::NoWorld (melvo/world.h).
[[nodiscard]] MELVO_API std::shared_ptr<void> observeNotification(const std::string& name,
                                                        std::function<void(const Value& userInfo)> handler);

}  // namespace melvo
