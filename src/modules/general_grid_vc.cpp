/*
 * Shows a VerticalFeed as a scrolling grid, with an optional tag strip and search bar stacked
 * above it. The nib builder creates and wires the views, viewDidLoad sets up the layout and
 * requests the first page, and the feed answers through the success and failure callbacks, which
 * update the grid. Displaying the last item requests the next page. Tags, search and retry go back
 * through updateData, and user actions and replies end in handleEvent for tracking. The grid reads
 * its items straight from the feed, so positions are checked against the feed's current list
 * before use.
 */
#include "modules/general_grid_vc.h"

#include <utility>

#include "analytics/tracking_dict.h"
#include "content/typed_json.h"
#include "dialogs/app_alert.h"
#include "dialogs/empty_error_state.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation/device_model.h"
#include "foundation/value_guards.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/view_extensions.h"
#include "modules/base_module_cell.h"
#include "modules/basic_cell.h"
#include "modules/grid_cells.h"
#include "modules/media_util_swift.h"
#include "modules/multiple_item_cell.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/constraint.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/stack_view.h"
#include "playback/bookmark_manager.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kGridNibWidth = 375;
constexpr pf::CGFloat kGridNibHeight = 667;
constexpr pf::CGFloat kGridSearchHeight = SearchView::kSearchBarHeight + 1;
constexpr pf::CGFloat kGridSearchPanelHeight = 203;
// The stack fills its height by stretching the view that hugs its content least. Fixed views get
// 1000 and the grid gets 1, so the grid takes the room left over.
constexpr float kGridFixedHugging = 1000;
constexpr float kGridStretchHugging = 1;
constexpr const char* kGridSongIdKey = "songid";
constexpr const char* kGridIdKey = "id";

// Ties the same edge of both views with multiplier 1 and constant 0. The view must already be
// inside the superview, and the returned constraint lets the caller move the edge later through
// its constant.
std::shared_ptr<pf::Constraint> pinGridEdge(const pf::ViewPtr& view, const pf::ViewPtr& superview,
                                            pf::LayoutAttribute attribute) {
  auto constraint = pf::Constraint::make(view, attribute, pf::LayoutRelation::Equal, superview, attribute, 1, 0);
  superview->addConstraint(constraint);
  return constraint;
}

// Line and inter-item spacing of a grid layout.
std::pair<pf::CGFloat, pf::CGFloat> gridSpacing(const VerticalScrollTypes& layout) {
  using K = VerticalScrollTypes::Kind;
  // The inter-item values repeat the gutters that VerticalScrollTypes::cellWidth subtracts. If the
  // two disagree, the computed columns no longer fill the row exactly, and a larger spacing here
  // could push the last column onto the next line.
  switch (layout.kind) {
    case K::basic:
      return {LayoutConstants::gutter, LayoutConstants::gutter};
    case K::wideScreen:
      return layout.content == CellType::Content::image
                 ? std::pair{LayoutConstants::condensedGutter, LayoutConstants::condensedGutter}
                 : std::pair{LayoutConstants::gutter, LayoutConstants::gutter};
    case K::condensed:
      return {LayoutConstants::condensedGutter, LayoutConstants::condensedGutter};
    case K::standard:
      // One column fills the row, so there is nothing to space sideways.
      return {LayoutConstants::standardGutter, 0};
  }
  return {0, 0};
}

// The part of a method name before its first ".": "podcast" of "podcast.getCategory".
std::string gridEndPointContext(const std::string& endPoint) { return endPoint.substr(0, endPoint.find('.')); }

}  // namespace

// The feed must not be null, because the methods use it without checking; the create functions
// enforce this.
GeneralGridVC::GeneralGridVC(std::shared_ptr<VerticalFeed> f)
    : feed(std::move(f)),
      insets(LayoutConstants::sideMargin, LayoutConstants::sideMargin, LayoutConstants::sideMargin,
             LayoutConstants::sideMargin) {}

