#pragma once
// `DetailVC`, the page template every entity page derives from (album, playlist, artist, song,
// show, episode, channel, user profile). It owns the main table, whose sections are the module
// sections of `mediaData`; the collapsing header installed as the table's header view and its
// pinning; the footer under the last section; the custom bar with back button and logo; the
// page's own mini player strip; the spinner and the empty state.
//
// A page fetches its entity, calls showLoading, and on usable data replaces `mediaDetails` and
// calls initHeaderActions, initModules, hideLoading and initData in that order (a failed or
// empty reply: showEmptyState). The module assembly (detail_modules.cpp) builds `mediaData`
// from the reply's "modules" and fills API-sourced sections as their replies come; a reply of
// an earlier assembly is dropped and a placeholder is found by its module key.
//
// Rendering, taps, tracking and the header's pin are in detail_vc.cpp. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "feed_layout/layout.h"
#include "foundation/packed_list.h"
#include "platform/graphics/image.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/value.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/shared_text.h"
#include "playback/play_parent_screen.h"
#include "service/api_error.h"
#include "shell/base_view_controller.h"

namespace melvo {

class DetailHeader_n;
class ViewFooter;
class RemoteModules;

class DetailVC : public MelvoVC_n,
                 public PlayParentScreen,
                 public SectionVisibility,
                 public platform::CollectionViewDataSource,
                 public platform::CollectionViewDelegateFlowLayout,
                 public platform::GestureRecognizerDelegate {
 public:
  static constexpr const char* kEmptyTitle = "Oops! \xF0\x9F\x98\xAC";
  static constexpr const char* kEmptyMessage = "Sorry, we couldn't find this %@.";
  static constexpr const char* kEmptyWord = "content";
  // The service not reached: what the screens say of a connection failure, with a retry.
  static constexpr const char* kConnectionTitle = "Having trouble connecting.";
  static constexpr const char* kConnectionMessage = "Please try again.";
  static constexpr const char* kRetryTitle = "Retry";
  static constexpr const char* kBackImage = "Icon Back Button";
  static constexpr const char* kLogoImage = "Logo VekMelvo Mono";
  static constexpr const char* kNowPlayingNotification = "com.melvo.player.nowplayingchange";
  static constexpr const char* kPlayerClearNotification = "UI.Player.Clear";
  static constexpr const char* kLibraryUpdatedNotification = "com.melvo.mylibrary.Updated";
  static constexpr const char* kFollowUpdateNotification = "com.melvo.socialmanager.followupdate";
  static constexpr const char* kClearPlayerNotification = "com.melvo.player.clearPlayer";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kDownloadRowId = "download_row";
  static constexpr const char* kHeaderOverflowId = "header_overflow";
  static constexpr double kMiniPlayerStripHeight = 58;
  static constexpr double kUnsetPin = 9999;
  static constexpr const char* kActionKey = "action";
  // Nibs (built in code, registered by installFeeds) of the video scroller rows and headers.
  static constexpr const char* kPodcastCellNib = "PodcastTableViewCell";
  static constexpr const char* kShortVideosHeaderNib = "ShortVideosHeaderView";
  static constexpr const char* kModuleHeaderNib = "ModuleHeaderView";

  DetailVC();
  ~DetailVC() override;
  const char* className() const override { return "DetailVC"; }

  // ---- life cycle
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // ---- set-up
  // The strip at the page's foot; its mini player is made when the strip first shows.
  void initMiniPlayer();
  void makePageMiniPlayer();
  void initFauxNav();
  void initMainTable() override;
  void initHeader();
  void initFooter();

  // ---- states
  void showLoading();
  void hideLoading();
  virtual void showEmptyState();
  virtual void hideEmptyState();
  // The page's fetch failed without reaching the service (Error::isConnectionFailure): the
  // content is covered by the connection message and a "Retry" that takes the message away and
  // runs `again` (the fetch once more); the header stays under it for the reply. Any other
  // failure is the empty state: the item was not found.
  virtual void showFetchFailure(const OptionalError& error, std::function<void()> again);
  bool isConnectionErrorShown() const { return connectionError_; }
  void updateUIMode() override;
  // A new width: the header laid out again for it and the sections measured again (the table is
  // reloaded after).
  void iPadRefreshLayout() override;
  bool isEmptyState() const { return isEmptyState_; }

  // ---- module assembly (detail_modules.cpp)
  virtual void initModules();
  // The section of a module whose source is "client"; {} leaves it out.
  virtual Value getClientModule(const std::string& key, const Value& module);
  virtual void handleRemoteAPI(const std::string& method, const Value& items);
  virtual Value getContentFromRemoteAPI(const std::string& method, const Value& reply);
  virtual Value getHeaderActionForRemoteAPI(const std::string& method, const Value& items);
  bool addFetchedData(Value items, std::size_t index, const Value& headerAction);
  void addDownloadRowAtPosition(std::size_t position);
  void addMoreFromRowAtPosition(std::size_t position);
  void addLibraryMoreRow();
  void addLibraryOptions();
  // The request parameters of an API-sourced module.
  virtual Value paramsForRemoteModule(const Value& module);

  // ---- notifications
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void clearNowPlaying();
  virtual void libraryUpdate(const platform::Notification& notification);
  virtual void followUpdate(const platform::Notification& notification);
  void clearPlayer();

  // ---- the table
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  // Text rows (200, 102) take the height their cell measures for its text: the cell is made and
  // measured here when the table first asks, since a row of height 0 is never shown.
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> estimatedHeightForRow(platform::TableView&, const platform::IndexPath&) override;
  // A text cell given the table's width and laid out, so its measure is that of the row shown.
  static void fitToTableWidth(platform::TableViewCell& cell, const platform::TableView& table);
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  std::optional<platform::CGFloat> estimatedHeightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&) override;

