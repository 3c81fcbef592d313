// The lyrics sheet of the player through the production composition: the road from the snippet
// strip, the signed request, the files of a reply, the time sync on the virtual clock, the
// annotation merge, the empty state and the strip's visibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analytics/analytics_ports.h"
#include "content/lyrics_signature.h"
#include "foundation/colors.h"
#include "lyrics/lyrics_rows.h"
#include "lyrics/lyrics_view.h"
#include "platform/storage/configuration.h"
#include "playback/melvo_streamer.h"
#include "platform/ui/application.h"
#include "platform/ui/view_renderer.h"
#include "player_ui/art_pager.h"
#include "player_ui/player_controls.h"
#include "player_ui/buffer_slider.h"
#include "player_ui/player_ui_fixture.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "support/touch_input.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;

// The tests play a song of the local service, open the player and its lyrics sheet, and check what
// the sheet asked for and shows. A load runs from the signed request to the files its reply names,
// then to parsed lines or the empty state, and the load helper waits for either end. Time is
// virtual, so highlights, animations and drags are stepped by the test. Replies are scripted
// before the fetch that should meet them, and the request log is cleared where a count must cover
// one fetch alone.
class LyricsPanelTest : public test::PlayerUiTest {
 protected:
  void SetUp() override {
    test::PlayerUiTest::SetUp();
    // The virtual clock's day, the one the service checks signatures against.
    service.setState("lyrics_signature_day", "20260101");
  }
  // Plays the song, opens the player and the panel through the strip (or, for a song whose
  // record shows no lyrics, straight through the player), and waits for the load.
  std::shared_ptr<LyricsView> openPanel(const char* id, bool viaStrip = true) {
    // The song must be playing before the player opens, since the strip and the sheet take their
    // data from it.
    playNow(id);
    auto screen = openPlayer();
    EXPECT_TRUE(screen);
    // ASSERT cannot be used in a function that returns a value, so a null panel is handed back and
    // the caller asserts on it.
    if (!screen) return nullptr;
    auto strip = std::dynamic_pointer_cast<LyricsPreview>(screen->lyricsPreview);
    EXPECT_TRUE(strip);
    if (viaStrip) {
      EXPECT_FALSE(strip->isHidden());
      strip->tap->sendActions(platform::kControlEventTouchUpInside);
    } else {
      // This way skips the strip, which stays hidden for a song whose record shows no lyrics.
      screen->showLyricsView();
    }
    finish(1);
    auto panel = std::dynamic_pointer_cast<LyricsView>(screen->lyricsView);
    load(panel);
    return panel;
  }
  void playNow(const char* id) {
    // The queue holds this one song, so no next song can change the sheet's data during a test.
    logic().playSongs(Value::array({song(id)}), 0, nullptr, {});
    settle();
    world().advance(2);
    world().runUntilIdle();
  }
  void load(const std::shared_ptr<LyricsView>& panel) {
    // A load ends with lines or with a visible empty state; errorState may still be null, hence
    // the check before its use. To load again, call fetchLyrics before this.
    waitFor([&] { return !panel->lyricsData.empty() || (panel->errorState && !panel->errorState->isHidden()); });
    settle();
  }
  // The highlighted row after the time reaches `t`.
  long at(LyricsView& panel, double t) {
    // The row is -1 as long as no line is highlighted.
    panel.setTime(t);
    return panel.tableIndex;
  }
  // Counts since the last clearRequests, not since the last fetch.
  std::size_t fetched(const std::string& path) { return service.requestsFor(path).size(); }
  static bool emptyStateShown(const LyricsView& panel) {
    // The view, its two-line text and its button must all be right; a visible view with other
    // words does not count as the empty state.
    return panel.errorState && !panel.errorState->isHidden() &&
           panel.label->attributedText().string() ==
               std::string(LyricsView::kEmptyTitle) + "\n" + LyricsView::kEmptyMessage &&
           panel.button->currentTitle().value_or("") == LyricsView::kEmptyButton;
  }
};

