#pragma once
// The encrypted disk cache: small key-value files in Documents that survive a restart (launch
// data, the stored play queue, the signed-in user's details, lyrics, search answers...).
//
// Each file "Melvo.<name>" holds one object from key to value, archived as CBOR and encrypted
// with AES-128-CBC (zero IV, PKCS#7) under a key derived from the disk-cache key setting
// (platform::settings::diskCacheKey), then authenticated (see disk_cache_file below). Saves are
// queued on one serial background queue and loads wait on the same queue, so a load sees every
// save requested before it. Values saved in this run are also kept in memory (per World: a
// restart starts with an empty map), and so is each file's object as last written: a save
// whose file still holds exactly those bytes changes that object instead of reading the file
// back (decrypting and decoding it again). A save archives its value on the caller's thread,
// and each value's archive is kept beside the file's object, so the queue lays the archives
// side by side without walking any value.
//
// Several keys may be saved together: they reach the file in one write, so after a crash the
// file holds all of them or none. Saves of one file that arrive while an earlier save of it
// still waits for the queue join that save's write (one write, in the order requested).
// The launch-data file ("defaultconfig") holds copies of the service's replies only, which the
// next start fetches again: its write waits kGatherSeconds for the other replies of a start, so
// a start writes it once. A load of a key whose save still waits writes the file first;
// loadAll, waitUntilIdle and the cache's end write whatever waits. A save
// whose file was not changed by anyone else since this cache wrote it takes the file's object
// from memory without reading the file back (its identity on disk is compared, not its bytes);
// so does a save whose file was damaged since (or had a folder put in its place): what this run
// wrote and still answers is written again, not the nothing the damage reads as.
//
// Nothing here reports an error or throws: a damaged or foreign file (wrong tag, wrong key,
// not an archive of an object, nested too deep) reads as absent and is deleted; a value nested
// deeper than platform::kMaxJsonDepth is not saved; a failed write keeps the previous file.
//
// The player's file ("playerData": the stored queue, the queue histories, the playing song) is
// kept with its last good copy instead ("<file>.last-good", platform::storage): each write keeps
// the file it replaces as that copy once it read back (its identity on disk unchanged since this
// cache wrote it, or its bytes decoded), and sets aside one that did not ("<file>.damaged"),
// never writing over it unseen. A load that finds the file damaged (or something other than a
// file in its place) sets it aside and reads the copy, put back in the file's place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crypto/bytes.h"
#include "platform/runtime/value.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {
class World;
class DispatchQueue;
class Configuration;
class Sandbox;
}  // namespace melvo::platform

