#pragma once
// What deep links need of the subsystems built above the shell: the detail pages they open
// (the page factory, the channel, artist and show pages) and the mini player's reaction to the
// full player going away. The pages are a port the detail pages' subsystem registers in the
// World; the mini player is the view the player screens registered with RootScreens, asked
// through MiniPlayerBar when it is one. Toasts with a timer and the caller-tune prompt go
// through playback's ports (radio_ports.h).
// Main thread only.
#include <optional>
#include <string>

#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

// `MediaType` codes the deep links open or queue.
namespace DeepLinkMediaType {
inline constexpr int Song = 10;
inline constexpr int Album = 11;
inline constexpr int Playlist = 20;
inline constexpr int Episode = 40;
inline constexpr int Show = 41;
inline constexpr int Channel = 50;
inline constexpr int Video = 70;
inline constexpr int LinkTile = 80;
}  // namespace DeepLinkMediaType

// The page the factory makes for a media type and its record (no section, opened from the Home
// root screen, no preloaded image). An album page is also given the record to parse; `follow`
// asks a detail page to follow its entity once it has loaded.
struct DeepLinkMediaPage {
  int mediaType = 0;
  Value data = Value::object();
  bool follow = false;
};

struct DeepLinkChannelPage {
  std::string channelId;
  std::string channelName;
  Value mediaDetails = Value::object();
  std::string referralType;
  bool follow = false;
};

struct DeepLinkArtistPage {
  std::string artistId;
  std::string artistName;
  bool follow = false;
};

// A show page opened from its id, without a token.
struct DeepLinkShowPage {
  std::string showId;
  std::optional<std::string> seasonId;
  bool shouldPlay = false;
  bool follow = false;
};

// The detail pages' subsystem. Each maker answers nothing when it cannot make the page.
class DeepLinkPagesPort {
 public:
  virtual ~DeepLinkPagesPort() = default;
  virtual platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage& page) = 0;
  virtual platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage& page) = 0;
  virtual platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage& page) = 0;
  virtual platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage& page) = 0;
};

// The mini player bar, told when the full player has been dismissed.
class MiniPlayerBar {
 public:
  virtual ~MiniPlayerBar() = default;
  virtual void playerWasHidden() = 0;
};

}  // namespace melvo
