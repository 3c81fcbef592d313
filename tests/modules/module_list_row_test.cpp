// The module list row as the general grid hosts it (from its nib, advanced, data set, refreshed)
// and as the caller-tune rows host it (basic): what each state of the item shows, the quick
// action by preference, the download tap, the options sheet, and reuse.
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "dialogs/modal_vc.h"
#include "feeds/feeds_fixture.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_extensions.h"
#include "modules/badge_view.h"
#include "modules/multiple_item_cell.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/stack_view.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

namespace pf = platform;
using Row = MultipleItemCell;
using RowDownloadStatus = BadgeView::DownloadStatus;

// Builds item records, binds them to a row loaded from its nib, and compares the row's labels,
// buttons, badges and artwork with what the item and the app's state call for. That state lives in
// singletons (Settings, UserData and PlayerLogic) and in the quick-action preference, and the row
// reads it when it refreshes. The tests therefore set the state first and then bind, or call
// refreshView again after a change. Image requests go to a fake loader that records the links, so
// artwork is judged by the link asked for.
const std::string kRowArt = "http://127.0.0.1:1/art/";

// The defaults describe an available, cacheable song that is not explicit; a rights code of 1
// makes it unavailable in these tests. The id is worked into the title, subtitle and image link,
// so rowSong("a") reads "Title a" and a row showing the wrong item is noticed. The explicit and
// cacheable flags are text, not Booleans.
Value rowSong(const std::string& id, int rightsCode = 0, bool isExplicit = false, const char* cacheable = "true") {
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Title " + id},
               {"subtitle", "Artist " + id},
               {"image", kRowArt + id + ".jpg"},
               {"explicit_content", isExplicit ? "1" : "0"},
               {"more_info", {{"rights", {{"code", rightsCode}, {"cacheable", cacheable}}}}}};
}

class ModuleListRowTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    // Installed before a test makes its first row, so the requests of that row are recorded too.
    loader = FakeImageLoader::install(world());
  }

  std::shared_ptr<Row> row(const Value& record, Row::ContentType mode = Row::ContentType::advanced) {
    auto cell = platform::NibRegistry::shared().load<Row>(Row::kNibName);
    EXPECT_TRUE(cell);
    world().runUntilIdle();
    // The screen and the mode have to be in place before bind, because bind refreshes at once and
    // the mode decides which parts the refresh shows.
    cell->parentVC = screen;
    cell->contentType = mode;
    bind(*cell, record);
    placed(cell, 45);
    world().runUntilIdle();
    return cell;
  }
  // Replaces the item and refreshes, leaving the mode and the screen as they are, so it also
  // serves to bind a used row to another item.
  static void bind(Row& cell, const Value& record) {
    cell.data = std::make_shared<ModuleCell>(record, CellType::of(CellType::Kind::standard));
    cell.refreshView();
  }
  std::string lastUrlOf(const pf::ImageView& view) const {
    // A row that was bound more than once may have several links on record; the last one belongs
    // to the current item. An empty string means nothing was asked for.
    const auto urls = loader->urlsFor(view);
    return urls.empty() ? std::string() : urls.back();
  }
  // A missing view counts as not shown. Just the view's own flag is read, so a hidden parent would
  // go unnoticed.
  static bool shown(const pf::ViewPtr& view) { return view && !view->isHidden(); }
  static bool spinning(const BadgeView& badge) {
    // Spinning means that the rotation animation is attached to the badge's image layer under its
    // key.
    return badge.imageView->layer().animationForKey(ViewExtension::kRotationAnimationKey) != nullptr;
  }

  std::shared_ptr<FakeImageLoader> loader;
};