namespace melvo {

class ValueReleaser;

// AES on a byte buffer, in place; true on success, the buffer unchanged on failure.
// Key: the key string's bytes in a zero-filled 16-byte buffer (the string must fit), with the
// first byte then set to zero when `keyPtrFlag` is set.
bool encryptWithKey(platform::crypto::Bytes& data, std::string_view key, bool keyPtrFlag);
bool decryptWithKey(platform::crypto::Bytes& data, std::string_view key, bool keyPtrFlag);
// AES-256: the key string's bytes in a zero-filled 32-byte buffer (the string must fit).
bool encrypt256WithKey(platform::crypto::Bytes& data, std::string_view key);
bool decrypt256WithKey(platform::crypto::Bytes& data, std::string_view key);

// The format of one cache file, apart from the sandbox and the queue:
//
//   "MelvoDC" 0x02 | AES-128-CBC cipher text of the CBOR archive | tag (32 bytes)
//
// tag = HMAC-SHA256(tag key, the 8 header bytes + the cipher text), and tag key =
// HMAC-SHA256(the 16 bytes of the AES key, "com.melvo.diskcache.tag"). A file of this form is 8 bytes past a
// whole number of blocks; a file of the older form is the cipher text alone (whole blocks). An
// older file is read once (without a tag there is nothing to check) and rewritten in this form.
namespace disk_cache_file {
enum class Status {
  Read,          // a current file, read
  ReadOlderForm, // an older file, read: rewrite it
  Damaged,       // damaged or foreign: absent, delete it
  KeyUnusable,   // the key setting cannot be used: absent, but the file is not at fault
};
struct Decoded {
  Status status = Status::Damaged;
  Value dict = Value::object();  // the file's object when read, else empty
};
Decoded decode(std::string_view fileBytes, std::string_view keyString);
// The file's bytes; nothing when the key string is unusable or the object nests too deep.
std::optional<std::string> encode(const Value& dict, std::string_view keyString);
enum class Encoded {
  Done,
  TooDeep,  // a container nests deeper than a file may hold
  Failed,   // the key string is unusable
};
// The same into `file` (its room reused); `file` is left empty unless Done.
Encoded encodeInto(const Value& dict, std::string_view keyString, std::string& file);
// The archive of a value: its bytes, followed by the pieces of its runs, then its own pieces,
// all kept and shared by whoever made them (each never changed once made, never null): laid end
// to end they are the archive. A long list whose items' archives are kept is saved from them
// without being copied into one buffer first, and the runs let a list that grows share all but
// its last items' pieces with the archive saved before, instead of a copy of each piece's handle.
struct Archive {
  using Piece = std::shared_ptr<const std::string>;
  using Run = std::shared_ptr<const std::vector<Piece>>;
  Archive() = default;
  Archive(std::string whole) : bytes(std::move(whole)) {}  // NOLINT: an archive in one buffer
  std::string bytes;
  std::vector<Run> runs;
  std::vector<Piece> pieces;
  std::size_t size() const;
  // The archive in one buffer.
  std::string joined() const;
  bool inOneBuffer() const { return runs.empty() && pieces.empty(); }
};
// Each value's archive (as appendArchive writes it at depth limit kMaxJsonDepth), by key.
using Archives = std::map<std::string, Archive, std::less<>>;
// What a seal may hand to other threads while it encrypts: the tag is computed on `tagQueue`,
// and the file's bytes (the header first, the tag last, in order) are given piece by piece as
// they are sealed to `sink`, on `sinkQueue`. Without a queue that work is done in place.
struct SealHelpers {
  platform::DispatchQueue* tagQueue = nullptr;
  platform::DispatchQueue* sinkQueue = nullptr;
  std::function<void(std::string_view)> sink = {};
};
// The file's bytes for the object whose values have these archives: the same bytes as
// encodeInto of the object, from the archives alone (no value is walked). Done, or Failed when
// the key string is unusable (nothing is then given to the sink). Returns once the helpers are
// done.
Encoded assembleInto(const Archives& archives, std::string_view keyString, std::string& file,
                     const SealHelpers& helpers = {});
// Appends the CBOR archive of `value` to `out`, the same bytes as Value::to_cbor; false (and
// `out` incomplete) when an array or object lies deeper than `depthLimit` (the value itself,
// when it is one, at depth 1).
bool appendArchive(const Value& value, std::string& out, int depthLimit);
// Appends the head of a CBOR array of `size` items: followed by the archives of the items (each
// made with a depth limit one less than the list's), it is the archive of the list.
void appendArrayHead(std::size_t size, std::string& out);
// The same for an object of `size` members: each then a key (appendArchive of its text) and a value.
void appendObjectHead(std::size_t size, std::string& out);
// The object of a CBOR archive, or nothing (not CBOR, not an object, nested deeper than
// kMaxJsonDepth + 1 counting the object itself, or anything after it). Never throws; the
// nesting is checked by an iterative scan before the recursive decoder runs.
std::optional<Value> readArchive(platform::crypto::ByteView cbor);
// Whether one CBOR item starts the bytes and nests no deeper than `limit` (arrays, maps, tags
// and chunked strings count); false for a truncated or malformed item. Iterative.
bool archiveDepthWithin(platform::crypto::ByteView cbor, int limit);
// The same, answering the size of that item; with `plainOnly`, an item holding what the archive
// of a value never holds (byte strings, tags, chunked strings or containers) is refused too.
std::optional<std::size_t> archiveItemSize(platform::crypto::ByteView cbor, int limit, bool plainOnly = false);
// A file's archive, deciphered and checked (its tag, its nesting, an object at its top) without
// being decoded: `archive` is empty unless the status is Read or ReadOlderForm.
struct Deciphered {
  Status status = Status::Damaged;
  platform::crypto::Bytes archive;
};
Deciphered decipher(std::string_view fileBytes, std::string_view keyString);
// The items of the CBOR array or map that starts `container` (a map: each key, then its value),
// each a part of it; false when it is neither, or is damaged (`plainOnly`: see archiveItemSize).
bool containerItems(platform::crypto::ByteView container, std::vector<platform::crypto::ByteView>& items,
                    bool plainOnly = false);
// The text of a CBOR text string of definite length (a part of it), or nothing.
std::optional<std::string_view> textOf(platform::crypto::ByteView item);
// The archive of the value under `key` in the archive of an object (a part of it), or nothing.
std::optional<platform::crypto::ByteView> memberArchive(platform::crypto::ByteView object, std::string_view key);
}  // namespace disk_cache_file

// The cache's state in a World: the background queue and the in-memory map.
// Use the Util functions below; this class is their engine.
class DiskCache {
 public:
  explicit DiskCache(platform::World& world);
  ~DiskCache();
  DiskCache(const DiskCache&) = delete;
  DiskCache& operator=(const DiskCache&) = delete;

