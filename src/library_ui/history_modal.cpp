// The recent-history sheet: its two sections, rows, taps and what each tap does once the
// sheet has gone.
#include "library_ui/history_modal.h"

#include <algorithm>

#include "analytics/tracking_dict.h"
#include "content/availability.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "feeds/more_cell.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/image_processing.h"
#include "library_ui/history_vc.h"
#include "library_ui/my_library_vc.h"
#include "platform/runtime/dispatch.h"
#include "platform/ui/navigation_controller.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "service/app_data_state.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

// Turns the stored play queues into a two-section table value, the recent cards and then one
// full-history row, and serves it through the table's data source and delegate methods. The table
// is attached before the rows are read, and the sheet is sized last, with its rows in place. A tap
// sends tracking, stores its action in `completion` and only then dismisses, so the action meets
// whatever screen is current afterwards. Actions that open a page or start a station go through
// afterPlayerDismissed first.
constexpr const char* kSheetContentsKey = "contents";
constexpr const char* kHistoryModalClickEvent = "iphone:click;";
constexpr double kJumpDelayOnTop = 0.1;
constexpr double kJumpDelayAfterPop = 0.5;

// Runs `then` once the player screen on top, if any, has been dismissed.
void afterPlayerDismissed(std::function<void()> then) {
  // No screen, or one that is not a MelvoVC_n, makes the cast yield null, and `then` runs at once
  // within this call. Only a player screen defers it to the end of the dismissal.
  auto top = Util_n::currentVC();
  auto* base = dynamic_cast<MelvoVC_n*>(top.get());
  if (base != nullptr && base->isPlayer) {
    top->dismiss(true, std::move(then));
    return;
  }
  then();
}

}  // namespace

void HistoryModal::viewDidLoad() {
  // Set before the base call, so the base set-up runs with the sheet type and custom sizing
  // already in place.
  type = ModalType::Sheet;
  customSheetSizing = true;
  ModalVC::viewDidLoad();
}

void HistoryModal::viewWillAppear(bool animated) {
  ModalVC::viewWillAppear(animated);
  // Redraws from historyData as it stands; the queue history is not read again here.
  if (table) table->reloadData();
}

void HistoryModal::initContents() {
  ModalVC::initContents();
  table = getTable();
  if (table) {
    table->setRowHeight(static_cast<pf::CGFloat>(Layout::rowHeight()));
    table->setEstimatedRowHeight(static_cast<pf::CGFloat>(Layout::rowHeight()));
    auto self = std::static_pointer_cast<HistoryModal>(shared());
    table->setDataSource(std::static_pointer_cast<pf::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<pf::TableViewDelegate>(self));
  }
  initData();
  // Sizing must follow initData, or the sheet would be measured without its rows. It is skipped
  // when either pointer is null.
  if (sheetContents_ && contentsWrap) {
    sheetContents_->adjustActionSheetSize(*contentsWrap);
    storeContentValues();
  }
}

void HistoryModal::initData() {
  Value recent = Value::array();
  for (const auto& card : QueueHistoryManager::getSingleton().getRecentlyPlayedEntries()) {
    // The limit counts rows taken, not cards seen, so an empty card uses up no place: with 3 empty
    // cards among the first 23, the 20 rows come from those 23 and the loop stops at card 24.
    if (recent.size() >= kMaxRows) break;
    if (!card.empty()) recent.push_back(card.data);
  }
  // Both sections exist even with no stored card: the first then has zero rows and the
  // full-history row still shows. The section's type, not the record, later decides the cell class
  // and the tap action.
  historyData = Value::array(
      {Value{{"noHeader", true}, {"type", SectionCode::CellsStandard}, {"feature", Value::object()},
             {kSheetContentsKey, std::move(recent)}},
       Value{{"noHeader", true}, {"type", SectionCode::CellsMore}, {"feature", Value::object()},
             {kSheetContentsKey, Value::array({Value{{"title", kFullHistoryTitle}}})}}});
  if (table) table->reloadData();
}

