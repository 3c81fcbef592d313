/*
 * Builds ready-styled views from fixed point sizes, colours and fonts, and measures text to decide
 * how wide the title views and the back button become. Helpers in the unnamed namespace make the
 * shared labels, buttons and masks; the Util functions combine them and return a view for the
 * caller to place. Without a platform World the screen helpers answer zero bounds and scale 1, and
 * named pictures are null. Nothing is kept between calls, but some functions change a view the
 * caller passes in. The knock-out functions read the title, font and bounds once, so a button must
 * be fully set up before them.
 */
#include "foundation_ui/view_factory.h"

#include <algorithm>
#include <cmath>

#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace melvo {

namespace {

using platform::Button;
using platform::Color;
using platform::ImagePtr;
using platform::Label;
using platform::Rect;
using platform::Size;
using platform::View;
using platform::ViewPtr;

// Default size of the title views; the width is also the cap for newShadowTitleView.
constexpr float kTitleWidth = 200;
constexpr float kTitleHeight = 44;
// Height of the back and more buttons. An untitled back button is also this wide, and a titled one
// grows from it.
constexpr float kModalButtonSide = 28;
constexpr float kSettingsButtonSide = 32;
constexpr float kSectionHeaderHeight = 26;
// Space on both outer sides of a grid and between its tiles, so c columns need c + 1 gutters: 2
// columns take 45 points.
constexpr float kGridGutter = 15;

Color rgb(std::uint32_t v, float alpha = 1.0f) { return Color::fromInt(v, alpha); }

// Null without a World, because the shared registry is not touched then. Callers must cope with a
// null picture.
ImagePtr factoryNamedImage(const char* name) {
  if (!platform::World::exists()) return nullptr;
  return platform::ImageRegistry::shared().image(name);
}

// Falls back to 1 without a World, which makes hairline answer 1 and the knock-out bitmaps use one
// pixel per point.
float screenScale() { return platform::World::exists() ? platform::Screen::main().scale() : 1.0f; }

// Zero without a World, so the width and height functions built on it answer 0.
Rect screenBounds() { return platform::World::exists() ? platform::Screen::main().bounds() : Rect::zero(); }

// Centres the text across the whole frame, so a title stays in the middle when its view is wider
// than the text.
std::shared_ptr<Label> titleLabel(const std::string& text, const Color& color, const platform::FontPtr& font,
                                  const Rect& frame) {
  auto label = Util::newLabel(text, color, font);
  label->setFrame(frame);
  label->setBackgroundColor(Color::clearColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  return label;
}

// The label is a fixed tag that finds the element, while the shown text travels as the value.
void makeAccessible(View& view, const char* label, const std::string& value) {
  view.setIsAccessibilityElement(true);
  view.accessibilityLabel = label;
  view.accessibilityValue = value;
}

// Shared base of the flat and outline buttons. The fills are state images rather than a background
// colour, so the button swaps to the tap colour by itself when highlighted, with no touch handling
// here.
std::shared_ptr<Button> flatButton(const std::string& title, const Rect& frame, const Color& normalFill,
                                   const Color& tapColor, const Color& textColor, const Color& tapTextColor,
                                   const platform::FontPtr& font) {
  auto button = Button::create(frame);
  button->setBackgroundColor(Color::clearColor());
  // The fills are pictures, so without clipping they would cover the rounded corners set on the
  // next line.
  button->setClipsToBounds(true);
  button->layer().setCornerRadius(4);
  // One pixel is enough for a single colour, since stretching it to the button's size changes
  // nothing.
  button->setBackgroundImage(platform::Image::filled(1, 1, normalFill), platform::kControlStateNormal);
  button->setBackgroundImage(platform::Image::filled(1, 1, tapColor), platform::kControlStateHighlighted);
  button->setTitle(title, platform::kControlStateNormal);
  button->titleLabel()->setFont(font);
  button->setTitleColor(textColor, platform::kControlStateNormal);
  button->setTitleColor(tapTextColor, platform::kControlStateHighlighted);
  return button;
}

// One-line height of "Gg" in the regular system font of the size.
float lineHeight(float size) { return Util::stringHeight("Gg", Font::normalFont(size)); }

// A layer mask lets the button show only where the mask picture has alpha, so transparent letters
// become holes. The mask takes the bounds of this moment; after a later resize the knock-out has
// to be made again.
void setMask(const std::shared_ptr<Button>& button, ImagePtr picture) {
  auto mask = platform::Layer::create();
  mask->setContents(std::move(picture));
  mask->setFrame(button->bounds());
  button->layer().setMask(mask);
}

}  // namespace

// --- sizes ---------------------------------------------------------------------------------

int Util::getScreenWidth() { return static_cast<int>(screenBounds().size.width); }
int Util::getScreenHeight() { return static_cast<int>(screenBounds().size.height); }
// The application frame is the whole screen (the status bar overlaps the content).
int Util::getAppWidth() { return getScreenWidth(); }
int Util::getAppHeight() { return getScreenHeight(); }

// The height is compared in whole points. Without a World it would be 0 and pick c, so the early
// return gives the large-screen value instead. For example, height 568 gives b and 667 gives a.
float Util::setValue(float a, float b, float c) {
  if (!platform::World::exists()) return a;
  const int h = getScreenHeight();
  if (h <= 480) return c;
  if (h <= 568) return b;
  return a;
}

platform::CGFloat Util::hairline() { return screenScale() == 2.0f ? 0.5f : 1.0f; }

// --- title views ---------------------------------------------------------------------------

std::shared_ptr<View> Util::newTitleView(const OptText& title, const Color& titleColor, const OptText& subtitle,
                                         const Color& subtitleColor, Size size) {
  // An absent text differs from an empty one: an absent title or subtitle gives the bare view,
  // while an empty subtitle selects the one-line layout below.
  if (!title || !subtitle) return View::create();
  float width = size.width;
  const float height = size.height;
  if (subtitle->empty()) {
    auto font = Font::normalFont(17);
    const float tw = stringWidth(*title, font);
    // The view shrinks to the text but does not grow past the given width. With width 200, a
    // 120-point title gives 120 and a 230-point title keeps 200.
    if (tw < width) width = tw;
    auto container = View::create({0, 0, width, height});
    auto label = titleLabel(*title, titleColor, font, {0, 0, width, height});
    makeAccessible(*label, kPageTitleAccessLabel, *title);
    container->addSubview(label);
    return container;
  }
  auto titleFont = Font::normalFont(16);
  auto subtitleFont = Font::normalFont(12);
  const float tw = stringWidth(*title, titleFont);
  const float sw = stringWidth(*subtitle, subtitleFont);
  // Both lines share one width, the longer of the two, and only when both fit. Widths 120 and 90
  // in 200 give 120; if either reaches 200 the full width stays.
  if (width > tw && width > sw) width = std::max(tw, sw);
  auto container = View::create({0, 0, width, height});
  // The halves are drawn 3 points towards the middle to bring the lines closer. At height 44 the
  // title covers y 3 to 25 and the subtitle 19 to 41, so the frames overlap by 6 points.
  auto top = titleLabel(*title, titleColor, titleFont, {0, 3, width, height / 2});
  auto bottom = titleLabel(*subtitle, subtitleColor, subtitleFont, {0, height / 2 - 3, width, height / 2});
  makeAccessible(*top, kPageTitleAccessLabel, *title);
  makeAccessible(*bottom, kPageSubtitleAccessLabel, *subtitle);
  container->addSubview(top);
  container->addSubview(bottom);
  return container;
}

std::shared_ptr<View> Util::newTitleView(const OptText& title, const OptText& subtitle, Size size) {
  // The colours used when the caller gives none: a white title over a dimmer, partly transparent
  // white subtitle.
  return newTitleView(title, Color::whiteColor(), subtitle, Color::whiteColor().withAlpha(0.57f), size);
}

std::shared_ptr<View> Util::newTitleView(const OptText& title, const OptText& subtitle) {
  return newTitleView(title, subtitle, {kTitleWidth, kTitleHeight});
}

std::shared_ptr<View> Util::newShadowTitleView(const OptText& title, const OptText& subtitle) {
  // Unlike newTitleView, an empty subtitle also gives the bare zero-frame view here.
  if (!title || !subtitle || subtitle->empty()) return View::create();
  const float tw = stringWidth(*title, Font::normalFont(16));
  const float sw = stringWidth(*subtitle, Font::normalFont(12));
  // Same width rule and font sizes as the two-line title view at its default size, so this
  // label-free view matches its frame. Keep the two in step when a font size changes.
  const float width = (tw < kTitleWidth && sw < kTitleWidth) ? std::max(tw, sw) : kTitleWidth;
  return View::create({0, 0, width, kTitleHeight});
}

// --- cards, overlays, labels, inputs --------------------------------------------------------

std::shared_ptr<View> Util::createCard() {
  auto card = View::create();
  card->setBackgroundColor(Color::whiteColor());
  auto& layer = card->layer();
  layer.setCornerRadius(3);
  layer.setShadowColor(Color::blackColor());
  // With radius 0 the shadow is not blurred: the offset leaves a sharp, very faint one-point line
  // under the card.
  layer.setShadowOffset({0, 1});
  layer.setShadowOpacity(0.03f);
  layer.setShadowRadius(0);
  layer.setBorderColor(rgb(0xDDDDDD));
  layer.setBorderWidth(hairline());
  return card;
}

std::shared_ptr<View> Util::createOverlay(const Rect& frame, float radius) {
  auto overlay = View::create(frame);
  // Follows its parent's size in both directions, so the border stays on the edges after a layout
  // change.
  overlay->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  overlay->setBackgroundColor(Color::clearColor());
  overlay->layer().setBorderColor(Color::blackColor().withAlpha(0.12f));
  overlay->layer().setBorderWidth(hairline());
  overlay->layer().setCornerRadius(radius);
  // The overlay lies over other content; with interaction off, touches reach the views beneath it.
  overlay->setUserInteractionEnabled(false);
  return overlay;
}

void Util::addShadowToView(View& view, const Color& color, Size offset, long radius) {
  auto& layer = view.layer();
  layer.setShadowColor(color);
  layer.setShadowOffset(offset);
  layer.setShadowRadius(static_cast<platform::CGFloat>(radius));
  layer.setShadowOpacity(1);
  // A shadow falls outside the view's bounds and clipping would cut it away. A view that relied on
  // clipping its subviews loses that here.
  view.setClipsToBounds(false);
}

std::shared_ptr<Label> Util::newLabel(const std::string& text, const Color& color, const platform::FontPtr& font) {
  auto label = Label::create();
  label->setBackgroundColor(Color::clearColor());
  label->setOpaque(true);
  label->setTextColor(color);
  label->setFont(font);
  label->setText(text);
  return label;
}

std::shared_ptr<View> Util::styleInput(const std::shared_ptr<platform::TextField>& field, const Rect& frame,
                                       platform::CGFloat dx, platform::CGFloat dy) {
  auto container = View::create(frame);
  // Without a field the caller still gets the empty container, so the layout keeps its place.
  if (!field) return container;
  // The insets apply on both sides and are relative to the container. A 200 by 40 frame with dx 10
  // and dy 5 gives a field of 180 by 30 at (10, 5).
  field->setFrame({dx, dy, frame.size.width - 2 * dx, frame.size.height - 2 * dy});
  field->setFont(Font::normalFont(14));
  field->setTextColor(rgb(0x3E3E3E));
  field->textAlignment = platform::TextAlignment::Center;
  container->addSubview(field);
  return container;
}

// --- buttons -------------------------------------------------------------------------------

std::shared_ptr<Button> Util::newFlatButton(const std::string& title, const Rect& frame, const Color& bgColor,
                                            const Color& tapColor, const Color& textColor, const Color& tapTextColor,
                                            const platform::FontPtr& font) {
  auto button = flatButton(title, frame, bgColor, tapColor, textColor, tapTextColor, font);
  button->titleLabel()->setTextAlignment(platform::TextAlignment::Center);
  return button;
}

std::shared_ptr<Button> Util::newOutlineButton(const std::string& title, const Rect& frame, const Color& borderColor,
                                               const Color& tapColor, const Color& textColor,
                                               const Color& tapTextColor, const platform::FontPtr& font) {
  // The clear normal fill leaves only the border and title visible until a tap shows the tap
  // colour.
  auto button = flatButton(title, frame, Color::clearColor(), tapColor, textColor, tapTextColor, font);
  button->layer().setBorderColor(borderColor);
  button->layer().setBorderWidth(1);
  return button;
}

std::shared_ptr<Button> Util::modalBackButton(const OptText& title, const std::optional<Color>& tint) {
  const int screenHeight = getScreenHeight();
  // The phone idiom always holds here (no tablet layout).
  const float y = (screenHeight == 812 || screenHeight == 896) ? 52 : 28;
  auto label = Label::create();
  float width = kModalButtonSide;
  if (title && !title->empty()) {
    auto font = Font::normalFont(15);
    const float tw = stringWidth(*title, font);
    // The text starts 2 points right of the 19-point arrow and is raised by one hairline.
    label->setFrame({21, -hairline(), tw, kModalButtonSide});
    label->setFont(font);
    label->setTextColor(tint.value_or(Color::whiteColor().withAlpha(0.93f)));
    label->setText(*title);
    // Leaves room for the arrow and some tap area after the text. A 40-point title gives a width
    // of 72, while its label ends at 61. Without a title the width stays 28.
    width = tw + 4 + kModalButtonSide;
  }
  auto button = Button::create({5, y, width, kModalButtonSide});
  auto image = platform::ImageView::create({0, 0, 19, kModalButtonSide});
  if (auto picture = factoryNamedImage(kModalBackImage)) {
    // Template mode makes the picture a stencil painted in the tint colour, so one picture serves
    // every tint. A missing picture leaves the image view empty but the button usable.
    image->setImage(picture->withRenderingMode(platform::RenderingMode::AlwaysTemplate));
  }
  // Without a tint the arrow is full white, while the title above uses white at 0.93 alpha.
  image->setTintColor(tint.value_or(Color::whiteColor()));
  button->addSubview(image);
  button->addSubview(label);
  // The button is read as one element, so the arrow and the label inside it are not announced
  // separately.
  button->setIsAccessibilityElement(true);
  button->accessibilityLabel = kBackAccessLabel;
  return button;
}

std::shared_ptr<Button> Util::modalBackButton(const OptText& title) { return modalBackButton(title, std::nullopt); }

std::shared_ptr<Button> Util::modalMoreButton() {
  // Placed at the origin; the caller positions it, unlike the back button, which carries its own
  // position.
  auto button = Button::create({0, 0, kModalButtonSide, kModalButtonSide});
  button->setBackgroundImage(factoryNamedImage(kModalMoreImage), platform::kControlStateNormal);
  return button;
}

std::shared_ptr<Button> Util::settingsNavButton() {
  auto button = Button::create({0, 0, kSettingsButtonSide, kSettingsButtonSide});
  button->setImage(factoryNamedImage(kSettingsImage), platform::kControlStateNormal);
  button->setImage(factoryNamedImage(kSettingsTapImage), platform::kControlStateHighlighted);
  button->setImageEdgeInsets(platform::EdgeInsets{});
  return button;
}

// Paints a white picture of the button's size, erases the title's letters from it and uses the
// result as the button's mask. What lies behind the button is then seen through the letters.
std::shared_ptr<Button> Util::knockoutTitle(const std::shared_ptr<Button>& button) {
  if (!button) return button;
  auto label = button->titleLabel();
  label->setBackgroundColor(Color::clearColor());
  // The button's own title must not be drawn in the holes, so only its colour is cleared; text and
  // font are still needed below.
  button->setTitleColor(Color::clearColor(), platform::kControlStateNormal);
  const std::string title = button->currentTitle().value_or("");
  const Size bounds = button->bounds().size;
  platform::FontPtr font = label->font() ? label->font() : platform::Font::systemFont(Label::kDefaultFontSize);
  const Size text{stringWidth(title, font), stringHeight(title, font)};
  // Drawn at the screen's scale so the letter edges stay sharp on dense screens.
  platform::DrawingContext context(bounds, false, screenScale());
  if (!context.isValid()) return button;
  context.fillRect({0, 0, bounds.width, bounds.height}, Color::whiteColor());
  // This mode keeps the existing pixels times (1 - alpha of what is drawn), so opaque letters
  // leave alpha 0. It must be set after the white fill, or the fill itself would erase instead of
  // paint.
  context.setBlendMode(platform::BlendMode::DestinationOut);
  if (platform::World::exists()) {
    platform::TextAttributes attributes;
    attributes.font = font;
    // Only the alpha of this colour counts in the erase mode; any opaque colour would cut the same
    // holes.
    attributes.foregroundColor = Color::blackColor();
    // Centres the text, then lifts it by one point. In a 100 by 40 button a 60 by 18 text lands at
    // (20, 10).
    platform::drawAttributedString(context, platform::AttributedString(title, attributes),
                                   {(bounds.width - text.width) / 2, (bounds.height - text.height) / 2 - 1, text.width, text.height});
  }
  setMask(button, context.image());
  return button;
}

// Works as knockoutTitle does, but for a title with its own attributes, which set its font and
// colours and so also its measured size.
std::shared_ptr<Button> Util::knockoutAttributedTitle(const std::shared_ptr<Button>& button) {
  if (!button) return button;
  auto label = button->titleLabel();
  label->setBackgroundColor(Color::clearColor());
  // An attributed title can carry its own colours, which a clear title colour would not override,
  // so the whole label is made invisible instead.
  label->layer().setOpacity(0);
  const platform::AttributedString title = button->currentAttributedTitle().value_or(platform::AttributedString());
  const Size bounds = button->bounds().size;
  Size text;
  if (platform::World::exists()) {
    // Measured inside the button's bounds with the line-fragment origin, so a title of several
    // lines gets its full height. Without a World the size stays zero, nothing is erased and the
    // mask is solid white.
    text = platform::TextMeasurer::current()
               ->boundingRect(title, bounds,
                              platform::kStringDrawingUsesLineFragmentOrigin | platform::kStringDrawingUsesFontLeading)
               .size;
  }
  platform::DrawingContext context(bounds, false, screenScale());
  if (!context.isValid()) return button;
  context.fillRect({0, 0, bounds.width, bounds.height}, Color::whiteColor());
  context.setBlendMode(platform::BlendMode::DestinationOut);
  if (platform::World::exists()) {
    platform::drawAttributedString(
        context, title,
        {(bounds.width - text.width) / 2, (bounds.height - text.height) / 2 - 1, text.width, text.height});
  }
  setMask(button, context.image());
  return button;
}

// --- headers, anchor points ------------------------------------------------------------------

std::shared_ptr<View> Util::getTableViewHeader(const std::string& text, const View& table,
                                               platform::TextAlignment alignment) {
  const float width = table.bounds().size.width;
  const float line = hairline();
  // The width is taken from the table once; the flexible widths below let the header and its parts
  // follow later changes.
  auto header = View::create({0, 0, width, kSectionHeaderHeight});
  header->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  header->setBackgroundColor(rgb(0xEDEDED, 0.96f));
  auto top = View::create({0, 0, width, line});
  top->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  top->setBackgroundColor(Color::blackColor().withAlpha(0.07f));
  auto bottom = View::create({0, kSectionHeaderHeight - line, width, line});
  // The flexible top margin keeps this line on the bottom edge if the header's height changes.
  bottom->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  bottom->setBackgroundColor(Color::blackColor().withAlpha(0.07f));
  header->addSubview(top);
  header->addSubview(bottom);
  auto label = newLabel(text, rgb(0xA9A9A9), Font::normalFont(10));
  label->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  label->setTextAlignment(alignment);
  const Rect h = header->frame();
  // Leaves 15 points on each side: a 320-point table gives a 290-point label. It is added after
  // the lines and so lies above them.
  label->setFrame({15, h.origin.y, h.size.width - 30, h.size.height});
  header->addSubview(label);
  return header;
}

void Util::setAnchorPoint(platform::Point anchor, View& view) {
  // The frame's origin follows from centre, anchor and size, so it must be read before the anchor
  // changes. A 100 by 50 view at (10, 20) has its centre at (60, 45); moving the anchor from the
  // middle to (0, 0) shifts the origin to (60, 45). Adding the difference (-50, -25) to the centre
  // gives (10, 20), and the view is back in place.
  const platform::Point before = view.frame().origin;
  view.layer().setAnchorPoint(anchor);
  const platform::Point after = view.frame().origin;
  const platform::Point center = view.center();
  view.setCenter({center.x + (before.x - after.x), center.y + (before.y - after.y)});
}

// --- grid sizes ------------------------------------------------------------------------------

Size Util::gridSizeFor(float width, float ratio, unsigned columns, bool title, unsigned metaLines,
                       unsigned extraLines) {
  if (columns == 0) return {0, 0};  // no columns: no tile (the division has no answer)
  const float c = static_cast<float>(columns);
  // Rounding down keeps a full row inside the width. For width 320 and 2 columns, (320 - 45) / 2 =
  // 137.5 becomes 137, and 2 tiles with 3 gutters take 319.
  const float w = std::floor((width - (kGridGutter * c + kGridGutter)) / c);
  const float t = title ? 1.0f : 0.0f;
  const float m = static_cast<float>(metaLines);
  const float e = static_cast<float>(extraLines);
  // Adds the picture, the title line, the meta lines and the extra lines, with fixed gaps between.
  // Two or more meta lines use the smaller font, so the height does not grow in equal steps from
  // one line to two.
  const float h = w * ratio + t * (lineHeight(14) + 5) + m * lineHeight(metaLines > 1 ? 10 : 11) + 1 +
                  e * lineHeight(10) + 1 + (title ? 5.0f : 0.0f);
  return {w, h};
}

Size Util::gridSizeFor(float width, float ratio, bool title, unsigned metaLines, unsigned extraLines) {
  return gridSizeFor(width, ratio, 2, title, metaLines, extraLines);
}

Size Util::gridSizeForTableGrid(float width, float ratio, bool title, unsigned metaLines, unsigned extraLines) {
  return gridSizeFor(width, ratio, 2, title, metaLines, extraLines);
}

// --- scroll content ----------------------------------------------------------------------------

Size Util::scrollContentSize(const platform::ScrollView& scrollView, float padRight, float padBottom) {
  // Starting from 0 keeps the origin inside the box. Frames spanning x -10 to 40 and 0 to 100 give
  // a width of 110, and with no subviews only the pads remain.
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const auto& sub : scrollView.subviews()) {
    if (!sub) continue;
    const Rect f = sub->frame();
    minX = std::min(minX, f.minX());
    minY = std::min(minY, f.minY());
    maxX = std::max(maxX, f.maxX());
    maxY = std::max(maxY, f.maxY());
  }
  return {maxX - minX + padRight, maxY - minY + padBottom};
}

