// The settings sub-screens: streaming quality (stored, so playback follows), the music
// languages of the root and the chooser the home and channel pages open, the quick action with
// its preview, the download options and the fetch of the unused fetch types.
#include <gtest/gtest.h>

#include "feeds/home_vc.h"
#include "feeds/language_choice.h"
#include "feeds/language_selector_port.h"
#include "feeds/media_cell.h"
#include "feed_layout/vek_tune_buttons.h"
#include "library/download_list_sync.h"
#include "melvo/localservice/local_service.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/url_opener.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "platform/net/cookie_storage.h"
#include "service/api.h"
#include "settings_ui/section_footer_view.h"
#include "shell/melvo_nc.h"
#include "settings_fixture.h"

namespace melvo::test {
namespace {

// Drives the settings sub-screens through row taps and checks what each tap leaves behind: the
// selection, the stored settings, posted notifications, logged events and service requests. A test
// puts its configuration into the shared managers first, opens a screen through the navigation
// controller, taps rows by title, and runs finish() so that queued work is done before it looks at
// the result; settle() comes in where service traffic matters. The managers are shared, so a
// stored choice is seen by the root screen and by the next visit as well as by the screen that
// made it.
class SettingsSubscreenTest : public SettingsTest {
 protected:
  // Replaces one entry of the launch data's global configuration (nothing: removes it).
  static void setGlobal(const std::string& key, const std::optional<Value>& value) {
    // Changes a copy and hands the whole object back, so the other entries of the configuration
    // survive. A configuration that is not an object yet is replaced by an empty one first,
    // because a key can only be set or erased on an object.
    Value global = DataManager::sharedManager().globalConfig();
    if (!global.is_object()) global = Value::object();
    if (value) {
      global[key] = *value;
    } else {
      // The key is taken out rather than set to null, so the screens meet a configuration that
      // lacks the entry.
      global.erase(key);
    }
    DataManager::sharedManager().setGlobalConfig(global);
  }
  // The array gives the bitrates and the map gives each one its name, joined by the bitrate as a
  // string: "160" in the array finds {"name": "Really High"} in the map.
  static Value streamConfig(const Value& available, const Value& names) {
    return Value{{"available_bitrates", available}, {"bitrates_map", names}};
  }
  // Walks the sections from top to bottom, so the titles come in row order and not in the order of
  // the taps. It reads the flag on the options, not the table's own selection; tests that need
  // both compare indexPathsForSelectedRows() as well.
  static std::vector<std::string> selectedTitles(const SettingsSections& sections) {
    std::vector<std::string> out;
    for (const auto& section : sections) {
      for (const auto& option : section.contents) {
        if (option->isSelected) out.push_back(option->title);
      }
    }
    return out;
  }
  // Taps the root's row and lets the push finish before asking for the top screen. The result is
  // null when no settings sub-screen came up, so callers assert on it. The table is laid out here
  // so that its rows can be tapped straight away.
  std::shared_ptr<SettingsSubviewVC> openFromRoot(const std::shared_ptr<SettingsVC>& root, const std::string& row) {
    tap(*root->mainTable, root->settingsData, row);
    finish();
    auto subview = topSubview();
    if (subview) subview->mainTable->layoutIfNeeded();
    return subview;
  }
  // A running count of the recorded requests, so a test takes a number before the step and
  // compares it with the one after.
  std::size_t launchFetches() { return service.requestsFor("app.getLaunchData").size(); }
};

// ---------------------------------------------------------------- streaming quality

TEST_F(SettingsSubscreenTest, StreamingQualityListsAutoThenEveryMappedBitrateWithTheLastForSlowNetworks) {
  const Value all = {{"320", {{"name", "Super Duper High"}}},
                     {"160", {{"name", "Really High"}}},
                     {"96", {{"name", "Pretty High"}}},
                     {"12", {{"name", "Low"}}}};
  // "12" stays in the list of available bitrates but loses its name, which makes it a bitrate
  // without a row.
  Value withoutLast = all;
  withoutLast.erase("12");
  struct Case {
    const char* name;
    std::optional<Value> config;
    std::vector<std::string> rows;
    std::vector<std::string> details;
  };
  // The slow-network hint belongs to the last available bitrate, not to the last row shown. With
  // "12" unnamed its row goes and the hint goes with it: "96" is now the bottom row and its detail
  // stays empty. Without a stream configuration the second section is still there, with no rows.
  const Case cases[] = {
      {"all mapped", streamConfig(Value::array({"320", "160", "96", "12"}), all),
       {"Super Duper High", "Really High", "Pretty High", "Low"}, {"", "", "", "Best for 2G"}},
      {"last unmapped", streamConfig(Value::array({"320", "160", "96", "12"}), withoutLast),
       {"Super Duper High", "Really High", "Pretty High"}, {"", "", ""}},
      {"no stream config", std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setGlobal("stream_config", c.config);
    auto root = openSettings();
    auto subview = openFromRoot(root, "Streaming Quality");
    ASSERT_NE(subview, nullptr);
    EXPECT_EQ(subview->title(), "Streaming Quality");
    // Auto stands alone in section 0 and the bitrates follow in section 1, so the count is two in
    // every case, even when no bitrate is listed.
    ASSERT_EQ(subview->settingOptions.size(), 2u);
    EXPECT_EQ(titles(subview->settingOptions[0]), (std::vector<std::string>{"Auto"}));
    EXPECT_EQ(subview->settingOptions[0].contents[0]->meta, "Recommended");
    EXPECT_EQ(titles(subview->settingOptions[1]), c.rows);
    std::vector<std::string> details;
    for (const auto& option : subview->settingOptions[1].contents) details.push_back(option->meta);
    EXPECT_EQ(details, c.details);
    // No case picks a quality, so Auto is the one checked row each time.
    EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Auto"}));
    // Takes the settings screens off the stack, so the next case opens its own from the root with
    // its own configuration.
    nc()->popToRoot(false);
    finish();
  }
}

TEST_F(SettingsSubscreenTest, ChoosingAStreamingQualityStoresItForPlaybackAndTheNextVisit) {
  setGlobal("stream_config", streamConfig(Value::array({"320", "160", "96"}),
                                          {{"320", {{"name", "Super Duper High"}}},
                                           {"160", {{"name", "Really High"}}},
                                           {"96", {{"name", "Pretty High"}}}}));
  auto root = openSettings();
  auto subview = openFromRoot(root, "Streaming Quality");
  ASSERT_NE(subview, nullptr);
  // One tap has to reach four places: the selection on this screen, the automatic flag, the stored
  // bitrate and the detail text of the root's row.
  tap(*subview->mainTable, subview->settingOptions, "Really High");
  EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Really High"}));
  EXPECT_FALSE(UserData::getAutoBitrate());
  // The number comes from the bitrate's key, not from its position: the row is the second of its
  // section, yet 160 is stored.
  EXPECT_EQ(UserData::getUserSelectedBitrate(), 160);
  // The root is still below this screen, so its row is updated in place and not by opening the
  // settings again.
  EXPECT_EQ(row(root->settingsData, "Streaming Quality")->meta, "Really High");

  // Leaves and comes back, so the selection now has to be worked out from the stored values.
  nc()->pop(true);
  finish();
  subview = openFromRoot(root, "Streaming Quality");
  ASSERT_NE(subview, nullptr);
  EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Really High"}));
  // Section 0 holds only Auto, and 160 is the second of 320, 160 and 96, which gives row 1 of
  // section 1.
  EXPECT_EQ(subview->mainTable->indexPathsForSelectedRows(),
            (std::vector<platform::IndexPath>{platform::IndexPath::forRow(1, 1)}));

  tap(*subview->mainTable, subview->settingOptions, "Auto");
  EXPECT_TRUE(UserData::getAutoBitrate());
  // The choice is single across both sections: picking Auto in section 0 also clears the bitrate
  // in section 1.
  EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Auto"}));
  EXPECT_EQ(row(root->settingsData, "Streaming Quality")->meta, "Auto");
}

// ---------------------------------------------------------------- music languages

TEST_F(SettingsSubscreenTest, RootLanguagesAreStoredInRowOrderAndTheLastOneCannotBeRemoved) {
  // The supported languages give the rows and their order. They are stored in lower case and shown
  // with a capital, so "hindi" is the row "Hindi"; taps go by the shown title and the stored list
  // is compared in lower case.
  setGlobal("supported_languages", Value::array({"hindi", "english", "punjabi"}));
  AppData::setLanguages({"hindi"});
  std::vector<std::string> changes;
  // Records each language notification, so the test can tell a post on every tap from a single
  // post on leaving.
  auto token = world().notifications().addObserver(SettingsSubviewVC::kLanguageChangeNotification, nullptr,
                                                   [&](const platform::Notification& n) { changes.push_back(n.name); });
  auto root = openSettings();
  auto subview = openFromRoot(root, "Music Languages");
  ASSERT_NE(subview, nullptr);
  EXPECT_EQ(titles(subview->settingOptions[0]), (std::vector<std::string>{"Hindi", "English", "Punjabi"}));
  EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Hindi"}));

  tap(*subview->mainTable, subview->settingOptions, "English");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi", "english"}));
  tap(*subview->mainTable, subview->settingOptions, "Punjabi");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi", "english", "punjabi"}));
  // The taps only mark the root as needing new data. The mark is used up later, when the root
  // itself disappears.
  EXPECT_TRUE(root->shouldRefreshHomeData);
  EXPECT_EQ(row(root->settingsData, "Music Languages")->meta, AppData::getLanguagesStringWithFormatting(true));

  // In this multiple choice a second tap takes a language out again, so the list shrinks from
  // three back to "hindi".
  tap(*subview->mainTable, subview->settingOptions, "English");
  tap(*subview->mainTable, subview->settingOptions, "Punjabi");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi"}));
  // Deselecting the only one brings it back, with the reason.
  tap(*subview->mainTable, subview->settingOptions, "Hindi");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi"}));
  EXPECT_EQ(selectedTitles(subview->settingOptions), (std::vector<std::string>{"Hindi"}));
  // The refused removal has to be undone in three places: the stored list, the option's flag and
  // the table's own selection. If one were missed, the row would look unselected while the
  // language was still in use.
  EXPECT_EQ(subview->mainTable->indexPathsForSelectedRows(),
            (std::vector<platform::IndexPath>{platform::IndexPath::forRow(0, 0)}));
  finish();
  // The helper joins title and message with a bar, so one comparison covers both texts.
  EXPECT_EQ(dialogOf(subview->navigationController()), std::string("Oops!|") + language_choice::kNoLanguageMessage);
  // Five taps and a refused one have gone by and nothing was posted yet: the change is announced
  // on leaving, not per tap.
  EXPECT_TRUE(changes.empty());

  // Leaving posts the change; the root's disappearance fetches the launch data once.
  if (auto modal = subview->navigationController()->presentedViewController()) modal->dismiss(false);
  finish();
  nc()->pop(true);
  finish();
  EXPECT_EQ(changes.size(), 1u);
  ASSERT_TRUE(settle());
  // Taken only after the traffic of leaving the sub-screen has settled, so the one extra request
  // counted below belongs to the root going away.
  const std::size_t before = launchFetches();
  nc()->pop(true);
  finish();
  ASSERT_TRUE(settle());
  EXPECT_EQ(launchFetches(), before + 1);
  // The fetch clears the mark. That is why showing the same root again and leaving it, with no new
  // choice between, keeps the count at before + 1.
  EXPECT_FALSE(root->shouldRefreshHomeData);
  nc()->push(root, false);
  finish();
  nc()->pop(false);
  finish();
  ASSERT_TRUE(settle());
  EXPECT_EQ(launchFetches(), before + 1) << "no second fetch without a new change";
}

TEST_F(SettingsSubscreenTest, TheHomeBannerPresentsTheChooserModallyWithoutACloseButton) {
  setGlobal("supported_languages", Value::array({"english", "hindi"}));
  AppData::setLanguages({"english"});
  auto home = std::dynamic_pointer_cast<HomeVC>(nc()->viewControllers().front());
  ASSERT_NE(home, nullptr);
  home->showLanguageSelect();
  finish();
  // The chooser comes wrapped in a navigation controller of its own, so the test goes from the
  // home screen to the presented controller and from there to its top screen.
  auto modal = std::dynamic_pointer_cast<MelvoNC>(home->presentedViewController());
  ASSERT_NE(modal, nullptr);
  auto chooser = std::dynamic_pointer_cast<SettingsSubviewVC>(modal->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->title(), "");
  EXPECT_EQ(chooser->getScreenName(), "");
  EXPECT_TRUE(chooser->navigationItem().rightBarButtonItems().empty()) << "no close button";
  // Showing the chooser is enough to count the languages as set; no row has been tapped at this
  // point.
  EXPECT_TRUE(UserData::languagesSet());
  chooser->mainTable->layoutIfNeeded();

  tap(*chooser->mainTable, chooser->settingOptions, "Hindi");
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"english", "hindi"}));
  tap(*chooser->mainTable, chooser->settingOptions, "English");
  tap(*chooser->mainTable, chooser->settingOptions, "Hindi");
  // The path is english, then both, then hindi alone. The last tap would empty the list, so hindi
  // is put back and the dialog comes up.
  EXPECT_EQ(AppData::getLanguagesArray(), (std::vector<std::string>{"hindi"})) << "the last one stays";
  finish();
  ASSERT_EQ(dialogOf(modal), std::string("Oops!|") + language_choice::kNoLanguageMessage);
  // Answers the dialog first, so that nothing is presented on top of the chooser when it is
  // dismissed below.
  std::dynamic_pointer_cast<ModalVC>(modal->presentedViewController())->handleActionAt(0);
  finish();

