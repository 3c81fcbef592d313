// What a person sees wrong in a picture: labels and images drawn over labels, placeholders
// drawn, each only where nothing opaque drawn later hides it and no clipping ancestor cuts it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/text/font.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using FaultLines = std::vector<std::string>;

class PictureFaultsTest : public UiTest {};

std::shared_ptr<Label> labelAt(const Rect& frame, const std::string& text) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  return label;
}

// The picture is a plain fill stretched to the frame. The name is what the fault lines quote, and
// the placeholder flag is what puts a visible picture into the placeholder list.
std::shared_ptr<ImageView> imageAt(const Rect& frame, const std::string& name, bool placeholder = false) {
  auto view = std::make_shared<ImageView>(frame);
  view->setImage(Image::filled(4, 4, Color::redColor())->withName(name, placeholder));
  return view;
}

ViewPtr panelAt(const Rect& frame, const Color& color) {
  auto panel = View::create(frame);
  panel->setBackgroundColor(color);
  return panel;
}

// Turns each overlap into one line, "upper over lower", where the upper item is the one drawn
// later. The order of the findings is kept, so the expected lists depend on it.
FaultLines overlapsOf(const PictureFaults& faults) {
  FaultLines out;
  for (const auto& o : faults.overlaps) out.push_back(o.upper.what + " over " + o.lower.what);
  return out;
}

FaultLines placeholdersOf(const PictureFaults& faults) {
  FaultLines out;
  for (const auto& p : faults.placeholders) out.push_back(p.what);
  return out;
}

