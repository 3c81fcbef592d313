/*
 * Forwards playback's requests to the ports that other layers register under one domain. The port
 * is looked up anew on each call, so no pointer to it is held here between calls. Without a port,
 * commands do nothing, and questions answer false or a null image.
 */
#include "playback/radio_ports.h"

#include "platform/runtime/port_lookup.h"
#include "service/app_data_ports.h"

namespace melvo::radio_ports {
namespace {
constexpr std::string_view kRadioDomain = "playback";
}  // namespace

void setAlertTimer(double seconds) {
  if (auto* port = platform::findPort<AlertTimerPort>(kRadioDomain)) port->setTimer(seconds);
}

void dismissAlert() {
  if (auto* port = platform::findPort<AlertTimerPort>(kRadioDomain)) port->dismissAlert();
}

// The two steps use separate forwarders, so without an alert timer port the toast is still
// requested, but `seconds` has no effect.
void timedToast(const std::string& text, int type, double seconds) {
  setAlertTimer(seconds);
  app_ports::simpleAlert(text, type);
}

void showVekTunesPrompt(const Value& song, platform::ImagePtr image) {
  // The section argument is a null value, since callers here have none to give.
  if (auto* port = platform::findPort<CallerTunePromptPort>(kRadioDomain)) port->showVekTunesPrompt(song, Value(), std::move(image));
}

bool isVekTuneAvailable(const Value& song) {
  auto* port = platform::findPort<CallerTunePromptPort>(kRadioDomain);
  // A missing port reads the same as a song without a caller tune.
  return port != nullptr && port->isVekTuneAvailable(song);
}

platform::ImagePtr getNowPlayingImage() {
  auto* port = platform::findPort<PlayerArtPort>(kRadioDomain);
  return port != nullptr ? port->getNowPlayingImage() : nullptr;
}

void jumpToVideoUI() {
  if (auto* port = platform::findPort<PlayerArtPort>(kRadioDomain)) port->jumpToVideoUI();
}

void jumpToMusicUI() {
  if (auto* port = platform::findPort<PlayerArtPort>(kRadioDomain)) port->jumpToMusicUI();
}

void setPlayerModeAndContentMode(int playerMode, int contentMode) {
  if (auto* port = platform::findPort<PlayerArtPort>(kRadioDomain)) port->setPlayerModeAndContentMode(playerMode, contentMode);
}

void setTopSrcData(const Value& data) {
  if (auto* port = platform::findPort<PlayerArtPort>(kRadioDomain)) port->setTopSrcData(data);
}

void toggleLike(const Value& item, bool followStatus) {
  if (auto* port = platform::findPort<LikeActionPort>(kRadioDomain)) port->toggleLike(item, followStatus);
}

}  // namespace melvo::radio_ports
