/*
 * Checks the shared store of date formatters and the date helpers: release dates rewritten for
 * display, whole days and hours elapsed, and day labels. The store is tested for identity, by
 * comparing pointers, as well as for what its formatters write. The helpers depend on the world's
 * clock, time zone and locale, so tests set these up first and then move the virtual clock instead
 * of waiting. Tests that need a particular zone or start time build their own world, which must
 * exist before the helper is called.
 */
#include "foundation/date_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/date_formatter.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using namespace std::chrono_literals;
using platform::DateStyle;

// Looks like a plain space in test output but is a different character, so an expected time typed
// with a normal space would not match.
constexpr const char* kNarrowNbsp = "\u202F";  // ICU's blank before the day period

// ---------------------------------------------------------------------------------------
// The formatter store

class FormatterStoreTest : public test::WorldTest {
 protected:
  // Fetched again on each use, because the store belongs to the current world.
  MelvoDateFormatter& store() { return MelvoDateFormatter::sharedFormatter(); }
};

// The instant used here is midnight UTC on 2019-05-17, so the expected day needs a zone that is
// not west of UTC; there it would still be May 16.
TEST_F(FormatterStoreTest, SameFormatAndLocaleShareOneFormatter) {
  auto a = store().dateFormatterWithFormat("yyyy-MM-dd");
  auto b = store().dateFormatterWithFormat("yyyy-MM-dd", "en_US");
  auto c = store().dateFormatterWithFormat("yyyy-MM-dd", DateStyle::Long, DateStyle::Short);
  EXPECT_EQ(a, b);  // the current locale is en_US
  EXPECT_EQ(a, c);  // styles are not part of the key
  EXPECT_EQ(store().count(), 1u);
  // The shared formatter writes by the format alone, whatever styles the later caller gave.
  EXPECT_EQ(c->stringFromDate(1558051200.0), "2019-05-17");

  // The locale is part of the key, so the same format under another locale adds a second entry.
  auto german = store().dateFormatterWithFormat("yyyy-MM-dd", "de_DE");
  EXPECT_NE(german, a);
  EXPECT_EQ(german->locale(), "de_DE");
  EXPECT_EQ(store().count(), 2u);
}

TEST_F(FormatterStoreTest, FirstRequestSetsStylesThenFormat) {
  // The styles can still be read back afterwards, yet the output is "May": the format decides the
  // pattern even when styles were given.
  auto f = store().dateFormatterWithFormat("MMM", "en_US", DateStyle::Medium, DateStyle::Short);
  EXPECT_EQ(f->dateStyle(), DateStyle::Medium);
  EXPECT_EQ(f->timeStyle(), DateStyle::Short);
  EXPECT_EQ(f->dateFormat(), "MMM");
  EXPECT_EQ(f->stringFromDate(1558051200.0), "May");
  // An empty format leaves the styles' pattern empty too: the format governs.
  auto empty = store().dateFormatterWithFormat("", "en_US", DateStyle::Medium, DateStyle::None);
  EXPECT_EQ(empty->stringFromDate(1558051200.0), "");
}

TEST_F(FormatterStoreTest, HoldsAtMostTenAndDropsTheLeastRecentlyUsed) {
  // Holding the pointers keeps dropped formatters alive. It also stops a new formatter from
  // reusing an old address, which would spoil the comparison with the dropped one below.
  std::vector<MelvoDateFormatter::FormatterPtr> first;
  // The quoted digit is literal text in the pattern, so each format is a separate key and its
  // output shows which one wrote it, as in "2019 3".
  for (int i = 0; i < 10; ++i) first.push_back(store().dateFormatterWithFormat("yyyy '" + std::to_string(i) + "'"));
  EXPECT_EQ(store().count(), 10u);
  // Use format 0 again, then add an eleventh: format 1 is the least recently used.
  EXPECT_EQ(store().dateFormatterWithFormat("yyyy '0'"), first[0]);
  store().dateFormatterWithFormat("yyyy 'eleventh'");
  EXPECT_EQ(store().count(), MelvoDateFormatter::kCountLimit);
  EXPECT_EQ(store().dateFormatterWithFormat("yyyy '0'"), first[0]);
  // These lookups count as uses too, leaving 'eleventh' as the oldest entry. Format 1 must be
  // asked for after them, since adding it pushes another entry out.
  for (int i = 2; i < 10; ++i) EXPECT_EQ(store().dateFormatterWithFormat("yyyy '" + std::to_string(i) + "'"), first[i]);
  // Format 1 was dropped: a new formatter comes back, and a holder of the old one can still use it.
  auto again = store().dateFormatterWithFormat("yyyy '1'");
  EXPECT_NE(again, first[1]);
  EXPECT_EQ(first[1]->stringFromDate(1558051200.0), "2019 1");
  EXPECT_EQ(store().count(), 10u);
}

