#include "detail/detail_vc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "analytics/navigation_events.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/availability.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "detail/detail_header.h"
#include "detail/remote_modules.h"
#include "detail/view_footer.h"
#include "dialogs/empty_error_state.h"
#include "dialogs/modal_util.h"
#include "feed_layout/play_button.h"
#include "feeds/media_cell.h"
#include "feeds/menu_cell.h"
#include "feeds/more_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "foundation/view_type.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "playback/player_logic.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"
#include "shell/page_factory.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

constexpr double kTemplateHeaderHidden = 0.001;
constexpr double kLogoWidth = 75;
constexpr double kLogoHeight = 40;
constexpr double kLogoContainerHeight = 42;
constexpr double kSpinnerHeight = 49;
constexpr double kSpinnerGap = 10;
constexpr double kPageMiniPlayerHeight = 48;
constexpr double kPullToSearch = -20;

// The keys of `from` written over `into`.
void templateMerge(Value& into, const Value& from) {
  if (!into.is_object()) into = Value::object();
  if (!from.is_object()) return;
  for (const auto& [key, value] : from.items()) into[key] = value;
}

bool templateIsPlayable(int type) { return type == 10 || type == 40 || type == 70; }

}  // namespace

DetailVC::DetailVC() = default;

namespace {

// The items a page's record and sections hold in their lists (top-level lists, packed or not, and
// the sections' contents): what freeing them costs. A packed list is one allocation, quick to
// free, but of the size the allocator keeps in its heap once such a size has been freed before:
// freed on the main thread, its pages stayed resident after the page went.
std::size_t itemsHeld(const Value& record, const Value& sections) {
  std::size_t items = 0;
  if (record.is_object()) {
    for (const auto& member : record) {
      if (member.is_array() || packed_list::isPacked(member)) items += packed_list::size(member);
    }
  }
  if (sections.is_array()) {
    for (const auto& section : sections) {
      if (const Value* contents = Util::get(section, "contents"); contents && contents->is_array()) {
        items += contents->size();
      }
    }
  }
  return items;
}

// Above this many items a page's record is freed away from the main thread.
constexpr std::size_t kReleasedApartItems = 1000;

}  // namespace

// A page of a long list holds its record as a tree of values (an album of 20,000 songs: some
// 200 MB): freeing it on the main thread stopped the window for a quarter of a second as the
// page was left. It is let go of apart instead (releaseApart), which gives the allocator's free
// pages back right after, so leaving such a page also gives its memory back.
DetailVC::~DetailVC() {
  if (itemsHeld(mediaDetails_, mediaData) < kReleasedApartItems) return;
  releaseApart(std::make_shared<const std::pair<Value, Value>>(std::move(mediaDetails_), std::move(mediaData)));
}

std::shared_ptr<DetailVC> DetailVC::selfPtr() { return std::static_pointer_cast<DetailVC>(shared()); }
std::weak_ptr<DetailVC> DetailVC::weakSelf() { return selfPtr(); }

// ---------------------------------------------------------------- life cycle

void DetailVC::viewDidLoad() {
  MelvoVC_n::viewDidLoad();
  // The page decides whether the edge swipe may pop it (the kit's default: it may).
  if (auto nc = navigationController()) {
    nc->interactivePopGestureRecognizer().setDelegate(
        std::static_pointer_cast<platform::GestureRecognizerDelegate>(selfPtr()));
  }
  std::weak_ptr<DetailVC> weak = weakSelf();
  auto& center = platform::World::current().notifications();
  pageObservers_.push_back(
      center.addObserver(kNowPlayingNotification, nullptr, [weak](const platform::Notification& n) {
        auto self = weak.lock();
        // Once the base screen observes it too (from its first appearance), it calls this.
        if (self && !self->hasLifetimeObservers()) self->nowPlayingUpdate(n);
      }));
  topPin_ = kUnsetPin;
  navPinned_ = false;
  mediaData = Value::array();
  remoteModules = std::make_shared<RemoteModules>();
  initFauxNav();
  initMainTable();
  initHeader();
  initFooter();
  if (fauxNav) {
    view()->bringSubviewToFront(fauxNav);
    fauxNav->bringExtrasToFront();
  }
  // The record the page opens with (the tapped tile) fills the header at its first layout: a
  // reply that comes before then fills it once, in its place.
  if (header && Util::isNonEmptyDictionary(mediaDetails_)) header->setPageDataOnLayout(preloadedImage);
  initMiniPlayer();
  pageObservers_.push_back(center.addObserver(kPlayerClearNotification, nullptr, [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->clearNowPlaying();
  }));
}

void DetailVC::viewWillLayoutSubviews() {
  MelvoVC_n::viewWillLayoutSubviews();
  // The spinner stays below the header the record made.
  if (header && header->fillIfPending() && spinner_) placeSpinner();
  updateHeaderPinPosition();
  // The page's own mini player stands in for the shared one where the window shows none; in a
  // window that shows the shared one (a host's, over its tab bar or at its foot) it would be a
  // second mini player peeking out beside it.
  if (miniPlayerBgView) {
    const auto shared = MelvoSDKDelegate::doorway().getMiniPlayer();
    const platform::Window* window = view()->windowPtr();
    const bool hidden = window != nullptr && shared && shared->windowPtr() == window;
    miniPlayerBgView->setHidden(hidden);
    // Made once the page is in a window that shows it (a layout before that decides nothing).
    if (window != nullptr && !hidden && !miniPlayer) makePageMiniPlayer();
  }
}

void DetailVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  setNeedsStatusBarAppearanceUpdate();
  if (auto* bar = dynamic_cast<MiniPlayerBar*>(miniPlayer.get())) bar->playerWasHidden();
  if (auto* bar = dynamic_cast<MiniPlayerBar*>(MelvoSDKDelegate::doorway().getMiniPlayer().get())) {
    bar->playerWasHidden();
  }
}

void DetailVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  // The page's bottom source without its position, and the marker, written straight as the event's detail.
  // The event's name is made once, not at every showing.
  static const std::string kViewEventText(kViewEvent);
  Util_n::trackEntityView(kViewEventText, &mediaDetails_, this);
  if (libraryListenersSet_) return;
  libraryListenersSet_ = true;
  std::weak_ptr<DetailVC> weak = weakSelf();
  auto& center = platform::World::current().notifications();
  libraryObservers_.reserve(libraryObservers_.size() + 3);
  libraryObservers_.push_back(
      center.addObserver(kLibraryUpdatedNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->libraryUpdate(n);
      }));
  libraryObservers_.push_back(
      center.addObserver(kFollowUpdateNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->followUpdate(n);
      }));
  libraryObservers_.push_back(center.addObserver(kClearPlayerNotification, nullptr, [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->clearPlayer();
  }));
}

// ---------------------------------------------------------------- set-up

