#pragma once
// Three small views of the newer module screens:
//   `ModuleHeaderView`       a table section header: a module's title and its subtitle in spaced
//                            capitals (nib "ModuleHeaderView"). The module screens register it
//                            for the "SH_Video" header id, which no screen dequeues: complete,
//                            idle;
//   `TableViewLoaderFooter`  the spinner a table shows as its footer while the next page loads
//                            (nib "TableViewLoaderFooter" loaded into its content view);
//   `TagsView`               the horizontal strip of filter tags above the general grid: one pill
//                            per tag, exactly one focused; a tap on another pill moves the focus
//                            and tells the strip's delegate.
// All three repaint on the light/dark switch. Main thread only.
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_header_footer_view.h"

namespace melvo::platform {
class ActivityIndicator;
class Constraint;
class Label;
class NibRegistry;
class StackView;
}  // namespace melvo::platform

namespace melvo {

class ModuleHeader;
class Tag;

class ModuleHeaderView : public platform::TableViewHeaderFooterView, public DarkModeProtocol {
 public:
  static constexpr const char* kNibName = "ModuleHeaderView";
  static constexpr float kSubtitleKern = 0.21f;

  explicit ModuleHeaderView(const std::string& reuseIdentifier = "") : TableViewHeaderFooterView(reuseIdentifier) {}
  const char* className() const override { return "ModuleHeaderView"; }
  static void registerNib(platform::NibRegistry& registry);

  platform::ViewPtr xibContentView;
  std::shared_ptr<platform::StackView> stackView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subTitleLabel;
  // Around the stack. The kit lays out the first item of a constraint, so the bottom and
  // trailing ones are written from the stack's side and hold the negated inset.
  std::shared_ptr<platform::Constraint> topMargin;
  std::shared_ptr<platform::Constraint> bottomMargin;
  std::shared_ptr<platform::Constraint> leadingPadding;
  std::shared_ptr<platform::Constraint> trailingPadding;
  std::shared_ptr<ModuleHeader> header;

  // Subscribes to the mode switch, paints, sets the title font, then the margins.
  void awakeFromNib() override;
  // Nothing unless `module` is an object; else the header it describes (none when it asks for
  // no header) is kept and drawn.
  void setData(const Value& module);
  // Top, left, bottom and right insets of the texts.
  void updateInsets(const platform::EdgeInsets& insets);
  void updateUIMode() override;

 protected:
  // The outlets of the nib, built into a header made by a subclass's own nib.
  static void buildNibOutlets(ModuleHeaderView& header);
  virtual void setupConstraints();
  void refresh();
  void setupSubTitle();
};

class TableViewLoaderFooter : public BaseView {
 public:
  static constexpr const char* kNibName = "TableViewLoaderFooter";

  explicit TableViewLoaderFooter(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  const char* className() const override { return "TableViewLoaderFooter"; }
  std::string nibName() const override { return kNibName; }
  // The spinner centred in the content, connected to the owner.
  static void registerNib(platform::NibRegistry& registry);

  // When unarchived: subscribes, paints, starts the spinner.
  void awakeFromNib() override;
  // Clear background, the spinner in fillColor.
  void updateUIMode() override;

  std::shared_ptr<platform::ActivityIndicator> loader;
};

class TagsViewProtocol {
 public:
  virtual ~TagsViewProtocol() = default;
  // The tag at `index` became the focused one.
  virtual void focusedTagUpdated(std::size_t index, const std::shared_ptr<Tag>& tag) = 0;
};

class TagsView : public platform::CollectionView,
                 public platform::CollectionViewDataSource,
                 public platform::CollectionViewDelegateFlowLayout,
                 public DarkModeProtocol {
 public:
  static constexpr platform::CGFloat scrollerHeight = 45;
  static constexpr platform::CGFloat kPillHeight = 35;
  static constexpr platform::CGFloat kPillTitleInset = 21;

  // The strip of `tags`, telling `delegate` (held weakly: the grid screen owns the strip) about
  // focus changes. Make it with TagsView::create.
  TagsView(std::vector<std::shared_ptr<Tag>> tags, std::weak_ptr<TagsViewProtocol> delegate);
  static std::shared_ptr<TagsView> create(std::vector<std::shared_ptr<Tag>> tags,
                                          std::weak_ptr<TagsViewProtocol> delegate) {
    return View::make<TagsView>(std::move(tags), std::move(delegate));
  }
  const char* className() const override { return "TagsView"; }
  void didCreate() override;

  std::vector<std::shared_ptr<Tag>> tags;
  std::weak_ptr<TagsViewProtocol> tagsDelegate;
  platform::IndexPath focusedIndexPath = platform::IndexPath::forItem(0, 0);
  std::string cellId = "TagsCell";
  platform::CGFloat topMargin = 5;

  using CollectionView::cellForItem;
  using CollectionView::numberOfItems;
  // Data source and flow layout.
  long numberOfItems(platform::CollectionView&, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView&, platform::CollectionViewLayout&,
                                            const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> minimumInteritemSpacingForSection(platform::CollectionView&,
                                                                     platform::CollectionViewLayout&,
                                                                     long section) override;
  // A tap on another pill moves the focus and tells the delegate; on the focused one, nothing.
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;

  void updateUIMode() override;

 private:
  void setupCollectionView();
  void registerCells();
  // The layout is redone on the next turn on the one system version whose strip drew stale.
  void iOS12Issue();
};

}  // namespace melvo