  // Back dismisses the whole modal controller.
  chooser->dismissSettings();
  finish();
  EXPECT_EQ(home->presentedViewController(), nullptr) << "the modal controller is gone";
}

TEST_F(SettingsSubscreenTest, APageCanPushTheChooserOntoItsOwnStack) {
  setGlobal("supported_languages", Value::array({"english", "hindi"}));
  // The page reaches the chooser only through this port in the world, without knowing the settings
  // screen behind it.
  auto* port = world().find<LanguageSelectorPort>();
  ASSERT_NE(port, nullptr);
  auto opener = SettingsVC::create();
  nc()->push(opener, false);
  finish();
  int checks = 0;
  LanguageChooserRequest request;
  request.title = "Music Languages";
  // This request brings its own rows and its own check, in place of the home banner's chooser.
  request.isLanguageSelector = false;
  // English starts selected. Hindi leaves the flag out and so starts unselected, which is why the
  // first tap below adds it.
  request.settingOptions = Value::array({{{"noHeader", false}, {"type", 120},
                                          {"contents", Value::array({{{"type", 10}, {"title", "English"}, {"selected", true}},
                                                                     {{"type", 10}, {"title", "Hindi"}}})}}});
  std::vector<std::string> seen;
  // The check captures locals by reference, so the chooser may only be tapped while they live. It
  // runs after the selection has changed: the tap on Hindi already reports both titles.
  request.selectionCheck = [&](LanguageSelection& chooser) {
    ++checks;
    seen = chooser.selectedTitles();
  };
  // The request is moved away here, so it must be complete before this call and not be read
  // afterwards.
  port->pushLanguageChooser(opener, std::move(request));
  finish();
  auto chooser = topSubview();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->title(), "Music Languages");
  EXPECT_FALSE(chooser->navigationItem().rightBarButtonItems().empty()) << "the close button stays";
  chooser->mainTable->layoutIfNeeded();
  tap(*chooser->mainTable, chooser->settingOptions, "Hindi");
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"English", "Hindi"}));
  tap(*chooser->mainTable, chooser->settingOptions, "English");
  EXPECT_EQ(checks, 2) << "a deselection runs the check in multiple mode";
  EXPECT_EQ(seen, (std::vector<std::string>{"Hindi"}));
  chooser->dismissSettings();
  finish();
  // The chooser was pushed and not presented, so the same dismissSettings() call removes one
  // screen from the stack and the opener shows again.
  EXPECT_EQ(nc()->topViewController(), opener) << "back pops";
}

