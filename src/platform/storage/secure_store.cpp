/*
 * Holds string items and generic passwords in memory and mirrors them to one JSON file, both
 * guarded by a single mutex. Construction makes the folder and loads the file; from then on reads
 * are answered from memory alone. A change edits memory first, then rewrites the whole document
 * through writeLocked(), and undoes its edit when that write fails. In a World the flush to the
 * device runs on a serial queue, and writes that arrive before a queued flush starts share it.
 */
#include "platform/storage/secure_store.h"

#include <algorithm>

#include "platform/crypto/base64.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSecureStoreLogDomain = "storage.secure_store";
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kDirMode = fs::perms::owner_all;
constexpr std::string_view kKeychainDir = "Keychain";

// Keys of the store's file.
constexpr const char* kStrings = "strings";
constexpr const char* kPasswords = "genericPasswords";
constexpr const char* kService = "service";
constexpr const char* kAccount = "account";
constexpr const char* kData = "data";
constexpr const char* kSynchronizable = "synchronizable";
constexpr const char* kModified = "modified";
constexpr const char* kSequence = "sequence";

// A configured secureStoreDir wins as it stands; otherwise the folder is placed under the sandbox
// root, so a root of /a gives /a/Keychain.
fs::path storeDir(World& world) {
  const auto& o = world.options();
  return o.secureStoreDir.empty() ? o.sandboxRoot / kKeychainDir : o.secureStoreDir;
}
}  // namespace

// The clock function keeps a reference to the World, so the World must outlive the store.
SecureStore::SecureStore(World& world)
    : SecureStore(storeDir(world), [&world] { return world.clock().now(); }) {}

// No lock is taken while loading, since no other thread can hold the object yet.
SecureStore::SecureStore(fs::path dir, std::function<double()> now)
    : file_(dir / kFileName), now_(std::move(now)) {
  storage::ensureDirectory(dir, kDirMode);
  load();
  // Without a World syncer_ stays null, which writeLocked() takes as the sign to flush within the
  // call.
  if (World::exists()) syncer_ = DispatchQueue::serial("com.melvo.storage.secure_store.sync");
}

// Ending the queue finishes the flushes queued on it.
SecureStore::~SecureStore() = default;

SecureStore& SecureStore::current() { return World::current().service<SecureStore>(); }

void SecureStore::load() {
  // A damaged file is set aside (kept, with its mode) before anything is written: the store
  // never writes an empty file over secrets it could not read, and reads its last good copy.
  auto read = storage::readJsonStoreFile(file_, kSecureStoreLogDomain);
  // A damaged file that could not be moved away is not written over either, nor one that cannot
  // be read for its permissions (its last good copy was read instead: the file may hold more).
  std::error_code ec;
  // With a document in hand this asks whether the file itself was barred by its permissions;
  // without one, whether something still sits at the path. A missing file gives false, so a new
  // store can be written.
  unreadableInPlace_ = read ? storage::unreadableForItsPermissions(file_) : fs::exists(file_, ec);
  if (!read) return;
  const Value& doc = *read;
  if (auto it = doc.find(kStrings); it != doc.end() && it->is_object()) {
    for (auto& [k, v] : it->items()) {
      // Keeping only strings lets setString() use null as its mark for a key that was absent.
      if (v.is_string()) strings_[k] = v;
    }
  }
  if (auto it = doc.find(kPasswords); it != doc.end() && it->is_array()) {
    for (const auto& e : *it) {
      if (!e.is_object()) continue;
      Stored s;
      s.item.service = e.value(kService, "");
      s.item.account = e.value(kAccount, "");
      s.item.password = crypto::base64Decode(e.value(kData, ""));
      s.item.synchronizable = e.value(kSynchronizable, false);
      s.item.modificationDate = e.value(kModified, 0.0);
      s.sequence = e.value(kSequence, std::uint64_t{0});
      // Numbering goes on from the highest one stored: after loading 3, 7 and 5 the next change
      // gets 8, so it sorts as later than the loaded items of the same date.
      sequence_ = std::max(sequence_, s.sequence);
      passwords_.push_back(std::move(s));
    }
  }
}

// The caller holds mutex_ and has already made its edit; false tells it to take the edit back.
bool SecureStore::writeLocked() {
  if (unreadableInPlace_) {
    logError(kSecureStoreLogDomain, "the store's file is unreadable and still in place: nothing is written over it");
    return false;
  }
  Value doc = Value::object();
  doc[kStrings] = strings_;
  Value list = Value::array();
  for (const auto& s : passwords_) {
    list.push_back({{kService, s.item.service},
                    {kAccount, s.item.account},
                    {kData, crypto::base64Encode(s.item.password)},
                    {kSynchronizable, s.item.synchronizable},
                    {kModified, s.item.modificationDate},
                    {kSequence, s.sequence}});
  }
  doc[kPasswords] = std::move(list);
  // Invalid UTF-8 is replaced in the output. The strict handler would throw from here, past the
  // callers' code that undoes a failed edit.
  const std::string text = doc.dump(-1, ' ', false, Value::error_handler_t::replace);
  // The file replaced becomes the last good copy once it reads back; one that does not is set
  // aside first.
  const auto write = [&](storage::WriteDurability durability) {
    return storage::writeStoreFileKeepingLastGood(file_, text, kFileMode, durability, kSecureStoreLogDomain,
                                                  storage::readsAsJsonObject);
  };
  if (!syncer_) return write(storage::WriteDurability::Durable);
  if (!write(storage::WriteDurability::Visible)) return false;
  // One flush covers every write before it starts.
  if (!syncQueued_->exchange(true)) {
    // The task holds its own copies of the path and the shared flag and touches no member of the
    // store.
    syncer_->async([file = file_, queued = syncQueued_] {
      // Cleared before the flush, not after: a write that lands while syncFile() runs then queues
      // another flush instead of relying on one that may have missed it.
      queued->store(false);
      storage::syncFile(file);
    });
  }
  return true;
}

