#pragma once
// Texts that the process's reader of outside JSON refuses although a lenient parser would take
// them: text after a NUL byte (read as the end of input by the parser underneath) and nesting
// one level past the limit. Each road and each reader of files read back is tried with all of
// them; the object-shaped ones get past a reader's "is it a dictionary" check.
#include <string>
#include <vector>

namespace melvo::test {

struct RefusedJson {
  const char* name;
  std::string text;
};

// {"a": [[...]]} nesting `depth` levels in all.
inline std::string nestedObject(int depth) {
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The text with `member` ("\"k\": 1") as the first member of its top-level object, so a reader
// that expects certain members finds them and only the reader's limits can refuse the text.
// A text that is not an object is returned as it is.
inline std::string withMember(std::string text, const std::string& member) {
  if (!text.empty() && text[0] == '{') text.insert(1, member + ",");
  return text;
}

inline std::vector<RefusedJson> refusedJsonTexts() {
  return {
      {"nested 513 levels", nestedObject(513)},
      {"an object, NUL and text", std::string("{\"a\":1}\0x", 9)},
      {"a number and NUL", std::string("123\0", 4)},
  };
}

}  // namespace melvo::test
