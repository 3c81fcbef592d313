// The demo's caller-tune step: the availability cache as the sign-on's refresh left it, then
// one tune set for the signed-in carrier number, with the toast the service's answer gives.
#include <chrono>
#include <cstdio>
#include <string>

#include "callertunes/vek_tune_setter.h"
#include "callertunes/vektune_manager.h"
#include "demo_steps.h"
#include "dialogs/app_alert.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {
// A catalogue song whose tunes include this code.
constexpr const char* kDemoTuneSong = "Qk7Lm2Zx";
constexpr const char* kDemoTuneCode = "7301002";
}  // namespace

bool callerTunesStep(platform::World& world) {
  VektuneManager& cache = VektuneManager::sharedManager();
  world.runUntil(
      [&] {
        cache.flush();
        return !cache.isProgress();
      },
      std::chrono::seconds(10));
  std::printf("caller tunes: cache of %zu song(s) after sign-on, catalogue stamp %llu\n", cache.cacheSize(),
              static_cast<unsigned long long>(cache.lastCheck()));

  auto& app = MelvoSDKDelegate::doorway();
  if (app.window) app.window->makeKeyAndVisible();
  AppAlert& alerts = AppAlert::getSingleton();
  alerts.dismissAlert();
  world.runUntil([&] { return !alerts.simpleAlertShowing && !alerts.simpleAlertAnimating; }, std::chrono::seconds(2));
  VekTuneSetter::singleton().setVekTune(Value{{"id", kDemoTuneSong}, {"type", "song"}}, false, kDemoTuneCode,
                                        Value::object());
  const bool shown = world.runUntil(
      [&] { return alerts.simpleAlertShowing && !alerts.simpleAlertAnimating && alerts.simpleAlertLabel; },
      std::chrono::seconds(10));
  if (!shown) {
    std::printf("caller tunes: setting tune %s gave no toast\n", kDemoTuneCode);
    return false;
  }
  std::printf("caller tunes: set tune %s of %s: toast \"%s\"\n", kDemoTuneCode, kDemoTuneSong,
              alerts.simpleAlertLabel->attributedText().string().c_str());
  return true;
}

}  // namespace melvo::demo
