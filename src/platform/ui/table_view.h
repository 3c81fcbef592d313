#pragma once
// The table view: a vertically scrolling list of sections of rows with headers and footers.
// It lays out for real (headers, rows and footers of every section give the contentSize),
// asks its data source for cells only for the rows in view, and recycles cells that leave
// the view through per-id reuse pools (prepareForReuse runs when a pooled cell is handed out
// again). Selection, editing, row actions, moving rows, batch updates with a consistency
// check and section index titles behave as the platform's.
//
// Data source and delegate are abstract classes whose optional methods have defaults that
// mean "not implemented" (std::nullopt or nullptr where the table then falls back to its own
// properties, as the platform does when a method is missing). Both are held weakly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_header_footer_view.h"
#include "platform/ui/table_view_cell.h"

namespace melvo::platform {

class TableView;
class GestureRecognizer;

enum class TableViewStyle { Plain = 0, Grouped = 1, InsetGrouped = 2 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// A height (or estimated height) that asks the cell or header view to size itself.
inline constexpr CGFloat kTableViewAutomaticDimension = -1;

// A trailing swipe action of the older kind (editActionsForRow).
struct TableViewRowAction {
  enum class Style { Default = 0, Destructive = 0, Normal = 1 };
  using Handler = std::function<void(TableViewRowAction& action, const IndexPath& indexPath)>;
  Style style = Style::Default;
  std::string title;
  std::optional<Color> backgroundColor;
  Handler handler;
  static TableViewRowAction make(Style style, std::string title, Handler handler) {
    TableViewRowAction a;
    a.style = style;
    a.title = std::move(title);
    a.handler = std::move(handler);
    return a;
  }
};

// A swipe action of the newer kind; the handler reports completion with whether it acted.
struct ContextualAction {
  enum class Style { Normal = 0, Destructive = 1 };
  using Handler = std::function<void(ContextualAction& action, const ViewPtr& sourceView,
                                     const std::function<void(bool)>& completion)>;
  Style style = Style::Normal;
  std::string title;
  std::optional<Color> backgroundColor;
  ImagePtr image;
  Handler handler;
};

struct SwipeActionsConfiguration {
  std::vector<ContextualAction> actions;
  bool performsFirstActionWithFullSwipe = true;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual long numberOfRows(TableView&, long section) = 0;
  virtual TableViewCellPtr cellForRow(TableView&, const IndexPath& indexPath) = 0;
  virtual long numberOfSections(TableView&) { return 1; }
  virtual std::optional<std::string> titleForHeader(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooter(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual bool canEditRow(TableView&, const IndexPath&) { return true; }
  virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
  virtual void commitEditing(TableView&, TableViewCellEditingStyle style, const IndexPath& indexPath) {
    (void)style;
    (void)indexPath;
  }
  virtual void moveRow(TableView&, const IndexPath& from, const IndexPath& to) {
    (void)from;
    (void)to;
  }
  // The titles of the section index at the table's side (none by default).
  virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
  virtual long sectionForSectionIndexTitle(TableView&, const std::string& title, long index) {
    (void)title;
    return index;
  }
};

class TableViewDelegate : public virtual ScrollViewDelegate {
 public:
  // --- heights (nullopt: not implemented, the table's property applies) ---
  virtual std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) { return std::nullopt; }
  virtual std::optional<CGFloat> heightForHeader(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<CGFloat> heightForFooter(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<CGFloat> estimatedHeightForRow(TableView&, const IndexPath&) { return std::nullopt; }
  virtual std::optional<CGFloat> estimatedHeightForHeader(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<CGFloat> estimatedHeightForFooter(TableView&, long section) {
    (void)section;
    return std::nullopt;
  }
  // --- header and footer views (nullptr: none, or the default titled view) ---
  virtual ViewPtr viewForHeader(TableView&, long section) {
    (void)section;
    return nullptr;
  }
  virtual ViewPtr viewForFooter(TableView&, long section) {
    (void)section;
    return nullptr;
  }
  // --- display ---
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void willDisplayHeaderView(TableView&, View&, long section) { (void)section; }
  virtual void willDisplayFooterView(TableView&, View&, long section) { (void)section; }
  virtual void didEndDisplayingHeaderView(TableView&, View&, long section) { (void)section; }
  virtual void didEndDisplayingFooterView(TableView&, View&, long section) { (void)section; }
  // --- selection ---
  virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
  virtual void didHighlightRow(TableView&, const IndexPath&) {}
  virtual void didUnhighlightRow(TableView&, const IndexPath&) {}
  // Answers the row to select instead, or nullopt to refuse.
  virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& indexPath) { return indexPath; }
  virtual std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& indexPath) { return indexPath; }
  virtual void didSelectRow(TableView&, const IndexPath&) {}
  virtual void didDeselectRow(TableView&, const IndexPath&) {}
  virtual void accessoryButtonTapped(TableView&, const IndexPath&) {}
  // --- editing ---
  virtual TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::optional<std::string> titleForDeleteConfirmationButton(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<std::vector<TableViewRowAction>> editActionsForRow(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::shared_ptr<SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRow(TableView&,
                                                                                            const IndexPath&) {
    return nullptr;
  }
  virtual std::shared_ptr<SwipeActionsConfiguration> leadingSwipeActionsConfigurationForRow(TableView&,
                                                                                           const IndexPath&) {
    return nullptr;
  }
  virtual bool shouldIndentWhileEditingRow(TableView&, const IndexPath&) { return true; }
  virtual void willBeginEditingRow(TableView&, const IndexPath&) {}
  virtual void didEndEditingRow(TableView&, const std::optional<IndexPath>&) {}
  // --- moving rows ---
  virtual IndexPath targetIndexPathForMove(TableView&, const IndexPath& from, const IndexPath& proposed) {
    (void)from;
    return proposed;
  }
  virtual void willBeginReorderingRow(TableView&, const IndexPath&) {}
  virtual void didEndReorderingRow(TableView&, const IndexPath&) {}
  virtual void didCancelReorderingRow(TableView&, const IndexPath&) {}
};

// A trailing (or leading) action as the table offers it for a row, whichever kind the
// delegate gave.
struct TableRowActionInfo {
  std::string title;
  bool destructive = false;
  std::optional<Color> backgroundColor;
};

// One animated change of the rows, as a batch update asked for it.
struct TableRowAnimationRecord {
  enum class Change { InsertRows, DeleteRows, ReloadRows, MoveRow, InsertSections, DeleteSections, ReloadSections,
                      MoveSection };
  Change change = Change::InsertRows;
  TableViewRowAnimation animation = TableViewRowAnimation::Automatic;
  std::vector<IndexPath> rows;  // rows: the index paths; a move: from, to
  std::vector<long> sections;   // sections: the sections; a move: from, to
};

class TableView : public ScrollView {
 public:
  using CellFactory = std::function<TableViewCellPtr()>;
  using HeaderFooterFactory = std::function<TableViewHeaderFooterViewPtr()>;

  explicit TableView(const Rect& frame = Rect::zero(), TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;
  static std::shared_ptr<TableView> create(const Rect& frame = Rect::zero(),
                                           TableViewStyle style = TableViewStyle::Plain) {
    return View::make<TableView>(frame, style);
  }
  const char* className() const override { return "TableView"; }
  TableViewStyle style() const { return style_; }

  // --- data source and delegate (weak) ---
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::weak_ptr<TableViewDataSource>& dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(const std::weak_ptr<TableViewDelegate>& delegate);

  // --- data ---
  // Forgets every row and view on show (cells go back to their pools, with
  // didEndDisplaying), asks the data source for the counts and heights again and asks for a
  // layout pass, which makes the cells. The content offset is kept as it is. Selection is
  // cleared.
  void reloadData();
  long numberOfSections() const;
  long numberOfRows(long section) const;
  // True once the data source has been read (the first layout pass or reloadData).
  bool hasLoadedData() const { return loaded_; }

  // --- dimensions ---
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat height);
  // Defaults kTableViewAutomaticDimension: the style's default heights (see README).
  CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat height);
  CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat height);
  // 0: no estimation (every row's height is asked up front).
  CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(CGFloat height);
  CGFloat estimatedSectionHeaderHeight() const { return estimatedHeaderHeight_; }
  void setEstimatedSectionHeaderHeight(CGFloat height);
  CGFloat estimatedSectionFooterHeight() const { return estimatedFooterHeight_; }
  void setEstimatedSectionFooterHeight(CGFloat height);
  static constexpr CGFloat kDefaultRowHeight = 44;
  static constexpr CGFloat kPlainHeaderHeight = 28;       // a plain section with a title or view
  static constexpr CGFloat kGroupedHeaderHeight = 18;     // a grouped section without a title
  static constexpr CGFloat kGroupedTitledHeaderHeight = 38;  // a grouped section with a title or view

  // --- header, footer, background ---
  const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(ViewPtr view);
  const ViewPtr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(ViewPtr view);
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);

  // --- separators ---
  // The line under each cell and its colour (none: the style's); each setter marks the table.
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style) { setDrawn(separatorStyle_, style); }
  const std::optional<Color>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<Color> color) { setDrawn(separatorColor_, std::move(color)); }
  EdgeInsets separatorInset() const { return separatorInset_; }
  // Cells that have not set their own inset take the table's.
  void setSeparatorInset(const EdgeInsets& insets);
  bool cellLayoutMarginsFollowReadableWidth = false;