// ---------------------------------------------------------------- quick action

TEST_F(SettingsSubscreenTest, QuickActionOffersNoneAndSetVekTuneAndThePreviewFollowsTheChoice) {
  // None is stored as 0 and Set VekTune as 3, so a stored 1 matches neither row and the screen
  // opens without a checkmark.
  Settings::setCellSecondOption(1);
  std::vector<std::string> refreshes;
  auto token = world().notifications().addObserver(kForceRefreshNotification, nullptr,
                                                   [&](const platform::Notification& n) { refreshes.push_back(n.name); });
  // The caller-tune screens make a root only for this, without loading its view.
  auto owner = SettingsVC::create();
  // The owner is on no navigation stack, so it is told which controller to push on.
  owner->showCellSecondaryOptions(nc());
  // After the reset the test holds only this weak reference. If the owner is still alive,
  // something that belongs to the opened screen keeps it.
  std::weak_ptr<SettingsVC> weakOwner = owner;
  owner.reset();
  finish();
  auto subview = std::dynamic_pointer_cast<SSVC_CellSecondary>(topSubview());
  ASSERT_NE(subview, nullptr);
  subview->mainTable->layoutIfNeeded();
  EXPECT_EQ(subview->title(), "Quick Action");
  EXPECT_EQ(titles(subview->settingOptions[0]), (std::vector<std::string>{"None", "Set VekTune"}));
  EXPECT_TRUE(selectedTitles(subview->settingOptions).empty()) << "stored 1 checks neither";
  EXPECT_FALSE(weakOwner.expired()) << "the rows keep the screen that built them";

  auto preview = subview->preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(subview->mainTable->tableFooterView(), preview);
  EXPECT_FLOAT_EQ(preview->frame().height(), 77);
  // The preview hangs below the last section. That section's footer must then be as tall as its
  // text needs and no taller.
  const long last = static_cast<long>(subview->settingOptions.size()) - 1;
  EXPECT_FLOAT_EQ(*subview->heightForFooter(*subview->mainTable, last),
                  SectionFooterView::getHeight(subview->settingOptions[0].footer, subview->mainTable.get()))
      << "the preview keeps the clearance away";

  // Looks the row up afresh on each call, since a choice may replace the row and a kept pointer
  // would then show the old one.
  auto previewRow = [&] { return std::dynamic_pointer_cast<MediaCell>(subview->preview()->subviews().front()); };
  tap(*subview->mainTable, subview->settingOptions, "Set VekTune");
  EXPECT_EQ(Settings::singleton().cellSecondOption(), 3);
  ASSERT_NE(previewRow(), nullptr);
  // With two buttons the accessory is a view other than the options button. With one, the
  // accessory is the options button itself, as the check after choosing None shows.
  EXPECT_NE(previewRow()->accessoryView(), previewRow()->optionsButton()) << "options and the caller-tune button";

  tap(*subview->mainTable, subview->settingOptions, "None");
  EXPECT_EQ(Settings::singleton().cellSecondOption(), 0);
  // The choice is kept both as a number, 0, and as its title under the settings key, and the two
  // must agree.
  EXPECT_EQ(Settings::singleton().getStringForKey(SK_cellSecondOption), std::optional<std::string>("None"));
  EXPECT_EQ(previewRow()->accessoryView(), previewRow()->optionsButton()) << "the second button is gone";
  // One refresh for each of the two choices, so that lists can redraw their rows with the new
  // button.
  EXPECT_EQ(refreshes.size(), 2u);
  int noneClicks = 0;
  // Counts the entries that begin with the click prefix and also mention "none" in quotes. Other
  // events and the click on the other row are left out.
  for (const auto& e : events()) noneClicks += e.rfind("iphone:click;|", 0) == 0 && e.find("\"none\"") != std::string::npos;
  EXPECT_EQ(noneClicks, 1);
}

