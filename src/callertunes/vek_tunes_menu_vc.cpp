// The caller-tune menu page and its header.
#include "callertunes/vek_tunes_menu_vc.h"

#include <algorithm>
#include <limits>

#include "dialogs/empty_error_state.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/view_extensions.h"
#include "modules/module_header_views.h"
#include "modules/search_empty_views.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "shell/faux_nav.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kMenuHeaderNibWidth = 375;
constexpr pf::CGFloat kMenuHeaderNibHeight = 200;
constexpr std::uint32_t kMenuGradientRgb = 0x3474CC;
// The gradient's right end on a light page: the banner's blue lightened by a third toward white.
// Run into a near-white page colour, the white subtitle's last words could not be read (1.2:1);
// on this end they keep about 2.8:1. A dark page colour stays the right end.
constexpr std::uint32_t kMenuGradientLightEndRgb = 0x719EDB;
constexpr const char* kMenuScreenNameKey = "screen_name";

// A search method counts as present when it is set and not empty; the header's height, the search
// view's visibility and the socket setup rest on this one test.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The subtitle's height in a label `width` wide, any number of lines, wrapped at words.
pf::CGFloat menuSubtitleHeight(const std::string& text, pf::CGFloat width) {
  // The height is left unbounded so that the width alone decides where the text wraps. Font, line
  // count and break mode have to match the header's own subtitle label, or the measured height
  // would not fit the text drawn.
  auto label = pf::Label::create({0, 0, width, std::numeric_limits<float>::max()});
  label->setNumberOfLines(0);
  label->setLineBreakMode(pf::LineBreakMode::ByWordWrapping);
  label->setFont(Font_n::size(VekTuneMenuHeaderView::kSubtitleSize, VekTuneMenuHeaderView::kSubtitleWeight));
  label->setText(text);
  label->sizeToFit();
  return label->frame().height();
}

}  // namespace

// ---------------------------------------------------------------- header

