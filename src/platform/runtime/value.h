#pragma once
// Server data and everything stored as dictionaries is a JSON value. Keys are kept sorted,
// so iteration is deterministic. Integers, floats and booleans stay distinct; JSON null is
// distinct from a missing key (pass `const Value*`, nullptr meaning "nothing").
#include <nlohmann/json.hpp>

namespace melvo {
using Value = nlohmann::json;
}  // namespace melvo
