// The songs the service records as downloaded by the signed-in user ("subscription.getCache"):
// with "onlypids" = "true" the list of their ids, otherwise the list of their song records
// (ids the catalogue does not know are left out).
//
// State keys read: "signed_in" (the user the login methods signed in), "login_cookie" (see
// carriesLoginCookie) and "downloaded_songs" (user id -> array of song ids; none: an empty
// list). A request with no signed-in user, or without that user's login cookie, gets the
// failure envelope.
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr const char* kDownloadsKey = "downloaded_songs";
constexpr const char* kSignedInKey = "signed_in";

ApiResponse downloadList(const ApiCall& call) {
  auto user = call.state.find(kSignedInKey);
  if (user == call.state.end() || !user->is_string() || !carriesLoginCookie(call)) {
    return failureReply("Please login to continue", "LOGIN_REQUIRED");
  }
  Value ids = Value::array();
  if (auto all = call.state.find(kDownloadsKey); all != call.state.end() && all->is_object()) {
    auto mine = all->find(user->get<std::string>());
    if (mine != all->end() && mine->is_array()) ids = *mine;
  }
  if (call.paramOr("onlypids", "") == "true") return ids;
  Value songs = Value::array();
  for (const auto& id : ids) {
    if (!id.is_string()) continue;
    if (const Value* song = call.catalogue.find(id.get<std::string>(), "song")) songs.push_back(*song);
  }
  return songs;
}

}  // namespace

void registerSubscriptionMethods(MethodTable& table) { table.add("subscription.getCache", downloadList); }

}  // namespace melvo::localservice
