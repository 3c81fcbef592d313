// The launch, home and browse data holder: home parse, module sources, browse lists, channel
// rows, saved copies and the generic GET.
#include "service/data_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "foundation/disk_cache.h"
#include "foundation/packed_list.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "launch_test_support.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/launch_config.h"
#include "support/held_cache_queue.h"
#include "support/log_capture.h"
#include "support/renames_into.h"
#include "support/sealed_cache_file.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;
using platform::ReachabilityStatus;

class DataManagerTest : public test::SessionTest {
 protected:
  DataManager& data() { return DataManager::sharedManager(); }
  static Value home(Value global) {
    return {{"global_config", std::move(global)},
            {"user_state", {{"user_logged_in", 0}}},
            {"top_searches", Value::array({"a"})},
            {"modules", {{"charts", {{"source", "content.getCharts"}}}}}};
  }
  int homeNotices(const std::string& entry) { return log->count(entry); }
};

TEST_F(DataManagerTest, HomeReplyWithoutGlobalConfigKeepsThePreviousOne) {
  data().parseHomepageData(home({{"supported_languages", {"english"}}}), false);
  Value next = {{"modules", {{"x", {{"title", "X"}}}}}};
  data().parseHomepageData(next, false);
  world().runUntilIdle();
  EXPECT_EQ(data().getSupportedLanguages(), Value::array({"english"}));
  EXPECT_EQ(data().getTopSearchesData(), Value::array({"a"}));
  auto saved = DataManager::getSavedHomeData();
  ASSERT_TRUE(saved.has_value());
  EXPECT_NE(Util::get(*saved, "global_config"), nullptr);
  EXPECT_EQ(homeNotices(kHomeSuccessFresh), 2);
}

// A further home page joins its modules to those held (replacing one of the same key) and sets
// its other members; its own "modules" member never replaces the merged ones.
TEST_F(DataManagerTest, FurtherHomePagesMergeTheirModules) {
  struct Case {
    const char* name;
    Value held;  // the home data before the page
    Value page;
    Value modules;
    Value want;
  };
  const Value charts = {{"source", "content.getCharts"}};
  const std::vector<Case> cases = {
      {"joins and replaces", {{"modules", {{"charts", charts}, {"a", 1}}}, {"greeting", "hi"}},
       {{"greeting", "hello"}, {"modules", {{"ignored", 1}}}}, {{"a", 2}, {"b", 3}},
       {{"modules", {{"charts", charts}, {"a", 2}, {"b", 3}}}, {"greeting", "hello"}}},
      {"held modules not a dictionary", {{"modules", Value::array({1})}}, Value::object(), {{"b", 3}},
       {{"modules", {{"b", 3}}}}},
      {"no modules yet, none sent", {{"greeting", "hi"}}, Value::object(), Value::object(),
       {{"modules", Value::object()}, {"greeting", "hi"}}},
      {"modules not a dictionary are left out", {{"modules", {{"a", 1}}}}, Value::object(), Value::array({{"b", 3}}),
       {{"modules", {{"a", 1}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().parseHomepageData(c.held, false);
    data().parsePaginatedHomepageData(c.page, c.modules);
    Value got = data().homepageData();
    for (const char* member : {"global_config", "user_state", "top_searches"}) got.erase(member);
    EXPECT_EQ(got, c.want);
  }
}

// A launch reply is one value for the launch data, the home data and the saved copies (a reply
// of thousands of items is not copied for each); a page added later changes the home data alone,
// not the saved copies in memory nor what reaches the file, archived after the page came.
TEST_F(DataManagerTest, ALaunchReplyIsHeldOnceAndLaterPagesLeaveTheSavedCopies) {
  const auto launch = DataManager::share(home({{"v", 1}}));
  DataManager::savedCurrentLaunchData(launch);
  data().parseHomepageData(launch, false);
  EXPECT_EQ(&data().homepageData(), launch.get()) << "the home data is the reply, not a copy";
  EXPECT_EQ(&data().appLaunchData(), launch.get()) << "the launch data is the reply, not a copy";
  data().parsePaginatedHomepageData(Value::object(), {{"page2", {{"title", "Two"}}}});
  EXPECT_NE(Util::get(*Util::get(data().homepageData(), "modules"), "page2"), nullptr);
  EXPECT_EQ(*launch, home({{"v", 1}})) << "the shared reply stays as it came";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "in memory" : "after a restart");
    for (const auto& saved : {DataManager::getSavedLaunchData(), DataManager::getSavedHomeData()}) {
      ASSERT_TRUE(saved.has_value());
      EXPECT_EQ(*saved, home({{"v", 1}}));
    }
    if (round == 0) restart();
  }
}

// A home reply handed over becomes the home data itself, not a copy of it.
TEST_F(DataManagerTest, AHomeReplyHandedOverIsNotCopied) {
  Value reply = home({{"v", 1}});
  reply["long"] = Value::array({Value{{"id", "1"}}, Value{{"id", "2"}}});
  const Value* item = &reply["long"][0];
  data().parseHomepageData(std::move(reply), false);
  EXPECT_EQ(&data().homepageData()["long"][0], item);
}

// A browse reply handed over is the browse data and its saved copy at once, not a copy for
// each; the saved copy reads back as the reply, in this run and after a restart.
TEST_F(DataManagerTest, ABrowseReplyHandedOverIsNotCopied) {
  Value reply{{"charts", Value::array({Value{{"id", "1"}, {"type", "playlist"}}})}, {"stamp", "x"}};
  const Value expected = reply;
  const Value* item = &reply["charts"][0];
  data().parseBrowsepageData(std::move(reply));
  EXPECT_EQ(&data().browseData()["charts"][0], item);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "in memory" : "after a restart");
    EXPECT_EQ(DataManager::getSavedBrowseData(), expected);
    if (round == 0) restart();
  }
}