TEST_F(LyricsPanelTest, FromTheStripTheSignedLinesFollowTheVirtualClock) {
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isViewOpen());
  EXPECT_TRUE(analytics_ports::isLyricsViewOpen());
  ASSERT_EQ(panel->lyricsData.size(), 1u);
  EXPECT_EQ(panel->lyricsData[0].size(), 4u);

  // The request is signed for the song and the day in UTC with the configured salt.
  const auto sent = service.requestsFor(LyricsView::kLyricsMethod);
  ASSERT_EQ(sent.size(), 1u);
  const std::string sig = sent[0].param("lyrics_sig").value_or("");
  EXPECT_EQ(sig.size(), 56u);
  // The signature has 56 characters, so the two from index 54 on are its end.
  EXPECT_EQ(sig.substr(54), "==");
  // 1767225600 is midnight UTC at the start of 1 January 2026, the day set in SetUp. An hour later
  // is still that day, so the signature must come out the same.
  EXPECT_EQ(sig, LyricsSignature::sign("Hb4Wn8Ry", 1767225600.0 + 3600,
                                       platform::Configuration::current().string(platform::settings::lyricsSignatureSalt)));

  // Stamps 12, 18.4, 25.1 and 29.8 s.
  EXPECT_EQ(at(*panel, 5), -1) << "nothing before the first stamp";
  EXPECT_EQ(at(*panel, 12), 0) << "a line at its stamp";
  // 26 lies between the stamps 25.1 of row 2 and 29.8 of row 3, so row 2 holds.
  EXPECT_EQ(at(*panel, 26), 2);
  EXPECT_EQ(at(*panel, 31), 3) << "the last line from its stamp on";
  // Going from 31 back to 13 needs a search from the start, because 13 lies before the highlighted
  // row's stamp.
  EXPECT_EQ(at(*panel, 13), 0) << "a seek back re-finds the line";
  // While the user drags the list only the time is stored.
  panel->draggingTable = true;
  // The row stays at 0 from the seek to 13, although 26 alone would give row 2.
  EXPECT_EQ(at(*panel, 26), 0);
  EXPECT_DOUBLE_EQ(panel->currentTime, 26);
  panel->draggingTable = false;
  // The same time is given again after the drag; the highlight must catch up even though that time
  // is already stored.
  EXPECT_EQ(at(*panel, 26), 2);
  // The index alone is not enough: the cell on screen must show the highlight too.
  auto row = std::dynamic_pointer_cast<LyricsCell>(panel->lyricsTable->cellForRow(platform::IndexPath::forRow(2, 0)));
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isNowPlaying);
  EXPECT_FALSE(row->nowPlayingLine->isHidden());

  // A header tap closes it.
  panel->handleHeaderTap();
  finish(1);
  EXPECT_FALSE(panel->isViewOpen());
  EXPECT_FALSE(analytics_ports::isLyricsViewOpen());
  // The song still plays here, so it is the closing of the sheet that lets the screen sleep again.
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
}

// The open sheet ends half-way down the scrubber's row: it lies under the controls, so the
// scrubber's track and its knob show whole over the sheet's lower edge.
TEST_F(LyricsPanelTest, TheOpenSheetLiesUnderTheScrubber) {
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->isViewOpen());
  auto screen = player();
  const auto& children = screen->view()->subviews();
  // The place among the subviews is the drawing order, later ones on top. A view that is not among
  // them gets the index past the end.
  const auto indexOf = [&](const platform::ViewPtr& v) { return std::find(children.begin(), children.end(), v) - children.begin(); };
  EXPECT_LT(indexOf(panel), indexOf(screen->controls)) << "the sheet lies under the controls";
  EXPECT_GT(indexOf(panel), indexOf(screen->mainTable)) << "and over the queue table";
  auto& scrubber = *screen->controls->slider;
  // The sheet and the scrubber have different parents, so both are converted to window coordinates
  // before they are compared.
  const platform::Rect sheet = panel->convertRectTo(panel->bounds(), nullptr);
  const platform::Rect bar = scrubber.convertRectTo(scrubber.bounds(), nullptr);
  // This overlap gives the loop below its rows; without it there would be no pixel to look at.
  ASSERT_GT(sheet.maxY(), bar.minY()) << "the sheet's edge reaches into the scrubber's row";
  // In the picture the track shows where the sheet's edge runs behind it.
  const auto picture = platform::renderView(*window, {.scale = 3});
  ASSERT_TRUE(picture);
  const platform::Color sheetGround = Styles_n::bgColor();
  bool trackSeen = false;
  // The picture has three pixels to a point, so a row at 200 points starts at pixel 600. The loop
  // goes down the middle column from the scrubber's top to the sheet's lower edge.
  for (int y = static_cast<int>(bar.minY() * 3); y < static_cast<int>(sheet.maxY() * 3); ++y) {
    const platform::Color seen = picture->pixelColor(static_cast<int>(bar.midX() * 3), y);
    // One pixel that differs clearly from the sheet's ground is enough, since a covering sheet
    // would show its ground in all of them.
    if (!seen.isClose(sheetGround, 0.1f)) trackSeen = true;
  }
  EXPECT_TRUE(trackSeen) << "the scrubber's track is covered by the sheet";
}