void DetailVC::initFauxNav() {
  fauxNav = FauxNav::initInView(std::static_pointer_cast<MelvoVC_n>(shared()), true);
  if (!fauxNav) return;
  // The bar's play button shows only once the header pins: made then, and given the header's
  // play then.
  fauxNav->setPinnedPlayButtonMaker([weak = weakSelf()]() -> platform::ViewPtr {
    auto button = MelvoPlayButton::createFlatSmall();
    if (auto self = weak.lock(); self && self->header) self->header->wireBarPlayButton(button);
    return button;
  });
  view()->addSubview(fauxNav);
  platform::ImageRegistry& images = platform::ImageRegistry::shared();
  auto back = platform::BarButtonItem::withImage(
      images.find(kBackImage), platform::BarButtonItemStyle::Plain,
      [weak = weakSelf()](platform::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissView();
      });
  back->setTintColor(Styles_n::fillColor());
  navigationItem().setLeftBarButtonItems({back});
  // The header runs up under the status bar and the bar: its art is the backdrop of the back
  // button and the logo at the top, its fill their band once it pins. So while this page is on
  // top the bar draws no background of its own.
  // The measuring bar's look with no background, read without making a bar for it.
  platform::NavigationBarAppearance seeThrough =
      navBar ? MelvoNavBar::appearanceForMode() : platform::NavigationBarAppearance{};
  seeThrough.configureWithTransparentBackground();
  navigationItem().setStandardAppearance(seeThrough);
  navigationItem().setScrollEdgeAppearance(std::move(seeThrough));
  if (!logo_) {
    logo_ = platform::ImageView::create({0, 0, static_cast<platform::CGFloat>(kLogoWidth),
                                         static_cast<platform::CGFloat>(kLogoHeight)});
    // The one-colour logo is a template picture: it is painted in the tint, so it follows the
    // mode (a black mark on the dark page would all but vanish).
    logo_->setImage(images.find(kLogoImage));
    logo_->setTintColor(Styles_n::fillColor());
    auto container = platform::View::create(
        {0, 0, logo_->frame().width(), static_cast<platform::CGFloat>(kLogoContainerHeight)});
    container->setBackgroundColor(platform::Color::clearColor());
    container->addSubview(logo_);
    navigationItem().setTitleView(container);
  }
}

// The back button and the logo are the bar's buttons over the header: the mode's ink or the
// page's tint over dark art. The ink is the items' own, not left to the bar: a page pushed into a
// navigation controller of the host's would otherwise take that bar's tint (the system's blue).
void DetailVC::tintBarItems(const std::optional<platform::Color>& tint) {
  for (const auto& item : navigationItem().leftBarButtonItems()) {
    if (item) item->setTintColor(tint ? *tint : Styles_n::fillColor());
  }
  if (logo_) logo_->setTintColor(tint ? *tint : Styles_n::fillColor());
}

void DetailVC::tintBarOverArt() {
  tintsOverArt_ = true;
  applyArtTint(true);
}

void DetailVC::applyArtTint(bool tinted) {
  artTinted_ = tinted;
  inkBar(tinted ? std::optional<platform::Color>(platform::Color::whiteColor()) : std::nullopt);
}

void DetailVC::inkBar(const std::optional<platform::Color>& ink) {
  barInked_ = ink.has_value();
  if (fauxNav) {
    if (ink) {
      fauxNav->setTintColor(*ink, true);
    } else {
      fauxNav->resetCustomTint();
    }
  }
  // The back button and the logo shown in the navigation bar lie over the same header.
  tintBarItems(ink);
  setNeedsStatusBarAppearanceUpdate();
}

platform::StatusBarStyle DetailVC::preferredStatusBarStyle() const {
  if (tintsOverArt_ && header && header->scrollPct() < kArtTintThreshold) return platform::StatusBarStyle::LightContent;
  return MelvoVC_n::preferredStatusBarStyle();
}

void DetailVC::initMainTable() {
  MelvoVC_n::initMainTable();
  auto insets = mainTable->contentInset();
  insets.top = -static_cast<platform::CGFloat>(barsHeight());
  mainTable->setContentInset(insets);
  videoNibsRegistered_ = false;
}

double DetailVC::barsHeight() const { return MelvoNavBar::getStatusBarHeight() + navBarHeight(); }

void DetailVC::registerVideoNibs(platform::TableView& table) {
  if (videoNibsRegistered_ || &table != mainTable.get()) return;
  videoNibsRegistered_ = true;
  // The video rows and their headers come from nibs; the pages that use them fill them.
  table.registerNib(kPodcastCellNib, SideScroller_n::reuseIdFor(SectionCode::SSShortVideos));
  table.registerNib(kPodcastCellNib, SideScroller_n::reuseIdFor(SectionCode::SSVideoLandscape));
  table.registerNibForHeaderFooterViewReuseIdentifier(kShortVideosHeaderNib,
                                                      TableSectionHeader_n::reuseIdFor(SectionHeaderType::ShortVideos));
  table.registerNibForHeaderFooterViewReuseIdentifier(kModuleHeaderNib,
                                                      TableSectionHeader_n::reuseIdFor(SectionHeaderType::Video));
}

void DetailVC::initHeader() {
  header = DetailHeader_n::initForView(mainTable, selfPtr());
  if (mainTable) mainTable->setTableHeaderView(header);
}

void DetailVC::initFooter() {
  const int code = viewType();
  if (code == 1400 || code == 14003 || code == 1401 || !mainTable) return;
  const platform::Rect frame = {0, 0, mainTable->bounds().width(),
                                static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::DetailFooter))};
  footer.makeOnRead([frame] { return ViewFooter::create(frame); });
}

void DetailVC::initMiniPlayer() {
  const auto b = view()->bounds();
  miniPlayerBgView = platform::View::create(
      {0, b.height() - static_cast<platform::CGFloat>(kMiniPlayerStripHeight), b.width(),
       static_cast<platform::CGFloat>(kMiniPlayerStripHeight)});
  miniPlayerBgView->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  miniPlayerBgView->setBackgroundColor(Styles_n::bgColor());
  // In a window that shows the shared mini player the strip stays hidden: its own player (a
  // whole bar of views) is made at the first layout that shows the strip.
  miniPlayerBgView->setHidden(false);
  view()->addSubview(miniPlayerBgView);
  view()->bringSubviewToFront(miniPlayerBgView);
}

void DetailVC::makePageMiniPlayer() {
  miniPlayer = RootScreens::current().makePageMiniPlayer(
      {0, 0, miniPlayerBgView->bounds().width(), static_cast<platform::CGFloat>(kPageMiniPlayerHeight)});
  if (!miniPlayer) return;
  miniPlayer->setHidden(false);
  // Made new, it already holds what the showing's playerWasHidden() sets.
  miniPlayerBgView->addSubview(miniPlayer);
}

// ---------------------------------------------------------------- states

void DetailVC::showLoading() {
  if (mainTable) mainTable->setUserInteractionEnabled(false);
  if (optionsBtn) optionsBtn->setHidden(true);
  if (header) header->showLoading();
  if (!spinner_) {
    spinner_ = platform::ActivityIndicator::create(Settings::singleton().isDarkMode()
                                                       ? platform::ActivityIndicatorStyle::White
                                                       : platform::ActivityIndicatorStyle::Gray);
    spinner_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    placeSpinner();
    spinner_->setUserInteractionEnabled(false);
    view()->addSubview(spinner_);
  }
  spinner_->startAnimating();
}

void DetailVC::placeSpinner() {
  const double headerHeight = header ? header->bounds().height() : 0;
  // Below the header, where the rows will come: in its last points it stood 8 points under the
  // meta line, as if part of it.
  spinner_->setFrame({0, static_cast<platform::CGFloat>(headerHeight + kSpinnerGap), view()->bounds().width(),
                      static_cast<platform::CGFloat>(kSpinnerHeight)});
}

