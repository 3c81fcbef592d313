/*
 * Checks locale-dependent text work against fixed answers: numbers, dates, calendar arithmetic,
 * case mapping, comparison, transliteration, digit tests and trimming. Most tests are tables whose
 * rows name the locale and the zone, so the machine's own settings do not matter. Moments are
 * seconds since 1970 in UTC, held as doubles. Where a second route to the answer exists the two
 * are compared: calendar years with the date formatter, and capitalised text with ICU's title
 * casing. The current locale is shared state, so tests that change it reset it before they end.
 */
#include "platform/text/locale.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "support/test_world.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace melvo::platform {
namespace {

// 2021-03-05T14:04:05.123Z, a Friday.
constexpr double kFriday = 1614953045.123;
// 2019-05-17T00:00:00Z.
constexpr double kMay17 = 1558051200.0;
constexpr const char* kNarrowNbsp = "\u202F";  // ICU's blank before the day period

// ---------------------------------------------------------------------------------------
// Numbers

TEST(LocaleNumbers, DecimalStyleGroupsEveryThreeDigits) {
  // The rows sit on both sides of a new separator, 999 and 1000, and at the lowest 32-bit and
  // 64-bit values. The lowest 64-bit value has no positive counterpart in its own type, so it
  // cannot simply be negated and given a minus sign.
  struct Case {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {9999, "9,999"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {std::numeric_limits<std::int32_t>::min(), "-2,147,483,648"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDecimal(c.value, "en_US"), c.text) << c.value;
  // Needs unsigned handling: taken as a signed 64-bit number, this value would be -1.
  EXPECT_EQ(formatDecimal(std::numeric_limits<std::uint64_t>::max(), "en_US"), "18,446,744,073,709,551,615");
}

TEST(LocaleNumbers, GroupingFollowsTheLocale) {
  EXPECT_EQ(formatDecimal(std::int64_t{1234567}, "de_DE"), "1.234.567");
}

// ---------------------------------------------------------------------------------------
// Dates by pattern

TEST(LocaleDates, PatternsFormatInTheGivenZone) {
  // The moment is 14:04:05.123 in UTC. Kolkata adds 5:30 and shows 19:34; New York, still on
  // winter time that day, takes off 5 hours and shows 09:04. `hh` is the 12-hour clock, so 14
  // becomes 02.
  struct Case {
    const char* pattern;
    const char* zone;
    const char* text;
  } cases[] = {
      {"yyyy", "UTC", "2021"},
      {"MMM", "UTC", "Mar"},
      {"yyyyMMdd", "UTC", "20210305"},
      {"hh:mm:ss:SSS", "UTC", "02:04:05:123"},
      {"HH:mm", "Asia/Kolkata", "19:34"},
      {"yyyy-MM-dd HH:mm", "America/New_York", "2021-03-05 09:04"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDate(kFriday, c.pattern, kPosixLocale, c.zone), c.text) << c.pattern << " " << c.zone;
  }
}

// One moment, two days: 20:00 on the 4th in UTC is 01:30 on the 5th in Kolkata.
TEST(LocaleDates, ZoneDecidesTheCalendarDay) {
  const double lateEvening = 1614888000.0;  // 2021-03-04T20:00:00Z
  EXPECT_EQ(formatDate(lateEvening, "yyyyMMdd", kPosixLocale, "UTC"), "20210304");
  EXPECT_EQ(formatDate(lateEvening, "yyyyMMdd", kPosixLocale, "Asia/Kolkata"), "20210305");
}

// "YYYY" is the week-based year: around New Year it names the wrong calendar year, which is
// why dates are always written with "yyyy".
TEST(LocaleDates, WeekYearDiffersFromCalendarYearAtNewYear) {
  const double dec30 = 1577664000.0;  // 2019-12-30T00:00:00Z, in week 1 of 2020
  EXPECT_EQ(formatDate(dec30, "yyyy-MM-dd", "en_US", "UTC"), "2019-12-30");
  // Only the year field changes. Month and day still read 12-30, so the text names a day a whole
  // year too late.
  EXPECT_EQ(formatDate(dec30, "YYYY-MM-dd", "en_US", "UTC"), "2020-12-30");
}

TEST(LocaleDates, ParsingIsStrict) {
  EXPECT_EQ(parseDate("2019-05-17", "yyyy-MM-dd", "en_US", "UTC"), kMay17);
  // Midnight comes 5.5 hours earlier in Kolkata than in UTC, so the moment is smaller by 19800
  // seconds.
  EXPECT_EQ(parseDate("2019-05-17", "yyyy-MM-dd", "en_US", "Asia/Kolkata"), kMay17 - 5.5 * 3600);
  // Each text fails for its own reason: nothing to read, no date, a day or month that does not
  // exist, something left over, the wrong separator, a missing field. A lenient reader would turn
  // February 30 into March 2.
  const char* unreadable[] = {"", "tomorrow", "2019-02-30", "2019-13-01", "2019-05-17x", "2019/05/17", "2019-05"};
  for (const char* text : unreadable) {
    EXPECT_EQ(parseDate(text, "yyyy-MM-dd", "en_US", "UTC"), std::nullopt) << text;
  }
}

// Month names are read in the locale passed in: "May" in English and "Mai" in German give the same
// moment.
TEST(LocaleDates, NamesParseInTheirLocale) {
  EXPECT_EQ(parseDate("17 May 2019", "dd MMM yyyy", "en_US", "UTC"), kMay17);
  EXPECT_EQ(parseDate("17 Mai 2019", "dd MMM yyyy", "de_DE", "UTC"), kMay17);
}

// Such a time has no calendar fields, so the result is empty text rather than a made-up date.
TEST(LocaleDates, NonFiniteTimesGiveEmptyText) {
  EXPECT_EQ(formatDate(std::numeric_limits<double>::quiet_NaN(), "yyyy", "en_US", "UTC"), "");
  EXPECT_EQ(formatDate(std::numeric_limits<double>::infinity(), "yyyy", "en_US", "UTC"), "");
}

// ---------------------------------------------------------------------------------------
// Dates by style

TEST(LocaleDates, StylesUseTheLocalesForms) {
  // `text` is a std::string because some rows are joined from pieces at run time. With both styles
  // set to None there is nothing to write, and the result is empty.
  struct Case {
    DateStyle date;
    DateStyle time;
    const char* locale;
    std::string text;
  } cases[] = {
      {DateStyle::Medium, DateStyle::None, "en_US", "Mar 5, 2021"},
      {DateStyle::Long, DateStyle::None, "en_US", "March 5, 2021"},
      {DateStyle::Short, DateStyle::None, "en_US", "3/5/21"},
      {DateStyle::None, DateStyle::Short, "en_US", std::string("2:04") + kNarrowNbsp + "PM"},
      {DateStyle::Medium, DateStyle::Short, "en_US", std::string("Mar 5, 2021, 2:04") + kNarrowNbsp + "PM"},
      {DateStyle::Medium, DateStyle::None, "de_DE", "05.03.2021"},
      {DateStyle::None, DateStyle::None, "en_US", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localizedStringFromDate(kFriday, c.date, c.time, c.locale, "UTC"), c.text) << c.locale;
  }
}

// Whichever was set last governs, the pattern or the styles. This test sets the pattern last, the
// next one a style.
TEST(LocaleDateFormatter, PatternSetAfterStylesGoverns) {
  DateFormatter f;
  f.setLocale("en_US");
  f.setTimeZone("UTC");
  f.setDateStyle(DateStyle::Medium);
  f.setTimeStyle(DateStyle::None);
  EXPECT_EQ(f.stringFromDate(kMay17), "May 17, 2019");
  f.setDateFormat("yyyy-MM-dd");
  EXPECT_EQ(f.dateFormat(), "yyyy-MM-dd");
  EXPECT_EQ(f.stringFromDate(kMay17), "2019-05-17");
  EXPECT_EQ(f.dateFromString("2019-05-17"), kMay17);
  // The pattern governs reading too, so text in the earlier style is no longer accepted.
  EXPECT_EQ(f.dateFromString("May 17, 2019"), std::nullopt);
}

TEST(LocaleDateFormatter, StylesSetAfterPatternReplaceIt) {
  DateFormatter f;
  f.setLocale("en_US");
  f.setTimeZone("UTC");
  f.setDateFormat("yyyy");
  f.setDateStyle(DateStyle::Medium);
  EXPECT_EQ(f.stringFromDate(kMay17), "May 17, 2019");
  EXPECT_EQ(f.dateStyle(), DateStyle::Medium);
  // Setting the date style alone is enough to drop the pattern. The time style was never set and
  // stays None, so no time appears in the text.
  EXPECT_EQ(f.timeStyle(), DateStyle::None);
}

TEST(LocaleDateFormatter, LocaleChangeKeepsAnExplicitPattern) {
  DateFormatter f;
  f.setTimeZone("UTC");
  f.setDateFormat("MMM");
  f.setLocale("en_US");
  EXPECT_EQ(f.stringFromDate(kMay17), "May");
  // An explicit pattern outlives the change of locale and only the names in it are translated. A
  // pattern that came from styles is replaced instead, as `LaterChangesGovernTheNextUse` checks.
  f.setLocale("fr_FR");
  EXPECT_EQ(f.stringFromDate(kFriday), "mars");
}

// With neither a pattern nor a style set, writing gives empty text and reading gives no date, even
// for text that looks like a year.
TEST(LocaleDateFormatter, EmptyPatternWritesAndReadsNothing) {
  DateFormatter f;
  EXPECT_EQ(f.dateFormat(), "");
  EXPECT_EQ(f.stringFromDate(kMay17), "");
  EXPECT_EQ(f.dateFromString("2019"), std::nullopt);
}

// An unknown zone name is not reported as an error: the text is simply the UTC time of the moment.
TEST(LocaleDateFormatter, UnknownZoneBehavesAsGmt) {
  DateFormatter f;
  f.setDateFormat("HH:mm");
  f.setTimeZone("Nowhere/Atlantis");
  EXPECT_EQ(f.stringFromDate(kFriday), "14:04");
}

// All settings are made before the threads start, so what is tested is several threads writing and
// reading dates through one formatter at once.
TEST(LocaleDateFormatter, SharedBetweenThreads) {
  DateFormatter f;
  f.setLocale(kPosixLocale);
  f.setTimeZone("UTC");
  f.setDateFormat("yyyyMMdd");
  std::vector<std::thread> threads;
  // One counter per thread, so the counts need no lock. Failures are counted here and checked
  // after the join.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Ten different days in turn, so text mixed up between threads would read back as another
        // day. Each is a midnight in UTC, which `yyyyMMdd` can carry without loss, so the exact
        // comparison below holds.
        const double day = kMay17 + 86400.0 * (i % 10);
        const std::string text = f.stringFromDate(day);
        if (f.dateFromString(text) != day) ++mismatches[t];
      }
    });
  }
  // The counters may be read only once every thread has finished.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(LocaleDateFormatter, LaterChangesGovernTheNextUse) {
  DateFormatter f;
  f.setLocale("en_US");
  f.setTimeZone("UTC");
  f.setDateStyle(DateStyle::Medium);
  // With styles set, `dateFormat` returns the pattern they stand for in the locale, not an empty
  // one.
  EXPECT_EQ(f.dateFormat(), "MMM d, y");
  EXPECT_EQ(f.stringFromDate(kFriday), "Mar 5, 2021");
  // A pattern from styles is the new locale's.
  f.setLocale("fr_FR");
  EXPECT_EQ(f.dateFormat(), "d MMM y");
  EXPECT_EQ(f.stringFromDate(kFriday), "5 mars 2021");
  // A zone set on a formatter already used moves what it writes and reads.
  f.setDateFormat("yyyy-MM-dd HH:mm");
  EXPECT_EQ(f.stringFromDate(kFriday), "2021-03-05 14:04");
  f.setTimeZone("Asia/Kolkata");
  EXPECT_EQ(f.stringFromDate(kFriday), "2021-03-05 19:34");
  // The pattern stops at minutes, so reading gives 14:04:00 UTC. The moment written was
  // 14:04:05.123, which is 5.123 seconds later.
  EXPECT_EQ(f.dateFromString("2021-03-05 19:34"), kFriday - 5.123);
}

