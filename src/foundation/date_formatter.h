#pragma once
// MelvoDateFormatter: the shared store of date formatters. Building a formatter is costly and
// the screens format dates per table row, so formatters are cached by pattern and locale
// (key "<format>|<locale>"); the styles are not part of the key, so a second request for the
// same format with other styles gets the first formatter, which writes by its format alone.
// The store keeps at most kCountLimit formatters and drops the least recently used one
// beyond that. It is a World service (one per World), safe to use from several threads.
//
// Cached formatters are shared: they are handed out read-only. Code that needs a formatter
// of its own (another time zone, a changing format) builds a platform::DateFormatter.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/text/locale.h"

namespace melvo {

namespace platform {
class World;
}

class MelvoDateFormatter {
 public:
  using FormatterPtr = std::shared_ptr<const platform::DateFormatter>;
  static constexpr std::size_t kCountLimit = 10;

  MelvoDateFormatter() = default;
  explicit MelvoDateFormatter(platform::World&) {}
  MelvoDateFormatter(const MelvoDateFormatter&) = delete;
  MelvoDateFormatter& operator=(const MelvoDateFormatter&) = delete;

  // The current World's store (a process-wide one while no World exists).
  static MelvoDateFormatter& sharedFormatter();

  // The cached formatter for (format, locale), else a new one given, in this order, the
  // locale, the date style, the time style and the format, stored and returned. An empty
  // locale means the current locale. Never nullptr.
  FormatterPtr dateFormatterWithFormat(const std::string& format, const std::string& locale,
                                       platform::DateStyle dateStyle, platform::DateStyle timeStyle);
  // Current locale, no styles.
  FormatterPtr dateFormatterWithFormat(const std::string& format);
  // No styles.
  FormatterPtr dateFormatterWithFormat(const std::string& format, const std::string& locale);
  // Current locale.
  FormatterPtr dateFormatterWithFormat(const std::string& format, platform::DateStyle dateStyle,
                                       platform::DateStyle timeStyle);

  // Number of formatters held (at most kCountLimit).
  std::size_t count() const;

 private:
  using Entry = std::pair<std::string, FormatterPtr>;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace melvo
