#pragma once
// `SideScroller_n`, the table row that shows one scroller section (codes above 999) of a module
// list: one horizontal `SideScrollerCV` on a `SideScrollerCVFLayout`. The row holds no items:
// the screen that owns the table becomes its collection view's data source and delegate (the
// tag is the section index), dequeues `GridCell_n` or `MultiItemCell` tiles for the items, and
// answers the section header and footer requests with the row's feature and more-footer class
// methods. The row decides its reuse id, the tile size, spacing and insets, and registers the
// tile, feature and footer classes. Main thread only.
#include <memory>
#include <string>

#include "feed_layout/section_types.h"
#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/table_view_cell.h"
#include "shell/row_kinds.h"

namespace melvo::platform {
class TableView;
}  // namespace melvo::platform

namespace melvo {

class SideScrollerCV;
class SideScrollerCVFLayout;

class SideScroller_n : public platform::TableViewCell, public SideScrollerRow, public DarkModeProtocol {
 public:
  static constexpr platform::CGFloat kSideInset = 27;
  static constexpr platform::CGFloat kBottomInset = 15;
  static constexpr platform::CGFloat kDoubleRowGap = 16;

  // initWithStyle:forTable:withType:andMeta:reuseIdentifier: (the row is built at once).
  SideScroller_n(platform::TableViewCellStyle style, const std::shared_ptr<platform::TableView>& table,
                 SectionType type, bool meta, const std::string& reuseIdentifier);
  ~SideScroller_n() override;
  static std::shared_ptr<SideScroller_n> create(const std::shared_ptr<platform::TableView>& table, SectionType type,
                                                bool meta, const std::string& reuseIdentifier,
                                                platform::TableViewCellStyle style = platform::TableViewCellStyle::Default);
  // initWithStyle:forTable:reuseIdentifier:: type 1000 with meta.
  static std::shared_ptr<SideScroller_n> create(const std::shared_ptr<platform::TableView>& table,
                                                const std::string& reuseIdentifier);
  const char* className() const override { return "SideScroller_n"; }
  void didCreate() override;

  // ---- kinds and reuse ids
  static bool isCondensed(SectionType type);
  static bool isWidescreen(SectionType type);
  static bool isDouble(SectionType type);
  static bool isFlushToMargins(SectionType type);
  static bool supportsFeature(SectionType type);
  static std::string reuseIdFor(SectionType type, bool meta);
  static std::string reuseIdFor(SectionType type) { return reuseIdFor(type, false); }

  // ---- building and showing
  void initScroller();
  // The screen becomes data source and delegate; the tag becomes the index; the items reload.
  void setCollectionViewDataSourceDelegate(const std::shared_ptr<platform::CollectionViewDataSource>& dataSource,
                                           const std::shared_ptr<platform::CollectionViewDelegate>& delegate,
                                           long index);
  template <class Screen>
  void setCollectionViewDataSourceDelegate(const std::shared_ptr<Screen>& screen, long index) {
    setCollectionViewDataSourceDelegate(std::static_pointer_cast<platform::CollectionViewDataSource>(screen),
                                        std::static_pointer_cast<platform::CollectionViewDelegate>(screen), index);
  }
  // Left and right section insets from the table's layout margins (top and bottom kept).
  void alignInsetsToTable(const platform::TableView& table);
  void updateUIMode() override;
  void layoutSubviews() override;
  platform::Size getItemSize() const { return itemSize_; }
  void iPadLayoutRefresh() { iPadNeedsRefresh_ = true; }

  // ---- section header (feature) and footer (more), for the screens' collection delegates
  // nullptr without a feature, or for a type that shows none.
  static platform::CollectionReusableViewPtr getFeatureFor(platform::CollectionView& collectionView,
                                                           const platform::IndexPath& indexPath, const Value& section);
  static platform::Size getHeightForFeatureIn(const platform::TableView* table, const Value& section);
  // nullptr without a view-more link, or for a type that is not a scroller.
  static platform::CollectionReusableViewPtr getMoreCellFor(platform::CollectionView& collectionView,
                                                            const platform::IndexPath& indexPath, const Value& section);
  static platform::Size getHeightForMoreIn(const platform::TableView* table, const Value& section);

  // ---- SideScrollerRow
  std::shared_ptr<platform::CollectionView> scrollerCollectionView() const override;

  const std::shared_ptr<SideScrollerCV>& collectionView() const { return collectionView_; }
  const std::shared_ptr<SideScrollerCVFLayout>& CVLayout() const { return layout_; }
  std::shared_ptr<platform::TableView> parentTable() const { return parentTable_.lock(); }
  SectionType type() const { return type_; }
  bool hasMeta() const { return hasMeta_; }
  bool isLandscape() const { return isLandscape_; }

 private:
  std::shared_ptr<SideScrollerCVFLayout> layout_;
  std::weak_ptr<platform::TableView> parentTable_;
  SectionType type_ = SectionCode::SSBasic;
  bool hasMeta_ = true;
  platform::Size itemSize_;
  bool isLandscape_ = false;
  // The table width the tiles were sized for, and whether the insets follow the table's margins.
  platform::CGFloat sizedForWidth_ = -1;
  bool alignedToTable_ = false;
  bool iPadNeedsRefresh_ = false;
  std::shared_ptr<SideScrollerCV> collectionView_;
};

}  // namespace melvo
