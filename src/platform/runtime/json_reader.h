#pragma once
// The one reader of JSON that comes from outside the process: service replies, socket
// messages and files read back. It refuses nesting deeper than kMaxJsonDepth and anything
// after the value (a NUL byte included), so no recursive copy, dump or reader downstream
// ever sees a value deeper than that. Surrounding white space is allowed, as in JSON.
// Invalid UTF-8 does not cost the rest of the text: each ill-formed sequence reads as U+FFFD
// (the subsequences a browser replaces), and the log says once per text read that it held some.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo::platform {

inline constexpr int kMaxJsonDepth = 512;

// Takes a long list's items one by one as the reader finishes each (the item is the packer's to
// encode and let go), then gives the value that stands for the list in the value read.
class JsonListPacker {
 public:
  virtual ~JsonListPacker() = default;
  virtual void add(Value&& item) = 0;
  virtual Value finish() = 0;
};

struct JsonReadOptions {
  int maxDepth = kMaxJsonDepth;
  bool allowComments = false;  // only for the project's own configuration files
  // Long lists read packed, for a caller whose readers take the packed form: an array that is a
  // member of the top-level object and reaches `packFrom` items goes, item by item as each is
  // read, to a packer that `packer` makes (given the length of the text, which bounds what the
  // list can hold), and the value the packer finishes stands for the array. The value read then
  // never holds such a list whole. Shorter arrays, nested ones and everything else read as
  // without. Off when `packFrom` is 0 or there is no packer.
  std::size_t packFrom = 0;
  std::function<std::unique_ptr<JsonListPacker>(std::size_t textBytes)> packer;
};

// The value, or nothing when the text is not one JSON value within the limits. When
// `error` is given it receives a short reason ("not JSON", "nested too deep", "NUL byte").
std::optional<Value> readJson(std::string_view text, std::string* error = nullptr);
std::optional<Value> readJson(std::string_view text, const JsonReadOptions& options, std::string* error = nullptr);

// Whether an in-memory value nests no deeper than `limit` (iterative: safe on any value).
bool jsonDepthWithin(const Value& value, int limit = kMaxJsonDepth);

}  // namespace melvo::platform
