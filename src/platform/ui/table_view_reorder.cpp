// Reordering rows by their grip: a finger on a row's reorder control that moves lifts the row,
// which follows the finger up and down above the other rows; the rows it passes slide aside to
// open the gap where it would land; near the top or bottom edge the table scrolls; let go, the
// row settles into the gap and the move takes the one road of reorderRow (README "Reordering").
//
// While a row is lifted the table's layout is the one it had when the row was lifted: the rows
// are drawn where they will be once the row lands (displayedRect), so nothing is asked of the
// data source before the finger lifts.
#include <algorithm>
#include <cmath>

#include "platform/runtime/world.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"

namespace melvo::platform {

namespace {

// The lifted row's look: a soft shadow, the same in both themes.
constexpr float kLiftShadowOpacity = 0.18f;
constexpr CGFloat kLiftShadowRadius = 4;
constexpr Size kLiftShadowOffset{0, 2};
// The table scrolls by a step every frame while the lifted row is near an edge.
constexpr double kScrollStepSeconds = 1.0 / 60;

// The colour the table's rows are seen on: the first opaque background from the table outwards.
Color backdropOf(const View& table) {
  for (const View* v = &table; v; v = v->superviewPtr()) {
    const auto& c = v->backgroundColor();
    if (c && c->alpha() >= 1) return *c;
  }
  return kitColors().background;
}

TableViewCell* cellOf(const GestureRecognizer& recognizer) {
  auto control = recognizer.view();
  return control ? dynamic_cast<TableViewCell*>(control->superviewPtr()) : nullptr;
}

}  // namespace

// The row a finger holds: where it came from, where it would land, how the finger holds it.
struct TableView::Lift {
  IndexPath from;
  IndexPath target;
  CGFloat height = 0;
  CGFloat grab = 0;       // the finger's distance below the row's top
  Point finger;           // window coordinates
  TableViewCellPtr cell;
  const GestureRecognizer* recognizer = nullptr;
  // The cell's look before it was lifted.
  std::optional<Color> background;
  std::optional<Color> shadowColor;
  float shadowOpacity = 0;
  CGFloat shadowRadius = 0;
  Size shadowOffset;
  bool scrolling = false;  // a scroll step is due
  bool stepping = false;   // the steps follow one another (lastStep is the last that moved)
  double lastStep = 0;
  // Under the rows from where the row was lifted to where it would land, the colour the rows are
  // seen on: the gap they open shows it, never what lies behind a clear table.
  ViewPtr gap;
};

// Begins at the finger's first move over the grip, when the table lets the row be lifted; the
// table's own pan (which needs 10 points) then fails, and the grip's touches are cancelled.
class TableViewReorderRecognizer final : public GestureRecognizer {
 public:
  TableViewReorderRecognizer() {
    addTarget([](GestureRecognizer& recognizer) {
      TableViewCell* cell = cellOf(recognizer);
      auto table = cell ? cell->tableView() : nullptr;
      if (!table) return;
      const Point finger = recognizer.locationIn(nullptr);
      switch (recognizer.state()) {
        case GestureRecognizerState::Began:
          table->liftRow(*cell, static_cast<TableViewReorderRecognizer&>(recognizer).start_, finger, &recognizer);
          break;
        case GestureRecognizerState::Changed:
          table->moveLiftedRow(finger, &recognizer);
          break;
        case GestureRecognizerState::Ended:
          table->moveLiftedRow(finger, &recognizer);
          table->dropLiftedRow(false, &recognizer);
          break;
        case GestureRecognizerState::Cancelled:
          table->dropLiftedRow(true, &recognizer);
          break;
        default:
          break;
      }
    });
  }
  const char* className() const override { return "TableViewReorderRecognizer"; }

