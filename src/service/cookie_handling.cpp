/*
 * Applies a reply's cookies to the shared store and then copies that store to the app group; the
 * two geographic switches finish by reloading the launch configuration, one after a successful
 * request and the other straight after deleting cookies.
 */
#include "service/cookie_handling.h"

#include "platform/net/cookie_storage.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/launch_config.h"

namespace melvo {

using platform::CookieStorage;

void MelvoCookieHandler::keepReplyCookies(const platform::HttpResponse& response, CookieStorage& store) {
  if (response.setCookies.empty()) return;
  // One clock reading serves both the parsing and the expiry test, so both judge a cookie at the
  // same moment.
  const double now = platform::World::current().clock().now();
  for (const auto& cookie : CookieStorage::parse(response.setCookies, response.url, now)) {
    if (cookie.value.empty() || cookie.isExpired(now)) {
      store.remove(cookie);
    } else {
      store.set(cookie);
    }
  }
}

void MelvoCookieHandler::setMelvoCookie(const platform::HttpResponse& response) {
  auto& shared = CookieStorage::shared();
  // Must precede the copy, or the app group would lag one reply behind. A reply without cookies
  // still triggers the full copy.
  keepReplyCookies(response, shared);
  auto& group = CookieStorage::appGroup();
  for (const auto& cookie : shared.all()) group.set(cookie);
}

void MelvoCookieHandler::enableContentforROW() {
  const std::string url = Util::constructApiRequest(kNonGeoContentMethod, Value::object());
  API::GETURL(
      url, nullptr, true, false, 4, [](const Value&) { MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true); },
      [](const OptionalError&) {});
}

void MelvoCookieHandler::disableContentforROW() {
  auto& shared = CookieStorage::shared();
  for (const auto& cookie : shared.all()) {
    if (cookie.name == kGeoCookieName || cookie.name == kGeoCookieNameUpper) shared.remove(cookie);
  }
  // Runs even when no cookie matched.
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
}

}  // namespace melvo
