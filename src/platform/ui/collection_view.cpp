/*
 * Keeps the views on show in step with what the layout places inside the bounds. Layout passes,
 * scrolling and updates share one path: counts are loaded from the data source, the layout is
 * prepared against them, and tile() matches visible_ to the result, so that order must hold. Views
 * that drop out go to pool_, and the data source takes them back through the dequeue calls.
 * Callbacks run in the middle of this work, so generation_, tiling_ and retile_ let a pass notice
 * a change and start over. Edits collect in pending_, and flushUpdates carries cells and selection
 * to their new index paths or reloads everything.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/ui/nib_registry.h"

namespace melvo::platform {

namespace {

// Strict comparisons mean that touching edges do not count: a frame ending at x = 100 does not
// meet bounds starting at 100. A frame of zero size strictly inside the other still meets it.
bool meets(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && a.maxX() > b.minX() && a.minY() < b.maxY() && a.maxY() > b.minY();
}

}  // namespace

// The state of one outermost batch. Nested performBatchUpdates calls add their completions to the
// same list, so they all receive the one result of the whole batch.
struct CollectionView::PendingUpdate {
  BatchUpdate batch;
  std::vector<std::function<void(bool)>> completions;
};

// A null layout is replaced by a plain one here and ignored by setCollectionViewLayout, so the
// rest of the class uses layout_ without a null check.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  if (!layout_) layout_ = std::make_shared<CollectionViewLayout>();
  layout_->collectionView_ = this;
  layout_->prepared_ = false;
}

EdgeInsets CollectionView::defaultLayoutMargins() const { return fullWidthLayoutMargins(); }

// The layout holds a plain pointer back and may outlive this view. The pointer is cleared only if
// it still names this view, because a shared layout may since have been attached to another.
CollectionView::~CollectionView() {
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

// Cells use an empty kind, so a cell id "a" is pooled under "|a" and a supplementary view of kind
// "k" under "k|a". The same id in both roles never mixes their views.
std::string CollectionView::poolKey(const std::string& kind, const std::string& reuseIdentifier) {
  return kind + "|" + reuseIdentifier;
}

// --- layout ---

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated) {
  (void)animated;
  if (!layout || layout == layout_) return;
  // The old layout has to let go before layout_ is overwritten, or it would go on pointing at a
  // view that no longer uses it.
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
  layout_ = std::move(layout);
  layout_->collectionView_ = this;
  layout_->prepared_ = false;
  setNeedsLayout();
  // Before the first layout pass there is nothing on show to move, so the request above is enough.
  // Afterwards cells whose items stay in view are kept and given the new layout's frames.
  if (laidOut_) {
    prepareLayout();
    tile();
  }
}

void CollectionView::layoutWasInvalidated() { setNeedsLayout(); }

// Counts come first because the layout may ask for them while preparing, and the content size is
// known only once it is prepared.
void CollectionView::prepareLayout() {
  loadIfNeeded();
  layout_->prepareIfNeeded();
  setContentSize(layout_->collectionViewContentSize());
}

// --- data source, delegate ---

void CollectionView::setDataSource(const std::weak_ptr<CollectionViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  // Dropping loaded_ makes the next loadIfNeeded ask the new source. The views and selection
  // belong to the old source's items, so they go first; if nothing was loaded yet, there is
  // nothing to drop.
  if (loaded_) {
    recycleAll();
    selected_.clear();
    loaded_ = false;
    layout_->prepared_ = false;
  }
  setNeedsLayout();
}

void CollectionView::setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate) {
  collectionDelegate_ = delegate;
  std::weak_ptr<ScrollViewDelegate> scroll;
  if (auto d = delegate.lock()) scroll = std::static_pointer_cast<ScrollViewDelegate>(d);
  setScrollDelegate(scroll);
  layout_->prepared_ = false;  // flow layouts read sizes from the delegate
  setNeedsLayout();
}

// --- data ---

std::vector<long> CollectionView::queryCounts() {
  std::vector<long> counts;
  auto ds = dataSource();
  if (!ds) return counts;
  long sections = ds->numberOfSections(*this);
  if (sections < 0) {
    report("The data source gave a negative number of sections (" + std::to_string(sections) + ")");
    sections = 0;
  }
  for (long s = 0; s < sections; ++s) {
    long items = ds->numberOfItems(*this, s);
    if (items < 0) {
      report("The data source gave a negative number of items (" + std::to_string(items) + ") for section " +
             std::to_string(s));
      items = 0;
    }
    counts.push_back(items);
  }
  return counts;
}

void CollectionView::readCounts() {
  auto keep = shared();
  // Any tiling pass in progress compares this number with the one it started from, and stops when
  // they differ.
  ++generation_;
  counts_ = queryCounts();
}

void CollectionView::loadIfNeeded() {
  if (loaded_) return;
  // Set before the counts are read, so a data source that calls numberOfSections from inside its
  // own count methods gets the present counts_ instead of starting an endless recursion.
  loaded_ = true;
  readCounts();
}

void CollectionView::reloadData() {
  auto keep = shared();
  // Views are recycled while counts_ still holds the old numbers, so the didEndDisplaying calls
  // carry index paths that match what was on show.
  recycleAll();
  selected_.clear();
  loaded_ = true;
  readCounts();
  layout_->prepared_ = false;
  setNeedsLayout();
  // Preparing now brings the content size up to date before returning. New cells wait for the next
  // layout pass, unlike in fullReload, which tiles at once.
  if (laidOut_) prepareLayout();
}

long CollectionView::numberOfSections() const {
  // The first question about the data triggers the load, even through this const method, so
  // callers need not wait for a layout pass.
  const_cast<CollectionView*>(this)->loadIfNeeded();
  return static_cast<long>(counts_.size());
}

long CollectionView::numberOfItems(long section) const {
  const_cast<CollectionView*>(this)->loadIfNeeded();
  return section >= 0 && section < static_cast<long>(counts_.size()) ? counts_[static_cast<size_t>(section)] : 0;
}

// Reads counts_ as it stands and does not load it, so callers must have gone through loadIfNeeded
// or prepareLayout first. The section is checked before it is used as an index.
bool CollectionView::itemExists(const IndexPath& p) const {
  return p.section() >= 0 && p.section() < static_cast<long>(counts_.size()) && p.item() >= 0 &&
         p.item() < counts_[static_cast<size_t>(p.section())];
}

// --- registration and reuse ---

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
  // An empty id marks a view that is never pooled, so it cannot be registered. An empty factory
  // removes the registration.
  if (reuseIdentifier.empty()) return;
  if (factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
  } else {
    cellFactories_.erase(reuseIdentifier);
  }
}

void CollectionView::registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier,
                                                  SupplementaryFactory factory) {
  if (reuseIdentifier.empty()) return;
  if (factory) {
    supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
  } else {
    supplementaryFactories_.erase({kind, reuseIdentifier});
  }
}

void CollectionView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  // The nib is looked up each time a cell is made, not now, so it need not be in the registry
  // until the first cell of this id is created.
  registerCellFactory(reuseIdentifier, [nibName]() -> CollectionViewCellPtr {
    return NibRegistry::shared().load<CollectionViewCell>(nibName);
  });
}

void CollectionView::registerNibForSupplementaryViewOfKind(const std::string& nibName, const std::string& kind,
                                                           const std::string& reuseIdentifier) {
  registerSupplementaryFactory(kind, reuseIdentifier, [nibName]() -> CollectionReusableViewPtr {
    return NibRegistry::shared().load<CollectionReusableView>(nibName);
  });
}

// While makeCell is asking the data source for this very item, the attributes tileOnce already
// holds are reused. Any other dequeue asks the layout, and an item it does not place gets a zero
// frame.
CollectionViewLayoutAttributes CollectionView::attributesForNewCell(const IndexPath& p) {
  if (dequeueAttributes_ && dequeueAttributes_->isCell() && dequeueAttributes_->indexPath == p) {
    return *dequeueAttributes_;
  }
  layout_->prepareIfNeeded();
  if (auto a = layout_->layoutAttributesForItem(p)) return *a;
  return CollectionViewLayoutAttributes::forCell(p, Rect::zero());
}

CollectionViewCellPtr CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& p) {
  CollectionViewCellPtr cell;
  auto& pool = pool_[poolKey("", reuseIdentifier)];
  // The view recycled last is handed out first. It leaves the pool before prepareForReuse runs,
  // and if it turns out not to be a cell it is dropped and a new one is made below.
  if (!pool.empty()) {
    cell = std::dynamic_pointer_cast<CollectionViewCell>(pool.back());
    pool.pop_back();
    if (cell) cell->prepareForReuse();
  }
  if (!cell) {
    auto factory = cellFactories_.find(reuseIdentifier);
    if (factory != cellFactories_.end()) cell = factory->second();
    if (!cell) {
      report("No cell class or nib is registered for the reuse id \"" + reuseIdentifier + "\"");
      cell = CollectionViewCell::create();
    }
    cell->setReuseIdentifier(reuseIdentifier);
    // Counts the cells made here, fallbacks for unknown ids included; pooled ones and the blank
    // cell that makeCell may supply are left out.
    ++createdCells_;
  }
  cell->collectionView_ = std::static_pointer_cast<CollectionView>(shared());
  // The layout's frame comes first: the data source configures a cell of its final size.
  cell->applyLayoutAttributes(attributesForNewCell(p));
  return cell;
}

CollectionReusableViewPtr CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                           const std::string& reuseIdentifier,
                                                                           const IndexPath& p) {
  CollectionReusableViewPtr view;
  auto& pool = pool_[poolKey(kind, reuseIdentifier)];
  if (!pool.empty()) {
    view = pool.back();
    pool.pop_back();
    view->prepareForReuse();
  }
  if (!view) {
    auto factory = supplementaryFactories_.find({kind, reuseIdentifier});
    if (factory != supplementaryFactories_.end()) view = factory->second();
    if (!view) {
      report("No view class or nib is registered for the kind \"" + kind + "\" and reuse id \"" + reuseIdentifier +
             "\"");
      view = View::make<CollectionReusableView>(Rect::zero());
    }
    view->setReuseIdentifier(reuseIdentifier);
  }
  view->collectionView_ = std::static_pointer_cast<CollectionView>(shared());
  layout_->prepareIfNeeded();
  // When the layout has no attributes for the element, the view keeps the frame it came with.
  if (auto a = layout_->layoutAttributesForSupplementaryView(kind, p)) view->applyLayoutAttributes(*a);
  return view;
}

// Adds up the pools of all kinds for the id: with "|a" and "k|a" holding 2 and 1 views, the answer
// for "a" is 3.
size_t CollectionView::reusePoolCount(const std::string& reuseIdentifier) const {
  size_t n = 0;
  for (auto& [key, views] : pool_) {
    auto bar = key.find('|');
    if (bar != std::string::npos && key.substr(bar + 1) == reuseIdentifier) n += views.size();
  }
  return n;
}

// --- tiling ---

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  loadIfNeeded();
  // A layout that is not prepared will be prepared below in any case, so it is asked about the new
  // bounds only when it is.
  if (layout_->isPrepared() && layout_->shouldInvalidateLayout(bounds())) layout_->prepared_ = false;
  prepareLayout();
  if (backgroundView_) backgroundView_->setFrame(bounds());
  laidOut_ = true;
  tile();
}

void CollectionView::contentOffsetDidChange() {
  // Until the first layout pass the bounds may not be final, so an offset change merely requests
  // layout. Later ones tile at once, so cells appear in step with the scroll.
  if (!laidOut_) {
    setNeedsLayout();
    return;
  }
  if (layout_->shouldInvalidateLayout(bounds())) layout_->prepared_ = false;
  prepareLayout();
  tile();
}

Point CollectionView::targetContentOffsetForProposed(Point proposed, Point velocity) {
  Point target = proposed;
  // Paging moves by whole pages on its own; otherwise the layout has its say.
  if (!isPagingEnabled()) target = layout_->targetContentOffset(proposed, velocity);
  // The delegate sees the layout's answer, or the untouched proposal when paging, and its own
  // answer replaces either.
  if (auto d = delegate()) {
    if (auto t = d->targetContentOffset(*this, target)) target = *t;
  }
  return target;
}

void CollectionView::tile() {
  // A callback during tiling may scroll or update and so call tile again. The inner call only
  // leaves a note, because running it would change the maps the outer pass is working through.
  if (tiling_) {
    retile_ = true;
    return;
  }
  auto keep = shared();
  tiling_ = true;
  // The limit keeps a callback that changes the collection on every pass from looping forever.
  for (int pass = 0; pass < 4; ++pass) {
    retile_ = false;
    tileOnce();
    if (!retile_) break;
  }
  tiling_ = false;
}

void CollectionView::tileOnce() {
  Rect visible = bounds();
  std::map<IndexPath, CollectionViewLayoutAttributes> cells;
  std::map<SupplementaryKey, CollectionViewLayoutAttributes> supplementary;
  // With empty bounds both maps stay empty, so everything on show is recycled below.
  if (visible.width() > 0 && visible.height() > 0) {
    for (auto& a : layout_->layoutAttributesForElements(visible)) {
      // The layout may return more than was asked for, so each element is tested again here.
      if (a.hidden || !meets(a.frame, visible)) continue;
      if (a.isCell()) {
        // Items the layout knows but counts_ does not are skipped, so the data source is never
        // asked for them here. If an index path comes twice, the first attributes win.
        if (itemExists(a.indexPath)) cells.emplace(a.indexPath, a);
      } else if (a.representedElementCategory == CollectionElementCategory::SupplementaryView) {
        supplementary.emplace(SupplementaryKey{a.representedElementKind, a.indexPath}, a);
      }
    }
  }
  // Paths are gathered first because recycleCell erases from visible_, which would break the loop
  // over it. Recycling before any cell is made lets the new cells reuse those that just left.
  std::vector<IndexPath> gone;
  for (auto& [p, cell] : visible_) {
    if (!cells.count(p)) gone.push_back(p);
  }
  for (const IndexPath& p : gone) recycleCell(p);
  std::vector<SupplementaryKey> goneViews;
  for (auto& [k, v] : visibleSupplementary_) {
    if (!supplementary.count(k)) goneViews.push_back(k);
  }
  for (const SupplementaryKey& k : goneViews) recycleSupplementary(k);

  auto d = delegate();
  const uint64_t generation = generation_;
  for (auto& [p, a] : cells) {
    // A callback that reloads or updates the collection ends this pass.
    if (generation != generation_ || !itemExists(p)) {
      retile_ = true;
      return;
    }
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      it->second->applyLayoutAttributes(a);
      continue;
    }
    CollectionViewCellPtr cell = makeCell(p, a);
    // The data source may have changed the collection while making the cell. The cell is not in
    // visible_ yet, so recycleCell could not find it; it is detached and pooled here instead.
    if (generation != generation_ || !itemExists(p)) {
      if (cell->superviewPtr() == this) cell->removeFromSuperview();
      if (!cell->reuseIdentifier().empty()) pool_[poolKey("", cell->reuseIdentifier())].push_back(cell);
      retile_ = true;
      return;
    }
    visible_[p] = cell;
    if (d) d->willDisplayCell(*this, *cell, p);
    if (!needsLayout()) cell->layoutIfNeeded();
  }
  for (auto& [k, a] : supplementary) {
    if (generation != generation_) {
      retile_ = true;
      return;
    }
    auto it = visibleSupplementary_.find(k);
    if (it != visibleSupplementary_.end()) {
      if (it->second) it->second->applyLayoutAttributes(a);
      continue;
    }
    CollectionReusableViewPtr view = makeSupplementary(k, a);
    // A null view is stored too. It records that the data source has none for this element, so it
    // is not asked again on every scroll step while the element stays in view.
    visibleSupplementary_[k] = view;
    if (!view) continue;
    if (d) d->willDisplaySupplementaryView(*this, *view, k.kind, k.indexPath);
    if (!needsLayout()) view->layoutIfNeeded();
  }
}

CollectionViewCellPtr CollectionView::makeCell(const IndexPath& p, const CollectionViewLayoutAttributes& a) {
  auto ds = dataSource();
  // Lets a dequeue made inside cellForItem apply this frame without asking the layout again. It is
  // reset right after the call so that later dequeues do not pick up stale attributes.
  dequeueAttributes_ = a;
  CollectionViewCellPtr cell = ds ? ds->cellForItem(*this, p) : nullptr;
  dequeueAttributes_.reset();
  if (!cell) {
    report("The data source gave no cell for item " + p.description());
    cell = CollectionViewCell::create();
  }
  cell->collectionView_ = std::static_pointer_cast<CollectionView>(shared());
  // Applied even if the dequeue did so already, since the data source may return a cell it made
  // itself or may have changed the frame.
  cell->applyLayoutAttributes(a);
  // Selection lives in selected_, not in the cell, so a reused cell gets its state from the item
  // it now shows.
  bool selected = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  if (cell->isSelected() != selected) cell->setSelected(selected);
  if (cell->superviewPtr() != this) {
    // Cells go in just above the background view, which setBackgroundView puts at index 0.
    // Supplementary views are added on top, so they start out above the cells.
    size_t index = backgroundView_ && backgroundView_->superviewPtr() == this ? 1 : 0;
    insertSubview(cell, index);
  }
  return cell;
}

CollectionReusableViewPtr CollectionView::makeSupplementary(const SupplementaryKey& k,
                                                            const CollectionViewLayoutAttributes& a) {
  auto ds = dataSource();
  CollectionReusableViewPtr view = ds ? ds->viewForSupplementaryElement(*this, k.kind, k.indexPath) : nullptr;
  if (!view) return nullptr;
  view->collectionView_ = std::static_pointer_cast<CollectionView>(shared());
  view->applyLayoutAttributes(a);
  if (view->superviewPtr() != this) addSubview(view);
  return view;
}

void CollectionView::recycleCell(const IndexPath& p) {
  auto it = visible_.find(p);
  if (it == visible_.end()) return;
  CollectionViewCellPtr cell = it->second;
  // The entry is erased before the delegate is told, so a callback that looks up this item no
  // longer finds it on show. The local pointer keeps the cell alive until it is pooled, or dropped
  // if it has no reuse id.
  visible_.erase(it);
  if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, p);
  if (cell->superviewPtr() == this) cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) pool_[poolKey("", cell->reuseIdentifier())].push_back(cell);
}

void CollectionView::recycleSupplementary(const SupplementaryKey& k) {
  auto it = visibleSupplementary_.find(k);
  if (it == visibleSupplementary_.end()) return;
  CollectionReusableViewPtr view = it->second;
  visibleSupplementary_.erase(it);
  if (!view) return;
  if (auto d = delegate()) d->didEndDisplayingSupplementaryView(*this, *view, k.kind, k.indexPath);
  if (view->superviewPtr() == this) view->removeFromSuperview();
  if (!view->reuseIdentifier().empty()) pool_[poolKey(k.kind, view->reuseIdentifier())].push_back(view);
}

void CollectionView::recycleAll() {
  auto keep = shared();
  // Keys are copied first because each recycle call erases from the map being read.
  std::vector<IndexPath> cells;
  for (auto& [p, c] : visible_) cells.push_back(p);
  for (const IndexPath& p : cells) recycleCell(p);
  std::vector<SupplementaryKey> views;
  for (auto& [k, v] : visibleSupplementary_) views.push_back(k);
  for (const SupplementaryKey& k : views) recycleSupplementary(k);
}

// --- updates ---

void CollectionView::beginUpdates() {
  loadIfNeeded();
  if (updateDepth_++ == 0) {
    pending_ = std::make_unique<PendingUpdate>();
    // The old counts are those this view last read, not what the data source reports now. The
    // batch is later checked as the step between the two.
    pending_->batch.oldCounts = counts_;
  }
}

void CollectionView::endUpdates() {
  if (updateDepth_ == 0) return;
  // Only the outermost end applies the batch. With an insertItems inside performBatchUpdates the
  // depth goes 1, 2, 1, 0, and the flush comes at 0.
  if (--updateDepth_ == 0) flushUpdates();
}

// Outside a batch, the single change opens and closes one of its own and is applied before this
// returns, so the data source must already report the new counts.
void CollectionView::record(const std::function<void(BatchUpdate&)>& change) {
  beginUpdates();
  change(pending_->batch);
  endUpdates();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  auto keep = shared();
  beginUpdates();
  // Added before the updates run, so the outer completion is called ahead of those from nested
  // batches. A null updates function still goes through the check and the flush.
  if (completion) pending_->completions.push_back(std::move(completion));
  if (updates) updates();
  endUpdates();
}

void CollectionView::insertItems(const std::vector<IndexPath>& paths) {
  record([&](BatchUpdate& b) { b.insertedItems.insert(b.insertedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::deleteItems(const std::vector<IndexPath>& paths) {
  record([&](BatchUpdate& b) { b.deletedItems.insert(b.deletedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::reloadItems(const std::vector<IndexPath>& paths) {
  record([&](BatchUpdate& b) { b.reloadedItems.insert(b.reloadedItems.end(), paths.begin(), paths.end()); });
}
void CollectionView::moveItem(const IndexPath& from, const IndexPath& to) {
  record([&](BatchUpdate& b) { b.movedItems.emplace_back(from, to); });
}
void CollectionView::insertSections(const IndexSet& sections) {
  record([&](BatchUpdate& b) { b.insertedSections.insert(sections.begin(), sections.end()); });
}
void CollectionView::deleteSections(const IndexSet& sections) {
  record([&](BatchUpdate& b) { b.deletedSections.insert(sections.begin(), sections.end()); });
}
void CollectionView::reloadSections(const IndexSet& sections) {
  record([&](BatchUpdate& b) { b.reloadedSections.insert(sections.begin(), sections.end()); });
}

void CollectionView::report(const std::string& message) {
  lastError_ = message;
  ++errors_;
}

void CollectionView::clearErrors() {
  lastError_.clear();
  errors_ = 0;
  updateErrors_ = 0;
}

// The way out when an update does not fit the data. It tiles at once, so completions called after
// it see the new cells if the view has been laid out before.
void CollectionView::fullReload() {
  recycleAll();
  selected_.clear();
  readCounts();
  layout_->prepared_ = false;
  setNeedsLayout();
  if (laidOut_) {
    prepareLayout();
    tile();
  }
}

void CollectionView::flushUpdates() {
  auto keep = shared();
  // Taken out of pending_ first, so an update started by a callback or completion from here on
  // opens a fresh batch.
  std::unique_ptr<PendingUpdate> up = std::move(pending_);
  if (!up) return;
  auto finish = [&](bool ok) {
    for (auto& c : up->completions) {
      if (c) c(ok);
    }
  };
  std::vector<long> newCounts = queryCounts();
  std::string error = up->batch.check(newCounts, "item");
  if (!error.empty()) {
    // An invalid update raises both counters, since report adds to errors_ as well.
    ++updateErrors_;
    report("Invalid update: " + error + ". The collection view was reloaded from its data source.");
    fullReload();
    finish(false);
    return;
  }
  const BatchUpdate& batch = up->batch;
  std::vector<IndexPath> gone;
  std::map<IndexPath, CollectionViewCellPtr> moved;
  // A cell whose item maps to a new index path is kept as it is, without asking the data source
  // for it again. Those without a new path are recycled.
  for (auto& [p, cell] : visible_) {
    if (auto np = batch.map(p)) {
      moved[*np] = cell;
    } else {
      gone.push_back(p);
    }
  }
  for (const IndexPath& p : gone) recycleCell(p);
  // Must follow the recycling above, which finds cells by their old index paths.
  visible_ = moved;
  std::vector<IndexPath> selection;
  for (const IndexPath& p : selected_) {
    if (auto np = batch.map(p)) selection.push_back(*np);
  }
  selected_ = selection;
  // Supplementary keys are not mapped to new paths, so all these views go back to their pools and
  // tiling asks for them again.
  std::vector<SupplementaryKey> views;
  for (auto& [k, v] : visibleSupplementary_) views.push_back(k);
  for (const SupplementaryKey& k : views) recycleSupplementary(k);
  counts_ = newCounts;
  ++generation_;
  // A layout prepared for the counts before, at the size it has now, was invalidated by this
  // update alone: it is told the update, and may keep what it knew of the items left in place.
  const bool onlyThisUpdate = layout_->prepared_ && !layout_->shouldInvalidateLayout(bounds());
  layout_->prepared_ = false;
  setNeedsLayout();
  if (laidOut_) {
    // Clears the pointer even if preparing throws. The batch belongs to up and is gone when this
    // function returns, so the layout must not keep its address.
    struct UpdateShown {
      CollectionViewLayout& layout;
      ~UpdateShown() { layout.preparingUpdate_ = nullptr; }
    } shown{*layout_};
    if (onlyThisUpdate) layout_->preparingUpdate_ = &batch;
    prepareLayout();
    // Cleared before tiling, whose callbacks may have the layout prepared again for a reason other
    // than this update.
    layout_->preparingUpdate_ = nullptr;
    tile();
  }
  finish(true);
}

// --- what is on show ---

std::vector<CollectionViewCellPtr> CollectionView::visibleCells() {
  std::vector<CollectionViewCellPtr> out;
  for (auto& [p, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  std::vector<IndexPath> out;
  for (auto& [p, c] : visible_) out.push_back(p);
  return out;
}

// Finds cells on show and never makes one; an item outside the bounds gives nullptr.
CollectionViewCellPtr CollectionView::cellForItem(const IndexPath& p) {
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (auto& [p, c] : visible_) {
    if (c.get() == &cell) return p;
  }
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItem(const Point& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  prepareLayout();
  std::optional<IndexPath> found;
  long z = 0;
  // The query is a unit square centred on the point: for (10, 20) it starts at (9.5, 19.5). It
  // only narrows the candidates, and the frame test below decides.
  for (auto& a : layout_->layoutAttributesForElements({point.x - 0.5f, point.y - 0.5f, 1, 1})) {
    if (!a.isCell() || a.hidden || !a.frame.contains(point) || !itemExists(a.indexPath)) continue;
    // The topmost item wins where items overlap.
    if (!found || a.zIndex >= z) {
      found = a.indexPath;
      z = a.zIndex;
    }
  }
  return found;
}

CollectionReusableViewPtr CollectionView::supplementaryView(const std::string& kind, const IndexPath& p) const {
  auto it = visibleSupplementary_.find({kind, p});
  return it == visibleSupplementary_.end() ? nullptr : it->second;
}

std::vector<CollectionReusableViewPtr> CollectionView::visibleSupplementaryViews(const std::string& kind) const {
  std::vector<CollectionReusableViewPtr> out;
  for (auto& [k, v] : visibleSupplementary_) {
    // Elements for which the data source gave no view are stored as null and skipped here.
    if (k.kind == kind && v) out.push_back(v);
  }
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(const IndexPath& p) {
  prepareLayout();
  return layout_->layoutAttributesForItem(p);
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForSupplementaryElement(
    const std::string& kind, const IndexPath& p) {
  prepareLayout();
  return layout_->layoutAttributesForSupplementaryView(kind, p);
}

// --- scrolling ---

void CollectionView::scrollToItem(const IndexPath& p, unsigned position, bool animated) {
  // This call also loads the counts and prepares the layout, which the itemExists test after it
  // relies on.
  auto a = layoutAttributesForItem(p);
  if (!a || !itemExists(p)) {
    report("scrollToItem: item " + p.description() + " does not exist");
    return;
  }
  Rect f = a->frame;
  EdgeInsets in = adjustedContentInset();
  Rect b = bounds();
  // The size of the area left free by the insets. With a height of 600 and insets of 100 and 50,
  // vh is 450; the top inset is taken off each target because the offset refers to the edge of the
  // bounds, not of that area.
  CGFloat vw = b.width() - in.left - in.right, vh = b.height() - in.top - in.bottom;
  Point target = b.origin;
  // Returns the start of the free area that needs the least movement. With viewSize 450 and an
  // item from 900 to 1000, a viewLo of 100 gives 550, while a viewLo of 800 stays at 800.
  auto minimal = [](CGFloat lo, CGFloat hi, CGFloat viewLo, CGFloat viewSize, CGFloat current) {
    if (lo < viewLo) return lo;
    if (hi > viewLo + viewSize) return hi - viewSize;
    return current;
  };
  unsigned vertical = position & (kCollectionViewScrollPositionTop | kCollectionViewScrollPositionCenteredVertically |
                                  kCollectionViewScrollPositionBottom);
  unsigned horizontal = position & (kCollectionViewScrollPositionLeft |
                                    kCollectionViewScrollPositionCenteredHorizontally |
                                    kCollectionViewScrollPositionRight);
  // For an item from 900 to 1000 with vh 450 and a top inset of 100, top gives 800, centred 625
  // and bottom 450. If several vertical bits are set, the first in this order wins.
  if (vertical & kCollectionViewScrollPositionTop) {
    target.y = f.minY() - in.top;
  } else if (vertical & kCollectionViewScrollPositionCenteredVertically) {
    target.y = f.midY() - vh / 2 - in.top;
  } else if (vertical & kCollectionViewScrollPositionBottom) {
    target.y = f.maxY() - vh - in.top;
  } else if (position == kCollectionViewScrollPositionNone) {
    target.y = minimal(f.minY(), f.maxY(), b.minY() + in.top, vh, b.minY() + in.top) - in.top;
  }
  if (horizontal & kCollectionViewScrollPositionLeft) {
    target.x = f.minX() - in.left;
  } else if (horizontal & kCollectionViewScrollPositionCenteredHorizontally) {
    target.x = f.midX() - vw / 2 - in.left;
  } else if (horizontal & kCollectionViewScrollPositionRight) {
    target.x = f.maxX() - vw - in.left;
  } else if (position == kCollectionViewScrollPositionNone) {
    target.x = minimal(f.minX(), f.maxX(), b.minX() + in.left, vw, b.minX() + in.left) - in.left;
  }
  // Clamping keeps an item near either end from pulling the content past its limits, so it may not
  // reach the exact position asked for.
  setContentOffset(clampedContentOffset(target), animated);
}

// --- selection ---

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  // selected_ is kept in the order of selection, so a copy is sorted.
  std::vector<IndexPath> out = selected_;
  std::sort(out.begin(), out.end());
  return out;
}

// Does not check that the item exists. For an item off screen only selected_ changes, and makeCell
// applies the state when its cell appears.
void CollectionView::setCellSelected(const IndexPath& p, bool selected) {
  auto it = std::find(selected_.begin(), selected_.end(), p);
  if (selected && it == selected_.end()) selected_.push_back(p);
  if (!selected && it != selected_.end()) selected_.erase(it);
  if (auto cell = cellForItem(p)) cell->setSelected(selected);
}

void CollectionView::selectItem(const std::optional<IndexPath>& p, bool animated, unsigned position) {
  loadIfNeeded();
  if (!p) {
    // A copy, because setCellSelected erases from selected_ during the loop.
    auto all = selected_;
    for (const IndexPath& q : all) setCellSelected(q, false);
    return;
  }
  // Tested before the other items are cleared, so a path that does not exist leaves the selection
  // as it was.
  if (!itemExists(*p)) return;
  if (!allowsMultipleSelection) {
    auto all = selected_;
    for (const IndexPath& q : all) {
      if (q != *p) setCellSelected(q, false);
    }
  }
  setCellSelected(*p, true);
  if (position != kCollectionViewScrollPositionNone) scrollToItem(*p, position, animated);
}

void CollectionView::deselectItem(const IndexPath& p, bool animated) {
  (void)animated;
  setCellSelected(p, false);
}

bool CollectionView::tapItem(const IndexPath& p) {
  auto keep = shared();
  loadIfNeeded();
  if (!itemExists(p) || !allowsSelection) return false;
  auto d = delegate();
  bool isSelected = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  // In single mode a tap on the selected item skips this branch: shouldSelectItem is asked again,
  // didSelectItem is sent again and the item stays selected.
  if (allowsMultipleSelection && isSelected) {
    if (d && !d->shouldDeselectItem(*this, p)) return false;
    setCellSelected(p, false);
    if (d) d->didDeselectItem(*this, p);
    return true;
  }
  // Asked before the previous item is cleared, so a refusal leaves the selection untouched.
  if (d && !d->shouldSelectItem(*this, p)) return false;
  if (!allowsMultipleSelection) {
    auto previous = selected_;
    for (const IndexPath& q : previous) {
      if (q == p) continue;
      setCellSelected(q, false);
      if (d) d->didDeselectItem(*this, q);
    }
  }
  setCellSelected(p, true);
  if (d) d->didSelectItem(*this, p);
  return true;
}

// A cell no longer on show has no index path, and its tap is answered with false.
bool CollectionView::cellWasTapped(CollectionViewCell& cell) {
  auto p = indexPathForCell(cell);
  return p ? tapItem(*p) : false;
}

void CollectionView::setBackgroundView(ViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it beneath everything else; makeCell counts on this when it inserts cells at
  // index 1.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// --- description ---

std::string CollectionView::descriptionDetails() const {
  long items = 0;
  for (long n : counts_) items += n;
  std::string out = "sections=" + std::to_string(counts_.size()) + " items=" + std::to_string(items);
  if (!visible_.empty()) {
    out += " visible=" + visible_.begin()->first.description() + ".." + visible_.rbegin()->first.description();
  }
  return out;
}

std::vector<ViewPtr> CollectionView::subviewsForDescription() const {
  // Reading order: each section's header, its items, its footer; then any other views.
  std::vector<ViewPtr> out;
  // Takes each direct subview once. The final loop over all subviews can thus offer everything
  // again and adds just what the sections did not cover.
  auto add = [&](const ViewPtr& v) {
    if (v && v->superviewPtr() == this && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  add(backgroundView_);
  for (long s = 0; s < static_cast<long>(counts_.size()); ++s) {
    for (auto& [k, v] : visibleSupplementary_) {
      if (k.indexPath.section() == s && k.kind == kCollectionElementKindSectionHeader) add(v);
    }
    // visible_ is sorted by index path, so the search starts at the section's first possible item
    // and stops at the next section.
    for (auto it = visible_.lower_bound(IndexPath::forItem(0, s)); it != visible_.end() && it->first.section() == s;
         ++it) {
      add(it->second);
    }
    for (auto& [k, v] : visibleSupplementary_) {
      if (k.indexPath.section() == s && k.kind != kCollectionElementKindSectionHeader) add(v);
    }
  }
  for (const ViewPtr& v : subviews()) add(v);
  return out;
}

}  // namespace melvo::platform
