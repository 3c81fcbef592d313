// The caller-tune menu page: its header, paging over HTTP, search over the feed's socket, the
// error state, and how VekTuneUtil opens it; through the production composition against the
// local service, with fixed-metric text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_util.h"
#include "callertunes/vek_tunes_menu_vc.h"
#include "dialogs/empty_error_state.h"
#include "foundation_ui/view_extensions.h"
#include "platform/ui/text_field.h"
#include "modules/general_grid_vc.h"
#include "modules/module_header_views.h"
#include "modules/search_empty_views.h"
#include "platform/ui/label.h"
#include "platform/ui/view_renderer.h"
#include "shell/faux_nav.h"
#include "vek_tunes_home_fixture.h"

namespace melvo::test {
namespace {

using std::chrono::seconds;

// The mood menu of the sample catalogue: 30 tunes in five moods, paged by "page" and "count".
Value moodMenu(bool searchable = true) {
  // scroll_type is in lower case here and "SS_Generic" in a later test; both open the menu page,
  // so the value is matched without regard to case. page_param and size_param name the query keys,
  // which is why the requests below carry "page" and "count" instead of "p" and "n".
  Value item = {{"id", "vtmenu-moods"},
                {"title", "Moods"},
                {"subtitle", "Tunes for every mood"},
                {"type", "menu"},
                {"scroll_type", "ss_generic"},
                {"source", "vektunepage.getMenuTunes"},
                {"page_param", "page"},
                {"size_param", "count"},
                {"search_placeholder", "Search Mood Tunes"}};
  // Leaving the key out is what turns search off: the header test then expects a hidden search
  // view and no default socket.
  if (searchable) item["search_api"] = "vektunepage.getSongFacet";
  return item;
}

std::shared_ptr<VekTuneFeed> menuFeed(bool searchable = true) {
  // The dictionary goes in by address and ends with this function, so nothing may read it through
  // that address after the return.
  const Value item = moodMenu(searchable);
  return VekTuneFeed::with(&item);
}

std::shared_ptr<VekTuneFeed> artistFeed(const std::string& id, const std::string& title) {
  // The id comes back as "id" in the page requests and as "artist_id" in the searches. The title
  // becomes the page title and the middle of the placeholder, so "Indigo" gives "Search Indigo
  // Tunes".
  auto artist = std::make_shared<VekTuneModuleCell>(
      Value{{"id", id}, {"title", title}, {"type", "artist"}, {"subtype", "ARTIST"}},
      HorizontalScrollTypes::of(HorizontalScrollTypes::Kind::vekTuneArtist).cellType());
  return VekTuneFeed::with(VekTunesTableViewCell::kArtistMethod, VekTunesTableViewCell::kArtistSearchMethod, artist);
}

class VekTunesMenuTest : public VekTunesHomeTest {
 protected:
  // Opens the page of `feed` from the tab, shown, its first page in.
  void openMenu(const std::shared_ptr<VekTuneFeed>& feed) {
    // open() has to come first, since the push needs its screen and navigation controller. The
    // requests are cleared after it and before the push, so later counts start with the menu
    // page's own first request.
    open();
    service.clearRequests();
    VekTuneUtil::pushMenuPage(feed, screen);
    menu = std::dynamic_pointer_cast<VekTunesMenuVC>(nc->topViewController());
    ASSERT_TRUE(menu);
    // The width matters to the tests: at 375 points the artist subtitle takes two lines and the
    // header heights below add up.
    menu->view()->setFrame({0, 0, 375, 667});
    menu->beginAppearanceTransition(true, false);
    menu->endAppearanceTransition();
    ASSERT_TRUE(waitMenu());
  }

  // Runs the world until neither the HTTP load nor the socket search is in flight, for at most ten
  // seconds. With nothing in flight it succeeds at once, so a caller must have started the load
  // before calling it.
  bool waitMenu() {
    const bool ok = world().runUntil([&] { return !menu->feed->apiInProgress && !menu->feed->webSocketApiInProgress; },
                                     seconds(10));
    world().runUntilIdle();
    // Brings the table's rows and content size up to date with the loaded modules before a test
    // reads or scrolls it.
    menu->tableView->layoutIfNeeded();
    return ok;
  }