  static DiskCache& current();

  platform::DispatchQueue& queue() { return *queue_; }
  std::filesystem::path pathFor(std::string_view name) const;

  // One key of a save: its value, or the archive of its value made by the caller, or the maker
  // of that archive (run on the queue just before the write, and dropped then; a change of the
  // same key saved after it, in the same write, means it never runs), or none (the key is
  // removed).
  struct Entry {
    std::string key;
    std::optional<Value> value;
    std::optional<std::string> archive;
    std::function<disk_cache_file::Archive()> makeArchive = {};
  };
  void save(std::string file, std::string key, std::optional<Value> value);
  void save(std::string file, std::vector<Entry> entries);
  // Saves the value without copying it: its archive is made here, and the value is copied
  // only when that archive is small (see kValueKeptBytes).
  void saveCopyOf(std::string file, std::string key, const Value& value);
  // A saved value whose archive is larger than this is kept as its archive alone (decoded
  // when loaded), not beside it as a tree of values several times its size; file bytes and
  // read buffers larger than this are let go once used, not kept for the room they hold.
  static constexpr std::size_t kValueKeptBytes = 1u << 20;
  std::optional<Value> load(const std::string& file, const std::string& key);
  std::optional<Value> loadAll(const std::string& file);
  // The archives of the values under the keys (nothing for a key without one), as load answers
  // them, handed to `use` on the cache's queue (each a view valid during the call). A file that
  // reads as it was written is deciphered once for all of them and none of its values is decoded:
  // a saved launch reply of a long list (a tree of hundreds of MB, seconds to build) is read as
  // its archive alone.
  using ArchiveViews = std::vector<std::optional<platform::crypto::ByteView>>;
  void withArchives(const std::string& file, const std::vector<std::string>& keys,
                    const std::function<void(const ArchiveViews&)>& use);
  void saveLRU(const std::string& file, const std::string& key, Value& data);
  void removeFile(const std::string& file);
  // The bytes of the archives of the file's values that the cache holds in memory (tests,
  // measurements): those of small values only, once the file is written.
  std::size_t archiveBytesHeld(const std::string& file);
  // Writes what waits to be gathered, then waits until the queued work is done and the values
  // it replaced are freed.
  void waitUntilIdle();
  // Queues the write of the file's saves that wait to be gathered, without waiting for the
  // delay (a first copy the next start must find). Returns at once.
  void writeNow(const std::string& file);
  // How long a save of a gathered file waits for others to join its write.
  static constexpr double kGatherSeconds = 3;
  static bool gathered(std::string_view file);
  // Whether the file is kept with its last good copy (see above).
  static bool keptWithLastGoodCopy(std::string_view file);

