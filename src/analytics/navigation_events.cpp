/*
 * Reports taps on the back and close buttons as click events and gathers the facts that describe
 * an app launch. The three public senders differ only in the name and id they hand to one shared
 * helper, which builds the tracking dictionary and sends it. The launch facts are returned to the
 * caller, not sent from here.
 */
#include "analytics/navigation_events.h"

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "service/user_data.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"
#include "service/app_data_state.h"
#include "service/settings.h"

namespace melvo::Util_n {

namespace k = tracking_keys;

namespace {

// The item starts with its type alone. Name and id are set after the append, so they replace
// whatever it put under those two keys.
void sendButtonEvent(const TrackedScreen* screen, const char* name, const char* id) {
  Value item = {{k::kEntityType, "button"}};
  Value tracking = appendBottomSourceToDict(nullptr, nullptr, &item, screen);
  tracking[k::kBotSrc][k::kEntityName] = name;
  tracking[k::kBotSrc][k::kEntityId] = id;
  trackPageView(kNavigationClickEvent, &tracking);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void sendBackToRootEvent(const TrackedScreen* screen) {
  sendButtonEvent(screen, "Back Button Homescreen", "back_button_homescreen");
}

void sendBackButtonEvent(const TrackedScreen* screen) { sendButtonEvent(screen, "Back Button", "back_button"); }

void sendDismissToRootEvent(const TrackedScreen* screen) {
  sendButtonEvent(screen, "Cancel to Homescreen", "cancel_to_Homescreen");
}

Value getAppLaunchParams() {
  platform::World& world = platform::World::current();
  Settings& settings = Settings::singleton();
  const auto& device = world.service<platform::DeviceInfo>();
  Value out = Value::object();
  // The two theme flags go out as the words "on" and "off"; logged_in and lyrics_enabled below are
  // passed on unconverted.
  out["darkMode"] = onOff(settings.isDarkMode());
  out["autoDarkMode"] = onOff(settings.isAutoDarkMode());
  out["device_model"] = device.localizedModel();
  out["manufacturer"] = "apple";
  out["os_version"] = device.systemVersion();
  out["ctx"] = device.systemName();
  out["network_type"] = AppDataState::getCarrierNameForNetwork();
  out["logged_in"] = UserData::singleton().loggedIn();
  out["lyrics_enabled"] = settings.isLyricsEnabled();
  return out;
}

}  // namespace melvo::Util_n
