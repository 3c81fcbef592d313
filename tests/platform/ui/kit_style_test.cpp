// The kit's own colours follow the interface style: a field, a placeholder, a cell's texts and a
// slider's knob drawn in the light and the dark style, on a screen of that style, each read on
// what lies around them (at least 2:1, the picture check's faint line) and take the screen's
// colours where it gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_info.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/path.h"
#include "platform/text/font.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_renderer.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// Draws one kit control at a time on a page in the light or dark palette and judges the rendered
// picture together with the list of inks the renderer recorded. The interface style is shared
// global state, so a test sets it before building views, which take their default colours when
// made. A table of parts supplies a builder, the ink it must draw and, for some, a pixel whose
// colour is known; one loop runs the table in both styles. A second test checks which source
// decides the style and when a default colour is resolved.
class KitStyleTest : public UiTest {};

// What a screen of the style paints: its page and its text (the system's own #121212 page in dark).
struct ScreenColors {
  Color page;
  Color text;
  // Used as the slider's tint, and so as the colour expected of its template knob; it is the same
  // in both styles.
  Color accent;
};

// A style other than Dark, Unspecified included, gets the light palette.
ScreenColors screenOf(UserInterfaceStyle style) {
  if (style == UserInterfaceStyle::Dark) {
    return {Color::fromInt(0x121212), Color::fromInt(0xFFFFFF), Color::fromInt(0x1DB954)};
  }
  return {Color::fromInt(0xFFFFFF), Color::fromInt(0x000000), Color::fromInt(0x1DB954)};
}

// The result of one render. When rendering fails the picture is null and both lists stay empty, so
// check the picture before trusting an empty faint list.
struct Drawn {
  ImagePtr picture;
  std::vector<std::string> marks;   // what the kit drew as ink
  std::vector<std::string> faint;   // what the contrast test flags
};

Drawn draw(View& root) {
  InkMarks marks;
  RenderOptions options;
  // Two pixels to a point: the 240 by 60 root becomes a picture of 480 by 120 pixels, which
  // pixelAt allows for through the image's own scale.
  options.scale = 2;
  // The renderer writes into this local through the pointer, so marks must outlive the renderView
  // call, and is read only after it.
  options.inks = &marks;
  Drawn out;
  out.picture = renderView(root, options);
  // Leaves before the contrast search, which dereferences the picture.
  if (!out.picture) return out;
  for (const auto& m : marks.marks) out.marks.push_back(m.what);
  for (const auto& f : findLowContrast(root, *out.picture, marks, kFaintInkContrast)) {
    // The measured ratio goes into the text so that a failed comparison with the empty list prints
    // how faint the ink was.
    out.faint.push_back(f.item.what + " " + std::to_string(f.ratio));
  }
  return out;
}

// Takes points, not pixels: at scale 2 the point (14, 28) reads pixel (28, 56). Fractions are cut
// off, and the point must lie inside the picture.
Color pixelAt(const ImagePtr& image, CGFloat x, CGFloat y) {
  return image->pixelColor(static_cast<int>(x * image->scale()), static_cast<int>(y * image->scale()));
}