void VekTuneMenuHeaderView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kMenuHeaderNibWidth, kMenuHeaderNibHeight});
    auto title = pf::Label::create();
    auto subtitle = pf::Label::create();
    subtitle->setNumberOfLines(0);
    subtitle->setLineBreakMode(pf::LineBreakMode::ByWordWrapping);
    auto search = pf::View::make<VekTuneSearchView>(pf::Rect{0, 0, kMenuHeaderNibWidth, kSearchHeight});
    content->addSubview(title);
    content->addSubview(subtitle);
    content->addSubview(search);
    auto top = pf::Constraint::make(title, pf::LayoutAttribute::Top, pf::LayoutRelation::Equal, content,
                                    pf::LayoutAttribute::Top, 1, 0);
    // The owner comes in untyped, so it is taken as a View first and then tested for the header
    // type; the outlets stay unset for another owner, which is why the methods below check them
    // for null.
    if (auto header = std::dynamic_pointer_cast<VekTuneMenuHeaderView>(std::static_pointer_cast<pf::View>(owner))) {
      header->titleLabel = title;
      header->subtitleLabel = subtitle;
      header->searchView = search;
      header->topConstraint = top;
      search->delegate = std::weak_ptr<SearchViewProtocol>(header);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

// Adds up the same parts, in the same sizes, as refreshView lays out, so a change in one needs the
// other. A part without text adds neither its height nor its gap: with top 84 and just a search
// method the result is 84 + 40 + 30 = 154.
pf::CGFloat VekTuneMenuHeaderView::heightFor(const VekTuneFeed& feed, pf::CGFloat tableWidth, pf::CGFloat top) {
  pf::CGFloat height = top;
  if (!feed.title.empty()) height += FontExtension::singleLineHeight(Font_n::size(kTitleSize, kTitleWeight)) + kGap;
  if (!feed.subtitle.empty()) height += menuSubtitleHeight(feed.subtitle, tableWidth - kSubtitleSideInsets) + kGap;
  if (hasText(feed.searchApi)) height += kSearchHeight;
  return height + kBottomSpace;
}

// Nothing shows until refreshView has a feed to judge by; a part then appears if its text or
// search method is there.
void VekTuneMenuHeaderView::awakeFromNib() {
  BaseView::awakeFromNib();
  if (titleLabel) titleLabel->setHidden(true);
  if (subtitleLabel) subtitleLabel->setHidden(true);
  if (searchView) searchView->setHidden(true);
}

void VekTuneMenuHeaderView::setupUI() {
  BaseView::setupUI();
  if (titleLabel) titleLabel->setFont(Font_n::size(kTitleSize, kTitleWeight));
  if (subtitleLabel) subtitleLabel->setFont(Font_n::size(kSubtitleSize, kSubtitleWeight));
  paint();
}

void VekTuneMenuHeaderView::updateUIMode() {
  // Replaces the base's recolouring: the gradient's right end follows the page colour (a dark
  // one; a light one gives a light blue), the labels stay white.
  paint();
}

void VekTuneMenuHeaderView::paint() {
  // Blue at the left edge running into the page colour at the right edge (a light blue on a light
  // page, under the white labels).
  const pf::Color page = Styles_n::bgColor();
  const pf::Color end = Styles_n::isDarkColor(page) ? page : pf::Color::fromInt(kMenuGradientLightEndRgb);
  ViewExtension::addGradiant(*this, {pf::Color::fromInt(kMenuGradientRgb), end},
                             ViewExtension::Point::left(), ViewExtension::Point::right(), 0, false);
  if (titleLabel) titleLabel->setTextColor(pf::Color::whiteColor());
  if (subtitleLabel) subtitleLabel->setTextColor(pf::Color::whiteColor());
}

// Stacks the parts from the top down with y as the running edge, and a hidden part leaves y where
// it was, so what follows moves up. At a width of 375 the labels start at 42 and are 291 wide; the
// search view takes the full width.
void VekTuneMenuHeaderView::refreshView() {
  const pf::CGFloat width = bounds().width();
  const pf::CGFloat side = kSubtitleSideInsets / 2;
  pf::CGFloat y = topConstraint ? topConstraint->constant() : 0;
  if (titleLabel) {
    const bool shows = feed && !feed->title.empty();
    titleLabel->setHidden(!shows);
    if (shows) {
      titleLabel->setText(feed->title);
      const pf::CGFloat line = FontExtension::singleLineHeight(Font_n::size(kTitleSize, kTitleWeight));
      titleLabel->setFrame({side, y, width - kSubtitleSideInsets, line});
      y += line + kGap;
    }
  }
  if (subtitleLabel) {
    const bool shows = feed && !feed->subtitle.empty();
    subtitleLabel->setHidden(!shows);
    if (shows) {
      subtitleLabel->setText(feed->subtitle);
      const pf::CGFloat lines = menuSubtitleHeight(feed->subtitle, width - kSubtitleSideInsets);
      subtitleLabel->setFrame({side, y, width - kSubtitleSideInsets, lines});
      y += lines + kGap;
    }
  }
  if (searchView) {
    const bool shows = feed && hasText(feed->searchApi);
    searchView->setHidden(!shows);
    if (shows) {
      searchView->setFrame({0, y, width, kSearchHeight});
      searchView->setPlaceHolderText(feed->searchPlaceholderText);
    }
  }
  if (contentView()) contentView()->setFrame(bounds());
}

// The loading sign goes on before the owner is told, because for an empty text the owner's
// updateData switches it off again at once; for other texts it stays until the load succeeds or
// fails.
void VekTuneMenuHeaderView::searchBarTextDidChange(const std::string& text) {
  if (searchView && searchView->searchBar) SearchBarExtension::setIsLoading(*searchView->searchBar, true);
  if (auto owner = headerSearchDelegate.lock()) owner->textDidChange(text);
}

// ---------------------------------------------------------------- page

VekTunesMenuVC::VekTunesMenuVC(std::shared_ptr<VekTuneFeed> menuFeed)
    : feed(std::move(menuFeed)), vekTunePlayer(VekTunePlayer::shared()) {}

VekTunesMenuVC::~VekTunesMenuVC() = default;

// The feed's delegate is a weak pointer to the page, which needs the page to be owned by a shared
// pointer already, so the link can't be made in the constructor. A page made without this method
// would not hear its feed's answers.
std::shared_ptr<VekTunesMenuVC> VekTunesMenuVC::create(std::shared_ptr<VekTuneFeed> feed) {
  auto page = std::make_shared<VekTunesMenuVC>(std::move(feed));
  if (page->feed) page->feed->delegate = std::weak_ptr<ApiProtocol>(page);
  return page;
}

std::weak_ptr<VekTunesMenuVC> VekTunesMenuVC::weakSelf() { return std::static_pointer_cast<VekTunesMenuVC>(shared()); }

Value VekTunesMenuVC::bottomSource() const { return Value{{kMenuScreenNameKey, feed ? feed->title : std::string()}}; }

// The order matters: setupNavigation changes the table's inset and setupHeader measures the table
// and the bar, so the table comes first and the header after both. The feed must not be null from
// here on, although the constructor and the title accept that.
void VekTunesMenuVC::viewDidLoad() {
  setViewType(kViewType);
  hidesNavBar = true;
  MelvoVC_n::viewDidLoad();
  setupTable();
  if (hasText(feed->searchApi)) feed->setDefaultSocket(*feed->searchApi);
  setupNavigation();
  setupHeader();
  // The base screen keeps the content clear of the mini player (its bottom inset).
  if (bottomConstraint) bottomConstraint->setConstant(0);
  registerForLocalDataUpdate();
  // Read once the inset and the header are in place; the fade of the bar and the test for the next
  // page count from this offset.
  tableViewInitialOffset = tableView->contentOffset().y;
  updateData(true);
}

void VekTunesMenuVC::setupTable() {
  auto self = weakSelf().lock();
  vek_tune_module_table::addTableTo(*this, self);
  updateUIMode();
  tableView->setContentInset(contentInset);
  vek_tune_module_table::registerRows(*tableView);
  tableView->registerNib(kArtistCellReuseId, kArtistCellReuseId);
}

void VekTunesMenuVC::setupNavigation() {
  auto self = weakSelf().lock();
  fauxNav = FauxNav::initInView(self, false);
  if (!fauxNav) return;
  view()->addSubview(fauxNav);
  view()->bringSubviewToFront(fauxNav);
  auto back = fauxNav->getBackButtonWithLabel("");
  back->addTarget(self, &VekTunesMenuVC::dismissView, pf::kControlEventTouchUpInside);
  fauxNav->setLeftBarButtonItems({back});
  auto inset = tableView->contentInset();
  // The negative top inset pulls the content up beneath the status bar: a bar of 44 gives -44 in
  // place of the 27 set by setupTable, while the other edges stay.
  inset.top = -static_cast<pf::CGFloat>(MelvoNavBar::getStatusBarHeight());
  tableView->setContentInset(inset);
}

void VekTunesMenuVC::setupHeader() {
  // A bar 64 high puts the first label at 84. The same top goes into heightFor and into the
  // constraint that refreshView reads, so the height reserved matches the parts laid out.
  const pf::CGFloat top = fauxNav ? fauxNav->frame().height() + kHeaderTopGap : 0;
  const pf::CGFloat width = tableView->bounds().width();
  headerView = pf::View::make<VekTuneMenuHeaderView>(pf::Rect{0, 0, width, VekTuneMenuHeaderView::heightFor(*feed, width, top)});
  if (headerView->topConstraint) headerView->topConstraint->setConstant(top);
  headerView->feed = feed;
  headerView->refreshView();
  tableView->setTableHeaderView(headerView);
  headerView->headerSearchDelegate = std::weak_ptr<HeaderSearchViewProtocol>(weakSelf().lock());
}

void VekTunesMenuVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  if (cookiesUpdated) updateData(true);
  handleEvent({Event::Kind::viewWillAppear});
  if (headerView && headerView->searchView) headerView->searchView->setPlaceHolderText(feed->searchPlaceholderText);
}

void VekTunesMenuVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  if (auto bar = searchBar()) bar->resignFirstResponder();
  // No preview keeps sounding once the page is covered or gone.
  vekTunePlayer.flushPlayerData();
}

void VekTunesMenuVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  auto home = MelvoSDKDelegate::doorway().getHomeViewController();
  // The mode change is passed on to the home screen if it takes such changes. The comparison with
  // this is needed because a page that is itself the home screen would call itself without end.
  if (auto* homeScreen = dynamic_cast<DarkModeProtocol*>(home.get()); homeScreen && home.get() != this) {
    homeScreen->updateUIMode();
  }
  if (tableView) tableView->setBackgroundColor(Styles_n::bgColor());
}

void VekTunesMenuVC::dismissView() {
  if (auto nc = navigationController()) nc->pop(true);
}

// ---------------------------------------------------------------- loads

std::shared_ptr<pf::SearchBar> VekTunesMenuVC::searchBar() const {
  return headerView && headerView->searchView ? headerView->searchView->searchBar : nullptr;
}

std::string VekTunesMenuVC::searchText() const {
  auto bar = searchBar();
  return bar ? bar->text() : std::string();
}

void VekTunesMenuVC::showFooterLoader() {
  // The loader is built once and kept, so its animation is started on each showing rather than at
  // creation. The footer holds one view, so it replaces a no-results view, and the other way
  // round.
  if (!footerLoaderView) {
    footerLoaderView = pf::View::make<TableViewLoaderFooter>(
        pf::Rect{0, 0, mainTable->bounds().width(), LayoutConstants::loaderHeight});
  }
  if (footerLoaderView->loader) footerLoaderView->loader->startAnimating();
  tableView->setTableFooterView(footerLoaderView);
}

