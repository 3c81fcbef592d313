#pragma once
// `SettingsSubviewVC`: the generic settings sub-screen, a table of settings rows handed in by
// its opener with single or multiple choice among choice rows, a check the opener gets after
// every change of the choice, and back, close, save and cancel buttons. `SSVC_CellSecondary`
// adds the live preview row of the quick-action choice; `SSVC_ProOptions` builds the download
// options. The table's selection mirrors the rows' isSelected flags. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feeds/language_selector_port.h"
#include "platform/ui/image_view.h"
#include "settings_ui/setting_option.h"
#include "shell/base_view_controller.h"

namespace melvo {

class SettingsSubviewVC : public MelvoVC_n, public LanguageSelection {
 public:
  static constexpr int kViewType = 1501;
  static constexpr const char* kLogoImage = "Logo VekMelvo Mono";
  static constexpr const char* kBackImage = "Icon Back Button";
  static constexpr const char* kCloseImage = "Icon Close";
  static constexpr const char* kCloseLabel = "Close";
  static constexpr const char* kSaveLabel = "Save";
  static constexpr const char* kDoneLabel = "Done";
  static constexpr const char* kMessagePreferenceMethod = "user.getMessagePreference";
  static constexpr const char* kUserDetailsMethod = "user.getDetails";
  static constexpr const char* kLanguageChangeNotification = "com.melvo.userData.languageChange";
  static constexpr const char* kRefreshViewNotification = "com.melvo.settings.refreshView";
  static constexpr double kLogoWidth = 75;
  static constexpr double kLogoHeight = 42;

  SettingsSubviewVC();
  static std::shared_ptr<SettingsSubviewVC> create();
  const char* className() const override { return "SettingsSubviewVC"; }
  std::string screenTitle() const override { return title(); }

  // --- set by the opener ---
  bool allowMultipleSelections = false;
  bool isDirectModal = false;
  // The close button is hidden.
  bool isLanguageSelector = false;
  // 1, 2 "user.getMessagePreference", 3 "user.getDetails"; other values fetch nothing.
  std::int32_t fetchType = 0;
  // 1: music-language data (leaving posts the language change).
  std::int32_t dataType = 0;
  SettingsSections settingOptions;
  // The table's selection just before the latest deselection.
  std::vector<platform::IndexPath> lastSelections;
  std::function<void()> selectionCheck;
  std::function<void()> dismissalCheck;

  // --- lifecycle ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void initMainTable() override;
  void updateUIMode() override;

  // --- table ---
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView& table, long section) override;
  void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell,
                       const platform::IndexPath& indexPath) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::IndexPath> willDeselectRow(platform::TableView& table,
                                                     const platform::IndexPath& indexPath) override;
  void didDeselectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // --- own operations ---
  void initModalNavBar();
  void initNavBarItems();
  void hideCloseButton();
  virtual void initData();
  void fetchData();
  void fetchSuccess(const Value& reply);
  void errorAndDismiss();
  void needsSave();
  void updateSelectedItems(const platform::IndexPath& indexPath);
  void updateSelectedItems(const platform::IndexPath& indexPath, bool state);
  void addSaveButtonToNav();
  void saveSettings() {}
  void saveError() {}
  void cancelSettings();
  void beginSaving();
  void endSaving(bool success);
  void dismissSettings();
  void closeView();

  // --- LanguageSelection: what a language selector's check reads and asks ---
  std::vector<std::string> selectedTitles() const override;
  void restoreLastSelections() override;

  bool hasUnsavedChanges() const { return needsSave_; }
  bool isSaving() const { return isSaving_; }
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }
  const std::shared_ptr<platform::Button>& navSave() const { return navSave_; }
  const std::shared_ptr<platform::Button>& navCancelButton() const { return navCancelButton_; }

 protected:
  std::weak_ptr<SettingsSubviewVC> weakSubview();
  // Starts the full-view spinner (made when missing).
  void startSpinner();

 private:
  void placeLeftNavButton(const std::shared_ptr<platform::Button>& button);
  // New section copies holding the same rows, each row's isSelected given by `selected` (its
  // index path and current state).
  void rebuildChoices(const std::function<bool(const platform::IndexPath&, bool)>& selected);

  std::shared_ptr<platform::ActivityIndicator> spinner_;
  bool needsSave_ = false;
  bool isSaving_ = false;
  std::shared_ptr<platform::Button> navSave_;
  std::shared_ptr<platform::Button> navCancelButton_;
  std::shared_ptr<platform::ImageView> logo_;
  platform::NotificationCenter::Token refreshObserver_;
};

using SettingsSubviewVCPtr = std::shared_ptr<SettingsSubviewVC>;

// The quick-action choice with a live preview row as the table's footer.
class SSVC_CellSecondary : public SettingsSubviewVC {
 public:
  static std::shared_ptr<SSVC_CellSecondary> create();
  const char* className() const override { return "SSVC_CellSecondary"; }
  void viewDidLoad() override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void resetPreview();
  const platform::ViewPtr& preview() const { return preview_; }

 private:
  platform::ViewPtr preview_;
};

// The download options (opened by no screen of the system).
class SSVC_ProOptions : public SettingsSubviewVC {
 public:
  static std::shared_ptr<SSVC_ProOptions> create();
  const char* className() const override { return "SSVC_ProOptions"; }
  // Builds the four option sections, then the base initData.
  void initData() override;
  void downloadUpdate(const platform::Notification& notification) override;
  SettingOptionPtr getSyncCell();
  void toggleHighQualityDownloads() { initData(); }
  void toggleSyncOverCellular();
  void syncDownloads() {}
  void pauseDownloads();
  void clearDownloads();
  bool startingSync() const { return startingSync_; }

 private:
  std::weak_ptr<SSVC_ProOptions> weakPro();
  bool startingSync_ = false;
};

// What the root screen and the sub-screens share of their tables.
namespace settings_table {
// The cell of a row: subtitle style for a stacked row, value-one otherwise, dequeued by its
// reuse id or made; given the text of the row last touched, then the row.
platform::TableViewCellPtr cellFor(platform::TableView& table, const SettingOptionPtr& option,
                                   const std::string& selectedText);
// Automatic for a stacked row, 46 points otherwise.
platform::CGFloat rowHeight(const SettingOption& option);
// The cached header height of a section, 0.001 when nothing is cached.
platform::CGFloat cachedHeaderHeight(const std::vector<double>& headers, long section);
// The header of a section: none for a header height of 0.001, else a simple or default
// section header given the section.
platform::ViewPtr headerView(platform::TableView& table, const SettingsSection& section, platform::CGFloat height,
                             bool alignDefaultToMargin);
// A footer view of the section (condensed or normal); nothing for a section without footer
// text.
platform::ViewPtr footerView(platform::TableView& table, const SettingsSection& section, bool condensed);
}  // namespace settings_table

}  // namespace melvo