  // --- selection flags ---
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  bool allowsSelectionDuringEditing = false;
  bool allowsMultipleSelectionDuringEditing = false;

  // --- section index ---
  std::optional<Color> sectionIndexColor;
  std::optional<Color> sectionIndexBackgroundColor;
  std::optional<Color> sectionIndexTrackingBackgroundColor;
  long sectionIndexMinimumDisplayRowCount = 0;
  // The data source's titles (empty when it gives none).
  std::vector<std::string> sectionIndexTitles();
  // A touch on index title i: scrolls the section the data source names to the top. Answers
  // the section, or -1 when there is no such title or section.
  long touchSectionIndexTitle(long index);

  // --- registration and reuse ---
  // T: a TableViewCell subclass constructible from (TableViewCellStyle, reuse id), or a
  // TableViewHeaderFooterView subclass constructible from (reuse id).
  template <class T>
  void registerClass(const std::string& reuseIdentifier) {
    if constexpr (std::is_base_of_v<TableViewCell, T>) {
      registerCellFactory(reuseIdentifier, [reuseIdentifier]() -> TableViewCellPtr {
        return View::make<T>(TableViewCellStyle::Default, reuseIdentifier);
      });
    } else {
      static_assert(std::is_base_of_v<TableViewHeaderFooterView, T>, "a cell or header-footer view class");
      registerHeaderFooterFactory(reuseIdentifier, [reuseIdentifier]() -> TableViewHeaderFooterViewPtr {
        return View::make<T>(reuseIdentifier);
      });
    }
  }
  // A factory for cells of the id (the table sets the id on what it makes); a null factory
  // removes the registration.
  void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
  // Cells of the id come from the NibRegistry nib (its first top-level view, a cell).
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier);
  void registerHeaderFooterFactory(const std::string& reuseIdentifier, HeaderFooterFactory factory);
  void registerNibForHeaderFooterViewReuseIdentifier(const std::string& nibName, const std::string& reuseIdentifier);
  bool isRegistered(const std::string& reuseIdentifier) const;

