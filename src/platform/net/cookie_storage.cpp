/*
 * Turns Set-Cookie fields into cookies, keeps them in a list guarded by a mutex and picks the ones
 * that go with a request. A reply passes through parse into setLocked, which replaces, deletes or
 * appends entries and then trims the list by expiry and limits; cookiesFor filters and sorts that
 * same list. After a change, persist signals the writer, whose callback snapshot produces the JSON
 * that loadLocked reads at construction. The mutex is not recursive: loadLocked, dropExpiredLocked
 * and evictOverLimitsLocked expect it held, while setLocked and snapshot take it themselves.
 */
#include "platform/net/cookie_storage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include <libpsl.h>

#include "platform/net/url_parts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/value.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

namespace melvo::platform {

using net_detail::iequals;
using net_detail::isIpAddress;
using net_detail::parseUrl;
using net_detail::toLower;
using net_detail::trim;

namespace {

constexpr const char* kCookiesFolder = "Cookies";
constexpr int kFileVersion = 1;
// Max-Age of zero or less: "the earliest representable date".
constexpr double kEarliestDate = -1e15;
// Far enough in the future for any Max-Age the network sends.
constexpr double kLatestDate = 253402300799.0;  // 9999-12-31T23:59:59Z

// The public suffix list: the newest of the list built into libpsl and the one the system
// ships; made once and kept for the process.
const psl_ctx_t* publicSuffixList() {
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest != nullptr ? latest : psl_builtin();
  }();
  return list;
}

// The domain cookies are counted under for the per-domain limit.
std::string registrableDomain(const std::string& domain) {
  // "a.example.co.uk" and "b.example.co.uk" both count under "example.co.uk". An address, or a
  // name with no registrable part such as "co.uk" itself, counts under its own name.
  const psl_ctx_t* list = publicSuffixList();
  if (list == nullptr || isIpAddress(domain)) return domain;
  const char* registrable = psl_registrable_domain(list, domain.c_str());
  return registrable != nullptr ? std::string(registrable) : domain;
}

bool hasControlCharacter(const std::string& text) {
  // The unsigned parameter matters: as signed char, bytes from 0x80 up would be negative, fall
  // below 0x20 and make UTF-8 text look like control characters.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A cookie that could break the Cookie header it is written into is refused.
bool isWellFormed(const Cookie& c) {
  if (c.name.empty() || c.domain.empty()) return false;
  if (hasControlCharacter(c.name) || hasControlCharacter(c.value) || hasControlCharacter(c.domain) ||
      hasControlCharacter(c.path)) {
    return false;
  }
  // A value may contain "=", since parse splits at the first one: "a=b=c" is name "a" with value
  // "b=c". A ";" in either part would start another cookie in the header.
  if (c.name.find_first_of("=;") != std::string::npos || c.value.find(';') != std::string::npos) return false;
  return true;
}

// The default path of section 5.1.4.
std::string defaultPath(const std::string& uriPath) {
  // "/a/b/c" gives "/a/b" and "/a/" gives "/a", while "/a" gives "/" because its last slash is the
  // first character.
  if (uriPath.empty() || uriPath[0] != '/') return "/";
  size_t last = uriPath.rfind('/');
  if (last == 0) return "/";
  return uriPath.substr(0, last);
}

// The colon (0x3a) lies in the gap between the ranges, so a time such as "08:49:37" stays one
// token for parseTime.
bool isDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
         (c >= 0x7b && c <= 0x7e);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 1*max DIGIT at the token start, followed by nothing or a non-digit.
std::optional<int> leadingNumber(const std::string& token, size_t minDigits, size_t maxDigits, size_t* used = nullptr) {
  size_t n = 0;
  while (n < token.size() && isDigit(token[n])) ++n;
  if (n < minDigits || n > maxDigits) return std::nullopt;
  if (used) *used = n;
  // The callers' bounds of one to four digits mean stoi gets neither an empty string nor a number
  // too large for int.
  return std::stoi(token.substr(0, n));
}

// Reads three numbers of one or two digits joined by colons, so "8:49:37" gives {8, 49, 37}. Text
// after the seconds is ignored as long as it does not begin with a digit. Ranges are left to
// parseDate: "99:99:99" passes here.
std::optional<std::array<int, 3>> parseTime(const std::string& token) {
  std::array<int, 3> hms{};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t used = 0;
    auto v = leadingNumber(token.substr(pos), 1, 2, &used);
    if (!v) return std::nullopt;
    hms[i] = *v;
    pos += used;
    if (i < 2) {
      if (pos >= token.size() || token[pos] != ':') return std::nullopt;
      ++pos;
    }
  }
  return hms;
}

// Counts days from 1970-01-01, with years starting in March so that the leap day comes last. For
// 1970-01-01 the year becomes 1969: era 4, year of era 369, day of year 306, day of era 135080,
// and 4 * 146097 + 135080 - 719468 = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The month must be 1 to 12, as it indexes the table. Century years are leap years only when
// divisible by 400: 2000 is one, 1900 is not.
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return days[month - 1];
}

