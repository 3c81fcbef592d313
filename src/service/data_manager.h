#pragma once
// `DataManager`, the one holder of the server data the feeds are built from: the launch data,
// the home data (launch data or "content.getHomepageDataV2", further pages merged in), the
// data of home modules with a source API of their own, and the browse data
// ("content.getBrowseModules"). It fetches and parses the home and browse pages, keeps saved
// copies in the encrypted disk cache (file "defaultconfig") so the next start renders at
// once, announces each fetch, and answers getters over the global configuration and the
// browse lists. Every getter answers an empty collection instead of failing.
//
// Secrets stay out of the disk cache: the phone numbers and the carrier block of a saved
// user state ("registered_phone", "header_enriched_phone", "vek_user_data", ...) are kept in
// the secure store and joined back when the copy is read; the carrier-user record
// ("dazUserData") lives in the secure store only.
//
// Notifications (object nil unless stated):
//   "fetchHomePageStatus"     {"status": "fetching"} / {"status": "success", "cached": "YES"|"NO"}
//                             / {"status": "success"} (module source stored) / {"status": "failure"}
//   "fetchBrowsePageStatus"   {"status": "fetching" | "success" | "failure"}
//   "com.melvo.apiData.Manager" (object: the DataManager) {"status": 1 | 2 | 3}
//
// One instance per World: DataManager::sharedManager(). Main thread only.
//
// The saved copies are read on a worker when the manager is made (a saved home of 20,000 songs
// is a file of some 100 MB: a second or more to read, decipher and pack). Until that read ends
// they are "loading": a getter of a value the read has not given yet waits for it (a bounded
// wait: the read is under way), and home, which must not, is told (`whenSavedCopiesReady`).
// A value saved or replaced meanwhile is newer than the file and is kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/bytes.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

inline constexpr const char* kFetchHomePageStatusNotification = "fetchHomePageStatus";
inline constexpr const char* kFetchBrowsePageStatusNotification = "fetchBrowsePageStatus";
inline constexpr const char* kApiDataManagerNotification = "com.melvo.apiData.Manager";
// The home data is held anew, the same data with its long lists packed (screens that share its
// lists read them again).
inline constexpr const char* kHomeDataHeldNotification = "com.melvo.homeData.held";
inline constexpr const char* kPageStatusKey = "status";
inline constexpr const char* kPageCachedKey = "cached";
inline constexpr const char* kPageStatusFetching = "fetching";
inline constexpr const char* kPageStatusSuccess = "success";
inline constexpr const char* kPageStatusFailure = "failure";

// Keys of the launch data and home data.
namespace launch_keys {
inline constexpr const char* kGlobalConfig = "global_config";
inline constexpr const char* kUserState = "user_state";
inline constexpr const char* kTopSearches = "top_searches";
inline constexpr const char* kDeferredLoginConfig = "deferred_login_config";
inline constexpr const char* kModules = "modules";
inline constexpr const char* kUserLoggedIn = "user_logged_in";
}  // namespace launch_keys

// Fields of user records that are secrets (phone numbers, the carrier block): kept in the
// secure store, never in the disk cache.
namespace secret_fields {
// Moves the secret members of `record` (an object; anything else: nothing) into the result.
Value strip(Value& record);
// Puts the members of `secrets` back into `record` (both objects; else nothing).
void restore(Value& record, const Value& secrets);
}  // namespace secret_fields

class DataManager {
 public:
  static constexpr const char* kHomeMethod = "content.getHomepageDataV2";
  static constexpr const char* kBrowseMethod = "content.getBrowseModules";
  // Disk-cache keys of the file "defaultconfig".
  static constexpr const char* kHomeSourceApiDataKey = "home_source_apidata";
  static constexpr const char* kDazUserDataKey = "dazUserData";
  static constexpr const char* kBrowseDataKey = "browseData";
  static constexpr int kConnectionErrorCode = 2;
  // States of a module source fetch.
  static constexpr int kSourceFetching = 1;
  static constexpr int kSourceDone = 2;
  static constexpr int kSourceFailed = 3;
  // Codes of the generic GET's notice.
  static constexpr int kNoticeStarted = 1;
  static constexpr int kNoticeSucceeded = 2;
  static constexpr int kNoticeFailed = 3;

