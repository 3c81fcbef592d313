// The detail header: its layout by page kind and connection, its filling, and the collapse and
// pin steps for a table of scroll fractions.
#include <gtest/gtest.h>

#include <cmath>

#include "detail/detail_fixture.h"
#include "feed_layout/play_button.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_renderer.h"
#include "foundation/colors.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "shell/faux_nav.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

const Value kHeaderTile = {{"id", "2260001"}, {"type", "album"}, {"title", "Harbour of Small Lights"}};

class DetailHeaderTest : public DetailTest {
 protected:
  // A loaded album page (its header ready for the scroll); `viewType` other than 0 makes the
  // page another kind before it loads (1400 gives the artist layout).
  std::shared_ptr<AlbumVC> page(int viewType = 0, const Value& reply = detailAlbumReply(),
                                platform::Color art = platform::Color::rgb(0.5f, 0.2f, 0.1f)) {
    service.script("content.getAlbumDetails", ScriptedReply::json(reply));
    auto p = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, kHeaderTile, nullptr, root, nullptr));
    if (viewType != 0) p->setViewType(viewType);
    nc->push(p, false);
    p->view();
    world().runUntilIdle();
    EXPECT_TRUE(loaded(p));
    // The art arrives: the fill's gradient and the bar's art follow it.
    world().runUntilIdle();
    EXPECT_TRUE(images->complete(*p->header->imageView, platform::Image::filled(300, 300, art)));
    finishAnimations();  // the picture fades in before the after-load steps
    if (!p->header->isArtistLayout()) {
      EXPECT_NE(p->header->navborder(), nullptr);
    }
    return p;
  }
  static double ty(const platform::ViewPtr& v) { return v->transform().ty; }

  // A page of the sample catalogue as the service sends it, pushed and loaded.
  struct SamplePage {
    int type;
    const char* id;
    const char* kind;
  };
  std::shared_ptr<DetailVC> samplePage(const SamplePage& c) {
    auto p = std::dynamic_pointer_cast<DetailVC>(
        DetailPageFactory::getViewType(c.type, Value{{"id", c.id}, {"type", c.kind}}, nullptr, root, nullptr));
    if (!p) return nullptr;
    nc->push(p, false);
    p->view();
    EXPECT_TRUE(waitFor([&] { return p->isEmptyState() || !p->mediaData.empty(); }));
    finishAnimations();
    EXPECT_FALSE(p->isEmptyState());
    return p;
  }
};

TEST_F(DetailHeaderTest, StandardPinStepsForATableOfFractions) {
  auto p = page();
  auto& h = *p->header;
  const double FD = h.fillDelta;
  ASSERT_GT(FD, 0);
  const double pull = 1 + 0.57 * 0.5;

  h.setPinPercent(-0.5);
  EXPECT_EQ(h.scrollPct(), 0);
  EXPECT_NEAR(h.imageView->transform().a, pull, 1e-5);
  EXPECT_NEAR(h.imageView->transform().d, pull, 1e-5);
  EXPECT_NEAR(h.imageView->layer().anchorPoint().y, 0, 1e-6);  // scaled about its top edge
  EXPECT_EQ(h.btnContainer()->alpha(), 0);                        // 1 - 1.05
  EXPECT_FALSE(h.isPinned());

  h.setPinPercent(0.5);
  EXPECT_EQ(h.scrollPct(), 0.5);
  EXPECT_NEAR(ty(h.bgFill()), 1.2 * FD * 0.5, 1e-3);
  EXPECT_NEAR(h.bgFill()->alpha(), 1 - 0.62 * 0.5, 1e-5);
  EXPECT_NEAR(ty(h.imageView), FD * 0.5 / 3, 1e-3);
  EXPECT_NEAR(h.imageView->alpha(), 0.5, 1e-5);
  EXPECT_NEAR(h.labelContainer->alpha(), 1 - 1.43 * 0.5, 1e-5);
  EXPECT_NEAR(ty(h.btnContainer()), -FD * 0.5 / 1.2, 1e-3);
  EXPECT_EQ(p->fauxNav->currentPct(), 0);
  EXPECT_TRUE(h.navborder()->isHidden());

  // A fast fling straight into the pin applies every pinned value at once.
  h.setPinPercent(1.4);
  EXPECT_EQ(h.scrollPct(), 1);
  EXPECT_TRUE(h.isPinned());
  EXPECT_NEAR(ty(h.bgFill()), FD, 1e-3);
  EXPECT_EQ(h.bgFill()->alpha(), 1);
  EXPECT_NEAR(ty(h.imageView), -FD / 1.2, 1e-3);
  EXPECT_EQ(h.labelContainer->alpha(), 0);
  EXPECT_FALSE(h.navborder()->isHidden());
  EXPECT_EQ(p->fauxNav->currentPct(), 1);

  // Back to 0.5: collapsing again.
  h.setPinPercent(0.5);
  EXPECT_FALSE(h.isPinned());
  EXPECT_NEAR(ty(h.bgFill()), 1.2 * FD * 0.5, 1e-3);
  EXPECT_TRUE(h.navborder()->isHidden());

  // Back at the top the art and the fill are whole again.
  h.setPinPercent(0);
  EXPECT_EQ(h.imageView->alpha(), 1);
  EXPECT_EQ(h.bgFill()->alpha(), 1);
  EXPECT_EQ(h.labelContainer->alpha(), 1);
}