// What one field's attributes said. A repeated attribute overwrites the earlier one, and the two
// expiry sources are kept apart so that their order in the field does not decide which wins.
struct Attributes {
  std::optional<double> expires;
  std::optional<double> maxAgeExpiry;
  std::optional<std::string> domain;
  std::optional<std::string> path;
  bool secure = false;
  bool httpOnly = false;
};

Value toJson(const Cookie& c) {
  Value j = Value::object();
  j["name"] = c.name;
  j["value"] = c.value;
  j["domain"] = c.domain;
  j["path"] = c.path;
  // Left out when unset, because fromJson takes a missing expiry to mean a session cookie.
  if (c.expires) j["expires"] = *c.expires;
  j["hostOnly"] = c.hostOnly;
  j["secure"] = c.secure;
  j["httpOnly"] = c.httpOnly;
  j["created"] = c.created;
  return j;
}

std::optional<Cookie> fromJson(const Value& j) {
  if (!j.is_object()) return std::nullopt;
  auto str = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto flag = [&](const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  auto num = [&](const char* key) -> std::optional<double> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  Cookie c;
  auto name = str("name"), value = str("value"), domain = str("domain"), path = str("path");
  // The four strings are required, while missing flags and dates fall back. hostOnly falls back to
  // true, the narrower scope, and a missing creation time becomes 0, which makes the cookie the
  // first to be evicted.
  if (!name || !value || !domain || !path) return std::nullopt;
  c.name = *name;
  c.value = *value;
  c.domain = *domain;
  c.path = *path;
  c.expires = num("expires");
  c.hostOnly = flag("hostOnly", true);
  c.secure = flag("secure", false);
  c.httpOnly = flag("httpOnly", false);
  c.created = num("created").value_or(0);
  if (!isWellFormed(c)) return std::nullopt;
  return c;
}

}  // namespace

CookieStorage::CookieStorage(Clock& clock, std::optional<std::filesystem::path> file, CookieLimits limits)
    : clock_(clock), file_(std::move(file)), limits_(limits) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    evictOverLimitsLocked();
  }
  // Made after loading, so a snapshot already finds the stored cookies, and after the block above
  // has released the mutex that snapshot locks. Without a file there is no writer, and persist
  // does nothing.
  if (file_) {
    namespace fs = std::filesystem;
    writer_ = std::make_unique<CoalescedFile>(
        *file_, [this] { return snapshot(); }, fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all);
  }
}

bool CookieStorage::isPublicSuffix(const std::string& domain) {
  const psl_ctx_t* list = publicSuffixList();
  // Without a list, only a single label ("com", "localhost") counts as one.
  if (list == nullptr) return domain.find('.') == std::string::npos;
  return psl_is_public_suffix(list, domain.c_str()) != 0;
}

CookieStorage::~CookieStorage() {
  // The writer's callback uses this object, so it is closed while the entries and the mutex still
  // exist.
  if (writer_) writer_->close();
}

CookieStorage& CookieStorage::shared() { return World::current().service<SharedCookieStorage>(); }
CookieStorage& CookieStorage::appGroup() { return World::current().service<AppGroupCookieStorage>(); }

SharedCookieStorage::SharedCookieStorage(World& world)
    : CookieStorage(world.clock(), world.service<Sandbox>().library() / kCookiesFolder / kSharedFileName) {}

AppGroupCookieStorage::AppGroupCookieStorage(World& world)
    : CookieStorage(world.clock(),
                    world.service<Sandbox>().sharedContainer() / "Library" / kCookiesFolder / kAppGroupFileName) {}

