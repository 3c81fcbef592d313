#pragma once
// `VekTuneUtil`: where the caller-tune screens send the taps on module items that do not preview
// or set a tune themselves (a view-all tile, a song tune, a menu), and the push of the
// caller-tune menu page (an artist's tunes, a menu). It opens the trending and requested lists,
// the search more-results list of the request screen and the menu page itself; every other item
// goes to the general item router. Every push is animated on the tapped screen's navigation
// controller (nothing without one). Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "modules/content_type.h"
#include "modules/vek_tune_module.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"

namespace melvo {

class MelvoVC_n;
class VekTuneFeed;

struct VekTuneUtil {
  // loadView(of:from:in:at:via:with:with:): the item's kind and dictionary, the module it sits
  // in (may be absent), its index (-1 for a view-all tile), the screen tapped, its artwork and
  // the row's search text.
  static void loadView(ContentType type, const Value& item, const VekTuneModulePtr& module, long index,
                       const std::shared_ptr<MelvoVC_n>& via, const platform::ImagePtr& image,
                       const std::optional<std::string>& query);

  // The caller-tune menu page of the feed, given the top tracking source of the screen now
  // shown, pushed animated on the screen's navigation controller.
  static void pushMenuPage(const std::shared_ptr<VekTuneFeed>& feed, const std::shared_ptr<MelvoVC_n>& via);

  // The more-results list of a song search ("search.getMoreResults" with `params` written as
  // JSON), titled by the shortened query and " songs"; nothing without params.
  static void pushSearchMoreSongs(const std::string& query, const Value* params, const std::shared_ptr<MelvoVC_n>& via);
};

}  // namespace melvo
