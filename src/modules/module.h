#pragma once
// `Module`: a feed module record ordered by position, accepted where a module can be passed
// (the item cell base, the short-video cell, the tap router). Filled the way VekTuneModule fills
// its fields of the same names; its items are plain ModuleCells and its extra data is the
// module's "extra_data" dictionary. Modules compare by position alone; equality is identity
// (compare the pointers).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/horizontal_scroll_types.h"
#include "modules/module_cell.h"
#include "modules/vek_tune_module.h"
#include "platform/runtime/value.h"

namespace melvo {

class Module {
 public:
  Module(const std::string& key, const Value& value);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  std::string name;
  std::string source;
  std::int64_t position = 0;
  std::shared_ptr<ModuleHeader> header;
  std::vector<ModuleCellPtr> cellsData;
  HorizontalScrollTypes scrollType;
  std::optional<Value> viewMore;
  Value originalJSON = Value::object();
  std::optional<ModuleExtraData> extraData;

  // Appends one ModuleCell per item dictionary, drawn as scrollType.cellType().
  void setCellsData(const Value& items);
};

inline bool operator<(const Module& a, const Module& b) { return a.position < b.position; }
inline bool operator>(const Module& a, const Module& b) { return b < a; }
inline bool operator<=(const Module& a, const Module& b) { return !(b < a); }
inline bool operator>=(const Module& a, const Module& b) { return !(a < b); }

}  // namespace melvo
