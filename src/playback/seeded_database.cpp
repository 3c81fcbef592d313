#include "playback/seeded_database.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/log.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"

namespace melvo {

std::unique_ptr<platform::SqliteDatabase> openSeededDatabase(std::string_view fileName, const char* probe,
                                                             const char* createTable, std::string_view logDomain) {
  const auto& sandbox = platform::Sandbox::current();
  const std::filesystem::path path = sandbox.documents() / fileName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    const std::filesystem::path seed = sandbox.resources() / fileName;
    if (std::filesystem::exists(seed, ec)) std::filesystem::copy_file(seed, path, ec);
  }
  const std::string name(fileName);
  platform::SqliteError error;
  auto db = platform::SqliteDatabase::open(path, platform::SqliteDatabase::ReadWriteCreate, &error);
  if (!db) {
    platform::logWarning(logDomain, name + " did not open: " + error.message);
    return nullptr;
  }
  if (db->prepare(probe).valid()) return db;
  if (db->sawCorruption() || db->lastError().isCorruption()) {
    db.reset();
    if (!platform::setAsideDamagedDatabase(path, logDomain)) std::filesystem::remove(path, ec);
    db = platform::SqliteDatabase::open(path, platform::SqliteDatabase::ReadWriteCreate, &error);
    if (!db) return nullptr;
  }
  if (!db->exec(createTable)) platform::logWarning(logDomain, name + " table not created: " + db->lastError().message);
  return db;
}

}  // namespace melvo
