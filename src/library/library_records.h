#pragma once
// A list of library records held in common. The store's in-memory copy and every full read
// handed out point at the same records, and a record is never changed once it is in such a list:
// an edit of the copy puts a new record in its place. A list handed out therefore stays as it
// was when read, and may be read on any thread while the store goes on.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace melvo {

using Value = nlohmann::json;

using SharedRecords = std::vector<std::shared_ptr<const Value>>;

// The records as an array of copies the caller owns, in order (null entries are left out).
Value valuesOf(const SharedRecords& records);

}  // namespace melvo
