/*
 * Supplies an install step that leaves the world it receives untouched.
 */
#include "foundation/foundation_install.h"

namespace melvo {

void installFoundation(platform::World&) {}

}  // namespace melvo