// Pages join a copy of the home data the manager owns: made once from the shared reply, then
// changed in place, unless someone holds it, who keeps the value it took as it was.
TEST_F(DataManagerTest, PagesChangeOnlyAHomeCopyNoOneElseHolds) {
  const auto launch = DataManager::share(home({{"v", 1}}));
  DataManager::savedCurrentLaunchData(launch);
  data().parseHomepageData(launch, false);
  auto page = [&](const char* key) { data().parsePaginatedHomepageData(Value::object(), {{key, {{"title", key}}}}); };
  auto modules = [](const Value& homeData) { return *Util::get(homeData, "modules"); };
  page("p2");
  const Value* own = &data().homepageData();
  EXPECT_NE(own, launch.get());
  page("p3");
  EXPECT_EQ(&data().homepageData(), own) << "nothing else held the copy: changed in place";
  const DataManager::SharedValue held = data().sharedHomepageData();
  const Value heldBefore = *held;
  page("p4");
  EXPECT_EQ(*held, heldBefore) << "a holder's value changed under it";
  EXPECT_NE(&data().homepageData(), held.get());
  EXPECT_TRUE(modules(data().homepageData()).contains("p4"));
  EXPECT_TRUE(modules(data().homepageData()).contains("p3"));
  EXPECT_EQ(*launch, home({{"v", 1}})) << "the shared launch data stays as it came";
  EXPECT_EQ(data().appLaunchData(), home({{"v", 1}}));
}

// A home reply's long top-level lists are held packed once a worker packed them, by the home and
// the launch data alike; what the manager hands out reads as the reply sent it, and a page's long
// list joins packed.
TEST_F(DataManagerTest, LongListsAreHeldPackedAndHandedOutWhole) {
  Value reply = home({{"v", 1}});
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) {
    reply["suggests"].push_back({{"id", i}});
    reply["songs"].push_back(i);
  }
  reply["short"] = Value::array({1, 2});
  const auto launch = DataManager::share(reply);
  DataManager::savedCurrentLaunchData(launch);
  data().parseHomepageData(launch, false);
  world().runUntilIdle();
  struct Case {
    const char* member;
    bool packed;
  };
  for (const Case& c : {Case{"suggests", true}, Case{"songs", true}, Case{"short", false}}) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(packed_list::isPacked(data().homepageData()[c.member]), c.packed);
    EXPECT_EQ(packed_list::isPacked(data().appLaunchData()[c.member]), c.packed);
  }
  EXPECT_EQ(data().getSuggestions(), reply["suggests"]);
  EXPECT_EQ(data().getHomeData(), reply);
  EXPECT_EQ(data().getLaunchData(), reply);
  EXPECT_EQ(DataManager::getSavedLaunchData(), reply);
  EXPECT_EQ(*launch, reply) << "the reply itself is never written";

  Value later = Value::array();
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom) + 3; ++i) later.push_back({{"n", -i}, {"t", "x"}});
  data().parsePaginatedHomepageData({{"later", later}}, {{"p2", {{"source", "later"}}}});
  EXPECT_EQ(data().homepageData()["later"], packed_list::pack(later)) << "packed as a worker packs it";
  EXPECT_EQ(data().getHomeData()["later"], later);
}

