/*
 * Chooses the name shown for a user record, tests whether a text looks like an email address or
 * phone number, and picks the home greeting. displayName falls from the first and last name to the
 * "name" field, then to the part of the username before "@", giving editorial accounts one fixed
 * name on the way; isPhoneNumber decides when that last part must be hidden. The greeting is drawn
 * at random for the hour and kept through styles_preferences, so later calls repeat it while it
 * stays stored.
 */
#include "foundation/user_names.h"

#include <cstdlib>

#include "foundation/content_port.h"
#include "foundation/styles_preferences_port.h"
#include "foundation/text_helpers.h"
#include "foundation/user_names_port.h"
#include "foundation/value_guards.h"
#include "platform/crypto/random.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

constexpr const char* kEditorFirstName = "Melvo";
constexpr const char* kEditorLastName = "Editor";
constexpr const char* kEditorName = "Melvo Editor";
constexpr const char* kEditorialAccount = "kelvra_user";
constexpr const char* kNameKey = "name";
constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
constexpr std::size_t kMinimumPhoneLength = 10;

// One UTF-8 sequence from `s` at `i` (advances i); malformed bytes read as U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start one.
  // Failure consumes a single byte, so decoding resumes at the next one and the caller's loop
  // still moves forward.
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload, and each following byte adds six bits. For E2 82 AC
  // the length is 3 and the mask 0x0F, so the value grows from 0x2 to 0x82 to 0x20AC.
  char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 0x2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

std::vector<std::pair<char32_t, std::string_view>> codePoints(std::string_view s) {
  std::vector<std::pair<char32_t, std::string_view>> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t cp = nextCodePoint(s, i);
    // The view points into the caller's text, which must outlive the returned list.
    out.emplace_back(cp, s.substr(start, i - start));
  }
  return out;
}

// Length as the platform counts it (UTF-16 code units).
std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  for (const auto& [cp, bytes] : codePoints(s)) n += cp > 0xFFFF ? 2 : 1;
  return n;
}

std::string displayName(const Value* user, bool withLastName, bool showEmail) {
  if (!Util::isNonEmptyDictionary(user)) return Util::kDefaultUserName;
  // This returns the username as the content port gives it, before any of the editorial or phone
  // number rules below apply.
  if (showEmail) return content_port::getUsernameFromMediaObject(user);

  const std::string first = content_port::getUserFirstnameFromMediaObject(user);
  const std::string last = content_port::getUserLastnameFromMediaObject(user);
  if (withLastName && (!first.empty() || !last.empty())) {
    if (first == kEditorFirstName && last == kEditorLastName) return Util::kEditorialUserName;
    // The account name in the first-name field is enough here, whatever the last name is.
    if (first == kEditorialAccount) return Util::kEditorialUserName;
    return first + (last.empty() ? "" : " ") + last;
  }
  if (!first.empty()) return first == kEditorialAccount ? Util::kEditorialUserName : first;

  const Value* name = Util::get(user, kNameKey);
  if (Util::isNonEmptyString(name)) {
    const auto& text = name->get_ref<const std::string&>();
    // A name of blanks alone falls through to the username. Trimming serves only this test; the
    // text returned keeps its edge blanks.
    if (!Util::trimWhitespace(text).empty()) {
      return (text == kEditorName || text == kEditorialAccount) ? Util::kEditorialUserName : text;
    }
  }

  const std::string username = content_port::getUsernameFromMediaObject(user);
  // Without an "@", find gives npos and substr keeps the whole username; "@x" leaves an empty part
  // and ends in the default name.
  const std::string local = username.substr(0, username.find('@'));
  if (local.empty()) return Util::kDefaultUserName;
  if (local == kEditorialAccount) return Util::kEditorialUserName;
  if (Util::isPhoneNumber(local)) {
    // Another person's phone number is never shown.
    return local == signed_in_user::getLoggedInUserName() ? local : Util::kDefaultUserName;
  }
  return local;
}

}  // namespace

namespace signed_in_user {
SignedInUserPort* current() { return platform::findPort<SignedInUserPort>("foundation"); }
std::string getLoggedInUserName() {
  auto* p = current();
  return p != nullptr ? p->getLoggedInUserName() : std::string();
}
}  // namespace signed_in_user