TEST_F(DetailHeaderTest, TheBarIsTintedBlackOnlyInTheLightMode) {
  struct Case {
    bool dark;
    std::vector<std::pair<double, bool>> steps;  // fraction, tinted after it
  };
  const Case cases[] = {
      {false, {{0.5, false}, {0.7, true}, {0.3, true}, {0, false}, {1, true}}},
      {true, {{0.7, false}, {1, false}, {0, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dark);
    Settings::singleton().setIsDarkMode(c.dark);
    auto p = page();
    for (const auto& [fraction, tinted] : c.steps) {
      p->header->setPinPercent(fraction);
      EXPECT_EQ(p->header->navTinted(), tinted) << fraction;
      if (tinted) {
        EXPECT_EQ(p->fauxNav->customTintColor(), platform::Color::blackColor());
      }
    }
  }
}

// Over a dark top the dark mode's bar ink stays white; the light mode keeps its ink whatever the
// art. (Over a bright top the dark mode's ink follows what lies under the bar: below.)
TEST_F(DetailHeaderTest, TheBarInkReadsOnTheHeadersTop) {
  const platform::Color bright = Util::colorFromHex("#31CA6F");
  const platform::Color deep = platform::Color::rgb(0.5f, 0.2f, 0.1f);
  // Each step: a scroll fraction (nothing: as the art arrives), then whether the ink is dark.
  using Steps = std::vector<std::pair<std::optional<double>, bool>>;
  struct Case {
    const char* name;
    bool dark;
    platform::Color art;
    Steps steps;
  };
  const Case cases[] = {
      {"dark, dark top", true, deep, {{std::nullopt, false}, {-0.3, false}, {0.3, false}, {0.7, false}, {1, false}, {0.5, false}}},
      {"light, bright top", false, bright, {{std::nullopt, true}, {-0.3, true}, {0.3, true}, {0.7, true}, {1, true}, {0.5, true}}},
      {"light, dark top", false, deep, {{std::nullopt, true}, {-0.3, true}, {0.3, true}, {0.7, true}, {1, true}, {0.5, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings::singleton().setIsDarkMode(c.dark);
    auto p = page(0, detailAlbumReply(), c.art);
    ASSERT_TRUE(p->logo());
    ASSERT_FALSE(p->navigationItem().leftBarButtonItems().empty());
    for (const auto& [fraction, darkInk] : c.steps) {
      SCOPED_TRACE(fraction ? std::to_string(*fraction) : "as the art arrives");
      if (fraction) p->header->setPinPercent(*fraction);
      EXPECT_EQ(p->preferredStatusBarStyle(),
                darkInk ? platform::StatusBarStyle::DarkContent : platform::StatusBarStyle::LightContent);
      const platform::Color barInk = p->fauxNav->customTintColor().value_or(Styles_n::fillColor());
      EXPECT_EQ(Styles_n::isDarkColor(barInk), darkInk) << barInk.description();
      EXPECT_EQ(Styles_n::isDarkColor(p->logo()->tintColor()), darkInk);
      const auto& back = p->navigationItem().leftBarButtonItems().front();
      EXPECT_EQ(Styles_n::isDarkColor(back->tintColor().value_or(Styles_n::fillColor())), darkInk);
    }
  }
  Settings::singleton().setIsDarkMode(false);
}

// In the dark mode over a bright art's top, the bar's ink is chosen on every scroll step against
// the pixels that lie under the bar at that step (the fill fading from the art's colour into the
// page's as the header collapses): white while it reads at 3:1 there, else black where black
// reads better. Read where the clock and the back button stand, beside the button.
TEST_F(DetailHeaderTest, TheDarkBarInkFollowsWhatLiesUnderTheBarOnEveryStep) {
  Settings::singleton().setIsDarkMode(true);
  auto p = page(0, detailAlbumReply(), Util::colorFromHex("#31CA6F"));
  ASSERT_FALSE(p->navigationItem().leftBarButtonItems().empty());
  const auto back = p->navigationItem().leftBarButtonItems().front();
  const double status = p->barsHeight() - p->navBarHeight();
  const platform::Color white = platform::Color::whiteColor(), black = platform::Color::blackColor();
  int darkSteps = 0, whiteSteps = 0;
  for (double y = 0; y < 2000 && !p->header->isPinned(); y += 12) {
    SCOPED_TRACE("offset " + std::to_string(y));
    p->mainTable->setContentOffset({0, static_cast<platform::CGFloat>(y)});
    world().runUntilIdle();
    const auto picture = platform::renderView(*p->view(), {.scale = 1});
    ASSERT_TRUE(picture);
    float onWhite = 21, onBlack = 21;
    for (const double at : {status / 2, status + p->navBarHeight() / 2}) {
      const platform::Color under = picture->pixelColor(2, static_cast<int>(at)).withAlpha(1);
      onWhite = std::min(onWhite, platform::contrastRatio(white, under));
      onBlack = std::min(onBlack, platform::contrastRatio(black, under));
    }
    // Steps at a boundary of the rule may fall either way by a rounding of the picture.
    if (std::fabs(onWhite - DetailHeader_n::kLeastBarInkContrast) < 0.1f || std::fabs(onWhite - onBlack) < 0.1f) continue;
    const bool expectDark = onWhite < DetailHeader_n::kLeastBarInkContrast && onBlack > onWhite;
    EXPECT_EQ(p->header->barInkedDark(), expectDark) << "white " << onWhite << ":1, black " << onBlack << ":1";
    ASSERT_TRUE(back->tintColor());
    EXPECT_EQ(Styles_n::isDarkColor(*back->tintColor()), expectDark) << back->tintColor()->description();
    EXPECT_EQ(p->preferredStatusBarStyle(),
              expectDark ? platform::StatusBarStyle::DarkContent : platform::StatusBarStyle::LightContent);
    ++(expectDark ? darkSteps : whiteSteps);
  }
  EXPECT_GT(darkSteps, 0) << "the bright top under the bar";
  EXPECT_GT(whiteSteps, 0) << "the darker fill and the page under the bar";
  Settings::singleton().setIsDarkMode(false);
}

// The bar's logo is painted in the mode's fill colour: light on the dark page, dark on the light.
TEST_F(DetailHeaderTest, TheLogoFollowsTheMode) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    Settings::singleton().setIsDarkMode(dark);
    auto p = page();
    ASSERT_TRUE(p->logo());
    platform::RenderOptions options;
    options.scale = 1;
    const auto picture = platform::renderView(*p->logo(), options);
    ASSERT_TRUE(picture);
    const platform::Color fill = Styles_n::fillColor();
    int inked = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
      for (int x = 0; x < picture->pixelWidth(); ++x) {
        const platform::Color px = picture->pixelColor(x, y);
        if (px.alpha() < 0.9f) continue;
        ++inked;
        EXPECT_TRUE(px.withAlpha(1).isClose(fill.withAlpha(1), 0.05f)) << px.description() << " at " << x << "," << y;
      }
    }
    EXPECT_GT(inked, 20) << "the logo's letters";
  }
  Settings::singleton().setIsDarkMode(false);
}

// The logo is drawn at the size its view shows it (75 x 40) and at the screen's scale: shown
// whole, it is neither squeezed nor stretched, nor resampled into a blur.
TEST_F(DetailHeaderTest, TheLogoIsDrawnAtTheSizeAndScaleItIsShownAt) {
  auto p = page();
  ASSERT_TRUE(p->logo());
  const auto image = p->logo()->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), p->logo()->bounds().size) << "any other shape is stretched to fill the view";
  EXPECT_EQ(image->scale(), platform::Screen::main().scale()) << "any other scale is resampled";
  // The word lies whole inside the picture, with its ends clear of the edges.
  int left = image->pixelWidth(), right = -1;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      if (image->pixelColor(x, y).alpha() < 0.5f) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GT(left, 0);
  EXPECT_LT(right, image->pixelWidth() - 1);
  EXPECT_GT(right - left, image->pixelWidth() / 2) << "the word fills most of the width";
}

