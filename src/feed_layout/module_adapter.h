#pragma once
// `ModuleAdapter`: module entries of a reply turned into the `ModuleSection` dictionaries a
// module screen shows (its `groupData`), with the synthetic "more" section behind a module
// that offers one, and an entity reply kept apart from its module table.
//
// A section keeps every key of its entry and sets `title`/`subtitle` (only when the entry has
// them), `type` (the SectionType), `position`, the flags `simpleHeader`, `noHeader`,
// `hideMeta` as booleans, `feature` (featured modules: the first item) and `contents`.
#include <cstddef>

#include "platform/runtime/value.h"

namespace melvo {

class ModuleAdapter {
 public:
  static constexpr const char* kShowMoreId = "showMore";
  static constexpr long kShowMoreType = 111;

  // The section of one module whose items lie in the reply under its `source`; {} when the
  // entry is not a non-empty dictionary or (with a reply) the module has no items. Without a
  // non-empty reply the section has no `contents`.
  static Value getSingleModuleData(const Value& module, const Value& reply);
  // The same for items the caller already has; {} unless both are non-empty. `sec_id` is left
  // as the entry has it.
  static Value getSingleModuleDataFromClientData(const Value& module, const Value& items);
  // The same two, the entry moved into its section instead of copied (what a caller that
  // drops the entry hands over); the sections are those of a copied entry.
  static Value getSingleModuleData(Value&& module, const Value& reply);
  static Value getSingleModuleDataFromClientData(Value&& module, const Value& items);
  // The section of a module whose items stay where they lie, shared instead of copied (a list of
  // thousands): the section getSingleModuleDataFromClientData makes, without `contents` (a
  // featured module's first item is its `feature` as there); `firstRow` gets the index in
  // `items` of the item of the section's first row. {} as there. `items` may be a packed list
  // (foundation/packed_list.h).
  static Value getSingleModuleDataSharingItems(const Value& module, const Value& items, std::size_t& firstRow);
  static Value getSingleModuleDataFromAPIData(const Value& module, const Value& items);
  // Every module's section (key order), each show-more section right behind its module.
  // Unsorted: callers sort by position.
  static Value getModuleData(const Value& reply);
  // The seven-key "more" section that follows the module; {} for a non-dictionary.
  static Value getDefaultShowMoreModule(const Value& section);
  // A copy of the entity reply without `modules` when, after the video filter, it has some;
  // the key stays otherwise. {} for a non-dictionary.
  static Value getMediaDetailsWithoutModuleInfo(const Value& reply);
  static Value getMediaDetailsWithoutModuleInfo(const Value& reply, bool videoSupported);
  static Value getDefaultAlbumModules() { return Value::array(); }
  static Value getDefaultPlaylistModules() { return Value::array(); }
  static Value getDefaultSongModules() { return Value::array(); }
  static Value getDefaultArtistModules() { return Value::array(); }
  static Value getVideoModule();
};

}  // namespace melvo