// The names are read through the content port (and the signed-in user's): a failure there is the
// fixed "Unknown User", and a warning.
std::string Util::getUsernameFrom(const Value* user, bool withLastName, bool showEmail) {
  return platform::guardedCall("foundation", "reading a user's display name", std::string(kUnknownUserName),
                               [&] { return displayName(user, withLastName, showEmail); });
}

bool Util::isValidEmail(std::string_view text) {
  // The unanchored pattern kEmailPattern, matched in one pass: an "@" with a local character
  // before it, then a run of domain characters holding a "." with two letters after it. A
  // regex engine would recurse per character and overflow the stack on a long text.
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLocal = [&](char c) {
    return isLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
  };
  const auto isDomain = [&](char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '-'; };
  const std::size_t n = text.size();
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    // The test for position 0 must come first, as it keeps the read of the preceding character
    // inside the text.
    if (at == 0 || !isLocal(text[at - 1])) continue;
    std::size_t end = at + 1;
    while (end < n && isDomain(text[end])) ++end;
    // The "." needs at least one domain character before it and two letters after it, all
    // inside the run (letters are domain characters).
    for (std::size_t dot = at + 2; dot + 2 < end; ++dot) {
      if (text[dot] == '.' && isLetter(text[dot + 1]) && isLetter(text[dot + 2])) return true;
    }
  }
  return false;
}

bool Util::isValidEmail(const Value* text) {
  return isNonEmptyString(text) && isValidEmail(text->get_ref<const std::string&>());
}

bool Util::isUserLoggedInViaEmail(const Value* user) {
  if (!isNonEmptyDictionary(user)) return false;
  const std::string username = content_port::getUsernameFromMediaObject(user);
  return !username.empty() && isValidEmail(username);
}

bool Util::isPhoneNumber(std::string_view text) {
  // The length is taken before separators are dropped, so "(12) 34-56" reaches the minimum of 10
  // with only six digits.
  if (text.empty() || utf16Length(text) < kMinimumPhoneLength) return false;
  std::string rest;
  for (char c : text) {
    if (c != ' ' && c != '(' && c != ')' && c != '-') rest.push_back(c);
  }
  if (rest.empty()) return false;
  // A leading plus settles the answer; what follows it is not examined.
  if (rest.front() == '+') return true;
  return platform::isAllDecimalDigits(rest);
}

bool Util::isPhoneNumber(const Value* text) {
  return isNonEmptyString(text) && isPhoneNumber(text->get_ref<const std::string&>());
}

std::vector<std::string> Util_n::greetingCandidatesFor(double t) {
  // This entry goes in for every hour, so the list is never empty and getTimeOfDayString always
  // has something to pick from.
  std::vector<std::string> out{"Hi There"};
  if (t >= 5.0 && t < 12.0) {
    out.insert(out.end(), {"Good Morning", "Rise and Shine"});
  } else if (t >= 12.0 && t < 18.0) {
    out.emplace_back("Good Afternoon");
  } else if (t >= 18.0 && t < 23.0) {
    out.emplace_back("Good Evening");
  } else {
    // The last band wraps around midnight: it takes everything from 23.0 up and everything below
    // 5.0.
    out.insert(out.end(), {"Good Night", "Sweet Dreams", "Sleep Well"});
  }
  return out;
}

std::string Util_n::getTimeOfDayString() {
  const std::string stored = styles_preferences::homeGreeting();
  // A stored greeting wins whatever the hour is now, so the text does not change between calls
  // while it remains stored.
  if (!stored.empty()) return stored;
  const double now = platform::World::current().clock().now();
  const platform::DateComponents time = platform::dateComponents(now);
  // Returning before the store leaves no greeting behind, so the next call tries the clock again.
  if (time.year == 0) return "";
  // Minutes become hundredths, not fractions of an hour: 17:59 gives 17.59. That is enough because
  // the bands begin on whole hours and the minutes never carry into the next one.
  const double t = time.hour + time.minute / 100.0;
  const auto candidates = greetingCandidatesFor(t);
  const std::string pick =
      candidates[platform::crypto::uniform(static_cast<std::uint32_t>(candidates.size()))];
  styles_preferences::setHomeGreeting(pick);
  return pick;
}

}  // namespace melvo
