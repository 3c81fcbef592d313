/*
 * Builds the shared look of labels and buttons from font roles and palette colours. The label
 * getters differ only in the values they pass to one helper, which assembles a fresh attribute
 * set, and the pill buttons likewise share one builder that takes a title and a fill colour.
 * Navigation buttons are sized from their measured title and from a bar height that a registered
 * port may supply. When a screen is given, the finished button is also installed in its navigation
 * item, so that call changes the screen as well as returning a button.
 */
#include "foundation_ui/text_styles.h"

#include <cmath>

#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"

namespace melvo {

namespace {

using platform::LineBreakMode;
using platform::ParagraphStyle;
using platform::TextAlignment;

constexpr int kHeavy = 4;
constexpr double kHighlightedNavItemSize = 14;

// Paragraph settings a style may ask for. An unset alignment or a false truncateTail leaves the
// default of ParagraphStyle in place instead of overriding it.
struct Paragraph {
  float spacingBefore = 0;
  std::optional<TextAlignment> alignment;
  bool truncateTail = false;
  float lineSpacing = 0;
};

// Without a paragraph, paragraphStyle stays as LabelStyles starts it. With one, each call
// allocates a new ParagraphStyle, so changing the paragraph of one result doesn't reach another
// label's style.
LabelStyles styles(FontPtr font, Color color, std::optional<Paragraph> paragraph = std::nullopt) {
  LabelStyles s;
  s.font = std::move(font);
  s.foregroundColor = color;
  if (paragraph) {
    auto st = std::make_shared<ParagraphStyle>();
    st->paragraphSpacingBefore = paragraph->spacingBefore;
    if (paragraph->alignment) st->alignment = *paragraph->alignment;
    if (paragraph->truncateTail) st->lineBreakMode = LineBreakMode::ByTruncatingTail;
    st->lineSpacing = paragraph->lineSpacing;
    s.paragraphStyle = std::move(st);
  }
  return s;
}

std::shared_ptr<platform::Button> pillButton(const Color& title, const Color& fill) {
  auto button = platform::Button::create({0, 0, 210, 48});
  // Half of the 48-point height, which makes both ends full semicircles; a change of height needs
  // a matching radius.
  button->layer().setCornerRadius(24);
  // The background images are plain rectangles, so without clipping their corners would show
  // outside the rounded shape.
  button->setClipsToBounds(true);
  button->titleLabel()->setFont(Font_n::itemTitle());
  button->setTitleColor(title, platform::kControlStateNormal);
  // One pixel of flat colour is enough, since a background image is stretched over the button.
  button->setBackgroundImage(platform::Image::filled(1, 1, fill), platform::kControlStateNormal);
  // tapColor may have no pressed variant for a fill; the button then keeps the same background
  // while it is held down.
  const Color pressed = Styles_n::tapColor(fill).value_or(fill);
  button->setBackgroundImage(platform::Image::filled(1, 1, pressed), platform::kControlStateHighlighted);
  return button;
}

}  // namespace

LabelStyles Styles_n::getLabelTitleStylesAsCondensed(bool condensed, bool truncate, TextAlignment alignment) {
  // The condensed flag changes only the font; colour, the spacing of 2 before the paragraph and
  // the alignment are the same in both forms.
  return styles(condensed ? Font_n::condensedItemTitle() : Font_n::itemTitle(), itemTitleColor(),
                Paragraph{2, alignment, truncate});
}
LabelStyles Styles_n::getLabelTitleStylesAsCondensed(bool condensed, bool truncate) {
  return getLabelTitleStylesAsCondensed(condensed, truncate, TextAlignment::Center);
}
LabelStyles Styles_n::getLabelTitleStylesAsCondensed(bool condensed) {
  // The shortest overload truncates the tail and centres, so a caller that wants the text without
  // tail truncation must pass the flag itself.
  return getLabelTitleStylesAsCondensed(condensed, true, TextAlignment::Center);
}
LabelStyles Styles_n::getLabelMetaStylesAsCondensed(bool condensed) {
  return styles(condensed ? Font_n::condensedItemMeta() : Font_n::itemMeta(), itemMetaColor());
}
LabelStyles Styles_n::getLabelFeatureMetaStylesWithTopMargin(double margin) {
  return styles(Font_n::scrollerFeatureMeta(), itemMetaColor(),
                Paragraph{static_cast<float>(margin), TextAlignment::Center});
}
LabelStyles Styles_n::getLabelFeatureMetaStyles() {
  // The margin is looked up at each call through heightFor and becomes the spacing before the
  // paragraph, not an inset of the label's frame.
  return getLabelFeatureMetaStylesWithTopMargin(layout_metrics::heightFor(layout_metrics::kFeatureMetaTopMarginCode));
}
LabelStyles Styles_n::getCarouselTitleStyles() {
  return styles(Font_n::itemTitle(), bgColor(), Paragraph{1, TextAlignment::Left, true});
}
LabelStyles Styles_n::getCarouselMetaStyles() { return styles(Font_n::itemMeta(), bgColor()); }
LabelStyles Styles_n::getCarouselDescriptionStyles() {
  // No alignment is given here, so the paragraph keeps its default; the description style further
  // down sets left and doesn't ask for tail truncation.
  return styles(Font_n::size(11, static_cast<int>(FontWeight::Regular), true), bgColor().withAlpha(0.69f),
                Paragraph{6, std::nullopt, true});
}
LabelStyles Styles_n::getDescriptionTitleStyles() {
  return styles(Font_n::itemTitle(), itemTitleColor(), Paragraph{1, TextAlignment::Left, true});
}
LabelStyles Styles_n::getDescriptionMetaStyles() { return styles(Font_n::itemMeta(), itemMetaColor()); }
LabelStyles Styles_n::getDescriptionDescriptionStyles() {
  return styles(Font_n::size(12, static_cast<int>(FontWeight::Regular), true), itemMetaColor().withAlpha(0.69f),
                Paragraph{6, TextAlignment::Left, false});
}
LabelStyles Styles_n::getPlayerTitleStylesCentered(bool centered) {
  return styles(Font_n::playerNavTitle(), itemTitleColor(),
                Paragraph{2, centered ? TextAlignment::Center : TextAlignment::Left, true});
}
LabelStyles Styles_n::getPlayerTitleStyles() { return getPlayerTitleStylesCentered(true); }
LabelStyles Styles_n::getPlayerMetaStyles() { return styles(Font_n::playerNavMeta(), itemMetaColor()); }
LabelStyles Styles_n::getFooterStringStyles() {
  return styles(Font_n::itemMeta(), itemMetaColor(), Paragraph{0, TextAlignment::Center, false, 1.1f});
}
LabelStyles Styles_n::getCondensedFooterStringStyles() {
  // Shares its paragraph values with the full footer style; only the font role and the alpha of
  // 0.84 differ.
  return styles(Font_n::condensedItemMeta(), itemMetaColor().withAlpha(0.84f),
                Paragraph{0, TextAlignment::Center, false, 1.1f});
}

Color Styles_n::crispShadowColor() {
  // Dark mode gets three times the alpha. The mode is read now, so a layer that already holds the
  // colour has to be given a new one after a switch.
  return Color::blackColor().withAlpha(styles_preferences::isDarkMode() ? 0.09f : 0.03f);
}
Color Styles_n::softShadowColor() { return Color::blackColor(); }

std::shared_ptr<platform::Button> Styles_n::newStandardButton() { return pillButton(bgColor(), fillColor()); }
std::shared_ptr<platform::Button> Styles_n::newHighlightButton() {
  return pillButton(Color::whiteColor(), highlightColor());
}
std::shared_ptr<platform::Button> Styles_n::newAlertButton() { return pillButton(Color::whiteColor(), alertColor()); }
std::shared_ptr<platform::Button> Styles_n::newSubtleButton() { return pillButton(fillColor(), subtleColor()); }

std::shared_ptr<platform::Button> Styles_n::newNavItem(std::string_view title, bool highlighted,
                                                       const std::shared_ptr<platform::ViewController>& screen) {
  if (title.empty()) return nullptr;
  FontPtr font = highlighted ? Font_n::size(kHighlightedNavItemSize, kHeavy) : Font_n::navBarButton();
  // Rounded up so that the title isn't squeezed by a fraction of a point: 36.2 becomes 37. The
  // width must be measured in the same font that the title label gets below. stringWidth gives 0
  // when it can't measure, and the button is then zero points wide.
  const float width = std::ceil(Util::stringWidth(title, font));
  const float height = nav_bar_metrics::navBarHeight(screen.get());
  auto button = platform::Button::create({0, 0, width, height});
  button->setTitle(std::string(title), platform::kControlStateNormal);
  button->titleLabel()->setFont(font);
  const Color normal = highlighted ? highlightColor() : navBtnColor();
  const Color pressed = highlighted ? tapColor(highlightColor()).value_or(highlightColor()) : navBtnTapColor();
  // In the standard case the disabled colour is derived from the tap colour, not from the normal
  // one; when none can be derived, the button looks the same disabled as enabled.
  const Color disabled = disabledColor(highlighted ? highlightColor() : navBtnTapColor()).value_or(normal);
  button->setTitleColor(normal, platform::kControlStateNormal);
  button->setTitleColor(pressed, platform::kControlStateHighlighted);
  button->setTitleColor(disabled, platform::kControlStateDisabled);
  if (screen) {
    auto container = platform::View::create(button->frame());
    // The container takes the button's frame first, and only then does the button move 1 point
    // right inside it. A 37-point title gives a 37-point container with the button spanning 1 to
    // 38. The flexible sizes keep the two in step when the bar resizes the container.
    button->setFrame({1, 0, container->frame().size.width, container->frame().size.height});
    button->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
    container->addSubview(button);
    // This replaces the whole list, so right-hand items set earlier on the screen are dropped.
    screen->navigationItem().setRightBarButtonItems({platform::BarButtonItem::withCustomView(container)});
  }
  return button;
}
std::shared_ptr<platform::Button> Styles_n::newStandardRightNavItem(
    std::string_view title, const std::shared_ptr<platform::ViewController>& screen) {
  return newNavItem(title, false, screen);
}
std::shared_ptr<platform::Button> Styles_n::newHighlightedRightNavItem(
    std::string_view title, const std::shared_ptr<platform::ViewController>& screen) {
  return newNavItem(title, true, screen);
}

platform::CGFloat nav_bar_metrics::navBarHeight(const platform::ViewController* screen) {
  if (auto* port = platform::findPort<NavBarMetricsPort>("foundation_ui")) {
    // The empty optional is the guarded call's fallback, so a failed call and a port that can't
    // tell both end at the default height.
    const auto height = platform::guardedCall("foundation_ui", "the navigation bar's height",
                                              std::optional<platform::CGFloat>(),
                                              [&] { return port->navBarHeight(screen); });
    if (height) return *height;
  }
  return kDefaultNavBarHeight;
}

}  // namespace melvo
