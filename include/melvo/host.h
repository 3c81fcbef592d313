#pragma once
// What the host implements: melvo::VekMelvoDelegate and melvo::VekMelvoScrollDelegate, and the
// screens and views the SDK hands out (the headless view kit).
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "shell/host_protocols.h"
