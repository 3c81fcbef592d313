// A whole session as a host runs it against the local service: start-up, the applied state a
// host reads back (flags, languages, home modules with their items, the module source of its
// own), a carrier login, the signed-in user seen again in the refreshed launch data, logout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launch_test_support.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/launch_config.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"

namespace melvo {
namespace {

// Home modules in screen order with the titles of their items: items travel in the home data
// under the module's source, or, for a source with an API of its own, in the saved source data.
struct ModuleView {
  std::string title;
  std::string source;
  std::vector<std::string> itemTitles;
};

std::vector<ModuleView> homeModules(const Value& home, const Value& sourceData) {
  std::vector<std::pair<long long, ModuleView>> ordered;
  const Value* modules = Util::get(home, "modules");
  if (!Util::isNonEmptyDictionary(modules)) return {};
  for (const auto& [key, module] : modules->items()) {
    ModuleView view{Util::checkAndReturnString(Util::get(module, "title")),
                    Util::checkAndReturnString(Util::get(module, "source")),
                    {}};
    const Value* items = Util::get(home, view.source);
    if (!Util::isNonEmptyArray(items)) items = Util::get(sourceData, view.source);
    if (Util::isNonEmptyArray(items)) {
      for (const auto& item : *items) view.itemTitles.push_back(Util::checkAndReturnString(Util::get(item, "title")));
    }
    ordered.emplace_back(Util_n::intFrom(Util::get(module, "position")), std::move(view));
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ModuleView> out;
  for (auto& [position, view] : ordered) out.push_back(std::move(view));
  return out;
}

class LaunchWalkthroughTest : public test::SessionTest {};

TEST_F(LaunchWalkthroughTest, StartUpCarrierLoginAndLogout) {
  AppDataState::getSingleton().explicitInit();
  AppDataState::getSingleton().monitorReachability();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  ASSERT_TRUE(settle());

  AppData& app = AppData::getSingleton();
  DataManager& data = DataManager::sharedManager();
  EXPECT_FALSE(app.isCleverTapEnabled());
  EXPECT_EQ(data.getSupportedLanguages(), Value::array({"english", "hindi", "tamil", "punjabi"}));
  EXPECT_EQ(data.getSupportedRadioLanguages(), Value::array({"english", "hindi"}));
  EXPECT_FALSE(UserData::singleton().loggedIn());
  // The browse page came with the launch fetch.
  EXPECT_TRUE(log->has(R"(post:fetchBrowsePageStatus {"status":"success"})")) << log->dump();
  EXPECT_FALSE(data.getChannelData().empty());

  // Every module of the first home page has readable item titles: those that came with the
  // home data at once, those with a source API of their own once their source is fetched.
  std::vector<ModuleView> modules = homeModules(data.getHomeData(), Value::object());
  ASSERT_GE(modules.size(), 2u);
  EXPECT_EQ(modules.front().title, "Trending Now");
  for (const auto& m : modules) {
    if (m.itemTitles.empty()) data.fetchDataForSource(m.source);
  }
  ASSERT_TRUE(settle());
  modules = homeModules(data.getHomeData(), DataManager::getSavedHomeSourceApiData().value_or(Value::object()));
  for (const auto& m : modules) {
    EXPECT_FALSE(m.itemTitles.empty()) << m.title;
    for (const auto& title : m.itemTitles) EXPECT_FALSE(title.empty()) << m.title;
  }

  // The host's carrier user signs in; the launch data fetched after the login shows the user.
  log->clear();
  VekUserManager::sharedManager().requestVekLogin(
      Value{{"ssoToken", "demo-sso"}, {"lbCookie", "demo-lb"}, {"vToken", "demo-vtoken"},
            {"subscriberId", "demo-subscriber"}, {"deviceInfo", {{"model", "demo"}}}},
      VekUserManager::kCarrierLogin);
  ASSERT_TRUE(waitForLog(R"(post:com.melvo.user {"status":"success","type":"login"})")) << log->dump();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  ASSERT_TRUE(settle());
  UserData& user = UserData::singleton();
  EXPECT_TRUE(user.loggedIn());
  EXPECT_EQ(user.loginType(), UserData::kLoginCarrier);
  EXPECT_FALSE(user.getLoggedInUserName().empty());
  EXPECT_EQ(user.displayName(), "Demo");
  EXPECT_EQ(Util_n::intFrom(Util::get(data.getUserData(), "user_logged_in")), 1);
  EXPECT_TRUE(VekUserManager::sharedManager().isVekLoggedIn());
  EXPECT_EQ(VekUserManager::sharedManager().getPhoneNumber(), "9876543210");
  EXPECT_FALSE(log->has("post:com.melvoSDK.user.login*"));

  // Logout: the anonymous launch data comes back and the user stays signed out.
  log->clear();
  user.logOut();
  ASSERT_TRUE(waitForLog(R"(post:com.melvoSDK.user.logout {"status":"success"})"));
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(user.loggedIn());
  EXPECT_TRUE(data.getUserData().empty());
}

}  // namespace
}  // namespace melvo