// ---------------------------------------------------------------- download options

TEST_F(SettingsSubscreenTest, DownloadOptionsShowTheSyncStateAndTheClearDialogRecordsItsButtons) {
  // Set before the screen is made, because the sync row takes its title and availability from this
  // state.
  SyncManager::sharedManager().setIsSyncFinished(false);
  auto options = SSVC_ProOptions::create();
  options->setTitle("Download Options");
  nc()->push(options, false);
  finish();
  options->mainTable->layoutIfNeeded();
  auto sync = options->settingOptions[2].contents[0];
  EXPECT_EQ(sync->title, "Preparing Sync");
  EXPECT_FALSE(sync->isAvailable);
  EXPECT_TRUE(options->startingSync());

  // Two taps switch the option on and off again, so it must end unselected.
  tap(*options->mainTable, options->settingOptions, "Download Over Cellular");
  finish();
  tap(*options->mainTable, options->settingOptions, "Download Over Cellular");
  EXPECT_FALSE(options->settingOptions[1].contents[0]->isSelected);
  EXPECT_EQ(countEvents("iphone:settings:sync_over_cell:off:click;"), 2);

  tap(*options->mainTable, options->settingOptions, "Clear Downloads");
  finish();
  auto dialog = std::dynamic_pointer_cast<ModalVC>(nc()->presentedViewController());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->dialogTitle(), "Clear All Downloads");
  EXPECT_EQ(dialog->dialogMessage(),
            "Are you sure? You can always download all your music again by tapping \"Sync Downloads\".");
  // Button 0 confirms and button 1 declines, as the "yes" and "no" events below show.
  dialog->handleActionAt(0);
  finish();
  // The row is read again from the options, since the earlier pointer may be to a replaced one.
  // After the clear it reads "Sync Downloads" and can be tapped.
  EXPECT_EQ(options->settingOptions[2].contents[0]->title, "Sync Downloads");
  EXPECT_TRUE(options->settingOptions[2].contents[0]->isAvailable);
  // The tap and the answer are logged apart: the row's own event has an empty middle part, the
  // dialog's event carries the button.
  EXPECT_EQ(countEvents("iphone:settings:clear_cache::click;"), 1);
  EXPECT_EQ(countEvents("iphone:settings:clear_cache:yes:click;"), 1);

  tap(*options->mainTable, options->settingOptions, "Clear Downloads");
  finish();
  dialog = std::dynamic_pointer_cast<ModalVC>(nc()->presentedViewController());
  ASSERT_NE(dialog, nullptr);
  dialog->handleActionAt(1);
  finish();
  EXPECT_EQ(countEvents("iphone:settings:clear_cache:no:click;"), 1);
}