// ---------------------------------------------------------------- table

long HistoryModal::numberOfSections(pf::TableView&) { return static_cast<long>(historyData.size()); }

long HistoryModal::numberOfRows(pf::TableView&, long section) {
  const Value contents = MediaUtil_n::getContentsFrom(MediaUtil_n::getSectionData(section, historyData));
  // Contents that are not an array count as no rows.
  return contents.is_array() ? static_cast<long>(contents.size()) : 0;
}

std::optional<pf::CGFloat> HistoryModal::heightForRow(pf::TableView&, const pf::IndexPath&) {
  return static_cast<pf::CGFloat>(Layout::rowHeight());
}

std::optional<pf::CGFloat> HistoryModal::heightForHeader(pf::TableView&, long) {
  return static_cast<pf::CGFloat>(kNoHeight);
}

std::optional<pf::CGFloat> HistoryModal::heightForFooter(pf::TableView&, long section) {
  // The cast comes before the subtraction, so an empty historyData gives -1, which matches no
  // section, instead of wrapping round as an unsigned size would.
  const bool last = section == static_cast<long>(historyData.size()) - 1;
  return static_cast<pf::CGFloat>(last ? kLastFooterHeight : kNoHeight);
}

pf::ViewPtr HistoryModal::viewForFooter(pf::TableView&, long section) {
  // This test has to agree with the one in heightForFooter, so that the section given the 10-point
  // gap is also the one given the blank view.
  if (section != static_cast<long>(historyData.size()) - 1) return nullptr;
  return pf::View::create({0, 0, 0, static_cast<pf::CGFloat>(kLastFooterHeight)});
}

pf::TableViewCellPtr HistoryModal::cellForRow(pf::TableView& tableView, const pf::IndexPath& indexPath) {
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), historyData);
  const Value record = MediaUtil_n::getItem(indexPath, historyData);
  if (Layout::typeFor(section) == SectionCode::CellsMore) {
    // The cast gives null both when the table has no cell to reuse and when the cell is of another
    // class; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<MoreCell>(tableView.dequeueReusableCell(MoreCell::reuseId()));
    if (!cell) cell = MoreCell::create(MoreCell::reuseId(), pf::TableViewCellStyle::Value1);
    cell->textLabel()->setText(MediaUtil_n::titleFor(record));
    cell->detailTextLabel()->setText(MediaUtil_n::metaFor(record, MetaStyle::Plain));
    return cell;
  }
  const int mediaType = MediaUtil_n::mediaType(record);
  std::string id = MediaCell::reuseIdFor(mediaType);
  // Unavailable rows use a separate reuse id, so a cell made for one is not recycled for a
  // playable row of the same media type.
  if (MediaUtil_n::isUnavailable(record)) id = MediaUtil_n::unavailableReuseId(id);
  auto cell = std::dynamic_pointer_cast<MediaCell>(tableView.dequeueReusableCell(id));
  if (!cell) cell = MediaCell::create(id, pf::TableViewCellStyle::Subtitle);
  cell->setData(record);
  cell->disableTouchGestures(true);
  // A recycled cell may still carry an accessory from its earlier row.
  cell->setAccessoryView(nullptr);
  return cell;
}

