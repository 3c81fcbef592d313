// The settings root screen through the production composition: its sections and rows in each
// state, the chrome heights, the switch rows and the outside actions.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "platform/device/authorization.h"
#include "platform/device/composers.h"
#include "platform/storage/configuration.h"
#include "platform/ui/animation.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/switch.h"
#include "platform/ui/url_opener.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "settings_ui/section_footer_view.h"
#include "settings_fixture.h"
#include "support/under_bars.h"

namespace melvo::test {
namespace {

// Drives the settings root by changing the stores, tapping rows and posting notifications, then
// reads back its section list, cells, heights and recorded events. The list is built from the
// stores when the screen opens and again on a rebuild, so a test sets its state first or triggers
// a rebuild after changing it. The helpers sign a user in, ask the screen for its chrome heights
// and count click events.
class SettingsRootTest : public SettingsTest {
 protected:
  // The user data is stored before the logged-in flag is set, so the name is already in place when
  // the signed-in state begins.
  static void signIn(const std::string& username) {
    UserData::singleton().setUserData(Value{{"id", "u1"}, {"uid", "u1"}, {"username", username}});
    UserData::singleton().setLoggedIn(true);
  }
  // The screen has to answer with a height for the section asked about, because the result is
  // dereferenced directly.
  static platform::CGFloat footerOf(SettingsVC& screen, long section) {
    return *screen.heightForFooter(*screen.mainTable, section);
  }
  static platform::CGFloat headerOf(SettingsVC& screen, long section) {
    return *screen.heightForHeader(*screen.mainTable, section);
  }
  // The measured height of the footer text alone; the tests add the further 20 points and the
  // bottom clearance that the last section gets.
  static double condensedFooter(SettingsVC& screen) {
    return SectionFooterView::getHeight(SettingsVC::footerText(), screen.mainTable.get(), true);
  }
  // Click events recorded so far whose detail names the entity id.
  int clicksFor(const std::string& entityId) {
    int n = 0;
    for (const auto& e : events()) {
      // The first test accepts only events that begin with the click prefix. The id is searched
      // with its quotes, so an id that is merely part of a longer one does not count.
      if (e.rfind("iphone:click;|", 0) == 0 && e.find("\"" + entityId + "\"") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(SettingsRootTest, LoggedOutListsTheSignInRowAndEndsWithTheFooterUnderTheAboutSection) {
  auto screen = openSettings();
  ASSERT_EQ(screen->title(), "Settings");
  EXPECT_EQ(sectionTitles(screen->settingsData),
            (std::vector<std::string>{"", "Music & Playback", "Styles", "Notifications", "VekMelvo"}));
  EXPECT_EQ(titles(screen->settingsData[0]), (std::vector<std::string>{"Log In", "Go Offline"}));
  EXPECT_TRUE(screen->settingsData[0].contents[0]->displayHighlighted);
  EXPECT_EQ(titles(screen->settingsData[1]),
            (std::vector<std::string>{"Streaming Quality", "Music Languages", "Lyrics", "Annotations", "Autoplay",
                                      "Videos", "Disable Explicit Content", "Clear Listening History",
                                      "Clear Recent Searches"}));
  EXPECT_EQ(titles(screen->settingsData[2]),
            (std::vector<std::string>{"Dark Mode", "Auto Darken", "Match System", "Quick Action"}));
  EXPECT_EQ(screen->settingsData[4].footer, SettingsVC::footerText());
  EXPECT_NE(SettingsVC::footerText().find("\u00A9 "), std::string::npos);
  EXPECT_NE(SettingsVC::footerText().find(platform::Configuration::current().string(platform::settings::makerName)),
            std::string::npos);
  // The version line must start on a new line of its own and carry the build number in
  // parentheses.
  EXPECT_NE(SettingsVC::footerText().find("\nVersion " + AppData::getAppVersion() + " (" + AppData::getBuildNumber() + ")"),
            std::string::npos);

  EXPECT_FLOAT_EQ(headerOf(*screen, 0), 21);
  EXPECT_FLOAT_EQ(footerOf(*screen, 3), 20) << "a section without footer text";
  // The last section adds the bottom clearance to its footer; section 3 above, which has no text,
  // gets the plain 20 points.
  EXPECT_FLOAT_EQ(footerOf(*screen, 4), condensedFooter(*screen) + 20 + Layout::bottomClearance());
  // The highlighted sign-in row is drawn by a cell of the highlighted kind.
  auto cell = std::dynamic_pointer_cast<SettingsCell>(screen->mainTable->cellForRow(platform::IndexPath::forRow(0, 0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "SettingsInline-Options-Highlighted");
  EXPECT_TRUE(cell->isHighlightedRow());
  // Its chevron reads on the teal as its title does.
  ASSERT_NE(cell->accessoryView(), nullptr);
  const platform::Color teal = Styles_n::highlightColor();
  const platform::Color tint = cell->accessoryView()->tintColor();
  // The tint may be translucent, so its opaque colour is mixed into the teal by its alpha to get
  // the colour actually seen. That colour must contrast with the teal as well as white does, with
  // 0.01 allowed for rounding.
  EXPECT_GE(platform::contrastRatio(teal.blend(tint.withAlpha(1), tint.alpha()), teal),
            platform::contrastRatio(platform::Color::whiteColor(), teal) - 0.01f)
      << tint.description();

  // The debug switch adds its section before the about section, with the footer as well.
  AppData::getSingleton().allowCrashForDebugging(true);
  // Lets the work started by the debug switch run, so that the open screen has rebuilt its list
  // before it is read.
  world().runUntilIdle();
  ASSERT_EQ(screen->settingsData.size(), 6u);
  // The new section takes index 4 and pushes the about section to index 5, which makes six in all.
  EXPECT_EQ(screen->settingsData[4].title, "For Debug Builds Only");
  EXPECT_EQ(screen->settingsData[4].footer, SettingsVC::footerText());
}

TEST_F(SettingsRootTest, SignedOutTheFirstRowsStartBelowTheBars) {
  // "Log In" and "Go Offline" show whole below the navigation bar the screen is pushed under.
  auto screen = openSettings();
  window->layoutIfNeeded();
  auto& table = *screen->mainTable;
  // Starts from the safe area's top and moves down to the navigation bar's lower edge when the bar
  // is shown, so the row is checked against whichever reaches lower.
  platform::CGFloat barsBottom = window->windowSafeAreaInsets().top;
  if (!nc()->isNavigationBarHidden()) {
    auto& bar = nc()->navigationBar();
    barsBottom = std::max(barsBottom, bar.convertRectTo(bar.bounds(), nullptr).maxY());
  }
  auto first = table.cellForRow(platform::IndexPath::forRow(0, 0));
  ASSERT_TRUE(first);
  // Both edges are converted to the same null target and can be compared directly. Half a point of
  // slack absorbs rounding: with bars ending at 88, a row starting at 87.5 still passes.
  EXPECT_GE(first->convertRectTo(first->bounds(), nullptr).minY() + 0.5f, barsBottom);
  EXPECT_EQ(underBarFaults(*window), std::vector<std::string>{});
}

TEST_F(SettingsRootTest, LoggedInRowsDependOnTheUserNameAndTheLogOutSectionCarriesTheFooter) {
  struct Case {
    const char* username;
    std::vector<std::string> rows;
  };
  // The names differ in that the first is an e-mail address, and only that user gets the "Change
  // Password" row.
  const Case cases[] = {
      {"listener@example.com", {"Edit Profile", "Change Password", "QR Scanner", "Go Offline"}},
      {"vek_listener", {"Edit Profile", "QR Scanner", "Go Offline"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username);
    signIn(c.username);
    auto screen = openSettings();
    EXPECT_EQ(titles(screen->settingsData[0]), c.rows);
    // The five signed-out sections plus the one holding "Log Out".
    ASSERT_EQ(screen->settingsData.size(), 6u);
    const SettingsSection& last = screen->settingsData.back();
    EXPECT_TRUE(last.noHeader);
    EXPECT_EQ(titles(last), (std::vector<std::string>{"Log Out"}));
    EXPECT_EQ(last.footer, SettingsVC::footerText());
    // The footer text belongs to whichever section comes last, so the about section at index 4
    // loses it once "Log Out" follows.
    EXPECT_EQ(screen->settingsData[4].footer, "");
    // No blank band above the user's rows: the header shows nothing, so it is no taller than
    // the signed-out one.
    EXPECT_FLOAT_EQ(headerOf(*screen, 0), 21);
    EXPECT_FLOAT_EQ(footerOf(*screen, 4), 10) << "the about section, second last";
    EXPECT_FLOAT_EQ(footerOf(*screen, 5), condensedFooter(*screen) + 20 + Layout::bottomClearance());
    // Takes this screen off the stack, so the next name gets a newly built root pushed from the
    // same starting point.
    nc()->popToRoot(false);
    finish();
  }
}

TEST_F(SettingsRootTest, OfflineRowsAreDisabledAndInertWhileTheOfflineUsableOnesStayOn) {
  // Offline mode is entered and settled before the screen opens, because the rows take their
  // availability from it when they are built.
  AppDataState::getSingleton().setHardOffline();
  world().runUntilIdle();
  ASSERT_TRUE(AppDataState::getSingleton().isInOfflineMode());
  auto screen = openSettings();
  EXPECT_EQ(titles(screen->settingsData[0]), (std::vector<std::string>{"Log In", "Go Online"}));
  for (const char* title : {"Log In", "Streaming Quality", "Music Languages", "Lyrics", "Annotations",
                            "Mobile Notifications", "Email Notifications"}) {
    EXPECT_FALSE(row(screen->settingsData, title)->isAvailable) << title;
  }
  // These rows stay available offline, among them "Go Online", which is the way back out of this
  // state.
  for (const char* title : {"Go Online", "Autoplay", "Videos", "Disable Explicit Content", "Clear Listening History",
                            "Clear Recent Searches", "Match System", "Quick Action", "Share", "Contact Us",
                            "Help & FAQ", "Terms & Privacy"}) {
    EXPECT_TRUE(row(screen->settingsData, title)->isAvailable) << title;
  }
  // A disabled stacked switch that is not usable offline names it in its cell's id.
  auto at = *find(screen->settingsData, "Lyrics");
  // The row is brought into view and laid out first, so that the table has a cell to give for it.
  screen->mainTable->scrollToRow(at, platform::TableViewScrollPosition::Middle, false);
  screen->mainTable->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<SettingsCell>(screen->mainTable->cellForRow(at));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "SettingsStacked-Switch-Disabled-NoOffline");
  EXPECT_FALSE(cell->toggleSwitch()->isEnabled());
  // Its dimmed title and detail are disabled labels, not faint words (the picture check reads them so).
  EXPECT_FALSE(cell->textLabel()->isEnabled());
  EXPECT_FALSE(cell->detailTextLabel()->isEnabled());
  // "Autoplay" sits two rows below "Lyrics" in the same section, so the scroll above serves for it
  // as well.
  auto usable = std::dynamic_pointer_cast<SettingsCell>(
      screen->mainTable->cellForRow(*find(screen->settingsData, "Autoplay")));
  ASSERT_NE(usable, nullptr);
  EXPECT_TRUE(usable->textLabel()->isEnabled());

  // The value is read before the taps and compared afterwards, so the check holds whichever way
  // the preference starts.
  const bool lyrics = Settings::singleton().isLyricsEnabled();
  tap(*screen->mainTable, screen->settingsData, "Lyrics");
  tap(*screen->mainTable, screen->settingsData, "Streaming Quality");
  finish();
  EXPECT_EQ(Settings::singleton().isLyricsEnabled(), lyrics);
  EXPECT_EQ(nc()->topViewController(), screen) << "a disabled row opens nothing";
}

TEST_F(SettingsRootTest, DisplayModeRulesDisableTheRowsTheyOverride) {
  Settings& settings = Settings::singleton();
  // Every preference that can override another is set before opening, so the first list shows the
  // rows free of the display mode rules, with only the lyrics rule in force.
  settings.setIsDeviceSettingsEnabled(false);
  settings.setIsAutoDarkMode(false);
  settings.setIsLyricsEnabled(false);
  auto screen = openSettings();
  EXPECT_FALSE(row(screen->settingsData, "Annotations")->isAvailable) << "lyrics off";
  EXPECT_TRUE(row(screen->settingsData, "Dark Mode")->isAvailable);
  EXPECT_FALSE(row(screen->settingsData, "Dark Mode")->displayStacked);
  EXPECT_EQ(row(screen->settingsData, "Dark Mode")->meta, "");

  settings.setIsAutoDarkMode(true);
  settings.setIsDarkMode(true);
  // Changing the store directly does not stand in for a tap, so the list is rebuilt by hand; rows
  // are then looked up again by title in the new list.
  screen->initData();
  auto dark = row(screen->settingsData, "Dark Mode");
  EXPECT_FALSE(dark->isAvailable);
  EXPECT_TRUE(dark->displayStacked);
  // While dark mode is on the detail names the end of the night period, and while it is off the
  // start, which is when the state next changes.
  EXPECT_EQ(dark->meta, "Auto  \u00B7  On until " + Settings::nightModeEndTimeString());
  settings.setIsDarkMode(false);
  // Read from the function and not from the row, because the list has not been rebuilt since dark
  // mode was turned off.
  EXPECT_EQ(SettingsVC::darkModeDetails(), "Auto  \u00B7  Off until " + Settings::nightModeStartTimeString());
  EXPECT_EQ(row(screen->settingsData, "Auto Darken")->meta,
            "from " + Settings::nightModeStartTimeString() + " \u2013 " + Settings::nightModeEndTimeString());

  // Following the device overrides both the manual and the automatic mode, so both rows go
  // inactive while "Match System" itself stays usable to undo it.
  settings.setIsDeviceSettingsEnabled(true);
  screen->initData();
  EXPECT_FALSE(row(screen->settingsData, "Dark Mode")->isAvailable);
  EXPECT_FALSE(row(screen->settingsData, "Auto Darken")->isAvailable);
  EXPECT_TRUE(row(screen->settingsData, "Match System")->isAvailable);
}

TEST_F(SettingsRootTest, TappingLyricsRebuildsMovesOnlyItsSwitchAndRecordsTheNewState) {
  Settings::singleton().setIsLyricsEnabled(true);
  Settings::singleton().setIsAnnotationEnabled(true);
  auto screen = openSettings();
  // Drops what opening the screen recorded, so that only animations caused by the tap are counted.
  platform::AnimationRecorder::current().clear();
  tap(*screen->mainTable, screen->settingsData, "Lyrics");
  screen->mainTable->layoutIfNeeded();
  EXPECT_FALSE(Settings::singleton().isLyricsEnabled());
  EXPECT_EQ(screen->selectedText, "Lyrics");
  EXPECT_FALSE(row(screen->settingsData, "Lyrics")->isSelected) << "rebuilt from the store";
  EXPECT_FALSE(row(screen->settingsData, "Annotations")->isAvailable);
  // Both switches turned off; the tapped one slid (its cells may be drawn more than once).
  int slides = 0;
  // Each comparison adds 1 or 0, so this counts the records lasting exactly 0.25 seconds, the
  // duration taken here as a switch slide.
  for (const auto& record : platform::AnimationRecorder::current().records()) slides += record.duration == 0.25;
  EXPECT_GE(slides, 1);
  // A cell slides its switch only for the row last touched.
  for (const char* title : {"Lyrics", "Annotations"}) {
    auto cell = SettingsCell::create(platform::TableViewCellStyle::Subtitle, "SettingsStacked-Switch");
    auto on = SettingOption::make();
    on->type = SettingOptionType::Switch;
    on->title = title;
    on->isSelected = true;
    // The first data puts the switch on, and the recorder is cleared after it, so only the later
    // change to off can leave a record.
    cell->setData(on);
    platform::AnimationRecorder::current().clear();
    // A copy is changed instead of the row the cell was given, as a rebuild would hand the cell a
    // new row object with the new state.
    auto off = std::make_shared<SettingOption>(*on);
    off->isSelected = false;
    // The touched title must be set before the data, because the cell decides while taking the
    // data whether to slide. With "Lyrics" touched, the "Lyrics" cell records one animation and
    // the "Annotations" cell none, though both end up off.
    cell->setCurrentSelectedText("Lyrics");
    cell->setData(off);
    EXPECT_FALSE(cell->toggleSwitch()->isOn());
    EXPECT_EQ(platform::AnimationRecorder::current().records().size(), std::string(title) == "Lyrics" ? 1u : 0u)
        << title;
  }
  // The event names the state after the tap: lyrics were on, so one "off" click is recorded and no
  // "on" click.
  EXPECT_EQ(clicksFor("lyrics_toggle_off"), 1);
  EXPECT_EQ(clicksFor("lyrics_toggle_on"), 0);
}

TEST_F(SettingsRootTest, SwitchRowsFlipTheirPreferencesExplicitContentIncluded) {
  struct Case {
    const char* title;
    // Reads the preference from the store at each call, so the same function serves before and
    // after the tap.
    bool (*read)();
    // The event id without its "on" or "off" ending; null skips the event check for that row.
    const char* onEvent;
  };
  const Case cases[] = {
      {"Disable Explicit Content", [] { return Settings::singleton().disableExplicit(); }, nullptr},
      {"Autoplay", [] { return Settings::singleton().isAutoPlay(); }, nullptr},
      {"Videos", [] { return Settings::singleton().isVideoEnabled(); }, nullptr},
      {"Match System", [] { return Settings::singleton().isDeviceSettingsEnabled(); }, "use_device_settings_toggle_"},
  };
  // One screen serves all the cases, so each tap works on the list as the previous one left it.
  auto screen = openSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const bool before = c.read();
    tap(*screen->mainTable, screen->settingsData, c.title);
    EXPECT_EQ(c.read(), !before);
    EXPECT_EQ(row(screen->settingsData, c.title)->isSelected, !before) << "the list shows the stored state";
    // The ending is the new state: a preference that was off before the tap must record
    // "use_device_settings_toggle_on" once.
    if (c.onEvent != nullptr) EXPECT_EQ(clicksFor(std::string(c.onEvent) + (before ? "off" : "on")), 1);
  }
}

TEST_F(SettingsRootTest, CameraRefusedOnTheFirstAskShowsNothingAndTheNextTapShowsTheToast) {
  signIn("vek_listener");
  auto& camera = platform::CameraAuthorization::current();
  // With no decision made yet, the first tap has to bring up the system prompt, which is set to be
  // refused.
  camera.setStatus(platform::CameraAuthorizationStatus::NotDetermined);
  camera.userGrantsAccess = false;
  auto screen = openSettings();
  tap(*screen->mainTable, screen->settingsData, "QR Scanner");
  world().runUntilIdle();
  EXPECT_EQ(camera.promptCount(), 1);
  // The user has just answered the prompt, so the refusal is not followed by a message and no
  // scanner is requested.
  EXPECT_FALSE(AppAlert::getSingleton().simpleAlertShowing);
  EXPECT_EQ(screen->scannerRequests(), 0);

  // The refusal is now a settled status, so this tap goes straight to the toast and the prompt
  // count stays at 1.
  tap(*screen->mainTable, screen->settingsData, "QR Scanner");
  world().runUntilIdle();
  EXPECT_EQ(camera.promptCount(), 1) << "asked once";
  ASSERT_TRUE(AppAlert::getSingleton().simpleAlertLabel);
  EXPECT_EQ(AppAlert::getSingleton().simpleAlertLabel->text(), SettingsVC::kCameraDeniedToast);
  EXPECT_EQ(screen->scannerRequests(), 0);

  // Access is granted by setting the status directly, as if changed outside the app; the same open
  // screen must pick it up on the next tap.
  camera.setStatus(platform::CameraAuthorizationStatus::Authorized);
  tap(*screen->mainTable, screen->settingsData, "QR Scanner");
  EXPECT_EQ(screen->scannerRequests(), 1);
}

TEST_F(SettingsRootTest, ContactHelpAndTermsRecordTheirEventsWhetherOrNotAnythingOpens) {
  auto& mail = platform::MailComposer::current();
  // With mail unavailable no composer is shown, yet the contact event is still recorded.
  mail.setCanSend(false);
  auto screen = openSettings();
  tap(*screen->mainTable, screen->settingsData, "Contact Us");
  EXPECT_TRUE(mail.history().empty());
  EXPECT_EQ(countEvents(SettingsVC::kContactEvent), 1);

  mail.setCanSend(true);
  finish();
  tap(*screen->mainTable, screen->settingsData, "Contact Us");
  ASSERT_EQ(mail.history().size(), 1u);
  EXPECT_EQ(mail.history()[0].subject, "VekMelvo for iOS \u2013 Feedback");
  EXPECT_EQ(mail.history()[0].toRecipients,
            (std::vector<std::string>{platform::Configuration::current().string(platform::settings::feedbackAddress)}));
  EXPECT_FALSE(mail.history()[0].bodyIsHTML);
  EXPECT_NE(mail.history()[0].body.find("Support Diagnostics"), std::string::npos);
  // The count runs over the whole test: one from the tap without mail and one from this tap.
  EXPECT_EQ(countEvents(SettingsVC::kContactEvent), 2);

  tap(*screen->mainTable, screen->settingsData, "Help & FAQ");
  finish();
  tap(*screen->mainTable, screen->settingsData, "Terms & Privacy");
  // The addresses must appear in the order of the taps, the help page first and the terms page
  // second.
  EXPECT_EQ(platform::UrlOpener::current().openedURLs(),
            (std::vector<std::string>{platform::Configuration::current().string(platform::settings::helpPageUrl),
                                      platform::Configuration::current().string(platform::settings::termsPageUrl)}));
  // The help and terms rows record the same event, so one tap on each makes two.
  EXPECT_EQ(countEvents(SettingsVC::kTermsEvent), 2);
}

TEST_F(SettingsRootTest, RefreshNotificationsRebuildOnlyWhenTheyCarryWhatTheyNeed) {
  auto screen = openSettings();
  AppData::getSingleton().allowCrashForDebugging(true);
  world().runUntilIdle();
  ASSERT_EQ(screen->settingsData.size(), 6u);
  // A debug notification without a state entry leaves the list as it was.
  AppData::getSingleton().allowCrashForDebugging(false);
  // The emptied list acts as a marker: a rebuild would fill it, so finding it still empty shows
  // that the notification was ignored.
  screen->settingsData.clear();
  world().notifications().post(kCrashlyticsDebugNotification, nullptr, Value{{"other", 1}});
  EXPECT_TRUE(screen->settingsData.empty());
  // With a state entry the list is rebuilt during the post itself, without running the world, and
  // has five sections again now that the debug switch is off.
  world().notifications().post(kCrashlyticsDebugNotification, nullptr, Value{{"state", false}});
  EXPECT_EQ(screen->settingsData.size(), 5u);

  // A login rebuilds at once and half a second later scrolls to the top.
  screen->mainTable->setContentOffset({0, 300});
  signIn("vek_listener");
  world().notifications().post(UserData::kUserNotification, nullptr, Value{{"type", "login"}});
  EXPECT_EQ(screen->settingsData.size(), 6u);
  // The rebuild alone must not move the table; the scroll comes only after the delay.
  EXPECT_EQ(screen->mainTable->contentOffset().y, 300);
  finish(1);
  EXPECT_LT(screen->mainTable->contentOffset().y, 300);
  // The top is recognised by the first row being visible, so no particular resting offset is
  // assumed.
  EXPECT_EQ(screen->mainTable->indexPathsForVisibleRows().front(), platform::IndexPath::forRow(0, 0));
}

TEST_F(SettingsRootTest, FooterHeightsMeasureTheTextInsideTheSideInsetsRoundedUpPlusTwenty) {
  // The fixed width of 200 sets the wrapping: less the 54 points of side insets, the text has 146
  // to wrap in.
  auto table = platform::TableView::create({0, 0, 200, 400});
  const std::string words = "Turn off if you'd like to save data and only download offline songs while on WiFi.";
  for (const bool condensed : {false, true}) {
    SCOPED_TRACE(condensed ? "condensed" : "normal");
    // Empty text gives no height at all, not even the 20 points added around real text.
    EXPECT_EQ(SectionFooterView::getHeight("", table.get(), condensed), 0);
    const auto styles = condensed ? Styles_n::getCondensedFooterStringStyles() : Styles_n::getFooterStringStyles();
    const float inside = Util::multilineAttributedStringHeight(platform::AttributedString(words, styles), 200 - 54);
    const float across = Util::multilineAttributedStringHeight(platform::AttributedString(words, styles), 200);
    // If both widths gave the same height, the check below could not tell whether the insets were
    // taken into account.
    ASSERT_GT(inside, across) << "the text wraps more inside the insets";
    // Rounding up comes before the padding is added, so a text height of 60.3 would give 61 + 20 =
    // 81.
    EXPECT_EQ(SectionFooterView::getHeight(words, table.get(), condensed), std::ceil(inside) + 20);
  }
}

}  // namespace
}  // namespace melvo::test