bool CookieStorage::domainMatches(const std::string& hostIn, const std::string& domainIn) {
  const std::string host = toLower(hostIn), domain = toLower(domainIn);
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  if (isIpAddress(host)) return false;
  // The character before the suffix must be a dot: "a.example.com" matches "example.com",
  // "badexample.com" does not.
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool CookieStorage::pathMatches(const std::string& requestPathIn, const std::string& cookiePath) {
  const std::string requestPath = requestPathIn.empty() ? "/" : requestPathIn;
  if (requestPath == cookiePath) return true;
  if (cookiePath.empty() || requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  // A prefix counts only when it ends at a path segment: "/docs" covers "/docs/a" but not
  // "/docsearch", and "/docs/" covers "/docs/a" through its own slash.
  return cookiePath.back() == '/' || (requestPath.size() > cookiePath.size() && requestPath[cookiePath.size()] == '/');
}

// Splits the text at delimiters and lets each token fill the first still empty field it fits,
// tried in the order time, day, month, year. "Wed, 09 Jun 2021 10:18:14 GMT" gives day 9, month 6,
// year 2021 and the time; "Wed" and "GMT" fit nothing and are skipped. The result is 1623233894. A
// zone is not interpreted, so the time counts as UTC.
std::optional<double> CookieStorage::parseDate(const std::string& text) {
  std::vector<std::string> tokens;
  std::string current;
  for (unsigned char c : text) {
    if (isDelimiter(c)) {
      if (!current.empty()) tokens.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it is emptied before the next token is
      // collected.
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));

  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<std::array<int, 3>> time;
  std::optional<int> day, month, year;
  for (const auto& token : tokens) {
    if (!time) {
      if (auto t = parseTime(token)) {
        time = t;
        continue;
      }
    }
    if (!day) {
      // At most two digits, so "2021" cannot be taken for the day and is left for the year, even
      // when it comes first.
      if (auto d = leadingNumber(token, 1, 2)) {
        day = d;
        continue;
      }
    }
    // Only the first three letters are compared, so "June" works as well as "Jun". A weekday
    // matches no month and falls through.
    if (!month && token.size() >= 3) {
      std::string prefix = toLower(token.substr(0, 3));
      bool found = false;
      for (int m = 0; m < 12; ++m) {
        if (prefix == kMonths[m]) {
          month = m + 1;
          found = true;
          break;
        }
      }
      if (found) continue;
    }
    if (!year) {
      if (auto y = leadingNumber(token, 2, 4)) {
        year = y;
        continue;
      }
    }
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int y = *year;
  // Two-digit years pivot at 70: 94 becomes 1994 and 21 becomes 2021. This precedes the checks
  // below, which need the full year for the 1601 bound and for leap days.
  if (y >= 70 && y <= 99) y += 1900;
  else if (y >= 0 && y <= 69) y += 2000;
  if (*day < 1 || *day > 31 || y < 1601 || (*time)[0] > 23 || (*time)[1] > 59 || (*time)[2] > 59) {
    return std::nullopt;
  }
  // The test above allows day 31 in every month; this one refuses dates such as 30 February.
  if (*day > daysInMonth(y, *month)) return std::nullopt;
  int64_t days = daysFromCivil(y, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  return static_cast<double>(days * 86400 + (*time)[0] * 3600 + (*time)[1] * 60 + (*time)[2]);
}

// Judges each field by itself: one that breaks a rule is skipped and the rest are still read. An
// address that does not parse yields an empty list. No store is touched, so expired cookies are
// returned for setLocked to act on.
std::vector<Cookie> CookieStorage::parse(const std::vector<std::string>& fields, const std::string& url, double now) {
  std::vector<Cookie> result;
  auto parts = parseUrl(url);
  if (!parts) return result;
  for (const auto& field : fields) {
    // Name and value: up to the first ";".
    size_t semi = field.find(';');
    std::string pair = field.substr(0, semi);
    size_t eq = pair.find('=');
    if (eq == std::string::npos) continue;
    Cookie cookie;
    cookie.name = trim(pair.substr(0, eq));
    cookie.value = trim(pair.substr(eq + 1));
    if (cookie.name.empty()) continue;

    Attributes attrs;
    std::string rest = semi == std::string::npos ? std::string() : field.substr(semi + 1);
    size_t pos = 0;
    // After a trailing ";" pos equals the length: "Secure;" leads to one more round with an empty
    // attribute, which matches no name and ends the loop.
    while (pos <= rest.size() && !rest.empty()) {
      size_t next = rest.find(';', pos);
      std::string av = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
      size_t aeq = av.find('=');
      // Without "=" aeq is npos and substr takes the whole text, which is how a bare "Secure" or
      // "HttpOnly" gets its name.
      std::string name = trim(av.substr(0, aeq));
      std::string value = aeq == std::string::npos ? std::string() : trim(av.substr(aeq + 1));
      if (iequals(name, "expires")) {
        if (auto date = parseDate(value)) attrs.expires = date;
      } else if (iequals(name, "max-age")) {
        // Accepts digits with an optional leading minus. Anything else, such as "+5" or "1h", is
        // ignored, so an Expires attribute can still apply. A lone "-" passes this loop and is
        // excluded below, since stod would throw on the empty digits.
        bool valid = !value.empty() && (isDigit(value[0]) || value[0] == '-');
        for (size_t i = 1; valid && i < value.size(); ++i) valid = isDigit(value[i]);
        if (valid && value != "-") {
          bool negative = value[0] == '-';
          std::string digits = negative ? value.substr(1) : value;
          // Long digit strings saturate instead of overflowing.
          double delta = digits.size() > 12 ? 1e12 : std::stod(digits);
          if (negative || delta <= 0) {
            attrs.maxAgeExpiry = kEarliestDate;
          } else {
            // With now at 1000, "Max-Age=60" expires at 1060. A saturated value is capped at the
            // latest date.
            attrs.maxAgeExpiry = std::min(now + delta, kLatestDate);
          }
        }
      } else if (iequals(name, "domain")) {
        if (!value.empty()) {
          // ".example.com" and "example.com" mean the same here. A lone "." leaves an empty
          // domain, which is later treated as if there were no Domain attribute.
          if (value[0] == '.') value = value.substr(1);
          attrs.domain = toLower(value);
        }
      } else if (iequals(name, "path")) {
        attrs.path = (!value.empty() && value[0] == '/') ? value : defaultPath(parts->path);
      } else if (iequals(name, "secure")) {
        attrs.secure = true;
      } else if (iequals(name, "httponly")) {
        attrs.httpOnly = true;
      }
      if (next == std::string::npos) break;
      pos = next + 1;
    }

    // Max-Age wins wherever it stood in the field. With neither attribute, expires stays empty and
    // the cookie lasts for the session.
    if (attrs.maxAgeExpiry) cookie.expires = attrs.maxAgeExpiry;
    else if (attrs.expires) cookie.expires = attrs.expires;

    if (attrs.domain && !attrs.domain->empty()) {
      const std::string& domain = *attrs.domain;
      // A host may name itself or a parent: "a.example.com" can set "example.com", but naming
      // "b.example.com" drops the cookie.
      if (!domainMatches(parts->host, domain)) continue;
      // A public suffix ("com", "co.uk", "localhost") may not cover other hosts: it only
      // makes a host-only cookie for exactly that host (section 5.3, step 5).
      if (isIpAddress(domain) || domain.find('.') == std::string::npos || isPublicSuffix(domain)) {
        if (domain != parts->host) continue;
        cookie.hostOnly = true;
      } else {
        cookie.hostOnly = false;
      }
      cookie.domain = domain;
    } else {
      cookie.hostOnly = true;
      cookie.domain = parts->host;
    }
    cookie.path = attrs.path.value_or(defaultPath(parts->path));
    cookie.secure = attrs.secure;
    cookie.httpOnly = attrs.httpOnly;
    cookie.created = now;
    if (!isWellFormed(cookie)) continue;
    result.push_back(std::move(cookie));
  }
  return result;
}

// Writes names and values without escaping. It relies on isWellFormed having kept out the
// separators and control characters, a check that parse, setLocked and fromJson all make.
std::string CookieStorage::header(const std::vector<Cookie>& cookies) {
  std::string out;
  for (const auto& c : cookies) {
    if (!out.empty()) out += "; ";
    out += c.name;
    out += '=';
    out += c.value;
  }
  return out;
}

std::vector<Cookie> CookieStorage::cookiesFor(const std::string& url) const {
  std::vector<Cookie> result;
  auto parts = parseUrl(url);
  if (!parts) return result;
  const bool secureChannel = parts->scheme == "https" || parts->scheme == "wss";
  const double now = clock_.now();
  std::vector<const Entry*> matches;
  // Held until the return: matches points into entries_, so no other thread may change the list
  // before the cookies are copied out.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& e : entries_) {
    const Cookie& c = e.cookie;
    if (c.isExpired(now)) continue;
    // A host-only cookie needs the very same host; any other also goes to hosts below its domain.
    if (c.hostOnly ? parts->host != c.domain : !domainMatches(parts->host, c.domain)) continue;
    if (!pathMatches(parts->path, c.path)) continue;
    if (c.secure && !secureChannel) continue;
    matches.push_back(&e);
  }
  // A cookie for "/docs" comes before one for "/". Equal lengths go by sequence, which is unique
  // per entry, so the order is fully determined.
  std::stable_sort(matches.begin(), matches.end(), [](const Entry* a, const Entry* b) {
    if (a->cookie.path.size() != b->cookie.path.size()) return a->cookie.path.size() > b->cookie.path.size();
    return a->sequence < b->sequence;
  });
  for (const Entry* e : matches) result.push_back(e->cookie);
  return result;
}

std::vector<Cookie> CookieStorage::all() const {
  const double now = clock_.now();
  std::vector<Cookie> result;
  std::lock_guard<std::mutex> lock(mutex_);
  // No sort is needed: new entries go at the end, a replacement keeps its slot, and eviction
  // preserves the order of the rest.
  for (const auto& e : entries_) {
    if (!e.cookie.isExpired(now)) result.push_back(e.cookie);
  }
  return result;
}

void CookieStorage::set(const Cookie& cookie) { set(std::vector<Cookie>{cookie}); }

void CookieStorage::set(const std::vector<Cookie>& cookies) {
  // The mutex is free again by now, so the writer is not signalled under the lock that its
  // snapshot callback needs.
  if (setLocked(cookies)) persist();
}

bool CookieStorage::setLocked(const std::vector<Cookie>& cookies) {
  const double now = clock_.now();
  std::lock_guard<std::mutex> lock(mutex_);
  bool changed = false;
  // Works on a copy, as the cookie is normalised before it is compared or stored. Cookies apply in
  // list order, so of two with the same identity the later one wins.
  for (Cookie c : cookies) {
    c.domain = toLower(c.domain);
    // A leading dot asks for a domain cookie, so it also clears hostOnly. Stored domains carry no
    // dot, which sameIdentity and remove depend on.
    if (!c.domain.empty() && c.domain[0] == '.') {
      c.domain = c.domain.substr(1);
      c.hostOnly = false;
    }
    if (c.path.empty() || c.path[0] != '/') c.path = "/";
    if (!isWellFormed(c)) continue;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.cookie.sameIdentity(c); });
    // An expired cookie is a deletion request. If nothing matches, the store is unchanged and the
    // file is not rewritten on its account.
    if (c.isExpired(now)) {
      if (it != entries_.end()) {
        entries_.erase(it);
        changed = true;
      }
      continue;
    }
    if (it != entries_.end()) {
      // Keeping the creation time, along with the entry's slot and sequence, means that refreshing
      // a cookie does not protect it from eviction by age.
      c.created = it->cookie.created;
      it->cookie = std::move(c);
    } else {
      // Zero means the caller gave no creation time; cookies from parse already carry one.
      if (c.created == 0) c.created = now;
      entries_.push_back(Entry{std::move(c), nextSequence_++});
    }
    changed = true;
  }
  if (changed) {
    // Expired entries go first, so that they do not use up the limits and push out live cookies.
    dropExpiredLocked(now);
    evictOverLimitsLocked();
  }
  return changed;
}

void CookieStorage::setFromResponse(const std::vector<std::string>& fields, const std::string& url) {
  set(parse(fields, url, clock_.now()));
}

bool CookieStorage::remove(const Cookie& cookie) {
  std::string domain = toLower(cookie.domain);
  // Brings the domain into its stored form, so ".Example.com" finds "example.com".
  if (!domain.empty() && domain[0] == '.') domain = domain.substr(1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.cookie.name == cookie.name && e.cookie.domain == domain && e.cookie.path == cookie.path;
    });
    if (it == entries_.end()) return false;
    entries_.erase(it);
  }
  // Called outside the block above, for the same reason as in set: snapshot locks the mutex as
  // well.
  persist();
  return true;
}

