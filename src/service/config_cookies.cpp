#include "service/config_cookies.h"

#include <cstdlib>

#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/locale.h"
#include "service/api_url.h"

namespace melvo::service_cookies {

namespace {

constexpr int kExpiryHourUTC = 8;

int currentYear() { return platform::calendarYear(platform::World::current().clock().now()); }

// Days from 1970-01-01 to the first of January of a year (proleptic Gregorian).
long long daysToNewYear(int year) {
  const long long y = year - 1;
  const long long leapDays = y / 4 - y / 100 + y / 400 - (1969 / 4 - 1969 / 100 + 1969 / 400);
  return (static_cast<long long>(year) - 1970) * 365 + leapDays;
}

}  // namespace

std::string cookieDomain() {
  if (!platform::World::exists()) return kDefaultCookieDomain;
  const std::string configured = platform::Configuration::current().string(kCookieDomainSetting);
  if (!configured.empty() && configured != kDefaultCookieDomain) return configured;
  // Left at its default, the domain follows the service: a host inside it keeps the domain, any
  // other (the local service, a deployment of the host's own) has the cookies for itself alone.
  const std::string host = ApiHosts::hostOf(ApiHosts::apiServerHostName());
  const std::string defaultDomain = std::string(kDefaultCookieDomain).substr(1);
  if (host.empty() || platform::CookieStorage::domainMatches(host, defaultDomain)) return kDefaultCookieDomain;
  return host;
}

std::string expiryYearString() {
  return std::to_string(currentYear() + kCookieLifetimeYears) + "-01-01 08:00:00 +0000";
}

double expiryDate() {
  return static_cast<double>(daysToNewYear(currentYear() + kCookieLifetimeYears) * 86400 + kExpiryHourUTC * 3600);
}

platform::Cookie makeCookie(const std::string& name, const std::string& value) {
  platform::Cookie c;
  c.name = name;
  c.value = value;
  std::string domain = cookieDomain();
  c.hostOnly = domain.empty() || domain.front() != '.';
  while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  for (char& ch : domain) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  c.domain = domain;
  c.path = "/";
  c.expires = expiryDate();
  return c;
}

}  // namespace melvo::service_cookies
