// The list row: its reuse ids and the flags read from them, what a person sees (texts, tag,
// now playing, artwork shapes, unavailable and offline rows), the accessory by preference and
// context, the buttons' clicks and actions, and the long press.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/force_touch.h"
#include "feed_layout/vek_tune_buttons.h"
#include "feeds/media_cell.h"
#include "feeds_fixture.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/view_type.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/inline_tags.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "foundation_ui/text_styles.h"
#include "library/library_image_cache.h"
#include "platform/graphics/image.h"
#include "platform/text/font_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

class MediaCellTest : public FeedsTest {
 protected:
  std::shared_ptr<MediaCell> row(const std::string& id, const Value& data) {
    auto cell = MediaCell::create(id);
    cell->setData(data);
    return placed(cell);
  }

  // The accessory buttons a person sees, in the accessory's order: "options", "download",
  // "vektune", "remove", "current", "label", or "" for none.
  static std::string visibleAccessory(const MediaCell& cell) {
    const auto accessory = cell.accessoryView();
    if (!accessory || accessory->isHidden()) return "";
    auto name = [&cell](const platform::View* v) -> std::string {
      if (v == cell.optionsButton().get()) return "options";
      if (v == cell.downloadButton().get()) return "download";
      if (v == cell.vekTuneButton().get()) return "vektune";
      if (v == cell.removeButton().get()) return "remove";
      if (v == cell.currentVekTuneButton().get()) return "current";
      if (v == cell.unavailableLabel().get()) return "label";
      return "";
    };
    if (const std::string own = name(accessory.get()); !own.empty()) return own;
    std::string out;
    for (const auto& child : accessory->subviews()) {
      if (child->isHidden()) continue;
      out += (out.empty() ? "" : "+") + name(child.get());
    }
    return out.empty() ? "empty container" : out;
  }

  // Closes the options sheet over the screen; false when there is none or it shows another item.
  bool closeOptionsSheet(const std::string& itemId) {
    world().advance(1);
    world().runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
    if (!sheet) return false;
    const bool same = sheet->getTargetMedia().value("id", "") == itemId;
    sheet->dismissCancelTapped();
    world().advance(1);
    world().runUntilIdle();
    return same && screen->presentedViewController() == nullptr;
  }
};

TEST_F(MediaCellTest, ReuseIdsAndTheFlagsTheyCarry) {
  const std::pair<int, const char*> ids[] = {
      {10, "MC_Song"},     {11, "MC_Album"},  {20, "MC_Playlist"},    {21, "MC_Chart"},   {22, "MC_Mix"},
      {30, "MC_Artist"},   {31, "MC_User"},   {40, "MC_Episode"},     {41, "MC_Show"},    {50, "MC_Channel"},
      {60, "MC_Station"},  {70, "MC_Video"},  {1000, "MC_NativeAd"},  {25, "MC_Unknown"}, {80, "MC_Unknown"},
      {2300, "MC_Unknown"}, {23, "MC_Unknown"}, {0, "MC_Unknown"}};
  for (const auto& [type, id] : ids) EXPECT_EQ(MediaCell::reuseIdFor(type), id) << type;
  EXPECT_EQ(MediaCell::reuseIdForLibraryView(10), "MC_Song-Library");
  EXPECT_EQ(MediaCell::reuseIdForDownloadsView(40), "MC_Episode-Downloads");
  EXPECT_EQ(MediaCell::reuseIdForSearchView(11), "MC_Album-Search");
  EXPECT_EQ(MediaCell::reuseIdForRecentSearchView(30), "MC_Artist-SearchRecent");
  EXPECT_EQ(MediaCell::reuseIdForVideo(70), "MC_Video-Video");
  EXPECT_EQ(MediaCell::reuseIdForVekTuneView(10, true), "MC_Song-ReqVekTune");
  EXPECT_EQ(MediaCell::reuseIdForVekTuneView(10, false), "MC_Song-VekTune");
  EXPECT_EQ(MediaCell::paddedReuseId(""), "-Padded");
  EXPECT_EQ(MediaCell::paddedReuseId("MC_Song"), "MC_Song-Padded");

  // Person and station tests on the id without its context suffixes.
  const std::tuple<const char*, bool, bool> shapes[] = {
      {"MC_Artist", true, false},          {"MC_ArtistUnavailable-Search", true, false},
      {"MC_User-Library-Padded", true, false}, {"MC_UserUnavailable", true, false},
      {"MC_Station-SearchRecent", false, true}, {"MC_StationUnavailable", false, true},
      {"MC_Song", false, false},           {"MC_Artist-NowPlaying", false, false},
      {"", false, false}};
  for (const auto& [id, person, station] : shapes) {
    EXPECT_EQ(MediaCell::isPerson(id), person) << id;
    EXPECT_EQ(MediaCell::isStation(id), station) << id;
  }

  // Substring flags: several suffixes each set their flag.
  auto recent = MediaCell::create("MC_Song-SearchRecent");
  EXPECT_TRUE(recent->inSearchView());
  EXPECT_TRUE(recent->inRecentSearchView());
  auto several = MediaCell::create("MC_Video-Library-Padded");
  EXPECT_TRUE(several->inLibraryView());
  EXPECT_TRUE(several->isPadded());
  EXPECT_TRUE(several->isVideoCell());
  EXPECT_FALSE(several->inSearchView());
  EXPECT_TRUE(MediaCell::create("MC_Song-ReqVekTune")->isVekTuneRow());
  EXPECT_TRUE(MediaCell::create("MC_Episode")->isEpisodeCell());
  EXPECT_TRUE(MediaCell::create("")->isUnavailable) << "an empty id is an unavailable row";
  EXPECT_TRUE(MediaCell::create("MC_SongUnavailable")->isUnavailable);
  EXPECT_FALSE(MediaCell::create("MC_Song")->isUnavailable);
  EXPECT_STREQ(MediaCell::create("MC_Song")->className(), "MediaCell");
}