  // Types as a user would and moves the test clock past the debounce, so the search goes out
  // without real waiting. It does not wait for the answer; callers follow it with waitMenu.
  void typeInMenu(const std::string& text) {
    menu->headerView->searchView->searchBar->typeText(text);
    world().advance(SearchView::kDebounceSeconds);
    world().runUntilIdle();
  }

  // Scrolls the table to its end (the paging trigger).
  void scrollToEnd() {
    auto& table = *menu->tableView;
    // The content height is read next, so sections inserted by the last page must be laid out
    // first.
    table.layoutIfNeeded();
    // The largest offset is content height plus bottom inset less the table's height: 1500 points
    // of content without inset in a 667-point table give 833. Content shorter than the table gives
    // a negative number, and the offset is then 1.
    table.setContentOffset({0, std::max<platform::CGFloat>(1, table.contentSize().height + table.contentInset().bottom -
                                                       table.bounds().height())});
    world().runUntilIdle();
  }

  // Gives the value of one query key for each request to `method`, in the order the service lists
  // them. A request without the key shows as "-", so it fails the comparison instead of making
  // at() throw.
  std::vector<std::string> pagesAsked(const char* method, const char* key) {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor(method)) out.push_back(r.query.count(key) ? r.query.at(key) : "-");
    return out;
  }

