#pragma once
// The detail page factory: the page for a `MediaType` and the record tapped, configured as the
// opener leaves it (record, artwork on screen, identity, the opener's tracking sources), and
// its opening on the navigation stack of the screen the tap came from. Link tiles go to the
// deep-link router, caller-tune song tiles to the caller-tune sheet and "view more" tiles to
// the general grid. Types whose page is not built yet open nothing.
//
// Registered for the layers below by installDetail (shell's PageFactoryPort and
// EntityPagePort, playback's DetailPagePort). Main thread only.
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

// The general grid of a "view more" tile (code 2300), answered by the module grids.
class GeneralGridPort {
 public:
  virtual ~GeneralGridPort() = default;
  // A new grid screen for the tile's record; nothing when it cannot make one.
  virtual platform::ViewControllerPtr makeGeneralGrid(const Value& data) = 0;
};

namespace DetailPageFactory {

inline constexpr const char* kCallerTuneModuleKey = "is_VT_module";

// `getViewType:fromData:inSection:via:withImage:`: the configured page, or nothing.
platform::ViewControllerPtr getViewType(int type, const Value& data, const Value* section,
                                        const platform::ViewControllerPtr& via, const platform::ImagePtr& image);
// `loadViewType:...`: the same page pushed on the opener's navigation stack (nothing without a
// page, an opener or a stack).
void loadViewType(int type, const Value& data, const Value* section, const platform::ViewControllerPtr& via,
                  const platform::ImagePtr& image);

}  // namespace DetailPageFactory

}  // namespace melvo
