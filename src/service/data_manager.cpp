#include "service/data_manager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/content_port.h"
#include "foundation/disk_cache.h"
#include "foundation/packed_list.h"
#include "foundation/page_sizes.h"
#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/launch_config.h"
#include "service/launch_ports.h"
#include "service/melvo_api_util.h"
#include "service/user_data.h"

namespace melvo {

// The start's read of the saved copies, done on a worker: by key, the value the file held
// (nullptr: none), handed over once `finished`.
struct SavedCopiesRead {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  std::vector<std::pair<std::string, DataManager::SharedValue>> found;
  bool launchFound = false;  // the file held a launch copy
  // Asked on the main thread whether a launch copy is saved while this read ran (answered yes):
  // the read's end writes the copies at once when the file held none (a first copy).
  bool firstCopyAsked = false;
};

namespace {

using namespace launch_keys;

constexpr const char* kTypeKey = "type";
constexpr const char* kIdKey = reply_keys::kId;
constexpr const char* kResultsKey = "results";
constexpr const char* kRadioKey = "radio";
constexpr const char* kFeaturedStationsKey = "featured_stations";
constexpr const char* kNewTrendingKey = "new_trending";
constexpr const char* kBrowseDiscoverKey = "browse_discover";
constexpr const char* kSuggestsKey = "suggests";
constexpr const char* kNewAlbumsKey = "new_albums";
constexpr const char* kTopPlaylistsKey = "top_playlists";
constexpr const char* kChartsKey = "charts";
constexpr const char* kTopShowsKey = "top_shows";
constexpr const char* kShowsKey = "shows";
constexpr const char* kAlbumType = "album";
constexpr const char* kPlaylistType = "playlist";
constexpr const char* kShowType = "show";
constexpr const char* kHomeTypeParam = "type";
constexpr const char* kHomeTypeAll = "all";
constexpr int kBrandChannelType = 1000;
// Secure-store key prefix of the secrets split off a saved copy.
constexpr const char* kSecretsPrefix = "defaultconfig.secrets.";

// Members of user records that are secrets.
constexpr const char* kSecretMembers[] = {"registered_phone", "header_enriched_phone", "vek_user_data",
                                          "phone_number",     "encrypt_phone_number",  "masked_phone_number"};

const std::string kDefaultConfigFile(Util::kDefaultConfigFile);

std::string pageSizeText() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%i", Util_n::getItemsPerFetchForHomeList());
  return buf;
}

// Which part of a saved copy holds the user record: the user state of launch and home data,
// the top level of user data; nothing for the other keys.
const Value* userRecordOf(const Value& data, std::string_view key) {
  if (!data.is_object()) return nullptr;
  if (key == Util::kCurrentDefaultConfigKey || key == Util::kHomeKey) {
    auto it = data.find(kUserState);
    return it != data.end() && it->is_object() ? &*it : nullptr;
  }
  if (key == Util::kUserMyMusicKey) return &data;
  return nullptr;
}
Value* userRecordOf(Value& data, std::string_view key) {
  return const_cast<Value*>(userRecordOf(static_cast<const Value&>(data), key));
}

// The archive of a held value (an object whose long lists are packed) as of the value whole: a
// packed list's items are kept as their encodings, which are their archives, laid after the
// list's head as they are (a saved launch reply applied again is archived without being
// unpacked into a tree of hundreds of MB). False when a member cannot be archived (nested too
// deep): the caller archives it whole.
bool archiveOfHeld(const Value& held, std::string& out) {
  const auto& members = held.get_ref<const Value::object_t&>();
  disk_cache_file::appendObjectHead(members.size(), out);
  for (const auto& [key, member] : members) {
    disk_cache_file::appendArchive(Value(key), out, 1);
    if (!packed_list::isPacked(member)) {
      if (!disk_cache_file::appendArchive(member, out, platform::kMaxJsonDepth - 1)) return false;
      continue;
    }
    const auto encodings = packed_list::encodingsOf(member);
    if (!encodings) return false;
    disk_cache_file::appendArrayHead(encodings->count, out);
    out.append(reinterpret_cast<const char*>(encodings->bytes.data()), encodings->bytes.size());
  }
  return true;
}

// The values this World saved to "defaultconfig" through the manager, by key, as they were
// saved (secrets included); nothing under a key: removed. They are what the cache answers for
// the key once its queued writes are done, so a load answers them at once instead of waiting
// behind those writes (each flushed to the storage device) on the cache's queue.
class DefaultConfigSavedCopies {
 public:
  using Shared = DataManager::SharedValue;
  // Remembers the value itself, not a copy (nullptr: removed); false when the cache refuses it
  // (nested too deep) and keeps what it had: the key is then asked of the cache.
  bool remember(std::string_view key, Shared value) {
    // What the key held is let go of once the lock is released (nothing is called out of here
    // while it is held).
    Shared replaced;
    bool remembered = true;
    {
      std::lock_guard lock(mutex_);
      // The launch and home keys of one reply are one value: it is walked once, and a reply as
      // the reader gave it not at all (vouch).
      if (value != nullptr && !knownWithin(value) && !platform::jsonDepthWithin(*value, platform::kMaxJsonDepth)) {
        if (auto it = copies_.find(key); it != copies_.end()) {
          replaced = std::move(it->second);
          copies_.erase(it);
        }
        remembered = false;
      } else {
        if (value != nullptr && !knownWithin(value)) within_.push_back(value);
        replaced = std::exchange(copies_[std::string(key)], std::move(value));
      }
    }
    releaseApart(std::move(replaced));
    return remembered;
  }
  // A value known to nest no deeper than the cache's limit (a reply as the reader gave it: the
  // reader refuses deeper nesting), so that remembering it does not walk it on the caller's thread.
  void vouch(const Shared& value) {
    std::lock_guard lock(mutex_);
    if (value != nullptr && !knownWithin(value)) within_.push_back(value);
  }
  // Whether the key holds a value by this World's last save of it; nothing when this World has
  // not saved it (nor could: a value nested too deep).
  std::optional<bool> holds(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = copies_.find(key);
    if (it == copies_.end()) return std::nullopt;
    return it->second != nullptr;
  }
  // Whether the key was saved in this World; `out` then holds the value (nothing: removed).
  bool recall(std::string_view key, std::optional<Value>& out) const {
    Shared shared;
    if (!recall(key, shared)) return false;
    out = shared ? std::optional<Value>(*shared) : std::nullopt;
    if (out) packed_list::unpackMembers(*out);  // a copy leaves whole
    return true;
  }
  // The same, the value shared as held (nullptr: removed): its long lists may be packed.
  bool recall(std::string_view key, Shared& out) const {
    std::lock_guard lock(mutex_);
    auto it = copies_.find(key);
    if (it == copies_.end()) return false;
    out = it->second;
    return true;
  }

