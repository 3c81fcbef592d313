#pragma once
// What the analytics layer reads of the subsystems built above it. Each owner implements its
// port and registers it in the World at start-up (world.setService<Port>(...)); the forwarders
// here answer neutrally ("" / 0 / false / an empty object) when nothing is registered or the
// port throws. Tests register fakes.
//
//   ModuleFeedsPort   module feeds: a section's layout code and its tracking name
//   PlayerScreenPort  player screens: lyrics panel open, controls side, thumbs-up selected
//   LyricsPort        lyrics: whether a song has lyrics
//   CarrierUserPort   carrier sign-on: the carrier user's id
// The play queue (PlayerLogicPort) is in media_events.h and the screen on top
// (CurrentScreenPort) in screen_names.h.
//
// The other way round, analytics serves the launch layer's AnalyticsSessionPort (structured
// events with their tracking dictionary, the event store's overflow check);
// analytics::installPorts(world) registers it through installSessionPort.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

class ModuleFeedsPort {
 public:
  virtual ~ModuleFeedsPort() = default;
  // `Layout typeFor:`: the section's layout code (`SectionType`), 0 when it has none.
  virtual int typeFor(const Value& section) = 0;
  // `DataUtil getSectionTypeStringFromEnum:`: the tracking name of a code ("" when none).
  virtual std::string getSectionTypeStringFromEnum(int sectionType) = 0;
};

class PlayerScreenPort {
 public:
  virtual ~PlayerScreenPort() = default;
  // The player screen's lyrics panel is open.
  virtual bool isLyricsViewOpen() = 0;
  // Position code of the player controls (2 and 3: full screen).
  virtual int controlsSide() = 0;
  // The thumbs-up button of the player controls is selected.
  virtual bool thumpUpSong() = 0;
};

class LyricsPort {
 public:
  virtual ~LyricsPort() = default;
  virtual bool hasLyrics(const Value& song) = 0;
};

class CarrierUserPort {
 public:
  virtual ~CarrierUserPort() = default;
  // The signed-in carrier user's id; "" when none.
  virtual std::string getVEKID() = 0;
};

namespace analytics_ports {
int typeFor(const Value* section);
std::string getSectionTypeStringFromEnum(int sectionType);
bool isLyricsViewOpen();
int controlsSide();
bool thumpUpSong();
bool hasLyrics(const Value* song);
std::string getVEKID();

// Registers analytics as the launch layer's AnalyticsSessionPort: trackPageView goes to
// `Util_n::trackPageView(event, trackingDict)`, the overflow check to the event store.
void installSessionPort(platform::World& world);
}  // namespace analytics_ports

}  // namespace melvo
