/*
 * Lines up its visible arranged views along one axis, with gaps between them. Each view is
 * measured as a length along the axis and a breadth across it, so the same arithmetic serves rows
 * and columns, and x and y return only when frames are built. layoutSubviews fits the lengths to
 * the room by the distribution and then places each view by the alignment; intrinsicContentSize
 * adds up the same measures without fitting them. arranged_ is kept apart from the subviews: it
 * sets the order, and a subview outside it is not placed.
 */
#include "platform/ui/stack_view.h"

#include <algorithm>
#include <numeric>

namespace melvo::platform {

namespace {

bool horizontal(LayoutAxis axis) { return axis == LayoutAxis::Horizontal; }

// A view's natural length along the axis and breadth across it.
Size naturalSize(const View& view, LayoutAxis axis) {
  // Each side falls back to the present frame on its own, so a view without an intrinsic width is
  // measured by the width it last had. A view 40 wide and 20 high gives {20, 40} in a column: the
  // width of the result is the length along the axis.
  Size intrinsic = view.intrinsicContentSize();
  Size current = view.frame().size;
  float w = intrinsic.width != kNoIntrinsicMetric ? intrinsic.width : current.width;
  float h = intrinsic.height != kNoIntrinsicMetric ? intrinsic.height : current.height;
  return horizontal(axis) ? Size{w, h} : Size{h, w};  // {along, across}
}

}  // namespace

StackView::StackView(const Rect& frame) : View(frame) {}

StackView::StackView(const std::vector<ViewPtr>& arrangedSubviews) : View(Rect::zero()) {
  for (auto& v : arrangedSubviews) addArrangedSubview(v);
}

void StackView::setAxis(LayoutAxis axis) {
  axis_ = axis;
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}
void StackView::setSpacing(CGFloat spacing) {
  spacing_ = spacing;
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}
void StackView::setCustomSpacing(CGFloat spacing, const ViewPtr& afterView) {
  if (!afterView) return;
  // Drops the view's earlier entry along with those of views that are gone, so a view has one
  // entry at most. Passing the default spacing therefore just removes it.
  customSpacing_.erase(std::remove_if(customSpacing_.begin(), customSpacing_.end(),
                                      [&](const auto& e) { return e.first.expired() || e.first.lock() == afterView; }),
                       customSpacing_.end());
  if (spacing != kStackViewSpacingUseDefault) customSpacing_.emplace_back(afterView, spacing);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

CGFloat StackView::customSpacingAfterView(const ViewPtr& view) const {
  // Compared by owner, not locked: the stack is measured at every layout of its lines.
  for (const auto& [weak, spacing] : customSpacing_) {
    // Two pointers share an owner when neither orders before the other.
    if (view && !weak.expired() && !weak.owner_before(view) && !view.owner_before(weak)) return spacing;
  }
  return kStackViewSpacingUseDefault;
}

CGFloat StackView::gapAfter(const ViewPtr& view) const {
  if (customSpacing_.empty()) return spacing_;
  const CGFloat custom = customSpacingAfterView(view);
  // The default is a marker, not a distance, so it must be replaced before it is added to
  // anything.
  return custom == kStackViewSpacingUseDefault ? spacing_ : custom;
}

std::vector<float> StackView::gapsBetween(const std::vector<ViewPtr>& views) const {
  std::vector<float> gaps;
  // One gap fewer than views. Writing i + 1 on the left keeps an empty list from wrapping the
  // unsigned size.
  for (size_t i = 0; i + 1 < views.size(); ++i) gaps.push_back(gapAfter(views[i]));
  return gaps;
}

bool StackView::alignsOnBaselines() const {
  // In a column the baseline alignments do not apply, and layoutSubviews treats them as Fill.
  return horizontal(axis_) &&
         (alignment_ == StackViewAlignment::FirstBaseline || alignment_ == StackViewAlignment::LastBaseline);
}

std::vector<float> StackView::baselineTops(const std::vector<ViewPtr>& views, const std::vector<float>& breadths,
                                           float* extent) const {
  // Lowers each view until its baseline meets the lowest one. Baselines 12 and 20 with breadths 16
  // and 26 give tops 8 and 0, and an extent of 26. Expects one breadth per view.
  bool first = alignment_ == StackViewAlignment::FirstBaseline;
  std::vector<float> baselines(views.size());
  float line = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    Size size{views[i]->frame().size.width, breadths[i]};
    Size natural = naturalSize(*views[i], axis_);
    // The length is the width because callers come here only for a horizontal axis.
    size.width = natural.width;
    baselines[i] = first ? views[i]->firstBaselineFromTop(size) : views[i]->lastBaselineFromTop(size);
    line = std::max(line, baselines[i]);
  }
  std::vector<float> tops(views.size());
  float bottom = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    tops[i] = line - baselines[i];
    bottom = std::max(bottom, tops[i] + breadths[i]);
  }
  if (extent) *extent = bottom;
  return tops;
}

