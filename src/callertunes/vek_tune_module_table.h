#pragma once
// What the caller-tune screens that show module rows in a table share (the tab and the menu
// page): the geometry of a module's section, its header view, the rows' registration, and the
// analytics events of the screen. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "modules/vek_tune_module.h"
#include "platform/ui/table_view.h"

namespace melvo::platform {
class Constraint;
}

namespace melvo {

class TrackedScreen;

// An analytics event of a caller-tune module screen.
struct VekTuneScreenEvent {
  enum class Kind { cellClickedAt, longPressAt, searchFor, viewWillAppear, apiSuccess, apiFail };
  VekTuneScreenEvent(Kind kind, long index = 0, VekTuneModulePtr module = nullptr, std::string text = {})
      : kind(kind), index(index), module(std::move(module)), text(std::move(text)) {}
  Kind kind;
  long index = 0;
  VekTuneModulePtr module;
  std::string text;
};

namespace vek_tune_module_table {
inline constexpr const char* kRowReuseId = "VekTunesTableViewCell";
inline constexpr const char* kHeaderReuseId = "VTModuleHeaderView";

// A plain table filling `root` (its bottom tied to the root's by `bottom`, constant 0), without
// separators, with the screen as its delegate and data source.
struct ModuleTableView {
  std::shared_ptr<platform::TableView> table;
  std::shared_ptr<platform::Constraint> bottom;
};
ModuleTableView addTable(const platform::ViewPtr& root, const std::shared_ptr<platform::TableViewDelegate>& delegate,
                         const std::shared_ptr<platform::TableViewDataSource>& dataSource);

// The same table made for a caller-tune screen (its own delegate and data source) and handed to
// its fields: its table, the table's bottom constraint, and the main table and child scroll view
// the base screen insets for the mini player.
template <class Screen>
void addTableTo(Screen& screen, const std::shared_ptr<Screen>& self) {
  ModuleTableView made = addTable(screen.view(), std::static_pointer_cast<platform::TableViewDelegate>(self),
                                  std::static_pointer_cast<platform::TableViewDataSource>(self));
  screen.tableView = made.table;
  screen.bottomConstraint = made.bottom;
  screen.mainTable = made.table;
  screen.childScrollView = made.table;
}

// The module row and its section header view, registered in the table.
void registerRows(platform::TableView& table);
// The row's height: the module's items (and its view-all tile) in its layout, 27 points in.
platform::CGFloat rowHeight(const VekTuneModule& module, platform::CGFloat tableWidth);
// The section's header height: practically none without a header, 21 for an empty one, else
// the header view's; `module` may be null (a section outside the list).
platform::CGFloat headerHeight(const VekTuneModule* module);
// 8 with a module footer, else 15.
platform::CGFloat footerHeight(const VekTuneModule* module);
// Tells each row the table shows which part of it is on screen (VekTunesTableViewCell::showPart):
// called as the table scrolls and as it puts a row on screen, so a vertical row of thousands of
// items holds the cells of a screen, not one per item.
void showVisibleParts(platform::TableView& table);
void showVisiblePart(const platform::TableView& table, platform::TableViewCell& cell);
// The header view of the module's section; nothing without a header.
platform::ViewPtr headerView(platform::TableView& table, const VekTuneModule* module);

// Records the event: clicks and long presses with the search text (when not empty) and the
// module's header and item; a search with the text; the load outcome with "context" and
// "contextId" of `loadMethod` (also written into the bottom source, which keeps an entity's
// type, name, id and position only). `screenName`, when not empty, names the screen.
void track(const VekTuneScreenEvent& event, const std::string& searchText, const std::string& loadMethod,
           const TrackedScreen* screen, std::string_view screenName = {});

// Whether a remove tap is this screen's to forward to the host: the remove buttons post with
// their cell (a view) as sender, so of several screens alive only the one whose table holds the
// cell asks; a tap posted without a sender is every screen's.
bool isOwnRemoveTap(const void* sender, const platform::TableView* table);
}  // namespace vek_tune_module_table

}  // namespace melvo
