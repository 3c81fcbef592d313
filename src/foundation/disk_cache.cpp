#include "foundation/disk_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "platform/crypto/cipher.h"
#include "platform/crypto/digest.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace melvo {

namespace fs = std::filesystem;
namespace crypto = platform::crypto;

// ---------------------------------------------------------------------------------------------
// AES on byte buffers

namespace {

constexpr std::array<std::uint8_t, crypto::kAesBlockSize> kZeroIv{};
constexpr std::size_t kAes128KeyBytes = 16;
constexpr std::size_t kAes256KeyBytes = 32;

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> keyBuffer(std::string_view key, bool zeroFirstByte) {
  if (key.size() > N) return std::nullopt;
  std::array<std::uint8_t, N> buffer{};
  std::memcpy(buffer.data(), key.data(), key.size());
  if (zeroFirstByte) buffer[0] = 0;
  return buffer;
}

// PKCS#7 padding appended in place to the plain text that starts `offset` bytes into `data`.
template <class Buffer>
void padInPlace(Buffer& data, std::size_t offset = 0) {
  const std::size_t pad = crypto::kAesBlockSize - (data.size() - offset) % crypto::kAesBlockSize;
  data.resize(data.size() + pad, static_cast<typename Buffer::value_type>(pad));
}

template <std::size_t N>
bool crypt(crypto::Bytes& data, std::string_view key, bool zeroFirstByte, bool encrypt) {
  auto k = keyBuffer<N>(key, zeroFirstByte);
  if (!k) return false;
  if (encrypt) {
    // A key of the size and the IV cannot be refused: encrypted where it stands.
    padInPlace(data);
    return crypto::aesCbcEncryptBlocks(*k, kZeroIv, data);
  }
  auto out = crypto::aesCbcDecrypt(*k, kZeroIv, data);
  if (!out) return false;
  data = std::move(*out);
  return true;
}

}  // namespace

bool encryptWithKey(crypto::Bytes& data, std::string_view key, bool keyPtrFlag) {
  return crypt<kAes128KeyBytes>(data, key, keyPtrFlag, true);
}
bool decryptWithKey(crypto::Bytes& data, std::string_view key, bool keyPtrFlag) {
  return crypt<kAes128KeyBytes>(data, key, keyPtrFlag, false);
}
bool encrypt256WithKey(crypto::Bytes& data, std::string_view key) {
  return crypt<kAes256KeyBytes>(data, key, false, true);
}
bool decrypt256WithKey(crypto::Bytes& data, std::string_view key) {
  return crypt<kAes256KeyBytes>(data, key, false, false);
}

// ---------------------------------------------------------------------------------------------
// The file format

namespace {

// The cache always derives its key with the first byte zeroed; files written so rely on it.
constexpr bool kZeroFirstKeyByte = true;

constexpr std::string_view kDiskCacheLogDomain = "diskcache";
// A cache file replaced whole; something other than a file in its place (a folder) is set
// aside once so that the cache goes on, and a write that cannot be made is logged.
// Readable by the user only.
constexpr std::filesystem::perms kCacheFileMode = platform::storage::kPrivateFileMode;
bool writeCacheFile(const std::filesystem::path& path, std::string_view bytes,
                    platform::storage::ReplacedFile replaced = platform::storage::ReplacedFile::Dropped) {
  return platform::storage::writeStoreFile(path, bytes, kCacheFileMode, platform::storage::WriteDurability::Durable,
                                           kDiskCacheLogDomain, replaced);
}
// How long waitUntilIdle waits for replaced values to be freed: far longer than any teardown.
constexpr double kIdleWaitLimitSeconds = 60;
constexpr std::array<std::uint8_t, 8> kHeader = {'M', 'e', 'l', 'v', 'o', 'D', 'C', 0x02};
constexpr std::string_view kTagKeyLabel = "com.melvo.diskcache.tag";
constexpr std::size_t kTagBytes = crypto::Sha256Digest{}.size();
// The file's own object is one level above the values it holds.
constexpr int kMaxArchiveDepth = platform::kMaxJsonDepth + 1;

// Derived from the cipher key itself, so that key strings the cipher takes as the same key
// (they differ only in the first character) read the same files.
crypto::Sha256Digest tagOf(std::string_view keyString, crypto::ByteView headerAndCipher) {
  const auto cipherKey = keyBuffer<kAes128KeyBytes>(keyString, kZeroFirstKeyByte);
  const auto tagKey = crypto::hmacSha256(*cipherKey, crypto::asBytes(kTagKeyLabel));
  return crypto::hmacSha256(tagKey, headerAndCipher);
}

bool keyUsable(std::string_view keyString) { return keyString.size() <= kAes128KeyBytes; }

}  // namespace