// The launch and home roads read a reply's long lists packed: the home data holds them packed
// from the moment the reply is applied (no worker packs them after), and what the screens and
// the saved copies read is the reply as sent.
TEST_F(DataManagerTest, TheLaunchAndHomeRoadsHoldLongListsPackedFromTheReply) {
  Value reply = home({{"v", 1}});
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) {
    reply["suggests"].push_back({{"id", "s" + std::to_string(i)}, {"tags", Value::array({i, -i})}});
  }
  reply["short"] = Value::array({1, 2});
  struct Road {
    const char* method;
    std::function<void()> fetch;
    std::function<std::optional<Value>()> saved;
  };
  const Road roads[] = {
      {MelvoDefaultConfig::kLaunchMethod, [] { MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfigAtAppLaunch(); },
       [] { return DataManager::getSavedLaunchData(); }},
      {DataManager::kHomeMethod, [this] { data().fetchHomepageData(); }, [] { return DataManager::getSavedHomeData(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.method);
    service.clearScripts(road.method);
    service.script(road.method, ScriptedReply::json(reply));
    std::vector<std::pair<bool, bool>> packedAtNotice;  // suggests, short
    auto token = world().notifications().addObserver(
        kFetchHomePageStatusNotification, nullptr, [&](const platform::Notification& n) {
          if (n.userInfo.value("status", "") != "success") return;
          const Value& held = data().homepageData();
          packedAtNotice.emplace_back(packed_list::isPacked(held["suggests"]), packed_list::isPacked(held["short"]));
        });
    log->clear();
    road.fetch();
    ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
    ASSERT_TRUE(settle());
    token.reset();
    EXPECT_EQ(packedAtNotice, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(data().getHomeData(), reply);
    EXPECT_EQ(data().getSuggestions(), reply["suggests"]);
    EXPECT_EQ(road.saved(), reply);
  }
  EXPECT_EQ(data().getLaunchData(), reply);
}

// A newer home parsed while the launch reply's lists are still being packed keeps home as it is,
// but the launch data and the saved copy, still the packed reply, take the packed form.
TEST_F(DataManagerTest, ANewerHomeWhilePackingLeavesTheLaunchDataPacked) {
  Value reply = home({{"v", 1}});
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) reply["suggests"].push_back({{"id", i}});
  const auto launch = DataManager::share(reply);
  DataManager::savedCurrentLaunchData(launch);
  data().parseHomepageData(launch, false);
  data().parseHomepageData(home({{"v", 2}}), false);
  world().runUntilIdle();
  EXPECT_EQ(data().homepageData()["global_config"]["v"], 2);
  EXPECT_TRUE(packed_list::isPacked(data().appLaunchData()["suggests"]));
  EXPECT_EQ(data().getLaunchData(), reply);
  EXPECT_EQ(DataManager::getSavedLaunchData(), reply);
}

// A parsed home is a tree of hundreds of MB when its list is long: whichever road lets go of it
// last, it is freed away from the main thread (and the allocator's pages given back there).
TEST_F(DataManagerTest, ParsedHomesAreFreedAwayFromTheMainThread) {
  Value longHome = home({{"v", 1}});
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) longHome["suggests"].push_back({{"id", i}});
  struct Case {
    const char* name;
    Value tracked;
    std::function<void(DataManager&, DataManager::SharedValue)> road;
  };
  const Case cases[] = {
      {"its long lists packed on a worker", longHome,
       [](DataManager& m, DataManager::SharedValue v) { m.parseHomepageData(std::move(v), false); }},
      {"a newer home replaces it", home({{"v", 1}}),
       [](DataManager& m, DataManager::SharedValue v) {
         m.parseHomepageData(std::move(v), false);
         m.parseHomepageData(home({{"v", 2}}), false);
       }},
      {"a page copies it to join", home({{"v", 1}}),
       [](DataManager& m, DataManager::SharedValue v) {
         m.parseHomepageData(std::move(v), false);
         m.parsePaginatedHomepageData({{"p", 2}}, Value::object());
       }},
      {"the home data set anew", home({{"v", 1}}),
       [](DataManager& m, DataManager::SharedValue v) {
         m.parseHomepageData(std::move(v), false);
         m.setHomepageData(home({{"v", 2}}));
       }},
  };
  // Offline: no saved copy holds it, so the manager's own holds are the last.
  AppData::getSingleton().setExplicitOfflineMode(true);
  const std::thread::id mainThread = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto freedOn = std::make_shared<std::optional<std::thread::id>>();
    const std::size_t givenBack = platform::serialWorkerStats().givenBack;
    c.road(data(), DataManager::SharedValue(new Value(c.tracked), [freedOn](const Value* v) {
             *freedOn = std::this_thread::get_id();
             delete v;
           }));
    world().runUntilIdle();
    waitForReleasesApart();
    ASSERT_TRUE(freedOn->has_value()) << "still held";
    EXPECT_NE(**freedOn, mainThread);
    EXPECT_GT(platform::serialWorkerStats().givenBack, givenBack) << "its pages were not given back";
  }
}

// A second start reads the saved launch reply as its archive: its long lists packed straight
// from the file (as a worker would have packed them), one value for the launch and home keys,
// and every copy handed out as the reply was, secrets included.
TEST_F(DataManagerTest, ASecondStartHoldsTheSavedReplyPackedFromTheFile) {
  for (const bool withSecret : {false, true}) {
    SCOPED_TRACE(withSecret ? "a secret in its user state" : "no secret");
    Util::removeDataFile(Util::kDefaultConfigFile);
    restart();
    Value reply = home({{"v", 1}});
    for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) {
      reply["suggests"].push_back({{"id", i}, {"title", "T" + std::to_string(i)}, {"rate", 0.5 + i}});
    }
    reply["short"] = Value::array({1, 2});
    if (withSecret) reply["user_state"]["phone_number"] = "5550100";
    const auto launch = DataManager::share(reply);
    DataManager::savedCurrentLaunchData(launch);
    data().parseHomepageData(launch, false);
    world().runUntilIdle();
    restart();
    const Value& held = data().appLaunchData();
    EXPECT_EQ(&held, &data().homepageData()) << "one value for the launch and home keys";
    EXPECT_EQ(held["suggests"], packed_list::pack(reply["suggests"]));
    EXPECT_EQ(held["short"], reply["short"]);
    EXPECT_EQ(data().getLaunchData(), reply);
    EXPECT_EQ(data().getHomeData(), reply);
    EXPECT_EQ(DataManager::getSavedLaunchData(), reply);
    EXPECT_EQ(DataManager::getSharedSavedLaunchData().get(), &held);
    // Saved again as it is held (a start applies its saved copy), the file keeps its bytes: the
    // packed lists are archived as the lists whole.
    const auto path = Util::pathForDataFile(Util::kDefaultConfigFile);
    const auto before = platform::storage::readFile(path);
    ASSERT_TRUE(before);
    DataManager::savedCurrentLaunchData(DataManager::getSharedSavedLaunchData());
    DataManager::writeSavedCopiesNow();
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(platform::storage::readFile(path) == before) << "the file's bytes changed";
  }
}

