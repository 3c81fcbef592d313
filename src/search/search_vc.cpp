// The search screen: lifecycle, typing, the debounce, requests, replies, result sections, the
// overlay and failures.
#include "search/search_vc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/page_states.h"
#include "foundation/colors.h"
#include "foundation/disk_cache.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "playback/player_logic.h"
#include "platform/net/http_client.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "search/search_eggs.h"
#include "service/app_data_state.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell/search_field.h"

namespace melvo {

namespace {

constexpr const char* kModulesKey = "modules";
constexpr const char* kSourceKey = "source";
constexpr const char* kSourceApiKey = "source_api";
constexpr const char* kShowMoreKey = "showMore";
constexpr const char* kSecIdKey = "sec_id";
constexpr const char* kClientSource = "client";
constexpr const char* kStatusKey = "status";
constexpr const char* kSuccessStatus = "success";
constexpr const char* kQueryDetailPrefix = "q:";

// Replies are ordered by the monotonic clock: a wall clock set back or forward while a search
// waits never makes its answer look older than the last one shown. A bare number: it is matched
// against the time the reply's token echoes as text.
double nowSeconds() { return platform::World::current().clock().monotonic(); }

std::string queryDetail(const std::string& query) { return kQueryDetailPrefix + query + ";"; }

std::string lowerAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A source_api value that reads as true: the boolean, a non-zero number, or a text whose
// boolean reading is yes ("true", "yes", or a number that is not 0, any case).
bool readsTrue(const Value* value) {
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0;
  if (!value->is_string()) return false;
  const std::string text = lowerAscii(Util::trimWhitespace(value->get<std::string>()));
  if (text.empty()) return false;
  if (text[0] == 't' || text[0] == 'y') return true;
  return (text[0] >= '1' && text[0] <= '9') || std::atof(text.c_str()) != 0;
}

}  // namespace

SearchVC::SearchVC() = default;
SearchVC::~SearchVC() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<SearchVC> SearchVC::create() { return std::make_shared<SearchVC>(); }

std::shared_ptr<SearchVC> SearchVC::self() { return std::static_pointer_cast<SearchVC>(shared()); }

// ---------------------------------------------------------------- lifecycle

void SearchVC::viewDidLoad() {
  setViewType(isPlaylistBuilder ? ViewType::PlaylistBuilderSearch : ViewType::Search);
  trackingPrefix.clear();
  showNavShadow = true;
  GroupVC::viewDidLoad();
  navScrolls = false;
  if (navBar) navBar->setHidden(true);
  usesWideLayoutMargin = false;

  auto me = self();
  searchBar = SearchField::initInNavBar(me);
  searchBar->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(me));
  auto v = view();
  const auto bounds = v->bounds();
  const auto wrapHeight = static_cast<platform::CGFloat>(searchBar->getWrapperHeight());
  const auto statusBar = static_cast<platform::CGFloat>(platform::Application::shared().statusBarHeight());
  mainTable->setFrame({0, wrapHeight + statusBar, bounds.width(), bounds.height() - wrapHeight});

  autoCompleteTimerRunning = false;
  loadedSearchTime = nowSeconds();
  deleteAutoCompleteFile();

  searchTable = platform::TableView::create({0, wrapHeight, bounds.width(), bounds.height() - wrapHeight},
                                            platform::TableViewStyle::Grouped);
  searchTable->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  searchTable->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
  searchTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
  searchTable->showsVerticalScrollIndicator = true;
  searchTable->setBackgroundColor(Styles_n::bgColor());
  searchTable->setSeparatorColor(platform::Color::clearColor());
  searchTable->setTableHeaderView(platform::View::create({0, 0, 0, kTableHeaderHeight}));
  hideSearchTable();
  v->addSubview(searchTable);

