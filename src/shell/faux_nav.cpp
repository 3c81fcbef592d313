/*
 * Draws an overlay navigation bar for a screen: a fill, a hairline, a title, side buttons and, on
 * media pages, a pinned row with art and a play button. The screen must be stored before initUI
 * runs, because the bar takes its size from it. Several parts are made late: setters keep alpha,
 * tint and placement in fields, and makers such as makeTitle, fill and bevel apply them when the
 * view is first wanted. Fading calls then drive the title or the pinned row, the fill and the
 * hairline. A change of interface mode recolours the parts that exist by then.
 */
#include "shell/faux_nav.h"

#include <algorithm>
#include <cmath>

#include "foundation/colors.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_measure.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "shell/base_view_controller.h"
#include "shell/framework_images.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {
// Added below the status and navigation rows: heights of 20 and 44 give a frame 84 tall, while the
// title and side buttons keep to the 44 row.
constexpr platform::CGFloat kBarExtraHeight = 20;
constexpr double kCurrentScreenStatusBarExtra = 15;
constexpr platform::CGFloat kBackingScale = 0.8f;
constexpr platform::CGFloat kBackingTop = 0.1f;
constexpr float kBackingOpacity = 0.2f;
constexpr platform::CGFloat kBackTextExtra = 30;

std::string buttonText(const platform::View& view) {
  // The empty string stands both for a view that is no button and for a button without a title, so
  // refreshButtons adds no gap after either.
  const auto* button = dynamic_cast<const platform::Button*>(&view);
  return button != nullptr ? button->currentTitle().value_or("") : std::string();
}

bool isBacking(const platform::View& view) {
  // A backing is known by what it is not. Of the two views addBacking adds, this picks the disc
  // and passes over the inner button with the image, so setBarButtonBgOpacity fades the disc
  // alone.
  return dynamic_cast<const platform::ImageView*>(&view) == nullptr &&
         dynamic_cast<const platform::Button*>(&view) == nullptr &&
         dynamic_cast<const platform::Label*>(&view) == nullptr;
}
}  // namespace

FauxNav::FauxNav() : View(platform::Rect::zero()) {}

std::shared_ptr<FauxNav> FauxNav::initInView(const std::shared_ptr<MelvoVC_n>& screen) {
  if (!screen) return nullptr;
  // The bar has to be owned by a shared_ptr before initUI, which takes a weak reference to it for
  // the mode observer. Nothing here adds the bar to the screen's view.
  auto bar = std::make_shared<FauxNav>();
  bar->parentVC_ = screen;
  bar->initUI();
  return bar;
}

std::shared_ptr<FauxNav> FauxNav::initInView(const std::shared_ptr<MelvoVC_n>& screen, bool forMedia) {
  if (!screen) return nullptr;
  auto bar = std::make_shared<FauxNav>();
  // Set before initUI, which decides by it whether to make the title or the pinned row.
  bar->showsPinnedItems_ = forMedia;
  bar->parentVC_ = screen;
  bar->initUI();
  return bar;
}