TEST_F(MediaCellTest, TitleMetaAndTagAsAPersonSeesThem) {
  setPreference(0);
  auto cell = row("MC_Song", songRecord());
  EXPECT_EQ(cell->textLabel()->text(), "Quiet Harbour");
  EXPECT_EQ(cell->getMediaId(), "s1");
  EXPECT_FALSE(cell->hasTag());
  EXPECT_EQ(cell->textLabel()->textColor(), Styles_n::itemTitleColor());

  // A tag with an empty meta: a space, the badge, three spaces; the title carries no badge.
  cell->setTitleAndMeta("Loud", "", InlineTagExplicit);
  EXPECT_TRUE(cell->hasTag());
  EXPECT_EQ(cell->textLabel()->text(), "Loud");
  const auto meta = cell->detailTextLabel()->attributedText();
  ASSERT_EQ(meta.length(), 5u) << meta.string();
  EXPECT_EQ(meta.utf16()[0], u' ');
  EXPECT_TRUE(meta.attributesAt(1).attachment.has_value()) << "the badge";
  EXPECT_EQ(meta.utf16().substr(2), u"   ");
  // With a meta: the badge first, then the meta and two spaces.
  cell->setTitleAndMeta("Loud", "Lina Moor", InlineTagExplicit);
  EXPECT_EQ(cell->detailTextLabel()->attributedText().utf16().substr(3), u"Lina Moor  ");

  // Now playing: the title in the highlight colour, until the row is reused.
  cell->setNowPlaying();
  EXPECT_TRUE(cell->getNowPlaying());
  EXPECT_EQ(cell->textLabel()->textColor(), Styles_n::highlightColor());
  cell->prepareForReuse();
  EXPECT_FALSE(cell->getNowPlaying());
  EXPECT_FALSE(cell->hasTag());
  EXPECT_EQ(cell->textLabel()->textColor(), Styles_n::itemTitleColor());
  EXPECT_EQ(cell->textLabel()->text(), "");

  // Bad data leaves an empty row data and an empty id.
  for (const Value& bad : {Value(), Value::array(), Value::object(), Value("song")}) {
    cell->setData(bad);
    EXPECT_TRUE(cell->getMediaData().empty());
    EXPECT_EQ(cell->getMediaId(), "");
  }
}

// The row's two fonts are the ones the app's font lookup gives when the row is made: a face
// registered after some rows were made is what the rows made after it show, and the rows made
// before keep theirs. Each way of registering needs a World whose registry never held the faces.
class RowFontsTest : public MediaCellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RowFontsTest, ARowTakesTheFacesRegisteredBeforeItWasMade) {
  const bool inBackground = GetParam();
  setPreference(0);
  auto sameFont = [](const platform::FontPtr& shown, const platform::FontPtr& looked) {
    return shown && looked && shown->faceName() == looked->faceName() && shown->pointSize() == looked->pointSize() &&
           shown->weight() == looked->weight();
  };
  auto before = row("MC_Song", songRecord());
  const auto titleBefore = Font_n::itemTitle();
  const auto metaBefore = Font_n::itemMeta();
  EXPECT_TRUE(sameFont(before->textLabel()->font(), titleBefore));
  EXPECT_TRUE(sameFont(before->detailTextLabel()->font(), metaBefore));

  auto& registry = platform::FontRegistry::shared();
  for (const char* file : {"Lato-Semibold.ttf", "Lato-Regular.ttf"}) {
    const auto path = std::filesystem::path(platform::FontRegistry::kAppFontDir) / file;
    if (inBackground) {
      registry.registerFontFileInBackground(path);
    } else {
      registry.registerFontFile(path);
    }
  }
  const auto titleAfter = Font_n::itemTitle();
  const auto metaAfter = Font_n::itemMeta();
  ASSERT_NE(titleAfter->faceName(), titleBefore->faceName()) << "the registration changes what a lookup gives";
  ASSERT_NE(metaAfter->faceName(), metaBefore->faceName());

  auto after = row("MC_Song", songRecord());
  EXPECT_TRUE(sameFont(after->textLabel()->font(), titleAfter)) << after->textLabel()->font()->faceName();
  EXPECT_TRUE(sameFont(after->detailTextLabel()->font(), metaAfter)) << after->detailTextLabel()->font()->faceName();
  // A tagged meta line is set in the same font.
  after->setTitleAndMeta("Loud", "Lina Moor", InlineTagExplicit);
  EXPECT_TRUE(sameFont(after->detailTextLabel()->attributedText().attributesAt(4).font, metaAfter));
  // The row made before keeps its fonts.
  EXPECT_TRUE(sameFont(before->textLabel()->font(), titleBefore));
}

INSTANTIATE_TEST_SUITE_P(RegisteredAtOnceOrInTheBackground, RowFontsTest, ::testing::Bool());