  overlayView = platform::View::create({0, wrapHeight, bounds.width(), bounds.height() - wrapHeight});
  overlayView->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  overlayView->setBackgroundColor(Styles_n::bgColor());
  overlayView->setHidden(true);
  const auto box = overlayView->bounds();
  errorLabel = platform::Label::create({kOverlayLabelInset, 0, box.width() - 2 * kOverlayLabelInset, box.height()});
  errorLabel->setTextAlignment(platform::TextAlignment::Center);
  errorLabel->setNumberOfLines(0);
  errorLabel->setUserInteractionEnabled(false);
  errorLabel->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  overlayDismiss = platform::Button::create(box);
  overlayDismiss->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  overlayDismiss->addTarget(me, &SearchVC::overlayTapped, platform::kControlEventTouchUpInside);
  overlayView->addSubview(overlayDismiss);
  overlayView->addSubview(errorLabel);
  resetSpinnerStyle();
  v->addSubview(overlayView);

  populateEmptyState();
  isFirstView = true;
  std::weak_ptr<SearchVC> weak = me;
  homeStatusObserver_ = platform::World::current().notifications().addObserver(
      kHomePageStatusNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto screen = weak.lock()) screen->homepageDataFetched(n);
      });
}

void SearchVC::viewWillAppear(bool animated) {
  GroupVC::viewWillAppear(animated);
  auto& app = MelvoSDKDelegate::doorway();
  app.setCurrentTab(RootTabSearch);
  page_states::showNavigationBars(*this);
  app.setParentAppNC(navigationController());
  app.setParentAppNCAsCurrentNC();
}

void SearchVC::viewDidAppear(bool animated) {
  GroupVC::viewDidAppear(animated);
  WebSocketMelvo::sharedManager().openConnection();
  populateEmptyState();
  if (isFirstView) {
    isFirstView = false;
    highlightKeyboard();
  }
  if (!queryToAutoFire.empty()) {
    const std::string query = queryToAutoFire;
    queryToAutoFire.clear();
    if (searchBar) searchBar->setText(query);
    startSearch(searchBar ? searchBar->text() : query);
  }
}

void SearchVC::viewWillDisappear(bool animated) {
  GroupVC::viewWillDisappear(animated);
  stopAutocompleteTimer();
  WebSocketMelvo::sharedManager().closeConnection();
}

// ---------------------------------------------------------------- the search bar

void SearchVC::textDidChange(platform::SearchBar& bar, const std::string& text) {
  bar.accessibilityValue = text;
  if (isSystemCommand()) return;
  // Only this screen's own requests: the launch fetch, the library sync and every other
  // request of the application keep running.
  platform::HttpClient::shared().cancelAll(static_cast<platform::HttpOwner>(this));
  if (text.empty()) {
    hideSearchTableAndKeepKeyboard();
    hideSpinner();
    hideError();
    return;
  }
  const auto cached = answers_.find(text);
  if (cached != answers_.end()) {
    showSpinner();
    showAnswer(cached->second, text, false);
    return;
  }
  shouldFireSearchQuery(text);
}

void SearchVC::searchButtonClicked(platform::SearchBar&) {
  hideKeyboard();
  const std::string text = getCurrentQuery();
  if (text.empty()) return;
  if (isSystemCommand()) {
    SearchEggs::executeSystemCommand(text);
    return;
  }
  if (SearchEggs::isEasterEgg(text)) return;
  // Searching at once: the debounce of the same text would send it a second time.
  stopAutocompleteTimer();
  startSearch(text);
}

void SearchVC::textDidBeginEditing(platform::SearchBar&) {
  if (!getCurrentQuery().empty()) showSearchTable();
  Util::trackPageView(kCursorSelectEvent, std::nullopt);
}

void SearchVC::textDidEndEditing(platform::SearchBar&) { Util::trackPageView(kTextEnteredEvent, std::nullopt); }

void SearchVC::cancelButtonClicked(platform::SearchBar&) {
  if (auto nc = navigationController()) nc->pop(true);
}

// ---------------------------------------------------------------- debounce and requests

bool SearchVC::shouldFireSearchQuery(const std::string& query) {
  if (query.empty()) return false;
  if (autoCompleteTimerRunning) stopAutocompleteTimer();
  startTimer();
  return false;
}

