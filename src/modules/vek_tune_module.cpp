/*
 * Reads server JSON into the module, header, footer and cell records of a feed. Building a
 * VekTuneModule reads its header, footer, layout and view-more request in one go; its cells come
 * later, through setCellsData. A missing or mistyped field becomes a default or an absent value,
 * so callers get no error to handle.
 */
#include "modules/vek_tune_module.h"

#include <utility>

#include "content/typed_json.h"
#include "foundation/html_entities.h"

namespace melvo {

namespace {

namespace J = TypedJson;

std::string imageOf(const Value& dictionary) {
  // The key is chosen before its kind is checked, so an "image_url" that is present but not a
  // string does not fall back to "image".
  return J::stringOr(J::firstPresent(dictionary, {"image_url", "image"}));
}

}  // namespace

HeaderImageType HeaderImageTypes::fromRawValue(const std::optional<std::string>& raw) {
  if (raw == "round") return HeaderImageType::round;
  if (raw == "square") return HeaderImageType::square;
  return HeaderImageType::none;
}

ModuleExtraData::ModuleExtraData(const Value& d)
    : logoText(J::stringOr(d, "logo_text")),
      appLink(J::stringOr(d, "app_link")),
      imageType(HeaderImageTypes::fromRawValue(J::string(d, "image_type"))),
      logoImageType(HeaderImageTypes::fromRawValue(J::string(d, "logo_image_type"))),
      partnerId(J::stringOr(d, "partner_id")),
      bgColor(J::stringOr(d, "bg_color")),
      logoSubtext(J::stringOr(d, "logo_subtext")),
      logoUrl(J::stringOr(d, "logo_url")),
      imageUrl(imageOf(d)),
      partnerWatermark(J::stringOr(d, "partner_watermark")),
      originalJSON(d.is_object() ? d : Value::object()) {}

std::shared_ptr<ModuleHeader> ModuleHeader::from(const Value& d) {
  // A missing flag is not equal to true, so a module that says nothing gets a header. The footer's
  // test works the other way: without an explicit false there is none.
  if (J::boolean(J::firstPresent(d, {"noHeader", "noheader"})) == true) return nullptr;
  auto header = std::make_shared<ModuleHeader>();
  header->title = StringExtension::htmlDecoded(J::stringOr(d, "title"));
  header->subTitle = StringExtension::htmlDecoded(J::stringOr(d, "subtitle"));
  header->imageurl = imageOf(d);
  header->imageType = HeaderImageTypes::fromRawValue(J::string(d, "image_type"));
  header->scrollType = HorizontalScrollTypes::from(J::stringOr(d, "scroll_type"), false);
  header->rightButtonText = J::stringOr(d, "right_button_text");
  if (const Value* extra = J::object(d, "extra_data")) header->extraData.emplace(*extra);
  header->originalJSON = d.is_object() ? d : Value::object();
  return header;
}

bool ModuleHeader::isEmpty() const {
  // The result is kept, so title and subTitle must have their final values before the first call;
  // later changes to them are not noticed.
  if (!isEmpty_) isEmpty_ = title.empty() && subTitle.empty();
  return *isEmpty_;
}

std::shared_ptr<ModuleFooter> ModuleFooter::from(const Value& d) {
  if (J::boolean(J::firstPresent(d, {"noFooter", "nofooter"})) == false) return std::make_shared<ModuleFooter>();
  return nullptr;
}

VekTuneModuleCell::VekTuneModuleCell(const Value& item, CellType cellType)
    : ModuleCell(item, cellType),
      subtype(VekTuneTypes::fromValue(J::member(item, "subtype"))),
      vcode(J::string(item, "vcode")),
      vlink(J::string(item, "vlink")) {}

HorizontalScrollTypes ModuleFields::scrollType(const Value& module) {
  return HorizontalScrollTypes::from(J::string(module, "scroll_type"), !J::boolean(module, "hideMeta").value_or(false));
}

std::optional<Value> ModuleFields::viewMore(const Value& module, const ModuleHeader* header) {
  const Value* more = J::object(J::firstPresent(module, {"view_more", "showMore"}));
  if (more == nullptr) return std::nullopt;
  // The title is changed in a copy, so the module's own JSON keeps what the server sent.
  Value dictionary = *more;
  if (header != nullptr) {
    dictionary["title"] = header->title;
  } else {
    dictionary.erase("title");
  }
  return dictionary;
}

// The view-more request takes its title from the header built just before it. Members are
// initialised in the order the class declares them, so header must stay declared above viewMore.
VekTuneModule::VekTuneModule(const std::string& key, const Value& value)
    : name(key),
      source(J::stringOr(value, "source")),
      position(J::integer(value, "position").value_or(0)),
      header(ModuleHeader::from(value)),
      footer(ModuleFooter::from(value)),
      scrollType(ModuleFields::scrollType(value)),
      viewMore(ModuleFields::viewMore(value, header.get())),
      originalJSON(value.is_object() ? value : Value::object()) {}

// A second call adds to the earlier cells and does not replace them. The cell type is read at the
// call, so scrollType must be final by then.
void VekTuneModule::setCellsData(const Value& items) { ModuleFields::appendCells(cellsData, items, scrollType.cellType()); }

}  // namespace melvo