// A screen filling many rows at once may hand them the code of the screen on top it read: the
// meta line is the one made for that code; without one, or once the row is reused, the row asks.
// A row is read out by its title, to a bound a person can listen to: a megabyte's title is cut
// at a character's boundary, a short one read whole.
TEST_F(MediaCellTest, ARowIsReadOutByItsTitleToWhatAPersonHears) {
  std::string longTitle;
  while (longTitle.size() < (1u << 20)) longTitle += "Harbour \xE2\x80\x94 ";
  struct Case {
    const char* what;
    std::string title;
    std::string heard;
  };
  const Case cases[] = {
      {"short title", "Quiet Harbour", "Quiet Harbour"},
      {"megabyte title", longTitle, std::string(platform::shownBeginning(longTitle, MediaCell::kAccessTitleBytes))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value record = songRecord();
    record["title"] = c.title;
    auto cell = row("MC_Song", record);
    EXPECT_EQ(Util_n::getAccessValueForCell(*cell), c.heard);
    EXPECT_LE(Util_n::getAccessValueForCell(*cell).size(), MediaCell::kAccessTitleBytes);
  }
}

TEST_F(MediaCellTest, TheMetaLineTakesTheScreenCodeItIsHanded) {
  setPreference(0);
  const Value withSubtitle = songRecord();
  Value withAlbum = songRecord("s2");
  withAlbum.erase("subtitle");
  withAlbum["more_info"]["album"] = "Salt";
  withAlbum["more_info"]["artistMap"] = {{"primary_artists", {{{"name", "Ann"}}}}};
  struct Case {
    const char* name;
    const Value& record;
    int onTop;
    std::optional<int> handed;
  };
  const Case cases[] = {
      {"subtitle, nothing handed", withSubtitle, ViewType::LibraryPlaylistList, std::nullopt},
      {"subtitle, the playlist list handed", withSubtitle, ViewType::Home, ViewType::LibraryPlaylistList},
      {"subtitle, home handed over the playlist list", withSubtitle, ViewType::LibraryPlaylistList, ViewType::Home},
      {"album and artists, nothing handed", withAlbum, ViewType::AlbumPage, std::nullopt},
      {"album and artists, the album page handed", withAlbum, ViewType::Home, ViewType::AlbumPage},
      {"album and artists, home handed over the album page", withAlbum, ViewType::AlbumPage, ViewType::Home},
  };
  auto cell = MediaCell::create("MC_Song");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->setViewType(c.handed ? *c.handed : c.onTop);
    const std::string expected = MediaUtil_n::metaFor(c.record, MetaStyle::ListRow);
    screen->setViewType(c.onTop);
    cell->viewTypeOnTop = c.handed;
    cell->setData(c.record);
    EXPECT_EQ(cell->detailTextLabel()->text(), expected);
    // Reused, the row asks the screen on top again.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->viewTypeOnTop.has_value());
    cell->setData(c.record);
    EXPECT_EQ(cell->detailTextLabel()->text(), MediaUtil_n::metaFor(c.record, MetaStyle::ListRow));
  }
  // The cases differ where the code matters.
  screen->setViewType(ViewType::Home);
  const std::string onHome = MediaUtil_n::metaFor(withAlbum, MetaStyle::ListRow);
  screen->setViewType(ViewType::AlbumPage);
  EXPECT_NE(onHome, MediaUtil_n::metaFor(withAlbum, MetaStyle::ListRow));
}

TEST_F(MediaCellTest, ArtworkShapes) {
  setPreference(0);
  Value video = songRecord("v1", "Harbour Lights");
  video["type"] = "video";
  auto videoRow = row("MC_Video", video);
  const auto art = videoRow->imageView()->frame();
  EXPECT_FLOAT_EQ(art.width(), 49);
  EXPECT_FLOAT_EQ(art.height(), 27.5625f);
  EXPECT_FLOAT_EQ(art.origin.y, (57 - 27.5625f) / 2);
  EXPECT_FALSE(videoRow->videoIcon()->isHidden()) << "a video shows its badge before the title";
  EXPECT_GT(videoRow->textLabel()->frame().origin.x, videoRow->videoIcon()->frame().maxX());

  // A person without image: initials on a circle.
  Value artist{{"id", "a1"}, {"type", "artist"}, {"title", "Lina Moor"}, {"name", "Lina Moor"}};
  auto person = row("MC_Artist", artist);
  ASSERT_TRUE(person->initialsLabel());
  EXPECT_EQ(person->initialsLabel()->text(), Characters::getInitials(artist));
  EXPECT_FALSE(person->initialsLabel()->text().empty());
  EXPECT_FLOAT_EQ(person->imageView()->layer().cornerRadius(), 49.0f / 2);

  // Track numbers instead of artwork, even with the image hidden.
  auto numbered = MediaCell::create("MC_Song-Padded");
  numbered->hideImage = true;
  numbered->showIndexes = true;
  numbered->index()->setText("7");
  numbered->setData(songRecord());
  placed(numbered);
  EXPECT_FALSE(numbered->index()->isHidden());
  EXPECT_TRUE(numbered->imgBevel()->isHidden());
  EXPECT_FLOAT_EQ(numbered->imageView()->frame().width(), numbered->index()->frame().width());

  // An unavailable row: dimmed, no artwork, its label as the accessory.
  auto unavailable = row("MC_SongUnavailable", songRecord());
  EXPECT_EQ(unavailable->imageView()->image(), nullptr);
  EXPECT_EQ(unavailable->textLabel()->textColor(), Styles_n::unavailableColor());
  EXPECT_EQ(unavailable->detailTextLabel()->textColor(), Styles_n::unavailableColor());
  EXPECT_EQ(visibleAccessory(*unavailable), "label");
  EXPECT_FLOAT_EQ(unavailable->unavailableLabel()->frame().height(), 52);
  EXPECT_EQ(unavailable->longPress(), nullptr) << "an unavailable row has no press gestures";
}