void CookieStorage::removeAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }
  persist();
}

void CookieStorage::persist() {
  if (writer_) writer_->changed();
}

void CookieStorage::dropExpiredLocked(double now) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.cookie.isExpired(now); }),
                 entries_.end());
}

// Evicts in two passes, oldest first: one brings each registrable domain down to its limit, the
// next brings the whole store down to the total. Running the domain pass first lets a crowded
// domain pay for its own excess before cookies of other domains are touched.
void CookieStorage::evictOverLimitsLocked() {
  // With no more entries than the smaller limit, neither limit can be exceeded, which saves the
  // sorting and the suffix lookups.
  if (entries_.size() <= std::min(limits_.perDomain, limits_.total)) return;
  // Sorts indices instead of the entries, because entries_ has to keep its own order for all and
  // snapshot.
  std::vector<std::size_t> oldestFirst(entries_.size());
  std::iota(oldestFirst.begin(), oldestFirst.end(), std::size_t{0});
  std::sort(oldestFirst.begin(), oldestFirst.end(), [&](std::size_t a, std::size_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    return x.cookie.created != y.cookie.created ? x.cookie.created < y.cookie.created : x.sequence < y.sequence;
  });
  std::vector<std::string> group(entries_.size());
  std::unordered_map<std::string, std::size_t> perGroup;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    group[i] = registrableDomain(entries_[i].cookie.domain);
    ++perGroup[group[i]];
  }
  std::vector<bool> evicted(entries_.size(), false);
  std::size_t kept = entries_.size();
  for (std::size_t i : oldestFirst) {
    // With 53 cookies in one group and a limit of 50, the three oldest are marked; then the count
    // is 50 and the newer ones stay.
    if (perGroup[group[i]] > limits_.perDomain) {
      evicted[i] = true;
      --perGroup[group[i]];
      --kept;
    }
  }
  for (std::size_t i : oldestFirst) {
    if (kept <= limits_.total) break;
    // Already marked in the first pass and already subtracted from kept; counting it again would
    // evict too few.
    if (evicted[i]) continue;
    evicted[i] = true;
    --kept;
  }
  if (kept == entries_.size()) return;
  std::vector<Entry> remaining;
  remaining.reserve(kept);
  // Moves the survivors over in their original order, so sequence numbers still rise along the
  // list.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!evicted[i]) remaining.push_back(std::move(entries_[i]));
  }
  entries_ = std::move(remaining);
}