  explicit DataManager(platform::World& world);
  static DataManager& sharedManager();

  // ---- saved copies (file "defaultconfig"); nothing when the key holds nothing
  static std::optional<Value> getSavedLaunchData();
  // The same, shared with this World's saved copy when it has one (nullptr: none).
  static std::shared_ptr<const Value> getSharedSavedLaunchData();
  static std::optional<Value> getSavedHomeData();
  // The same, shared with this World's saved copy when it has one (nullptr: none): as held.
  static std::shared_ptr<const Value> getSharedSavedHomeData();
  static std::optional<Value> getSavedUserData();
  static std::optional<Value> getSavedHomeSourceApiData();
  static std::optional<Value> getSavedDazUserData();  // secure store
  static std::optional<Value> getSavedBrowseData();
  // A reply of thousands of items is shared, not copied: the saved copy in memory, the copy of
  // the network type, the launch data and the home data (when the reply lacks none of its
  // members) are one value, and the disk cache archives it on its own queue.
  using SharedValue = std::shared_ptr<const Value>;
  static SharedValue share(Value data) { return std::make_shared<Value>(std::move(data)); }
  // The same for a service reply as the reader gave it, unchanged since: the reader refused any
  // nesting deeper than the disk cache takes, so the saved copies keep it without walking all of
  // it again for its depth (a list of thousands on the main thread).
  static SharedValue shareReply(Value reply);
  static void savedCurrentLaunchData(const Value& data);
  static void savedCurrentLaunchData(SharedValue data);
  static void savedCurrentHomeData(const Value& data);
  static void savedCurrentUserData(const Value& data);
  static void savedDazUserData(const Value& data);  // secure store
  static void savedBrowseData(const Value& data);
  static void savedBrowseData(const SharedValue& data);
  // Any key of the file; nothing removes it.
  static void savedCurrentData(const Value* data, std::string_view key);
  static void flushCachedData();
  // Whether a copy of the launch data is saved: by this World's last save or removal of it, else
  // as the start found the file.
  static bool hasSavedLaunchData();
  // The saves of the file that wait to be written together (a start's copies, gathered for a few
  // seconds) are written now, on the disk cache's queue: the caller does not wait for the disk.
  static void writeSavedCopiesNow();
  // Whether the start's read of the saved copies has ended (and its values are held here).
  bool savedCopiesReady() const { return load_ == nullptr; }
  // Runs `then` once the saved copies are read: at once when they are, else on the main loop
  // when the read ends, in the order asked. A screen that shows them without waiting for them.
  void whenSavedCopiesReady(std::function<void()> then);

  // ---- home
  void fetchHomepageData();
  // The reply taken over (a caller that keeps none moves it in): it becomes the home data itself.
  void parseHomepageData(Value data, bool isLocal);
  // The same, shared with its other holders (the saved copies, the launch data): never changed.
  void parseHomepageData(SharedValue data, bool isLocal);
  // Adds a page to the home data: into this manager's own copy of it (made from the shared one
  // the first time), changed in place only while nothing else holds that copy.
  void parsePaginatedHomepageData(const Value& page, const Value& modules);
  void setUserLoggedData(const Value* userState);

  // ---- module sources: fetched at most once per home parse
  void fetchDataForSource(const std::string& source);
  void parseSourceData(const Value& reply, const std::string& source);
  // The state of a source since the last home parse (0: not asked).
  int sourceFetchState(const std::string& source) const;

  // ---- browse
  void fetchBrowsepageData();
  void parseBrowsepageData(Value data);
  void parseBrowsepageData(SharedValue data);