namespace disk_cache_file {

std::optional<std::size_t> archiveItemSize(crypto::ByteView in, int limit, bool plainOnly) {
  // One frame per open container: the items it still expects (a map two per entry), or
  // "until a break" for the indefinite forms.
  struct Frame {
    std::uint64_t remaining;
    bool indefinite;
  };
  std::vector<Frame> open;
  std::size_t pos = 0;
  const auto argument = [&](std::uint8_t info, std::uint64_t& value) {
    if (info < 24) {
      value = info;
      return true;
    }
    if (info > 27) return false;
    const std::size_t bytes = std::size_t{1} << (info - 24);
    if (in.size() - pos < bytes) return false;
    value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | in[pos++];
    return true;
  };
  // An item is complete: it fills a place in the containers above it, closing those it fills.
  const auto complete = [&] {
    while (!open.empty() && !open.back().indefinite) {
      if (--open.back().remaining > 0) return;
      open.pop_back();
    }
  };
  const auto push = [&](std::uint64_t remaining, bool indefinite) {
    open.push_back({remaining, indefinite});
    return open.size() <= static_cast<std::size_t>(limit);
  };
  do {
    if (pos >= in.size()) return std::nullopt;
    const std::uint8_t initial = in[pos++];
    const std::uint8_t major = initial >> 5, info = initial & 0x1f;
    std::uint64_t n = 0;
    if (initial == 0xff) {  // break
      if (open.empty() || !open.back().indefinite) return std::nullopt;
      open.pop_back();
      complete();
      continue;
    }
    switch (major) {
      case 0:
      case 1:
        if (!argument(info, n)) return std::nullopt;
        complete();
        break;
      case 2:
      case 3:
        if (plainOnly && (major == 2 || info == 31)) return std::nullopt;
        if (info == 31) {
          if (!push(0, true)) return std::nullopt;
          break;
        }
        if (!argument(info, n) || n > in.size() - pos) return std::nullopt;
        pos += static_cast<std::size_t>(n);
        complete();
        break;
      case 4:
      case 5: {
        if (plainOnly && info == 31) return std::nullopt;
        if (info == 31) {
          if (!push(0, true)) return std::nullopt;
          break;
        }
        // Every item takes at least one byte: a count beyond the bytes left is damage, and is
        // refused before any decoder tries to make room for it.
        if (!argument(info, n)) return std::nullopt;
        const std::uint64_t items = major == 5 ? 2 : 1;
        if (n > (in.size() - pos) / items) return std::nullopt;
        if (n == 0) {
          complete();
        } else if (!push(n * items, false)) {
          return std::nullopt;
        }
        break;
      }
      case 6:
        if (plainOnly) return std::nullopt;
        if (!argument(info, n) || !push(1, false)) return std::nullopt;
        break;
      default:  // 7: simple values and floats
        if (info == 28 || info == 29 || info == 30 || info == 31) return std::nullopt;
        if (info >= 24 && !argument(info, n)) return std::nullopt;
        complete();
        break;
    }
  } while (!open.empty());
  return pos;
}

bool archiveDepthWithin(crypto::ByteView in, int limit) { return archiveItemSize(in, limit).has_value(); }

std::optional<Value> readArchive(crypto::ByteView cbor) {
  if (!archiveDepthWithin(cbor, kMaxArchiveDepth)) return std::nullopt;
  try {
    Value dict = Value::from_cbor(cbor.begin(), cbor.end(), /*strict=*/true, /*allow_exceptions=*/false);
    if (dict.is_discarded() || !dict.is_object()) return std::nullopt;
    return dict;
  } catch (const std::exception& e) {
    // The decoder still throws for some damage (declared sizes it cannot hold).
    platform::logDebug(kDiskCacheLogDomain, std::string("archive not read: ") + e.what());
    return std::nullopt;
  }
}

Deciphered decipher(std::string_view fileBytes, std::string_view keyString) {
  Deciphered out;
  if (!keyUsable(keyString)) {
    out.status = Status::KeyUnusable;
    return out;
  }
  const crypto::ByteView all = crypto::asBytes(fileBytes);
  crypto::ByteView cipher;
  if (all.size() % crypto::kAesBlockSize == kHeader.size() && all.size() >= kHeader.size() + kTagBytes &&
      std::equal(kHeader.begin(), kHeader.end(), all.begin())) {
    const crypto::ByteView signedPart = all.first(all.size() - kTagBytes);
    if (!crypto::constantTimeEqual(tagOf(keyString, signedPart), all.last(kTagBytes))) return out;
    cipher = signedPart.subspan(kHeader.size());
    out.status = Status::Read;
  } else if (!all.empty() && all.size() % crypto::kAesBlockSize == 0) {
    cipher = all;
    out.status = Status::ReadOlderForm;
  } else {
    return out;
  }
  // Deciphered from where the file's bytes lie (a launch file is some 100 MB: no copy first).
  const auto key = keyBuffer<kAes128KeyBytes>(keyString, kZeroFirstKeyByte);
  auto plain = key ? crypto::aesCbcDecrypt(*key, kZeroIv, cipher) : std::nullopt;
  if (!plain || !archiveDepthWithin(*plain, kMaxArchiveDepth) || plain->empty() || ((*plain)[0] >> 5) != 5) {
    out.status = Status::Damaged;
    return out;
  }
  out.archive = std::move(*plain);
  return out;
}

Decoded decode(std::string_view fileBytes, std::string_view keyString) {
  Decoded out;
  Deciphered plain = decipher(fileBytes, keyString);
  out.status = plain.status;
  if (plain.status != Status::Read && plain.status != Status::ReadOlderForm) return out;
  std::optional<Value> dict = readArchive(plain.archive);
  if (!dict) {
    out.status = Status::Damaged;
    return out;
  }
  out.dict = std::move(*dict);
  return out;
}

bool containerItems(crypto::ByteView container, std::vector<crypto::ByteView>& items, bool plainOnly) {
  items.clear();
  if (container.empty()) return false;
  const std::uint8_t major = container[0] >> 5, info = container[0] & 0x1f;
  if (major != 4 && major != 5) return false;
  std::size_t pos = 1;
  std::uint64_t count = 0;
  const bool indefinite = info == 31;
  if (indefinite) {
    if (plainOnly) return false;
  } else if (info < 24) {
    count = info;
  } else if (info <= 27) {
    const std::size_t bytes = std::size_t{1} << (info - 24);
    if (container.size() - pos < bytes) return false;
    for (std::size_t i = 0; i < bytes; ++i) count = (count << 8) | container[pos++];
  } else {
    return false;
  }
  if (major == 5) count *= 2;
  if (!indefinite && count > container.size() - pos) return false;
  items.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; indefinite || i < count; ++i) {
    if (pos >= container.size()) return false;
    if (indefinite && container[pos] == 0xff) return major == 4 || items.size() % 2 == 0;
    const auto size = archiveItemSize(container.subspan(pos), kMaxArchiveDepth, plainOnly);
    if (!size) return false;
    items.push_back(container.subspan(pos, *size));
    pos += *size;
  }
  return true;
}

std::optional<std::string_view> textOf(crypto::ByteView item) {
  if (item.empty() || (item[0] >> 5) != 3) return std::nullopt;
  const std::uint8_t info = item[0] & 0x1f;
  const std::size_t head = info < 24 ? 1 : info <= 27 ? 1 + (std::size_t{1} << (info - 24)) : 0;
  if (head == 0 || head > item.size()) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(item.data()) + head, item.size() - head);
}

std::optional<crypto::ByteView> memberArchive(crypto::ByteView object, std::string_view key) {
  if (object.empty() || (object[0] >> 5) != 5) return std::nullopt;
  std::vector<crypto::ByteView> items;
  if (!containerItems(object, items)) return std::nullopt;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    if (textOf(items[i]) == key) return items[i + 1];
  }
  return std::nullopt;
}

namespace {

// Encrypts (AES-128-CBC, the chain carried from piece to piece) and authenticates (HMAC-SHA256
// over the header and the cipher text) a file's bytes in place, piece by piece as the archive is
// written behind them, while each piece is still near at hand. With helpers, the tag is computed
// and the sealed bytes go to their sink on the helpers' queues while the next pieces are
// encrypted; the file's room must then be reserved whole before the first piece is sealed (the
// helpers read the sealed bytes where they stand).
class Sealer {
 public:
  // `expectedSize`: about how long the file will be (a little more is fine), when known.
  Sealer(std::string& file, std::string_view keyString, const SealHelpers& helpers = {},
         std::size_t expectedSize = 0)
      : file_(file),
        key_(*keyBuffer<kAes128KeyBytes>(keyString, kZeroFirstKeyByte)),
        mac_(crypto::hmacSha256(key_, crypto::asBytes(kTagKeyLabel))),
        helpers_(helpers),
        expectedSize_(expectedSize) {
    mac_.update(crypto::asBytes(std::string_view(file_).substr(0, kHeader.size())));
  }
  Sealer(const Sealer&) = delete;
  Sealer& operator=(const Sealer&) = delete;
  // Nothing handed on outlives the file's bytes.
  ~Sealer() {
    if (helpers_.tagQueue != nullptr) helpers_.tagQueue->sync([] {});
    if (helpers_.sinkQueue != nullptr) helpers_.sinkQueue->sync([] {});
  }

  // Seals the whole pieces written since the last call.
  void sealWritten() {
    while (file_.size() - sealed_ >= kPieceBytes) {
      seal(sealed_, kPieceBytes);
      sealed_ += kPieceBytes;
      handOn(false);
    }
  }
  // Pads the archive, seals what is left and appends the tag.
  void finish() {
    padInPlace(file_, kHeader.size());
    seal(sealed_, file_.size() - sealed_);
    sealed_ = file_.size();
    handOn(true);
    crypto::Sha256Digest tag;
    if (helpers_.tagQueue != nullptr) {
      helpers_.tagQueue->sync([&] { tag = mac_.finish(); });
    } else {
      tag = mac_.finish();
    }
    file_.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    sealed_ = file_.size();
    handOn(true);
    if (helpers_.sinkQueue != nullptr) helpers_.sinkQueue->sync([] {});
  }

  // Whole cipher blocks, small enough to be sealed while still in the processor's cache.
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  // What the tag and the sink take at a time: each hand-over wakes a helper, which on a busy
  // machine may take the sealing thread's core for a while, so few of them (about a dozen for
  // a queue of 10,000 songs). Over the last stretch of a file of known size they take each piece
  // as it is sealed: the tag, about as slow as the cipher, is then left with one piece when the
  // cipher ends instead of the last hand-over's eight, and the sink likewise.
  static constexpr std::size_t kHandOnBytes = 512 * 1024;
  static constexpr std::size_t kTailBytes = 512 * 1024;

