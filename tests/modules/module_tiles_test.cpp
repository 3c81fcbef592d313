// The tiles of the horizontal module rows, hosted as the rows host them (dequeued from the nib,
// `data` set, refreshView, then position and handler): what each shows of its item, the veils
// over explicit items, the content rating, the artist count, the card colours, the tilt, the
// partner button, and reuse leaving nothing of the item before.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "cells_fixture.h"
#include "content/module_sections.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/view_extensions.h"
#include "modules/module.h"
#include "modules/module_tiles.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/url_opener.h"
#include "platform/ui/visual_effect_view.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

using TK = CellType::Kind;
namespace pf = platform;

// The common start of the picture links. The part after it names the item and the field, which is
// how the tests tell which picture a view asked for.
const std::string kArt = "http://127.0.0.1:1/art/";

// An item with every field the tiles read.
Value fullRecord(const std::string& id, bool isExplicit = false) {
  // The id is woven into the texts and picture links, so whatever a tile shows can be traced to
  // its item. Tests change single fields of a copy and leave the rest valid. The two-part "color"
  // gives a gradient of two colours, and the two artists give a count of "+1".
  return Value{
      {"id", id},
      {"type", "song"},
      {"title", "Title " + id},
      {"subtitle", "Sub " + id},
      {"image", kArt + id + "-image.jpg"},
      {"explicit_content", isExplicit ? "1" : "0"},
      {"more_info",
       {{"bg_color", "#FF0000"},
        {"square_image", kArt + id + "-square.jpg"},
        {"description", "About " + id},
        {"thumbnail_url", kArt + id + "-thumb.jpg"},
        {"color", "#112233|#445566"},
        {"content_category", "U/A 16+"},
        {"artistMap",
         {{"primary_artists", Value::array({Value{{"id", "p1"}, {"name", "P1"}, {"image", kArt + id + "-p1.jpg"}},
                                            Value{{"id", "p2"}, {"name", "P2"}, {"image", kArt + id + "-p2.jpg"}}})}}},
        {"third_party_videos",
         Value::array({Value{{"user_name", "Maker " + id},
                             {"user_image", kArt + id + "-user.jpg"},
                             {"image", kArt + id + "-video.jpg"}}})}}}};
}


// Binds tiles in the order a row does and then drives their picture loads by hand. A test binds
// with bound or rebind, which lets the asks reach the fake loader, and then answers them with
// completeLoads or one by one. After an answer it has to settle before looking at the views.
class TilesTest : public CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    // Forgets links opened earlier, so that a test comparing the opened links sees just its own.
    pf::UrlOpener::current().clear();
  }
  void TearDown() override {
    // The setting outlives the test, so it is put back before the base class takes the world down.
    Settings::singleton().setDisableExplicit(false);
    CellsTest::TearDown();
  }

  // The tile from its nib, bound to the item as a row binds it.
  template <class T>
  std::shared_ptr<T> bound(const ModuleCellPtr& data) {
    auto tile = load<T>(T::kNibName);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null return spares the calls below.
    EXPECT_TRUE(tile) << T::kNibName;
    if (!tile) return nullptr;
    rebind(*tile, data);
    return tile;
  }
  template <class T>
  void rebind(T& tile, const ModuleCellPtr& data) {
    // The item must be set before refreshView, which fills the tile from it. Used directly on a
    // bound tile, this replaces the item without prepareForReuse in between, so the tile itself
    // must overwrite or hide what the new item lacks.
    tile.data = data;
    tile.refreshView();
    // The partner button reports this position, and its test expects item 2 of section 0 again.
    tile.indexPath = pf::IndexPath::forItem(2, 0);
    // Asks for pictures are queued and not made at once. Without this run the loader would not
    // know of them yet, and asked() would find nothing.
    world().runUntilIdle();
  }
  // Completes every pending artwork load with a picture.
  void completeLoads() {
    // A request without a link fails at once in the real loader: it is never answered.
    for (const auto& url : loader->urls()) {
      // The picture has no name. The reuse test relies on that to tell a loaded picture from one
      // that belongs to the nib.
      if (!url.empty()) loader->completeURL(url, pf::Image::blank(2, 2, 1));
    }
    settle();
  }
  // New pictures fade in; completions run once they are in.
  void settle() {
    // One second is enough for the fade to end. The second step then runs what the completions
    // queued.
    world().advance(std::chrono::seconds(1));
    world().runUntilIdle();
  }
  // Compares a part of the link, because some tiles ask for a link rewritten for size. An empty
  // last link gives false.
  bool asked(const pf::ImageView& view, const std::string& part) const {
    return lastUrl(view).find(part) != std::string::npos;
  }
};