// What a start finds in "defaultconfig": a launch reply with a long list, its home, the user's
// and the browse data and a module source's items.
struct SavedFile {
  Value launch, home, user, browse, sources;
  SavedFile() {
    launch = {{"global_config", {{"v", 1}}}, {"user_state", {{"user_logged_in", 0}}}, {"top_searches", {"a"}}};
    for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) {
      launch["suggests"].push_back({{"id", i}, {"title", "T" + std::to_string(i)}});
    }
    home = launch;
    home["greeting"] = "Good Evening";
    user = {{"username", "ada"}, {"user_logged_in", 1}};
    browse = {{"browse_discover", Value::array({1, 2})}};
    sources = {{"content.getCharts", Value::array({{{"id", "c1"}}})}};
  }
  Value object() const {
    return {{Util::kCurrentDefaultConfigKey, launch}, {Util::kHomeKey, home}, {Util::kUserMyMusicKey, user},
            {DataManager::kBrowseDataKey, browse}, {DataManager::kHomeSourceApiDataKey, sources}};
  }
  // Saved as the manager saves them, then written out.
  void save() const {
    DataManager::savedCurrentLaunchData(DataManager::share(launch));
    DataManager::savedCurrentHomeData(home);
    DataManager::savedCurrentUserData(user);
    DataManager::savedBrowseData(browse);
    DataManager::savedCurrentData(&sources, DataManager::kHomeSourceApiDataKey);
    DataManager::writeSavedCopiesNow();
    DiskCache::current().waitUntilIdle();
  }
};