 private:
  void seal(std::size_t from, std::size_t size) {
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(file_.data()) + from;
    std::span<std::uint8_t> blocks(at, size);
    crypto::aesCbcEncryptBlocks(key_, chain_, blocks);
    if (size >= chain_.size()) std::memcpy(chain_.data(), at + size - chain_.size(), chain_.size());
  }
  // Hands the sealed bytes on to the tag (the cipher text) and the sink (everything, the header
  // first): a large enough piece, or all that is sealed when `all`.
  void handOn(bool all) {
    const char* base = file_.data();
    const bool tail = expectedSize_ != 0 && sealed_ + kTailBytes >= expectedSize_;
    const std::size_t handOnBytes = tail ? kPieceBytes : kHandOnBytes;
    if (macced_ < sealed_ && (all || sealed_ - macced_ >= handOnBytes)) {
      const crypto::ByteView piece(reinterpret_cast<const std::uint8_t*>(base) + macced_, sealed_ - macced_);
      if (helpers_.tagQueue != nullptr) {
        helpers_.tagQueue->async([this, piece] { mac_.update(piece); });
      } else {
        mac_.update(piece);
      }
      macced_ = sealed_;
    }
    if (helpers_.sink && handed_ < sealed_ && (all || sealed_ - handed_ >= handOnBytes)) {
      const std::string_view piece(base + handed_, sealed_ - handed_);
      if (helpers_.sinkQueue != nullptr) {
        helpers_.sinkQueue->async([this, piece] { helpers_.sink(piece); });
      } else {
        helpers_.sink(piece);
      }
      handed_ = sealed_;
    }
  }

  std::string& file_;
  std::array<std::uint8_t, kAes128KeyBytes> key_;
  std::array<std::uint8_t, crypto::kAesBlockSize> chain_ = kZeroIv;
  crypto::HmacSha256 mac_;  // on the tag queue once the first piece went there
  const SealHelpers helpers_;
  const std::size_t expectedSize_;
  std::size_t sealed_ = kHeader.size();  // the bytes before this offset are sealed
  std::size_t macced_ = kHeader.size();  // the bytes before this offset went to the tag
  std::size_t handed_ = 0;               // the bytes before this offset went to the sink
};

// Writes the CBOR archive of a value straight into a byte string, in exactly the bytes of
// Value::to_cbor (the files written before read back unchanged), and refuses nesting past
// the limit while it goes, so no separate pass over the value is needed. Keys are written
// from the object's own strings (the library's writer makes a temporary value of each).
class ArchiveWriter {
 public:
  ArchiveWriter(std::string& out, int depthLimit, Sealer* sealer = nullptr)
      : out_(out), depthLimit_(depthLimit), sealer_(sealer) {}

  // False when a container lies deeper than the limit (the output is then incomplete).
  bool write(const Value& v, int depth) {
    using T = Value::value_t;
    switch (v.type()) {
      case T::null:
        put(0xF6);
        return true;
      case T::boolean:
        put(v.get_ref<const Value::boolean_t&>() ? 0xF5 : 0xF4);
        return true;
      case T::number_integer: {
        const std::int64_t n = v.get_ref<const Value::number_integer_t&>();
        if (n >= 0) {
          head(0x00, static_cast<std::uint64_t>(n));
        } else {
          head(0x20, static_cast<std::uint64_t>(-1 - n));
        }
        return true;
      }
      case T::number_unsigned:
        head(0x00, v.get_ref<const Value::number_unsigned_t&>());
        return true;
      case T::number_float:
        writeFloat(v.get_ref<const Value::number_float_t&>());
        return true;
      case T::string:
        writeString(v.get_ref<const Value::string_t&>());
        return true;
      case T::binary: {
        const auto& bin = v.get_ref<const Value::binary_t&>();
        if (bin.has_subtype()) {
          // Always the tag's sized forms, never the one-byte form, as the library writes them.
          const std::uint64_t subtype = bin.subtype();
          if (subtype <= 0xFF) {
            put(0xD8);
            big(subtype, 1);
          } else if (subtype <= 0xFFFF) {
            put(0xD9);
            big(subtype, 2);
          } else if (subtype <= 0xFFFFFFFF) {
            put(0xDA);
            big(subtype, 4);
          } else {
            put(0xDB);
            big(subtype, 8);
          }
        }
        head(0x40, bin.size());
        append(reinterpret_cast<const char*>(bin.data()), bin.size());
        return true;
      }
      case T::array: {
        if (depth >= depthLimit_) return false;
        const auto& items = v.get_ref<const Value::array_t&>();
        head(0x80, items.size());
        for (const Value& item : items) {
          if (!write(item, depth + 1)) return false;
        }
        return true;
      }
      case T::object: {
        if (depth >= depthLimit_) return false;
        const auto& members = v.get_ref<const Value::object_t&>();
        head(0xA0, members.size());
        for (const auto& [key, member] : members) {
          writeString(key);
          if (!write(member, depth + 1)) return false;
        }
        if (sealer_ != nullptr) sealer_->sealWritten();
        return true;
      }
      case T::discarded:
        return true;
    }
    return true;
  }

  // The head of an object of `size` members, each then given as a key and an archived value.
  void beginObject(std::size_t size) { head(0xA0, size); }
  void beginArray(std::size_t size) { head(0x80, size); }
  void key(const std::string& text) { writeString(text); }
  // Bytes already archived, sealed a piece at a time as they land.
  void archived(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::string_view piece = bytes.substr(0, Sealer::kPieceBytes);
      append(piece.data(), piece.size());
      bytes.remove_prefix(piece.size());
      if (sealer_ != nullptr) sealer_->sealWritten();
    }
  }

 private:
  // Room for `more` bytes, growing the buffer geometrically.
  void room(std::size_t more) {
    if (out_.size() + more <= out_.capacity()) return;
    out_.reserve(std::max(out_.capacity() * 2, out_.size() + more));
  }
  void append(const char* data, std::size_t size) {
    room(size);
    out_.append(data, size);
  }
  void put(std::uint8_t byte) {
    room(1);
    out_.push_back(static_cast<char>(byte));
  }

  void big(std::uint64_t n, int bytes) {
    char buffer[8];
    for (int i = bytes - 1; i >= 0; --i) {
      buffer[i] = static_cast<char>(n & 0xFF);
      n >>= 8;
    }
    append(buffer, static_cast<std::size_t>(bytes));
  }

  // The initial byte of a major type with its argument in the shortest form.
  void head(std::uint8_t major, std::uint64_t n) {
    if (n <= 0x17) {
      put(static_cast<std::uint8_t>(major + n));
    } else if (n <= 0xFF) {
      put(major + 0x18);
      big(n, 1);
    } else if (n <= 0xFFFF) {
      put(major + 0x19);
      big(n, 2);
    } else if (n <= 0xFFFFFFFF) {
      put(major + 0x1A);
      big(n, 4);
    } else {
      put(major + 0x1B);
      big(n, 8);
    }
  }

  void writeString(const std::string& text) {
    head(0x60, text.size());
    append(text.data(), text.size());
  }

  void writeFloat(double d) {
    if (std::isnan(d)) {
      append("\xF9\x7E\x00", 3);
    } else if (std::isinf(d)) {
      append(d > 0 ? "\xF9\x7C\x00" : "\xF9\xFC\x00", 3);
    } else if (d >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
               d <= static_cast<double>(std::numeric_limits<float>::max()) &&
               static_cast<double>(static_cast<float>(d)) == d) {
      // Single precision whenever it holds the value exactly.
      put(0xFA);
      big(std::bit_cast<std::uint32_t>(static_cast<float>(d)), 4);
    } else {
      put(0xFB);
      big(std::bit_cast<std::uint64_t>(d), 8);
    }
  }

  std::string& out_;
  const int depthLimit_;
  Sealer* sealer_;
};

}  // namespace

