// A window's frames draw only what changed since the last one, into the frame they keep: after
// every kind of change the frame must still be the window's snapshot, pixel for pixel. A change
// whose mark is forgotten leaves the pixels of its old place in the frame, and fails here.
#include "platform/ui/window_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "controller_fixture.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/progress_controls.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window_host.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using test_ui::RecordingVC;

long pixelArea(const std::vector<FrameRect>& rects) {
  long area = 0;
  for (const FrameRect& r : rects) area += static_cast<long>(r.width) * r.height;
  return area;
}

class WindowFramesTest : public test_ui::ControllerTest {
 protected:
  // A screen with a list that scrolls under a translucent bar, a label, a rounded card with a
  // border and a shadow, and a free layer.
  void SetUp() override {
    test_ui::ControllerTest::SetUp();
    screen = std::make_shared<RecordingVC>("screen", log);
    window = show(screen);
    View& root = *screen->view();
    root.setBackgroundColor(Color::whiteColor());

    list = ScrollView::create({0, 60, 390, 500});
    list->setBackgroundColor(Color::rgb(0.95f, 0.95f, 0.9f));
    list->setClipsToBounds(true);
    list->setContentSize({390, 3000});
    for (int i = 0; i < 30; ++i) {
      auto row = Label::create({10, 10 + i * 100.0f, 370, 80});
      row->setText("Row " + std::to_string(i));
      row->setBackgroundColor(Color::rgb(0.2f + 0.02f * i, 0.4f, 0.8f - 0.02f * i));
      list->addSubview(row);
    }
    root.addSubview(list);
    bar = View::create({0, 40, 390, 60});
    bar->setBackgroundColor(Color::rgb(1, 1, 1, 0.7f));
    root.addSubview(bar);

    label = Label::create({20, 600, 200, 30});
    label->setText("0:00");
    root.addSubview(label);
    tag = Label::create({300, 600, 60, 30});
    tag->setText("A");
    root.addSubview(tag);
    // A line thinner than a pixel under both labels: where two changes apart damage it in one
    // frame, its antialiased pixels must come out as a whole frame draws them.
    auto hairline = View::create({0, 612.25f, 390, 0.5f});
    hairline->setBackgroundColor(Color::rgb(0.55f, 0.55f, 0.6f));
    root.addSubview(hairline);

    card = View::create({240, 680, 120, 120});
    card->setBackgroundColor(Color::rgb(0.9f, 0.3f, 0.2f));
    card->layer().setCornerRadius(12);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(Color::blackColor());
    card->layer().setShadowOpacity(0.5f);
    card->layer().setShadowRadius(6);
    root.addSubview(card);

    // A gradient wider than what changes over it: its pixels depend on where each drawn row
    // begins, so a frame must draw it whole or not at all.
    auto gradient = std::make_shared<GradientLayer>();
    gradient->setFrame({0, 780, 390, 60});
    gradient->setColors({Color::rgb(0.1f, 0.2f, 0.9f), Color::rgb(0.9f, 0.3f, 0.6f)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    root.layer().addSublayer(gradient);
    chip = View::create({150, 790, 30, 20});
    chip->setBackgroundColor(Color::whiteColor());
    root.addSubview(chip);

    // A view whose subview may move far outside it.
    holder = View::create({100, 650, 40, 20});
    holder->setBackgroundColor(Color::rgb(0.3f, 0.3f, 0.8f));
    stray = View::create({5, 5, 10, 10});
    stray->setBackgroundColor(Color::rgb(0.9f, 0.8f, 0.1f));
    holder->addSubview(stray);
    root.addSubview(holder);

    // A picture wider than its view, filling it, not clipped: it shows well past the view.
    wide = ImageView::create({250, 620, 40, 20});
    wide->setImage(Image::filled(120, 20, Color::rgb(0.8f, 0.2f, 0.7f)));
    wide->setContentMode(ContentMode::ScaleAspectFill);
    root.addSubview(wide);

    // A view masked by a shape given no bounds of its own (its path alone says where it
    // draws), with a subview inside: the mask must be drawn wherever the view is.
    masked = View::create({150, 700, 80, 60});
    masked->setBackgroundColor(Color::rgb(0.2f, 0.3f, 0.5f));
    auto maskShape = ShapeLayer::create();
    Path slant;
    slant.moveTo({0, 0});
    slant.lineTo({80, 0});
    slant.lineTo({80, 45});
    slant.lineTo({0, 60});
    slant.close();
    maskShape->setPath(slant);
    masked->layer().setMask(maskShape);
    inside = View::create({10, 10, 30, 30});
    inside->setBackgroundColor(Color::rgb(0.9f, 0.9f, 0.2f));
    masked->addSubview(inside);
    root.addSubview(masked);

    dot = Layer::create();
    dot->setFrame({30, 700, 40, 40});
    dot->setBackgroundColor(Color::rgb(0.1f, 0.7f, 0.3f));
    root.layer().addSublayer(dot);

    world().runUntilIdle();
    host = std::make_unique<WindowHost>(window);
    host->setFrameRequestHandler([] {});
  }

  // Draws what changed into the host's pixels (kept in the window's own format from frame to
  // frame, as a desktop host keeps them); they must be the window's snapshot.
  bool draw(float scale, std::vector<FrameRect>* written) {
    int width = 0, height = 0;
    if (!host->framePixelSize(scale, &width, &height)) return false;
    if (width != width_ || height != height_) {
      pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
      width_ = width;
      height_ = height;
    }
    return host->drawFrame({pixels_.data(), width, height, width * 4, HostPixels::Format::Native}, scale, written);
  }

  void expectFrameIsSnapshot(const std::string& what, float scale, std::vector<FrameRect>* changed = nullptr) {
    std::vector<FrameRect> written;
    ASSERT_TRUE(draw(scale, &written)) << what;
    const ImagePtr snapshot = window->snapshot(scale);
    ASSERT_TRUE(snapshot) << what;
    int x = -1, y = -1;
    const FramePixels frame{pixels_.data(), width_, height_, width_ * 4, scale};
    EXPECT_EQ(framePixelsDiffering(frame, *snapshot, &x, &y), 0u)
        << what << " at scale " << scale << ": the first stale pixel at " << x << ", " << y;
    if (changed) *changed = written;
  }

  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::shared_ptr<RecordingVC> screen;
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> list;
  std::shared_ptr<View> bar, card, chip, holder, stray, masked, inside;
  std::shared_ptr<Label> label, tag;
  std::shared_ptr<ImageView> wide;
  std::shared_ptr<Layer> dot;
  std::unique_ptr<WindowHost> host;
};

// The damage's rectangles merged: touching ones become one, also through a rectangle that
// comes later and joins two kept apart until then, and a box grown by a merge takes in what it
// reaches then; empty ones go; past 16 apart, one box of them all.
TEST(MergedFrameRects, TouchingRectanglesBecomeOneWhateverTheirOrder) {
  struct Case {
    const char* what;
    std::vector<FrameRect> in;
    std::vector<FrameRect> out;
  };
  std::vector<FrameRect> apart;
  for (int i = 0; i < 17; ++i) apart.push_back({i * 10, 0, 4, 4});
  const Case cases[] = {
      {"apart", {{0, 0, 4, 4}, {10, 0, 4, 4}}, {{0, 0, 4, 4}, {10, 0, 4, 4}}},
      {"touching edges", {{0, 0, 4, 4}, {4, 0, 4, 4}}, {{0, 0, 8, 4}}},
      {"a later one joins two", {{0, 0, 4, 4}, {10, 0, 4, 4}, {3, 1, 8, 1}}, {{0, 0, 14, 4}}},
      {"a grown box reaches another", {{0, 10, 4, 4}, {20, 0, 4, 4}, {0, 0, 10, 4}, {9, 0, 2, 20}}, {{0, 0, 11, 20}, {20, 0, 4, 4}}},
      {"the merged box reaches a kept one", {{20, 0, 4, 4}, {0, 0, 4, 4}, {2, 2, 12, 12}, {10, 0, 11, 2}}, {{0, 0, 24, 14}}},
      {"empty ones go", {{0, 0, 0, 4}, {5, 5, 2, 2}, {1, 1, 3, 0}}, {{5, 5, 2, 2}}},
      {"past 16: one box", apart, {{0, 0, 164, 4}}},
  };
  const auto sorted = [](std::vector<FrameRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const FrameRect& a, const FrameRect& b) {
      return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return rects;
  };
  const auto same = [](const std::vector<FrameRect>& a, const std::vector<FrameRect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FrameRect& x, const FrameRect& y) {
      return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height;
    });
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(sorted(mergedFrameRects(c.in)), sorted(c.out))) << c.what;
    std::vector<FrameRect> reversed(c.in.rbegin(), c.in.rend());
    EXPECT_TRUE(same(sorted(mergedFrameRects(reversed)), sorted(c.out))) << c.what << ", reversed";
  }
}