void VekTunesMenuVC::showNoResults() {
  if (!emptyStateView) {
    emptyStateView = pf::View::make<SearchEmptyStateView>(pf::Rect{0, 0, mainTable->bounds().width(), kNoResultsHeight});
  }
  emptyStateView->setQueryString(searchText());
  tableView->setTableFooterView(emptyStateView);
}

void VekTunesMenuVC::resetContentOffsets() {
  // One offset per module. A row's collection view has a left inset of sideMargin, so its resting
  // position is minus that margin; an offset of 0 would start the strip scrolled in by the margin.
  contentOffsets.assign(feed->modules.size(), pf::Point{-LayoutConstants::sideMargin, 0});
}

// Starts over from page 1 of the menu's own pages and drops a search: the first load, a retry, a
// cleared search field and a set cookiesUpdated flag come through here.
void VekTunesMenuVC::updateData(bool withLoader) {
  if (withLoader) showFooterLoader();
  feed->connectionType = ConnectionType::standard;
  if (headerView && headerView->searchView) {
    // A text still waiting out the pause would search again over the first page.
    if (headerView->searchView->timer) headerView->searchView->timer->invalidate();
  }
  if (auto bar = searchBar()) {
    SearchBarExtension::setIsLoading(*bar, false);
    bar->setText("");
    bar->resignFirstResponder();
  }
  feed->fetchData(PaginatedFeed::PageType::first);
  vekTunePlayer.flushPlayerData();
  tableView->reloadData();
  auto weak = weakSelf();
  // The flag falls on the main queue's next turn, so it still keeps its value for the rest of this
  // one. The block holds the page weakly and does nothing once the page is gone.
  pf::DispatchQueue::main().async([weak] {
    if (auto self = weak.lock()) self->cookiesUpdated = false;
  });
}

void VekTunesMenuVC::didFetchSuccessfully(const Value&) {
  // Comes before the table is told of new sections, because the cells it asks for read their
  // offsets from this list.
  resetContentOffsets();
  if (auto bar = searchBar()) SearchBarExtension::setIsLoading(*bar, false);
  if (errorState) errorState->setHidden(true);
  // An empty answer counts as no results for a search alone; a menu without modules goes on to the
  // code below.
  if (feed->modules.empty() && feed->connectionType == ConnectionType::webSocket) {
    showNoResults();
    tableView->reloadData();
    handleEvent({Event::Kind::apiSuccess});
    return;
  }
  if (feed->currentPage != 1) {
    if (feed->lastPageIndexes.empty()) {
      // A page that brought nothing ends the list, which stops further loads from scrolling and
      // lets the check below take the loader away.
      feed->status = ResponseStatus::contentOver();
    } else {
      // A later page adds its sections to the ones shown and leaves those alone. The set folds
      // several paths of one section into one entry: paths in sections 3, 3 and 4 insert 3 and 4.
      pf::IndexSet sections;
      for (const auto& path : feed->lastPageIndexes) sections.insert(path.section());
      tableView->insertSections(sections, pf::TableViewRowAnimation::None);
    }
  } else {
    tableView->reloadData();
  }
  if (feed->status.kind() == ResponseStatus::Case::contentOver) tableView->setTableFooterView(nullptr);
  handleEvent({Event::Kind::apiSuccess});
}

