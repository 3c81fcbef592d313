#pragma once
// What the analytics layer reads of the subsystems built above it. Each owner implements its
// port and registers it in the World at start-up (platform::setService<Port>(world, ...)); the forwarders
// here answer neutrally ("" / 0 / false / an empty object) when nothing is registered or the
// port throws. Tests register fakes.
//
//   ModuleFeedsPort        module feeds: a section's layout code and its tracking name
//   PlayerScreenStatePort  player screens: lyrics panel open, controls side, thumbs-up selected
//   LyricsPort             lyrics: whether a song has lyrics
// The play queue (PlayerLogicPort) is in media_events.h and the screen on top
// (CurrentScreenPort) in screen_names.h. The carrier user's id is read from the service
// layer's carrier sign-on directly.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class ModuleFeedsPort {
 public:
  virtual ~ModuleFeedsPort() = default;
  // `Layout typeFor:`: the section's layout code (`SectionType`), 0 when it has none.
  virtual int typeFor(const Value& section) = 0;
  // `DataUtil getSectionTypeStringFromEnum:`: the tracking name of a code ("" when none).
  virtual std::string getSectionTypeStringFromEnum(int sectionType) = 0;
};

class PlayerScreenStatePort {
 public:
  virtual ~PlayerScreenStatePort() = default;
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

namespace analytics_ports {
int typeFor(const Value* section);
std::string getSectionTypeStringFromEnum(int sectionType);
bool isLyricsViewOpen();
int controlsSide();
bool thumpUpSong();
bool hasLyrics(const Value* song);
// The carrier user's id (`SSOZLAUtil getVEKID:` of the saved carrier record); "" when none.
std::string getVEKID();
}  // namespace analytics_ports

}  // namespace melvo