void CookieStorage::loadLocked() {
  if (!file_) return;
  auto read = storage::readJsonFile(*file_, "net.cookies");
  // A missing or unreadable file, or one of another shape, leaves the store empty instead of
  // failing the constructor.
  if (!read || !read->is_object()) return;
  const Value& doc = *read;
  auto list = doc.find("cookies");
  if (list == doc.end() || !list->is_array()) return;
  const double now = clock_.now();
  for (const auto& item : *list) {
    auto c = fromJson(item);
    if (!c || c->isSessionOnly() || c->isExpired(now)) continue;
    auto dup = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.cookie.sameIdentity(*c); });
    // Of entries with the same identity the first is kept, since the rest of the code expects one
    // entry per identity.
    if (dup != entries_.end()) continue;
    // Sequence numbers are not stored. Numbering in file order restores them, as snapshot writes
    // the entries in list order.
    entries_.push_back(Entry{std::move(*c), nextSequence_++});
  }
}

std::optional<std::string> CookieStorage::snapshot() const {
  // Held for the whole method, so the text shows one consistent state of the store. Cookies that
  // have expired meanwhile may still be written; loadLocked skips them.
  std::lock_guard<std::mutex> lock(mutex_);
  Value list = Value::array();
  for (const auto& e : entries_) {
    // Session cookies end with the session: they are never written.
    if (!e.cookie.isSessionOnly()) list.push_back(toJson(e.cookie));
  }
  Value doc = Value::object();
  doc["version"] = kFileVersion;
  doc["cookies"] = std::move(list);
  // A failure to serialise is logged and returned as no text, so the exception does not reach the
  // writer that called.
  try {
    return doc.dump();
  } catch (const std::exception& e) {
    logDebug("net.cookies", std::string("cookies not written: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace melvo::platform
