/*
 * Assembles a plain-text snapshot of user, app, device and network for support, and runs a cookie
 * clean-up held back by two gates: a flag in the World and a time stamp in the user defaults. The
 * flag stops repeats within a run, the stamp carries the interval across runs.
 */
#include "service/diagnostics.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "foundation/device_model.h"
#include "foundation/disk_cache.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/device_identifier.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kEncUidKey = "enc_uid";
constexpr const char* kUidKey = "uid";
constexpr const char* kNothing = "(null)";
// Parentheses matter: they give 42 dashes, while braces would make a two-character string.
const std::string kRule(42, '-');

// The sweep runs at most once per process (per World).
struct DuplicateCookieSweep {
  bool done = false;
};

// Logged out, the mark appears twice, once for the name and once for the id. Otherwise the id
// comes from "enc_uid" in the user data, or else from "uid" in the details saved on disk. Missing
// details give the mark in place of the id; details without a usable "uid" leave it empty.
std::string userLine() {
  UserData& user = UserData::singleton();
  if (!user.loggedIn()) return std::string("U: ") + Util::kLoggedOutMark + Util::kLoggedOutMark;
  const Value& data = user.userData();
  std::string name = Util::getUsernameFrom(data, true);
  const std::string login = platform::SecureStore::current().string(UserData::kCurrLoginNameKey).value_or("");
  if (!login.empty() && login != name) name += " (" + login + ")";
  std::string id;
  if (const Value* enc = Util::get(data, kEncUidKey); Util::isNonEmptyDictionary(data) && Util::isNonEmptyString(enc)) {
    id = "(" + enc->get<std::string>() + ")";
  } else {
    auto details = Util::loadDataFromDisk(UserData::kLoggedInUserDataFile, UserData::kUserDetailsKey);
    if (!details || !Util::isNonEmptyDictionary(*details)) {
      id = Util::kLoggedOutMark;
    } else if (const Value* uid = Util::get(*details, kUidKey); Util::isNonEmptyString(uid)) {
      id = "(" + uid->get<std::string>() + ")";
    }
  }
  return "U: " + name + id;
}

}  // namespace

std::string Util::getFeedbackDiagnostics() {
  std::string network = AppDataState::getCurrentNetworkString();
  // The carrier is added on a mobile connection only, giving the form "network(carrier)".
  if (AppDataState::getNetworkStatus() == ReachableViaWWAN) network += "(" + AppDataState::getCarrierNameForNetwork() + ")";
  const std::string lines[] = {
      "",
      "",
      "",
      "",
      kRule,
      kDiagnosticsTitle,
      kRule,
      userLine(),
      "V: " + AppData::getAppVersion() + " (" + AppData::getBuildNumber() + ")",
      "H: " + Util::getHardware(true),
      "G: " + AppDataState::getCountryName().value_or(kNothing),
      "R: no",
      "D:" + DeviceIDManager::getSingleton().getIdentifierToken(),
      "M:" + AppData::getFreeDiskSpaceString(),
      "BR:" + AppData::getBitrate(),
      "C:" + network,
      kRule,
  };
  std::string out;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    // Newlines go between lines, so the four empty entries put four newlines before the first rule
    // and nothing follows the last one.
    if (i > 0) out += "\n";
    out += lines[i];
  }
  return out;
}

void Util::checkDuplicateCookies() {
  auto& sweep = platform::World::current().service<DuplicateCookieSweep>();
  if (sweep.done) return;
  // Set before the stamp is looked at: a run that finds the last sweep too recent does not check
  // again, even if the interval ends while it is running.
  sweep.done = true;
  auto& defaults = platform::UserDefaults::standard();
  const std::string stored = defaults.string(kLastDuplicateCookiesCheckKey).value_or("");
  const auto now = static_cast<long>(std::floor(platform::World::current().clock().now()));
  // Read back as a 32-bit integer (the trailing letter of the stored text is ignored).
  const auto last = static_cast<std::int32_t>(foundation_detail::leadingInteger(stored));
  // With a stamp of 1000000 the sum is 1604800: at that second the sweep is still skipped, at
  // 1604801 it runs. No stamp at all means it runs now.
  if (!stored.empty() && static_cast<long>(last) + kDuplicateCookiesInterval >= now) return;
  char text[32];
  // The conversion is "%lu" and the last "l" is literal text, so 1700000000 is stored as
  // "1700000000l".
  std::snprintf(text, sizeof text, "%lul", static_cast<unsigned long>(now));
  defaults.set(kLastDuplicateCookiesCheckKey, text);
  UserData::singleton().deleteDuplicateCookies();
}

}  // namespace melvo