// A start reads the saved copies off the main thread: until the read ends the manager says they
// are not ready, and then every getter answers what the file holds, whatever its form; a damaged
// file answers nothing (and the start goes on).
TEST_F(DataManagerTest, AStartReadsTheSavedCopiesAsTheFileHoldsThem) {
  const SavedFile saved;
  const auto archive = Value::to_cbor(saved.object());
  const auto olderForm = platform::crypto::toString(
      *platform::crypto::aesCbcEncrypt(test::cacheFileKey(), platform::crypto::Bytes(16, 0), archive));
  std::string damaged = test::sealedCacheFile(archive);
  damaged[damaged.size() / 2] ^= 0x5a;
  const struct {
    const char* name;
    std::string file;  // empty: saved by the manager
    bool holds;
  } cases[] = {
      {"saved by the manager", "", true},
      {"of the current form", test::sealedCacheFile(archive), true},
      {"of the older form", olderForm, true},
      {"damaged", damaged, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Util::removeDataFile(Util::kDefaultConfigFile);
    restart();
    if (c.file.empty()) {
      saved.save();
    } else {
      ASSERT_TRUE(platform::storage::writeFileAtomically(Util::pathForDataFile(Util::kDefaultConfigFile), c.file));
    }
    restart();
    EXPECT_FALSE(data().savedCopiesReady());
    world().runUntilIdle();
    EXPECT_TRUE(data().savedCopiesReady());
    const auto orNothing = [&](const Value& v) { return c.holds ? std::optional<Value>(v) : std::nullopt; };
    EXPECT_EQ(DataManager::getSavedLaunchData(), orNothing(saved.launch));
    EXPECT_EQ(DataManager::getSavedHomeData(), orNothing(saved.home));
    EXPECT_EQ(DataManager::getSavedUserData(), orNothing(saved.user));
    EXPECT_EQ(DataManager::getSavedBrowseData(), orNothing(saved.browse));
    EXPECT_EQ(DataManager::getSavedHomeSourceApiData(), orNothing(saved.sources));
    EXPECT_EQ(DataManager::hasSavedLaunchData(), c.holds);
    EXPECT_EQ(data().getLaunchData(), c.holds ? saved.launch : Value::object());
    EXPECT_EQ(data().getHomeData(), c.holds ? saved.home : Value::object());
    EXPECT_EQ(data().getUserData(), c.holds ? saved.user : Value::object());
    EXPECT_EQ(data().getBrowseData(), c.holds ? saved.browse : Value::object());
    if (c.holds) EXPECT_TRUE(packed_list::isPacked(data().appLaunchData()["suggests"])) << "held packed";
  }
}

// A getter asked while the saved copies are being read, before anything else, waits for the
// file's value.
TEST_F(DataManagerTest, AGetterAskedDuringTheReadGetsTheFilesValue) {
  const SavedFile saved;
  saved.save();
  const struct {
    const char* name;
    std::function<Value()> get;
    Value expected;
  } getters[] = {
      {"getLaunchData", [] { return DataManager::sharedManager().getLaunchData(); }, saved.launch},
      {"getHomeData", [] { return DataManager::sharedManager().getHomeData(); }, saved.home},
      {"homepageData", [] { return DataManager::sharedManager().homepageData()["greeting"]; }, saved.home["greeting"]},
      {"getUserData", [] { return DataManager::sharedManager().getUserData(); }, saved.user},
      {"getBrowseData", [] { return DataManager::sharedManager().getBrowseData(); }, saved.browse},
      {"getSavedLaunchData", [] { return DataManager::getSavedLaunchData().value_or(Value()); }, saved.launch},
      {"getSavedHomeData", [] { return DataManager::getSavedHomeData().value_or(Value()); }, saved.home},
      {"getSavedBrowseData", [] { return DataManager::getSavedBrowseData().value_or(Value()); }, saved.browse},
      {"getSavedHomeSourceApiData", [] { return DataManager::getSavedHomeSourceApiData().value_or(Value()); },
       saved.sources},
  };
  for (const auto& getter : getters) {
    SCOPED_TRACE(getter.name);
    restart();
    ASSERT_FALSE(world().hasService<DataManager>()) << "made before its read could be held";
    test::HeldCacheQueue held;
    ASSERT_FALSE(data().savedCopiesReady());
    held.release();  // the read cannot have ended: its hand-over waited on the queue until now
    EXPECT_EQ(getter.get(), getter.expected);
    world().runUntilIdle();
    EXPECT_FALSE(held.gaveUp());
  }
}

// While the saved copies are being read: a save made
// meanwhile is newer than the file and stays, in memory and in the file; and a launch reply
// applied meanwhile (the service answered first) stays in force over the older saved copy.
TEST_F(DataManagerTest, WhatComesDuringTheReadOfTheSavedCopiesIsKept) {
  const SavedFile saved;
  saved.save();
  Value reply = home({{"v", 2}});
  reply["greeting"] = "Fresh";
  const Value browse = {{"browse_discover", Value::array({3})}};
  for (const bool replyFirst : {false, true}) {
    SCOPED_TRACE(replyFirst ? "the launch reply came first" : "a getter asks first");
    restart();
    ASSERT_FALSE(world().hasService<DataManager>()) << "made before its read could be held";
    auto held = std::make_unique<test::HeldCacheQueue>();
    ASSERT_FALSE(data().savedCopiesReady());
    int toldReady = 0;
    data().whenSavedCopiesReady([&] { ++toldReady; });
    DataManager::savedBrowseData(browse);
    if (replyFirst) {
      MelvoDefaultConfig::sharedDefaultConfig().successAsyncDefaultConfigAtAppLaunch(DataManager::share(reply), false);
      EXPECT_FALSE(data().savedCopiesReady()) << "the reply waited for the read";
    }
    held->release();
    // The read cannot have ended: its hand-over waited on the queue until now. (The reply's
    // user state, nobody signed in, is newer than the saved user.)
    EXPECT_EQ(data().getUserData(), replyFirst ? Value::object() : saved.user);
    EXPECT_EQ(DataManager::getSavedHomeSourceApiData(), saved.sources);
    EXPECT_EQ(data().getLaunchData(), replyFirst ? reply : saved.launch);
    EXPECT_EQ(data().getHomeData(), replyFirst ? reply : saved.home);
    EXPECT_EQ(DataManager::getSavedBrowseData(), browse);
    EXPECT_EQ(data().getBrowseData(), browse);
    world().runUntilIdle();
    EXPECT_FALSE(held->gaveUp()) << "a getter waited for a read that could not run";
    EXPECT_EQ(toldReady, 1);
    EXPECT_EQ(DataManager::getSavedLaunchData(), replyFirst ? reply : saved.launch);
    EXPECT_EQ(data().getHomeData(), replyFirst ? reply : saved.home);
    EXPECT_EQ(DataManager::getSavedUserData(), saved.user);
    DataManager::writeSavedCopiesNow();
    DiskCache::current().waitUntilIdle();
    restart();
    world().runUntilIdle();
    EXPECT_EQ(DataManager::getSavedBrowseData(), browse) << "the read overwrote a save";
    EXPECT_EQ(DataManager::getSavedLaunchData(), replyFirst ? reply : saved.launch);
    saved.save();
  }
}

// A first launch copy (the file held none) saved while the saved copies are being read is
// written at once, as when the answer is known at once: a first start ended within the gather
// delay still leaves the next start its home. A file that held one waits for the gathering.
TEST_F(DataManagerTest, AFirstLaunchCopySavedDuringTheReadIsWrittenAtOnce) {
  const std::string file = "Melvo." + std::string(Util::kDefaultConfigFile);
  const SavedFile saved;
  for (const bool fileHeldOne : {false, true}) {
    SCOPED_TRACE(fileHeldOne ? "the file held a launch copy" : "the file held none");
    Util::removeDataFile(Util::kDefaultConfigFile);
    restart();
    if (fileHeldOne) {
      saved.save();
    } else {
      DataManager::savedBrowseData(saved.browse);
      DataManager::writeSavedCopiesNow();
      DiskCache::current().waitUntilIdle();
    }
    restart();
    test::RenamesInto documents(Util::pathForDataFile(Util::kDefaultConfigFile).parent_path());
    ASSERT_TRUE(documents.watching());
    {
      test::HeldCacheQueue held;
      ASSERT_FALSE(data().savedCopiesReady());
      MelvoDefaultConfig::sharedDefaultConfig().successAsyncDefaultConfigAtAppLaunch(
          DataManager::share(home({{"v", 3}})), false);
    }
    world().runUntilIdle();
    Util::backgroundQueue().sync([] {});
    EXPECT_EQ(documents.onto(file), fileHeldOne ? 0 : 1);
    world().advance(DiskCache::kGatherSeconds);
    world().runUntilIdle();
    Util::backgroundQueue().sync([] {});
    EXPECT_EQ(documents.onto(file), fileHeldOne ? 1 : 0);
  }
}

// A saved copy applied again holds its long lists packed: a packed list is a list, not a member
// to take over from the home before it.
TEST_F(DataManagerTest, APackedListIsNotTakenOverFromThePreviousHome) {
  Value first = home({{"v", 0}});
  first["top_searches"] = Value::array({"old"});
  data().parseHomepageData(first, false);
  Value searches = Value::array();
  for (int i = 0; i < static_cast<int>(packed_list::kPackFrom); ++i) searches.push_back("s" + std::to_string(i));
  Value again = home({{"v", 1}});
  again["top_searches"] = packed_list::pack(searches);
  data().parseHomepageData(again, false);
  EXPECT_EQ(data().getTopSearchesData(), searches);
}

TEST_F(DataManagerTest, HomeParseWhileOfflineUpdatesMemoryOnly) {
  data().parseHomepageData(home({{"supported_languages", {"english"}}}), false);
  AppData::getSingleton().setExplicitOfflineMode(true);
  data().parseHomepageData(home({{"supported_languages", {"tamil"}}}), true);
  EXPECT_EQ(data().getSupportedLanguages(), Value::array({"tamil"}));
  auto saved = DataManager::getSavedHomeData();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*Util::get(*Util::get(*saved, "global_config"), "supported_languages"), Value::array({"english"}));
  EXPECT_TRUE(log->has(kHomeSuccessCached));
}

