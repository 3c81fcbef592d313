#pragma once
// `BasicCell`: the tile of the basic, condensed and widescreen families (nib "BasicCell",
// registered under "GC_Basic", "GC_Condensed" and "GC_Widescreen"): a picture with an optional
// title line and meta line in a vertical stack, and a small "Tag Videos" mark on the picture.
// Its class method `height` is the item height the grids and horizontal rows lay out.
//
// The visibility and aspect rules follow the kind of the item drawn: they are applied on the
// first item and again whenever an item of another kind (or content) comes, so a reused cell
// never keeps the lines or the picture shape of an earlier kind.
#include <memory>
#include <optional>

#include "modules/base_module_cell.h"
#include "modules/cell_type.h"
#include "platform/graphics/geometry.h"

namespace melvo::platform {
class Constraint;
class ImageView;
class Label;
class NibRegistry;
class StackView;
}  // namespace melvo::platform

namespace melvo {

class BasicCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "BasicCell";
  static constexpr const char* kVideoTagImage = "Tag Videos";
  static constexpr platform::CGFloat kSquareRatio = 1.0;
  static constexpr platform::CGFloat kWideScreenRatio = 1.7777777777777777;

  explicit BasicCell(const platform::Rect& frame = platform::Rect::zero()) : BaseModuleCell(frame) {}
  const char* className() const override { return "BasicCell"; }
  static void registerNib(platform::NibRegistry& registry);

  // `BasicCell.height(of:for:)`, not rounded: the picture side (w for basic and condensed,
  // w × 0.5625 for wideScreen); content title adds one line of the item-title font plus 8,
  // content all also one line of the item-meta font plus 2; vekTuneArtist is w plus one title
  // line plus 8; every other kind 0.
  static platform::CGFloat height(const CellType& type, platform::CGFloat width);

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  // Nothing without an item: otherwise the lines, the picture and the video mark of `data`.
  void refreshView() override;
  // The base's, then the title, the subtitle and the picture emptied.
  void prepareForReuse() override;
  void layoutSubviews() override;

  platform::ViewPtr xibContentView;
  std::shared_ptr<platform::StackView> stackView;
  platform::ViewPtr imageContainerView;
  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::ImageView> tagImageView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subTitleLabel;
  // width = height × multiplier on the image container.
  std::shared_ptr<platform::Constraint> imageContainerAspectRatio;
  bool isFirstLayout = true;

 private:
  // The visibility, spacing and aspect rules of the kind.
  void applyLayout(const CellType& type);
  std::optional<CellType> laidOutType_;
};

}  // namespace melvo
