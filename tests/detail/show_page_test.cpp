// The show and episode pages through the production composition: seasons, the remembered episode
// order, the description and starring rows, header play, resume states, and the episode page's
// fallback sections, "More Episodes" row and follow corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "content/display_texts.h"
#include "content/show_util.h"
#include "detail/detail_fixture.h"
#include "detail/description_cell.h"
#include "detail/episode_vc.h"
#include "detail/show_vc.h"
#include "detail/view_footer.h"
#include "dialogs/modal_vc.h"
#include "feeds/grid_cell.h"
#include "feeds/media_cell.h"
#include "feeds/side_scroller.h"
#include "feeds/side_scroller_views.h"
#include "foundation/date_helpers.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "library/library_ports.h"
#include "platform/storage/user_defaults.h"
#include "playback/bookmark_manager.h"
#include "playback/player_logic.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// The catalogue show that these tests open. Requests, storage keys and tracking strings are
// compared against it; the expected strings repeat it as a literal and must change with it.
constexpr const char* kShowId = "7710001";

// Pages are made through the production ports, pushed and settled before a test looks at them. The
// checks then use the sections in mediaData, the requests the service received, and cells asked of
// the page itself.
class ShowPageTest : public DetailTest {
 protected:
  // Null means the made page was of another type. Otherwise it returns when loading has ended,
  // animations are done and the world has settled, so callers can read sections and frames at
  // once.
  template <typename Page>
  std::shared_ptr<Page> push(const platform::ViewControllerPtr& made) {
    auto page = std::dynamic_pointer_cast<Page>(made);
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    // Either outcome ends the wait. Waiting for content alone would leave the failure tests
    // hanging until the wait gave up.
    waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    settle();
    return page;
  }
  std::shared_ptr<ShowVC> openShow(const std::string& season) {
    DeepLinkShowPage link;
    link.showId = kShowId;
    // An empty season leaves the link's seasonId unset, which differs from asking for a season
    // with an empty name.
    if (!season.empty()) link.seasonId = season;
    return push<ShowVC>(world().find<PageFactoryPort>()->makeShowPage(link));
  }
  std::vector<std::string> episodeIds(const Value& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(MediaUtil_n::idFor(e));
    return out;
  }
  // Null if nothing was sent. Parameters that were not sent are left out, so comparing the whole
  // object also proves what is missing, such as the sort order on a first request.
  Value lastRequest(const std::string& method) {
    const auto sent = service.requestsFor(method);
    if (sent.empty()) return Value();
    Value params = Value::object();
    for (const char* key : {"show_id", "season_number", "sort_order", "episode_id"}) {
      if (auto v = sent.back().param(key)) params[key] = *v;
    }
    return params;
  }
  // The item is the tile's place, not the season number: item 0 is season 1 and item 1 is season 2
  // in this show. The tap goes to the page, which handles the strip's selections.
  void tapSeason(ShowVC& page, long item) {
    auto strip = std::dynamic_pointer_cast<SideScroller_n>(
        page.cellForRow(*page.mainTable, platform::IndexPath::forRow(0, page.seasonsSectionIndex)));
    // A fatal assertion in a helper returns from the helper alone. The failure is recorded, but
    // the calling test carries on.
    ASSERT_NE(strip, nullptr);
    page.didSelectItem(*strip->collectionView(), platform::IndexPath::forItem(item, 0));
    settle();
  }
};