bool SecureStore::setString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  const std::string k(key);
  // The file holds what memory holds: the same text again needs no write.
  if (auto it = strings_.find(k); it != strings_.end() && it->is_string() && it->get_ref<const std::string&>() == value) {
    return true;
  }
  // operator[] would insert a null for a missing key, so contains() is asked first. A null in old
  // then means the key was absent and must be erased on failure.
  const Value old = strings_.contains(k) ? strings_[k] : Value();
  strings_[k] = std::string(value);
  if (writeLocked()) return true;
  // Keep memory and file in step: a write that failed did not happen.
  if (old.is_null()) strings_.erase(k); else strings_[k] = old;
  return false;
}

std::optional<std::string> SecureStore::string(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = strings_.find(key);
  if (it == strings_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Value> SecureStore::json(std::string_view key) const {
  // string() takes and releases the mutex itself. Locking here as well would deadlock, and parsing
  // needs no lock because it works on a copy.
  auto text = string(key);
  // An emptied item is how a record is cleared: absent, not damaged.
  if (!text || text->empty()) return std::nullopt;
  std::string reason;
  auto value = readJson(*text, &reason);
  if (!value) logDebug(kSecureStoreLogDomain, "item " + std::string(key) + " read as absent: " + reason);
  return value;
}

// False means either that there was no such key or that the write failed and the item was put
// back.
bool SecureStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = strings_.find(key);
  if (it == strings_.end()) return false;
  const Value old = *it;
  strings_.erase(it);
  if (writeLocked()) return true;
  strings_[std::string(key)] = old;
  return false;
}

// The caller holds mutex_, and the pointer is good only until passwords_ grows or shrinks. The
// same service and account with different synchronizable flags are two items.
SecureStore::Stored* SecureStore::findLocked(std::string_view service, std::string_view account,
                                             bool synchronizable) {
  for (auto& s : passwords_) {
    if (s.item.service == service && s.item.account == account && s.item.synchronizable == synchronizable) {
      return &s;
    }
  }
  return nullptr;
}

bool SecureStore::addPassword(std::string_view service, std::string_view account, crypto::ByteView password,
                              bool synchronizable) {
  std::lock_guard lock(mutex_);
  if (findLocked(service, account, synchronizable)) return false;
  Stored s;
  s.item = {std::string(service), std::string(account), crypto::Bytes(password.begin(), password.end()),
            synchronizable, now_()};
  // A failed write leaves this number used up; gaps do no harm because only the order of the
  // numbers counts.
  s.sequence = ++sequence_;
  passwords_.push_back(std::move(s));
  if (writeLocked()) return true;
  // The lock has been held since the push, so the last element is still the new item.
  passwords_.pop_back();
  return false;
}

bool SecureStore::updatePassword(std::string_view service, std::string_view account,
                                 crypto::ByteView password, bool synchronizable) {
  std::lock_guard lock(mutex_);
  Stored* s = findLocked(service, account, synchronizable);
  if (!s) return false;
  // The whole record is copied, so a failed write restores password, date and sequence together.
  const Stored old = *s;
  s->item.password.assign(password.begin(), password.end());
  s->item.modificationDate = now_();
  s->sequence = ++sequence_;
  if (writeLocked()) return true;
  *s = old;
  return false;
}

bool SecureStore::setPassword(std::string_view service, std::string_view account, crypto::ByteView password,
                              bool synchronizable) {
  // An update that fails at its write falls through to addPassword(), which finds the item still
  // there and refuses, so the result stays false.
  return updatePassword(service, account, password, synchronizable) ||
         addPassword(service, account, password, synchronizable);
}

bool SecureStore::matches(const GenericPasswordItem& item, const GenericPasswordQuery& q) {
  // An unset field is no condition, but one set to an empty string matches only items whose field
  // is empty.
  return (!q.service || *q.service == item.service) && (!q.account || *q.account == item.account) &&
         (!q.synchronizable || *q.synchronizable == item.synchronizable);
}

std::vector<GenericPasswordItem> SecureStore::passwords(const GenericPasswordQuery& query) const {
  // Pointers are sorted instead of items, to avoid moving passwords about; they stay valid because
  // the lock is held until the copies are made.
  std::vector<const Stored*> found;
  std::lock_guard lock(mutex_);
  for (const auto& s : passwords_) {
    if (matches(s.item, query)) found.push_back(&s);
  }
  std::sort(found.begin(), found.end(), [](const Stored* a, const Stored* b) {
    // Date 100 with sequence 4, date 100 with sequence 6 and date 90 with sequence 9 come out as
    // 6, 4, 9.
    if (a->item.modificationDate != b->item.modificationDate) {
      return a->item.modificationDate > b->item.modificationDate;
    }
    return a->sequence > b->sequence;
  });
  std::vector<GenericPasswordItem> out;
  out.reserve(found.size());
  for (const Stored* s : found) out.push_back(s->item);
  return out;
}

std::size_t SecureStore::removePasswords(const GenericPasswordQuery& query) {
  std::lock_guard lock(mutex_);
  // A full copy brings back the original order as well as the items if the write fails.
  const auto before = passwords_;
  std::erase_if(passwords_, [&](const Stored& s) { return matches(s.item, query); });
  const std::size_t removed = before.size() - passwords_.size();
  // Nothing matched, so the file is left alone. A failed write also returns 0, since every item is
  // back in place.
  if (removed == 0) return 0;
  if (writeLocked()) return removed;
  passwords_ = before;
  return 0;
}

}  // namespace melvo::platform