void VekTunesMenuVC::didFail(const MelvoError& error, const Value&) {
  tableView->setTableFooterView(nullptr);
  if (auto bar = searchBar()) SearchBarExtension::setIsLoading(*bar, false);
  auto weak = weakSelf();
  errorState = EmptyErrorState::create(this, error.title(), error.message(), kRetryLabel, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->errorState) self->errorState->setHidden(true);
    self->updateData(true);
  });
  if (errorState) errorState->setHidden(false);
  handleEvent({Event::Kind::apiFail});
}

void VekTunesMenuVC::textDidChange(const std::string& text) {
  if (text.empty()) {
    feed->connectionType = ConnectionType::standard;
    tableView->setTableFooterView(nullptr);
    updateData(true);
    return;
  }
  feed->connectionType = ConnectionType::webSocket;
  // The feed takes one search at a time: a newer text drops the request out (its answer would
  // show under the newer text) by giving the feed a new client.
  if (feed->webSocketApiInProgress && hasText(feed->searchApi)) feed->setDefaultSocket(*feed->searchApi);
  if (auto& client = feed->defaultSocket) {
    client->query = text;
    client->artistId = feed->moduleCellData ? feed->moduleCellData->id : std::string();
    // Typing on reuses a socket that is open or still opening; another connection is set up when
    // it is neither or there is none yet.
    if (!client->socket() || (!client->socket()->isConnected() && !client->socket()->isConnecting())) {
      client->setupSocket();
    }
  }
  feed->fetchData(PaginatedFeed::PageType::first);
  tableView->reloadData();
  showFooterLoader();
  if (auto bar = searchBar()) SearchBarExtension::setIsLoading(*bar, true);
  vekTunePlayer.flushPlayerData();
  handleEvent({Event::Kind::searchFor, 0, nullptr, text});
}

// ---------------------------------------------------------------- table

const VekTuneModulePtr* VekTunesMenuVC::moduleAt(long section) const {
  // The pointer leads into the feed's own vector, so it is good for the current call and must not
  // be kept across a load. Null stands for a section out of range, as when the table still asks
  // for one the feed has dropped.
  if (section < 0 || section >= static_cast<long>(feed->modules.size())) return nullptr;
  return &feed->modules[static_cast<std::size_t>(section)];
}

long VekTunesMenuVC::numberOfSections(pf::TableView&) { return static_cast<long>(feed->modules.size()); }

long VekTunesMenuVC::numberOfRows(pf::TableView&, long section) { return moduleAt(section) ? 1 : 0; }

std::optional<pf::CGFloat> VekTunesMenuVC::heightForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const auto* module = moduleAt(indexPath.section());
  return module ? vek_tune_module_table::rowHeight(**module, table.bounds().width()) : 0;
}

pf::TableViewCellPtr VekTunesMenuVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  auto row = table.dequeueReusableCellAs<VekTunesTableViewCell>(vek_tune_module_table::kRowReuseId, indexPath);
  const auto* module = moduleAt(indexPath.section());
  if (!row || !module) return row ? std::static_pointer_cast<pf::TableViewCell>(row) : pf::TableViewCell::create();
  auto self = weakSelf().lock();
  row->cellStandardDelegate = std::weak_ptr<VTTableViewCellProtocol>(self);
  row->parentVC = std::weak_ptr<MelvoVC_n>(self);
  row->eventHandler = std::weak_ptr<VekTuneEventHandler>(self);
  row->query = feed->connectionType == ConnectionType::webSocket ? searchText() : std::string();
  const auto section = static_cast<std::size_t>(indexPath.section());
  if (section < contentOffsets.size()) row->contentOffset = contentOffsets[section];
  row->module = *module;
  row->updateUI();
  return row;
}

