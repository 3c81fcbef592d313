#pragma once
// Three small controls that show a state and are drawn by the renderer as the platform draws
// them: `PageControl` (a row of dots, the current page's highlighted), `SegmentedControl` (a
// rounded bar of titled or pictured segments, the selected one filled) and `ProgressView` (a
// track filled from the left to the progress). Setting their state in code sends nothing (it
// marks their picture); a tap on a segment selects it and sends valueChanged.
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/control.h"

namespace melvo::platform {

class PageControl : public Control {
 public:
  static constexpr CGFloat kDotDiameter = 7;
  static constexpr CGFloat kDotPitch = 16;  // from one dot's centre to the next
  static constexpr CGFloat kHeight = 26;

  explicit PageControl(const Rect& frame = Rect::zero()) : Control(frame) {}
  static std::shared_ptr<PageControl> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<PageControl>(frame);
  }
  const char* className() const override { return "PageControl"; }

  int numberOfPages() const { return pages_; }
  // Negative counts as none; the current page is clamped into the new range.
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { setDrawn(hidesForSinglePage_, hides); }
  // Unset: the tint colour at a third of its opacity for the others, the tint colour for the
  // current one.
  const std::optional<Color>& pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(std::optional<Color> color) { setDrawn(pageTint_, color); }
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentPageTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color) { setDrawn(currentPageTint_, color); }
  // The centre of a page's dot, in the control's coordinates (the row centred in the bounds).
  Point dotCentre(int page) const;

  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size&) const override { return intrinsicContentSize(); }
  std::string descriptionDetails() const override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> pageTint_;
  std::optional<Color> currentPageTint_;
};

class SegmentedControl : public Control {
 public:
  static constexpr CGFloat kHeight = 32;
  static constexpr CGFloat kCornerRadius = 4;
  static constexpr int kNoSegment = -1;

  // A segment shows its image when it has one, else its title.
  struct Segment {
    std::string title;
    ImagePtr image;
  };

  explicit SegmentedControl(const Rect& frame = Rect::zero()) : Control(frame) {}
  explicit SegmentedControl(const std::vector<std::string>& titles, const Rect& frame = Rect::zero());
  static std::shared_ptr<SegmentedControl> create(const std::vector<std::string>& titles,
                                                  const Rect& frame = Rect::zero()) {
    return std::make_shared<SegmentedControl>(titles, frame);
  }
  const char* className() const override { return "SegmentedControl"; }

  int numberOfSegments() const { return static_cast<int>(segments_.size()); }
  // At `index` (clamped to the ends); the selection stays on its segment.
  void insertSegment(const std::string& title, int index);
  void insertSegment(const ImagePtr& image, int index);
  void removeSegment(int index);
  void setTitle(const std::string& title, int index);
  void setImage(const ImagePtr& image, int index);
  const Segment* segment(int index) const;
  int selectedSegmentIndex() const { return selected_; }
  // An index out of range selects none.
  void setSelectedSegmentIndex(int index);
  // The segments share the width equally.
  Rect segmentRect(int index) const;
  // Unset: the tint colour (the outline, dividers, the selected segment's fill and the other
  // segments' titles); the selected segment's title takes the background colour (white unset).
  const std::optional<Color>& selectedSegmentTintColor() const { return selectedTint_; }
  void setSelectedSegmentTintColor(std::optional<Color> color) { setDrawn(selectedTint_, color); }

  Size intrinsicContentSize() const override;
  std::string descriptionDetails() const override;

  // A lift inside selects the segment under the finger (valueChanged when it changed).
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  // Selects the segment as a tap would; false when the control takes no tap or the index is
  // out of range.
  bool tapSegment(int index);

 protected:
  void tapAction() override;

 private:
  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  int tapped_ = kNoSegment;
  std::optional<Color> selectedTint_;
};

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
 public:
  static constexpr CGFloat kHeight = 4;

  explicit ProgressView(const Rect& frame = Rect::zero()) : View(frame) {}
  static std::shared_ptr<ProgressView> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<ProgressView>(frame);
  }
  const char* className() const override { return "ProgressView"; }

  float progress() const { return progress_; }
  // Clamped to [0, 1]; a value that is not a number is ignored.
  void setProgress(float progress, bool animated = false);
  ProgressViewStyle style() const { return style_; }
  void setStyle(ProgressViewStyle style) { setDrawn(style_, style); }
  // Unset: the tint colour for the fill; a light grey track (none in the bar style).
  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> color) { setDrawn(progressTint_, color); }
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> color) { setDrawn(trackTint_, color); }
  // The filled part of the track, in the view's coordinates.
  Rect fillRect() const;

  Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, kHeight}; }
  std::string descriptionDetails() const override;

 private:
  float progress_ = 0;
  ProgressViewStyle style_ = ProgressViewStyle::Default;
  std::optional<Color> progressTint_;
  std::optional<Color> trackTint_;
};

}  // namespace melvo::platform
