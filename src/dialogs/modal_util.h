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
#include <string>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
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
// Operations that do nothing here.
void showShareModal(const Value& item, platform::ImagePtr image);
void showLogOut();
void clearHistory();

}  // namespace ModalUtil

}  // namespace melvo