// The feed's delegates are set after construction because a weak pointer to the screen needs the
// shared owner that make_shared produces. The feed holds the screen weakly while the screen holds
// the feed strongly, so the two do not keep each other alive.
std::shared_ptr<GeneralGridVC> GeneralGridVC::create(const std::shared_ptr<VerticalFeed>& feed) {
  if (!feed) return nullptr;
  auto screen = std::make_shared<GeneralGridVC>(feed);
  feed->verticalFeedDelegate = std::weak_ptr<VerticalFeedProtocol>(screen);
  feed->delegate = std::weak_ptr<ApiProtocol>(std::static_pointer_cast<VerticalFeedProtocol>(screen));
  return screen;
}

std::shared_ptr<GeneralGridVC> GeneralGridVC::create(const Value& data) {
  return create(VerticalFeed::make(&data));
}

// Deferred blocks and observers capture this handle, so a pending one does not prolong the
// screen's life.
std::weak_ptr<GeneralGridVC> GeneralGridVC::weakGrid() { return std::static_pointer_cast<GeneralGridVC>(shared()); }

void GeneralGridVC::registerNib(pf::NibRegistry& registry) {
  // Runs when the nib is loaded, building the view tree first and connecting it to the owner
  // afterwards. Without an owner it still returns the content, with no outlets, delegates or
  // gesture target set.
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kGridNibWidth, kGridNibHeight});
    content->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    auto stack = pf::StackView::create(content->bounds());
    stack->setAxis(pf::LayoutAxis::Vertical);
    stack->setDistribution(pf::StackViewDistribution::Fill);
    stack->setAlignment(pf::StackViewAlignment::Fill);
    content->addSubview(stack);
    auto search = pf::View::make<SearchView>(pf::Rect{0, 0, kGridNibWidth, kGridSearchHeight});
    search->setContentHuggingPriority(kGridFixedHugging, pf::LayoutAxis::Vertical);
    stack->addArrangedSubview(search);
    auto layout = pf::CollectionViewFlowLayout::create();
    layout->setScrollDirection(pf::CollectionViewScrollDirection::Vertical);
    auto grid = pf::CollectionView::create({0, kGridSearchHeight, kGridNibWidth, kGridNibHeight - kGridSearchHeight},
                                           layout);
    grid->setContentHuggingPriority(kGridStretchHugging, pf::LayoutAxis::Vertical);
    stack->addArrangedSubview(grid);
    auto top = pinGridEdge(stack, content, pf::LayoutAttribute::Top);
    pinGridEdge(stack, content, pf::LayoutAttribute::Leading);
    pinGridEdge(stack, content, pf::LayoutAttribute::Trailing);
    auto bottom = pinGridEdge(stack, content, pf::LayoutAttribute::Bottom);
    auto press = std::make_shared<pf::LongPressGestureRecognizer>();
    pf::addGestureRecognizer(grid, press);

    // The owner arrives as a void pointer, so it must first be cast back to ViewController, the
    // very type loadView passed in. Casting straight to GeneralGridVC could give a wrong address
    // under multiple inheritance.
    auto screen = std::static_pointer_cast<GeneralGridVC>(std::static_pointer_cast<pf::ViewController>(owner));
    if (screen) {
      screen->stackView = stack;
      screen->searchView = search;
      screen->gridView = grid;
      screen->bottomConstraint = bottom;
      screen->stackTop_ = top;
      screen->longPress = press;
      search->delegate = std::weak_ptr<SearchViewProtocol>(screen);
      grid->setDataSource(std::weak_ptr<pf::CollectionViewDataSource>(screen));
      grid->setDelegate(std::weak_ptr<pf::CollectionViewDelegate>(
          std::static_pointer_cast<pf::CollectionViewDelegateFlowLayout>(screen)));
      press->addTarget(screen, &GeneralGridVC::cellLongPressed);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

// ---------------------------------------------------------------- lifecycle

void GeneralGridVC::loadView() {
  MelvoVC_n::loadView();
  // The cast to ViewController is a contract with the nib builder, which converts the untyped
  // owner back to exactly that type.
  auto content = pf::NibRegistry::shared().loadView(
      kNibName, std::static_pointer_cast<pf::ViewController>(std::static_pointer_cast<MelvoVC_n>(shared())));
  if (!content) return;
  content->setFrame(view()->bounds());
  view()->addSubview(content);
}

// The layout is prepared and the observers are in place before the first page is requested at the
// end, so a reply finds a registered cell nib and a grid ready to fill.
void GeneralGridVC::viewDidLoad() {
  MelvoVC_n::viewDidLoad();
  setViewType(kViewType);
  // The set-up of the screen's views.
  updateUIMode();
  setTitle(feed->title);
  if (gridView) {
    gridView->setContentInset(insets);
    // The grid starts at its top left corner, inside the insets.
    gridView->setContentOffset({-insets.left, -insets.top});
  }
  setupGridView();
  // The tag strip exists only for feeds with tags, and index 0 puts it above the search view.
  if (feed->tagsApi && stackView) {
    tagsView = TagsView::create(feed->tagsApi->cellsData, std::weak_ptr<TagsViewProtocol>(
                                                              std::static_pointer_cast<TagsViewProtocol>(
                                                                  std::static_pointer_cast<GeneralGridVC>(shared()))));
    tagsView->setContentHuggingPriority(kGridFixedHugging, pf::LayoutAxis::Vertical);
    stackView->insertArrangedSubview(tagsView, 0);
  }
  if (searchView) searchView->setHidden(!feed->searchApi);
  relayoutStack();
  // The mini player is always shown; the kit sets the first item's frame, so the stack's bottom
  // holds the negated height.
  if (bottomConstraint) bottomConstraint->setConstant(-static_cast<float>(kMiniPlayerHeight));

  // Observers: the bookmark store's media updates and the local data changes.
  auto weak = weakGrid();
  // The observer holds the screen weakly, so a notification arriving after the screen is gone does
  // nothing.
  mediaObservers_.push_back(pf::World::current().notifications().addObserver(
      BookmarkManager::kUpdateMediaUINotification, nullptr, [weak](const pf::Notification& n) {
        if (auto self = weak.lock()) self->updateMedia(n);
      }));
  registerForLocalDataUpdate();
  feed->fetchData(PaginatedFeed::PageType::first);
}

void GeneralGridVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  if (auto nc = navigationController()) nc->setNavigationBarHidden(false, true);
  // Changed cookies make the held items stale, so the first page is requested again. updateData
  // clears the flag on a later turn.
  if (cookiesUpdated) updateData(true);
  handleEvent(Event::viewWillAppear());
}

void GeneralGridVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  if (searchView && searchView->searchBar) searchView->searchBar->resignFirstResponder();
}

void GeneralGridVC::viewWillLayoutSubviews() {
  MelvoVC_n::viewWillLayoutSubviews();
  // Below the bars: the status bar and, while it shows, the navigation bar.
  const auto top = static_cast<float>(view()->safeAreaInsets().top);
  // The constant is written only when it differs, so a layout pass with an unchanged inset does
  // not touch the constraint.
  if (stackTop_ && stackTop_->constant() != top) stackTop_->setConstant(top);
}

void GeneralGridVC::scrollViewWillBeginDragging(pf::ScrollView& scrollView) {
  MelvoVC_n::scrollViewWillBeginDragging(scrollView);
  if (searchView && searchView->searchBar) searchView->searchBar->resignFirstResponder();
}

void GeneralGridVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  view()->setBackgroundColor(Styles_n::bgColor());
  // A clear grid lets the screen's own background colour show between the cells.
  if (gridView) gridView->setBackgroundColor(pf::Color::clearColor());
}

// Redraws the items already held, without asking the feed for anything.
void GeneralGridVC::forceRefresh() { updateData(false); }

// Returns the screen to its normal state by hiding the error state and the empty-results panel,
// then reloads the grid on the next main-queue turn. With the argument true it also starts a
// first-page request; with false the held items are simply drawn again.
void GeneralGridVC::updateData(bool fromFirstPage) {
  if (fromFirstPage) feed->fetchData(PaginatedFeed::PageType::first);
  if (errorState) errorState->setHidden(true);
  if (searchView) searchView->showEmptyResultsView(false, "");
  setSearchViewHeight(kGridSearchHeight);
  auto weak = weakGrid();
  pf::DispatchQueue::main().async([weak, fromFirstPage] {
    auto self = weak.lock();
    if (!self) return;
    if (self->gridView) self->gridView->reloadData();
    if (fromFirstPage) self->cookiesUpdated = false;
  });
}

