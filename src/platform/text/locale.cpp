/*
 * Locale-aware text work on top of ICU: numbers, dates, calendar fields, case, comparison,
 * transliteration and character classes. Text comes in and goes out as UTF-8, passing through
 * ICU's UTF-16 strings where ICU needs them. Where a function takes a locale or a time zone, an
 * empty one means the current one, held here for the locale and asked of the World's clock for the
 * zone. ICU objects that are costly to make are kept: number formatters in one locked table,
 * collators, transliterators and the capitalising locale per thread, and a date formatter inside
 * each DateFormatter behind its mutex. When ICU fails, the functions that check for it answer with
 * a plain fallback or an empty result.
 */
#include "platform/text/locale.h"

#include <unicode/calendar.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unordered_map>

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {

// Malformed UTF-8 does not fail here: ICU puts U+FFFD in its place.
icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::Locale icuLocale(const std::string& identifier) {
  // The temporary string from currentLocale() lives until the Locale has been built, so its
  // characters may be passed on directly.
  return icu::Locale(identifier.empty() ? currentLocale().c_str() : identifier.c_str());
}

std::string orCurrentZone(const std::string& name) { return name.empty() ? currentTimeZone() : name; }

// An unknown name gives ICU's "Etc/Unknown", which behaves as GMT.
icu::TimeZone* newZone(const std::string& name) { return icu::TimeZone::createTimeZone(toUnicode(name)); }

// ICU counts time in milliseconds since 1970, while the functions here take and give seconds.
constexpr double kMillis = 1000.0;

icu::DateFormat::EStyle icuStyle(DateStyle style) {
  switch (style) {
    case DateStyle::None: return icu::DateFormat::kNone;
    case DateStyle::Short: return icu::DateFormat::kShort;
    case DateStyle::Medium: return icu::DateFormat::kMedium;
    case DateStyle::Long: return icu::DateFormat::kLong;
    case DateStyle::Full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

// The locale's pattern for the styles; "" when both are None.
icu::UnicodeString stylePattern(DateStyle dateStyle, DateStyle timeStyle, const icu::Locale& locale) {
  if (dateStyle == DateStyle::None && timeStyle == DateStyle::None) return {};
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
  // Only SimpleDateFormat can tell its pattern. If ICU gives nothing, or another kind of format,
  // the cast yields null and the pattern stays empty.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  icu::UnicodeString pattern;
  if (simple != nullptr) simple->toPattern(pattern);
  return pattern;
}

// The mutex and the store are function statics, made at first use, so the locale can be asked for
// even while other globals are being initialised.
std::mutex& localeMutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference to the shared string, so localeMutex() has to be held for as long as the
// reference is used.
std::string& localeStore() {
  static std::string id = kDefaultLocale;
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string currentLocale() {
  // The caller gets a copy, made before the lock is released.
  std::lock_guard<std::mutex> lock(localeMutex());
  return localeStore();
}

void setCurrentLocale(std::string identifier) {
  std::lock_guard<std::mutex> lock(localeMutex());
  // Nothing else needs resetting: the caches are keyed by the identifier itself and so follow the
  // change. A DateFormatter that already exists keeps the locale it took when it was made.
  localeStore() = identifier.empty() ? std::string(kDefaultLocale) : std::move(identifier);
}

std::string currentTimeZone() {
  // Asked first because these functions also work without a World, in which case the zone is UTC.
  if (World::exists()) {
    std::string zone = World::current().clock().timeZone();
    if (!zone.empty()) return zone;
  }
  return "UTC";
}

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// LocalizedNumberFormatter is immutable and safe to share between threads.
std::shared_ptr<const icu::number::LocalizedNumberFormatter> decimalFormatter(const std::string& locale) {
  static std::mutex m;
  static std::map<std::string, std::shared_ptr<const icu::number::LocalizedNumberFormatter>> cache;
  // Held while a formatter is built, so two threads asking for the same locale do not both build
  // it. Entries stay for the life of the process, one for each identifier used.
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second;
  // Whole numbers with the locale's grouping: 1234567 in en_US gives "1,234,567".
  auto made = std::make_shared<const icu::number::LocalizedNumberFormatter>(
      icu::number::NumberFormatter::with()
          .precision(icu::number::Precision::integer())
          .locale(icu::Locale(locale.c_str())));
  cache.emplace(locale, made);
  return made;
}

}  // namespace

std::string formatDecimal(std::int64_t value, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = decimalFormatter(locale.empty() ? currentLocale() : locale);
  // One status serves both calls: ICU does nothing once it holds a failure, so a single check
  // afterwards is enough.
  icu::UnicodeString text = formatter->formatInt(value, status).toString(status);
  // The plain digits without grouping, so a number is shown even when ICU fails.
  if (U_FAILURE(status)) return std::to_string(value);
  return toUtf8(text);
}

std::string formatDecimal(std::uint64_t value, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = decimalFormatter(locale.empty() ? currentLocale() : locale);
  // formatInt() takes a signed 64-bit value, so numbers above 9223372036854775807 would not fit;
  // handed over as decimal digits, the whole unsigned range does.
  std::string digits = std::to_string(value);
  icu::UnicodeString text = formatter->formatDecimal(icu::StringPiece(digits), status).toString(status);
  if (U_FAILURE(status)) return digits;
  return toUtf8(text);
}

// ---------------------------------------------------------------------------------------
// DateFormatter

struct DateFormatter::Impl {
  std::string locale;
  std::string timeZone;
  DateStyle dateStyle = DateStyle::None;
  DateStyle timeStyle = DateStyle::None;
  icu::UnicodeString pattern;
  // True once a style was set last, false once a pattern was. While true, the next build
  // overwrites `pattern` with the locale's own.
  bool patternFromStyles = false;
  // The ICU formatter is made when it is first needed after a change, not at each setter: a
  // formatter set up in four steps would otherwise be built four times.
  bool stale = true;
  std::unique_ptr<icu::SimpleDateFormat> format;  // null when the pattern cannot be built
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {
  // Both are read once, here. Later changes of the current locale or zone reach this formatter
  // only through its setters.
  impl_->locale = currentLocale();
  impl_->timeZone = currentTimeZone();
}

DateFormatter::~DateFormatter() = default;

// Call with mutex_ held. It is const because reading needs it too, yet it changes what impl_
// points to.
void DateFormatter::buildIfStale() const {
  Impl& d = *impl_;
  if (!d.stale) return;
  // Cleared before the build, so a pattern ICU rejects is not tried again at each call, only after
  // the next setter that marks it stale.
  d.stale = false;
  icu::Locale locale(d.locale.c_str());
  // Derived here rather than in the setters because it depends on the locale and both styles,
  // which may be set in any order.
  if (d.patternFromStyles) d.pattern = stylePattern(d.dateStyle, d.timeStyle, locale);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(d.pattern, locale, status);
  if (U_FAILURE(status)) {
    // With no format left, formatting gives "" and parsing gives nullopt.
    d.format.reset();
    return;
  }
  // The format takes ownership of the zone.
  format->adoptTimeZone(newZone(d.timeZone));
  // Strict, as the platform's formatter: no roll-over of impossible dates (February 30).
  format->setLenient(false);
  d.format = std::move(format);
}

void DateFormatter::setLocale(const std::string& identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty identifier is resolved now, to the locale current at this moment. A pattern set with
  // setDateFormat() survives the change; only the names and digits written with it follow the new
  // locale.
  impl_->locale = identifier.empty() ? currentLocale() : identifier;
  impl_->stale = true;
}

void DateFormatter::setDateStyle(DateStyle style) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->dateStyle = style;
  // Drops a pattern set earlier. The other style keeps its last value, None unless it was set, so
  // a date style alone gives a date without a time.
  impl_->patternFromStyles = true;
  impl_->stale = true;
}

void DateFormatter::setTimeStyle(DateStyle style) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->timeStyle = style;
  impl_->patternFromStyles = true;
  impl_->stale = true;
}

void DateFormatter::setDateFormat(const std::string& pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->pattern = toUnicode(pattern);
  // From now on the styles are remembered but not used, until one of them is set again.
  impl_->patternFromStyles = false;
  impl_->stale = true;
}

void DateFormatter::setTimeZone(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->timeZone = name.empty() ? currentTimeZone() : name;
  // The pattern does not depend on the zone, so a built formatter just gets the new zone without a
  // rebuild. A stale one picks it up from impl_ when it is next built.
  if (impl_->format && !impl_->stale) impl_->format->adoptTimeZone(newZone(impl_->timeZone));
}

std::string DateFormatter::locale() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->locale;
}
DateStyle DateFormatter::dateStyle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->dateStyle;
}
DateStyle DateFormatter::timeStyle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->timeStyle;
}
std::string DateFormatter::dateFormat() const {
  std::lock_guard<std::mutex> lock(mutex_);
  buildIfStale();  // a pattern from styles is the locale's, read when the formatter is made
  return toUtf8(impl_->pattern);
}
std::string DateFormatter::timeZone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->timeZone;
}