void FauxNav::initUI() {
  // No side buttons yet: their holders are made when buttons are first given (most bars over a
  // page are given none), and the title stays where it is made until then.
  left_.clear();
  right_.clear();
  titlePlaced_ = false;
  customTintColor_.reset();
  isCentered_ = true;
  setLabelStyles();

  auto screen = parentVC_.lock();
  statusBarH_ = MelvoNavBar::getDefaultStatusBarHeight();
  navBarH_ = screen ? screen->navBarHeight() : 0;
  // A zero in either height replaces both: the bar height comes from the screen in front and the
  // status bar gets 15 more, so a default of 20 becomes 35. When the screen in front is no
  // MelvoVC_n the bar height is 0.
  if (statusBarH_ == 0 || navBarH_ == 0) {
    auto current = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC());
    navBarH_ = current ? current->navBarHeight() : 0;
    statusBarH_ = MelvoNavBar::getDefaultStatusBarHeight() + kCurrentScreenStatusBarExtra;
  }
  const platform::CGFloat width = screen ? screen->view()->bounds().width() : 0;
  const auto sbH = static_cast<platform::CGFloat>(statusBarH_);
  const auto nbH = static_cast<platform::CGFloat>(navBarH_);
  setFrame({0, 0, width, sbH + nbH + kBarExtraHeight});
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);

  // The fill and the hairline start clear: they are made when first faded in (or asked for), as
  // most openings never scroll far enough to show them.
  fillAlpha_ = 0;
  bevelAlpha_ = 0;

  titleTint_ = Styles_n::fillColor();
  // A media bar's title never shows unless asked for: it is made then.
  if (!showsPinnedItems_) makeTitle();
  navTitleMultilineAdjust_ = kMultilineAdjust;
  // Comes after setFrame and the two heights, since the row is laid out from them.
  if (showsPinnedItems_) initPinnedExtras();

  // The observer holds the bar weakly, so being registered does not keep the bar alive, and a
  // notification after its end does nothing.
  std::weak_ptr<FauxNav> weak = std::static_pointer_cast<FauxNav>(shared());
  modeObserver_ = platform::World::current().notifications().addObserver(
      kUIModeUpdateNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->updateUIMode();
      });
}

void FauxNav::makeTitle() {
  if (title_) return;
  const auto b = bounds();
  // Spans the space between two side insets until placeTitle fits it to the real button holders.
  title_ = platform::Button::create({kSideInset, static_cast<platform::CGFloat>(statusBarH_), b.width() - 2 * kSideInset,
                                     static_cast<platform::CGFloat>(navBarH_)});
  title_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  title_->titleLabel()->setTextAlignment(isCentered_ ? platform::TextAlignment::Center : platform::TextAlignment::Left);
  title_->titleLabel()->setNumberOfLines(1);
  title_->titleLabel()->setFont(Font_n::navBarTitle());
  title_->setTitleColor(titleTint_, platform::kControlStateNormal);
  // On a media bar the title starts hidden, even when setTitle is what made it.
  title_->setHidden(showsPinnedItems_);
  // Catches up with a fade and a placing that came before the title existed.
  if (titleAlpha_) title_->setAlpha(*titleAlpha_);
  if (titlePlaced_) placeTitle();
  // Over the fill and the hairline, below the side buttons and the pinned extras.
  insertSubview(title_, backdropCount());
}

const std::shared_ptr<platform::Button>& FauxNav::getTitleButton() {
  makeTitle();
  return title_;
}

void FauxNav::placeTitle() {
  if (!title_) return;
  const platform::CGFloat barWidth = bounds().width();
  const platform::CGFloat left = leftButtonView_ ? leftButtonView_->frame().width() : 0;
  const platform::CGFloat right = rightButtonView_ ? rightButtonView_->frame().width() : 0;
  auto tf = title_->frame();
  tf.origin.x = left;
  if (placedCentred_) {
    // The wider holder is taken off twice. An empty holder still counts here, with the kSideInset
    // width it was created with.
    tf.size.width = barWidth - 2 * std::max(left, right);
  } else {
    // The title runs from the left holder to the right one: a bar of 375 with holders of 44 and 60
    // gives 271. A right holder without items is not in the bar, so it takes nothing off.
    tf.size.width = barWidth - tf.minX() - (rightButtonView_ && rightButtonView_->superview() ? right : 0);
  }
  title_->setFrame(tf);
}

// Only marks the styles as stale; readLabelStyles fetches them when a two-line title next needs
// them, so repeated alignment or mode changes cost one read.
void FauxNav::setLabelStyles() { labelStylesStale_ = true; }

void FauxNav::readLabelStyles() {
  if (!labelStylesStale_) return;
  labelStylesStale_ = false;
  titleAttributes_ = Styles_n::getPlayerTitleStylesCentered(isCentered_);
  metaAttributes_ = Styles_n::getPlayerMetaStyles();
  metaTapAttributes_ = metaAttributes_;
  // While pressed, the meta line takes the title's colour, so both lines look the same.
  metaTapAttributes_.foregroundColor = titleAttributes_.foregroundColor;
}

