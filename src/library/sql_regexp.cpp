/*
 * Provides the regexp SQL function on top of the POSIX regex calls. registerOn installs a callback
 * that turns both SQL arguments into text and passes them to match, which takes the compiled
 * pattern from a process-wide, mutex-guarded cache and runs it.
 */
#include "library/sql_regexp.h"

#include <regex.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/log.h"
#include "platform/storage/sqlite.h"

namespace melvo::sql_regexp {

namespace {

constexpr const char* kSqlRegexpLogDomain = "library.regexp";
// Patterns come from the store's own statements; the bound only keeps a stray caller from
// growing the cache without end.
constexpr std::size_t kMaxCachedPatterns = 64;

// Owns the memory regcomp allocates, so it cannot be copied, and frees it only if compiling
// succeeded.
struct Compiled {
  regex_t regex{};
  bool ok = false;
  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    if (ok) regfree(&regex);
  }
};

class PatternCache {
 public:
  // The lock covers compiling too, so a pattern is not compiled twice by racing threads. Failed
  // patterns are cached as well. The shared pointer keeps a pattern alive for a running match even
  // if the cache is cleared meanwhile.
  std::shared_ptr<const Compiled> get(const std::string& pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(pattern);
    if (it != cache_.end()) return it->second;
    auto made = std::make_shared<Compiled>();
    int rc = regcomp(&made->regex, pattern.c_str(), REG_EXTENDED | REG_NOSUB);
    made->ok = rc == 0;
    if (!made->ok) {
      char reason[128] = {};
      regerror(rc, &made->regex, reason, sizeof reason);
      platform::logDebug(kSqlRegexpLogDomain, std::string("regcomp: ") + reason + "; the pattern matches nothing");
    }
    // With 64 patterns held, the next new one empties the cache and is then stored alone.
    if (cache_.size() >= kMaxCachedPatterns) cache_.clear();
    cache_.emplace(pattern, made);
    return made;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Compiled>> cache_;
};

PatternCache& cache() {
  static PatternCache* instance = new PatternCache();  // process-wide, never destroyed
  return *instance;
}

// SQL NULL becomes empty text, so it can still match a pattern that accepts an empty string.
std::string textOf(const platform::SqliteValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  if (auto* b = std::get_if<platform::SqliteBlob>(&v)) return std::string(b->begin(), b->end());
  return {};
}

}  // namespace

std::int64_t match(const std::string& text, const std::string& pattern) {
  auto compiled = cache().get(pattern);
  if (!compiled->ok) return kNoMatch;
  return regexec(&compiled->regex, text.c_str(), 0, nullptr, 0) == 0 ? kMatch : kNoMatch;
}

bool registerOn(platform::SqliteDatabase& database) {
  // Registered for any argument count so that a wrong count answers NULL instead of failing
  // the statement.
  return database.createFunction(kFunctionName, -1, [](const std::vector<platform::SqliteValue>& args) {
    if (args.size() != 2) return platform::SqliteValue{};
    return platform::SqliteValue{match(textOf(args[0]), textOf(args[1]))};
  });
}

}  // namespace melvo::sql_regexp
