#pragma once
// `GroupVC`, the module screen: its `groupData` (ModuleSection dictionaries in display order)
// drawn in the base screen's main table, one table section per module. The rows of a section
// follow its section code: list rows, menu, text, editor's-note and "more" rows, or one
// horizontal scroller row whose collection view has this screen as data source and delegate
// (the collection view's tag is the section index). A tap plays the item, opens its page or
// shows a dialog. The screen also owns a full-view loading indicator, the empty state and a
// pagination spinner in the table footer.
//
// The home page, the paginated lists, the radio home and the browse page derive from it.
// Taps and cells work on copies: a screen's stored sections are never changed by a tap. Main
// thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/packed_list.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "playback/play_parent_screen.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class ActivityIndicator;
}

namespace melvo {

class GridCell_n;
class MediaCell;

// Texts of the empty state.
inline constexpr const char* kGroupEmptyTitle = "Oops! 😬";
inline constexpr const char* kGroupEmptyMessage = "Sorry, we couldn't find this page.";
// Notifications observed while the screen shows.
inline constexpr const char* kLibraryUpdatedNotification = "com.melvo.mylibrary.Updated";
inline constexpr const char* kFollowUpdateNotification = "com.melvo.socialmanager.followupdate";

class GroupVC : public MelvoVC_n,
                public PlayParentScreen,
                public platform::CollectionViewDataSource,
                public platform::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kPageViewEvent = "iphone:view;";
  // Nibs (built in code, registered by installFeeds) of the video scroller rows and headers.
  static constexpr const char* kPodcastCellNib = "PodcastTableViewCell";
  static constexpr const char* kShortVideosHeaderNib = "ShortVideosHeaderView";
  static constexpr const char* kModuleHeaderNib = "ModuleHeaderView";
  static constexpr double kMenuFooterHeight = 19;
  static constexpr double kEditorsNoteFooterHeight = 15;
  static constexpr double kNoHeight = 0.001;
  static constexpr double kVideoHeaderEstimate = 21;
  static constexpr double kFeatureLeftInset = 20;

