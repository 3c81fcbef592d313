#pragma once
// The module model of the newer, value-typed feeds: one `VekTuneModule` is one server-defined
// module (a titled row or block of items) with its header (`ModuleHeader`, optional
// `ModuleExtraData`), a footer marker (`ModuleFooter`), its horizontal layout, the typed items
// (`VekTuneModuleCell`) and the request dictionary of its view-more grid. Despite its name it
// holds nothing specific to caller tunes. Everything is read with the typed rules of
// content/typed_json.h and never fails.
//
// A feed builds one per entry of the reply's "modules" dictionary (`VekTuneModule(key, value)`)
// and hands it the reply's item array under its `source` (`setCellsData`). Modules and headers
// are shared objects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/vek_tune.h"
#include "modules/horizontal_scroll_types.h"
#include "modules/module_cell.h"
#include "platform/runtime/value.h"

namespace melvo {

// How a header image is cut; raw strings "none", "round", "square" (exact match, anything else
// none).
enum class HeaderImageType { none, round, square };

namespace HeaderImageTypes {
HeaderImageType fromRawValue(const std::optional<std::string>& raw);
}  // namespace HeaderImageTypes

// The partner-branding data of a header; no string is HTML-decoded.
struct ModuleExtraData {
  std::string logoText;
  std::string appLink;
  HeaderImageType imageType = HeaderImageType::none;
  HeaderImageType logoImageType = HeaderImageType::none;
  std::string partnerId;
  std::string bgColor;
  std::string logoSubtext;
  std::string logoUrl;
  std::string imageUrl;  // "image_url", else "image" (the first key present decides)
  std::string partnerWatermark;
  Value originalJSON = Value::object();

  explicit ModuleExtraData(const Value& dictionary);
};

class ModuleHeader {
 public:
  // Nothing when the dictionary asks for no header ("noHeader", else "noheader", reads as
  // the Boolean true).
  static std::shared_ptr<ModuleHeader> from(const Value& dictionary);

  std::string title;     // HTML-decoded
  std::string subTitle;  // HTML-decoded
  std::string imageurl;  // "image_url", else "image"
  HeaderImageType imageType = HeaderImageType::none;
  HorizontalScrollTypes scrollType;  // "scroll_type", read without meta
  std::string rightButtonText;
  Value originalJSON = Value::object();
  std::optional<ModuleExtraData> extraData;

  // Title and subtitle both empty; computed on first read and kept.
  bool isEmpty() const;

 private:
  mutable std::optional<bool> isEmpty_;
};

// Present only when the module says explicitly that it has a footer ("noFooter", else
// "nofooter", reads as the Boolean false).
class ModuleFooter {
 public:
  static std::shared_ptr<ModuleFooter> from(const Value& dictionary);
};

// The caller-tune item of the module feeds: a ModuleCell with the three caller-tune fields.
// Unlike VekTune, a missing code stays absent.
class VekTuneModuleCell : public ModuleCell {
 public:
  VekTuneModuleCell(const Value& item, CellType cellType);

  VekTuneType subtype = VekTuneType::unknown;
  std::optional<std::string> vcode;
  std::optional<std::string> vlink;
};

// What every module record reads the same way from its JSON.
namespace ModuleFields {
// "scroll_type" (a string) with meta unless "hideMeta" reads as the Boolean true.
HorizontalScrollTypes scrollType(const Value& module);
// "view_more" when present (of any kind), else "showMore"; only a dictionary counts, its
// "title" set to the header's title, or removed when there is no header.
std::optional<Value> viewMore(const Value& module, const ModuleHeader* header);
// Appends one Cell per item dictionary of `items` (an array; other entries are skipped), in
// order, each drawn as `kind`.
template <class Cell>
void appendCells(std::vector<std::shared_ptr<Cell>>& cells, const Value& items, CellType kind) {
  if (!items.is_array()) return;
  for (const Value& item : items) {
    if (item.is_object()) cells.push_back(std::make_shared<Cell>(item, kind));
  }
}
}  // namespace ModuleFields

class VekTuneModule {
 public:
  // Never fails. The fields are read once, here.
  VekTuneModule(const std::string& key, const Value& value);
  VekTuneModule(const VekTuneModule&) = delete;
  VekTuneModule& operator=(const VekTuneModule&) = delete;

  std::string name;
  std::string source;
  std::int64_t position = 0;
  std::shared_ptr<ModuleHeader> header;
  std::shared_ptr<ModuleFooter> footer;
  std::vector<std::shared_ptr<VekTuneModuleCell>> cellsData;
  HorizontalScrollTypes scrollType;
  std::optional<Value> viewMore;  // the view-more request dictionary, titled by the header
  Value originalJSON = Value::object();

  // Appends one VekTuneModuleCell per item dictionary, in order, drawn as scrollType.cellType();
  // entries that are not dictionaries are skipped.
  void setCellsData(const Value& items);
};

using VekTuneModulePtr = std::shared_ptr<VekTuneModule>;

}  // namespace melvo
