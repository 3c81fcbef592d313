#pragma once
// `SettingsVC`: the settings root screen, a table of setting rows grouped in sections (the
// account rows, "Music & Playback", "Styles", "Notifications", an optional debug section, the
// about section and "Log Out"). Switch rows flip the preference store and record click
// events; disclosure rows open the sub-screens (streaming quality, music languages, quick
// action), an outside page, the mail composer or the camera permission prompt. No control
// of the system opens the root itself; the caller-tune screens make one only to open its
// quick-action sub-screen (showCellSecondaryOptions). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings_ui/setting_option.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class NavigationController;
}

namespace melvo {

class SettingsSubviewVC;

class SettingsVC : public MelvoVC_n {
 public:
  static constexpr int kViewType = 15;
  static constexpr const char* kTitle = "Settings";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kPageViewEvent = "iphone:view;";
  static constexpr const char* kSettingsViewEvent = "iphone:settings:ui::view;";
  static constexpr const char* kLoginClickEvent = "iphone:settings:login::click;";
  static constexpr const char* kContactEvent = "iphone:settings:contact_us:send_feedback:click;";
  static constexpr const char* kTermsEvent = "iphone:settings:terms_and_privacy::click;";
  static constexpr const char* kCameraDeniedToast = "Please grant camera access from Settings -> VekMelvo";
  static constexpr const char* kTabModeNotification = "UI.tabModeUpdate";
  static constexpr double kScrollToTopDelay = 0.5;

  SettingsVC();
  ~SettingsVC() override;
  static std::shared_ptr<SettingsVC> create();
  const char* className() const override { return "SettingsVC"; }
  std::string screenTitle() const override { return title(); }

  // --- state ---
  SettingsSections settingsData;
  bool isLoggedIn = false;
  bool isOffline = false;
  bool shouldRefreshHomeData = false;
  std::string selectedText;
  bool isModal = false;

  // --- lifecycle ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void initMainTable() override;
  void updateUIMode() override;
  void updateUserState(const platform::Notification* notification) override;
  void updateOfflineMode() override;

  // --- table ---
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView& table, long section) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // --- building ---
  void initData();
  void initModalNavBar();
  void updateTabMode() { initData(); }
  // The two-line footer: "© <year> <maker>" and "Version <version> (<build>)".
  static std::string footerText();
  std::vector<SettingOptionPtr> getUserOptions();
  std::vector<SettingOptionPtr> getMusicOptions();
  std::vector<SettingOptionPtr> getStyleOptions();
  std::vector<SettingOptionPtr> getNotificationOptions();
  std::vector<SettingOptionPtr> getMelvoOptions();
  std::vector<SettingOptionPtr> getLogOut();
  std::vector<SettingOptionPtr> generateDebugCrash();
  static std::string darkModeDetails();
  static std::string autoDarkModeDetails();

  // --- actions ---
  void showLogIn();
  void showStreamingOptions() { showStreamingOptionsDirect(false); }
  void showQRCodeReader() { checkCameraStatus(); }
  void checkCameraStatus();
  void requestCameraAccess();
  void navigateToQRScanner();
  void showContactEmail();
  void newFeedback(int kind);
  void showHelpSite();
  void showTermsPrivacy();
  void handleCrashDebugging(const platform::Notification& notification);
  void handleCrossfadeUpdate(const platform::Notification& notification) { handleCrashDebugging(notification); }
  void dismissSettings();

  // --- sub-screens (settings_vc_options.cpp) ---
  void showStreamingOptionsDirect(bool direct);
  // Stores the choice of the streaming-quality sub-screen: "Auto" turns the automatic
  // bitrate on; a bitrate turns it off and stores the bitrate.
  void updateAudioQuality(SettingsSubviewVC& subview);
  void showLanguageSelect();
  void updateLanguageSelections(SettingsSubviewVC& subview);
  void showCellSecondaryOptions(const std::shared_ptr<platform::NavigationController>& nc);
  std::vector<SettingOptionPtr> getStreamingOptions();
  std::vector<SettingOptionPtr> getLanguageOptions();
  std::vector<SettingOptionPtr> getCellSecondaryOptions();
  void sendClickEvent(int option);

  // Times the (absent) scanner screen was asked for.
  int scannerRequests() const { return scannerRequests_; }

 private:
  std::weak_ptr<SettingsVC> weakSettings();
  // A row whose action first records its title as the row last touched.
  SettingOptionPtr recordedRow(std::int32_t type, const std::string& title, void (SettingsVC::*action)());
  void trackToggle(const std::string& entityId);
  // A switch row: records its title as the row last touched, then runs `flip`.
  SettingOptionPtr switchRow(const std::string& title, const std::string& detail, bool stacked, bool on,
                             bool available, bool offline, std::function<void(SettingsVC&)> flip);

  int scannerRequests_ = 0;
  std::vector<platform::NotificationCenter::Token> lifetimeTokens_;
  platform::NotificationCenter::Token tabModeToken_;
};

using SettingsVCPtr = std::shared_ptr<SettingsVC>;

}  // namespace melvo
