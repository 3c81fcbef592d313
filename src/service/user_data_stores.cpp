/*
 * Keeps small pieces of user state and hands them back: cookies, saved user names, player and
 * download flags, tutorial marks, the device token and feature time stamps. Flags and stamps go to
 * the user defaults, credentials and the device token to the secure store, and the id of the
 * playing song to a data file. Getters of stored values read the store again on each call, so a
 * setter and its getter must share one key. UserData is a service of the current World, and its
 * in-memory fields are reached through singleton().
 */
#include "service/user_data.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "foundation/content_port.h"
#include "foundation/disk_cache.h"
#include "foundation/text_helpers.h"
#include "platform/crypto/bytes.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/event_tracking_port.h"

namespace melvo {

namespace {

using platform::CookieStorage;
using platform::UserDefaults;

UserDefaults& defaults() { return UserDefaults::standard(); }
// Stamps are written and ages are measured with this one clock, so the two can be subtracted from
// each other.
double now() { return platform::World::current().clock().now(); }

constexpr const char* kUsernameKey = "username";
constexpr const char* kModificationDateKey = "modificationDate";
constexpr const char* kGarbageFiller = "hello";
constexpr const char* kGarbageValue = "garbage_value";
constexpr double kVekTuneOpenQuietSeconds = 2592001;  // 30 days and one second
constexpr double kVekTuneSetQuietSeconds = 3888001;   // 45 days and one second

void storeNow(const char* key) { defaults().set(key, now()); }

// Whole seconds from a stored time stamp (missing: 0) to now.
double wholeSecondsSince(const char* key) { return std::trunc(now() - defaults().number(key)); }

}  // namespace

// ---- the event port

namespace event_tracking {
EventTrackingPort* current() { return platform::findPort<EventTrackingPort>("service"); }
// With no port registered the event is dropped silently, so callers need no check of their own.
void trackPageView(const std::string& event, const std::optional<std::string>& songId) {
  if (auto* p = current()) p->trackPageView(event, songId);
}
}  // namespace event_tracking

// ---- UserData

UserData& UserData::singleton() { return platform::World::current().service<UserData>(); }

void UserData::clearAllCookies() { CookieStorage::shared().removeAll(); }

// Rebuilds the cookie store with one cookie per name, the first in store order. The name alone
// decides; domain and path play no part. For cookies a, b, a the initial size is 3, one duplicate
// is counted, and a and b are written back.
void UserData::deleteDuplicateCookies() {
  auto& store = CookieStorage::shared();
  const auto cookies = store.all();
  const long initial = static_cast<long>(cookies.size());
  std::map<std::string, platform::Cookie> firstByName;
  std::vector<platform::Cookie> kept;
  long duplicates = 0;
  for (const auto& c : cookies) {
    if (firstByName.count(c.name) != 0) {
      ++duplicates;
      continue;
    }
    firstByName.emplace(c.name, c);
    kept.push_back(c);
  }
  // Without duplicates the store stays untouched and no event is sent.
  if (duplicates == 0) return;
  clearAllCookies();
  // The size is read between clearing and writing back, so the event shows separately what the
  // clear left behind and what the store holds at the end.
  const long afterDelete = static_cast<long>(store.all().size());
  store.set(kept);
  const long finalSize = static_cast<long>(store.all().size());
  // The fixed text takes 69 characters and four 64-bit numbers at most 80 more, so the line fits
  // with its terminator. A longer text needs a larger buffer, or snprintf cuts it.
  char detail[160];
  std::snprintf(detail, sizeof detail, "Initial Size = <%ld>, numDupes = <%ld>, size after del = <%ld>, finalSize = <%ld>",
                initial, duplicates, afterDelete, finalSize);
  event_tracking::trackPageView(std::string(kDuplicateCookiesEvent) + ":" + detail);
}

void UserData::setGarbageCookie() {
  platform::Cookie c;
  c.name = std::string("garb_") + kGarbageFiller;
  c.value = kGarbageValue;
  c.path = "/";
  c.domain = kGarbageCookieDomain;
  CookieStorage::shared().set(c);
}

// Gives one object per stored item, with the account name and modification date but no password.
// No items give an empty array rather than null, so callers can loop over the result directly.
Value UserData::getSavedCredentialsFromKeyChain() {
  Value out = Value::array();
  platform::GenericPasswordQuery q;
  q.service = kCredentialsService;
  q.synchronizable = true;
  for (const auto& item : platform::SecureStore::current().passwords(q)) {
    out.push_back({{kUsernameKey, item.account}, {kModificationDateKey, item.modificationDate}});
  }
  return out;
}

void UserData::writeCredentialsToKeychain() {
  if (!signupUsername_.empty()) writeCredentialsToKeychain(signupUsername_, "");
}

// The saved entries are read first, and an exact match with the given name ends the call without a
// write.
void UserData::writeCredentialsToKeychain(const std::string& username, const std::string& /*password*/) {
  if (username.empty()) return;
  for (const auto& saved : getSavedCredentialsFromKeyChain()) {
    if (saved.value(kUsernameKey, std::string()) == username) return;
  }
  // Only the user name is kept; the password is never stored with it. A failed add is ignored.
  platform::SecureStore::current().addPassword(kCredentialsService, Util::trimWhitespace(username), {}, true);
}

// Unlike writeCredentialsToKeychain, this passes the password on, as bytes under the same service
// name.
void UserData::updateKeychainItemWithUsername(const std::string& username, const std::string& password) {
  platform::SecureStore::current().updatePassword(kCredentialsService, username, platform::crypto::asBytes(password),
                                                  true);
}

void UserData::saveLibraryPlayerState(const Value& song) {
  // The song id is worked out before the lock is taken, so the call into the content port doesn't
  // run while libraryLock_ is held.
  const std::string songId = content_port::getIdForSong(song);
  // The state is split over the user defaults and a data file. The lock shared with
  // removeLibraryPlayerState stops a save and a removal from mixing, which could leave the loaded
  // flag without its song id.
  std::lock_guard lock(libraryLock_);
  defaults().set(kMyLibraryLoadedKey, true);
  defaults().set(kLibraryContextKey, libraryContext);
  Util::saveDataToDisk(kPlayerDataFile, kCurrentlyPlayingSongIdKey, Value(songId));
}

void UserData::removeLibraryPlayerState() {
  std::lock_guard lock(libraryLock_);
  defaults().remove(kMyLibraryLoadedKey);
  defaults().remove(kLibraryContextKey);
  Util::saveDataToDisk(kPlayerDataFile, kCurrentlyPlayingSongIdKey, nullptr);
}

void UserData::setFetchingPlaylistSongsInBackground(bool fetching) {
  // The field changes only when the main queue runs this block, so a caller that reads it straight
  // after the call may still see the old value.
  platform::DispatchQueue::main().async([fetching] { UserData::singleton().fetchingPlaylistSongsInBackground = fetching; });
}

void UserData::setPauseStateOfDownloading(bool paused) {
  defaults().set(kDownloadingPausedKey, paused);
  defaults().synchronize();
}
bool UserData::isUserPausedDownloading() { return defaults().boolean(kDownloadingPausedKey); }

void UserData::finishInitialLibrarySyncing(bool done) {
  defaults().set(kInitialLibrarySyncKey, done);
  defaults().synchronize();
}
bool UserData::isInitialLibrarySyncCompleted() { return defaults().boolean(kInitialLibrarySyncKey); }

void UserData::setTutorialViewed(const std::string& name) {
  auto stored = defaults().get(kTutorialsKey);
  // Marks are added to the stored object, so earlier ones survive: {"a":true} with name "b"
  // becomes {"a":true,"b":true}. A missing or non-object value is replaced by a fresh object.
  Value tutorials = stored && stored->is_object() ? *stored : Value::object();
  tutorials[name] = true;
  defaults().set(kTutorialsKey, tutorials);
  defaults().synchronize();
}

bool UserData::didViewTutorial(const std::string& name) {
  auto stored = defaults().get(kTutorialsKey);
  if (!stored || !stored->is_object()) return false;
  auto it = stored->find(name);
  if (it == stored->end()) return false;
  // A mark may be a boolean or a number: true and 1 count as viewed, false and 0 do not. Other
  // types count as not viewed.
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  return false;
}

void UserData::setAppVersion() {
  // Overwrites the version that getAppVersion returns, so code comparing the stored version with
  // the running one has to read it before this call.
  defaults().set(kCurrentAppVersionKey, AppData::getAppVersion());
  defaults().synchronize();
}
std::string UserData::getAppVersion() { return defaults().string(kCurrentAppVersionKey).value_or(""); }

void UserData::setDeviceToken(const Value& token) {
  // The replace handler swaps invalid UTF-8 for a substitute character; the default handler of
  // dump would throw.
  platform::SecureStore::current().setString(kDeviceTokenKey, token.dump(-1, ' ', false, Value::error_handler_t::replace));
}

std::optional<Value> UserData::getDeviceToken() {
  return platform::SecureStore::current().json(kDeviceTokenKey);
}

// The count lives in the singleton's memory, unlike the paused flag, which is written to the user
// defaults.
void UserData::setPendingSongsWhenPaused(std::int32_t count) { singleton().pendingSongsWhenPaused_ = count; }
std::int32_t UserData::getPendingSongsWhenPaused() { return singleton().pendingSongsWhenPaused_; }

Value UserData::getOnboardPages() {
  auto page = [](const char* title, const char* copy, const char* foreground) {
    return Value{{"title", title}, {"copy", copy}, {"foreground", foreground}, {"background", ""}};
  };
  return Value::array({
      page("Save and Sync Your Music", "Create and save playlists.\nAccess your music anywhere.", "Onboard Sync"),
      page("Follow Artists & Playlists", "Follow your favorites.\nGet notified when new music arrives.",
           "Onboard Artists"),
      page("Find Friends", "Share and discover new music.\nTag, chat, and get recommendations.", "Onboard Friends"),
  });
}

void UserData::updateVekTuneOpenTS() { storeNow(kVekTuneOpenKey); }
void UserData::updateVekTuneSetTS() { storeNow(kVekTuneSetKey); }
void UserData::updateVideoTabOpenTS() { storeNow(kVideoTabOpenKey); }
void UserData::updateVideoWatchedTS() { storeNow(kVideoWatchedKey); }

// True only when both quiet periods have passed. Opened 31 days ago (2678400 s) passes the first
// test, but set 40 days ago (3456000 s) is below 3888001 and gives false. Ages are cut to whole
// seconds, so exactly 30 days, 2592000 s, is still quiet. A missing stamp reads as 0, which makes
// the age the clock's whole reading.
bool UserData::shouldHighlightVekTune() {
  if (wholeSecondsSince(kVekTuneOpenKey) < kVekTuneOpenQuietSeconds) return false;
  return wholeSecondsSince(kVekTuneSetKey) >= kVekTuneSetQuietSeconds;
}

}  // namespace melvo
