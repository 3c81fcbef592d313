#pragma once
// The user-facing actions on playlists and the like button: creating a playlist from a name
// dialog ("playlist.create"), renaming, deleting and switching a playlist between public and
// private (one service call each, with a progress toast and a result toast or alert), the like
// toggle of any item (follow or unfollow through the social actions, or the library branch),
// and the two entry points that send a signed-out user to the login gate.
//
// Rename, delete and the privacy change write their result into the library through
// UserPlaylistManager; a created playlist is not written here. Dialogs go through
// PlaylistDialogsPort, toasts and action alerts through the service layer's AlertPort.
// Main thread only.
#include <functional>
#include <string>

#include "library/playlist_texts.h"
#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

namespace ModalUtil {
void createEmptyPlaylist();
void createPlaylistFromEntity(const Value& entity);
void createPlaylistFromQueue(const Value& songs);
void createPlaylist(const std::string& name, const Value& songs, bool fromPlayer);
void createEmptyPlaylist(const std::string& name);
void createPlaylist(const std::string& name, const Value& songs, bool fromPlayer, int mediaType, bool asEmpty);
void playlistSaveResponse(const Value& reply, bool fromPlayer);
void playlistSaveError(const Value& reply);
void showGenericPlaylistSaveError();
// True (after the dialog "Please name your playlist.") for a missing or blank name.
bool invalidPlaylistName(const Value& name);
void showPlaylistModal(const Value& item, const platform::ViewControllerPtr& parent);
void showSaveQueueModal(const Value& songs);
}  // namespace ModalUtil

namespace MediaUtil_n {
void renamePlaylist(const Value& playlist);
void deletePlaylist(const Value& playlist);
void deletePlaylist(const Value& playlist, const platform::ViewControllerPtr& parent);
void togglePrivacyOfPlaylist(const Value& playlist);
// `followed`: the item is followed or liked now. The handler may be empty.
void toggleLike(const Value& item, bool followed, const std::function<void(bool)>& handler);
void toggleLike(const Value& item, bool followed);
// The library branch of the like toggle: nothing happens.
void removeEntityFromLibrary(const Value& item, int mediaType);
void addEntityToLibrary(const Value& item, int mediaType);
}  // namespace MediaUtil_n

}  // namespace melvo
