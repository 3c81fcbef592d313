// The older caller-tune page: the shared socket, replies, sections, search, footer, the current
// tune and the requested tunes.
#include "callertunes/vek_tunes_view_controller.h"

#include <algorithm>
#include <cctype>

#include "analytics/tracking_dict.h"
#include "callertunes/vek_tune_lists.h"
#include "callertunes/vek_tune_module_table.h"
#include "callertunes/vek_tune_util.h"
#include "content/module_sections.h"
#include "content/media_util.h"
#include "content/typed_json.h"
#include "detail/remote_modules.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "modules/search_empty_views.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/stack_view.h"
#include "service/settings.h"
#include "settings_ui/settings_vc.h"
#include "shell/faux_nav.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/search_field.h"

namespace melvo {

namespace {

namespace pf = platform;

// Layout constants and event names for this page. kMoreRowType is what didSelectRow compares with
// a section's layout type to decide whether a tap opens a longer list, and kPageSectionType marks
// the sections this page builds itself instead of taking from a reply.
constexpr int kPageViewType = 120;
constexpr int kVekTunesTab = 5;
constexpr long kMoreRowType = 111;
constexpr int kPageSectionType = 100;
constexpr int kPageCurrentCtr = 100;
constexpr pf::CGFloat kPageFooterHeight = 450;
constexpr pf::CGFloat kPageFooterSpacing = 40;
constexpr pf::CGFloat kPageSearchMoreHeight = 200;
constexpr pf::CGFloat kPageQuickActionHeight = 190;
constexpr pf::CGFloat kPageFooterTail = 10;
constexpr pf::CGFloat kPageNoResultsHeight = 250;
constexpr double kPageUnderlineMargin = 21;
// Scroll distance over which the bar's bevel goes from invisible to full in scrollViewDidScroll.
constexpr double kPageBevelDistance = 12;
constexpr const char* kPagePlaceholder = "Search VekTunes";
constexpr const char* kPageBackImage = "Icon Back Button";
constexpr const char* kPageModeNotification = "UI.modeUpdate";
constexpr const char* kPageForceRefreshNotification = "UI.forceRefresh";
constexpr const char* kPageRemoveTapNotification = "com.melvoSDK.remoteCurrentVekTuneTap";
constexpr const char* kPageDeactivateNotification = "com.melvoSDK.deactivateResponse";
constexpr const char* kPageClickEvent = "iphone:click;";
constexpr const char* kPageSearchEvent = "iphone:get_autocomplete";
constexpr const char* kPageSuccessEvent = "iphone:success";
constexpr const char* kPageFailureEvent = "iphone:failure";
constexpr const char* kPageRemoveContext = "remove_vektune";

// A missing key and a value that is not text both give nullopt, while an empty string comes back
// as a present but empty value. Callers that want a default for empty text must test for it
// separately, as addCurrentVekTuneCell does for the title.
std::optional<std::string> pageText(const Value& data, const char* key) {
  const Value* value = Util::get(data, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The emptiness test is needed because all_of is true for an empty range. A single entry that is
// not an object rejects the whole list, so requestedVekTunesArrived shows a complete list or none.
bool isListOfObjects(const Value* value) {
  if (value == nullptr || !value->is_array() || value->empty()) return false;
  return std::all_of(value->begin(), value->end(), [](const Value& v) { return v.is_object(); });
}

// The host's answer: "success" true, or the number 1 (the doorway sends the Boolean as a number).
bool pageRemovalSucceeded(const Value& info) {
  const Value* success = Util::get(info, "success");
  if (success == nullptr) return false;
  if (success->is_boolean()) return success->get<bool>();
  if (success->is_number()) return success->get<double>() == 1.0;
  return false;
}

// The show-more section of a module, "sec_id" `secId`, "sec_pos" its position when it has one.
Value pageShowMoreSection(const Value& module, const std::string& secId) {
  // Callers pass the section id because it decides where a tap leads: pushMoreList compares
  // "sec_id" with kRequestedSource to choose between the requested tunes and the trending list.
  Value more = ModuleAdapter::getDefaultShowMoreModule(module);
  more["sec_id"] = secId;
  if (const Value* position = Util::get(module, "position")) more["sec_pos"] = *position;
  return more;
}

// Describes a footer button for click tracking. Such a button has no row, so its position stays an
// empty string.
Value pageButtonEntity(const char* name, const char* id) {
  return Value{{tracking_keys::kEntityName, name},
               {tracking_keys::kEntityType, "button"},
               {tracking_keys::kEntityId, id},
               {tracking_keys::kEntityPos, ""}};
}

}  // namespace

// defaultSocket is a reference to the connection shared by these pages, not one owned here. The
// spinner is made now, before the view exists, so socket events and updateUIMode can use it
// without waiting for viewDidLoad.
VekTunesViewController::VekTunesViewController() : defaultSocket(MelvoSocket::defaultMelvoSocket()) {
  actInd = pf::ActivityIndicator::create(pf::ActivityIndicatorStyle::White);
}

// By the time this runs, weak pointers to this page have expired. If it was still the socket's
// delegate, lock() gives null and the connection closes; if another living page has taken over,
// lock() finds that page and its connection stays open. Observers go first so that no notification
// handler starts during teardown.
VekTunesViewController::~VekTunesViewController() {
  observers_.clear();
  // The connection closes unless another live page took the socket since.
  if (!defaultSocket.delegate().lock()) defaultSocket.disconnect();
}

std::shared_ptr<VekTunesViewController> VekTunesViewController::create() {
  return std::make_shared<VekTunesViewController>();
}

// The mode is set before the page is handed out because viewDidLoad reads it to choose the
// navigation bar handling and the observers. Changing it after the view has loaded would leave
// those set up for the other mode.
std::shared_ptr<platform::ViewController> createVekTunesViewController(bool requestMoreSearch) {
  auto page = VekTunesViewController::create();
  page->isRequestMoreSearchVC = requestMoreSearch;
  return page;
}

// Callbacks, observers and delegates hold the page through this weak pointer, so none of them
// keeps it alive after it is popped.
std::weak_ptr<VekTunesViewController> VekTunesViewController::weakSelf() {
  return std::static_pointer_cast<VekTunesViewController>(shared());
}

std::string VekTunesViewController::getScreenName() const {
  return isRequestMoreSearchVC ? kSearchMoreScreenName : kPageScreenName;
}

// Registers a handler that runs while the page is alive and stores the token in observers_ until
// the destructor. Capturing a strong pointer would let the notification centre hold the page, and
// the destructor that removes the observers would not run.
void VekTunesViewController::observe(const char* name,
                                     std::function<void(VekTunesViewController&, const pf::Notification&)> handler) {
  auto weak = weakSelf();
  observers_.push_back(pf::World::current().notifications().addObserver(
      name, nullptr, [weak, handler = std::move(handler)](const pf::Notification& n) {
        if (auto self = weak.lock()) handler(*self, n);
      }));
}

// ---------------------------------------------------------------- lifecycle

void VekTunesViewController::viewDidLoad() {
  // The view type and bar state are set before the base class loads the view. Page mode hides the
  // system bar here, and setupNavigationBar shows it again near the end of this method.
  setViewType(kPageViewType);
  if (!isRequestMoreSearchVC) {
    if (auto nc = navigationController()) nc->setNavigationBarHidden(true, false);
    hidesNavBar = navigationController() != nullptr;
  }
  GroupVC::viewDidLoad();

  // The request kind must be in place before the connection opens, because webSocketDidConnect
  // sends whatever requestType holds at that moment. Taking the socket before setupSocket likewise
  // makes sure the connected event reaches this page.
  defaultSocket.requestType = MelvoSocket::SocketRequest::VekTuneHomePage();
  currentlySearching = false;
  takeSocket();
  // The home page goes out when the connection reports that it is open.
  defaultSocket.setupSocket();

  actInd->setHidesWhenStopped(true);
  actInd->setCenter(view()->center());
  // The spinner sits directly above the table so rows do not cover it; without a table it simply
  // becomes the top subview.
  if (mainTable) view()->insertSubviewAbove(actInd, mainTable);
  else view()->addSubview(actInd);
  actInd->startAnimating();

  // The footer is built before the first reply can arrive, since refreshData and
  // requestedVekTunesArrived attach footerStackView to the table without building it.
  initFooterStackView();
  if (mainTable) mainTable->bounces = true;
  updateUIMode();
  actInd->startAnimating();

  observe(kCurrentVekTuneNotification, [](VekTunesViewController& s, const pf::Notification& n) { s.currentVekTuneUpdated(n); });
  // The tap is broadcast to every observer, so the page first checks that the tapped button
  // belongs to its own table. Without this, several open pages could react to one tap.
  observe(kPageRemoveTapNotification, [](VekTunesViewController& s, const pf::Notification& n) {
    if (vek_tune_module_table::isOwnRemoveTap(n.object, s.mainTable.get())) s.removeCurrentVekTuneClicked();
  });
  observe(kPageDeactivateNotification, [](VekTunesViewController& s, const pf::Notification& n) { s.handleDeactiveResponse(n); });
  observe(kPageModeNotification, [](VekTunesViewController& s, const pf::Notification&) { s.updateUIMode(); });

  if (!isRequestMoreSearchVC) {
    setupNavigationBar();
    // The host is asked after the current-tune observer is registered above, so a notification
    // posted during this call is not missed. Search-more pages neither ask nor listen for
    // requested tunes.
    if (auto host = HostDelegates::current().delegate()) host->getCurrentVekTuneData();
    observe(kRequestNotification, [](VekTunesViewController& s, const pf::Notification& n) { s.updateRequestedVekTuneData(n); });
  } else {
    setTitle(kSearchMoreTitle);
  }
}

// When the page is embedded in a parent screen, the visible title and back button belong to the
// parent's navigation item, so those are changed there. Without a parent, just the current tab and
// the page's own bar are affected.
void VekTunesViewController::setupNavigationBar() {
  MelvoSDKDelegate::doorway().setCurrentTab(kVekTunesTab);
  if (auto nc = navigationController()) nc->setNavigationBarHidden(false, false);
  auto parentScreen = parent();
  if (parentScreen) {
    if (auto parentNc = parentScreen->navigationController()) parentNc->setNavigationBarHidden(false, false);
    parentScreen->navigationItem().setTitle({});
  }
  initNavBarItems();
  if (parentScreen) {
    if (auto parentNc = parentScreen->navigationController()) {
      MelvoSDKDelegate::doorway().setParentAppNC(parentNc);
      MelvoSDKDelegate::doorway().setParentAppNCAsCurrentNC();
    }
  }
}

// The button is held by the parent's navigation item, which may outlive this page, hence the weak
// capture. With no parent there is nowhere to put the button and it is dropped.
void VekTunesViewController::initNavBarItems() {
  auto weak = weakSelf();
  auto back = pf::BarButtonItem::withImage(pf::ImageRegistry::shared().image(kPageBackImage), pf::BarButtonItemStyle::Plain,
                                           [weak](pf::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->dismissView();
                                           });
  if (auto parentScreen = parent()) parentScreen->navigationItem().setLeftBarButtonItems({back});
}

// With a faux bar, it is raised above the table and the system bar is hidden again, undoing the
// showing done in setupNavigationBar. Without one, the system bar keeps its state.
void VekTunesViewController::viewWillAppear(bool animated) {
  GroupVC::viewWillAppear(animated);
  if (!fauxNav) return;
  view()->bringSubviewToFront(fauxNav);
  fauxNav->bringExtrasToFront();
  if (auto nc = navigationController()) nc->setNavigationBarHidden(true, animated);
}

void VekTunesViewController::viewDidAppear(bool animated) {
  GroupVC::viewDidAppear(animated);
  // A search-more page that went away closed the shared connection: take it back.
  if (defaultSocket.delegate().lock().get() != static_cast<CallerTuneSocketDelegate*>(this)) {
    takeSocket();
    const auto& socket = defaultSocket.socket();
    if (!socket || (!socket->isConnected() && !socket->isConnecting())) defaultSocket.setupSocket();
  }
  // The host's tune can be added before the home page reply arrives. A list holding just that
  // section therefore counts as not loaded, and the home page is requested again.
  const bool onlyCurrentTune = moduleData.size() == 1 &&
                               Util::checkAndReturnString(Util::get(moduleData[0], "sec_id")) == kCurrentSecId;
  if (moduleData.empty() || onlyCurrentTune) {
    defaultSocket.requestType = MelvoSocket::SocketRequest::VekTuneHomePage();
    // On first appearance the connection is usually still opening. sendRequest then returns
    // without sending, and the connected event sends the home page once.
    sendRequest();
  }
}

void VekTunesViewController::updateUIMode() {
  GroupVC::updateUIMode();
  if (actInd) {
    actInd->setStyle(Settings::singleton().isDarkMode() ? pf::ActivityIndicatorStyle::White
                                                        : pf::ActivityIndicatorStyle::Gray);
  }
  // The mode change is passed on to the home screen when it supports dark mode. The comparison
  // with this page prevents endless recursion when the page is itself the home screen.
  auto home = MelvoSDKDelegate::doorway().getHomeViewController();
  if (auto* homeScreen = dynamic_cast<DarkModeProtocol*>(home.get()); homeScreen && home.get() != this) {
    homeScreen->updateUIMode();
  }
}

void VekTunesViewController::scrollViewDidScroll(pf::ScrollView& scrollView) {
  GroupVC::scrollViewDidScroll(scrollView);
  if (!fauxNav) return;
  // The sum is how far the content has moved under the faux bar. With a bar 64 high, an offset of
  // -64 gives 0 and no bevel, -58 gives 6 / 12 = 0.5, and -52 or more gives the full bevel.
  const double d = scrollView.contentOffset().y + fauxNav->frame().height();
  fauxNav->fadeOnlyBevel(d <= 0 ? 0 : (d < kPageBevelDistance ? d / kPageBevelDistance : 1));
}

void VekTunesViewController::scrollViewWillBeginDragging(pf::ScrollView&) { view()->endEditing(true); }

// ---------------------------------------------------------------- the shared socket

void VekTunesViewController::takeSocket() {
  auto self = weakSelf().lock();
  defaultSocket.setDelegate(std::weak_ptr<CallerTuneSocketDelegate>(self));
  defaultSocket.setPongDelegate(std::weak_ptr<CallerTunePongDelegate>(self));
}

// Sends the current requestType by one of three routes: at once on an open connection, later from
// webSocketDidConnect if one is opening, or by opening a new connection that then reports the same
// event. Callers set requestType first and need not know the connection's state.
void VekTunesViewController::sendRequest() {
  const auto& socket = defaultSocket.socket();
  if (socket && socket->isConnected()) {
    defaultSocket.fetchData();
    return;
  }
  // A connection still opening sends the current request from its connected event.
  if (socket && socket->isConnecting()) return;
  defaultSocket.setupSocket();
}

// The request is read at this moment, not when the connection was started. If the user typed while
// it was opening, the search goes out instead of the home page.
void VekTunesViewController::webSocketDidConnect(CallerTuneConnection& socket) {
  if (socket.isConnected()) {
    defaultSocket.fetchData();
  } else {
    defaultSocket.setupSocket();
  }
}

// No reconnection is tried here. The next sendRequest, from typing, cancelling or an appearance
// that needs data, opens the connection again.
void VekTunesViewController::webSocketDidDisconnect(CallerTuneConnection&, const OptionalError&) {
  actInd->stopAnimating();
}

// Replies are read as text messages; binary data just ends the wait and is not parsed.
void VekTunesViewController::webSocketDidReceiveData(CallerTuneConnection&, const std::string&) {
  actInd->stopAnimating();
}

void VekTunesViewController::webSocketDidReceiveMessage(CallerTuneConnection&, const std::string& text) {
  const std::optional<Value> message = pf::readJson(text);
  if (!message || !message->is_object()) {
    actInd->stopAnimating();
    return;
  }
  // An answer to an earlier request (a late one for "ab" after "abc" went out) is not shown.
  const std::optional<std::string> token = TypedJson::string(*message, "token");
  // A reply is dropped when both tokens exist and differ; one without a token is accepted. The
  // spinner is left running on a drop because the answer to the newer request is still expected.
  if (token && defaultSocket.lastToken() && token != defaultSocket.lastToken()) return;
  initData(*message);
}

// The body is JSON inside JSON: "resp" is a string that must be parsed a second time to reach
// "modules" and the lists they refer to. A failure at either level stops the spinner and leaves
// the sections already on screen untouched.
void VekTunesViewController::initData(const Value& data) {
  const std::optional<std::string> resp = Util::isNonEmptyDictionary(data) ? pageText(data, "resp") : std::nullopt;
  const std::optional<Value> body = resp ? pf::readJson(*resp) : std::nullopt;
  if (!body || !body->is_object()) {
    actInd->stopAnimating();
    return;
  }
  // Created on the first readable reply. loadRequestedVekTunes uses remoteModules_ without a null
  // check, which holds because it is called from the loop below.
  if (!remoteModules_) remoteModules_ = std::make_shared<RemoteModules>();
  // Requested tunes of an earlier reply are not spliced into this one.
  remoteModules_->startAssembly();
  const Value* modulesValue = Util::get(*body, "modules");
  // The current tune goes in first so that positions computed in the loop already count it. Adding
  // it afterwards would shift requestedVekTuneIndex by one.
  moduleData = Value::array();
  addCurrentVekTuneCell();
  if (modulesValue != nullptr && modulesValue->is_array()) {
    for (const Value& m : *modulesValue) {
      if (!m.is_object()) continue;
      if (DataUtil::isSourceAPI(m)) {
        if (!isRequestMoreSearchVC && !currentlySearching) {
          // The contents of this module come from a separate request, so just its place is noted
          // now. With the current tune, one section and that section's "more" row already added,
          // the place is 3. The second field keeps a copy, because the first can be reset or
          // shifted later.
          requestedVekTuneIndex = static_cast<long>(moduleData.size());
          requestedVekTuneIndexInModule = requestedVekTuneIndex;
          loadRequestedVekTunes(m);
        }
        continue;
      }
      const std::optional<std::string> source = pageText(m, "source");
      if (!source) continue;
      // "source" names the key in the body under which the module's items lie. They are copied
      // into a new section, leaving the module itself unchanged for the show-more checks below.
      Value section = m;
      if (const Value* contents = Util::get(*body, *source)) {
        section["contents"] = *contents;
      } else {
        // Removing contents the module brought along makes the next check skip the section, so
        // items not found under its source are not shown.
        section.erase("contents");
      }
      section["sec_id"] = *source;
      section["type"] = DataUtil::getSectionType(m);
      if (!Util::isNonEmptyArray(Util::get(section, "contents"))) continue;
      // Before the user types, the search-more page shows the first module that has contents,
      // without a "more" row.
      if (isRequestMoreSearchVC && !currentlySearching) {
        moduleData.push_back(std::move(section));
        break;
      }
      if (isRequestMoreSearchVC) {
        std::string title = pageText(m, "title").value_or("");
        // The cast to unsigned char is required: tolower is undefined for negative values, which
        // non-ASCII bytes can be where char is signed.
        for (char& c : title) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (title != "songs") continue;
      }
      moduleData.push_back(std::move(section));
      // The "more" row is a section of its own, so one module can take two positions. Code that
      // works with section indexes must count both.
      if (DataUtil::isShowMoreAvailable(m)) moduleData.push_back(pageShowMoreSection(m, *source));
    }
  }
  actInd->stopAnimating();
  initSearchField();
  refreshData();
}

// ---------------------------------------------------------------- sections

void VekTunesViewController::refreshData() {
  actInd->stopAnimating();
  if (!moduleData.empty()) {
    setGroupData(moduleData);
    // Heights are computed from groupData_, so this must follow setGroupData and come before the
    // reload.
    Layout::cacheHeights(groupData_, this);
    if (mainTable) {
      // The footer belongs to the plain home page; a null footer also removes a no-results view
      // left from an earlier search.
      mainTable->setTableFooterView(currentlySearching || isRequestMoreSearchVC ? nullptr : footerStackView);
    }
  } else {
    setGroupData(Value::array());
    initSearchField();
    showNoSearchResultsView();
  }
  initSearchField();
  if (mainTable) {
    mainTable->setTableHeaderView(searchField ? searchField->getWrapper() : nullptr);
    mainTable->reloadData();
  }
}

// The no-results view is made once and then reused with a new query. It is shown as the table
// footer because there are no sections to hold it. An empty search field gives no query instead of
// an empty one.
void VekTunesViewController::showNoSearchResultsView() {
  if (!mainTable) return;
  if (!emptyStateView) {
    emptyStateView = pf::View::make<SearchEmptyStateView>(pf::Rect{0, 0, mainTable->bounds().width(), kPageNoResultsHeight});
  }
  const std::string text = searchText();
  emptyStateView->setQueryString(text.empty() ? std::nullopt : std::optional<std::string>(text));
  mainTable->setTableFooterView(emptyStateView);
}

void VekTunesViewController::initSearchField() {
  // Makes repeated calls harmless: the field is built once and keeps its text across reloads. If
  // the table is missing or creation fails, a later call tries again.
  if (searchField || !mainTable) return;
  auto self = weakSelf().lock();
  searchField = SearchField::initInMainTable(self);
  if (!searchField) return;
  searchField->updateWrapperForView(mainTable.get());
  searchField->setShowsCancelButton(false);
  searchField->setDelegate(std::weak_ptr<pf::SearchBarDelegate>(self));
  searchField->placeholder = kPagePlaceholder;
  searchField->useUnderlineStyleWithMargins(kPageUnderlineMargin);
}

std::string VekTunesViewController::searchText() const { return searchField ? searchField->text() : std::string(); }

// ---------------------------------------------------------------- search

void VekTunesViewController::textDidChange(pf::SearchBar&, const std::string& text) {
  // Each edit sends a request without waiting for earlier answers; the token check in
  // webSocketDidReceiveMessage discards those that arrive late. Clearing the text returns to the
  // home page request. requestType and currentlySearching must change together, since initData
  // uses the flag to decide how to read the reply.
  if (text.empty()) {
    defaultSocket.requestType = MelvoSocket::SocketRequest::VekTuneHomePage();
    currentlySearching = false;
  } else {
    defaultSocket.requestType = isRequestMoreSearchVC ? MelvoSocket::SocketRequest::Search(text)
                                                      : MelvoSocket::SocketRequest::VekTuneSearch(text);
    currentlySearching = true;
  }
  // Another page may have taken the socket since the last edit, and the reply would then go there.
  takeSocket();
  sendRequest();
  Util_n::trackPageView(kPageSearchEvent,
                        Value{{"search_query", text},
                              {"source_view", isRequestMoreSearchVC ? "VekTuneSearchFragment" : "VekTunePageFragment"}});
  actInd->startAnimating();
}

void VekTunesViewController::textDidBeginEditing(pf::SearchBar& bar) { bar.setShowsCancelButton(true, true); }

void VekTunesViewController::textDidEndEditing(pf::SearchBar& bar) { bar.setShowsCancelButton(false, true); }

// Just closes the keyboard. No request is needed because textDidChange already sent one for the
// current text.
void VekTunesViewController::searchButtonClicked(pf::SearchBar& bar) {
  if (searchField) searchField->resignFirstResponder();
  textDidEndEditing(bar);
}

void VekTunesViewController::cancelButtonClicked(pf::SearchBar& bar) {
  if (searchField) {
    searchField->resignFirstResponder();
    searchField->setText("");
  }
  bar.setShowsCancelButton(false, true);
  // The home page is requested here directly, so returning to it does not depend on setText
  // reporting a change.
  defaultSocket.requestType = MelvoSocket::SocketRequest::VekTuneHomePage();
  currentlySearching = false;
  takeSocket();
  sendRequest();
  actInd->startAnimating();
}

// ---------------------------------------------------------------- table

long VekTunesViewController::numberOfRows(pf::TableView& table, long section) {
  // Caps the requested tunes at kRequestedRows: 8 items give 5 rows, while 3 items fall through to
  // the base class. The cap is needed because updateRequestedVekTuneData adds songs at the front
  // without trimming the list.
  const Value data = MediaUtil_n::getSectionData(section, groupData_);
  if (Util::checkAndReturnString(Util::get(data, "source")) == kRequestedSource) {
    const Value* contents = Util::get(data, "contents");
    if (contents && contents->is_array() && contents->size() > kRequestedRows) return static_cast<long>(kRequestedRows);
  }
  return GroupVC::numberOfRows(table, section);
}

pf::TableViewCellPtr VekTunesViewController::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), groupData_);
  if (Util::checkAndReturnString(Util::get(section, "source")) != kRequestedSource) {
    return GroupVC::cellForRow(table, indexPath);
  }
  Value item = MediaUtil_n::getItem(indexPath, groupData_);
  if (!item.is_object()) return GroupVC::cellForRow(table, indexPath);
  auto cell = MediaCellVektune::dequeue(table, item, usesWideLayoutMargin);
  // The row is written into the local copy before the tracking data is built from it and before
  // the cell receives it; groupData_ is not changed.
  item[tracking_keys::kEntityPos] = indexPath.row();
  cell->trackingDict = Util_n::appendTopSourceToDict(&cell->trackingDict, &section, &item, this);
  cell->setData(item);
  return cell;
}

