#pragma once
// Where the read-only resources (seed databases, sample catalogue, fonts) are when the World's
// options name no folder: <$MELVO_SOURCE_DIR>/resources when that is set (tests, the scripts),
// else the installed package's resources when they exist (<prefix>/share/melvo beside the
// running program's <prefix>/bin, else the data directory this build installs to), else the
// source tree's resources/ folder. The World fills its options with it; every reader of
// resources goes through those options.
#include <filesystem>

namespace melvo::platform {

std::filesystem::path defaultResourcesDir();

namespace detail {
// The folders this build was configured with ("" when unknown).
const char* installedResourcesOfBuild();
const char* sourceRootOfBuild();
}  // namespace detail

}  // namespace melvo::platform
