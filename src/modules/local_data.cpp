/*
 * Listens for two notifications on behalf of the adopting screen. A language change only raises a
 * flag for the adopter to act on later. A follow update is first parsed whole and then, if it
 * succeeded, adds the entity to the library or removes it.
 */
#include "modules/local_data.h"

#include <string>

#include "library/library_manager.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

// The follow update's four strings; any of them missing or not a string voids the update.
struct FollowUpdate {
  std::string status, typeID, personType, type;
};

// Reads left to right and stops at the first failure, so out may be partly filled when this
// returns false; use it only after true.
bool readFollowUpdate(const Value& info, FollowUpdate& out) {
  if (!info.is_object()) return false;
  const auto read = [&info](const char* key, std::string& into) {
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  return read("status", out.status) && read("typeID", out.typeID) && read("personType", out.personType) &&
         read("type", out.type);
}

}  // namespace

void LocalDataProtocol::registerForLocalDataUpdate() {
  // The kept tokens double as the mark that registration is done.
  if (!localDataObservers_.empty()) return;
  auto& center = platform::World::current().notifications();
  localDataObservers_.push_back(center.addObserver(
      kLanguageChangeNotification, nullptr, [this](const platform::Notification&) { cookiesUpdated = true; }));
  localDataObservers_.push_back(center.addObserver(
      MyLibraryManager::kFollowUpdateNotification, nullptr, [](const platform::Notification& n) {
        FollowUpdate update;
        if (!readFollowUpdate(n.userInfo, update) || update.status != "success") return;
        if (update.type == "follow") {
          MyLibraryManager::sharedManager().fetchandUpdateEntity(update.typeID, update.personType);
        } else if (update.type == "unfollow") {
          MyLibraryManager::sharedManager().removeEntityFromLibrary(update.typeID, update.personType);
        }
      }));
}

}  // namespace melvo
