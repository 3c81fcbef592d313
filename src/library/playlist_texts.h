/*
 * Supplies the dialog titles, button labels, toasts, event names and display times as inline
 * constants, so that all files including it share one definition of each. Most are shown
 * unchanged, but kInvalidNameCode is compared with a service reply and kPrivacyToast is a template
 * that gets filled in.
 */
#pragma once
// The texts of the playlist actions, as the system shows them; the user-playlist manager's own
// delete flow shows the same ones.
namespace melvo {

namespace playlist_texts {
inline constexpr const char* kCreateTitle = "Name Your Playlist";
inline constexpr const char* kCreatePlaceholder = "Playlist Name";
inline constexpr const char* kSave = "Save";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kNameMissingDialog = "Please name your playlist.";
inline constexpr const char* kCreatedToast = "Playlist Created";
// Compared exactly with error.code of a failed creation; a match selects the two texts below
// instead of kGenericSaveError.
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
// Must keep "%@": the privacy action looks it up and puts "private" or "public" in its place.
inline constexpr const char* kPrivacyToast = "This playlist is now %@.";
inline constexpr const char* kPrivacyFailed = "Oops, something went wrong. Please try again later.";
inline constexpr const char* kOfflineTitle = "You're Currently Offline";
inline constexpr const char* kOfflineMessage = "Please go online to perform this action.";
inline constexpr const char* kDeleteClickEvent = "iphone:my_music:myplaylist:menu_options:delete:click;";
inline constexpr const char* kCreateClickEvent = "iphone:click;";
// Seconds for the progress toast, longer than kResultSeconds because it covers the wait for the
// service.
inline constexpr double kProgressSeconds = 10.0;
// Replaces the progress time once a rename or delete has succeeded.
inline constexpr double kResultSeconds = 2.0;
}  // namespace playlist_texts

}  // namespace melvo
