/*
 * Hands out shared date formatters from a small least-recently-used store, building one only when
 * the pattern and locale are not yet held. The shorter overloads fill in defaults and end in the
 * four-argument one. There a list keeps the order of use and a map finds list nodes by key; the
 * two must change together under the mutex. The lock is released while a formatter is built, so
 * the store is searched again before the insert.
 */
#include "foundation/date_formatter.h"

#include "platform/runtime/world.h"

namespace melvo {

namespace {
constexpr const char* kKeySeparator = "|";
}

MelvoDateFormatter& MelvoDateFormatter::sharedFormatter() {
  if (platform::World::exists()) return platform::World::current().service<MelvoDateFormatter>();
  // Created on first use and kept for the life of the process; its formatters are not carried over
  // into a World's store.
  static MelvoDateFormatter processWide;
  return processWide;
}

MelvoDateFormatter::FormatterPtr MelvoDateFormatter::dateFormatterWithFormat(const std::string& format,
                                                                             const std::string& locale,
                                                                             platform::DateStyle dateStyle,
                                                                             platform::DateStyle timeStyle) {
  // Resolved before the key is formed, so after a change of the current locale the same format
  // leads to a new entry, not to one in the old language.
  const std::string localeId = locale.empty() ? platform::currentLocale() : locale;
  const std::string key = format + kKeySeparator + localeId;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(key);
    if (it != index_.end()) {
      // Splicing moves the node to the front without copying it, so the iterator kept in index_
      // stays valid.
      entries_.splice(entries_.begin(), entries_, it->second);
      return it->second->second;
    }
  }
  // Built outside the lock: ICU set-up is slow and must not hold up other threads.
  auto made = std::make_shared<platform::DateFormatter>();
  // All setters run while only this thread holds the formatter; once stored it is reached through
  // pointers to const.
  made->setLocale(localeId);
  made->setDateStyle(dateStyle);
  made->setTimeStyle(timeStyle);
  made->setDateFormat(format);

  std::lock_guard<std::mutex> lock(mutex_);
  auto it = index_.find(key);
  if (it != index_.end()) {  // another thread stored one meanwhile: everybody shares that one
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->second;
  }
  entries_.emplace_front(key, made);
  index_[key] = entries_.begin();
  // An eleventh entry pushes out the one at the back, never the one just added in front. The index
  // entry goes first because its key is read from the node about to be removed. Callers still
  // holding the evicted formatter keep it alive.
  while (entries_.size() > kCountLimit) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  return made;
}

MelvoDateFormatter::FormatterPtr MelvoDateFormatter::dateFormatterWithFormat(const std::string& format) {
  return dateFormatterWithFormat(format, std::string(), platform::DateStyle::None, platform::DateStyle::None);
}

MelvoDateFormatter::FormatterPtr MelvoDateFormatter::dateFormatterWithFormat(const std::string& format,
                                                                             const std::string& locale) {
  return dateFormatterWithFormat(format, locale, platform::DateStyle::None, platform::DateStyle::None);
}

MelvoDateFormatter::FormatterPtr MelvoDateFormatter::dateFormatterWithFormat(const std::string& format,
                                                                             platform::DateStyle dateStyle,
                                                                             platform::DateStyle timeStyle) {
  return dateFormatterWithFormat(format, std::string(), dateStyle, timeStyle);
}

std::size_t MelvoDateFormatter::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

}  // namespace melvo