void DetailVC::hideLoading() {
  if (mainTable) mainTable->setUserInteractionEnabled(true);
  if (optionsBtn) optionsBtn->setHidden(isEmptyState_);
  if (header) header->hideLoading();
  if (spinner_) spinner_->stopAnimating();
}

std::string DetailVC::emptyStateWord() const {
  std::string word = MediaUtil_n::getMediaTypeDisplayString(MediaUtil_n::mediaType(mediaDetails_));
  for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word.empty() ? std::string(kEmptyWord) : word;
}

void DetailVC::showEmptyState() {
  isEmptyState_ = true;
  if (optionsBtn) optionsBtn->setHidden(true);
  if (footer) footer->setHidden(true);
  if (mainTable) mainTable->setUserInteractionEnabled(true);
  if (header) header->showEmptyState();
  if (spinner_) spinner_->stopAnimating();
  std::string message = kEmptyMessage;
  message.replace(message.find("%@"), 2, emptyStateWord());
  errorState = EmptyErrorState::create(this, kEmptyTitle, message);
}

void DetailVC::showFetchFailure(const OptionalError& error, std::function<void()> again) {
  if (!error || !error->isConnectionFailure()) {
    showEmptyState();
    return;
  }
  isEmptyState_ = true;
  connectionError_ = true;
  if (optionsBtn) optionsBtn->setHidden(true);
  if (mainTable) mainTable->setUserInteractionEnabled(true);
  if (spinner_) spinner_->stopAnimating();
  std::function<void()> retry;
  if (again) {
    std::weak_ptr<DetailVC> weak = weakSelf();
    retry = [weak, again = std::move(again)] {
      auto self = weak.lock();
      if (!self) return;
      self->DetailVC::hideEmptyState();
      again();
    };
  }
  errorState = EmptyErrorState::create(this, kConnectionTitle, kConnectionMessage, retry ? kRetryTitle : "", retry);
}

void DetailVC::hideEmptyState() {
  isEmptyState_ = false;
  connectionError_ = false;
  if (errorState) {
    errorState->setHidden(true);
    errorState->removeFromSuperview();
    errorState = nullptr;
  }
}

void DetailVC::iPadRefreshLayout() {
  MelvoVC_n::iPadRefreshLayout();
  if (header && mainTable) header->layoutForWidth(mainTable->bounds().width());
  if (Util::isNonEmptyArray(mediaData)) Layout::cacheHeights(mediaData, this);
}

void DetailVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  if (!barInked_) tintBarItems(std::nullopt);  // the logo in the new mode's fill colour
  if (header) header->updateUIMode();
  if (const auto& made = footer.ifMade()) made->updateUIMode();
}

// ---------------------------------------------------------------- notifications

void DetailVC::nowPlayingUpdate(const platform::Notification& notification) {
  MelvoVC_n::nowPlayingUpdate(notification);
  if (!Util::isNonEmptyDictionary(PlayerLogic::singleton().getNowPlaying())) return;
  for (const auto& view : {miniPlayer, MelvoSDKDelegate::doorway().getMiniPlayer()}) {
    if (auto* bar = dynamic_cast<MiniPlayerBar*>(view.get())) {
      bar->setNowPlaying();
      bar->setPlayPauseIcon();
    }
  }
}

void DetailVC::clearNowPlaying() {
  for (const auto& view : {miniPlayer, MelvoSDKDelegate::doorway().getMiniPlayer()}) {
    if (auto* bar = dynamic_cast<MiniPlayerBar*>(view.get())) {
      bar->clearNowPlaying();
      bar->setPlayPauseIcon();
    }
  }
}

void DetailVC::libraryUpdate(const platform::Notification&) {
  if (header) header->hideLikeLoading();
}

void DetailVC::followUpdate(const platform::Notification&) {
  if (header) header->hideLikeLoading();
}

void DetailVC::clearPlayer() {
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- the table

const Value& DetailVC::sectionAt(long index) const { return MediaUtil_n::sectionIn(index, mediaData); }

Value DetailVC::sectionForTracking(const Value& section, long index) {
  Value kept = MediaUtil_n::sectionForTracking(section, index);
  kept.erase(kRecordItemsKey);
  return kept;
}

long DetailVC::itemCount(const Value& section) {
  const Value* contents = Util::get(section, "contents");
  return contents != nullptr && contents->is_array() ? static_cast<long>(contents->size()) : 0;
}

bool DetailVC::shouldHideSection(long section) const {
  return section >= 0 && remoteModules && remoteModules->shouldHideModule(static_cast<std::size_t>(section));
}

long DetailVC::numberOfSections(platform::TableView&) {
  return mediaData.is_array() ? static_cast<long>(mediaData.size()) : 0;
}

long DetailVC::numberOfRows(platform::TableView&, long section) {
  const Value& data = sectionAt(section);
  if (Layout::typeFor(data) > 999) return 1;  // one scroller row
  return static_cast<long>(sectionItemCount(data));
}

const Value* DetailVC::packedItemsOf(const Value& section) const {
  const Value* source = Util::get(section, kRecordItemsKey);
  if (source == nullptr || !source->is_string()) return nullptr;
  const Value* list = Util::get(mediaDetails_, source->get_ref<const std::string&>());
  return list != nullptr && packed_list::isPacked(*list) ? list : nullptr;
}

std::size_t DetailVC::sectionItemCount(const Value& section) const {
  if (const Value* packed = packedItemsOf(section)) return packed_list::size(*packed);
  return sectionItems(section).size();
}

const Value& DetailVC::rowItem(const platform::IndexPath& indexPath) const {
  const Value& section = sectionAt(indexPath.section());
  const Value* packed = packedItemsOf(section);
  if (packed == nullptr) return itemAt(indexPath);
  // As itemAt: an empty dictionary past the end (or for a row that is no record).
  static const Value kNoItem = Value::object();
  const std::size_t row = static_cast<std::size_t>(std::max<long>(indexPath.row(), 0));
  if (indexPath.row() < 0 || row >= packed_list::size(*packed)) return kNoItem;
  // Keyed by the list's place in the record, which the cache does not own: the cache is emptied
  // whenever the record is replaced, so a list made at the same place never answers for it.
  const Value& item = builtItems_.at(std::shared_ptr<const Value>(std::shared_ptr<const Value>(), packed), row);
  return item.is_object() ? item : kNoItem;
}

Value DetailVC::recordForOthers() const { return packed_list::unpackedMembers(mediaDetails_); }

const Value& DetailVC::recordForOthers(Value& scratch) const {
  if (!packed_list::holdsPacked(mediaDetails_)) return mediaDetails_;
  scratch = packed_list::unpackedMembers(mediaDetails_);
  return scratch;
}

std::optional<platform::CGFloat> DetailVC::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  if (rowHeights.empty()) return static_cast<platform::CGFloat>(kTemplateHeaderHidden);
  const auto s = static_cast<std::size_t>(indexPath.section());
  if (s >= rowHeights.size()) return static_cast<platform::CGFloat>(kTemplateHeaderHidden);
  if (rowHeights[s] == 0 && table.bounds().width() > 0) {
    const long type = Layout::typeFor(sectionAt(indexPath.section()));
    // The page's own cell for the row stores its measure (a cell with no text measures 0 and
    // stays hidden).
    if (type == SectionCode::CellsText || type == SectionCode::CellsEditorsNote) cellForRow(table, indexPath);
  }
  return static_cast<platform::CGFloat>(rowHeights[s]);
}