std::string DateFormatter::stringFromDate(double unixSeconds) const {
  // NaN and infinities are no moment in time.
  if (!std::isfinite(unixSeconds)) return {};
  // Needed even though the method is const: ICU formats and parses with a calendar inside the
  // formatter, which each call changes.
  std::lock_guard<std::mutex> lock(mutex_);
  buildIfStale();
  // An empty pattern, as from two None styles, gives no text.
  if (!impl_->format || impl_->pattern.isEmpty()) return {};
  icu::UnicodeString out;
  impl_->format->format(unixSeconds * kMillis, out);
  return toUtf8(out);
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  icu::UnicodeString input = toUnicode(text);
  std::lock_guard<std::mutex> lock(mutex_);
  buildIfStale();
  if (!impl_->format || impl_->pattern.isEmpty()) return std::nullopt;
  icu::ParsePosition position(0);
  // With "yyyy-MM-dd", the text "2024-05-01x" stops at index 10 of 11 and is refused below.
  UDate date = impl_->format->parse(input, position);
  // The whole text must be read; a partial match is not a date.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return date / kMillis;
}

// ---------------------------------------------------------------------------------------
// One-shot date helpers

std::string formatDate(double unixSeconds, const std::string& pattern, const std::string& locale,
                       const std::string& timeZone) {
  // Starts with the current locale and zone, so empty arguments are simply skipped. The setters
  // only record their values, and the ICU formatter is built once, by the final call.
  DateFormatter formatter;
  if (!locale.empty()) formatter.setLocale(locale);
  if (!timeZone.empty()) formatter.setTimeZone(timeZone);
  formatter.setDateFormat(pattern);
  return formatter.stringFromDate(unixSeconds);
}

