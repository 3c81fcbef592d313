#pragma once
// Where the read-only resources (seed databases, sample catalogue) are when the World's options
// name no folder: <$MELVO_SOURCE_DIR>/resources when that is set (tests, the scripts), else the
// installed package's resources: <prefix>/share/melvo beside the running program's <prefix>/bin,
// else those of the package whose shared library the program runs with (found from where that
// library is, wherever the package was moved), else the data directory this build installs to when it exists. A program of this build's own
// tree (the demo, the local service, the benchmarks) then uses the source tree's resources/; any
// other program gets the missing <prefix>/share/melvo beside it, and the World says once in the
// log that no resources folder was found (a host run from its own build folder names the
// package's folder in WorldOptions::resourcesDir). The World fills its options with it; every
// reader of resources goes through those options.
//
// Where the data goes when the World's options name no sandbox: the host program's own folder,
// $XDG_DATA_HOME/<key>/melvo, else ~/.local/share/<key>/melvo (the account's home when HOME is
// unset), <key> the running program's name and a digest of its real path (dataFolderKeyOf).
#include <filesystem>
#include <string>
#include <string_view>

namespace melvo::platform {

std::filesystem::path defaultResourcesDir();
std::filesystem::path defaultSandboxRoot();
// Where defaultSandboxRoot() was before it was keyed by the program's path (<program>/melvo): an
// install found there is left alone (the World says so once).
std::filesystem::path formerDefaultSandboxRoot();
// A program's name made a folder name: characters other than letters, digits, '-', '_' and '.'
// made '_'.
std::string dataFolderNameOf(std::string_view program);
// The folder name of a program's own data: its name as above, '-' and a 12-digit hexadecimal
// digest of its full path (the running program's real path: two programs of one name in two
// places never share their data).
std::string dataFolderKeyOf(const std::filesystem::path& program);

// Makes the folder and each of its missing parents with exactly `mode` (the umask takes nothing
// away; folders already there are left as they are): the data folder and the missing folders of
// the user's data path above it are private to the user, 0700, as the XDG base directory rules
// ask. False when `dir` is not a folder afterwards.
bool makeFolders(const std::filesystem::path& dir,
                 std::filesystem::perms mode = std::filesystem::perms::owner_all);

namespace detail {
// The folders this build was configured with ("" when unknown).
const char* installedResourcesOfBuild();
const char* sourceRootOfBuild();
const char* buildRootOfBuild();
// The installed resources from the installed library's folder ("../share/melvo").
const char* resourcesFromLibraryOfBuild();

// What defaultResourcesDir() looks at, and its choice (kept apart so the choice is testable).
struct ResourcesSearch {
  std::filesystem::path sourceDirVariable;  // $MELVO_SOURCE_DIR
  std::filesystem::path program;            // the running program's file
  std::filesystem::path library;            // the file the SDK's code runs from (a shared library or the program)
  std::filesystem::path libraryToResources;  // from the installed library's folder to the resources
  std::filesystem::path installed;          // the data directory this build installs to
  std::filesystem::path buildRoot;          // this build's folder
  std::filesystem::path sourceRoot;         // this build's source tree
};
std::filesystem::path resourcesDirFor(const ResourcesSearch& where);
}  // namespace detail

}  // namespace melvo::platform