TEST_F(WindowFramesTest, EveryChangeDrawnAloneGivesTheSnapshot) {
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  std::shared_ptr<RecordingVC> sheet;
  const std::vector<Change> changes = {
      {"a view moved", [&] { card->setFrame({200, 700, 120, 120}); }},
      {"a view resized", [&] { label->setFrame({20, 600, 120, 30}); }},
      {"a label's text", [&] { label->setText("12:34"); }},
      {"two labels apart over a hairline", [&] {
         label->setText("1:11");
         tag->setText("B");
       }},
      {"a whole-pixel scroll", [&] { list->setContentOffset({0, 100}); }},
      {"a scroll back", [&] { list->setContentOffset({0, 0}); }},
      {"a part-pixel scroll", [&] { list->setContentOffset({0, 33.3f}); }},
      {"a scroll and a row recoloured", [&] {
         list->setContentOffset({0, 250});
         list->subviews()[3]->setBackgroundColor(Color::redColor());
       }},
      {"hidden", [&] { card->setHidden(true); }},
      {"shown", [&] { card->setHidden(false); }},
      {"faded", [&] { card->setAlpha(0.4f); }},
      {"a free layer moved", [&] { dot->setPosition({200, 800}); }},
      {"inside a view masked by a shape of no bounds", [&] { inside->setBackgroundColor(Color::redColor()); }},
      {"a view moved over a gradient", [&] { chip->setFrame({201.5f, 795.25f, 30, 20}); }},
      // Its superview did not change: the frame must still walk into it where the subview went.
      {"a subview moved out of its superview's place", [&] { stray->setFrame({150, -500, 10, 10}); }},
      {"and back", [&] { stray->setFrame({5, 5, 10, 10}); }},
      {"a subview added out of its superview's place", [&] {
         auto added = View::create({-60, -300, 12, 12});
         added->setBackgroundColor(Color::rgb(0.1f, 0.6f, 0.2f));
         holder->addSubview(added);
       }},
      {"and removed", [&] { holder->subviews().back()->removeFromSuperview(); }},
      {"a picture past its view's bounds moved", [&] { wide->setFrame({250, 640, 40, 20}); }},
      {"a corner radius", [&] { card->layer().setCornerRadius(30); }},
      {"a shadow's offset", [&] { card->layer().setShadowOffset({8, 8}); }},
      {"a subview removed", [&] { list->subviews()[2]->removeFromSuperview(); }},
      {"a subview brought to the front", [&] { screen->view()->bringSubviewToFront(list); }},
      {"a tint", [&] { window->setTintColor(Color::redColor()); }},
      {"a screen presented", [&] {
         sheet = std::make_shared<RecordingVC>("sheet", log);
         sheet->view()->setBackgroundColor(Color::rgb(0.3f, 0.3f, 0.3f));
         screen->present(sheet, false);
       }},
      {"a screen dismissed", [&] { screen->dismiss(false); }},
  };
  for (float scale : {1.0f, 2.0f}) {
    expectFrameIsSnapshot("the first frame", scale);
    for (const auto& change : changes) {
      change.make();
      world().runUntilIdle();
      expectFrameIsSnapshot(change.what, scale);
    }
  }
}