TEST_F(ModuleListRowTest, TheNibConnectsEveryOutletAndStartsBare) {
  auto cell = row(rowSong("s1"), Row::ContentType::basic);
  ASSERT_TRUE(cell->baseContentView && cell->baseStackView && cell->infoBackgroundView && cell->imageView &&
              cell->bookmarkView && cell->titleLabel && cell->subTitleBadgeView && cell->descriptionLabel &&
              cell->secondOptionButton && cell->moreOptionsButton && cell->rightsTagLabel);
  EXPECT_EQ(cell->baseStackView->customSpacingAfterView(cell->imageView), Row::kImageSpacing);
  EXPECT_EQ(*cell->titleLabel->font(), *Font_n::itemTitle());
  EXPECT_EQ(*cell->descriptionLabel->font(), *Font_n::itemMeta());
  EXPECT_FLOAT_EQ(cell->imageView->layer().cornerRadius(), 3);
  EXPECT_FLOAT_EQ(cell->layer().cornerRadius(), 3);
  // Made without the helper, because row() sets the mode itself and would cover up the default.
  auto fresh = platform::View::make<Row>(pf::Rect{0, 0, 300, 45});
  EXPECT_EQ(fresh->contentType, Row::ContentType::basic) << "basic until the host says otherwise";
}

// What an advanced row shows for each state of its item.
TEST_F(ModuleListRowTest, AdvancedRowFollowsTheItemsState) {
  struct Case {
    const char* name;
    Value record;
    bool explicitOff;
    bool playing;
    bool artwork;
    // The colours are held as functions, not values, so they are looked up when the row is checked
    // rather than when the table is built.
    Color (*title)();
    Color (*subtitle)();
    bool buttons;
    bool badge;       // the "Not Played" mark: an episode never heard; a song never played has none
    const char* tag;  // "" when hidden
  };
  // The same record as a song apart from its type, so the "Not Played" mark can come only from its
  // being an episode.
  Value episode = rowSong("ep");
  episode["type"] = "episode";
  const Case cases[] = {
      {"available", rowSong("a"), false, false, true, Styles_n::itemTitleColor, Styles_n::itemMetaColor, true, false,
       ""},
      {"now playing", rowSong("p"), false, true, true, Styles_n::highlightColor, Styles_n::itemMetaColor, true, false,
       ""},
      {"episode not heard yet", episode, false, false, true, Styles_n::itemTitleColor, Styles_n::itemMetaColor, true,
       true, ""},
      {"unavailable", rowSong("u", 1), false, false, false, Styles_n::unavailableColor, Styles_n::unavailableColor,
       false, false, "UnAvailable"},
      {"explicit while explicit is off", rowSong("e", 0, true), true, false, true, Styles_n::unavailableColor,
       Styles_n::unavailableColor, false, false, "explicitOff"},
      {"unavailable and playing stays dimmed", rowSong("up", 1), false, true, false, Styles_n::unavailableColor,
       Styles_n::unavailableColor, false, false, "UnAvailable"},
  };
  // With another preference the quick-action button would be hidden for available items as well,
  // and the buttons column could not tell the states apart.
  setPreference(Row::kDownloadOption);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, on or off, so that the explicit case does not leak into the one after it.
    Settings::singleton().setDisableExplicit(c.explicitOff);
    // The queue is replaced and settled before the row is made, since the title's colour is chosen
    // while the row is being bound.
    if (c.playing) PlayerLogic::singleton().replaceQueue(Value::array({c.record}), 0, nullptr);
    world().runUntilIdle();
    auto cell = row(c.record);
    EXPECT_EQ(shown(cell->imageView), c.artwork);
    EXPECT_EQ(cell->titleLabel->text(), "Title " + c.record["id"].get<std::string>());
    EXPECT_EQ(cell->descriptionLabel->text(), "Artist " + c.record["id"].get<std::string>());
    EXPECT_EQ(cell->titleLabel->textColor(), c.title());
    EXPECT_EQ(cell->descriptionLabel->textColor(), c.subtitle());
    EXPECT_EQ(shown(cell->bookmarkView), c.badge) << "the play-state badge";
    EXPECT_FALSE(shown(cell->subTitleBadgeView)) << "no download state in this system";
    EXPECT_EQ(shown(cell->secondOptionButton), c.buttons);
    EXPECT_EQ(shown(cell->moreOptionsButton), c.buttons);
    EXPECT_EQ(shown(cell->rightsTagLabel), *c.tag != 0);
    if (*c.tag) {
      EXPECT_EQ(cell->rightsTagLabel->text(), c.tag);
      EXPECT_EQ(cell->rightsTagLabel->textColor(), Styles_n::unavailableColor());
    }
    // The images are dereferenced here, so they are looked at only for the states that show the
    // buttons.
    if (c.buttons) {
      EXPECT_EQ(cell->bookmarkView->badgeType().kind, BadgeView::BadgeType::Kind::playState);
      EXPECT_EQ(cell->moreOptionsButton->currentImage()->name(), Row::kMoreImage);
      // A template image is painted in the button's tint colour, which is how the icon can follow
      // a mode switch.
      EXPECT_EQ(cell->moreOptionsButton->currentImage()->renderingMode(), pf::RenderingMode::AlwaysTemplate);
      EXPECT_EQ(cell->secondOptionButton->currentImage()->name(), Row::kDownloadImage);
    }
    // Without this, the item played in one case would still be in the queue when the next row is
    // bound.
    PlayerLogic::singleton().clearQueueAndSave(false);
  }
}

