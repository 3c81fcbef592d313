#pragma once
// Opening a store of playback: the file in Documents/, copied from the seed of the same name
// when missing, with its table made when the probe statement does not compile. A damaged,
// foreign or unwritable file is set aside (".damaged") and a new one made in its place with the
// rows of the table that could still be read; the same happens when a statement meets damage
// later (platform::StoreConnection).
#include <memory>
#include <string_view>

namespace melvo::platform {
class StoreConnection;
}

namespace melvo {

// The store's connection; it holds no database when no file can be made (logged under
// `logDomain`). `table` is the table whose rows move into a new file.
std::unique_ptr<platform::StoreConnection> openSeededDatabase(std::string_view fileName, const char* probe,
                                                              const char* createTable, const char* table,
                                                              std::string_view logDomain);

}  // namespace melvo
