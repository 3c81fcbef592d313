/*
 * Turns release-date text and Unix times into display text, and measures how long ago a time was.
 * Release dates are read with a formatter from the shared store and written again in a localized
 * style. The age and year functions take the present from nowSeconds(), which follows the current
 * World's clock, so a World with its own clock governs them too.
 */
#include "foundation/date_helpers.h"

#include <chrono>
#include <cmath>

#include "foundation/date_formatter.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

constexpr const char* kMonthAbbreviationFormat = "MMM";

double nowSeconds() {
  if (platform::World::exists()) return platform::World::current().clock().now();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Two kinds of failure stay apart: empty text or an empty format gives "", while text that does
// not match the format gives nothing.
std::optional<std::string> releaseDate(std::string_view dateText, std::string_view format,
                                       platform::DateStyle dateStyle, platform::DateStyle timeStyle) {
  if (dateText.empty() || format.empty()) return std::string();
  auto reader =
      MelvoDateFormatter::sharedFormatter().dateFormatterWithFormat(std::string(format), dateStyle, timeStyle);
  std::optional<double> date = reader->dateFromString(dateText);
  if (!date) return std::nullopt;
  // Written by a formatter of its own: the shared one writes by its format.
  return platform::localizedStringFromDate(*date, dateStyle, timeStyle, platform::currentLocale(),
                                           reader->timeZone());
}

}  // namespace

std::optional<std::string> Util::formatReleaseDate(const Value* dateText, std::string_view format,
                                                   platform::DateStyle dateStyle, platform::DateStyle timeStyle) {
  // The test must come before get_ref, which requires the value to hold a string.
  if (!isNonEmptyString(dateText)) return std::string();
  return releaseDate(dateText->get_ref<const std::string&>(), format, dateStyle, timeStyle);
}

std::optional<std::string> Util::formatReleaseDate(const Value* dateText) {
  return formatReleaseDate(dateText, kReleaseDateFormat, platform::DateStyle::Medium, platform::DateStyle::None);
}

std::optional<std::string> Util::formatReleaseDate(std::string_view dateText) {
  return releaseDate(dateText, kReleaseDateFormat, platform::DateStyle::Medium, platform::DateStyle::None);
}

std::int64_t Util::numberOfDaysSince(double unixSeconds) {
  // The given time goes first and the present second; swapping them would turn the sign of the
  // result.
  return platform::calendarDifference(unixSeconds, nowSeconds(), platform::CalendarUnit::Day);
}

std::int64_t Util::numberOfHoursSince(double unixSeconds) {
  return platform::calendarDifference(unixSeconds, nowSeconds(), platform::CalendarUnit::Hour);
}

std::string Util::getDateString(double unixSeconds) {
  // Infinity and NaN have no calendar date, so they give "" before any formatter is asked.
  if (!std::isfinite(unixSeconds)) return {};
  auto months = MelvoDateFormatter::sharedFormatter().dateFormatterWithFormat(kMonthAbbreviationFormat);
  // Day and year are taken in the month formatter's time zone, so the three parts agree even near
  // midnight on the last of a month. Only the month name follows the locale; the order is fixed
  // and the day has no leading zero: time 0 in UTC gives "Jan 1, 1970" in English.
  const platform::DateComponents parts = platform::dateComponents(unixSeconds, months->timeZone());
  return months->stringFromDate(unixSeconds) + " " + std::to_string(parts.day) + ", " + std::to_string(parts.year);
}

std::string Util::currentYearText() {
  // Lower-case "yyyy" is the calendar year; "YYYY" would be the week-based year, which can differ
  // around New Year.
  return MelvoDateFormatter::sharedFormatter().dateFormatterWithFormat("yyyy")->stringFromDate(nowSeconds());
}

}  // namespace melvo