TEST_F(ModuleListRowTest, TheHighlightFollowsTheNowPlayingItemOnRefresh) {
  const Value song = rowSong("s1");
  PlayerLogic::singleton().replaceQueue(Value::array({song}), 0, nullptr);
  world().runUntilIdle();
  auto cell = row(song);
  EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::highlightColor());
  PlayerLogic::singleton().replaceQueue(Value::array({rowSong("s2")}), 0, nullptr);
  world().runUntilIdle();
  // The row and its item stay the same and just the queue has changed, so the refresh must be able
  // to take the highlight away as well as give it.
  cell->refreshView();
  EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::itemTitleColor());
}

TEST_F(ModuleListRowTest, QuickActionButtonOnlyForTheDownloadPreference) {
  for (const int option : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(option);
    setPreference(option);
    auto cell = row(rowSong("s1"));
    EXPECT_EQ(shown(cell->secondOptionButton), option == Row::kDownloadOption);
    EXPECT_TRUE(shown(cell->moreOptionsButton));
  }
}

// The badge needs four things at once: a signed-in user, a cacheable song, the download preference
// and an item. After the working case, the rest of the test takes them away in turn.
TEST_F(ModuleListRowTest, DownloadTapShowsASpinningPendingBadgeForACacheableSongOnly) {
  setPreference(Row::kDownloadOption);
  UserData::singleton().setLoggedIn(true);
  auto cacheable = row(rowSong("c"));
  ASSERT_TRUE(cacheable->secondOptionButton->tap());
  EXPECT_FALSE(shown(cacheable->secondOptionButton));
  EXPECT_TRUE(shown(cacheable->subTitleBadgeView));
  EXPECT_EQ(cacheable->subTitleBadgeView->badgeType().kind, BadgeView::BadgeType::Kind::download);
  EXPECT_EQ(cacheable->subTitleBadgeView->badgeType().downloadStatus, RowDownloadStatus::pending);
  EXPECT_EQ(cacheable->subTitleBadgeView->imageView->image()->name(), Row::kDownloadProgressImage);
  EXPECT_TRUE(spinning(*cacheable->subTitleBadgeView));
  // The pending badge is not remembered: it lasts until the row reads the item's download state
  // again.
  cacheable->refreshView();
  EXPECT_TRUE(shown(cacheable->secondOptionButton)) << "the next refresh reads the (none) download state again";
  EXPECT_FALSE(shown(cacheable->subTitleBadgeView));

  // "n" fails on its cacheable flag while the user is still signed in. "b" is cacheable, and
  // signing out just before it leaves that as the only obstacle, so the order of the two matters.
  for (const auto& record : {rowSong("n", 0, false, "false"), rowSong("b", 0, false, "true")}) {
    if (record["id"] == "b") UserData::singleton().setLoggedIn(false);
    auto other = row(record);
    ASSERT_TRUE(other->secondOptionButton->tap());
    EXPECT_TRUE(shown(other->secondOptionButton)) << record["id"];
    EXPECT_FALSE(shown(other->subTitleBadgeView)) << record["id"];
  }

  setPreference(2);
  auto noAction = row(rowSong("c2"));
  UserData::singleton().setLoggedIn(true);
  // The button is hidden under this preference, so the handler is called directly to show that it
  // checks the preference itself.
  noAction->SecondMoreOptionsTapped();
  EXPECT_FALSE(shown(noAction->subTitleBadgeView)) << "the quick action is not download";
  noAction->data.reset();
  // Back to download, with the user signed in, so the missing item is the one reason left for
  // nothing to happen.
  setPreference(Row::kDownloadOption);
  noAction->SecondMoreOptionsTapped();  // no item: nothing
  EXPECT_FALSE(shown(noAction->subTitleBadgeView));
}

