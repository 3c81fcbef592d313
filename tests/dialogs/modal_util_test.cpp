// The dialog catalogue: exact texts and buttons of each ready-made dialog, what their buttons
// do (links opened, defaults removed, events recorded, offline mode), the Dolby prompt once per
// install, and nothing shown without a screen.
#include <string>
#include <vector>

#include "content/display_context.h"
#include "content/media_util.h"
#include "dialogs/modal_util.h"
#include "dialogs_fixture.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/url_opener.h"
#include "service/app_data_state.h"
#include "service/settings.h"

namespace melvo {
namespace {

namespace pf = platform;

// Calls each ready-made dialog and reads back what reached the screen as one "title|message"
// string. Tests that only care about the text go through a helper that shows, reads and closes the
// dialog without running its blocks, while tests of a button's effect leave the dialog up and tap
// it. The settings, stored defaults, opened links and recorded events are shared, so the tests
// set, clear or count them before looking. Simulated time has to be advanced after showing or
// tapping before a result is read.
class CatalogueTest : public test::DialogsTest {
 protected:
  // Shows the dialog, reads it, closes it without running anything.
  std::string showAndClose(const std::function<void()>& show) {
    show();
    advance(1);
    const std::string shown = shownDialog();
    if (auto modal = shownModal()) {
      // The labels are stored only when a modal is up. After a call that shows nothing, the member
      // still holds those of the dialog before it.
      buttons = shownButtons();
      // Closing this way runs no action and no cancel block, and the extra second leaves the
      // screen free for the next dialog.
      modal->dismissWithoutCallbacks();
      advance(1);
    }
    return shown;
  }
  std::vector<std::string> buttons;
};

TEST_F(CatalogueTest, PlainAlertsAndErrorsCarryTheirTexts) {
  struct Case {
    std::function<void()> show;
    std::string shown;
  };
  // An expected "" means that no dialog came up, as for an alert with a message but no title, or
  // an empty view of no media type. That differs from "Oops!|", where error 7 has no text of its
  // own yet still shows its title. A null item is called "Content", while a song is named by its
  // kind.
  const Case cases[] = {
      {[] { ModalUtil::showSimpleAlert("You're Currently Offline", "Please go online to perform this action."); },
       "You're Currently Offline|Please go online to perform this action."},
      {[] { ModalUtil::showSimpleAlert("", "A message without a title"); }, ""},
      {[] { ModalUtil::showGenericError(); },
       "Oops!|Looks like something went wrong. Please try again, or contact support for more assistance."},
      {[] { ModalUtil::showError(1); },
       "Oops!|We had trouble adding to your playlist. Please try again, or contact us for support."},
      {[] { ModalUtil::showError(2); },
       "Oops!|We had trouble saving your playlist. Please try again, or contact us for support."},
      {[] { ModalUtil::showError(10); },
       "Oops!|We couldn't remove this item. Please try again, or contact us for support."},
      {[] { ModalUtil::showError(7); }, "Oops!|"},
      {[] { ModalUtil::showEmptyViewModalFor(MediaTypes::Album); },
       "No Songs Saved|Oops! There are no songs from this album in your library."},
      {[] { ModalUtil::showEmptyViewModalFor(MediaTypes::None); }, ""},
      {[] { ModalUtil::showUnavailableModal(nullptr); }, "Content Unavailable|Sorry, this content is currently unavailable."},
      {[] { ModalUtil::showUnavailableModal(Value{{"type", "song"}, {"id", "Qk7Lm2Zx"}}); },
       "Song Unavailable|Sorry, this song is currently unavailable."},
      {[] { ModalUtil::showUnsavedChangesPrompt(nullptr); },
       "Unsaved Changes|You haven't saved your edits. Do you want to abandon your changes?"},
      {[] { ModalUtil::showRestrictedDatatModal(); },
       "Cellular Data Disabled|You are not currently connected to WiFi. Please enable cellular data for VekMelvo."},
      {[] { ModalUtil::showUpgradeModal(); },
       "Upgrade Required|Please visit the App Store to upgrade to the latest version."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(showAndClose(c.show), c.shown);
  }
}

TEST_F(CatalogueTest, OfflineDialogsNameTheItemAndAskOnlyOnce) {
  // The offline state must be set before the first call because it changes the wording: online,
  // the empty-view dialog speaks of items saved in the library, here of episodes downloaded.
  AppDataState::getSingleton().setHardOffline();
  ASSERT_TRUE(display_context::isInOfflineMode());
  EXPECT_EQ(showAndClose([] { ModalUtil::showEmptyViewModalFor(MediaTypes::Show); }),
            "No Episodes Offline|You're currently offline, and there are no episodes downloaded from this podcast.");
  struct Case {
    Value item;
    std::string message;
  };
  // The item's type picks both the noun and the verb. An artist is something to view, a record
  // without a type counts as a song to play, and a type with no noun of its own, such as a
  // deeplink, becomes "content".
  const Case cases[] = {
      {Value{{"type", "artist"}, {"id", "4510001"}}, "This Artist is not downloaded. Would you like to go online to view it?"},
      {Value{{"title", "no kind"}}, "This song is not downloaded. Would you like to go online to play it?"},
      {Value{{"type", "deeplink"}, {"id", "x"}}, "This content is not downloaded. Would you like to go online to play it?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(showAndClose([&] { ModalUtil::showOfflineContentModal(c.item); }), "You're Currently Offline|" + c.message);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No"}));
  }
  // Unavailable and not downloaded: the question alone, no dialog refused behind it.
  pf::ViewController::clearWarnings();
  // This call skips the helper because the dialog has to stay up for the "No" tap below.
  ModalUtil::showUnavailableModal(Value{{"type", "song"}, {"id", "Qk7Lm2Zx"}});
  advance(1);
  // The title is exactly 24 characters long, so only it is compared and the message is left open.
  EXPECT_EQ(shownDialog().substr(0, 24), "You're Currently Offline");
  EXPECT_TRUE(pf::ViewController::warnings().empty());
  EXPECT_TRUE(tap(shownModal(), "No"));
  EXPECT_EQ(shownModal(), nullptr);
}

TEST_F(CatalogueTest, ExplicitContentWhileTurnedOffShowsNothing) {
  // The setting and the item's explicit flag work together here: a song without the flag gets the
  // "Song Unavailable" dialog in the table of plain alerts.
  Settings::singleton().setDisableExplicit(true);
  EXPECT_EQ(showAndClose([] { ModalUtil::showUnavailableModal(Value{{"type", "song"}, {"id", "a"}, {"explicit_content", "1"}}); }),
            "");
}

TEST_F(CatalogueTest, LinksOpenOnlyWhatTheSystemCanOpen) {
  struct Case {
    std::function<void()> show;
    std::string button;
    std::string opened;
  };
  const Case cases[] = {
      {[] { ModalUtil::showUnavailableModal(nullptr); }, "Learn More", "https://www.melvo.com/rights"},
      {[] { ModalUtil::showRestrictedDatatModal(); }, "Go To Settings", pf::UrlOpener::kOpenSettingsURLString},
      {[] { ModalUtil::showUpgradeModal(); }, "Update", "itms-apps://apps.melvo.example/app/melvo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The opener is shared by the cases and its whole list is compared below, so links left from
    // the case before would fail the check.
    pf::UrlOpener::current().clear();
    c.show();
    advance(1);
    ASSERT_TRUE(tap(shownModal(), c.button));
    advance(0.1);
    EXPECT_EQ(pf::UrlOpener::current().openedURLs(), std::vector<std::string>{c.opened});
  }
  // A rights page the system cannot open is not asked for.
  pf::Configuration::current().set("rightsInfoUrl", "javascript:alert(1)");
  pf::UrlOpener::current().clear();
  ModalUtil::showUnavailableModal(nullptr);
  advance(1);
  ASSERT_TRUE(tap(shownModal(), "Learn More"));
  EXPECT_TRUE(pf::UrlOpener::current().requests().empty());
}

TEST_F(CatalogueTest, ClearingSearchesRemovesThemAndRecordsByTheOpeningScreen) {
  struct Case {
    int viewType;
    const char* button;
    std::vector<std::string> events;
    bool cleared;
  };
  // The opening screen decides the event names, and the button decides whether anything is
  // removed. Home has no clear-search events, yet "Yes, Clear" still empties the searches there;
  // "No" on the settings screen records the cancel and leaves both keys in place.
  const Case cases[] = {
      {ViewType::Search, "Yes, Clear", {"iphone:empty_search:clear::click;", "iphone:empty_search:clear:yes:click;"}, true},
      {ViewType::Settings, "No", {"iphone:settings:clear_search::click;", "iphone:settings:clear_search:cancel:click;"}, false},
      {ViewType::Home, "Yes, Clear", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewType);
    auto& defaults = pf::UserDefaults::standard();
    // Both keys are written again for each case, since a confirmed clear in the case before has
    // removed them.
    defaults.set(ModalUtil::kRecentSearchesKey, Value::array({"a"}));
    defaults.set(ModalUtil::kRecentSearchesDataKey, "archive");
    home()->code = c.viewType;
    // The event list keeps growing across the cases, so its length now marks where this case's
    // events begin.
    const std::size_t before = events().size();
    int completions = 0;
    ModalUtil::clearRecentSearches([&] {
      ++completions;
      // The toast is queued before the screen's own work runs.
      EXPECT_TRUE(alerts().simpleAlertShowing);
    });
    advance(1);
    EXPECT_EQ(shownDialog(), "Clear Search History|Are you sure you want to clear your recent searches?");
    ASSERT_TRUE(tap(shownModal(), c.button));
    // The clear-search events recorded since the dialog was asked for (names only).
    const auto all = events();
    std::vector<std::string> recorded;
    for (auto it = all.begin() + static_cast<long>(before); it != all.end(); ++it) {
      // An event reads "name|details", and only the part before the bar is kept. Without a bar,
      // find gives npos and the whole string is taken. The test for "clear" then drops unrelated
      // events, such as the dialog's own page view.
      const std::string name = it->substr(0, it->find('|'));
      if (name.find("clear") != std::string::npos) recorded.push_back(name);
    }
    EXPECT_EQ(recorded, c.events);
    EXPECT_EQ(defaults.exists(ModalUtil::kRecentSearchesKey), !c.cleared);
    EXPECT_EQ(defaults.exists(ModalUtil::kRecentSearchesDataKey), !c.cleared);
    EXPECT_EQ(completions, c.cleared ? 1 : 0);
    // The toast's label is read only after a confirmed clear, as declining is not expected to put
    // one up.
    if (c.cleared) {
      EXPECT_EQ(alerts().simpleAlertLabel->attributedText().string(), "Recent searches cleared!");
    }
    // The toast has to go before the next case, or the check inside the completion block could be
    // met by this one.
    alerts().dismissAlert();
    advance(1);
  }
}

TEST_F(CatalogueTest, TheDolbyPromptComesOncePerInstallOnADeviceThatPlaysIt) {
  // The unsupported device comes first on purpose: if that refused call used up the one showing,
  // the next call would show nothing and fail.
  Settings::singleton().setDolbySupported(false);
  EXPECT_EQ(showAndClose([] { ModalUtil::showDolbySupportedPrompt(); }), "") << "the device does not play it";
  Settings::singleton().setDolbySupported(true);
  EXPECT_EQ(showAndClose([] { ModalUtil::showDolbySupportedPrompt(); }),
            "Dolby Atmos device detected|This device supports playback in Dolby Atmos. Look for the Dolby icon to play "
            "Dolby Atmos content.");
  EXPECT_EQ(buttons, std::vector<std::string>{"Got it"});
  // The shown mark is kept in the stored defaults, so the last call stays silent although the
  // device still supports playback.
  EXPECT_TRUE(pf::UserDefaults::standard().boolean(ModalUtil::kDolbyPromptShownKey));
  EXPECT_EQ(showAndClose([] { ModalUtil::showDolbySupportedPrompt(); }), "");
}

TEST_F(CatalogueTest, TheMarketingCardNeedsALinkAndShowsAnEmptyInsetCard) {
  ModalUtil::showMarketingModal(Value{{"title", "no link"}});
  advance(1);
  EXPECT_EQ(shownModal(), nullptr);
  ModalUtil::showMarketingModal(Value{{"url", "https://www.melvo.com/offer"}});
  advance(1);
  auto card = shownModal();
  ASSERT_NE(card, nullptr);
  // With 27 points left free on each side below the status bar, the card runs from (27, 71) with a
  // size of 321 by 569, so it ends at 640, again 27 above the bottom of the 667-point screen.
  EXPECT_EQ(card->type, ModalType::MarketingCard);
  // The status bar counts 44 points: the key window's top safe-area inset is above 20.
  EXPECT_EQ(card->getContentsWrap()->frame(), (pf::Rect{27, 44 + 27, 375 - 54, 667 - 44 - 54}));
  EXPECT_TRUE(card->getContentScroller()->subviews().empty());
}

}  // namespace
}  // namespace melvo
