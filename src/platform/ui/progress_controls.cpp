/*
 * Keeps the state behind three drawn controls and works out the geometry that follows from it.
 * Setters clamp or refuse bad input and store the rest through setDrawn, without sending an event.
 * A tap travels through tapped_: touchesEnded or tapSegment fills it in, tapAction turns it into
 * the selection and sends valueChanged, and it is cleared afterwards. Because selected_ is a plain
 * index into segments_, inserting and removing segments must shift it too.
 */
#include "platform/ui/progress_controls.h"

#include <algorithm>
#include <cmath>

namespace melvo::platform {

// ---------------------------------------------------------------- page control

void PageControl::setNumberOfPages(int pages) {
  // The count is stored first so that the next call clamps the current page against the new range:
  // going from 5 pages to 3 while on page 4 leaves page 2.
  setDrawn(pages_, std::max(0, pages));
  setCurrentPage(current_);
}

// With no pages the upper bound would be -1, below the lower one, which std::clamp does not allow;
// hence the separate zero.
void PageControl::setCurrentPage(int page) { setDrawn(current_, pages_ == 0 ? 0 : std::clamp(page, 0, pages_ - 1)); }

Point PageControl::dotCentre(int page) const {
  const Rect b = bounds();
  // A row spans one pitch less than its count: 3 pages in bounds 100 wide starting at 0 give a row
  // of 32 and centres at 34, 50 and 66.
  const CGFloat row = pages_ > 0 ? (pages_ - 1) * kDotPitch : 0;
  return {b.midX() - row / 2 + page * kDotPitch, b.midY()};
}

Size PageControl::intrinsicContentSize() const {
  return {pages_ > 0 ? (pages_ - 1) * kDotPitch + kDotDiameter : 0, kHeight};
}

std::string PageControl::descriptionDetails() const {
  return "page " + std::to_string(current_ + (pages_ > 0 ? 1 : 0)) + " of " + std::to_string(pages_);
}

// ---------------------------------------------------------------- segmented control

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles, const Rect& frame) : Control(frame) {
  for (const auto& title : titles) segments_.push_back({title, nullptr});
}

void SegmentedControl::insertSegment(const std::string& title, int index) {
  const int at = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + at, Segment{title, nullptr});
  // A selection at or after the insertion point moves up with its segment: with 1 selected,
  // inserting at 1 makes it 2.
  if (selected_ != kNoSegment && selected_ >= at) ++selected_;
  pictureChanged();
}

void SegmentedControl::insertSegment(const ImagePtr& image, int index) {
  insertSegment(std::string(), index);
  // The count has grown by one, so clamping to the last index finds the slot just filled: with 2
  // segments before, index 9 becomes 2 both times.
  segments_[static_cast<std::size_t>(std::clamp(index, 0, numberOfSegments() - 1))].image = image;
  pictureChanged();
}

void SegmentedControl::removeSegment(int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  segments_.erase(segments_.begin() + index);
  if (selected_ == index) {
    selected_ = kNoSegment;
  } else if (selected_ > index) {
    --selected_;
  }
  pictureChanged();
}

void SegmentedControl::setTitle(const std::string& title, int index) {
  if (index >= 0 && index < numberOfSegments()) setDrawn(segments_[static_cast<std::size_t>(index)].title, title);
}

void SegmentedControl::setImage(const ImagePtr& image, int index) {
  if (index >= 0 && index < numberOfSegments()) setDrawn(segments_[static_cast<std::size_t>(index)].image, image);
}

const SegmentedControl::Segment* SegmentedControl::segment(int index) const {
  return index >= 0 && index < numberOfSegments() ? &segments_[static_cast<std::size_t>(index)] : nullptr;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  setDrawn(selected_, index >= 0 && index < numberOfSegments() ? index : kNoSegment);
}

Rect SegmentedControl::segmentRect(int index) const {
  const Rect b = bounds();
  if (segments_.empty()) return Rect::zero();
  const CGFloat w = b.width() / static_cast<CGFloat>(segments_.size());
  return {b.minX() + index * w, b.minY(), w, b.height()};
}

Size SegmentedControl::intrinsicContentSize() const { return {kNoIntrinsicMetric, kHeight}; }

std::string SegmentedControl::descriptionDetails() const {
  std::string out = "segments=" + std::to_string(segments_.size());
  if (const Segment* s = segment(selected_)) out += " selected=\"" + s->title + "\"";
  return out;
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const Event* event) {
  tapped_ = kNoSegment;
  if (!touches.empty() && !segments_.empty()) {
    const Point p = touches.front()->locationIn(this);
    const CGFloat w = bounds().width() / static_cast<CGFloat>(segments_.size());
    // Rounding down rather than towards zero keeps a point left of the bounds negative, so
    // tapAction ignores it instead of choosing segment 0.
    if (w > 0) tapped_ = static_cast<int>(std::floor((p.x - bounds().minX()) / w));
  }
  Control::touchesEnded(touches, event);
  tapped_ = kNoSegment;
}

void SegmentedControl::tapAction() {
  if (tapped_ < 0 || tapped_ >= numberOfSegments() || tapped_ == selected_) return;
  setDrawn(selected_, tapped_);
  sendActions(kControlEventValueChanged);
}

// Returns true even for the segment already selected, although tapAction then sends nothing.
bool SegmentedControl::tapSegment(int index) {
  if (index < 0 || index >= numberOfSegments() || !canReceiveTap()) return false;
  tapped_ = index;
  tapAction();
  tapped_ = kNoSegment;
  return true;
}

// ---------------------------------------------------------------- progress view

void ProgressView::setProgress(float progress, bool animated) {
  (void)animated;
  // Tested first because the comparisons inside clamp are false for NaN and would let it through.
  if (std::isnan(progress)) return;
  setDrawn(progress_, std::clamp(progress, 0.0f, 1.0f));
}

Rect ProgressView::fillRect() const {
  const Rect b = bounds();
  return {b.minX(), b.minY(), b.width() * progress_, b.height()};
}

std::string ProgressView::descriptionDetails() const {
  return "progress=" + std::to_string(static_cast<int>(std::lround(progress_ * 100))) + "%";
}

}  // namespace melvo::platform
