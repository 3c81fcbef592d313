/*
 * Lays out and runs the sheet around a fixed-height table of tunes, with currentSelectedCell as
 * the one record of which row is ticked. Selecting a row updates that index, pauses the player,
 * gives it the new link and reloads the two affected rows, which read their mark back from the
 * index. The set button sends the tune at that index along with tracking data. The rows and the
 * sheet use the same shared player, which is flushed once, by dismissVC or at the latest when the
 * sheet has disappeared.
 */
#include "callertunes/vek_tune_available_vc.h"

#include "analytics/tracking_dict.h"
#include "callertunes/vek_tune_available_cell.h"
#include "callertunes/vek_tune_setter.h"
#include "content/song_util.h"
#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/image_loading.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/layer.h"
#include "service/settings.h"
#include "service/vek_user_manager.h"

namespace melvo {

namespace {
namespace pf = platform;
constexpr pf::CGFloat kBodyGap = 20;
constexpr pf::CGFloat kButtonMargin = 16;
constexpr pf::CGFloat kButtonHeight = 48;
constexpr pf::CGFloat kRowHeight = 48;
constexpr std::uint32_t kCancelTitleGrey = 0x3E3E3E;
constexpr std::uint32_t kCancelBackgroundGrey = 0xF6F6F6;
}  // namespace

std::shared_ptr<VekTuneAvailableVC> VekTuneAvailableVC::create(const Value& media, const Value* sectionData,
                                                               pf::ImagePtr preloadedImage, ModalViewType type,
                                                               const pf::ViewControllerPtr& parentVC) {
  auto sheet = std::make_shared<VekTuneAvailableVC>(media, sectionData, std::move(preloadedImage), type, parentVC);
  // The sheet is its own transitioning delegate. This needs a shared pointer to it, which does not
  // exist yet inside the constructor, so the sheet has to be made through create.
  sheet->transitioningDelegate = std::static_pointer_cast<pf::TransitioningDelegate>(sheet);
  return sheet;
}

VekTuneAvailableVC::VekTuneAvailableVC(const Value& media, const Value* sectionData, pf::ImagePtr preloadedImage,
                                       ModalViewType type, const pf::ViewControllerPtr& parentVC)
    : VekTuneSheet(media, sectionData, std::move(preloadedImage), type, parentVC),
      vekTunePlayer(VekTunePlayer::shared()) {}

void VekTuneAvailableVC::buildBody() {
  tableView = pf::TableView::create();
  // The table is always given the height of all its rows, and the scroll view around it does the
  // scrolling.
  tableView->setScrollEnabled(false);
  tableView->setSeparatorStyle(pf::TableViewCellSeparatorStyle::None);
  scrollView->addSubview(tableView);
  customActionButton = pf::Button::create();
  contentWrap->addSubview(customActionButton);
  contentWrap->addSubview(seperator);
  contentWrap->addSubview(moreVekTuneButton);
  auto self = std::static_pointer_cast<VekTuneAvailableVC>(selfSheet());
  customActionButton->addTarget(self, &VekTuneAvailableVC::customAction, pf::kControlEventTouchUpInside);
  cancelButton->addTarget(self, &VekTuneAvailableVC::cancelAction, pf::kControlEventTouchUpInside);
}

std::pair<pf::CGFloat, pf::CGFloat> VekTuneAvailableVC::layoutBody(pf::CGFloat top, pf::CGFloat width) {
  tableView->setFrame({0, top, width, tableViewHeight.constant});
  // Under the scroll view: the set button, a hairline and the lower button.
  return {top + tableViewHeight.constant + kBodyGap, kButtonMargin + kButtonHeight + kButtonMargin + 1 + kRowHeight};
}

// This has to use up exactly the height that layoutBody reports: the button starts at y + 16, the
// hairline at y + 80 and the lower button at y + 81, ending at y + 129. Change both together.
void VekTuneAvailableVC::layoutBelow(pf::CGFloat y, pf::CGFloat width) {
  customActionButton->setFrame({kButtonMargin, y + kButtonMargin, width - 2 * kButtonMargin, kButtonHeight});
  y += kButtonMargin + kButtonHeight + kButtonMargin;
  seperator->setFrame({0, y, width, 1});
  moreVekTuneButton->setFrame({0, y + 1, width, kRowHeight});
  placeDisclosure();
}

void VekTuneAvailableVC::viewDidLoad() {
  VekTuneSheet::viewDidLoad();
  customActionButton->layer().setCornerRadius(kCornerRadius);
  auto self = std::static_pointer_cast<VekTuneAvailableVC>(selfSheet());
  // The delegate, data source and cell type must be in place before the reload below asks for
  // rows.
  tableView->setDelegate(self);
  tableView->setDataSource(self);
  tableView->registerNib(VekTuneAvailableTVCell::kNibName, VekTuneAvailableTVCell::kNibName);
  tableViewHeight.constant = cellHeight * static_cast<pf::CGFloat>(tuneCount());
  // The table's size from the interface file, before the selection scrolls it.
  tableView->setFrame({0, 0, cardWidth(), tableViewHeight.constant});
  if (tuneCount() > 0) {
    const auto first = pf::IndexPath::forRow(0, 0);
    tableView->reloadData();
    tableView->selectRow(first, true, pf::TableViewScrollPosition::Bottom);
    // currentSelectedCell already starts at row 0, so this call returns early and opening the
    // sheet does not touch the player.
    didSelectRow(*tableView, first);
  }
  if (VekUserManager::sharedManager().isVekFullDataAvailable()) {
    const std::string phone = VekUserManager::sharedManager().getPhoneNumber();
    // Without a stored number the word "number" takes its place, so the prompt still reads as a
    // sentence. The shown flag is set in both cases.
    defaultTextLabel->setText(std::string(kPhonePromptStart) + (phone.empty() ? kPhonePromptNoNumber : phone) + "?");
    pf::UserDefaults::standard().set(kPhoneShownKey, true);
  }
  customActionButton->setTitle(std::string(kSetTitle));
  Util_n::loadImage(vekTuneSetModal.imageLink, headerImageView);
}

void VekTuneAvailableVC::updateUIMode() {
  VekTuneSheet::updateUIMode();
  // The mode can be applied before buildBody has run. The table and the set button are created
  // there together, so this check covers both.
  if (!tableView) return;
  tableView->setBackgroundColor(Styles_n::bgColor());
  // The light grey pill only in light mode: on the dark sheet it would be the one white surface.
  const bool dark = settings.isDarkMode();
  cancelButton->setTitleColor(dark ? Styles_n::itemTitleColor() : pf::Color::fromInt(kCancelTitleGrey));
  cancelButton->setBackgroundColor(dark ? Styles_n::subtleColor() : pf::Color::fromInt(kCancelBackgroundGrey));
  cancelButton->layer().setShadowOpacity(shadowOpacity());
  customActionButton->setTitleColor(pf::Color::whiteColor());
  customActionButton->setBackgroundColor(Styles_n::highlightColor());
  customActionButton->layer().setShadowOpacity(shadowOpacity());
}

void VekTuneAvailableVC::viewWillLayoutSubviews() {
  VekTuneSheet::viewWillLayoutSubviews();
  // The heights are worked out again on each pass because the header's height can change: three
  // tunes under a header of 100 give 174 + 20 + 100 = 294.
  tableViewHeight.constant = cellHeight * static_cast<pf::CGFloat>(tuneCount());
  scrollViewHeight.constant = tableViewHeight.constant + kBodyGap + (headerView ? headerView->frame().height() : 0);
}

void VekTuneAvailableVC::viewDidAppear(bool animated) {
  VekTuneSheet::viewDidAppear(animated);
  // The scroll hint plays only when takeHint allows it for this key.
  if (!takeHint(kDisplayCountKey)) return;
  const pf::Point origin = scrollView->frame().origin;
  // The animation blocks hold the scroll view weakly, so a sheet closed halfway through the hint
  // is not kept alive by them. The second animation starts from the completion of the first and
  // moves the content back.
  std::weak_ptr<pf::ScrollView> weak = scrollView;
  pf::View::animate(
      kHintDuration, [weak, origin] {
        if (auto scroller = weak.lock()) scroller->setContentOffset({origin.x, origin.y + kHintDistance});
      },
      [weak, origin](bool) {
        pf::View::animate(kHintDuration, [weak, origin] {
          if (auto scroller = weak.lock()) scroller->setContentOffset(origin);
        });
      });
}

void VekTuneAvailableVC::viewDidDisappear(bool animated) {
  // However the sheet went (the pan down included), the preview ends with it.
  flushOnce();
  VekTuneSheet::viewDidDisappear(animated);
}

void VekTuneAvailableVC::flushOnce() {
  // Closing through dismissVC gets here twice, the second time from viewDidDisappear. The flag is
  // set before the flush, so a call made during the flush returns as well.
  if (flushed_) return;
  flushed_ = true;
  vekTunePlayer.flushPlayerData();
}

void VekTuneAvailableVC::dismissVC(std::function<void()> closed) {
  // Flushing first ends the preview as the closing starts rather than after its animation.
  flushOnce();
  VekTuneSheet::dismissVC(std::move(closed));
}

long VekTuneAvailableVC::numberOfRows(pf::TableView&, long) { return static_cast<long>(tuneCount()); }

std::optional<pf::CGFloat> VekTuneAvailableVC::heightForRow(pf::TableView&, const pf::IndexPath&) {
  return cellHeight;
}

pf::TableViewCellPtr VekTuneAvailableVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  auto row = table.dequeueReusableCellAs<VekTuneAvailableTVCell>(VekTuneAvailableTVCell::kNibName, indexPath);
  if (!row) return nullptr;
  row->delegate = std::static_pointer_cast<VekTuneAvailableVC>(selfSheet());
  // The mark is derived from the index each time, so a reused cell cannot carry over an old tick.
  // All fields are set before refreshView, which reads them.
  row->isMarked = indexPath == currentSelectedCell;
  const auto index = static_cast<std::size_t>(indexPath.row());
  // An index past the tunes gives the row no tune, and it then shows its placeholder title.
  row->vekTune = index < tuneCount() ? std::optional<VekTune>(vekTuneSetModal.vekTunesArray[index]) : std::nullopt;
  row->refreshView();
  return row;
}

