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

// Builds the value as the parser reads it (what the parser's own builder does), with long lists
// handed to a packer as they are read when the options ask for it: a list's first `packFrom`
// items are held as read, then given to the packer at once, and each later one as soon as it is
// whole, so the value never holds more of the list than that.
class ValueBuilder {
 public:
  ValueBuilder(const JsonReadOptions& options, std::size_t textBytes)
      : options_(options), textBytes_(textBytes), packs_(options.packFrom > 0 && options.packer) {}

  Value& result() { return root_; }

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool value) { return put(Value(value)); }
  bool number_integer(Value::number_integer_t value) { return put(Value(value)); }
  bool number_unsigned(Value::number_unsigned_t value) { return put(Value(value)); }
  bool number_float(Value::number_float_t value, const std::string&) { return put(Value(value)); }
  bool string(std::string& value) { return put(Value(std::move(value))); }
  bool binary(Value::binary_t& value) { return put(Value::binary(std::move(value))); }
  bool start_object(std::size_t) {
    stack_.push_back(place(Value::object()));
    return true;
  }
  bool key(std::string& name) {
    member_ = &stack_.back()->get_ref<Value::object_t&>()[std::move(name)];
    return true;
  }
  bool end_object() { return end(); }
  bool start_array(std::size_t) {
    Value* array = place(Value::array());
    // A member of the top-level object: a list that may be long.
    if (packs_ && stack_.size() == 1 && stack_.front()->is_object()) list_ = array;
    stack_.push_back(array);
    return true;
  }
  bool end_array() {
    if (stack_.back() == list_) {
      if (packer_) *list_ = std::exchange(packer_, nullptr)->finish();
      list_ = nullptr;
    }
    return end();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // Where a value read goes: the root, the next item of the array being read, or the member
  // whose key was just read (a key read twice keeps the later value, as JSON readers do).
  Value* place(Value&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& container = *stack_.back();
    if (container.is_array()) {
      auto& items = container.get_ref<Value::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool put(Value&& value) {
    place(std::move(value));
    if (list_ != nullptr && stack_.back() == list_) listItemRead();
    return true;
  }
  bool end() {
    stack_.pop_back();
    if (list_ != nullptr && !stack_.empty() && stack_.back() == list_) listItemRead();
    return true;
  }
  // The list's last item is whole.
  void listItemRead() {
    auto& items = list_->get_ref<Value::array_t&>();
    if (!packer_) {
      if (items.size() < options_.packFrom) return;
      packer_ = options_.packer(textBytes_);
      for (Value& item : items) packer_->add(std::move(item));
      Value::array_t().swap(items);
      return;
    }
    packer_->add(std::move(items.back()));
    items.pop_back();
  }

  const JsonReadOptions& options_;
  const std::size_t textBytes_;
  const bool packs_;
  Value root_;
  std::vector<Value*> stack_;
  Value* member_ = nullptr;
  Value* list_ = nullptr;  // the top-level member list being read, when lists may be packed
  std::unique_ptr<JsonListPacker> packer_;
};

std::optional<Value> parsed(std::string_view text, const JsonReadOptions& options) {
  ValueBuilder builder(options, text.size());
  if (!Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, /*strict=*/true,
                        /*ignore_comments=*/options.allowComments)) {
    return std::nullopt;
  }
  return std::move(builder.result());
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
  if (auto value = parsed(text, options)) return value;
  // The parser refuses ill-formed UTF-8 inside a string as it refuses any other fault, so the
  // text is checked only once the parse has failed: a well-formed reply is read once and never
  // scanned. Invalid UTF-8 costs only what it spoils: each bad sequence reads as U+FFFD and the
  // rest of the text is used. Outside a string the replacement is still not JSON.
  if (firstInvalidUtf8(text) != std::string_view::npos) {
    const std::string repaired = withInvalidUtf8Replaced(text);
    if (auto value = parsed(repaired, options)) {
      logWarning("json", "a text held invalid UTF-8: read with U+FFFD in its place");
      return value;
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
