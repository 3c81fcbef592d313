/*
 * Passes the player's requests to the layers that show dialogs, hold the library, fetch entities
 * and draw the player screen. Each function looks up its port anew on every call and keeps no
 * pointer to it, so a port may be installed at any time before the call that needs it. With no
 * port found, an action does nothing and a question gets a neutral answer; a port call that fails
 * ends the same way, through the shared guard. The player-controls functions at the end share two
 * helpers that do the lookup and the guarding.
 */
#include "playback/playback_ports.h"

#include "platform/runtime/port_lookup.h"

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"

namespace melvo::playback_ports {
namespace {

constexpr std::string_view kDomain = "playback";

// Runs the call through a port; a failure of the answering layer goes no further into the
// player: it becomes the neutral answer and a warning naming the call.
template <class Result, class Call>
Result guarded(std::string_view name, Result neutral, Call&& call) {
  // The message is built inside a lambda, so its string is put together only if the guard asks for
  // it. Result is deduced from the neutral value, so that argument also fixes the type the call's
  // answer is returned as.
  return platform::guardedCall(kDomain, [name] { return "the port call " + std::string(name); }, std::move(neutral),
                               std::forward<Call>(call));
}

}  // namespace

void showDialog(const QueueDialog& dialog) {
  if (auto* port = platform::findPort<QueueDialogsPort>(kDomain)) {
    // The port call returns nothing, but the guard needs a value to return; the 0 only fills that
    // place and is dropped.
    guarded("showDialog", 0, [&] { port->showDialog(dialog); return 0; });
  }
}

void showUnavailableModal(const Value& item) {
  if (auto* port = platform::findPort<QueueDialogsPort>(kDomain)) {
    guarded("showUnavailableModal", 0, [&] { port->showUnavailableModal(item); return 0; });
  }
}

void showPlaylistModal(const Value& playlist) {
  if (auto* port = platform::findPort<QueueDialogsPort>(kDomain)) {
    guarded("showPlaylistModal", 0, [&] { port->showPlaylistModal(playlist); return 0; });
  }
}

void showSaveQueueModal(const Value& items) {
  if (auto* port = platform::findPort<QueueDialogsPort>(kDomain)) {
    guarded("showSaveQueueModal", 0, [&] { port->showSaveQueueModal(items); return 0; });
  }
}

Value getDownloadedSong(const std::string& songId) {
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    return guarded("getDownloadedSong", Value(), [&] { return port->getDownloadedSong(songId); });
  }
  return Value();
}

// No value and an empty set mean different things. The packed play looks up every song that has an
// id when there is no value, but none when the set is empty: for three playable songs with ids,
// three lookups against zero. An unknown answer must therefore stay without a value.
std::optional<std::unordered_set<std::string>> downloadedSongIds() {
  using Ids = std::optional<std::unordered_set<std::string>>;
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    return guarded("downloadedSongIds", Ids(), [&] { return port->downloadedSongIds(); });
  }
  return std::nullopt;
}

Value getDownloadedSongs() {
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    // The fallback is an empty array, not a null value as for a single song, so a caller can loop
    // over it directly.
    return guarded("getDownloadedSongs", Value::array(), [&] { return port->getDownloadedSongs(); });
  }
  return Value::array();
}

// The two pointers are handed on unchecked, so a null one reaches the port as null. Completion is
// left to the port: with none installed, it is not run.
void fetchEntity(const std::string& entityId, int contentType, int action, const Value* fromEntity,
                 const Value* extras, const std::function<void()>& completion) {
  if (auto* port = platform::findPort<RemoteFetchPort>(kDomain)) {
    guarded("fetchEntity", 0, [&] {
      port->fetchEntity(entityId, contentType, action, fromEntity, extras, completion);
      return 0;
    });
  }
}

void removePlayAndAddToQueue() {
  if (auto* port = platform::findPort<PlaylistActionsPort>(kDomain)) {
    guarded("removePlayAndAddToQueue", 0, [&] { port->removePlayAndAddToQueue(); return 0; });
  }
}