// Every tile, bound to one item, reused and bound to another: no text and no picture of the
// first item stays, and a load of the first that was still on its way (its ask not yet at the
// loader, or at the loader unanswered) no longer lands.
TEST_F(TilesTest, ReuseLeavesNothingOfTheFirstItem) {
  struct Tile {
    const char* nib;
    CellType type;
  };
  // Each nib is paired with the cell type that must lead to it. The loop checks that pairing
  // first, since a row picks the nib by the type.
  const Tile tiles[] = {
      {TextOverlayCell::kNibName, CellType::of(TK::textOverlay)},
      {CustomTextOverlayCell::kNibName, CellType::of(TK::customTextOverlay)},
      {GradientImageCell::kNibName, CellType::of(TK::gradientImage)},
      {ShortVideosCell::kNibName, CellType::of(TK::shortVideos)},
      {CarousalDescriptionCell::kNibName, CellType::of(TK::carouselDescription)},
      {VideoCarousalCell::kNibName, CellType::of(TK::videoCarousal)},
      {VideoStationCell::kNibName, CellType::of(TK::videoStation)},
  };
  for (const auto& t : tiles) {
    // Two moments at which a tile can be reused: with its asks already at the loader, or before
    // the queued asks have run at all. The second is reached by skipping the run after
    // refreshView.
    for (const bool handedOver : {true, false}) {
      SCOPED_TRACE(std::string(t.nib) + (handedOver ? ", loads at the loader" : ", asks on their way"));
      EXPECT_STREQ(t.type.nibName(), t.nib);
      auto tile = load<BaseModuleCell>(t.nib);
      ASSERT_TRUE(tile);
      tile->data = item(fullRecord("first"), t.type);
      tile->refreshView();
      if (handedOver) {
        world().runUntilIdle();
        // Some loads of the first item are answered, some are still on their way.
        bool answer = true;
        // The flag flips on every link, so the first, third and fifth are answered and those
        // between stay open. An empty link is not answered but flips the flag too.
        for (const auto& url : loader->urls()) {
          if (answer && !url.empty()) loader->completeURL(url, pf::Image::blank(2, 2, 1));
          answer = !answer;
        }
        settle();
      }
      // The item has to be gone right after this call, before a new one is set.
      tile->prepareForReuse();
      EXPECT_EQ(tile->data, nullptr);
      // The second item loses the links of its pictures and its artists. Any loaded picture found
      // later can therefore come from the first item alone.
      Value second = fullRecord("second");
      second.erase("image");
      second["more_info"].erase("square_image");
      second["more_info"].erase("thumbnail_url");
      second["more_info"]["third_party_videos"][0].erase("image");
      second["more_info"]["third_party_videos"][0].erase("user_image");
      second["more_info"]["artistMap"]["primary_artists"] = Value::array();
      tile->data = item(second, t.type);
      tile->refreshView();
      world().runUntilIdle();
      // This also answers the first item's loads that were left open, which is the late arrival
      // that a reused tile must ignore.
      completeLoads();

      // Walks the tile and its subviews to any depth, so a view added to a nib later is covered
      // too. It is a named std::function because the lambda has to call itself.
      std::function<void(const pf::View&)> check = [&](const pf::View& view) {
        if (auto label = dynamic_cast<const pf::Label*>(&view)) {
          EXPECT_EQ(label->text().find("first"), std::string::npos) << label->text();
        }
        if (auto image = dynamic_cast<const pf::ImageView*>(&view)) {
          // Pictures from the loader are unnamed, while icons and placeholders carry a name and
          // may stay.
          const bool artwork = image->image() && image->image()->name().empty();
          EXPECT_FALSE(artwork) << "a picture of the first item stays in a " << view.superview()->className();
        }
        for (const auto& sub : view.subviews()) check(*sub);
      };
      check(*tile);
      // A new loader for the next round, so links recorded in this one are not answered there.
      loader = FakeImageLoader::install(world());
    }
  }
}

