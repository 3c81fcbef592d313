/*
 * Turns the service's supported languages into rows for the chooser, and the chooser's selection
 * back into the user's saved content languages. A row carries no id for its language, only a
 * title, so the two directions must mirror each other: titles go out capitalised, and
 * applySelection lowers them again to the form in which languageOptions looks them up among the
 * saved languages.
 */
#include "feeds/language_choice.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dialogs/modal_util.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::language_choice {

namespace {

constexpr int kLanguageChoiceRowType = 10;
constexpr int kLanguageChoiceSectionType = 120;

std::string loweredLanguage(std::string text) {
  // Going through unsigned char is required: std::tolower has undefined behaviour for a negative
  // char, which bytes outside ASCII can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string capitalisedLanguage(const std::string& name) {
  std::string out = name;
  bool start = true;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isspace(u)) {
      start = true;
      continue;
    }
    // Letters inside a word are lowered too, so "OLD norse" also gives "Old Norse".
    c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
    start = false;
  }
  return out;
}

Value languageOptions() {
  Value options = Value::array();
  const std::vector<std::string> chosen = AppData::getLanguagesArray();
  const Value supported = DataManager::sharedManager().getSupportedLanguages();
  // Without a list from the service the chooser gets an empty section.
  if (!supported.is_array()) return options;
  for (const auto& language : supported) {
    if (!language.is_string()) continue;
    const std::string name = language.get<std::string>();
    const bool selected = std::find(chosen.begin(), chosen.end(), loweredLanguage(name)) != chosen.end();
    options.push_back({{"type", kLanguageChoiceRowType},
                       {"title", capitalisedLanguage(name)},
                       {"meta", ""},
                       {"selected", selected}});
  }
  return options;
}

Value languageSection() {
  return Value{{"noHeader", false}, {"type", kLanguageChoiceSectionType}, {"contents", languageOptions()}};
}

bool applySelection(LanguageSelection& chooser) {
  const std::vector<std::string> titles = chooser.selectedTitles();
  if (titles.empty()) {
    chooser.restoreLastSelections();
    ModalUtil::showSimpleAlert(kNoLanguageTitle, kNoLanguageMessage);
    return false;
  }
  std::vector<std::string> languages;
  languages.reserve(titles.size());
  for (const auto& title : titles) languages.push_back(loweredLanguage(title));
  // An unchanged selection ends here, so nothing is saved and no watch refresh is asked for.
  if (languages == AppData::getLanguagesArray()) return false;
  AppData::setLanguages(languages);
  MelvoSDKDelegate::doorway().setForceWatchUpdate(true);
  return true;
}

}  // namespace melvo::language_choice
