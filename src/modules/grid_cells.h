#pragma once
// The small views the grid screens and rows need beside the item cells, each from its nib built
// in code and each repainting on the light/dark switch:
//   `LoaderFooterView`     the loading footer of a paginated grid;
//   `TagsCell`             the pill-shaped chip of the tag strip (selected or not);
//   `ViewAllCellVertical`  the view-all tile that ends a vertical caller-tune row.
// (The "more" tile of the older scrollers, `SideScrollerMore`, lives with the scrollers in
// feeds.) Main thread only.
#include <memory>

#include "foundation_ui/mode_aware_cells.h"

namespace melvo::platform {
class ActivityIndicator;
class ImageView;
class Label;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

class Tag;

class LoaderFooterView : public platform::CollectionReusableView, public DarkModeProtocol {
 public:
  static constexpr const char* nibName = "LoaderFooterView";
  static constexpr const char* reuseId = "LoaderFooterView";

  explicit LoaderFooterView(const platform::Rect& frame = platform::Rect::zero()) : CollectionReusableView(frame) {}
  const char* className() const override { return "LoaderFooterView"; }
  static void registerNib(platform::NibRegistry& registry);

  // Subscribes to the mode switch, then paints.
  void awakeFromNib() override;
  // Clear background; the spinner in fillColor.
  void updateUIMode() override;

  std::shared_ptr<platform::ActivityIndicator> loader;
};

class TagsCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kNibName = "TagsCell";
  static constexpr platform::CGFloat kChipHeight = 30;
  static constexpr platform::CGFloat kTitleInset = 16;

  explicit TagsCell(const platform::Rect& frame = platform::Rect::zero()) : BaseCollectionViewCell(frame) {}
  const char* className() const override { return "TagsCell"; }
  static void registerNib(platform::NibRegistry& registry);

  // The base's, then a paint, a 1-point border and the title font.
  void awakeFromNib() override;
  // Corner radius half the height: a pill.
  void layoutSubviews() override;
  // Forgets the tag and its title, then paints (which does nothing without a tag).
  void prepareForReuse() override;
  // Paints the chip by the tag's selection; nothing without a tag.
  void updateUIMode() override;
  // Selected: highlightColor with a bgColor border and white title; otherwise menuBGColor with
  // a subtleColor border and itemTitleColor title.
  void mark(bool selected);
  // The title's width plus its insets, a chip high (the strip sizes its items by it).
  platform::Size intrinsicContentSize() const override;
  platform::Size sizeThatFits(const platform::Size& size) const override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<Tag> data;
};

class ViewAllCellVertical : public BaseCollectionViewCell {
 public:
  static constexpr const char* kNibName = "ViewAllCellVertical";
  static constexpr const char* kReuseId = "GC_ViewAllVertical";
  static constexpr const char* kIconImage = "Icon Disclosure";
  static constexpr const char* kLabelText = "View All";

  explicit ViewAllCellVertical(const platform::Rect& frame = platform::Rect::zero())
      : BaseCollectionViewCell(frame) {}
  const char* className() const override { return "ViewAllCellVertical"; }
  static void registerNib(platform::NibRegistry& registry);

  // The base's, then the label font, the template icon and a paint.
  void awakeFromNib() override;
  void updateUIMode() override;

  platform::ViewPtr containerView;
  std::shared_ptr<platform::Label> viewAllLabel;
  std::shared_ptr<platform::ImageView> iconDisclosure;
};

}  // namespace melvo