TEST_F(ShowPageTest, ALinkAtSeasonTwoAsksForItMarksItsTileAndBuildsTheSections) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isEmptyState());
  // The whole object is compared, so this also shows that no sort order is sent while none has
  // been chosen.
  EXPECT_EQ(lastRequest("show.getHomePage"), (Value{{"show_id", kShowId}, {"season_number", "2"}}));
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Seasons", "Episodes", "", "About", "Starring"}));
  EXPECT_EQ(page->seasonsSectionIndex, 0);
  EXPECT_EQ(page->seasonCount, 2u);
  EXPECT_EQ(page->currentSortOrder, "desc");  // the show's own order, none stored or given
  EXPECT_EQ(episodeIds(page->mediaData[1]["contents"]), (std::vector<std::string>{"Ep4dTz2W", "Ep3cSy9X"}));
  // The strip's tile of season 2 shows as selected.
  auto strip = std::dynamic_pointer_cast<SideScroller_n>(page->cellForRow(*page->mainTable, platform::IndexPath::forRow(0, 0)));
  ASSERT_NE(strip, nullptr);
  for (long item = 0; item < 2; ++item) {
    auto tile = std::dynamic_pointer_cast<GridCell_n>(page->cellForItem(*strip->collectionView(), platform::IndexPath::forItem(item, 0)));
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->selectedView(), nullptr);
    // Both tiles are checked, so a strip that marked every tile, or none, would fail.
    EXPECT_EQ(tile->selectedView()->alpha() > 0, item == 1) << item;
  }
  // The description row and the inert starring row.
  auto about = page->cellForRow(*page->mainTable, platform::IndexPath::forRow(0, 3));
  EXPECT_STREQ(about->className(), "DescriptionCell");
  auto starring = page->cellForRow(*page->mainTable, platform::IndexPath::forRow(0, 4));
  EXPECT_EQ(starring->selectionStyle, platform::TableViewCellSelectionStyle::None);
  // Its rows start at the table's own margin, as on every other page (not at a wider one).
  for (const auto& row : {about, starring}) {
    EXPECT_EQ(row->layoutMargins().left, page->mainTable->layoutMargins().left) << row->className();
  }
  // Selecting the starring row must push nothing, so the depth of the stack is compared before and
  // after.
  const std::size_t stack = nc->viewControllers().size();
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 4));
  world().runUntilIdle();
  EXPECT_EQ(nc->viewControllers().size(), stack);
  // The show page in front answers the library's question.
  EXPECT_EQ(ShowUtil::getIdForShow(library_ports::currentShowPageData()), kShowId);
}

TEST_F(ShowPageTest, ASeasonLoadedInTheCurrentOrderSwitchesWithoutARequest) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  tapSeason(*page, 0);
  EXPECT_EQ(lastRequest("show.getHomePage")["season_number"], "1");
  EXPECT_EQ(page->currentSeason, 1u);
  EXPECT_EQ(episodeIds(page->mediaData[1]["contents"]), (std::vector<std::string>{"Ep2bRx4Y", "Ep1aQw7Z"}));
  // Both seasons have been loaded by now, each with one request. The two taps below should be
  // served from the cache and leave this count as it is.
  const std::size_t asked = service.requestsFor("show.getHomePage").size();
  tapSeason(*page, 1);
  tapSeason(*page, 0);
  EXPECT_EQ(service.requestsFor("show.getHomePage").size(), asked);
  EXPECT_EQ(episodeIds(page->mediaData[1]["contents"]), (std::vector<std::string>{"Ep2bRx4Y", "Ep1aQw7Z"}));
}

TEST_F(ShowPageTest, AReplyForASeasonLeftMeanwhileIsDroppedNotCachedUnderTheNewOne) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  // The hold keeps season 1's reply in flight while the page goes back to season 2, so the reply
  // arrives for a season no longer shown.
  service.script("show.getHomePage", ScriptedReply::delayed(std::chrono::milliseconds(0)).holdUntil("season1"));
  tapSeason(*page, 0);  // asks for season 1, held
  tapSeason(*page, 1);  // back to season 2, from the cache
  service.release("season1");
  settle();
  EXPECT_EQ(page->currentSeason, 2u);
  // The late reply could go wrong in two places, the cached season or the section on screen, so
  // both are compared.
  EXPECT_EQ(episodeIds(page->episodesForSeason[2]), (std::vector<std::string>{"Ep4dTz2W", "Ep3cSy9X"}));
  EXPECT_EQ(episodeIds(page->mediaData[1]["contents"]), (std::vector<std::string>{"Ep4dTz2W", "Ep3cSy9X"}));
}

