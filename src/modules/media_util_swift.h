#pragma once
// The item tap router of the newer module screens (the general grid, and the caller-tune
// screens for the items they do not open themselves): by the item's content kind a tap plays
// it, starts a station, opens a general grid of more items, opens the caller-tune prompt, or
// opens the item's page through the page factory shared with the older screens. No state.
// Main thread only; nothing is reported to the caller.
#include <memory>
#include <variant>

#include "modules/content_type.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"

namespace melvo {

class MelvoVC_n;
class Module;
class VekTuneModule;

// The module an item was tapped in: a feed module, a caller-tune module, or none (a null
// pointer counts as none).
using TappedModule = std::variant<std::monostate, const Module*, const VekTuneModule*>;

class MediaUtilSwift {
 public:
  // `loadView(of:from:in:at:via:with:)`.
  //   song           in a caller-tune module whose JSON has "is_VT_module" true: the caller-tune
  //                  prompt; else one with a short video plays as a song with the module's JSON
  //                  as its section; else the song page.
  //   radio_station  starts the item's station (no tracking).
  //   menu, category, more  a general grid over a VerticalFeed, CategoryApi or ViewMoreApi of
  //                  the item, pushed on the screen's navigation controller.
  //   video          plays with the module's items as the section's contents; without a feed
  //                  module, the item alone.
  //   anything else  the page of its media type.
  static void loadView(ContentType type, const Value& item, const TappedModule& module, long index,
                       const std::shared_ptr<MelvoVC_n>& via, const platform::ImagePtr& image);

  // The MediaType the page factory opens a content kind as (0 where it has no page).
  static int mediaTypeFor(ContentType type);
};

}  // namespace melvo
