#pragma once
// `GridCV`, the vertically scrolling collection view of the paginated grid pages: tiles of one
// section type (grid basic, condensed or widescreen, carousel or description) in a flow layout
// whose tile size and spacing come from the feed geometry for the width of the page's view. It
// registers the tile, header and footer views a grid page dequeues and keeps copies of its
// layout's attributes, which the page's layout delegate reads. Main thread only.
#include <memory>

#include "feed_layout/section_types.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"

namespace melvo {

class GridCV : public platform::CollectionView {
 public:
  static constexpr const char* kFooterId = "GridFooter";
  static constexpr const char* kAccessibilityLabel = "collection_view";
  static constexpr platform::CGFloat kSideInset = 27;
  static constexpr platform::CGFloat kBottomInset = 15;
  static constexpr platform::CGFloat kLineSpacing = 17;

  GridCV(const platform::Rect& frame, std::shared_ptr<platform::CollectionViewLayout> layout,
         std::weak_ptr<platform::View> parentView, SectionType type, bool meta, bool typeSet);
  // The designated maker: a grid of `type` tiles sized for `parentView`'s width.
  static std::shared_ptr<GridCV> create(const platform::Rect& frame, const std::shared_ptr<platform::View>& parentView,
                                        SectionType type, bool meta);
  // With a layout of the caller's: grid basic, attributes copied from that layout.
  static std::shared_ptr<GridCV> create(const platform::Rect& frame,
                                        std::shared_ptr<platform::CollectionViewLayout> layout);
  const char* className() const override { return "GridCV"; }
  void didCreate() override;

  void initUI();
  void registerClasses();
  void storeCVAttributeReferences();
  // The layout attributes again for the parent view's current width, copied and applied.
  void resetGrid();

  SectionType gridType = SectionCode::GridBasic;
  platform::Size itemSize;
  platform::EdgeInsets sectionInset;
  double minimumInteritemSpacing = 0;
  double minimumLineSpacing = 0;

 private:
  // Creates the flow layout the first time; sets its attributes for `view`, `type` and `meta`.
  static void applyDefaultLayout(platform::CollectionViewFlowLayout& layout, const platform::View* view,
                                 SectionType type, bool meta);

  std::weak_ptr<platform::View> parentView_;
  bool meta_ = false;
  bool typeSet_ = false;
};

using GridCVPtr = std::shared_ptr<GridCV>;

}  // namespace melvo
