#pragma once
// The shell's part of the composition: registers every port of a lower layer that the shell
// answers. Called once per World by the SDK's start-up, after the lower layers' install
// functions.
//
// Answered here: the foundation's application-object lookups (AppDelegatePort of
// foundation/current_vc.h), the current screen's mode switch (ShellPort), the current
// screen's code (CurrentViewTypePort), the analytics layer's current screen
// (CurrentScreenPort), a base screen's bar height (NavBarMetricsPort), and the service layer's
// application object (AppSessionPort and ApplicationPort).
namespace melvo {

namespace platform {
class World;
}

void installShell(platform::World& world);

namespace shell_detail {
// The service layer's ports.
void installServicePorts(platform::World& world);
}  // namespace shell_detail

}  // namespace melvo