// ---------------------------------------------------------------------------------------
// Calendar

TEST(LocaleCalendar, ComponentsInAZone) {
  DateComponents utc = dateComponents(kFriday, "UTC");
  EXPECT_EQ(utc.year, 2021);
  EXPECT_EQ(utc.month, 3);
  EXPECT_EQ(utc.day, 5);
  EXPECT_EQ(utc.hour, 14);
  EXPECT_EQ(utc.minute, 4);
  EXPECT_EQ(utc.second, 5);
  // Weekdays count from Sunday as 1, which makes Friday 6.
  EXPECT_EQ(utc.weekday, 6);  // Friday
  DateComponents kolkata = dateComponents(1614888000.0, "Asia/Kolkata");  // 2021-03-04T20:00Z
  EXPECT_EQ(kolkata.day, 5);
  // 20:00 UTC plus 5:30 is 01:30 on the next day, so day, hour and minute all differ from UTC.
  EXPECT_EQ(kolkata.hour, 1);
  EXPECT_EQ(kolkata.minute, 30);
}

TEST(LocaleCalendar, YearIsTheFormattersInEveryZone) {
  // 2020 is a leap year: its last day is the 366th.
  constexpr double kNewYear2021 = 1609459200.0;  // 2021-01-01T00:00:00Z
  constexpr double kDay = 86400;
  // `utcYear` holds for UTC only; in the other zones the formatter supplies the expected year.
  struct Case {
    const char* what;
    double moment;
    int utcYear;
  };
  // Most rows crowd round one New Year, within a day or two of it, because a zone can move a
  // moment into the next or the previous year only there. The far rows cover leap years, negative
  // times, the older calendar and a year of five digits.
  const Case cases[] = {
      {"mid-year", kFriday, 2021},
      {"the last second of a leap year", kNewYear2021 - 1, 2020},
      {"the first second of a year", kNewYear2021, 2021},
      {"half an hour before the new year", kNewYear2021 - 1800, 2020},
      {"half an hour after", kNewYear2021 + 1800, 2021},
      {"the start of the last day", kNewYear2021 - kDay, 2020},
      {"just before the last day", kNewYear2021 - kDay - 1, 2020},
      {"the end of the first day", kNewYear2021 + kDay - 1, 2021},
      {"the start of the second day", kNewYear2021 + kDay, 2021},
      {"two days before", kNewYear2021 - 2 * kDay, 2020},
      {"February 29", 1709164800.0, 2024},
      {"1970", 0, 1970},
      {"before 1970", -1.0e9, 1938},
      {"the Julian calendar", -15000000000.0, 1494},
      {"1600", -11676096000.0 + 200 * kDay, 1600},
      {"after 9999", 253402300800.0 + 200 * kDay, 10000},
  };
  for (const Case& c : cases) {
    // The zones include UTC+14 and UTC-12 (names under Etc have their sign reversed) and two that
    // are not whole hours from UTC.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Etc/GMT+12", "Asia/Kolkata", "America/St_Johns"}) {
      const int formatted = std::atoi(formatDate(c.moment, "yyyy", kPosixLocale, zone).c_str());
      EXPECT_EQ(calendarYear(c.moment, zone), formatted) << c.what << " in " << zone;
    }
    // A fixed answer besides the comparison above, since the two routes could agree on a wrong
    // year.
    EXPECT_EQ(calendarYear(c.moment, "UTC"), c.utcYear) << c.what;
  }
  // 23:30 UTC plus 14 hours is 13:30 on January 1, already 2021. In the next check, 00:30 UTC less
  // 12 hours is 12:30 on December 31, still 2020.
  EXPECT_EQ(calendarYear(kNewYear2021 - 1800, "Pacific/Kiritimati"), 2021);
  EXPECT_EQ(calendarYear(kNewYear2021 + 1800, "Etc/GMT+12"), 2020);
  // A time that is not finite has no year, and 0 stands for that.
  EXPECT_EQ(calendarYear(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(calendarYear(std::numeric_limits<double>::infinity()), 0);
}

TEST(LocaleCalendar, YearFollowsTheWorldClocksZone) {
  WorldSetup options;
  options.mode = platform::WorldMode::Deterministic;
  options.startWallTime = 1609459200.0 - 1800;  // 2020-12-31T23:30:00Z
  options.timeZone = "Asia/Tokyo";
  test::TestWorld tw(options);
  // No zone is passed, so it must come from the world: 23:30 UTC is 08:30 the next morning in
  // Tokyo, in the new year.
  EXPECT_EQ(calendarYear(tw.world().clock().now()), 2021);
}

TEST(LocaleCalendar, DifferencesCutTowardZero) {
  // 36 hours are a day and a half, which gives 1 forwards and -1 backwards; rounding down would
  // give -2. One second short of a unit counts as 0, and 400 days hold one whole year.
  struct Case {
    double seconds;  // `to` minus `from`
    CalendarUnit unit;
    std::int64_t expected;
  } cases[] = {
      {36 * 3600.0, CalendarUnit::Day, 1},
      {36 * 3600.0, CalendarUnit::Hour, 36},
      {-36 * 3600.0, CalendarUnit::Day, -1},
      {-36 * 3600.0, CalendarUnit::Hour, -36},
      {86399.0, CalendarUnit::Day, 0},
      {3599.0, CalendarUnit::Hour, 0},
      {400 * 86400.0, CalendarUnit::Year, 1},
      {0.0, CalendarUnit::Day, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendarDifference(kFriday, kFriday + c.seconds, c.unit, "UTC"), c.expected) << c.seconds;
  }
  EXPECT_EQ(calendarDifference(std::numeric_limits<double>::quiet_NaN(), kFriday, CalendarUnit::Day, "UTC"), 0);
}

TEST(LocaleCalendar, DaysAreCalendarDaysAcrossDaylightSaving) {
  // New York moved its clocks forward on 2021-03-14: noon to noon is one day of 23 hours.
  const double noon13 = 1615654800.0;  // 2021-03-13T12:00-05:00
  const double noon14 = 1615737600.0;  // 2021-03-14T12:00-04:00
  // The two moments are 82800 seconds apart, or 23 hours. Dividing by 86400 would give 0 days, so
  // days have to be counted on the zone's calendar.
  EXPECT_EQ(calendarDifference(noon13, noon14, CalendarUnit::Day, "America/New_York"), 1);
  EXPECT_EQ(calendarDifference(noon13, noon14, CalendarUnit::Hour, "America/New_York"), 23);
  // In UTC the same moments are 17:00 and 16:00 the next day, an hour short of a full day.
  EXPECT_EQ(calendarDifference(noon13, noon14, CalendarUnit::Day, "UTC"), 0);
}

// ---------------------------------------------------------------------------------------
// Case mapping

TEST(LocaleCase, UpperLowerAndCapitalised) {
  // The result can have more letters than the input, as ß becomes SS.
  EXPECT_EQ(uppercase("straße", "en_US"), "STRASSE");
  EXPECT_EQ(uppercase("i", "tr_TR"), "İ");
  EXPECT_EQ(lowercase("ÀBC Déf", "en_US"), "àbc déf");
  // Only blanks separate words, so the letters after a hyphen stay small. The blanks themselves
  // come through unchanged in kind and number.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"hELLO wORLD", "Hello World"},
      {"hindi", "Hindi"},
      {"  two  blanks\tand\nbreaks ", "  Two  Blanks\tAnd\nBreaks "},
      {"über ÉCOLE", "Über École"},
      {"", ""},
      {"rock-n-roll", "Rock-n-roll"},
  };
  for (const Case& c : cases) EXPECT_EQ(capitalized(c.in, "en_US"), c.out) << c.in;
}