void DetailVC::fitToTableWidth(platform::TableViewCell& cell, const platform::TableView& table) {
  const auto frame = cell.frame();
  if (frame.width() != table.bounds().width()) {
    cell.setFrame({frame.origin.x, frame.origin.y, table.bounds().width(), frame.height()});
  }
  cell.setNeedsLayout();
  cell.layoutIfNeeded();
}

std::optional<platform::CGFloat> DetailVC::estimatedHeightForRow(platform::TableView& table,
                                                                 const platform::IndexPath& indexPath) {
  return heightForRow(table, indexPath);
}

std::optional<platform::CGFloat> DetailVC::heightForHeader(platform::TableView&, long section) {
  const long type = Layout::typeFor(sectionAt(section));
  if (type == 5001 || type == 5010) return std::nullopt;  // the table's automatic height
  const auto s = static_cast<std::size_t>(section);
  if (sectionHeaderHeights.empty() || section < 0 || s >= sectionHeaderHeights.size()) {
    return static_cast<platform::CGFloat>(kTemplateHeaderHidden);
  }
  return static_cast<platform::CGFloat>(sectionHeaderHeights[s]);
}

std::optional<platform::CGFloat> DetailVC::estimatedHeightForHeader(platform::TableView& table, long section) {
  const long type = Layout::typeFor(sectionAt(section));
  if (type == 5001 || type == 5010) return 21;
  return heightForHeader(table, section);
}

platform::ViewPtr DetailVC::viewForHeader(platform::TableView& table, long section) {
  const auto s = static_cast<std::size_t>(section);
  if (section < 0 || s >= sectionHeaderHeights.size() || sectionHeaderHeights[s] == kTemplateHeaderHidden) {
    return nullptr;
  }
  const Value& data = sectionAt(section);
  HeaderAction action;
  const Value headerAction = MediaUtil_n::getHeaderAction(data);
  action.label = Util::checkAndReturnString(Util::get(headerAction, "label"));
  // A header with no title, subtitle or button shows the page's fill over the table's own (the
  // same colour, in a grouped table whose headers never float over the rows): the gap its height
  // leaves shows the same, so no view is made for it.
  if (action.label.empty() && MediaUtil_n::headerTitleFor(data).empty() &&
      MediaUtil_n::headerSubtitleFor(data).empty()) {
    return nullptr;
  }
  const bool simple = Layout::isSimpleHeader(&data);
  const int headerType = simple ? SectionHeaderType::Simple : SectionHeaderType::Default;
  auto view = std::dynamic_pointer_cast<TableSectionHeader_n>(
      table.dequeueReusableHeaderFooterView(TableSectionHeader_n::reuseIdFor(headerType)));
  if (!view) view = TableSectionHeader_n::initWithType(headerType, mainTable);
  view->setData(data);
  // The block a page registered for its section header (a "Play All", a "Sort").
  if (const Value* key = Util::get(headerAction, kActionKey); key && key->is_string()) {
    if (auto found = rowActions_.find(key->get<std::string>()); found != rowActions_.end()) action.action = found->second;
  }
  view->addButton(action);
  if (usesWideLayoutMargin) {
    view->alignHeaderToStandardMargin();
  } else if (!simple && !view->isCentered() && mainTable) {
    view->alignHeaderToMargin(mainTable->layoutMargins().left);
  }
  return view;
}

platform::ViewPtr DetailVC::viewForFooter(platform::TableView&, long section) {
  if (section != numberOfSections(*mainTable) - 1) return nullptr;
  if (footer && !footerFilled_) {
    footerFilled_ = true;
    if (!packedFooterText_.empty() && packed_list::holdsPacked(mediaDetails_)) {
      footer->setText(packedFooterText_);
    } else {
      footer->setData(mediaDetails_);
    }
  }
  return footer;
}

std::optional<platform::CGFloat> DetailVC::heightForFooter(platform::TableView& table, long section) {
  if (section == numberOfSections(table) - 1) {
    double h = Layout::bottomClearance();
    if (footer) h += Layout::heightFor(LayoutSize::DetailFooter);
    return static_cast<platform::CGFloat>(h);
  }
  const long type = Layout::typeFor(sectionAt(section));
  if (type == 102) return 15;
  if (type == 100 || type == 111 || type == 200) return 4;
  return static_cast<platform::CGFloat>(kTemplateHeaderHidden);
}

namespace {

// Whether `kept`, a section for tracking made for section index `index`, is what
// sectionForTracking(section, index) would make now (compared in place: no copy). Both are
// ordered by key, so they are walked side by side: `kept` has the section's keys but
// "contents" and the record's list it reads, and "sec_pos". Every row shown asks, so the
// maps are walked directly and keys compared as views (length first), not through
// C-string compares.
bool isTrackingSectionOf(const Value& kept, const Value& section, long index) {
  constexpr std::string_view kPositionKey = "sec_pos";
  constexpr std::string_view kContentsKey = "contents";
  constexpr std::string_view kRecordItems = DetailVC::kRecordItemsKey;
  if (!kept.is_object() || !section.is_object()) return false;
  const auto& keptMembers = kept.get_ref<const Value::object_t&>();
  const auto& members = section.get_ref<const Value::object_t&>();
  const auto position = keptMembers.find(kPositionKey);
  if (position == keptMembers.end() || !position->second.is_number_integer() || position->second != index) {
    return false;
  }
  auto keptAt = keptMembers.begin();
  const auto skipPosition = [&] {
    if (keptAt != keptMembers.end() && std::string_view(keptAt->first) == kPositionKey) ++keptAt;
  };
  for (const auto& [key, value] : members) {
    const std::string_view name = key;
    if (name == kContentsKey || name == kPositionKey || name == kRecordItems) continue;
    skipPosition();
    if (keptAt == keptMembers.end() || std::string_view(keptAt->first) != name) return false;
    if (keptAt->second.type() != value.type() || keptAt->second != value) return false;
    ++keptAt;
  }
  skipPosition();
  return keptAt == keptMembers.end();
}

}  // namespace

// The page's title and its streamed entity's type word and id (what the header shows and what
// Util_n::streamingTextsForItem reads), with what they were read from: the record's members but
// its lists (no title, type or id is read from a list), each member that is the title itself,
// as the decoding left it, held as a mark against the title instead of a second copy of it.
// Whether the texts still hold is then a comparison of the record with that (a long title read
// once, without decoding or copying it), not the texts read again: the header and every pass of
// the table ask.
//
// What they were read from is held written out flat in one string (`readFrom`), each value with
// its kind, every text and list with its length, so that two records write the same bytes
// exactly when their members but the lists are the same, value for value and kind for kind: a
// page opens with two records (the tapped tile, then the reply), and a copy of each as a tree
// made a node and a string for every member, key and text of its nested modules. The record
// is compared against those bytes member by member as it is walked, without writing it again.
struct DetailVC::PageTexts {
  platform::SharedText title;
  bool fromDictionary = false;