// The subtitle lines up with the title while no download badge stands in front of it, and
// moves after the badge only while the badge shows.
TEST_F(ModuleListRowTest, TheSubtitleMakesRoomOnlyForADownloadBadgeOnShow) {
  setPreference(Row::kDownloadOption);
  UserData::singleton().setLoggedIn(true);
  for (const auto mode : {Row::ContentType::advanced, Row::ContentType::basic}) {
    auto cell = row(rowSong("c"), mode);
    EXPECT_EQ(cell->descriptionLabel->frame().minX(), cell->titleLabel->frame().minX());
    EXPECT_EQ(cell->descriptionLabel->frame().maxX(), cell->titleLabel->frame().maxX());
  }
  auto cell = row(rowSong("c"));
  ASSERT_TRUE(cell->secondOptionButton->tap());
  ASSERT_TRUE(shown(cell->subTitleBadgeView));
  EXPECT_GT(cell->descriptionLabel->frame().minX(), cell->subTitleBadgeView->frame().maxX());
  // The right edge stays where it was, so the subtitle gives up width to the badge instead of
  // being pushed out of the row.
  EXPECT_EQ(cell->descriptionLabel->frame().maxX(), cell->titleLabel->frame().maxX());
  cell->refreshView();  // the download state reads none again: the badge goes, the text comes back
  EXPECT_EQ(cell->descriptionLabel->frame().minX(), cell->titleLabel->frame().minX());
}

TEST_F(ModuleListRowTest, BasicRowShowsArtworkTitleAndSubtitleOnly) {
  // Download preference and explicit off are the settings under which an advanced row would show
  // its button or a tag; a basic row must ignore both.
  setPreference(Row::kDownloadOption);
  Settings::singleton().setDisableExplicit(true);
  for (const auto& record : {rowSong("a"), rowSong("u", 1), rowSong("e", 0, true)}) {
    SCOPED_TRACE(record["id"].get<std::string>());
    auto cell = row(record, Row::ContentType::basic);
    // Holds for the unavailable song too, whose artwork an advanced row hides.
    EXPECT_TRUE(shown(cell->imageView));
    EXPECT_EQ(lastUrlOf(*cell->imageView), record["image"]);
    EXPECT_EQ(cell->titleLabel->text(), record["title"]);
    EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::itemTitleColor());
    EXPECT_EQ(cell->descriptionLabel->text(), record["subtitle"]);
    for (const pf::ViewPtr& optional :
         {pf::ViewPtr(cell->bookmarkView), pf::ViewPtr(cell->subTitleBadgeView), pf::ViewPtr(cell->secondOptionButton),
          pf::ViewPtr(cell->moreOptionsButton), pf::ViewPtr(cell->rightsTagLabel)}) {
      EXPECT_FALSE(shown(optional)) << optional->className();
    }
  }
}