Size Util::scrollContentSize(const platform::ScrollView& scrollView) { return scrollContentSize(scrollView, 0, 0); }
Size Util::scrollContentSizeWithPadRight(const platform::ScrollView& scrollView, float padRight) {
  return scrollContentSize(scrollView, padRight, 0);
}
Size Util::scrollContentSizeWithPadBottom(const platform::ScrollView& scrollView, float padBottom) {
  return scrollContentSize(scrollView, 0, padBottom);
}

// --- fades, haptics, pagination ----------------------------------------------------------------

void Util::fadeOut(const std::shared_ptr<View>& view) {
  if (!view) return;
  std::weak_ptr<View> weak = view;
  View::animate(
      kFadeDuration, [view] { view->setAlpha(0); },
      [weak](bool) {
        if (auto v = weak.lock()) {
          // Hide first, then restore the alpha; the other way round the view could show again at
          // full strength. With alpha back at 1, a later unhide is enough to show it.
          v->setHidden(true);
          v->setAlpha(1);
        }
      });
}

void Util::fadeIn(const std::shared_ptr<View>& view) {
  if (!view) return;
  // Only alpha is animated, so the fade is visible only if the caller has lowered it first;
  // fadeOut leaves it at 1.
  View::animate(kFadeDuration, [view] { view->setAlpha(1); });
}

void Util_n::haptic(ImpactFeedbackStyle style) {
  platform::ImpactFeedbackGenerator generator(style);
  generator.prepare();
  generator.impactOccurred();
}

bool Util_n::reachedBottom(const platform::ScrollView* scrollView, double offset) {
  if (scrollView == nullptr) return false;
  // The offset at which the last content meets the bottom edge. Content 1000, inset 50 and bounds
  // 600 give 450, so an offset of 100 answers true from y 350 on. Content shorter than the bounds
  // makes this negative, and the answer is true without scrolling.
  const double end = static_cast<double>(scrollView->contentSize().height) + scrollView->contentInset().bottom -
                     scrollView->bounds().size.height;
  return scrollView->contentOffset().y >= end - offset;
}

}  // namespace melvo
