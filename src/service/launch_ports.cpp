/*
 * Forwards calls from the service layer to code built above it, through ports looked up by type on
 * every call. Nothing is cached here, so no forwarder depends on an earlier one having run. With
 * no port found, actions do nothing and queries return zero, false or an empty container.
 * Page-view tracking alone has a second route, the event tracking entry.
 */
#include "service/launch_ports.h"

#include "foundation/value_guards.h"
#include "platform/runtime/port_lookup.h"
#include "service/event_tracking_port.h"

namespace melvo {

namespace {

// Null means no implementation was found; callers must test the result before using it.
template <class Port>
Port* port() {
  return platform::findPort<Port>("service");
}

constexpr const char* kVekEventKey = "vekEvent";

}  // namespace

namespace launch_ports {

void syncMyLibrary() {
  if (auto* p = port<LibrarySessionPort>()) p->syncMyLibrary();
}
int getPreviousSessionState() {
  auto* p = port<LibrarySessionPort>();
  // The fallback 0 equals the stored "none" state, so callers cannot tell a missing port from a
  // run that saved nothing.
  return p != nullptr ? p->getPreviousSessionState() : 0;
}
void setSyncState(int state) {
  if (auto* p = port<LibrarySessionPort>()) p->setSyncState(state);
}
void clearMyMusic() {
  if (auto* p = port<LibrarySessionPort>()) p->clearMyMusic();
}
void clearWholeMyLibraryImageCache() {
  if (auto* p = port<LibrarySessionPort>()) p->clearWholeMyLibraryImageCache();
}
Value getUserPlaylists() {
  auto* p = port<LibrarySessionPort>();
  Value v = p != nullptr ? p->getUserPlaylists() : Value::array();
  // The type check also covers a port that answers with something else, such as a null value, so
  // callers can iterate without checking.
  return v.is_array() ? v : Value::array();
}
std::vector<std::string> getStarredSongs() {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr ? p->getStarredSongs() : std::vector<std::string>();
}
void deletePlaylistFromDB(const Value& playlist) {
  if (auto* p = port<LibrarySessionPort>()) p->deletePlaylistFromDB(playlist);
}
bool isPlaylistFavorite(const Value& playlist) {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr && p->isPlaylistFavorite(playlist);
}
std::int64_t getNumberOfSongsForPlaylist(const Value& playlist) {
  auto* p = port<LibrarySessionPort>();
  return p != nullptr ? p->getNumberOfSongsForPlaylist(playlist) : 0;
}

void checkIfVekTuneChanged(std::uint64_t serverStamp) {
  if (auto* p = port<VekTuneRefreshPort>()) p->checkIfVekTuneChanged(serverStamp);
}

void processPendingCallbacks() {
  if (auto* p = port<AppSessionPort>()) p->processPendingCallbacks();
}
void prepareForWatchApp() {
  if (auto* p = port<AppSessionPort>()) p->prepareForWatchApp();
}
void throwConnectionError(int code) {
  if (auto* p = port<AppSessionPort>()) p->throwConnectionError(code);
}
void showHomeFirstTab() {
  if (auto* p = port<AppSessionPort>()) p->showHomeFirstTab();
}

Value getRecentlyPlayedEntries() {
  auto* p = port<PlaybackSessionPort>();
  Value v = p != nullptr ? p->getRecentlyPlayedEntries() : Value::array();
  return v.is_array() ? v : Value::array();
}
void resetOnLogOut() {
  if (auto* p = port<PlaybackSessionPort>()) p->resetOnLogOut();
}

void trackPageView(const std::string& event, const Value* trackingDict) {
  // This test precedes the port lookup, so an empty name is dropped on both routes.
  if (event.empty()) return;
  if (auto* p = port<AnalyticsSessionPort>()) {
    p->trackPageView(event, trackingDict);
    return;
  }
  if (!Util::isNonEmptyDictionary(trackingDict)) {
    event_tracking::trackPageView(event);
    return;
  }
  // Works on a copy because the caller's dictionary is const. For example, {"vekEvent": x, "a": 1}
  // leaves {"a": 1} as the detail, whereas a registered port receives the dictionary whole.
  Value detail = *trackingDict;
  detail.erase(kVekEventKey);
  const std::string text = Util::convertDictToString(detail);
  // Empty text is sent as no detail at all, not as an empty string.
  event_tracking::trackPageView(event, text.empty() ? std::nullopt : std::optional<std::string>(text));
}

void checkToRemoveDBOnDataOverflow() {
  if (auto* p = port<AnalyticsSessionPort>()) p->checkToRemoveDBOnDataOverflow();
}

}  // namespace launch_ports

}  // namespace melvo