TEST_F(ShowPageTest, TheChosenOrderIsStoredRefetchedAndWinsLater) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  // The key contains the show's id, so each show keeps an order of its own.
  const std::string key = page->getCurrentShowSortOrderKey();
  EXPECT_EQ(key, std::string("kEpisodeSortOrder_") + kShowId);

  // The order already in force: stored, nothing asked.
  const std::size_t asked = service.requestsFor("show.getHomePage").size();
  // Choosing the order already in force still stores it. Before this it was just the show's
  // default, and a default would not win over an opener's order later.
  page->chooseSortOrder("desc");
  EXPECT_EQ(service.requestsFor("show.getHomePage").size(), asked);
  EXPECT_EQ(platform::UserDefaults::standard().string(key).value_or(""), "desc");

  // Another order: the cache emptied, the choice stored and asked for, the item recorded.
  page->chooseSortOrder("asc");
  settle();
  EXPECT_EQ(lastRequest("show.getHomePage")["sort_order"], "asc");
  EXPECT_EQ(page->episodesForSeason.size(), 1u);
  // The same two episodes in reverse, so the section was rebuilt from the new reply and not left
  // from the cache.
  EXPECT_EQ(episodeIds(page->mediaData[1]["contents"]), (std::vector<std::string>{"Ep3cSy9X", "Ep4dTz2W"}));
  bool recorded = false;
  // The event names the order being left: going from "desc" to "asc" records "newest". The way
  // back, below, records "oldest".
  for (const auto& e : events()) recorded = recorded || e == "iphone:show:toggle::click;|shid:7710001;referral_type:;;listitem:newest";
  EXPECT_TRUE(recorded);
  page->chooseSortOrder("desc");
  settle();
  EXPECT_EQ(lastRequest("show.getHomePage")["sort_order"], "desc");
  bool oldest = false;
  for (const auto& e : events()) oldest = oldest || e == "iphone:show:toggle::click;|shid:7710001;referral_type:;;listitem:oldest";
  EXPECT_TRUE(oldest);  // "Newest First" records the order left

  // A new page: the stored order beats the opener's.
  platform::UserDefaults::standard().set(key, "asc");
  // Made directly and not through a link, so that the opener's order can be set before the page
  // loads. It is "desc" against the stored "asc", and the request shows which one wins.
  auto again = ShowVC::create();
  again->showId = kShowId;
  again->sortOrder = "desc";
  ASSERT_NE(push<ShowVC>(again), nullptr);
  EXPECT_EQ(lastRequest("show.getHomePage")["sort_order"], "asc");
}

TEST_F(ShowPageTest, TheSortSheetChecksTheOrderInForce) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  page->sortTapped();
  world().runUntilIdle();
  auto sheet = std::dynamic_pointer_cast<ModalVC>(page->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->getActions().size(), 2u);
  // The labels come in a fixed order, newest first. With "desc" in force the first is the selected
  // one.
  EXPECT_EQ(sheet->getActions()[0].label, ShowVC::kNewestFirst);
  EXPECT_TRUE(sheet->getActions()[0].isSelected);
  EXPECT_FALSE(sheet->getActions()[1].isSelected);
  // The sheet is taken down so that it is not still presented when the test ends.
  sheet->dismiss(false);
  world().runUntilIdle();
}

TEST_F(ShowPageTest, HeaderPlayQueuesTheSeasonsEpisodes) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  page->playTapped();
  std::vector<std::string> queued;
  // Read before the world runs, since playing streams can move the queue on.
  for (const auto& item : PlayerLogic::singleton().getFullQueue()) queued.push_back(MediaUtil_n::idFor(item));
  EXPECT_EQ(queued, (std::vector<std::string>{"Ep4dTz2W", "Ep3cSy9X"}));
  settle();
}

