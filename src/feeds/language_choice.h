#pragma once
// What every opener of the language chooser shares: the options of the supported languages and
// applying a chooser's selection to the user's content languages. Main thread only.
#include <string>

#include "feeds/language_selector_port.h"
#include "platform/runtime/value.h"

namespace melvo::language_choice {

inline constexpr const char* kNoLanguageTitle = "Oops!";
inline constexpr const char* kNoLanguageMessage =
    "You must select at least one language. Otherwise, it'll be a little quiet in here.";

// "english" -> "English", "old norse" -> "Old Norse".
std::string capitalisedLanguage(const std::string& name);
// One choice option per supported language, in the service's order: {"type": 10, "title": the
// capitalised language, "meta": "", "selected": the user's languages hold it in lower case}.
Value languageOptions();
// The chooser's section of those options: {"noHeader": false, "type": 120, "contents"}.
Value languageSection();
// The chooser's selected titles, lower-cased, become the content languages when they differ
// (order counts) from the current ones; the application object is told to refresh its watch
// data. With nothing selected the chooser's previous selection comes back and "Oops!" says
// why. Answers whether the languages changed.
bool applySelection(LanguageSelection& chooser);

}  // namespace melvo::language_choice
