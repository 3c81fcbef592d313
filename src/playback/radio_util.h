#pragma once
// The station helpers of `Util`: the station type table, the radio language alerts and the
// language of a perma URL. No state; main thread (the alerts show over the current screen).
#include <string>

#include "platform/runtime/value.h"

namespace melvo::Util {

inline constexpr int kUnlistedStationTypeNumber = 999;
inline constexpr const char* kRadioAlertTitle = "Radio Under Construction";
inline constexpr const char* kRadioAlertText =
    "Melvo Radio is currently only available in %@, but we're working to bring it to %@ soon!\n\n"
    "Switch your language to %@ on the home tab to enjoy non-stop radio.";
inline constexpr const char* kRadioLanguageAlertText =
    "Melvo Radio is currently only available for %@ songs, but we're working to bring it to %@ soon!";
inline constexpr const char* kAnySupportedLanguage = "any of the supported languages";
inline constexpr const char* kUnknownLanguage = "unknown";

// Number (as decimal text) -> station type string, 13 entries.
Value stationTypeInfo();
// The number of a listed station type string; 999 for anything else, "station-scratch" included.
int getStationTypeNumber(const std::string& stationType);
// The string of `stationTypeInfo` for the number; "" when missing.
std::string getStationType(unsigned number);
void showRadioAlert();
void showRadioLanguageAlert(const std::string& language);
// The first supported content language that is a whole path segment of the URL (any letter
// case), in lower case; "unknown" when none is.
std::string getSongLangFromPermaURL(const std::string& permaUrl);

}  // namespace melvo::Util