// The back button and the logo lie in the navigation bar over the header. Artist and channel
// headers lie dark behind them: they are white until the header has collapsed past the tint
// threshold, then they take the bar's own tint again (the mode's fill colour: black in the
// light mode). An album's header keeps the bar's own tint throughout.
TEST_F(DetailHeaderTest, TheBackButtonAndTheLogoAreWhiteOverDarkHeaderArt) {
  struct Case {
    const char* name;
    int mediaType;
    Value tile;
    bool darkArt;
  };
  const Case cases[] = {
      {"album", 11, kHeaderTile, false},
      {"artist", 30, Value{{"id", "4510001"}, {"type", "artist"}, {"title", "Tavi Ormond"}}, true},
      {"channel", 50, Value{{"id", "5800001"}, {"type", "channel"}, {"title", "A Channel"}}, true},
  };
  const platform::Color white = platform::Color::whiteColor();
  for (const bool dark : {false, true}) {
    Settings::singleton().setIsDarkMode(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      auto p = std::dynamic_pointer_cast<DetailVC>(
          DetailPageFactory::getViewType(c.mediaType, c.tile, nullptr, root, nullptr));
      ASSERT_TRUE(p);
      nc->push(p, false);
      p->view();
      world().runUntilIdle();
      ASSERT_TRUE(waitFor([&] { return p->isEmptyState() || !p->mediaData.empty(); }));
      finishAnimations();
      ASSERT_FALSE(p->isEmptyState());
      ASSERT_FALSE(p->navigationItem().leftBarButtonItems().empty());
      const auto back = p->navigationItem().leftBarButtonItems().front();
      // White, or the mode's fill colour (the items' own, whatever the bar's tint).
      const auto expectTint = [&](bool whiteTint, const char* where) {
        SCOPED_TRACE(where);
        if (whiteTint) {
          ASSERT_TRUE(back->tintColor());
          EXPECT_TRUE(back->tintColor()->isClose(white)) << back->tintColor()->description();
          EXPECT_TRUE(p->logo()->tintColor().isClose(white)) << p->logo()->tintColor().description();
        } else {
          ASSERT_TRUE(back->tintColor());
          EXPECT_TRUE(back->tintColor()->isClose(Styles_n::fillColor())) << back->tintColor()->description();
          EXPECT_TRUE(p->logo()->tintColor().isClose(Styles_n::fillColor())) << p->logo()->tintColor().description();
        }
      };
      expectTint(c.darkArt, "at the top");
      // Collapsed under the bar: the page's own band behind them.
      for (double y = 40; p->header->scrollPct() < 0.95 && y < 2000; y += 40) {
        p->mainTable->setContentOffset({0, static_cast<platform::CGFloat>(y)});
        world().runUntilIdle();
      }
      ASSERT_GE(p->header->scrollPct(), 0.95);
      expectTint(false, "collapsed");
      p->mainTable->setContentOffset({0, 0});
      world().runUntilIdle();
      expectTint(c.darkArt, "at the top again");
      nc->pop(false);
      world().runUntilIdle();
    }
  }
  Settings::singleton().setIsDarkMode(false);
}

