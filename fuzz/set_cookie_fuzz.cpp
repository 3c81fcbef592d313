// Set-Cookie fields of a reply (one per line), stored and sent back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/clock.h"

namespace {

class FixedClock final : public melvo::platform::Clock {
 public:
  double now() const override { return 1767225600.0; }
  double monotonic() const override { return 0; }
  std::string timeZone() const override { return "UTC"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using melvo::platform::CookieStorage;
  static FixedClock clock;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::string url = "https://shop.example.co.uk/cart/items";
  const auto parsed = CookieStorage::parse(fields, url, clock.now());
  for (const auto& cookie : parsed) {
    // Every accepted cookie covers the host it came from, and none names a public suffix
    // other than the host itself.
    if (!CookieStorage::domainMatches("shop.example.co.uk", cookie.domain)) std::abort();
    if (!cookie.hostOnly && CookieStorage::isPublicSuffix(cookie.domain)) std::abort();
    if (cookie.name.empty()) std::abort();
  }
  CookieStorage store(clock, std::nullopt, melvo::platform::CookieLimits{4, 8});
  store.set(parsed);
  if (store.all().size() > 8) std::abort();
  const std::string header = CookieStorage::header(store.cookiesFor(url));
  if (header.find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
