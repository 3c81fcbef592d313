// The caller-tune tab: lifecycle, loads, search, the table, events and the footer actions.
#include "callertunes/vek_tunes_home_vc.h"

#include <cmath>
#include <limits>

#include "analytics/tracking_dict.h"
#include "callertunes/vek_tune_module_table.h"
#include "dialogs/empty_error_state.h"
#include "feeds/media_cell.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/view_extensions.h"
#include "modules/search_empty_views.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/text/font.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/table_view_cell.h"
#include "service/settings.h"
#include "settings_ui/settings_vc.h"
#include "shell/faux_nav.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kTunesHomeScreenNameKey = "screen_name";

// The negative x starts a row's strip one side margin in from the left edge, which an offset of 0
// would not do.
pf::Point homeRowStartOffset() { return {-LayoutConstants::sideMargin, 0}; }

// The footer buttons' entity: {"entity_name", "entity_type": "button", "entity_id", "entity_pos"}.
Value homeButtonEntity(const char* name, const char* id, std::size_t position) {
  // The position travels as text, so position 4 is sent as "4" and not as a number.
  return Value{{tracking_keys::kEntityName, name},
               {tracking_keys::kEntityType, "button"},
               {tracking_keys::kEntityId, id},
               {tracking_keys::kEntityPos, std::to_string(position)}};
}

}  // namespace

// The feed exists from construction on, but its delegate cannot be set here: no shared pointer
// owns the screen yet, so there is nothing to take a weak pointer from. create() does that step.
VekTunesHomeVC::VekTunesHomeVC() : feed(std::make_shared<VekTuneHomeFeed>()), vekTunePlayer(VekTunePlayer::shared()) {
  refreshControl = pf::RefreshControl::create();
}

VekTunesHomeVC::~VekTunesHomeVC() = default;

// The way to build a working screen: a bare make_shared leaves the feed without a delegate, and no
// load result would reach the screen. The mode must be settled here, because viewDidLoad reads it
// to choose the bar, the inset, the search method and the title.
std::shared_ptr<VekTunesHomeVC> VekTunesHomeVC::create(bool requestMode) {
  auto screen = std::make_shared<VekTunesHomeVC>();
  screen->isRequestVekTuneVC = requestMode;
  screen->feed->delegate = std::weak_ptr<ApiProtocol>(screen);
  return screen;
}

// Works only while a shared pointer owns the screen, so not from the constructor. Blocks that
// outlive a call capture this weak form and lock it when they run; a strong capture in something
// the screen itself holds would keep it alive for good.
std::weak_ptr<VekTunesHomeVC> VekTunesHomeVC::weakSelf() {
  return std::static_pointer_cast<VekTunesHomeVC>(shared());
}

std::string VekTunesHomeVC::getScreenName() const {
  return isRequestVekTuneVC ? kRequestScreenName : kHomeScreenName;
}

Value VekTunesHomeVC::bottomSource() const { return Value{{kTunesHomeScreenNameKey, getScreenName()}}; }

// ---------------------------------------------------------------- lifecycle

