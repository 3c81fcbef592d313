/*
 * Shows a cell's selected and highlighted states and turns touches on it into delegate calls and
 * taps. Both states go through virtual setters that end in updateBackgrounds(), which puts the
 * selected background into the view tree while either is set. A touch asks the delegate before
 * highlighting, and lifting inside the cell hands it to the collection view, which decides about
 * selection. Reuse clears both states through the same setters.
 */
#include "platform/ui/collection_view_cell.h"

#include "platform/ui/collection_view.h"

namespace melvo::platform {

CollectionReusableView::CollectionReusableView(const Rect& frame) : View(frame) {}

CollectionReusableView::~CollectionReusableView() = default;

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
  setFrame(attributes.frame);
  setAlpha(attributes.alpha);
  setHidden(attributes.hidden);
  if (!(transform() == attributes.transform)) setTransform(attributes.transform);
  layer().setZPosition(static_cast<float>(attributes.zIndex));
}

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
  contentView_ = View::create(bounds());
  contentView_->setAutoresizingMask(kAutoresizingFlexibleSize);
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(ViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    backgroundView_->setAutoresizingMask(kAutoresizingFlexibleSize);
    insertSubview(backgroundView_, 0);
  }
}

void CollectionViewCell::setSelectedBackgroundView(ViewPtr view) {
  // The old view has to leave the tree before the pointer changes, because updateBackgrounds()
  // only looks at the new one.
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
  if (!selectedBackgroundView_) return;
  bool show = selected_ || highlighted_;
  if (show && selectedBackgroundView_->superviewPtr() != this) {
    selectedBackgroundView_->setFrame(bounds());
    selectedBackgroundView_->setAutoresizingMask(kAutoresizingFlexibleSize);
    // Directly below contentView_ also means above backgroundView_, which is inserted at index 0.
    insertSubviewBelow(selectedBackgroundView_, contentView_);
  } else if (!show && selectedBackgroundView_->superviewPtr() == this) {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateBackgrounds();
}

void CollectionViewCell::prepareForReuse() {
  CollectionReusableView::prepareForReuse();
  // Calling the setters only for a set state spares subclass overrides a call that changes
  // nothing.
  if (selected_) setSelected(false);
  if (highlighted_) setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  contentView_->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
  // While out of the tree it needs no frame, since updateBackgrounds() sizes it on insertion.
  if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() == this) {
    selectedBackgroundView_->setFrame(bounds());
  }
}

void CollectionViewCell::touchesBegan(const TouchSet& touches, const Event* event) {
  (void)touches;
  (void)event;
  auto cv = collectionView();
  if (cv) {
    auto path = cv->indexPathForCell(*this);
    auto d = cv->delegate();
    if (!cv->allowsSelection) return;
    // A cell without an index path or delegate skips the question and is highlighted anyway.
    if (path && d && !d->shouldHighlightItem(*cv, *path)) return;
    setHighlighted(true);
    if (path && d) d->didHighlightItem(*cv, *path);
    return;
  }
  setHighlighted(true);
}

void CollectionViewCell::touchesEnded(const TouchSet& touches, const Event* event) {
  // Keeps the cell alive until the method returns, even if a delegate callback drops the last
  // other reference to it.
  auto keep = shared();
  bool wasHighlighted = highlighted_;
  setHighlighted(false);
  auto cv = collectionView();
  if (!cv) return;
  auto path = cv->indexPathForCell(*this);
  if (wasHighlighted && path) {
    if (auto d = cv->delegate()) d->didUnhighlightItem(*cv, *path);
  }
  if (!touches.empty() && touches.front()) {
    Point p = touches.front()->locationIn(this);
    // Lifting outside the cell ends the highlight but does not count as a tap.
    if (!pointInside(p, event)) return;
  }
  cv->cellWasTapped(*this);
}

void CollectionViewCell::touchesCancelled(const TouchSet& touches, const Event* event) {
  (void)touches;
  (void)event;
  setHighlighted(false);
}

}  // namespace melvo::platform