void VekTunesViewController::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  GroupVC::didSelectRow(table, indexPath);
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), groupData_);
  const Value item = MediaUtil_n::getItem(indexPath, groupData_);
  // Taps on ordinary rows are tracked too, so this comes before the test that lets just "more"
  // rows continue.
  Util_n::trackPageView(kPageClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  if (Layout::typeFor(section) != kMoreRowType) return;
  pushMoreList(section, item);
}

// Picks the longer list by mode first, then by section. A search-more page continues its song
// search with the row's "params"; a "more" row with the requested source id opens the requested
// tunes; the rest open the trending list, which becomes a search list when the user is searching.
void VekTunesViewController::pushMoreList(const Value& section, const Value& item) {
  auto nc = navigationController();
  if (!nc) return;
  if (isRequestMoreSearchVC) {
    auto self = std::static_pointer_cast<MelvoVC_n>(shared());
    VekTuneUtil::pushSearchMoreSongs(searchText(), Util::get(item, "params"), self);
    return;
  }
  if (Util::checkAndReturnString(Util::get(section, "sec_id")) == kRequestedSource) {
    // The index is reset when no usable list of requested tunes arrived, and then there is nothing
    // to open.
    if (!requestedVekTuneIndex) return;
    auto list = RequestedVekTunesListVC::create();
    list->source = kRequestedSource;
    nc->push(list, true);
    return;
  }
  auto list = VekTuneTrendingViewController::create();
  if (currentlySearching) {
    list->type = MoreVekTuneVCType::moreSearchVekTunes;
    list->query = searchText();
  }
  nc->push(list, true);
}