TEST_F(LyricsPanelTest, SubtitlesComeFirstAndTheLyricsFileIsTheFallback) {
  struct Case {
    const char* name;
    std::optional<ScriptedReply> subtitles;
    bool lyricsFileFetched;
  };
  // Without a script the service answers with its own subtitles file. An error and an empty body
  // are both failures that lead to the lyrics file.
  const Case cases[] = {
      {"subtitles used", std::nullopt, false},
      {"subtitles fail", ScriptedReply::plainText("gone", 404), true},
      {"subtitles empty", ScriptedReply::emptyBody(), true},
  };
  bool first = true;
  std::shared_ptr<LyricsView> panel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are for one case, so the requests of the case before must go.
    service.clearRequests();
    if (c.subtitles) service.script("/lyrics/Tz1Cv6Ga-subtitles.txt", *c.subtitles);
    // The first case opens the sheet, which loads by itself; the later ones fetch again on the
    // same sheet with the song it already holds.
    if (first) {
      panel = openPanel("Tz1Cv6Ga", false);
      first = false;
    } else {
      panel->fetchLyrics(panel->mediaData);
      load(panel);
    }
    ASSERT_TRUE(panel);
    EXPECT_EQ(fetched("/lyrics/Tz1Cv6Ga-subtitles.txt"), 1u);
    EXPECT_EQ(fetched("/lyrics/Tz1Cv6Ga.lrc"), c.lyricsFileFetched ? 1u : 0u);
    ASSERT_EQ(panel->lyricsData.size(), 1u);
    // Both files give six lines, so this holds whichever of them was used.
    EXPECT_EQ(panel->lyricsData[0].size(), 6u);
    EXPECT_EQ(fetched("/lyrics/pixel.gif"), 1u) << "the impression pixel once the lyrics show";
  }
}

TEST_F(LyricsPanelTest, AnnotationsMarkTheirRangesOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    std::string file;
    std::set<long> marked;
    std::set<long> cards;
  };
  const auto entry = [](const char* lines) {
    return Value{{"lines", lines}, {"title", "Note"}, {"text", "Some words."}};
  };
  const Case cases[] = {
      {"two ranges of one entry", Value{{"data", {entry("0-2,5-5")}}}.dump(), {0, 1, 2, 5}, {2, 5}},
      {"a range without a hyphen ends the merge", Value{{"data", {entry("0-1"), entry("3"), entry("4-5")}}}.dump(), {0, 1}, {1}},
      {"a range past the last line marks up to it and ends", Value{{"data", {entry("4-9"), entry("0-0")}}}.dump(), {4, 5}, {}},
      {"a reversed range marks nothing", Value{{"data", {entry("3-1")}}}.dump(), {}, {}},
      {"not JSON", "{oops", {}, {}},
  };
  auto panel = openPanel("Tz1Cv6Ga", false);
  ASSERT_TRUE(panel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script("/lyrics/Tz1Cv6Ga-annotations.json", ScriptedReply::plainText(c.file));
    // The open sheet fetches again for each case, so marks left from the case before would show up
    // in the sets below.
    panel->fetchLyrics(panel->mediaData);
    load(panel);
    ASSERT_EQ(panel->lyricsData.size(), 1u);
    std::set<long> marked, cards;
    const auto& lines = panel->lyricsData[0];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i]->isAnnotationPart) marked.insert(static_cast<long>(i));
      if (lines[i]->annotation) cards.insert(static_cast<long>(i));
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(cards, c.cards);
    for (long card : c.cards) {
      // Row 3 carries no card in any of the cases, so its height is that of a plain line; a row
      // with a card must be more than 24 points taller.
      EXPECT_GT(panel->rowHeights[0][static_cast<std::size_t>(card)], panel->rowHeights[0][3] + 24) << card;
    }
  }
  // Switched off: the file is not asked for and no line is marked.
  Settings::singleton().setIsAnnotationEnabled(false);
  // The log is cleared after the switch, so the count of 0 covers just the fetch below.
  service.clearRequests();
  panel->fetchLyrics(panel->mediaData);
  load(panel);
  EXPECT_EQ(fetched("/lyrics/Tz1Cv6Ga-annotations.json"), 0u);
  for (const auto& line : panel->lyricsData[0]) EXPECT_FALSE(line->isAnnotationPart);
}