// A row makes its artwork (with its outline, a person's initials, a track number) when it shows
// one, and only then: an album's rows, whose artwork is hidden, make none. Made late, the artwork
// is dressed as a row made with it was, at the back of the row's content, and the options button
// and the long press open the item's sheet either way.
TEST_F(MediaCellTest, ARowMakesItsArtworkOnlyWhenItShowsOne) {
  setPreference(0);
  Value video = songRecord("v1", "Harbour Lights");
  video["type"] = "video";
  const Value artist{{"id", "a1"}, {"type", "artist"}, {"title", "Lina Moor"}, {"name", "Lina Moor"}};
  enum class Art { None, Picture, Number, Initials };
  struct Case {
    const char* name;
    const char* reuseId;
    Value record;
    bool hideImage;
    bool showIndexes;
    Art art;
  };
  const Case cases[] = {
      {"an album's song, artwork hidden", "MC_Song", songRecord(), true, false, Art::None},
      {"a song with artwork", "MC_Song", songRecord(), false, false, Art::Picture},
      {"a video", "MC_Video", video, false, false, Art::Picture},
      {"a track number, artwork hidden", "MC_Song", songRecord(), true, true, Art::Number},
      {"a person without image", "MC_Artist", artist, false, false, Art::Initials},
      {"an unavailable song", "MC_SongUnavailable", songRecord(), false, false, Art::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = MediaCell::create(c.reuseId);
    cell->hideImage = c.hideImage;
    cell->showIndexes = c.showIndexes;
    cell->setData(c.record);
    placed(cell);
    const auto& artwork = cell->existingImageView();
    ASSERT_EQ(artwork != nullptr, c.art != Art::None);
    EXPECT_EQ(cell->selectedBackgroundView(), nullptr) << "nothing selected yet";
    if (artwork) {
      EXPECT_EQ(cell->contentView()->subviews().front(), artwork) << "at the back, under the texts";
      EXPECT_TRUE(artwork->clipsToBounds());
      const float radius = c.art == Art::Initials ? artwork->frame().height() / 2 : 3;
      EXPECT_FLOAT_EQ(artwork->layer().cornerRadius(), radius);
      ASSERT_TRUE(cell->imgBevel());
      EXPECT_EQ(cell->imgBevel()->superviewPtr(), artwork.get());
      EXPECT_FLOAT_EQ(cell->imgBevel()->layer().borderWidth(), 0.5f);
      EXPECT_EQ(cell->imgBevel()->layer().borderColor(), Styles_n::artBevelColor());
      EXPECT_FLOAT_EQ(cell->imgBevel()->layer().cornerRadius(), radius);
      EXPECT_EQ(cell->imgBevel()->frame(), artwork->bounds()) << "the outline covers the artwork";
      EXPECT_EQ(cell->imgBevel()->isHidden(), c.art == Art::Number);
      EXPECT_NE(artwork->image(), nullptr);
      EXPECT_GT(cell->textLabel()->frame().minX(), artwork->frame().maxX());
    }
    if (c.art == Art::Number) {
      EXPECT_EQ(cell->index()->superviewPtr(), artwork.get());
      EXPECT_FALSE(cell->index()->isHidden());
    }
    if (c.art == Art::Initials) {
      ASSERT_TRUE(cell->initialsLabel());
      EXPECT_EQ(cell->initialsLabel()->superviewPtr(), artwork.get());
      EXPECT_EQ(cell->initialsLabel()->text(), Characters::getInitials(artist));
    }
    if (c.art == Art::None && !cell->isUnavailable) {
      EXPECT_FLOAT_EQ(cell->textLabel()->frame().minX(), cell->separatorInset().left);
      const platform::Point middle = cell->convertPointTo({150, 28}, nullptr);
      const std::string id = c.record.value("id", "");
      cell->optionsButton()->sendActions(platform::kControlEventTouchUpInside);
      world().runUntilIdle();
      EXPECT_TRUE(closeOptionsSheet(id)) << "options button";
      test::longPress(*window, middle, std::chrono::milliseconds(600));
      world().runUntilIdle();
      EXPECT_TRUE(closeOptionsSheet(id)) << "long press";
      EXPECT_EQ(cell->existingImageView(), nullptr) << "the sheet opens without the row making artwork";
    }
    cell->removeFromSuperview();
  }

  // An outline hidden before the artwork is made (a note's row without an item) stays hidden when
  // the artwork comes, until the row is reused.
  auto note = MediaCell::create("MC_Song");
  note->hideImage = true;
  note->setData(songRecord());
  note->hideImageBevel();
  EXPECT_EQ(note->existingImageView(), nullptr);
  EXPECT_TRUE(note->imgBevel()->isHidden());
  EXPECT_NE(note->existingImageView(), nullptr) << "asked for, the outline comes with its artwork";
  note->prepareForReuse();
  EXPECT_FALSE(note->imgBevel()->isHidden());
}

// A row makes its selection's backgrounds the first time they show, in the fill a row made with
// them would show: the subtle colour of the mode on show (clear while bulk editing), the copy in
// the content only while a selected row is edited, behind artwork made after it.
TEST_F(MediaCellTest, ARowMakesItsSelectionBackgroundsWhenTheyFirstShow) {
  setPreference(0);
  const bool startedDark = Settings::singleton().isDarkMode();
  auto cell = MediaCell::create("MC_Song");
  cell->hideImage = true;
  cell->setData(songRecord());
  placed(cell);
  EXPECT_EQ(cell->selectedBackgroundView(), nullptr);
  const auto contentViews = cell->contentView()->subviews().size();

  // The mode changes between the row's making and its first press.
  Styles_n::toggleUIMode();
  struct Step {
    const char* name;
    std::function<void()> act;
    bool shows;
  };
  const Step steps[] = {
      {"pressed", [&] { cell->setHighlighted(true, false); }, true},
      {"let go", [&] { cell->setHighlighted(false, false); }, false},
      {"selected", [&] { cell->setSelected(true, false); }, true},
      {"deselected", [&] { cell->setSelected(false, false); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    const auto& shown = cell->selectedBackgroundView();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->superviewPtr() == cell.get(), step.shows);
    EXPECT_EQ(shown->backgroundColor(), Styles_n::subtleColor()) << "not the kit's grey, and of the mode now";
  }
  EXPECT_EQ(cell->contentView()->subviews().size(), contentViews) << "no fill in the content outside editing";

  // A selected row redrawn for its mode fills its content; then artwork made stays in front.
  cell->setSelected(true, false);
  cell->updateUIMode();
  const auto fill = cell->contentView()->subviews().front();
  EXPECT_EQ(cell->contentView()->subviews().size(), contentViews + 1);
  EXPECT_FLOAT_EQ(fill->alpha(), 1);
  EXPECT_EQ(fill->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(fill->frame(), cell->contentView()->bounds());
  auto artwork = cell->imageView();
  EXPECT_EQ(cell->contentView()->subviews()[0], fill);
  EXPECT_EQ(cell->contentView()->subviews()[1], artwork);

  // Bulk editing clears both fills.
  cell->isBulkEditing = true;
  cell->updateUIMode();
  EXPECT_FLOAT_EQ(fill->alpha(), 0);
  EXPECT_EQ(fill->backgroundColor(), platform::Color::clearColor());
  EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), platform::Color::clearColor());
  if (Settings::singleton().isDarkMode() != startedDark) Styles_n::toggleUIMode();
}

// A reused row shows the video badge of the item it shows now: a video after a song, a song
// after a video.
TEST_F(MediaCellTest, AReusedRowShowsTheVideoBadgeOfTheItemItShowsNow) {
  setPreference(0);
  Value video = songRecord("v1", "Harbour Lights");
  video["type"] = "video";
  struct Case {
    const char* shown;
    Value record;
    bool badge;
  };
  const Case cases[] = {{"a song", songRecord("s1"), false},
                        {"a video", video, true},
                        {"a song after a video", songRecord("s2", "Low Tide"), false},
                        {"a video again", video, true}};
  auto cell = MediaCell::create("MC_Song");
  placed(cell);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    cell->prepareForReuse();
    cell->setData(c.record);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->hasVideo(), c.badge);
    EXPECT_EQ(!cell->videoIcon()->isHidden(), c.badge);
    if (c.badge) {
      EXPECT_GT(cell->textLabel()->frame().origin.x, cell->videoIcon()->frame().maxX());
    } else {
      EXPECT_FLOAT_EQ(cell->textLabel()->frame().origin.x, cell->detailTextLabel()->frame().origin.x);
    }
  }
}