void FauxNav::refreshButtons() {
  const platform::CGFloat barWidth = bounds().width();
  const auto sbH = static_cast<platform::CGFloat>(statusBarH_);
  const auto nbH = static_cast<platform::CGFloat>(navBarH_);

  // Both holders are rebuilt whichever side changed. Items keep their own width and y, take the
  // holder's height and are set side by side by a running x: two items 44 wide land at 0 and 44 in
  // a holder 88 wide.
  if (leftButtonView_) leftButtonView_->removeFromSuperview();
  leftButtonView_ = platform::View::create({0, sbH, kSideInset, nbH});
  platform::CGFloat x = 0;
  for (const auto& v : left_) {
    const auto f = v->frame();
    v->setFrame({x, f.minY(), f.width(), leftButtonView_->bounds().height()});
    leftButtonView_->addSubview(v);
    x += f.width();
  }
  // Without items the holder stays out of the bar but is kept, because placeTitle reads its width.
  if (x > 0) {
    auto f = leftButtonView_->frame();
    f.size.width = x;
    leftButtonView_->setFrame(f);
    addSubview(leftButtonView_);
  }

  if (rightButtonView_) rightButtonView_->removeFromSuperview();
  rightButtonView_ = platform::View::create({barWidth - kSideInset, sbH, kSideInset, nbH});
  rightButtonView_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  platform::CGFloat rx = 0;
  for (const auto& v : right_) {
    const auto f = v->frame();
    v->setFrame({rx, f.minY(), f.width(), rightButtonView_->bounds().height()});
    rightButtonView_->addSubview(v);
    rx += f.width();
    // The gap follows each text button, the last one too, so text at the right end stays off the
    // bar's edge.
    if (!buttonText(*v).empty()) rx += kTextButtonGap;
  }
  if (rx > 0) {
    const auto f = rightButtonView_->frame();
    // The width is known only now, so the holder is moved to end at the bar's right edge: 60 of
    // items in a bar of 375 start at 315.
    rightButtonView_->setFrame({barWidth - rx, f.minY(), rx, f.height()});
    addSubview(rightButtonView_);
  }

  // The alignment the buttons were placed under: an alignment changed since moves the title
  // only at the next placing, for a title made late as for one made with the bar.
  placedCentred_ = isCentered_;
  titlePlaced_ = true;
  placeTitle();
}

void FauxNav::updateUIMode() {
  setLabelStyles();
  if (fill_) fill_->setBackgroundColor(Styles_n::bgColor());
  if (shadow_) shadow_->setBackgroundColor(platform::Color::clearColor());
  if (bevel_) bevel_->setBackgroundColor(Styles_n::bevelColor());
  // Passed as a non-custom tint, so a custom colour set earlier stays in force through a mode
  // change.
  setTintColor(Styles_n::fillColor(), false);
}

void FauxNav::setTitle(const std::string& text) { setTitle(platform::SharedText(text)); }

void FauxNav::setTitle(platform::SharedText text) {
  makeTitle();
  usingCustomTitle_ = false;
  // Undoes what setTitleAndMeta leaves behind: two lines, the upward shift and the attributed
  // text, which it sets for both the normal and the highlighted state.
  title_->titleLabel()->setNumberOfLines(1);
  title_->setTransform(platform::AffineTransform::identity());
  title_->setAttributedTitle(std::nullopt, platform::kControlStateNormal);
  title_->setAttributedTitle(std::nullopt, platform::kControlStateHighlighted);
  title_->setTitle(std::move(text), platform::kControlStateNormal);
  if (icon_) icon_->setHidden(true);
}

void FauxNav::setTitleAndMeta(const std::string& title, const std::string& meta) { setTitleAndMeta(title, meta, false); }