  // ---- getters (empty collections instead of nothing)
  Value getLaunchData() const;
  Value getUserData() const;
  Value getBrowseData() const;
  Value getDeferredLoginConfigData() const;
  Value getGlobalConfig() const;
  Value getHomeData() const;
  Value getTopSearchesData() const;
  Value getFeaturedStation() const;
  Value getNewTrending() const;
  Value getChannels() const;
  Value getSuggestions() const;
  Value getNewAlbums() const;
  Value getTopPlaylist() const;
  Value getCharts() const;
  Value getTopShows();
  Value getRecentlyPlayed() const;
  Value getSupportedRadioLanguages() const;
  Value getSupportedLanguages() const;
  Value getTop15s() const;
  Value getSurpriseMes() const;
  Value getAdConfig() const;
  Value getStreamConfig() const;
  // global_config[key] when the global configuration is non-empty; nothing otherwise.
  std::optional<Value> getGlobalConfigVal(std::string_view key) const;
  std::optional<Value> getGlobalConfigObject(std::string_view key) const { return getGlobalConfigVal(key); }
  bool isUnAvailableChannelPromptViewed(const Value* channel) const;

  // ---- channels: featured channels in rows of two, the others apart
  void parseChannelData();
  Value getChannelData();
  const Value& moreChannels() const { return moreChannels_; }
  const Value& filteredChannels() const { return filteredChannels_; }
  const Value& filteredMoreChannels() const { return filteredMoreChannels_; }

  // ---- generic GET of an API method (cookies on, no data sampling)
  using Screen = std::shared_ptr<void>;
  void fetchData(const std::string& method, const Value* params);
  void fetchDataFrom(const std::string& method, const Value* params, const Screen& screen);
  void fetchDataInDict(const std::string& method, const Value* params, std::shared_ptr<Value> out);
  void fetchDataInArray(const std::string& method, const Value* params, std::shared_ptr<Value> out);
  void fetchData(const std::string& method, const Value* params, std::function<void(const Value&)> success,
                 std::function<void()> failure);
  void broadcastNotification(int code);
  void broadcastNotification(int code, const Value&) { broadcastNotification(code); }
  const Value& getCurrentResponseData() const { return responseData_; }
  // responseData when it was asked for by `screen`; nothing otherwise.
  std::optional<Value> getCurrentResponseDataFor(const Screen& screen) const;
  Screen getRequestedVC() const { return requestedVC_.lock(); }
  void flushRequestedData();

  // ---- plain fields
  const Value& appLaunchData() const { return *launchHeld(); }
  // The same value, held by the caller (what it applies replaces the launch data in force).
  SharedValue sharedAppLaunchData() const { return launchHeld(); }
  void setAppLaunchData(Value v);
  const Value& globalConfig() const { return globalConfig_; }
  void setGlobalConfig(Value v) { globalConfig_ = std::move(v); }
  // The home data and the launch data as held: a top-level list of thousands is kept packed in
  // place of its array (foundation/packed_list.h), read through packed_list or whole through
  // getHomeData/getLaunchData, which hand out copies with every list unpacked.
  const Value& homepageData() const { return *homeHeld(); }
  // The same value, held by the caller: a screen that shows a long list of it shares the list
  // (an aliasing pointer) instead of copying it. A holder makes the next page's merge copy the
  // home data: let it go before one (HomeVC does).
  SharedValue sharedHomepageData() const { return homeHeld(); }
  void setHomepageData(Value v);
  // `data` as it is held: its long top-level lists packed (the same value when it has none).
  static SharedValue heldForm(const SharedValue& data);
  // The value of a saved copy's archive as it is held: its top-level lists of packed_list::kPackFrom
  // items or more packed straight from their items' archives (never parsed), the rest decoded;
  // nothing when the archive does not decode.
  static std::optional<Value> heldFromArchive(platform::crypto::ByteView archive);
  // Puts `next` in `slot`, the value it held let go of away from this thread (a parsed reply of a
  // long list is hundreds of MB, a few hundred ms to free): foundation's releaseApart.
  static void replaceHeld(SharedValue& slot, SharedValue next);
  const Value& loggedUserData() const { return userHeld(); }
  void setLoggedUserData(Value v) {
    loggedUserData_ = std::move(v);
    userSetSinceStart_ = true;
  }
  const Value& topSearchesData() const { return topSearchesData_; }
  void setTopSearchesData(Value v) { topSearchesData_ = std::move(v); }
  const Value& radioData() const { return radioData_; }
  void setRadioData(Value v) { radioData_ = std::move(v); }
  const Value& browseData() const { return *browseHeld(); }
  void setBrowseData(Value v) { browseData_ = share(std::move(v)); }
  const Value& deferredLoginConfig() const { return deferredLoginConfig_; }
  void setDeferredLoginConfig(Value v) { deferredLoginConfig_ = std::move(v); }
  const Value& viewedChannel() const { return viewedChannel_; }