TEST_F(DataManagerTest, ARepliesThatIsNotADictionaryIsIgnoredWithoutNotice) {
  for (const Value& v : {Value(), Value::array({1}), Value::object(), Value("text")}) data().parseHomepageData(v, false);
  EXPECT_FALSE(log->has("post:fetchHomePageStatus*"));
  EXPECT_FALSE(DataManager::getSavedHomeData().has_value());
}

TEST_F(DataManagerTest, UserPhoneNumbersOfSavedCopiesLiveInTheSecureStore) {
  Value h = home(Value::object());
  h["user_state"] = {{"user_logged_in", 1},
                     {"username", "ada"},
                     {"registered_phone", "9123456789"},
                     {"vek_user_data", {{"phone_number", "ENC"}}}};
  data().parseHomepageData(h, false);
  DataManager::savedCurrentLaunchData(h);
  for (auto key : {Util::kHomeKey, Util::kCurrentDefaultConfigKey}) {
    auto raw = Util::loadDataFromDisk(Util::kDefaultConfigFile, key);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->dump().find("9123456789"), std::string::npos) << key;
    EXPECT_EQ(raw->dump().find("vek_user_data"), std::string::npos) << key;
  }
  // Read back whole, so the next start loses nothing.
  auto home = DataManager::getSavedHomeData();
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(*Util::get(*Util::get(*home, "user_state"), "registered_phone"), "9123456789");
  restart();
  // The holder loads the saved copies at creation.
  EXPECT_EQ(*Util::get(*Util::get(data().getHomeData(), "user_state"), "registered_phone"), "9123456789");
}

// A copy without secrets is saved as it stands and leaves nothing of an earlier copy's secrets
// to be added back when it is read.
TEST_F(DataManagerTest, ACopyWithoutSecretsReadsBackAsSaved) {
  Value withPhone = home(Value::object());
  withPhone["user_state"] = {{"username", "ada"}, {"registered_phone", "9123456789"}};
  Value plain = home(Value::object());
  plain["user_state"] = {{"username", "ada"}};
  DataManager::savedCurrentLaunchData(withPhone);
  DataManager::savedCurrentLaunchData(plain);
  restart();
  EXPECT_EQ(DataManager::getSavedLaunchData(), std::optional<Value>(plain));
}

// A copy saved in this World reads back at once, also while the cache's queue is still busy
// with earlier writes; a removed one reads as absent; a restart reads what reached the file.
TEST_F(DataManagerTest, SavedCopiesReadBackWithoutWaitingForTheCacheWrites) {
  const Value launch = {{"global_config", {{"v", 1}}}, {"user_state", {{"registered_phone", "9123456789"}}}};
  const Value browse = {{"browse_discover", Value::array({1, 2})}};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // A write that takes long: the queue is held until the reads below are done. A read that
  // waits for the queue would never end; the hold gives up after a while instead and says so.
  auto gaveUp = std::make_shared<std::atomic<bool>>(false);
  Util::backgroundQueue().async([released, gaveUp] {
    if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready) gaveUp->store(true);
  });
  DataManager::savedCurrentLaunchData(launch);
  DataManager::savedBrowseData(browse);
  EXPECT_EQ(DataManager::getSavedLaunchData(), std::optional<Value>(launch));
  EXPECT_EQ(DataManager::getSavedBrowseData(), std::optional<Value>(browse));
  DataManager::savedCurrentData(nullptr, DataManager::kBrowseDataKey);
  EXPECT_FALSE(DataManager::getSavedBrowseData().has_value());
  release.set_value();
  Util::backgroundQueue().sync([] {});
  EXPECT_FALSE(gaveUp->load()) << "a read waited for the cache's queue";

  restart();
  EXPECT_EQ(DataManager::getSavedLaunchData(), std::optional<Value>(launch));
  EXPECT_FALSE(DataManager::getSavedBrowseData().has_value());
}

