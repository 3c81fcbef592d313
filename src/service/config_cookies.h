#pragma once
// The service's own cookies ("L", "did" and the like): the cookie domain they are set for and
// their common expiry, the first of January 08:00 UTC five years after the current year.
//
// The domain is the setting "serviceCookieDomain" (platform::Configuration: settings file or
// MELVO_SERVICE_COOKIE_DOMAIN), default ".melvo.com"; a leading dot makes it a domain cookie
// that every host below the domain receives.
#include <string>

#include "platform/net/cookie_storage.h"

namespace melvo::service_cookies {

inline constexpr const char* kCookieDomainSetting = "serviceCookieDomain";
inline constexpr const char* kDefaultCookieDomain = ".melvo.com";
inline constexpr int kCookieLifetimeYears = 5;

// The configured cookie domain, as written (".melvo.com").
std::string cookieDomain();
// "<year + 5>-01-01 08:00:00 +0000", the year being the current local year.
std::string expiryYearString();
// The same moment as UNIX seconds.
double expiryDate();
// A persistent domain cookie of the service: path "/", the domain and the expiry above.
platform::Cookie makeCookie(const std::string& name, const std::string& value);

}  // namespace melvo::service_cookies