void VekTuneAvailableVC::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  // The old index is kept because its row must be redrawn too. Going from row 0 to row 2 reloads
  // both: row 2 gains the tick and row 0 loses it. The new index has to be stored before the
  // reload, since cellForRow compares against it.
  const pf::IndexPath previous = currentSelectedCell;
  currentSelectedCell = indexPath;
  // Tapping the ticked row again changes nothing, so a running preview goes on.
  if (previous == indexPath) return;
  vekTunePlayer.pause(nullptr);
  const auto index = static_cast<std::size_t>(indexPath.row());
  // This only hands over the link; playing is left to the row's own button.
  if (index < tuneCount()) vekTunePlayer.setNewTune(vekTuneSetModal.vekTunesArray[index].vlink);
  table.beginUpdates();
  table.reloadRows({indexPath, previous}, pf::TableViewRowAnimation::None);
  table.endUpdates();
}

Value VekTuneAvailableVC::sectionDetails() const { return Value::object(); }

Value VekTuneAvailableVC::bottomSource() const { return Value{{"screen_name", kScreenName}}; }

Value VekTuneAvailableVC::eventParams() const {
  const Value* id = Util::get(vekTuneSetModal.originalJSON, "id");
  // A song without an id gives an empty object rather than a null "song_id".
  return id != nullptr ? Value{{"song_id", *id}} : Value::object();
}