void FauxNav::setTitleAndMeta(const std::string& title, const std::string& meta, bool metaOnTop) {
  makeTitle();
  // From here until the next setTitle, setTintColor leaves the title alone, as its colours come
  // from the attributes.
  usingCustomTitle_ = true;
  title_->titleLabel()->setNumberOfLines(2);
  title_->setTransform(
      platform::AffineTransform::translation(0, -static_cast<platform::CGFloat>(navTitleMultilineAdjust_)));
  const bool hasMeta = !meta.empty();
  const std::string line = checkForIconReplacement(title, meta);
  std::string text = line;
  // When an icon stands in for the title, line is empty. With the meta below, the text is then a
  // line break and the meta, which keeps the meta on the second line under the icon.
  if (hasMeta) text = metaOnTop ? meta + "\n" + line : line + "\n" + meta;
  if (text.empty()) {
    setTitle("");
    return;
  }
  // Read just before use, so an alignment or mode change since the last two-line title is picked
  // up.
  readLabelStyles();
  platform::AttributedString normal(text, titleAttributes_);
  platform::AttributedString pressed(text, titleAttributes_);
  if (hasMeta) {
    normal.setAttributes(metaAttributes_, normal.findLast(meta));
    pressed.setAttributes(metaTapAttributes_, pressed.find(meta));
  }
  title_->setAttributedTitle(normal, platform::kControlStateNormal);
  title_->setAttributedTitle(pressed, platform::kControlStateHighlighted);
}

std::string FauxNav::checkForIconReplacement(const std::string& title, const std::string& meta) {
  const auto at = title.find(kIconMarker);
  if (title.empty() || at == std::string::npos || !title_) {
    if (icon_) icon_->setHidden(true);
    return title;
  }
  std::string name = title;
  // The search goes on behind the inserted word, so the loop ends even if that word should contain
  // the marker.
  for (auto pos = name.find(kIconMarker); pos != std::string::npos; pos = name.find(kIconMarker, pos)) {
    name.replace(pos, std::char_traits<char>::length(kIconMarker), kIconWord);
    pos += std::char_traits<char>::length(kIconWord);
  }
  const auto tb = title_->bounds();
  if (!icon_) {
    // The icon lives inside the title button, so it moves and fades with it.
    icon_ = platform::ImageView::create({0, 0, tb.width(), tb.height()});
    icon_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    icon_->setContentMode(platform::ContentMode::Center);
    icon_->setTintColor(Styles_n::itemMetaColor());
    title_->addSubview(icon_);
  }
  // With a meta line the icon keeps to the upper part: a title 44 tall puts it at y 5 with height
  // 22. Without one it fills the whole height.
  auto f = icon_->frame();
  if (!meta.empty()) {
    f.origin.y = std::ceil(tb.height() / 10);
    f.size.height = std::ceil(tb.height() / 2);
  } else {
    f.origin.y = 0;
    f.size.height = tb.height();
  }
  icon_->setFrame(f);
  auto image = platform::ImageRegistry::shared().find(name);
  // Template mode lets the icon's tint colour the image. A name the registry does not know clears
  // the image instead of leaving the previous one.
  icon_->setImage(image ? image->withRenderingMode(platform::RenderingMode::AlwaysTemplate) : nullptr);
  icon_->setHidden(false);
  return "";
}

void FauxNav::setTintColor(const std::optional<platform::Color>& color, bool asCustom) {
  if (asCustom && color) customTintColor_ = color;
  // Once a custom colour is kept it wins over each later colour that is not custom, until
  // resetCustomTint drops it.
  const std::optional<platform::Color> inForce = customTintColor_ ? customTintColor_ : color;
  if (!usingCustomTitle_) {
    titleTint_ = inForce;
    if (title_) title_->setTitleColor(inForce, platform::kControlStateNormal);
  }
  for (const auto& v : left_) {
    // Only the left items follow the tint. One with a backing keeps its white image, because that
    // belongs to an inner button which is not reached here.
    if (auto* button = dynamic_cast<platform::Button*>(v.get())) {
      button->imageView()->setTintColor(inForce);
      button->setTitleColor(inForce, platform::kControlStateNormal);
    }
  }
}