// Applies the feed's current layout: cell identifier, nibs, spacing and, one turn later, cell
// size. It must run again whenever the scroll type changes, and before the grid is reloaded, since
// cellForItem dequeues by the identifier stored here.
void GeneralGridVC::setupGridView() {
  if (!gridView) return;
  const VerticalScrollTypes layout = feed->scrollType();
  cellId = layout.cellType().reuseId();
  layout.registerNib(*gridView);
  gridView->registerNibForSupplementaryViewOfKind(LoaderFooterView::nibName, pf::kCollectionElementKindSectionFooter,
                                                  LoaderFooterView::reuseId);
  std::tie(verticalItemSpacing, horizontalItemSpacing) = gridSpacing(layout);
  // The width is known once the grid has been laid out: on the next turn.
  auto weak = weakGrid();
  // The layout is captured by value, so the block sizes cells for the layout that queued it. If
  // two changes are queued, the blocks run in order and the later one has the last word.
  pf::DispatchQueue::main().async([weak, layout] {
    auto self = weak.lock();
    if (!self || !self->gridView) return;
    const pf::CGFloat width = layout.cellWidth(*self->gridView);
    // Standard cells have a fixed height per orientation, while the other layouts derive theirs
    // from the column width just computed.
    const pf::CGFloat height =
        layout.kind == VerticalScrollTypes::Kind::standard
            ? (Util::isLandscape() ? kStandardLandscapeHeight : kStandardPortraitHeight)
            : BasicCell::height(layout.cellType(), width);
    self->cellSize = {width, height};
    // The flow layout may already have used the earlier cell size, so it is invalidated to ask
    // sizeForItem again.
    if (const auto& flow = self->gridView->collectionViewLayout()) flow->invalidateLayout();
  });
}

// The stack gives the search view its frame height: the bar alone, or with the empty-results
// panel below it while that shows.
void GeneralGridVC::setSearchViewHeight(pf::CGFloat height) {
  // An unchanged height returns early, which spares a layout pass on each updateData call.
  if (!searchView || searchView->frame().height() == height) return;
  searchView->setFrame({searchView->frame().origin, {searchView->frame().width(), height}});
  relayoutStack();
}

// The stack shares its room again at once (a change of its views alone does not reach the
// next layout pass).
void GeneralGridVC::relayoutStack() {
  if (!stackView) return;
  // Marking the stack first is needed because layoutIfNeeded does nothing when no layout is
  // pending.
  stackView->setNeedsLayout();
  stackView->layoutIfNeeded();
}

// ---------------------------------------------------------------- feed, tags, search

void GeneralGridVC::updatedScrollType() {
  // The new identifier and nib must be in place before the reload asks for cells.
  setupGridView();
  if (gridView) gridView->reloadData();
}

// Ends the search spinner, shows the empty-results panel if a search feed holds nothing, then
// brings the grid up to date. The panel stays until updateData hides it and restores the search
// view's height.
void GeneralGridVC::didFetchSuccessfully(const Value&) {
  if (searchView && searchView->searchBar) SearchBarExtension::setIsLoading(*searchView->searchBar, false);
  if (feed->searchApi && feed->cellsData.empty() && searchView) {
    searchView->showEmptyResultsView(true, feed->searchApi->query());
    setSearchViewHeight(kGridSearchPanelHeight);
  }
  if (gridView) {
    // Inserting is only sound when the grid holds exactly the items before this page; after a
    // reset it may not have caught up yet, and then the whole grid reloads.
    const auto shown = static_cast<std::size_t>(gridView->hasLoadedData() ? gridView->numberOfItems(0) : 0);
    // With 20 items shown and 10 added, a feed of 30 gives 20 + 10 = 30 and the new items are
    // inserted. If the feed was reset and now holds just those 10, 30 differs from 10 and the grid
    // reloads.
    if (gridView->hasLoadedData() && shown + feed->lastPageIndexes.size() == feed->cellsData.size()) {
      gridView->insertItems(feed->lastPageIndexes);
    } else {
      gridView->reloadData();
    }
  }
  handleEvent(Event::apiSuccess());
}