  bool shouldBegin() override {
    TableViewCell* cell = cellOf(*this);
    auto table = cell ? cell->tableView() : nullptr;
    if (!table || table->lift_ || !table->isEditing()) return false;
    auto path = table->indexPathForCell(*cell);
    return path && table->canLiftRow(*path);
  }
  void touchesBegan(const TouchSet& touches, const Event& event) override {
    const bool first = numberOfTouches() == 0;
    GestureRecognizer::touchesBegan(touches, event);
    if (first) start_ = locationIn(nullptr);
    if (state() == GestureRecognizerState::Possible && numberOfTouches() > 1) setState(GestureRecognizerState::Failed);
  }
  void touchesMoved(const TouchSet& touches, const Event& event) override {
    GestureRecognizer::touchesMoved(touches, event);
    if (state() == GestureRecognizerState::Possible) {
      setState(GestureRecognizerState::Began);
    } else if (isActive()) {
      setState(GestureRecognizerState::Changed);
    }
  }
  void touchesEnded(const TouchSet& touches, const Event& event) override {
    GestureRecognizer::touchesEnded(touches, event);
    if (numberOfTouches() > 0) return;
    setState(isActive() ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
  }
  void touchesCancelled(const TouchSet& touches, const Event& event) override {
    GestureRecognizer::touchesEnded(touches, event);
    setState(isActive() ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
  }

 private:
  Point start_;  // where the finger went down (window coordinates): the row is held there
};

std::shared_ptr<GestureRecognizer> TableView::makeReorderRecognizer() {
  return std::make_shared<TableViewReorderRecognizer>();
}

std::optional<IndexPath> TableView::liftedRow() const {
  return lift_ ? std::optional<IndexPath>(lift_->from) : std::nullopt;
}

std::optional<IndexPath> TableView::liftedRowTarget() const {
  return lift_ ? std::optional<IndexPath>(lift_->target) : std::nullopt;
}

bool TableView::canLiftRow(const IndexPath& p) {
  auto ds = dataSource();
  return ds && rowExists(p) && ds->canMoveRow(*this, p);
}

// --- the one road (a drag let go, or reorderRow in one call) ---

std::optional<IndexPath> TableView::resolveReorderTarget(const IndexPath& from, const IndexPath& proposed) {
  auto ds = dataSource();
  if (!ds || !sectionExists(proposed.section())) return std::nullopt;
  const bool same = proposed.section() == from.section();
  const auto fits = [&](const IndexPath& p) {
    if (!sectionExists(p.section())) return false;
    const long rows = sections_[static_cast<size_t>(p.section())].rows;
    return p.row() >= 0 && p.row() <= rows - (p.section() == from.section() ? 1 : 0);
  };
  if (!fits(proposed)) return std::nullopt;
  // The rows the lifted row passes on its way are those that open the gap; a row that may not
  // move keeps its place, so the proposal stops short of the first such row.
  IndexPath clamped = proposed;
  if (proposed > from) {
    const IndexPath end = same ? IndexPath::forRow(proposed.row() + 1, proposed.section()) : proposed;
    for (long s = from.section(); s <= end.section(); ++s) {
      const long first = s == from.section() ? from.row() + 1 : 0;
      const long last = s == end.section() ? end.row() - 1 : sections_[static_cast<size_t>(s)].rows - 1;
      for (long r = first; r <= last; ++r) {
        if (ds->canMoveRow(*this, IndexPath::forRow(r, s))) continue;
        clamped = s == from.section() ? IndexPath::forRow(r - 1, s) : IndexPath::forRow(r, s);
        s = end.section();
        break;
      }
    }
  } else if (proposed < from) {
    for (long s = from.section(); s >= proposed.section(); --s) {
      const long first = s == from.section() ? from.row() - 1 : sections_[static_cast<size_t>(s)].rows - 1;
      const long last = s == proposed.section() ? proposed.row() : 0;
      for (long r = first; r >= last; --r) {
        if (ds->canMoveRow(*this, IndexPath::forRow(r, s))) continue;
        clamped = IndexPath::forRow(r + 1, s);
        s = proposed.section();
        break;
      }
    }
  }
  auto d = delegate();
  IndexPath target = d ? d->targetIndexPathForMove(*this, from, clamped) : clamped;
  if (!fits(target)) return std::nullopt;
  return target;
}

IndexPath TableView::keptInSection(TableView& table, const IndexPath& from, const IndexPath& proposed) {
  if (proposed.section() == from.section()) return proposed;
  if (proposed.section() > from.section()) {
    return IndexPath::forRow(std::max(0L, table.numberOfRows(from.section()) - 1), from.section());
  }
  return IndexPath::forRow(0, from.section());
}

bool TableView::finishReorder(const IndexPath& from, const std::optional<IndexPath>& target) {
  if (!target || *target == from) {
    // Let go where it started, or somewhere the table has no place for.
    if (auto d = delegate()) d->didCancelReorderingRow(*this, from);
    return target.has_value();
  }
  if (auto ds = dataSource()) ds->moveRow(*this, from, *target);
  // The data source has moved its row: the table follows without asking for cells again.
  record([&](BatchUpdate& b) { b.movedItems.emplace_back(from, *target); });
  if (auto d = delegate()) d->didEndReorderingRow(*this, *target);
  return true;
}

bool TableView::reorderRow(const IndexPath& from, const IndexPath& to) {
  auto keep = shared();
  loadIfNeeded();
  if (lift_ || !canLiftRow(from)) return false;
  if (auto d = delegate()) d->willBeginReorderingRow(*this, from);
  return finishReorder(from, resolveReorderTarget(from, to));
}

bool TableView::cancelReorderingRow(const IndexPath& p) {
  auto keep = shared();
  loadIfNeeded();
  if (lift_ || !canLiftRow(p)) return false;
  if (auto d = delegate()) d->willBeginReorderingRow(*this, p);
  return finishReorder(p, p);
}

// --- the drag ---

bool TableView::liftRow(TableViewCell& cell, const Point& grabPoint, const Point& windowPoint,
                        const GestureRecognizer* recognizer) {
  auto keep = shared();
  auto path = indexPathForCell(cell);
  if (lift_ || !path || !canLiftRow(*path)) return false;
  auto lift = std::make_shared<Lift>();
  lift->from = lift->target = *path;
  lift->height = rectForRow(*path).height();
  lift->finger = windowPoint;
  lift->grab = convertPointFrom(grabPoint, nullptr).y - cell.frame().minY();
  lift->cell = std::static_pointer_cast<TableViewCell>(cell.shared());
  lift->recognizer = recognizer;
  if (auto d = delegate()) d->willBeginReorderingRow(*this, *path);
  // The delegate may have changed the rows; the row is lifted only if it is still on show.
  if (lift_ || indexPathForCell(cell) != path) return false;
  Layer& layer = cell.layer();
  lift->background = cell.backgroundColor();
  lift->shadowColor = layer.shadowColor();
  lift->shadowOpacity = layer.shadowOpacity();
  lift->shadowRadius = layer.shadowRadius();
  lift->shadowOffset = layer.shadowOffset();
  lift_ = lift;
  // Opaque over the rows it passes, on the colour the rows are seen on.
  if (!lift->background || lift->background->alpha() < 1) cell.setBackgroundColor(backdropOf(*this));
  layer.setShadowColor(Color::blackColor());
  layer.setShadowOpacity(kLiftShadowOpacity);
  layer.setShadowRadius(kLiftShadowRadius);
  layer.setShadowOffset(kLiftShadowOffset);
  lift->gap = View::create(rectForRow(*path));
  lift->gap->setBackgroundColor(backdropOf(*this));
  lift->gap->setUserInteractionEnabled(false);
  insertSubview(lift->gap, rowsBottomIndex());
  keepLiftedInFront();
  moveLiftedRow(windowPoint, recognizer);
  return true;
}

void TableView::moveLiftedRow(const Point& windowPoint, const GestureRecognizer* recognizer) {
  if (!lift_ || lift_->recognizer != recognizer) return;
  auto keep = shared();
  lift_->finger = windowPoint;
  // By its position alone, at once: each move of the finger is drawn where it is.
  lift_->cell->setFrame(liftedRect());
  retarget();
  updateReorderScroll();
}

void TableView::dropLiftedRow(bool cancelled, const GestureRecognizer* recognizer) {
  if (!lift_ || lift_->recognizer != recognizer) return;
  auto keep = shared();
  // The lift ends before the road: what the delegate does then (a reload) finds no row held.
  std::shared_ptr<Lift> lift = std::move(lift_);
  ++liftGeneration_;
  TableViewCellPtr cell = lift->cell;
  const Rect dropped = cell->frame();
  Layer& layer = cell->layer();
  cell->setBackgroundColor(lift->background);
  layer.setShadowColor(lift->shadowColor);
  layer.setShadowOpacity(lift->shadowOpacity);
  layer.setShadowRadius(lift->shadowRadius);
  layer.setShadowOffset(lift->shadowOffset);
  const IndexPath target = cancelled ? lift->from : lift->target;
  std::vector<std::pair<std::weak_ptr<TableViewCell>, Rect>> shown;
  for (auto& [p, c] : visible_) shown.emplace_back(c, c->frame());
  finishReorder(lift->from, target);
  tile();
  // The row settles from where the finger let it go into its place (a row the delegate made
  // again is the one on show there), over the rows; on a cancel the others close the gap.
  for (auto& [weak, frame] : shown) {
    if (auto c = weak.lock(); c && c->superviewPtr() == this) c->setFrame(frame);
  }
  TableViewCellPtr landed = cellForRow(target);
  if (landed) {
    landed->setFrame(dropped);
    bringSubviewToFront(landed);
  }
  std::weak_ptr<View> weakTable = shared();
  std::weak_ptr<TableViewCell> weakCell = landed;
  const auto place = [this] {
    for (auto& [p, c] : visible_) c->setFrame(rectForRow(p));
  };
  // The gap shows until the rows have settled over it.
  const auto after = [weakTable, weakCell, gap = lift->gap](bool) {
    if (gap) gap->removeFromSuperview();
    auto table = std::static_pointer_cast<TableView>(weakTable.lock());
    auto c = weakCell.lock();
    if (!table || !c || c->superviewPtr() != table.get()) return;
    // Back under the section headers, as every row is.
    table->insertSubview(c, table->rowsBottomIndex());
  };
  if (View::areAnimationsEnabled()) {
    View::animate(kReorderSettleDuration, 0, kAnimationCurveEaseOut, place, after);
  } else {
    place();
    after(true);
  }
}

void TableView::cancelLift() {
  if (lift_) dropLiftedRow(true, lift_->recognizer);
}

// --- where things show while a row is lifted ---

Rect TableView::liftedRect() const {
  const Rect b = bounds();
  const EdgeInsets in = adjustedContentInset();
  const CGFloat h = lift_->height;
  // Within the rows on show, and within the rows of the table.
  CGFloat lo = std::max(b.minY() + in.top, headerViewHeight_);
  CGFloat hi = std::min(b.maxY() - in.bottom, totalHeight_ - footerViewHeight_) - h;
  if (hi < lo) hi = lo;
  const CGFloat y = convertPointFrom(lift_->finger, nullptr).y - lift_->grab;
  return {0, std::clamp(y, lo, hi), b.width(), h};
}

CGFloat TableView::reorderShift(long section, long row) const {
  if (!lift_) return 0;
  const IndexPath& from = lift_->from;
  const IndexPath& to = lift_->target;
  const IndexPath key = IndexPath::forRow(row, section);
  // The gap opens before this place of the layout the row was lifted from.
  const IndexPath gap = to.section() == from.section() && to.row() >= from.row()
                            ? IndexPath::forRow(to.row() + 1, to.section())
                            : to;
  if (gap > from) return from < key && key < gap ? -lift_->height : 0;
  return gap <= key && key < from ? lift_->height : 0;
}

Rect TableView::displayedRect(const IndexPath& p) {
  if (lift_ && p == lift_->from) return liftedRect();
  Rect r = rectForRow(p);
  r.origin.y += reorderShift(p.section(), p.row());
  return r;
}

IndexPath TableView::reorderProposalAt(CGFloat top) const {
  const IndexPath& from = lift_->from;
  const CGFloat h = lift_->height;
  IndexPath best = from;
  CGFloat bestDistance = std::numeric_limits<CGFloat>::infinity();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const SectionLayout& sec = sections_[static_cast<size_t>(s)];
    const long rows = sec.rows;
    const CGFloat rowsTop = sec.top + sec.headerHeight;
    // Where the row's top would be if it landed before old row j (rows after the lifted one
    // move up by its height), and the row it would then be.
    const auto topBefore = [&](long j, CGFloat shift) {
      const CGFloat local = j < static_cast<long>(sec.rowTops.size()) ? sec.rowTops[static_cast<size_t>(j)] : sec.rowsHeight;
      return rowsTop + local - shift;
    };
    const auto consider = [&](long lo, long hi, CGFloat shift, long rowOffset) {
      if (lo > hi) return;
      // The first j whose landing top is at or below `top` (the tops only grow with j).
      long a = lo, b = hi + 1;
      while (a < b) {
        const long mid = a + (b - a) / 2;
        if (topBefore(mid, shift) < top) {
          a = mid + 1;
        } else {
          b = mid;
        }
      }
      for (long j : {a - 1, a}) {
        if (j < lo || j > hi) continue;
        const CGFloat distance = std::fabs(topBefore(j, shift) - top);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = IndexPath::forRow(j + rowOffset, s);
        }
      }
    };
    if (s == from.section()) {
      consider(0, from.row() - 1, 0, 0);
      consider(from.row() + 1, rows, h, -1);
    } else {
      consider(0, rows, s > from.section() ? h : 0, 0);
    }
  }
  return best;
}

void TableView::retarget() {
  const IndexPath proposed = reorderProposalAt(liftedRect().minY());
  // A proposal the table has no place for, or the delegate sends nowhere, keeps the gap. The
  // row's start is copied: a delegate that reloads while asked ends the lift under the call.
  const IndexPath from = lift_->from;
  auto target = resolveReorderTarget(from, proposed);
  if (!lift_ || !target || *target == lift_->target) return;
  lift_->target = *target;
  placeReorderGap();
  slideRows(kReorderSlideDuration, nullptr);
}

void TableView::slideRows(double duration, const std::function<void()>& after) {
  const auto place = [this] {
    for (auto& [p, cell] : visible_) {
      if (cell != lift_->cell) cell->setFrame(displayedRect(p));
    }
    tileHeadersFooters(bounds());
    keepLiftedInFront();
  };
  if (duration > 0 && View::areAnimationsEnabled()) {
    View::animate(duration, 0, kAnimationCurveEaseInOut, place, [after](bool) {
      if (after) after();
    });
  } else {
    place();
    if (after) after();
  }
}

void TableView::placeReorderGap() {
  if (!lift_ || !lift_->gap) return;
  lift_->gap->setFrame(rectForRow(lift_->from).unionWith(rectForRow(lift_->target)));
}

size_t TableView::rowsBottomIndex() const {
  const auto& subs = subviews();
  size_t index = 0;
  for (const View* under : {static_cast<const View*>(backgroundView_.get()), lift_ ? static_cast<const View*>(lift_->gap.get()) : nullptr}) {
    if (!under || under->superviewPtr() != this) continue;
    const auto at = std::find_if(subs.begin(), subs.end(), [under](const ViewPtr& v) { return v.get() == under; });
    index = std::max(index, static_cast<size_t>(at - subs.begin()) + 1);
  }
  return index;
}

void TableView::keepLiftedInFront() {
  if (!lift_ || lift_->cell->superviewPtr() != this) return;
  if (subviews().empty() || subviews().back() != lift_->cell) bringSubviewToFront(lift_->cell);
}

// --- scrolling near the edges ---

CGFloat TableView::reorderScrollSpeed() const {
  if (!lift_) return 0;
  const Rect b = bounds();
  const EdgeInsets in = adjustedContentInset();
  const Rect lifted = liftedRect();
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  const CGFloat toTop = lifted.minY() - (b.minY() + in.top);
  const CGFloat toBottom = (b.maxY() - in.bottom) - lifted.maxY();
  if (toTop < kReorderScrollZone && b.minY() > lo.y) {
    return -kReorderScrollSpeed * (1 - std::max<CGFloat>(0, toTop) / kReorderScrollZone);
  }
  if (toBottom < kReorderScrollZone && b.minY() < hi.y) {
    return kReorderScrollSpeed * (1 - std::max<CGFloat>(0, toBottom) / kReorderScrollZone);
  }
  return 0;
}

void TableView::updateReorderScroll() {
  if (!lift_ || lift_->scrolling || reorderScrollSpeed() == 0 || !World::exists()) return;
  if (!lift_->stepping) lift_->lastStep = World::current().clock().monotonic();
  lift_->scrolling = true;
  std::weak_ptr<View> weak = shared();
  const uint64_t generation = liftGeneration_;
  World::current().mainLoop().postAfter(Duration::seconds(kScrollStepSeconds), [weak, generation] {
    if (auto table = std::static_pointer_cast<TableView>(weak.lock())) table->reorderScrollStep(generation);
  });
}

void TableView::reorderScrollStep(uint64_t generation) {
  if (!lift_ || generation != liftGeneration_ || !World::exists()) return;
  auto keep = shared();
  lift_->scrolling = false;
  const double now = World::current().clock().monotonic();
  const double seconds = std::max(0.0, now - lift_->lastStep);
  const CGFloat speed = reorderScrollSpeed();
  lift_->stepping = speed != 0;
  if (speed == 0) return;
  // On whole pixels: a scroll by whole pixels moves the pixels drawn instead of drawing anew.
  const double scale = std::max<double>(1, Screen::main().scale());
  Point offset = contentOffset();
  offset.y = static_cast<CGFloat>(std::round((offset.y + speed * seconds) * scale) / scale);
  offset = clampedContentOffset(offset);
  if (!(offset == contentOffset())) {
    // The lifted row stays under the finger (tiling places it) and the gap follows it.
    lift_->lastStep = now;
    setContentOffset(offset);
    if (!lift_) return;
    retarget();
  }
  // A step too small for a pixel waits for the next, the time adding up.
  updateReorderScroll();
}

}  // namespace melvo::platform