void FauxNav::setBarButtonBgOpacity(double opacity) {
  const auto value = static_cast<float>(opacity);
  for (const auto& v : left_) {
    for (const auto& sub : v->subviews()) {
      if (isBacking(*sub)) sub->layer().setOpacity(value);
    }
  }
  for (const auto& v : right_) {
    // The Cancel item is passed over, so its subviews keep the opacity they have.
    if (buttonText(*v) == kCancelTitle) continue;
    for (const auto& sub : v->subviews()) {
      if (isBacking(*sub)) sub->layer().setOpacity(value);
    }
  }
}

void FauxNav::resetCustomTint() {
  // Has to come first: with the custom colour still stored, setTintColor would choose it over the
  // style colour.
  customTintColor_.reset();
  setTintColor(Styles_n::fillColor(), false);
}

void FauxNav::initPinnedExtras() {
  const auto sbH = static_cast<platform::CGFloat>(statusBarH_);
  const auto nbH = static_cast<platform::CGFloat>(navBarH_);
  const platform::CGFloat width = bounds().width();
  // The pinned row lies under the navigation bar's row, not in it: the page's header pins one
  // bar height lower than the bar (the pin distance takes the bar's height off once more), and
  // that band of its fill is where the art and the play button show; in the bar's row they
  // would stand over its title.
  extrasWrap_ = platform::View::create({0, sbH + nbH, width, nbH});
  extrasWrap_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  // Starts clear, untouchable and slid down; fadeTitle changes all three as the page asks for the
  // row.
  extrasWrap_->setAlpha(0);
  extrasWrap_->setUserInteractionEnabled(false);
  extrasWrap_->setTransform(extrasSlide(0));
  // In a row of 44 the art is 34 square with 5 above and below. The lower bound keeps the side
  // from going negative when the bar height is under 10, as after a failed height reading.
  const platform::CGFloat side = std::max<platform::CGFloat>(nbH - 10, 0);
  imageViewWrap_ = platform::View::create({(width - side) / 2, (nbH - side) / 2, side, side});
  imageViewWrap_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                      platform::kAutoresizingFlexibleRightMargin);
  imageView = platform::ImageView::create(imageViewWrap_->bounds());
  imageView->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
  // The image clips, not its wrap, so the shadow useCircleArt gives the wrap is not cut off.
  imageView->setClipsToBounds(true);
  imageView->layer().setCornerRadius(3);
  imageViewWrap_->addSubview(imageView);
  extrasWrap_->addSubview(imageViewWrap_);
  addSubview(extrasWrap_);
}

bool FauxNav::pointInside(const platform::Point& point, const platform::Event* event) const {
  if (View::pointInside(point, event)) return true;
  // The pinned row is one bar height tall but the bar has only 20 to hold it, so at 44 the lower
  // 24 hang outside the bounds and would get no touches without this test. A row that is hidden or
  // almost clear does not count, which lets touches through to the page.
  return extrasWrap_ && !extrasWrap_->isHidden() && extrasWrap_->alpha() >= 0.01f &&
         extrasWrap_->frame().contains(point);
}

platform::AffineTransform FauxNav::extrasSlide(double fraction) const {
  // The row starts half a bar height low and rises into place: with a bar of 44 it is 22 down at
  // 0, 11 at 0.5 and 0 at 1.
  return platform::AffineTransform::translation(0, static_cast<platform::CGFloat>((1 - fraction) * navBarH_ / 2));
}

void FauxNav::setPinnedPlayButton(const platform::ViewPtr& button) {
  if (!extrasWrap_ || !button) return;
  // A button given directly replaces a maker still waiting to run.
  makePinnedPlayButton_ = nullptr;
  if (playBtn) playBtn->removeFromSuperview();
  playBtn = button;
  const auto f = button->frame();
  const platform::CGFloat nbH = extrasWrap_->bounds().height();
  button->setFrame({extrasWrap_->bounds().width() - kSideInset / 2 - f.width(), (nbH - f.height()) / 2, f.width(),
                    f.height()});
  button->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  extrasWrap_->addSubview(button);
}