std::size_t Archive::size() const {
  std::size_t total = bytes.size();
  for (const auto& run : runs) {
    for (const auto& piece : *run) total += piece->size();
  }
  for (const auto& piece : pieces) total += piece->size();
  return total;
}

std::string Archive::joined() const {
  std::string out;
  out.reserve(size());
  out += bytes;
  for (const auto& run : runs) {
    for (const auto& piece : *run) out += *piece;
  }
  for (const auto& piece : pieces) out += *piece;
  return out;
}

bool appendArchive(const Value& value, std::string& out, int depthLimit) {
  return ArchiveWriter(out, depthLimit).write(value, 0);
}

void appendArrayHead(std::size_t size, std::string& out) { ArchiveWriter(out, 1).beginArray(size); }
void appendObjectHead(std::size_t size, std::string& out) { ArchiveWriter(out, 1).beginObject(size); }

Encoded encodeInto(const Value& dict, std::string_view keyString, std::string& file) {
  file.clear();
  if (!keyUsable(keyString)) return Encoded::Failed;
  // One buffer: the header, then the archive, sealed where it stands, then the tag.
  file.append(kHeader.begin(), kHeader.end());
  Sealer sealer(file, keyString);
  if (!ArchiveWriter(file, kMaxArchiveDepth, &sealer).write(dict, 0)) {
    file.clear();
    return Encoded::TooDeep;
  }
  sealer.finish();
  return Encoded::Done;
}

Encoded assembleInto(const Archives& archives, std::string_view keyString, std::string& file,
                     const SealHelpers& helpers) {
  file.clear();
  if (!keyUsable(keyString)) return Encoded::Failed;
  // Room for the longest heads, the padding and the tag: the buffer never moves while it is
  // sealed, as the helpers read it where it stands.
  std::size_t size = kHeader.size() + 9 + crypto::kAesBlockSize + kTagBytes;
  for (const auto& [key, archive] : archives) size += 9 + key.size() + archive.size();
  file.reserve(size);
  file.append(kHeader.begin(), kHeader.end());
  Sealer sealer(file, keyString, helpers, size);
  ArchiveWriter out(file, kMaxArchiveDepth, &sealer);
  out.beginObject(archives.size());
  // A long list's pieces lie apart in memory, each behind its own pointer, and have seldom been
  // read since they were made: the ones a few places ahead are fetched while this one is copied,
  // so that the copy does not wait on each in turn.
  constexpr std::size_t kFetchAhead = 8;
  const auto lay = [&out](const std::vector<Archive::Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i + kFetchAhead < pieces.size()) __builtin_prefetch(pieces[i + kFetchAhead].get());
      if (i + kFetchAhead / 2 < pieces.size()) {
        const std::string& soon = *pieces[i + kFetchAhead / 2];
        for (std::size_t at = 0; at < soon.size(); at += 64) __builtin_prefetch(soon.data() + at);
      }
      out.archived(*pieces[i]);
    }
  };
  for (const auto& [key, archive] : archives) {
    out.key(key);
    out.archived(archive.bytes);
    for (const auto& run : archive.runs) lay(*run);
    lay(archive.pieces);
  }
  sealer.finish();
  return Encoded::Done;
}

std::optional<std::string> encode(const Value& dict, std::string_view keyString) {
  std::string file;
  if (encodeInto(dict, keyString, file) != Encoded::Done) return std::nullopt;
  return file;
}

}  // namespace disk_cache_file

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

std::uint64_t nowWholeSeconds() {
  double now = platform::World::exists() ? platform::World::current().clock().now()
                                         : static_cast<double>(std::time(nullptr));
  return now > 0 ? static_cast<std::uint64_t>(std::floor(now)) : 0;
}

}  // namespace

DiskCache::DiskCache(platform::World& world)
    : sandbox_(world.service<platform::Sandbox>()),
      configuration_(world.service<platform::Configuration>()),
      releaser_(std::make_unique<ValueReleaser>(std::string(Util::kDiskCacheQueueLabel) + ".release")),
      tagQueue_(platform::DispatchQueue::serial(std::string(Util::kDiskCacheQueueLabel) + ".tag")),
      fileQueue_(platform::DispatchQueue::serial(std::string(Util::kDiskCacheQueueLabel) + ".file")),
      queue_(platform::DispatchQueue::serial(std::string(Util::kDiskCacheQueueLabel))) {}

DiskCache::~DiskCache() {
  // Queued saves, and those waiting to be gathered, reach the disk before the World (and its
  // sandbox and settings) goes.
  auto close = [this] {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    writeAllWaiting();
    gate_->open = false;
  };
  if (queue_->isCurrent()) {
    close();
  } else {
    queue_->sync(close);
  }
}

bool DiskCache::gathered(std::string_view file) { return file == Util::kDefaultConfigFile; }

bool DiskCache::keptWithLastGoodCopy(std::string_view file) { return file == Util::kPlayerDataFile; }

DiskCache& DiskCache::current() { return platform::World::current().service<DiskCache>(); }

fs::path DiskCache::pathFor(std::string_view name) const {
  return sandbox_.documents() /
         (std::string(Util::kDataFilePrefix) + platform::Sandbox::confineNameOrHash(name));
}

std::string DiskCache::keyString() const { return configuration_.string(platform::settings::diskCacheKey); }

DiskCache::Contents DiskCache::read(const fs::path& path) const {
  return decodeFile(platform::storage::readFile(path), path);
}

DiskCache::Contents DiskCache::decodeFile(const std::optional<std::string>& text, const fs::path& path) const {
  Contents c;
  if (!text) return c;
  auto decoded = disk_cache_file::decode(*text, keyString());
  switch (decoded.status) {
    case disk_cache_file::Status::Read:
      c.dict = std::move(decoded.dict);
      break;
    case disk_cache_file::Status::ReadOlderForm:
      c.dict = std::move(decoded.dict);
      c.olderForm = true;
      break;
    case disk_cache_file::Status::Damaged:
      platform::logDebug(kDiskCacheLogDomain, "a damaged or foreign file reads as absent: " + path.filename().string());
      c.unreadable = true;
      break;
    case disk_cache_file::Status::KeyUnusable:
      platform::logDebug(kDiskCacheLogDomain, "the disk-cache key setting is unusable");
      break;
  }
  return c;
}

std::optional<std::string> DiskCache::recoverFromLastGoodCopy(const fs::path& path) const {
  const std::string key = keyString();
  return platform::storage::recoverFromLastGoodCopy(
      path,
      [&key](std::string_view bytes) {
        const auto status = disk_cache_file::decode(bytes, key).status;
        return status == disk_cache_file::Status::Read || status == disk_cache_file::Status::ReadOlderForm;
      },
      kDiskCacheLogDomain);
}

DiskCache::Contents DiskCache::readForLoad(const std::string& file, const fs::path& path) const {
  auto bytes = platform::storage::readFile(path);
  Contents c = decodeFile(bytes, path);
  const bool kept = keptWithLastGoodCopy(file);
  std::error_code ec;
  if (kept && (c.unreadable || (!bytes && fs::exists(fs::symlink_status(path, ec))))) {
    // Set aside, not deleted, and the last good copy read in its place.
    const auto copy = recoverFromLastGoodCopy(path);
    if (!copy) {
      c = Contents{};
      c.unreadable = true;
      return c;
    }
    c = decodeFile(copy, path);
  } else if (c.unreadable) {
    fs::remove(path, ec);
  }
  if (c.olderForm) {
    write(path, c.dict, keyString(),
          kept ? platform::storage::ReplacedFile::KeptAsLastGood : platform::storage::ReplacedFile::Dropped);
  }
  return c;
}

