/*
 * Reads text, integers and ids out of record values and holds the string builders that shape them
 * for display. In those readers a null value pointer gives empty text or 0, so a failed lookup can
 * be passed straight on. The integer helpers stop at the limits of their type instead of wrapping.
 */
#include "content/record_reading.h"

#include <limits>

#include "platform/text/locale.h"

namespace melvo::Read {

const std::string& firstTextRef(const Value* record, std::initializer_list<std::string_view> keys) noexcept {
  for (std::string_view key : keys) {
    if (const Value* v = text(record, key)) return str(v);
  }
  return str(nullptr);
}

std::string firstText(const Value* record, std::initializer_list<std::string_view> keys) {
  return firstTextRef(record, keys);
}

bool flag(const Value* v) noexcept { return foundation_detail::flagFrom(v); }

std::int64_t integer(const Value* v) noexcept {
  if (v == nullptr || !(v->is_number() || v->is_boolean() || v->is_string())) return 0;
  return Util_n::intFrom(v);
}

std::int64_t addClamped(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Two operands overflow only when they share a sign, so the sign of b picks the limit: max + 1
  // gives max, min + -1 gives min.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int32_t clamp32(std::int64_t n) noexcept {
  if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (n < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(n);
}

std::string idText(const Value* v) {
  if (v == nullptr) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return foundation_detail::idText(v);
  return {};
}

std::string capitalized(std::string_view text) {
  if (text.empty()) return {};
  return platform::capitalized(text);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position, so the loop below would never end.
  if (from.empty()) return text;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Moves past the inserted text, so a `to` that contains `from` is not matched again: "a" to
    // "aa" turns "aba" into "aabaa".
    pos += to.size();
  }
  return text;
}

std::string join(const std::initializer_list<std::string_view>& parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) out += separator;
    out += part;
    first = false;
  }
  return out;
}

}  // namespace melvo::Read