  // ---- the tiles of scroller rows (detail_tiles.cpp); the collection view's tag is the section
  long numberOfItems(platform::CollectionView& collectionView, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                 const std::string& kind,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView&, platform::CollectionViewLayout& layout,
                                            const platform::IndexPath&) override;
  std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView& collectionView,
                                                      platform::CollectionViewLayout& layout, long section) override;
  std::optional<platform::Size> referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long) override;
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long) override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

  // ---- the bar over the header's art
  // The artist layout's header (artist and channel pages) lies dark behind the bar: while it is
  // there (the header's scroll fraction up to kArtTintThreshold) the bar, with the back button
  // and the logo shown in the navigation bar, is tinted white; past it they take their own tint
  // again, and the status bar follows.
  static constexpr double kArtTintThreshold = 0.57;
  bool isArtTinted() const { return artTinted_; }
  // The ink of the bar's items and title, the back button and the logo over the header, which
  // the status bar follows (nothing: their own).
  void inkBar(const std::optional<platform::Color>& ink);
  platform::StatusBarStyle preferredStatusBarStyle() const override;

  // ---- header pin
  void updateHeaderPinPosition();
  // The header took another height (its title's lines, a new width): the pin distance, the
  // place the header keeps in the table while it stands outside it, and a pinned header's
  // place follow it.
  void headerHeightChanged();
  void forceHeaderUpdate() {}

  // ---- actions
  // A block for a synthetic row: the item carries the key answered here under "action". A
  // record from the service cannot carry code, so an "action" that names no block of this
  // page is no action.
  std::string registerRowAction(std::function<void()> action);
  void downloadAllForEntity();
  void showOptions();
  virtual void dismissView();
  void closeView();

  // ---- identity for the play roads and the height caches
  int viewType() const override { return MelvoVC_n::viewType(); }
  Value topSrcData() const override { return MelvoVC_n::topSrcData; }
  // The record in place: a long list in it may be packed (packed_list), so what leaves the page
  // for others is recordForOthers.
  const Value& mediaDetails() const override { return mediaDetails_; }
  void setMediaDetails(Value details) { mediaDetails_ = std::move(details); }
  // The record as it leaves the page for others (play, the options sheet, the detail page port):
  // its packed lists unpacked. The first form copies; the second gives the record in place when
  // nothing in it is packed, else fills `scratch` and gives that.
  Value recordForOthers() const;
  const Value& recordForOthers(Value& scratch) const;
  // The page's title (MediaUtil_n::titleFor of `mediaDetails`), decoded once and shared: the
  // header's label, the bar's title and the rows' tracking (their streamed entity's name) hold
  // this one text. Read again only when the record changed (PageTexts, detail_vc.cpp).
  platform::SharedText pageTitle() const;
  // The streamed entity's name the rows of the table's last pass were given (the page's title as
  // kept, not a copy of it); empty before any row or on a page without a record.
  platform::SharedText rowsStreamedName() const;
  void setTopSrcData(Value source) { MelvoVC_n::topSrcData = std::move(source); }
  void setMidSrcData(Value source) { MelvoVC_n::midSrcData = std::move(source); }
  bool shouldHideSection(long section) const override;
  bool isDetailPage() const override { return true; }
  // The id of the page's own entity as the page was opened with it ("" by default; the song
  // page's song id).
  virtual std::string pageEntityId() const { return {}; }

  // ---- properties
  Value mediaData = Value::array();
  // The key under which a section that reads its items where they lie in the record names the
  // record's list (the module's "source"), in place of "contents".
  static constexpr const char* kRecordItemsKey = "record_items";
  // The items of a section of `mediaData`: its own "contents", or, for a list the page reads
  // where it lies in its record, that list (an empty list when there is none).
  const Value& sectionItems(const Value& section) const;
  // The item at (section, row) of `mediaData`, in place; an empty dictionary when none.
  const Value& itemAt(const platform::IndexPath& indexPath) const;
  // A copy of section `index` of `mediaData` (sectionAt) as a section holding its items: one
  // that reads them in the record gets them as its "contents" and loses kRecordItemsKey. What a
  // page hands on (a tapped tile's section, a strip's feature and more views) is this.
  Value sectionWithItems(long index) const;
  // What the rows and tiles read: the number of items of a section and the item at (section,
  // row), as sectionItems and itemAt, and also for a list packed in the record (an item built
  // when read; the last BuiltItems::kKept built stay, so the reference is good within a call).
  std::size_t sectionItemCount(const Value& section) const;
  const Value& rowItem(const platform::IndexPath& indexPath) const;
  std::shared_ptr<RemoteModules> remoteModules;
  std::shared_ptr<DetailHeader_n> header;
  // Made when first read (the table asks for it under the last section, which a long list
  // shows only at its end); none on the pages that show none.
  PartMadeOnRead<ViewFooter> footer;
  platform::ImagePtr preloadedImage;
  std::shared_ptr<platform::Button> optionsBtn;
  bool isLibraryView = false;
  bool showCellIndexes = false;
  bool isFollowed = false;
  bool shouldFollow = false;
  bool usesWideLayoutMargin = false;
  std::function<void()> playAction;
  std::function<void()> likeAction;
  std::function<void()> downloadAction;
  platform::ViewPtr miniPlayer;  // none until the strip first shows
  platform::ViewPtr miniPlayerBgView;

  // ---- state (tests read it)
  bool navPinned() const { return navPinned_; }
  double topPin() const { return topPin_; }
  // The height of the status bar and the navigation bar over the page's top edge: the header
  // runs up under them (the table's top inset), and what of it scrolls up there is cut.
  double barsHeight() const;
  bool isDragging() const { return isDragging_; }
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }
  const std::shared_ptr<platform::ImageView>& logo() const { return logo_; }
  // The tracking the last showOptions built for the entity's options sheet.
  const Value& optionsTracking() const { return optionsTracking_; }

 protected:
  // The entity the page shows (`mediaDetails`): set by the opener, replaced by the page's fetch.
  Value mediaDetails_ = Value::object();
  // The record's packed list a section reads (kRecordItemsKey naming a packed member); null when
  // the section reads no packed list.
  const Value* packedItemsOf(const Value& section) const;
  // Items built from the record's packed lists; emptied whenever the record is replaced.
  mutable packed_list::BuiltItems builtItems_;
  // The footer's text of a record whose lists were packed where it was read (ViewFooter::
  // footerText of the record before packing); empty otherwise.
  std::string packedFooterText_;
  std::shared_ptr<DetailVC> selfPtr();
  std::weak_ptr<DetailVC> weakSelf();
  // Sets the top source a played or opened item carries (artist and channel pages differ).
  virtual bool isArtistOrChannelPage() const { return false; }
  // Starts the white tint over the header's art (the artist and channel pages, once loaded).
  void tintBarOverArt();
  // The page entity's word in the empty state ("album", ...; "content" without one).
  virtual std::string emptyStateWord() const;
  // Requests the page's entity with the service cookies as a numbered page fetch (below): only
  // the reply of the latest request reaches `parse`; a failure of the latest shows the empty
  // state. dropEntityFetch() makes the request under way an earlier one (its reply is dropped).
  void fetchEntity(const std::string& method, const Value& params, std::function<void(const Value&)> parse);
  void dropEntityFetch() { ++pageFetchGeneration_; }
  // A page reply that is no record: not a non-empty dictionary, or the service's failure or
  // error envelope ("status" "failure" or "error").
  static bool isFailedReply(const Value& reply);
  // The completions of the page's own fetch of its entity. Each fetch is numbered: the reply of
  // an earlier one, or one that finds the page gone, is dropped; a failure shows the empty state.
  // The reply is handed over (API::GETTaking), so a page that keeps it moves it into place: a
  // long album's list is not copied on its way in.
  // `again` fetches once more (the connection failure's retry; none: no retry offered).
  struct PageFetch {
    std::function<void(Value)> reply;
    std::function<void(const OptionalError&)> failure;
  };
  PageFetch beginPageFetch(std::function<void(DetailVC&, Value)> parse, std::function<void(DetailVC&)> again = nullptr);
  // The sections' heights cached, the header given the page's record (no preloaded image), the
  // table reloaded; the footer is given the record when the table first shows it.
  void showPageData();
  // Fills an API-sourced section from its reply (the success handler of its request).
  void fillRemoteSection(const Value& reply, const Value& module, const std::string& key);
  // The index of the section a module key made in `mediaData`; -1 when none.
  long sectionIndexForModule(const std::string& key) const;
  platform::ImagePtr headerImage() const;
  // The album, playlist and artist pages' own section type 1: centred rows drawn as faux buttons
  // ("+ Add Entire Album", "+ Add More", "View Full Artist Profile"), 20 points taller than list
  // rows.
  static constexpr long kButtonRowSectionType = 1;
  static constexpr const char* kButtonRowReuseId = "AddMoreCell";
  bool isButtonRowSection(long section) const { return Layout::typeFor(sectionAt(section)) == kButtonRowSectionType; }
  // The same, read once per pass of `table` (platform::TableView::tilePass) for the section the
  // pass asks about: a long list's heights ask it for every row.
  bool isButtonRowSection(const platform::TableView& table, long section);
  platform::TableViewCellPtr buttonRowCell(platform::TableView& table, const platform::IndexPath& indexPath,
                                           const char* reuseId = kButtonRowReuseId);
  // The height of the rows of a page with button-row sections: buttonRowHeight() in those,
  // DetailVC::heightForRow elsewhere. Every row of a section has the section's height, and the
  // table asks a section's row heights in a pass of their own (platform::TableView::tilePass):
  // the first row's answer serves the pass's other rows, so a long list costs a comparison a row.
  std::optional<platform::CGFloat> listOrButtonRowHeight(platform::TableView& table,
                                                         const platform::IndexPath& indexPath) {
    const uint64_t pass = table.tilePass();
    if (pass != 0 && pass == rowHeightPass_ && indexPath.section() == rowHeightSection_) return rowHeightAnswer_;
    return askListOrButtonRowHeight(table, indexPath);
  }
  static platform::CGFloat buttonRowHeight() { return static_cast<platform::CGFloat>(Layout::rowHeight() + 20); }
  // Section `index` of `mediaData` as stored (no copy): the rows' and tiles' sizes and cells ask
  // for it once per row, and a copy of a long list for every row of it makes a long list slow.
  // An empty dictionary when out of range or not a non-empty dictionary.
  const Value& sectionAt(long index) const;
  // Whether the module assembly lets a list section of the record read the record's list where
  // it lies instead of copying it into the section (the album page: a long album's songs are
  // kept once). Pages that change a section's items apart from their record keep copies.
  bool readsListsInRecord_ = false;
  // What the tracking of a row or tile reads of its section: the section without its items,
  // with "sec_pos" = `index`.
  static Value sectionForTracking(const Value& section, long index);
  // The count of a section's items (0 when it has no item list).
  static long itemCount(const Value& section);
  // Runs the tap on a row: the first road that applies.
  void openRowItem(const Value& item, const Value& section, long sectionIndex, long row, int sectionType,
                   const Value& playTracking, platform::TableView& table, const platform::IndexPath& indexPath);

 private:
  // False from showPageData until the table shows the footer, which is then given the page's
  // record (pages that fill their footer themselves never clear it).
  bool footerFilled_ = true;
  // Whether a module's items from the record can be read in place (a plain list, not featured).
  static bool readsItemsInRecord(const Value& module, const Value& items);
  platform::TableViewCellPtr scrollerCellFor(platform::TableView& table, const Value& section, long type);
  // The video rows' and their headers' nibs, registered with the main table when a video row is
  // first asked for (most pages show none).
  void registerVideoNibs(platform::TableView& table);
  bool videoNibsRegistered_ = false;
  // A tile's tracking from its section as kept for tracking, its item and place, and the top
  // source taken when the tile was shown (MelvoVC_n::topSrcData then).
  Value tileTracking(const Value& trackingSection, const Value& item, long index, const Value& shownTop) const;
  // The top source a played or opened item carries on artist and channel pages: the deep-link
  // one when there is one, else one built from the section and item, naming the page's entity.
  Value entityPageTopSource(const Value& section, const Value& item) const;
  // The copy of strip `tag`'s item `index` a tile shows, kept and handed to every tile that shows
  // that item again while it equals the page's item (detail_tiles.cpp): a strip shown again (a
  // section filled or reloaded) does not copy its items (titles of a megabyte at worst) again.
  std::shared_ptr<const Value> sharedTileItem(long tag, long index, const Value& item);
  std::map<std::pair<long, long>, std::shared_ptr<const Value>> tileItems_;
  platform::TableViewCellPtr mediaCellFor(platform::TableView& table, const platform::IndexPath& indexPath,
                                          const Value& item, const Value& section);
  // What the page reads of its record for its title and its streamed entity, and what it was
  // read from (detail_vc.cpp).
  struct PageTexts;
  // The texts of `mediaDetails_`: the kept ones while the record holds what they were read from.
  std::shared_ptr<const PageTexts> keptPageTexts() const;
  // What the page reads when it builds a row's tracking, taken as it is now (detail_vc.cpp).
  struct RowTrackingPage;
  // The page's part, kept and handed out again while the page's name, id, top source and
  // streamed entity are the same.
  std::shared_ptr<const RowTrackingPage> keptRowTrackingPage() const;
  // What builds the tracking of the list row `row` of section `sectionIndex` from the row's item
  // when something reads it (its options, its press): the section and the page as they are now,
  // so the row carries what it would have carried had it been built here.
  // A list row's tracking: the bottom source of `item` at `row` of `section` (as kept) on the
  // page as taken, the page's top source (on artist and channel pages `entityTop`, built for
  // the row) and the page's streamed entity in the bottom source.
  static Value buildRowTracking(const Value& section, const Value& item, long row, const RowTrackingPage& page,
                                const Value* entityTop);
  std::function<Value(const Value& item)> rowTrackingMaker(const Value& section, long sectionIndex, const Value& item,
                                                           long row) const;
  // sectionForTracking(section, index), kept by index and handed out again while the section's
  // own keys are the same: every row and tile of a section asks for it on each scroll step. A
  // changed section is kept anew; rows made before hold on to the one they were made with.
  std::shared_ptr<const Value> keptTrackingSection(const Value& section, long index) const;
  // The main table's pass (platform::TableView::tilePass): what the rows of one pass share is
  // checked once in it.
  uint64_t trackingPass() const;
  // isButtonRowSection(table, section): the pass, section and answer last read.
  uint64_t buttonRowPass_ = 0;
  long buttonRowSection_ = -1;
  bool buttonRowAnswer_ = false;
  // listOrButtonRowHeight: the section's height asked, kept for the rest of its pass.
  std::optional<platform::CGFloat> askListOrButtonRowHeight(platform::TableView& table,
                                                            const platform::IndexPath& indexPath);
  uint64_t rowHeightPass_ = 0;
  long rowHeightSection_ = -1;
  std::optional<platform::CGFloat> rowHeightAnswer_;
  const Value& trackingSectionFor(const Value& section, long index) const { return *keptTrackingSection(section, index); }

  bool navPinned_ = false;
  bool isEmptyState_ = false;
  bool connectionError_ = false;
  std::uint64_t pageFetchGeneration_ = 0;
  bool libraryListenersSet_ = false;
  std::shared_ptr<platform::ImageView> logo_;
  // The back button's and the logo's tint (nothing: the navigation bar's own); the white tint
  // over the art.
  void tintBarItems(const std::optional<platform::Color>& tint);
  void applyArtTint(bool tinted);
  bool tintsOverArt_ = false;
  bool artTinted_ = false;
  bool barInked_ = false;
  std::shared_ptr<platform::ActivityIndicator> spinner_;
  // The spinner's frame below the header as it is now.
  void placeSpinner();
  double topPin_ = kUnsetPin;
  bool isDragging_ = false;
  std::map<std::string, std::function<void()>> rowActions_;
  std::uint64_t rowActionSerial_ = 0;
  Value optionsTracking_ = Value::object();
  struct TrackingSectionSlot {
    std::shared_ptr<const Value> section;
    uint64_t checkedInPass = 0;
  };
  mutable std::vector<TrackingSectionSlot> trackingSections_;
  mutable std::shared_ptr<const PageTexts> pageTexts_;
  mutable std::shared_ptr<const RowTrackingPage> rowTrackingPage_;
  mutable uint64_t rowTrackingPageCheckedInPass_ = 0;
  // The code of the screen on top as the rows of one pass of a table read it.
  std::weak_ptr<const platform::Responder> viewTypeOnTopTable_;
  uint64_t viewTypeOnTopPass_ = 0;
  int viewTypeOnTop_ = 0;
  std::vector<platform::NotificationCenter::Token> pageObservers_;
  std::vector<platform::NotificationCenter::Token> libraryObservers_;
};

using DetailVCPtr = std::shared_ptr<DetailVC>;

}  // namespace melvo