// The header's parts by page kind: only a song's header has the (hidden) caller-tune button,
// and the round play button is drawn flat, with no shadow left behind it.
TEST_F(DetailHeaderTest, PartsByPageKind) {
  // The standard header ends 11 + 10 points under its meta line, with room between them for
  // the caller-tune button only where the header holds one (a song's): an episode's or an
  // album's showed the button's room as an empty band above its first section.
  struct Case {
    int viewType;
    bool tuneButton;
    double belowMeta;  // 0: the artist layout, placed otherwise
  };
  for (const Case c : {Case{5, true, 11 + 28 + 10}, Case{6, false, 11 + 10}, Case{7, false, 11 + 10},
                       Case{10, false, 11 + 10}, Case{1400, false, 0}}) {
    SCOPED_TRACE(c.viewType);
    auto p = page(c.viewType);
    auto& h = *p->header;
    EXPECT_EQ(h.setVekTuneButton() != nullptr, c.tuneButton);
    if (h.setVekTuneButton()) EXPECT_TRUE(h.setVekTuneButton()->isHidden());
    if (c.belowMeta > 0) EXPECT_NEAR(h.bounds().height() - h.metaLabel()->frame().maxY(), c.belowMeta, 1e-3);
    ASSERT_NE(h.playBtn(), nullptr);
    EXPECT_EQ(h.playBtn()->layer().shadowOpacity(), 0);
    EXPECT_FALSE(h.playBtn()->layer().shadowPath().has_value());
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

TEST_F(DetailHeaderTest, ArtistLayoutAtHalfWay) {
  auto p = page(1400);
  auto& h = *p->header;
  ASSERT_TRUE(h.isArtistLayout());
  EXPECT_EQ(p->footer, nullptr);  // artist pages have no footer
  const double FD = h.fillDelta;
  h.setPinPercent(0.5);
  EXPECT_NEAR(h.imageView->alpha(), 0.5, 1e-5);
  EXPECT_NEAR(ty(h.imageView), FD * 0.5, 1e-3);
  EXPECT_NEAR(ty(h.bgFill()), FD * 0.5, 1e-3);
  EXPECT_NEAR(h.btnContainer()->alpha(), 0.155, 1e-5);
}

TEST_F(DetailHeaderTest, AnOfflineHeaderHasNoMetaLineAndEditsFromItsTitle) {
  const auto metaLine = DetailHeader_n::lineHeight(Font_n::detailHeaderMeta());
  struct Case {
    bool offline;
    double belowTitle;
  };
  // Under the title: 14, the meta line and 11 under it when online, then 10 (an album holds no
  // caller-tune button to make room for).
  for (const Case c : {Case{false, 14 + metaLine + 11 + 10}, Case{true, 14 + 10}}) {
    SCOPED_TRACE(c.offline);
    AppData::getSingleton().setExplicitOfflineMode(c.offline);
    service.script("content.getAlbumDetails", ScriptedReply::json(detailAlbumReply()).holdUntil("never"));
    auto p = openAlbum(kHeaderTile);
    auto& h = *p->header;
    EXPECT_EQ(h.metaLabel() == nullptr, c.offline);
    EXPECT_EQ(h.setVekTuneButton(), nullptr) << "an album's header offers no caller tune";
    EXPECT_NEAR(h.bounds().height() - h.titleLabel()->frame().maxY(), c.belowTitle, 1e-3);
    // Editing hides the text block and restores exactly.
    const double height = h.bounds().height();
    const double delta = h.fillDelta;
    h.hidelabelContainer(true);
    EXPECT_TRUE(h.labelContainer->isHidden());
    EXPECT_GT(h.bounds().height(), h.titleLabel()->frame().maxY());
    h.hidelabelContainer(false);
    EXPECT_NEAR(h.bounds().height(), height, 1e-3);
    EXPECT_NEAR(h.fillDelta, delta, 1e-3);
    AppData::getSingleton().setExplicitOfflineMode(false);
  }
  service.release("never");
}

TEST_F(DetailHeaderTest, TheMetaLineGrowsOnceAndTheBadgeIsAddedOnce) {
  Value reply = detailAlbumReply();
  reply["subtitle"] = std::string(300, 'w');
  auto p = page(0, reply);
  auto& h = *p->header;
  const double height = h.bounds().height();
  const double delta = h.fillDelta;
  h.setData(reply, nullptr);
  EXPECT_EQ(h.bounds().height(), height);
  EXPECT_EQ(h.fillDelta, delta);

  // A verified artist in the artist layout: one badge however often the header is filled.
  auto artist = page(1400);
  const Value verified = {{"id", "4510001"},
                          {"type", "artist"},
                          {"name", std::string(80, 'W')},
                          {"title", std::string(80, 'W')},
                          {"isVerified", "true"}};
  const float fullWidth = artist->header->titleLabel()->frame().width();
  artist->header->setData(verified, nullptr);
  const auto badge = artist->header->verifiedBadge();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(artist->header->titleLabel()->frame().width(), fullWidth - 23);
  artist->header->setData(verified, nullptr);
  EXPECT_EQ(artist->header->titleLabel()->frame().width(), fullWidth - 23);
  int badges = 0;
  for (const auto& v : artist->header->labelContainer->subviews()) {
    badges += v->bounds().width() == static_cast<float>(DetailHeader_n::kBadgeSide) ? 1 : 0;
  }
  EXPECT_EQ(badges, 1);
  EXPECT_EQ(badge->superview(), nullptr);  // the first badge was replaced
}

// A text of words whose single line is about `lines` times the width in the font.
std::string wordsFilling(double lines, double width, const platform::FontPtr& font) {
  std::string text = "Terms";
  while (Util::stringWidth(text, font) < lines * width) text += " Conditions";
  return text;
}

// How many lines a label draws.
int drawnLines(platform::View& label) {
  platform::DrawingContext ctx(label.bounds().size, false, 1);
  platform::drawViewHierarchy(ctx, label);
  return static_cast<int>(ctx.textDraws().size());
}

// A standard header's title wraps to its lines (at most kTitleLines, the last one cut): the
// meta line follows under it, the header and the fill's travel grow by the lines' height, and
// the page's table and pin distance take the new height. Given again, nothing grows twice.
TEST_F(DetailHeaderTest, TheTitleWrapsToItsLinesAndTheHeaderGrowsForThem) {
  const auto titleFont = Font_n::detailHeaderTitle();
  const double line = DetailHeader_n::lineHeight(titleFont);
  auto one = page();
  const double belowTitle = one->header->bounds().height() - one->header->titleLabel()->frame().maxY();
  const double oneHeight = one->header->bounds().height();
  const double oneDelta = one->header->fillDelta;
  const double onePin = one->topPin();
  const double titleWidth = one->header->titleLabel()->frame().width();
  nc->popToRoot(false);
  world().runUntilIdle();
  struct Case {
    const char* name;
    double lines;  // the title's single line over the label's width
    int shown;
  };
  for (const Case c : {Case{"one line", 0.5, 1}, Case{"two lines", 1.5, 2}, Case{"five lines, cut", 5, 3}}) {
    SCOPED_TRACE(c.name);
    Value reply = detailAlbumReply();
    reply["title"] = wordsFilling(c.lines, titleWidth, titleFont);
    auto p = page(0, reply);
    window->layoutIfNeeded();
    auto& h = *p->header;
    const auto title = h.titleLabel()->frame();
    EXPECT_EQ(drawnLines(*h.titleLabel()), c.shown);
    EXPECT_GE(title.height(), c.shown * (line - 1));
    EXPECT_LT(title.height(), (c.shown + 1) * (line - 1));
    const double grown = title.height() - line;
    EXPECT_NEAR(h.metaLabel()->frame().minY(), title.maxY() + 14, 1e-3);
    EXPECT_NEAR(h.bounds().height(), oneHeight + grown, 1e-3);
    EXPECT_NEAR(h.bounds().height() - title.maxY(), belowTitle, 1e-3);
    EXPECT_NEAR(h.fillDelta, oneDelta + grown, 1e-3);
    EXPECT_NEAR(p->mainTable->rectForSection(0).minY(), h.bounds().height(), 1e-3) << "the rows start under it";
    EXPECT_NEAR(p->topPin(), onePin + grown, 1e-3);
    h.setData(reply, nullptr);
    EXPECT_NEAR(h.bounds().height(), oneHeight + grown, 1e-3);
    EXPECT_NEAR(h.fillDelta, oneDelta + grown, 1e-3);
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

// The window's width changes after the page was built (a desktop window resized): the header
// lays itself out again for the new width, at the top, pulled or pinned: the fill, the art and
// the play button, the artist layout's fill height and slanted mask, the title's lines (a title
// of two lines at 320 points takes one at 480), its height and the fill's travel, which the
// table and the pin distance follow.
TEST_F(DetailHeaderTest, TheHeaderLaysOutAgainAtANewWidth) {
  const auto titleFont = Font_n::detailHeaderTitle();
  Value reply = detailAlbumReply();
  // One line at 480 points, two at 320.
  reply["title"] = wordsFilling(1.15, 320 - 54, titleFont);
  ASSERT_LT(Util::stringWidth(reply["title"].get<std::string>(), titleFont), 480 - 54);
  // Rows enough to scroll the header to its pin at every width.
  for (int i = 0; i < 20; ++i) reply["list"].push_back(detailSong("r" + std::to_string(i), "Row " + std::to_string(i)));
  const auto resize = [&](float width) {
    window->setFrame({0, 0, width, 844});
    world().runUntilIdle();
    window->layoutIfNeeded();
  };
  struct Case {
    const char* name;
    int kind;
    double offset;  // where the table is scrolled to, as a fraction of the pin distance
  };
  const Case cases[] = {{"standard, at the top", 0, 0},   {"standard, pinned", 0, 3}, {"standard, pulled", 0, -0.2},
                        {"artist, at the top", 1400, 0}, {"artist, pinned", 1400, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resize(390);
    auto p = page(c.kind, reply);
    window->layoutIfNeeded();
    auto& table = *p->mainTable;
    for (const float width : {320.0f, 480.0f, 390.0f}) {
      SCOPED_TRACE(width);
      p->updateHeaderPinPosition();
      table.setContentOffset({0, static_cast<platform::CGFloat>(c.offset * p->topPin())});
      p->scrollViewDidScroll(table);
      resize(width);
      ASSERT_EQ(table.bounds().width(), width);
      auto& h = *p->header;
      EXPECT_EQ(h.bounds().width(), width);
      EXPECT_EQ(h.bgFill()->bounds().width(), width);
      EXPECT_EQ(h.btnContainer()->bounds().width(), width);
      const double margin = 2 * table.layoutMargins().left;
      const auto play = h.playBtn()->frame();
      double fill = 0;
      if (c.kind == 0) {
        fill = h.bgFill()->bounds().height();
        EXPECT_NEAR(h.imageView->center().x, width / 2, 1);
        EXPECT_NEAR(play.midX(), width / 2, 1);
        EXPECT_EQ(h.titleLabel()->frame().width(), width - 54);
        EXPECT_EQ(drawnLines(*h.titleLabel()), width < 390 ? 2 : 1);
        EXPECT_NEAR(h.fillDelta, h.bounds().height() - fill - DetailHeader_n::lineHeight(Font_n::detailHeaderMeta()),
                    1e-3);
      } else {
        fill = std::ceil(width * 0.77);
        EXPECT_EQ(h.bgFill()->bounds().height(), fill);
        EXPECT_EQ(h.imageView->bounds().size, platform::Size(width, width));
        EXPECT_EQ(h.titleLabel()->frame().width(), width - 2 * margin);
        EXPECT_NEAR(play.minX(), width - 49 - margin, 1e-3);
        EXPECT_NEAR(play.minY(), fill - 47, 1e-3);
        auto mask = std::dynamic_pointer_cast<platform::ShapeLayer>(h.bgFill()->layer().mask());
        ASSERT_TRUE(mask);
        EXPECT_NEAR(mask->path().bounds().width(), width, 1e-3);
        EXPECT_NEAR(h.fillDelta, h.bounds().height() - fill, 1e-3);
      }
      // The table keeps the header's height (itself or the view keeping its place); the pin
      // distance follows it, and a pinned header keeps its fill the new travel down.
      ASSERT_TRUE(table.tableHeaderView());
      EXPECT_EQ(table.tableHeaderView()->bounds().height(), h.bounds().height());
      EXPECT_NEAR(table.rectForSection(0).minY(), h.bounds().height(), 1e-3);
      const double pin = p->topPin();
      p->updateHeaderPinPosition();
      EXPECT_EQ(p->topPin(), pin);
      if (c.offset > 1) {
        ASSERT_TRUE(p->navPinned());
        EXPECT_NEAR(h.transform().ty, -p->topPin(), 1e-3);
        EXPECT_NEAR(ty(h.bgFill()), h.fillDelta, 1e-3);
      }
    }
    nc->popToRoot(false);
    world().runUntilIdle();
  }
  resize(390);
}

// The header's line height is that of the font asked, measured by the measurer in place: the
// same font asked again after another measurer took over, or another size or weight, is
// measured for what it is.
TEST_F(DetailHeaderTest, LineHeightsFollowTheFontAndTheMeasurerInPlace) {
  const auto measured = [](const platform::FontPtr& font) {
    return std::ceil(static_cast<float>(Util::stringHeight("Gg", font))) + 1;
  };
  struct Case {
    const char* name;
    platform::FontPtr font;
  };
  const Case cases[] = {
      {"the meta line's font", Font_n::detailHeaderMeta()},
      {"the title's font", Font_n::detailHeaderTitle()},
      {"a larger size", Font_n::size(32, 3)},
      {"another weight", Font_n::size(32, 1)},
      {"a synthetic font", platform::Font::synthetic("Nowhere", 40)},
  };
  const std::shared_ptr<platform::TextMeasurer> measurers[] = {
      std::make_shared<platform::FakeTextMeasurer>(),
      std::make_shared<platform::FakeTextMeasurer>(0.5f, 1.5f, 0.75f),
      std::make_shared<platform::FakeTextMeasurer>(),
  };
  for (const auto& measurer : measurers) {
    platform::TextMeasurer::setCurrent(measurer);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Asked twice: the second answer is the first one's.
      EXPECT_EQ(DetailHeader_n::lineHeight(c.font), measured(c.font));
      EXPECT_EQ(DetailHeader_n::lineHeight(c.font), measured(c.font));
    }
  }
  EXPECT_NE(measured(Font_n::detailHeaderTitle()), 0);
}

// The pages of the sample catalogue, as the service sends them, leave no blank band in their
// headers: under the lowest text or art only the room of the caller-tune button stays empty
// (its gap above, its height and the margin below), not an empty meta line as well.
TEST_F(DetailHeaderTest, SampleCataloguePagesShowTheirMetaLineUnderTheTitle) {
  const SamplePage cases[] = {{11, "2260001", "album"}, {20, "9100001", "playlist"}, {22, "9200001", "mix"},
                              {10, "Hb4Wn8Ry", "song"}, {40, "Ep1aQw7Z", "episode"}, {50, "5800001", "channel"}};
  for (const SamplePage& c : cases) {
    SCOPED_TRACE(c.kind);
    auto p = samplePage(c);
    ASSERT_TRUE(p && !p->isEmptyState());
    const auto& h = *p->header;
    ASSERT_TRUE(h.metaLabel());
    EXPECT_FALSE(h.metaLabel()->text().empty());
    double lowest = std::max(h.bgFill()->frame().maxY(), h.btnContainer()->convert(h.playBtn()->frame(), &h).maxY());
    for (const auto& label : {h.titleLabel(), h.metaLabel()}) {
      if (!label->text().empty() && !label->isHidden()) lowest = std::max<double>(lowest, label->frame().maxY());
    }
    const double room = (h.isArtistLayout() ? 12 : 11) + 28 + 10;
    EXPECT_LE(h.frame().maxY() - lowest, room);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(DetailHeaderTest, AnEmptyTitleShowsDotsAndTheEmptyStateIsFinal) {
  auto p = page();
  p->header->setData(Value{{"id", "x"}, {"type", "album"}, {"title", ""}}, nullptr);
  EXPECT_EQ(p->header->titleLabel()->text(), DetailHeader_n::kEmptyTitle);
  p->showEmptyState();
  EXPECT_TRUE(p->header->isHidden());
  p->header->setPinPercent(0.5);
  EXPECT_EQ(p->header->scrollPct(), 0);
  EXPECT_EQ(p->fauxNav->fill()->alpha(), 1);
}

// When loading ends the play button springs in where a person can see it; a page loaded before
// it is in a window takes the button's end state at once (ready to pin, no spring to wait for).
TEST_F(DetailHeaderTest, ThePlayButtonSpringsInOnlyInAWindow) {
  auto springs = [] {
    int n = 0;
    for (const auto& r : platform::AnimationRecorder::current().records()) {
      n += r.kind == platform::AnimationRecord::Kind::Spring && r.duration == DetailHeader_n::kSpringDuration;
    }
    return n;
  };
  for (const bool inWindow : {true, false}) {
    SCOPED_TRACE(inWindow ? "in a window" : "not in a window");
    service.script("content.getAlbumDetails", ScriptedReply::json(detailAlbumReply()));
    auto p = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, kHeaderTile, nullptr, root, nullptr));
    ASSERT_TRUE(p);
    if (inWindow) nc->push(p, false);
    p->view();
    const int before = springs();
    ASSERT_TRUE(waitFor([&] { return !p->mediaData.empty(); }));
    const auto& button = *p->header->playBtn();
    EXPECT_EQ(springs() - before, inWindow ? 1 : 0);
    EXPECT_EQ(p->header->buttonsReady(), !inWindow) << "ready when the spring ends, or at once";
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.alpha(), 1);
    EXPECT_EQ(button.transform(), platform::AffineTransform::identity());
    finishAnimations();
    EXPECT_TRUE(p->header->buttonsReady());
    if (inWindow) nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(DetailHeaderTest, ThePageMovesTheHeaderOutOfTheTableToPinAndBack) {
  auto p = page();
  auto& table = *p->mainTable;
  p->updateHeaderPinPosition();
  const double pin = p->topPin();
  ASSERT_GT(pin, 0);
  ASSERT_LT(pin, DetailVC::kUnsetPin);
  table.setContentOffset({0, static_cast<platform::CGFloat>(pin + 5)});
  p->scrollViewDidScroll(table);
  EXPECT_TRUE(p->navPinned());
  EXPECT_NE(table.tableHeaderView(), p->header);
  EXPECT_NEAR(p->header->transform().ty, -pin, 1e-3);
  EXPECT_TRUE(p->header->isPinned());
  table.setContentOffset({0, 10});
  p->scrollViewDidScroll(table);
  EXPECT_FALSE(p->navPinned());
  EXPECT_EQ(table.tableHeaderView(), p->header);
  EXPECT_NEAR(p->header->scrollPct(), 10 / pin, 1e-5);
  // Pulled down: the header stretches behind the table.
  table.setContentOffset({0, -40});
  p->scrollViewDidScroll(table);
  EXPECT_NE(table.tableHeaderView(), p->header);
  EXPECT_EQ(p->header->superview(), p->view());
  table.setContentOffset({0, 0});
  p->scrollViewDidScroll(table);
  EXPECT_EQ(table.tableHeaderView(), p->header);
}

// The header runs up under the status bar and the navigation bar, which draws no background
// of its own over a detail page: at the top its art is the backdrop of the back button and the
// logo; pinned, its fill is their band, and the bar's art and play button show in that band
// under the bar's row (not over its logo, not an empty band).
TEST_F(DetailHeaderTest, TheHeaderIsTheBarsBackdropAtTheTopAndPinned) {
  for (const int kind : {0, 1400}) {
    SCOPED_TRACE(kind == 0 ? "standard layout" : "artist layout");
    auto p = page(kind);
    auto& bar = nc->navigationBar();
    window->layoutIfNeeded();
    EXPECT_FALSE(bar.currentBackgroundColor().has_value());
    EXPECT_FALSE(bar.currentAppearance().backgroundBlurred);
    EXPECT_TRUE(platform::findPictureFaults(*window).underBars.empty());

    auto& table = *p->mainTable;
    p->updateHeaderPinPosition();
    table.setContentOffset({0, static_cast<platform::CGFloat>(p->topPin() + 5)});
    p->scrollViewDidScroll(table);
    finishAnimations();
    window->layoutIfNeeded();
    ASSERT_TRUE(p->navPinned());
    const platform::CGFloat barBottom = bar.convertRectTo(bar.bounds(), nullptr).maxY();
    const auto& fill = *p->header->bgFill();
    const platform::CGFloat bandBottom = fill.convertRectTo(fill.bounds(), nullptr).maxY();
    const auto& extras = *p->fauxNav->extrasWrap();
    const platform::Rect row = extras.convertRectTo(extras.bounds(), nullptr);
    EXPECT_GE(row.minY(), barBottom - 0.5f);
    EXPECT_LE(row.maxY(), bandBottom + 0.5f);
    // Below the faux bar's own bounds, its play button still takes a finger.
    const auto& play = *p->fauxNav->playBtn;
    const platform::Rect button = play.convertRectTo(play.bounds(), nullptr);
    auto hit = window->hitTest({button.midX(), button.midY()});
    bool onButton = false;
    for (const platform::View* v = hit.get(); v; v = v->superviewPtr()) onButton = onButton || v == &play;
    EXPECT_TRUE(onButton);

    nc->pop(false);
    world().runUntilIdle();
    EXPECT_TRUE(bar.currentBackgroundColor().has_value()) << "the bar's own look comes back";
  }
}

// The bars over a detail page draw no background, so what of the header scrolls up to them is
// cut where they end: at every offset, collapsing and pinned, the header's art (standard
// layout), its text block and its play button change no pixel of the bars' band. The fill (and
// the artist layout's art in it) is the bars' backdrop and stays.
TEST_F(DetailHeaderTest, NothingOfTheHeaderScrollsIntoTheBars) {
  const SamplePage cases[] = {{11, "2260001", "album"}, {20, "9100001", "playlist"}, {22, "9200001", "mix"},
                              {10, "Hb4Wn8Ry", "song"}, {40, "Ep3cSy9X", "episode"}, {41, "7710001", "show"},
                              {30, "4510001", "artist"}, {50, "5800001", "channel"}};
  // Fractions of the pin distance; above 1 the header is pinned.
  const double fractions[] = {0.15, 0.35, 0.5, 0.7, 0.9, 1.0, 1.3};
  // Red and blue stripes: the art stands out from a fill made from its main colour.
  platform::Image::Pixels stripes{300, 300, std::vector<uint8_t>(300 * 300 * 4)};
  for (int i = 0; i < 300 * 300; ++i) {
    const bool red = (i / 300 / 10) % 2 == 0;
    stripes.rgba[4 * i] = red ? 230 : 20;
    stripes.rgba[4 * i + 1] = 20;
    stripes.rgba[4 * i + 2] = red ? 20 : 230;
    stripes.rgba[4 * i + 3] = 255;
  }
  const platform::ImagePtr art = platform::Image::make(stripes);
  platform::RenderOptions options;
  options.scale = 1;
  for (const bool dark : {false, true}) {
    Settings::singleton().setIsDarkMode(dark);
    for (const SamplePage& c : cases) {
      SCOPED_TRACE(std::string(c.kind) + (dark ? " dark" : " light"));
      auto p = samplePage(c);
      ASSERT_TRUE(p && !p->isEmptyState());
      auto& h = *p->header;
      if (!images->complete(*h.imageView, art)) h.imageView->setImage(art);
      finishAnimations();
      ASSERT_TRUE(h.buttonsReady());
      window->layoutIfNeeded();
      auto& bar = nc->navigationBar();
      const int barsEnd = static_cast<int>(std::ceil(bar.convertRectTo(bar.bounds(), nullptr).maxY()));
      ASSERT_GT(barsEnd, 0);
      std::vector<platform::ViewPtr> parts = {h.labelContainer, h.btnContainer()};
      if (!h.isArtistLayout()) parts.push_back(h.imageView);
      p->updateHeaderPinPosition();
      for (const double fraction : fractions) {
        SCOPED_TRACE(fraction);
        p->mainTable->setContentOffset({0, static_cast<platform::CGFloat>(fraction * p->topPin())});
        world().runUntilIdle();
        ASSERT_EQ(p->navPinned(), fraction >= 1);
        const auto shown = platform::renderWindow(*window, options);
        for (const auto& part : parts) part->setHidden(true);
        const auto without = platform::renderWindow(*window, options);
        for (const auto& part : parts) part->setHidden(false);
        ASSERT_TRUE(shown && without);
        int changed = 0;
        std::string first;
        for (int y = 0; y < barsEnd; ++y) {
          for (int x = 0; x < shown->pixelWidth(); ++x) {
            const platform::Color a = shown->pixelColor(x, y);
            const platform::Color b = without->pixelColor(x, y);
            const float d = std::max({std::fabs(a.red() - b.red()), std::fabs(a.green() - b.green()),
                                      std::fabs(a.blue() - b.blue())});
            if (d <= 0.05f) continue;
            if (changed++ == 0) first = std::to_string(x) + "," + std::to_string(y) + " " + a.description();
          }
        }
        EXPECT_EQ(changed, 0) << "first at " << first;
      }
      nc->pop(false);
      world().runUntilIdle();
    }
  }
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(DetailHeaderTest, TheBarsExtrasFadeInAndPin) {
  auto p = page();
  auto& bar = *p->fauxNav;
  ASSERT_NE(bar.extrasWrap(), nullptr);
  ASSERT_NE(bar.imageView, nullptr);
  EXPECT_TRUE(bar.getTitleButton()->isHidden());
  EXPECT_EQ(bar.getTitleButton()->currentTitle().value_or(""), "") << "the hidden title is given no text";
  bar.fadeTitle(0.4);
  EXPECT_NEAR(bar.extrasWrap()->alpha(), 0.4, 1e-5);
  // The play button is among the extras as soon as they show.
  ASSERT_NE(bar.playBtn, nullptr);
  EXPECT_EQ(bar.playBtn->superview(), bar.extrasWrap());
  EXPECT_FALSE(bar.extrasWrap()->isUserInteractionEnabled());
  EXPECT_GT(bar.extrasWrap()->transform().ty, 0);
  bar.fadeTitle(0.8);
  EXPECT_TRUE(bar.extrasWrap()->isUserInteractionEnabled());
  bar.fadeTitle(1);
  EXPECT_TRUE(bar.extrasPinned());
  EXPECT_EQ(bar.extrasWrap()->alpha(), 1);
  EXPECT_EQ(bar.extrasWrap()->transform().ty, 0);
  // While the page forbids them the extras stay away.
  bar.showPinnedItems(false);
  bar.fadeTitle(1);
  EXPECT_EQ(bar.extrasWrap()->alpha(), 0);
  bar.useCircleArt();
  EXPECT_EQ(bar.imageViewWrap()->layer().cornerRadius(), bar.imageViewWrap()->bounds().height() / 2);
  EXPECT_EQ(bar.imageViewWrap()->layer().shadowOpacity(), FauxNav::kCircleArtShadowOpacity);
}

// The bar's small picture of the art is made on a worker: it is set once the worker's result is
// delivered, not in the turn the art arrives, and only while the header still shows that art for
// the same entity on a page that is alive.
TEST_F(DetailHeaderTest, TheBarsPictureOfTheArtComesFromTheWorkerWhileStillWanted) {
  enum class Meanwhile { Nothing, AnotherEntity, AnotherArt, PageGone };
  for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::AnotherEntity, Meanwhile::AnotherArt,
                                    Meanwhile::PageGone}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    service.script("content.getAlbumDetails", ScriptedReply::json(detailAlbumReply()));
    auto p = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, kHeaderTile, nullptr, root, nullptr));
    nc->push(p, false);
    p->view();
    world().runUntilIdle();
    ASSERT_TRUE(loaded(p));
    world().runUntilIdle();
    const auto header = p->header;
    const auto barArt = p->fauxNav->imageView;
    ASSERT_NE(barArt, nullptr);
    const platform::ImagePtr shownBefore = barArt->image();
    const auto art = platform::Image::filled(300, 300, platform::Color::rgb(0.5f, 0.2f, 0.1f));

    // Art from the memory cache that is already on show needs no fade: the after-load steps run
    // in the turn it arrives, and the worker's result can only come in a later turn.
    header->imageView->setImage(art);
    ASSERT_TRUE(images->complete(*header->imageView, art, platform::ImageCacheType::Memory));
    ASSERT_EQ(header->imageView->image(), art);
    EXPECT_EQ(barArt->image(), shownBefore) << "the art is not shrunk in its own turn";

    std::weak_ptr<AlbumVC> pageLeft = p;
    switch (meanwhile) {
      case Meanwhile::Nothing:
        break;
      case Meanwhile::AnotherEntity:
        header->setData(Value{{"id", "2260002"}, {"type", "album"}, {"title", "Another Harbour"}}, nullptr);
        break;
      case Meanwhile::AnotherArt:
        header->imageView->setImage(platform::Image::filled(300, 300, platform::Color::rgb(0.1f, 0.2f, 0.5f)));
        break;
      case Meanwhile::PageGone:
        nc->pop(false);
        p.reset();
        break;
    }
    world().runUntilIdle();
    if (meanwhile == Meanwhile::PageGone) {
      ASSERT_TRUE(pageLeft.expired());
    }

    if (meanwhile == Meanwhile::Nothing) {
      // The same pixels the main thread's shrinking gave.
      const auto expected = Util_n::resizeImage(art, barArt->bounds().size);
      ASSERT_NE(barArt->image(), nullptr);
      ASSERT_NE(expected, nullptr);
      EXPECT_TRUE(barArt->image()->samePixels(*expected));
      EXPECT_EQ(barArt->image()->size(), expected->size());
      nc->pop(false);
    } else {
      EXPECT_EQ(barArt->image(), shownBefore) << "a stale picture was set";
      if (p) nc->pop(false);
    }
    world().runUntilIdle();
  }
}

}  // namespace
}  // namespace melvo::test