void FauxNav::setPinnedPlayButtonMaker(std::function<platform::ViewPtr()> make) {
  if (!extrasWrap_) return;
  // The present button goes too, so the next one asked for comes from the new maker.
  if (playBtn) {
    playBtn->removeFromSuperview();
    playBtn = nullptr;
  }
  makePinnedPlayButton_ = std::move(make);
}

const platform::ViewPtr& FauxNav::pinnedPlayButton() {
  if (!playBtn && makePinnedPlayButton_) {
    // Moved out and cleared before the call, so a maker that asks for the pinned button again does
    // not call itself. It runs once: if it makes nothing, there is no second try until a new maker
    // is set.
    auto make = std::move(makePinnedPlayButton_);
    makePinnedPlayButton_ = nullptr;
    setPinnedPlayButton(make());
  }
  return playBtn;
}

void FauxNav::bringExtrasToFront() {
  if (extrasWrap_) bringSubviewToFront(extrasWrap_);
  // The bar itself is raised as well, since the row hangs below it over the page and could
  // otherwise lie under a sibling view.
  if (auto parent = superview()) parent->bringSubviewToFront(shared());
}

void FauxNav::useCircleArt() {
  if (!imageViewWrap_ || !imageView) return;
  // Half the height of the square makes a circle: art 34 across gets a radius of 17.
  const platform::CGFloat radius = imageViewWrap_->bounds().height() / 2;
  imageViewWrap_->layer().setCornerRadius(radius);
  imageView->layer().setCornerRadius(radius);
  layout_metrics::addSoftShadowTo(imageViewWrap_.get());
  // Set after the shadow helper, so this opacity is the one that holds.
  imageViewWrap_->layer().setShadowOpacity(kCircleArtShadowOpacity);
}

void FauxNav::fadeTitle(double fraction) {
  currentPct_ = fraction;
  if (!showsPinnedItems_) {
    // Kept in a field, so a title made later starts with the alpha of the last fade.
    titleAlpha_ = static_cast<platform::CGFloat>(fraction);
    if (title_) title_->setAlpha(*titleAlpha_);
    // The extras stay away while the screen forbids them (the page's inline search shows).
    if (extrasWrap_) extrasWrap_->setAlpha(0);
    return;
  }
  if (!extrasWrap_) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  // The extras show from here on: their play button is there before they do.
  if (f > 0) pinnedPlayButton();
  extrasWrap_->setUserInteractionEnabled(f > kExtrasTouchFrom);
  // The animation blocks hold the row and not the bar, so a running spring does not prolong the
  // bar's life.
  auto wrap = extrasWrap_;
  if (f >= 1) {
    // Further calls at 1 or above must not start the spring again.
    if (extrasPinned_) return;
    extrasPinned_ = true;
    const auto pinned = extrasSlide(1);
    platform::View::animate(kExtrasSpringDuration, 0, kExtrasPinDamping, 0, 0, [wrap, pinned] {
      wrap->setAlpha(1);
      wrap->setTransform(pinned);
    });
    return;
  }
  const auto slide = extrasSlide(f);
  const auto alpha = static_cast<platform::CGFloat>(f);
  // The first step below 1 after pinning is animated; later ones set alpha and slide directly, so
  // the row follows the fraction without lag.
  if (extrasPinned_) {
    extrasPinned_ = false;
    platform::View::animate(kExtrasSpringDuration, 0, kExtrasUnpinDamping, 0, 0, [wrap, slide, alpha] {
      wrap->setAlpha(alpha);
      wrap->setTransform(slide);
    });
    return;
  }
  wrap->setAlpha(alpha);
  wrap->setTransform(slide);
}