void SearchVC::startTimer() {
  autoCompleteTimerRunning = true;
  if (timer_) timer_->invalidate();
  std::weak_ptr<SearchVC> weak = self();
  timer_ = platform::Timer::scheduled(platform::World::current().mainLoop(), kDebounceSeconds, false,
                                      [weak](platform::Timer&) {
                                        if (auto screen = weak.lock()) screen->autoCompleteTimerExpired();
                                      });
}

void SearchVC::stopAutocompleteTimer() {
  autoCompleteTimerRunning = false;
  if (timer_) timer_->invalidate();
}

void SearchVC::autoCompleteTimerExpired() {
  const std::string text = getCurrentQuery();
  if (text.empty()) return;
  stopAutocompleteTimer();
  startSearch(text);
}

void SearchVC::startSearch(const std::string& query) {
  showSpinner();
  if (Util::trimWhitespace(query).empty()) {
    parseResults(nullptr, "", false);
    return;
  }
  const platform::ClockStamp stamp = platform::World::current().clock().stamp();
  currentSearchTime = stamp.monotonic ? stamp.monotonic->seconds() : nowSeconds();
  currentSearchString = query;
  const auto message = search_socket::autocompleteRequestAt(query, stamp, isPlaylistBuilder);
  WebSocketMelvo::sharedManager().startRequest(message.toBytes(),
                                               std::static_pointer_cast<WebSocketMelvoDelegate>(self()));
}

void SearchVC::searchFromDeepLink(const std::string& query) {
  if (!searchBar) return startSearch(query);
  // The field keeps its maximum length: what is searched is what it shows.
  searchBar->setText(query);
  startSearch(searchBar->text());
}

// ---------------------------------------------------------------- socket replies

bool SearchVC::handleResponse(Value& response) {
  // A frame that is no reply (another action, the service's error, an answer that is not text,
  // no token) or a token that cannot be read fails the waiting request: nothing else would end
  // it, and the spinner would stay.
  const auto frame = readSocketReply(response);
  if (!frame) {
    handleFailure(std::nullopt);
    return true;
  }
  // The answer is read once, here (the token is read on its own); an answer of the very text
  // of the one shown is that answer, not read again. One that is not a non-empty dictionary is
  // a failure, whatever the token says.
  const std::string& text = frame->resp;
  std::shared_ptr<const Value> answer;
  if (answer_ && !answerText_.empty() && text == answerText_) {
    answer = answer_;
  } else {
    std::optional<Value> read = platform::readJson(text);
    if (!read || !Util::isNonEmptyDictionary(*read)) {
      handleFailure(std::nullopt);
      return true;
    }
    answer = std::make_shared<const Value>(std::move(*read));
  }
  const auto reply = search_socket::readAutocompleteToken(response);
  if (!reply) {
    handleFailure(std::nullopt);
    return true;
  }
  // The answer to an earlier query: the one asked since still waits, with its timer.
  if (!search_socket::isCurrentAutocompleteReply(*reply, loadedSearchTime, getCurrentQuery())) return false;
  showAnswer(std::move(answer), reply->query, true, text);
  loadedSearchTime = reply->clientTime;
  return true;
}

void SearchVC::handleFailure(const OptionalError&) {
  if (searchTable) searchTable->reloadData();
  hideSpinner();
  loadedSearchTime = nowSeconds();
  const std::string text = getCurrentQuery();
  if (AppDataState::getNetworkStatus() == NotReachable) {
    hideKeyboard();
    showError(kNoNetworkTitle, kTryAgainMessage, true);
    Util::trackPageView(kNoNetworkEvent, queryDetail(text));
  } else if (!text.empty()) {
    showNoResults();
  } else {
    hideKeyboard();
    showError(kFailureTitle, kTryAgainMessage, true);
  }
}

void SearchVC::parseResults(const Value* answer, const std::string& query, bool save) {
  if (answer == nullptr) {
    answer_.reset();
    answerText_.clear();
    showSearchTable();
    if (initData()) {
      hideSpinner();
      hideError();
    }
    return;
  }
  showAnswer(std::make_shared<const Value>(*answer), query, save);
}