pf::ViewPtr VekTunesMenuVC::viewForHeader(pf::TableView& table, long section) {
  const auto* module = moduleAt(section);
  return vek_tune_module_table::headerView(table, module ? module->get() : nullptr);
}

std::optional<pf::CGFloat> VekTunesMenuVC::heightForHeader(pf::TableView&, long section) {
  const auto* module = moduleAt(section);
  return vek_tune_module_table::headerHeight(module ? module->get() : nullptr);
}

std::optional<pf::CGFloat> VekTunesMenuVC::heightForFooter(pf::TableView&, long section) {
  const auto* module = moduleAt(section);
  return vek_tune_module_table::footerHeight(module ? module->get() : nullptr);
}

void VekTunesMenuVC::willDisplayCell(pf::TableView& table, pf::TableViewCell& cell, const pf::IndexPath&) {
  vek_tune_module_table::showVisiblePart(table, cell);
  view()->layoutIfNeeded();
}

void VekTunesMenuVC::didEndDisplayingCell(pf::TableView&, pf::TableViewCell& cell, const pf::IndexPath& indexPath) {
  auto* row = dynamic_cast<VekTunesTableViewCell*>(&cell);
  if (row == nullptr || !row->collectionView) return;
  const long section = indexPath.section();
  // A cell can leave the screen after a load has shortened the list, so its section is checked
  // again before its offset is stored.
  if (section < 0 || section >= static_cast<long>(contentOffsets.size())) return;
  contentOffsets[static_cast<std::size_t>(section)] = row->offsetToKeep();
}

void VekTunesMenuVC::scrollViewDidScroll(pf::ScrollView& scrollView) {
  if (&scrollView != tableView.get()) return;
  vek_tune_module_table::showVisibleParts(*tableView);
  if (fauxNav) {
    const auto header = tableView->tableHeaderView();
    const double span = header ? header->frame().origin.y + header->frame().height() : 0;
    // The bar's fill follows the share of the header scrolled away: 50 points past the starting
    // offset with a header 200 high gives 0.25. A header without height is skipped, as it would
    // mean dividing by zero.
    if (span > 0) fauxNav->fadeFillAndBevel((tableView->contentOffset().y - tableViewInitialOffset) / span);
  }
  // The page does not stretch downwards.
  if (tableView->contentOffset().y <= 0) tableView->setContentOffset({0, 0});

  // Scrolling reports many times near the end; a load already under way, of either kind, keeps a
  // second one from starting.
  if (feed->apiInProgress || feed->webSocketApiInProgress) return;
  const auto kind = feed->status.kind();
  if (kind == ResponseStatus::Case::contentOver || kind == ResponseStatus::Case::unknown) return;
  // The offset at which the next page is due. With content 2000 high, a bottom inset of 12, a
  // table 700 high and a starting offset of 44 it is 2000 + 12 - 700 - 44 = 1268, a little before
  // the table's last position at 1312.
  const double end = tableView->contentSize().height + tableView->contentInset().bottom -
                     tableView->bounds().height() - tableViewInitialOffset;
  if (end <= tableView->contentOffset().y) feed->fetchData(PaginatedFeed::PageType::next);
}

void VekTunesMenuVC::scrollViewWillBeginDragging(pf::ScrollView&) {
  if (auto bar = searchBar()) bar->resignFirstResponder();
}

// ---------------------------------------------------------------- events

void VekTunesMenuVC::didSelectRowAt(std::size_t index, const VekTuneModulePtr& module) {
  handleEvent({Event::Kind::cellClickedAt, static_cast<long>(index), module});
}

void VekTunesMenuVC::longPressAt(std::size_t index, const VekTuneModulePtr& module) {
  handleEvent({Event::Kind::longPressAt, static_cast<long>(index), module});
}

void VekTunesMenuVC::handleEvent(const Event& event) {
  // The event is tracked under the method that filled the table, so connectionType has to be set
  // before an event is raised, as updateData and textDidChange do.
  const std::string method =
      feed->connectionType == ConnectionType::standard ? feed->apiEndpoint : feed->searchApi.value_or("");
  vek_tune_module_table::track(event, searchText(), method, this, feed->title);
}

}  // namespace melvo
