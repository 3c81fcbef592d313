// Base64 texts from the service: lenient decoding, and encoding that decodes back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/crypto/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvo::platform::crypto;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Bytes decoded = base64Decode(text);
  if (decoded.size() > size) std::abort();
  const Bytes raw(data, data + size);
  if (base64Decode(base64Encode(raw)) != raw) std::abort();
  return 0;
}
