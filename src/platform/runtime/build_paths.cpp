// The folders this build was configured with. They are compiled into this file alone, so that
// the rest of the library compiles to the same objects in every checkout (and a clone in
// another folder finds them in the compiler cache).
#include "platform/runtime/resources.h"

#ifndef MELVO_INSTALLED_RESOURCES
#define MELVO_INSTALLED_RESOURCES ""
#endif
#ifndef MELVO_BUILD_ROOT
#define MELVO_BUILD_ROOT ""
#endif
#ifndef MELVO_LIBRARY_TO_RESOURCES
#define MELVO_LIBRARY_TO_RESOURCES ""
#endif
#ifndef MELVO_SOURCE_ROOT
#define MELVO_SOURCE_ROOT ""
#endif

namespace melvo::platform::detail {

const char* installedResourcesOfBuild() { return MELVO_INSTALLED_RESOURCES; }

const char* sourceRootOfBuild() { return MELVO_SOURCE_ROOT; }

const char* buildRootOfBuild() { return MELVO_BUILD_ROOT; }

const char* resourcesFromLibraryOfBuild() { return MELVO_LIBRARY_TO_RESOURCES; }

}  // namespace melvo::platform::detail