 private:
  // A key's change waiting for the queue: archived by the caller. An archive without its value
  // is decoded only when the key is loaded.
  struct Change {
    std::string key;
    std::optional<Value> value;
    disk_cache_file::Archive archive;
    std::function<disk_cache_file::Archive()> makeArchive;  // when set, makes `archive` on the queue
    bool remove = false;
  };
  // Hands the changes to the queue, in one write with any that still wait there for the file.
  void enqueue(const std::string& file, std::vector<Change> changes);
  // On the queue: the waiting changes of the file, applied and written at once.
  void writeWaiting(const std::string& file);
  // On the queue: the same for every file with changes waiting (those of gathered files).
  void writeAllWaiting();
  // On the queue: whether a change of the key waits for the file's write.
  bool keyWaiting(const std::string& file, const std::string& key);
  struct Contents {
    Value dict = Value::object();
    bool unreadable = false;  // damaged or foreign: delete it
    bool olderForm = false;   // read from a file of the older form: rewrite it
  };
  Contents read(const std::filesystem::path& path) const;
  Contents decodeFile(const std::optional<std::string>& bytes, const std::filesystem::path& path) const;
  // Reads for a load: deletes an unreadable file, rewrites one of the older form.
  Contents readForLoad(const std::string& file, const std::filesystem::path& path) const;
  // A file kept with its last good copy that did not read back: set aside, and the copy's bytes
  // (put back in its place) when they decode.
  std::optional<std::string> recoverFromLastGoodCopy(const std::filesystem::path& path) const;
  // The file's object for a load of one key (as readForLoad), decoded once for as long as the
  // file holds the same bytes; nullptr when the file is missing or unreadable. On the queue.
  const Value* objectForLoad(const std::string& file, const std::filesystem::path& path);
  // Writes the file under the key string; `bytes` gets the file's bytes (its room reused).
  bool write(const std::filesystem::path& path, const Value& dict, const std::string& key, std::string& bytes,
             platform::storage::ReplacedFile replaced = platform::storage::ReplacedFile::Dropped) const;
  bool write(const std::filesystem::path& path, const Value& dict, const std::string& key,
             platform::storage::ReplacedFile replaced = platform::storage::ReplacedFile::Dropped) const;
  // Writes the file assembled from the archives under the key string, each piece of it written
  // as soon as it is sealed (while the rest is still being sealed); `bytes` gets the file's
  // bytes (its room reused).
  bool writeAssembled(const std::filesystem::path& path, const disk_cache_file::Archives& archives,
                      const std::string& key, std::string& bytes, platform::storage::ReplacedFile replaced);
  // Where a file stands on the disk (device, inode, size, change times): a file replaced or
  // written by anyone else shows another identity.
  struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
  };
  static std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
  // Each file's object and bytes as this cache last wrote them, with the archive of each value.
  struct Written {
    std::string bytes;
    bool bytesDropped = false;  // the bytes were let go (kValueKeptBytes): the file is read to compare
    std::string keyString;
    Value dict;  // the file's values, but for those saved as archives alone
    disk_cache_file::Archives archives;  // of the values of dict, where known, and of those saved as archives
    std::optional<FileIdentity> identity;  // of the file just after the write
    // Values whose archive was let go of once written (larger than kValueKeptBytes): the file,
    // while it stands as written, is where they are read from (and their archives for a save).
    std::set<std::string, std::less<>> onDisk;
  };
  // The archives of the keys' values in the file, copied out of it; false when the file does not
  // read as one of the current form under the key setting.
  bool archivesFromFile(const std::filesystem::path& path, const std::string& keyString,
                        const std::set<std::string, std::less<>>& keys, disk_cache_file::Archives& out);
  // Lets go of the archives of `written` larger than kValueKeptBytes (its file just written).
  void letGoOfLargeArchives(const std::string& file, Written& written);
  // The value under `key` in what was written: from dict, else decoded from its archive.
  static std::optional<Value> valueIn(const Written& written, const std::string& key);
  // The file's object for a save: the one last written (with its values' archives) when the
  // file still holds its bytes, else read from the file (empty when absent or unreadable, no
  // archives); `bytes` is the buffer of the bytes last written, for reuse. On the queue.
  // `replaced` gets what the write does with the file in place (a file kept with its last good
  // copy: keep it as that copy when it read back, set it aside when it did not; if so, a first
  // save of the run starts from the copy's object).
  // A file read here for the first time is taken as the archives of its values, but for those of
  // the keys in `changing` (the save replaces or removes them).
  Written takeForSave(const std::string& file, const std::filesystem::path& path, const std::string& key,
                      platform::storage::ReplacedFile& replaced, const std::set<std::string, std::less<>>& changing);
  // Moves the values saved in this run that live in `written` (the file's object, about to be
  // dropped) into the in-memory map.
  void keepSavedValues(const std::string& file, Written& written);
  std::string keyString() const;
  // Lets go of the file bytes and read buffers above kValueKeptBytes. On the queue.
  void letGoOfLargeBuffers();
  struct LetGoAtEnd {
    DiskCache& cache;
    ~LetGoAtEnd() { cache.letGoOfLargeBuffers(); }
  };
  void onQueue(const std::function<void()>& task);

