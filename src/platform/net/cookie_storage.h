#pragma once
// Cookie stores following RFC 6265: domain and path matching, host-only and domain cookies,
// Secure, expiry (Expires and Max-Age, Max-Age winning), HttpOnly kept as a flag. A Domain
// attribute naming a public suffix (the public suffix list) is refused unless it is the host
// itself, and a store keeps at most the RFC's suggested numbers of cookies per registrable
// domain and in all, evicting the oldest.
//
// Cookies are secrets: a store persists its cookies in its own file under Library/Cookies of
// the sandbox with mode 0600, never in the user defaults; changes are written together once
// per turn of the main loop, off the main loop (CoalescedFile). Session cookies (no expiry) live
// only as long as the World. Expired cookies are dropped. Time comes from the World's clock.
// All operations are thread-safe.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/coalesced_file.h"

namespace melvo::platform {

class World;
class Clock;

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, no leading dot
  std::string path = "/";
  std::optional<double> expires;  // UNIX seconds; nothing: a session cookie
  bool hostOnly = true;           // sent only to exactly `domain`
  bool secure = false;            // sent only over https
  bool httpOnly = false;
  double created = 0;             // UNIX seconds, set by the store

  bool isSessionOnly() const { return !expires.has_value(); }
  // True when the expiry date lies before `now` (a cookie expiring exactly now is still live).
  bool isExpired(double now) const { return expires && *expires < now; }
  // Same name, domain and path.
  bool sameIdentity(const Cookie& other) const {
    return name == other.name && domain == other.domain && path == other.path;
  }
};

// How many cookies a store keeps (RFC 6265 section 6.1 asks for at least 50 per domain and
// 3000 in all); the oldest go first.
struct CookieLimits {
  std::size_t perDomain = 50;  // per registrable domain ("example.co.uk" for "a.example.co.uk")
  std::size_t total = 3000;
};

class CookieStorage {
 public:
  static constexpr const char* kSharedFileName = "Cookies.json";
  static constexpr const char* kAppGroupFileName = "AppGroupCookies.json";

  // A store persisted in `file` (nothing: in memory only), reading time from `clock`.
  CookieStorage(Clock& clock, std::optional<std::filesystem::path> file, CookieLimits limits = {});
  ~CookieStorage();
  CookieStorage(const CookieStorage&) = delete;
  CookieStorage& operator=(const CookieStorage&) = delete;

  // The current World's shared store and the app-group store (independent of each other).
  static CookieStorage& shared();
  static CookieStorage& appGroup();

  // Parses Set-Cookie field values received from `url`. Returns the cookies the RFC accepts,
  // expired ones included (storing those deletes the stored cookie of the same identity);
  // rejects fields without "=" or name, Domain attributes that do not cover the host, and
  // Domain attributes naming a public suffix other than the host itself.
  static std::vector<Cookie> parse(const std::vector<std::string>& setCookieFields, const std::string& url,
                                   double now);
  // The Cookie header value for a list ("a=1; b=2"); empty for an empty list.
  static std::string header(const std::vector<Cookie>& cookies);

  // The cookies to send to `url`: longer paths first, then older first.
  std::vector<Cookie> cookiesFor(const std::string& url) const;
  // Every live cookie, in creation order (stable).
  std::vector<Cookie> all() const;
  // Stores a cookie, replacing one of the same name, domain and path (keeping its creation
  // time). An expired cookie deletes the stored one instead. A cookie without name or domain
  // is ignored.
  void set(const Cookie& cookie);
  void set(const std::vector<Cookie>& cookies);
  // Parses and stores the Set-Cookie fields of a reply from `url`.
  void setFromResponse(const std::vector<std::string>& setCookieFields, const std::string& url);
  // Deletes the cookie of the same name, domain and path; false when none was stored.
  bool remove(const Cookie& cookie);
  void removeAll();

  // Domain matching of RFC 6265 section 5.1.3 and path matching of section 5.1.4.
  static bool domainMatches(const std::string& host, const std::string& domain);
  static bool pathMatches(const std::string& requestPath, const std::string& cookiePath);
  // Parses a cookie date (section 5.1.1) into UNIX seconds; nothing when it is not one.
  static std::optional<double> parseDate(const std::string& text);
  // Whether the public suffix list names the (lower-case) domain a public suffix ("co.uk").
  static bool isPublicSuffix(const std::string& domain);

 private:
  struct Entry {
    Cookie cookie;
    uint64_t sequence;
  };
  void dropExpiredLocked(double now);
  void evictOverLimitsLocked();
  void loadLocked();
  // Stores the cookies; true when the store changed.
  bool setLocked(const std::vector<Cookie>& cookies);
  // The store changed: its file is rewritten (coalesced, see CoalescedFile).
  void persist();
  // The file's bytes: every cookie but the session ones.
  std::optional<std::string> snapshot() const;

  Clock& clock_;
  std::optional<std::filesystem::path> file_;
  CookieLimits limits_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t nextSequence_ = 1;
  std::unique_ptr<CoalescedFile> writer_;
};

// The two World services behind shared() and appGroup().
class SharedCookieStorage : public CookieStorage {
 public:
  explicit SharedCookieStorage(World& world);
};
class AppGroupCookieStorage : public CookieStorage {
 public:
  explicit AppGroupCookieStorage(World& world);
};

}  // namespace melvo::platform
