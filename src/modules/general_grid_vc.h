#pragma once
// `GeneralGridVC` (screen code 25): a vertical feed shown as a paginated grid, with an optional
// strip of filter tags and an optional search bar above it. Opened by the tap router (menu,
// category and more items) and, through the general-grid port, by the page factory of the
// older screens (a "view more" tile). Its views come from the nib "GeneralGridVC" (built in
// code, registered by installModules): a vertical stack holding the search view and the grid,
// the grid's bottom pinned by `bottomConstraint`, a long-press recognizer on the grid.
//
// Every user action and reply outcome is handed to handleEvent(), which records the matching
// analytics event. Paging asks for the next page when the last item is about to show, never
// while a request is in flight; a failed first page shows the error view with "Retry", a failed
// later page a toast. Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "modules/local_data.h"
#include "modules/module_header_views.h"
#include "modules/search_view.h"
#include "modules/vertical_feed.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/index_path.h"
#include "playback/play_parent_screen.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class Constraint;
class GestureRecognizer;
class NibRegistry;
class StackView;
}  // namespace melvo::platform

namespace melvo {

class GeneralGridVC : public MelvoVC_n,
                      public PlayParentScreen,
                      public VerticalFeedProtocol,
                      public LocalDataProtocol,
                      public TagsViewProtocol,
                      public SearchViewProtocol,
                      public platform::CollectionViewDataSource,
                      public platform::CollectionViewDelegateFlowLayout {
 public:
  static constexpr int kViewType = 25;
  static constexpr const char* kNibName = "GeneralGridVC";
  static constexpr const char* kRetryLabel = "Retry";
  static constexpr int kPageFailureToastType = 3;
  static constexpr platform::CGFloat kStandardPortraitHeight = 45;
  static constexpr platform::CGFloat kStandardLandscapeHeight = 65;
  static constexpr platform::CGFloat kContentOverFooterHeight = 0.01f;

  // Event names and keys, exactly as the analytics server reads them.
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kLongPressEvent = "iphone:long_press;";
  static constexpr const char* kAutocompleteEvent = "iphone:get_autocomplete";
  static constexpr const char* kSuccessEvent = "iphone:success";
  static constexpr const char* kFailureEvent = "iphone:failure";
  static constexpr const char* kTagButton = "tag_button";
  static constexpr const char* kTagSelectedKey = "tag_selected";
  static constexpr const char* kQueryKey = "query";
  static constexpr const char* kContextKey = "context";
  static constexpr const char* kContextIdKey = "contextId";

  // What the screen reports to handleEvent.
  struct Event {
    enum class Kind { cellClickedAt, longPressAt, tagClickedAt, searchFor, viewWillAppear, apiSuccess, apiFail };
    Kind kind = Kind::viewWillAppear;
    platform::IndexPath indexPath = platform::IndexPath::forItem(0, 0);
    std::size_t index = 0;
    std::string text;

    static Event cellClickedAt(const platform::IndexPath& p) { return {Kind::cellClickedAt, p, 0, {}}; }
    static Event longPressAt(const platform::IndexPath& p) { return {Kind::longPressAt, p, 0, {}}; }
    static Event tagClickedAt(std::size_t i) { return {Kind::tagClickedAt, platform::IndexPath::forItem(0, 0), i, {}}; }
    static Event searchFor(std::string q) { return {Kind::searchFor, platform::IndexPath::forItem(0, 0), 0, std::move(q)}; }
    static Event viewWillAppear() { return {Kind::viewWillAppear, platform::IndexPath::forItem(0, 0), 0, {}}; }
    static Event apiSuccess() { return {Kind::apiSuccess, platform::IndexPath::forItem(0, 0), 0, {}}; }
    static Event apiFail() { return {Kind::apiFail, platform::IndexPath::forItem(0, 0), 0, {}}; }
  };

  explicit GeneralGridVC(std::shared_ptr<VerticalFeed> feed);
  // `init(_ feed:)`: the screen over the feed, its delegate (both weakly held by the feed).
  static std::shared_ptr<GeneralGridVC> create(const std::shared_ptr<VerticalFeed>& feed);
  // `init:` of the older screens: the screen over a VerticalFeed of the dictionary; nothing
  // when the feed cannot be made.
  static std::shared_ptr<GeneralGridVC> create(const Value& data);
  const char* className() const override { return "GeneralGridVC"; }
  // The nib's stack, search view, grid, bottom constraint and long-press recognizer.
  static void registerNib(platform::NibRegistry& registry);

  // ---- lifecycle
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Keeps the stack below the navigation bar (the view itself runs under it).
  void viewWillLayoutSubviews() override;
  void updateUIMode() override;
  void forceRefresh() override;
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void downloadUpdate(const platform::Notification& notification) override;
  // The bookmark store's media update.
  void updateMedia(const platform::Notification& notification);
  // `updateDataFromFirstPage:`: with true a new first page; either way the error and
  // empty-results views hide and the grid reloads on the next turn.
  void updateData(bool fromFirstPage);
  void deleteSearchUnit() {}
  void setupGridView();

  // ---- feed, tags, search
  void updatedScrollType() override;
  void didFetchSuccessfully(const Value& params) override;
  void didFail(const MelvoError& error, const Value& params) override;
  void focusedTagUpdated(std::size_t index, const std::shared_ptr<Tag>& tag) override;
  void searchBarTextDidChange(const std::string& text) override;
  void cellLongPressed(platform::GestureRecognizer& recognizer);

  // ---- events
  void handleEvent(const Event& event);
  // The top source before an item opens: the deep link's when the screen has one, else one
  // built from the item.
  void addTopSource(const ModuleCell& item);

  // ---- grid
  long numberOfItems(platform::CollectionView&, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                 const std::string& kind,
                                                                 const platform::IndexPath& indexPath) override;
  void willDisplayCell(platform::CollectionView&, platform::CollectionViewCell&, const platform::IndexPath&) override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView&, platform::CollectionViewLayout&,
                                            const platform::IndexPath&) override;
  std::optional<platform::CGFloat> minimumLineSpacingForSection(platform::CollectionView&,
                                                                platform::CollectionViewLayout&, long) override;
  std::optional<platform::CGFloat> minimumInteritemSpacingForSection(platform::CollectionView&,
                                                                     platform::CollectionViewLayout&, long) override;
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

