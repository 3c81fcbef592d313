#pragma once
// The service layer's part of the start-up: registers in the World every port of a lower layer
// that this layer answers. installSdk calls it after installFoundation; call it before
// AppDataState::explicitInit().
namespace melvo {

namespace platform {
class World;
}

// Registers the foundation's StylesPreferencesPort (Settings), NetworkStatePort and
// AppStatePort (the application state), LoginStatePort and SignedInUserPort (the signed-in
// user). Replaces whatever was registered for them.
void installService(platform::World& world);

}  // namespace melvo
