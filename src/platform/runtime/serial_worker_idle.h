#pragma once
// The idle limit of a parked serial worker (dispatch.h): this long after its last task it gives
// the allocator's free pages back, and ends when more than a few are parked
// (`setSerialWorkerIdleLimit` shortens it for a test). A header of its own: dispatch.h is
// included nearly everywhere, and only the workers and what waits for them (a benchmark's
// settle) read this.

#include "melvo/time.h"

namespace melvo::platform {

inline constexpr Duration kSerialWorkerIdleLimit = std::chrono::seconds(5);

}  // namespace melvo::platform