// ---------------------------------------------------------------- footer

void VekTunesViewController::initFooterStackView() {
  const pf::CGFloat width = view()->bounds().width();
  footerStackView = pf::StackView::create({0, 0, width, kPageFooterHeight});
  footerStackView->setBackgroundColor(pf::Color::clearColor());
  footerStackView->setAxis(pf::LayoutAxis::Vertical);
  footerStackView->setAlignment(pf::StackViewAlignment::FirstBaseline);
  footerStackView->setDistribution(pf::StackViewDistribution::Fill);
  footerStackView->setSpacing(kPageFooterSpacing);
  auto self = weakSelf().lock();
  searchMoreVekTuneView = pf::View::make<SearchMoreVekTuneView>(pf::Rect{0, 0, width, kPageSearchMoreHeight});
  searchMoreVekTuneView->delegate = std::weak_ptr<SearchMoreVekTuneViewDelegate>(self);
  vekTuneQuickActionView = pf::View::make<VekTuneQuickActionView>(pf::Rect{0, 0, width, kPageQuickActionHeight});
  updateQuickAction();
  vekTuneQuickActionView->delegate = std::weak_ptr<VekTuneQuickActionViewDelegate>(self);
  footerStackView->addArrangedSubview(searchMoreVekTuneView);
  footerStackView->addArrangedSubview(vekTuneQuickActionView);
  footerStackView->addArrangedSubview(pf::View::create({0, 0, width, kPageFooterTail}));
  observe(kPageForceRefreshNotification, [](VekTunesViewController& s, const pf::Notification&) { s.updateQuickAction(); });
}