// Every property a layer, a control or a bar draws marks its window as its setter changes it: a
// frame compares nothing, so a setter that forgets its mark leaves the old pixels here.
TEST_F(WindowFramesTest, EverySetterOfWhatIsDrawnMarksIt) {
  View& root = *screen->view();
  auto gradient = GradientLayer::create();
  gradient->setFrame({20, 700, 80, 40});
  gradient->setColors({Color::rgb(0.9f, 0.1f, 0.1f), Color::rgb(0.1f, 0.1f, 0.9f)});
  root.layer().addSublayer(gradient);
  auto shape = ShapeLayer::create();
  shape->setFrame({120, 700, 60, 60});
  shape->setPath(Path::ellipse({0, 0, 40, 40}));
  shape->setFillColor(Color::rgb(0.2f, 0.6f, 0.2f));
  root.layer().addSublayer(shape);
  auto masked = View::create({200, 700, 40, 40});
  masked->setBackgroundColor(Color::rgb(0.1f, 0.2f, 0.3f));
  auto mask = ShapeLayer::create();
  mask->setFrame({0, 0, 40, 40});
  mask->setPath(Path::rect({0, 0, 20, 40}));
  masked->layer().setMask(mask);
  root.addSubview(masked);
  auto picture = View::create({260, 700, 40, 40});
  root.addSubview(picture);
  auto progress = ProgressView::create({20, 760, 200, 4});
  progress->setProgress(0.3f);
  root.addSubview(progress);
  auto pages = PageControl::create({20, 770, 200, 26});
  pages->setNumberOfPages(4);
  root.addSubview(pages);
  auto segments = SegmentedControl::create({"One", "Two"}, {230, 770, 140, 32});
  root.addSubview(segments);
  auto spinner = ActivityIndicator::create(ActivityIndicatorStyle::Gray);
  spinner->setFrame({300, 700, 20, 20});
  spinner->startAnimating();
  root.addSubview(spinner);
  auto tabs = std::make_shared<TabBar>(Rect{0, 810, 390, 34});
  root.addSubview(tabs);
  // Controls, a button, a label and a table laid over the list.
  auto slider = Slider::create({20, 120, 200, 30});
  slider->setValue(0.5f);
  root.addSubview(slider);
  auto toggle = Switch::create({240, 120, 51, 31});
  toggle->setOn(true);
  root.addSubview(toggle);
  auto button = Button::create({20, 170, 160, 40});
  button->setTitle("Play all", kControlStateNormal);
  button->setTitleColor(Color::blackColor(), kControlStateNormal);
  root.addSubview(button);
  auto caption = Label::create({200, 170, 170, 30});
  caption->setText("Caption");
  caption->setHighlightedTextColor(Color::rgb(0.1f, 0.5f, 0.9f));
  root.addSubview(caption);
  struct Rows : TableViewDataSource {
    long numberOfRows(TableView&, long) override { return 3; }
    TableViewCellPtr cellForRow(TableView& table, const IndexPath&) override {
      auto cell = table.dequeueReusableCell("row");
      return cell ? cell : TableViewCell::create(TableViewCellStyle::Default, "row");
    }
  };
  auto rows = std::make_shared<Rows>();
  auto table = TableView::create({20, 220, 350, 150});
  table->setRowHeight(50);
  table->setDataSource(rows);
  root.addSubview(table);
  auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 390, 44});
  NavigationItem below("Below"), top("Top");
  auto done = BarButtonItem::withTitle("Done");
  top.setRightBarButtonItems({done});
  bar->setItems({&below, &top});
  root.addSubview(bar);
  world().runUntilIdle();

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"a border", [&] { card->layer().setBorderColor(Color::rgb(0.2f, 0.8f, 0.2f)); }},
      {"a border's width", [&] { card->layer().setBorderWidth(6); }},
      {"the corners rounded", [&] { card->layer().setMaskedCorners(kCornerTopLeft); }},
      {"a shadow's colour", [&] { card->layer().setShadowColor(Color::rgb(0.9f, 0.1f, 0.1f)); }},
      {"a shadow's opacity", [&] { card->layer().setShadowOpacity(1); }},
      {"a shadow's radius", [&] { card->layer().setShadowRadius(12); }},
      {"a shadow's path", [&] { card->layer().setShadowPath(Path::rect({0, 0, 60, 200})); }},
      {"contents", [&] { picture->layer().setContents(Image::filled(40, 40, Color::rgb(0.9f, 0.6f, 0.1f))); }},
      {"the order", [&] { holder->layer().setZPosition(5); }},
      {"a gradient's colours", [&] { gradient->setColors({Color::rgb(0.1f, 0.9f, 0.1f), Color::whiteColor()}); }},
      {"a gradient's stops", [&] { gradient->setLocations({0.4f, 0.6f}); }},
      {"a gradient's axis", [&] {
         gradient->setStartPoint({0, 0.5f});
         gradient->setEndPoint({1, 0.5f});
       }},
      {"a shape's path", [&] { shape->setPath(Path::rect({0, 0, 50, 20})); }},
      {"a shape's fill", [&] { shape->setFillColor(Color::rgb(0.9f, 0.2f, 0.6f)); }},
      {"a shape's stroke", [&] {
         shape->setStrokeColor(Color::blackColor());
         shape->setLineWidth(3);
       }},
      {"a mask's own path", [&] { mask->setPath(Path::rect({10, 0, 30, 40})); }},
      {"a mask moved", [&] { mask->setPosition({30, 20}); }},
      {"a progress", [&] { progress->setProgress(0.9f); }},
      {"a progress's tints", [&] {
         progress->setProgressTintColor(Color::redColor());
         progress->setTrackTintColor(Color::blackColor());
       }},
      {"the bar style of a progress", [&] { progress->setStyle(ProgressViewStyle::Bar); }},
      {"a page", [&] { pages->setCurrentPage(2); }},
      {"the pages' tints", [&] {
         pages->setPageIndicatorTintColor(Color::blackColor());
         pages->setCurrentPageIndicatorTintColor(Color::redColor());
       }},
      {"a segment chosen", [&] { segments->setSelectedSegmentIndex(1); }},
      {"a segment's title", [&] { segments->setTitle("Twenty", 1); }},
      {"a segment's tint", [&] { segments->setSelectedSegmentTintColor(Color::redColor()); }},
      {"a spinner's colour", [&] { spinner->setColor(Color::redColor()); }},
      {"a spinner's style", [&] { spinner->setStyle(ActivityIndicatorStyle::WhiteLarge); }},
      {"a tab bar's tint", [&] { tabs->setBarTintColor(Color::rgb(0.2f, 0.2f, 0.5f)); }},
      {"a slider's track tints", [&] {
         slider->setMinimumTrackTintColor(Color::redColor());
         slider->setMaximumTrackTintColor(Color::blackColor());
       }},
      {"a slider's thumb tint", [&] { slider->setThumbTintColor(Color::rgb(0.2f, 0.7f, 0.2f)); }},
      {"a switch's tint", [&] { toggle->setOnTintColor(Color::rgb(0.8f, 0.2f, 0.6f)); }},
      {"a switch's thumb tint", [&] { toggle->setThumbTintColor(Color::rgb(0.2f, 0.2f, 0.2f)); }},
      {"a button's content insets", [&] { button->setContentEdgeInsets({0, 30, 0, 0}); }},
      {"a button's title insets", [&] { button->setTitleEdgeInsets({6, 0, 0, 20}); }},
      {"a label highlighted", [&] { caption->setHighlighted(true); }},
      {"a label's highlighted colour", [&] { caption->setHighlightedTextColor(Color::redColor()); }},
      {"a label's shadow", [&] { caption->setShadowColor(Color::rgb(0.5f, 0.5f, 0.5f)); }},
      {"a label's shadow moved", [&] { caption->setShadowOffset({3, 3}); }},
      {"a table's separator colour", [&] { table->setSeparatorColor(Color::redColor()); }},
      {"a table's separators gone", [&] { table->setSeparatorStyle(TableViewCellSeparatorStyle::None); }},
      {"a tab bar made opaque", [&] {
         tabs->setBarTintColor(std::nullopt);
         tabs->setTranslucent(false);
       }},
      {"a title", [&] { top.setTitle("A longer title"); }},
      {"the title below, on the back button", [&] { below.setTitle("Far"); }},
      {"a back title", [&] { below.setBackButtonTitle("Return"); }},
      {"an item's title", [&] { done->setTitle("Save all"); }},
      {"an item disabled", [&] { done->setEnabled(false); }},
      {"an item's tint", [&] { done->setTintColor(Color::redColor()); }},
      {"the back button hidden", [&] { top.setHidesBackButton(true); }},
      {"a bar's look", [&] {
         NavigationBarAppearance look;
         look.configureWithOpaqueBackground();
         look.backgroundColor = Color::rgb(0.8f, 0.9f, 0.8f);
         bar->setStandardAppearance(look);
       }},
      {"a bar's tint of its title", [&] {
         TextAttributes text;
         text.foregroundColor = Color::redColor();
         bar->setTitleTextAttributes(text);
       }},
      {"a bar at its scroll edge", [&] {
         NavigationBarAppearance edge;
         edge.configureWithTransparentBackground();
         bar->setScrollEdgeAppearance(edge);
         bar->setAtScrollEdge(true);
       }},
      {"an item's own look", [&] {
         NavigationBarAppearance look;
         look.configureWithOpaqueBackground();
         look.backgroundColor = Color::rgb(0.3f, 0.1f, 0.1f);
         top.setScrollEdgeAppearance(look);
       }},
  };
  for (float scale : {1.0f, 2.0f}) {
    expectFrameIsSnapshot("the first frame", scale);
    for (const auto& change : changes) {
      change.make();
      world().runUntilIdle();
      expectFrameIsSnapshot(change.what, scale);
    }
  }
  bar->setItems({});
}

