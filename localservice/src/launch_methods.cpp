// Launch data, the home feed and the browse modules.
//
// catalogue/launch.json holds the launch configuration (global_config, user_state,
// top_searches, ...); catalogue/home.json the home feed: "modules" (module id -> entry with a
// position), "items" (source -> item array) and "extras" (keys sent with the first page, such
// as radio and top_shows); catalogue/browse.json the browse reply as it is sent, and
// catalogue/browse_all.json the browse page's own modules.
#include <algorithm>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr long long kDefaultHomePageSize = 10;

const Value& memberOf(const Value& object, const char* key) {
  static const Value null;
  if (!object.is_object()) return null;
  auto it = object.find(key);
  return it == object.end() ? null : *it;
}

long long positionOf(const Value& entry) { return catalogueInteger(memberOf(entry, "position")); }

// Page p (from 1) of the home feed with n modules a page: the modules by position, the item
// arrays of their sources, greeting and last_page; the extras on the first page.
Value homePage(const Catalogue& catalogue, long long p, long long n) {
  const Value& home = catalogue.document("home");
  if (p < 1) p = 1;
  if (n <= 0) n = kDefaultHomePageSize;

  std::vector<std::pair<std::string, const Value*>> modules;
  const Value& table = memberOf(home, "modules");
  if (table.is_object()) {
    for (auto it = table.begin(); it != table.end(); ++it) modules.emplace_back(it.key(), &it.value());
  }
  std::stable_sort(modules.begin(), modules.end(),
                   [](const auto& a, const auto& b) { return positionOf(*a.second) < positionOf(*b.second); });

  Value reply = Value::object();
  Value pageModules = Value::object();
  const Value& items = memberOf(home, "items");
  long long first = (p - 1) * n;
  long long total = static_cast<long long>(modules.size());
  for (long long i = first; i < std::min(total, first + n); ++i) {
    const auto& [key, entry] = modules[static_cast<std::size_t>(i)];
    pageModules[key] = *entry;
    const Value& source = memberOf(*entry, "source");
    if (source.is_string()) {
      const Value& list = memberOf(items, source.get<std::string>().c_str());
      if (list.is_array()) reply[source.get<std::string>()] = list;
    }
  }
  reply["modules"] = pageModules;
  reply["last_page"] = first + n >= total;
  if (p == 1) {
    const Value& extras = memberOf(home, "extras");
    if (extras.is_object()) {
      for (auto it = extras.begin(); it != extras.end(); ++it) reply[it.key()] = it.value();
    }
    const Value& greeting = memberOf(home, "greeting");
    if (greeting.is_string()) reply["greeting"] = greeting;
  }
  return reply;
}

ApiResponse launchData(const ApiCall& call) {
  long long p = call.intParam("p", 1);
  Value reply = homePage(call.catalogue, p, call.intParam("n", kDefaultHomePageSize));
  if (p <= 1) {
    const Value& launch = call.catalogue.document("launch");
    for (auto it = launch.begin(); it != launch.end(); ++it) reply[it.key()] = it.value();
    // A signed-in user (recorded by the login methods in the state) shows in user_state, to
    // requests that carry that user's login cookie "I" (a user state scripted without a login
    // cookie shows to every request).
    if (call.state.contains("user_state") && carriesLoginCookie(call)) reply["user_state"] = call.state["user_state"];
  }
  return reply;
}

ApiResponse homepageData(const ApiCall& call) {
  return homePage(call.catalogue, call.intParam("p", 1), call.intParam("n", kDefaultHomePageSize));
}

ApiResponse browseModules(const ApiCall& call) { return call.catalogue.document("browse"); }

// The browse page's own modules (catalogue/browse_all.json), asked with no parameters.
ApiResponse browseAll(const ApiCall& call) { return call.catalogue.document("browse_all"); }

}  // namespace

void registerLaunchMethods(MethodTable& table) {
  table.add("app.getLaunchData", launchData);
  table.add("content.getHomepageDataV2", homepageData);
  table.add("content.getBrowseModules", browseModules);
  table.add("browse.getAll", browseAll);
}

}  // namespace melvo::localservice
