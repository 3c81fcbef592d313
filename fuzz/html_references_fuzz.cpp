// Character references in texts from the service: the fixed replacements, the cleaner of
// titles and HTML's reading of a reference after every "&".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/html_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)Util::convertHTMLEntities(text);
  const std::string cleaned = Util_n::cleanString(text);
  if (cleaned.size() > text.size() * 4 + 16) std::abort();  // a reference never grows without bound
  for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
    const std::string_view rest = text.substr(i + 1);
    if (auto ref = Characters::readHtmlReference(rest)) {
      if (ref->second == 0 || ref->second > rest.size()) std::abort();
    }
  }
  return 0;
}