// A failure on a later page raises an alert and leaves the loaded items in view. A failure on page
// 1 puts up the full error state with a retry button instead.
void GeneralGridVC::didFail(const MelvoError& error, const Value&) {
  if (searchView && searchView->searchBar) SearchBarExtension::setIsLoading(*searchView->searchBar, false);
  if (feed->currentPage != 1) {
    AppAlert::getSingleton().simpleAlert(error.message(), kPageFailureToastType);
  } else {
    if (errorState) errorState->setHidden(false);
    auto weak = weakGrid();
    // The screen keeps the error state that receives this block, so the block refers to the screen
    // weakly to avoid a cycle. Retrying hides the error state and requests the first page.
    errorState = EmptyErrorState::create(this, error.title(), error.message(), kRetryLabel, [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (self->errorState) self->errorState->setHidden(true);
      self->updateData(true);
    });
  }
  handleEvent(Event::apiFail());
}

void GeneralGridVC::focusedTagUpdated(std::size_t index, const std::shared_ptr<Tag>&) {
  // The tag must be switched first, because the next line looks at the items the feed holds
  // afterwards: an empty list triggers a first-page request, while held items are just redrawn.
  feed->updateTag(index);
  updateData(feed->cellsData.empty());
  handleEvent(Event::tagClickedAt(index));
}

// Each change of text starts a new first-page request. The query is stored before updateData so
// that the request can use it, and the spinner started here is stopped by whichever feed callback
// arrives.
void GeneralGridVC::searchBarTextDidChange(const std::string& text) {
  if (searchView && searchView->searchBar) SearchBarExtension::setIsLoading(*searchView->searchBar, true);
  if (feed->searchApi) feed->searchApi->setQuery(text);
  updateData(true);
  handleEvent(Event::searchFor(text));
}

// ---------------------------------------------------------------- taps

pf::ImagePtr GeneralGridVC::imageOfItemAt(const pf::IndexPath& indexPath) {
  if (!gridView) return nullptr;
  // The result is null when the grid has no cell for the position or the cell is of another class,
  // such as the plain fallback from cellForItem. Callers then go on without an image.
  auto cell = std::dynamic_pointer_cast<BaseModuleCell>(gridView->cellForItem(indexPath));
  return cell ? cell->imageForCTA() : nullptr;
}

void GeneralGridVC::didSelectItem(pf::CollectionView&, const pf::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.item());
  if (indexPath.item() < 0 || row >= feed->cellsData.size()) return;
  // Copying the shared pointer keeps the item alive even if the feed's list changes while the tap
  // is handled.
  const ModuleCellPtr item = feed->cellsData[row];
  // Only a cell on screen can be tapped.
  if (!gridView || !gridView->cellForItem(indexPath)) return;
  const pf::ImagePtr image = imageOfItemAt(indexPath);
  // The source is recorded before the item or the unavailable notice is opened, so it already
  // describes this tap when the next screen appears.
  addTopSource(*item);
  if (item->availability() != ModuleCell::Availability::available) {
    ModalUtil::showUnavailableModal(item->originalJSON);
  } else {
    MediaUtilSwift::loadView(item->type, item->originalJSON, TappedModule{}, -1,
                             std::static_pointer_cast<MelvoVC_n>(shared()), image);
  }
  handleEvent(Event::cellClickedAt(indexPath));
}