void FauxNav::fadeFillAndBevel(double alpha) {
  fadeOnlyFill(alpha);
  fadeOnlyBevel(alpha);
}
void FauxNav::fadeOnlyFill(double alpha) {
  fillAlpha_ = static_cast<platform::CGFloat>(alpha);
  // An alpha of 0 is only remembered while there is no fill; the first positive one makes it. Once
  // made, the fill gets each value, so it can fade back to 0. The field is set first because
  // fill() reads it.
  if (fill_ || fillAlpha_ > 0) fill()->setAlpha(fillAlpha_);
}
void FauxNav::fadeOnlyBevel(double alpha) {
  bevelAlpha_ = static_cast<platform::CGFloat>(alpha);
  // Works as in fadeOnlyFill: no hairline is made for an alpha of 0.
  if (bevel_ || bevelAlpha_ > 0) bevel()->setAlpha(bevelAlpha_);
}

std::size_t FauxNav::backdropCount() const {
  // The count serves as the index for the title, so it covers only backdrop views that are still
  // in this bar; one moved to another parent would put the title too high.
  return (fill_ && fill_->superviewPtr() == this ? 1 : 0) + (shadow_ && shadow_->superviewPtr() == this ? 1 : 0);
}

const platform::ViewPtr& FauxNav::fill() {
  if (fill_) return fill_;
  fill_ = platform::View::create(bounds());
  fill_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  fill_->setBackgroundColor(Styles_n::bgColor());
  fill_->setAlpha(fillAlpha_);
  // Under everything else the bar holds.
  insertSubview(fill_, 0);
  return fill_;
}

const platform::ViewPtr& FauxNav::bevel() {
  if (bevel_) return bevel_;
  const auto b = bounds();
  shadow_ = platform::View::create({0, b.height(), b.width(), 2});
  shadow_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  shadow_->setBackgroundColor(platform::Color::clearColor());
  // The holder begins at the bar's bottom edge and the line sits 0.5 above the holder's top, so
  // the line covers the last half point of the bar.
  bevel_ = platform::View::create({0, -0.5f, b.width(), 0.5f});
  bevel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  bevel_->setBackgroundColor(Styles_n::bevelColor());
  bevel_->setUserInteractionEnabled(false);
  bevel_->setAlpha(bevelAlpha_);
  shadow_->addSubview(bevel_);
  // Over the fill, under the rest.
  insertSubview(shadow_, fill_ && fill_->superviewPtr() == this ? 1 : 0);
  return bevel_;
}

void FauxNav::alignLeft() {
  if (title_) title_->titleLabel()->setTextAlignment(platform::TextAlignment::Left);
  // Kept even without a title: makeTitle reads it for the alignment, and the title styles depend
  // on it.
  isCentered_ = false;
  setLabelStyles();
}

void FauxNav::alignCenter() {
  if (title_) title_->titleLabel()->setTextAlignment(platform::TextAlignment::Center);
  isCentered_ = true;
  setLabelStyles();
}

std::shared_ptr<platform::Button> FauxNav::iconButton() const {
  return platform::Button::create(
      {0, 0, static_cast<platform::CGFloat>(alignedButtonWidth()), static_cast<platform::CGFloat>(navBarH_)});
}

void FauxNav::addBacking(platform::Button& button, const char* image, const platform::EdgeInsets& imageInsets) const {
  const auto nbH = static_cast<platform::CGFloat>(navBarH_);
  const platform::CGFloat side = kBackingScale * nbH;
  const platform::Rect frame{(static_cast<platform::CGFloat>(alignedButtonWidth()) - side) / 2, kBackingTop * nbH, side,
                             side};
  auto backing = platform::View::create(frame);
  backing->layer().setCornerRadius(side / 2);
  backing->setClipsToBounds(true);
  backing->setBackgroundColor(platform::Color::grey(18 / 255.0f, 1));
  backing->layer().setOpacity(kBackingOpacity);
  // Neither the disc nor the inner button takes touches, so a tap on them lands on the outer
  // button that the caller gets.
  backing->setUserInteractionEnabled(false);
  button.addSubview(backing);
  // The image sits beside the disc and not inside it, so the disc's low opacity does not dim it.
  auto inner = platform::Button::create(frame);
  inner->setImage(shell_images::templateImage(image), platform::kControlStateNormal);
  inner->setTintColor(platform::Color::whiteColor());
  inner->imageView()->setContentMode(platform::ContentMode::Center);
  inner->setImageEdgeInsets(imageInsets);
  inner->setUserInteractionEnabled(false);
  button.addSubview(inner);
}