TEST_F(DataManagerTest, ModuleSourceIsFetchedOncePerHomeParse) {
  data().parseHomepageData(home(Value::object()), false);
  const std::string source = "content.getCharts";
  data().fetchDataForSource(source);
  data().fetchDataForSource(source);
  EXPECT_EQ(data().sourceFetchState(source), DataManager::kSourceFetching);
  ASSERT_TRUE(waitFor([&] { return data().sourceFetchState(source) == DataManager::kSourceDone; }));
  data().fetchDataForSource(source);
  world().runUntilIdle();
  EXPECT_EQ(service.requestsFor(source).size(), 1u);
  auto saved = DataManager::getSavedHomeSourceApiData();
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(Util::isNonEmptyArray(Util::get(*saved, source)));
  EXPECT_TRUE(log->has(R"(post:fetchHomePageStatus {"status":"success"})"));

  // A failed source stays failed until the next home parse.
  data().parseHomepageData(home(Value::object()), false);
  service.script(source, ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  data().fetchDataForSource(source);
  ASSERT_TRUE(waitFor([&] { return data().sourceFetchState(source) == DataManager::kSourceFailed; }));
  data().fetchDataForSource(source);
  world().runUntilIdle();
  EXPECT_EQ(service.requestsFor(source).size(), 2u);
  data().parseHomepageData(home(Value::object()), false);
  data().fetchDataForSource(source);
  ASSERT_TRUE(waitFor([&] { return data().sourceFetchState(source) == DataManager::kSourceDone; }));
  EXPECT_EQ(service.requestsFor(source).size(), 3u);
}

TEST_F(DataManagerTest, SourceNamesFromServerDataMustBePlainMethodNames) {
  for (const std::string bad : {"content.getCharts&__call=user.logout", "a b", "../x"}) {
    data().fetchDataForSource(bad);
    EXPECT_EQ(data().sourceFetchState(bad), DataManager::kSourceFailed) << bad;
  }
  data().fetchDataForSource("");
  world().runUntilIdle();
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(DataManagerTest, SourceRepliesStoreTheirItems) {
  struct Case {
    Value reply;
    bool stored;
  };
  const Case cases[] = {{Value::array({{{"id", "1"}}}), true},
                        {{{"results", Value::array({{{"id", "2"}}})}}, true},
                        {Value::array(), false},
                        {{{"results", Value::array()}}, false},
                        {{{"other", 1}}, false},
                        {"text", false}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string source = "s" + std::to_string(i++);
    log->clear();
    data().parseSourceData(c.reply, source);
    auto saved = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
    EXPECT_EQ(Util::get(saved, source) != nullptr, c.stored) << c.reply.dump();
    EXPECT_EQ(log->has("post:fetchHomePageStatus*"), c.stored) << c.reply.dump();
  }
}

TEST_F(DataManagerTest, FeaturedChannelsGroupInRowsOfTwo) {
  auto channel = [](int id, bool featured, const char* subType) {
    return Value{{"id", std::to_string(id)},
                 {"type", "channel"},
                 {"sub_type", subType},
                 {"more_info", {{"is_featured", featured ? "true" : "false"}, {"sub_type", subType}}}};
  };
  Value channels = Value::array();
  for (int i = 1; i <= 5; ++i) channels.push_back(channel(i, true, "mood"));
  channels.push_back(channel(6, true, "brand"));
  channels.push_back(channel(7, false, "genre"));
  data().parseBrowsepageData({{"browse_discover", channels}});
  const Value grid = data().getChannelData();
  ASSERT_EQ(grid.size(), 3u);
  EXPECT_EQ(grid[0].size(), 2u);
  EXPECT_EQ(grid[1].size(), 2u);
  EXPECT_EQ(grid[2].size(), 1u);
  EXPECT_EQ(grid[2][0]["id"], "5");
  ASSERT_EQ(data().moreChannels().size(), 2u);
  EXPECT_EQ(data().moreChannels()[0]["id"], "6");
  EXPECT_EQ(data().moreChannels()[1]["id"], "7");
  EXPECT_EQ(data().filteredChannels(), grid);
}

TEST_F(DataManagerTest, BrowseListsLeaveOutWeeklyTopSongsOfChosenLanguages) {
  AppData::setLanguages({"english"});
  data().parseHomepageData(home({{"weekly_top_songs_listid", {{"english", {{"listid", "9100003"}}}}}}), false);
  data().parseBrowsepageData({{"charts",
                               {{{"id", "9100003"}, {"type", "playlist"}},
                                {{"id", "9100004"}, {"type", "playlist"}},
                                {{"id", "1"}, {"type", "album"}}}},
                              {"new_albums", {{{"id", "2"}, {"type", "album"}}, {{"id", "3"}, {"type", "song"}}}},
                              {"top_shows", {{"shows", {{{"id", "s"}, {"type", "show"}}, {{"id", "e"}, {"type", "episode"}}}}}},
                              {"radio", {{"featured_stations", {{{"id", "r"}}}}}}});
  const Value charts = data().getCharts();
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0]["id"], "9100004");
  EXPECT_EQ(data().getNewAlbums().size(), 1u);
  EXPECT_EQ(data().getTopShows(), Value::array({{{"id", "s"}, {"type", "show"}}}));
  EXPECT_EQ(data().getFeaturedStation().size(), 1u);
  EXPECT_TRUE(log->has(R"(post:fetchBrowsePageStatus {"status":"success"})"));
  EXPECT_TRUE(DataManager::getSavedBrowseData().has_value());
  EXPECT_EQ(data().getRecentlyPlayed().size(), 1u);
}