bool DiskCache::write(const fs::path& path, const Value& dict, const std::string& key, std::string& bytes,
                      platform::storage::ReplacedFile replaced) const {
  return disk_cache_file::encodeInto(dict, key, bytes) == disk_cache_file::Encoded::Done &&
         writeCacheFile(path, bytes, replaced);
}

bool DiskCache::write(const fs::path& path, const Value& dict, const std::string& key,
                      platform::storage::ReplacedFile replaced) const {
  std::string bytes;
  return write(path, dict, key, bytes, replaced);
}

namespace {
// The copy of a file that a write replaces, held (not opened for reading: nothing of it is
// touched, whatever stands there) until the write is done. The space a file took is given back
// when the last hold on it goes; on a disk that discards freed blocks that takes a few
// milliseconds for a few megabytes, which the rename putting the new copy in place would
// otherwise wait for.
class ReplacedCopy {
 public:
  explicit ReplacedCopy(const fs::path& path) : fd_(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {}
  ReplacedCopy(const ReplacedCopy&) = delete;
  ReplacedCopy& operator=(const ReplacedCopy&) = delete;
  ~ReplacedCopy() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  const int fd_;
};
}  // namespace

bool DiskCache::writeAssembled(const fs::path& path, const disk_cache_file::Archives& archives, const std::string& key,
                               std::string& bytes, platform::storage::ReplacedFile inPlace) {
  // Made on the file's queue with the first piece, while the cipher goes on.
  std::optional<platform::storage::AtomicFileWriter> file;
  std::shared_ptr<const ReplacedCopy> replaced;
  // The last good copy the write replaces, when the file in place takes its name.
  std::shared_ptr<const ReplacedCopy> replacedLastGood;
  disk_cache_file::SealHelpers helpers{tagQueue_.get(), fileQueue_.get(), {}};
  // Each piece goes on to the device as soon as it is in the file, while the next are sealed:
  // the commit's flush then waits for little more than the last of them.
  helpers.sink = [&](std::string_view piece) {
    if (!file) {
      replaced = std::make_shared<const ReplacedCopy>(path);
      if (inPlace == platform::storage::ReplacedFile::KeptAsLastGood) {
        replacedLastGood = std::make_shared<const ReplacedCopy>(platform::storage::lastGoodCopyOf(path));
      }
      file.emplace(path, kCacheFileMode);
    }
    file->append(piece);
    file->startWriteOut();
  };
  if (disk_cache_file::assembleInto(archives, key, bytes, helpers) != disk_cache_file::Encoded::Done) return false;
  bool written = file && file->commit(platform::storage::WriteDurability::Durable, inPlace);
  // Whatever failed on the way (something else standing in the file's place, say) is met again
  // by the usual write of the whole bytes, which sets such a thing aside and logs what fails.
  if (!written) written = writeCacheFile(path, bytes, inPlace);
  // The replaced copies' space is given back on the file's queue, once the new one is in place.
  if (replaced || replacedLastGood) {
    fileQueue_->async([replaced = std::move(replaced), replacedLastGood = std::move(replacedLastGood)] {});
  }
  return written;
}

std::optional<DiskCache::FileIdentity> DiskCache::identityOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto nanos = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), nanos(st.st_mtim), nanos(st.st_ctim)};
}

std::optional<Value> DiskCache::valueIn(const Written& written, const std::string& key) {
  if (auto v = written.dict.find(key); v != written.dict.end()) return *v;
  if (auto a = written.archives.find(key); a != written.archives.end()) {
    try {
      const disk_cache_file::Archive& archive = a->second;
      const std::string joined = archive.inOneBuffer() ? std::string() : archive.joined();
      const std::string& bytes = archive.inOneBuffer() ? archive.bytes : joined;
      Value value = Value::from_cbor(bytes.begin(), bytes.end(), /*strict=*/true, /*allow_exceptions=*/false);
      if (!value.is_discarded()) return value;
    } catch (const std::exception& e) {
      platform::logDebug(kDiskCacheLogDomain, std::string("archive not read: ") + e.what());
    }
  }
  return std::nullopt;
}

DiskCache::Written DiskCache::takeForSave(const std::string& file, const fs::path& path, const std::string& key,
                                          platform::storage::ReplacedFile& replaced,
                                          const std::set<std::string, std::less<>>& changing) {
  using platform::storage::ReplacedFile;
  // A file kept with its last good copy: what read back becomes that copy, what did not is set
  // aside; any other file is written over.
  const bool kept = keptWithLastGoodCopy(file);
  const auto readBack = [&](bool good) {
    replaced = !kept ? ReplacedFile::Dropped : good ? ReplacedFile::KeptAsLastGood : ReplacedFile::SetAside;
  };
  replaced = ReplacedFile::Dropped;
  Written out;
  auto it = written_.find(file);
  // Nobody else touched the file since it was written here: its object is the one in memory.
  if (it != written_.end() && it->second.identity && it->second.keyString == key && identityOf(path) == it->second.identity) {
    readBack(true);
    out = std::move(it->second);
    written_.erase(it);
    return out;
  }
  const bool present = platform::storage::readFileInto(path, readBuffer_);
  std::error_code ec;
  // Something other than a file in the file's place (a folder) reads as nothing.
  const bool standsInPlace = !present && fs::exists(fs::symlink_status(path, ec));
  if (it == written_.end()) {
    // A file of the current form is taken as the archives of its values, none of them decoded: a
    // saved launch reply of a long list is a tree of hundreds of MB, seconds to build.
    if (present && !kept) {
      disk_cache_file::Deciphered plain = disk_cache_file::decipher(readBuffer_, key);
      std::vector<crypto::ByteView> members;
      if (plain.status == disk_cache_file::Status::Read && disk_cache_file::containerItems(plain.archive, members)) {
        bool whole = true;
        for (std::size_t i = 0; i + 1 < members.size() && whole; i += 2) {
          const auto name = disk_cache_file::textOf(members[i]);
          if (!name) whole = false;
          if (whole && !changing.contains(*name)) out.archives.insert_or_assign(std::string(*name), disk_cache_file::Archive(std::string(
                                                                             members[i + 1].begin(), members[i + 1].end())));
        }
        if (whole) {
          readBack(true);
          out.dict = Value::object();
          return out;
        }
        out.archives.clear();
      }
    }
    Contents c = decodeFile(present ? std::optional<std::string>(readBuffer_) : std::nullopt, path);
    if (!c.unreadable && !(kept && standsInPlace)) {
      if (present) readBack(true);
      out.dict = std::move(c.dict);
      return out;
    }
    readBack(false);
    // The run has written nothing of the file yet: it starts from the last good copy.
    if (kept) {
      Contents copy = decodeFile(platform::storage::readFile(platform::storage::lastGoodCopyOf(path)), path);
      if (!copy.unreadable) out.dict = std::move(copy.dict);
    }
    return out;
  }
  Written last = std::move(it->second);
  written_.erase(it);
  // The same bytes under the same key setting decode to the same object.
  if (present && !last.bytesDropped && readBuffer_ == last.bytes && last.keyString == key) {
    readBack(true);
    return last;
  }
  // Damaged since (changed bytes, cut, foreign) or something other than a file in its place:
  // the object written last is what this run holds and shows, so the write starts from it, not
  // from the nothing the damage reads as. A file read back whole (another writer's) is taken,
  // and so is a file deleted behind the cache's back: nothing of it comes back.
  Contents c;
  if (present) {
    c = decodeFile(readBuffer_, path);
  } else {
    c.unreadable = standsInPlace;
  }
  if (c.unreadable) {
    readBack(false);
    // What was read from the file alone is lost with it: the rest is written again.
    last.onDisk.clear();
    return last;
  }
  if (present) readBack(true);
  out.bytes = std::move(last.bytes);
  keepSavedValues(file, last);
  out.dict = std::move(c.dict);
  return out;
}