  std::shared_ptr<VekTunesMenuVC> menu;
};

TEST_F(VekTunesMenuTest, TheHeaderStacksTitleSubtitleAndSearchOverTheFauxBar) {
  struct Case {
    const char* name;
    std::shared_ptr<VekTuneFeed> feed;
    double below;  // height under FauxNav + 20: title 29 + 20, subtitle lines + 20, search 40, 30
    bool search;
    std::string placeholder;
  };
  // The sums come to 156, 116 and 173 points. Leaving out search takes away the 40 of the field,
  // and the artist's second subtitle line adds 17.
  const std::vector<Case> cases = {
      {"searchable menu", menuFeed(true), 29 + 20 + 17 + 20 + 40 + 30, true, "Search Mood Tunes"},
      {"menu without search", menuFeed(false), 29 + 20 + 17 + 20 + 30, false, ""},
      // The artist sentence wraps onto two lines at 375 - 84 points.
      {"artist menu", artistFeed("4510001", "Indigo"), 29 + 20 + 34 + 20 + 40 + 30, true, "Search Indigo Tunes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second case on, the previous menu page is still on the stack and has to go before
    // openMenu builds the next one. In the first case there is no controller yet.
    if (nc) nc->popToRoot(false);
    openMenu(c.feed);
    ASSERT_TRUE(menu->fauxNav);
    // The bar's height is read from the page, so the expected sum holds whatever that height is.
    const double top = menu->fauxNav->frame().height() + 20;
    EXPECT_DOUBLE_EQ(menu->headerView->frame().height(), top + c.below);
    EXPECT_EQ(menu->tableView->tableHeaderView().get(), static_cast<platform::View*>(menu->headerView.get()));
    EXPECT_EQ(menu->headerView->titleLabel->text(), c.feed->title);
    EXPECT_FALSE(menu->headerView->subtitleLabel->isHidden());
    EXPECT_EQ(menu->headerView->searchView->isHidden(), !c.search);
    // The socket is created just for feeds with a search API, so its presence has to agree with
    // the visible search field.
    EXPECT_EQ(static_cast<bool>(menu->feed->defaultSocket), c.search);
    if (c.search) {
      auto field = SearchBarExtension::textField(*menu->headerView->searchView->searchBar);
      ASSERT_TRUE(field && field->attributedPlaceholder());
      EXPECT_EQ(field->attributedPlaceholder()->string(), c.placeholder);
    }
  }
}

// On the light page the banner runs into a light blue (into the page colour the white labels
// could not be read at their right end); a dark page colour is its end.
TEST_F(VekTunesMenuTest, TheHeaderRunsFromBlueAtTheLeftToALightBlueAtTheRightOfALightPage) {
  // The two blues checked below belong to a light page colour. If the style were dark, the test
  // stops here and not at a puzzling colour mismatch.
  ASSERT_FALSE(Styles_n::isDarkColor(Styles_n::bgColor()));
  openMenu(artistFeed("4510002", "Selka Rhee"));
  platform::RenderOptions options;
  // At scale 1 a pixel is a point, so the sample positions can be taken straight from the
  // picture's size.
  options.scale = 1;
  const auto picture = platform::renderView(*menu->headerView, options);
  const int right = picture->pixelWidth() - 2;
  const platform::Color blue = platform::Color::fromInt(0x3474CC);
  const platform::Color lightBlue = platform::Color::fromInt(0x719EDB);
  // Down the left edge the colour stays blue (the white title and tagline start there); across
  // a row it turns into the light blue.
  for (const int y : {4, picture->pixelHeight() / 2, picture->pixelHeight() - 4}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(picture->pixelColor(1, y).isClose(blue, 0.03f)) << picture->pixelColor(1, y).description();
    EXPECT_TRUE(picture->pixelColor(right, y).isClose(lightBlue, 0.05f)) << picture->pixelColor(right, y).description();
  }
}

// The search field is rounded over the blue banner: its corners show the banner, not the
// square corners of a white fill.
TEST_F(VekTunesMenuTest, TheSearchFieldsCornersShowTheBanner) {
  // The artist feed has a search API; the next line makes sure the field is visible before its
  // pixels are judged.
  openMenu(artistFeed("4510002", "Selka Rhee"));
  ASSERT_FALSE(menu->headerView->searchView->isHidden());
  auto field = SearchBarExtension::textField(*menu->headerView->searchView->searchBar);
  ASSERT_TRUE(field);
  menu->headerView->layoutIfNeeded();
  const auto picture = platform::renderView(*menu->headerView, {.scale = 3});
  ASSERT_TRUE(picture);
  // The picture's origin is the header's top left corner, so the field's rectangle must be in
  // header coordinates.
  const platform::Rect shown = field->convertRectTo(field->bounds(), menu->headerView.get());
  // Takes points and reads the pixel at three times the position. With a corner at a whole point,
  // 0.4 points in becomes 1.2 and is cut to the second pixel from the edge.
  const auto at = [&](platform::CGFloat x, platform::CGFloat y) {
    return picture->pixelColor(static_cast<int>(x * 3), static_cast<int>(y * 3));
  };
  // Inside the field, its own ground.
  EXPECT_TRUE(at(shown.midX(), shown.midY()).isClose(Styles_n::bgColor(), 0.05f));
  // Both left corners are sampled 0.4 points inside the field's rectangle, which lies outside the
  // rounded shape once the radius is over about 1.4 points. Each is compared with the banner two
  // points further left in the same row; a square fill would show the field's ground there.
  for (const auto& [x, y] : {std::pair{shown.minX() + 0.4f, shown.minY() + 0.4f},
                             std::pair{shown.minX() + 0.4f, shown.maxY() - 0.4f}}) {
    const platform::Color corner = at(x, y);
    const platform::Color banner = at(shown.minX() - 2, y);
    EXPECT_TRUE(corner.isClose(banner, 0.08f)) << "corner " << corner.description() << " beside " << banner.description();
  }
}

// The white subtitle stays readable to its last word: the banner under its right end is not the
// light page colour it used to run into (white on near-white, 1.2:1).
TEST_F(VekTunesMenuTest, TheSubtitlesLastWordsAreReadableOnTheBanner) {
  openMenu(artistFeed("4510002", "Selka Rhee"));
  auto& header = *menu->headerView;
  header.layoutIfNeeded();
  ASSERT_FALSE(header.subtitleLabel->isHidden());
  const auto picture = platform::renderView(header, {.scale = 1});
  ASSERT_TRUE(picture);
  const platform::Rect line = header.subtitleLabel->convertRectTo(header.subtitleLabel->bounds(), &header);
  // Relative luminance: each sRGB channel is made linear, then weighted by how bright it looks.
  // The contrast formula below needs linear values; raw channel values would give a wrong ratio.
  const auto luminance = [](const platform::Color& c) {
    const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.red()) + 0.7152f * linear(c.green()) + 0.0722f * linear(c.blue());
  };
  // Just above the subtitle's box, at its right end: the banner alone.
  const platform::Color under = picture->pixelColor(static_cast<int>(line.maxX()) - 1, static_cast<int>(line.minY()) - 2);
  // White has luminance 1, hence the 1.05. A ratio of 2.5 allows a luminance of at most 0.37
  // underneath; the banner's light blue end, 0x719EDB, has about 0.33 and gives about 2.8.
  EXPECT_GE(1.05f / (luminance(under) + 0.05f), 2.5f) << "white on " << under.description();
}

TEST_F(VekTunesMenuTest, AnArtistMenuAsksForItsArtistsTunesAndSearchesWithItsId) {
  openMenu(artistFeed("4510002", "Selka Rhee"));
  EXPECT_EQ(menu->headerView->subtitleLabel->text(), VekTuneFeed::kArtistSubtitle);
  const auto asked = service.requestsFor("vektunepage.getArtistCallerTune");
  ASSERT_EQ(asked.size(), 1u);
  // An artist feed has no page dictionary to name its keys, so page and size go out as "p" and
  // "n", with the artist's id beside them.
  EXPECT_EQ(asked[0].query.at("id"), "4510002");
  EXPECT_EQ(asked[0].query.at("p"), "1");
  EXPECT_EQ(asked[0].query.at("n"), "10");
  EXPECT_EQ(menu->numberOfSections(*menu->tableView), 1);

  // Cleared before typing, so the messages read below can come from this search alone.
  endpoint().clearRecords();
  typeInMenu("a");
  // The debounce has already run out in typeInMenu, so the search is under way when the flags are
  // looked at.
  ASSERT_TRUE(waitMenu());
  const auto messages = endpoint().messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().apiMethod, "vektunepage.getArtistCallerTuneFacet");
  EXPECT_EQ(messages.back().query.at("artist_id"), "4510002");
  EXPECT_EQ(messages.back().query.at("query"), "a");
  const auto searches = storedEvents("iphone:get_autocomplete");
  ASSERT_FALSE(searches.empty());
  EXPECT_EQ(searches.back().value("query", ""), "a") << searches.back().dump();
}

