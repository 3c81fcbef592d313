/*
 * Answers display questions from the World's service objects or from ports looked up by type, and
 * nothing is cached, so a later call sees a changed setting or port. Service readers test for a
 * World before they touch a singleton; port readers test the pointer and then run the call inside
 * guardedCall with a fallback value.
 */
#include "content/display_context.h"

#include "foundation/view_type.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo::display_context {

namespace {

// The port type picks the port; the text only names the asking side.
template <class Port>
Port* port() {
  return platform::findPort<Port>("content");
}

}  // namespace

bool isInOfflineMode() {
  if (!platform::World::exists()) return false;
  return AppDataState::getSingleton().isInOfflineMode();
}

bool disableExplicit() {
  if (!platform::World::exists()) return false;
  return Settings::singleton().disableExplicit();
}

bool isVideoEnabled() {
  // True here, unlike its neighbours: the neutral answer keeps video shown.
  if (!platform::World::exists()) return true;
  return Settings::singleton().isVideoEnabled();
}

int currentViewType() { return view_type::current(); }

Value thirdPartyVideosExtraData() {
  auto* p = port<NowPlayingClipPort>();
  if (p == nullptr) return Value::object();
  return platform::guardedCall("content", "the now-playing clip's extra data", Value::object(),
                               [p] { return p->getThirdPartyVideosExtraData(); });
}

Value currentUserData() {
  if (!platform::World::exists()) return Value::object();
  return UserData::singleton().userData();
}

bool isUserPlaylist(const std::string& playlistId) {
  // An empty id is answered without asking the port.
  if (playlistId.empty()) return false;
  auto* p = port<UserPlaylistPort>();
  if (p == nullptr) return false;
  return platform::guardedCall("content", "asking whether a playlist is the user's", false,
                               [&] { return p->isUserPlaylist(playlistId); });
}

}  // namespace melvo::display_context