TEST_F(PictureFaultsTest, CountsOnlyWhatAPersonSees) {
  struct Case {
    // Names the case in a failure message through SCOPED_TRACE.
    const char* name;
    std::function<void(View&)> build;
    // Compared as whole lists, so an extra finding fails a case just as a missing one does, and so
    // does a different order.
    FaultLines overlaps;
    FaultLines placeholders;
  };
  const Color white = Color::whiteColor();
  const Case cases[] = {
      {"two labels crossing",
       [](View& root) {
         root.addSubview(labelAt({10, 10, 100, 20}, "Title of the song"));
         // The frames share x 50 to 110 and y 20 to 30, and the later label is the upper one.
         root.addSubview(labelAt({50, 20, 100, 20}, "Artist"));
       },
       {"label \"Artist\" over label \"Title of the song\""},
       {}},
      {"an image over a label and a label over an image",
       [](View& root) {
         root.addSubview(labelAt({0, 0, 100, 20}, "Under"));
         root.addSubview(imageAt({30, 0, 40, 40}, "Art"));
         // Runs out of the picture to the right and below (y 25 to 45 against a picture that ends
         // at 40), so the picture is not its backdrop and the crossing counts.
         root.addSubview(labelAt({35, 25, 100, 20}, "Over the art"));
       },
       {"image \"Art\" over label \"Under\"", "label \"Over the art\" over image \"Art\""},
       {}},
      {"a text over a larger picture drawn under it: its backdrop",
       [](View& root) {
         root.addSubview(imageAt({0, 0, 320, 200}, "Header Art"));
         // Lies wholly inside the picture: x 20 to 300 of 320, y 150 to 170 of 200. Such a picture
         // is a backdrop, not a collision.
         root.addSubview(labelAt({20, 150, 280, 20}, "Title on the art"));
       },
       {}, {}},
      {"a label's frame overlaps but its text does not",
       [](View& root) {
         // The frame reaches x 300, but four short letters end well before the picture at x 100.
         // Measuring by the frame would report a fault that nobody sees.
         root.addSubview(labelAt({0, 0, 300, 20}, "Name"));
         root.addSubview(imageAt({100, 2, 16, 16}, "Tag Verified"));
       },
       {}, {}},
      {"two images crossing, no label", [](View& root) {
         root.addSubview(imageAt({0, 0, 40, 40}, "A"));
         root.addSubview(imageAt({20, 20, 40, 40}, "B"));
       },
       {}, {}},
      {"labels that only touch",
       [](View& root) {
         root.addSubview(labelAt({0, 0, 100, 20}, "Upper"));
         // The frames share a single point of height, y 19 to 20, which passes as touching.
         root.addSubview(labelAt({0, 19, 100, 20}, "Lower"));
       },
       {}, {}},
      {"hidden and transparent labels",
       [](View& root) {
         root.addSubview(labelAt({0, 0, 100, 20}, "Shown"));
         auto hidden = labelAt({0, 0, 100, 20}, "Hidden");
         hidden->setHidden(true);
         root.addSubview(hidden);
         auto faded = View::create({0, 0, 100, 40});
         // The alpha of zero is on the parent, so the label inside has to be judged by its
         // ancestors too and not just by its own alpha.
         faded->setAlpha(0);
         faded->addSubview(labelAt({0, 0, 100, 20}, "In a faded view"));
         root.addSubview(faded);
       },
       {}, {}},
      {"a screen pushed over another hides it",
       [white](View& root) {
         root.addSubview(labelAt({0, 100, 200, 20}, "First screen"));
         // Marked as a placeholder so that the case covers both lists: the opaque second screen
         // must hide the overlap and the placeholder alike.
         root.addSubview(imageAt({0, 90, 40, 40}, "First art", true));
         auto second = panelAt({0, 0, 320, 480}, white);
         second->addSubview(labelAt({0, 100, 200, 20}, "Second screen"));
         root.addSubview(second);
       },
       {}, {}},
      {"a translucent dimming view hides nothing",
       [](View& root) {
         root.addSubview(labelAt({0, 100, 200, 20}, "Behind"));
         // At an alpha of 0.4 the panel covers the first label without hiding it, so the label
         // drawn on top of the panel still collides with it.
         root.addSubview(panelAt({0, 0, 320, 480}, Color::blackColor().withAlpha(0.4f)));
         root.addSubview(labelAt({0, 105, 200, 20}, "On the dimming"));
       },
       {"label \"On the dimming\" over label \"Behind\""},
       {}},
      {"an opaque sheet that covers only part of the common area",
       [white](View& root) {
         root.addSubview(labelAt({0, 100, 200, 20}, "Row with a long title"));
         root.addSubview(labelAt({100, 100, 200, 20}, "Crossing"));
         // The labels share y 100 to 120 and the panel ends at 110. The lower ten points of the
         // crossing stay in view, which is enough to count.
         root.addSubview(panelAt({0, 0, 320, 110}, white));
       },
       {"label \"Crossing\" over label \"Row with a long title\""},
       {}},
      {"an opaque sheet under both labels hides nothing",
       [white](View& root) {
         // Opaque and large, but drawn before its own children. Only what is drawn after an item
         // can hide it.
         auto sheet = panelAt({0, 0, 320, 480}, white);
         sheet->addSubview(labelAt({0, 100, 200, 20}, "Header"));
         sheet->addSubview(labelAt({0, 110, 200, 20}, "Title"));
         root.addSubview(sheet);
       },
       {"label \"Title\" over label \"Header\""},
       {}},
      {"a label's own background does not hide what it is drawn over",
       [white](View& root) {
         root.addSubview(labelAt({0, 0, 100, 20}, "Title of the song"));
         auto badge = labelAt({50, 0, 40, 20}, "New");
         // The background is part of the upper label. If it counted as a cover, it would hide the
         // title beneath it and with it the very overlap to be found.
         badge->setBackgroundColor(white);
         root.addSubview(badge);
       },
       {"label \"New\" over label \"Title of the song\""},
       {}},
      {"rows scrolled out of a scroll view are cut off",
       [](View& root) {
         auto scroller = std::make_shared<ScrollView>(Rect{0, 100, 320, 200});
         scroller->setContentSize({320, 1000});
         // Positions here are in the scroll view's content. With the scroll view at y 100 to 300,
         // this row falls at 80 to 100, just above it, and the row at 250 falls at 350, below it.
         scroller->addSubview(labelAt({0, -20, 320, 20}, "Scrolled away"));
         scroller->addSubview(labelAt({0, 250, 320, 20}, "Below the fold"));
         scroller->addSubview(imageAt({0, 240, 20, 20}, "Far art", true));
         root.addSubview(scroller);
         // Stands exactly where the row scrolled away would be if the scroll view did not clip, so
         // missing clipping would show up as an overlap.
         root.addSubview(labelAt({0, 80, 320, 20}, "Above the scroller"));
         root.addSubview(labelAt({0, 300, 320, 20}, "Below the scroller"));
       },
       {}, {}},
      {"a bar over scrolled rows hides them",
       [](View& root) {
         auto scroller = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
         scroller->addSubview(labelAt({0, 10, 320, 20}, "Row under the bar"));
         // Overlaps the row before it by ten points. Both rows end above y 44, so the bar drawn
         // later hides the whole crossing.
         scroller->addSubview(labelAt({0, 20, 320, 20}, "Next row under the bar"));
         root.addSubview(scroller);
         auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
         root.addSubview(bar);
       },
       {}, {}},
      {"placeholders are counted where they are seen",
       [white](View& root) {
         root.addSubview(imageAt({0, 0, 20, 20}, "Icon Shown", true));
         root.addSubview(imageAt({100, 0, 20, 20}, "Icon Covered", true));
         root.addSubview(panelAt({90, 0, 100, 100}, white));
         auto rounded = panelAt({200, 0, 100, 100}, white);
         // A radius of 50 on a 100-point square makes a circle. The icon's farthest corner, (210,
         // 10), is about 57 points from the centre at (250, 50), so the icon stays in view outside
         // the curve.
         rounded->layer().setCornerRadius(50);
         // Index 0 puts this picture at the bottom of the drawing order, which is why it comes
         // first in the expected list although it is added late.
         root.insertSubview(imageAt({200, 0, 10, 10}, "Icon In A Rounded Corner", true), 0);
         root.addSubview(rounded);
       },
       {}, {"image \"Icon In A Rounded Corner\"", "image \"Icon Shown\""}},
      {"a rounded card hides the whole length of its straight edges, not only inside its curves",
       [white](View& root) {
         // A sheet's card, its header art at its top edge, over a title of the screen behind it
         // that the card's top edge crosses away from its corners.
         root.addSubview(labelAt({27, 290, 137, 22}, "Section behind the sheet"));
         // The card spans x 12 to 308 and its curves take 8 points at each end. The title runs
         // from x 27 to 164, so its lower part lies behind the straight top edge and is fully
         // hidden there. The art above the card therefore collides with nothing.
         auto card = panelAt({12, 300, 296, 150}, white);
         card->layer().setCornerRadius(8);
         card->addSubview(imageAt({0, 0, 296, 100}, "Header Art"));
         root.addSubview(card);
         // Near a corner the card's curve leaves the text behind it seen.
         root.addSubview(labelAt({0, 440, 14, 20}, "Corner"));
         // Here the label reaches x 14 and the curve runs from x 10 to 18, so part of the text
         // shows through the open corner. The radius does not clip the card's children, and the
         // art is drawn over that visible text.
         auto cornered = panelAt({10, 450, 100, 25}, white);
         cornered->layer().setCornerRadius(8);
         cornered->addSubview(imageAt({0, 0, 100, 25}, "Corner Art"));
         root.addSubview(cornered);
       },
       {"image \"Corner Art\" over label \"Corner\""}, {}},
      {"a label inside an image view is its own",
       [](View& root) {
         auto art = imageAt({0, 0, 100, 100}, "Art");
         // The caption is a child of the image view, so it belongs to the picture and is not
         // compared with it.
         art->addSubview(labelAt({0, 80, 100, 20}, "Caption"));
         root.addSubview(art);
       },
       {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = View::create({0, 0, 320, 480});
    c.build(*root);
    // The tree is in no window and nothing else lays it out here, so pending layout has to be
    // settled before positions are read.
    root->layoutIfNeeded();
    const PictureFaults faults = findPictureFaults(*root);
    EXPECT_EQ(overlapsOf(faults), c.overlaps);
    EXPECT_EQ(placeholdersOf(faults), c.placeholders);
  }
}

TEST_F(PictureFaultsTest, ReportsRectsInTheRootAndCutsLongTextsAtCharacters) {
  auto root = View::create({0, 0, 320, 480});
  // The offset of (10, 20) must show up in the results: a label at (50, 10) in this view is
  // expected at (60, 30) in the root.
  auto inner = View::create({10, 20, 300, 100});
  root->addSubview(inner);
  // 39 ASCII bytes, then "é" (2 bytes) across the 40-byte cut.
  const std::string longText = std::string(39, 'a') + "\xC3\xA9" + "tail";
  inner->addSubview(labelAt({0, 0, 100, 20}, longText));
  inner->addSubview(labelAt({50, 10, 100, 20}, "Over"));
  const PictureFaults faults = findPictureFaults(*root);
  ASSERT_EQ(faults.overlaps.size(), 1u);
  // A label counts by its text: "Over" is 4 characters of 8.5 points.
  EXPECT_EQ(faults.overlaps[0].upper.rect, Rect(60, 30, 34, 20));
  EXPECT_EQ(faults.overlaps[0].lower.rect, Rect(10, 20, 100, 20));
  // The upper text spans y 30 to 50 and the lower one 20 to 40, which leaves 10 points in common.
  EXPECT_EQ(faults.overlaps[0].common, Rect(60, 30, 34, 10));
  // The two-byte letter would end at byte 41, so it is dropped whole instead of being split, and
  // 39 letters remain before the dots.
  EXPECT_EQ(faults.overlaps[0].lower.what, "label \"" + std::string(39, 'a') + "...\"");
}

// Gives one line for each item a bar cuts, with the bar's own name at the end, so a case also
// checks which bar was blamed.
FaultLines underBarsOf(const PictureFaults& faults) {
  FaultLines out;
  for (const auto& u : faults.underBars) out.push_back(u.item.what + " under the " + u.bar);
  return out;
}

TEST_F(PictureFaultsTest, FindsTextsAndPicturesCutByABar) {
  struct Case {
    const char* name;
    std::function<void(View&)> build;
    FaultLines underBars;
  };
  // A list at rest at its top, its content `height` high.
  const auto list = [](View& root, std::vector<ViewPtr> rows, CGFloat height = 1000) {
    auto scroller = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
    // The height decides what scrolling could still do. At 1000 the list has 520 points left to
    // move; at 480 it just fills its frame and cannot move at all.
    scroller->setContentSize({320, height});
    for (auto& row : rows) scroller->addSubview(row);
    root.addSubview(scroller);
    // Returned so that a case can scroll the list or add further rows to it.
    return scroller;
  };
  const Case cases[] = {
      {"a row cut by the navigation bar",
       [&](View& root) {
         // "Songs" spans y 34 to 54 and the bar ends at 44, so the text is cut in the middle.
         // "Below" starts at 60 and is clear of it.
         list(root, {labelAt({0, 34, 320, 20}, "Songs"), labelAt({0, 60, 320, 20}, "Below")});
         root.addSubview(std::make_shared<NavigationBar>(Rect{0, 0, 320, 44}));
       },
       {"label \"Songs\" under the navigation bar"}},
      {"a row the bar hides entirely is scrolled away",
       [&](View& root) {
         // Spans y 10 to 30, wholly behind the bar. Nothing of the row is left in view, so there
         // is no cut text to report.
         list(root, {labelAt({0, 10, 320, 20}, "Gone")});
         root.addSubview(std::make_shared<NavigationBar>(Rect{0, 0, 320, 44}));
       },
       {}},
      {"the bar's own title and a view drawn over the bar",
       [&](View& root) {
         auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
         // Crosses the bar's lower edge, but it is a child of the bar and so part of it. The label
         // after the bar is drawn on top and is not covered either.
         bar->addSubview(labelAt({100, 30, 120, 20}, "Title"));
         root.addSubview(bar);
         root.addSubview(labelAt({0, 30, 320, 20}, "Over the bar"));
       },
       {}},
      {"a list at its end leaves a picture under the tab bar and a text under a mini player",
       [&](View& root) {
         // With a content of 480 the list cannot bring these rows out from under the bars. The
         // picture spans y 400 to 460 and meets the tab bar at 431; the caption spans 330 to 350
         // and meets the player at 340.
         list(root, {imageAt({0, 400, 60, 60}, "Tile Art"), labelAt({0, 330, 200, 20}, "Caption")}, 480);
         auto player = View::create({0, 340, 320, 48});
         // Makes a plain view count as a bar. Its line then ends in "View".
         player->coversContentAsBar = true;
         player->setBackgroundColor(Color::whiteColor());
         root.addSubview(player);
         root.addSubview(std::make_shared<TabBar>(Rect{0, 431, 320, 49}));
       },
       {"image \"Tile Art\" under the tab bar", "label \"Caption\" under the View"}},
      {"rows a list scrolls under the bars: away from its top, on to more rows below",
       [&](View& root) {
         auto scroller = list(root, {labelAt({0, 134, 320, 20}, "Scrolled under"), imageAt({0, 520, 60, 60}, "More")});
         // After this offset the label lies at y 34 to 54, cut by the top bar, and the picture at
         // 420 to 480, cut by the tab bar. Neither counts, because the list can still scroll both
         // ways and bring them out.
         scroller->setContentOffset({0, 100});
         root.addSubview(std::make_shared<NavigationBar>(Rect{0, 0, 320, 44}));
         root.addSubview(std::make_shared<TabBar>(Rect{0, 431, 320, 49}));
       },
       {}},
      {"a header picture under a bar that draws no background is its backdrop; a text there is cut",
       [&](View& root) {
         root.addSubview(imageAt({0, 0, 320, 200}, "Header Art"));
         // The picture passes as the backdrop of a see-through bar, but a text that crosses the
         // bar's lower edge at 44 is still hard to read there.
         root.addSubview(labelAt({20, 30, 200, 30}, "Title under the bar"));
         auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
         bar->setBarTintColor(Color::whiteColor());  // the older tint colours only a default background
         NavigationBarAppearance look;
         look.configureWithTransparentBackground();
         bar->setStandardAppearance(look);
         root.addSubview(bar);
       },
       {"label \"Title under the bar\" under the navigation bar"}},
      {"the same under an opaque bar",
       [&](View& root) {
         root.addSubview(imageAt({0, 0, 320, 200}, "Header Art"));
         auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
         NavigationBarAppearance look;
         // Only the bar's background differs from the case before. An opaque bar really hides the
         // top of the picture, so the picture is reported.
         look.configureWithOpaqueBackground();
         bar->setStandardAppearance(look);
         root.addSubview(bar);
       },
       {"image \"Header Art\" under the navigation bar"}},
      {"a picture a list scrolled to its end carries up past a top bar",
       [&](View& root) {
         auto scroller = list(root, {imageAt({0, 520, 150, 120}, "Tile")});
         // 520 is the largest offset, 1000 - 480. It brings the picture to y 0 to 120, across a
         // bar at 44 to 88. The list can be scrolled back from there, so this is no fault.
         scroller->setContentOffset({0, 520});
         root.addSubview(std::make_shared<NavigationBar>(Rect{0, 44, 320, 44}));
       },
       {}},
      {"a search field standing over a list, not one that scrolls with it",
       [&](View& root) {
         auto scroller = list(root, {labelAt({0, 50, 320, 20}, "Header under the field")});
         // This field moves with the rows, so the row that crosses it at y 150 is left out. The
         // field added to the root stays put over the list and does count.
         scroller->addSubview(std::make_shared<SearchBar>(Rect{0, 100, 320, 56}));
         scroller->addSubview(labelAt({0, 150, 320, 20}, "Row under the header field"));
         root.addSubview(std::make_shared<SearchBar>(Rect{0, 0, 320, 56}));
       },
       {"label \"Header under the field\" under the search field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = View::create({0, 0, 320, 480});
    c.build(*root);
    root->layoutIfNeeded();
    EXPECT_EQ(underBarsOf(findPictureFaults(*root)), c.underBars);
  }
}

TEST_F(PictureFaultsTest, TheStatusBarCrossesTextsButNotABackdropFromTheTop) {
  auto window = Window::create({0, 0, 320, 480});
  // The top inset of 44 is the height of the status bar's band, against which the positions below
  // are measured.
  window->setWindowSafeAreaInsets({44, 0, 34, 0});
  window->addSubview(imageAt({0, 0, 320, 200}, "Header Backdrop"));
  // Starts at the top like the backdrop but leaves 20 points free on either side. Only a picture
  // across the full width passes as a backdrop.
  window->addSubview(imageAt({20, 0, 280, 100}, "Banner in the margins"));
  window->addSubview(imageAt({10, 30, 40, 40}, "Avatar"));
  window->addSubview(labelAt({60, 34, 200, 20}, "Name in the band"));
  window->addSubview(labelAt({60, 100, 200, 20}, "Name below"));
  const PictureFaults faults = findPictureFaults(*window);
  EXPECT_EQ(underBarsOf(faults),
            (FaultLines{"image \"Banner in the margins\" under the status bar", "image \"Avatar\" under the status bar",
                        "label \"Name in the band\" under the status bar"}));
  ASSERT_EQ(faults.underBars.size(), 3u);
  // The avatar spans y 30 to 70 and the band ends at 44, so 14 points of its height are covered.
  EXPECT_EQ(faults.underBars[1].covered, Rect(10, 30, 40, 14));
  // The insets stay as they were, so it is the hidden status bar alone that clears the three
  // findings.
  Application::shared().setStatusBarHidden(true);
  EXPECT_EQ(underBarsOf(findPictureFaults(*window)), FaultLines{});
}


// What the contrast test finds below `below` in a picture of the root drawn with its inks recorded.
std::vector<LowContrast> contrastIn(View& root, float below = kUnreadableInkContrast) {
  // Filled while the view is drawn. The marks and the picture must come from the same drawing,
  // because the search reads them together.
  InkMarks marks;
  RenderOptions options;
  options.scale = 2;
  options.inks = &marks;
  const ImagePtr picture = renderView(root, options);
  // A failed drawing becomes a finding of its own. An empty list would let the cases that expect
  // no faults pass without a picture.
  if (!picture) return {LowContrast{{nullptr, {}, "(no picture)"}}};
  return findLowContrast(root, *picture, marks, below);
}

FaultLines faintIn(View& root) {
  FaultLines out;
  for (const auto& f : contrastIn(root)) out.push_back(f.item.what);
  return out;
}

// Both the font and the colour are set here, so the contrast of a case depends on the colour it
// passes and the page beneath.
std::shared_ptr<Label> inkedLabel(const Rect& frame, const std::string& text, const Color& color) {
  auto label = labelAt(frame, text);
  label->setFont(Font::systemFont(20, FontWeight::Bold));
  label->setTextColor(color);
  return label;
}

// A 16-point disc drawn as a template (painted in the view's tint) or in its own black.
std::shared_ptr<ImageView> iconAt(const Rect& frame, bool asTemplate, const Color& tint) {
  DrawingContext ctx({16, 16}, false, 2);
  ctx.fillPath(Path::ellipse({1, 1, 14, 14}), Color::blackColor());
  ImagePtr disc = ctx.takeImage()->withName("Icon Disc");
  auto view = std::make_shared<ImageView>(frame);
  // The drawn disc is black in both modes. As a template it takes the tint, and only then does the
  // tint decide how well it can be seen.
  view->setImage(asTemplate ? disc->withRenderingMode(RenderingMode::AlwaysTemplate)
                            : disc->withRenderingMode(RenderingMode::AlwaysOriginal));
  view->setTintColor(tint);
  return view;
}

// A banner `from` over its left 60 %, turning to `to` by 70 % and on to its right edge.
ViewPtr bannerAt(const Rect& frame, const Color& from, const Color& to) {
  auto banner = View::create(frame);
  auto gradient = GradientLayer::create();
  gradient->setFrame(banner->bounds());
  // The first colour is given twice to keep the left part flat. On a banner 240 points wide it
  // holds up to x 144, changes until 168, and the second colour fills the rest.
  gradient->setColors({from, from, to});
  gradient->setLocations({0, 0.6f, 0.7f});
  // Both points are at half height, so the colours change from left to right only.
  gradient->setStartPoint({0, 0.5f});
  gradient->setEndPoint({1, 0.5f});
  banner->layer().addSublayer(gradient);
  return banner;
}

TEST_F(PictureFaultsTest, FlagsTextsAndTemplatePicturesTooFaintOnWhatLiesAroundThem) {
  struct Case {
    const char* name;
    // The colour of the root itself, on which a case's views are drawn.
    Color page;
    std::function<void(View&)> build;
    // The items expected below the default line, in the order they are reported.
    FaultLines faint;
  };
  const Color white = Color::whiteColor();
  const Color dark = Color::fromInt(0x121212);
  const Case cases[] = {
      {"white typed on white", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "light", Color::whiteColor())); },
       {"label \"light\""}},
      {"black on white", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "Readable", Color::blackColor())); }, {}},
      {"a mid grey on white reads (about 4.5:1)", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "Meta line", Color::fromInt(0x767676))); }, {}},
      {"a pale grey on white does not (about 1.15:1)", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "Search", Color::fromInt(0xEEEEEE))); },
       {"label \"Search\""}},
      {"a faint grey chosen on purpose is not unreadable (about 1.6:1)", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "Detail", Color::fromInt(0xCCCCCC))); }, {}},
      {"a text washed out under a sheet's scrim is not meant to be read", white,
       [](View& root) {
         root.addSubview(inkedLabel({10, 10, 200, 30}, "Behind the sheet", Color::fromInt(0x333333)));
         // Drawn over the text, this white leaves the dark grey at about 224 of 255, roughly 1.3:1
         // on the page. The colour chosen for the text is not the cause, so it is not reported.
         root.addSubview(panelAt({0, 0, 240, 60}, Color::whiteColor().withAlpha(0.85f)));
       },
       {}},
      {"a text faded on purpose (its view's alpha) is not its colour", white,
       [](View& root) {
         auto label = inkedLabel({10, 10, 200, 30}, "Disabled", Color::blackColor());
         // Black at a tenth of its strength comes out as a very pale grey. The fading is the
         // view's and not the text colour's, so the label is left out.
         label->setAlpha(0.1f);
         root.addSubview(label);
       },
       {}},
      {"a fade painted in the page's colour is no ink", dark,
       [dark](View& root) {
         auto fade = std::make_shared<ImageView>(Rect{0, 0, 240, 60});
         // Fills its whole frame and is tinted in the page's colour. As an ink it would score 1:1,
         // yet there is no shape in it that anyone is meant to make out.
         fade->setImage(Image::filled(240, 60, Color::blackColor())->withRenderingMode(RenderingMode::AlwaysTemplate));
         fade->setTintColor(dark);
         root.addSubview(fade);
       },
       {}},
      {"black on the dark page", dark,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "more", Color::blackColor())); },
       {"label \"more\""}},
      {"a template icon in black on the dark page", dark,
       [](View& root) { root.addSubview(iconAt({10, 10, 16, 16}, true, Color::blackColor())); },
       {"image \"Icon Disc\""}},
      {"a template icon in its tint on the dark page", dark,
       [](View& root) { root.addSubview(iconAt({10, 10, 16, 16}, true, Color::fromInt(0x1DB954))); }, {}},
      {"a picture in its own colours is not an ink", dark,
       [](View& root) { root.addSubview(iconAt({10, 10, 16, 16}, false, Color::blackColor())); }, {}},
      {"a faint text an opaque panel covers is not seen", white,
       [](View& root) {
         root.addSubview(inkedLabel({10, 10, 200, 30}, "Hidden", Color::whiteColor()));
         // Opaque and drawn later, so nothing of the white text is left to be seen and judged.
         root.addSubview(panelAt({0, 0, 240, 60}, Color::blueColor()));
       },
       {}},
      {"a clear text is no text", white,
       [](View& root) { root.addSubview(inkedLabel({10, 10, 200, 30}, "Clear", Color::clearColor())); }, {}},
      {"white on a dark band of its own", white,
       [](View& root) {
         // The surroundings are the band and not the page. Measured against the white page, this
         // text would wrongly be found invisible.
         auto band = panelAt({0, 0, 240, 50}, Color::fromInt(0x222222));
         band->addSubview(inkedLabel({10, 10, 200, 30}, "On the band", Color::whiteColor()));
         root.addSubview(band);
       },
       {}},
      // Read as a whole, most of the line sits on blue and reads; its end, on the near-white, does not.
      {"white running from a banner's blue end onto its near-white end", white,
       [](View& root) {
         root.addSubview(bannerAt({0, 0, 240, 60}, Color::fromInt(0x3A78D8), Color::fromInt(0xF4F7FC)));
         // White has about 4.3:1 on the blue but only about 1.07:1 on the near-white, which begins
         // at x 168. An average over the line would hide the unreadable end, so parts of a text
         // have to be judged too.
         root.addSubview(inkedLabel({4, 10, 236, 30}, "your loved ones with", Color::whiteColor()));
       },
       {"label \"your loved ones with\""}},
      {"a text the see-through toast shown over its end washes out there", white,
       [](View& root) {
         root.addSubview(inkedLabel({4, 10, 236, 30}, "Songs for the Long Hall", Color::fromInt(0xA9A9A9)));
         // The text has about 2.3:1 on the free page. Over x 170 to 240 the toast is drawn on top
         // of it, and the washed-out mix there says nothing about the text's own colour.
         root.addSubview(panelAt({170, 0, 70, 60}, Color::fromInt(0x31C5B5).withAlpha(0.8f)));
       },
       {}},
      {"a text under the rounded end of a toast drawn over it shows the toast, not a faint ink", white,
       [](View& root) {
         root.addSubview(inkedLabel({4, 10, 236, 30}, "Songs for the Long Hall", Color::fromInt(0xA9A9A9)));
         auto toast = panelAt({120, 5, 120, 40}, Color::fromInt(0x31C5B5));
         // Half of the toast's height of 40, so its ends are half circles and its edge crosses the
         // text along a curve, not a straight line.
         toast->layer().setCornerRadius(20);
         toast->setAlpha(0.96f);
         root.addSubview(toast);
       },
       {}},
      {"white across a banner dark from end to end", white,
       [](View& root) {
         // The contrast is about 4.3:1 at the blue end and higher at the dark one, so a change of
         // background alone must not raise a fault.
         root.addSubview(bannerAt({0, 0, 240, 60}, Color::fromInt(0x3A78D8), Color::fromInt(0x1A2A48)));
         root.addSubview(inkedLabel({4, 10, 236, 30}, "your loved ones with", Color::whiteColor()));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page colour is the root's own background, so it is part of the picture from which the
    // surroundings are read.
    auto root = panelAt({0, 0, 240, 60}, c.page);
    c.build(*root);
    EXPECT_EQ(faintIn(*root), c.faint);
  }
}

