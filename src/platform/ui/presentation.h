#pragma once
// Helpers of modal presentation (ViewController::present / dismiss run it).
//
// Where a presented view goes: full screen, over full screen and custom presentations fill
// the container (the presenter's window); page and form sheets are cards that start
// kSheetTopGap points below the container's top safe-area inset; current-context styles
// cover the view of the controller that defines the context. Full-screen and current-context
// presentations take the presenter's view out of the window (it disappears); the others
// leave it in place and it gets no appearance callbacks.
#include "platform/graphics/geometry.h"
#include "platform/ui/view_controller.h"

namespace melvo::platform {

inline constexpr CGFloat kSheetTopGap = 10;

// The last of the chain of controllers presented from vc (vc itself when it presents none).
ViewControllerPtr topPresentedViewController(const ViewControllerPtr& vc);
// True for the styles that take the presenter's view away (FullScreen, CurrentContext).
bool presentationHidesPresenter(ModalPresentationStyle style);

}  // namespace melvo::platform