void SearchVC::showAnswer(std::shared_ptr<const Value> answer, const std::string& query, bool save,
                          const std::string& text) {
  answer_ = std::move(answer);
  answerText_ = text;
  showSearchTable();
  if (!initData()) return;
  if (save) {
    answers_[query] = answer_;
    // The file's archive is made on the disk queue from the same shared answer, off this
    // thread. An answer read from a reply is never nested too deep to archive; one that
    // still were is kept in the file as null.
    Util::DiskCacheEntry entry{query, std::nullopt, std::nullopt, {}};
    entry.makeArchive = [kept = answer_]() -> disk_cache_file::Archive {
      std::string archive;
      if (!disk_cache_file::appendArchive(*kept, archive, platform::kMaxJsonDepth)) {
        archive.clear();
        disk_cache_file::appendArchive(Value(), archive, platform::kMaxJsonDepth);
      }
      return archive;
    };
    std::vector<Util::DiskCacheEntry> entries;
    entries.push_back(std::move(entry));
    Util::saveDataToDisk(kAnswerCacheFile, std::move(entries));
  }
  hideSpinner();
  hideError();
}

bool SearchVC::buildResultSections() {
  Value sections = Value::array();
  long counter = 0;
  static const Value kNoAnswer = Value::object();
  const Value& answer = answer_ ? *answer_ : kNoAnswer;
  const Value* modules = Util::get(answer, kModulesKey);
  if (modules != nullptr && modules->is_array()) {
    for (const Value& module : *modules) {
      if (!Util::isNonEmptyDictionary(module)) continue;
      const Value* source = Util::get(module, kSourceKey);
      const std::string sourceName = Util::isNonEmptyString(source) ? source->get<std::string>() : std::string();
      if (lowerAscii(sourceName) == kClientSource) continue;
      if (!sourceName.empty() && readsTrue(Util::get(module, kSourceApiKey))) continue;
      if (!Util::isNonEmptyArray(Util::get(answer, sourceName))) continue;
      Value section = ModuleAdapter::getSingleModuleData(module, answer);
      const std::string position = std::to_string(counter);
      if (Util::isNonEmptyDictionary(section)) {
        section[kSecIdKey] = sourceName;
        section[tracking_keys::kSecPos] = position;
        sections.push_back(std::move(section));
        if (Util::isNonEmptyDictionary(Util::get(module, kShowMoreKey))) {
          Value more = ModuleAdapter::getDefaultShowMoreModule(module);
          if (Util::isNonEmptyDictionary(more)) {
            more[kSecIdKey] = sourceName;
            more[tracking_keys::kSecPos] = position;
            sections.push_back(std::move(more));
          }
        }
      }
      ++counter;
    }
  }
  if (sections.empty()) {
    showNoResults();
    return false;
  }
  groupData_ = DataUtil::sortModuleDataBasedOnPosition(std::move(sections));
  hideError();
  return true;
}

bool SearchVC::initData() {
  if (searchTableShowing()) {
    // The sections are made from the answer alone: the same answer as the one whose sections
    // show (while the table still shows them) keeps them and its rows.
    const bool sameAnswer = answer_ && sectionsAnswer_ && (answer_ == sectionsAnswer_ || *answer_ == *sectionsAnswer_) &&
                            groupData_.is_array() && !groupData_.empty() && searchTable->hasLoadedData() &&
                            searchTable->numberOfSections() == static_cast<long>(groupData_.size());
    if (sameAnswer) {
      sectionsAnswer_ = answer_;
      hideError();
      updateResultRows(nullptr);
      return true;
    }
    // Rows are kept only from result sections: the empty state's (or others) are all replaced.
    const bool resultsShown = sectionsAnswer_ != nullptr;
    Value shown = std::move(groupData_);
    groupData_ = Value::array();
    if (!buildResultSections()) {
      groupData_ = std::move(shown);
      return false;
    }
    sectionsAnswer_ = answer_;
    static const Value kNoResultsShown;
    updateResultRows(resultsShown ? &shown : &kNoResultsShown);
    return true;
  }
  sectionsAnswer_.reset();
  buildEmptyStateSections();
  reloadBothTables();
  return true;
}