  // A pooled cell of the id (prepareForReuse runs), else a new one from the registration,
  // else nullptr.
  TableViewCellPtr dequeueReusableCell(const std::string& reuseIdentifier);
  // As above, but the id must be registered: an unknown id is reported (lastError) and a
  // default-style cell is made. The cell's frame is already the row's (width and height).
  TableViewCellPtr dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);
  template <class T>
  std::shared_ptr<T> dequeueReusableCellAs(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
  }
  // A pooled header-footer view of the id, else one from the registration, else nullptr.
  TableViewHeaderFooterViewPtr dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);
  // How many cells (or header-footer views) of the id wait in the pool.
  size_t reusePoolCount(const std::string& reuseIdentifier) const;
  // How many cells the table has had made by registrations (for tests of reuse).
  size_t createdCellCount() const { return createdCells_; }
  // While the table places the rows that come on show (a scroll, a layout), or asks the heights
  // of one section's rows, a number that is the same for every row it asks its data source or
  // delegate for in that pass and differs from every other pass's; 0 outside a pass, and from
  // the moment the rows are read again or updated in one. Nothing but the table's own callbacks runs within a pass, so a data source may read
  // once per pass what its rows share (and would otherwise check for every row).
  uint64_t tilePass() const { return passGeneration_ == generation_ ? tilePass_ : 0; }

  // --- updates ---
  // Updates inside beginUpdates/endUpdates (or performBatchUpdates) are checked together
  // when the outermost block ends: for every section, rows after = rows before + inserted -
  // deleted (sections inserted or deleted count whole). When the counts do not add up the
  // table reports it (lastError, updateErrorCount), reloads everything from the data source
  // and carries on. Outside a block each call is its own update.
  void beginUpdates();
  void endUpdates();
  void performBatchUpdates(const std::function<void()>& updates,
                           std::function<void(bool finished)> completion = nullptr);
  void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void moveRow(const IndexPath& from, const IndexPath& to);
  void insertSections(const IndexSet& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void deleteSections(const IndexSet& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void reloadSections(const IndexSet& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void moveSection(long from, long to);
  // Every row change asked for, with its animation kind, in order (for tests).
  const std::vector<TableRowAnimationRecord>& rowAnimations() const { return rowAnimations_; }
  void clearRowAnimations() { rowAnimations_.clear(); }
  // How long the rows move: a batch with an animated change (any kind but None, moves
  // included) is one animation of this length, recorded by the AnimationRecorder, and the
  // batch's completion runs when it ends (on the World's clock). Without an animated change,
  // or with animations off, the completion runs at once.
  static constexpr double kRowAnimationDuration = 0.3;
  // Recomputes every height without reloading cells (what an empty begin/endUpdates does).
  void invalidateHeights();
  // The last reported misuse (an inconsistent update, a cell missing, an unknown reuse id),
  // or "". Cleared by clearErrors().
  const std::string& lastError() const { return lastError_; }
  int updateErrorCount() const { return updateErrors_; }
  int errorCount() const { return errors_; }
  void clearErrors();

  // --- geometry (content coordinates; zero rects for sections or rows that do not exist) ---
  Rect rectForSection(long section);
  Rect rectForHeaderInSection(long section);
  Rect rectForFooterInSection(long section);
  Rect rectForRow(const IndexPath& indexPath);
  // The row under the point, or nullopt (headers, footers and empty space hit no row).
  std::optional<IndexPath> indexPathForRow(const Point& point);
  std::vector<IndexPath> indexPathsForRows(const Rect& rect);

  // --- what is on show ---
  // The cells on show, top to bottom.
  std::vector<TableViewCellPtr> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  // The cell on show for the row; nullptr when the row is not visible.
  TableViewCellPtr cellForRow(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  // The header or footer view on show for the section, or nullptr.
  ViewPtr headerView(long section) const;
  ViewPtr footerView(long section) const;

  // --- scrolling ---
  // A row of IndexPath::kNotFound scrolls to the section (its top, middle or bottom).
  void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);
  void scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated);

  // --- selection ---
  std::optional<IndexPath> indexPathForSelectedRow() const;
  // Sorted.
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // Selects in code: no delegate calls; in single mode the previous row is deselected. A
  // nullopt index path clears the selection. Rows that do not exist are ignored.
  void selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(const IndexPath& indexPath, bool animated);
  // A user's tap on the row (what a cell's touchesEnded does; a test driver too). Single
  // mode: willSelectRow (may redirect or refuse), the previous row's willDeselectRow and
  // didDeselectRow, then didSelectRow. Multiple mode: a selected row is deselected
  // (willDeselectRow, didDeselectRow) instead. Answers whether a row was selected or
  // deselected. Nothing happens while selection is off (allowsSelection, or
  // allowsSelectionDuringEditing while editing) or for a row that does not exist.
  bool tapRow(const IndexPath& indexPath);
  // The touch-delivery hook: the cell's row is tapped (nothing when the cell is not on show).
  bool cellWasTapped(TableViewCell& cell);
  // The accessory button of a row was tapped (accessoryButtonTapped).
  void tapAccessoryButton(const IndexPath& indexPath);

  // --- editing ---
  bool isEditing() const { return editing_; }
  // Animated: the cells' editing changes run in one animation of kRowAnimationDuration
  // (recorded by the AnimationRecorder).
  virtual void setEditing(bool editing, bool animated);
  void setEditing(bool editing) { setEditing(editing, false); }
  // The editing style the row gets (None when the data source says it cannot be edited).
  TableViewCellEditingStyle editingStyleForRow(const IndexPath& indexPath);
  // The trailing swipe actions of the row: the delegate's swipe configuration, else its row
  // actions, else a "Delete" action when the row can be edited with the delete style.
  std::vector<TableRowActionInfo> trailingActionsForRow(const IndexPath& indexPath);
  // Swipes the row and taps the trailing action at the index: willBeginEditingRow, the
  // action's handler (the default "Delete" calls commitEditing with Delete), then
  // didEndEditingRow. Answers false for a row or action that does not exist.
  bool performTrailingAction(const IndexPath& indexPath, size_t actionIndex);
  // The edit control of a row in editing mode: commitEditing with the row's style.
  bool commitEditingRow(const IndexPath& indexPath);
  // A reorder drag in one call, the road a drag by the grip takes when it is let go:
  // willBeginReorderingRow, the target (the proposal `to` as the drag resolves it, below), then
  // the data source's moveRow(from, target), the table's own move and didEndReorderingRow(target);
  // a target where the row started ends with didCancelReorderingRow instead, and a target
  // outside the table too (false). Refused (false, nothing called) when the row cannot move.
  bool reorderRow(const IndexPath& from, const IndexPath& to);
  // A proposal kept in the moving row's own section, for a delegate's targetIndexPathForMove:
  // one in a later section becomes the section's last row, one in an earlier section its first.
  static IndexPath keptInSection(TableView& table, const IndexPath& from, const IndexPath& proposed);
  // A reorder drag that is let go where it started: willBeginReorderingRow then
  // didCancelReorderingRow.
  bool cancelReorderingRow(const IndexPath& indexPath);
  static constexpr const char* kDeleteTitle = "Delete";

  // --- reordering by the grip (README "Reordering") ---
  // The row a finger lifted by its reorder control and holds, and the place it would take if
  // let go now; nullopt when no row is lifted.
  std::optional<IndexPath> liftedRow() const;
  std::optional<IndexPath> liftedRowTarget() const;
  // The rows that open the gap slide for this long; a row let go settles into it for this long.
  static constexpr double kReorderSlideDuration = 0.2;
  static constexpr double kReorderSettleDuration = 0.25;
  // A lifted row this close to the top or bottom edge of the rows on show scrolls the table,
  // the faster the nearer (points per second at the edge).
  static constexpr CGFloat kReorderScrollZone = 44;
  static constexpr CGFloat kReorderScrollSpeed = 600;
  // The recogniser a cell attaches to its reorder control: it begins at the finger's first move
  // (before the table's pan, which then fails) and lifts, moves and lets go the row.
  static std::shared_ptr<GestureRecognizer> makeReorderRecognizer();

  // --- view overrides ---
  void layoutSubviews() override;
  std::string descriptionDetails() const override;
  std::vector<ViewPtr> subviewsForDescription() const override;
  // 8 at the top and bottom, the system side margin left and right.
  EdgeInsets defaultLayoutMargins() const override;

 protected:
  void contentOffsetDidChange() override;

 private:
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::optional<Color> separatorColor_;
  struct SectionLayout {
    long rows = 0;
    CGFloat top = 0;           // where the header starts
    CGFloat headerHeight = 0;
    CGFloat footerHeight = 0;
    std::vector<CGFloat> rowHeights;
    std::vector<CGFloat> rowTops;  // relative to the end of the header
    std::vector<bool> estimated;   // automatic rows still at their estimate (sized when shown)
    CGFloat rowsHeight = 0;
    CGFloat height() const { return headerHeight + rowsHeight + footerHeight; }
  };
  struct PendingUpdate;
  using RowMap = std::function<std::optional<IndexPath>(const IndexPath&)>;

  void loadIfNeeded();
  void readCounts();
  std::vector<long> queryCounts();
  void computeLayout();
  void computeSection(long section);
  void restack();
  CGFloat headerFooterHeight(long section, bool header);
  CGFloat measureRow(const IndexPath& indexPath, TableViewCell& cell);
  void tile();
  void tileOnce(bool* changed);
  void tileHeadersFooters(const Rect& visible);
  Rect displayedHeaderRect(long section, const Rect& visible);
  void recycleCell(const IndexPath& indexPath, bool notify);
  void enqueueCell(const TableViewCellPtr& cell);
  void recycleAllViews(bool notify);
  void placeCell(const IndexPath& indexPath, TableViewCell& cell);
  TableViewCellPtr makeCell(const IndexPath& indexPath);
  void recycleHeaderFooter(long section, bool header, bool notify);
  void enqueueHeaderFooter(const ViewPtr& view);
  void layoutTableHeaderFooter();
  bool rowExists(const IndexPath& indexPath) const;
  bool sectionExists(long section) const;
  void report(const std::string& message);
  void record(const std::function<void(BatchUpdate&)>& change);
  void noteRowAnimation(TableRowAnimationRecord record);
  bool indentsWhileEditing(const IndexPath& indexPath);
  void flushUpdates();
  void fullReload();
  void remap(const RowMap& map, const std::vector<IndexPath>& recycleOld);
  bool multipleSelectionActive() const;
  void setCellSelected(const IndexPath& indexPath, bool selected, bool animated);
  // Reordering (table_view_reorder.cpp).
  friend class TableViewReorderRecognizer;
  struct Lift;
  static const long kHeaderRow, kFooterRow;
  bool canLiftRow(const IndexPath& indexPath);
  bool liftRow(TableViewCell& cell, const Point& grabPoint, const Point& windowPoint,
               const GestureRecognizer* recognizer);
  void moveLiftedRow(const Point& windowPoint, const GestureRecognizer* recognizer);
  void dropLiftedRow(bool cancelled, const GestureRecognizer* recognizer);
  void cancelLift();
  std::optional<IndexPath> resolveReorderTarget(const IndexPath& from, const IndexPath& proposed);
  bool finishReorder(const IndexPath& from, const std::optional<IndexPath>& target);
  IndexPath reorderProposalAt(CGFloat top) const;
  Rect liftedRect() const;
  CGFloat reorderShift(long section, long row) const;
  Rect displayedRect(const IndexPath& indexPath);
  void retarget();
  void slideRows(double duration, const std::function<void()>& after);
  void keepLiftedInFront();
  void placeReorderGap();
  // Where a row goes among the subviews: under the headers, above the background view and the
  // lifted row's gap.
  size_t rowsBottomIndex() const;
  void updateReorderScroll();
  void reorderScrollStep(uint64_t generation);
  CGFloat reorderScrollSpeed() const;
  std::optional<CGFloat> estimatedRowFor(const IndexPath& indexPath);
  CGFloat offsetForRow(const IndexPath& indexPath, TableViewScrollPosition position);
  static const std::string& defaultHeaderReuseId();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  bool loaded_ = false;
  bool laidOut_ = false;
  bool tiling_ = false;
  bool retile_ = false;
  uint64_t generation_ = 0;  // bumped whenever the rows are read again or updated
  uint64_t tilePass_ = 0;        // tilePass(): the pass under way, 0 between passes
  uint64_t tilePassSerial_ = 0;  // the last pass's number
  uint64_t passGeneration_ = 0;  // generation_ when the pass began
  CGFloat layoutWidth_ = -1;
  CGFloat footerViewHeight_ = 0;
  std::vector<SectionLayout> sections_;
  CGFloat headerViewHeight_ = 0;
  CGFloat totalHeight_ = 0;

  CGFloat rowHeight_ = kDefaultRowHeight;
  CGFloat sectionHeaderHeight_ = kTableViewAutomaticDimension;
  CGFloat sectionFooterHeight_ = kTableViewAutomaticDimension;
  CGFloat estimatedRowHeight_ = 0;
  CGFloat estimatedHeaderHeight_ = 0;
  CGFloat estimatedFooterHeight_ = 0;
  EdgeInsets separatorInset_{0, TableViewCell::kHorizontalMargin, 0, 0};

  ViewPtr tableHeaderView_;
  ViewPtr tableFooterView_;
  ViewPtr backgroundView_;

  std::vector<TableRowAnimationRecord> rowAnimations_;
  std::map<IndexPath, TableViewCellPtr> visible_;
  std::map<long, ViewPtr> visibleHeaders_;
  std::map<long, ViewPtr> visibleFooters_;
  std::unordered_map<std::string, CellFactory> cellFactories_;
  std::unordered_map<std::string, HeaderFooterFactory> headerFactories_;
  std::unordered_map<std::string, std::vector<TableViewCellPtr>> cellPool_;
  std::unordered_map<std::string, std::vector<TableViewHeaderFooterViewPtr>> headerPool_;
  size_t createdCells_ = 0;

  std::vector<IndexPath> selected_;  // in selection order
  bool editing_ = false;
  std::shared_ptr<Lift> lift_;  // the row a finger holds by its grip
  uint64_t liftGeneration_ = 0;  // bumped when a lift ends (its scroll steps stop)

  int updateDepth_ = 0;
  std::unique_ptr<PendingUpdate> pending_;
  std::string lastError_;
  int updateErrors_ = 0;
  int errors_ = 0;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace melvo::platform
