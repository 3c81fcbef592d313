/*
 * Shows sections of rows in a scroll view while keeping cells only for the rows near the visible
 * area. Counts come from the data source, heights from the delegate, the table's settings or
 * measured cells; they are stacked into section and row tops. Each tiling pass compares those with
 * the bounds, pools what left and asks for what came in. A new layout raises generation_, which
 * lets a pass notice that a callback replaced the rows under it. Batched changes are checked
 * against the data source's new counts before cells and selection are carried to their new index
 * paths.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/ui/interface_style.h"
#include "platform/ui/nib_registry.h"

namespace melvo::platform {

namespace {

// Negative, zero, infinite and NaN heights all become 0, so none of them gets into the sums of
// restack.
CGFloat sanitiseHeight(CGFloat h) { return std::isfinite(h) && h > 0 ? h : 0; }

}  // namespace

// A section's header and footer in the order of the table's content (before and after its rows).
const long TableView::kHeaderRow = -1;
const long TableView::kFooterRow = std::numeric_limits<long>::max();

namespace {

// The index of the last entry of the ascending tops that is <= y (0 when none is).
size_t lastAtOrBefore(const std::vector<CGFloat>& tops, CGFloat y) {
  // upper_bound finds the first top beyond y, so the entry before it is the answer. With tops 0,
  // 44, 44, 88 and y = 44 it points at index 3 and the result is 2: of rows sharing a top, the
  // last wins.
  auto it = std::upper_bound(tops.begin(), tops.end(), y);
  return it == tops.begin() ? 0 : static_cast<size_t>(it - tops.begin()) - 1;
}


}  // namespace

// What one outermost beginUpdates/endUpdates pair gathers: the changes with the row counts from
// before them, the completions of nested performBatchUpdates calls, and whether to animate.
// flushUpdates takes it over when the depth is back at 0.
struct TableView::PendingUpdate {
  BatchUpdate batch;
  std::vector<std::function<void(bool)>> completions;
  bool animated = false;  // a change of the batch moves rows with an animation
};

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  alwaysBounceVertical = true;
  const KitColors& kit = kitColors();
  setBackgroundColor(style == TableViewStyle::Plain ? kit.background : kit.groupedBackground);
}

TableView::~TableView() = default;

EdgeInsets TableView::defaultLayoutMargins() const { return fullWidthLayoutMargins(); }

const std::string& TableView::defaultHeaderReuseId() {
  static const std::string id = "TableViewDefaultHeaderFooter";
  return id;
}

// --- data source, delegate ---

void TableView::setDataSource(const std::weak_ptr<TableViewDataSource>& dataSource) {
  // Old index paths mean nothing to a new data source: the drag ends first, the views are pooled
  // without didEndDisplaying calls and the selection is dropped. Clearing loaded_ leaves the
  // reading of the new counts to the next layout or query.
  cancelLift();
  dataSource_ = dataSource;
  if (loaded_) {
    recycleAllViews(false);
    selected_.clear();
    loaded_ = false;
  }
  setNeedsLayout();
}

// Heights and section views depend on the delegate, so a loaded table gives its views back and
// loads again at the next need. The selection stays, unlike with a new data source.
void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& delegate) {
  cancelLift();
  tableDelegate_ = delegate;
  std::weak_ptr<ScrollViewDelegate> scroll;
  if (auto d = delegate.lock()) scroll = std::static_pointer_cast<ScrollViewDelegate>(d);
  setScrollDelegate(scroll);
  if (loaded_) {
    recycleAllViews(false);
    loaded_ = false;
  }
  setNeedsLayout();
}

// --- data ---

std::vector<long> TableView::queryCounts() {
  // Asks for counts but leaves sections_ alone, which lets flushUpdates check the answer before it
  // changes anything. No data source means no sections; a negative answer is reported and read as
  // 0.
  std::vector<long> counts;
  auto ds = dataSource();
  if (!ds) return counts;
  long sections = ds->numberOfSections(*this);
  if (sections < 0) {
    report("The data source gave a negative number of sections (" + std::to_string(sections) + ")");
    sections = 0;
  }
  counts.reserve(static_cast<size_t>(sections));
  for (long s = 0; s < sections; ++s) {
    long rows = ds->numberOfRows(*this, s);
    if (rows < 0) {
      report("The data source gave a negative number of rows (" + std::to_string(rows) + ") for section " +
             std::to_string(s));
      rows = 0;
    }
    counts.push_back(rows);
  }
  return counts;
}

// sections_ is replaced only after all the answers are in, so a data source that queries the table
// while answering does not meet a half-filled list. The new entries hold just their row count:
// computeLayout has to follow.
void TableView::readCounts() {
  auto keep = shared();
  ++generation_;
  std::vector<long> counts = queryCounts();
  sections_.assign(counts.size(), SectionLayout());
  for (size_t s = 0; s < counts.size(); ++s) sections_[s].rows = counts[s];
}

void TableView::loadIfNeeded() {
  if (loaded_) return;
  // Set before the data source is asked: its callbacks may use a method that loads on demand,
  // which would otherwise start the loading again without end.
  loaded_ = true;
  readCounts();
  computeLayout();
}

// The cells leave while the table still has its old counts, so didEndDisplaying gets the paths
// they were shown at. New cells are made by the layout that setNeedsLayout asks for, not here.
void TableView::reloadData() {
  auto keep = shared();
  cancelLift();
  recycleAllViews(true);
  selected_.clear();
  loaded_ = true;
  readCounts();
  computeLayout();
  setNeedsLayout();
}

long TableView::numberOfSections() const {
  const_cast<TableView*>(this)->loadIfNeeded();
  return static_cast<long>(sections_.size());
}

long TableView::numberOfRows(long section) const {
  const_cast<TableView*>(this)->loadIfNeeded();
  return sectionExists(section) ? sections_[static_cast<size_t>(section)].rows : 0;
}

bool TableView::sectionExists(long section) const {
  return section >= 0 && section < static_cast<long>(sections_.size());
}

bool TableView::rowExists(const IndexPath& p) const {
  return sectionExists(p.section()) && p.row() >= 0 && p.row() < sections_[static_cast<size_t>(p.section())].rows;
}

// --- dimensions ---

void TableView::setRowHeight(CGFloat height) {
  rowHeight_ = height;
  if (loaded_) invalidateHeights();
}
void TableView::setSectionHeaderHeight(CGFloat height) {
  sectionHeaderHeight_ = height;
  if (loaded_) invalidateHeights();
}
void TableView::setSectionFooterHeight(CGFloat height) {
  sectionFooterHeight_ = height;
  if (loaded_) invalidateHeights();
}
void TableView::setEstimatedRowHeight(CGFloat height) { estimatedRowHeight_ = height; }
void TableView::setEstimatedSectionHeaderHeight(CGFloat height) { estimatedHeaderHeight_ = height; }
void TableView::setEstimatedSectionFooterHeight(CGFloat height) { estimatedFooterHeight_ = height; }

// Works out every height again and retiles at once if the table has been laid out before. The
// setters for estimates do not come here, so a new estimate counts from the next computeLayout on.
void TableView::invalidateHeights() {
  if (!loaded_) return;
  computeLayout();
  setNeedsLayout();
  if (laidOut_) tile();
}

// The delegate's answer wins over the table's own estimate even when it is unusable: an answer of
// 0 means no estimate, and computeSection then measures the row's cell. The automatic value stands
// for kDefaultRowHeight in both places.
std::optional<CGFloat> TableView::estimatedRowFor(const IndexPath& p) {
  if (auto d = delegate()) {
    if (auto e = d->estimatedHeightForRow(*this, p)) {
      if (*e == kTableViewAutomaticDimension) return kDefaultRowHeight;
      if (std::isfinite(*e) && *e > 0) return *e;
      return std::nullopt;
    }
  }
  if (estimatedRowHeight_ == kTableViewAutomaticDimension) return kDefaultRowHeight;
  if (estimatedRowHeight_ > 0) return estimatedRowHeight_;
  return std::nullopt;
}

// The cell gets the table's width before it is laid out and asked for its size, since the height
// of its contents can depend on it. Rounding up turns 43.2 into 44, so the contents are not cut.
CGFloat TableView::measureRow(const IndexPath& p, TableViewCell& cell) {
  (void)p;
  CGFloat width = bounds().width();
  Rect f = cell.frame();
  cell.setFrame({f.origin.x, f.origin.y, width, f.height()});
  cell.layoutIfNeeded();
  return sanitiseHeight(std::ceil(cell.systemLayoutSizeFitting({width, 0}).height));
}

// Settles a height in steps: the delegate's answer, else the table's setting; if that is
// automatic, the height of the delegate's view, else a default chosen by the style and by whether
// the data source gives a title. An untitled section of a plain table comes out at 0.
CGFloat TableView::headerFooterHeight(long section, bool header) {
  auto d = delegate();
  auto ds = dataSource();
  std::optional<CGFloat> asked;
  if (d) asked = header ? d->heightForHeader(*this, section) : d->heightForFooter(*this, section);
  CGFloat h = asked ? *asked : (header ? sectionHeaderHeight_ : sectionFooterHeight_);
  bool grouped = style_ != TableViewStyle::Plain;
  // Grouped tables read a height of 0 as "the default" (screens give 0.001 for none).
  if (grouped && asked && *asked == 0) h = kTableViewAutomaticDimension;
  // The rule above looks only at the delegate's answer: a 0 from the table's own setting is final,
  // in a grouped table too.
  if (h != kTableViewAutomaticDimension) return sanitiseHeight(h);
  // Automatic: the view's own height, else the style's default for a titled or untitled one.
  ViewPtr view;
  if (d) view = header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section);
  if (view) {
    CGFloat width = bounds().width();
    CGFloat measured = 0;
    if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view)) {
      Rect f = hf->frame();
      hf->setFrame({f.origin.x, f.origin.y, width, f.height()});
      measured = hf->systemLayoutSizeFitting({width, 0}).height;
    } else {
      measured = view->frame().height();
    }
    // Only measured here: a fresh view goes back to its pool and is asked for again when
    // shown (a view the delegate keeps and shows already is left where it is).
    if (!view->superviewPtr()) enqueueHeaderFooter(view);
    return sanitiseHeight(std::ceil(measured));
  }
  std::optional<std::string> title;
  if (ds) title = header ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
  bool titled = title && !title->empty();
  if (!grouped) return titled ? kPlainHeaderHeight : 0;
  return titled ? kGroupedTitledHeaderHeight : kGroupedHeaderHeight;
}

// Fills one section's heights and leaves the tops to restack. A row takes the delegate's height,
// else rowHeight_; an automatic one becomes an estimate, which tileOnce replaces when the row
// first gets a cell, or a measurement made now.
void TableView::computeSection(long section) {
  auto keep = shared();
  SectionLayout& sec = sections_[static_cast<size_t>(section)];
  sec.headerHeight = headerFooterHeight(section, true);
  sec.footerHeight = headerFooterHeight(section, false);
  size_t rows = static_cast<size_t>(sec.rows);
  sec.rowHeights.assign(rows, 0);
  sec.estimated.assign(rows, false);
  auto d = delegate();
  // The heights of a section's rows are asked in a pass of their own (see tilePass); a pass
  // under way around it (a layout that reads the rows again) ends with it, as the generation
  // it began with is gone.
  const uint64_t outerPass = tilePass_;
  const uint64_t outerGeneration = passGeneration_;
  // A fresh serial number marks this height pass as the current one; the destructor below puts
  // back the number and generation of the pass around it, however the loop is left.
  tilePass_ = ++tilePassSerial_;
  passGeneration_ = generation_;
  struct HeightPassEnd {
    TableView& table;
    uint64_t pass;
    uint64_t generation;
    ~HeightPassEnd() {
      table.tilePass_ = pass;
      table.passGeneration_ = generation;
    }
  } heightPassEnd{*this, outerPass, outerGeneration};
  for (size_t r = 0; r < rows; ++r) {
    IndexPath p = IndexPath::forRow(static_cast<long>(r), section);
    std::optional<CGFloat> asked;
    if (d) asked = d->heightForRow(*this, p);
    CGFloat h = asked ? *asked : rowHeight_;
    if (h == kTableViewAutomaticDimension) {
      // An estimate saves making cells for rows that may never come into view. The mark tells
      // tileOnce to measure the row once it has a cell.
      if (auto e = estimatedRowFor(p)) {
        sec.rowHeights[r] = *e;
        sec.estimated[r] = true;
        continue;
      }
      // No estimate: the row's cell is made now to measure it, then pooled.
      if (auto ds = dataSource()) {
        TableViewCellPtr cell = ds->cellForRow(*this, p);
        if (cell) {
          sec.rowHeights[r] = measureRow(p, *cell);
          if (!cell->superviewPtr()) enqueueCell(cell);
        } else {
          report("The data source gave no cell for row " + p.description());
          sec.rowHeights[r] = kDefaultRowHeight;
        }
      }
      continue;
    }
    sec.rowHeights[r] = sanitiseHeight(h);
  }
}

// Turns heights into positions. Section tops are content coordinates, row tops count from the end
// of the section's header: with a table header of 50 and a first section with a header of 28 and
// rows of 44 and 60, the section's top is 50, its row tops are 0 and 44, and the second row lies
// at 50 + 28 + 44 = 122. A changed height takes effect on the tops only through this call.
void TableView::restack() {
  CGFloat y = headerViewHeight_;
  for (SectionLayout& sec : sections_) {
    sec.top = y;
    sec.rowTops.resize(sec.rowHeights.size());
    CGFloat ry = 0;
    for (size_t r = 0; r < sec.rowHeights.size(); ++r) {
      sec.rowTops[r] = ry;
      ry += sec.rowHeights[r];
    }
    sec.rowsHeight = ry;
    y += sec.height();
  }
  totalHeight_ = y + footerViewHeight_;
  setContentSize({bounds().width(), totalHeight_});
}

// Builds the geometry from the row counts in sections_. Raising generation_ tells a pass under way
// that its rows are stale, and layoutWidth_ records the width the heights hold for, which
// layoutSubviews compares to notice a resize.
void TableView::computeLayout() {
  ++generation_;
  layoutWidth_ = bounds().width();
  headerViewHeight_ = tableHeaderView_ ? sanitiseHeight(tableHeaderView_->frame().height()) : 0;
  footerViewHeight_ = tableFooterView_ ? sanitiseHeight(tableFooterView_->frame().height()) : 0;
  // Row heights first need the section list to exist (cells measured here may ask for rects).
  for (SectionLayout& sec : sections_) {
    sec.rowHeights.assign(static_cast<size_t>(sec.rows), rowHeight_ > 0 ? rowHeight_ : kDefaultRowHeight);
    sec.estimated.assign(static_cast<size_t>(sec.rows), false);
  }
  // This stacking is provisional: while the sections are computed the tops still come from it, and
  // the second restack makes them fit the real heights.
  restack();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) computeSection(s);
  restack();
}

// --- header, footer, background ---

void TableView::setTableHeaderView(ViewPtr view) {
  // The height is read from the view's frame now and again in computeLayout. Row heights do not
  // depend on it, so restacking is enough and no cell is measured again.
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  if (loaded_) {
    headerViewHeight_ = tableHeaderView_ ? sanitiseHeight(tableHeaderView_->frame().height()) : 0;
    restack();
  }
  setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) {
    footerViewHeight_ = tableFooterView_ ? sanitiseHeight(tableFooterView_->frame().height()) : 0;
    restack();
  }
  setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// Cells on show change here, others when placeCell shows them; a cell with an inset of its own
// keeps it in both places.
void TableView::setSeparatorInset(const EdgeInsets& insets) {
  separatorInset_ = insets;
  for (auto& [p, cell] : visible_) {
    if (!cell->hasCustomSeparatorInset()) cell->separatorInset_ = insets;
  }
}

void TableView::layoutTableHeaderFooter() {
  CGFloat width = bounds().width();
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, headerViewHeight_});
  if (tableFooterView_) tableFooterView_->setFrame({0, totalHeight_ - footerViewHeight_, width, footerViewHeight_});
  if (backgroundView_) backgroundView_->setFrame(bounds());
}

// --- section index ---

std::vector<std::string> TableView::sectionIndexTitles() {
  auto ds = dataSource();
  return ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>();
}

// Jumps to the section behind an index title and returns it, or -1 without a data source, such a
// title or such a section. The section's top goes just below the top inset: a top of 800 with an
// inset of 64 gives an offset of 736, unless clamping changes it.
long TableView::touchSectionIndexTitle(long index) {
  auto ds = dataSource();
  if (!ds) return -1;
  std::vector<std::string> titles = ds->sectionIndexTitles(*this);
  if (index < 0 || index >= static_cast<long>(titles.size())) return -1;
  long section = ds->sectionForSectionIndexTitle(*this, titles[static_cast<size_t>(index)], index);
  loadIfNeeded();
  if (!sectionExists(section)) return -1;
  Rect r = rectForSection(section);
  setContentOffset(clampedContentOffset({contentOffset().x, r.minY() - adjustedContentInset().top}));
  return section;
}

// --- registration and reuse ---

void TableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
  // An empty factory removes the registration; an empty id is ignored, as cells without one are
  // never pooled. Cells already in the pool stay there and are still handed out first.
  if (reuseIdentifier.empty()) return;
  if (factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
  } else {
    cellFactories_.erase(reuseIdentifier);
  }
}

void TableView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  registerCellFactory(reuseIdentifier, [nibName]() -> TableViewCellPtr {
    return NibRegistry::shared().load<TableViewCell>(nibName);
  });
}

void TableView::registerHeaderFooterFactory(const std::string& reuseIdentifier, HeaderFooterFactory factory) {
  if (reuseIdentifier.empty()) return;
  if (factory) {
    headerFactories_[reuseIdentifier] = std::move(factory);
  } else {
    headerFactories_.erase(reuseIdentifier);
  }
}

void TableView::registerNibForHeaderFooterViewReuseIdentifier(const std::string& nibName,
                                                              const std::string& reuseIdentifier) {
  registerHeaderFooterFactory(reuseIdentifier, [nibName]() -> TableViewHeaderFooterViewPtr {
    return NibRegistry::shared().load<TableViewHeaderFooterView>(nibName);
  });
}

bool TableView::isRegistered(const std::string& reuseIdentifier) const {
  return cellFactories_.count(reuseIdentifier) > 0 || headerFactories_.count(reuseIdentifier) > 0;
}

// A pooled cell comes before a new one, the latest returned first, and is reset by
// prepareForReuse. With neither a pooled cell nor a registration the result is null; the overload
// with an index path replaces null by a default cell.
TableViewCellPtr TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
  auto pool = cellPool_.find(reuseIdentifier);
  if (pool != cellPool_.end() && !pool->second.empty()) {
    TableViewCellPtr cell = pool->second.back();
    pool->second.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto factory = cellFactories_.find(reuseIdentifier);
  if (factory == cellFactories_.end()) return nullptr;
  TableViewCellPtr cell = factory->second();
  if (!cell) {
    report("The registration of \"" + reuseIdentifier + "\" made no cell");
    return nullptr;
  }
  // The id decides which pool enqueueCell puts the cell in, so a cell whose factory gave it
  // another id still comes back under the registered one.
  cell->setReuseIdentifier(reuseIdentifier);
  cell->setTableView(std::static_pointer_cast<TableView>(shared()));
  ++createdCells_;
  return cell;
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath) {
  TableViewCellPtr cell = dequeueReusableCell(reuseIdentifier);
  if (!cell) {
    report("No cell class or nib is registered for the reuse id \"" + reuseIdentifier + "\"");
    cell = TableViewCell::create(TableViewCellStyle::Default, reuseIdentifier);
  }
  cell->setTableView(std::static_pointer_cast<TableView>(shared()));
  CGFloat height = kDefaultRowHeight;
  CGFloat y = 0;
  if (rowExists(indexPath)) {
    const SectionLayout& sec = sections_[static_cast<size_t>(indexPath.section())];
    size_t r = static_cast<size_t>(indexPath.row());
    // A section can know its row count before its heights and tops are filled; the cell then keeps
    // the default height at y = 0.
    if (r < sec.rowHeights.size() && r < sec.rowTops.size()) {
      height = sec.rowHeights[r];
      y = sec.top + sec.headerHeight + sec.rowTops[r];
    }
  }
  cell->setFrame({0, y, bounds().width(), height});
  return cell;
}

TableViewHeaderFooterViewPtr TableView::dequeueReusableHeaderFooterView(const std::string& reuseIdentifier) {
  auto pool = headerPool_.find(reuseIdentifier);
  if (pool != headerPool_.end() && !pool->second.empty()) {
    TableViewHeaderFooterViewPtr view = pool->second.back();
    pool->second.pop_back();
    view->prepareForReuse();
    return view;
  }
  // The default titled header needs no registration, and tileHeadersFooters relies on getting a
  // view for this id.
  if (reuseIdentifier == defaultHeaderReuseId()) return TableViewHeaderFooterView::create(reuseIdentifier);
  auto factory = headerFactories_.find(reuseIdentifier);
  if (factory == headerFactories_.end()) return nullptr;
  TableViewHeaderFooterViewPtr view = factory->second();
  if (!view) return nullptr;
  view->setReuseIdentifier(reuseIdentifier);
  return view;
}

size_t TableView::reusePoolCount(const std::string& reuseIdentifier) const {
  size_t n = 0;
  if (auto it = cellPool_.find(reuseIdentifier); it != cellPool_.end()) n += it->second.size();
  if (auto it = headerPool_.find(reuseIdentifier); it != headerPool_.end()) n += it->second.size();
  return n;
}

// Takes the cell out of the table and keeps it under its id. A cell without an id is only taken
// out, as no dequeue could find it. The duplicate check matters because a cell pooled twice would
// be handed out for two rows.
void TableView::enqueueCell(const TableViewCellPtr& cell) {
  if (!cell) return;
  if (cell->superviewPtr() == this) cell->removeFromSuperview();
  if (cell->reuseIdentifier().empty()) return;
  auto& pool = cellPool_[cell->reuseIdentifier()];
  if (std::find(pool.begin(), pool.end(), cell) == pool.end()) pool.push_back(cell);
}

void TableView::enqueueHeaderFooter(const ViewPtr& view) {
  if (!view) return;
  if (view->superviewPtr() == this) view->removeFromSuperview();
  auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view);
  if (!hf || hf->reuseIdentifier().empty()) return;
  auto& pool = headerPool_[hf->reuseIdentifier()];
  if (std::find(pool.begin(), pool.end(), hf) == pool.end()) pool.push_back(hf);
}

// --- tiling ---

void TableView::layoutSubviews() {
  // The order counts: the scroll view's own layout, the row counts, then heights for the current
  // width, as measured ones depend on it, and the tiling last. laidOut_ lets later scrolling and
  // updates tile at once instead of waiting for a layout.
  ScrollView::layoutSubviews();
  loadIfNeeded();
  if (bounds().width() != layoutWidth_) computeLayout();
  layoutTableHeaderFooter();
  laidOut_ = true;
  tile();
}

void TableView::contentOffsetDidChange() {
  if (loaded_ && laidOut_) {
    tile();
  } else {
    setNeedsLayout();
  }
}

// Runs tileOnce until nothing moves. Callbacks made during a pass can scroll or change the table
// and so come back here; the nested call only sets retile_, and the outer loop does another pass.
// The limit of 8 ends the loop even if every pass brings a change.
void TableView::tile() {
  if (tiling_) {
    retile_ = true;
    return;
  }
  auto keep = shared();
  tiling_ = true;
  // Rows sized from their cells may move the rows below: repeat until the layout holds.
  for (int pass = 0; pass < 8; ++pass) {
    retile_ = false;
    bool changed = false;
    tilePass_ = ++tilePassSerial_;
    passGeneration_ = generation_;
    struct PassEnd {
      uint64_t& pass;
      ~PassEnd() { pass = 0; }
    } passEnd{tilePass_};
    // If a row estimated at 44 measures 60, the rows after it move down by 16 and some may leave
    // the view; changed asks for the pass that settles this.
    tileOnce(&changed);
    if (!changed && !retile_) break;
  }
  tiling_ = false;
}

// One pass: find the rows that meet the visible area, pool the cells of the others, place or make
// a cell for each wanted row, then do the headers and footers. It returns early, with retile_ set,
// when a callback has replaced the layout.
void TableView::tileOnce(bool* changed) {
  Rect visible = bounds();
  std::set<IndexPath> wanted;
  // While a row is lifted the rows on show are the ones near the view by as much as the gap
  // moves them, and the lifted row's (held wherever the table scrolls).
  Rect near = visible;
  if (lift_) {
    near = visible.insetBy(0, -rectForRow(*liftedRow()).height());
    wanted.insert(*liftedRow());
  }
  if (visible.height() > 0 && visible.width() > 0) {
    for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
      const SectionLayout& sec = sections_[static_cast<size_t>(s)];
      CGFloat rowsTop = sec.top + sec.headerHeight;
      // Sections are stacked downwards, so those whose rows end above the area are skipped and the
      // first whose rows begin below it ends the search. Touching an edge does not count as
      // visible.
      if (rowsTop + sec.rowsHeight <= near.minY()) continue;
      if (rowsTop >= near.maxY()) break;
      if (sec.rowTops.empty()) continue;
      // The binary search goes straight to the row at the area's top edge, without a walk over the
      // rows above. For rows that start inside the area the offset is negative and the search
      // gives row 0.
      size_t first = lastAtOrBefore(sec.rowTops, near.minY() - rowsTop);
      for (size_t r = first; r < sec.rowTops.size(); ++r) {
        CGFloat top = rowsTop + sec.rowTops[r];
        if (top >= near.maxY()) break;
        if (sec.rowHeights[r] <= 0 || top + sec.rowHeights[r] <= near.minY()) continue;
        wanted.insert(IndexPath::forRow(static_cast<long>(r), s));
      }
    }
  }
  // Rows that left the view go back to the pools first, so that the new rows can reuse them.
  std::vector<IndexPath> gone;
  for (auto& [p, cell] : visible_) {
    if (!wanted.count(p)) gone.push_back(p);
  }
  // Taken before the recycling, since didEndDisplaying is already a callback that may reload the
  // table.
  const uint64_t generation = generation_;
  for (const IndexPath& p : gone) recycleCell(p, true);
  auto d = delegate();
  for (const IndexPath& p : wanted) {
    // A delegate or data source that reloads or updates the table from a callback ends this
    // pass; the next one starts from the new rows.
    if (generation != generation_ || !rowExists(p)) {
      retile_ = true;
      return;
    }
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      placeCell(p, *it->second);
      continue;
    }
    TableViewCellPtr cell = makeCell(p);
    // The data source may have changed the table while making the cell. The cell then belongs to
    // no row, so it goes to the pool and the pass ends.
    if (generation != generation_ || !rowExists(p)) {
      enqueueCell(cell);
      retile_ = true;
      return;
    }
    SectionLayout& sec = sections_[static_cast<size_t>(p.section())];
    size_t r = static_cast<size_t>(p.row());
    // An estimated row is measured when it first gets a cell, and a different height restacks the
    // table before the cell is placed. The wanted rows were chosen with the old tops, hence the
    // report through changed.
    if (sec.estimated[r]) {
      sec.estimated[r] = false;
      CGFloat h = measureRow(p, *cell);
      if (h != sec.rowHeights[r]) {
        sec.rowHeights[r] = h;
        restack();
        *changed = true;
      }
    }
    // Entered before willDisplayCell, so that the delegate can already find the cell with
    // cellForRow.
    visible_[p] = cell;
    placeCell(p, *cell);
    if (d) d->willDisplayCell(*this, *cell, p);
    if (!needsLayout()) cell->layoutIfNeeded();
  }
  // The last willDisplayCell may have changed the rows too; headers would then be placed from a
  // layout this pass did not start with.
  if (generation != generation_) {
    retile_ = true;
    return;
  }
  tileHeadersFooters(visible);
  keepLiftedInFront();
}

TableViewCellPtr TableView::makeCell(const IndexPath& p) {
  auto ds = dataSource();
  TableViewCellPtr cell = ds ? ds->cellForRow(*this, p) : nullptr;
  if (!cell) {
    report("The data source gave no cell for row " + p.description());
    cell = TableViewCell::create(TableViewCellStyle::Default);
  }
  cell->setTableView(std::static_pointer_cast<TableView>(shared()));
  return cell;
}

// Brings a cell in line with the table's state: frame, separator, edit controls, editing mode and
// selection. New, reused and already visible cells all pass through here, so what a cell kept from
// its former row is overwritten.
void TableView::placeCell(const IndexPath& p, TableViewCell& cell) {
  cell.setFrame(displayedRect(p));
  if (!cell.hasCustomSeparatorInset()) cell.separatorInset_ = separatorInset_;
  TableViewCellEditingStyle style = editing_ ? editingStyleForRow(p) : TableViewCellEditingStyle::None;
  bool indents = indentsWhileEditing(p);
  bool moves = editing_ && cell.showsReorderControl && canLiftRow(p);
  // The edit controls are redone only when something differs, as this runs for each visible row at
  // every scroll. The last part compares having a reorder control with needing one, which takes a
  // movable row and a cell already editing.
  if (cell.editingStyle() != style || cell.indentsFromTable_ != indents || cell.movesFromTable_ != moves ||
      (cell.reorderControl_ != nullptr) != (moves && cell.isEditing())) {
    cell.indentsFromTable_ = indents;
    cell.movesFromTable_ = moves;
    cell.setEditingStyleFromTable(style);
    cell.updateEditControls();
  }
  if (cell.isEditing() != editing_) cell.setEditing(editing_, false);
  // selected_ is the record and the cell only shows it: a cell reused from a selected row is
  // cleared, and a selected row scrolled back into view is marked again.
  bool selected = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  if (cell.isSelected() != selected) cell.setSelected(selected, false);
  if (cell.superviewPtr() != this) {
    // Cells sit under the section headers and the table's header and footer views.
    insertSubview(cell.shared(), rowsBottomIndex());
  }
}

// The row leaves visible_ before the delegate hears of it, so the callback finds it no longer on
// show and a nested recycling of the same row does nothing. The local pointer keeps the cell alive
// meanwhile.
void TableView::recycleCell(const IndexPath& p, bool notify) {
  auto it = visible_.find(p);
  if (it == visible_.end()) return;
  TableViewCellPtr cell = it->second;
  visible_.erase(it);
  if (notify) {
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, p);
  }
  enqueueCell(cell);
}

void TableView::recycleHeaderFooter(long section, bool header, bool notify) {
  auto& map = header ? visibleHeaders_ : visibleFooters_;
  auto it = map.find(section);
  if (it == map.end()) return;
  ViewPtr view = it->second;
  map.erase(it);
  if (!view) return;
  if (notify) {
    if (auto d = delegate()) {
      if (header) {
        d->didEndDisplayingHeaderView(*this, *view, section);
      } else {
        d->didEndDisplayingFooterView(*this, *view, section);
      }
    }
  }
  if (view->superviewPtr() == this) view->removeFromSuperview();
  enqueueHeaderFooter(view);
}

void TableView::recycleAllViews(bool notify) {
  auto keep = shared();
  std::vector<IndexPath> rows;
  // The keys are copied first, as recycleCell erases from visible_ and would upset a loop over it.
  for (auto& [p, cell] : visible_) rows.push_back(p);
  for (const IndexPath& p : rows) recycleCell(p, notify);
  std::vector<long> heads, foots;
  for (auto& [s, v] : visibleHeaders_) heads.push_back(s);
  for (auto& [s, v] : visibleFooters_) foots.push_back(s);
  for (long s : heads) recycleHeaderFooter(s, true, notify);
  for (long s : foots) recycleHeaderFooter(s, false, notify);
}

Rect TableView::displayedHeaderRect(long section, const Rect& visible) {
  Rect r = rectForHeaderInSection(section);
  if (style_ != TableViewStyle::Plain || r.height() <= 0) return r;
  // Plain tables pin the header of the section at the top while its rows scroll under it,
  // until the section's end pushes it up.
  const SectionLayout& sec = sections_[static_cast<size_t>(section)];
  // Example: a section at 100, 300 high, with a header of 28 and no top inset. Scrolled to 350 the
  // header is pinned at 350; at 390 the section's end holds it at 100 + 300 - 28 = 372, so it
  // slides out; scrolled to less than 100 it stays at 100.
  CGFloat pinTop = visible.minY() + adjustedContentInset().top;
  CGFloat y = std::max(r.minY(), pinTop);
  y = std::min(y, sec.top + sec.height() - r.height());
  y = std::max(y, r.minY());
  return {r.minX(), y, r.width(), r.height()};
}

// Does for headers, then footers, what tileOnce does for rows. A wanted section already in the map
// is only moved; for a new one the delegate's view comes first, else a default view with the data
// source's title.
void TableView::tileHeadersFooters(const Rect& visible) {
  auto d = delegate();
  auto ds = dataSource();
  // The headers and footers shown stand over the cells, in this order. They are brought to the
  // front only when they are not there already: bringing each in turn would reorder them at
  // every scroll and have them all drawn again.
  std::vector<ViewPtr> front;
  const auto bringToFront = [&] {
    const auto& subs = subviews();
    const bool inPlace = front.size() <= subs.size() && std::equal(front.begin(), front.end(), subs.end() - static_cast<long>(front.size()));
    if (!inPlace) {
      for (const ViewPtr& view : front) bringSubviewToFront(view);
    }
  };
  for (int kind = 0; kind < 2; ++kind) {
    bool header = kind == 0;
    auto& map = header ? visibleHeaders_ : visibleFooters_;
    std::set<long> wanted;
    std::map<long, Rect> rects;
    for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
      Rect r = header ? displayedHeaderRect(s, visible) : rectForFooterInSection(s);
      r.origin.y += reorderShift(s, header ? kHeaderRow : kFooterRow);
      if (r.height() <= 0) continue;
      if (r.maxY() <= visible.minY() || r.minY() >= visible.maxY() || visible.height() <= 0) continue;
      wanted.insert(s);
      rects[s] = r;
    }
    std::vector<long> gone;
    for (auto& [s, v] : map) {
      if (!wanted.count(s)) gone.push_back(s);
    }
    for (long s : gone) recycleHeaderFooter(s, header, true);
    const uint64_t generation = generation_;
    for (long s : wanted) {
      // As with the rows, a callback that changed the table ends the pass; the views placed so far
      // are still brought to the front.
      if (generation != generation_ || !sectionExists(s)) {
        retile_ = true;
        bringToFront();
        return;
      }
      auto it = map.find(s);
      if (it != map.end()) {
        if (it->second) {
          it->second->setFrame(rects[s]);
          front.push_back(it->second);
        }
        continue;
      }
      ViewPtr view;
      if (d) view = header ? d->viewForHeader(*this, s) : d->viewForFooter(*this, s);
      if (!view && ds) {
        std::optional<std::string> title = header ? ds->titleForHeader(*this, s) : ds->titleForFooter(*this, s);
        if (title && !title->empty()) {
          auto hf = dequeueReusableHeaderFooterView(defaultHeaderReuseId());
          hf->textLabel()->setText(*title);
          view = hf;
        }
      }
      // Null is stored as well: it records that the section was asked and has no view, which saves
      // asking again at each scroll.
      map[s] = view;
      if (!view) continue;
      view->setFrame(rects[s]);
      addSubview(view);
      front.push_back(view);
      if (d) {
        if (header) {
          d->willDisplayHeaderView(*this, *view, s);
        } else {
          d->willDisplayFooterView(*this, *view, s);
        }
      }
      if (!needsLayout()) view->layoutIfNeeded();
    }
  }
  bringToFront();
}

// --- updates ---

void TableView::beginUpdates() {
  // Loading comes first because the batch needs the counts from before the changes. A table not
  // loaded yet reads them here, so the data source must still hold the old rows when the first
  // change is announced.
  loadIfNeeded();
  // Rows that change under a lifted row end its drag first (let go where it started).
  if (updateDepth_ == 0) cancelLift();
  if (updateDepth_++ == 0) {
    pending_ = std::make_unique<PendingUpdate>();
    for (const SectionLayout& sec : sections_) pending_->batch.oldCounts.push_back(sec.rows);
  }
}

// Only the call that closes the outermost level applies the batch. A surplus call is reported and
// leaves the depth at 0.
void TableView::endUpdates() {
  if (updateDepth_ == 0) {
    report("endUpdates without beginUpdates");
    return;
  }
  if (--updateDepth_ == 0) flushUpdates();
}

// The completion joins the open batch, so inside an outer beginUpdates it waits for the outermost
// endUpdates. It gets false when the batch was refused and the table reloaded.
void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  auto keep = shared();
  beginUpdates();
  if (completion) pending_->completions.push_back(std::move(completion));
  if (updates) updates();
  endUpdates();
}

void TableView::record(const std::function<void(BatchUpdate&)>& change) {
  beginUpdates();
  change(pending_->batch);
  endUpdates();
}

template <class T>
static void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// One animated change is enough to animate the whole batch, changes noted with None included. The
// mark needs an open batch, so callers begin one first.
void TableView::noteRowAnimation(TableRowAnimationRecord entry) {
  if (entry.animation != TableViewRowAnimation::None && pending_) pending_->animated = true;
  rowAnimations_.push_back(std::move(entry));
}

// The outer pair opens the batch before noteRowAnimation marks it; with the pair inside record
// alone it would open too late. Outside any batch the depth goes 1, 2, 1, 0, and the last step
// applies the rows at once. The other change methods work the same way.
void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::InsertRows, animation, paths, {}});
  record([&](BatchUpdate& b) { append(b.insertedItems, paths); });
  endUpdates();
}
void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::DeleteRows, animation, paths, {}});
  record([&](BatchUpdate& b) { append(b.deletedItems, paths); });
  endUpdates();
}
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::ReloadRows, animation, paths, {}});
  record([&](BatchUpdate& b) { append(b.reloadedItems, paths); });
  endUpdates();
}
// The animation record keeps the old and the new path as a pair. A move has no animation argument
// and is noted as Automatic, which marks its batch as animated.
void TableView::moveRow(const IndexPath& from, const IndexPath& to) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::MoveRow, TableViewRowAnimation::Automatic, {from, to}, {}});
  record([&](BatchUpdate& b) { b.movedItems.emplace_back(from, to); });
  endUpdates();
}
void TableView::insertSections(const IndexSet& sections, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::InsertSections, animation, {}, {sections.begin(), sections.end()}});
  record([&](BatchUpdate& b) { b.insertedSections.insert(sections.begin(), sections.end()); });
  endUpdates();
}
void TableView::deleteSections(const IndexSet& sections, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::DeleteSections, animation, {}, {sections.begin(), sections.end()}});
  record([&](BatchUpdate& b) { b.deletedSections.insert(sections.begin(), sections.end()); });
  endUpdates();
}
void TableView::reloadSections(const IndexSet& sections, TableViewRowAnimation animation) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::ReloadSections, animation, {}, {sections.begin(), sections.end()}});
  record([&](BatchUpdate& b) { b.reloadedSections.insert(sections.begin(), sections.end()); });
  endUpdates();
}
void TableView::moveSection(long from, long to) {
  beginUpdates();
  noteRowAnimation({TableRowAnimationRecord::Change::MoveSection, TableViewRowAnimation::Automatic, {}, {from, to}});
  record([&](BatchUpdate& b) { b.movedSections.emplace_back(from, to); });
  endUpdates();
}

void TableView::report(const std::string& message) {
  lastError_ = message;
  ++errors_;
}

void TableView::clearErrors() {
  lastError_.clear();
  errors_ = 0;
  updateErrors_ = 0;
}

// The fallback for a batch that does not add up: everything is read again as in reloadData, but a
// table that has been laid out tiles at once, before the completions run.
void TableView::fullReload() {
  recycleAllViews(true);
  selected_.clear();
  readCounts();
  computeLayout();
  setNeedsLayout();
  if (laidOut_) tile();
}

// Carries shown cells and the selection across a batch; map gives a row's new path, or nothing for
// a row that is gone. It runs while sections_ still has the old rows, as the didEndDisplaying
// calls use old paths.
void TableView::remap(const RowMap& map, const std::vector<IndexPath>& recycleOld) {
  // Cells of deleted and reloaded rows leave; the others move to their new index paths.
  for (const IndexPath& p : recycleOld) recycleCell(p, true);
  std::vector<IndexPath> gone;
  std::map<IndexPath, TableViewCellPtr> moved;
  for (auto& [p, cell] : visible_) {
    if (auto np = map(p)) {
      // Collected in a second map, because writing into visible_ would overwrite cells not yet
      // moved: with a row inserted at 1, the cell of row 1 goes to 2 while the cell of row 2 still
      // stands there.
      moved[*np] = cell;
    } else {
      gone.push_back(p);
    }
  }
  for (const IndexPath& p : gone) recycleCell(p, true);
  visible_.clear();
  for (auto& [p, cell] : moved) visible_[p] = cell;
  std::vector<IndexPath> selection;
  for (const IndexPath& p : selected_) {
    if (auto np = map(p)) selection.push_back(*np);
  }
  selected_ = selection;
  // Headers and footers are asked for again.
  std::vector<long> heads, foots;
  for (auto& [s, v] : visibleHeaders_) heads.push_back(s);
  for (auto& [s, v] : visibleFooters_) foots.push_back(s);
  for (long s : heads) recycleHeaderFooter(s, true, true);
  for (long s : foots) recycleHeaderFooter(s, false, true);
}

// Applies the gathered batch. pending_ is moved out first, so a callback can begin a batch of its
// own. The new counts must agree with the old ones and the changes: a section of 5 rows with 2
// inserted and 1 deleted has to have 6 now.
void TableView::flushUpdates() {
  auto keep = shared();
  std::unique_ptr<PendingUpdate> up = std::move(pending_);
  if (!up) return;
  auto finish = [&](bool ok) {
    for (auto& c : up->completions) {
      if (c) c(ok);
    }
  };
  std::vector<long> newCounts = queryCounts();
  std::string error = up->batch.check(newCounts, "row");
  if (!error.empty()) {
    ++updateErrors_;
    report("Invalid update: " + error + ". The table was reloaded from its data source.");
    fullReload();
    finish(false);
    return;
  }
  // The rows on show and the selection move to their new index paths.
  const BatchUpdate& batch = up->batch;
  remap([&batch](const IndexPath& p) { return batch.map(p); }, batch.reloadedItems);
  sections_.assign(newCounts.size(), SectionLayout());
  for (size_t s = 0; s < newCounts.size(); ++s) sections_[s].rows = newCounts[s];
  computeLayout();
  auto apply = [this] {
    // Cells carried over still have their old frames; placing them inside the animation, when
    // there is one, is what makes them slide. tile then adds the rows that came into view.
    for (auto& [p, cell] : visible_) placeCell(p, *cell);
    setNeedsLayout();
    if (laidOut_) tile();
  };
  if (!up->animated || !View::areAnimationsEnabled()) {
    apply();
    finish(true);
    return;
  }
  // The rows move in one animation; the completions run when it ends.
  auto completions = std::make_shared<std::vector<std::function<void(bool)>>>(std::move(up->completions));
  View::animate(kRowAnimationDuration, 0, kAnimationCurveEaseInOut, apply, [completions](bool finished) {
    for (auto& c : *completions) {
      if (c) c(finished);
    }
  });
}

// --- geometry ---

Rect TableView::rectForSection(long section) {
  // The rect methods load on demand and give a zero rect for a section or row that does not exist.
  // The rects are content coordinates, so they stay the same while the table scrolls.
  loadIfNeeded();
  if (!sectionExists(section)) return Rect::zero();
  const SectionLayout& sec = sections_[static_cast<size_t>(section)];
  return {0, sec.top, bounds().width(), sec.height()};
}

Rect TableView::rectForHeaderInSection(long section) {
  loadIfNeeded();
  if (!sectionExists(section)) return Rect::zero();
  const SectionLayout& sec = sections_[static_cast<size_t>(section)];
  return {0, sec.top, bounds().width(), sec.headerHeight};
}

Rect TableView::rectForFooterInSection(long section) {
  loadIfNeeded();
  if (!sectionExists(section)) return Rect::zero();
  const SectionLayout& sec = sections_[static_cast<size_t>(section)];
  return {0, sec.top + sec.headerHeight + sec.rowsHeight, bounds().width(), sec.footerHeight};
}

Rect TableView::rectForRow(const IndexPath& p) {
  loadIfNeeded();
  if (!rowExists(p)) return Rect::zero();
  const SectionLayout& sec = sections_[static_cast<size_t>(p.section())];
  size_t r = static_cast<size_t>(p.row());
  if (r >= sec.rowTops.size() || r >= sec.rowHeights.size()) return Rect::zero();
  return {0, sec.top + sec.headerHeight + sec.rowTops[r], bounds().width(), sec.rowHeights[r]};
}

// Only y counts. Headers and footers give nothing: a point in a footer passes its own section and
// fails at the next one's rowsTop or at the end. With a header of 28 and rows of 44 from the top,
// y = 80 lies 52 into the rows, which is row 1.
std::optional<IndexPath> TableView::indexPathForRow(const Point& point) {
  loadIfNeeded();
  if (!std::isfinite(point.y)) return std::nullopt;
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const SectionLayout& sec = sections_[static_cast<size_t>(s)];
    CGFloat rowsTop = sec.top + sec.headerHeight;
    if (point.y < rowsTop) return std::nullopt;
    if (point.y >= rowsTop + sec.rowsHeight || sec.rowTops.empty()) continue;
    size_t r = lastAtOrBefore(sec.rowTops, point.y - rowsTop);
    // Skip rows of no height sharing the top.
    while (r + 1 < sec.rowTops.size() && sec.rowTops[r + 1] <= point.y - rowsTop) ++r;
    return IndexPath::forRow(static_cast<long>(r), s);
  }
  return std::nullopt;
}

// Walks the rows from the top and stops at the first that begins at or below the rect's lower
// edge; a row that merely touches the upper edge is left out.
std::vector<IndexPath> TableView::indexPathsForRows(const Rect& rect) {
  loadIfNeeded();
  std::vector<IndexPath> out;
  if (rect.isNull()) return out;
  Rect r = rect.standardized();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const SectionLayout& sec = sections_[static_cast<size_t>(s)];
    CGFloat rowsTop = sec.top + sec.headerHeight;
    for (size_t i = 0; i < sec.rowTops.size(); ++i) {
      CGFloat top = rowsTop + sec.rowTops[i];
      if (top >= r.maxY()) return out;
      if (top + sec.rowHeights[i] > r.minY()) out.push_back(IndexPath::forRow(static_cast<long>(i), s));
    }
  }
  return out;
}

// --- what is on show ---

std::vector<TableViewCellPtr> TableView::visibleCells() {
  // The map is ordered by index path, so the cells come in table order. They are the ones of the
  // last tiling, a lifted row's cell included; nothing is laid out here.
  std::vector<TableViewCellPtr> out;
  out.reserve(visible_.size());
  for (auto& [p, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  std::vector<IndexPath> out;
  out.reserve(visible_.size());
  for (auto& [p, cell] : visible_) out.push_back(p);
  return out;
}

TableViewCellPtr TableView::cellForRow(const IndexPath& p) {
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (auto& [p, c] : visible_) {
    if (c.get() == &cell) return p;
  }
  return std::nullopt;
}

ViewPtr TableView::headerView(long section) const {
  auto it = visibleHeaders_.find(section);
  return it == visibleHeaders_.end() ? nullptr : it->second;
}

ViewPtr TableView::footerView(long section) const {
  auto it = visibleFooters_.find(section);
  return it == visibleFooters_.end() ? nullptr : it->second;
}

// --- scrolling ---

CGFloat TableView::offsetForRow(const IndexPath& p, TableViewScrollPosition position) {
  // Example: a row from 500 to 544, a pinned header of 28, bounds 600 high and insets of 64 and
  // 34, so 502 are visible. Top gives 500 - 28 - 64 = 408, Middle 522 - 251 - 64 = 207 and Bottom
  // 544 - 502 - 64 = -22, which scrollToRow clamps. The row must exist, as its section is indexed
  // directly.
  Rect row = rectForRow(p);
  EdgeInsets in = adjustedContentInset();
  Rect b = bounds();
  CGFloat top = b.minY() + in.top;
  CGFloat visibleHeight = b.height() - in.top - in.bottom;
  // A plain table's pinned header covers the top of its section.
  CGFloat pinned = style_ == TableViewStyle::Plain ? sections_[static_cast<size_t>(p.section())].headerHeight : 0;
  switch (position) {
    case TableViewScrollPosition::Top:
      return row.minY() - pinned - in.top;
    case TableViewScrollPosition::Middle:
      return row.midY() - visibleHeight / 2 - in.top;
    case TableViewScrollPosition::Bottom:
      return row.maxY() - visibleHeight - in.top;
    case TableViewScrollPosition::None:
      // None scrolls as little as possible: to the top when the row begins above the visible part,
      // to the bottom when it ends below, and not at all when it is in full view.
      if (row.minY() - pinned < top) return row.minY() - pinned - in.top;
      if (row.maxY() > top + visibleHeight) return row.maxY() - visibleHeight - in.top;
      return b.minY();
  }
  return b.minY();
}

void TableView::scrollToRow(const IndexPath& p, TableViewScrollPosition position, bool animated) {
  loadIfNeeded();
  if (p.row() == IndexPath::kNotFound && sectionExists(p.section())) {
    // No row: the section itself (its header at the top for Top and None).
    Rect r = rectForSection(p.section());
    EdgeInsets in = adjustedContentInset();
    CGFloat visibleHeight = bounds().height() - in.top - in.bottom;
    CGFloat y = r.minY() - in.top;
    if (position == TableViewScrollPosition::Middle) y = r.midY() - visibleHeight / 2 - in.top;
    if (position == TableViewScrollPosition::Bottom) y = r.maxY() - visibleHeight - in.top;
    setContentOffset(clampedContentOffset({contentOffset().x, y}), animated);
    return;
  }
  if (!rowExists(p)) {
    report("scrollToRow: row " + p.description() + " does not exist");
    return;
  }
  CGFloat y = offsetForRow(p, position);
  Point target = clampedContentOffset({contentOffset().x, y});
  setContentOffset(target, animated);
}

// The row taken is the first selected one in table order, whatever the scroll position; without a
// selection nothing happens.
void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated) {
  auto selected = indexPathForSelectedRow();
  if (selected) scrollToRow(*selected, position, animated);
}

// --- selection ---

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  // selected_ is not kept in table order, so the lowest path is searched for here and the full
  // list is sorted below.
  if (selected_.empty()) return std::nullopt;
  return *std::min_element(selected_.begin(), selected_.end());
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  std::vector<IndexPath> out = selected_;
  std::sort(out.begin(), out.end());
  return out;
}

bool TableView::multipleSelectionActive() const {
  return editing_ ? allowsMultipleSelectionDuringEditing : allowsMultipleSelection;
}

// Changes one row in both places: selected_, kept free of duplicates, and the cell if the row is
// on show. The delegate is not told; tapRow does that itself.
void TableView::setCellSelected(const IndexPath& p, bool selected, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), p);
  if (selected && it == selected_.end()) selected_.push_back(p);
  if (!selected && it != selected_.end()) selected_.erase(it);
  if (auto cell = cellForRow(p)) cell->setSelected(selected, animated);
}

// Selection from code: no path clears everything, a missing row changes nothing, and with single
// selection the other rows are cleared first. The lists are copied because setCellSelected erases
// from selected_ during the loop.
void TableView::selectRow(const std::optional<IndexPath>& p, bool animated, TableViewScrollPosition position) {
  loadIfNeeded();
  if (!p) {
    auto all = selected_;
    for (const IndexPath& q : all) setCellSelected(q, false, animated);
    return;
  }
  if (!rowExists(*p)) return;
  if (!multipleSelectionActive()) {
    auto all = selected_;
    for (const IndexPath& q : all) {
      if (q != *p) setCellSelected(q, false, animated);
    }
  }
  setCellSelected(*p, true, animated);
  if (position != TableViewScrollPosition::None) scrollToRow(*p, position, animated);
}

void TableView::deselectRow(const IndexPath& p, bool animated) { setCellSelected(p, false, animated); }

// Plays a tap through the delegate, which can refuse by giving no path or redirect by giving
// another existing one. With multiple selection a tap on a selected row clears it; with single
// selection it asks willSelectRow and reports didSelectRow again.
bool TableView::tapRow(const IndexPath& p) {
  auto keep = shared();
  loadIfNeeded();
  if (!rowExists(p)) return false;
  if (editing_ ? !allowsSelectionDuringEditing : !allowsSelection) return false;
  auto d = delegate();
  bool multiple = multipleSelectionActive();
  bool isSelected = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  if (multiple && isSelected) {
    std::optional<IndexPath> target = d ? d->willDeselectRow(*this, p) : std::optional<IndexPath>(p);
    if (!target || !rowExists(*target)) return false;
    setCellSelected(*target, false, false);
    if (d) d->didDeselectRow(*this, *target);
    return true;
  }
  std::optional<IndexPath> target = d ? d->willSelectRow(*this, p) : std::optional<IndexPath>(p);
  if (!target || !rowExists(*target)) return false;
  if (!multiple) {
    auto previous = selected_;
    for (const IndexPath& q : previous) {
      if (q == *target) continue;
      // A delegate that gives no path here keeps the old row selected beside the new one, even
      // with single selection.
      std::optional<IndexPath> w = d ? d->willDeselectRow(*this, q) : std::optional<IndexPath>(q);
      if (!w) continue;
      setCellSelected(*w, false, false);
      if (d) d->didDeselectRow(*this, *w);
    }
  }
  setCellSelected(*target, true, false);
  if (d) d->didSelectRow(*this, *target);
  return true;
}

bool TableView::cellWasTapped(TableViewCell& cell) {
  auto p = indexPathForCell(cell);
  return p ? tapRow(*p) : false;
}

void TableView::tapAccessoryButton(const IndexPath& p) {
  auto keep = shared();
  if (!rowExists(p)) return;
  if (auto d = delegate()) d->accessoryButtonTapped(*this, p);
}

// --- editing ---

void TableView::setEditing(bool editing, bool animated) {
  // Where the new mode allows no selection, the selected rows are cleared before the cells change.
  // Only cells on show are switched here; those that come into view later get their mode in
  // placeCell.
  if (editing_ == editing) return;
  auto keep = shared();
  cancelLift();
  editing_ = editing;
  bool keepSelection = editing ? allowsSelectionDuringEditing : allowsSelection;
  if (!keepSelection) {
    auto all = selected_;
    for (const IndexPath& p : all) setCellSelected(p, false, animated);
  }
  auto apply = [this, editing, animated] {
    for (auto& [p, cell] : visible_) {
      TableViewCellEditingStyle style = editing ? editingStyleForRow(p) : TableViewCellEditingStyle::None;
      cell->indentsFromTable_ = indentsWhileEditing(p);
      cell->movesFromTable_ = editing && canLiftRow(p);
      cell->setEditingStyleFromTable(style);
      cell->setEditing(editing, animated);
      cell->updateEditControls();
      cell->layoutIfNeeded();
    }
  };
  if (animated && View::areAnimationsEnabled()) {
    View::animate(kRowAnimationDuration, 0, kAnimationCurveEaseInOut, apply);
  } else {
    apply();
  }
}

bool TableView::indentsWhileEditing(const IndexPath& p) {
  auto d = delegate();
  return !d || d->shouldIndentWhileEditingRow(*this, p);
}

// The data source's refusal comes first, then the delegate's choice; without a delegate an
// editable row gets Delete. A missing row gives None, and commitEditingRow relies on that as its
// check.
TableViewCellEditingStyle TableView::editingStyleForRow(const IndexPath& p) {
  if (!rowExists(p)) return TableViewCellEditingStyle::None;
  auto ds = dataSource();
  if (ds && !ds->canEditRow(*this, p)) return TableViewCellEditingStyle::None;
  auto d = delegate();
  return d ? d->editingStyleForRow(*this, p) : TableViewCellEditingStyle::Delete;
}

// Lists the actions of a row: the swipe configuration, else the row actions, else the Delete
// button. The first source that answers wins even when its list is empty, so an empty
// configuration leaves the row without actions.
std::vector<TableRowActionInfo> TableView::trailingActionsForRow(const IndexPath& p) {
  std::vector<TableRowActionInfo> out;
  loadIfNeeded();
  if (!rowExists(p)) return out;
  auto ds = dataSource();
  if (ds && !ds->canEditRow(*this, p)) return out;
  auto d = delegate();
  if (d) {
    if (auto config = d->trailingSwipeActionsConfigurationForRow(*this, p)) {
      for (const ContextualAction& a : config->actions) {
        out.push_back({a.title, a.style == ContextualAction::Style::Destructive, a.backgroundColor});
      }
      return out;
    }
    if (auto actions = d->editActionsForRow(*this, p)) {
      for (const TableViewRowAction& a : *actions) {
        // For row actions the Default style is the destructive one, as on the platform.
        out.push_back({a.title, a.style == TableViewRowAction::Style::Default, a.backgroundColor});
      }
      return out;
    }
  }
  if (editingStyleForRow(p) == TableViewCellEditingStyle::Delete) {
    std::optional<std::string> title = d ? d->titleForDeleteConfirmationButton(*this, p) : std::nullopt;
    out.push_back({title ? *title : std::string(kDeleteTitle), true, std::nullopt});
  }
  return out;
}

// The index counts in the list of trailingActionsForRow, so both methods must ask the sources in
// the same order. An index beyond the list returns false before willBeginEditingRow is sent;
// otherwise didEndEditingRow follows, even for an action without a handler.
bool TableView::performTrailingAction(const IndexPath& p, size_t actionIndex) {
  auto keep = shared();
  loadIfNeeded();
  if (!rowExists(p)) return false;
  auto ds = dataSource();
  if (ds && !ds->canEditRow(*this, p)) return false;
  auto d = delegate();
  std::shared_ptr<SwipeActionsConfiguration> config;
  std::optional<std::vector<TableViewRowAction>> rowActions;
  if (d) {
    config = d->trailingSwipeActionsConfigurationForRow(*this, p);
    if (!config) rowActions = d->editActionsForRow(*this, p);
  }
  if (config) {
    if (actionIndex >= config->actions.size()) return false;
    if (d) d->willBeginEditingRow(*this, p);
    ContextualAction& action = config->actions[actionIndex];
    if (action.handler) action.handler(action, cellForRow(p), [](bool) {});
  } else if (rowActions) {
    if (actionIndex >= rowActions->size()) return false;
    if (d) d->willBeginEditingRow(*this, p);
    TableViewRowAction& action = (*rowActions)[actionIndex];
    if (action.handler) action.handler(action, p);
  } else {
    if (actionIndex != 0 || editingStyleForRow(p) != TableViewCellEditingStyle::Delete) return false;
    if (d) d->willBeginEditingRow(*this, p);
    if (ds) ds->commitEditing(*this, TableViewCellEditingStyle::Delete, p);
  }
  // The delegate is fetched again, as the handler may have replaced or released it.
  if (auto d2 = delegate()) d2->didEndEditingRow(*this, p);
  return true;
}

bool TableView::commitEditingRow(const IndexPath& p) {
  auto keep = shared();
  loadIfNeeded();
  TableViewCellEditingStyle style = editingStyleForRow(p);
  if (style == TableViewCellEditingStyle::None) return false;
  if (auto ds = dataSource()) ds->commitEditing(*this, style, p);
  return true;
}

// --- description ---

std::string TableView::descriptionDetails() const {
  // Counts are taken without loading the table, so before the first load both numbers are 0.
  long rows = 0;
  for (const SectionLayout& sec : sections_) rows += sec.rows;
  std::string out = "sections=" + std::to_string(sections_.size()) + " rows=" + std::to_string(rows);
  if (!visible_.empty()) {
    out += " visible=" + visible_.begin()->first.description() + ".." + visible_.rbegin()->first.description();
  }
  return out;
}

std::vector<ViewPtr> TableView::subviewsForDescription() const {
  // Top to bottom as a person reads the table: its header, each section's header, rows and
  // footer, its footer; then any other views on it.
  std::vector<ViewPtr> out;
  // Skips views that are missing, sit elsewhere or are listed already; that lets the last loop run
  // over all the subviews and add only the remaining ones.
  auto add = [&](const ViewPtr& v) {
    if (v && v->superviewPtr() == this && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  add(backgroundView_);
  add(tableHeaderView_);
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    if (auto it = visibleHeaders_.find(s); it != visibleHeaders_.end()) add(it->second);
    // lower_bound finds the section's first visible row; this needs index paths ordered by
    // section, then row.
    for (auto it = visible_.lower_bound(IndexPath::forRow(0, s));
         it != visible_.end() && it->first.section() == s; ++it) {
      add(it->second);
    }
    if (auto it = visibleFooters_.find(s); it != visibleFooters_.end()) add(it->second);
  }
  add(tableFooterView_);
  for (const ViewPtr& v : subviews()) add(v);
  return out;
}

}  // namespace melvo::platform
