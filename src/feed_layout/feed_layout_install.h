#pragma once
// The feed geometry's part of the composition: registers the ports of lower layers that it
// answers. Called once per World by the SDK's start-up, after installShell.
//
// Answered here: analytics' ModuleFeedsPort (a section's code and its tracking name) and
// foundation_ui's LayoutMetricsPort (the size table of `Layout`).
namespace melvo {

namespace platform {
class World;
}

void installFeedLayout(platform::World& world);

}  // namespace melvo