// Looks at the tiles after prepareForReuse with no new item bound, the state in which a dequeued
// tile waits. The full record has filled the texts first, so the empty ones prove a reset.
TEST_F(TilesTest, EmptyItemEmptiesTexts) {
  auto carousel = bound<VideoCarousalCell>(item(fullRecord("a"), CellType::of(TK::videoCarousal)));
  carousel->prepareForReuse();
  EXPECT_EQ(carousel->titleLabel->text(), "");
  EXPECT_EQ(carousel->descriptionLabel->text(), "");
  // The record is rated "U/A 16+", so this picture shows that the rating was set back.
  EXPECT_EQ(imageName(*carousel->contentRating), "Tag U") << "no item is rated U";
  EXPECT_TRUE(carousel->blurView->isHidden());
  EXPECT_TRUE(carousel->songArtContainerView->isHidden());

  auto station = bound<VideoStationCell>(item(fullRecord("b"), CellType::of(TK::videoStation)));
  station->prepareForReuse();
  EXPECT_EQ(station->stationLabel->text(), "");
  EXPECT_EQ(station->titleLabel->text(), "");
}

TEST_F(TilesTest, ContentRatingByExactCategory) {
  struct Case {
    // No value removes the key from the record, which is a different input from a category that is
    // not recognised.
    std::optional<std::string> category;
    bool isExplicit;
    const char* image;
    float width;
  };
  // A known category decides alone, so the explicit item rated "U/A 13+" keeps that tag. Matching
  // is exact: "u/a 16+" is unknown, and then the explicit flag decides between "Tag A" and "Tag
  // U", just as it does when the category is missing. The width goes with the picture, from 15 for
  // a single letter to 44 for the longest.
  const Case cases[] = {
      {"U", false, "Tag U", 15},
      {"U/A 7+", false, "Tag U:A 7+", 38},
      {"U/A 13+", true, "Tag U:A 13+", 44},
      {"U/A 16+", false, "Tag U:A 16+", 44},
      {"A", false, "Tag A", 15},
      {"u/a 16+", true, "Tag A", 15},
      {"u/a 16+", false, "Tag U", 15},
      {std::nullopt, true, "Tag A", 15},
      {std::nullopt, false, "Tag U", 15},
  };
  // One tile serves the whole table, so the width must also shrink again, as from 44 to 15 between
  // the fourth and fifth rows.
  auto tile = load<VideoCarousalCell>(VideoCarousalCell::kNibName);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category.value_or("(none)") + (c.isExplicit ? " explicit" : ""));
    Value r = fullRecord("r", c.isExplicit);
    if (c.category) {
      r["more_info"]["content_category"] = *c.category;
    } else {
      r["more_info"].erase("content_category");
    }
    rebind(*tile, item(r, CellType::of(TK::videoCarousal)));
    EXPECT_EQ(imageName(*tile->contentRating), c.image);
    EXPECT_EQ(tile->contentRatingWidth->constant(), c.width);
    // The constant changes at once, but the frame follows with the next layout pass, which is
    // forced here.
    tile->layoutIfNeeded();
    EXPECT_EQ(tile->contentRating->frame().width(), c.width);
  }
}

TEST_F(TilesTest, VeilsOverExplicitItems) {
  struct Case {
    bool isExplicit;
    bool explicitOff;
    bool carouselVeiled;
    bool shortVideoVeiled;
  };
  // The two tiles follow different rules. The carousel is veiled when the item is explicit and
  // explicit content is switched off, while the short video is veiled for an explicit item
  // whatever the setting.
  const Case cases[] = {
      {true, true, true, true},
      {true, false, false, true},
      {false, true, false, false},
      {false, false, false, false},
  };
  // Both tiles are kept through the loop. The third row comes after veiled ones, so the veil has
  // to be lifted and not just left alone.
  auto carousel = load<VideoCarousalCell>(VideoCarousalCell::kNibName);
  auto shortVideo = load<ShortVideosCell>(ShortVideosCell::kNibName);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.isExplicit ? "explicit" : "clean") + (c.explicitOff ? ", explicit off" : ""));
    // Set before the bind, so that the bind works with the new value.
    Settings::singleton().setDisableExplicit(c.explicitOff);
    rebind(*carousel, item(fullRecord("v", c.isExplicit), CellType::of(TK::videoCarousal)));
    rebind(*shortVideo, item(fullRecord("v", c.isExplicit), CellType::of(TK::shortVideos)));
    // The blur and the eye on it must appear and vanish together.
    EXPECT_EQ(!carousel->blurView->isHidden(), c.carouselVeiled);
    EXPECT_EQ(!carousel->eyeView->isHidden(), c.carouselVeiled);
    EXPECT_EQ(!shortVideo->blurView->isHidden(), c.shortVideoVeiled);
    EXPECT_EQ(!shortVideo->censorEye->isHidden(), c.shortVideoVeiled);
  }
}