// ---------------------------------------------------------------- fetch types

TEST_F(SettingsSubscreenTest, AFetchTypeAsksTheServiceAndOnlySuccessOffersSave) {
  struct Case {
    const char* name;
    std::int32_t fetchType;
    bool signedIn;
    const char* method;
    bool saveOffered;
  };
  // Save is offered only after a successful answer. Type 2 still sends its request when signed
  // out, but the answer is a failure and no button appears. Type 7 has no method, so no request
  // may go out at all.
  const Case cases[] = {
      {"preferences", 1, true, "user.getMessagePreference", true},
      {"own details", 3, true, "user.getDetails", true},
      {"signed out", 2, false, "user.getMessagePreference", false},
      {"nothing to fetch", 7, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn) {
      // The service's login cookies, as a sign-in leaves them.
      bool answered = false;
      const Value login{{"phoneNumber", "9876501234"}, {"token", "t"}};
      // Both callbacks end the wait, so a refused login cannot hang the test. The wait also keeps
      // the login value alive, which is passed by pointer.
      API::POST(
          "user.nonVekSDKLogin", &login, true, [&](const Value&) { answered = true; },
          [&](const OptionalError&) { answered = true; });
      ASSERT_TRUE(waitFor([&] { return answered; }));
    }
    // Drops the login request, so the counts below cover only what the screen asks for.
    service.clearRequests();
    auto screen = SettingsSubviewVC::create();
    // Must be set before the push, because the screen starts its fetch when it is shown.
    screen->fetchType = c.fetchType;
    nc()->push(screen, false);
    finish();
    ASSERT_TRUE(settle());
    if (c.method != nullptr) {
      ASSERT_EQ(service.requestsFor(c.method).size(), 1u);
      // The request names no user id; the user is known by the login cookies.
      EXPECT_FALSE(service.requestsFor(c.method)[0].param("uid").has_value());
    } else {
      EXPECT_EQ(service.requestCount(), 0u);
    }
    EXPECT_EQ(screen->navSave() != nullptr, c.saveOffered);
    if (screen->navSave()) EXPECT_FALSE(screen->navSave()->isEnabled()) << "nothing to save yet";
    // A screen that fetches nothing may have no spinner at all; where there is one, it must have
    // stopped.
    if (screen->spinner()) EXPECT_FALSE(screen->spinner()->isAnimating());
    EXPECT_EQ(nc()->topViewController(), screen) << "a failure leaves the screen";
    nc()->popToRoot(false);
    finish();
    // Signs out again, so a case starts signed in only if it logs in itself. The signed-out case
    // follows two signed-in ones and depends on this.
    platform::CookieStorage::shared().removeAll();
  }
}

}  // namespace
}  // namespace melvo::test