 private:
  void genericGet(const std::string& method, const Value* params,
                  std::function<void(const Value&)> onReply);
  // The listed items of a browse list whose type is `type` and whose id is not a weekly
  // top-songs list id.
  Value browseItemsOfType(const char* listKey, const char* type) const;
  void post(const char* name, const Value& userInfo);

  platform::World& world_;
  // What the launch, home and browse data hold until the read ends or something replaces them.
  const SharedValue placeholder_ = share(Value());
  Value responseData_;
  std::weak_ptr<void> requestedVC_;
  Value topShowsArray_ = Value::array();
  Value fetchingInfo_ = Value::object();
  std::uint64_t homeParseGeneration_ = 0;
  Value channelGrid_ = Value::array();
  Value moreChannels_ = Value::array();
  Value filteredChannels_ = Value::array();
  Value filteredMoreChannels_ = Value::array();
  SharedValue appLaunchData_ = placeholder_;
  bool launchDataSavedAtStart_ = false;  // the file held a launch copy when this World started
  Value globalConfig_;
  SharedValue homepageData_ = placeholder_;
  // The home data when it is this manager's own copy (pages added to it): the one value it
  // writes, and only while no one else holds it. Null while the home data is shared as it came.
  std::shared_ptr<Value> ownedHome_;
  // The home reply `reply` (and `data`, the home data made of it) held with its long lists packed
  // once a worker has packed them: kHomeDataHeldNotification then.
  void packLongListsLater(SharedValue reply, SharedValue data);
  // Starts reading the saved copies of the file "defaultconfig" on a worker (those not saved in
  // this World yet); they become the saved copies in memory and the values held here when the
  // read ends (settleSavedCopies).
  void loadSavedCopies();
  // Waits for that read when it runs and takes what it gave: each value held here that nothing
  // replaced since the manager was made. Idempotent; main thread.
  // `asker` names who waited, in the log.
  void settleSavedCopies(std::string_view asker);
  // The held values, the read of the saved copies settled first while one still holds what the
  // manager was made with (a getter called early waits for the file's value).
  const SharedValue& launchHeld() const;
  const SharedValue& homeHeld() const;
  const SharedValue& browseHeld() const;
  const Value& userHeld() const;
  void runReadyCallbacks();
  // The read under way (nullptr: none, or ended).
  struct SavedCopiesLoad;
  std::shared_ptr<SavedCopiesLoad> load_;
  bool userSetSinceStart_ = false;
  std::vector<std::function<void()>> readyCallbacks_;
  // Gone with the manager: work it queued finds it gone.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  Value loggedUserData_;
  Value topSearchesData_;
  Value radioData_;
  Value viewedChannel_ = Value::object();
  SharedValue browseData_ = placeholder_;
  Value deferredLoginConfig_;
};

}  // namespace melvo