void VekTunesHomeVC::viewDidLoad() {
  setViewType(kViewType);
  // Set before the base viewDidLoad, so that the base class already finds the choice when it runs.
  if (!isRequestVekTuneVC) hidesNavBar = true;
  MelvoVC_n::viewDidLoad();
  // The feed needs the mode before the first load, which updateData starts further down.
  feed->isRequestVekTuneVC = isRequestVekTuneVC;
  setupTable();

  if (!isRequestVekTuneVC) {
    // The bar belongs to the home screen and is only borrowed here. Without a home screen of this
    // type fauxNav is not set here, and updateNavigationDivider does nothing while it is null.
    if (auto home = std::dynamic_pointer_cast<MelvoVC_n>(MelvoSDKDelegate::doorway().getHomeViewController())) {
      fauxNav = home->fauxNav;
    }
    // Adds to the inset setupTable has just applied, so it must come after it: 27 + 10 gives a top
    // inset of 37 in home mode, and the list then starts at offset -37. Request mode keeps 27 and
    // starts at -27.
    auto inset = tableView->contentInset();
    inset.top += kHomeExtraTopInset;
    tableView->setContentInset(inset);
  }
  // The list starts at its top, inset included.
  tableView->setContentOffset({0, -tableView->contentInset().top});

  // Built before the first load, because updateData resets its search bar and didFetchSuccessfully
  // installs it as the table's header. Until a load succeeds it is not in the table.
  headerView = pf::View::make<VekTuneHomeHeaderView>(pf::Rect{0, 0, tableView->bounds().width(), kHeaderHeight});
  if (headerView->topConstraint) headerView->topConstraint->setConstant(0);
  headerView->searchApi = isRequestVekTuneVC ? kRequestSearchApi : kHomeSearchApi;
  headerView->refreshView();
  headerView->headerSearchDelegate = std::weak_ptr<HeaderSearchViewProtocol>(weakSelf().lock());

  if (bottomConstraint) bottomConstraint->setConstant(0);
  setupFooter();

  registerForLocalDataUpdate();
  // This first load runs over the standard connection, so the search client may be set up after
  // it. The header view, the footer and the table must all exist by now.
  updateData(true);
  if (isRequestVekTuneVC) {
    setTitle(kRequestTitle);
    feed->setDefaultSocket(kRequestSearchApi);
  } else {
    feed->setDefaultSocket(kHomeSearchApi);
  }

  titleLabel = pf::Label::create();
  titleLabel->setText(kTitle);
  titleLabel->setFont(pf::Font::boldSystemFont(static_cast<float>(kTitleFontSize)));
  titleLabel->setTextAlignment(pf::TextAlignment::Left);
  titleLabel->setTextColor(Settings::singleton().isDarkMode() ? pf::Color::whiteColor() : pf::Color::blackColor());
  titleLabel->sizeToFit();

  // The observers are in place before the host is asked for the current tune below; an answer
  // posted during that call would otherwise be missed.
  observe(kCurrentVekTuneNotification,
          [](VekTunesHomeVC& self, const pf::Notification& n) { self.currentVekTuneUpdated(n); });
  observe(MediaCell::kRemoveCurrentVekTuneNotification,
          [](VekTunesHomeVC& self, const pf::Notification& n) { self.removeCurrentVekTuneClicked(n.object); });
  observe(kDeactivateResponseNotification,
          [](VekTunesHomeVC& self, const pf::Notification& n) { self.handleDeactiveResponse(n); });

  auto weak = weakSelf();
  backButton = pf::BarButtonItem::withImage(pf::ImageRegistry::shared().image(kBackImage), pf::BarButtonItemStyle::Plain,
                                            [weak](pf::BarButtonItem&) {
                                              if (auto self = weak.lock()) self->dismissVC();
                                            });
  // Its own ink: the bar it shows in may be a host's, whose tint is the system's blue.
  backButton->setTintColor(Styles_n::fillColor());
  // The host does not return the tune here. It is kept in currentVekTuneData, which
  // didFetchSuccessfully checks on each home load, so the tune and the list may arrive in either
  // order.
  if (auto host = HostDelegates::current().delegate()) host->getCurrentVekTuneData();
  // The items go on the parent's navigation item, not on this screen's own. A screen with no
  // parent at load time shows neither the back button nor the title label.
  if (auto parentScreen = parent()) {
    parentScreen->navigationItem().setLeftBarButtonItems({backButton, pf::BarButtonItem::withCustomView(titleLabel)});
  }
}

// Registers for a notification from any sender and keeps the token in observers_ for the life of
// the screen. Handlers receive the screen as an argument, so they need no capture of their own,
// and a notification that comes after the screen is gone is dropped.
void VekTunesHomeVC::observe(const char* name, std::function<void(VekTunesHomeVC&, const pf::Notification&)> handler) {
  auto weak = weakSelf();
  observers_.push_back(pf::World::current().notifications().addObserver(
      name, nullptr, [weak, handler = std::move(handler)](const pf::Notification& n) {
        if (auto self = weak.lock()) handler(*self, n);
      }));
}