void GeneralGridVC::cellLongPressed(pf::GestureRecognizer& recognizer) {
  // A long press passes through several states, and reacting to Began alone gives one reaction per
  // press.
  if (recognizer.state() != pf::GestureRecognizerState::Began || !gridView) return;
  const auto indexPath = gridView->indexPathForItem(recognizer.locationIn(gridView.get()));
  if (!indexPath) return;
  const auto row = static_cast<std::size_t>(indexPath->item());
  if (indexPath->item() < 0 || row >= feed->cellsData.size()) return;
  const ModuleCellPtr item = feed->cellsData[row];
  // Menus and categories have no options sheet, and leaving here means no long-press event is
  // recorded for them either.
  if (item->type == ContentType::menu || item->type == ContentType::category) return;
  const pf::ImagePtr image = imageOfItemAt(*indexPath);
  if (item->availability() != ModuleCell::Availability::available) {
    ModalUtil::showUnavailableModal(item->originalJSON);
  } else {
    ModalUtil::showOptionsForView(nullptr, item->originalJSON, Value(), image);
  }
  handleEvent(Event::longPressAt(*indexPath));
}

// ---------------------------------------------------------------- updates of single items

void GeneralGridVC::reloadItemsAt(const std::vector<std::size_t>& positions) {
  // Reloads single cells, dropping positions the grid does not show yet. If the feed holds 30
  // items while the grid still counts 20, position 25 is skipped, because reloading an item the
  // grid does not know is an error; the pending insert or reload will draw it.
  if (!gridView || !gridView->hasLoadedData()) return;
  const auto shown = static_cast<std::size_t>(gridView->numberOfItems(0));
  std::vector<pf::IndexPath> paths;
  for (const std::size_t position : positions) {
    if (position < shown) paths.push_back(pf::IndexPath::forItem(static_cast<long>(position), 0));
  }
  if (!paths.empty()) gridView->reloadItems(paths);
}

void GeneralGridVC::nowPlayingUpdate(const pf::Notification&) {
  // The feed reports the position that was playing and the one playing now, either of which may be
  // absent. Moving from 4 to 7 reloads both cells, while 4 to 4 reloads that cell once.
  const auto [before, now] = feed->updateCurrentPlaying();
  std::vector<std::size_t> positions;
  if (before) positions.push_back(*before);
  if (now && now != before) positions.push_back(*now);
  reloadItemsAt(positions);
}

// The song id key is tried before the plain id. Without a string id, or when the feed holds no
// such item, nothing is reloaded.
void GeneralGridVC::reloadItemWithSongId(const pf::Notification& notification) {
  const Value* key = TypedJson::firstPresent(notification.userInfo, {kGridSongIdKey, kGridIdKey});
  const auto songId = TypedJson::string(key);
  if (!songId) return;
  if (const auto position = feed->indexOf(*songId)) reloadItemsAt({*position});
}

void GeneralGridVC::downloadUpdate(const pf::Notification& notification) { reloadItemWithSongId(notification); }

void GeneralGridVC::updateMedia(const pf::Notification& notification) { reloadItemWithSongId(notification); }

// ---------------------------------------------------------------- events

