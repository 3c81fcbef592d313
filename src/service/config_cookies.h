#pragma once
// The service's own cookies ("L", "did" and the like): the cookie domain they are set for and
// their common expiry, the first of January 08:00 UTC five years after the current year.
//
// The domain is the setting "serviceCookieDomain" (platform::Configuration: settings file or
// MELVO_SERVICE_COOKIE_DOMAIN), default ".melvo.com"; a leading dot makes it a domain cookie
// that every host below the domain receives. Left at its default while the content service
// (apiServerHost, or the developer override of it) is a host outside that domain, the domain is
// that host, without a dot: the cookies go to the service the client talks to, and to no other.
#include <string>

#include "platform/net/cookie_storage.h"

namespace melvo::service_cookies {

inline constexpr const char* kCookieDomainSetting = "serviceCookieDomain";
inline constexpr const char* kDefaultCookieDomain = ".melvo.com";
inline constexpr int kCookieLifetimeYears = 5;

// The cookie domain: the setting as written (".melvo.com"), or the service's host (above).
std::string cookieDomain();
// "<year + 5>-01-01 08:00:00 +0000", the year being the current local year.
std::string expiryYearString();
// The same moment as UNIX seconds.
double expiryDate();
// A persistent domain cookie of the service: path "/", the domain and the expiry above.
platform::Cookie makeCookie(const std::string& name, const std::string& value);

}  // namespace melvo::service_cookies
