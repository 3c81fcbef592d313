#pragma once
// Date helpers of the screens: release dates from the server written in the user's locale,
// whole days and hours since a moment, and the short "Mar 5, 2021" day label.
//
// Times are UNIX seconds (double); "now" is the World clock (virtual in tests). Dates are
// read and written in the current locale and the World's time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"
#include "platform/text/locale.h"

namespace melvo::Util {

// The server's release-date form, "2019-05-17". Calendar year ("yyyy"): the week-based year
// ("YYYY") names the wrong year for dates around New Year.
inline constexpr const char* kReleaseDateFormat = "yyyy-MM-dd";

// The date text read with the shared formatter of the format (and styles, current locale),
// then written in the current locale with the given styles. "" unless both the text and the
// format are non-empty strings; nothing when the text does not read as a date.
std::optional<std::string> formatReleaseDate(const Value* dateText, std::string_view format,
                                             platform::DateStyle dateStyle, platform::DateStyle timeStyle);
inline std::optional<std::string> formatReleaseDate(const Value& dateText, std::string_view format,
                                                    platform::DateStyle dateStyle, platform::DateStyle timeStyle) {
  return formatReleaseDate(&dateText, format, dateStyle, timeStyle);
}
// kReleaseDateFormat, medium date style, no time: "2019-05-17" gives "May 17, 2019" in en_US.
std::optional<std::string> formatReleaseDate(const Value* dateText);
inline std::optional<std::string> formatReleaseDate(const Value& dateText) { return formatReleaseDate(&dateText); }
std::optional<std::string> formatReleaseDate(std::string_view dateText);
inline std::optional<std::string> formatReleaseDate(const std::string& dateText) {
  return formatReleaseDate(std::string_view(dateText));
}
inline std::optional<std::string> formatReleaseDate(const char* dateText) {
  return dateText == nullptr ? std::optional<std::string>(std::string()) : formatReleaseDate(std::string_view(dateText));
}

// Whole calendar days (hours) from the date to now in the Gregorian calendar, cut toward
// zero; negative for a date in the future. 0 for a time that is not finite.
std::int64_t numberOfDaysSince(double unixSeconds);
std::int64_t numberOfHoursSince(double unixSeconds);

// "<month abbreviation> <day>, <year>" in the current locale and time zone: "Mar 5, 2021".
std::string getDateString(double unixSeconds);

// The current year as the shared "yyyy" formatter writes it in the current locale: "2026".
std::string currentYearText();

}  // namespace melvo::Util

namespace melvo::Util_n {

using Util::formatReleaseDate;
using Util::kReleaseDateFormat;

}  // namespace melvo::Util_n