TEST_F(ShowPageTest, AnEpisodeRowPlaysTheListFromItsRowNotFromItsEpisodeNumber) {
  // Episodes 3, 2 and 1, newest first: a row's place and its episode number differ.
  Value episodes = Value::array();
  for (const auto& [id, number] : {std::pair{"Ep4dTz2W", "3"}, std::pair{"Ep3cSy9X", "2"}, std::pair{"Ep2bRx4Y", "1"}}) {
    // A copy, so changing the episode number here leaves the catalogue as it was for other
    // requests.
    Value episode = *service.catalogue().find(id);
    episode["more_info"]["episode_number"] = number;
    episodes.push_back(episode);
  }
  // The seasons are empty, so the page has no strip, and the module gives the section the title by
  // which it is found below.
  service.script("show.getHomePage", ScriptedReply::json(Value{{"show_details", *service.catalogue().find(kShowId)},
                                                               {"seasons", Value::array()},
                                                               {"episodes", episodes},
                                                               {"modules", {{"episodes", detailModule("client", 1, "Episodes")}}}}));
  auto page = openShow("");
  ASSERT_NE(page, nullptr);
  const auto titles = sectionTitles(*page);
  // A missing title gives the size of the list, which the assertion after it catches before the
  // section is used as an index.
  const long section = std::find(titles.begin(), titles.end(), "Episodes") - titles.begin();
  ASSERT_LT(static_cast<std::size_t>(section), titles.size());
  ASSERT_EQ(episodeIds(page->mediaData[section]["contents"]), episodeIds(episodes));
  // Rows 1, 2 and 0 hold episodes 2, 1 and 3. A page that took the episode number for the place
  // would start at the wrong index for each of them.
  for (long row : {1, 2, 0}) {
    SCOPED_TRACE(row);
    page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(row, section));
    // Read at once: in the test World the stream then fails and the queue moves on.
    EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), MediaUtil_n::idFor(episodes[row]));
    EXPECT_EQ(PlayerLogic::singleton().currentIndex(), static_cast<std::uint64_t>(row));
    // The queue is the whole list each time, not just the episodes from the chosen row on. The row
    // decides the current index alone.
    EXPECT_EQ(episodeIds(PlayerLogic::singleton().getFullQueue()), episodeIds(episodes));
  }
  settle();
}

TEST_F(ShowPageTest, OneSeasonHasNoStripAndAnEmptySeasonExplainsItself) {
  // The show itself is found and has a title, so this is a loaded page with nothing to play, not
  // the empty state that a failure gives.
  Value empty = {{"show_details",
                  {{"id", kShowId}, {"title", "The Margin Notes"}, {"type", "show"}, {"more_info", {{"description", "Notes."}}}}},
                 {"seasons", Value::array()},
                 {"episodes", Value::array()}};
  service.script("show.getHomePage", ScriptedReply::json(empty));
  auto page = openShow("");
  ASSERT_NE(page, nullptr);
  // -1 stands for no such section. Code that uses the index has to test for it first.
  EXPECT_EQ(page->seasonsSectionIndex, -1);
  page->playTapped();
  world().runUntilIdle();
  // Starts at the window's root and follows the chain of presented controllers, so the alert is
  // found whichever controller presented it.
  platform::ViewControllerPtr top = window->rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  auto alert = std::dynamic_pointer_cast<ModalVC>(top);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->dialogTitle(), ShowVC::kNoEpisodesTitle);
  EXPECT_EQ(PlayerLogic::singleton().queueLength(), 0u);
  alert->dismiss(false);
  world().runUntilIdle();
}

TEST_F(ShowPageTest, BookmarkUpdatesSetTheEpisodesPlayStates) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  struct Case {
    Value info;
    long state;
  };
  // The cases run in order on one page and each update replaces the last: 40 elapsed and
  // unfinished gives 1, finished gives 2, and back at 0 elapsed gives 0 again.
  const Case cases[] = {
      {{{"id", "Ep3cSy9X"}, {"elapsed", "40"}, {"is_complete", false}}, 1},
      {{{"id", "Ep3cSy9X"}, {"elapsed", "900"}, {"is_complete", true}}, 2},
      {{{"id", "Ep3cSy9X"}, {"elapsed", "0"}, {"is_complete", false}}, 0},
  };
  for (const auto& c : cases) {
    world().notifications().post(BookmarkManager::kUpdateMediaUINotification, nullptr, c.info);
    world().runUntilIdle();
    EXPECT_EQ(page->playStateFor("Ep3cSy9X"), c.state) << c.info.dump();
  }
  // Three updates for one episode leave one bookmark, so an update replaces the entry and does not
  // add another.
  EXPECT_EQ(page->bookmarkForEpisodes.size(), 1u);
  // An episode that no update has named reads as 0, the same state as one that has not been
  // started.
  EXPECT_EQ(page->playStateFor("Ep4dTz2W"), 0);
}

