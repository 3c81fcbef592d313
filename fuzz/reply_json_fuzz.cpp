// Service replies, socket messages and files read back: the one reader of outside JSON.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = melvo::platform::readJson(text);
  if (!value) return 0;
  // What it accepts stays within the depth limit and reads back as the same value.
  if (!melvo::platform::jsonDepthWithin(*value)) std::abort();
  auto again = melvo::platform::readJson(value->dump());
  if (!again || *again != *value) std::abort();
  return 0;
}