void DiskCache::keepSavedValues(const std::string& file, Written& written) {
  for (auto it = memory_.lower_bound({file, std::string()}); it != memory_.end() && it->first.first == file; ++it) {
    if (it->second) continue;
    if (auto v = written.dict.find(it->first.second); v != written.dict.end()) {
      it->second = std::move(*v);
    } else {
      it->second = valueIn(written, it->first.second);
    }
  }
}

void DiskCache::onQueue(const std::function<void()>& task) {
  // Waiting on the queue from one of its own blocks would never end: run in place instead.
  if (queue_->isCurrent()) {
    task();
    return;
  }
  releaser_->markBusy();
  queue_->sync(task);
  releaser_->markIdle();
}

namespace {
// Lifts the releaser's busy mark taken when a task was queued once the task has ended. A save
// keeps it through its write: a teardown running beside the file's flush to the disk slowed the
// flush by more than the teardown itself takes (measured: a 1 MB save on ext4, 12.8 ms against
// 7.3 ms).
class BusyMark {
 public:
  explicit BusyMark(ValueReleaser& releaser) : releaser_(releaser) {}
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  ~BusyMark() { releaser_.markIdle(); }

 private:
  ValueReleaser& releaser_;
};
}  // namespace

void DiskCache::save(std::string file, std::string key, std::optional<Value> value) {
  std::vector<Entry> entries;
  entries.push_back({std::move(key), std::move(value), std::nullopt});
  save(std::move(file), std::move(entries));
}

void DiskCache::saveCopyOf(std::string file, std::string key, const Value& value) {
  Change change;
  change.key = std::move(key);
  if (!disk_cache_file::appendArchive(value, change.archive.bytes, platform::kMaxJsonDepth)) {
    platform::logDebug(kDiskCacheLogDomain, "a value nested too deep is not saved under " + change.key);
    return;
  }
  if (change.archive.bytes.size() <= kValueKeptBytes) change.value = value;
  std::vector<Change> changes;
  changes.push_back(std::move(change));
  enqueue(file, std::move(changes));
}

void DiskCache::save(std::string file, std::vector<Entry> entries) {
  // Each value is archived here, by the caller, who has just built it and has its memory near at
  // hand (on the queue's thread the same walk takes several times as long); the queue lays the
  // archives of the file's values side by side, seals and writes them.
  std::vector<Change> changes;
  changes.reserve(entries.size());
  for (Entry& entry : entries) {
    Change change;
    change.key = std::move(entry.key);
    if (entry.archive) {
      change.archive = std::move(*entry.archive);
    } else if (entry.makeArchive) {
      change.makeArchive = std::move(entry.makeArchive);
    } else if (entry.value) {
      if (!disk_cache_file::appendArchive(*entry.value, change.archive.bytes, platform::kMaxJsonDepth)) {
        platform::logDebug(kDiskCacheLogDomain, "a value nested too deep is not saved under " + change.key);
        continue;
      }
      // A large value lives on as its archive; its tree is freed by the releaser, off the
      // caller's turn.
      if (change.archive.bytes.size() <= kValueKeptBytes) {
        change.value = std::move(entry.value);
      } else {
        releaser_->release(std::move(*entry.value));
      }
    } else {
      change.remove = true;
    }
    changes.push_back(std::move(change));
  }
  if (!changes.empty()) enqueue(file, std::move(changes));
}

void DiskCache::enqueue(const std::string& file, std::vector<Change> changes) {
  {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    auto& waiting = waiting_[file];
    const bool writeQueued = !waiting.empty();
    if (waiting.empty()) {
      waiting = std::move(changes);
    } else {
      std::move(changes.begin(), changes.end(), std::back_inserter(waiting));
    }
    if (writeQueued) return;
  }
  if (gathered(file)) {
    // The write runs once the delay is over, with every save of the file made meanwhile; the
    // gate keeps it from a cache that has ended (which wrote them itself).
    queue_->after(platform::Duration::seconds(kGatherSeconds), [this, file, gate = gate_] {
      std::lock_guard<std::mutex> lock(gate->mutex);
      if (!gate->open) return;
      releaser_->markBusy();
      BusyMark busy(*releaser_);
      writeWaiting(file);
    });
    return;
  }
  releaser_->markBusy();
  queue_->async([this, file] {
    BusyMark busy(*releaser_);
    writeWaiting(file);
  });
}

void DiskCache::writeWaiting(const std::string& file) {
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    auto it = waiting_.find(file);
    if (it == waiting_.end()) return;
    changes = std::move(it->second);
    waiting_.erase(it);
  }
  // Archives made here: a change that a later one of the same key replaces in this write is
  // never made. The makers (and what they hold) are let go as soon as they are done, before the
  // file is written, on the file's queue beside the seal (the tag's queue has the longer share
  // of the seal's work): letting go of a long list's records takes a millisecond or more of the
  // writing thread's time otherwise.
  std::vector<std::function<disk_cache_file::Archive()>> done;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Change& change = changes[i];
    if (!change.makeArchive) continue;
    const bool replaced = std::any_of(changes.begin() + static_cast<std::ptrdiff_t>(i) + 1, changes.end(),
                                      [&](const Change& later) { return later.key == change.key; });
    if (!replaced) change.archive = change.makeArchive();
    done.push_back(std::move(change.makeArchive));
    change.makeArchive = nullptr;
  }
  // A maker is often the last hold on the parsed reply it archived (hundreds of MB): the
  // allocator's free pages are given back once it is gone, or they stay resident.
  if (!done.empty()) {
    fileQueue_->async([done = std::move(done)]() mutable {
      done.clear();
      platform::giveFreedMemoryBack();
    });
  }
  const fs::path path = pathFor(file);
  const std::string cipherKey = keyString();
  platform::storage::ReplacedFile inPlace = platform::storage::ReplacedFile::Dropped;
  std::set<std::string, std::less<>> changing;
  for (const Change& change : changes) changing.insert(change.key);
  Written next = takeForSave(file, path, cipherKey, inPlace, changing);
  Value& dict = next.dict;
  // The archives the changes replace: a long list's holds many pieces, let go of beside the
  // seal too.
  std::vector<disk_cache_file::Archive> replacedArchives;
  const auto replaceArchive = [&](disk_cache_file::Archive& archive) {
    replacedArchives.push_back(std::move(archive));
    archive = {};
  };
  for (Change& change : changes) {
    auto at = dict.find(change.key);
    // Freed by the releaser once this save is written, giving way to the saves and loads
    // queued after it, so a large value's teardown slows neither the write nor them.
    if (at != dict.end()) {
      releaser_->release(std::move(*at));
      dict.erase(at);
    }
    auto slot = std::make_pair(file, change.key);
    memory_.erase(slot);
    if (auto d = next.onDisk.find(change.key); d != next.onDisk.end()) next.onDisk.erase(d);
    if (change.remove) {
      if (auto a = next.archives.find(change.key); a != next.archives.end()) {
        replaceArchive(a->second);
        next.archives.erase(a);
      }
      continue;
    }
    if (change.value) dict.emplace(change.key, std::move(*change.value));
    memory_[slot] = std::nullopt;  // it lives in the file's object (or its archive)
    disk_cache_file::Archive& archive = next.archives[std::move(change.key)];
    replaceArchive(archive);
    archive = std::move(change.archive);
  }
  if (!replacedArchives.empty()) {
    fileQueue_->async([spent = std::move(replacedArchives)]() mutable { spent.clear(); });
  }
  // The values that live in the file alone (it stands as written: takeForSave checked) are
  // copied out of it for the write.
  if (!next.onDisk.empty()) {
    disk_cache_file::Archives fromFile;
    if (!archivesFromFile(path, cipherKey, next.onDisk, fromFile)) {
      // The file was changed from outside since it was written: the values it alone held are
      // gone with it (the next reply saves them again). Said, not passed over.
      std::string keys;
      for (const auto& k : next.onDisk) keys += (keys.empty() ? "" : ", ") + k;
      platform::logWarning(kDiskCacheLogDomain, "the file " + file + " was damaged since it was written: its values " +
                                                    keys + " could not be read back and are not written again");
    }
    for (auto& [k, archive] : fromFile) next.archives.insert_or_assign(k, std::move(archive));
    next.onDisk.clear();
  }
  // Values read back from the file have no archive yet. They were checked for nesting when
  // read, so the file is left alone should one be refused.
  for (const auto& [k, v] : dict.get_ref<const Value::object_t&>()) {
    if (next.archives.contains(k)) continue;
    if (!disk_cache_file::appendArchive(v, next.archives[k].bytes, platform::kMaxJsonDepth)) {
      platform::logDebug(kDiskCacheLogDomain, "a value nested too deep is not saved under " + k);
      keepSavedValues(file, next);
      return;
    }
  }
  // What was decoded of the file for loads is stale once it is written again.
  readBack_.erase(file);
  if (writeAssembled(path, next.archives, cipherKey, next.bytes, inPlace)) {
    next.keyString = cipherKey;
    next.identity = identityOf(path);
    next.bytesDropped = false;
    letGoOfLargeArchives(file, next);
    written_[file] = std::move(next);
  } else {
    keepSavedValues(file, next);
  }
  letGoOfLargeBuffers();
}

