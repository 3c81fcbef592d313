/*
 * Keeps a JSON object in memory behind a mutex and has a coalescing writer put it on disk. A
 * change goes through store() or remove(), and the writer is told only when something really
 * changed. The writer then gets the text to write from snapshot(), the callback given to it at
 * construction. Typed reads start from get(), which copies the value out, so they convert it
 * without holding the lock.
 */
#include "platform/storage/user_defaults.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUserDefaultsLogDomain = "storage.user_defaults";

std::string lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

UserDefaults::UserDefaults(fs::path file) : file_(file), writer_(std::move(file), [this] { return snapshot(); }) {
  // Each write keeps the file it replaces as the last good copy once it reads back. A damaged
  // file is set aside, never written over: the suite starts from that copy, else empty.
  writer_.keepLastGoodCopy(storage::readsAsJsonObject);
  if (auto parsed = storage::readJsonStoreFile(file_, kUserDefaultsLogDomain)) values_ = std::move(*parsed);
}

// Closes the writer while values_ and mutex_ still exist, because its last write takes its text
// from snapshot().
UserDefaults::~UserDefaults() { writer_.close(); }

UserDefaults& UserDefaults::standard() { return World::current().service<UserDefaultsSuites>().standard(); }
UserDefaults& UserDefaults::appGroup() { return World::current().service<UserDefaultsSuites>().appGroup(); }

std::optional<Value> UserDefaults::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

bool UserDefaults::exists(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

bool UserDefaults::store(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Storing the plain value a key already holds (same type, same value) changes nothing the
  // file would hold.
  if (it != values_.end()) {
    // The type is compared as well because JSON numbers compare equal across types: 1 == 1.0, yet
    // the file would hold different text. Arrays and objects are not compared, so storing one
    // counts as a change.
    if (value.is_primitive() && it->type() == value.type() && *it == value) return false;
    // Changed in place: the session's last event time moves with every event.
    *it = std::move(value);
    return true;
  }
  values_.emplace(std::string(key), std::move(value));
  return true;
}

void UserDefaults::set(std::string_view key, Value value) {
  // store() has released mutex_ by now. snapshot() locks the same non-recursive mutex, so telling
  // the writer under the lock could deadlock.
  if (store(key, std::move(value))) writer_.changed();
}

void UserDefaults::setUnhurried(std::string_view key, Value value) {
  if (store(key, std::move(value))) writer_.changedWithin(kUnhurriedWriteSeconds);
}

void UserDefaults::remove(std::string_view key) {
  {
    // The inner block ends the lock before the writer is told; an absent key returns without
    // causing a write.
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
  }
  writer_.changed();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // dump() spells the number as JSON does: 42 gives "42" and 2.0 gives "2.0". A boolean falls
  // through to nullopt.
  if (v->is_number_integer() || v->is_number_unsigned()) return v->dump();
  if (v->is_number_float()) return v->dump();
  return std::nullopt;
}

bool UserDefaults::boolean(std::string_view key) const {
  auto v = get(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const std::string s = lower(v->get<std::string>());
    return s == "yes" || s == "true" || s == "1";
  }
  return false;
}

std::int64_t UserDefaults::integer(std::string_view key) const {
  auto v = get(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (v->is_number_float()) return static_cast<std::int64_t>(v->get<double>());
  if (v->is_number()) return v->get<std::int64_t>();
  // Reads the leading number and stops at the first character that does not fit: "12abc" gives 12,
  // "abc" gives 0.
  if (v->is_string()) return std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

double UserDefaults::number(std::string_view key) const {
  auto v = get(key);
  if (!v) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return std::strtod(v->get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

bool UserDefaults::synchronize() { return writer_.flush(); }

std::optional<std::string> UserDefaults::snapshot() const {
  // The lock makes the text one consistent state of the suite; the indent of -1 writes it
  // compactly on one line.
  std::lock_guard lock(mutex_);
  // Text that is not valid UTF-8 is replaced rather than failing the whole file.
  return values_.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// Both file constants must stay relative, since operator/ drops the sandbox directory when its
// right side is absolute.
UserDefaultsSuites::UserDefaultsSuites(World& world)
    : standard_(world.service<Sandbox>().library() / kStandardFile),
      appGroup_(world.service<Sandbox>().sharedContainer() / kAppGroupFile) {}

}  // namespace melvo::platform
