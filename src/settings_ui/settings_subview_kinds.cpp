/*
 * Builds two settings pages on top of SettingsSubviewVC. SSVC_CellSecondary hangs a sample song
 * row under the table and rebuilds it after each row tap, so the sample is drawn after whatever
 * the tap changed. SSVC_ProOptions lists the download options: its initData makes the rows afresh,
 * partly from the state in UserData and SyncManager, then hands over to the base class to cache
 * heights and reload. Its handlers write the new state first and call initData afterwards, so the
 * rebuilt rows show it.
 */
#include <memory>

#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/layout.h"
#include "feeds/media_cell.h"
#include "foundation/html_entities.h"
#include "library/download_list_sync.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data.h"
#include "analytics/event_entry.h"
#include "service/user_data.h"
#include "settings_ui/settings_subview_vc.h"

namespace melvo {

namespace {

// Blank strip between the last table section and the sample row.
constexpr double kPreviewTopGap = 20;
constexpr int kPreviewSongType = 10;

const char* const kHighQualityTitle = "High Quality Downloads";
const char* const kHighQualityFooter =
    "Turn on for the highest quality audio downloads, or off if you want to conserve space on your device.";
const char* const kCellularTitle = "Download Over Cellular";
const char* const kCellularFooter =
    "Turn off if you'd like to save data and only download offline songs while on a WiFi connection.";
const char* const kSyncFooter = "Match and download any songs you have downloaded on other VekMelvo devices.";
const char* const kClearTitle = "Clear Downloads";
const char* const kClearFooter = "Clear all your downloaded content on this device.";
const char* const kPreparingSyncTitle = "Preparing Sync";
const char* const kSyncTitle = "Sync Downloads";
const char* const kClearDialogTitle = "Clear All Downloads";
const char* const kClearDialogMessage =
    "Are you sure? You can always download all your music again by tapping \"Sync Downloads\".";
const char* const kClearReason = "User removed downloads from settings";
const char* const kSyncCellularOnEvent = "iphone:settings:sync_over_cell:on:click;";
const char* const kSyncCellularOffEvent = "iphone:settings:sync_over_cell:off:click;";
const char* const kClearCacheEvent = "iphone:settings:clear_cache::click;";
const char* const kClearCacheYesEvent = "iphone:settings:clear_cache:yes:click;";
const char* const kClearCacheNoEvent = "iphone:settings:clear_cache:no:click;";

// The sample row the quick-action preview draws.
Value previewSong() {
  return Value{{"title", "Sample Item"},
               {"album", "Hello, World"},
               {"image", ""},
               {"type", "song"},
               {"available", true},
               {"more_info", {{"multiple_tunes", Value::array({{{"vcode", "1234"}, {"vlink", "test"}}})}}}};
}

// Each row gets a section of its own because a footer belongs to a section, not to a row.
SettingsSection proSection(SettingOptionPtr row, const char* footer) {
  SettingsSection section;
  section.footer = footer;
  section.contents.push_back(std::move(row));
  return section;
}

}  // namespace

// ---------------------------------------------------------------- quick action

std::shared_ptr<SSVC_CellSecondary> SSVC_CellSecondary::create() { return std::make_shared<SSVC_CellSecondary>(); }

// The base call comes first because it creates mainTable; resetPreview returns at once while there
// is no table.
void SSVC_CellSecondary::viewDidLoad() {
  SettingsSubviewVC::viewDidLoad();
  resetPreview();
}

void SSVC_CellSecondary::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  SettingsSubviewVC::didSelectRow(table, indexPath);
  resetPreview();
}

void SSVC_CellSecondary::resetPreview() {
  if (!mainTable) return;
  if (preview_) preview_->removeFromSuperview();
  const double width = mainTable->bounds().width();
  const double row = Layout::rowHeight();
  // The container is the row height plus the gap: with a row height of 60 it is 80 tall, and the
  // cell below sits at y 20.
  preview_ = platform::View::create({0, 0, static_cast<platform::CGFloat>(width),
                                     static_cast<platform::CGFloat>(row + kPreviewTopGap)});
  preview_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  auto cell = MediaCell::create(MediaCell::reuseIdFor(kPreviewSongType), platform::TableViewCellStyle::Subtitle);
  // The sample is only for looking at, so touch gestures, selection and interaction are all turned
  // off.
  cell->disableTouchGestures(true);
  cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
  cell->setUserInteractionEnabled(false);
  cell->setFrame({0, static_cast<platform::CGFloat>(kPreviewTopGap), static_cast<platform::CGFloat>(width),
                  static_cast<platform::CGFloat>(row)});
  cell->setData(previewSong());
  preview_->addSubview(cell);
  // Setting a table footer view also affects section layout: SettingsSubviewVC::heightForFooter
  // then leaves out the bottom clearance under a last section that has footer text.
  mainTable->setTableFooterView(preview_);
}

