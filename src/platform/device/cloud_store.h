#pragma once
// The cloud key-value store of the user's cloud account, as far as the system uses it: an
// "identity present" flag (the file manager's cloud identity token is there), and values by
// key with get, set, remove and synchronize.
//
// The store holds its values whether or not an account is present, as the platform's does;
// callers decide from identityPresent() whether to use it. Its contents live outside the
// install's Documents/ and Library/ (a reinstall keeps them, as the cloud would) in
// <sandboxRoot>/CloudStore/store.json. The account flag is not stored: it is no account until
// the demo or a test says otherwise.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo::platform {

class World;

class CloudStore {
 public:
  explicit CloudStore(World& world);
  // A store on a file of one's own (an empty path keeps it in memory only).
  explicit CloudStore(std::filesystem::path file);

  bool identityPresent() const;
  void setIdentityPresent(bool value);

  // The value under the key, nothing when missing.
  std::optional<Value> get(const std::string& key) const;
  bool contains(const std::string& key) const;
  void set(const std::string& key, Value value);
  void remove(const std::string& key);
  // Writes pending changes out; true on success.
  bool synchronize();
  // Every key and value (an object).
  Value dictionaryRepresentation() const;

  // Counts calls of synchronize(), for tests.
  int synchronizeCount() const;

 private:
  void load();
  bool save();  // under mutex_
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  Value values_ = Value::object();
  bool identity_ = false;
  bool dirty_ = false;
  int syncCount_ = 0;
};

}  // namespace melvo::platform