TEST_F(WindowFramesTest, AnAnimationIsDrawnMidWayAndAtItsEnd) {
  expectFrameIsSnapshot("the first frame", 2);
  View::animate(1.0, [&] {
    card->setFrame({20, 300, 120, 120});
    label->setAlpha(0.2f);
  });
  for (int step = 0; step < 6; ++step) {
    world().advance(0.25);
    world().runUntilIdle();
    expectFrameIsSnapshot("step " + std::to_string(step), 2);
  }
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt) << "the end is drawn";
}

// A layer animation a screen adds under a key of its own (a spinner's turn, a slide of one
// coordinate, a keyframed fade) is drawn where it stands at each frame, and the window asks for
// frames while it runs: consecutive frames differ, each is the snapshot, and the end is drawn.
TEST_F(WindowFramesTest, ALayerAnimationUnderAKeyOfItsOwnIsDrawnAndAsksFrames) {
  const auto make = [](const char* keyPath, AnimationValue from, AnimationValue to) {
    LayerAnimation animation(keyPath);
    animation.fromValue = std::move(from);
    animation.toValue = std::move(to);
    animation.duration = 1;
    animation.timing = TimingFunction::Linear;
    return animation;
  };
  LayerAnimation spin = make("transform.rotation", 0.0, 6.283185307179586);
  spin.repeatCount = std::numeric_limits<float>::max();
  LayerAnimation turn = make("transform.rotation.z", {}, 3.141592653589793);
  turn.cumulative = true;
  turn.repeatCount = 3;
  LayerAnimation slide = make("position.x", 100.0, 300.0);
  LayerAnimation fade = make("opacity", {}, {});
  fade.kind = LayerAnimation::Kind::Keyframe;
  fade.values = {1.0, 0.2, 0.7};
  fade.keyTimes = {0, 0.3, 1};
  LayerAnimation grow = make("bounds.size", Size{120, 120}, Size{60, 180});
  grow.autoreverses = true;
  struct Case {
    const char* what;
    LayerAnimation animation;
  };
  const std::vector<Case> cases = {{"an endless spin", spin},
                                   {"a cumulative turn", turn},
                                   {"a slide of x", slide},
                                   {"a keyframed fade", fade},
                                   {"a size there and back", grow}};
  for (const Case& c : cases) {
    expectFrameIsSnapshot(std::string(c.what) + ": before", 2);
    card->layer().addAnimation(c.animation, std::string("own key: ") + c.what);
    world().runUntilIdle();
    std::vector<uint8_t> before = pixels_;
    for (int step = 0; step < 7; ++step) {
      world().advance(0.13);
      world().runUntilIdle();
      EXPECT_EQ(host->secondsUntilNextFrame(), Duration()) << c.what << ", step " << step << ": a frame is asked for";
      expectFrameIsSnapshot(std::string(c.what) + ", step " + std::to_string(step), 2);
      EXPECT_NE(pixels_, before) << c.what << ", step " << step << ": the picture moved";
      before = pixels_;
    }
    card->layer().removeAnimation(std::string("own key: ") + c.what);
    world().runUntilIdle();
    expectFrameIsSnapshot(std::string(c.what) + ": removed", 2);
    EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt) << c.what << ": at rest once removed and its end drawn";
  }
}