TEST_F(TilesTest, VideoCardArtistsAndTexts) {
  struct Case {
    int artists;
    bool avatar;
    bool count;
    const char* text;
  };
  // The avatar stands for the first artist and the label counts the others: 4 artists give "+3".
  // With a single artist the text is "+0" and the label is hidden, so nobody sees it.
  const Case cases[] = {{1, true, false, "+0"}, {3, true, true, "+2"}, {4, true, true, "+3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.artists);
    Value r = fullRecord("c");
    Value list = Value::array();
    for (int i = 0; i < c.artists; ++i) list.push_back(Value{{"id", std::to_string(i)}, {"image", kArt + "p.jpg"}});
    r["more_info"]["artistMap"]["primary_artists"] = list;
    auto tile = bound<VideoCarousalCell>(item(r, CellType::of(TK::videoCarousal)));
    EXPECT_EQ(!tile->firstPrimaryArtistImageView->isHidden(), c.avatar);
    EXPECT_TRUE(asked(*tile->firstPrimaryArtistImageView, "/p.jpg"));
    // The count label is updated when the avatar's picture has arrived, so that load is answered
    // and settled before the label is checked.
    loader->complete(*tile->firstPrimaryArtistImageView, pf::Image::blank(2, 2, 1));
    settle();
    EXPECT_EQ(!tile->moreArtistCountLabel->isHidden(), c.count);
    EXPECT_EQ(tile->moreArtistCountLabel->text(), c.text);
    EXPECT_TRUE(asked(*tile->videoThumbnailImageView, "c-thumb"));
    EXPECT_TRUE(asked(*tile->songArtImageView, "c-image"));
    EXPECT_FALSE(tile->songArtContainerView->isHidden());
    EXPECT_EQ(tile->titleLabel->text(), "Title c");
    // The expected text comes from the same helper with the same limit of 32, so this checks that
    // the tile passes the item's original JSON and not how the text is composed.
    EXPECT_EQ(tile->descriptionLabel->text(), MediaUtil_n::metaFor(tile->data->originalJSON, 32));
  }
  // No artists: the avatar hides and the count keeps what the last completed load set.
  Value none = fullRecord("n");
  none["more_info"].erase("artistMap");
  auto tile = bound<VideoCarousalCell>(item(fullRecord("c"), CellType::of(TK::videoCarousal)));
  // Brings the label into view with its "+1" first; otherwise the check after the rebind would
  // have nothing to keep.
  completeLoads();
  ASSERT_FALSE(tile->moreArtistCountLabel->isHidden());
  rebind(*tile, item(none, CellType::of(TK::videoCarousal)));
  EXPECT_TRUE(tile->firstPrimaryArtistImageView->isHidden());
  EXPECT_EQ(tile->firstPrimaryArtistImageView->image(), nullptr);
  EXPECT_FALSE(tile->moreArtistCountLabel->isHidden());
}

TEST_F(TilesTest, OverlayTileKeepsItsTiltAndTakesTheArtworkColour) {
  auto tile = bound<CustomTextOverlayCell>(item(fullRecord("o"), CellType::of(TK::customTextOverlay)));
  // Together with the first bind this makes five binds. If each one turned the picture further
  // from where it was, it would end at -50 degrees instead of -10.
  for (int i = 0; i < 4; ++i) {
    tile->prepareForReuse();
    rebind(*tile, item(fullRecord("o" + std::to_string(i)), CellType::of(TK::customTextOverlay)));
  }
  const auto tilt = tile->imageView->transform();
  // The angle is -10 degrees in radians: -10 times pi divided by 180.
  const auto expected = pf::AffineTransform::rotation(-0.17453292519943295f);
  EXPECT_FLOAT_EQ(tilt.a, expected.a);
  EXPECT_FLOAT_EQ(tilt.b, expected.b);
  // Recovers the angle from the matrix itself, which checks the tilt independently of the rotation
  // helper.
  EXPECT_FLOAT_EQ(std::atan2(tilt.b, tilt.a), -0.17453292519943295f) << "-10 degrees, never added up";
  EXPECT_EQ(tile->titleLabel->text(), "Title o3");
  EXPECT_EQ(tile->titleLabel->textColor(), Color::whiteColor());

  // Read before the picture arrives, since the completed load is what changes the background.
  const auto before = tile->contentView()->backgroundColor();
  // The load must still be open to be answered. If the tile had not asked for its picture, the
  // colour checks below would mean nothing.
  ASSERT_TRUE(loader->complete(*tile->imageView, pf::Image::blank(2, 2, 1)));
  settle();
  // The first of the artwork colours at half opacity.
  EXPECT_EQ(tile->contentView()->backgroundColor(), Util_n::getColorsFor().front().withAlpha(0.5f));
  EXPECT_NE(tile->contentView()->backgroundColor(), before);
  EXPECT_TRUE(tile->imageForCTA());
}

TEST_F(TilesTest, DescriptionCardColour) {
  struct Case {
    std::optional<std::string> colour;
    // A function and not a stored colour, because the subtle colour is to be asked for at the time
    // of each comparison. After a mode switch the call gives the colour of the new mode.
    Color (*expected)();
  };
  // A colour needs the leading "#" and readable digits. "FF0000" has no "#", "#zz" has no digits,
  // and both fall back to the subtle colour just as a missing value does.
  const Case cases[] = {
      {"#FF0000", [] { return pf::Color::rgb(1, 0, 0); }},
      {"FF0000", Styles_n::subtleColor},
      {"#zz", Styles_n::subtleColor},
      {std::nullopt, Styles_n::subtleColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour.value_or("(none)"));
    Value r = fullRecord("d");
    if (c.colour) {
      r["more_info"]["bg_color"] = *c.colour;
    } else {
      r["more_info"].erase("bg_color");
    }
    auto tile = bound<CarousalDescriptionCell>(item(r, CellType::of(TK::carouselDescription)));
    // The card and its parts are painted alike. The casts give the list one element type, which
    // the loop needs.
    for (const pf::View* v : {static_cast<const pf::View*>(tile.get()), static_cast<const pf::View*>(tile->titleLabel.get()),
                              static_cast<const pf::View*>(tile->descriptionLabel.get()),
                              static_cast<const pf::View*>(tile->imageView.get())}) {
      EXPECT_EQ(v->backgroundColor(), c.expected()) << v->className();
    }
    EXPECT_EQ(tile->titleLabel->text(), "Title d");
    EXPECT_EQ(tile->descriptionLabel->text(), "About d");
    // This card takes the square picture from more_info, not the item's plain "image".
    EXPECT_TRUE(asked(*tile->imageView, "d-square"));
    switchMode();
    EXPECT_EQ(tile->backgroundColor(), c.expected()) << "the mode switch keeps the item's colour";
    // The second switch returns to the starting mode, so the next row begins as this one did.
    switchMode();
  }
}

TEST_F(TilesTest, StationCard) {
  Value r = fullRecord("s");
  // Lower case on purpose, to show that the station label puts the subtitle in capitals.
  r["subtitle"] = "night drive";
  auto tile = bound<VideoStationCell>(item(r, CellType::of(TK::videoStation)));
  EXPECT_EQ(tile->stationLabel->text(), "NIGHT DRIVE");
  EXPECT_EQ(tile->titleLabel->text(), "Title s");
  // The card colour is painted by the mode paint (the item's gradient covers the card).
  EXPECT_EQ(tile->backgroundColor(), Styles_n::subtleColor());
  switchMode();
  // The item's "bg_color" of "#FF0000" reaches the card with the mode switch, after the bind left
  // it in the subtle colour.
  EXPECT_EQ(tile->backgroundColor(), pf::Color::rgb(1, 0, 0));
  EXPECT_EQ(tile->contentView()->backgroundColor(), std::nullopt) << "the content view is not painted";
  EXPECT_TRUE(asked(*tile->stationArtImageView, "s-image"));
  // The gradient is found by its layer name, which is also how a repeated bind can be checked for
  // leftovers.
  auto gradient = std::dynamic_pointer_cast<pf::GradientLayer>(tile->layer().sublayerNamed("gradientLayer"));
  ASSERT_TRUE(gradient);
  EXPECT_EQ(tile->layer().sublayers().front(), gradient) << "below the subviews";
  // One colour for each half of "#112233|#445566".
  EXPECT_EQ(gradient->colors().size(), 2u);
  EXPECT_FLOAT_EQ(tile->stationLabel->layer().shadowOpacity(), 0.7f);
  EXPECT_EQ(tile->stationLabel->layer().shadowOffset(), (pf::Size{0, 2}));
  EXPECT_EQ(tile->layer().cornerRadius(), 4);

  // No more-info: one clear colour, and subtleColor behind.
  Value bare = r;
  bare.erase("more_info");
  rebind(*tile, item(bare, CellType::of(TK::videoStation)));
  // Fetched again, because the shared pointer from before still holds the layer of the first bind.
  gradient = std::dynamic_pointer_cast<pf::GradientLayer>(tile->layer().sublayerNamed("gradientLayer"));
  ASSERT_TRUE(gradient);
  EXPECT_EQ(tile->layer().sublayersNamed("gradientLayer").size(), 1u) << "the old gradient is replaced";
  EXPECT_EQ(gradient->colors(), std::vector<Color>{Color::clearColor()});
  // Runs the mode paint directly and without changing the mode, since that is the step that sets
  // the card colour.
  tile->updateUIMode();
  EXPECT_EQ(tile->backgroundColor(), Styles_n::subtleColor());
}

TEST_F(TilesTest, ShortVideoTexts) {
  auto tile = bound<ShortVideosCell>(item(fullRecord("v"), CellType::of(TK::shortVideos)));
  EXPECT_EQ(tile->userNameLabel->text(), "Maker v");
  EXPECT_FALSE(tile->userImageView->isHidden());
  // Three pictures from three fields: the large one from the video entry, the centre one from the
  // item and the small one from the maker. A mix-up would show in the name at the end of the link.
  EXPECT_TRUE(asked(*tile->mainImageView, "v-video"));
  EXPECT_TRUE(asked(*tile->centreImageView, "v-image"));
  EXPECT_TRUE(asked(*tile->userImageView, "v-user"));
  EXPECT_EQ(tile->layer().cornerRadius(), 4);
  EXPECT_EQ(tile->centreImageContainer->layer().borderWidth(), 2);
  EXPECT_TRUE(tile->mainImageView->layer().sublayerNamed("gradientLayer"));
  EXPECT_EQ(tile->onPartnerButton->backgroundColor(), Styles_n::bgColor());

  Value r = fullRecord("w");
  // An empty maker name counts as missing, so the label falls back to the item's title. Without a
  // maker picture the view is hidden as well as emptied.
  r["more_info"]["third_party_videos"][0]["user_name"] = "";
  r["more_info"]["third_party_videos"][0].erase("user_image");
  rebind(*tile, item(r, CellType::of(TK::shortVideos)));
  EXPECT_EQ(tile->userNameLabel->text(), "Title w");
  EXPECT_TRUE(tile->userImageView->isHidden());
  EXPECT_EQ(tile->userImageView->image(), nullptr);

  Value plain = fullRecord("x");
  // With no video entry there is nothing for the main picture or the maker, and both must cope
  // with the missing data.
  plain["more_info"].erase("third_party_videos");
  rebind(*tile, item(plain, CellType::of(TK::shortVideos)));
  EXPECT_TRUE(tile->userImageView->isHidden());
  EXPECT_EQ(tile->mainImageView->image(), nullptr);
}

// The partner button opens only a link the system opens; an empty or unreadable one opens
// nothing, and every tap is still reported to the handler.
TEST_F(TilesTest, PartnerButton) {
  struct Case {
    std::optional<std::string> appLink;  // none: no module given to the tile (as every host does)
    std::vector<std::string> opened;
  };
  // The link to a file can be read as a link but is still not opened. The expected list is empty
  // in every row but the web link's, while the report to the handler is the same in all of them.
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"not a link", {}},
      {"%zz", {}},
      {"https://partner.example/app", {"https://partner.example/app"}},
      {"file:///etc/passwd", {}},
  };
  auto handler = std::make_shared<RecordingHandler>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appLink.value_or("(no module)"));
    pf::UrlOpener::current().clear();
    // The handler is shared by the rows, so its record is emptied before each tap.
    handler->clicked.clear();
    auto tile = bound<ShortVideosCell>(item(fullRecord("p"), CellType::of(TK::shortVideos)));
    tile->eventHandler = handler;
    if (c.appLink) {
      // The module arrives after the bind, so the button still has its earlier colours.
      // updateUIMode repaints it, and the title takes the module's "#00FF00", which is (0, 1, 0).
      tile->moduleSectionData = std::make_shared<Module>(
          "partner", Value{{"title", "Partner"}, {"extra_data", {{"app_link", *c.appLink}, {"bg_color", "#00FF00"}}}});
      tile->updateUIMode();
      EXPECT_EQ(tile->onPartnerButton->titleColorForState(pf::kControlStateNormal), pf::Color::rgb(0, 1, 0));
    } else {
      EXPECT_FALSE(tile->arrowImageView->ownTintColor().has_value()) << "the system's own tint";
    }
    // Taps through the button's own action, so the link between the button and the tile's method
    // is tested as well.
    tile->onPartnerButton->sendActions(pf::kControlEventTouchUpInside);
    world().runUntilIdle();
    EXPECT_EQ(pf::UrlOpener::current().openedURLs(), c.opened);
    // A list of exactly one entry: the tap is reported once, whether or not a link was opened.
    EXPECT_EQ(handler->clicked, std::vector<pf::IndexPath>{pf::IndexPath::forItem(2, 0)});
  }
  // Without a position nobody is told.
  auto tile = bound<ShortVideosCell>(item(fullRecord("q"), CellType::of(TK::shortVideos)));
  // The position is taken away after the bind had set it. The handler is still there, so the
  // missing position alone keeps it from being called.
  tile->indexPath.reset();
  tile->eventHandler = handler;
  handler->clicked.clear();
  tile->onPartner();
  EXPECT_TRUE(handler->clicked.empty());
}