// Builds the table and must run before anything in viewDidLoad that touches tableView: the insets,
// the header width and the footer width are all read from it.
void VekTunesHomeVC::setupTable() {
  auto root = view();
  auto self = weakSelf().lock();
  vek_tune_module_table::addTableTo(*this, self);
  // The table has just been added above the loader and would cover it.
  if (loader) root->bringSubviewToFront(loader);

  // Called again now that there is a table to paint; the back button is still null at this point
  // and gets its tint when it is made.
  updateUIMode();
  tableView->setContentInset(contentInset);
  registerRows();
  tableView->setRefreshControl(refreshControl);
  refreshControl->addTarget(self, &VekTunesHomeVC::refreshPulled, pf::kControlEventValueChanged);
}

// Only builds the footer; didFetchSuccessfully puts it in the table, and only for a standard load
// in home mode. The height leaves some room: 190 for the quick action, 40 spacing and 200 for the
// request view make 430 of the 450.
void VekTunesHomeVC::setupFooter() {
  const pf::CGFloat width = tableView->bounds().width();
  footerStackView = pf::StackView::create({0, 0, width, kFooterHeight});
  footerStackView->setBackgroundColor(pf::Color::clearColor());
  footerStackView->setAxis(pf::LayoutAxis::Vertical);
  footerStackView->setAlignment(pf::StackViewAlignment::FirstBaseline);
  footerStackView->setDistribution(pf::StackViewDistribution::Fill);
  footerStackView->setSpacing(kFooterSpacing);

  auto self = weakSelf().lock();
  searchMoreVekTuneView = pf::View::make<SearchMoreVekTuneView>(pf::Rect{0, 0, width, kSearchMoreHeight});
  searchMoreVekTuneView->delegate = std::weak_ptr<SearchMoreVekTuneViewDelegate>(self);
  vekTuneQuickActionView = pf::View::make<VekTuneQuickActionView>(pf::Rect{0, 0, width, kQuickActionHeight});
  // Fills the label at once; the observer below repeats this whenever a forced refresh is
  // announced, so a changed setting shows without a reload.
  updateQuickAction();
  vekTuneQuickActionView->delegate = std::weak_ptr<VekTuneQuickActionViewDelegate>(self);
  footerStackView->addArrangedSubview(vekTuneQuickActionView);
  footerStackView->addArrangedSubview(searchMoreVekTuneView);
  observe(kForceRefreshNotification, [](VekTunesHomeVC& screen, const pf::Notification&) { screen.updateQuickAction(); });
}

void VekTunesHomeVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  if (!isRequestVekTuneVC) updateNavigationDivider();
  // Changed cookies make the shown list stale, so it is loaded anew. updateData clears the flag,
  // so the next appearance does not load again.
  if (cookiesUpdated) updateData(true);
  handleEvent({Event::Kind::viewWillAppear});
  if (headerView && headerView->searchView) headerView->searchView->setPlaceHolderText(std::string(VekTuneHomeHeaderView::kPlaceholder));
  pf::World::current().notifications().post(kHideTabNotification, nullptr, Value());
}

void VekTunesHomeVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  // The keyboard and a playing tune would otherwise outlast the screen they belong to.
  if (auto bar = searchBar()) bar->resignFirstResponder();
  vekTunePlayer.flushPlayerData();
  postScreenViewTimeEvents();
}

void VekTunesHomeVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // The faux navigation bar is the home screen's: it repaints with it.
  auto home = MelvoSDKDelegate::doorway().getHomeViewController();
  // The comparison with this matters when the screen is itself the home screen: without it the
  // call would repeat itself without end.
  if (auto* homeScreen = dynamic_cast<DarkModeProtocol*>(home.get()); homeScreen && home.get() != this) {
    homeScreen->updateUIMode();
  }
  // Each part is checked because this also runs while the screen is still being built, from
  // setupTable for one.
  if (tableView) tableView->setBackgroundColor(Styles_n::bgColor());
  if (refreshControl) refreshControl->setTintColor(Styles_n::fillColor());
  if (backButton) backButton->setTintColor(Styles_n::fillColor());
}