// Two gates order the threads. The first releases them together so their requests for one new
// format collide; the second holds them until each has its pointer. Without the second, a fast
// thread's churn could drop the shared format before a slow thread asked for it, and the pointers
// would rightly differ.
TEST_F(FormatterStoreTest, ThreadsAskingTogetherGetOneFormatter) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<MelvoDateFormatter::FormatterPtr> got(kThreads);
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it while threads run. Each thread
    // writes its own slot, and the slots are read after the joins.
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      got[t] = store().dateFormatterWithFormat("yyyyMMdd");
      ++done;
      while (done < kThreads) std::this_thread::yield();
      // Then all of them churn the store past its limit at once.
      for (int i = 0; i < 30; ++i) {
        // Fifteen formats compete for ten places, and the offset by thread number makes the
        // threads ask for different ones at the same step.
        auto f = store().dateFormatterWithFormat("yyyy '" + std::to_string((i + t) % 15) + "'");
        if (f->stringFromDate(1558051200.0) != "2019 " + std::to_string((i + t) % 15)) ADD_FAILURE();
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  for (const auto& f : got) EXPECT_EQ(f, got[0]);
  EXPECT_EQ(store().count(), MelvoDateFormatter::kCountLimit);
}

TEST(FormatterStore, EachWorldStartsEmpty) {
  {
    // The inner scope ends this world before the next is made; the second count would otherwise
    // say nothing about a new world.
    test::TestWorld tw;
    MelvoDateFormatter::sharedFormatter().dateFormatterWithFormat("yyyy");
    EXPECT_EQ(MelvoDateFormatter::sharedFormatter().count(), 1u);
  }
  test::TestWorld tw;
  EXPECT_EQ(MelvoDateFormatter::sharedFormatter().count(), 0u);
}

// ---------------------------------------------------------------------------------------
// Release dates

class ReleaseDateTest : public test::WorldTest {};

TEST_F(ReleaseDateTest, ServerDatesReadBackInTheMediumStyle) {
  struct Case {
    const char* server;
    const char* shown;
  } cases[] = {
      {"2019-05-17", "May 17, 2019"},
      {"2021-01-01", "Jan 1, 2021"},
      // Week 1 of 2020 began on 2019-12-30: the calendar year must be read, not the week year.
      {"2019-12-30", "Dec 30, 2019"},
      {"2020-12-31", "Dec 31, 2020"},
      {"2016-02-29", "Feb 29, 2016"},
  };
  for (const Case& c : cases) {
    // The three forms, two classes and a plain C string, must agree on each date.
    EXPECT_EQ(Util::formatReleaseDate(Value(c.server)), c.shown) << c.server;
    EXPECT_EQ(Util_n::formatReleaseDate(Value(c.server)), c.shown) << c.server;
    EXPECT_EQ(Util::formatReleaseDate(c.server), c.shown) << c.server;
  }
}

// Input that is missing, empty or not a string gives empty text, while a non-empty string that
// does not fit the format gives no value. Callers can tell the two apart.
TEST_F(ReleaseDateTest, EmptyForNonTextNothingForUnreadableText) {
  const Value* nothing = nullptr;
  EXPECT_EQ(Util::formatReleaseDate(nothing), "");
  EXPECT_EQ(Util::formatReleaseDate(Value()), "");
  EXPECT_EQ(Util::formatReleaseDate(Value("")), "");
  EXPECT_EQ(Util::formatReleaseDate(Value(20190517)), "");
  // February 30 must not roll over into March, and a valid date followed by a time is refused, not
  // cut short.
  const char* unreadable[] = {"soon", "2019-02-30", "2019-13-01", "17-05-2019", "2019-05-17T10:00:00"};
  for (const char* text : unreadable) EXPECT_EQ(Util::formatReleaseDate(Value(text)), std::nullopt) << text;
}

TEST_F(ReleaseDateTest, OtherFormatsAndStyles) {
  EXPECT_EQ(Util::formatReleaseDate(Value("17/05/2019"), "dd/MM/yyyy", DateStyle::Long, DateStyle::None),
            "May 17, 2019");
  EXPECT_EQ(Util::formatReleaseDate(Value("2019-05-17 14:30"), "yyyy-MM-dd HH:mm", DateStyle::Medium,
                                    DateStyle::Short),
            std::string("May 17, 2019, 2:30") + kNarrowNbsp + "PM");
  // An empty input format gives empty text, not the no-value result of unreadable text, although
  // the date itself is well formed.
  EXPECT_EQ(Util::formatReleaseDate(Value("2019-05-17"), "", DateStyle::Medium, DateStyle::None), "");
}

TEST_F(ReleaseDateTest, FollowsTheCurrentLocale) {
  // The locale is changed after the world has started and then changed back, so each call must
  // follow the locale in force at that moment.
  platform::setCurrentLocale("de_DE");
  EXPECT_EQ(Util::formatReleaseDate(Value("2019-05-17")), "17.05.2019");
  platform::setCurrentLocale(platform::kDefaultLocale);
  EXPECT_EQ(Util::formatReleaseDate(Value("2019-05-17")), "May 17, 2019");
}