  static PageTexts of(const Value& record) {
    PageTexts texts;
    texts.title = platform::SharedText(MediaUtil_n::titleFor(record));
    texts.fromDictionary = Util::isNonEmptyDictionary(record);
    // Written where the capacity of earlier records is, then kept at its own size.
    thread_local std::string scratch;
    scratch.clear();
    Appender out{scratch};
    texts.write(out, record);
    texts.readFrom = scratch;
    constexpr std::size_t kKeptScratch = std::size_t{64} * 1024;
    if (scratch.capacity() > kKeptScratch) std::string().swap(scratch);
    return texts;
  }

  // The streamed entity's type word and id: read only when a row's tracking is built (its
  // options, its press), from the members kept, which hold everything they are read from.
  const std::string& type() const {
    readEntity();
    return entity_->type;
  }
  const std::string& id() const {
    readEntity();
    return entity_->id;
  }

  bool isTitle(const Value& member) const {
    return !title.empty() && member.is_string() && member.get_ref<const std::string&>() == title.str();
  }

  // `record` has the members these texts were read from, the same.
  bool hold(const Value& record) const {
    if (Util::isNonEmptyDictionary(record) != fromDictionary) return false;
    Matcher against{readFrom};
    write(against, record);
    return against.matched && against.rest.empty();
  }

 private:
  // The record's members but its lists (a record that is no dictionary: itself), written out.
  std::string readFrom;
  struct Entity {
    std::string type;
    std::string id;
  };
  mutable std::optional<Entity> entity_;

  // Marks before a member's key: a member kept with its value, one that is the title.
  static constexpr char kKeptMember = 'v';
  static constexpr char kTitleMember = 't';

  // Where values are written: onto the end of a string, or checked against what was written.
  struct Appender {
    std::string& out;
    bool go() const { return true; }
    void put(const void* bytes, std::size_t size) { out.append(static_cast<const char*>(bytes), size); }
  };
  struct Matcher {
    std::string_view rest;
    bool matched = true;
    bool go() const { return matched; }
    void put(const void* bytes, std::size_t size) {
      if (!matched) return;
      if (rest.size() < size || std::memcmp(rest.data(), bytes, size) != 0) {
        matched = false;
        return;
      }
      rest.remove_prefix(size);
    }
  };

  template <class Sink, class T>
  static void putRaw(Sink& sink, const T& value) {
    sink.put(&value, sizeof value);
  }
  template <class Sink>
  static void putText(Sink& sink, std::string_view text) {
    putRaw(sink, text.size());
    sink.put(text.data(), text.size());
  }

  template <class Sink>
  void write(Sink& sink, const Value& record) const {
    if (!fromDictionary) {
      writeValue(sink, record);
      return;
    }
    for (const auto& [key, member] : record.get_ref<const Value::object_t&>()) {
      if (!sink.go()) return;
      if (member.is_array() || packed_list::isPacked(member)) continue;
      const bool isTheTitle = isTitle(member);
      putRaw(sink, isTheTitle ? kTitleMember : kKeptMember);
      putText(sink, key);
      if (!isTheTitle) writeValue(sink, member);
    }
  }

  // A value with its kind: values of two kinds never write the same bytes.
  template <class Sink>
  static void writeValue(Sink& sink, const Value& value) {
    putRaw(sink, static_cast<std::uint8_t>(value.type()));
    switch (value.type()) {
      case Value::value_t::boolean:
        putRaw(sink, value.get_ref<const Value::boolean_t&>());
        break;
      case Value::value_t::number_integer:
        putRaw(sink, value.get_ref<const Value::number_integer_t&>());
        break;
      case Value::value_t::number_unsigned:
        putRaw(sink, value.get_ref<const Value::number_unsigned_t&>());
        break;
      case Value::value_t::number_float:
        putRaw(sink, value.get_ref<const Value::number_float_t&>());
        break;
      case Value::value_t::string:
        putText(sink, value.get_ref<const Value::string_t&>());
        break;
      case Value::value_t::binary: {
        const Value::binary_t& bytes = value.get_binary();
        putRaw(sink, bytes.size());
        sink.put(bytes.data(), bytes.size());
        putRaw(sink, bytes.has_subtype());
        putRaw(sink, bytes.subtype());
        break;
      }
      case Value::value_t::array: {
        const auto& items = value.get_ref<const Value::array_t&>();
        putRaw(sink, items.size());
        for (const Value& item : items) {
          if (!sink.go()) return;
          writeValue(sink, item);
        }
        break;
      }
      case Value::value_t::object: {
        const auto& members = value.get_ref<const Value::object_t&>();
        putRaw(sink, members.size());
        for (const auto& [key, member] : members) {
          if (!sink.go()) return;
          putText(sink, key);
          writeValue(sink, member);
        }
        break;
      }
      case Value::value_t::null:
      case Value::value_t::discarded:
        break;
    }
  }

  // What `write` wrote, read back.
  template <class T>
  static T takeRaw(std::string_view& from) {
    T value{};
    std::memcpy(&value, from.data(), sizeof value);
    from.remove_prefix(sizeof value);
    return value;
  }
  static std::string_view takeText(std::string_view& from) {
    const auto size = takeRaw<std::size_t>(from);
    const std::string_view text = from.substr(0, size);
    from.remove_prefix(size);
    return text;
  }
  static Value takeValue(std::string_view& from) {
    switch (static_cast<Value::value_t>(takeRaw<std::uint8_t>(from))) {
      case Value::value_t::boolean:
        return takeRaw<Value::boolean_t>(from);
      case Value::value_t::number_integer:
        return takeRaw<Value::number_integer_t>(from);
      case Value::value_t::number_unsigned:
        return takeRaw<Value::number_unsigned_t>(from);
      case Value::value_t::number_float:
        return takeRaw<Value::number_float_t>(from);
      case Value::value_t::string:
        return std::string(takeText(from));
      case Value::value_t::binary: {
        const std::string_view bytes = takeText(from);
        const bool hasSubtype = takeRaw<bool>(from);
        const auto subtype = takeRaw<decltype(std::declval<Value::binary_t>().subtype())>(from);
        Value::binary_t::container_type data(bytes.begin(), bytes.end());
        return hasSubtype ? Value::binary(std::move(data), subtype) : Value::binary(std::move(data));
      }
      case Value::value_t::array: {
        Value items = Value::array();
        for (auto count = takeRaw<std::size_t>(from); count > 0; --count) items.push_back(takeValue(from));
        return items;
      }
      case Value::value_t::object: {
        Value members = Value::object();
        for (auto count = takeRaw<std::size_t>(from); count > 0; --count) {
          std::string key(takeText(from));
          members[std::move(key)] = takeValue(from);
        }
        return members;
      }
      case Value::value_t::discarded:
        return Value(Value::value_t::discarded);
      case Value::value_t::null:
        break;
    }
    return nullptr;
  }

  void readEntity() const {
    if (entity_) return;
    entity_.emplace();
    if (!fromDictionary) return;
    Value record = Value::object();
    std::string_view from = readFrom;
    while (!from.empty()) {
      const char mark = takeRaw<char>(from);
      std::string key(takeText(from));
      record[std::move(key)] = mark == kTitleMember ? Value(title.str()) : takeValue(from);
    }
    entity_->type = Util_n::getmediaTypeForTracking(&record);
    entity_->id = MediaUtil_n::idFor(record);
  }
};