namespace melvo::test {
namespace {

TEST_F(SettingsSubscreenTest, UnsavedChangesAskBeforeLeavingUntilASaveSucceeds) {
  auto screen = SettingsSubviewVC::create();
  nc()->push(screen, false);
  finish();
  screen->addSaveButtonToNav();
  ASSERT_NE(screen->navSave(), nullptr);
  EXPECT_FALSE(screen->navSave()->isEnabled());

  // Marks the screen as changed, which enables Save and brings the cancel button into the bar.
  screen->needsSave();
  EXPECT_TRUE(screen->hasUnsavedChanges());
  EXPECT_TRUE(screen->navSave()->isEnabled());
  ASSERT_NE(screen->navCancelButton(), nullptr);
  // With changes pending, cancelling does not pop; it presents the question instead.
  screen->cancelSettings();
  finish();
  EXPECT_EQ(dialogOf(screen).rfind("Unsaved Changes|", 0), 0u) << dialogOf(screen);
  // Closes the question without an answer, so no button's action runs. The screen stays, and so do
  // its unsaved changes.
  std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController())->dismissWithoutCallbacks();
  finish();
  EXPECT_EQ(nc()->topViewController(), screen);

  // While saving, the table is dimmed and takes no touches, so the values cannot change under the
  // request.
  screen->beginSaving();
  finish();
  EXPECT_TRUE(screen->isSaving());
  EXPECT_FALSE(screen->mainTable->isUserInteractionEnabled());
  EXPECT_FLOAT_EQ(screen->mainTable->alpha(), 0.21f);
  ASSERT_NE(screen->spinner(), nullptr);
  EXPECT_TRUE(screen->spinner()->isAnimating());
  // A successful end undoes the lock and also clears the unsaved mark, which disables Save again.
  screen->endSaving(true);
  finish();
  EXPECT_FALSE(screen->isSaving());
  EXPECT_FALSE(screen->hasUnsavedChanges());
  EXPECT_TRUE(screen->mainTable->isUserInteractionEnabled());
  EXPECT_FLOAT_EQ(screen->mainTable->alpha(), 1);
  EXPECT_FALSE(screen->navSave()->isEnabled());
  // The same call as before, now with nothing pending, so it leaves without asking.
  screen->cancelSettings();
  finish();
  EXPECT_NE(nc()->topViewController(), screen) << "nothing unsaved: leaving pops";
}

TEST_F(SettingsSubscreenTest, AChoiceCellShowsItsCheckmarkOnlyForASelectedRowAfterReuse) {
  auto screen = SettingsSubviewVC::create();
  // Thirty rows are more than fit on the screen, so scrolling has to hand cells on. Only row 0 is
  // selected, which makes any other checkmark one left over from reuse.
  for (int i = 0; i < 30; ++i) {
    auto option = SettingOption::make();
    option->type = SettingOptionType::Choice;
    option->title = "Choice " + std::to_string(i);
    option->isSelected = i == 0;
    if (screen->settingOptions.empty()) screen->settingOptions.emplace_back();
    screen->settingOptions[0].contents.push_back(option);
  }
  nc()->push(screen, false);
  finish();
  screen->mainTable->layoutIfNeeded();
  auto first = screen->mainTable->cellForRow(platform::IndexPath::forRow(0, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
  // Scrolled to the end, the cells of the first rows serve unselected rows.
  screen->mainTable->scrollToRow(platform::IndexPath::forRow(29, 0), platform::TableViewScrollPosition::Bottom, false);
  // The cells for the new position are filled during layout, so this has to come before the
  // visible ones are read.
  screen->mainTable->layoutIfNeeded();
  for (const auto& cell : screen->mainTable->visibleCells()) {
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::None) << cell->textLabel()->text();
  }
}

}  // namespace
}  // namespace melvo::test