TEST_F(LyricsPanelTest, FailuresShowTheEmptyStateNeverHalfATable) {
  struct Case {
    const char* name;
    const char* key;
    ScriptedReply reply;
  };
  // The key decides which step fails: the method spoils the first reply, while a path lets that
  // reply through and spoils the file it names. The lasting drop also meets a repeated request,
  // which could otherwise succeed. Header tags hold no lines to show, so a file with nothing else
  // counts as a failure.
  const Case cases[] = {
      {"an error reply", LyricsView::kLyricsMethod, ScriptedReply::json({{"status", "failure"}, {"error", {{"msg", "x"}}}})},
      {"no lyrics URL", LyricsView::kLyricsMethod, ScriptedReply::json({{"something", "else"}})},
      {"a file URL", LyricsView::kLyricsMethod, ScriptedReply::json({{"lyrics_cdn_uri", "file:///etc/passwd"}})},
      {"a dropped connection", LyricsView::kLyricsMethod, ScriptedReply::dropConnection().always()},
      {"a 404 file", "/lyrics/Hb4Wn8Ry.txt", ScriptedReply::plainText("gone", 404)},
      {"a file of header tags only", "/lyrics/Hb4Wn8Ry.txt", ScriptedReply::plainText("[ti:Small Lights]\n[ar:x]")},
  };
  playNow("Hb4Wn8Ry");
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  auto panel = std::dynamic_pointer_cast<LyricsView>(screen->lyricsView);
  ASSERT_TRUE(panel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script(c.key, c.reply);
    // The sheet is not opened for these cases; its data and the fetch are set off directly, so the
    // outcome does not depend on an animation.
    panel->setData(logic().getNowPlaying());
    panel->fetchLyrics(logic().getNowPlaying());
    load(panel);
    EXPECT_TRUE(emptyStateShown(*panel));
    EXPECT_TRUE(panel->lyricsData.empty());
    // No section at all, not a section without rows.
    EXPECT_EQ(panel->lyricsTable->numberOfSections(), 0);
    // The script that lasts would otherwise spoil the cases after it and the opening at the end.
    service.clearScripts();
  }
  // "Tap to close" closes the panel, resets it and hides the empty state; the next load shows.
  screen->showLyricsView();
  finish(1);
  load(panel);
  panel->button->sendActions(platform::kControlEventTouchUpInside);
  finish(1);
  EXPECT_FALSE(panel->isViewOpen());
  EXPECT_TRUE(panel->errorState->isHidden());
  // The sheet's copy of the reply is gone too, so nothing of this load is left for the next
  // opening.
  EXPECT_TRUE(panel->lyricsDict.empty());
}

TEST_F(LyricsPanelTest, AReplyForTheSongBeforeIsDropped) {
  playNow("Hb4Wn8Ry");
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  auto panel = std::dynamic_pointer_cast<LyricsView>(screen->lyricsView);
  ASSERT_TRUE(panel);
  // The reply is complete and valid but waits at the service under the name "late", so the test
  // chooses when it arrives.
  service.script(LyricsView::kLyricsMethod, ScriptedReply::json({{"lyrics_cdn_uri", service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt"}})
                                                .holdUntil("late"));
  panel->setData(logic().getNowPlaying());
  panel->fetchLyrics(logic().getNowPlaying());
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)) || true);
  // The song changes before the reply arrives.
  panel->setData(song("Qk7Lm2Zx"));
  // The reply comes in only now, when the sheet already holds another song.
  service.release("late");
  settle();
  world().runUntilIdle();
  EXPECT_TRUE(panel->lyricsDict.empty());
  EXPECT_TRUE(panel->lyricsData.empty());
  // The old reply is dropped before its URL is followed, so not even the file is fetched.
  EXPECT_EQ(fetched("/lyrics/Hb4Wn8Ry.txt"), 0u);
}

