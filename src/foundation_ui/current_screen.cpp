/*
 * Keeps the last selected tab as text in the standard user defaults and answers two fixed lookups,
 * offline tabs and content-type codes. Storing and fetching share one key. A fetch that fails
 * gives 0, which callers cannot tell from a stored tab 0.
 */
#include "foundation_ui/current_screen.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/storage/user_defaults.h"

namespace melvo::Util {

void storeLastSelectedTAB(long index) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.set(kSelectedTabStorageKey, std::to_string(index));
}

long fetchLastSelectedTAB() {
  auto stored = platform::UserDefaults::standard().string(kSelectedTabStorageKey);
  if (!stored || stored->empty()) return 0;
  // A leading integer as the platform reads it ("3", " 3", "3x"); anything else gives 0.
  std::string_view text = *stored;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // from_chars takes a minus sign but no plus, so "+3" would fail without this step.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for long also sets ec and gives 0; ptr is not checked, so trailing text is
  // accepted.
  return ec == std::errc() ? value : 0;
}

bool tabOkayForOffline(long index) { return index == 4 || index == 2; }

int getCellType(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, int>, 12> kCodes{{
      {"album", 1},
      {"artist", 2},
      {"channel", 3},
      {"chart", 4},
      {"my_music", 5},
      {"playlist", 6},
      {"radio_station", 7},
      {"show", 8},
      {"song", 9},
      {"episode", 10},
      {"surprise", 11},
      {"mix", 12},
  }};
  for (const auto& [word, code] : kCodes) {
    if (word == type) return code;
  }
  return 0;
}

}  // namespace melvo::Util