void SearchVC::reloadBothTables() {
  Layout::cacheHeights(groupData_, this);
  scrollerOffsets = Value::object();
  // The main table lies under the results table while that shows, and then shows no rows
  // (numberOfSections): reloading it is cheap, and its rows are made once it shows again.
  if (mainTable) mainTable->reloadData();
  if (searchTable) searchTable->reloadData();
}

namespace {

// Whether two sections differ in anything but their rows.
bool sameApartFromRows(const Value& before, const Value& after) {
  if (!before.is_object() || !after.is_object() || before.size() != after.size()) return false;
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (it.key() == "contents") continue;
    auto other = after.find(it.key());
    if (other == after.end() || *other != *it) return false;
  }
  return true;
}

}  // namespace

void SearchVC::updateResultRows(const Value* shownBefore) {
  // Typing on mostly narrows the same answer: the sections and rows that did not change keep
  // their cells (and their measured heights), whatever the new answer's shape. A section at the
  // same place with the same header has its changed rows made again and rows added or taken
  // at its end; any other section at the same place is made again, and sections beyond the
  // shorter list are added or taken. Nothing before a change moves, so a kept cell or header
  // keeps its index path. A horizontal row that changes (its scroll position goes with a new
  // answer) reloads both tables. Without the sections shown before, they are the same ones.
  const Value& shown = shownBefore != nullptr ? *shownBefore : groupData_;
  const bool sameSections = shownBefore == nullptr;
  bool reloadAll = !(searchTable && searchTable->hasLoadedData() && shown.is_array() && groupData_.is_array() &&
                     searchTable->numberOfSections() == static_cast<long>(shown.size()));
  // A row made while another song played is made again when it is the song playing now or was
  // the one then (its title's colour says which is playing).
  const std::string playing = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  const std::string playingBefore = std::exchange(rowsNowPlaying_, playing);
  const auto marksChanged = [&](const Value& item) {
    if (playing == playingBefore) return false;
    const std::string id = MediaUtil_n::idFor(item);
    return !id.empty() && (id == playing || id == playingBefore);
  };
  const auto isScroller = [](const Value& section) { return Layout::isScroller(Layout::typeFor(section)); };
  std::vector<platform::IndexPath> changed;
  std::vector<platform::IndexPath> added;
  std::vector<platform::IndexPath> taken;
  platform::IndexSet remade;
  platform::IndexSet addedSections;
  platform::IndexSet takenSections;
  const std::size_t common = reloadAll ? 0 : std::min(shown.size(), groupData_.size());
  for (std::size_t s = 0; !reloadAll && s < common; ++s) {
    const Value& before = shown[s];
    const Value& after = groupData_[s];
    const long section = static_cast<long>(s);
    const bool scroller = isScroller(before) || isScroller(after);
    if (!sameSections && !sameApartFromRows(before, after)) {
      if (scroller) reloadAll = true;
      remade.insert(section);
      continue;
    }
    const Value& rowsBefore = MediaUtil_n::contentsIn(before);
    const Value& rowsAfter = MediaUtil_n::contentsIn(after);
    if (scroller) {
      if (!sameSections && rowsBefore != rowsAfter) reloadAll = true;
      continue;
    }
    if (searchTable->numberOfRows(section) != static_cast<long>(rowsBefore.size())) {
      reloadAll = true;
      break;
    }
    if (sameSections && playing == playingBefore) continue;
    const std::size_t rows = std::min(rowsBefore.size(), rowsAfter.size());
    for (std::size_t r = 0; r < rows; ++r) {
      if ((!sameSections && rowsBefore[r] != rowsAfter[r]) || marksChanged(rowsAfter[r])) {
        changed.push_back(platform::IndexPath::forRow(static_cast<long>(r), section));
      }
    }
    for (std::size_t r = rows; r < rowsBefore.size(); ++r) taken.push_back(platform::IndexPath::forRow(static_cast<long>(r), section));
    for (std::size_t r = rows; r < rowsAfter.size(); ++r) added.push_back(platform::IndexPath::forRow(static_cast<long>(r), section));
  }
  for (std::size_t s = common; !reloadAll && s < shown.size(); ++s) {
    if (isScroller(shown[s])) reloadAll = true;
    takenSections.insert(static_cast<long>(s));
  }
  for (std::size_t s = common; !reloadAll && s < groupData_.size(); ++s) {
    if (isScroller(groupData_[s])) reloadAll = true;
    addedSections.insert(static_cast<long>(s));
  }
  if (reloadAll) {
    reloadBothTables();
    return;
  }
  if (!sameSections) Layout::cacheHeights(groupData_, this);
  constexpr auto kNone = platform::TableViewRowAnimation::None;
  if (added.empty() && taken.empty() && remade.empty() && addedSections.empty() && takenSections.empty()) {
    if (!changed.empty()) searchTable->reloadRows(changed, kNone);
    return;
  }
  // One update: rows and sections taken and made again are named as they were, those added as
  // they are now (nothing before them moves, so the two agree).
  searchTable->beginUpdates();
  if (!takenSections.empty()) searchTable->deleteSections(takenSections, kNone);
  if (!addedSections.empty()) searchTable->insertSections(addedSections, kNone);
  if (!remade.empty()) searchTable->reloadSections(remade, kNone);
  if (!taken.empty()) searchTable->deleteRows(taken, kNone);
  if (!added.empty()) searchTable->insertRows(added, kNone);
  if (!changed.empty()) searchTable->reloadRows(changed, kNone);
  searchTable->endUpdates();
}