TEST_F(TilesTest, GradientTileRingsAndArtwork) {
  auto tile = bound<GradientImageCell>(item(fullRecord("g"), CellType::of(TK::gradientImage)));
  EXPECT_EQ(lastUrl(*tile->imageView), kArt + "g-image.jpg") << "the link as it is, no size rewriting";
  EXPECT_EQ(tile->titleLabel->text(), "Title g");
  // A radius of half the width turns a square view into a circle, and it is compared with the
  // laid-out bounds, not a fixed number.
  EXPECT_EQ(tile->outerView->layer().cornerRadius(), tile->outerView->bounds().width() / 2);
  EXPECT_EQ(tile->imageView->layer().cornerRadius(), tile->imageView->bounds().width() / 2);
  auto outer = std::dynamic_pointer_cast<pf::GradientLayer>(tile->outerView->layer().sublayerNamed("gradientLayer"));
  auto mid = std::dynamic_pointer_cast<pf::GradientLayer>(tile->midView->layer().sublayerNamed("gradientLayer"));
  ASSERT_TRUE(outer && mid);
  // The two rings start their gradients at opposite corners, so their colours run against each
  // other.
  EXPECT_EQ(outer->startPoint(), (pf::Point{0, 0}));
  EXPECT_EQ(mid->startPoint(), (pf::Point{1, 1}));
  rebind(*tile, item(fullRecord("h"), CellType::of(TK::gradientImage)));
  // A second bind must replace the gradient layer; adding one each time would pile them up in a
  // reused tile.
  EXPECT_EQ(tile->outerView->layer().sublayersNamed("gradientLayer").size(), 1u);
}