std::shared_ptr<platform::Button> FauxNav::getBackButton() const {
  return getBackButtonWithLabel(Styles_n::backButtonLabel());
}

std::shared_ptr<platform::Button> FauxNav::getBackButtonWithLabel(const std::string& text) const {
  // An empty text chooses the icon on a disc; with text the button is as wide as its label needs.
  if (text.empty()) {
    auto button = iconButton();
    addBacking(*button, kBackImage, {1, -2, 1, 2});
    return button;
  }
  const std::string label = Styles_n::backButtonLabel();
  const auto font = Font_n::navBarButton();
  // The measured width is rounded up, then gets 1 and the room for the image: 40.3 becomes 41 + 1
  // + 30 = 72.
  const float width = std::ceil(Util::stringWidth(label, font)) + 1.0f + kBackTextExtra;
  auto button = platform::Button::create({0, 0, width, static_cast<platform::CGFloat>(navBarH_)});
  button->titleLabel()->setFont(font);
  button->setTitleColor(Styles_n::fillColor(), platform::kControlStateNormal);
  button->setTitle(label, platform::kControlStateNormal);
  button->setImage(shell_images::templateImage(kBackImage), platform::kControlStateNormal);
  button->imageView()->setTintColor(Styles_n::fillColor());
  button->imageView()->setContentMode(platform::ContentMode::Center);
  button->setImageEdgeInsets({3, 2, 0, 0});
  button->setTitleEdgeInsets({1, 13, 0, 0});
  return button;
}

std::shared_ptr<platform::Button> FauxNav::getCloseButton() const {
  auto button = iconButton();
  button->setImage(shell_images::templateImage(kCloseImage), platform::kControlStateNormal);
  button->setTintColor(Styles_n::fillColor());
  button->imageView()->setContentMode(platform::ContentMode::Center);
  button->setImageEdgeInsets({0, -8, 0, 0});
  return button;
}

std::shared_ptr<platform::Button> FauxNav::getDeleteButton() const {
  auto button = iconButton();
  button->setImage(shell_images::templateImage(kDeleteImage), platform::kControlStateNormal);
  // A fixed colour, not one from the styles, so the button looks the same in each interface mode
  // when made.
  button->setTintColor(platform::Color::rgb(243 / 255.0f, 70 / 255.0f, 74 / 255.0f));
  button->imageView()->setContentMode(platform::ContentMode::Center);
  button->setImageEdgeInsets({0, -8, 0, 0});
  button->setHidden(false);
  return button;
}

std::shared_ptr<platform::Button> FauxNav::getOptionsButton(bool withBacking) const {
  auto button = iconButton();
  if (withBacking) {
    // The outer button stays without an image here, because the inner one already draws it.
    addBacking(*button, kOptionsImage, {});
    return button;
  }
  button->setImage(shell_images::templateImage(kOptionsImage), platform::kControlStateNormal);
  button->setTintColor(Styles_n::fillColor());
  button->imageView()->setContentMode(platform::ContentMode::Center);
  return button;
}

void FauxNav::setLeftBarButtonItems(std::vector<platform::ViewPtr> items) {
  // An empty list clears the side. The refresh also places the title under the alignment in force,
  // so alignLeft or alignCenter should be called before the items are given.
  left_ = std::move(items);
  refreshButtons();
}

void FauxNav::setRightBarButtonItems(std::vector<platform::ViewPtr> items) {
  // The items are laid out from left to right in the order given, so the last one is nearest the
  // bar's edge.
  right_ = std::move(items);
  refreshButtons();
}

}  // namespace melvo