void VekTunesHomeVC::dismissVC() {
  if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), false);
}

// ---------------------------------------------------------------- loads

void VekTunesHomeVC::refreshPulled() { updateData(false); }

// Leaves any search and loads the home list from its first page. The header and footer come off
// until the answer arrives: didFetchSuccessfully puts them back, didFail leaves them off and shows
// the error state.
void VekTunesHomeVC::updateData(bool withLoader) {
  if (withLoader && loader) loader->startAnimating();
  currentlySearching = false;
  if (tableView) {
    tableView->setTableFooterView(nullptr);
    tableView->setTableHeaderView(nullptr);
  }
  // Must precede the fetch: after a search the feed is still set to the websocket, and the load
  // would go out as a search.
  feed->connectionType = ConnectionType::standard;
  feed->fetchData(PaginatedFeed::PageType::first);
  if (headerView && headerView->searchView) {
    // A text typed just before and still waiting out the pause would search again.
    if (headerView->searchView->timer) headerView->searchView->timer->invalidate();
    if (auto bar = searchBar()) {
      SearchBarExtension::setIsLoading(*bar, false);
      bar->setText("");
      bar->resignFirstResponder();
    }
  }
  vekTunePlayer.flushPlayerData();
  resetContentOffsets();
  if (tableView) tableView->reloadData();
  auto weak = weakSelf();
  // Cleared on a later turn of the main queue, so whatever else runs in this turn still sees that
  // the cookies changed.
  pf::DispatchQueue::main().async([weak] {
    if (auto self = weak.lock()) self->cookiesUpdated = false;
  });
}

// Keeps one slot per module, in the order of feed->modules, and sends each strip back to its
// start. Three modules give three slots, all at the start offset. Call it when the feed's list is
// replaced, since rows look up their slot by section.
void VekTunesHomeVC::resetContentOffsets() { contentOffsets.assign(feed->modules.size(), homeRowStartOffset()); }

// Serves both home loads and search answers; the feed's connection type tells them apart. The
// offsets, the header, the footer and the current tune are settled first, and the table reloads
// last.
void VekTunesHomeVC::didFetchSuccessfully(const Value&) {
  resetContentOffsets();
  if (loader) loader->stopAnimating();
  refreshControl->endRefreshing();
  if (auto bar = searchBar()) SearchBarExtension::setIsLoading(*bar, false);
  // A later successful load takes an earlier failure's state away.
  hideErrorState();
  // A search answer gets no footer actions, and request mode never shows them.
  if (!isRequestVekTuneVC && feed->connectionType == ConnectionType::standard) {
    tableView->setTableFooterView(footerStackView);
  }
  tableView->setTableHeaderView(headerView);
  // Only an empty search shows the no-results view. An empty home load goes on below, so that the
  // footer actions and the current tune can still appear.
  if (feed->modules.empty() && feed->connectionType == ConnectionType::webSocket) {
    showNoSearchResultsView();
    tableView->reloadData();
    handleEvent({Event::Kind::apiSuccess});
    return;
  }
  // Done before the reload, so the section count the table reads takes in the current tune. The
  // tune heads only the home list, never search results or request mode.
  if (!currentVekTuneData.empty() && !isRequestVekTuneVC && !currentlySearching) {
    addCurrentVekTuneCell();
  }
  tableView->reloadData();
  handleEvent({Event::Kind::apiSuccess});
}

void VekTunesHomeVC::didFail(const MelvoError& error, const Value&) {
  if (loader) loader->stopAnimating();
  refreshControl->endRefreshing();
  // Nothing of the list's surroundings stays around the error state; the next successful load
  // brings back the header.
  tableView->setTableFooterView(nullptr);
  tableView->setTableHeaderView(nullptr);
  showErrorState(error);
  handleEvent({Event::Kind::apiFail});
}

void VekTunesHomeVC::showErrorState(const MelvoError& error) {
  auto weak = weakSelf();
  // The button always goes back to the home list. After a failed search it does not repeat the
  // query, because updateData clears the text and switches to the standard connection.
  auto state = EmptyErrorState::create(this, error.title(), error.message(), kRefreshLabel, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->hideErrorState();
    self->updateData(true);
  });
  errorState = state;
  if (errorState) errorState->setHidden(false);
}