std::shared_ptr<const DetailVC::PageTexts> DetailVC::keptPageTexts() const {
  if (!pageTexts_ || !pageTexts_->hold(mediaDetails_)) {
    pageTexts_ = std::make_shared<const PageTexts>(PageTexts::of(mediaDetails_));
  }
  return pageTexts_;
}

platform::SharedText DetailVC::pageTitle() const { return keptPageTexts()->title; }

struct DetailVC::RowTrackingPage {
  Util_n::BottomSourceScreen screen;
  // What is merged over a row's tracking on pages other than artist and channel pages.
  Value top;
  // The page's streamed entity, when the page has a record: its texts as the page keeps them
  // (the title shared with the header), written into a row's tracking when it is built.
  bool streams = false;
  std::shared_ptr<const PageTexts> texts;
};

platform::SharedText DetailVC::rowsStreamedName() const {
  return rowTrackingPage_ && rowTrackingPage_->texts ? rowTrackingPage_->texts->title : platform::SharedText();
}

uint64_t DetailVC::trackingPass() const { return mainTable ? mainTable->tilePass() : 0; }

bool DetailVC::isButtonRowSection(const platform::TableView& table, long section) {
  const uint64_t pass = table.tilePass();
  if (pass != 0 && pass == buttonRowPass_ && section == buttonRowSection_) return buttonRowAnswer_;
  const bool answer = isButtonRowSection(section);
  buttonRowPass_ = pass;
  buttonRowSection_ = section;
  buttonRowAnswer_ = answer;
  return answer;
}

std::optional<platform::CGFloat> DetailVC::askListOrButtonRowHeight(platform::TableView& table,
                                                                    const platform::IndexPath& indexPath) {
  const long section = indexPath.section();
  const std::optional<platform::CGFloat> height =
      isButtonRowSection(section) ? std::optional<platform::CGFloat>(buttonRowHeight()) : DetailVC::heightForRow(table, indexPath);
  // A row that measured nothing (a text section without text yet) leaves the next row to measure.
  if (const uint64_t pass = table.tilePass(); pass != 0 && height && *height > 0) {
    rowHeightPass_ = pass;
    rowHeightSection_ = section;
    rowHeightAnswer_ = height;
  }
  return height;
}

std::shared_ptr<const Value> DetailVC::keptTrackingSection(const Value& section, long index) const {
  // Slot 0 holds a section without an index; section i is kept in slot i + 1.
  const auto slot = index < 0 ? std::size_t{0} : static_cast<std::size_t>(index) + 1;
  if (slot >= trackingSections_.size()) trackingSections_.resize(slot + 1);
  TrackingSectionSlot& kept = trackingSections_[slot];
  // Within one pass of the table the section cannot change: checked by its first row.
  const uint64_t pass = trackingPass();
  if (kept.section && pass != 0 && kept.checkedInPass == pass) return kept.section;
  if (!kept.section || !isTrackingSectionOf(*kept.section, section, index)) {
    kept.section = std::make_shared<const Value>(sectionForTracking(section, index));
  }
  kept.checkedInPass = pass;
  return kept.section;
}

std::shared_ptr<const DetailVC::RowTrackingPage> DetailVC::keptRowTrackingPage() const {
  // Within one pass of the table the page cannot change: taken for its first row.
  const uint64_t pass = trackingPass();
  if (rowTrackingPage_ && pass != 0 && rowTrackingPageCheckedInPass_ == pass) return rowTrackingPage_;
  rowTrackingPageCheckedInPass_ = pass;
  RowTrackingPage now;
  now.screen = Util_n::bottomSourceScreen(this);
  now.streams = Util::isNonEmptyDictionary(mediaDetails_);
  if (now.streams) now.texts = keptPageTexts();
  static const Value kNoTop = Value::object();
  const Value& top = isArtistOrChannelPage() ? kNoTop : MelvoVC_n::topSrcData;
  const RowTrackingPage* kept = rowTrackingPage_.get();
  if (kept && kept->screen == now.screen && kept->streams == now.streams &&
      kept->texts == now.texts && kept->top == top) {
    return rowTrackingPage_;
  }
  now.top = top;
  rowTrackingPage_ = std::make_shared<const RowTrackingPage>(std::move(now));
  return rowTrackingPage_;
}

Value DetailVC::buildRowTracking(const Value& section, const Value& item, long row, const RowTrackingPage& page,
                                 const Value* entityTop) {
  Value itemCopy = item.is_object() ? item : Value::object();
  itemCopy[tracking_keys::kEntityPos] = row;
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &section, &itemCopy, page.screen);
  templateMerge(tracking, entityTop != nullptr ? *entityTop : page.top);
  // The page's streaming keys written into the row's bottom source in place (as
  // appendStreamingInfoToDict does on a copy).
  if (page.streams) {
    Value& bottom = tracking[tracking_keys::kBotSrc];
    if (!Util::isNonEmptyDictionary(bottom)) bottom = Value::object();
    Util_n::writeStreamingInfo(bottom, page.texts->type(), page.texts->title.str(), page.texts->id());
  }
  return tracking;
}

std::function<Value(const Value& item)> DetailVC::rowTrackingMaker(const Value& section, long sectionIndex,
                                                                   const Value& item, long row) const {
  std::shared_ptr<const Value> kept = keptTrackingSection(section, sectionIndex);
  std::shared_ptr<const RowTrackingPage> page = keptRowTrackingPage();
  if (!isArtistOrChannelPage()) {
    return [kept = std::move(kept), page = std::move(page), row](const Value& shown) {
      return buildRowTracking(*kept, shown, row, *page, nullptr);
    };
  }
  // The entity page's top source is built from the row's item: taken now, as the rest.
  Value itemCopy = item.is_object() ? item : Value::object();
  itemCopy[tracking_keys::kEntityPos] = row;
  auto entityTop = std::make_shared<const Value>(entityPageTopSource(*kept, itemCopy));
  return [kept = std::move(kept), page = std::move(page), entityTop = std::move(entityTop), row](const Value& shown) {
    return buildRowTracking(*kept, shown, row, *page, entityTop.get());
  };
}