void StackView::setDistribution(StackViewDistribution distribution) {
  distribution_ = distribution;
  // The intrinsic size does not depend on the distribution, so only the layout is redone.
  setNeedsLayout();
}
void StackView::setAlignment(StackViewAlignment alignment) {
  alignment_ = alignment;
  setNeedsLayout();
}
void StackView::setLayoutMarginsRelativeArrangement(bool value) {
  marginsRelative_ = value;
  setNeedsLayout();
}

void StackView::addArrangedSubview(const ViewPtr& view) {
  if (!view || view.get() == this) return;
  // A view already arranged moves to the end.
  insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const ViewPtr& view, size_t index) {
  // An ancestor is refused because adding it below itself would make a loop in the view tree.
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  if (it != arranged_.end()) {
    size_t old = static_cast<size_t>(it - arranged_.begin());
    arranged_.erase(it);
    // Erasing shifted the later views down by one. Moving A to index 2 in [A, B, C] leaves [B, C],
    // and index 1 then gives [B, A, C], with A before the view that stood at 2.
    if (index > old) --index;
  }
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<long>(index), view);
  // A view that is already a child keeps its place among the subviews, so its drawing order does
  // not follow its place in the stack.
  if (view->superviewPtr() != this) addSubview(view);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void StackView::removeArrangedSubview(const ViewPtr& view) {
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  if (it == arranged_.end()) return;
  // The view stays a subview with its present frame; it is just no longer placed.
  arranged_.erase(it);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void StackView::willRemoveSubview(View* subview) {
  // A view leaving the hierarchy leaves the arrangement too, or the next layout would still
  // reserve room for it.
  arranged_.erase(std::remove_if(arranged_.begin(), arranged_.end(),
                                 [subview](const ViewPtr& v) { return v.get() == subview; }),
                  arranged_.end());
  setNeedsLayout();
}

void StackView::subviewHiddenDidChange(View* subview) {
  // Hidden views take no room and no gap, so hiding an arranged one changes both the layout and
  // the natural size. Other subviews do not matter here.
  if (std::any_of(arranged_.begin(), arranged_.end(), [subview](const ViewPtr& v) { return v.get() == subview; })) {
    setNeedsLayout();
    invalidateIntrinsicContentSize();
  }
}

std::vector<ViewPtr> StackView::visibleArranged() const {
  std::vector<ViewPtr> out;
  for (auto& v : arranged_) {
    if (!v->isHidden()) out.push_back(v);
  }
  return out;
}

Rect StackView::arrangementRect() const {
  return marginsRelative_ ? bounds().inset(layoutMargins()) : bounds();
}

void StackView::layoutSubviews() {
  auto views = visibleArranged();
  if (views.empty()) return;
  const size_t n = views.size();
  Rect area = arrangementRect();
  const bool h = horizontal(axis_);
  const float along = h ? area.size.width : area.size.height;
  const float across = h ? area.size.height : area.size.width;
  const float start = h ? area.origin.x : area.origin.y;
  const float crossStart = h ? area.origin.y : area.origin.x;

  std::vector<float> lengths(n), breadths(n);
  for (size_t i = 0; i < n; ++i) {
    Size s = naturalSize(*views[i], axis_);
    lengths[i] = std::max(0.0f, s.width);
    breadths[i] = std::max(0.0f, s.height);
  }
  std::vector<float> gapList = gapsBetween(views);
  const float gaps = std::accumulate(gapList.begin(), gapList.end(), 0.0f);

  // Shares a surplus (extra > 0) or a shortage (extra < 0) the Fill way.
  auto fill = [&](float extra) {
    if (extra > 0) {
      size_t pick = 0;
      for (size_t i = 1; i < n; ++i) {
        // The strict comparison lets the first of several equal views win, and that one view takes
        // the whole surplus.
        if (views[i]->contentHuggingPriority(axis_) < views[pick]->contentHuggingPriority(axis_)) pick = i;
      }
      lengths[pick] += extra;
    } else if (extra < 0) {
      std::vector<size_t> order(n);
      std::iota(order.begin(), order.end(), 0);
      // Least resistant first; among equals the later view gives way first.
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        float ra = views[a]->contentCompressionResistancePriority(axis_);
        float rb = views[b]->contentCompressionResistancePriority(axis_);
        if (ra != rb) return ra < rb;
        return a > b;
      });
      float missing = -extra;
      for (size_t i : order) {
        // A view gives up at most its whole length before the next is asked. With lengths 50 and
        // 30, equal priorities and 40 missing, the second drops to 0 and the first to 40. If the
        // gaps alone exceed the room, the lengths end at 0 and the rest overflows.
        float take = std::min(missing, lengths[i]);
        lengths[i] -= take;
        missing -= take;
        if (missing <= 0) break;
      }
    }
  };

  float sum = std::accumulate(lengths.begin(), lengths.end(), 0.0f);
  switch (distribution_) {
    case StackViewDistribution::FillEqually: {
      // Natural lengths are ignored: 100 points with three views and two gaps of 5 give each view
      // 30.
      float each = std::max(0.0f, (along - gaps) / static_cast<float>(n));
      std::fill(lengths.begin(), lengths.end(), each);
      break;
    }
    case StackViewDistribution::EqualSpacing:
      if (sum + gaps <= along) {
        // The spare room is shared evenly on top of the gaps.
        if (n > 1) {
          // With 100 points, lengths adding up to 60 and two gaps of 5, each gap grows by 15 to
          // 20. A single view has no gap to widen and keeps its natural length at the start.
          float extra = (along - sum - gaps) / static_cast<float>(n - 1);
          for (float& g : gapList) g += extra;
        }
      } else {
        fill(along - sum - gaps);
      }
      break;
    case StackViewDistribution::Fill:
      fill(along - sum - gaps);
      break;
  }

  std::vector<float> tops;
  // Filled in only for baselines in a row, the one case in which the loop below reads it.
  if (alignsOnBaselines()) tops = baselineTops(views, breadths, nullptr);
  float cursor = start;
  for (size_t i = 0; i < n; ++i) {
    float b = breadths[i];
    float c = crossStart;
    switch (alignment_) {
      case StackViewAlignment::Fill: b = across; break;
      case StackViewAlignment::Leading: break;
      case StackViewAlignment::Center: c = crossStart + (across - b) / 2; break;
      case StackViewAlignment::Trailing: c = crossStart + across - b; break;
      case StackViewAlignment::FirstBaseline:
      case StackViewAlignment::LastBaseline:
        if (h) {
          c = crossStart + tops[i];
        } else {
          b = across;
        }
        break;
    }
    Rect f = h ? Rect{cursor, c, lengths[i], b} : Rect{c, cursor, b, lengths[i]};
    views[i]->setFrame(f);
    // The gap list is one shorter than the views, so the last view must not read from it.
    cursor += lengths[i] + (i + 1 < n ? gapList[i] : 0);
  }
}

