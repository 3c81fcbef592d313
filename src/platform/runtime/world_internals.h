#pragma once
// What the SDK's own code reaches of a World beyond what a host calls: the registration of an
// instance in place of a type's own (a layer's install function registers the ports it fills
// in; the test support puts fakes), the main loop's drivers and the virtual wall clock's
// correction.
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "melvo/world.h"
#include "platform/runtime/run_loop.h"

namespace melvo::platform {

struct WorldInternals {
  static void putService(World& world, std::type_index type, std::shared_ptr<void> instance) {
    world.putService(type, std::move(instance));
  }
  static DrivenLoop& drivenLoop(World& world);
  // Deterministic mode: sets the wall clock back (negative) or forward by `seconds`, as a
  // time-zone or network time correction does, while the monotonic clock, and with it every
  // timer and delayed task, goes on undisturbed. Nothing in real mode.
  static void shiftWallClock(World& world, double seconds);
};

// Registers `instance` as the World's T, in place of one made or registered before (the World
// keeps it until it ends). For a port, the install function of the layer that fills it in.
template <class T>
void setService(World& world, std::shared_ptr<T> instance) {
  WorldInternals::putService(world, std::type_index(typeid(T)), std::move(instance));
}

// The World's main loop with its drivers (runUntilIdle, advance, runUntil): for tests and the
// demo, which drive the loop themselves. Found by argument-dependent look-up, so a caller in any
// namespace writes drivenLoop(world).runUntilIdle().
inline DrivenLoop& drivenLoop(World& world) { return WorldInternals::drivenLoop(world); }

}  // namespace melvo::platform
