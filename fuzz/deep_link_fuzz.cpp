// Deep links as they arrive from outside: read, handed on, read again. The text handed on
// (`absolute`) must read back as the same link, and the token request must build.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/value.h"
#include "shell/deep_link_grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const melvo::DeepLinkParts link = melvo::readDeepLink(url);
  if (!link.valid) return 0;
  const melvo::DeepLinkParts again = melvo::readDeepLink(link.absolute);
  if (!again.valid || again.absolute != link.absolute || again.action != link.action ||
      again.components != link.components) {
    std::abort();
  }
  melvo::entityFor(melvo::entityWordOf(link));
  if (auto params = melvo::tokenRequestParams(link)) (void)params->dump();
  return 0;
}