void addPlaylistActions(const Value& request) {
  if (auto* port = platform::findPort<PlaylistActionsPort>(kDomain)) {
    guarded("addPlaylistActions", 0, [&] { port->addPlaylistActions(request); return 0; });
  }
}

void extendLibraryQueue(std::size_t count) {
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    guarded("extendLibraryQueue", 0, [&] { port->extendLibraryQueue(count); return 0; });
  }
}

void restartLibraryQueue(std::function<void()> completion) {
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    // The completion is moved out here, so this call can be made only once. Without a port it is
    // dropped unrun.
    guarded("restartLibraryQueue", 0, [&] { port->restartLibraryQueue(std::move(completion)); return 0; });
  }
}

std::int64_t countDownloadedSongs() {
  if (auto* port = platform::findPort<LibrarySongsPort>(kDomain)) {
    // The width is spelled out because a plain 0 would make Result an int, and a count such as
    // 3,000,000,000 would not fit.
    return guarded("countDownloadedSongs", std::int64_t{0}, [&] { return port->countDownloadedSongs(); });
  }
  return 0;
}

void endBulkEditingViaCancel(bool viaCancel) {
  if (auto* port = platform::findPort<PlayerScreenPort>(kDomain)) {
    guarded("endBulkEditingViaCancel", 0, [&] { port->endBulkEditingViaCancel(viaCancel); return 0; });
  }
}

void updateHeader(const Value& extraData) {
  if (auto* port = platform::findPort<PlayerScreenPort>(kDomain)) {
    guarded("updateHeader", 0, [&] { port->updateHeader(extraData); return 0; });
  }
}

void addVideoLayer(const std::shared_ptr<platform::PlayerLayer>& layer) {
  if (auto* port = platform::findPort<PlayerScreenPort>(kDomain)) {
    guarded("addVideoLayer", 0, [&] { port->addVideoLayer(layer); return 0; });
  }
}

void showNowPlayingAsAudio() {
  if (auto* port = platform::findPort<PlayerScreenPort>(kDomain)) {
    guarded("showNowPlayingAsAudio", 0, [&] { port->showNowPlayingAsAudio(); return 0; });
  }
}

void updateWatermark() {
  if (auto* port = platform::findPort<PlayerScreenPort>(kDomain)) {
    guarded("updateWatermark", 0, [&] { port->updateWatermark(); return 0; });
  }
}

Value currentMediaDetails() {
  if (auto* port = platform::findPort<DetailPagePort>(kDomain)) {
    return guarded("currentMediaDetails", Value(), [&] { return port->currentMediaDetails(); });
  }
  return Value();
}

namespace {
// For controls calls without an answer: the port is handed to the given lambda by reference, and
// only when there is one.
template <class Call>
void withControls(std::string_view name, Call&& call) {
  if (auto* port = platform::findPort<PlayerControlsPort>(kDomain)) {
    guarded(name, 0, [&] { call(*port); return 0; });
  }
}
template <class Call>
bool askControls(std::string_view name, Call&& call) {
  auto* port = platform::findPort<PlayerControlsPort>(kDomain);
  // The null test comes first, so the port is dereferenced only when present. False can thus mean
  // no port, a failed call or the port's own no.
  return port != nullptr && guarded(name, false, [&] { return call(*port); });
}
}  // namespace

void showBuffering(bool buffering) { withControls("showBuffering", [&](auto& p) { p.showBuffering(buffering); }); }
void resetProgressBar() { withControls("resetProgressBar", [](auto& p) { p.resetProgressBar(); }); }
void updateProgressBar() { withControls("updateProgressBar", [](auto& p) { p.updateProgressBar(); }); }
void updateButtonStates() { withControls("updateButtonStates", [](auto& p) { p.updateButtonStates(); }); }
bool animateToNext() { return askControls("animateToNext", [](auto& p) { return p.animateToNext(); }); }
bool animateToPrevious() { return askControls("animateToPrevious", [](auto& p) { return p.animateToPrevious(); }); }
void updateArtPager() { withControls("updateArtPager", [](auto& p) { p.updateArtPager(); }); }

}  // namespace melvo::playback_ports
