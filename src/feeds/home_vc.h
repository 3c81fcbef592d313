#pragma once
// `HomeVC`, the home page and root screen of the Home tab: the modules of the home data under
// a greeting, further pages of modules loaded while the user scrolls, pull to refresh, the
// language banner and the scroll events forwarded to the host. Created once by the application
// object (through RootScreens) and kept for the whole process. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feeds/group_vc.h"
#include "feeds/language_choice.h"

namespace melvo::platform {
class ImageView;
}

namespace melvo {

class LanguageSelection;

class HomeVC : public GroupVC {
 public:
  static constexpr const char* kHomeViewEvent = "iphone:home:ui::view;";
  static constexpr const char* kBannerPath = "/iossdk/languages_banner.jpg";
  static constexpr double kBannerAspect = 0.45;
  static constexpr double kBannerInset = 27;
  static constexpr double kBevelFadeDistance = 12;
  // Added to a page module's position, after the number of sections already shown.
  static constexpr std::uint64_t kPagePositionGap = 20;
  static constexpr const char* kNoLanguageTitle = language_choice::kNoLanguageTitle;
  static constexpr const char* kNoLanguageMessage = language_choice::kNoLanguageMessage;

  HomeVC();
  ~HomeVC() override;
  const char* className() const override { return "HomeVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Home; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateUIMode() override;
  void iPadRefreshLayout() override;
  // The page's colour under the status bar once the list scrolls under it (the clock would
  // otherwise stand on whatever art passes there); clear at the top.
  const platform::ViewPtr& statusBarBacking() const { return statusBarBacking_; }

  // ---- notifications
  void homepageDataFetched(const platform::Notification& notification);
  void userUpdate(const platform::Notification& notification);
  void myLibraryUpdate(const platform::Notification& notification);
  void refreshRecentlyPlayed() { initData(); }

  // ---- sections
  void initData();
  void setGreetingMessage();

  // ---- pages
  void initPagination();
  void fetchDataForPage(std::uint64_t page);
  void stopPagination();
  void parseResults(const Value& reply);

  // ---- language banner and chooser
  void initLanguagePrompt();
  static bool needsLanguageSelector();
  void showLanguageSelect();
  Value getLanguageOptions() const;
  void updateLanguageSelections(LanguageSelection& chooser);

  // ---- navigation
  void showMainHome();
  void showVekTunes();
  bool isViewSetUp() const { return viewSetup_; }

  // ---- scrolling
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

  // ---- properties
  bool last_page = true;
  bool isFetching = false;
  std::uint64_t page = 2;
  double paginationOffset = 0;

  // For tests.
  const platform::ViewPtr& languageBanner() const { return languageSelect_; }
  bool isLanguagePromptOpened() const { return isLanguagePromptOpened_; }
  std::uint64_t pageGeneration() const { return pageGeneration_; }

 private:
  void placeStatusBarBacking();
  platform::ViewPtr statusBarBacking_;
  void placeBanner();
  void removeBanner();
  // The sections of a module table read from `data` (home data or a page reply); `withApi`
  // also takes API-sourced modules (from the saved source data) and asks for their fetch.
  // `held`: the value holding `data` (the home data), whose lists the sections share; without
  // it (a page) they take copies.
  Value sectionsFrom(const Value& data, const Value& modules, bool withApi,
                     const std::shared_ptr<const Value>* held = nullptr);
  // The shared lists read again from the home data as it stands (after a page joined it).
  void shareItemsAgain(bool tilesTakeCopies = false);

  bool viewSetup_ = false;
  bool loggedIn_ = false;
  bool isLanguagePromptOpened_ = false;
  platform::ViewPtr languageSelect_;
  std::shared_ptr<platform::ImageView> bannerImage_;
  platform::ViewControllerPtr vekTunesVC_;
  // Bumped when a fresh home reply replaces the home data: a page reply asked for before it
  // belongs to the old list and is dropped.
  std::uint64_t pageGeneration_ = 0;
  std::vector<platform::NotificationCenter::Token> observers_;
};

using HomeVCPtr = std::shared_ptr<HomeVC>;

}  // namespace melvo
