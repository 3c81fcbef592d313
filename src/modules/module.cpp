/*
 * Builds a feed module record from its JSON; cells are added afterwards through setCellsData,
 * which draws them by the scroll type parsed here.
 */
#include "modules/module.h"

#include "content/typed_json.h"

namespace melvo {

// header must stay declared before viewMore, whose initialiser reads it.
Module::Module(const std::string& key, const Value& value)
    : name(key),
      source(TypedJson::stringOr(value, "source")),
      position(TypedJson::integer(value, "position").value_or(0)),
      header(ModuleHeader::from(value)),
      scrollType(ModuleFields::scrollType(value)),
      viewMore(ModuleFields::viewMore(value, header.get())),
      originalJSON(value.is_object() ? value : Value::object()) {
  if (const Value* extra = TypedJson::object(value, "extra_data")) extraData.emplace(*extra);
}

void Module::setCellsData(const Value& items) { ModuleFields::appendCells(cellsData, items, scrollType.cellType()); }

}  // namespace melvo
