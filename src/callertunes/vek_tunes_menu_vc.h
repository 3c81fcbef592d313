#pragma once
// `VekTunesMenuVC`, the page of one caller-tune menu (an artist's tunes, or a generic menu):
// the modules of its `VekTuneFeed` as a table, one section and one module row per module, under
// `VekTuneMenuHeaderView` (title, subtitle and, for a searchable menu, a search field). The
// menu's own pages come over HTTP and are appended as the user scrolls; typing switches the
// table to live search results over the feed's websocket, clearing it goes back to page 1.
// Opened by `VekTuneUtil::pushMenuPage` (an artist tile of a module row, a generic menu item).
// Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callertunes/vek_tune_home_header.h"
#include "callertunes/vek_tune_module_table.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "callertunes/vektune_feed.h"
#include "foundation_ui/mode_aware.h"
#include "modules/local_data.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class Constraint;
class Label;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

class SearchEmptyStateView;
class TableViewLoaderFooter;

// The menu's header: the title, the subtitle (any number of lines) and the search view, on a
// gradient from #3474CC to the page colour; nib "VekTuneMenuHeaderView", built in code.
class VekTuneMenuHeaderView : public BaseView, public SearchViewProtocol {
 public:
  static constexpr const char* kNibName = "VekTuneMenuHeaderView";
  static constexpr double kTitleSize = 24;
  static constexpr int kTitleWeight = 3;
  static constexpr double kSubtitleSize = 14;
  static constexpr int kSubtitleWeight = 2;
  static constexpr platform::CGFloat kGap = 20;
  static constexpr platform::CGFloat kSubtitleSideInsets = 84;
  static constexpr platform::CGFloat kSearchHeight = 40;
  static constexpr platform::CGFloat kBottomSpace = 30;

  explicit VekTuneMenuHeaderView(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  const char* className() const override { return "VekTuneMenuHeaderView"; }
  std::string nibName() const override { return kNibName; }
  static void registerNib(platform::NibRegistry& registry);

  // The header's height for the feed in a table `tableWidth` wide, `top` points below its top.
  static platform::CGFloat heightFor(const VekTuneFeed& feed, platform::CGFloat tableWidth, platform::CGFloat top);

  std::shared_ptr<VekTuneFeed> feed;
  std::weak_ptr<HeaderSearchViewProtocol> headerSearchDelegate;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subtitleLabel;
  std::shared_ptr<VekTuneSearchView> searchView;
  std::shared_ptr<platform::Constraint> topConstraint;

  void setupUI() override;
  void awakeFromNib() override;
  void updateUIMode() override;
  // The feed's texts; the search view only for a feed with a search method.
  void refreshView();
  // The paused text: the bar turns to loading, then the owner hears it.
  void searchBarTextDidChange(const std::string& text) override;

 private:
  void paint();
};

class VekTunesMenuVC : public MelvoVC_n,
                       public ApiProtocol,
                       public VTTableViewCellProtocol,
                       public VekTuneEventHandler,
                       public HeaderSearchViewProtocol,
                       public LocalDataProtocol {
 public:
  static constexpr int kViewType = 120;
  static constexpr const char* kArtistCellReuseId = "VekTuneArtistCell";
  static constexpr const char* kRetryLabel = "Retry";
  static constexpr platform::CGFloat kNoResultsHeight = 250;
  static constexpr platform::CGFloat kHeaderTopGap = 20;

  using Event = VekTuneScreenEvent;

  explicit VekTunesMenuVC(std::shared_ptr<VekTuneFeed> feed);
  ~VekTunesMenuVC() override;
  // The page of the feed, the feed's delegate.
  static std::shared_ptr<VekTunesMenuVC> create(std::shared_ptr<VekTuneFeed> feed);
  const char* className() const override { return "VekTunesMenuVC"; }
  std::string screenTitle() const override { return feed ? feed->title : std::string(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateUIMode() override;

  void updateData(bool withLoader);
  void dismissView();
  void didFetchSuccessfully(const Value& params) override;
  void didFail(const MelvoError& error, const Value& params) override;
  void textDidChange(const std::string& text) override;
  void didSelectRowAt(std::size_t index, const VekTuneModulePtr& module) override;
  void longPressAt(std::size_t index, const VekTuneModulePtr& module) override;
  Value sectionDetails() const override { return Value::object(); }
  Value bottomSource() const override;
  Value eventParams() const override { return Value::object(); }
  void handleEvent(const Event& event);

  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
  void didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell,
                            const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

  std::shared_ptr<platform::Constraint> bottomConstraint;
  std::shared_ptr<platform::TableView> tableView;
  std::shared_ptr<VekTuneFeed> feed;
  std::vector<platform::Point> contentOffsets;
  VekTunePlayer& vekTunePlayer;
  platform::CGFloat tableViewInitialOffset = 0;
  std::shared_ptr<VekTuneMenuHeaderView> headerView;
  std::shared_ptr<SearchEmptyStateView> emptyStateView;
  std::shared_ptr<TableViewLoaderFooter> footerLoaderView;
  platform::EdgeInsets contentInset{27, 0, 12, 0};

  std::shared_ptr<platform::SearchBar> searchBar() const;
  std::string searchText() const;

 private:
  std::weak_ptr<VekTunesMenuVC> weakSelf();
  void setupTable();
  void setupNavigation();
  void setupHeader();
  void showFooterLoader();
  void showNoResults();
  void resetContentOffsets();
  const VekTuneModulePtr* moduleAt(long section) const;
};

}  // namespace melvo