  // Every key remembering `value` remembers `held` instead: the same value with its long lists
  // packed (what the cache archives of it is the value whole, made on its queue from the value
  // the save was given).
  void holdAs(const Shared& value, const Shared& held) {
    std::vector<Shared> replaced;  // let go of once the lock is released
    {
      std::lock_guard lock(mutex_);
      for (auto& [key, copy] : copies_) {
        if (copy != value) continue;
        replaced.push_back(std::exchange(copy, held));
      }
      if (!replaced.empty() && !knownWithin(held)) within_.push_back(held);
    }
    for (Shared& old : replaced) releaseApart(std::move(old));
  }

  // The start's read of the file, under way: until it ends, a key neither saved nor read yet is
  // not known here.
  void beginLoad(std::shared_ptr<SavedCopiesRead> read) {
    std::lock_guard lock(mutex_);
    read_ = std::move(read);
  }
  bool loading() const {
    std::lock_guard lock(mutex_);
    return read_ != nullptr;
  }
  // Waits for that read when it runs, and remembers what it found under each key neither saved
  // nor removed since (a save made meanwhile is newer than the file: it stays). False when no
  // read runs. `asker` names the caller in the log when it had to wait.
  bool finishLoad(std::string_view asker) {
    std::shared_ptr<SavedCopiesRead> read;
    {
      std::lock_guard lock(mutex_);
      read = read_;
    }
    if (!read) return false;
    {
      std::unique_lock lock(read->mutex);
      if (!read->finished) {
        const auto began = std::chrono::steady_clock::now();
        read->ended.wait(lock, [&] { return read->finished; });
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        platform::logInfo("service.data", std::string(asker) + " waited " + std::to_string(waited.count()) +
                                              " ms for the saved copies being read");
      }
    }
    std::vector<Shared> unused;  // let go of once the lock is released
    {
      std::lock_guard lock(mutex_);
      if (read_ != read) return true;  // taken up meanwhile
      read_.reset();
      for (auto& [key, value] : read->found) {
        if (copies_.contains(key)) {
          unused.push_back(std::move(value));
          continue;
        }
        if (value != nullptr && !knownWithin(value)) within_.push_back(value);
        copies_.emplace(key, std::move(value));
      }
    }
    for (Shared& old : unused) releaseApart(std::move(old));
    return true;
  }

  // The one archive of a value saved under several keys (the launch and home keys of one reply):
  // made once, on the cache's queue, by whichever key's write comes first; each key's archive is
  // that one piece, so the cache holds one buffer, not one for each key.
  class ArchiveOnce {
   public:
    disk_cache_file::Archive of(const Value& value) {
      std::lock_guard lock(mutex_);
      if (!piece_) {
        std::string bytes;
        // Stored whole, as it came: the file keeps its bytes whatever form memory holds.
        if (!packed_list::holdsPacked(value) || !archiveOfHeld(value, bytes)) {
          bytes.clear();
          disk_cache_file::appendArchive(value, bytes, platform::kMaxJsonDepth);
        }
        piece_ = std::make_shared<const std::string>(std::move(bytes));
      }
      disk_cache_file::Archive archive;
      archive.pieces.push_back(piece_);
      return archive;
    }

