/*
 * Settles the path of a store and seeds it, packs the table check into a prepare callback and
 * gives both to the connection, which is returned even when no database opened.
 */
#include "playback/seeded_database.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/log.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/store_database.h"

namespace melvo {

std::unique_ptr<platform::StoreConnection> openSeededDatabase(std::string_view fileName, const char* probe,
                                                              const char* createTable, const char* table,
                                                              std::string_view logDomain) {
  const auto& sandbox = platform::Sandbox::current();
  const std::filesystem::path path = sandbox.documents() / fileName;
  // With an error code these calls do not throw; a copy that fails is passed over and the
  // connection is still built on the path.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    const std::filesystem::path seed = sandbox.resources() / fileName;
    if (std::filesystem::exists(seed, ec)) std::filesystem::copy_file(seed, path, ec);
  }
  platform::StoreSchema schema;
  // The callback may run after this call returns, so both views are copied into strings; probe and
  // createTable stay bare pointers and must live as long as it.
  schema.prepare = [probe, createTable, name = std::string(fileName), domain = std::string(logDomain)](
                       platform::SqliteDatabase& db) {
    if (db.prepare(probe).valid()) return true;
    if (db.sawCorruption()) return false;
    if (db.exec(createTable)) return true;
    platform::logWarning(domain, name + " table not created: " + db.lastError().message);
    return false;
  };
  schema.salvagedTables = {table};
  auto store = std::make_unique<platform::StoreConnection>(path, std::move(schema), std::string(logDomain));
  if (!*store) platform::logWarning(logDomain, std::string(fileName) + " did not open");
  return store;
}

}  // namespace melvo