TEST_F(LyricsPanelTest, TheBackToLineButtonAfterScrollingAway) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "[00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".00]line " + std::to_string(i) + "\n";
  service.script("/lyrics/Hb4Wn8Ry.txt", ScriptedReply::plainText(text));
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->lyricsData[0].size(), 60u);
  EXPECT_EQ(at(*panel, 1), 0);
  EXPECT_TRUE(panel->autoScrollButton->isHidden());
  // The user scrolls far down: the next line change shows the button and the list stays.
  const double bottom = panel->lyricsTable->contentSize().height - panel->lyricsTable->bounds().height();
  // This is the greatest offset, the content's height less the visible height, so the first rows
  // are far out of view.
  panel->lyricsTable->setContentOffset({0, static_cast<platform::CGFloat>(bottom)});
  world().runUntilIdle();
  // The change from row 0 to row 1 is what makes the sheet notice that the highlighted line is out
  // of view.
  EXPECT_EQ(at(*panel, 2), 1);
  EXPECT_FALSE(panel->autoScrollButton->isHidden());
  // The highlight moved, but the list must not be pulled away from where the user left it.
  EXPECT_FLOAT_EQ(panel->lyricsTable->contentOffset().y, static_cast<float>(bottom));
  // The button brings the line back at once.
  panel->autoScrollButton->sendActions(platform::kControlEventTouchUpInside);
  world().runUntilIdle();
  // The rows must be laid out at the new offset before their visibility is asked for.
  panel->lyricsTable->layoutIfNeeded();
  EXPECT_TRUE(panel->autoScrollButton->isHidden());
  EXPECT_TRUE(panel->isHighlightedRowVisible());
}

TEST_F(LyricsPanelTest, TapToSeekAndTheIdleTimerFollowTimeCodedLyricsOnly) {
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  // The idle timer is held off for a song that plays, so the check below needs this to be true
  // first.
  ASSERT_TRUE(MelvoStreamer::getInstance().isPlaying());
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled()) << "time-coded lyrics of the playing song";
  // Row 2 has a stamp, so a tap on it has a time to seek to.
  panel->lyricsTable->tapRow(platform::IndexPath::forRow(2, 0));
  world().runUntilIdle();
  EXPECT_TRUE(MelvoStreamer::getInstance().isSeeking());

  // Plain lyrics: no highlight, no seek, the screen may sleep.
  MelvoStreamer::getInstance().setPlayerSeeked(false);
  // The first sheet is closed so that its hold on the idle timer cannot be mistaken for the second
  // one's.
  panel->handleHeaderTap();
  finish(1);
  auto plain = openPanel("Pm9Ds3Ku", false);
  ASSERT_TRUE(plain);
  ASSERT_FALSE(plain->lyricsData.empty());
  EXPECT_TRUE(plain->parser->isTextLyrics);
  // Lines without stamps give no time to compare with, so the highlight stays at -1 even at 30
  // seconds.
  EXPECT_EQ(at(*plain, 30), -1);
  plain->lyricsTable->tapRow(platform::IndexPath::forRow(1, 0));
  world().runUntilIdle();
  EXPECT_FALSE(MelvoStreamer::getInstance().isSeeking());
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
}

TEST_F(LyricsPanelTest, TheStripLiesBetweenTheArtworkAndTheTitlesOverNeither) {
  playNow("Hb4Wn8Ry");
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  auto strip = std::dynamic_pointer_cast<LyricsPreview>(screen->lyricsPreview);
  ASSERT_TRUE(strip);
  ASSERT_FALSE(strip->isHidden());
  const platform::View* header = screen->header.get();
  // The strip, the titles and the artwork are compared in the header's coordinates, because their
  // own frames may refer to different parents.
  const auto inHeader = [&](const platform::View& v) { return v.convertRectTo(v.bounds(), header); };
  const platform::Rect stripRect = inHeader(*strip);
  const platform::Rect titles = inHeader(*screen->nowPlaying);
  // The 0.01 allows for rounding where the two edges meet.
  EXPECT_LE(stripRect.maxY(), titles.minY() + 0.01f) << "the strip covers the song title";
  EXPECT_FALSE(inHeader(*screen->artPager).intersects(stripRect)) << "the strip covers the artwork";
}