  GroupVC();
  ~GroupVC() override;
  const char* className() const override { return "GroupVC"; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void iPadRefreshLayout() override;

  // ---- loading, empty state, pagination spinner
  void showLoading();
  void hideLoading();
  void showEmptyState();
  void hideEmptyState();
  void initPaginationSpinner();
  void startPaginationSpinner();
  void stopPaginationSpinner();

  // ---- the sections
  // The member naming a section (the module's key on home). Not unique: a page may send a
  // module key page 1 sent.
  static constexpr const char* kSectionIdKey = "sec_id";
  // The member of a section that shares its items: its index in the screen's shared lists.
  static constexpr const char* kSharedItemsKey = "shared_items";
  // The sections, each with its items (the shared ones copied in).
  Value groupData() const override;
  // The sections as held: a section sharing its items holds none of them (itemCount, itemAt).
  const Value& sections() const { return groupData_; }
  // The rows (or tiles) of section `index`: its own `contents`, or the items it shares. An item
  // of a shared list kept packed is built when asked for and kept with the last few built
  // (packed_list::BuiltItems): the reference stays good while fewer than 64 other packed items
  // were asked for after it, which covers every reader (a row or tile filled, a tap, a header's
  // first items, each copying what it keeps), and until the shared lists are let go.
  long itemCount(long index) const;
  const Value& itemAt(long index, long row) const;
  // The item where it lies in a list the section shares, kept alive by the pointer; none for an
  // item the section holds itself or one built from a packed list.
  std::shared_ptr<const Value> sharedItemAt(long index, long row) const;
  // The list a section shares from, for tests (nullptr: it holds its own items); an array or a
  // packed list.
  const Value* sharedListOf(long index) const;
  // Anything but an array becomes an empty array.
  void setGroupData(Value sections);
  // The height caches for the sections, then a reload of the main table when it exists.
  void cacheAndReload();

  // ---- table
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> estimatedHeightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  std::optional<platform::CGFloat> estimatedHeightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

  // ---- collection views of the scroller rows (section = the collection view's tag)
  long numberOfItems(platform::CollectionView& collectionView, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                 const std::string& kind,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long) override;
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long) override;
  std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView& collectionView,
                                                      platform::CollectionViewLayout&, long section) override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;

  // ---- notifications, scrolling, leaving
  virtual void libraryUpdate(const platform::Notification&) {}
  virtual void followUpdate(const platform::Notification&) {}
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void dismissView();

  // ---- play context
  int viewType() const override { return MelvoVC_n::viewType(); }
  // The screen's top-source store (the play roads get it inside every tracking dictionary).
  using MelvoVC_n::topSrcData;

  // ---- properties
  Value groupDetails = Value::object();
  bool usesWideLayoutMargin = false;
  bool isFollowed = false;
  std::function<void()> playAction;
  std::function<void()> likeAction;
  // The blocks of menu items: an item's "action" names its block here (blocks cannot live in
  // a section's JSON).
  std::map<std::string, std::function<void()>> menuActions;

  // For tests and subclasses.
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }
  const std::shared_ptr<platform::ActivityIndicator>& paginationSpinner() const { return paginationSpinner_; }
  const platform::ViewPtr& paginationSpinnerContainer() const { return paginationSpinnerContainer_; }

 protected:
  // The section code of section `index` (0 when there is none).
  long sectionCode(long index) const;
  // Tracking of a row or tile: the top source as the screen keeps it, then the bottom source.
  Value topSourceFor(const Value& section, const Value& item) const;
  // The tracking of a list row or a tile showing `shown` at `position` of the section (as
  // sectionForTracking gives it); a row's and a tile's put their sources together in their own
  // orders. Rows and tiles are given what builds it (trackingMakerFor), built when a press
  // reads it, not for every row and tile a scroll shows.
  enum class TrackedAs { Row, Tile };
  Value trackingOf(const Value& tracked, const Value& shown, long position, TrackedAs as) const;
  std::function<Value(const Value&)> trackingMakerFor(const Value& section, long sectionIndex, long position,
                                                      TrackedAs as) const;
  // The block a menu item's "action" names; nothing when it names none.
  std::function<void()> menuActionFor(const Value& item) const;
  // ListVC's rule: rows and tiles take the screen's own top source into their tracking.
  virtual bool isListScreen() const { return false; }
  // The reuse id of a list row of the item (screens with rows of their own kind override it),
  // and what such a screen sets on the row before its data goes in.
  virtual std::string listRowReuseId(const Value& section, const Value& item, int mediaType) const;
  virtual void prepareListRow(MediaCell&) {}
  Value groupData_ = Value::array();
  // Items a section shows from a value others hold too (home's data): the section keeps no copy
  // of them, its rows read them where they lie, from `first` on (a featured module's first item
  // is its feature). A list of thousands is neither copied nor walked as the page is made. Each
  // sharing section holds its own index here (kSharedItemsKey): sec_id names no one section. A
  // section's own `contents` count for nothing while it shares.
  struct SharedItems {
    std::shared_ptr<const Value> list;  // an array or a packed list, aliasing the value that holds it
    std::size_t first = 0;
  };
  std::vector<SharedItems> sharedItems_;
  // Tiles handed an item of a shared list: they take their own copy when the lists are let go.
  std::vector<std::weak_ptr<GridCell_n>> sharingTiles_;
  std::size_t sharingTilesPruned_ = 0;
  // Every shared list let go (the sections keep their indexes), with the items built from them.
  // `tilesTakeCopies`: the tiles handed items of the lists take their own copies (the lists'
  // holder replaced them by an equal held form); otherwise tiles keep their shares until they
  // are filled again or leave their collection view (what a page join and a new home do soon).
  void letGoOfSharedLists(bool tilesTakeCopies = false);
  // Makes `section` share `shared`; a section that shares nothing has no index (one sent in a
  // reply is dropped).
  void shareItems(Value& section, SharedItems shared);
  static void sharesNothing(Value& section);
  // The index of the shared lists section `section` holds (none: it holds its own items).
  std::optional<std::size_t> sharedIndexOf(const Value& section) const;
  // Section `index` takes a copy of the items it shares and shares them no longer (the list is
  // about to be replaced).
  void takeOwnItems(long index);
  // Section `index` for a tap or a header view: a copy without items when it shares them.
  Value sectionCopy(long index) const;

 private:
  platform::TableViewCellPtr listRow(platform::TableView& table, const platform::IndexPath& indexPath,
                                     const Value& section, const Value& shown, int mediaType, long accessIndex);
  platform::TableViewCellPtr scrollerRow(platform::TableView& table, long code, const Value& section);
  void storeTopSource(const Value& section, const Value& item);
  const SharedItems* sharedFor(const Value& section) const;

  std::shared_ptr<platform::ActivityIndicator> spinner_;
  std::shared_ptr<platform::ActivityIndicator> paginationSpinner_;
  platform::ViewPtr paginationSpinnerContainer_;
  std::vector<platform::NotificationCenter::Token> visibleObservers_;
  packed_list::BuiltItems builtItems_;
};

using GroupVCPtr = std::shared_ptr<GroupVC>;

}  // namespace melvo