platform::TableViewCellPtr DetailVC::mediaCellFor(platform::TableView& table, const platform::IndexPath& indexPath,
                                                  const Value& item, const Value& section) {
  const int code = viewType();
  const int type = MediaUtil_n::mediaType(item);
  std::string reuseId = MediaCell::reuseIdFor(type);
  if (MediaUtil_n::isUnavailable(item, type)) reuseId = MediaUtil_n::unavailableReuseId(reuseId);
  if (code == 14003 && indexPath.row() == 0) reuseId = MediaCell::paddedReuseId(reuseId);
  auto cell = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(reuseId));
  if (!cell) cell = MediaCell::create(reuseId, platform::TableViewCellStyle::Subtitle);
  cell->inArtistView = code == 14003;
  if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
  cell->hideImage = !(code == 1400 || code == 5 || code == 1401);
  if (code == 9 || showCellIndexes) {
    cell->showIndexes = true;
    if (cell->index()) cell->index()->setText(std::to_string(indexPath.row() + 1));
  }
  cell->ignoreMetaExtras = code == 5;
  cell->inAlbumView = code == 6;
  // Nothing but the table's callbacks runs within one of its passes, so the screen on top stays
  // the one the pass's first row found.
  // A pass's number is the table's own: the table is compared by what owns it, which no other
  // table shares even at the same address.
  const uint64_t pass = table.tilePass();
  const std::weak_ptr<const platform::Responder> tableNow = table.weak_from_this();
  if (pass == 0 || pass != viewTypeOnTopPass_ || viewTypeOnTopTable_.owner_before(tableNow) ||
      tableNow.owner_before(viewTypeOnTopTable_)) {
    viewTypeOnTop_ = view_type::current();
    viewTypeOnTopPass_ = pass;
    viewTypeOnTopTable_ = tableNow;
  }
  cell->viewTypeOnTop = viewTypeOnTop_;
  const std::string nowPlayingId = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  if (!nowPlayingId.empty() && MediaUtil_n::idFor(item) == nowPlayingId) cell->setNowPlaying();
  cell->setTrackingMaker(rowTrackingMaker(section, indexPath.section(), item, indexPath.row()));
  cell->setData(item);
  // Asked only where numbers show: the row makes its number label when first needed.
  if ((code == 9 || showCellIndexes) && cell->index()) cell->index()->setText(std::to_string(indexPath.row() + 1));
  const AccessibleCell& readOut = *cell;
  cell->accessibilityLabel = Util_n::getAccessLabelForCell(readOut, indexPath.section());
  cell->accessibilityValue = Util_n::getAccessValueForCell(readOut);
  return cell;
}

platform::TableViewCellPtr DetailVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value& section = sectionAt(indexPath.section());
  const long type = Layout::typeFor(section);
  const Value& item = rowItem(indexPath);
  const auto s = static_cast<std::size_t>(indexPath.section());
  if (type == 200) {
    auto cell = std::dynamic_pointer_cast<TextCell>(table.dequeueReusableCell(TextCell::reuseId()));
    if (!cell) cell = TextCell::create(TextCell::reuseId(), platform::TableViewCellStyle::Default);
    const long textType = static_cast<long>(Util_n::intFrom(Util::get(item, "type")));
    if (textType == 2200) cell->textLabel()->setText(MediaUtil_n::getDescription(mediaDetails_));
    if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    if (s < rowHeights.size() && rowHeights[s] == 0) {
      fitToTableWidth(*cell, table);
      rowHeights[s] = cell->getCellHeight();
    }
    return cell;
  }
  if (type == 111) {
    auto cell = std::dynamic_pointer_cast<MoreCell>(table.dequeueReusableCell(MoreCell::reuseId()));
    if (!cell) cell = MoreCell::create(MoreCell::reuseId(), platform::TableViewCellStyle::Value1);
    cell->textLabel()->setText(MediaUtil_n::titleFor(item));
    if (auto detail = cell->detailTextLabel()) detail->setText(MediaUtil_n::metaFor(item, MetaStyle::Plain));
    if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    return cell;
  }
  if (type == 102) {
    const std::string reuseId = EditorsNoteCell::reuseIdFor(MediaUtil_n::mediaType(item));
    auto cell = std::dynamic_pointer_cast<EditorsNoteCell>(table.dequeueReusableCell(reuseId));
    if (!cell) {
      cell = EditorsNoteCell::create(reuseId, platform::TableViewCellStyle::Subtitle);
      if (usesWideLayoutMargin) Layout::alignCellToStandardMargin(cell.get());
    }
    cell->setData(item);
    if (s < rowHeights.size() && rowHeights[s] == 0) {
      fitToTableWidth(*cell, table);
      rowHeights[s] = cell->getCellHeight();
    }
    return cell;
  }
  if (type > 999) return scrollerCellFor(table, section, type);
  return mediaCellFor(table, indexPath, item, section);
}

platform::TableViewCellPtr DetailVC::buttonRowCell(platform::TableView& table, const platform::IndexPath& indexPath,
                                                   const char* reuseId) {
  auto cell = std::dynamic_pointer_cast<CenteredCell>(table.dequeueReusableCell(reuseId));
  if (!cell) {
    cell = CenteredCell::create(reuseId);
    cell->textLabel()->setFont(Font_n::size(14, 3));
    cell->textLabel()->setTextColor(Styles_n::highlightColor());
  }
  cell->textLabel()->setText(MediaUtil_n::titleFor(rowItem(indexPath)));
  cell->showAsButton(false);
  return cell;
}

// ---------------------------------------------------------------- taps

bool DetailVC::isFailedReply(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) return true;
  const std::string status = Util::checkAndReturnString(Util::get(reply, "status"));
  return status == "error" || status == "failure";
}

DetailVC::PageFetch DetailVC::beginPageFetch(std::function<void(DetailVC&, Value)> parse,
                                             std::function<void(DetailVC&)> again) {
  const std::uint64_t generation = ++pageFetchGeneration_;
  std::weak_ptr<DetailVC> weak = weakSelf();
  auto current = [weak, generation]() -> std::shared_ptr<DetailVC> {
    auto self = weak.lock();
    return self && self->pageFetchGeneration_ == generation ? self : nullptr;
  };
  return PageFetch{[current, parse](Value reply) {
                     if (auto self = current()) parse(*self, std::move(reply));
                   },
                   [current, again](const OptionalError& error) {
                     auto self = current();
                     if (!self) return;
                     std::function<void()> retry;
                     if (again) {
                       std::weak_ptr<DetailVC> weak = self;
                       retry = [weak, again] {
                         if (auto page = weak.lock()) again(*page);
                       };
                     }
                     self->showFetchFailure(error, std::move(retry));
                   }};
}

void DetailVC::showPageData() {
  builtItems_.clear();
  Layout::cacheHeights(mediaData, this);
  if (header) header->setData(mediaDetails_, nullptr);
  // The footer's total time sums the whole list, and the footer lies under the last section:
  // it is filled when the table first shows it (viewForFooter), from the record shown then.
  footerFilled_ = false;
  if (mainTable) mainTable->reloadData();
}

platform::ImagePtr DetailVC::headerImage() const {
  return header && header->imageView ? header->imageView->image() : nullptr;
}

void DetailVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  const Value sectionData = MediaUtil_n::getSectionData(indexPath.section(), mediaData);
  const long type = Layout::typeFor(sectionData);
  Value item = rowItem(indexPath);
  if (type == 102 && MediaUtil_n::hasEditorsPickContent(item)) item = MediaUtil_n::getEditorsPick(item);
  if (!item.is_object()) item = Value::object();
  item["entity_pos"] = indexPath.row();
  Value section = sectionData.is_object() ? sectionData : Value::object();
  section.erase(kRecordItemsKey);
  section["sec_pos"] = indexPath.section();
  Value click = Util_n::appendBottomSourceToDict(nullptr, &section, &item, this);
  if (type == 110 && click.contains("bot_src") && click["bot_src"].is_object()) {
    click["bot_src"]["entity_id"] = kDownloadRowId;
  }
  Util_n::trackPageView(kClickEvent, click);
  templateMerge(click, getTopSourceDict());
  templateMerge(click, getMidSourceDict());
  const Value playTracking = Util_n::appendStreamingInfoToDict(&click, &mediaDetails_);
  openRowItem(item, section, indexPath.section(), indexPath.row(), static_cast<int>(type), playTracking, table, indexPath);
}