std::optional<double> parseDate(std::string_view text, const std::string& pattern, const std::string& locale,
                                const std::string& timeZone) {
  DateFormatter formatter;
  if (!locale.empty()) formatter.setLocale(locale);
  if (!timeZone.empty()) formatter.setTimeZone(timeZone);
  formatter.setDateFormat(pattern);
  return formatter.dateFromString(text);
}

std::string localizedStringFromDate(double unixSeconds, DateStyle dateStyle, DateStyle timeStyle,
                                    const std::string& locale, const std::string& timeZone) {
  DateFormatter formatter;
  if (!locale.empty()) formatter.setLocale(locale);
  if (!timeZone.empty()) formatter.setTimeZone(timeZone);
  // With None for both styles the pattern is empty, and so is the result.
  formatter.setDateStyle(dateStyle);
  formatter.setTimeStyle(timeStyle);
  return formatter.stringFromDate(unixSeconds);
}

namespace {

std::unique_ptr<icu::Calendar> gregorian(const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone. The fixed locale keeps the results independent of
  // the current one.
  auto calendar = std::make_unique<icu::GregorianCalendar>(newZone(orCurrentZone(timeZone)),
                                                           icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

UCalendarDateFields icuField(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Year: return UCAL_YEAR;
    case CalendarUnit::Month: return UCAL_MONTH;
    case CalendarUnit::Day: return UCAL_DATE;
    case CalendarUnit::Hour: return UCAL_HOUR_OF_DAY;
    case CalendarUnit::Minute: return UCAL_MINUTE;
    case CalendarUnit::Second: return UCAL_SECOND;
  }
  return UCAL_DATE;
}

}  // namespace

DateComponents dateComponents(double unixSeconds, const std::string& timeZone) {
  DateComponents out;
  if (!std::isfinite(unixSeconds)) return out;
  auto calendar = gregorian(timeZone);
  if (!calendar) return out;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(unixSeconds * kMillis, status);
  // The extended year runs on through the eras: 1 BC is 0 and 2 BC is -1. UCAL_YEAR would give the
  // year within its era, positive for both.
  out.year = calendar->get(UCAL_EXTENDED_YEAR, status);
  // ICU counts months from 0, so January becomes 1 here.
  out.month = calendar->get(UCAL_MONTH, status) + 1;
  out.day = calendar->get(UCAL_DATE, status);
  out.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  out.minute = calendar->get(UCAL_MINUTE, status);
  out.second = calendar->get(UCAL_SECOND, status);
  // ICU's numbering: Sunday is 1 and Saturday 7.
  out.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  // ICU carries the first failure through the calls above, so one check covers them all; a failure
  // gives default components rather than half-filled ones.
  if (U_FAILURE(status)) return DateComponents{};
  return out;
}

int calendarYear(double unixSeconds, const std::string& timeZone) {
  if (!std::isfinite(unixSeconds)) return 0;
  // Zones are at most 14 hours from UTC, so a day's margin leaves every zone in the UTC year.
  // From 1600 (the calendar is Julian before October 1582) to 9999 "yyyy" is the plain year
  // number.
  if (std::fabs(unixSeconds) < 2.5e11) {
    // Rounded down, so that half a second before 1970 becomes -1 and not 0.
    const auto moment = static_cast<std::time_t>(std::floor(unixSeconds));
    std::tm utc{};
    if (::gmtime_r(&moment, &utc) != nullptr) {
      const int year = utc.tm_year + 1900;
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      // tm_yday starts at 0, so the last day is 364, or 365 in a leap year. 31 December 2024 at
      // 20:00 UTC is day 365 and goes the slow way, since in Tokyo it is already 2025.
      const bool nearNewYear = utc.tm_yday < 1 || utc.tm_yday >= (leap ? 366 : 365) - 1;
      if (!nearNewYear && year >= 1600 && year <= 9999) return year;
    }
  }
  // The exact answer in the zone itself. If formatting fails the text is empty, and atoi() makes
  // it 0.
  return std::atoi(formatDate(unixSeconds, "yyyy", kPosixLocale, timeZone).c_str());
}

std::int64_t calendarDifference(double from, double to, CalendarUnit unit, const std::string& timeZone) {
  if (!std::isfinite(from) || !std::isfinite(to)) return 0;
  auto calendar = gregorian(timeZone);
  if (!calendar) return 0;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(from * kMillis, status);
  // Counts whole units from `from` to `to`, negative when `to` is earlier. From 10 January 12:00
  // to 12 January 11:00 is 1 day, as the second is not complete. The zone matters because days,
  // months and years are stepped on the local calendar.
  int32_t difference = calendar->fieldDifference(to * kMillis, icuField(unit), status);
  if (U_FAILURE(status)) return 0;
  return difference;
}

// ---------------------------------------------------------------------------------------
// Case mapping

std::string uppercase(std::string_view text, const std::string& locale) {
  // Converted as a whole, because the length can change: "ß" becomes "SS". The locale decides some
  // letters, so in Turkish "i" becomes the dotted "İ".
  icu::UnicodeString s = toUnicode(text);
  s.toUpper(icuLocale(locale));
  return toUtf8(s);
}

std::string lowercase(std::string_view text, const std::string& locale) {
  icu::UnicodeString s = toUnicode(text);
  s.toLower(icuLocale(locale));
  return toUtf8(s);
}

namespace {

// The locale capitalising uses, kept per thread with the identifier it was made from: making
// one parses and canonicalises the identifier, which costs far more than the words of a meta
// line. `asciiPlain` tells whether ASCII letters follow the root case rules in it; the Turkish
// and Azeri dotted i, the Dutch "IJ" and the Lithuanian i do not.
struct CaseLocale {
  std::string identifier;
  icu::Locale locale;
  bool asciiPlain = false;
  bool made = false;
};

const CaseLocale& caseLocale(const std::string& identifier) {
  // One entry for each thread, so no lock is needed. The reference returned is good until the same
  // thread asks for another identifier.
  thread_local CaseLocale cached;
  // Resolved before the comparison, so a change of the current locale is noticed at the next call.
  const std::string wanted = identifier.empty() ? currentLocale() : identifier;
  if (!cached.made || wanted != cached.identifier) {
    cached.locale = icu::Locale(wanted.c_str());
    const std::string_view language = cached.locale.getLanguage();
    cached.asciiPlain = language != "tr" && language != "az" && language != "nl" && language != "lt";
    cached.identifier = wanted;
    cached.made = true;
  }
  return cached;
}

// ICU's white space among the ASCII characters (tab to carriage return, space).
constexpr bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The ASCII characters ICU's title casing starts a word at: letters, digits and symbols;
// punctuation before them is kept as it is.
constexpr bool isAsciiTitleStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '+' ||
         c == '<' || c == '=' || c == '>' || c == '^' || c == '`' || c == '|' || c == '~';
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed, since bytes from 0x80 up would compare as negative
    // there.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ICU's answer for ASCII text in a locale with the root rules, without converting to UTF-16.
std::string capitalizedAscii(std::string_view text) {
  // ASCII case changes keep the length, so the copy is edited in place. "(hELLO wORLD" becomes
  // "(Hello World": the bracket is passed over, "h" is raised, the rest up to the blank is
  // lowered, and then the next word begins.
  std::string out(text);
  const std::size_t n = out.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && isAsciiBlank(out[i])) ++i;
    while (i < n && !isAsciiBlank(out[i]) && !isAsciiTitleStart(out[i])) ++i;
    // A word of punctuation alone has nothing to raise, so the search goes on after it.
    if (i == n || isAsciiBlank(out[i])) continue;
    // A digit or symbol may start the word and stays as it is, so "3D" becomes "3d".
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    // Only a blank ends the word, so the letter after an apostrophe stays small: "DON'T" gives
    // "Don't".
    for (++i; i < n && !isAsciiBlank(out[i]); ++i) {
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

std::string capitalized(std::string_view text, const std::string& locale) {
  if (text.empty()) return {};
  const CaseLocale& loc = caseLocale(locale);
  // Both conditions are needed: in Turkish even a plain "i" is raised to a letter outside ASCII.
  if (loc.asciiPlain && isAscii(text)) return capitalizedAscii(text);
  icu::UnicodeString s = toUnicode(text);
  icu::UnicodeString out;
  int32_t i = 0;
  const int32_t n = s.length();
  while (i < n) {
    // The text is cut into runs that are either all white space or all not. The blank runs are
    // copied unchanged, so the spacing survives exactly.
    int32_t start = i;
    bool blank = u_isUWhiteSpace(s.char32At(i));
    while (i < n && static_cast<bool>(u_isUWhiteSpace(s.char32At(i))) == blank) i = s.moveIndex32(i, 1);
    icu::UnicodeString part(s, start, i - start);
    // Each run is treated as a single word with no break iterator, so a hyphen or apostrophe
    // inside it starts no new capital, just as in the ASCII path.
    if (!blank) part.toTitle(nullptr, loc.locale, U_TITLECASE_WHOLE_STRING);
    out += part;
  }
  return toUtf8(out);
}

// ---------------------------------------------------------------------------------------
// Comparison

namespace {

// Collators are kept per thread: an instance is not shared between threads.
icu::Collator* collator(const std::string& locale, CompareOptions options) {
  thread_local std::unordered_map<std::string, std::unique_ptr<icu::Collator>> cache;
  // One collator for each locale and pair of options, since the strength is set on the collator
  // itself: "en_US|cD" ignores case but not accents.
  std::string key = locale + (options.caseInsensitive ? "|c" : "|C") + (options.diacriticInsensitive ? "d" : "D");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
  // A failure is not kept, so the next call tries again.
  if (U_FAILURE(status) || !made) return nullptr;
  if (options.diacriticInsensitive) {
    // Primary strength compares base letters only, making "e" equal to "é".
    made->setStrength(icu::Collator::PRIMARY);
    // Case still counts unless asked otherwise: the case level restores it.
    if (!options.caseInsensitive) made->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
  } else if (options.caseInsensitive) {
    // Secondary strength tells accents apart but not case: "a" equals "A" but not "á".
    made->setStrength(icu::Collator::SECONDARY);
  } else {
    // Tertiary strength tells both accents and case apart.
    made->setStrength(icu::Collator::TERTIARY);
  }
  // The cache keeps ownership. The pointer is for this thread only and must not be handed to
  // another.
  icu::Collator* raw = made.get();
  cache.emplace(std::move(key), std::move(made));
  return raw;
}

}  // namespace

int localizedCompare(std::string_view a, std::string_view b, CompareOptions options, const std::string& locale) {
  icu::Collator* c = collator(locale.empty() ? currentLocale() : locale, options);
  // Without a collator the order is that of the bytes, and the options are not applied.
  if (c == nullptr) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  // Compares the UTF-8 directly, without making UTF-16 copies of the two texts.
  UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const std::string& locale) {
  return localizedCompare(a, b, CompareOptions{true, false}, locale);
}

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part, const std::string& locale) {
  // Checked first, because an empty part is meant to match nothing.
  if (part.empty()) return false;
  // Lower case by the locale's rules first (the Turkish dotted and dotless i), then full case
  // folding ("ß" and "ss" alike), on both sides.
  const icu::Locale where = icuLocale(locale);
  icu::UnicodeString haystack = toUnicode(text);
  icu::UnicodeString needle = toUnicode(part);
  // Both calls change the string in place and return it, which is why they can be chained.
  haystack.toLower(where).foldCase(U_FOLD_CASE_DEFAULT);
  needle.toLower(where).foldCase(U_FOLD_CASE_DEFAULT);
  // A plain search of the converted text: accents count, and a precomposed "é" matches only the
  // same precomposed form.
  return haystack.indexOf(needle) >= 0;
}

// ---------------------------------------------------------------------------------------
// Transliteration

std::optional<std::string> transliterate(std::string_view text, const std::string& transformId) {
  // One set for each thread, so an instance is not used by two threads at once and no lock is
  // needed.
  thread_local std::unordered_map<std::string, std::unique_ptr<icu::Transliterator>> cache;
  icu::Transliterator* t = nullptr;
  auto it = cache.find(transformId);
  if (it != cache.end()) {
    t = it->second.get();
  } else {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(toUnicode(transformId), UTRANS_FORWARD, status));
    // An identifier ICU does not know gives nullopt, and nothing is kept for it.
    if (U_FAILURE(status) || !made) return std::nullopt;
    t = made.get();
    cache.emplace(transformId, std::move(made));
  }
  icu::UnicodeString s = toUnicode(text);
  t->transliterate(s);
  return toUtf8(s);
}

// ---------------------------------------------------------------------------------------
// Characters

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

bool isLineBreak(char32_t c) {
  // Line feed, vertical tab, form feed and carriage return, then next line and the Unicode line
  // and paragraph separators.
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The tab is named apart because Unicode classes it as a control character. The no-break space is
// a space separator and counts; line breaks do not.
bool isBlank(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

namespace {

// Calls f(codePoint) for each character; a malformed byte gives -1.
template <class F>
bool allCodePoints(std::string_view text, F&& f) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    // Moves i past the whole character, or past the malformed bytes, so the loop always goes
    // forward.
    U8_NEXT(s, i, n, c);
    // Stops at the first refusal. An empty text gives true without f being called.
    if (!f(c)) return false;
  }
  return true;
}

bool inSet(UChar32 c, CharacterSet set) {
  // Malformed bytes belong to no set, so trimming stops at them and leaves them in the text.
  if (c < 0) return false;
  auto ch = static_cast<char32_t>(c);
  switch (set) {
    case CharacterSet::LineBreaks: return isLineBreak(ch);
    case CharacterSet::Blanks: return isBlank(ch);
    case CharacterSet::BlanksAndLineBreaks: return isLineBreak(ch) || isBlank(ch);
  }
  return false;
}

}  // namespace

bool startsWithDecimalDigit(std::string_view text) {
  if (text.empty()) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c;
  // Reads the whole first character, not just its first byte, so digits of other scripts count
  // too.
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  return c >= 0 && isDecimalDigit(static_cast<char32_t>(c));
}

bool isAllDecimalDigits(std::string_view text) {
  // Needed because allCodePoints() would answer true for an empty text.
  if (text.empty()) return false;
  // Digits of every script pass, such as the Arabic-Indic ones, but "½" and "²" do not: they are
  // numbers of another category.
  return allCodePoints(text, [](UChar32 c) { return c >= 0 && isDecimalDigit(static_cast<char32_t>(c)); });
}

std::string trimCharacters(std::string_view text, CharacterSet set) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < n) {
    // Read ahead on a copy; begin moves only once the character is known to be in the set.
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    if (!inSet(c, set)) break;
    begin = next;
  }
  int32_t end = n;
  // Walks back from the end but never past begin, so a text made up wholly of the set ends up
  // empty. For two spaces, "ab", a space and a line feed, with blanks and line breaks trimmed,
  // begin is 2 and end goes from 6 to 4, leaving "ab".
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(s, begin, prev, c);
    // With blanks alone, a final line feed ends the walk at once and also keeps the spaces before
    // it.
    if (!inSet(c, set)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

}  // namespace melvo::platform
