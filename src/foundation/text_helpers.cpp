#include "foundation/text_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/content_port.h"
#include "foundation/value_guards.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

constexpr std::string_view kPluralSuffix = "s";
constexpr std::size_t kMaxInitials = 3;

std::string trimmed(std::string_view text, bool andLineBreaks) {
  using platform::CharacterSet;
  if (text.empty()) return {};
  if (!andLineBreaks) return platform::trimCharacters(text, CharacterSet::Blanks);
  // Two passes, in this order: a line break that sits behind an edge blank survives.
  return platform::trimCharacters(platform::trimCharacters(text, CharacterSet::LineBreaks), CharacterSet::Blanks);
}

// Counts are always written the American way, whatever the device's locale: ASCII digits, a
// comma before every group of three, as the "en_US" number formatter writes them. Written here
// rather than through the formatter because a list row writes several counts.
std::string countDigits(std::uint64_t n, bool negative) {
  char digits[32];
  char* end = digits + sizeof digits;
  char* p = end;
  int inGroup = 0;
  do {
    if (inGroup == 3) {
      *--p = ',';
      inGroup = 0;
    }
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
    ++inGroup;
  } while (n != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

std::string countDigits(std::int64_t n) {
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return countDigits(magnitude, n < 0);
}

const std::string* stringOf(const Value* text) {
  return Util::isNonEmptyString(text) ? &text->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Util

std::string Util::trimWhitespace(const Value* text) {
  const std::string* s = stringOf(text);
  return s == nullptr ? std::string() : trimmed(*s, true);
}

std::string Util::trimWhitespace(std::string_view text) { return trimmed(text, true); }

std::string Util::addCommas(std::int64_t value) { return countDigits(value); }

std::string Util::pluralize(std::string_view word, std::uint64_t count) {
  std::string out = countDigits(count, false);
  out += ' ';
  out += word;
  if (count != 1) out += kPluralSuffix;
  return out;
}

// ---------------------------------------------------------------------------------------
// Util_n

std::string Util_n::trimWhitespace(const Value* text, bool andLineBreaks) {
  const std::string* s = stringOf(text);
  return s == nullptr ? std::string() : trimmed(*s, andLineBreaks);
}

std::string Util_n::trimWhitespace(std::string_view text, bool andLineBreaks) {
  return trimmed(text, andLineBreaks);
}

std::string Util_n::utf16Prefix(std::string_view utf8, std::size_t units) {
  // Walks the text a character at a time (a lead byte tells its length); a four-byte
  // character is a surrogate pair, two units, kept whole or left out whole.
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[end]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t width = length == 4 ? 2 : 1;
    if (used + width > units) break;
    used += width;
    end = std::min(end + length, utf8.size());
  }
  return std::string(utf8.substr(0, end));
}

std::string Util_n::condenseNumber(std::int64_t n) {
  static constexpr std::string_view kSuffixes[] = {"", "K", "M", "B"};
  const std::string sign = n < 0 ? "-" : "";
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  const std::uint64_t a = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (a <= 9999) return countDigits(a, n < 0);

  const auto e = static_cast<int>(std::log10(static_cast<double>(a)) / 3);
  if (e < 1 || e > 3) return {};  // 10^12 and more have no suffix
  const double v = static_cast<double>(a) / std::pow(1000.0, e);

  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
  if (ec != std::errc()) return {};
  std::string number(buffer, end);
  if (number.size() >= 2 && number.compare(number.size() - 2, 2, ".0") == 0) number.resize(number.size() - 2);

  std::string text = number + std::string(kSuffixes[e]);
  // Just under a million rounds up to 1000K, which reads as 1M (for negative counts too).
  if (text == "1000K") text = "1M";
  return sign + text;
}

// ---------------------------------------------------------------------------------------
// Characters

std::string Characters::getInitials(const Value* item) {
  if (!Util::isNonEmptyDictionary(item)) return {};
  const std::string title = content_port::titleFor(item);
  if (title.empty()) return {};

  std::string initials;
  bool atWordStart = true;
  for (unsigned char c : title) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c == ' ') {
      atWordStart = true;
    } else if (letter) {
      if (atWordStart) {
        initials += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
        if (initials.size() == kMaxInitials) break;
      }
      atWordStart = false;
    }
    // Any other character is dropped and does not split a word: "Rock'n'Roll" is one word.
  }
  return initials;
}

}  // namespace melvo
