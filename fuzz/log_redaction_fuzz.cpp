// The redaction of secrets from lines written to the file logs, on any text.
#include <cstdint>
#include <string_view>

#include "foundation/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  (void)melvo::Util_n::redactSecrets(line);
  return 0;
}
