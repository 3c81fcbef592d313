/*
 * Holds the stateless helpers with which a caller-tune screen builds its module table, answers the
 * table's questions about heights and headers, and reports its events. A screen adds the table,
 * registers the row and header nibs before views are dequeued, and then passes in the module of
 * each section as the table asks for it. Scrolling goes the other way: the table's visible bounds
 * are translated for each module row, which can then limit itself to the part on screen. Tracking
 * is separate from the table and works from an event and the screen's search text and load method.
 */
#include "callertunes/vek_tune_module_table.h"

#include <limits>

#include "analytics/tracking_dict.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "foundation_ui/layout_constants.h"
#include "platform/ui/constraint.h"

namespace melvo {

namespace {

namespace pf = platform;

// The inset of a row's item strip: its first item sits 27 points in.
constexpr pf::EdgeInsets kModuleTableRowInsets{0, LayoutConstants::sideMargin, 0, LayoutConstants::sideMargin};
constexpr const char* kModuleTableQueryKey = "query";
constexpr const char* kModuleTableContextKey = "context";
constexpr const char* kModuleTableContextIdKey = "contextId";

}  // namespace

vek_tune_module_table::ModuleTableView vek_tune_module_table::addTable(
    const pf::ViewPtr& root, const std::shared_ptr<pf::TableViewDelegate>& delegate,
    const std::shared_ptr<pf::TableViewDataSource>& dataSource) {
  ModuleTableView made;
  made.table = pf::TableView::create(root->bounds(), pf::TableViewStyle::Plain);
  made.table->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  made.table->setSeparatorColor(pf::Color::clearColor());
  made.table->setDelegate(delegate);
  made.table->setDataSource(dataSource);
  root->addSubview(made.table);
  // The table must already be a subview of root, since a constraint added to root may only tie
  // root and views inside it.
  made.bottom = pf::Constraint::make(made.table, pf::LayoutAttribute::Bottom, pf::LayoutRelation::Equal, root,
                                     pf::LayoutAttribute::Bottom, 1, 0);
  root->addConstraint(made.bottom);
  return made;
}

void vek_tune_module_table::registerRows(pf::TableView& table) {
  table.registerNib(VekTunesTableViewCell::kNibName, kRowReuseId);
  table.registerNibForHeaderFooterViewReuseIdentifier(VTModuleHeaderView::kNibName, kHeaderReuseId);
}

// The view-all tile takes a place like an item: 6 items with viewMore set are laid out as 7.
pf::CGFloat vek_tune_module_table::rowHeight(const VekTuneModule& module, pf::CGFloat tableWidth) {
  const long count = static_cast<long>(module.cellsData.size()) + (module.viewMore ? 1 : 0);
  return module.scrollType.scrollHeight(kModuleTableRowInsets, tableWidth, count);
}

// numeric_limits min() is the smallest positive normal number, not a negative one. It is
// practically no height yet above 0, which UIKit tables can take as a request for the default
// height.
pf::CGFloat vek_tune_module_table::headerHeight(const VekTuneModule* module) {
  if (module == nullptr || !module->header) return std::numeric_limits<pf::CGFloat>::min();
  if (module->header->isEmpty()) return LayoutConstants::emptyHeaderSpacer;
  return VTModuleHeaderView::calculateHeaderViewHeight(*module->header);
}

pf::CGFloat vek_tune_module_table::footerHeight(const VekTuneModule* module) {
  return module != nullptr && module->footer ? LayoutConstants::standardGutter : LayoutConstants::sectionBottomMargin;
}

void vek_tune_module_table::showVisibleParts(pf::TableView& table) {
  for (const auto& cell : table.visibleCells()) showVisiblePart(table, *cell);
}

// Translates the table's window into the row's own coordinates. Scrolled to 500 with a height of
// 800, a row at 300 gets a part starting at 200, and a row at 900 one starting at -400. The part
// is not clipped to the row, so it can begin above it or reach past its end. Cells of other types
// are skipped.
void vek_tune_module_table::showVisiblePart(const pf::TableView& table, pf::TableViewCell& cell) {
  auto* row = dynamic_cast<VekTunesTableViewCell*>(&cell);
  if (row == nullptr) return;
  const pf::Rect shown = table.bounds();
  const pf::Rect frame = row->frame();
  row->showPart({0, shown.minY() - frame.minY(), frame.width(), shown.height()});
}

// A dequeued view may still show another section's header, so the new one is assigned and the view
// refreshed every time. Returns null when the table gives no view of the expected type.
pf::ViewPtr vek_tune_module_table::headerView(pf::TableView& table, const VekTuneModule* module) {
  if (module == nullptr || !module->header) return nullptr;
  auto header = std::dynamic_pointer_cast<VTModuleHeaderView>(table.dequeueReusableHeaderFooterView(kHeaderReuseId));
  if (!header) return nullptr;
  header->header = module->header;
  header->refreshView();
  return header;
}

void vek_tune_module_table::track(const VekTuneScreenEvent& event, const std::string& searchText,
                                  const std::string& loadMethod, const TrackedScreen* screen,
                                  std::string_view screenName) {
  using Kind = VekTuneScreenEvent::Kind;
  Value extra = Value::object();
  std::optional<Value> section;
  Value entity = Value::object();
  const char* name = "iphone:view;";
  switch (event.kind) {
    case Kind::cellClickedAt:
    case Kind::longPressAt:
      name = event.kind == Kind::cellClickedAt ? "iphone:click;" : "iphone:long_press;";
      if (!searchText.empty()) extra[kModuleTableQueryKey] = searchText;
      if (event.module) {
        if (event.module->header) section = event.module->header->originalJSON;
        // The index can lie outside the items, as for a view-all tile: with 6 items, index 6
        // matches none and the entity stays empty.
        if (event.index >= 0 && event.index < static_cast<long>(event.module->cellsData.size())) {
          entity = event.module->cellsData[static_cast<std::size_t>(event.index)]->originalJSON;
        }
      }
      break;
    case Kind::searchFor:
      name = "iphone:get_autocomplete";
      extra[kModuleTableQueryKey] = searchText;
      break;
    case Kind::viewWillAppear:
      break;
    case Kind::apiSuccess:
    case Kind::apiFail:
      name = event.kind == Kind::apiSuccess ? "iphone:success" : "iphone:failure";
      // The context is the part before the first dot, so "vektunepage.getMoreSongs" gives
      // "vektunepage"; a method without a dot is used whole.
      entity[kModuleTableContextKey] = loadMethod.substr(0, loadMethod.find('.'));
      entity[kModuleTableContextIdKey] = loadMethod;
      break;
  }
  Value tracking = Util_n::appendBottomSourceToDict(&extra, section ? &*section : nullptr, &entity, screen, screenName);
  // The two keys are written again after the dictionary is built, because the bottom source does
  // not take them over from the entity. A source that is not an object is replaced first so that
  // it can hold keys.
  if (event.kind == Kind::apiSuccess || event.kind == Kind::apiFail) {
    Value& source = tracking[tracking_keys::kBotSrc];
    if (!source.is_object()) source = Value::object();
    source[kModuleTableContextKey] = entity[kModuleTableContextKey];
    source[kModuleTableContextIdKey] = entity[kModuleTableContextIdKey];
  }
  Util_n::trackPageView(name, tracking);
}

// The sender must have been posted as a View pointer, because a cast from void* does not adjust
// for a derived type. With a sender but no table the answer is false.
bool vek_tune_module_table::isOwnRemoveTap(const void* sender, const pf::TableView* table) {
  if (sender == nullptr) return true;
  return table != nullptr && static_cast<const pf::View*>(sender)->isDescendantOf(table);
}

}  // namespace melvo
