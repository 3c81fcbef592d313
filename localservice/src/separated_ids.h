#pragma once
// Ids (or other names) given as one text with a separator between them ("a,b,c").
#include <string>
#include <vector>

namespace melvo::localservice {

// The non-empty pieces of `text` split at `separator`, in order.
inline std::vector<std::string> splitIds(const std::string& text, char separator = ',') {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace melvo::localservice