::testing::AssertionResult sameColour(const Color& actual, const Color& expected) {
  // The expected colour is converted to RGB first, so a colour given in another form can be
  // compared with a pixel. The tolerance of 0.02 is about 5 levels of 255.
  if (actual.isClose(expected.toRGB(), 0.02f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.description() << " where " << expected.description()
                                       << " was expected";
}

// A 12-point ring drawn as a template, as the player's scrubber knob is.
ImagePtr templateKnob() {
  // The ellipse is filled, so its centre is opaque, which the slider's fill check needs. Black
  // gives only the shape: a template is painted in the tint.
  DrawingContext ctx({12, 12}, false, 2);
  ctx.fillPath(Path::ellipse({0, 0, 12, 12}), Color::blackColor());
  return ctx.takeImage()->withName("Knob")->withRenderingMode(RenderingMode::AlwaysTemplate);
}

TEST_F(KitStyleTest, FieldsPlaceholdersCellTextsAndKnobsReadInEitherStyle) {
  struct Part {
    const char* name;
    // Builds the part on the root (the screen's page) and names the ink it must draw.
    std::function<std::string(View& root, const ScreenColors& screen)> build;
    // Where a pixel shows the part's own fill, and the colour it must have (none: no such check).
    Point fillAt;
    std::function<std::optional<Color>(const ScreenColors&, const KitColors&)> fill;
  };
  // The table is built once and used for both styles, so builders and fill functions receive the
  // colours as arguments when called and must not capture them.
  const Part parts[] = {
      {"a rounded field with no colour of its own, typed into",
       [](View& root, const ScreenColors&) {
         // Neither background nor text colour is set, so both come from the kit. The fill point
         // (14, 28) lies 4 points inside the left edge and at mid height, 10 + 36 / 2.
         auto field = TextField::create({10, 10, 220, 36});
         field->borderStyle = TextBorderStyle::RoundedRect;
         field->setText("light");
         root.addSubview(field);
         return std::string("text \"light\"");
       },
       {14, 28}, [](const ScreenColors&, const KitColors& kit) { return std::optional<Color>(kit.fieldFill); }},
      {"a rounded field in the screen's colours, typed into",
       [](View& root, const ScreenColors& screen) {
         auto field = TextField::create({10, 10, 220, 36});
         field->borderStyle = TextBorderStyle::RoundedRect;
         field->setBackgroundColor(screen.page);
         field->setTextColor(screen.text);
         field->setText("light");
         root.addSubview(field);
         return std::string("text \"light\"");
       },
       {14, 28}, [](const ScreenColors& screen, const KitColors&) { return std::optional<Color>(screen.page); }},
      {"a placeholder in a field of the screen's colours",
       [](View& root, const ScreenColors& screen) {
         auto field = TextField::create({10, 10, 220, 36});
         field->borderStyle = TextBorderStyle::RoundedRect;
         field->setBackgroundColor(screen.page);
         field->setTextColor(screen.text);
         field->setPlaceholder("Search VekTunes");
         root.addSubview(field);
         return std::string("placeholder \"Search VekTunes\"");
       },
       {}, nullptr},
      {"a search bar's placeholder on its field of the style",
       [](View& root, const ScreenColors&) {
         auto bar = View::make<SearchBar>(Rect{0, 0, 240, 56});
         bar->placeholder = "Search";
         root.addSubview(bar);
         return std::string("placeholder \"Search\"");
       },
       {}, nullptr},
      {"a cell the screen paints, its main label coloured and its detail left to the kit",
       [](View& root, const ScreenColors& screen) {
         // Only the detail label is left without a colour, so its ink is the one named: the kit's
         // default has to read on a background the screen chose.
         auto cell = TableViewCell::create(TableViewCellStyle::Subtitle);
         cell->setFrame({0, 0, 240, 60});
         cell->setBackgroundColor(screen.page);
         cell->textLabel()->setText("The first lines of the lyrics");
         cell->textLabel()->setTextColor(screen.text);
         cell->detailTextLabel()->setText("more");
         cell->detailTextLabel()->setFont(Font::systemFont(17, FontWeight::Bold));
         root.addSubview(cell);
         cell->layoutIfNeeded();
         return std::string("label \"more\"");
       },
       {}, nullptr},
      {"a cell of the kit's own colours",
       [](View& root, const ScreenColors&) {
         auto cell = TableViewCell::create(TableViewCellStyle::Value1);
         cell->setFrame({0, 0, 240, 60});
         cell->textLabel()->setText("Title");
         cell->detailTextLabel()->setText("Detail");
         root.addSubview(cell);
         cell->layoutIfNeeded();
         return std::string("label \"Title\"");
       },
       {2, 2}, [](const ScreenColors&, const KitColors& kit) { return std::optional<Color>(kit.background); }},
      {"a slider's template knob",
       [](View& root, const ScreenColors& screen) {
         // At value 0.5 the knob should sit mid-track: x is 10 + 220 / 2 = 120 and y is 10 + 30 /
         // 2 = 25, the point the fill check reads.
         auto slider = Slider::create({10, 10, 220, 30});
         slider->setTintColor(screen.accent);
         slider->setThumbImage(templateKnob());
         slider->setValue(0.5f);
         root.addSubview(slider);
         return std::string("slider knob");
       },
       {120, 25}, [](const ScreenColors& screen, const KitColors&) { return std::optional<Color>(screen.accent); }},
  };
  for (const UserInterfaceStyle style : {UserInterfaceStyle::Light, UserInterfaceStyle::Dark}) {
    // Must come before kitColors and the builders, since both depend on the style in force when
    // they run.
    setOverrideUserInterfaceStyle(style);
    const KitColors& kit = kitColors();
    const ScreenColors screen = screenOf(style);
    for (const Part& part : parts) {
      SCOPED_TRACE(std::string(part.name) + (style == UserInterfaceStyle::Dark ? " (dark)" : " (light)"));
      auto root = View::create({0, 0, 240, 60});
      root->setBackgroundColor(screen.page);
      const std::string ink = part.build(*root, screen);
      const Drawn drawn = draw(*root);
      ASSERT_TRUE(drawn.picture);
      // Without this check a part that drew nothing would pass, as ink that was never recorded
      // cannot be flagged as faint. The name must match exactly, quotes included.
      EXPECT_NE(std::find(drawn.marks.begin(), drawn.marks.end(), ink), drawn.marks.end()) << ink << " was not drawn";
      // Covers every recorded ink, not just the named one, so the second label of a cell is judged
      // too.
      EXPECT_EQ(drawn.faint, std::vector<std::string>{});
      if (part.fill) {
        EXPECT_TRUE(sameColour(pixelAt(drawn.picture, part.fillAt.x, part.fillAt.y), *part.fill(screen, kit)));
      }
    }
  }
}

// Starts from a light device with no override in force; each step then builds on the state left by
// the one before.
TEST_F(KitStyleTest, TheStyleIsTheOverrideElseTheDevicesAppearance) {
  EXPECT_EQ(userInterfaceStyle(), UserInterfaceStyle::Light);
  world().service<DeviceInfo>().setDarkAppearance(true);
  EXPECT_EQ(userInterfaceStyle(), UserInterfaceStyle::Dark);
  setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
  EXPECT_EQ(userInterfaceStyle(), UserInterfaceStyle::Light);
  // Unspecified lifts the override, and the device's dark appearance, still set from above, shows
  // through again.
  setOverrideUserInterfaceStyle(UserInterfaceStyle::Unspecified);
  EXPECT_EQ(userInterfaceStyle(), UserInterfaceStyle::Dark);
  // Views made in a style keep its colours as values; a default restored takes the style then.
  auto label = Label::create();
  EXPECT_TRUE(sameColour(label->textColor(), Color::whiteColor()));
  setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
  EXPECT_TRUE(sameColour(label->textColor(), Color::whiteColor()));
  label->setTextColor(std::nullopt);
  EXPECT_TRUE(sameColour(label->textColor(), Color::blackColor()));
}

}  // namespace
}  // namespace melvo::platform
