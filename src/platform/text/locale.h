#pragma once
// Locale-aware text, number and date formatting over ICU: number grouping, date formatters
// by pattern (the ICU/Unicode pattern language: "yyyy", "MMM", "hh:mm:ss:SSS", ...) and by
// style, calendar arithmetic, case mapping, collation, transliteration and character tests.
//
// Times are UNIX seconds (double). Locales are identifiers such as "en_US" or "en_US_POSIX";
// time zones are IANA names ("UTC", "Asia/Kolkata"). Nothing here throws: bad input gives the
// neutral result stated at each function.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::platform {

// ---------------------------------------------------------------------------------------
// Current locale and time zone

// The locale used when none is given: "en_US" unless changed. Process-wide, thread-safe.
inline constexpr const char* kDefaultLocale = "en_US";
// The fixed, user-independent locale for machine-readable dates.
inline constexpr const char* kPosixLocale = "en_US_POSIX";

std::string currentLocale();
void setCurrentLocale(std::string identifier);

// The time zone used when none is given: the live World clock's timeZone(), else "UTC".
std::string currentTimeZone();

// ---------------------------------------------------------------------------------------
// Numbers

// The integer in the locale's decimal style without fraction digits: "1,234,567" in
// "en_US", a leading "-" for negatives.
std::string formatDecimal(std::int64_t value, const std::string& locale = kDefaultLocale);
std::string formatDecimal(std::uint64_t value, const std::string& locale = kDefaultLocale);

// ---------------------------------------------------------------------------------------
// Dates

// Date and time styles (none = that part left out).
enum class DateStyle { None, Short, Medium, Long, Full };

// A date formatter in the platform's manner: a locale, a date style, a time style and a
// pattern. Setting a style replaces the pattern with the locale's pattern for the styles;
// setting a pattern afterwards governs. A new formatter uses the current locale and time
// zone, no styles and the empty pattern. Parsing is strict: the whole text must match the
// pattern and name a real date (no lenient roll-over).
// Thread-safe: one formatter may be shared by several threads.
class DateFormatter {
 public:
  DateFormatter();
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  void setLocale(const std::string& identifier);
  void setDateStyle(DateStyle style);
  void setTimeStyle(DateStyle style);
  void setDateFormat(const std::string& pattern);
  // An unknown zone name behaves as GMT.
  void setTimeZone(const std::string& name);

  std::string locale() const;
  DateStyle dateStyle() const;
  DateStyle timeStyle() const;
  std::string dateFormat() const;
  std::string timeZone() const;

  // The date written with the pattern ("" when the pattern is empty).
  std::string stringFromDate(double unixSeconds) const;
  // The date the text names, or nothing when it does not read as a date.
  std::optional<double> dateFromString(std::string_view text) const;

 private:
  struct Impl;
  mutable std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
  void buildIfStale() const;  // under mutex_
};

// One-shot helpers (a fresh formatter each call). Empty locale/time zone = current ones.
std::string formatDate(double unixSeconds, const std::string& pattern, const std::string& locale = {},
                       const std::string& timeZone = {});
std::optional<double> parseDate(std::string_view text, const std::string& pattern,
                                const std::string& locale = {}, const std::string& timeZone = {});
// The date in the locale's styles ("May 17, 2019" for medium date, no time, in "en_US").
std::string localizedStringFromDate(double unixSeconds, DateStyle dateStyle, DateStyle timeStyle,
                                    const std::string& locale = {}, const std::string& timeZone = {});

// Gregorian calendar fields of a moment in a time zone (empty = current).
struct DateComponents {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 = Sunday .. 7 = Saturday
};
DateComponents dateComponents(double unixSeconds, const std::string& timeZone = {});

// The year a formatter with the pattern "yyyy" in "en_US_POSIX" writes for the moment in the
// time zone (empty = current), as a number; 0 for a moment that is not finite. More than a day
// from a new year in UTC every zone is in the same year, which is then read off the UTC date
// with no ICU formatter or calendar (slow to make the first time in a process); nearer, or outside
// the years 1600 to 9999, the formatter answers.
int calendarYear(double unixSeconds, const std::string& timeZone = {});

// Whole calendar units from `from` to `to` in the Gregorian calendar of the time zone, cut
// toward zero (negative when `to` is earlier).
enum class CalendarUnit { Year, Month, Day, Hour, Minute, Second };
std::int64_t calendarDifference(double from, double to, CalendarUnit unit, const std::string& timeZone = {});

// ---------------------------------------------------------------------------------------
// Case mapping (full Unicode mappings; empty locale = current)

std::string uppercase(std::string_view text, const std::string& locale = {});
std::string lowercase(std::string_view text, const std::string& locale = {});
// Every word (a run between white space) with its first cased letter in title case and the
// rest in lower case: "hELLO wORLD" -> "Hello World".
std::string capitalized(std::string_view text, const std::string& locale = {});

// ---------------------------------------------------------------------------------------
// Comparison

// Localised comparison by the locale's collation: -1, 0 or 1.
struct CompareOptions {
  bool caseInsensitive = false;
  bool diacriticInsensitive = false;
};
int localizedCompare(std::string_view a, std::string_view b, CompareOptions options = {},
                     const std::string& locale = {});
// Case-insensitive (diacritics still count).
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const std::string& locale = {});
// Whether `text` contains `part`, letter case aside by the locale's case rules (in Turkish "I"
// goes with "ı" and "İ" with "i"; "ß" as "ss"); diacritics still count. An empty `part` is contained nowhere.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part, const std::string& locale = {});

// ---------------------------------------------------------------------------------------
// Transliteration

// The text run through an ICU transform ("Any-Latin; Latin-ASCII", "Latin-ASCII", ...).
// Nothing when the transform id is not known.
std::optional<std::string> transliterate(std::string_view text, const std::string& transformId);
// Transform that turns any script into plain ASCII where it can.
inline constexpr const char* kToAsciiTransform = "Any-Latin; Latin-ASCII";

// ---------------------------------------------------------------------------------------
// Characters (UTF-8 input; malformed bytes count as no character class)

bool isDecimalDigit(char32_t c);  // any Unicode decimal digit (Nd)
bool isLineBreak(char32_t c);     // U+000A..U+000D, U+0085, U+2028, U+2029
bool isBlank(char32_t c);         // a space separator (Zs) or a tab
// True when the text is non-empty and its first character is a decimal digit.
bool startsWithDecimalDigit(std::string_view text);
// True when the text is non-empty and every character is a decimal digit.
bool isAllDecimalDigits(std::string_view text);

enum class CharacterSet {
  LineBreaks,           // isLineBreak
  Blanks,               // isBlank
  BlanksAndLineBreaks,  // either
};
// The text with characters of the set removed from both ends.
std::string trimCharacters(std::string_view text, CharacterSet set);

}  // namespace melvo::platform