void VekTunesHomeVC::hideErrorState() {
  if (errorState) errorState->setHidden(true);
}

// ---------------------------------------------------------------- search

std::shared_ptr<pf::SearchBar> VekTunesHomeVC::searchBar() const {
  // Null until viewDidLoad has built the header, so callers check it before use.
  return headerView && headerView->searchView ? headerView->searchView->searchBar : nullptr;
}

std::string VekTunesHomeVC::searchText() const {
  auto bar = searchBar();
  return bar ? bar->text() : std::string();
}

void VekTunesHomeVC::textDidChange(const std::string& text) {
  // Emptying the field ends the search. The error state of a failed search is hidden at once
  // instead of waiting for the home list to arrive.
  if (text.empty()) {
    currentlySearching = false;
    feed->connectionType = ConnectionType::standard;
    hideErrorState();
    updateData(true);
    return;
  }
  search(text);
}

// Expects a non-empty text. The order counts: the connection type and the client's query must be
// set before the fetch, and the offsets are reset after it to match the feed's list at that
// moment.
void VekTunesHomeVC::search(const std::string& text) {
  currentlySearching = true;
  feed->connectionType = ConnectionType::webSocket;
  // The answer for an older text would be shown under the newer one (and the feed refuses a
  // second request while one is out): a new client drops the request out, and the newest text
  // goes at once.
  if (feed->webSocketApiInProgress) feed->setDefaultSocket(feed->searchApi);
  // Read after the possible replacement above, so the query lands on the client that will send it.
  if (auto& client = feed->defaultSocket) {
    client->query = text;
    // An artist left over from an earlier request must not go along with the typed text.
    client->artistId.reset();
    // A socket that is open or still opening is kept, so typing on does not start a new connection
    // for each text.
    if (!client->socket() || (!client->socket()->isConnected() && !client->socket()->isConnecting())) {
      client->setupSocket();
    }
  }
  feed->fetchData(PaginatedFeed::PageType::first);
  resetContentOffsets();
  tableView->reloadData();
  if (loader) loader->startAnimating();
  if (auto bar = searchBar()) SearchBarExtension::setIsLoading(*bar, true);
  // Only the footer goes; the header stays because it holds the field being typed in.
  tableView->setTableFooterView(nullptr);
  vekTunePlayer.flushPlayerData();
  handleEvent({Event::Kind::searchFor, 0, nullptr, text});
}

void VekTunesHomeVC::showNoSearchResultsView() {
  // Made once and reused by later empty searches; the query text is taken from the field anew each
  // time.
  if (!emptyStateView) {
    emptyStateView = pf::View::make<SearchEmptyStateView>(pf::Rect{0, 0, tableView->bounds().width(), kNoResultsHeight});
  }
  emptyStateView->setQueryString(searchText());
  tableView->setTableFooterView(emptyStateView);
}

// ---------------------------------------------------------------- table

long VekTunesHomeVC::numberOfSections(pf::TableView&) { return static_cast<long>(feed->modules.size()); }

// A module is one row however many tunes it has: the tunes sit side by side in the row's own
// strip.
long VekTunesHomeVC::numberOfRows(pf::TableView&, long section) {
  return section >= 0 && section < static_cast<long>(feed->modules.size()) ? 1 : 0;
}

std::optional<pf::CGFloat> VekTunesHomeVC::heightForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  // A section past the list gets height 0 rather than an index outside the vector.
  if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(feed->modules.size())) return 0;
  return vek_tune_module_table::rowHeight(*feed->modules[static_cast<std::size_t>(indexPath.section())],
                                          table.bounds().width());
}

std::optional<pf::CGFloat> VekTunesHomeVC::heightForHeader(pf::TableView&, long section) {
  // moduleAt passes null for a section outside the list, so the height helper has to accept null;
  // the footer height and the header view rely on the same.
  return vek_tune_module_table::headerHeight(moduleAt(section));
}

