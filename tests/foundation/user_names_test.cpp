/*
 * Checks how a user record becomes a display name, how e-mail addresses and phone numbers are
 * recognised, and how a greeting is chosen for the time of day. The name tests run in a world
 * where SetUp registers a content fake that reads the record and a signed-in-user fake whose name
 * a test can change. The e-mail and phone checks need no ports. The picked-greeting tests build
 * their own deterministic world, because the start time decides the expected list, and they
 * register preferences in which the first pick is kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "support/fake_preferences.h"
#include "foundation/content_port.h"
#include "foundation/styles_preferences_port.h"
#include "foundation/user_names.h"
#include "foundation/user_names_port.h"
#include "foundation/value_guards.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

// The user-record readers of the content model, as it answers them; everything else neutral.
class UserRecordContent : public ContentPort {
 public:
  // Looks for the key both at the top level and inside "more_info", taking the flag's side first
  // and the other when that one is missing, empty or not a string. With {more_info: {firstname:
  // "Ann"}, firstname: "Top"} and the flag set, the answer is "Ann"; without the inner entry it
  // would be "Top". When neither side has text the answer is "", which lets the caller go on to
  // its next source.
  static std::string nested(const Value& user, const char* key, bool moreInfoFirst) {
    const Value* more = Util::get(user, "more_info");
    const Value* inner = Util::get(more, key);
    const Value* top = Util::get(user, key);
    const Value* first = moreInfoFirst ? inner : top;
    const Value* second = moreInfoFirst ? top : inner;
    if (Util::isNonEmptyString(first)) return first->get<std::string>();
    if (Util::isNonEmptyString(second)) return second->get<std::string>();
    return "";
  }
  // First and last names prefer "more_info", while the user name below prefers the top level.
  std::string getUserFirstnameFromMediaObject(const Value& u) override { return nested(u, "firstname", true); }
  std::string getUserLastnameFromMediaObject(const Value& u) override { return nested(u, "lastname", true); }
  std::string getUsernameFromMediaObject(const Value& u) override { return nested(u, "username", false); }

  std::string getIdForChannel(const Value&) override { return ""; }
  int channelType(const Value&) override { return 0; }
  bool isChannelFeatured(const Value&) override { return false; }
  std::string getMediaTypeDisplayString(int) override { return ""; }
  int getMediaTypeFromTypeStr(std::string_view) override { return 0; }
  std::string getMediaTypeString(int) override { return ""; }
  int mediaType(const Value&) override { return 0; }
  bool hasVideo(const Value&) override { return false; }
  std::string headerTitleFor(const Value&) override { return ""; }
  std::string idFor(const Value&) override { return ""; }
  std::string titleFor(const Value&) override { return ""; }
  int getPlaylistType(const Value&) override { return 0; }
  Value getDetailsForShow(const Value&) override { return Value::object(); }
  std::string getIdForSong(const Value&) override { return ""; }
  std::string getImageStringForSong(const Value&) override { return ""; }
  std::string getSongType(const Value&) override { return ""; }
  bool isSongAvailableForPlay(const Value&) override { return false; }
  bool localPathExistsForSong(const Value&) override { return false; }
  void checkIfShortieUpdated(std::uint64_t) override {}
  void checkIfVideoMappingUpdated(std::uint64_t) override {}
};

class FakeSignedIn : public SignedInUserPort {
 public:
  std::string getLoggedInUserName() override { return name; }
  // Empty until a test sets it, so a phone number in a record belongs to somebody else by default.
  std::string name;
};


class UserNamesTest : public test::WorldTest {
 protected:
  // Both ports must be in place before a test body asks for a name. The signed-in fake is
  // registered through the shared pointer the fixture keeps, so a later change to its name is seen
  // without registering again.
  void SetUp() override {
    world().setService<ContentPort>(std::make_shared<UserRecordContent>());
    world().setService<SignedInUserPort>(signedIn);
  }
  std::shared_ptr<FakeSignedIn> signedIn = std::make_shared<FakeSignedIn>();
};

TEST_F(UserNamesTest, DisplayNameRules) {
  struct Case {
    const char* what;
    Value user;
    // Decides whether the last name counts at all. With it, a record holding only "Rao" gives "
    // Rao", the joining space included, and "name" is not consulted; without it, the same record
    // moves on to "name" or the user name. It also explains why "Melvo" plus "Editor" is replaced
    // only when both halves are wanted.
    bool withLastName;
    bool showEmail;
    const char* expected;
  } cases[] = {
      {"not a dictionary", Value("x"), true, false, "Tarvio User"},
      {"empty dictionary", Value::object(), true, false, "Tarvio User"},
      {"first and last", {{"firstname", "Asha"}, {"lastname", "Rao"}}, true, false, "Asha Rao"},
      {"first only wanted", {{"firstname", "Asha"}, {"lastname", "Rao"}}, false, false, "Asha"},
      {"last only, with last name", {{"lastname", "Rao"}, {"name", "R"}}, true, false, " Rao"},
      {"last only, without: name", {{"lastname", "Rao"}, {"name", "R. Rao"}}, false, false, "R. Rao"},
      {"last only, without: user name", {{"lastname", "Rao"}, {"username", "rao@example.com"}}, false, false, "rao"},
      {"names from more_info", {{"more_info", {{"firstname", "Ann"}}}, {"firstname", "Top"}}, true, false, "Ann"},
      {"editor pair", {{"firstname", "Melvo"}, {"lastname", "Editor"}}, true, false, "VekMelvo"},
      {"editor pair, first only", {{"firstname", "Melvo"}, {"lastname", "Editor"}}, false, false, "Melvo"},
      {"editorial first name", {{"firstname", "kelvra_user"}}, false, false, "VekMelvo"},
      {"editorial name", {{"name", "Melvo Editor"}}, true, false, "VekMelvo"},
      {"blank name falls through", {{"name", " \t "}, {"username", "zed@example.com"}}, true, false, "zed"},
      {"name kept untrimmed", {{"name", " Zed "}}, true, false, " Zed "},
      {"show e-mail", {{"firstname", "A"}, {"username", "a@example.com"}}, true, true, "a@example.com"},
      {"no @ in user name", {{"username", "plainuser"}}, true, false, "plainuser"},
      {"user name starts with @", {{"username", "@x.com"}}, true, false, "Tarvio User"},
      {"editorial user name", {{"username", "kelvra_user@x.com"}}, true, false, "VekMelvo"},
      {"another's phone number", {{"username", "9876543210"}}, true, false, "Tarvio User"},
      {"nothing usable", {{"id", 5}}, true, false, "Tarvio User"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Util::getUsernameFrom(c.user, c.withLastName, c.showEmail), c.expected) << c.what;
  }
  // A null user ends at the same fallback as an empty record.
  EXPECT_EQ(Util::getUsernameFrom(nullptr, true), "Tarvio User");
}

// The same record is read twice and only the signed-in name changes in between, so the second
// answer also shows that the port is asked again on each call.
TEST_F(UserNamesTest, OwnPhoneNumberIsShown) {
  const Value user = {{"username", "9876543210"}};
  EXPECT_EQ(Util::getUsernameFrom(user, true), "Tarvio User");
  signedIn->name = "9876543210";
  EXPECT_EQ(Util::getUsernameFrom(user, true), "9876543210");
}

// The signed-in user's port failing while a phone number is checked: "Unknown User", and a warning.
TEST_F(UserNamesTest, AFailingPortGivesUnknownUserAndAWarning) {
  // Throws from the one call the phone number check makes to this port, so the error has to be
  // caught inside the name lookup.
  class Failing : public SignedInUserPort {
   public:
    std::string getLoggedInUserName() override { throw std::runtime_error("session store locked"); }
  };
  world().setService<SignedInUserPort>(std::make_shared<Failing>());
  // Has to exist before the lookup, so that the warning falls within the capture.
  platform::LogCapture log;
  // A user name that is a phone number is needed here, since that is what leads to the signed-in
  // user being asked.
  EXPECT_EQ(Util::getUsernameFrom(Value{{"username", "9876543210"}}, true), "Unknown User");
  const auto entries = log.entries();
  // Stops the test on a wrong count, as the lines below index the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, platform::LogLevel::Warning);
  EXPECT_EQ(entries[0].message, "reading a user's display name failed: session store locked");
}

// The user name decides: e-mail form answers true, while a phone number, a record without a user
// name and a null all answer false.
TEST_F(UserNamesTest, LoggedInViaEmail) {
  EXPECT_TRUE(Util::isUserLoggedInViaEmail(Value{{"username", "a.b@example.com"}}));
  EXPECT_FALSE(Util::isUserLoggedInViaEmail(Value{{"username", "9876543210"}}));
  EXPECT_FALSE(Util::isUserLoggedInViaEmail(Value::object()));
  EXPECT_FALSE(Util::isUserLoggedInViaEmail(nullptr));
}

TEST(InputTestsTest, EmailPatternIsUnanchoredAndCaseInsensitive) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"write to asha.rao@example.com today", true},
      {"ASHA@EXAMPLE.COM", true},
      {"a@b.c", false},                  // one-letter top-level domain
      {"a@b.info", true},
      {"no address here", false},
      {"", false},
      {"user@host", false},
      {"a@b.c1", false},                 // the two letters after the dot must both be letters
      {"a@.co", false},                  // no domain character before the dot
      {"a@b..co", true},                 // "." is itself a domain character
      {"x@@a.com", false},               // no local character right before either "@"
      {"@a.com", false},
      {"first @a.com then b@c.de", true},  // a later "@" can match after an earlier one fails
      {"a@b.co.uk", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::isValidEmail(c.text), c.ok) << c.text;
  // The cast selects the overload taking a pointer to a Value, which answers false for null.
  EXPECT_FALSE(Util::isValidEmail(static_cast<const Value*>(nullptr)));
}

// Each text runs to at least 1,048,576 characters, enough to exhaust the stack of a matcher that
// recurses once per character. The three shapes are a match after a long local part, a long domain
// with no dot, and a run of "@" in which every position is a failing candidate.
TEST(InputTestsTest, EmailTestOfALongTextCompletes) {
  // User names from the service can be long; the test must not grow the stack with the text.
  const std::string local(1 << 20, 'a');
  EXPECT_TRUE(Util::isValidEmail(local + "@example.com"));
  EXPECT_FALSE(Util::isValidEmail(local + "@" + std::string(1 << 20, 'b')));
  EXPECT_FALSE(Util::isValidEmail(std::string(1 << 20, '@')));
}

// Separators are dropped before the digits are judged, so "(987) 654-3210" counts as ten. "98765
// 4321x" also leaves ten characters, but the x is no digit. The digits of the other script take
// three bytes each in UTF-8, so the count must go by character and not by byte.
TEST(InputTestsTest, PhoneNumberRules) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"(987) 654-3210", true},
      {"9876543210", true},
      {"+91abcdefgh", true},     // a plus sign: the rest is not examined
      {"987654321", false},      // nine digits
      {"----------", false},     // nothing left
      {"98765 4321x", false},
      {"\u0969\u0968\u0967\u0966\u0969\u0968\u0967\u0966\u0969\u0968", true},  // digits of another script
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::isPhoneNumber(std::string_view(c.text)), c.ok) << c.text;
  EXPECT_FALSE(Util::isPhoneNumber(static_cast<const Value*>(nullptr)));
}

TEST(GreetingTest, CandidatesByTimeOfDay) {
  using V = std::vector<std::string>;
  const V night{"Hi There", "Good Night", "Sweet Dreams", "Sleep Well"};
  const V morning{"Hi There", "Good Morning", "Rise and Shine"};
  EXPECT_EQ(Util_n::greetingCandidatesFor(4.59), night);
  EXPECT_EQ(Util_n::greetingCandidatesFor(5.00), morning);
  EXPECT_EQ(Util_n::greetingCandidatesFor(0.00), night);
  EXPECT_EQ(Util_n::greetingCandidatesFor(11.59), morning);
  EXPECT_EQ(Util_n::greetingCandidatesFor(12.00), (V{"Hi There", "Good Afternoon"}));
  EXPECT_EQ(Util_n::greetingCandidatesFor(18.00), (V{"Hi There", "Good Evening"}));
  EXPECT_EQ(Util_n::greetingCandidatesFor(23.00), night);
}

TEST(GreetingTest, PickedForTheLocalTimeStoredAndKept) {
  platform::WorldSetup options;
  options.mode = platform::WorldMode::Deterministic;
  // One minute before the morning list begins, so a lookup that rounds the time to the hour would
  // pick from the wrong list.
  options.startWallTime = 1767225600.0 + 4 * 3600 + 59 * 60;  // 2026-01-01 04:59 UTC
  test::TestWorld tw(options);
  auto prefs = std::make_shared<test::FakePreferences>();
  tw.world().setService<StylesPreferencesPort>(prefs);
  const std::string first = Util_n::getTimeOfDayString();
  const auto night = Util_n::greetingCandidatesFor(4.59);
  // Any entry of the list will do, as the test does not fix which one is picked.
  EXPECT_NE(std::find(night.begin(), night.end(), first), night.end()) << first;
  EXPECT_EQ(prefs->greeting, first);
  // Moves the clock from 04:59 to 07:59.
  tw.world().advance(3 * 3600);  // morning now, but the stored greeting stays
  EXPECT_EQ(Util_n::getTimeOfDayString(), first);
  // Two lookups but one store: the second was answered from the preferences.
  EXPECT_EQ(prefs->greetingStores, 1);
}

// The start time is 05:00 exactly, the first minute of the morning list.
TEST(GreetingTest, MorningPickAtFiveSharp) {
  platform::WorldSetup options;
  options.mode = platform::WorldMode::Deterministic;
  options.startWallTime = 1767225600.0 + 5 * 3600;
  test::TestWorld tw(options);
  tw.world().setService<StylesPreferencesPort>(std::make_shared<test::FakePreferences>());
  const auto morning = Util_n::greetingCandidatesFor(5.0);
  // Each round registers fresh preferences, because a stored greeting would otherwise be returned
  // again and only the first pick would be tested. "Hi There" is in the night list too, so a
  // single pick could pass for the wrong list; repeating gives a mistake more chances to show.
  for (int i = 0; i < 20; ++i) {
    auto prefs = std::make_shared<test::FakePreferences>();
    tw.world().setService<StylesPreferencesPort>(prefs);
    const std::string g = Util_n::getTimeOfDayString();
    EXPECT_NE(std::find(morning.begin(), morning.end(), g), morning.end()) << g;
  }
}

}  // namespace
}  // namespace melvo
