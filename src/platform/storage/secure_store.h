#pragma once
// The secure store (the platform keychain's stand-in): string items by key, and
// generic-password items. Kept in one file readable by the owner only (mode 0600, folder
// 0700), outside Documents, so it survives a reinstall. Thread-safe; every change is written
// through atomically: in place when the call returns (a process killed right after keeps it),
// flushed to the storage device by a thread of the store's own in a World (at once without
// one), so the caller never waits for the device. Each write keeps the file it replaces as the
// last good copy once it reads back; a damaged file is set aside and the store starts from that
// copy (platform/storage's README).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/bytes.h"
#include "platform/runtime/value.h"

namespace melvo::platform {

class World;

struct GenericPasswordItem {
  std::string service;
  std::string account;
  crypto::Bytes password;
  bool synchronizable = false;
  double modificationDate = 0;  // UNIX seconds

  std::string passwordString() const { return crypto::toString(password); }
};

// Which generic-password items a query or removal addresses; an empty field matches any.
struct GenericPasswordQuery {
  std::optional<std::string> service = std::nullopt;
  std::optional<std::string> account = std::nullopt;
  std::optional<bool> synchronizable = std::nullopt;
};

class DispatchQueue;

class SecureStore {
 public:
  static constexpr std::string_view kFileName = "secure-store.json";

  explicit SecureStore(World& world);
  // A store in `dir`, dating changes with `now` (UNIX seconds).
  SecureStore(std::filesystem::path dir, std::function<double()> now);
  ~SecureStore();
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;

  static SecureStore& current();

  // String items.
  bool setString(std::string_view key, std::string_view value);
  std::optional<std::string> string(std::string_view key) const;
  // A string item holding JSON text (records kept as text), read back through the reader of
  // outside JSON; nothing when absent, empty or unreadable (logged at debug level, without
  // content).
  std::optional<Value> json(std::string_view key) const;
  bool remove(std::string_view key);

  // Generic passwords. An item is identified by service, account and synchronizable flag.
  // add() refuses an item that exists already (false); update() changes the password of an
  // existing item (false when there is none); set() adds or updates.
  bool addPassword(std::string_view service, std::string_view account, crypto::ByteView password,
                   bool synchronizable);
  bool updatePassword(std::string_view service, std::string_view account, crypto::ByteView password,
                      bool synchronizable);
  bool setPassword(std::string_view service, std::string_view account, crypto::ByteView password,
                   bool synchronizable);
  // Matching items, newest modification first (ties: the later change first).
  std::vector<GenericPasswordItem> passwords(const GenericPasswordQuery& query = {}) const;
  // Removes every matching item; the number removed.
  std::size_t removePasswords(const GenericPasswordQuery& query);

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Stored {
    GenericPasswordItem item;
    std::uint64_t sequence = 0;
  };
  void load();
  bool writeLocked();
  static bool matches(const GenericPasswordItem& item, const GenericPasswordQuery& q);
  Stored* findLocked(std::string_view service, std::string_view account, bool synchronizable);

  std::filesystem::path file_;
  std::function<double()> now_;
  mutable std::mutex mutex_;
  Value strings_ = Value::object();
  std::vector<Stored> passwords_;
  std::uint64_t sequence_ = 0;
  // The file could not be read and could not be set aside: writing would drop what it holds.
  bool unreadableInPlace_ = false;
  // Flushes the written file to the device (a World's store only).
  std::shared_ptr<DispatchQueue> syncer_;
  std::shared_ptr<std::atomic<bool>> syncQueued_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace melvo::platform
