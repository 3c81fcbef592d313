#pragma once
// Opening a store of playback: the file in Documents/, copied from the seed of the same name
// when missing, with its table made when the probe statement does not compile. A damaged or
// foreign file is set aside (".damaged") and an empty one made in its place.
#include <memory>
#include <string_view>

namespace melvo::platform {
class SqliteDatabase;
}

namespace melvo {

// nullptr when no file can be opened (the cause is logged under `logDomain`).
std::unique_ptr<platform::SqliteDatabase> openSeededDatabase(std::string_view fileName, const char* probe,
                                                             const char* createTable, std::string_view logDomain);

}  // namespace melvo