long SearchVC::numberOfSections(platform::TableView& table) {
  if (&table == mainTable.get() && searchTableShowing()) return 0;
  return GroupVC::numberOfSections(table);
}

void SearchVC::deleteAutoCompleteFile() {
  answers_.clear();
  Util::removeDataFile(kAnswerCacheFile);
}

void SearchVC::homepageDataFetched(const platform::Notification& notification) {
  const Value* status = Util::get(notification.userInfo, kStatusKey);
  if (status != nullptr && status->is_string() && status->get<std::string>() == kSuccessStatus) {
    deleteAutoCompleteFile();
  }
}

// ---------------------------------------------------------------- the field and the overlay

std::string SearchVC::getCurrentQuery() const { return searchBar ? searchBar->text() : std::string(); }

bool SearchVC::isSystemCommand() const { return SearchEggs::isCommandText(getCurrentQuery()); }

void SearchVC::showSpinner() {
  if (!overlayView) return;
  errorLabel->setHidden(true);
  if (errorRetry) errorRetry->setHidden(true);
  overlayView->setHidden(false);
  view()->bringSubviewToFront(overlayView);
  acSpinner->startAnimating();
}

void SearchVC::hideSpinner() {
  if (!overlayView) return;
  if (errorLabel->isHidden()) overlayView->setHidden(true);
  acSpinner->stopAnimating();
}

