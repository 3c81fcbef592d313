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

#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

namespace playlist_texts {
inline constexpr const char* kCreateTitle = "Name Your Playlist";
inline constexpr const char* kCreatePlaceholder = "Playlist Name";
inline constexpr const char* kSave = "Save";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kNameMissingDialog = "Please name your playlist.";
inline constexpr const char* kCreatedToast = "Playlist Created";
inline constexpr const char* kInvalidNameCode = "INPUT_INVALID";
inline constexpr const char* kInvalidNameTitle = "Invalid Playlist Name";
inline constexpr const char* kInvalidNameMessage =
    "Your name must be at least 2 characters, and should not contain any custom characters. Please try again.";
inline constexpr const char* kOops = "Oops!";
inline constexpr const char* kGenericSaveError =
    "Something went wrong saving your playlist. Please try again, or contact support for assistance.";
inline constexpr const char* kRenameTitle = "Rename Your Playlist";
inline constexpr const char* kRenamePlaceholder = "Playlist Rename";
inline constexpr const char* kRename = "Rename";
inline constexpr const char* kInvalidRenameToast = "Please Enter a Valid Name";
inline constexpr const char* kProgressToast = "One moment...";
inline constexpr const char* kRenamedToast = "Playlist Renamed";
inline constexpr const char* kRenameFailed = "We couldn't rename your playlist. Please try again, or contact support.";
inline constexpr const char* kDeleteTitle = "Delete Playlist";
inline constexpr const char* kDeleteMessage = "Are you sure you want to delete this playlist?";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kDeletedToast = "Playlist Deleted";
inline constexpr const char* kDeleteFailed =
    "We had trouble deleting your playlist, please try again or contact us for support.";
inline constexpr const char* kPrivacyToast = "This playlist is now %@.";
inline constexpr const char* kPrivacyFailed = "Oops, something went wrong. Please try again later.";
inline constexpr const char* kOfflineTitle = "You're Currently Offline";
inline constexpr const char* kOfflineMessage = "Please go online to perform this action.";
inline constexpr const char* kDeleteClickEvent = "iphone:my_music:myplaylist:menu_options:delete:click;";
inline constexpr const char* kCreateClickEvent = "iphone:click;";
inline constexpr double kProgressSeconds = 10.0;
inline constexpr double kResultSeconds = 2.0;
}  // namespace playlist_texts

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