// Reading and writing must use the same zone. Read as midnight UTC but written in Los Angeles, the
// date would become May 16; read as midnight in Kolkata but written in UTC, it would also slip
// back a day.
TEST(ReleaseDate, TheDayStaysTheSameInAnyTimeZone) {
  for (const char* zone : {"Asia/Kolkata", "America/Los_Angeles", "Pacific/Kiritimati"}) {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.timeZone = zone;
    test::TestWorld tw(options);
    EXPECT_EQ(Util::formatReleaseDate(Value("2019-05-17")), "May 17, 2019") << zone;
  }
}

// ---------------------------------------------------------------------------------------
// Elapsed time against the virtual clock

class ElapsedTest : public test::WorldTest {
 protected:
  // Seconds, as a double. The clock moves when the test advances it, so sums built on this value
  // come out exact.
  double now() { return world().clock().now(); }
};

// Thirty-six hours are 1.5 days, which gives 1 in the past and -1 in the future; rounding down
// would give -2. One second short of an hour gives 0.
TEST_F(ElapsedTest, WholeDaysAndHoursCutTowardZero) {
  const double thirtySixHoursAgo = now() - 36 * 3600;
  EXPECT_EQ(Util::numberOfDaysSince(thirtySixHoursAgo), 1);
  EXPECT_EQ(Util::numberOfHoursSince(thirtySixHoursAgo), 36);
  const double inThirtySixHours = now() + 36 * 3600;
  EXPECT_EQ(Util::numberOfDaysSince(inThirtySixHours), -1);
  EXPECT_EQ(Util::numberOfHoursSince(inThirtySixHours), -36);
  EXPECT_EQ(Util::numberOfDaysSince(now()), 0);
  EXPECT_EQ(Util::numberOfHoursSince(now() - 3599), 0);
}

TEST_F(ElapsedTest, MovesWithTheClock) {
  // Taken once, before the clock moves, so the steps add up: 23 hours, then 24, then 30 days more
  // for 31 days or 744 hours.
  const double start = now();
  world().advance(23h);
  EXPECT_EQ(Util::numberOfDaysSince(start), 0);
  EXPECT_EQ(Util::numberOfHoursSince(start), 23);
  world().advance(1h);
  EXPECT_EQ(Util::numberOfDaysSince(start), 1);
  world().advance(24h * 30);
  EXPECT_EQ(Util::numberOfDaysSince(start), 31);
  EXPECT_EQ(Util::numberOfHoursSince(start), 31 * 24);
}

TEST(Elapsed, DaysAreCalendarDaysInTheLocalZone) {
  // New York moved its clocks forward on 2026-03-08: noon to noon is a day of 23 hours.
  platform::WorldSetup options;
  options.mode = platform::WorldMode::Deterministic;
  options.timeZone = "America/New_York";
  options.startWallTime = 1772902800.0;  // 2026-03-07T12:00-05:00
  test::TestWorld tw(options);
  const double noon = tw.world().clock().now();
  tw.world().advance(23h);
  // Dividing 23 hours by 24 would give 0 days, so the day count has to go through the local
  // calendar, while the hour count stays pure elapsed time.
  EXPECT_EQ(Util::numberOfDaysSince(noon), 1);
  EXPECT_EQ(Util::numberOfHoursSince(noon), 23);
}

// Converting NaN or infinity to an integer is undefined in C++, so such input has to be caught
// before the conversion.
TEST_F(ElapsedTest, NotFiniteIsZero) {
  EXPECT_EQ(Util::numberOfDaysSince(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(Util::numberOfHoursSince(std::numeric_limits<double>::infinity()), 0);
}

// ---------------------------------------------------------------------------------------
// Day labels

TEST(DayLabel, MonthDayAndYearInTheLocalZone) {
  // The same instant can carry different labels: 20:00 UTC on March 4 is 01:30 on March 5 in
  // Kolkata. In the last row, midnight UTC on New Year is still 16:00 on December 31 in Los
  // Angeles, so the year changes as well.
  struct Case {
    const char* zone;
    double time;
    const char* label;
  } cases[] = {
      {"UTC", 1614953045.0, "Mar 5, 2021"},
      {"UTC", 1614888000.0, "Mar 4, 2021"},           // 2021-03-04T20:00Z
      {"Asia/Kolkata", 1614888000.0, "Mar 5, 2021"},  // already the 5th there
      {"America/Los_Angeles", 1609459200.0, "Dec 31, 2020"},
  };
  for (const Case& c : cases) {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.timeZone = c.zone;
    test::TestWorld tw(options);
    EXPECT_EQ(Util::getDateString(c.time), c.label) << c.zone;
  }
}

TEST_F(ElapsedTest, DayLabelOfNowFollowsTheClock) {
  EXPECT_EQ(Util::getDateString(now()), "Jan 1, 2026");  // the test World starts on New Year
  // Forty-five days from January 1: thirty reach January 31 and fifteen more reach February 15.
  world().advance(24h * 45);
  EXPECT_EQ(Util::getDateString(now()), "Feb 15, 2026");
  // A time that is not a number has no day, so the label is empty text.
  EXPECT_EQ(Util::getDateString(std::numeric_limits<double>::quiet_NaN()), "");
}

}  // namespace
}  // namespace melvo