void SearchVC::showError(const std::string& title, const std::string& message, bool withRetry) {
  if (title.empty() || !overlayView) return;
  platform::TextAttributes titleStyle;
  titleStyle.font = Font_n::itemTitle();
  titleStyle.foregroundColor = Styles_n::itemTitleColor();
  auto paragraph = std::make_shared<platform::ParagraphStyle>();
  paragraph->alignment = platform::TextAlignment::Center;
  titleStyle.paragraphStyle = paragraph;
  const std::string text = message.empty() ? title : title + "\n\n" + message;
  platform::AttributedString shown(text, titleStyle);
  if (!message.empty()) {
    platform::TextAttributes messageStyle;
    messageStyle.font = Font_n::condensedItemTitle();
    messageStyle.foregroundColor = Styles_n::itemMetaColor();
    shown.addAttributes(messageStyle, shown.find(message));
  }
  errorLabel->setAttributedText(shown);
  if (withRetry) {
    if (!errorRetry) {
      errorRetry = Styles_n::newStandardButton();
      errorRetry->setTitle(kRetryTitle, platform::kControlStateNormal);
      errorRetry->addTarget(self(), &SearchVC::retryTapped, platform::kControlEventTouchUpInside);
      errorRetry->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                      platform::kAutoresizingFlexibleRightMargin |
                                      platform::kAutoresizingFlexibleTopMargin |
                                      platform::kAutoresizingFlexibleBottomMargin);
      overlayView->addSubview(errorRetry);
    }
    const auto box = overlayView->bounds();
    const auto height = errorRetry->frame().height();
    errorRetry->setTransform(platform::AffineTransform::identity());
    errorRetry->setFrame({std::ceil((box.width() - kRetryWidth) / 2), std::ceil(box.height() / 2), kRetryWidth, height});
    const auto lift = std::floor((height + kRetryGap) / 2);
    const float textHeight = Util::multilineAttributedStringHeight(shown, errorLabel->bounds().width());
    errorLabel->setTransform(platform::AffineTransform::translation(0, -lift));
    errorRetry->setTransform(platform::AffineTransform::translation(0, textHeight / 2 + kRetryGap - lift));
    errorRetry->setHidden(false);
  } else {
    errorLabel->setTransform(platform::AffineTransform::identity());
    if (errorRetry) errorRetry->setHidden(true);
  }
  view()->bringSubviewToFront(overlayView);
  overlayView->setHidden(false);
  errorLabel->setHidden(false);
  acSpinner->stopAnimating();
}

void SearchVC::showNoResults() {
  const std::string text = getCurrentQuery();
  if (!text.empty()) {
    showError(std::string(kNoResultsPhrase) + " for\n\"" + text + "\"",
              std::string(kNoResultsMessage) + "\n" + kNoResultsHint, false);
  } else {
    showError(std::string(kNoResultsPhrase) + ".", kNoResultsMessage, false);
  }
  Util::trackPageView(kNoResultsEvent, queryDetail(text));
}

void SearchVC::hideError() {
  if (!overlayView) return;
  overlayView->setHidden(true);
  if (errorRetry) errorRetry->setHidden(true);
  errorLabel->setHidden(true);
}

void SearchVC::retryTapped() {
  const std::string text = getCurrentQuery();
  if (!text.empty()) {
    startSearch(text);
  } else {
    AppAlert::getSingleton().simpleAlert(kEnterQueryToast, AppAlertError);
  }
  Util::trackPageView(kRetryEvent, queryDetail(text));
}

void SearchVC::resetSpinnerStyle() {
  if (!overlayView) return;
  if (acSpinner) acSpinner->removeFromSuperview();
  acSpinner = page_states::makeIndicator();
  acSpinner->setFrame(overlayView->bounds());
  acSpinner->setHidesWhenStopped(true);
  overlayView->addSubview(acSpinner);
  if (overlayView->isHidden()) {
    acSpinner->stopAnimating();
  } else {
    acSpinner->startAnimating();
  }
}

void SearchVC::hideKeyboard() {
  if (!searchBar) return;
  searchBar->resignFirstResponder();
  if (searchTableShowing()) {
    if (auto cancel = searchBar->cancelButton()) cancel->setEnabled(true);
  }
}

void SearchVC::highlightKeyboard() {
  if (searchBar && searchBar->canBecomeFirstResponder()) searchBar->becomeFirstResponder();
}

void SearchVC::showSearchTable() {
  if (!searchTable) return;
  childScrollView = searchTable;
  searchTable->setHidden(false);
}

void SearchVC::hideSearchTableAndKeepKeyboard() {
  if (searchBar) searchBar->setText("");
  childScrollView = mainTable;
  if (searchTable) searchTable->setHidden(true);
  initData();
}

void SearchVC::hideSearchTable() {
  hideSearchTableAndKeepKeyboard();
  hideKeyboard();
}

void SearchVC::clearSearchField() {
  if (searchBar) searchBar->setText("");
}

void SearchVC::updateUIMode() {
  GroupVC::updateUIMode();
  if (overlayView) overlayView->setBackgroundColor(Styles_n::bgColor());
  if (searchTable) searchTable->setBackgroundColor(Styles_n::bgColor());
  resetSpinnerStyle();
}

}  // namespace melvo