TEST_F(MediaCellTest, ARowWithoutArtworkDrawsNoEmptyBoxUnderItsTexts) {
  setPreference(0);
  Value channel{{"id", "c1"},        {"type", "channel"}, {"title", "Harborlight Sessions"},
                {"image", "http://127.0.0.1:1/art/c1.jpg"}, {"more_info", {{"follower_count", "2104"}}}};
  struct Case {
    const char* name;
    const char* reuseId;
    Value data;
    bool hideImage;
  };
  const Case cases[] = {
      {"a channel row on a feed", "MC_Channel", channel, true},
      {"an unavailable song", "MC_SongUnavailable", songRecord(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = MediaCell::create(c.reuseId);
    Layout::alignCellToStandardMargin(cell.get());
    cell->hideImage = c.hideImage;
    cell->setData(c.data);
    placed(cell);
    const auto art = cell->imageView()->frame();
    EXPECT_EQ(cell->imageView()->image(), nullptr);
    EXPECT_TRUE(art.width() == 0 || art.height() == 0) << "no artwork box of " << art.width() << " x " << art.height();
    EXPECT_FALSE(cell->textLabel()->text().empty());
    EXPECT_FLOAT_EQ(cell->textLabel()->frame().minX(), cell->separatorInset().left);
    EXPECT_FLOAT_EQ(cell->detailTextLabel()->frame().minX(), cell->separatorInset().left);
  }
}

// Pages with the wide margin align their rows to it; a row starts its texts there (after its
// artwork or track number when it shows one), and rows never aligned keep the side margin.
TEST_F(MediaCellTest, AnAlignedRowStartsItsTextsAtItsMargin) {
  setPreference(0);
  enum class Art { None, Picture, Number };
  struct Case {
    const char* name;
    const char* reuseId;
    Art art;
    bool aligned;
    bool editing;
  };
  const Case cases[] = {
      {"episode without artwork, aligned", "MC_Episode", Art::None, true, false},
      {"episode without artwork", "MC_Episode", Art::None, false, false},
      {"song with artwork, aligned", "MC_Song", Art::Picture, true, false},
      {"song with artwork", "MC_Song", Art::Picture, false, false},
      {"track number, aligned", "MC_Song", Art::Number, true, false},
      {"track number", "MC_Song", Art::Number, false, false},
      {"unavailable, aligned", "MC_SongUnavailable", Art::None, true, false},
      {"caller-tune row without artwork, aligned", "MC_Song-ReqVekTune", Art::None, true, false},
      {"caller-tune row with artwork, aligned", "MC_Song-ReqVekTune", Art::Picture, true, false},
      {"editing with artwork, aligned", "MC_Song", Art::Picture, true, true},
      {"editing with artwork", "MC_Song", Art::Picture, false, true},
      {"editing without artwork, aligned", "MC_Episode", Art::None, true, true},
  };
  constexpr platform::CGFloat kGap = platform::TableViewCell::kImageTextGap;
  constexpr platform::CGFloat kEditingGap = 15;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = MediaCell::create(c.reuseId);
    if (c.aligned) Layout::alignCellToStandardMargin(cell.get());
    cell->hideImage = c.art != Art::Picture;
    cell->showIndexes = c.art == Art::Number;
    if (c.art == Art::Number) cell->index()->setText("7");
    cell->setData(songRecord());
    cell->setEditing(c.editing, false);
    placed(cell);

    const platform::CGFloat margin = c.aligned ? 27 : 16;
    const auto artWidth = c.art == Art::Number  ? cell->index()->frame().width()
                          : c.art == Art::Picture ? static_cast<platform::CGFloat>(Layout::rowImageSize())
                                                  : 0;
    platform::CGFloat textX = margin;
    if (c.editing) {
      textX = c.art == Art::None ? kEditingGap : margin + artWidth + kEditingGap;
    } else if (c.art != Art::None) {
      textX = margin + artWidth + kGap;
    }

    auto inWindow = [](const platform::ViewPtr& v) { return v->convertRectTo(v->bounds(), nullptr).minX(); };
    if (c.art != Art::None) {
      EXPECT_FLOAT_EQ(inWindow(cell->imageView()), margin) << "artwork";
    }
    EXPECT_FLOAT_EQ(inWindow(cell->textLabel()), textX) << "title";
    EXPECT_FLOAT_EQ(inWindow(cell->detailTextLabel()), textX) << "meta";
    EXPECT_FLOAT_EQ(cell->separatorInset().left, margin) << "separator";
  }

  // A separator inset the row sets itself still decides where its texts start.
  auto own = MediaCell::create("MC_Episode");
  Layout::alignCellToStandardMargin(own.get());
  own->setSeparatorInset({0, 40, 0, 0});
  own->hideImage = true;
  own->setData(songRecord());
  placed(own);
  EXPECT_FLOAT_EQ(own->textLabel()->frame().minX(), 40);
  EXPECT_FLOAT_EQ(own->separatorInset().left, 40);
}

TEST_F(MediaCellTest, OfflineLibraryRowShowsItsStoredArtwork) {
  setPreference(0);
  const auto stored = platform::Image::filled(10, 10, platform::Color::redColor());
  ASSERT_TRUE(MyLibraryImageCachedManager::sharedManager().writeToDisk(*stored, "s1"));
  AppData::getSingleton().setExplicitOfflineMode(true);
  ASSERT_TRUE(AppDataState::getSingleton().isInOfflineMode());
  ASSERT_TRUE(MyLibraryImageCachedManager::sharedManager().getImageFromCacheDirectory("s1"));
  auto offline = row("MC_Song-Library", songRecord("s1"));
  ASSERT_TRUE(offline->imageView()->image());
  EXPECT_EQ(offline->imageView()->image()->pixelWidth(), 10) << "the stored file, not the placeholder";
  auto missing = row("MC_Song-Library", songRecord("s2"));
  ASSERT_TRUE(missing->imageView()->image());
  EXPECT_EQ(missing->imageView()->image()->pixelWidth(), 49) << "no stored file: the placeholder while loading";
}

TEST_F(MediaCellTest, AccessoryByPreferenceAndContext) {
  Value album{{"id", "al1"}, {"type", "album"}, {"title", "Tides"}};
  Value video = songRecord("v1");
  video["type"] = "video";
  Value artist{{"id", "a1"}, {"type", "artist"}, {"title", "Lina Moor"}};
  struct Case {
    const char* id;
    Value data;
    int preference;
    const char* shows;
  };
  const Case cases[] = {
      {"MC_Song", songRecord(), 0, "options"},
      {"MC_Song", songRecord(), 1, "download+options"},
      {"MC_Video", video, 1, "options"},
      {"MC_Artist", artist, 1, "options"},
      {"MC_Album", album, 1, "options"},  // the download button is hidden for an album
      {"MC_Song", songRecord(), 2, "options"},
      {"MC_Song-Library", songRecord(), 2, "options"},
      {"MC_Album", album, 3, "options"},  // the caller-tune button is hidden for an album
      {"MC_Song", songRecord(), 3, "options"},  // no carrier user: hidden
      {"MC_Song-NowPlaying", songRecord(), 1, "options"},
      {"MC_Song-Downloads", songRecord(), 1, "options"},
      {"MC_Station", Value{{"id", "r1"}, {"type", "radio_station"}, {"title", "Calm"}}, 1, "options"},
      {"MC_Song-SearchRecent", songRecord(), 1, "remove"},
      {"MC_Song-Search", songRecord(), 1, "options"},
  };
  for (const auto& c : cases) {
    setPreference(c.preference);
    auto cell = row(c.id, c.data);
    EXPECT_EQ(visibleAccessory(*cell), c.shows) << c.id << " with " << c.preference;
  }
  setPreference(3);
  auto album3 = row("MC_Album", album);
  EXPECT_FLOAT_EQ(album3->accessoryView()->frame().width(),
                  album3->vekTuneButton()->frame().width() + album3->optionsButton()->frame().width());
  setPreference(2);
  auto liked = row("MC_Song", songRecord());
  EXPECT_NE(liked->accessoryView(), liked->optionsButton()) << "a container as wide as the options button";
  EXPECT_FLOAT_EQ(liked->accessoryView()->frame().width(), liked->optionsButton()->frame().width());

  // Search rows: trending shows nothing; the player queue shows nothing.
  auto trending = MediaCell::create("MC_Song-Search");
  trending->isSearchView = true;
  trending->isSearchTrendingView = true;
  trending->setData(songRecord());
  EXPECT_EQ(visibleAccessory(*trending), "");
  auto queued = MediaCell::create("MC_Song");
  queued->inPlayerView = true;
  queued->inPlayerQueue = true;
  queued->setData(songRecord());
  EXPECT_EQ(visibleAccessory(*queued), "");

  // The current caller tune: its remove button 90 from the right, 30 high, centred.
  setPreference(0);
  auto current = MediaCell::create("MC_Song-VekTune");
  current->isCurrentVekTune = true;
  current->setData(songRecord());
  placed(current);
  EXPECT_EQ(visibleAccessory(*current), "current");
  const auto f = current->currentVekTuneButton()->frame();
  EXPECT_FLOAT_EQ(f.origin.x, 375 - 90);
  EXPECT_FLOAT_EQ(f.height(), 30);
  EXPECT_FLOAT_EQ(f.origin.y, std::ceil((57 - 30) / 2.0f));
  // No longer the current tune: the row builds its accessory again.
  current->isCurrentVekTune = false;
  current->setData(songRecord());
  EXPECT_EQ(current->accessoryView(), current->vekTuneButton()) << "a caller-tune list row";
  EXPECT_TRUE(current->vekTuneButton()->isHidden()) << "no carrier user";

  // A preference change is picked up by the next setData.
  setPreference(0);
  auto reused = row("MC_Song", songRecord());
  EXPECT_EQ(visibleAccessory(*reused), "options");
  setPreference(1);
  reused->setData(songRecord());
  EXPECT_EQ(visibleAccessory(*reused), "download+options");

  // The accessory ends at the row's edge, 15 points earlier beside a section index.
  setPreference(0);
  auto indexed = MediaCell::create("MC_Song");
  indexed->hasTableIndex = true;
  indexed->setData(songRecord());
  placed(indexed);
  EXPECT_FLOAT_EQ(indexed->accessoryView()->frame().maxX(), 375 - 15);
}

// The search screen's part: removes the entry of a recent-search row.
class RecentSearchScreen : public MelvoVC_n, public RecentSearchesEditor {
 public:
  std::vector<Value> removed;
  void deleteRecentSearches(const Value& item) override { removed.push_back(item); }
};

TEST_F(MediaCellTest, ButtonsRecordTheirClickAndAct) {
  setPreference(0);
  auto cell = row("MC_Song", songRecord());
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "songs_to_unwind"}}}};
  cell->optionsTap();
  auto clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NE(clicks[0].find("cell_overflow"), std::string::npos) << clicks[0];
  EXPECT_NE(clicks[0].find("\"button\""), std::string::npos) << clicks[0];

  cell->likeTap();
  cell->currentVekTuneRemoveTap();
  clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_NE(clicks[1].find("like_icon"), std::string::npos);
  EXPECT_NE(clicks[2].find("remove_vektune"), std::string::npos);
  EXPECT_NE(clicks[2].find("Remove Vektune"), std::string::npos);

  // The set-tune button records only for songs and videos.
  auto album = row("MC_Album", Value{{"id", "al1"}, {"type", "album"}, {"title", "Tides"}});
  album->vekTuneTap();
  EXPECT_EQ(eventsNamed("iphone:click;").size(), 3u);
  cell->vekTuneTap();
  clicks = eventsNamed("iphone:click;");
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_NE(clicks[3].find("vektune_avail_icon"), std::string::npos);
  EXPECT_NE(clicks[3].find("Set VekTune"), std::string::npos);

  // The cross reaches the screen in front only when it answers.
  auto recent = row("MC_Song-SearchRecent", songRecord("s9"));
  recent->removeTap();
  EXPECT_EQ(eventsNamed("iphone:click;").size(), 5u);
  auto search = std::make_shared<RecentSearchScreen>();
  app->nc = MelvoNC::create(search);
  window->setRootViewController(app->nc);
  world().runUntilIdle();
  recent->removeTap();
  ASSERT_EQ(search->removed.size(), 1u);
  EXPECT_EQ(search->removed[0]["id"], "s9");
  EXPECT_NE(eventsNamed("iphone:click;").back().find("recent_cross_icon"), std::string::npos);
}