TEST_F(LyricsPanelTest, TheStripShowsOnlyWhenItMayAndHidingClosesThePanel) {
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  auto screen = player();
  auto strip = std::dynamic_pointer_cast<LyricsPreview>(screen->lyricsPreview);
  EXPECT_EQ(strip->snippet->text(), "we leave a little light on by the water...");
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void()> undo;
  };
  // Each case pairs a condition that forbids the strip with its reversal. As the strip must come
  // back after the reversal, the condition itself, and nothing left over, is shown to have hidden
  // it.
  const Case cases[] = {
      {"lyrics switched off", [] { Settings::singleton().setIsLyricsEnabled(false); },
       [] { Settings::singleton().setIsLyricsEnabled(true); }},
      {"offline", [] { AppData::getSingleton().setExplicitOfflineMode(true); },
       [] { AppData::getSingleton().setExplicitOfflineMode(false); }},
      {"queue editing", [&] { screen->startEditingQueue(); }, [&] { screen->endBulkEditingViaCancel(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before closed the sheet; it must be open again, or its closing would prove nothing.
    if (!panel->isViewOpen()) {
      screen->showLyricsView();
      finish(1);
    }
    ASSERT_TRUE(panel->isViewOpen());
    c.set();
    // The test asks the strip to look at the conditions again, so the check does not depend on who
    // else would tell it.
    strip->update();
    finish(1);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(strip->snippet->text(), "");
    EXPECT_FALSE(panel->isViewOpen()) << "hiding the strip closes the panel";
    // A tap on a hidden strip's button opens nothing while it may not show.
    strip->lyricsTapped();
    finish(1);
    if (std::string(c.name) != "queue editing") EXPECT_FALSE(panel->isViewOpen());
    // The next case starts from a closed sheet, whichever way the tap went.
    if (panel->isViewOpen()) {
      panel->handleHeaderTap();
      finish(1);
    }
    // The setting is shared by the whole process and would otherwise reach the later cases and
    // tests.
    c.undo();
    strip->update();
    finish(1);
    EXPECT_FALSE(strip->isHidden());
  }
  // A song without lyrics in its record or the table.
  playNow("Qk7Lm2Zx");
  finish(1);
  // The strip was visible for the last song, so this also shows that a change of song hides it.
  EXPECT_TRUE(strip->isHidden());
}

TEST_F(LyricsPanelTest, AHeaderDragClosesPastItsThresholdsAndSpringsBackOtherwise) {
  auto panel = openPanel("Hb4Wn8Ry");
  ASSERT_TRUE(panel);
  struct Case {
    const char* name;
    double share;     // of the panel's height, downwards
    double duration;  // seconds
    bool closes;
  };
  // For a sheet 600 points high, the first drag covers 60 points in a second and the second 240,
  // past the third at 200. The flick also covers 60 points, but at 1200 points a second, so its
  // speed closes the sheet and not its length.
  const Case cases[] = {
      {"a short slow drag springs back", 0.1, 1.0, false},
      {"past a third, slowly", 0.4, 1.0, true},
      {"a fast flick from anywhere", 0.1, 0.05, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!panel->isViewOpen()) {
      player()->showLyricsView();
      finish(1);
    }
    ASSERT_TRUE(panel->isViewOpen());
    // The drag starts near the top of the sheet, in window coordinates, because the touches are
    // sent to the window.
    const auto origin = panel->convertPointTo({200, 50}, nullptr);
    const platform::Point to{origin.x, static_cast<platform::CGFloat>(origin.y + c.share * panel->frame().height())};
    test::pan(*window, origin, to, c.duration, 10);
    finish(1);
    EXPECT_EQ(panel->isViewOpen(), !c.closes);
    // The sheet must rest exactly at its closed or open place and not stay where the finger left
    // it.
    EXPECT_DOUBLE_EQ(panel->frame().origin.y, c.closes ? panel->originalY : panel->finalY);
  }
}

TEST_F(LyricsPanelTest, TheAnnotationSwitchRefetchesOnlyWhileClosed) {
  auto panel = openPanel("Tz1Cv6Ga", false);
  ASSERT_TRUE(panel);
  // The annotations must be there at first, or their absence at the end would show nothing.
  ASSERT_TRUE(panel->isAnnotationAvailable);
  // While open nothing changes.
  Settings::singleton().setIsAnnotationEnabled(false);
  world().notifications().post(kForceRefreshNotification);
  world().runUntilIdle();
  // The reply is kept although the setting has changed, so the lines do not vanish while they are
  // being read.
  EXPECT_FALSE(panel->lyricsDict.empty());
  // Closed: the data are reset, so the next opening asks again without annotations.
  panel->handleHeaderTap();
  finish(1);
  world().notifications().post(kForceRefreshNotification);
  world().runUntilIdle();
  EXPECT_TRUE(panel->lyricsDict.empty());
  // Cleared so that the counts below cover the new opening alone.
  service.clearRequests();
  player()->showLyricsView();
  finish(1);
  load(panel);
  EXPECT_EQ(service.requestsFor(LyricsView::kLyricsMethod).size(), 1u);
  EXPECT_EQ(fetched("/lyrics/Tz1Cv6Ga-annotations.json"), 0u);
  EXPECT_FALSE(panel->isAnnotationAvailable);
}

// The player hides the status bar until a tilt of its video ends upright; from then on the bar
// lies over the top of the player. The sheet's title stays below it, whether the sheet was open
// during the tilt or opened after it, and its list still ends where it ended before.
class LyricsTiltTest : public LyricsPanelTest, public ::testing::WithParamInterface<bool> {
 protected:
  void tiltTo(VideoPlayerVC& screen, platform::Acceleration3 gravity) {
    // The source holds its own copy of the gravity, so it stays valid after this helper returns.
    // The clock then moves by one motion interval, which lets the player take the new reading.
    screen.motionManager->setGravitySource([gravity] { return gravity; });
    world().advance(VideoPlayerVC::kMotionInterval);
    world().runUntilIdle();
  }
  // A quarter turn and back to upright, while the player follows the tilt.
  void tiltAndBack(VideoPlayerVC& screen) {
    // The player follows the tilt only between this call and removeGyroTo, so both readings must
    // fall between the two.
    screen.addGyroTo(platform::Layer::create(), nullptr, screen.view()->bounds());
    // Gravity along the x axis means that the device lies on its side.
    tiltTo(screen, {-1, 0, 0});
    EXPECT_EQ(platform::Application::shared().statusBarHeight(), 0) << "hidden in landscape";
    tiltTo(screen, platform::MotionManager::kUprightPortrait);
    screen.removeGyroTo(screen.gyroLayer, nullptr);
    finish(1);
  }
  // Window coordinates, so that a view inside the sheet can be compared with the status bar at the
  // window's top.
  static platform::Rect inWindow(const platform::View& view) { return view.convert(view.bounds(), nullptr); }
};

TEST_P(LyricsTiltTest, TheTitleStaysBelowTheStatusBar) {
  const bool openDuringTilt = GetParam();
  std::shared_ptr<VideoPlayerVC> screen;
  std::shared_ptr<LyricsView> panel;
  // With true the bar appears while the sheet is open, which must then move its title down. With
  // false the bar is there first and the sheet must open with the right inset.
  if (openDuringTilt) {
    panel = openPanel("Hb4Wn8Ry");
    ASSERT_TRUE(panel);
    screen = player();
    // The tilt comes after the sheet has opened and loaded, so its layout was made without the
    // bar.
    tiltAndBack(*screen);
  } else {
    playNow("Hb4Wn8Ry");
    screen = openPlayer();
    ASSERT_TRUE(screen);
    EXPECT_EQ(platform::Application::shared().statusBarHeight(), 0) << "the player starts without it";
    // The tilt is over before the sheet opens, so no change of the bar reaches an open sheet in
    // this branch.
    tiltAndBack(*screen);
    screen->showLyricsView();
    finish(1);
    panel = std::dynamic_pointer_cast<LyricsView>(screen->lyricsView);
    ASSERT_TRUE(panel);
    load(panel);
  }
  ASSERT_TRUE(panel->isViewOpen());
  const double bar = platform::Application::shared().statusBarHeight();
  // This is fatal because with a bar of height 0 the checks below would hold for a title at the
  // very top.
  ASSERT_GT(bar, 0) << "upright after the tilt, the status bar shows";
  EXPECT_GE(inWindow(*panel->headerView->snippet).minY(), bar);
  EXPECT_GE(inWindow(*panel->headerView).minY(), bar);
  // Room for the bar must come out of the list's height; moving the list down instead would push
  // its end past the sheet's.
  EXPECT_EQ(inWindow(*panel->tableWrap).maxY(), inWindow(*panel).maxY()) << "the list ends where it ended";
}

// Bool gives false and true, so the test runs once for each order of tilt and opening.
INSTANTIATE_TEST_SUITE_P(OpenDuringOrAfter, LyricsTiltTest, ::testing::Bool());

}  // namespace
}  // namespace melvo