TEST_F(DataManagerTest, FetchesAgainstTheLocalService) {
  data().fetchHomepageData();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  auto request = service.requestsFor(DataManager::kHomeMethod).at(0);
  EXPECT_EQ(request.param("type"), "all");
  EXPECT_EQ(request.param("n"), "10");
  data().fetchBrowsepageData();
  ASSERT_TRUE(waitForLog(R"(post:fetchBrowsePageStatus {"status":"success"})"));
  EXPECT_EQ(data().getChannels().size(), 4u);

  // Failures: the connection-error screen and the notice, except offline with home data held.
  service.script(DataManager::kHomeMethod, ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  log->clear();
  data().fetchHomepageData();
  ASSERT_TRUE(waitForLog(kHomeFailure));
  EXPECT_TRUE(log->has("throwConnectionError:2"));
  network(ReachabilityStatus::NotReachable);
  service.script(DataManager::kHomeMethod, ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  log->clear();
  data().fetchHomepageData();
  ASSERT_TRUE(waitFor([&] { return service.requestsFor(DataManager::kHomeMethod).size() == 3; }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(log->has(kHomeFailure));
  EXPECT_FALSE(log->has("throwConnectionError:2"));
}

TEST_F(DataManagerTest, GenericFetchAnnouncesItsStates) {
  std::vector<int> codes;
  auto token = world().notifications().addObserver(
      kApiDataManagerNotification, nullptr,
      [&](const platform::Notification& n) { codes.push_back(static_cast<int>(n.userInfo["status"].get<int>())); });
  auto screen = std::make_shared<int>(1);
  data().fetchDataFrom("content.getCharts", nullptr, screen);
  ASSERT_TRUE(waitFor([&] { return codes.size() == 2; }));
  EXPECT_EQ(codes, (std::vector<int>{1, 2}));
  EXPECT_TRUE(data().getCurrentResponseDataFor(screen).has_value());
  EXPECT_FALSE(data().getCurrentResponseDataFor(std::make_shared<int>(2)).has_value());
  service.script("content.getCharts", ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  data().fetchData("content.getCharts", nullptr);
  ASSERT_TRUE(waitFor([&] { return codes.size() == 4; }));
  EXPECT_EQ(codes[3], 3);
  EXPECT_EQ(data().getRequestedVC(), nullptr);
}

// A reply with an error status is a failure on the launch, home and browse roads whatever its
// body (a gateway's message during an outage, an error object, even the service's good answer):
// the screens hear "failure", the log names the status, and the good copies kept for offline
// starts stay as they were.
TEST_F(DataManagerTest, AnErrorStatusFailsEveryFeedRoadAndKeepsTheStoredCopies) {
  auto& launch = MelvoDefaultConfig::sharedDefaultConfig();
  launch.refreshAsyncDefaultConfigAtAppLaunch();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  log->clear();
  data().fetchHomepageData();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  data().fetchBrowsepageData();
  ASSERT_TRUE(waitForLog(R"(post:fetchBrowsePageStatus {"status":"success"})"));
  ASSERT_TRUE(settle());
  const Value goodLaunch = DataManager::getSavedLaunchData().value_or(Value());
  const Value goodHome = DataManager::getSavedHomeData().value_or(Value());
  const Value goodBrowse = DataManager::getSavedBrowseData().value_or(Value());
  ASSERT_TRUE(Util::isNonEmptyDictionary(goodLaunch));
  ASSERT_TRUE(Util::isNonEmptyDictionary(goodHome));
  ASSERT_TRUE(Util::isNonEmptyDictionary(goodBrowse));

  struct Road {
    const char* method;
    std::function<void()> fetch;
    const char* failure;
    const Value* goodBody;
  };
  const Road roads[] = {
      {MelvoDefaultConfig::kLaunchMethod, [&] { launch.refreshAsyncDefaultConfigAtAppLaunch(); }, kHomeFailure,
       &goodLaunch},
      {DataManager::kHomeMethod, [&] { data().fetchHomepageData(); }, kHomeFailure, &goodHome},
      {DataManager::kBrowseMethod, [&] { data().fetchBrowsepageData(); },
       R"(post:fetchBrowsePageStatus {"status":"failure"})", &goodBrowse},
  };
  for (const int status : {500, 502, 503, 404, 401}) {
    for (const Road& road : roads) {
      const Value bodies[] = {Value{{"message", "Service Unavailable"}}, Value{{"error", "boom"}}, *road.goodBody};
      for (const Value& body : bodies) {
        SCOPED_TRACE(std::string(road.method) + " " + std::to_string(status) + " " + body.dump().substr(0, 60));
        service.clearScripts(road.method);
        service.script(road.method, ScriptedReply::json(body, status).always());
        log->clear();
        platform::LogCapture capture;
        road.fetch();
        ASSERT_TRUE(waitForLog(road.failure)) << log->dump();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(log->has(kHomeSuccessFresh)) << log->dump();
        EXPECT_FALSE(log->has(R"(post:fetchBrowsePageStatus {"status":"success"})")) << log->dump();
        EXPECT_TRUE(capture.contains("service.request", "failed: HTTP " + std::to_string(status)));
        EXPECT_EQ(DataManager::getSavedLaunchData().value_or(Value()), goodLaunch);
        EXPECT_EQ(DataManager::getSavedHomeData().value_or(Value()), goodHome);
        EXPECT_EQ(DataManager::getSavedBrowseData().value_or(Value()), goodBrowse);
      }
      service.clearScripts(road.method);
    }
  }
}

}  // namespace
}  // namespace melvo
