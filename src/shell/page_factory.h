#pragma once
// The page factory: how code below the detail pages opens one. Rows, tiles, the options sheet,
// the "more" footers and deep links all open pages through this one port, which the detail
// pages' subsystem registers in the World. Without it nothing opens.
//
// `MediaUtil_n::loadViewType` is the factory's main entry: the page for an item's `MediaType`,
// pushed on the calling screen's navigation controller. The makers return a page without
// pushing it, for deep links, which push or present it themselves (DeeplinkManager::openPage).
// Main thread only.
#include <optional>
#include <string>

#include "platform/graphics/image.h"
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

// Answered by the detail pages' subsystem. Each maker answers nothing when it cannot make the
// page.
class PageFactoryPort {
 public:
  virtual ~PageFactoryPort() = default;
  // `+[MediaUtil_n loadViewType:fromData:inSection:via:withImage:]`: makes the detail page of
  // `mediaType` for `data` (section: the ModuleSection it was tapped in, or nullptr; image: the
  // artwork already on screen, or nullptr) and pushes it on the navigation controller of `via`
  // (or of its parent), showing the navigation bar. A playlist page opened from a grid screen
  // with entity data gets that data as its channel data.
  virtual void loadViewType(int mediaType, const Value& data, const Value* section,
                            const platform::ViewControllerPtr& via, const platform::ImagePtr& image) = 0;
  virtual platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage& page) = 0;
  virtual platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage& page) = 0;
  virtual platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage& page) = 0;
  virtual platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage& page) = 0;
};

namespace MediaUtil_n {
// Asks the page factory to open the page (nothing without a factory or without `via`).
void loadViewType(int mediaType, const Value& data, const Value* section, const platform::ViewControllerPtr& via,
                  const platform::ImagePtr& image);
}  // namespace MediaUtil_n

}  // namespace melvo