std::optional<pf::CGFloat> VekTunesHomeVC::heightForFooter(pf::TableView&, long section) {
  return vek_tune_module_table::footerHeight(moduleAt(section));
}

// The pointer is borrowed from the feed and lasts only as long as the feed keeps the module, so
// use it at once and do not store it.
const VekTuneModule* VekTunesHomeVC::moduleAt(long section) const {
  if (section < 0 || section >= static_cast<long>(feed->modules.size())) return nullptr;
  return feed->modules[static_cast<std::size_t>(section)].get();
}

// ---- the rows (the module row and its header view)

void VekTunesHomeVC::registerRows() {
  vek_tune_module_table::registerRows(*tableView);
}

pf::TableViewCellPtr VekTunesHomeVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  auto row = table.dequeueReusableCellAs<VekTunesTableViewCell>(vek_tune_module_table::kRowReuseId, indexPath);
  const auto section = static_cast<std::size_t>(indexPath.section());
  // The table must get a cell in any case: an unfilled row for a section outside the list, a plain
  // cell when no row could be dequeued.
  if (!row || indexPath.section() < 0 || section >= feed->modules.size()) {
    return row ? std::static_pointer_cast<pf::TableViewCell>(row) : pf::TableViewCell::create();
  }
  auto self = weakSelf().lock();
  // The row refers back to the screen weakly, since the screen owns the table that holds the rows;
  // strong pointers would form a cycle.
  row->cellStandardDelegate = std::weak_ptr<VTTableViewCellProtocol>(self);
  row->parentVC = std::weak_ptr<MelvoVC_n>(self);
  row->eventHandler = std::weak_ptr<VekTuneEventHandler>(self);
  // A reused row never keeps the query of an earlier search.
  row->query = currentlySearching ? searchText() : std::string();
  // The offset, query and module are all in place before updateUI, so the row is drawn with this
  // section's data and not with that of its earlier use.
  if (section < contentOffsets.size()) row->contentOffset = contentOffsets[section];
  row->module = feed->modules[section];
  row->updateUI();
  return row;
}

pf::ViewPtr VekTunesHomeVC::viewForHeader(pf::TableView& table, long section) {
  return vek_tune_module_table::headerView(table, moduleAt(section));
}

void VekTunesHomeVC::willDisplayCell(pf::TableView& table, pf::TableViewCell& cell, const pf::IndexPath&) {
  vek_tune_module_table::showVisiblePart(table, cell);
  view()->layoutIfNeeded();
}

void VekTunesHomeVC::didEndDisplayingCell(pf::TableView&, pf::TableViewCell& cell, const pf::IndexPath&) {
  auto* row = dynamic_cast<VekTunesTableViewCell*>(&cell);
  if (row == nullptr || !row->module || !row->collectionView) return;
  // The slot of the row's own module: once a module was added or taken away, the index path the
  // row leaves names another section (whose row would take this strip's place).
  for (std::size_t i = 0; i < feed->modules.size() && i < contentOffsets.size(); ++i) {
    // Matched by identity, not by position. If a tune is put in front of modules A and B, A's row
    // may still leave as section 0, yet its offset goes to slot 1, where A now is. A module no
    // longer in the list matches nothing and its offset is dropped.
    if (feed->modules[i] == row->module) {
      contentOffsets[i] = row->offsetToKeep();
      return;
    }
  }
}

void VekTunesHomeVC::scrollViewDidScroll(pf::ScrollView& scrollView) {
  // Scrolling reported by any other scroll view must not move the divider.
  if (&scrollView != tableView.get()) return;
  updateNavigationDivider();
  vek_tune_module_table::showVisibleParts(*tableView);
}

void VekTunesHomeVC::scrollViewWillBeginDragging(pf::ScrollView& scrollView) {
  MelvoVC_n::scrollViewWillBeginDragging(scrollView);
  if (auto bar = searchBar()) bar->resignFirstResponder();
}

