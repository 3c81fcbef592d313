/*
 * Answers questions about higher subsystems by looking up the owner's port at each call, so a port
 * registered late is still found. Forwarders that take a dictionary test it before dereferencing,
 * so a port is handed a reference and need not deal with null. The carrier id is read from the
 * saved user data instead, without a port.
 */
#include "analytics/analytics_ports.h"

#include <exception>

#include "foundation/value_guards.h"
#include "platform/runtime/port_lookup.h"
#include "service/sso_util.h"
#include "service/vek_user_manager.h"

namespace melvo::analytics_ports {

namespace {
// R is deduced from the neutral value, which is why the string forwarder passes an explicit
// std::string().
template <class Port, class R, class F>
R ask(R neutral, F&& f) {
  Port* port = platform::findPort<Port>("analytics");
  if (!port) return neutral;
  try {
    return f(*port);
  } catch (const std::exception&) {
    return neutral;
  }
}
}  // namespace

int typeFor(const Value* section) {
  if (!Util::isNonEmptyDictionary(section)) return 0;
  return ask<ModuleFeedsPort>(0, [&](ModuleFeedsPort& p) { return p.typeFor(*section); });
}

std::string getSectionTypeStringFromEnum(int sectionType) {
  return ask<ModuleFeedsPort>(std::string(),
                              [&](ModuleFeedsPort& p) { return p.getSectionTypeStringFromEnum(sectionType); });
}

bool isLyricsViewOpen() {
  return ask<PlayerScreenStatePort>(false, [](PlayerScreenStatePort& p) { return p.isLyricsViewOpen(); });
}

int controlsSide() {
  return ask<PlayerScreenStatePort>(0, [](PlayerScreenStatePort& p) { return p.controlsSide(); });
}

bool thumpUpSong() {
  return ask<PlayerScreenStatePort>(false, [](PlayerScreenStatePort& p) { return p.thumpUpSong(); });
}

bool hasLyrics(const Value* song) {
  if (!Util::isNonEmptyDictionary(song)) return false;
  return ask<LyricsPort>(false, [&](LyricsPort& p) { return p.hasLyrics(*song); });
}

std::string getVEKID() {
  // Tested here because this path does not go through ask.
  if (!platform::World::exists()) return {};
  return SSOZLAUtil::getVEKID(VekUserManager::sharedManager().savedDAZUserData());
}

}  // namespace melvo::analytics_ports
