/*
 * Translates between station type numbers and strings, words the radio language alerts, and finds
 * a song's language in its URL. One constant table serves both directions of the translation. The
 * alerts fill their text templates with language names, then go out through the app ports with an
 * empty array and the confirmation type.
 */
#include "playback/radio_util.h"

#include <array>
#include <utility>

#include "foundation/value_guards.h"
#include "platform/text/locale.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/data_manager.h"

namespace melvo::Util {
namespace {

// The numbers are not contiguous (3 has no entry), so look-ups search the table by value and must
// not use the number as an index.
constexpr std::array<std::pair<int, const char*>, 13> kStationTypes = {{{0, "station-song"},
                                                                        {1, "station-search"},
                                                                        {2, "station-genre"},
                                                                        {4, "station-featured"},
                                                                        {5, "station-featured_artist"},
                                                                        {6, "station-artist"},
                                                                        {7, "station-user"},
                                                                        {8, "station-channel"},
                                                                        {9, "station-playlist"},
                                                                        {10, "station-album"},
                                                                        {11, "station-library"},
                                                                        {12, "station-user_profile"},
                                                                        {999, "station-scratch"}}};

// Fills each "%@" in turn.
std::string fill(std::string text, std::initializer_list<std::string> words) {
  std::size_t from = 0;
  // With two words, "%@ and %@" takes them in order. Words beyond the last placeholder are
  // dropped, and placeholders beyond the last word stay in the text as "%@".
  for (const auto& word : words) {
    const auto at = text.find("%@", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, word);
    // The search resumes after the inserted word, so a "%@" inside that word is not filled by the
    // next one.
    from = at + word.size();
  }
  return text;
}

}  // namespace

Value stationTypeInfo() {
  Value info = Value::object();
  for (const auto& [number, type] : kStationTypes) info[std::to_string(number)] = type;
  return info;
}

int getStationTypeNumber(const std::string& stationType) {
  for (const auto& [number, type] : kStationTypes) {
    // The 999 entry is skipped because that number doubles as the answer for unlisted types.
    if (number != kUnlistedStationTypeNumber && stationType == type) return number;
  }
  return kUnlistedStationTypeNumber;
}

std::string getStationType(unsigned number) {
  for (const auto& [listed, type] : kStationTypes) {
    if (static_cast<unsigned>(listed) == number) return type;
  }
  return {};
}

void showRadioAlert() {
  const std::string radioLanguages = AppData::getSupportedRadioLanguagesList();
  const Value listed = DataManager::sharedManager().getSupportedRadioLanguages();
  // With exactly one supported language the alert names it as the one to switch to; otherwise, a
  // list that is not an array included, it uses the general phrase.
  const bool exactlyOne = listed.is_array() && listed.size() == 1;
  app_ports::actionAlert(kRadioAlertTitle,
                         fill(kRadioAlertText, {radioLanguages, platform::capitalized(AppData::getLanguage()),
                                                exactlyOne ? radioLanguages : std::string(kAnySupportedLanguage)}),
                         Value::array(), AppAlertConfirmation);
}

void showRadioLanguageAlert(const std::string& language) {
  app_ports::actionAlert(kRadioAlertTitle,
                         fill(kRadioLanguageAlertText,
                              {AppData::getSupportedRadioLanguagesList(), platform::capitalized(language)}),
                         Value::array(), AppAlertConfirmation);
}

std::string getSongLangFromPermaURL(const std::string& permaUrl) {
  const std::string url = platform::lowercase(permaUrl);
  const Value languages = DataManager::sharedManager().getSupportedLanguages();
  if (!languages.is_array()) return kUnknownLanguage;
  for (const auto& language : languages) {
    // Entries that are not non-empty strings are skipped: reading another type as a string would
    // throw, and an empty one would match any "//" in the URL.
    if (!isNonEmptyString(language)) continue;
    const std::string lower = platform::lowercase(language.get<std::string>());
    // Both slashes are required: "/hindi/" matches "hindi", but "/hindi-songs/" or a URL ending in
    // "/hindi" does not. If several languages match, the order of the supported list decides, not
    // the position in the URL.
    if (url.find("/" + lower + "/") != std::string::npos) return lower;
  }
  return kUnknownLanguage;
}

}  // namespace melvo::Util
