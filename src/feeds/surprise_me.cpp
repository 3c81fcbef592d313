/*
 * Draws a random list id from the launch data, requests its songs and checks the reply; the caller
 * joins the two halves by handing the reply to songsOf.
 */
#include "feeds/surprise_me.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "dialogs/app_alert.h"
#include "dialogs/modal_util.h"
#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "service/api.h"
#include "service/app_data.h"

namespace melvo::surprise_me {

bool request(std::function<void(const Value& reply)> reply, std::function<void()> failure) {
  const auto ids = AppData::getSurpriseMeIDsArray();
  if (ids.empty()) return false;
  // The draw is clamped below: with 3 ids, a draw of 3 becomes index 2.
  const auto index = static_cast<std::size_t>(Util::randFrom(0, static_cast<std::int32_t>(ids.size())));
  const Value& id = ids[std::min(index, ids.size() - 1)];
  // A string id goes in as it is, since dump() would wrap it in quotes; an id of another kind is
  // sent as its JSON text, so 57 becomes "57".
  const Value params{{"listid", id.is_string() ? id.get<std::string>() : id.dump()},
                     {"count", std::to_string(kSongCount)}};
  AppAlert::getSingleton().simpleAlert(kToast, AppAlertNeutral);
  API::GET(kMethod, &params, true, false, std::move(reply), [failure = std::move(failure)](const OptionalError&) {
    if (failure) failure();
  });
  return true;
}

const Value* songsOf(const Value& reply) {
  const Value* list = Util::isNonEmptyDictionary(reply) ? Util::get(reply, "list") : nullptr;
  if (Util::isNonEmptyArray(list)) return list;
  showFailed();
  return nullptr;
}

void showFailed() { ModalUtil::showSimpleAlert(kFailedTitle, kFailedMessage); }

}  // namespace melvo::surprise_me