// Fades the bar's bottom edge in as content slides under it. With a bar 88 high and the table at
// offset -82, y is 6 and the bevel is at 6 / 12 = 0.5; below 0 it is hidden, and from 12 on it is
// fully shown.
void VekTunesHomeVC::updateNavigationDivider() {
  if (!fauxNav || !tableView) return;
  const double y = tableView->contentOffset().y + fauxNav->frame().height();
  fauxNav->fadeOnlyBevel(y < 0 ? 0 : (y < kBevelFadeDistance ? y / kBevelFadeDistance : 1));
}

// ---------------------------------------------------------------- events

std::string VekTunesHomeVC::loadMethod() const {
  // Depends on the connection type when the event is sent, so an outcome must be reported before
  // the feed is switched to another kind of load.
  return feed->connectionType == ConnectionType::standard ? std::string(VekTuneHomeFeed::kMethod) : feed->searchApi;
}

void VekTunesHomeVC::handleEvent(const Event& event) {
  // The search text is read from the field at the time of the event; outside a search it is
  // normally empty.
  vek_tune_module_table::track(event, searchText(), loadMethod(), this);
}

void VekTunesHomeVC::didSelectRowAt(std::size_t item, const VekTuneModulePtr& module) {
  const long index = static_cast<long>(item);
  // In request mode topSrcData is left alone and keeps the entity of the button that opened the
  // screen.
  if (!isRequestVekTuneVC) {
    const Value deepLink = getDeeplinkTopSourceDict();
    // A deep link's source takes precedence over the tapped section and tune.
    if (Util::isNonEmptyDictionary(&deepLink)) {
      topSrcData = deepLink;
    } else {
      const Value* section = module && module->header ? &module->header->originalJSON : nullptr;
      // This item hides the parameter of the same name, which is why the position was copied to
      // index first. It stays null without a module or when the position is outside cellsData, and
      // the pointers hold because the caller's module does.
      const Value* item = module && index >= 0 && index < static_cast<long>(module->cellsData.size())
                              ? &module->cellsData[static_cast<std::size_t>(index)]->originalJSON
                              : nullptr;
      topSrcData = Util_n::appendTopSourceToDict(nullptr, section, item, this);
    }
  }
  handleEvent({Event::Kind::cellClickedAt, index, module});
}

void VekTunesHomeVC::longPressAt(std::size_t item, const VekTuneModulePtr& module) {
  handleEvent({Event::Kind::longPressAt, static_cast<long>(item), module});
}

// ---------------------------------------------------------------- footer

void VekTunesHomeVC::updateQuickAction() {
  // May be called before the footer is built or its label exists; there is then nothing to update.
  if (!vekTuneQuickActionView || !vekTuneQuickActionView->currentQuickActionLabel) return;
  const std::string text = Settings::getCellSecondOptionStringFromType(Settings::singleton().cellSecondOption());
  // An option without a text leaves the label as it was instead of blanking it.
  if (!text.empty()) vekTuneQuickActionView->currentQuickActionLabel->setText(text);
}

void VekTunesHomeVC::vekTuneQuickActionTapped() {
  // The footer buttons count on from the zero-based sections: with 4 modules this one is at "4"
  // and the request button at "5".
  Value entity = homeButtonEntity("Quick Action", "quick_action", feed->modules.size());
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
  auto settings = SettingsVC::create();
  // Added only after the click event has gone out, so the event's entity lacks the screen name
  // while the settings screen's source has it. The home name can be fixed, as only home mode shows
  // the footer.
  entity[kTunesHomeScreenNameKey] = kHomeScreenName;
  settings->topSrcData = entity;
  settings->showCellSecondaryOptions(navigationController());
}

void VekTunesHomeVC::searchMoreVekTuneButtonAction() {
  Value entity = homeButtonEntity("Request VekTune", "request_vektune", feed->modules.size() + 1);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
  // A second screen of this same class, in request mode. It has its own feed and never shows the
  // footer, so it cannot open a further one from there.
  auto request = VekTunesHomeVC::create(true);
  entity[kTunesHomeScreenNameKey] = kHomeScreenName;
  request->topSrcData = entity;
  // Without a navigation controller the new screen is simply released, although the click has
  // already been tracked.
  if (auto nc = navigationController()) nc->push(request, true);
}

}  // namespace melvo
