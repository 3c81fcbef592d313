#pragma once
// The home screen's navigation stack as the doorway gives it: the SDK started and the main loop
// run until the launch reply's home status is known. Meant as a ScreenScene's stack maker.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/runtime/world_internals.h"
#include "platform/ui/navigation_controller.h"
#include "sdk/melvo_sdk_doorway.h"

namespace melvo::bench {

// nullptr when home did not come up within `limit` (a failure status or none). `turn`, when
// given, is one turn of the caller's own loop (to time them), run instead of the main loop's.
inline std::shared_ptr<platform::NavigationController> homeStack(std::chrono::seconds limit,
                                                                 const std::function<void()>& turn = {}) {
  platform::World& world = platform::World::current();
  std::string status;
  auto token = world.notifications().addObserver("fetchHomePageStatus", nullptr, [&](const platform::Notification& n) {
    const std::string s = n.userInfo.is_object() ? n.userInfo.value("status", "") : "";
    if (s != "fetching") status = s;
  });
  auto& doorway = MelvoSDKDoorway::doorway();
  doorway.initializeSDK();
  if (turn) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (status.empty() && std::chrono::steady_clock::now() < end) turn();
  } else {
    platform::drivenLoop(world).runUntil([&] { return !status.empty(); }, limit);
  }
  auto home = status == "success" ? doorway.getHomeController() : nullptr;
  return home ? home->navigationController() : nullptr;
}

}  // namespace melvo::bench