bool DiskCache::archivesFromFile(const fs::path& path, const std::string& keyString,
                                 const std::set<std::string, std::less<>>& keys, disk_cache_file::Archives& out) {
  if (!platform::storage::readFileInto(path, readBuffer_)) return false;
  const disk_cache_file::Deciphered plain = disk_cache_file::decipher(readBuffer_, keyString);
  if (plain.status != disk_cache_file::Status::Read) return false;
  for (const std::string& key : keys) {
    if (auto member = disk_cache_file::memberArchive(plain.archive, key)) {
      out.insert_or_assign(key, disk_cache_file::Archive(std::string(member->begin(), member->end())));
    }
  }
  return true;
}

void DiskCache::letGoOfLargeArchives(const std::string& file, Written& written) {
  // A saved launch reply of a long list archives to some 60 MB, kept for the next save of the file
  // only: that save copies it back out of the file instead (a read and a decipher, on the queue).
  // The player's file is never read back for a save (its last good copy is decided by the read).
  if (keptWithLastGoodCopy(file)) return;
  std::vector<disk_cache_file::Archive> spent;
  for (auto it = written.archives.begin(); it != written.archives.end();) {
    if (it->second.size() <= kValueKeptBytes || written.dict.contains(it->first)) {
      ++it;
      continue;
    }
    written.onDisk.insert(it->first);
    spent.push_back(std::move(it->second));
    it = written.archives.erase(it);
  }
  if (!spent.empty()) fileQueue_->async([spent = std::move(spent)]() mutable { spent.clear(); });
}

void DiskCache::letGoOfLargeBuffers() {
  // A launch reply with a long list makes a file of a hundred MB: its bytes, kept for the room
  // they hold and to be compared when the file's identity changed, would stay beside the
  // archives of its values for the rest of the run. The identity decides without them; when it
  // does not, the file is decoded again.
  for (auto& [file, written] : written_) {
    if (written.bytes.capacity() > kValueKeptBytes) {
      std::string().swap(written.bytes);
      written.bytesDropped = true;
    }
  }
  for (std::string* buffer : {&readBuffer_, &loadBuffer_}) {
    if (buffer->capacity() > kValueKeptBytes) std::string().swap(*buffer);
  }
}

void DiskCache::writeAllWaiting() {
  std::vector<std::string> files;
  {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    for (const auto& [file, changes] : waiting_) files.push_back(file);
  }
  for (const std::string& file : files) writeWaiting(file);
}

bool DiskCache::keyWaiting(const std::string& file, const std::string& key) {
  std::lock_guard<std::mutex> lock(waitingMutex_);
  auto it = waiting_.find(file);
  return it != waiting_.end() &&
         std::any_of(it->second.begin(), it->second.end(), [&](const Change& c) { return c.key == key; });
}

void DiskCache::writeNow(const std::string& file) {
  releaser_->markBusy();
  queue_->async([this, file] {
    BusyMark busy(*releaser_);
    writeWaiting(file);
  });
}

void DiskCache::waitUntilIdle() {
  onQueue([this] { writeAllWaiting(); });
  fileQueue_->sync([] {});  // what the writes let go of beside their seal is let go of
  releaser_->waitUntilWaitingAtMost(0, kIdleWaitLimitSeconds);
}

std::optional<Value> DiskCache::load(const std::string& file, const std::string& key) {
  std::optional<Value> result;
  onQueue([&] {
    const LetGoAtEnd letGo{*this};
    // A save of the key still waiting to be gathered is written first: the load answers it.
    if (keyWaiting(file, key)) writeWaiting(file);
    if (auto it = memory_.find({file, key}); it != memory_.end()) {
      if (it->second) {
        result = *it->second;
        return;
      }
      if (auto w = written_.find(file); w != written_.end()) {
        result = valueIn(w->second, key);
        if (result) return;
      }
    }
    // Nobody else touched the file since it was written here: its object is the one in memory,
    // and a key it lacks is absent. Reading the file back would decode every value in it (a
    // launch reply's home lists) for one small key, with the caller waiting.
    if (auto w = written_.find(file); w != written_.end() && w->second.identity &&
                                      w->second.keyString == keyString() &&
                                      identityOf(pathFor(file)) == w->second.identity) {
      result = valueIn(w->second, key);
      if (!result && w->second.onDisk.contains(key)) {
        Written fromFile;
        if (archivesFromFile(pathFor(file), w->second.keyString, {key}, fromFile.archives)) {
          result = valueIn(fromFile, key);
        }
      }
      return;
    }
    const Value* dict = objectForLoad(file, pathFor(file));
    if (dict == nullptr) return;
    if (auto it = dict->find(key); it != dict->end()) result = *it;
  });
  return result;
}

const Value* DiskCache::objectForLoad(const std::string& file, const fs::path& path) {
  const bool kept = keptWithLastGoodCopy(file);
  if (!platform::storage::readFileInto(path, loadBuffer_)) {
    readBack_.erase(file);
    // Something other than a file in place of a file kept with its last good copy: the copy.
    std::error_code ec;
    if (!kept || !fs::exists(fs::symlink_status(path, ec))) return nullptr;
    auto copy = recoverFromLastGoodCopy(path);
    if (!copy) return nullptr;
    loadBuffer_ = std::move(*copy);
  }
  const std::string cipherKey = keyString();
  if (auto it = readBack_.find(file);
      it != readBack_.end() && it->second.bytes == loadBuffer_ && it->second.keyString == cipherKey) {
    return &it->second.dict;
  }
  readBack_.erase(file);
  Contents c = decodeFile(loadBuffer_, path);
  if (c.unreadable && kept) {
    // Set aside, not deleted, and the last good copy read in its place.
    auto copy = recoverFromLastGoodCopy(path);
    if (!copy) return nullptr;
    loadBuffer_ = std::move(*copy);
    c = decodeFile(loadBuffer_, path);
  }
  if (c.unreadable) {
    std::error_code ec;
    fs::remove(path, ec);
    return nullptr;
  }
  Written& read = readBack_[file];
  read.keyString = cipherKey;
  read.dict = std::move(c.dict);
  // A file of the older form is rewritten now; the new bytes are the ones to match next time.
  if (!c.olderForm ||
      !write(path, read.dict, cipherKey, read.bytes,
             kept ? platform::storage::ReplacedFile::KeptAsLastGood : platform::storage::ReplacedFile::Dropped)) {
    read.bytes = loadBuffer_;
  }
  return &read.dict;
}