// ICU's title casing of every word, as capitalised text is defined: the answer the quicker
// routes must give.
std::string icuCapitalized(std::string_view text, const char* locale) {
  const icu::Locale loc(locale);
  // The length is passed explicitly, so a zero byte inside the text does not end it.
  const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString out;
  int32_t i = 0;
  // Cuts the text into runs that are all blank or all non-blank. The first character of a run
  // matches its own kind, so every pass moves forward and the loop ends.
  while (i < s.length()) {
    const int32_t start = i;
    const bool blank = u_isUWhiteSpace(s.char32At(i));
    while (i < s.length() && static_cast<bool>(u_isUWhiteSpace(s.char32At(i))) == blank) i = s.moveIndex32(i, 1);
    icu::UnicodeString part(s, start, i - start);
    // The whole-string option treats the run as one word: "rock-n-roll" gives "Rock-n-roll", not a
    // capital after each hyphen. Blank runs are copied as they are.
    if (!blank) part.toTitle(nullptr, loc, U_TITLECASE_WHOLE_STRING);
    out += part;
  }
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

TEST(LocaleCase, CapitalisedGivesIcuTitleCasingInEveryLocale) {
  // The texts mix ASCII with letters that have special case rules, leading punctuation and digits,
  // unusual blanks and a malformed byte. The one with a zero byte gives its length, 8, because a
  // plain literal would stop at the zero.
  const std::string texts[] = {
      "",
      "hindi",
      "bOLLYwood MUSIC",
      "über ÉCOLE straße",
      "istanbul IJSSEL ijs",
      "don't STOP 'til",
      "'quoted' \"DOUBLE\"",
      "90s HITS 2nd",
      "rock-n-roll mc's",
      "$money +plus ~tilde |bar ^up `tick <a> =b",
      "...dots (paren) [sq] {br} _under #tag @at",
      "tab\tSEP\nline\rcr\vvt\ffeed  two",
      std::string("nul\0BYTE", 8),
      "\x1f\x1cunit SEP",
      "émile ZOLA",
      "ǆemal",
      "ﬁnal ﬂow",
      "\xC2\xA0nbsp\xC2\xA0WORD",
      "mixed ünïcode AND ascii",
      "bad \xFF byte",
  };
  // Several of these languages have case rules of their own, such as the Turkish i and the Dutch
  // ij, so one general mapping cannot satisfy them all.
  for (const char* locale : {"en_US", "tr_TR", "az", "nl_NL", "lt_LT", "de_DE", "el_GR", "hi_IN"}) {
    for (const std::string& text : texts) {
      EXPECT_EQ(capitalized(text, locale), icuCapitalized(text, locale)) << locale << " [" << text << "]";
    }
  }
}

TEST(LocaleCase, CapitalisedAsciiAgreesWithIcuForEveryCharacterPair) {
  // Which characters start a word, which are blanks and which keep their case, for every pair
  // of ASCII characters and a letter after them.
  for (int a = 0; a < 128; ++a) {
    for (int b = 0; b < 128; ++b) {
      // Built from single characters so that a zero value stays part of the text. The capital X
      // tells whether a word has already begun: it stays large at the start of one and turns small
      // inside.
      const std::string text{static_cast<char>(a), static_cast<char>(b), 'X', 'y'};
      // Stops at the first pair that disagrees, since one wrong rule could otherwise report
      // thousands of the 16384 pairs.
      ASSERT_EQ(capitalized(text, "en_US"), icuCapitalized(text, "en_US")) << a << " " << b;
    }
  }
}

TEST(LocaleCase, CapitalisedFollowsTheCurrentLocale) {
  setCurrentLocale("tr_TR");
  // No locale is passed, so each call has to use the one just set, even after earlier calls under
  // another.
  EXPECT_EQ(capitalized("istanbul"), "İstanbul");
  setCurrentLocale("nl_NL");
  // Dutch treats ij as one letter at the start of a word, so both parts become capitals; English
  // raises only the first.
  EXPECT_EQ(capitalized("ijssel"), "IJssel");
  setCurrentLocale("en_US");
  EXPECT_EQ(capitalized("istanbul ijssel"), "Istanbul Ijssel");
  setCurrentLocale("");
}

// ---------------------------------------------------------------------------------------
// Comparison

TEST(LocaleCompare, OptionsChooseWhatCounts) {
  // The rows show what the two flags do: the first ignores case, the second ignores diacritics.
  // "Über" against "uber" is 0 with both and 1 with the first alone, because the dots then still
  // count. Ü sorts with u, before z, although its bytes are higher.
  struct Case {
    const char* a;
    const char* b;
    CompareOptions options;
    int expected;
  } cases[] = {
      {"Über", "uber", {true, true}, 0},
      {"Über", "uber", {true, false}, 1},
      {"ABC", "abc", {true, false}, 0},
      {"ABC", "abc", {false, true}, 1},
      {"é", "e", {false, true}, 0},
      {"a", "B", {}, -1},  // localised order, not byte order
      {"abba", "Über", {true, true}, -1},
      {"Über", "zeta", {true, true}, -1},
      {"same", "same", {}, 0},
  };
  for (const Case& c : cases) {
    // The results are exactly -1, 0 or 1, not just any number of the right sign.
    EXPECT_EQ(localizedCompare(c.a, c.b, c.options, "en_US"), c.expected) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(localizedCaseInsensitiveCompare("Zoo", "apple", "en_US"), 1);
  EXPECT_EQ(localizedCaseInsensitiveCompare("hello", "HELLO", "en_US"), 0);
}

TEST(LocaleComparison, CaseInsensitiveContains) {
  // Case is matched by the locale's rules and by whole mappings, so ß matches SS. An empty part
  // counts as not contained, unlike `std::string::find`, which finds it at position 0.
  struct Case {
    const char* text;
    const char* part;
    const char* locale;
    bool contains;
  };
  const Case cases[] = {
      {"Small Lights Tavi Ormond", "tavi", "en_US", true},
      {"Small Lights", "LIGHTS", "en_US", true},
      {"Straße", "STRASSE", "de_DE", true},
      {"İSTANBUL", "istanbul", "tr_TR", true},   // Turkish: İ and i are one letter's cases
      {"ISTANBUL", "istanbul", "tr_TR", false},  // and I goes with ı
      {"ISTANBUL", "istanbul", "en_US", true},
      {"Café", "cafe", "en_US", false},  // diacritics still count
      {"Small Lights", "", "en_US", false},
      {"", "a", "en_US", false},
      {"Small", "Smaller", "en_US", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localizedCaseInsensitiveContains(c.text, c.part, c.locale), c.contains) << c.text << " / " << c.part;
  }
}

// ---------------------------------------------------------------------------------------
// Transliteration

TEST(LocaleTransliteration, ToAscii) {
  EXPECT_EQ(transliterate("Ünïcödé", "Latin-ASCII"), "Unicode");
  // Unlike the accented Latin letters above, Cyrillic has to change script before the result can
  // be ASCII.
  EXPECT_EQ(transliterate("Привет Melvo", kToAsciiTransform), "Privet Melvo");
  EXPECT_EQ(transliterate("plain", kToAsciiTransform), "plain");
  // An unknown transform gives no value, so a caller can tell it from text that needed no change.
  EXPECT_EQ(transliterate("x", "No-Such-Transform"), std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Characters

TEST(LocaleCharacters, DigitTests) {
  EXPECT_TRUE(isDecimalDigit(U'7'));
  EXPECT_TRUE(isDecimalDigit(U'\u0663'));  // ARABIC-INDIC DIGIT THREE
  EXPECT_FALSE(isDecimalDigit(U'a'));
  EXPECT_FALSE(isDecimalDigit(U'\u00BD'));  // one half: a number, not a digit
  EXPECT_TRUE(startsWithDecimalDigit("2 Step"));
  EXPECT_FALSE(startsWithDecimalDigit("abba"));
  EXPECT_FALSE(startsWithDecimalDigit(""));
  // The digit follows a malformed byte, so it is not first. The literal is in two pieces because
  // "\xFF1" would be read as one longer hex escape.
  EXPECT_FALSE(startsWithDecimalDigit("\xFF" "1"));
  EXPECT_TRUE(isAllDecimalDigits("0123"));
  // These digits take two bytes each in UTF-8, so the test must go by characters, not bytes.
  EXPECT_TRUE(isAllDecimalDigits("\u0661\u0662"));
  EXPECT_FALSE(isAllDecimalDigits("12a"));
  // Empty text has no digit, and it does not count as all digits.
  EXPECT_FALSE(isAllDecimalDigits(""));
}

TEST(LocaleCharacters, TrimmingBySet) {
  // Trimming works from both ends and stops at the first character outside the set, so blanks
  // between a and b stay. A tab counts as a blank but a line break does not, which is why the
  // third row keeps its leading "\n".
  struct Case {
    const char* in;
    CharacterSet set;
    const char* out;
  } cases[] = {
      {" \n a b \t", CharacterSet::LineBreaks, " \n a b \t"},  // a blank shields the break
      {"\n\r a b \t\n", CharacterSet::LineBreaks, " a b \t"},
      {" \n a b \t", CharacterSet::Blanks, "\n a b"},
      {" \n a b \t", CharacterSet::BlanksAndLineBreaks, "a b"},
      {"\u00A0\u3000x\u2028", CharacterSet::Blanks, "x\u2028"},  // no-break and ideographic spaces
      {"\u2028x\u2029\u0085", CharacterSet::LineBreaks, "x"},
      {"   ", CharacterSet::Blanks, ""},
      {"", CharacterSet::BlanksAndLineBreaks, ""},
      {" \xFF ", CharacterSet::Blanks, "\xFF"},  // a malformed byte is kept
  };
  for (const Case& c : cases) EXPECT_EQ(trimCharacters(c.in, c.set), c.out) << c.in;
}

// ---------------------------------------------------------------------------------------
// Current locale

TEST(LocaleCurrent, DefaultsAndChanges) {
  EXPECT_EQ(currentLocale(), "en_US");
  setCurrentLocale("de_DE");
  EXPECT_EQ(formatDecimal(std::int64_t{1000}, currentLocale()), "1.000");
  DateFormatter f;
  // A formatter that was given no locale reports the current one.
  EXPECT_EQ(f.locale(), "de_DE");
  setCurrentLocale("");
  EXPECT_EQ(currentLocale(), "en_US");
}

TEST(LocaleCurrent, TimeZoneFollowsTheWorldClock) {
  EXPECT_EQ(currentTimeZone(), "UTC");  // no World
  {
    // The world lives only in this block, so the last check runs after it has gone and the zone is
    // UTC again.
    WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.timeZone = "Asia/Kolkata";
    test::TestWorld tw(options);
    EXPECT_EQ(currentTimeZone(), "Asia/Kolkata");
    DateFormatter f;
    f.setDateFormat("HH:mm");
    // Neither the formatter nor the call to `dateComponents` below is given a zone, so both must
    // take the world's: 14:04 UTC becomes 19:34.
    EXPECT_EQ(f.timeZone(), "Asia/Kolkata");
    EXPECT_EQ(f.stringFromDate(kFriday), "19:34");
    EXPECT_EQ(dateComponents(1614888000.0).day, 5);  // 2021-03-04T20:00Z is the 5th there
  }
  EXPECT_EQ(currentTimeZone(), "UTC");
}

}  // namespace
}  // namespace melvo::platform