TEST_F(WindowFramesTest, AFrameDrawsOnlyWhatChanged) {
  std::vector<FrameRect> changed;
  expectFrameIsSnapshot("the first frame", 2, &changed);
  const long whole = 780L * 1688L;
  EXPECT_EQ(pixelArea(changed), whole);

  label->setText("0:01");
  expectFrameIsSnapshot("the time", 2, &changed);
  EXPECT_LE(pixelArea(changed), (200 + 18) * 2 * (30 + 18) * 2) << "the label's place, and what text draws past it";

  // A scroll of whole pixels moves what showed: the uncovered strip and the bar over the list
  // are drawn, the list's place is written.
  list->setContentOffset({0, 50});
  world().runUntilIdle();
  expectFrameIsSnapshot("a scroll", 2, &changed);
  EXPECT_LE(pixelArea(changed), 780L * 1000 + 780L * 10) << "the list's place";

  ASSERT_TRUE(draw(2, &changed));
  EXPECT_TRUE(changed.empty()) << "nothing changed since";
}

// A badge: a round clip holding a template picture with antialiased edges, painted in a tint on
// a background (the player's Autoplay icon). Damage rectangles crossing it wherever they fall
// must give its pixels as a whole frame does: a level moved in pixels of its edge and its ink
// with where the rectangle cut it.
TEST_F(WindowFramesTest, ARoundBadgeCutByDamageAnywhereGivesTheSnapshot) {
  DrawingContext ink({20, 20}, false, 1);
  Path loop;
  loop.moveTo({2, 10});
  loop.curveTo({2, 2}, {9, 4}, {10, 10});
  loop.curveTo({11, 16}, {18, 18}, {18, 10});
  loop.curveTo({18, 2}, {11, 4}, {10, 10});
  loop.curveTo({9, 16}, {2, 18}, {2, 10});
  ink.strokePath(loop, Color::blackColor(), 2.3f);
  auto badge = ImageView::create({331, 566, 26, 26});
  badge->layer().setCornerRadius(13);
  badge->setClipsToBounds(true);
  badge->setBackgroundColor(Color::rgb(0.18f, 0.77f, 0.71f));
  badge->setImage(ink.takeImage()->withRenderingMode(RenderingMode::AlwaysTemplate));
  badge->setTintColor(Color::whiteColor());
  screen->view()->addSubview(badge);
  auto speck = View::create({331, 566, 2, 2});
  speck->setBackgroundColor(Color::rgb(0.18f, 0.77f, 0.71f, 0.0f));
  screen->view()->addSubview(speck);
  world().runUntilIdle();
  for (float scale : {1.0f, 2.0f}) {
    expectFrameIsSnapshot("the badge", scale);
    for (int i = 0; i < 30; ++i) {
      speck->setFrame({static_cast<CGFloat>(326 + i), static_cast<CGFloat>(562 + (i * 7) % 30), 2, 2});
      world().runUntilIdle();
      expectFrameIsSnapshot("a rectangle cutting the badge, " + std::to_string(i), scale);
    }
  }
}

