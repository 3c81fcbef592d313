#pragma once
// User defaults: a small persistent dictionary of values by key, kept as a JSON file.
// Changes are written together once per turn of the main loop (those made with setUnhurried
// within a second, or with the next write), off the main loop (see
// CoalescedFile: atomically, and also when the World ends or the process exits through
// exit()); synchronize() writes at once (in place on return, so a process killed right after
// keeps it; the flush to the storage device follows off the caller's thread). Thread-safe.
//
// Two suites exist per install: standard() in Library/Preferences, and appGroup(), the suite
// shared with the host application, in the shared container.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"
#include "platform/storage/coalesced_file.h"

namespace melvo::platform {

class World;

class UserDefaults {
 public:
  // A suite persisted in `file` (read now if present). Each write keeps the file it replaces as
  // its last good copy once it reads back; an unreadable file is set aside and the suite starts
  // from that copy, else empty.
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  static UserDefaults& standard();
  static UserDefaults& appGroup();

  // The stored value, or nullopt when the key is absent.
  std::optional<Value> get(std::string_view key) const;
  bool exists(std::string_view key) const;
  void set(std::string_view key, Value value);
  // As set(), for a value that moves with nearly every event: the file takes it with the next
  // write, at the latest kUnhurriedWriteSeconds later, and when the suite closes (the World
  // ends) or the process exits through exit(). Reads see it at once.
  void setUnhurried(std::string_view key, Value value);
  static constexpr double kUnhurriedWriteSeconds = 1.0;
  void remove(std::string_view key);

  // Typed reads in the platform's manner. string(): a string, or a number spelled out;
  // nullopt otherwise. boolean(): a boolean, a non-zero number, or the texts "YES"/"true"/
  // "1" (any case); false otherwise. integer()/number(): a number or a numeric text; 0 otherwise.
  std::optional<std::string> string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  double number(std::string_view key) const;

  // Every key and value, as an object.
  Value dictionaryRepresentation() const;

  // Writes what is pending now; true when the file is current.
  bool synchronize();

  const std::filesystem::path& file() const { return file_; }

 private:
  std::optional<std::string> snapshot() const;
  // Stores the value; false when the key already held it (nothing for the file to take).
  bool store(std::string_view key, Value value);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Value values_ = Value::object();
  CoalescedFile writer_;
};

// The World's two suites (a World service; use UserDefaults::standard()/appGroup()).
class UserDefaultsSuites {
 public:
  explicit UserDefaultsSuites(World& world);
  UserDefaults& standard() { return standard_; }
  UserDefaults& appGroup() { return appGroup_; }

  static constexpr std::string_view kStandardFile = "Preferences/defaults.json";
  static constexpr std::string_view kAppGroupFile = "Library/Preferences/group.json";

 private:
  UserDefaults standard_;
  UserDefaults appGroup_;
};

}  // namespace melvo::platform