void VekTunesViewController::updateQuickAction() {
  // Runs during setup and again on each forced refresh, so it checks that the label exists. An
  // option without text leaves the previous label in place.
  if (!vekTuneQuickActionView || !vekTuneQuickActionView->currentQuickActionLabel) return;
  const std::string text = Settings::getCellSecondOptionStringFromType(Settings::singleton().cellSecondOption());
  if (!text.empty()) vekTuneQuickActionView->currentQuickActionLabel->setText(text);
}

void VekTunesViewController::searchMoreVekTuneButtonAction() {
  const Value entity = pageButtonEntity("Request VekTune", "request_vektune");
  Util_n::trackPageView(kPageClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
  auto nc = navigationController();
  if (!nc) return;
  auto more = create();
  // Must be set before the push, since viewDidLoad of the new page reads it. That page then takes
  // the shared socket, and this one reclaims it in viewDidAppear.
  more->isRequestMoreSearchVC = true;
  nc->push(more, true);
}

void VekTunesViewController::vekTuneQuickActionTapped() {
  const Value entity = pageButtonEntity("Quick Action", "quick_action");
  Util_n::trackPageView(kPageClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
  SettingsVC::create()->showCellSecondaryOptions(navigationController());
}

// ---------------------------------------------------------------- the current tune

void VekTunesViewController::currentVekTuneUpdated(const pf::Notification& notification) {
  if (!notification.userInfo.is_object()) return;
  // The first current tune adds a section at the front, so the requested tunes move down, for
  // example from 2 to 3. Replacing an existing tune moves nothing. The test must come before the
  // assignment below, which ends the empty state it looks for.
  if (currentVekTuneData.empty() && requestedVekTuneIndex) ++*requestedVekTuneIndex;
  currentVekTuneData = notification.userInfo;
  addCurrentVekTuneCell();
  // With fewer than two sections the home page has not filled the list yet; the tune waits in
  // moduleData or currentVekTuneData and appears when the reply is shown.
  if (moduleData.size() >= 2) refreshData();
}

void VekTunesViewController::addCurrentVekTuneCell() {
  if (isRequestMoreSearchVC || currentlySearching || currentVekTuneData.empty()) return;
  // An earlier current-tune section is removed first, so an update replaces it instead of adding a
  // second one.
  if (!moduleData.empty() && Util::checkAndReturnString(Util::get(moduleData[0], "sec_id")) == kCurrentSecId) {
    moduleData.erase(moduleData.begin());
  }
  std::string title = pageText(currentVekTuneData, "title").value_or("");
  if (title.empty()) title = "Live VekTune";
  const std::string subtitle = pageText(currentVekTuneData, "subtitle").value_or(" ");
  const std::string image = pageText(currentVekTuneData, "imageUrl").value_or("");
  const std::string vcode = pageText(currentVekTuneData, "vcode").value_or("");
  // Shapes the host's data like a song from the service so the normal cells can show it.
  // "isCurrentVekTune" sets it apart from ordinary songs.
  const Value item = {{"id", "vek_tune_current"},
                      {"title", title},
                      {"subtitle", subtitle},
                      {"type", "song"},
                      {"image", image},
                      {"perma_url", image},
                      {"explicit_content", "0"},
                      {"mini_obj", true},
                      {"isCurrentVekTune", true},
                      {"more_info", {{"album", ""}, {"ctr", kPageCurrentCtr}, {"vcode", vcode}}}};
  const Value list = Value::array({item});
  // Here "source" holds the item list, not a key name as in reply modules. Other methods therefore
  // recognise this section by its "sec_id".
  moduleData.insert(moduleData.begin(), Value{{"title", "My VekTunes"},
                                              {"subtitle", ""},
                                              {"position", 0},
                                              {"source", list},
                                              {"scroll_type", "CELLS_STANDARD"},
                                              {"contents", list},
                                              {"sec_id", kCurrentSecId},
                                              {"type", kPageSectionType}});
}

void VekTunesViewController::removeCurrentVekTuneClicked() {
  // One host request per tap: the page that showed the tune asks, search-more pages do not.
  if (isRequestMoreSearchVC || currentVekTuneData.empty()) return;
  auto host = HostDelegates::current().delegate();
  actInd->startAnimating();
  if (!host) return;
  // Codes the host did not supply are sent as empty strings. The tune stays on screen until
  // handleDeactiveResponse receives a success.
  host->deactivateVekTune(pageText(currentVekTuneData, "vcode").value_or(""),
                          pageText(currentVekTuneData, "digitalServiceId").value_or(""));
}

void VekTunesViewController::handleDeactiveResponse(const pf::Notification& notification) {
  if (isRequestMoreSearchVC) return;
  actInd->stopAnimating();
  const Value& info = notification.userInfo;
  if (!info.is_object()) return;
  // On failure the tune and its section stay as they were, so the user can try again.
  if (!pageRemovalSucceeded(info)) {
    sendFailureEvent(pageText(info, "error"));
    return;
  }
  // Must come before the data is cleared, because the event takes its "vcode" from
  // currentVekTuneData and is skipped without one.
  sendSuccessEvent();
  currentVekTuneData = Value::object();
  if (!moduleData.empty() && Util::checkAndReturnString(Util::get(moduleData[0], "sec_id")) == kCurrentSecId) {
    moduleData.erase(moduleData.begin());
    // Removing the front section moves the requested tunes up, so an index of 3 becomes 2. This
    // mirrors the increment in currentVekTuneUpdated.
    if (requestedVekTuneIndex && *requestedVekTuneIndex >= 2) --*requestedVekTuneIndex;
    refreshData();
  }
}

void VekTunesViewController::sendSuccessEvent() {
  const auto vcode = pageText(currentVekTuneData, "vcode");
  if (!vcode) return;
  Util_n::trackPageView(kPageSuccessEvent,
                        Value{{tracking_keys::kBotSrc, {{"context", kPageRemoveContext}, {"contextId", *vcode}}},
                              {"vcode", *vcode},
                              {tracking_keys::kVekEvent, true}});
}

void VekTunesViewController::sendFailureEvent(const std::optional<std::string>& errorMsg) {
  // Without a "vcode" the event could not be tied to a tune, so none is sent. A missing error
  // message is sent as empty text.
  const auto vcode = pageText(currentVekTuneData, "vcode");
  if (!vcode) return;
  Util_n::trackPageView(
      kPageFailureEvent,
      Value{{tracking_keys::kBotSrc,
             {{"context", kPageRemoveContext}, {"contextId", *vcode}, {"error_msg", errorMsg.value_or("")}}},
            {"vcode", *vcode},
            {tracking_keys::kVekEvent, true}});
}

// ---------------------------------------------------------------- the requested tunes

void VekTunesViewController::loadRequestedVekTunes(const Value& module) {
  std::weak_ptr<VekTunesViewController> weak = weakSelf();
  // Asks for page 1 with five items, as many as kRequestedRows lets the table show.
  const Value params = {{"p", "1"}, {"n", "5"}};
  remoteModules_->loadRemoteSection(
      module, 0, &params,
      [weak, module](const Value& reply) {
        if (auto self = weak.lock()) self->requestedVekTunesArrived(module, reply);
      },
      nullptr);
}

void VekTunesViewController::requestedVekTunesArrived(const Value& module, const Value& reply) {
  // Checked again because the user may have started a search while the list was loading; splicing
  // it in now would mix it with search results.
  if (isRequestMoreSearchVC || currentlySearching) return;
  if (!isListOfObjects(&reply)) {
    // Clearing the index records that no requested section exists. A later song request then
    // builds a new section, using the place kept in requestedVekTuneIndexInModule.
    requestedVekTuneIndex.reset();
    return;
  }
  if (!requestedVekTuneIndex) return;
  Value section = module;
  section["contents"] = reply;
  if (const auto source = pageText(module, "source")) {
    section["sec_id"] = *source;
  } else {
    section.erase("sec_id");
  }
  section["type"] = DataUtil::getSectionType(module);
  Value list = Value::array({section});
  if (DataUtil::isShowMoreAvailable(module)) list.push_back(pageShowMoreSection(module, kRequestedSource));

  // The list may have become shorter since the index was stored, so it is limited to the valid
  // range: index 3 with two sections becomes 2, which appends at the end.
  const auto at = static_cast<std::size_t>(std::clamp<long>(*requestedVekTuneIndex, 0, static_cast<long>(moduleData.size())));
  Value sections = Value::array();
  // Builds a new list around the insertion point. With sections A, B, C, index 2 and a requested
  // section R with its "more" row M, the result is A, B, R, M, C. moduleData itself stays
  // unchanged.
  for (std::size_t i = 0; i < at; ++i) sections.push_back(moduleData[i]);
  for (auto& s : list) sections.push_back(s);
  for (std::size_t i = at; i < moduleData.size(); ++i) sections.push_back(moduleData[i]);
  actInd->stopAnimating();
  setGroupData(std::move(sections));
  Layout::cacheHeights(groupData_, this);
  initSearchField();
  if (mainTable) {
    mainTable->setTableHeaderView(searchField ? searchField->getWrapper() : nullptr);
    // The footer can be set without checking the mode, since the guard at the top already returned
    // for searches and search-more pages.
    mainTable->setTableFooterView(footerStackView);
    mainTable->reloadData();
  }
}

void VekTunesViewController::updateRequestedVekTuneData(const pf::Notification& notification) {
  if (isRequestMoreSearchVC || currentlySearching) return;
  const Value* song = Util::get(notification.userInfo, "song_entity");
  if (song == nullptr || !song->is_object()) return;
  const std::string songId = Util::checkAndReturnString(Util::get(*song, "id"));
  // If the index points at an existing section, the song is added there and just that section
  // reloads. Otherwise the code further down builds the section from scratch.
  if (requestedVekTuneIndex && *requestedVekTuneIndex >= 0 &&
      static_cast<std::size_t>(*requestedVekTuneIndex) < groupData_.size() &&
      groupData_[static_cast<std::size_t>(*requestedVekTuneIndex)].is_object()) {
    Value sections = groupData_;
    Value& section = sections[static_cast<std::size_t>(*requestedVekTuneIndex)];
    // The new song goes first and an older entry with the same id is left out, so a repeated
    // request moves to the top: a, b, c with b requested again becomes b, a, c.
    Value contents = Value::array({*song});
    if (const Value* old = Util::get(section, "contents"); old && old->is_array()) {
      for (const Value& item : *old) {
        if (item.is_object() && Util::checkAndReturnString(Util::get(item, "id")) != songId) contents.push_back(item);
      }
    }
    section["contents"] = std::move(contents);
    setGroupData(std::move(sections));
    Layout::cacheHeights(groupData_, this);
    if (mainTable) mainTable->reloadSections({*requestedVekTuneIndex}, pf::TableViewRowAnimation::Automatic);
    return;
  }
  const Value showMore = {{"title", "More Requested VekTunes"}, {"page_param", "p"},     {"size_param", "n"},
                          {"default_size", 10},                 {"scroll_type", "CELLS_STANDARD"},
                          {"type", "RequestedVekTunes"}};
  // Stands in for the module the service would have sent, holding the one requested song, so the
  // section and its "more" row appear without another request.
  const Value module = {{"title", vek_tune_lists::kRequestedTitle},
                        {"subtitle", ""},
                        {"position", 0},
                        {"source", kRequestedSource},
                        {"showMore", showMore},
                        {"source_api", true},
                        {"contents", Value::array({*song})},
                        {"type", kPageSectionType}};
  // Uses the place the last reply gave the requested tunes, or 2 if no reply had such a module.
  // Storing it lets the next requested song take the shorter path above.
  requestedVekTuneIndex = requestedVekTuneIndexInModule.value_or(2);
  const auto at = static_cast<std::size_t>(std::clamp<long>(*requestedVekTuneIndex, 0, static_cast<long>(groupData_.size())));
  Value sections = groupData_;
  // Both inserts use the same position, so the "more" row must go in first; inserting the module
  // then pushes it down by one. With sections A, B, C and position 2 the order becomes A, B,
  // module, more, C.
  sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), pageShowMoreSection(module, kRequestedSource));
  sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), module);
  setGroupData(std::move(sections));
  cacheAndReload();
}

}  // namespace melvo