TEST_F(PictureFaultsTest, FaintTextsAreFoundBelowTheFaintLineAndNotBelowTheUnreadableOne) {
  auto root = panelAt({0, 0, 240, 60}, Color::whiteColor());
  root->addSubview(inkedLabel({10, 10, 200, 30}, "Detail", Color::fromInt(0xCCCCCC)));
  InkMarks marks;
  RenderOptions options;
  options.scale = 2;
  options.inks = &marks;
  const ImagePtr picture = renderView(*root, options);
  ASSERT_TRUE(picture);
  const auto faint = findLowContrast(*root, *picture, marks, kFaintInkContrast);
  // The grey on white is about 1.6:1, which lies between the two lines. That is why the same ink
  // is found here and not in the search below.
  ASSERT_EQ(faint.size(), 1u);
  EXPECT_GT(faint[0].ratio, kUnreadableInkContrast);
  EXPECT_LT(faint[0].ratio, kFaintInkContrast);
  // Searches the same picture and marks again with the limit left at its default, so the limit
  // alone explains the different result.
  EXPECT_TRUE(findLowContrast(*root, *picture, marks).empty());
}

TEST_F(PictureFaultsTest, ATextUnderTwoToOneIsUnreadableWhileAnIconThatFaintIsOnlyFaint) {
  // A light teal word on the light grey of a row, and an icon of the same ink beside it.
  struct Case {
    const char* name;
    // Chooses between a label and a template icon for the ink, and must come back as the kind
    // noted in the finding.
    bool text;
    Color ink;
    bool unreadable;
  };
  const Case cases[] = {
      {"teal word on light grey (1.8:1)", true, Color::fromInt(0x2BC5B4), true},
      {"mid grey word on light grey (2.9:1)", true, Color::fromInt(0x8A8A8A), false},
      {"teal icon on light grey (1.8:1)", false, Color::fromInt(0x2BC5B4), false},
      {"near-grey icon on light grey", false, Color::fromInt(0xD9D9D9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = panelAt({0, 0, 240, 60}, Color::fromInt(0xE9E9E9));
    if (c.text) {
      root->addSubview(inkedLabel({10, 10, 200, 30}, "REMOVE", c.ink));
    } else {
      root->addSubview(iconAt({10, 10, 16, 16}, true, c.ink));
    }
    bool unreadable = false;
    // Collects everything below the line for texts, and isUnreadable then decides by kind. The
    // teal at 1.8:1 is too faint for a word but passes for an icon; the near-grey at about 1.16:1
    // is too faint even for an icon.
    for (const auto& f : contrastIn(*root, kUnreadableTextContrast)) {
      EXPECT_EQ(f.text, c.text);
      unreadable = unreadable || isUnreadable(f);
    }
    // The flag starts as false, so an ink that is not found at all counts as readable. This is
    // what the mid grey word expects.
    EXPECT_EQ(unreadable, c.unreadable);
  }
}

// What the 2:1 line for texts leaves alone, and what it still finds beside it.
TEST_F(PictureFaultsTest, EmojiAndDisabledLabelsAreNotTextsToRead) {
  struct Case {
    const char* name;
    // A function and not a finished label, so that each label is built inside the loop when its
    // case runs.
    std::function<std::shared_ptr<Label>()> label;
    FaultLines unreadable;
  };
  const Color pale = Color::fromInt(0xC4C4C4);  // about 1.7:1 on white
  const Case cases[] = {
      {"a pale title", [&] { return inkedLabel({10, 10, 220, 40}, "Dark Mode", pale); }, {"label \"Dark Mode\""}},
      {"the same title of a disabled row",
       [&] {
         auto label = inkedLabel({10, 10, 220, 40}, "Dark Mode", pale);
         // The ink is the same as in the case before; only the enabled state differs. A disabled
         // row is meant to look pale, so it is not reported.
         label->setEnabled(false);
         return label;
       },
       {}},
      {"a colour emoji in a dark grey text",
       [] { return inkedLabel({10, 10, 220, 40}, "\xF0\x9F\x98\xB4\xF0\x9F\x91\x8B", Color::fromInt(0x3A3A3A)); },
       {}},
      {"a pale word after dark ones in one label",
       [&] {
         auto label = inkedLabel({10, 10, 220, 40}, "", Color::blackColor());
         TextAttributes dark, light;
         // One font for both parts leaves the colour as the only difference between them.
         dark.font = light.font = Font::systemFont(20, FontWeight::Bold);
         dark.foregroundColor = Color::fromInt(0x222222);
         light.foregroundColor = pale;
         AttributedString text("WWWWWWW", dark);
         // The dark letters have about 16:1 on white and the words after them about 1.7:1. Judged
         // as one piece the label could pass, so the pale run has to be found on its own.
         text.append(" pale words", light);
         label->setAttributedText(text);
         return label;
       },
       {"label \"WWWWWWW pale words\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = panelAt({0, 0, 240, 60}, Color::whiteColor());
    root->addSubview(c.label());
    FaultLines unreadable;
    for (const auto& f : contrastIn(*root, kUnreadableTextContrast)) {
      // What is kept is the label's whole text, so a label with one pale part is reported under
      // its full wording.
      if (isUnreadable(f)) unreadable.push_back(f.item.what);
    }
    EXPECT_EQ(unreadable, c.unreadable);
  }
}

TEST_F(PictureFaultsTest, AFaintTextIsReportedWithItsInkItsSurroundingsAndWhereItLies) {
  auto root = panelAt({0, 0, 240, 60}, Color::whiteColor());
  // This ink has about 1.1:1 on white, which leaves a little room below the 1.2 checked further
  // down.
  auto label = inkedLabel({20, 15, 200, 30}, "light", Color::fromInt(0xF4F4F4));
  root->addSubview(label);
  InkMarks marks;
  RenderOptions options;
  options.scale = 2;
  options.inks = &marks;
  const ImagePtr picture = renderView(*root, options);
  ASSERT_TRUE(picture);
  const auto faint = findLowContrast(*root, *picture, marks);
  ASSERT_EQ(faint.size(), 1u);
  // The finding points at the view itself, so the label has to outlive the list; the test holds it
  // until the end.
  EXPECT_EQ(faint[0].item.view, label.get());
  EXPECT_LT(faint[0].ratio, 1.2f);
  // The colours are read from a drawn picture, so they are compared with a small tolerance and not
  // for equality.
  EXPECT_TRUE(faint[0].around.isClose(Color::whiteColor(), 0.02f)) << faint[0].around.description();
  EXPECT_TRUE(faint[0].ink.isClose(Color::fromInt(0xF4F4F4), 0.03f)) << faint[0].ink.description();
  // The ink lies inside the label, where its text begins.
  EXPECT_TRUE(label->frame().contains(faint[0].item.rect)) << toString(faint[0].item.rect);
  // The reported rectangle is that of the ink and not the whole frame. The label is a direct child
  // of the root, so its frame and the rectangle are in the same coordinates and can be compared as
  // they are.
  EXPECT_LT(faint[0].item.rect.minX(), label->frame().minX() + 4);
}

}  // namespace
}  // namespace melvo::platform
