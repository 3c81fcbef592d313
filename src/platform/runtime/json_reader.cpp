#include "platform/runtime/json_reader.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/text/utf8.h"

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
  Value parsed = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                              /*ignore_comments=*/options.allowComments);
  if (!parsed.is_discarded()) return parsed;
  // The parser refuses ill-formed UTF-8 inside a string as it refuses any other fault, so the
  // text is checked only once the parse has failed: a well-formed reply is read once and never
  // scanned. Invalid UTF-8 costs only what it spoils: each bad sequence reads as U+FFFD and the
  // rest of the text is used. Outside a string the replacement is still not JSON.
  if (firstInvalidUtf8(text) != std::string_view::npos) {
    const std::string repaired = withInvalidUtf8Replaced(text);
    parsed = Value::parse(repaired.begin(), repaired.end(), nullptr, /*allow_exceptions=*/false,
                          /*ignore_comments=*/options.allowComments);
    if (!parsed.is_discarded()) {
      logWarning("json", "a text held invalid UTF-8: read with U+FFFD in its place");
      return parsed;
    }
  }
  setError(error, "not JSON");
  return std::nullopt;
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