TEST_F(MediaCellTest, RemovingTheCurrentTunePostsItsNotification) {
  int heard = 0;
  auto token = world().notifications().addObserver(MediaCell::kRemoveCurrentVekTuneNotification, nullptr,
                                                   [&heard](const platform::Notification&) { ++heard; });
  auto cell = MediaCell::create("MC_Song-VekTune");
  cell->isCurrentVekTune = true;
  cell->setData(songRecord());
  ASSERT_TRUE(cell->currentVekTuneButton());
  cell->currentVekTuneButton()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(heard, 1);
}

TEST_F(MediaCellTest, LongPressOpensTheSheetEveryTimeAndEditingRemovesIt) {
  setPreference(0);
  auto cell = row("MC_Song", songRecord());
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "songs_to_unwind"}}}};
  cell->setData(songRecord());
  ASSERT_TRUE(cell->longPress());
  EXPECT_DOUBLE_EQ(cell->longPress()->minimumPressDuration.inSeconds(), 0.5);
  const platform::Point middle = cell->convertPointTo({150, 28}, nullptr);
  for (int press = 1; press <= 2; ++press) {
    test::longPress(*window, middle, std::chrono::milliseconds(600));
    world().runUntilIdle();
    EXPECT_EQ(eventsNamed("iphone:long_press;").size(), static_cast<size_t>(press)) << "press " << press;
    // The row's options sheet covers the screen until it is closed.
    EXPECT_TRUE(closeOptionsSheet("s1")) << "press " << press;
  }
  const auto pressed = eventsNamed("iphone:long_press;");
  EXPECT_NE(pressed[0].find("songs_to_unwind"), std::string::npos) << pressed[0];

  // Editing removes the gestures; leaving it restores them, unless the screen disabled them.
  cell->setEditing(true, false);
  EXPECT_EQ(cell->longPress(), nullptr);
  EXPECT_EQ(cell->forceTouch(), nullptr);
  EXPECT_TRUE(platform::gestureRecognizers(cell.get()).empty());
  test::longPress(*window, middle, std::chrono::milliseconds(600));
  world().runUntilIdle();
  EXPECT_EQ(eventsNamed("iphone:long_press;").size(), 2u);
  cell->setEditing(false, false);
  EXPECT_TRUE(cell->longPress());
  EXPECT_EQ(platform::gestureRecognizers(cell.get()).size(), 1u);
  cell->disableTouchGestures(true);
  cell->setEditing(true, false);
  cell->setEditing(false, false);
  EXPECT_EQ(cell->longPress(), nullptr);
}