  // ---- play context
  int viewType() const override { return MelvoVC_n::viewType(); }
  using MelvoVC_n::topSrcData;

  // ---- the nib's views and the layout in force
  std::shared_ptr<platform::StackView> stackView;
  std::shared_ptr<SearchView> searchView;
  std::shared_ptr<platform::CollectionView> gridView;
  std::shared_ptr<platform::Constraint> bottomConstraint;
  std::shared_ptr<platform::GestureRecognizer> longPress;
  std::shared_ptr<TagsView> tagsView;
  std::shared_ptr<VerticalFeed> feed;
  platform::EdgeInsets insets;
  platform::CGFloat verticalItemSpacing = 0;
  platform::CGFloat horizontalItemSpacing = 0;
  platform::Size cellSize;
  std::string cellId;

 private:
  std::weak_ptr<GeneralGridVC> weakGrid();
  void reloadItemsAt(const std::vector<std::size_t>& positions);
  void reloadItemWithSongId(const platform::Notification& notification);
  platform::ImagePtr imageOfItemAt(const platform::IndexPath& indexPath);
  void setSearchViewHeight(platform::CGFloat height);
  void relayoutStack();

  std::vector<platform::NotificationCenter::Token> mediaObservers_;
  std::shared_ptr<platform::Constraint> stackTop_;
  // The detail of the last reply event and what it was built from: every page of a grid
  // answers with the same one, built and written out once while the method and the screen stay.
  struct ReplyTracking {
    Event::Kind kind;
    std::string endPoint;
    Util_n::BottomSourceScreen screen;
    std::optional<std::string> detail;
  };
  std::optional<ReplyTracking> replyTracking_;
};

}  // namespace melvo