std::optional<Value> DiskCache::loadAll(const std::string& file) {
  std::optional<Value> result;
  onQueue([&] {
    writeWaiting(file);
    Contents c = readForLoad(file, pathFor(file));
    if (c.unreadable) return;
    result = std::move(c.dict);
  });
  return result;
}

void DiskCache::withArchives(const std::string& file, const std::vector<std::string>& keys,
                             const std::function<void(const ArchiveViews&)>& use) {
  onQueue([&] {
    const LetGoAtEnd letGo{*this};
    for (const std::string& key : keys) {
      if (keyWaiting(file, key)) {
        writeWaiting(file);
        break;
      }
    }
    ArchiveViews views(keys.size());
    std::vector<std::string> made(keys.size());  // archives made here of values in memory
    std::vector<bool> answered(keys.size(), false);
    const auto archiveOf = [&](std::size_t i, const Value& value) {
      if (disk_cache_file::appendArchive(value, made[i], platform::kMaxJsonDepth)) views[i] = crypto::asBytes(made[i]);
      answered[i] = true;
    };
    auto written = written_.find(file);
    // From what was written: its object, else its archives.
    const auto fromWritten = [&](std::size_t i) {
      if (written == written_.end()) return;
      if (auto v = written->second.dict.find(keys[i]); v != written->second.dict.end()) return archiveOf(i, *v);
      auto a = written->second.archives.find(keys[i]);
      if (a == written->second.archives.end()) return;
      made[i] = a->second.joined();
      views[i] = crypto::asBytes(made[i]);
      answered[i] = true;
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto it = memory_.find({file, keys[i]});
      if (it == memory_.end()) continue;
      if (it->second) {
        archiveOf(i, *it->second);
      } else {
        fromWritten(i);
      }
    }
    const fs::path path = pathFor(file);
    const std::string cipherKey = keyString();
    const bool writtenStands = written != written_.end() && written->second.identity &&
                               written->second.keyString == cipherKey && identityOf(path) == written->second.identity;
    if (writtenStands) {
      // A key absent from what was written is absent, but for those that live in the file alone.
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (answered[i]) continue;
        fromWritten(i);
        if (!written->second.onDisk.contains(keys[i])) answered[i] = true;
      }
    }
    if (std::all_of(answered.begin(), answered.end(), [](bool a) { return a; })) {
      use(views);
      return;
    }
    // A file of the current form that reads back whole: its archive, deciphered once, from the
    // file mapped where it is large (a saved launch reply: some 100 MB, which a read first fills
    // with zeros then copies into).
    const platform::storage::MappedFile mapped(path, kValueKeptBytes);
    if (!keptWithLastGoodCopy(file) && (mapped.mapped() || platform::storage::readFileInto(path, loadBuffer_))) {
      const disk_cache_file::Deciphered plain =
          disk_cache_file::decipher(mapped.mapped() ? mapped.bytes() : std::string_view(loadBuffer_), cipherKey);
      if (plain.status == disk_cache_file::Status::Read) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
          if (!answered[i]) views[i] = disk_cache_file::memberArchive(plain.archive, keys[i]);
        }
        use(views);
        return;
      }
    }
    // Anything else as a load reads it (an older form rewritten, a damaged file let go of).
    const Value* dict = objectForLoad(file, path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (answered[i] || dict == nullptr) continue;
      if (auto v = dict->find(keys[i]); v != dict->end()) archiveOf(i, *v);
    }
    use(views);
  });
}

void DiskCache::saveLRU(const std::string& file, const std::string& key, Value& data) {
  // Only an object can carry the stamp; anything else is refused and the file left as it is.
  if (!data.is_object() || !platform::jsonDepthWithin(data, platform::kMaxJsonDepth)) return;
  const fs::path path = pathFor(file);
  Contents c = read(path);
  Value dict = c.unreadable ? Value::object() : std::move(c.dict);
  if (dict.size() >= 2) Util::removeLRUObject(dict);
  data[std::string(Util::kLocalStoredTimestampKey)] = std::to_string(nowWholeSeconds());
  dict[key] = data;
  write(path, dict, keyString());
}

std::size_t DiskCache::archiveBytesHeld(const std::string& file) {
  std::size_t held = 0;
  onQueue([&] {
    if (auto w = written_.find(file); w != written_.end()) {
      for (const auto& [key, archive] : w->second.archives) held += archive.size();
    }
  });
  return held;
}

void DiskCache::removeFile(const std::string& file) {
  onQueue([&] {
    {
      // Saves still waiting for the file are dropped with it.
      std::lock_guard<std::mutex> lock(waitingMutex_);
      waiting_.erase(file);
    }
    std::error_code ec;
    fs::remove(pathFor(file), ec);
    // Its last good copy goes with it: nothing of it comes back from there.
    if (keptWithLastGoodCopy(file)) fs::remove(platform::storage::lastGoodCopyOf(pathFor(file)), ec);
    written_.erase(file);
    for (auto it = memory_.begin(); it != memory_.end();) {
      it = it->first.first == file ? memory_.erase(it) : std::next(it);
    }
  });
}

}  // namespace melvo

// ---------------------------------------------------------------------------------------------
// Util

namespace melvo::Util {

platform::DispatchQueue& backgroundQueue() { return DiskCache::current().queue(); }

fs::path pathForDataFile(std::string_view name) { return DiskCache::current().pathFor(name); }

void saveDataToDisk(std::string_view file, std::string_view key, const Value* data) {
  if (data == nullptr) {
    DiskCache::current().save(std::string(file), std::string(key), std::nullopt);
    return;
  }
  DiskCache::current().saveCopyOf(std::string(file), std::string(key), *data);
}

void saveDataToDisk(std::string_view file, std::string_view key, Value&& data) {
  DiskCache::current().save(std::string(file), std::string(key), std::optional<Value>(std::move(data)));
}

void saveDataToDisk(std::string_view file, std::vector<DiskCacheEntry> entries) {
  DiskCache::current().save(std::string(file), std::move(entries));
}

std::optional<Value> loadDataFromDisk(std::string_view file, std::string_view key) {
  return DiskCache::current().load(std::string(file), std::string(key));
}

std::optional<Value> loadAllDataFromDisk(std::string_view file) {
  return DiskCache::current().loadAll(std::string(file));
}

void saveDataToDiskLRU(std::string_view file, std::string_view key, Value& data) {
  DiskCache::current().saveLRU(std::string(file), std::string(key), data);
}

void removeLRUObject(Value* dict) {
  if (dict == nullptr || !dict->is_object()) return;
  std::int64_t oldest = static_cast<std::int64_t>(nowWholeSeconds());
  std::optional<std::string> victim;
  for (auto it = dict->begin(); it != dict->end(); ++it) {
    const Value* stamp = get(*it, kLocalStoredTimestampKey);
    if (stamp == nullptr) continue;
    std::int64_t when;
    if (stamp->is_string()) {
      when = foundation_detail::leadingInteger(stamp->get_ref<const std::string&>());
    } else if (stamp->is_number() || stamp->is_boolean()) {
      when = Util_n::intFrom(stamp);
    } else {
      continue;  // not a time: never the oldest
    }
    if (when < oldest) {
      oldest = when;
      victim = it.key();
    }
  }
  if (victim) dict->erase(*victim);
}

void clearCacheData() {
  for (std::string_view key : {kCurrentDefaultConfigKey, kHomeKey, kUserMyMusicKey}) {
    saveDataToDisk(kDefaultConfigFile, key, nullptr);
  }
}

void removeDataFile(std::string_view file) { DiskCache::current().removeFile(std::string(file)); }

}  // namespace melvo::Util