// A plain table with a titled header over each section.
class TitledSections : public TableViewDataSource {
 public:
  long numberOfSections(TableView&) override { return 6; }
  long numberOfRows(TableView&, long) override { return 3; }
  TableViewCellPtr cellForRow(TableView&, const IndexPath& p) override {
    auto cell = TableViewCell::create(TableViewCellStyle::Default);
    cell->textLabel()->setText("Row " + std::to_string(p.row()));
    return cell;
  }
  std::optional<std::string> titleForHeader(TableView&, long s) override { return "Section " + std::to_string(s); }
};

TEST_F(WindowFramesTest, ATableKeepsItsHeadersInPlaceAsItScrolls) {
  auto source = std::make_shared<TitledSections>();
  auto table = TableView::create({0, 60, 390, 500}, TableViewStyle::Plain);
  table->setBackgroundColor(Color::whiteColor());
  table->setDataSource(source);
  screen->view()->addSubview(table);
  world().runUntilIdle();
  expectFrameIsSnapshot("the table", 2);

  // Laid out again with nothing changed, the table moves no header: nothing is drawn.
  std::vector<FrameRect> changed;
  table->setNeedsLayout();
  world().runUntilIdle();
  expectFrameIsSnapshot("laid out again", 2, &changed);
  EXPECT_TRUE(changed.empty()) << "the headers were put in another order and drawn again";

  // A scroll moves the pixels: the headers that scroll with the rows are not drawn again, so
  // what is written is the uncovered strip, the pinned header where it was and is, and the bar.
  table->setContentOffset({0, 20});
  world().runUntilIdle();
  expectFrameIsSnapshot("a scroll", 2, &changed);
  long drawn = 0;
  for (const FrameRect& r : changed) {
    if (r.height < 1000) drawn += static_cast<long>(r.width) * r.height;  // not the list's moved pixels
  }
  EXPECT_LE(drawn, 780L * (40 + 2 * 2 * 30 + 120 + 10)) << "the strip, the pinned header and the bar";
  table->setContentOffset({0, 180});
  world().runUntilIdle();
  expectFrameIsSnapshot("a scroll past a section", 2);
}

