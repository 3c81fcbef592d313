#pragma once
// The parts of a scroller row: its collection view (`SideScrollerCV`), the flow layout that can
// snap page by page (`SideScrollerCVFLayout`), and the feature views shown in the section
// header position before the tiles: `SideScrollerDoubleFeature` (double widescreen rows),
// `SideScrollerWidescreenFeature` (condensed rows) and `SideScrollerVideoFeature` (video rows),
// all `SideScrollerFeature`s. A tap on a feature opens its item; a long or firm press opens
// the item's options sheet. Main thread only.
#include <memory>
#include <string>

#include "feeds/tile_press.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/flow_layout.h"
#include "shell/row_kinds.h"

namespace melvo::platform {
class ImageView;
class Label;
class TextView;
}  // namespace melvo::platform

namespace melvo {

class MelvoBadge;

class SideScrollerCV : public platform::CollectionView, public SideScrollerCollection {
 public:
  using CollectionView::CollectionView;
  static std::shared_ptr<SideScrollerCV> create(const platform::Rect& frame,
                                                std::shared_ptr<platform::CollectionViewLayout> layout) {
    return View::make<SideScrollerCV>(frame, std::move(layout));
  }
  const char* className() const override { return "SideScrollerCV"; }

  // Stored for the screens' flow-layout answers; the view itself does nothing with them.
  platform::Size itemSize() const { return itemSize_; }
  void setItemSize(const platform::Size& size) { itemSize_ = size; }
  platform::EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const platform::EdgeInsets& insets) { sectionInset_ = insets; }

 private:
  platform::Size itemSize_;
  platform::EdgeInsets sectionInset_;
};

class SideScrollerCVFLayout : public platform::CollectionViewFlowLayout {
 public:
  static std::shared_ptr<SideScrollerCVFLayout> create() { return std::make_shared<SideScrollerCVFLayout>(); }
  static constexpr double kFlickVelocity = 0.39;

  double pageWidth() const;
  double flickVelocity() const { return kFlickVelocity; }
  // Paged: the page nearest to where the drag ended, or the next one in the direction of a
  // flick faster than flickVelocity that ends further than half a page from it.
  platform::Point targetContentOffset(platform::Point proposedContentOffset,
                                      platform::Point velocity) const override;
  bool isPaged = false;
};

class SideScrollerFeature : public PressableTile<platform::CollectionReusableView>, public DarkModeProtocol,
                            public AccessibleCell {
 public:
  // A featured item counts as a grid tile to accessibility, read out by its title's plain text.
  AccessCellKind accessCellKind() const override { return AccessCellKind::FeatureItem; }
  std::string accessTitle() const override;

  static constexpr platform::CGFloat kLeftInset = 27;
  static constexpr platform::CGFloat kBottomSpace = 15;

  explicit SideScrollerFeature(const platform::Rect& frame = platform::Rect::zero());
  ~SideScrollerFeature() override;
  const char* className() const override { return "SideScrollerFeature"; }

  // Builds the views at the size the feature has; a feature made without a size (as the
  // collection view makes it) is built when it gets its layout frame.
  virtual void initView();
  void didCreate() override;
  void applyLayoutAttributes(const platform::CollectionViewLayoutAttributes& attributes) override;
  void updateUIMode() override;
  virtual void setData(const Value& item);
  virtual void setTitleAndSubtitle(const std::string& title, const std::string& subtitle);
  std::string getCurrentTitle() const;
  const platform::TextAttributes& getTitleAttributes() const { return titleStyles_; }
  void prepareForReuse() override;
  void layoutSubviews() override;

  const platform::ViewPtr& contentView() const { return contentView_; }
  const std::shared_ptr<platform::ImageView>& image() const { return image_; }
  const std::shared_ptr<platform::TextView>& label() const { return label_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const Value& cellData() const { return cellData_; }
  Value trackingDict = Value::object();

 protected:
  bool built() const { return built_; }
  Value cellData_ = Value::object();
  platform::TextAttributes titleStyles_, metaStyles_;
  platform::ViewPtr bevel_;
  platform::ViewPtr contentView_;
  std::shared_ptr<platform::ImageView> image_;
  std::shared_ptr<platform::TextView> label_;

 private:
  // A tap opens the item (after the base's touch end).
  void tapEnded(const platform::TouchSet& touches, const platform::Event* event) override;
  bool built_ = false;
};

class SideScrollerDoubleFeature : public SideScrollerFeature {
 public:
  using SideScrollerFeature::SideScrollerFeature;
  const char* className() const override { return "SideScrollerDoubleFeature"; }
  void initView() override;
  void updateUIMode() override;
  void setData(const Value& item) override;
  const platform::ViewPtr& divider() const { return divider_; }
  const std::string& currentTitle() const { return currentTitle_; }

 private:
  platform::ViewPtr divider_;
  std::string currentTitle_;
};

class SideScrollerWidescreenFeature : public SideScrollerFeature {
 public:
  static constexpr const char* kMoreFromFormat = "More from %@";
  static constexpr platform::CGFloat kBadgeLift = 10;

  using SideScrollerFeature::SideScrollerFeature;
  const char* className() const override { return "SideScrollerWidescreenFeature"; }
  void initView() override;
  void setData(const Value& item) override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  void showBadge(const std::string& text);
  void hideBadge();
  void centerText(platform::TextView& textView);
  const std::shared_ptr<platform::Label>& topLabel() const { return topLabel_; }
  const std::shared_ptr<MelvoBadge>& badge() const { return badge_; }

 private:
  void shapeArtwork();
  std::shared_ptr<platform::Label> topLabel_;
  std::shared_ptr<MelvoBadge> badge_;
};

class SideScrollerVideoFeature : public SideScrollerFeature {
 public:
  static constexpr std::uint32_t kAvatarBackground = 1184274;
  static constexpr int kMaxAvatars = 4;

  using SideScrollerFeature::SideScrollerFeature;
  const char* className() const override { return "SideScrollerVideoFeature"; }
  void initView() override;
  // Takes the whole section: its feature item fills the view, its first items give the avatars.
  void setData(const Value& section) override;
  // The same for a section that holds only its first items: `itemCount` counts them all.
  void setData(const Value& section, long itemCount);
  void setTitleAndSubtitle(const std::string& title, const std::string& subtitle) override;
  void layoutSubviews() override;
  const std::shared_ptr<platform::Label>& plusLabel() const { return plusLabel_; }
  const platform::ViewPtr& imageGroup() const { return imageGroup_; }
  const Value& moduleData() const { return moduleData_; }

 private:
  Value moduleData_ = Value::object();
  std::shared_ptr<platform::Label> plusLabel_;
  platform::ViewPtr imageGroup_;
};

}  // namespace melvo