// A row keeps the press it holds from fill to fill; a press taken from it comes back with its
// next fill.
TEST_F(MediaCellTest, ARowsNextFillGivesBackAPressTakenFromIt) {
  setPreference(0);
  struct Case {
    const char* taken;
    std::function<void(MediaCell&)> take;
  };
  const Case cases[] = {
      {"nothing", [](MediaCell&) {}},
      {"its long press off the row",
       [](MediaCell& c) { platform::removeGestureRecognizer(c.shared(), c.longPress()); }},
      {"its press's action", [](MediaCell& c) { c.forceTouch()->action = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    auto cell = row("MC_Song", songRecord("s1"));
    ASSERT_TRUE(cell->longPress() && cell->forceTouch());
    c.take(*cell);
    cell->prepareForReuse();
    cell->setData(songRecord("s2", "Low Tide"));
    EXPECT_EQ(platform::gestureRecognizers(cell.get()).size(), 1u);
    test::longPress(*window, cell->convertPointTo({150, 28}, nullptr), std::chrono::milliseconds(600));
    world().runUntilIdle();
    EXPECT_TRUE(closeOptionsSheet("s2"));
    cell->removeFromSuperview();
  }
}

TEST_F(MediaCellTest, TheOptionsButtonAndTheLongPressOpenTheSheetOfTheItemShownNow) {
  setPreference(0);
  auto cell = row("MC_Song", songRecord("s1"));
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "first_module"}}}};
  cell->setData(songRecord("s1"));
  // Reused for another item; the screen sets the tracking after the data.
  cell->prepareForReuse();
  cell->setData(songRecord("s2", "Low Tide"));
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "second_module"}}}};
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  const platform::Point middle = cell->convertPointTo({150, 28}, nullptr);
  struct Case {
    const char* name;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"options button", [&] { cell->optionsButton()->sendActions(platform::kControlEventTouchUpInside); }},
      {"long press", [&] { test::longPress(*window, middle, std::chrono::milliseconds(600)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.press();
    world().runUntilIdle();
    EXPECT_TRUE(closeOptionsSheet("s2"));
  }
  const auto pressed = eventsNamed("iphone:long_press;");
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_NE(pressed[0].find("second_module"), std::string::npos) << pressed[0];
}

// A reused row takes each next record whole, whatever its shape beside the one before.
TEST_F(MediaCellTest, AReusedRowHoldsExactlyTheRecordItWasLastGiven) {
  auto cell = row("MC_Song", songRecord("s1"));
  Value fewer = songRecord("s3");
  fewer.erase("subtitle");
  Value more = songRecord("s4");
  more["more_info"]["album"] = "Tides";
  Value retyped = songRecord("s5");
  retyped["more_info"]["rights"]["code"] = 0;
  Value renamed = songRecord("s6");
  renamed.erase("image");
  renamed["artwork"] = "http://127.0.0.1:1/art/s6.jpg";
  Value listed = songRecord("s7");
  listed["artists"] = Value::array({"Lina Moor", "Tavi Ormond"});
  Value shorter = listed;
  shorter["artists"] = Value::array({"Lina Moor"});
  struct Case {
    const char* name;
    Value record;
  };
  const Case cases[] = {{"same keys", songRecord("s2", "Low Tide")},
                        {"a key fewer", fewer},
                        {"a nested key more", more},
                        {"a value of another type", retyped},
                        {"a key renamed", renamed},
                        {"a list", listed},
                        {"a shorter list", shorter},
                        {"back to the first", songRecord("s1")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cell->prepareForReuse();
    cell->setData(c.record);
    EXPECT_EQ(cell->getMediaData(), c.record);
  }
}

// A row given an item of megabyte texts holds the whole item and shows what it shows when given
// the whole title and meta (its texts are read cut near what its labels show, at the row's width
// before the row is laid out): plain, dense in HTML references (which shorten when decoded), a
// long meta under a short title; a fresh row and a reused one.
TEST_F(MediaCellTest, AnItemOfMegabyteTextsIsHeldWholeAndShowsWhatItsWholeTextsShow) {
  setPreference(0);
  const std::string plain = megabyteOf("Harbour of small lights \xE2\x80\x94 ");
  const std::string references = megabyteOf("&quot;&amp;");
  struct Case {
    const char* what;
    std::string title;
    std::string album;
    bool reused;
  };
  const Case cases[] = {
      {"plain title", plain, "Night Drive", false},
      {"title of references", references, "Night Drive", false},
      {"long meta", "Night Drive", references + plain, false},
      {"plain title in a reused row", plain, "Night Drive", true},
  };
  const auto shownLines = [](const platform::Label& label) {
    platform::AttributedString shown;
    platform::Point origin;
    const platform::TextLayout layout = label.shownLayout(shown, origin);
    std::vector<std::string> lines;
    for (const auto& line : layout.lines) lines.push_back(shown.substring(line.range).string());
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value item = songRecord("s9", c.title);
    item["more_info"]["album"] = c.album;
    auto cell = MediaCell::create("MC_Song");
    cell->setFrame({0, 0, 375, 57});
    if (c.reused) {
      cell->setData(songRecord("s1"));
      placed(cell);
      cell->prepareForReuse();
    }
    cell->setData(item);
    placed(cell);
    EXPECT_EQ(cell->getMediaData(), item);
    EXPECT_LT(cell->textLabel()->text().size(), 256u * 1024);

    auto whole = row("MC_Song", songRecord("s1"));
    whole->setTitleAndMeta(MediaUtil_n::titleFor(item), MediaUtil_n::metaFor(item, MetaStyle::ListRow),
                           MediaUtil_n::tagType(item));
    placed(whole);
    EXPECT_EQ(shownLines(*cell->textLabel()), shownLines(*whole->textLabel()));
    EXPECT_EQ(shownLines(*cell->detailTextLabel()), shownLines(*whole->detailTextLabel()));
    EXPECT_FALSE(shownLines(*cell->textLabel()).empty());
  }
}

// A row given a tracking maker builds its tracking from the item it shows when it is read;
// tracking set on the row takes its place, and reuse drops the maker.
TEST_F(MediaCellTest, ARowBuildsItsTrackingFromItsMakerWhenRead) {
  auto cell = row("MC_Song", songRecord("s1"));
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "before"}}}};
  int built = 0;
  cell->setTrackingMaker([&built](const Value& item) {
    ++built;
    return Value{{"bot_src", {{"entity_id", item.value("id", "")}}}};
  });
  EXPECT_EQ(built, 0);
  EXPECT_EQ(cell->rowTracking(), (Value{{"bot_src", {{"entity_id", "s1"}}}}));
  EXPECT_EQ(built, 1);
  cell->trackingDict = Value{{"bot_src", {{"sec_id", "set"}}}};
  EXPECT_EQ(cell->rowTracking(), cell->trackingDict);
  cell->trackingDict = Value::object();
  cell->prepareForReuse();
  cell->setData(songRecord("s2"));
  EXPECT_EQ(cell->rowTracking(), Value::object());
  EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace melvo::test