void DetailVC::openRowItem(const Value& item, const Value& section, long sectionIndex, long row, int sectionType,
                           const Value& playTracking, platform::TableView& table,
                           const platform::IndexPath& indexPath) {
  // A block under "action" is run by the page that put it there (synthetic rows); items from
  // the service carry data there, never code, so only the page's own rows have one.
  if (const Value* key = Util::get(item, kActionKey); key && key->is_string()) {
    if (auto action = rowActions_.find(key->get<std::string>()); action != rowActions_.end()) {
      auto run = action->second;
      run();
      return;
    }
  }
  auto self = std::static_pointer_cast<platform::ViewController>(shared());
  if (sectionType == 111) {
    Value scratch;
    MediaUtil_n::loadViewType(MediaUtil_n::getLoadMoreType(item), recordForOthers(scratch), &section, self,
                              headerImage());
    return;
  }
  if (sectionType == 110) {
    downloadAllForEntity();
    return;
  }
  if (MediaUtil_n::isUnavailable(item)) {
    ModalUtil::showUnavailableModal(item);
    return;
  }
  const int type = MediaUtil_n::mediaType(item);
  if (templateIsPlayable(type)) {
    std::int64_t position = row;
    Value tracking = playTracking;
    if (viewType() == 10) tracking["absolute_index"] = "1";
    if (viewType() == 14003) {
      for (long s = 0; s < sectionIndex; ++s) {
        position += static_cast<long>(sectionItemCount(sectionAt(s)));
      }
    }
    auto parent = std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC());
    PlayerLogic::singleton().contextualPlay(item, position, parent, &tracking);
    return;
  }
  if (type != 0) {
    auto cell = table.cellForRow(indexPath);
    MediaUtil_n::loadViewType(type, item, &section, self, Util_n::imageFromTableCell(cell.get()));
  }
}

std::string DetailVC::registerRowAction(std::function<void()> action) {
  std::string key = "row-action-" + std::to_string(++rowActionSerial_);
  rowActions_[key] = std::move(action);
  return key;
}

void DetailVC::downloadAllForEntity() {
  if (downloadAction) downloadAction();
}

void DetailVC::showOptions() {
  if (!Util::isNonEmptyDictionary(mediaDetails_)) return;
  Value tracking = Value::object();
  if (isArtistOrChannelPage()) {
    tracking["top_src"] = {{"entity_id", kHeaderOverflowId},
                           {"entity_type", "button"},
                           {"screen_name", Util_n::getScreenName(this)},
                           {"screen_page_id", pageEntityId()}};
  } else {
    const Value top = getTopSourceDict();
    const Value* source = Util::get(top, "top_src");
    tracking["top_src"] = source && source->is_object() ? *source : Value::object();
  }
  tracking = Util_n::appendStreamingInfoToDict(&tracking, &mediaDetails_);
  optionsTracking_ = tracking;
  const Value button = {{"entity_type", "button"}, {"entity_id", kHeaderOverflowId}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &button, this));
  // The entity's own sheet, from this page, with the artwork the header shows.
  auto self = std::dynamic_pointer_cast<platform::ViewController>(shared_from_this());
  platform::ImagePtr art = header && header->imageView ? header->imageView->image() : nullptr;
  Value scratch;
  ModalUtil::showOptionsForView(self, recordForOthers(scratch), tracking, art);
}

// ---------------------------------------------------------------- scrolling and pin

void DetailVC::updateHeaderPinPosition() {
  if (!header || !mainTable) return;
  const double navHeight = navBarHeight();
  topPin_ = header->bounds().height() - std::fabs(mainTable->contentInset().top) -
            Layout::heightFor(LayoutSize::MaskSlant) - navHeight;
}

void DetailVC::headerHeightChanged() {
  if (!header || !mainTable) return;
  updateHeaderPinPosition();
  // Pulled or pinned, the header stands in the page's view and a view of its size keeps its
  // place in the table.
  if (mainTable->tableHeaderView() != header) {
    mainTable->setTableHeaderView(platform::View::create({0, 0, header->bounds().width(), header->bounds().height()}));
  }
  if (navPinned_) header->setTransform(platform::AffineTransform::translation(0, -static_cast<platform::CGFloat>(topPin_)));
  if (header->buttonsReady()) scrollViewDidScroll(*mainTable);
}

void DetailVC::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  MelvoVC_n::scrollViewWillBeginDragging(scrollView);
  if (&scrollView == mainTable.get()) isDragging_ = true;
}

void DetailVC::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  MelvoVC_n::scrollViewDidEndDragging(scrollView, willDecelerate);
  if (&scrollView == mainTable.get()) isDragging_ = false;
}

void DetailVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (isEmptyState_) return;
  if (&scrollView != mainTable.get()) {
    scrollerOffsets[std::to_string(scrollView.tag())] = scrollView.contentOffset().x;
    return;
  }
  if (!header) return;
  const double y = scrollView.contentOffset().y;
  auto stub = [this] { return platform::View::create(header->frame()); };
  if (y < 0 && mainTable->tableHeaderView() == header) {
    mainTable->setTableHeaderView(stub());
    view()->insertSubviewBelow(header, mainTable);
    mainTable->setBackgroundColor(platform::Color::clearColor());
  }
  if (y >= 0 && mainTable->tableHeaderView() != header && !navPinned_) {
    header->removeFromSuperview();
    mainTable->setTableHeaderView(header);
    mainTable->setBackgroundColor(Styles_n::bgColor());
  }
  if (y >= topPin_) {
    if (!navPinned_) {
      navPinned_ = true;
      mainTable->setTableHeaderView(stub());
      view()->insertSubviewBelow(header, fauxNav ? platform::ViewPtr(fauxNav) : platform::ViewPtr(mainTable));
      header->setTransform(platform::AffineTransform::translation(0, -static_cast<platform::CGFloat>(topPin_)));
    }
    header->setPinPercent(1.0);
  } else if (navPinned_) {
    navPinned_ = false;
    header->removeFromSuperview();
    header->setTransform(platform::AffineTransform::identity());
    mainTable->setTableHeaderView(header);
  }
  if (y < 0 || !navPinned_) header->setPinPercent(y / topPin_);
  if (y < kPullToSearch && isDragging_ && header->searchEnabled()) header->showInlineSearch(true);
  if (tintsOverArt_) {
    const double fraction = header->scrollPct();
    if (fraction > kArtTintThreshold && artTinted_) {
      applyArtTint(false);
    } else if (fraction <= kArtTintThreshold && !artTinted_) {
      applyArtTint(true);
    }
  }
}

// ---------------------------------------------------------------- leaving

void DetailVC::dismissView() {
  auto nc = navigationController();
  if (!nc || nc->viewControllers().size() < 2) {
    Util_n::sendBackToRootEvent(this);
    if (auto parentScreen = parent()) {
      if (auto parentNc = parentScreen->navigationController()) parentNc->popToRoot(true);
    }
    if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), false);
    return;
  }
  Util_n::sendBackButtonEvent(this);
  nc->pop(true);
}

void DetailVC::closeView() {
  Util_n::sendDismissToRootEvent(this);
  if (auto parentScreen = parent()) {
    if (auto parentNc = parentScreen->navigationController()) parentNc->popToRoot(true);
  }
  if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), true);
}

}  // namespace melvo
