// A disk-cache file as read back from Documents: header, tag, cipher text, CBOR archive. The
// first byte picks a form: the bytes as a file, as an archive, or sealed with the right key
// (so the archive reader behind a valid tag is reached too).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/disk_cache.h"
#include "platform/runtime/json_reader.h"

namespace {
constexpr std::string_view kKey = "fuzz-cache-key01";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvo;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode == 0) {
    (void)disk_cache_file::decode(bytes, kKey);
    return 0;
  }
  auto archive = disk_cache_file::readArchive(platform::crypto::asBytes(bytes));
  if (mode == 1 || !archive) return 0;
  // An archive that reads is an object within the limits, and survives a write and a read.
  if (!archive->is_object() || !platform::jsonDepthWithin(*archive, platform::kMaxJsonDepth + 1)) std::abort();
  auto file = disk_cache_file::encode(*archive, kKey);
  if (!file) std::abort();
  auto back = disk_cache_file::decode(*file, kKey);
  if (back.status != disk_cache_file::Status::Read) std::abort();
  // NaN is not equal to itself: compare the archives instead of the values.
  if (Value::to_cbor(back.dict) != Value::to_cbor(*archive)) std::abort();
  return 0;
}
