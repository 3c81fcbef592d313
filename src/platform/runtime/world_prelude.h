#pragma once
// What the SDK's own side of the World (world_members.inc) names, declared before the public
// header's class. Included by melvo/world.h in the SDK's own build (MELVO_SDK_INTERNAL) only.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace melvo::platform {

class Clock;
class NotificationCenter;
class DispatchQueue;
class WorkerRegistration;
struct WorldInternals;
struct WorldSetup;

enum class WorldMode {
  Real,           // the host thread runs the main loop; timers use the steady clock
  Deterministic,  // virtual clock; timers fire only when a test moves its time on
};

}  // namespace melvo::platform