TEST_F(VekTunesMenuTest, LaterPagesInsertTheirSectionsAndAnEmptyPageEndsPaging) {
  openMenu(menuFeed());
  // Page 1: ten tunes in five moods.
  EXPECT_EQ(menu->numberOfSections(*menu->tableView), 5);
  // The spinner as table footer is the sign that more pages may follow; it is gone once an empty
  // page has come.
  EXPECT_EQ(menu->tableView->tableFooterView().get(), static_cast<platform::View*>(menu->footerLoaderView.get()));

  scrollToEnd();
  ASSERT_TRUE(waitMenu());
  // Page 2 adds five moods: exactly five sections more.
  EXPECT_EQ(menu->tableView->numberOfSections(), 10);
  // The second page's moods are appended as modules of their own and not merged with the first
  // page's: 5 + 5 = 10.
  EXPECT_EQ(menu->feed->modules.size(), 10u);

  // An empty third page: the spinner goes and scrolling asks for nothing more.
  service.script("vektunepage.getMenuTunes", ScriptedReply::json({{"status", "success"}, {"modules", Value::object()}}));
  // This scroll asks for page 3, which gets the scripted empty reply.
  scrollToEnd();
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(menu->tableView->numberOfSections(), 10);
  EXPECT_EQ(menu->tableView->tableFooterView(), nullptr);
  scrollToEnd();
  ASSERT_TRUE(waitMenu());
  // Three scrolls, but no "4": the last one sent nothing. The size stays 10 on the page that came
  // back empty too.
  EXPECT_EQ(pagesAsked("vektunepage.getMenuTunes", "page"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(pagesAsked("vektunepage.getMenuTunes", "count"), (std::vector<std::string>{"10", "10", "10"}));
}

TEST_F(VekTunesMenuTest, ASearchWithoutResultsNamesItAndClearingGoesBackToTheFirstPage) {
  openMenu(menuFeed());
  typeInMenu("zzz");
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(menu->numberOfSections(*menu->tableView), 0);
  ASSERT_TRUE(menu->emptyStateView);
  EXPECT_EQ(menu->tableView->tableFooterView().get(), static_cast<platform::View*>(menu->emptyStateView.get()));
  // The state view holds its label weakly, so it is locked and kept in `top` while its text is
  // read.
  auto top = menu->emptyStateView->topLabel.lock();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->text(), std::string(SearchEmptyStateView::kTopPrefix) + "zzz");

  // Cleared so the one "1" expected below can come from nothing but the reload after clearing the
  // text.
  service.clearRequests();
  menu->headerView->searchView->searchBar->setText("");
  menu->textDidChange("");
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(pagesAsked("vektunepage.getMenuTunes", "page"), (std::vector<std::string>{"1"}));
  // Going back to the standard road matters for what follows: scrolling pages the menu over HTTP
  // again and not the search.
  EXPECT_EQ(menu->feed->connectionType, ConnectionType::standard);
  EXPECT_EQ(menu->searchText(), "");
  EXPECT_EQ(menu->numberOfSections(*menu->tableView), 5);
}

TEST_F(VekTunesMenuTest, AFailedFirstPageOffersRetryWhichLoadsItAgain) {
  // openMenu is not used, because the failing reply has to be scripted before the page sends its
  // first request.
  open();
  service.script("vektunepage.getMenuTunes", ScriptedReply::htmlErrorPage(503));
  service.clearRequests();
  VekTuneUtil::loadView(ContentType::menu, moodMenu(), nullptr, 0, screen, nullptr, std::nullopt);
  menu = std::dynamic_pointer_cast<VekTunesMenuVC>(nc->topViewController());
  ASSERT_TRUE(menu) << "a generic menu (any case) opens the menu page";
  menu->view()->setFrame({0, 0, 375, 667});
  ASSERT_TRUE(waitMenu());
  auto error = std::dynamic_pointer_cast<EmptyErrorState>(menu->errorState);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isHidden());
  EXPECT_EQ(menu->tableView->tableFooterView(), nullptr);
  // One failed load stores one failure event, which names the API method as its context.
  ASSERT_EQ(storedEvents("iphone:failure").size(), 1u);
  EXPECT_EQ(storedEvents("iphone:failure")[0]["bot_src"].value("contextId", ""), "vektunepage.getMenuTunes");

  // The tap hides the error at once, before any reply. The failed load did not move the page
  // counter, so the retry asks for page 1 again.
  error->actionTapped();
  EXPECT_TRUE(error->isHidden());
  ASSERT_TRUE(waitMenu());
  EXPECT_EQ(pagesAsked("vektunepage.getMenuTunes", "page"), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(menu->numberOfSections(*menu->tableView), 5);
}

TEST_F(VekTunesMenuTest, OnlyGenericMenusOpenTheMenuPage) {
  open();
  Value basic = moodMenu();
  basic["scroll_type"] = "SS_BASIC";
  VekTuneUtil::loadView(ContentType::menu, basic, nullptr, 0, screen, nullptr, std::nullopt);
  // Two controllers: the tab's root and the page just pushed.
  ASSERT_EQ(nc->viewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<GeneralGridVC>(nc->topViewController()))
      << "another menu goes to the item router, which opens a general grid";
  // Without scroll_type the layout is read from source_view, again without regard to case.
  Value viaSourceView = moodMenu();
  viaSourceView.erase("scroll_type");
  viaSourceView["source_view"] = "SS_Generic";
  VekTuneUtil::loadView(ContentType::menu, viaSourceView, nullptr, 0, screen, nullptr, std::nullopt);
  EXPECT_TRUE(std::dynamic_pointer_cast<VekTunesMenuVC>(nc->topViewController()));
}

TEST_F(VekTunesMenuTest, APreviewStopsWhenThePageIsCoveredOrLeft) {
  openMenu(menuFeed());
  // The player is shared, so a tune left in it by one case would reach the next.
  auto& preview = VekTunePlayer::shared();
  struct Case {
    const char* how;
    std::function<void()> leave;
  };
  // The order counts: the pushed page is popped at the end of the first round, so the menu is on
  // top again for the second, which removes it for good.
  const Case cases[] = {
      {"another page pushed over it", [&] { nc->push(std::make_shared<platform::ViewController>(), false); }},
      {"the page popped", [&] { nc->pop(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(nc->topViewController(), menu);
    preview.setNewTune("http://127.0.0.1:1/media/vt-7301002.mp3");
    // Checked before the world runs, so the player must take the tune at once; otherwise an empty
    // currentVink after leaving would prove nothing.
    ASSERT_FALSE(preview.currentVink.empty());
    c.leave();
    world().runUntilIdle();
    EXPECT_TRUE(preview.currentVink.empty());
    EXPECT_EQ(preview.playerState, VTPlayerState::playerDisposed);
    // True after the first case, where the stack is root, menu and the pushed page. After the
    // second the menu itself is gone, the stack is down to the root and nothing more is popped.
    if (nc->topViewController() != menu && nc->viewControllers().size() > 2) {
      nc->pop(false);
      world().runUntilIdle();
    }
  }
}

}  // namespace
}  // namespace melvo::test