TEST_F(TilesTest, TextOverlayTileAndLoaderCell) {
  auto tile = bound<TextOverlayCell>(item(fullRecord("t"), CellType::of(TK::textOverlay)));
  EXPECT_EQ(tile->titleLabel->text(), "Title t");
  EXPECT_TRUE(asked(*tile->imageView, "t-image"));
  EXPECT_EQ(tile->layer().cornerRadius(), LayoutConstants::cornerRadius);
  EXPECT_EQ(tile->imageView->backgroundColor(), Styles_n::subtleColor());
  EXPECT_EQ(tile->backgroundColor(), Styles_n::bgColor());

  auto loaderCell = load<LoaderCollectionViewCell>(LoaderCollectionViewCell::kNibName);
  // The spinner is an outlet of the nib, so both the cell and the outlet are needed for the lines
  // below.
  ASSERT_TRUE(loaderCell && loaderCell->loader);
  EXPECT_EQ(loaderCell->loader->color(), Styles_n::fillColor());
  switchMode();
  // The colour functions are called again after the switch, so the spinner and the backgrounds
  // must match the new mode and not the one they were loaded in.
  EXPECT_EQ(loaderCell->loader->color(), Styles_n::fillColor());
  EXPECT_EQ(loaderCell->contentView()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(tile->backgroundColor(), Styles_n::bgColor());
}

}  // namespace
}  // namespace melvo::test