TEST_F(ShowPageTest, FailuresGiveTheEmptyState) {
  for (const auto& reply : {ScriptedReply::json({{"status", "failure"}}), ScriptedReply::dropConnection()}) {
    // The reply repeats, so a retry fails as well and the page cannot recover before the check.
    service.script("show.getHomePage", ScriptedReply(reply).always());
    auto page = openShow("1");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isEmptyState());
    // The repeating script would otherwise still answer after this round and be mixed up with the
    // next reply.
    service.clearScripts("show.getHomePage");
    nc->pop(false);
    world().runUntilIdle();
  }
  // Counts the requests so far. The page below has no show id and must go to its empty state
  // without asking the service.
  const std::size_t asked = service.requestsFor("show.getHomePage").size();
  auto none = ShowVC::create();
  ASSERT_NE(push<ShowVC>(none), nullptr);
  EXPECT_TRUE(none->isEmptyState());
  EXPECT_EQ(service.requestsFor("show.getHomePage").size(), asked);
}

// Adds the opening of an episode to the show fixture. What varies is the controller it is opened
// from: the root gives the "More Episodes" row, the episode's own show page does not.
class EpisodePageTest : public ShowPageTest {
 protected:
  std::shared_ptr<EpisodeVC> openEpisode(const std::string& id, const platform::ViewControllerPtr& via) {
    // An id missing from the catalogue gives an empty tile, so the test fails on the page it gets
    // and not on a null pointer here.
    const Value* found = service.catalogue().find(id);
    return push<EpisodeVC>(DetailPageFactory::getViewType(40, found ? *found : Value::object(), nullptr, via, nullptr));
  }
};

TEST_F(EpisodePageTest, WithoutModulesTheFallbackSectionsFollowTheMoreRow) {
  auto page = openEpisode("Ep3cSy9X", root);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isEmptyState());
  // The untitled first section is the "More Episodes" row, so "About" is section 1 here. Opened
  // from its show, the episode page has no such row and the later sections move up by one.
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"", "About", "Starring"}));
  EXPECT_EQ(page->mediaData[0]["contents"][0].value("title", ""), "More Episodes");
  EXPECT_STREQ(page->cellForRow(*page->mainTable, platform::IndexPath::forRow(0, 1))->className(), "DescriptionCell");
  // The footer's first line: the duration, a dot and the release date (not a dot left dangling).
  ASSERT_TRUE(page->footer);
  const std::string footer = page->footer->label()->attributedText().string();
  // The footer's text has several lines. If there were no line break, substr would return the
  // whole text and the comparison would show it.
  const std::string firstLine = footer.substr(0, footer.find('\n'));
  EXPECT_EQ(firstLine, "29m 26s " + std::string(Characters::middot()) + " " +
                           Util::formatReleaseDate(std::string("2024-01-10")).value_or("(no date)"));

  // The more row opens the episode's show at its season, named as opened from an episode.
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 0));
  world().runUntilIdle();
  // The show page goes on top of the stack, so the last controller is the one the row opened.
  auto show = std::dynamic_pointer_cast<ShowVC>(nc->viewControllers().back());
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->showId, kShowId);
  // The season comes from the episode, as the tile for "Ep3cSy9X" is all that this page was opened
  // with.
  EXPECT_EQ(show->seasonId, "2");
  EXPECT_EQ(show->referralType, "episode");
  settle();
}

TEST_F(EpisodePageTest, OpenedFromItsShowItHasNoMoreRowAndNamesTheShow) {
  auto showPage = openShow("2");
  ASSERT_NE(showPage, nullptr);
  // Passing the show page as the opener is what removes the more row and fills in the referral
  // part of the tracking string.
  auto page = openEpisode("Ep3cSy9X", showPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"About", "Starring"}));
  EXPECT_EQ(page->getTrackingIdStr(),
            "source_view:episode;referral_id:7710001;referral_type:show;referral_name:;s:Ep3cSy9X");
}

