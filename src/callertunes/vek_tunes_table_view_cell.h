#pragma once
// One caller-tune module as a table row, with its section header and view-all tile:
//   `VekTunesTableViewCell`  the row: the module's items in a collection view of its own, a
//                            horizontally scrolling strip for most layouts, a fixed vertical list
//                            or grid (no scrolling) for the standard lines, the current tune and
//                            the three-tile menus; sizes and spacings from the module's layout,
//                            a view-all tile when the module has a view-more entry; taps, long
//                            presses and the tracking section of its cells' previews and sets;
//   `ViewAllCell`            the view-all tile of the strips (picture above or beside its caption);
//   `VTModuleHeaderView`     the section header (title, upper-cased spaced subtitle) and its height.
// The owner screen sets the row's delegate, screen, handler, query, kept offset and module, then
// calls updateUI(); it reads the collection view's offset when the row leaves the screen and
// hands it back next time. Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "callertunes/vek_tune_cells.h"
#include "foundation_ui/mode_aware_cells.h"
#include "modules/base_module_cell.h"
#include "modules/module_header_views.h"
#include "modules/vek_tune_module.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"

namespace melvo {

namespace platform {
class Constraint;
class GestureRecognizer;
class ImageView;
class Label;
class LongPressGestureRecognizer;
class NibRegistry;
class StackView;
class World;
}  // namespace platform

class MelvoVC_n;

// The owner screens: the source of the rows' tracking dictionaries.
class VTTableViewCellProtocol : public VTStandardCellProtocol {};

// What the owner screen hears from a row; every operation is optional (the defaults do nothing).
class VekTuneEventHandler {
 public:
  virtual ~VekTuneEventHandler() = default;
  virtual void didSelectRowAt(std::size_t /*item*/, const VekTuneModulePtr& /*in*/) {}
  virtual void clickedInsideCellAt(const platform::IndexPath& /*indexPath*/) {}
  virtual void longPressAt(std::size_t /*item*/, const VekTuneModulePtr& /*in*/) {}
  virtual void clickedWithHeader(const VekTuneModulePtr& /*module*/) {}
  virtual void didTapOnShortVideoAt(std::size_t /*item*/, const VekTuneModulePtr& /*in*/) {}
};

class VekTunesTableViewCell : public BaseTableViewCell,
                              public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout,
                              public EventHandler,
                              public VTTableViewCellProtocol {
 public:
  static constexpr const char* kNibName = "VekTunesTableViewCell";
  static constexpr const char* kReuseId = "VekTunesTableViewCell";
  static constexpr const char* kArtistMethod = "vektunepage.getArtistCallerTune";
  static constexpr const char* kArtistSearchMethod = "vektunepage.getArtistCallerTuneFacet";

  VekTunesTableViewCell();
  const char* className() const override { return "VekTunesTableViewCell"; }
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::CollectionView> collectionView;
  std::shared_ptr<platform::LongPressGestureRecognizer> longPressGesture;
  VekTuneModulePtr module;
  platform::Point contentOffset{0, 0};
  // Held weakly: the owner screen owns its table and rows.
  std::weak_ptr<MelvoVC_n> parentVC;
  std::weak_ptr<VekTuneEventHandler> eventHandler;
  std::string query;
  std::weak_ptr<VTTableViewCellProtocol> cellStandardDelegate;
  platform::EdgeInsets insets;
  platform::CGFloat verticalItemSpacing = 0;
  platform::CGFloat horizontalItemSpacing = 0;
  platform::Size cellSize{0, 0};
  platform::Size viewAllSize{0, 0};
  std::string cellId;

  // The layouts drawn as a fixed vertical list or grid.
  static bool isVerticalLayout(const HorizontalScrollTypes& layout);
  // basic, condensed and wideScreen with two rows.
  static bool isDoubleRowLayout(const HorizontalScrollTypes& layout);

  void awakeFromNib() override;
  void prepareForReuse() override;
  void updateUIMode() override;
  void layoutSubviews() override;

  // Draws `module`: layout, registrations, sizes, reload, the kept offset, the long press.
  void updateUI();
  // A vertical layout lays every item out at once, so the owner's table says which part of the
  // row it shows (in the row's coordinates): the collection view then covers that part alone,
  // its offset keeping each item where it stands in the row, and holds the cells of the items
  // shown there instead of one per item of the module. Nothing for a strip.
  void showPart(platform::Rect shown);
  // The offset the owner keeps for the module when the row leaves the screen: a strip's scroll;
  // the part of a vertical row shown is the table's, not the row's.
  platform::Point offsetToKeep() const;
  void setupUI();
  void updateConstants();
  void setupCollectionView();
  void cellLongPressed(platform::GestureRecognizer& gesture);

  // Data source and flow layout.
  using platform::CollectionViewDataSource::numberOfSections;
  long numberOfItems(platform::CollectionView&, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView&, platform::CollectionViewLayout&,
                                            const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> minimumLineSpacingForSection(platform::CollectionView&,
                                                                platform::CollectionViewLayout&, long section) override;
  std::optional<platform::CGFloat> minimumInteritemSpacingForSection(platform::CollectionView&,
                                                                     platform::CollectionViewLayout&,
                                                                     long section) override;

  // EventHandler (from the cells).
  void clickedInsideCellAt(const platform::IndexPath& indexPath) override;

  // VTPlayerEventRespondable: the owner's dictionaries, the section of this module added.
  Value sectionDetails() const override;
  Value bottomSource() const override;
  Value eventParams() const override;

 private:
  bool hasViewAll() const { return module && module->viewMore.has_value(); }
  bool isViewAllItem(long item) const;
  platform::ImagePtr imageOfVisibleCell(long item);
};

class ViewAllCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kNibName = "ViewAllCell";
  static constexpr const char* kReuseId = "GC_ViewAll";
  static constexpr const char* kTileImage = "view-all-tile";
  static constexpr const char* kCaption = "View All";
  static constexpr platform::CGFloat kImageWidth = 80;

  // Picture above the caption, moved by an offset; or beside it.
  struct Alignment {
    enum class Form { vertical, horizontal };
    Form form = Form::vertical;
    platform::CGFloat offset = 0;
    static Alignment vertical(platform::CGFloat offset) { return {Form::vertical, offset}; }
    static Alignment horizontal() { return {Form::horizontal, 0}; }
  };

  explicit ViewAllCell(const platform::Rect& frame = platform::Rect::zero()) : BaseCollectionViewCell(frame) {}
  const char* className() const override { return "ViewAllCell"; }
  static void registerNib(platform::NibRegistry& registry);

  platform::ViewPtr parentContentView;
  std::shared_ptr<platform::StackView> horizontalStackView;
  std::shared_ptr<platform::StackView> verticalStackView;
  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::Label> verticalTitle;
  std::shared_ptr<platform::Label> horizontalTitle;
  std::shared_ptr<platform::Constraint> centerYConstraint;
  std::shared_ptr<platform::Constraint> leadingConstraint;
  std::shared_ptr<platform::Constraint> imageWidth;
  // The strip the tile sits in (held weakly: the strip owns its cells).
  std::weak_ptr<platform::CollectionView> collectionView;
  std::shared_ptr<Module> data;  // nothing sets it

  void awakeFromNib() override;
  void setupUI();
  void updateUIMode() override;
  const VekTuneModulePtr& vekTuneData() const { return vekTuneData_; }
  // Lays the tile out for the module's layout in `collectionView`.
  void setVekTuneData(VekTuneModulePtr module);
  void setupAlignment(Alignment alignment);

 private:
  VekTuneModulePtr vekTuneData_;
};

class VTModuleHeaderView : public ModuleHeaderView {
 public:
  static constexpr const char* kNibName = "VTModuleHeaderView";
  static constexpr const char* kReuseId = "VTModuleHeaderView";
  static constexpr platform::CGFloat kTitleSpacing = 7;

  explicit VTModuleHeaderView(const std::string& reuseIdentifier = kReuseId) : ModuleHeaderView(reuseIdentifier) {}
  const char* className() const override { return "VTModuleHeaderView"; }
  static void registerNib(platform::NibRegistry& registry);

  // Draws `header` (nothing without one): an empty title or subtitle is hidden.
  void refreshView() { refresh(); }
  // The section header height for a header: its margins and the lines it shows.
  static platform::CGFloat calculateHeaderViewHeight(const ModuleHeader& header);

 protected:
  void setupConstraints() override;
};

// The nibs of the row, the tile and the header, and the tile's picture when the resources lack it.
void registerVekTuneRowNibs(platform::World& world);

}  // namespace melvo