void GeneralGridVC::handleEvent(const Event& event) {
  // Reply events are treated apart because paging repeats them with identical content, so their
  // tracking detail can be built once and reused.
  const bool reply = event.kind == Event::Kind::apiSuccess || event.kind == Event::Kind::apiFail;
  std::optional<ReplyTracking> replyKey;
  if (reply) {
    replyKey = ReplyTracking{event.kind, feed->apiEndPoint(), Util_n::bottomSourceScreen(this, feed->title),
                             std::nullopt};
    // The stored detail is valid only while kind, endpoint and screen name all match. Loading page
    // 2 and then page 3 successfully from one endpoint, for instance, reuses the same detail.
    if (replyTracking_ && replyTracking_->kind == replyKey->kind && replyTracking_->endPoint == replyKey->endPoint &&
        replyTracking_->screen == replyKey->screen) {
      Util_n::trackPageViewWithDetail(event.kind == Event::Kind::apiSuccess ? kSuccessEvent : kFailureEvent,
                                      replyTracking_->detail);
      return;
    }
  }
  Value source = Value::object();
  Value entity = Value::object();
  std::string name = kViewEvent;
  // Taps and long presses carry the search text and the selected tag, where the feed has them, to
  // tell how the user reached the item.
  const auto itemSource = [&] {
    if (feed->searchApi) source[kQueryKey] = feed->searchApi->query();
    if (const auto tag = feed->focusedTag()) source[kTagSelectedKey] = tag->name;
  };
  // For "podcast.getCategory" the context is "podcast" and the context id is the whole name.
  const auto endPointEntity = [&] {
    const std::string endPoint = feed->apiEndPoint();
    entity[kContextKey] = gridEndPointContext(endPoint);
    entity[kContextIdKey] = endPoint;
  };
  // Returns null for a position outside the current items, so the caller can drop the event.
  const auto itemAt = [&](const pf::IndexPath& p) -> const ModuleCell* {
    const auto row = static_cast<std::size_t>(p.item());
    return p.item() >= 0 && row < feed->cellsData.size() ? feed->cellsData[row].get() : nullptr;
  };
  switch (event.kind) {
    case Event::Kind::cellClickedAt:
    case Event::Kind::longPressAt: {
      // A position past the items names nothing: nothing is recorded.
      const ModuleCell* item = itemAt(event.indexPath);
      if (item == nullptr) return;
      itemSource();
      entity = item->originalJSON;
      name = event.kind == Event::Kind::cellClickedAt ? kClickEvent : kLongPressEvent;
      break;
    }
    case Event::Kind::tagClickedAt: {
      // A tag index can be out of range or the feed may have no tags; the event is then dropped
      // before the name is looked up.
      if (!feed->tagsApi || event.index >= feed->tagsApi->cellsData.size()) return;
      entity[tracking_keys::kEntityType] = kTagButton;
      entity[tracking_keys::kEntityId] = feed->tagsApi->cellsData[event.index]->name;
      name = kClickEvent;
      break;
    }
    case Event::Kind::searchFor:
      // The text comes from the event itself, so it is recorded even when the feed has no search
      // API.
      source[kQueryKey] = event.text;
      name = kAutocompleteEvent;
      break;
    // Keeps the default view event name and sends an empty source and entity.
    case Event::Kind::viewWillAppear:
      break;
    case Event::Kind::apiSuccess:
      endPointEntity();
      name = kSuccessEvent;
      break;
    case Event::Kind::apiFail:
      endPointEntity();
      name = kFailureEvent;
      break;
  }
  // A reply passes the screen name already worked out for its key, so the stored detail and the
  // key it is matched against describe the same screen.
  Value tracking = reply ? Util_n::appendBottomSourceToDict(&source, nullptr, &entity, replyKey->screen)
                        : Util_n::appendBottomSourceToDict(&source, nullptr, &entity, this, feed->title);
  // The bottom source keeps only an entity's type, name and id; the endpoint of a reply event
  // would be lost on the way, so it joins the bottom source here.
  if (reply) {
    Value& bottom = tracking[tracking_keys::kBotSrc];
    // Indexing by name needs an object, so anything else is replaced before the two context fields
    // are written.
    if (!bottom.is_object()) bottom = Value::object();
    bottom[kContextKey] = entity[kContextKey];
    bottom[kContextIdKey] = entity[kContextIdKey];
  }
  if (!reply) {
    Util_n::trackPageView(name, tracking.is_object() ? &tracking : nullptr);
    return;
  }
  replyKey->detail = Util_n::trackingDetail(tracking.is_object() ? &tracking : nullptr);
  Util_n::trackPageViewWithDetail(name, replyKey->detail);
  // One reply is remembered at a time. A failure after a success replaces the stored entry, and
  // the next success builds its detail anew.
  replyTracking_ = std::move(replyKey);
}

void GeneralGridVC::addTopSource(const ModuleCell& item) {
  // A deep link's source takes precedence over the tapped item, so what opens next is credited to
  // the link while that source is present.
  const Value deepLink = getDeeplinkTopSourceDict();
  if (Util::isNonEmptyDictionary(deepLink)) {
    MelvoVC_n::topSrcData = deepLink;
    return;
  }
  MelvoVC_n::topSrcData = Util_n::appendTopSourceToDict(nullptr, nullptr, &item.originalJSON, this);
}

// ---------------------------------------------------------------- grid

long GeneralGridVC::numberOfItems(pf::CollectionView&, long) { return static_cast<long>(feed->cellsData.size()); }