// ---------------------------------------------------------------- download options

std::shared_ptr<SSVC_ProOptions> SSVC_ProOptions::create() { return std::make_shared<SSVC_ProOptions>(); }

std::weak_ptr<SSVC_ProOptions> SSVC_ProOptions::weakPro() { return std::static_pointer_cast<SSVC_ProOptions>(shared()); }

void SSVC_ProOptions::initData() {
  auto weak = weakPro();
  auto highQuality = SettingOption::make();
  highQuality->type = SettingOptionType::Switch;
  highQuality->title = kHighQualityTitle;

  auto cellular = SettingOption::make();
  cellular->type = SettingOptionType::Switch;
  cellular->title = kCellularTitle;
  cellular->isSelected = UserData::canCacheOverCellular();
  // The page owns its options and the options own these closures, so a strong capture would form a
  // cycle and keep the page alive.
  cellular->action = [weak](const std::string&) {
    if (auto self = weak.lock()) self->toggleSyncOverCellular();
  };

  auto clear = SettingOption::make();
  clear->type = SettingOptionType::Button;
  clear->title = kClearTitle;
  clear->action = [weak](const std::string&) {
    if (auto self = weak.lock()) self->clearDownloads();
  };

  settingOptions = {proSection(highQuality, kHighQualityFooter), proSection(cellular, kCellularFooter),
                    proSection(getSyncCell(), kSyncFooter), proSection(clear, kClearFooter)};
  SettingsSubviewVC::initData();
}

// Works out startingSync_ again on each call, so the field follows SyncManager and a value set
// just before initData does not outlast it. While the sync is unfinished the row is unavailable
// and stacked, which gives it the subtitle cell style and an automatic height in settings_table.
SettingOptionPtr SSVC_ProOptions::getSyncCell() {
  startingSync_ = !SyncManager::sharedManager().isSyncFinished();
  auto row = SettingOption::make();
  row->type = SettingOptionType::Button;
  row->isSyncCell = true;
  if (startingSync_) {
    row->title = kPreparingSyncTitle;
    row->meta = Characters::tripleMiddot();
    row->isAvailable = false;
    row->displayStacked = true;
  } else {
    row->title = kSyncTitle;
  }
  return row;
}

void SSVC_ProOptions::toggleSyncOverCellular() {
  UserData::shouldCacheOverCellular(!UserData::canCacheOverCellular());
  // The setting is read back after the write, so the event names the new state: starting from off,
  // true is stored and the "on" event is sent.
  Util::trackPageView(UserData::canCacheOverCellular() ? kSyncCellularOnEvent : kSyncCellularOffEvent, std::nullopt);
  initData();
}

void SSVC_ProOptions::pauseDownloads() {
  startingSync_ = false;
  UserData::setPauseStateOfDownloading(true);
  AppData::getSingleton().hideCacheStatus();
  // The queue length is stored as the pending count for the pause; confirming clearDownloads sets
  // it back to 0 and lifts the pause.
  UserData::setPendingSongsWhenPaused(UserData::numCachedSongsQueued());
  initData();
}

// Only asks the question. Nothing is removed until the Yes action runs, and if the page is gone by
// then the action returns without clearing.
void SSVC_ProOptions::clearDownloads() {
  Util::trackPageView(kClearCacheEvent, std::nullopt);
  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle(kClearDialogTitle, kClearDialogMessage);
  auto weak = weakPro();
  ModalAction yes;
  yes.label = "Yes";
  yes.style = ModalActionStyle::Alert;
  yes.completion = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->startingSync_ = false;
    // The sync is cancelled before the cache is cleared, since one still running could add songs
    // again behind the clearing.
    SyncManager::sharedManager().cancelSyncing();
    SyncManager::sharedManager().clearCache(kClearReason);
    UserData::setPendingSongsWhenPaused(0);
    UserData::setPauseStateOfDownloading(false);
    self->initData();
    Util::trackPageView(kClearCacheYesEvent, std::nullopt);
  };
  modal->addAction(yes);
  ModalAction no;
  no.label = "No";
  no.style = ModalActionStyle::Subtle;
  no.completion = [] { Util::trackPageView(kClearCacheNoEvent, std::nullopt); };
  modal->addAction(no);
  // Presents from the navigation controller when there is one, otherwise from the page itself.
  platform::ViewControllerPtr from = navigationController();
  ModalPresenter::present(modal, from ? from : shared());
}

// A download notification can mean the sync state has moved on, so the rows are rebuilt and
// "Preparing Sync" can turn into "Sync Downloads".
void SSVC_ProOptions::downloadUpdate(const platform::Notification& notification) {
  SettingsSubviewVC::downloadUpdate(notification);
  initData();
}

}  // namespace melvo