void VekTuneAvailableVC::customAction() {
  const auto index = static_cast<std::size_t>(currentSelectedCell.row());
  // Nothing to set without a tune at the ticked row.
  if (index >= tuneCount()) return;
  Value params = Value::object();
  Value entity = Value::object();
  // The table may have no cell for the row at this moment. The tune parameters and the button
  // entity are then left out of the tracking, but the request still goes out, because its code is
  // taken from the tune array.
  auto row = std::dynamic_pointer_cast<VekTuneAvailableTVCell>(tableView->cellForRow(currentSelectedCell));
  if (row && row->vekTune) {
    params = vekTuneEventParams(*row->vekTune);
    params["previewed"] = row->isPreviewed;
    if (const Value* id = Util::get(vekTuneSetModal.originalJSON, "id")) params["song_id"] = *id;
    entity = Value{{"entity_name", "set"}, {"entity_type", "button"}};
  }
  const Value dict{{"event_params", params}};
  Value tracking = Util_n::appendBottomSourceToDict(&dict, nullptr, &entity, this, kScreenName);
  if (tracking.is_object()) {
    // The top source entries are copied last and replace equal keys already in the tracking data.
    for (const auto& [key, value] : topSrcData.items()) tracking[key] = value;
  }
  trackingDict = tracking;
  VekTuneSetter::singleton().setVekTune(vekTuneSetModal.originalJSON, false,
                                        vekTuneSetModal.vekTunesArray[index].vcode, *trackingDict);
  AppAlert& alerts = AppAlert::getSingleton();
  alerts.setTimer(kSettingToastSeconds);
  alerts.simpleAlert(kSettingToast, kSettingToastType);
  dismissVC();
}

void VekTuneAvailableVC::cancelAction() {
  // The event is built on a copy, so it can be sent even when no tracking data exists. The stored
  // data is updated only if there was some, and stays unset otherwise.
  Value dict = trackingDict.value_or(Value::object());
  dict["bot_src"] = Value{{"screen_name", kCancelScreenName},
                          {"entity_name", "Cancel"},
                          {"entity_id", "cancel"},
                          {"entity_type", "button"},
                          {"extraInfo", {{"auto_play_timer", "1"}}}};
  if (trackingDict) trackingDict = dict;
  Util_n::trackPageView(kClickEvent, dict);
  // Cancel closes the sheet and sets nothing.
  dismissVC();
}

}  // namespace melvo