  platform::Sandbox& sandbox_;
  platform::Configuration& configuration_;
  // Values saved in this run, by file and key; touched only on the queue. Empty: the value is
  // the one under the key in the file's object in written_, where it lives while that stands.
  std::map<std::pair<std::string, std::string>, std::optional<Value>> memory_;
  // Each file's object and bytes as this cache last wrote them, by file; touched only on the queue.
  std::map<std::string, Written> written_;
  std::string readBuffer_;  // a file read for a save (its room reused); on the queue
  // Changes handed over and not yet taken by the queue, by file: each file with changes here
  // has one write queued, which takes them all.
  std::mutex waitingMutex_;
  std::map<std::string, std::vector<Change>> waiting_;
  // Each file's object as last decoded for a load, with the bytes and key setting it came from,
  // so loads of its other keys do not decode it again; touched only on the queue.
  std::map<std::string, Written> readBack_;
  std::string loadBuffer_;  // a file read for a load (its room reused); on the queue
  // Values a save replaced are freed there, giving way while work for the queue waits or runs,
  // so a large reply's teardown neither delays the write nor slows the next save.
  std::unique_ptr<ValueReleaser> releaser_;
  // Closed at the cache's end: a gathered write whose delay ends later finds nothing to do.
  struct Gate {
    std::mutex mutex;
    bool open = true;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  // A write's helpers, beside the cipher on the queue: the tag and the file's bytes. Declared
  // before the queue, so they outlive the work that queue still finishes at the end.
  std::shared_ptr<platform::DispatchQueue> tagQueue_;
  std::shared_ptr<platform::DispatchQueue> fileQueue_;
  std::shared_ptr<platform::DispatchQueue> queue_;
};

}  // namespace melvo

namespace melvo::Util {

inline constexpr std::string_view kDiskCacheQueueLabel = "com.melvo.archiveDate.backgroundQueue";
inline constexpr std::string_view kDataFilePrefix = "Melvo.";
inline constexpr std::string_view kLocalStoredTimestampKey = "localstoredtimestamp";
inline constexpr std::string_view kDefaultConfigFile = "defaultconfig";
inline constexpr std::string_view kCurrentDefaultConfigKey = "currentDefaultConfig";
inline constexpr std::string_view kHomeKey = "home";
inline constexpr std::string_view kUserMyMusicKey = "usermymusic";
// The player's file (the stored queue and its neighbours), kept with its last good copy.
inline constexpr std::string_view kPlayerDataFile = "playerData";

// The background queue of the cache (serial, "com.melvo.archiveDate.backgroundQueue").
platform::DispatchQueue& backgroundQueue();

// Documents/"Melvo."<name>. A name that is not one plain file-name component is replaced by its
// hash, so the file always stays in Documents.
std::filesystem::path pathForDataFile(std::string_view name);

// Archives the value on the caller's thread (about 1-2 ms for a 1 MB reply, microseconds for
// the usual small values), queues the rest of the save and returns. With a value the key is set; with nothing (nullptr) the
// key is removed from the file and from the in-memory map. The rvalue form takes the value
// over; the other copies it only when its archive is small (DiskCache::kValueKeptBytes): a
// larger value is kept as its archive alone.
void saveDataToDisk(std::string_view file, std::string_view key, const Value* data);
inline void saveDataToDisk(std::string_view file, std::string_view key, const Value& data) {
  saveDataToDisk(file, key, &data);
}
void saveDataToDisk(std::string_view file, std::string_view key, Value&& data);
// Saves several keys of one file in one write (each entry as the single-key save does, or with
// the archive of its value made by the caller): after a crash the file holds all of them or
// none of them.
using DiskCacheEntry = DiskCache::Entry;
void saveDataToDisk(std::string_view file, std::vector<DiskCacheEntry> entries);
// Waits for the queued saves, then answers the value under the key, or nothing.
std::optional<Value> loadDataFromDisk(std::string_view file, std::string_view key);
// The file's whole object: empty when the file is missing or does not decrypt; nothing when it
// decrypts but cannot be read back (the file is then deleted). The in-memory map is not used.
std::optional<Value> loadAllDataFromDisk(std::string_view file);

// Saves on the caller's thread (not the queue, not the in-memory map), first evicting the
// least recently stamped entry when the file holds two or more. `data` must be an object; it
// is stamped with "localstoredtimestamp" (current UNIX seconds as decimal text).
void saveDataToDiskLRU(std::string_view file, std::string_view key, Value& data);
// Removes the entry with the oldest "localstoredtimestamp" that is older than the current
// second (the first in key order among equals); entries without a stamp stay.
void removeLRUObject(Value* dict);
inline void removeLRUObject(Value& dict) { removeLRUObject(&dict); }

// Queues the removal of "currentDefaultConfig", "home" and "usermymusic" from "defaultconfig".
void clearCacheData();

// Deletes the file (after the queued saves) and forgets its keys in the in-memory map, so
// nothing saved earlier is answered from memory afterwards. Returns when done.
void removeDataFile(std::string_view file);

}  // namespace melvo::Util