TEST_F(EpisodePageTest, TheAboutRowsOfShowAndEpisodeShowTheirText) {
  struct Case {
    const char* name;
    // A function and not a ready page, so each page is opened in its own turn, after the previous
    // one has been popped.
    std::function<std::shared_ptr<DetailVC>()> open;
  };
  const Case cases[] = {
      {"show", [&] { return std::static_pointer_cast<DetailVC>(openShow("2")); }},
      {"episode", [&] { return std::static_pointer_cast<DetailVC>(openEpisode("Ep3cSy9X", root)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = c.open();
    ASSERT_NE(page, nullptr);
    const auto titles = sectionTitles(*page);
    const long about = std::find(titles.begin(), titles.end(), "About") - titles.begin();
    ASSERT_LT(about, static_cast<long>(titles.size()));
    // A null result stands for a row without height, so this also catches a cell that exists but
    // would show nothing.
    auto cell = std::dynamic_pointer_cast<DescriptionCell>(shownRow(*page, about));
    ASSERT_NE(cell, nullptr) << "the row has no height";
    const std::string text = MediaUtil_n::getDescription(page->mediaData[static_cast<std::size_t>(about)]["contents"][0]);
    // The expected text is read from the row's own data. Without this check, an empty description
    // in an empty cell would count as a match.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(cell->textViewlabel->text(), text);
    // Goes all the way back to the root, so the next case starts from the same stack.
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

TEST_F(ShowPageTest, EpisodeAndStarringRowsDrawNoArtworkBoxUnderTheirTexts) {
  auto page = openShow("2");
  ASSERT_NE(page, nullptr);
  const auto titles = sectionTitles(*page);
  for (const char* name : {"Episodes", "Starring"}) {
    SCOPED_TRACE(name);
    const long section = std::find(titles.begin(), titles.end(), name) - titles.begin();
    ASSERT_LT(section, static_cast<long>(titles.size()));
    auto row = std::dynamic_pointer_cast<MediaCell>(shownRow(*page, section));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->textLabel()->text().empty());
    // The page's rows carry no artwork: no box (with its bevel) is left where it would be.
    const auto& art = row->existingImageView();
    // A box counts when the image view exists, is visible and has an area. A row with no image
    // view at all, a hidden one or one of zero width is fine.
    const bool box = art && !art->isHidden() && art->frame().width() > 0 && art->frame().height() > 0;
    EXPECT_FALSE(box) << art->frame().minX() << "," << art->frame().width();
    const auto title = row->textLabel()->frame();
    const auto meta = row->detailTextLabel()->frame();
    // Reached with a box just when the expectation above has already failed; it then adds whether
    // the title at least clears the artwork.
    if (box) EXPECT_GE(title.minX(), art->frame().maxX());
    // The two lines of text share a left edge, so neither is indented for artwork that is not
    // there.
    EXPECT_EQ(title.minX(), meta.minX());
    EXPECT_GE(title.minX(), 0);
  }
}

TEST_F(EpisodePageTest, FollowFailuresThatSayTheStateHoldsCorrectItQuietly) {
  auto page = openEpisode("Ep3cSy9X", root);
  ASSERT_NE(page, nullptr);
  // Set to the wrong state first, so that the true below can have come from the notification
  // alone.
  page->isFollowed = false;
  world().notifications().post(DetailVC::kFollowUpdateNotification, nullptr,
                               {{"status", "failure"}, {"type", "follow"}, {"reason", "User already follows this show"}});
  world().runUntilIdle();
  EXPECT_TRUE(page->isFollowed);
  // The failure says the follow is already in place, so it corrects the state and no message is
  // presented.
  EXPECT_EQ(nc->presentedViewController(), nullptr);
  // A success for another show is not this page's.
  world().notifications().post(DetailVC::kFollowUpdateNotification, nullptr,
                               {{"status", "success"}, {"type", "unfollow"}, {"typeID", "other"}});
  // The typeID names another show, so this page keeps the followed state it has just been given.
  EXPECT_TRUE(page->isFollowed);
}

TEST_F(EpisodePageTest, AReplyWithoutAnEpisodeGivesTheEmptyState) {
  // The request succeeds and the reply is well formed; it is the empty list of episodes that must
  // lead to the empty state.
  service.script("show.getEpisodeDetails", ScriptedReply::json({{"episodes", Value::array()}}));
  auto page = openEpisode("Ep3cSy9X", root);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isEmptyState());
  // The spinner may not exist at all, which counts as stopped. One still turning over the empty
  // state would look like a page still loading.
  EXPECT_FALSE(page->spinner() && page->spinner()->isAnimating());
}

}  // namespace
}  // namespace melvo::test
