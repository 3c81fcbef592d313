#pragma once
// A stack view lays its arranged subviews out in a row or a column, for real, in
// layoutSubviews: hidden ones are skipped; each takes its intrinsic size (or, without one, its
// current frame size) along the axis, and the distribution shares the room:
//   Fill          extra room goes to the view that hugs least (lowest content-hugging
//                 priority; the first of equals), missing room is taken from the view that
//                 resists compression least (the last of equals) and then the next ones;
//   FillEqually   every view gets the same length;
//   EqualSpacing  views keep their lengths and the gaps grow (never below spacing); when they
//                 do not fit, they shrink as with Fill.
// The gap after a view is the stack's spacing unless a custom spacing was set after it (a
// hidden view and its custom spacing take no room).
// Across the axis the alignment places them: Fill stretches them, the others keep their
// intrinsic (or current) breadth at the start, centre or end. In a row, FirstBaseline and
// LastBaseline move each view so that its first (last) baseline lies on one line, the lowest
// one the views need, measured from the top; views without text use their bottom edge. In a
// column the baseline alignments fill, as Fill does. The enumerations carry the platform's
// raw values, which the screens' code gives as numbers.
#include <limits>
#include <vector>

#include "platform/ui/view.h"

namespace melvo::platform {

enum class StackViewDistribution { Fill = 0, FillEqually = 1, EqualSpacing = 3 };
enum class StackViewAlignment {
  Fill = 0,
  Leading = 1,
  Top = Leading,
  FirstBaseline = 2,
  Center = 3,
  Trailing = 4,
  Bottom = Trailing,
  LastBaseline = 5,
};

// A custom spacing of this value means "the stack's spacing".
inline constexpr CGFloat kStackViewSpacingUseDefault = std::numeric_limits<CGFloat>::max();

class StackView : public View {
 public:
  explicit StackView(const Rect& frame = Rect::zero());
  explicit StackView(const std::vector<ViewPtr>& arrangedSubviews);
  static std::shared_ptr<StackView> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<StackView>(frame);
  }
  const char* className() const override { return "StackView"; }

  LayoutAxis axis() const { return axis_; }
  void setAxis(LayoutAxis axis);
  CGFloat spacing() const { return spacing_; }
  void setSpacing(CGFloat spacing);
  // The gap after one arranged view (kStackViewSpacingUseDefault: the spacing again).
  void setCustomSpacing(CGFloat spacing, const ViewPtr& afterView);
  CGFloat customSpacingAfterView(const ViewPtr& view) const;
  StackViewDistribution distribution() const { return distribution_; }
  void setDistribution(StackViewDistribution distribution);
  StackViewAlignment alignment() const { return alignment_; }
  void setAlignment(StackViewAlignment alignment);
  bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
  void setLayoutMarginsRelativeArrangement(bool value);

  const std::vector<ViewPtr>& arrangedSubviews() const { return arranged_; }
  // Also adds the view as a subview (on top) when it is not one yet.
  void addArrangedSubview(const ViewPtr& view);
  void insertArrangedSubview(const ViewPtr& view, size_t index);
  // Stops arranging the view; it stays a subview (as on the platform).
  void removeArrangedSubview(const ViewPtr& view);

  void layoutSubviews() override;
  // The arranged (visible) views' lengths plus spacing along the axis, the largest breadth across.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size& size) const override;
  void willRemoveSubview(View* subview) override;
  void subviewHiddenDidChange(View* subview) override;

 private:
  std::vector<ViewPtr> visibleArranged() const;
  Rect arrangementRect() const;
  // The gaps between consecutive visible views.
  std::vector<float> gapsBetween(const std::vector<ViewPtr>& views) const;
  // The gap after one visible view that another follows.
  CGFloat gapAfter(const ViewPtr& view) const;
  // Baseline alignment in a row: each view's top (from the arrangement's top) for its
  // breadth, and the extent they need.
  bool alignsOnBaselines() const;
  std::vector<float> baselineTops(const std::vector<ViewPtr>& views, const std::vector<float>& breadths,
                                  float* extent) const;

  std::vector<ViewPtr> arranged_;
  std::vector<std::pair<std::weak_ptr<View>, CGFloat>> customSpacing_;
  LayoutAxis axis_ = LayoutAxis::Horizontal;
  CGFloat spacing_ = 0;
  StackViewDistribution distribution_ = StackViewDistribution::Fill;
  StackViewAlignment alignment_ = StackViewAlignment::Fill;
  bool marginsRelative_ = false;
};

}  // namespace melvo::platform