   private:
    std::mutex mutex_;
    disk_cache_file::Archive::Piece piece_;
  };
  // The archive maker of the value: the one of its earlier save while that waits to be written.
  std::shared_ptr<ArchiveOnce> archiveFor(const Shared& value) {
    std::lock_guard lock(mutex_);
    auto known = archive_.lock();
    if (!known || archivedValue_.lock() != value) {
      known = std::make_shared<ArchiveOnce>();
      archive_ = known;
      archivedValue_ = value;
    }
    return known;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Shared, std::less<>> copies_;
  // Whether the value was found or vouched for within the depth limit (those gone are dropped).
  bool knownWithin(const Shared& value) {
    std::erase_if(within_, [](const std::weak_ptr<const Value>& known) { return known.expired(); });
    for (const auto& known : within_) {
      if (known.lock() == value) return true;
    }
    return false;
  }
  std::vector<std::weak_ptr<const Value>> within_;
  std::shared_ptr<SavedCopiesRead> read_;
  std::weak_ptr<const Value> archivedValue_;  // the value whose archive maker is archive_
  std::weak_ptr<ArchiveOnce> archive_;        // held by the saves that wait for their write
};

DefaultConfigSavedCopies& savedCopies() { return platform::World::current().service<DefaultConfigSavedCopies>(); }

// Whether the key's copy is known in memory (see recall), the start's read of the file waited
// for when the key has not been saved since it began.
template <typename Out>
bool recallSettled(std::string_view key, Out& out) {
  if (savedCopies().recall(key, out)) return true;
  return savedCopies().finishLoad(key) && savedCopies().recall(key, out);
}

// The value saved under the key: this World's copy, else the disk cache's.
std::optional<Value> loadSaved(std::string_view key) {
  std::optional<Value> known;
  if (recallSettled(key, known)) return known;
  return Util::loadDataFromDisk(kDefaultConfigFile, key);
}

// Saves under the key (nothing: removes it), remembered for the loads of this World.
void saveWhole(std::string_view key, const Value* data) {
  savedCopies().remember(key, data != nullptr ? DataManager::share(*data) : nullptr);
  Util::saveDataToDisk(kDefaultConfigFile, key, data);
}

// Saves the value as it stands, archived on the cache's queue from the same shared value: the
// caller neither copies nor walks it. A value saved under one key alone (`alone`) has an archive
// of its own, leaving the one that the launch and home keys of a reply share where it is.
void saveShared(std::string_view key, const DataManager::SharedValue& data, bool alone = false) {
  if (!savedCopies().remember(key, data)) return;
  Util::DiskCacheEntry entry{std::string(key), std::nullopt, std::nullopt, {}};
  auto once = alone ? std::make_shared<DefaultConfigSavedCopies::ArchiveOnce>() : savedCopies().archiveFor(data);
  entry.makeArchive = [data, once = std::move(once)]() { return once->of(*data); };
  std::vector<Util::DiskCacheEntry> entries;
  entries.push_back(std::move(entry));
  Util::saveDataToDisk(kDefaultConfigFile, std::move(entries));
}

// Whether the user record of `data` holds a secret member.
bool holdsSecrets(const Value& data, std::string_view key) {
  const Value* record = userRecordOf(data, key);
  if (record == nullptr) return false;
  for (const char* member : kSecretMembers) {
    if (record->contains(member)) return true;
  }
  return false;
}

// Saves a copy with its secrets in the secure store and the rest in the disk cache.
void saveSplit(std::string_view key, const DataManager::SharedValue& shared) {
  const Value& data = *shared;
  const std::string secretKey = std::string(kSecretsPrefix) + std::string(key);
  if (!holdsSecrets(data, key)) {
    // Nothing to take out: the value is kept and archived as it stands, without a copy.
    platform::SecureStore::current().remove(secretKey);
    saveShared(key, shared);
    return;
  }
  savedCopies().remember(key, shared);
  Value copy = data;
  packed_list::unpackMembers(copy);
  Value secrets = Value::object();
  if (Value* record = userRecordOf(copy, key)) secrets = secret_fields::strip(*record);
  auto& store = platform::SecureStore::current();
  if (secrets.empty()) {
    store.remove(secretKey);
  } else {
    store.setString(secretKey, secrets.dump());
  }
  Util::saveDataToDisk(kDefaultConfigFile, key, std::move(copy));
}

// Puts the secrets kept apart for a saved copy back into it.
void restoreSecrets(Value& data, std::string_view key) {
  if (Value* record = userRecordOf(data, key)) {
    if (auto secrets = platform::SecureStore::current().json(std::string(kSecretsPrefix) + std::string(key))) {
      secret_fields::restore(*record, *secrets);
    }
  }
}

std::optional<Value> loadSplit(std::string_view key) {
  std::optional<Value> known;
  if (recallSettled(key, known)) return known;
  auto data = Util::loadDataFromDisk(kDefaultConfigFile, key);
  if (!data) return std::nullopt;
  restoreSecrets(*data, key);
  return data;
}

// A page's long list packed by workers, a share of its items each, while the caller waits: the
// page is the caller's and goes when it returns, so the packing cannot wait for later (about
// 150 ms for 20,000 songs on one thread). The same bytes as packed_list::pack.
Value packedOnWorkers(const Value& list) {
  constexpr std::size_t kShares = 4;
  const std::size_t count = list.size();
  struct Share {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ends;
  };
  std::vector<Share> shares(kShares);
  platform::DispatchGroup group;
  for (std::size_t s = 0; s < kShares; ++s) {
    group.async(platform::DispatchQueue::global(platform::DispatchQueue::Priority::High), [&list, &shares, s, count] {
      Share& share = shares[s];
      for (std::size_t i = count * s / kShares; i < count * (s + 1) / kShares; ++i) {
        Value::to_cbor(list[i], share.bytes);
        share.ends.push_back(share.bytes.size());
      }
    });
  }
  group.wait();
  std::vector<platform::crypto::ByteView> items;
  items.reserve(count);
  for (const Share& share : shares) {
    std::size_t begin = 0;
    for (std::size_t end : share.ends) {
      items.emplace_back(share.bytes.data() + begin, end - begin);
      begin = end;
    }
  }
  return packed_list::fromEncodings(items);
}

std::optional<Value> decodedArchive(platform::crypto::ByteView archive) {
  try {
    Value value = Value::from_cbor(archive.begin(), archive.end(), /*strict=*/true, /*allow_exceptions=*/false);
    if (!value.is_discarded()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<Value> DataManager::heldFromArchive(platform::crypto::ByteView archive) {
  std::vector<platform::crypto::ByteView> members;
  if (archive.empty() || (archive[0] >> 5) != 5 || !disk_cache_file::containerItems(archive, members)) {
    return decodedArchive(archive);
  }
  Value out = Value::object();
  auto& outMembers = out.get_ref<Value::object_t&>();
  std::vector<platform::crypto::ByteView> items;
  for (std::size_t i = 0; i + 1 < members.size(); i += 2) {
    const auto key = disk_cache_file::textOf(members[i]);
    if (!key) return decodedArchive(archive);
    const platform::crypto::ByteView member = members[i + 1];
    if ((member[0] >> 5) == 4 && disk_cache_file::containerItems(member, items, /*plainOnly=*/true) &&
        items.size() >= packed_list::kPackFrom) {
      outMembers.insert_or_assign(std::string(*key), packed_list::fromEncodings(items));
      continue;
    }
    auto value = decodedArchive(member);
    if (!value) return std::nullopt;
    outMembers.insert_or_assign(std::string(*key), std::move(*value));
  }
  return out;
}

namespace {

Value optionalOrNull(std::optional<Value> v) { return v ? std::move(*v) : Value(); }

// The launch data saved (null when none).
DataManager::SharedValue sharedLaunchData() {
  DataManager::SharedValue known = DataManager::getSharedSavedLaunchData();
  return known ? known : DataManager::share(Value());
}

// Whether `member` is of the kind wanted: a list (an array, or one held packed: a saved copy
// applied again holds its long lists packed) or an object.
bool ofKind(const Value* member, bool wantArray) {
  if (member == nullptr) return false;
  return wantArray ? member->is_array() || packed_list::isPacked(*member) : member->is_object();
}

// Whether a member of `data` would be taken over from `previous` (takeOver).
bool takesOver(const Value& data, const Value& previous, const char* key, bool wantArray) {
  return !ofKind(Util::get(data, key), wantArray) && ofKind(Util::get(previous, key), wantArray);
}

// A member of `data` is taken over from `previous` when it is missing or not of its kind.
void takeOver(Value& data, const Value& previous, const char* key, bool wantArray) {
  if (!takesOver(data, previous, key, wantArray)) return;
  data[key] = *Util::get(previous, key);
}

}  // namespace

// ---- secret fields

Value secret_fields::strip(Value& record) {
  Value out = Value::object();
  if (!record.is_object()) return out;
  for (const char* key : kSecretMembers) {
    auto it = record.find(key);
    if (it == record.end()) continue;
    out[key] = std::move(*it);
    record.erase(it);
  }
  return out;
}

void secret_fields::restore(Value& record, const Value& secrets) {
  if (!record.is_object() || !secrets.is_object()) return;
  for (const auto& [key, value] : secrets.items()) record[key] = value;
}

// ---- creation

namespace {

// The saved copies of the keys read from the file: its archive read, deciphered and scanned on
// the cache's queue, the long lists packed straight from their items' encodings (never parsed:
// a list of 20,000 songs parsed is a tree of some 320 MB, seconds to build and to free), the
// secrets kept apart (`secrets`, by key, as the secure store holds them) joined back. The launch
// and home keys hold the same reply: one value for both when their archives and secrets match.
// Run on a worker: nothing here asks the World.
// Where the file is read (fixed on the main thread when the read is asked for).
struct SavedCopiesSource {
  DiskCache* cache;
  std::filesystem::path path;
  std::string cipherKey;
};

// Hands the archives of the keys in the file to `use`. A file of the current form is read and
// deciphered here, on the caller's thread, not on the cache's queue: the cache's loads of other
// files at start (made on the main thread) would wait behind it. It is the file as the cache
// would answer it: the cache replaces it by renaming a new one into place, and every key this
// World saved since the read was asked for is newer than the file anyway (the caller keeps
// those). Any other file (an older form, damaged, kept with its last good copy) is read by the
// cache as a load reads it.
void withSavedArchives(const SavedCopiesSource& source, const std::vector<std::string>& keys,
                       const std::function<void(const DiskCache::ArchiveViews&)>& use) {
  if (!DiskCache::keptWithLastGoodCopy(kDefaultConfigFile)) {
    std::error_code absent;
    if (!std::filesystem::exists(source.path, absent) && !absent) {
      use(DiskCache::ArchiveViews(keys.size()));
      return;
    }
    if (const platform::storage::MappedFile file(source.path); file.mapped()) {
      const disk_cache_file::Deciphered plain = disk_cache_file::decipher(file.bytes(), source.cipherKey);
      if (plain.status == disk_cache_file::Status::Read) {
        DiskCache::ArchiveViews views(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) views[i] = disk_cache_file::memberArchive(plain.archive, keys[i]);
        use(views);
        return;
      }
    }
  }
  source.cache->withArchives(kDefaultConfigFile, keys, use);
}

std::vector<std::pair<std::string, DataManager::SharedValue>> readSavedCopies(
    const SavedCopiesSource& source, const std::vector<std::string>& keys,
    const std::vector<std::optional<std::string>>& secrets) {
  std::vector<std::pair<std::string, DataManager::SharedValue>> found;
  withSavedArchives(source, keys, [&](const DiskCache::ArchiveViews& views) {
    struct Made {
      platform::crypto::ByteView archive;
      const std::optional<std::string>* secrets;
      DataManager::SharedValue value;
    };
    std::vector<Made> made;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      DataManager::SharedValue held;
      if (views[i]) {
        const platform::crypto::ByteView archive = *views[i];
        for (const Made& earlier : made) {
          if (*earlier.secrets == secrets[i] && std::ranges::equal(earlier.archive, archive)) held = earlier.value;
        }
        if (!held) {
          if (auto value = DataManager::heldFromArchive(archive)) {
            if (Value* record = userRecordOf(*value, keys[i]); record != nullptr && secrets[i] && !secrets[i]->empty()) {
              if (auto kept = platform::readJson(*secrets[i])) secret_fields::restore(*record, *kept);
            }
            held = DataManager::share(std::move(*value));
            made.push_back({archive, &secrets[i], held});
          }
        }
      }
      found.emplace_back(keys[i], std::move(held));
    }
  });
  return found;
}

}  // namespace

struct DataManager::SavedCopiesLoad : SavedCopiesRead {};

DataManager::DataManager(platform::World& world) : world_(world) {
  loadSavedCopies();
  viewedChannel_ = Value::object();
  // Nothing to wait for (a first start, or every key saved already): the values now.
  if (!load_) settleSavedCopies("the start");
}

void DataManager::loadSavedCopies() {
  // Read off the main thread: a saved home of 20,000 songs is some 100 MB of file, a second or
  // more to read, decipher, scan and pack, which held the first turn of a second start (the
  // window showed nothing meanwhile). Whoever asks for a value before the read ends waits for it
  // (settleSavedCopies); home is told instead (whenSavedCopiesReady). Saves made meanwhile are
  // newer than the file and stay. The read is handed to a worker from the cache's queue, behind
  // the writes queued there before; the worker reads the file itself (withSavedArchives), so the
  // queue is free meanwhile for the loads of other files that the start makes on the main thread
  // (they waited behind this read there), and the saves made from here on are gathered and
  // written as ever.
  std::vector<std::string> keys;
  for (std::string_view key : {Util::kCurrentDefaultConfigKey, Util::kHomeKey, Util::kUserMyMusicKey,
                               std::string_view(kBrowseDataKey), std::string_view(kHomeSourceApiDataKey)}) {
    if (!savedCopies().holds(key)) keys.emplace_back(key);
  }
  if (keys.empty()) return;
  // The secure store is read here, on the main thread, as everything else reads it.
  std::vector<std::optional<std::string>> secrets;
  auto& store = platform::SecureStore::current();
  for (const std::string& key : keys) secrets.push_back(store.string(kSecretsPrefix + key));
  auto load = std::make_shared<SavedCopiesLoad>();
  load_ = load;
  savedCopies().beginLoad(load);
  DiskCache& cache = DiskCache::current();
  SavedCopiesSource source{&cache, cache.pathFor(kDefaultConfigFile),
                           platform::Configuration::current().string(platform::settings::diskCacheKey)};
  auto read = [load, keys = std::move(keys), secrets = std::move(secrets), source = std::move(source)] {
    std::vector<std::pair<std::string, SharedValue>> found;
    try {
      found = readSavedCopies(source, keys, secrets);
    } catch (...) {
      // Nothing read: the start goes on as with no file (a getter must not wait for ever).
      platform::logCaughtException("service.data", "reading the saved copies");
      found.clear();
    }
    {
      std::lock_guard lock(load->mutex);
      load->launchFound = std::ranges::any_of(found, [](const auto& entry) {
        return entry.first == Util::kCurrentDefaultConfigKey && entry.second != nullptr;
      });
      load->found = std::move(found);
      load->finished = true;
    }
    load->ended.notify_all();
  };
  // Behind what the cache's queue was given before (its turn there is only this hand-over).
  platform::DispatchGroup group;
  group.enter();
  cache.queue().async([group, read = std::move(read)]() mutable {
    auto& worker = platform::DispatchQueue::global(platform::DispatchQueue::Priority::High);
    worker.async([group, read = std::move(read)]() mutable {
      read();
      group.leave();
    });
  });
  std::weak_ptr<const bool> alive = alive_;
  group.notify(platform::DispatchQueue::main(), [this, alive] {
    if (!alive.lock()) return;
    settleSavedCopies("the read's end");
    runReadyCallbacks();
  });
}

void DataManager::settleSavedCopies(std::string_view asker) {
  std::shared_ptr<SavedCopiesLoad> load = std::move(load_);
  load_.reset();
  savedCopies().finishLoad(asker);
  if (load) launchDataSavedAtStart_ = load->launchFound;
  // Each value nothing replaced meanwhile (a reply that came during the read is newer).
  if (appLaunchData_ == placeholder_) {
    SharedValue launch;
    savedCopies().recall(Util::kCurrentDefaultConfigKey, launch);
    appLaunchData_ = heldForm(launch ? launch : share(Value()));
    if (!load) launchDataSavedAtStart_ = !appLaunchData_->is_null();
  }
  if (homepageData_ == placeholder_) {
    SharedValue saved;
    savedCopies().recall(Util::kHomeKey, saved);
    homepageData_ = heldForm(saved ? saved : share(Value()));
  }
  if (!userSetSinceStart_) loggedUserData_ = optionalOrNull(getSavedUserData());
  if (browseData_ == placeholder_) browseData_ = share(optionalOrNull(getSavedBrowseData()));
  // A first launch copy saved during the read (the file held none) is written at once, as it
  // would have been had the answer been known.
  if (load && load->firstCopyAsked && !load->launchFound && savedCopies().holds(Util::kCurrentDefaultConfigKey) == true) {
    writeSavedCopiesNow();
  }
}

void DataManager::runReadyCallbacks() {
  while (!readyCallbacks_.empty()) {
    auto then = std::move(readyCallbacks_.front());
    readyCallbacks_.erase(readyCallbacks_.begin());
    then();
  }
}

void DataManager::whenSavedCopiesReady(std::function<void()> then) {
  if (!then) return;
  // Behind those still waiting for their turn (the read may have been settled by a getter).
  if (load_ == nullptr && readyCallbacks_.empty()) {
    then();
    return;
  }
  readyCallbacks_.push_back(std::move(then));
}

const DataManager::SharedValue& DataManager::launchHeld() const {
  if (load_ && appLaunchData_ == placeholder_) const_cast<DataManager*>(this)->settleSavedCopies("the launch data");
  return appLaunchData_;
}
const DataManager::SharedValue& DataManager::homeHeld() const {
  if (load_ && homepageData_ == placeholder_) const_cast<DataManager*>(this)->settleSavedCopies("the home data");
  return homepageData_;
}
const DataManager::SharedValue& DataManager::browseHeld() const {
  if (load_ && browseData_ == placeholder_) const_cast<DataManager*>(this)->settleSavedCopies("the browse data");
  return browseData_;
}
const Value& DataManager::userHeld() const {
  if (load_ && !userSetSinceStart_) const_cast<DataManager*>(this)->settleSavedCopies("the user data");
  return loggedUserData_;
}

DataManager& DataManager::sharedManager() { return platform::World::current().service<DataManager>(); }

// ---- saved copies

std::optional<Value> DataManager::getSavedLaunchData() { return loadSplit(Util::kCurrentDefaultConfigKey); }
namespace {
DataManager::SharedValue sharedSaved(std::string_view key) {
  DataManager::SharedValue known;
  if (recallSettled(key, known)) return known;
  auto loaded = loadSplit(key);
  return loaded ? DataManager::share(std::move(*loaded)) : nullptr;
}
}  // namespace

DataManager::SharedValue DataManager::getSharedSavedLaunchData() { return sharedSaved(Util::kCurrentDefaultConfigKey); }
DataManager::SharedValue DataManager::getSharedSavedHomeData() { return sharedSaved(Util::kHomeKey); }
std::optional<Value> DataManager::getSavedHomeData() { return loadSplit(Util::kHomeKey); }
std::optional<Value> DataManager::getSavedUserData() { return loadSplit(Util::kUserMyMusicKey); }
std::optional<Value> DataManager::getSavedHomeSourceApiData() { return loadSaved(kHomeSourceApiDataKey); }
std::optional<Value> DataManager::getSavedBrowseData() { return loadSaved(kBrowseDataKey); }

std::optional<Value> DataManager::getSavedDazUserData() {
  return platform::SecureStore::current().json(kDazUserDataKey);
}

void DataManager::savedCurrentLaunchData(const Value& data) { savedCurrentLaunchData(share(data)); }
DataManager::SharedValue DataManager::shareReply(Value reply) {
  SharedValue shared = share(std::move(reply));
  savedCopies().vouch(shared);
  return shared;
}

void DataManager::replaceHeld(SharedValue& slot, SharedValue next) { releaseApart(std::exchange(slot, std::move(next))); }

void DataManager::setAppLaunchData(Value v) { replaceHeld(appLaunchData_, heldForm(share(std::move(v)))); }

void DataManager::setHomepageData(Value v) {
  replaceHeld(homepageData_, heldForm(share(std::move(v))));
  releaseApart(std::move(ownedHome_));
}

DataManager::SharedValue DataManager::heldForm(const SharedValue& data) {
  if (!data) return data;
  auto packed = packed_list::packedMembers(*data);
  return packed ? packed : data;
}

void DataManager::packLongListsLater(SharedValue reply, SharedValue data) {
  // Saved as they came (the cache archives them on its queue, then lets them go); held from the
  // packing on with their long lists packed, by the home data, the saved copies, the launch data
  // and the configuration's copies: a list of 20,000 parsed songs is about 320 MB, packed about
  // 50. Packed on a worker (the values are never written: read there while the main thread reads
  // them too), about 150 ms for such a list; taken up on the main thread unless a newer home
  // came meanwhile.
  if (!packed_list::holdsListToPack(*reply) && (data == reply || !packed_list::holdsListToPack(*data))) return;
  struct Packing {
    SharedValue reply, data, heldReply, held;
  };
  auto packing = std::make_shared<Packing>(Packing{std::move(reply), std::move(data), nullptr, nullptr});
  platform::DispatchGroup group;
  group.async(platform::DispatchQueue::global(platform::DispatchQueue::Priority::Low), [packing] {
    packing->heldReply = heldForm(packing->reply);
    packing->held = packing->data == packing->reply ? packing->heldReply : heldForm(packing->data);
  });
  const std::uint64_t generation = homeParseGeneration_;
  std::weak_ptr<const bool> alive = alive_;
  group.notify(platform::DispatchQueue::main(), [this, packing, generation, alive] {
    // Once every holder here took the packed form (and home's screens shared its lists again),
    // the values as parsed are let go of away from the main thread: their last hold is often this.
    struct LetGo {
      Packing& packing;
      ~LetGo() {
        releaseApart(std::move(packing.reply));
        releaseApart(std::move(packing.data));
      }
    } letGo{*packing};
    if (!alive.lock()) return;
    // Every holder still holding the very values packed takes the packed form, even when a newer
    // home came meanwhile (the saved copies and the launch data may still be these).
    savedCopies().holdAs(packing->reply, packing->heldReply);
    if (packing->data != packing->reply) savedCopies().holdAs(packing->data, packing->held);
    MelvoDefaultConfig::sharedDefaultConfig().holdAs(packing->reply, packing->heldReply);
    if (appLaunchData_ == packing->reply) replaceHeld(appLaunchData_, packing->heldReply);
    // A newer home, or a page joined meanwhile (it holds its own copy of home): home stays as it is.
    if (generation != homeParseGeneration_ || homepageData_ != packing->data) return;
    replaceHeld(homepageData_, packing->held);
    post(kHomeDataHeldNotification, Value());
  });
}

void DataManager::savedCurrentLaunchData(SharedValue data) { saveSplit(Util::kCurrentDefaultConfigKey, data); }

bool DataManager::hasSavedLaunchData() {
  if (auto saved = savedCopies().holds(Util::kCurrentDefaultConfigKey)) return *saved;
  DataManager& manager = sharedManager();
  if (manager.load_) {
    // Not known before the read ends, and not waited for (a launch reply that comes during the
    // read is applied at once): the read's end writes a first copy at once when the file held none.
    manager.load_->firstCopyAsked = true;
    return true;
  }
  return manager.launchDataSavedAtStart_;
}

void DataManager::writeSavedCopiesNow() { DiskCache::current().writeNow(std::string(kDefaultConfigFile)); }
void DataManager::savedCurrentHomeData(const Value& data) { saveSplit(Util::kHomeKey, share(data)); }
void DataManager::savedCurrentUserData(const Value& data) { saveSplit(Util::kUserMyMusicKey, share(data)); }
void DataManager::savedBrowseData(const Value& data) { saveWhole(kBrowseDataKey, &data); }
void DataManager::savedBrowseData(const SharedValue& data) { saveShared(kBrowseDataKey, data, true); }

void DataManager::savedDazUserData(const Value& data) {
  platform::SecureStore::current().setString(kDazUserDataKey, data.dump());
}

void DataManager::savedCurrentData(const Value* data, std::string_view key) {
  if (key == kDazUserDataKey) {
    if (data == nullptr) {
      platform::SecureStore::current().remove(kDazUserDataKey);
    } else {
      savedDazUserData(*data);
    }
    return;
  }
  if (data != nullptr) {
    Value probe = *data;
    if (userRecordOf(probe, key) != nullptr) {
      saveSplit(key, share(*data));
      return;
    }
  }
  saveWhole(key, data);
}

void DataManager::flushCachedData() {
  for (std::string_view key : {Util::kCurrentDefaultConfigKey, Util::kHomeKey, Util::kUserMyMusicKey}) {
    saveWhole(key, nullptr);
    platform::SecureStore::current().remove(std::string(kSecretsPrefix) + std::string(key));
  }
  saveWhole(kHomeSourceApiDataKey, nullptr);
  saveWhole(kBrowseDataKey, nullptr);
  platform::SecureStore::current().remove(kDazUserDataKey);
}

// ---- notifications

void DataManager::post(const char* name, const Value& userInfo) {
  world_.notifications().post(name, nullptr, userInfo);
}

// ---- home

void DataManager::fetchHomepageData() {
  post(kFetchHomePageStatusNotification, {{kPageStatusKey, kPageStatusFetching}});
  const Value params = {{kHomeTypeParam, kHomeTypeAll}, {"p", "1"}, {"n", pageSizeText()}};
  auto failed = [this] {
    if (AppDataState::getNetworkStatus() == NotReachable && Util::isNonEmptyDictionary(*homeHeld())) return;
    launch_ports::throwConnectionError(kConnectionErrorCode);
    post(kFetchHomePageStatusNotification, {{kPageStatusKey, kPageStatusFailure}});
  };
  API::GETTaking(
      kHomeMethod, &params, true, true,
      [this](Value reply) {
        // A reply the home screen cannot use must not leave it waiting.
        if (!Util::isNonEmptyDictionary(reply) || MelvoApiUtil::checkAndReturnApiError(reply)) {
          post(kFetchHomePageStatusNotification, {{kPageStatusKey, kPageStatusFailure}});
          return;
        }
        parseHomepageData(shareReply(std::move(reply)), false);
      },
      [failed](const OptionalError&) { failed(); }, API::LongLists::Packed);
}

void DataManager::parseHomepageData(Value data, bool isLocal) {
  if (!Util::isNonEmptyDictionary(data)) return;
  parseHomepageData(share(std::move(data)), isLocal);
}

void DataManager::parseHomepageData(SharedValue data, bool isLocal) {
  if (!data || !Util::isNonEmptyDictionary(*data)) return;
  topShowsArray_ = Value::array();
  fetchingInfo_ = Value::object();
  ++homeParseGeneration_;

  // A member the reply lacks (or sends in a form that cannot be read) is kept from the home
  // data in memory, so the feed and the saved copy stay usable.
  // Copied only then: otherwise the home data is the reply itself.
  const SharedValue reply = data;
  // A member to take over is taken from the saved home when this reply came during their read.
  if (!ofKind(Util::get(*data, kGlobalConfig), false) || !ofKind(Util::get(*data, kUserState), false) ||
      !ofKind(Util::get(*data, kTopSearches), true)) {
    homeHeld();
  }
  const Value& previous = *homepageData_;
  if (takesOver(*data, previous, kGlobalConfig, false) || takesOver(*data, previous, kUserState, false) ||
      takesOver(*data, previous, kTopSearches, true)) {
    Value copy = *data;
    takeOver(copy, previous, kGlobalConfig, false);
    takeOver(copy, previous, kUserState, false);
    takeOver(copy, previous, kTopSearches, true);
    data = share(std::move(copy));
  }

  const Value* topSearches = Util::get(*data, kTopSearches);
  topSearchesData_ = topSearches != nullptr ? packed_list::unpacked(*topSearches) : Value();

  if (!AppDataState::getSingleton().isInOfflineMode()) saveSplit(Util::kHomeKey, data);

  replaceHeld(homepageData_, data);
  releaseApart(std::move(ownedHome_));
  replaceHeld(appLaunchData_, sharedLaunchData());
  packLongListsLater(reply, std::move(data));

  const Value& home = *homepageData_;
  const Value* userState = Util::get(home, kUserState);
  const Value userStateCopy = userState != nullptr ? *userState : Value();
  UserData::singleton().setLoggedInState(userState != nullptr ? &userStateCopy : nullptr);

  const Value* global = Util::get(home, kGlobalConfig);
  globalConfig_ = global != nullptr ? *global : Value();
  const Value* deferred = Util::get(home, kDeferredLoginConfig);
  deferredLoginConfig_ = deferred != nullptr ? *deferred : Value();
  setUserLoggedData(userState != nullptr ? &userStateCopy : nullptr);

  AppData::getSingleton().setDataReady(true);
  launch_ports::processPendingCallbacks();
  launch_ports::prepareForWatchApp();
  post(kFetchHomePageStatusNotification, {{kPageStatusKey, kPageStatusSuccess}, {kPageCachedKey, isLocal ? "YES" : "NO"}});
}

void DataManager::parsePaginatedHomepageData(const Value& page, const Value& modules) {
  // Page 1 is shared with the saved copies and the launch data, which stay as they are: the
  // pages go into a copy of the home data this manager owns, made once, and changed in place
  // only while no one else holds it (a holder keeps the value it took, unchanged).
  if (!ownedHome_ || ownedHome_ != homepageData_ || ownedHome_.use_count() != 2) {
    releaseApart(std::exchange(ownedHome_, std::make_shared<Value>(*homepageData_)));
    replaceHeld(homepageData_, ownedHome_);
  }
  Value& home = *ownedHome_;
  if (!home.is_object()) home = Value::object();
  if (page.is_object()) {
    for (const auto& [key, value] : page.items()) {
      if (key == kModules) continue;
      home[key] = value.is_array() && value.size() >= packed_list::kPackFrom ? packedOnWorkers(value) : value;
    }
  }
  // The page's modules join those held in place: the modules of the pages before (a list of
  // thousands of items among them) are not copied again for each page.
  Value& merged = home[kModules];
  if (!merged.is_object()) merged = Value::object();
  if (Util::isNonEmptyDictionary(modules)) {
    for (const auto& [key, value] : modules.items()) merged[key] = value;
  }
}

void DataManager::setUserLoggedData(const Value* userState) {
  // A user state that is not a dictionary cannot be read: the user part stays as it is.
  if (userState != nullptr && !userState->is_null() && !userState->is_object()) return;
  userSetSinceStart_ = true;
  if (Util_n::intFrom(Util::get(userState, kUserLoggedIn)) == 1) {
    loggedUserData_ = *userState;
  } else {
    loggedUserData_ = Value::object();
  }
}

// ---- module sources

int DataManager::sourceFetchState(const std::string& source) const {
  const Value* state = Util::get(fetchingInfo_, source);
  return state != nullptr ? static_cast<int>(Util_n::intFrom(state)) : 0;
}

void DataManager::fetchDataForSource(const std::string& source) {
  if (source.empty() || sourceFetchState(source) != 0) return;
  // The source comes from server data: only a plain method name may go into the request.
  if (!api_url::isValidMethodName(source)) {
    fetchingInfo_[source] = kSourceFailed;
    return;
  }
  fetchingInfo_[source] = kSourceFetching;
  // A reply that arrives after a newer home parse stores its items but leaves the new parse's
  // fetch states alone.
  const std::uint64_t parse = homeParseGeneration_;
  API::GET(
      source, nullptr, true, true,
      [this, source, parse](const Value& reply) {
        if (parse == homeParseGeneration_) fetchingInfo_[source] = kSourceDone;
        parseSourceData(reply, source);
      },
      [this, source, parse](const OptionalError&) {
        if (parse == homeParseGeneration_) fetchingInfo_[source] = kSourceFailed;
      });
}

void DataManager::parseSourceData(const Value& reply, const std::string& source) {
  Value items;
  if (Util::isNonEmptyArray(reply)) {
    items = reply;
  } else if (Util::isNonEmptyDictionary(reply)) {
    if (const Value* results = Util::get(reply, kResultsKey)) items = *results;
  }
  if (!Util::isNonEmptyArray(items)) return;
  Value saved = optionalOrNull(getSavedHomeSourceApiData());
  if (!saved.is_object()) saved = Value::object();
  saved[source] = std::move(items);
  saveWhole(kHomeSourceApiDataKey, &saved);
  post(kFetchHomePageStatusNotification, {{kPageStatusKey, kPageStatusSuccess}});
}

// ---- browse

void DataManager::fetchBrowsepageData() {
  post(kFetchBrowsePageStatusNotification, {{kPageStatusKey, kPageStatusFetching}});
  const Value params = Value::object();
  API::GETTaking(
      kBrowseMethod, &params, true, true,
      [this](Value reply) {
        if (!Util::isNonEmptyDictionary(reply) || MelvoApiUtil::checkAndReturnApiError(reply)) {
          post(kFetchBrowsePageStatusNotification, {{kPageStatusKey, kPageStatusFailure}});
          return;
        }
        parseBrowsepageData(shareReply(std::move(reply)));
      },
      [this](const OptionalError&) { post(kFetchBrowsePageStatusNotification, {{kPageStatusKey, kPageStatusFailure}}); });
}

void DataManager::parseBrowsepageData(Value data) { parseBrowsepageData(share(std::move(data))); }

void DataManager::parseBrowsepageData(SharedValue data) {
  // The reply is taken over and shared by the browse data and its saved copy, as the home data
  // is: a browse reply of megabytes is not copied for either.
  if (!data || !Util::isNonEmptyDictionary(*data)) return;
  topShowsArray_ = Value::array();
  if (const Value* radio = Util::get(*data, kRadioKey)) radioData_ = *radio;
  savedBrowseData(data);
  browseData_ = std::move(data);
  post(kFetchBrowsePageStatusNotification, {{kPageStatusKey, kPageStatusSuccess}});
}

// ---- getters

namespace {
Value dictOrEmpty(const Value* v) { return Util::isNonEmptyDictionary(v) ? *v : Value::object(); }
// A copy handed out leaves whole: its packed lists unpacked.
Value wholeDictOrEmpty(const Value* v) {
  Value out = dictOrEmpty(v);
  packed_list::unpackMembers(out);
  return out;
}
Value arrayOrEmpty(const Value* v) {
  if (v != nullptr && packed_list::isPacked(*v)) return packed_list::unpacked(*v);  // a long list of the home data
  return Util::isNonEmptyArray(v) ? *v : Value::array();
}
}  // namespace

Value DataManager::getLaunchData() const { return wholeDictOrEmpty(launchHeld().get()); }
Value DataManager::getUserData() const { return dictOrEmpty(&userHeld()); }
Value DataManager::getBrowseData() const { return dictOrEmpty(browseHeld().get()); }
Value DataManager::getDeferredLoginConfigData() const { return dictOrEmpty(&deferredLoginConfig_); }
Value DataManager::getGlobalConfig() const { return dictOrEmpty(&globalConfig_); }
Value DataManager::getHomeData() const { return wholeDictOrEmpty(homeHeld().get()); }
Value DataManager::getTopSearchesData() const { return arrayOrEmpty(&topSearchesData_); }
Value DataManager::getFeaturedStation() const { return arrayOrEmpty(Util::get(radioData_, kFeaturedStationsKey)); }
Value DataManager::getNewTrending() const { return arrayOrEmpty(Util::get(*browseHeld(), kNewTrendingKey)); }
Value DataManager::getChannels() const { return arrayOrEmpty(Util::get(*browseHeld(), kBrowseDiscoverKey)); }
Value DataManager::getSuggestions() const { return arrayOrEmpty(Util::get(*homeHeld(), kSuggestsKey)); }

Value DataManager::browseItemsOfType(const char* listKey, const char* type) const {
  Value out = Value::array();
  const Value* list = Util::get(*browseHeld(), listKey);
  if (!Util::isNonEmptyArray(list)) return out;
  for (const auto& item : *list) {
    const Value* itemType = Util::get(item, kTypeKey);
    if (!Util::isNonEmptyString(itemType) || itemType->get_ref<const std::string&>() != type) continue;
    if (AppData::isAnyTop15(Util::get(item, kIdKey))) continue;
    out.push_back(item);
  }
  return out;
}

Value DataManager::getNewAlbums() const { return browseItemsOfType(kNewAlbumsKey, kAlbumType); }
Value DataManager::getTopPlaylist() const { return browseItemsOfType(kTopPlaylistsKey, kPlaylistType); }
Value DataManager::getCharts() const { return browseItemsOfType(kChartsKey, kPlaylistType); }

Value DataManager::getTopShows() {
  if (Util::isNonEmptyArray(topShowsArray_)) return topShowsArray_;
  const Value* topShows = Util::get(*browseHeld(), kTopShowsKey);
  const Value* shows = Util::get(topShows, kShowsKey);
  if (!Util::isNonEmptyDictionary(topShows) || !Util::isNonEmptyArray(shows)) return Value::array();
  // Server order throughout.
  topShowsArray_ = Value::array();
  for (const auto& show : *shows) {
    const Value* type = Util::get(show, kTypeKey);
    if (Util::isNonEmptyString(type) && type->get_ref<const std::string&>() == kShowType) topShowsArray_.push_back(show);
  }
  return topShowsArray_;
}

Value DataManager::getRecentlyPlayed() const { return launch_ports::getRecentlyPlayedEntries(); }

Value DataManager::getSupportedRadioLanguages() const {
  return arrayOrEmpty(Util::get(globalConfig_, "radio_supported_languages"));
}
Value DataManager::getSupportedLanguages() const { return arrayOrEmpty(Util::get(globalConfig_, "supported_languages")); }
Value DataManager::getTop15s() const { return dictOrEmpty(Util::get(globalConfig_, "weekly_top_songs_listid")); }
Value DataManager::getSurpriseMes() const { return dictOrEmpty(Util::get(globalConfig_, "random_songs_listid")); }
Value DataManager::getAdConfig() const { return dictOrEmpty(Util::get(globalConfig_, "ad_config")); }
Value DataManager::getStreamConfig() const { return dictOrEmpty(Util::get(globalConfig_, "stream_config")); }

std::optional<Value> DataManager::getGlobalConfigVal(std::string_view key) const {
  if (!Util::isNonEmptyDictionary(globalConfig_)) return std::nullopt;
  const Value* v = Util::get(globalConfig_, key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

bool DataManager::isUnAvailableChannelPromptViewed(const Value* channel) const {
  if (!Util::isNonEmptyDictionary(channel)) return true;
  return Util::get(viewedChannel_, content_port::getIdForChannel(channel)) != nullptr;
}

// ---- channels

void DataManager::parseChannelData() {
  channelGrid_ = Value::array();
  moreChannels_ = Value::array();
  const Value channels = getChannels();
  Value featured = Value::array();
  for (const auto& channel : channels) {
    if (content_port::isChannelFeatured(channel) && content_port::channelType(channel) != kBrandChannelType) {
      featured.push_back(channel);
    } else {
      moreChannels_.push_back(channel);
    }
  }
  for (std::size_t i = 0; i < featured.size(); i += 2) {
    Value row = Value::array({featured[i]});
    if (i + 1 < featured.size()) row.push_back(featured[i + 1]);
    channelGrid_.push_back(std::move(row));
  }
  filteredChannels_ = channelGrid_;
  filteredMoreChannels_ = moreChannels_;
}

Value DataManager::getChannelData() {
  if (!Util::isNonEmptyArray(channelGrid_)) parseChannelData();
  return channelGrid_;
}

// ---- generic GET

void DataManager::broadcastNotification(int code) {
  if (code != kNoticeStarted && code != kNoticeSucceeded && code != kNoticeFailed) return;
  if (code == kNoticeStarted || code == kNoticeFailed) flushRequestedData();
  world_.notifications().post(kApiDataManagerNotification, this, {{kPageStatusKey, code}});
}

void DataManager::genericGet(const std::string& method, const Value* params,
                             std::function<void(const Value&)> onReply) {
  broadcastNotification(kNoticeStarted);
  API::GET(method, params, true, false, std::move(onReply),
           [this](const OptionalError&) { broadcastNotification(kNoticeFailed); });
}

void DataManager::fetchData(const std::string& method, const Value* params) {
  genericGet(method, params, [this](const Value& reply) {
    responseData_ = reply;
    broadcastNotification(kNoticeSucceeded);
  });
}

void DataManager::fetchDataFrom(const std::string& method, const Value* params, const Screen& screen) {
  std::weak_ptr<void> weak = screen;
  genericGet(method, params, [this, weak](const Value& reply) {
    responseData_ = reply;
    requestedVC_ = weak;
    broadcastNotification(kNoticeSucceeded);
  });
}

void DataManager::fetchDataInDict(const std::string& method, const Value* params, std::shared_ptr<Value> out) {
  genericGet(method, params, [this, out](const Value& reply) {
    if (out) *out = reply;
    responseData_ = reply;
    broadcastNotification(kNoticeSucceeded);
  });
}

void DataManager::fetchDataInArray(const std::string& method, const Value* params, std::shared_ptr<Value> out) {
  fetchDataInDict(method, params, std::move(out));
}

void DataManager::fetchData(const std::string& method, const Value* params,
                            std::function<void(const Value&)> success, std::function<void()> failure) {
  API::GET(
      method, params, true, false,
      [success](const Value& reply) {
        if (success) success(reply);
      },
      [failure](const OptionalError&) {
        if (failure) failure();
      });
}

std::optional<Value> DataManager::getCurrentResponseDataFor(const Screen& screen) const {
  auto requested = requestedVC_.lock();
  if (!requested || requested != screen) return std::nullopt;
  return responseData_;
}

void DataManager::flushRequestedData() {
  responseData_ = Value();
  requestedVC_.reset();
}

}  // namespace melvo