TEST_F(ModuleListRowTest, SquareArtworkWinsEvenWhenEmpty) {
  Value square = rowSong("q");
  square["more_info"]["square_image"] = kRowArt + "q-square.jpg";
  EXPECT_EQ(lastUrlOf(*row(square)->imageView), kRowArt + "q-square.jpg");

  Value empty = rowSong("e");
  // The key's presence decides, not its content: with "" in it the row does not fall back to the
  // ordinary image link, although the record has one.
  empty["more_info"]["square_image"] = "";
  auto cell = row(empty);
  EXPECT_EQ(loader->urlsFor(*cell->imageView).size(), 0u) << "an empty square link loads nothing";
  EXPECT_EQ(cell->imageView->image(), nullptr);
}

// A loaded picture larger than the row keeps the artwork square at the row's height, so the
// texts keep their width.
TEST_F(ModuleListRowTest, TheArtworkStaysSquareWhateverPictureLoads) {
  auto cell = row(rowSong("a"));
  // Set directly on the view, past the loader. At its own size of 300 the picture would leave the
  // texts little room; held to the row's height of 45, it lets them start right after it.
  cell->imageView->setImage(pf::Image::blank(300, 300, 2));
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  cell->baseStackView->layoutIfNeeded();
  EXPECT_EQ(cell->imageView->frame().width(), 45);
  EXPECT_GE(cell->infoBackgroundView->frame().minX(), 45);
  EXPECT_GT(cell->infoBackgroundView->frame().width(), 100);
}

TEST_F(ModuleListRowTest, ReuseHidesEverythingOptional) {
  setPreference(Row::kDownloadOption);
  // Starts from an unavailable item because it shows the rights tag and hides the artwork, both of
  // which would otherwise carry over to the next item.
  auto cell = row(rowSong("u", 1));
  cell->prepareForReuse();
  EXPECT_EQ(cell->titleLabel->text(), "");
  EXPECT_EQ(cell->descriptionLabel->text(), "");
  EXPECT_EQ(cell->imageView->image(), nullptr);
  EXPECT_FALSE(shown(cell->rightsTagLabel));
  EXPECT_FALSE(shown(cell->moreOptionsButton));
  bind(*cell, rowSong("a"));
  EXPECT_TRUE(shown(cell->imageView)) << "the artwork an unavailable item hid comes back";
  EXPECT_EQ(cell->titleLabel->textColor(), Styles_n::itemTitleColor());
}

TEST_F(ModuleListRowTest, MoreOptionsOpensTheItemsSheet) {
  auto cell = row(rowSong("s1"));
  ASSERT_TRUE(cell->moreOptionsButton->tap());
  // Time has to move on before the presented sheet is looked up.
  world().advance(1);
  auto sheet = std::dynamic_pointer_cast<ModalVC>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->getTargetMedia().value("id", ""), "s1");
  // Closed first, so that the null check at the end speaks of the second attempt and not of a
  // sheet still open from the first.
  sheet->dismissCancelTapped();
  world().advance(1);

  cell->data.reset();
  cell->MoreOptionsTapped();
  world().advance(1);
  EXPECT_EQ(screen->presentedViewController(), nullptr) << "no item, no sheet";
}

TEST_F(ModuleListRowTest, ModeSwitchRepaints) {
  auto cell = row(rowSong("s1"));
  // The row is not refreshed by the test after this; it has to repaint itself in answer to the
  // switch, once the queue has run.
  Styles_n::toggleUIMode();
  world().runUntilIdle();
  EXPECT_EQ(*cell->baseContentView->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*cell->imageView->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(cell->moreOptionsButton->tintColor(), Styles_n::itemMetaColor());
}

}  // namespace
}  // namespace melvo::test
