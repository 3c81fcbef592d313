// Enciphered stream URLs and phone numbers from the service (Base64 of DES-ECB).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/ciphers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)Util::decryptMediaUrl(text);
  (void)Util::decryptPhoneNumber(text);
  // What is enciphered deciphers back (texts that are not UTF-8 read as nothing).
  const std::string plain(text);
  const auto back = Util::decryptMediaUrl(Util::encryptMediaUrl(plain));
  if (back && *back != plain) std::abort();
  return 0;
}
