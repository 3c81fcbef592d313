#pragma once
// `ModalUtil`'s catalogue of ready-made dialogs: plain alerts, the generic and coded errors, the
// empty-library notice, the unavailable-content dialog, the offline-content question, the
// unsaved-changes and clear-search-history confirmations, the cellular-data and upgrade
// notices, the Dolby prompt and the marketing card. (The playlist dialogs of `ModalUtil` are
// the library's: library/playlist_actions.h.)
//
// Each presents over the screen on top (or the screen given), animated, through
// ModalPresenter, so a dialog asked for while another is up waits for it; without a screen
// nothing is shown and nothing that would follow a button runs. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/index_path.h"
#include "platform/ui/view_controller.h"

namespace melvo {

namespace ModalUtil {

inline constexpr const char* kOkayLabel = "Okay";
inline constexpr const char* kOopsTitle = "Oops!";
inline constexpr const char* kDolbyPromptShownKey = "dolby_prompt_shown";
inline constexpr const char* kRecentSearchesKey = "RecentSearches";
inline constexpr const char* kRecentSearchesDataKey = "RecentSearchesData";

// A dialog titled as given with one subtle "Okay"; nothing without a title. The screen is
// the one given, else the screen on top.
void showSimpleAlert(const std::string& title, const std::string& message, const platform::ViewControllerPtr& vc);
void showSimpleAlert(const std::string& title, const std::string& message);
void showGenericError();
// "Oops!" with the message of code 1, 2 or 10 (none for another code).
void showError(int code);
// "No Songs Saved" and its kin for a `MediaType`; nothing for type 0.
void showEmptyViewModalFor(int mediaType);
// "%@ Unavailable"; the item may be null. Offline and not downloaded, the offline question
// comes instead (only that one).
void showUnavailableModal(const Value* item);
inline void showUnavailableModal(const Value& item) { showUnavailableModal(&item); }
// Explicit content while it is turned off: nothing is shown.
void showExplicitModal(const Value* item);
// "You're Currently Offline": "Yes" turns offline mode off.
void showOfflineContentModal(const Value* item);
inline void showOfflineContentModal(const Value& item) { showOfflineContentModal(&item); }
// The caller-tune sheet of the song (through the caller-tune subsystem's prompt).
void showVekTunesPrompt(const Value& song, const Value& section, platform::ImagePtr image);
// "Unsaved Changes": "Yes" pops the screen's navigation stack.
void showUnsavedChangesPrompt(const platform::ViewControllerPtr& vc);
// "Clear Search History": "Yes, Clear" removes the recent searches, shows a toast and runs
// the completion (which may be empty).
void clearRecentSearches(std::function<void()> completion);
void showRestrictedDatatModal();
void showUpgradeModal();
// Once per install, on a device that plays Dolby Atmos.
void showDolbySupportedPrompt();
// The plain inset card, for a dictionary with a non-empty "url" (the card shows nothing).
void showMarketingModal(const Value& data);
// ---- the item options sheet (options_sheet.cpp)
// The options sheet of an item: its header and the rows of its type, place and state, from the
// screen given (it must be a base screen, else nothing) or, without one, from the screen on top.
// `indexPath` is the row's on the player screen (its section chooses the queue rows); `tracking`
// is the item's tracking dictionary, handed on to what a row plays; `image` the artwork on
// screen, shown in the header and handed to a page a row opens. Nothing for an item that is not
// a non-empty dictionary or a link tile. In offline mode the offline sheet comes instead. An
// unavailable song, episode or video first shows the unavailable dialog; the sheet follows when
// the dialog has closed.
void showOptionsForView(const platform::ViewControllerPtr& view, const std::optional<platform::IndexPath>& indexPath,
                        const Value& data, const Value& tracking, platform::ImagePtr image);
void showOptionsForView(const platform::ViewControllerPtr& view, const Value& data, const Value& tracking,
                        platform::ImagePtr image);
void showOptions(const Value& data, platform::ImagePtr image);
// The offline sheet: "Go Online" (or "Go Offline") and, for a downloaded song or episode,
// "Add to Queue".
void showOptionsForOfflineView(const platform::ViewControllerPtr& view, const Value& data, const Value& tracking,
                               platform::ImagePtr image);

// Operations that do nothing here.
void showShareModal(const Value& item, platform::ImagePtr image);
void showLogOut();
void clearHistory();

}  // namespace ModalUtil

}  // namespace melvo