Size StackView::intrinsicContentSize() const {
  float along = 0, across = 0;
  if (alignsOnBaselines()) {
    auto views = visibleArranged();
    std::vector<float> breadths;
    for (auto& v : views) {
      Size s = naturalSize(*v, axis_);
      along += s.width;
      across = std::max(across, s.height);
      breadths.push_back(s.height);
    }
    for (float g : gapsBetween(views)) along += g;
    // Replaces the largest breadth, which can be too small once views are shifted: two views 20
    // high with baselines at 15 and 5 need 30.
    baselineTops(views, breadths, &across);
  } else {
    // The visible views in place, without a list of them: a cell's stack is measured at each
    // of its layouts. The lengths first, then the gap after every visible view but the last.
    const ViewPtr* last = nullptr;
    for (const ViewPtr& v : arranged_) {
      if (v->isHidden()) continue;
      Size s = naturalSize(*v, axis_);
      along += s.width;
      across = std::max(across, s.height);
      last = &v;
    }
    for (const ViewPtr& v : arranged_) {
      // Compares addresses within arranged_, so the loop ends at the last visible view itself.
      // When all are hidden, last stays null and nothing is added.
      if (&v == last) break;
      if (!v->isHidden()) along += gapAfter(v);
    }
  }
  Size out = horizontal(axis_) ? Size{along, across} : Size{across, along};
  // Matches the inset taken in arrangementRect, so a stack given this size has its full natural
  // room inside the margins.
  if (marginsRelative_) {
    out.width += layoutMargins().horizontal();
    out.height += layoutMargins().vertical();
  }
  return out;
}

// The offered size plays no part: the stack asks for its natural size even where less room is on
// offer.
Size StackView::sizeThatFits(const Size&) const { return intrinsicContentSize(); }

}  // namespace melvo::platform