void HistoryModal::didSelectRow(pf::TableView& tableView, const pf::IndexPath& indexPath) {
  tableView.deselectRow(indexPath, true);
  Value section = MediaUtil_n::getSectionData(indexPath.section(), historyData);
  // The positions are written by key, so a value that is not an object is replaced by an empty one
  // first. The marks go on local copies and leave historyData unchanged.
  if (!section.is_object()) section = Value::object();
  section[tracking_keys::kSecPos] = indexPath.section();
  Value record = MediaUtil_n::getItem(indexPath, historyData);
  if (!record.is_object()) record = Value::object();
  record[tracking_keys::kEntityPos] = indexPath.row();
  Value tracking = getTopSourceDict();
  tracking = Util_n::appendBottomSourceToDict(&tracking, &section, &record, this);
  Util_n::trackPageView(kHistoryModalClickEvent, tracking);

  // The action is stored on the sheet itself, so a strong pointer in it would form a cycle and
  // keep the sheet alive. If the sheet has gone by the time it runs, the tap does nothing more.
  std::weak_ptr<HistoryModal> weak = std::static_pointer_cast<HistoryModal>(shared());
  if (Layout::typeFor(section) == SectionCode::CellsMore) {
    completion = [weak] {
      if (auto self = weak.lock()) self->loadFullHistoryView();
    };
  } else {
    auto cell = tableView.cellForRow(indexPath);
    // The picture is taken now, while the cell is still on show, and travels with the action.
    const pf::ImagePtr image = Util_n::imageFromTableCell(cell.get());
    completion = [weak, record, section, image] {
      if (auto self = weak.lock()) self->openRecord(record, section, image);
    };
  }
  // Must stay last: `completion` has to be in place before the dismissal begins.
  dismiss();
}

// ---------------------------------------------------------------- actions after the sheet

void HistoryModal::openRecord(const Value& record, const Value& section, const pf::ImagePtr& image) {
  if (MediaUtil_n::isUnavailable(record)) {
    ModalUtil::showUnavailableModal(record);
    return;
  }
  const Value topSource = getTopSourceDict();
  const int mediaType = MediaUtil_n::mediaType(record);
  if (mediaType == MediaTypes::RadioStation) {
    // Named as the sheet is named: the bottom source as a fresh sheet would give it.
    const auto namer = HistoryModal::create();
    Value tracking = Util_n::appendBottomSourceToDict(nullptr, &section, &record, namer.get());
    // The top source is merged in second, so it wins where both carry the same key.
    tracking.update(topSource);
    afterPlayerDismissed([record, tracking] {
      PlayerLogic::singleton().startRadio(PlayerLogic::radioModeFor(record), &record, nullptr, &tracking);
    });
    return;
  }
  afterPlayerDismissed([record, mediaType, topSource, image] {
    // Looked up inside the callback because the player may have been on top until now; a lookup
    // made earlier could return the screen just dismissed.
    auto screen = Util_n::currentVC();
    if (auto* base = dynamic_cast<MelvoVC_n*>(screen.get())) base->topSrcData = topSource;
    MediaUtil_n::loadViewType(mediaType, record, nullptr, screen, image);
  });
}

void HistoryModal::loadFullHistoryView() {
  if (AppDataState::getSingleton().isInOfflineMode()) {
    ModalUtil::showSimpleAlert(kOfflineTitle, kOfflineMessage);
    return;
  }
  auto history = HistoryVC::create();
  history->topSrcData = getTopSourceDict();
  // The closure holds the new screen strongly, which keeps it alive until the push. Without a
  // current screen or navigation controller it is simply released.
  afterPlayerDismissed([history] {
    auto screen = Util_n::currentVC();
    if (auto nc = screen ? screen->navigationController() : nullptr) nc->push(history, true);
  });
}

void HistoryModal::jumpToHistory() {
  auto& app = MelvoSDKDelegate::doorway();
  auto nc = app.getLibraryNavigationController();
  if (!nc) return;
  auto top = std::dynamic_pointer_cast<MelvoVC_n>(nc->topViewController());
  // View type 4 on top counts as the root already showing: no pop, and a wait of 0.1 s. Otherwise
  // the animated pop gets 0.5 s before the scroll.
  const bool rootOnTop = top && top->viewType() == 4;
  if (!rootOnTop) nc->popToRoot(true);
  auto library = std::dynamic_pointer_cast<MyLibraryVC>(app.getMyMusicViewController());
  if (!library) return;
  std::weak_ptr<MyLibraryVC> weak = library;
  pf::DispatchQueue::main().after(pf::Duration::seconds(rootOnTop ? kJumpDelayOnTop : kJumpDelayAfterPop), [weak] {
    if (auto screen = weak.lock()) screen->scrollToHistory();
  });
}

}  // namespace melvo
