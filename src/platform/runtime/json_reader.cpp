#include "platform/runtime/json_reader.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/runtime/log.h"

namespace melvo::platform {
namespace {

// A linear scan of the text's bracket depth outside strings, so nlohmann never builds (and
// later destroys recursively) a value deeper than the limit.
bool textDepthWithin(std::string_view text, int limit) {
  // No text with at most `limit` opening brackets (those inside strings counted too) can nest
  // deeper: most texts are settled by that count, a loop without branches that the compiler
  // vectorises, before any string is followed.
  std::size_t opening = 0;
  for (char c : text) opening += static_cast<std::size_t>((c == '[') | (c == '{'));
  if (opening <= static_cast<std::size_t>(limit)) return true;
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Where the first ill-formed UTF-8 sequence starts, or npos when there is none. Runs of ASCII
// are passed eight bytes at a time: a reply is mostly ASCII.
std::size_t firstInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    // U8_NEXT reads at most four bytes; the count fits its int32_t whatever the text's length.
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(n - i, 4));
    std::int32_t k = 0;
    UChar32 c;
    U8_NEXT(s + i, k, window, c);
    if (c < 0) return start;
    i += static_cast<std::size_t>(k);
  }
  return std::string_view::npos;
}

// The text with each maximal ill-formed subsequence from `from` on replaced by U+FFFD, as a
// browser decodes UTF-8 (ICU's U8_NEXT takes the same subsequences).
std::string withReplacementCharacters(std::string_view text, std::size_t from) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size() + 16);
  out.append(text.substr(0, from));
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < n) {
    if (s[i] < 0x80) {
      out.push_back(static_cast<char>(s[i++]));
      continue;
    }
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(n - i, 4));
    std::int32_t k = 0;
    UChar32 c;
    U8_NEXT(s + i, k, window, c);
    if (c < 0) {
      out.append(kReplacement, 3);
    } else {
      out.append(text.substr(i, static_cast<std::size_t>(k)));
    }
    i += static_cast<std::size_t>(k);
  }
  return out;
}

void setError(std::string* error, const char* reason) {
  if (error != nullptr) *error = reason;
}

}  // namespace

std::optional<Value> readJson(std::string_view text, std::string* error) {
  return readJson(text, JsonReadOptions{}, error);
}

std::optional<Value> readJson(std::string_view text, const JsonReadOptions& options, std::string* error) {
  // nlohmann's lexer takes a NUL byte for the end of input, so "123\0x" would read as 123.
  // A raw NUL is never valid JSON (not even inside a string), so any NUL refuses the text.
  if (text.find('\0') != std::string_view::npos) {
    setError(error, "NUL byte");
    return std::nullopt;
  }
  if (!textDepthWithin(text, options.maxDepth)) {
    setError(error, "nested too deep");
    return std::nullopt;
  }
  // Invalid UTF-8 costs only what it spoils: each bad sequence reads as U+FFFD and the rest of
  // the text is used. Outside a string the replacement is still not JSON, and is refused below.
  std::string repaired;
  if (const std::size_t bad = firstInvalidUtf8(text); bad != std::string_view::npos) {
    repaired = withReplacementCharacters(text, bad);
    text = repaired;
  }
  Value parsed = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                              /*ignore_comments=*/options.allowComments);
  if (parsed.is_discarded()) {
    setError(error, "not JSON");
    return std::nullopt;
  }
  if (!repaired.empty()) {
    logWarning("json", "a text held invalid UTF-8: read with U+FFFD in its place");
  }
  return parsed;
}

bool jsonDepthWithin(const Value& value, int limit) {
  std::vector<std::pair<const Value*, int>> stack;
  stack.emplace_back(&value, value.is_structured() ? 1 : 0);
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    if (depth > limit) return false;
    if (!v->is_structured()) continue;
    for (const auto& child : *v) {
      if (child.is_structured()) stack.emplace_back(&child, depth + 1);
    }
  }
  return true;
}

}  // namespace melvo::platform
