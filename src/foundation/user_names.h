#pragma once
// How a user is named on screen, the greeting at the top of the home page, and the input
// tests for e-mail addresses and phone numbers.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace Util {
// Fixed display names.
inline constexpr const char* kDefaultUserName = "Tarvio User";
inline constexpr const char* kEditorialUserName = "VekMelvo";
inline constexpr const char* kUnknownUserName = "Unknown User";

// The display name of a user record (a dictionary as the service sends it).
std::string getUsernameFrom(const Value* user, bool withLastName, bool showEmail = false);
inline std::string getUsernameFrom(const Value& user, bool withLastName, bool showEmail = false) {
  return getUsernameFrom(&user, withLastName, showEmail);
}
// The record is non-empty and its user name is an e-mail address.
bool isUserLoggedInViaEmail(const Value* user);
inline bool isUserLoggedInViaEmail(const Value& user) { return isUserLoggedInViaEmail(&user); }
// An e-mail address occurs anywhere in the text (the test is not anchored).
bool isValidEmail(std::string_view text);
bool isValidEmail(const Value* text);
// The phone-number test: ten characters or more; after removing blanks, brackets and hyphens,
// a leading "+" or only decimal digits (of any script).
bool isPhoneNumber(std::string_view text);
bool isPhoneNumber(const Value* text);
}  // namespace Util

namespace Util_n {
// The home greeting: the stored one, else one picked at random for the time of day and
// stored. "" when it cannot be worked out.
std::string getTimeOfDayString();
// The candidates for a local time read as hours.minutes (7.45 for 07:45).
std::vector<std::string> greetingCandidatesFor(double hoursDotMinutes);
}  // namespace Util_n

}  // namespace melvo
