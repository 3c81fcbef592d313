#pragma once
// The doorway (declared in the public header), with the view kit its callers here use.
#include "melvo/doorway.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "shell/host_protocols.h"