pf::CollectionViewCellPtr GeneralGridVC::cellForItem(pf::CollectionView& collectionView, const pf::IndexPath& indexPath) {
  // The cell of the layout in force: setupGridView registered its nib under cellId, and runs
  // again whenever the layout changes.
  auto cell = std::dynamic_pointer_cast<BaseModuleCell>(collectionView.dequeueReusableCell(cellId, indexPath));
  // The grid must be given some cell, so a failed dequeue or an unexpected class yields a blank
  // one.
  if (!cell) return std::make_shared<pf::CollectionViewCell>();
  const auto row = static_cast<std::size_t>(indexPath.item());
  // A position past the feed's items gives a null item rather than an out-of-range read, which can
  // matter when the feed has shrunk before the grid reloads.
  const ModuleCellPtr item = indexPath.item() >= 0 && row < feed->cellsData.size() ? feed->cellsData[row] : nullptr;
  if (auto list = std::dynamic_pointer_cast<MultipleItemCell>(cell)) {
    list->parentVC = std::static_pointer_cast<MelvoVC_n>(shared());
    list->contentType = MultipleItemCell::ContentType::advanced;
  }
  // A reused cell may still hold its previous item, so the data is replaced, even by null, before
  // the refresh.
  cell->data = item;
  cell->refreshView();
  return cell;
}

pf::CollectionReusableViewPtr GeneralGridVC::viewForSupplementaryElement(pf::CollectionView& collectionView,
                                                                         const std::string& kind,
                                                                         const pf::IndexPath& indexPath) {
  auto view = collectionView.dequeueReusableSupplementaryView(kind, LoaderFooterView::reuseId, indexPath);
  // The spinner state is set on every dequeue, since a reused footer may still carry the state
  // from an earlier use.
  if (auto footer = std::dynamic_pointer_cast<LoaderFooterView>(view); footer && footer->loader) {
    // At the end of the content the footer is a hairline: no spinner under the last items.
    if (feed->status.kind() == ResponseStatus::Case::contentOver) {
      footer->loader->stopAnimating();
    } else {
      footer->loader->startAnimating();
    }
  }
  return view;
}

void GeneralGridVC::willDisplayCell(pf::CollectionView&, pf::CollectionViewCell&, const pf::IndexPath& indexPath) {
  // Acts on the last item alone: with 20 items that is index 19. The empty check comes first
  // because there is no last item to compare with.
  if (feed->cellsData.empty() || indexPath.item() != static_cast<long>(feed->cellsData.size()) - 1) return;
  if (feed->status.kind() == ResponseStatus::Case::contentOver) return;
  // One request at a time: the page after the last one asked for, once that one has answered.
  if (feed->apiInProgress) return;
  feed->fetchData(PaginatedFeed::PageType::next);
}

std::optional<pf::Size> GeneralGridVC::sizeForItem(pf::CollectionView&, pf::CollectionViewLayout&,
                                                   const pf::IndexPath&) {
  // One size serves every cell, as computed by the deferred block in setupGridView, so this stays
  // cheap however many items there are.
  return cellSize;
}

std::optional<pf::CGFloat> GeneralGridVC::minimumLineSpacingForSection(pf::CollectionView&, pf::CollectionViewLayout&,
                                                                       long) {
  // The grid scrolls vertically, so line spacing is the gap between rows.
  return verticalItemSpacing;
}

std::optional<pf::CGFloat> GeneralGridVC::minimumInteritemSpacingForSection(pf::CollectionView&,
                                                                            pf::CollectionViewLayout&, long) {
  // The gap between columns, which must agree with the gutter used for the cell width.
  return horizontalItemSpacing;
}

std::optional<pf::Size> GeneralGridVC::referenceSizeForFooterInSection(pf::CollectionView& collectionView,
                                                                       pf::CollectionViewLayout&, long) {
  // Once the content is over the footer no longer needs room for a spinner and shrinks, in step
  // with the spinner being stopped in viewForSupplementaryElement.
  const bool over = feed->status.kind() == ResponseStatus::Case::contentOver;
  return pf::Size{collectionView.bounds().width(), over ? kContentOverFooterHeight : LayoutConstants::loaderHeight};
}

}  // namespace melvo
