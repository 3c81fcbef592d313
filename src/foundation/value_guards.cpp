#include "foundation/value_guards.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"

namespace melvo::foundation_detail {

std::int64_t leadingInteger(std::string_view text) noexcept {
  std::size_t i = 0;
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that INT64_MIN is reachable; clamp on overflow.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t acc = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (overflow) continue;
    if (acc < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    acc = acc * 10 - digit;
  }
  if (overflow) return negative ? kMin : kMax;
  if (negative) return acc;
  return acc == kMin ? kMax : -acc;
}

std::int64_t clampToInt64(double d) noexcept {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or above it is out of range.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (d < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // truncates toward zero
}

bool flagFrom(const Value* v) noexcept {
  if (v == nullptr) return false;
  switch (v->type()) {
    case Value::value_t::boolean:
      return v->get<bool>();
    case Value::value_t::number_integer:
      return v->get<std::int64_t>() != 0;
    case Value::value_t::number_unsigned:
      return v->get<std::uint64_t>() != 0;
    case Value::value_t::number_float:
      return v->get<double>() != 0.0;  // NaN counts as not zero, like any other number
    case Value::value_t::string: {
      const std::string& s = v->get_ref<const std::string&>();
      std::size_t i = 0;
      while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && s[i] == '0') ++i;
      if (i >= s.size()) return false;
      const char c = s[i];
      return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
      return false;
  }
}

std::string idText(const Value* v) {
  if (v == nullptr) return {};
  switch (v->type()) {
    case Value::value_t::string:
      return v->get<std::string>();
    case Value::value_t::number_integer:
      return std::to_string(v->get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(v->get<std::uint64_t>());
    case Value::value_t::number_float: {
      const double d = v->get<double>();
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18) {
        return std::to_string(static_cast<std::int64_t>(d));
      }
      return {};
    }
    default:
      return {};
  }
}

}  // namespace melvo::foundation_detail

namespace melvo::Util {

namespace {

// JSON text cannot hold NaN or infinities (the writer would silently turn them into null) nor
// binary data: such a value is "not serialisable".
bool representable(const Value& v) {
  switch (v.type()) {
    case Value::value_t::number_float:
      return std::isfinite(v.get<double>());
    case Value::value_t::binary:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::array:
    case Value::value_t::object:
      for (const auto& item : v) {
        if (!representable(item)) return false;
      }
      return true;
    default:
      return true;
  }
}

// Writes the value as the JSON writer's compact form does, text for text. Printable ASCII text
// without a quote or a backslash (every key and nearly every value the client writes) goes as
// it is; the writer itself writes everything else, so its escapes, its numbers and its refusal
// of text that is not UTF-8 (it throws) are its own. The writer checks each byte of a text for
// UTF-8 on its way: an item with a title of a megabyte, written into a tracking detail on a
// page's opening, cost the main loop milliseconds a text.
bool plainText(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

void appendText(std::string& out, const std::string& text) {
  if (!plainText(text)) {
    out += Value(text).dump();
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

void appendCompact(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::string:
      appendText(out, v.get_ref<const std::string&>());
      return;
    case Value::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        appendCompact(out, item);
      }
      out += ']';
      return;
    }
    case Value::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.get_ref<const Value::object_t&>()) {
        if (!first) out += ',';
        first = false;
        appendText(out, key);
        out += ':';
        appendCompact(out, item);
      }
      out += '}';
      return;
    }
    default:
      out += v.dump();
      return;
  }
}

}  // namespace

std::string checkAndReturnString(const Value* v) {
  return isNonEmptyString(v) ? v->get_ref<const std::string&>() : std::string();
}

std::string convertDictToString(const Value* v) {
  if (v == nullptr) return {};
  try {
    if (!representable(*v)) return {};
    std::string out;
    appendCompact(out, *v);  // throws on a string that is not UTF-8
    return out;
  } catch (const std::exception& e) {
    platform::logDebug("foundation.value_guards", std::string("value not written as JSON: ") + e.what());
    return {};
  }
}

std::string getJsonStringFromDict(const Value* v) { return convertDictToString(v); }

std::optional<Value> getDictFromJsonString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return platform::readJson(text);
}

std::optional<Value> getDictFromJsonString(const Value* text) {
  if (!isNonEmptyString(text)) return std::nullopt;
  return getDictFromJsonString(std::string_view(text->get_ref<const std::string&>()));
}

}  // namespace melvo::Util

namespace melvo::Util_n {

Value convertStringToDict(std::string_view text) {
  std::optional<Value> parsed = Util::getDictFromJsonString(text);
  if (parsed && isNonEmptyDictionary(*parsed)) return std::move(*parsed);
  return Value::object();
}

Value convertStringToDict(const Value* text) {
  if (!isNonEmptyString(text)) return Value::object();
  return convertStringToDict(std::string_view(text->get_ref<const std::string&>()));
}

std::int64_t intFrom(const Value* v) noexcept {
  if (v == nullptr) return 0;
  switch (v->type()) {
    case Value::value_t::number_integer:
      return v->get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = v->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float:
      return foundation_detail::clampToInt64(v->get<double>());
    case Value::value_t::boolean:
      return v->get<bool>() ? 1 : 0;
    case Value::value_t::string:
      return foundation_detail::leadingInteger(v->get_ref<const std::string&>());
    default:
      return 0;
  }
}

}  // namespace melvo::Util_n