// A view behind everything whose drawing takes time: the clock runs on while a frame is drawn
// (as a real clock does under load), by a step each time the view is drawn, that is once for
// each rectangle of the damage.
class SlowToDraw : public View {
 public:
  using View::View;
  void draw(DrawingContext&, const Rect&) const override {
    if (step > 0) test::advance(World::current(), step);
  }
  double step = 0;
};

TEST_F(WindowFramesTest, AnAnimationDrawnWhileTheClockRunsLeavesNoStalePixels) {
  auto slow = std::make_shared<SlowToDraw>(window->bounds());
  screen->view()->insertSubview(slow, 0);
  // Two views moving down apart, each its own old and new rectangle in every frame: one of them
  // is drawn in a rectangle before the last, which the clock has left behind.
  std::vector<std::shared_ptr<View>> movers;
  for (CGFloat x : {20.0f, 250.0f}) {
    auto mover = View::create({x, 100, 100, 40});
    mover->setBackgroundColor(Color::rgb(0.1f, 0.5f, 0.3f));
    screen->view()->addSubview(mover);
    movers.push_back(mover);
  }
  world().runUntilIdle();
  expectFrameIsSnapshot("the first frame", 1);
  View::animate(1.0, [&] {
    for (const auto& mover : movers) mover->setFrame({mover->frame().minX(), 700, 100, 40});
  });
  slow->step = 0.01;
  for (int frame = 0; frame < 14; ++frame) {
    world().advance(0.1);
    world().runUntilIdle();
    std::vector<FrameRect> written;
    ASSERT_TRUE(draw(1, &written));
  }
  slow->step = 0;
  ASSERT_EQ(host->secondsUntilNextFrame(), std::nullopt) << "the animation has ended and its end is drawn";
  expectFrameIsSnapshot("at rest", 1);
}

}  // namespace
}  // namespace melvo::platform
