// The state views and controls of the legacy base screen: loader, error and empty state,
// offline screen, table insets and overscroll fill, the toggle of a legacy tab strip, the
// search field and the call-to-action button.
#include <cmath>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/view_factory.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/log.h"
#include "platform/ui/appearance_registry.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_field.h"
#include "service/app_data_state.h"
#include "shell/legacy_base_view_controller.h"

namespace melvo {

namespace {
using platform::CGFloat;

constexpr const char* kLegacyLogDomain = "shell";
constexpr CGFloat kSideMargin = 15;
constexpr CGFloat kLegacyMessageGap = 12;
constexpr CGFloat kCloudWidth = 102;
constexpr CGFloat kCloudHeight = 74;
constexpr CGFloat kShadowWidth = 74;
constexpr CGFloat kShadowHeight = 4;
constexpr CGFloat kOfflineLabelInset = 80;
constexpr CGFloat kOnlineButtonHeight = 42;
constexpr double kCloudBobDuration = 3;
constexpr CGFloat kCloudRise = 12;
constexpr CGFloat kShadowShrink = 0.84f;
constexpr CGFloat kShadowFadedAlpha = 0.34f;
constexpr CGFloat kShadowRestAlpha = 0.84f;
constexpr CGFloat kSearchHeight = 44;
constexpr CGFloat kActionWidth = 201;
constexpr CGFloat kActionButtonHeight = 48;
// Room for the 48-point button with 15 points above and below it.
constexpr CGFloat kActionFloatingHeight = 78;
// Half of kActionButtonHeight, which makes the button's ends fully round.
constexpr CGFloat kActionRadius = 24;
constexpr CGFloat kToggleScale = 0.84f;
constexpr const char* kToggleAccessLabel = "toggle";
constexpr const char* kSearchAccessLabel = "search";
// Bar buttons inside search bars, app-wide.
constexpr const char* kSearchBarButtonClass = "SearchBar.BarButtonItem";
constexpr const char* kTitleTextAttributes = "titleTextAttributes";

// Turns a 0 to 255 level into the 0 to 1 range the colour class takes: 169 becomes about 0.66.
platform::Color grey(int level, float alpha = 1) { return platform::Color::grey(level / 255.0f, alpha); }
const platform::Color kSecondaryGrey = grey(169);
const platform::Color kHeadingGrey = grey(62);
const platform::Color kBackgroundGrey = grey(246);

CGFloat screenWidth() { return platform::Screen::main().bounds().width(); }
CGFloat screenHeight() { return platform::Screen::main().bounds().height(); }
}  // namespace

// ---------------------------------------------------------------- loader, error, empty

void MelvoVC::createLoader() {
  auto v = view();
  loadSpinner = std::make_shared<platform::ActivityIndicator>(v->bounds());
  // White is for a spinner over a header, unless showGraySpinner overrides it; a screen without a
  // header gets grey either way.
  loadSpinner->setStyle(hasHeader && !showGraySpinner ? platform::ActivityIndicatorStyle::White
                                                      : platform::ActivityIndicatorStyle::Gray);
  v->addSubview(loadSpinner);
  v->bringSubviewToFront(loadSpinner);
  // The spinner is only prepared here and stays stopped until a screen starts it. The restacking
  // that follows puts the offline view, tabs and bar above it again.
  loadSpinner->stopAnimating();
  restackViews();
}

void MelvoVC::showError(const std::string& message) { showError(kOopsTitle, message); }

void MelvoVC::showError(const std::string& titleText, const std::string& message) {
  auto v = view();
  // The view is rebuilt on each call, so the earlier one has to go first or the messages would lie
  // on top of each other.
  if (errorView) errorView->removeFromSuperview();
  // Height 0 is provisional: the real frame is set at the end, once both texts have been measured.
  errorView = platform::View::create({0, 0, v->bounds().width(), 0});
  errorView->setAutoresizingMask(platform::kAutoresizingFlexibleSize);

  CGFloat top = 0;
  CGFloat available = 0;
  if (hasHeader) {
    // With a header the message is centred in a square at the top of the screen, as high as the
    // screen is wide: at width 320 a 60-point message starts at y = 130.
    available = screenWidth();
  } else {
    auto tabs = tabBarController();
    // Only a tab bar known to be hidden frees its 48 points; without a tab bar controller the
    // space is still kept.
    const CGFloat tabBar = tabs && tabs->tabBar().isHidden() ? 0 : static_cast<CGFloat>(kTabBarHeight);
    top = static_cast<CGFloat>(topClearanceHeight());
    // The area between the bar and the tab bar. For a view 568 high with a 64-point clearance that
    // leaves 568 - 64 - 48 = 456, and a 60-point message starts at 64 + 198 = 262.
    available = v->bounds().height() - top - tabBar;
    if (tabs_OLD) {
      // The tab strip sits under the bar, so it pushes the area down and takes its height from it.
      top += tabs_OLD->frame().height();
      available -= tabs_OLD->frame().height();
    }
  }
  const platform::Color titleColor = hasHeader ? platform::Color::whiteColor() : kSecondaryGrey;
  const platform::Color messageColor = hasHeader ? platform::Color::grey(1, 0.62f) : kSecondaryGrey;
  const CGFloat width = errorView->bounds().width();

  const auto titleFont = Font::normalFont(15);
  auto titleLabel = Util::newLabel(titleText, titleColor, titleFont);
  const CGFloat titleHeight = Util::stringHeight(titleText, titleFont);
  titleLabel->setFrame({kSideMargin, 0, width - 2 * kSideMargin, titleHeight});
  titleLabel->setTextAlignment(platform::TextAlignment::Center);
  titleLabel->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);

  platform::TextAttributes messageStyle;
  messageStyle.font = Font::normalFont(12);
  messageStyle.foregroundColor = messageColor;
  const platform::AttributedString messageText(message, messageStyle);
  const CGFloat messageHeight = Util::multilineAttributedStringHeight(messageText, width);
  auto messageLabel = platform::Label::create({kSideMargin, titleHeight + kLegacyMessageGap, width - 2 * kSideMargin,
                                               messageHeight});
  messageLabel->setAttributedText(messageText);
  // 0 lifts the line limit, so a long message wraps instead of being cut.
  messageLabel->setNumberOfLines(0);
  messageLabel->setTextAlignment(platform::TextAlignment::Center);
  messageLabel->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  errorView->addSubview(titleLabel);
  errorView->addSubview(messageLabel);

  const CGFloat height = titleHeight + kLegacyMessageGap + messageHeight;
  // Rounded down to whole points to keep the text sharp. If the message is taller than the area,
  // the difference is negative and the view starts above top.
  errorView->setFrame({0, top + std::floor((available - height) / 2), width, height});
  v->addSubview(errorView);
  errorView->setHidden(false);
  // An error ends the loading, so callers need not stop the spinner themselves.
  if (loadSpinner) loadSpinner->stopAnimating();
  restackViews();
}

// Keeps the view in the hierarchy, while removeErrorView also lets go of it. A later showError
// works after either, because it builds a new view.
void MelvoVC::hideError() {
  if (errorView) errorView->setHidden(true);
}

void MelvoVC::removeErrorView() {
  if (errorView) errorView->removeFromSuperview();
  errorView = nullptr;
}

// ---------------------------------------------------------------- offline

void MelvoVC::showOffline(bool offline) {
  // Only the change from online to offline returns to the root screen. Repeated calls, such as the
  // one from iPadAdjustments, must not pop, so this has to be tested before showingOffline is
  // updated.
  if (offline && !showingOffline) {
    if (auto nc = navigationController()) nc->popToRoot(false);
  }
  showingOffline = offline;
  if (offlineView) {
    // Already hidden and still online: nothing to do. In the other cases an existing view is
    // reused and only its animation and visibility change.
    if (offlineView->isHidden() && !offline) return;
  } else {
    auto v = view();
    // The text goes into the label only when the view is first built, so a derived screen has to
    // set offlineString before the first call.
    if (offlineString.empty()) offlineString = kDefaultOfflineString;
    offlineView = platform::View::create(v->bounds());
    offlineView->setBackgroundColor(kBackgroundGrey);
    offlineView->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    const CGFloat width = offlineView->bounds().width();
    auto content = platform::View::create({0, 0, width, 0});
    content->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);

    auto& images = platform::ImageRegistry::shared();
    // At width 320 the cloud starts at 109 and its shadow at 109 + 14 = 123, which puts both
    // centres at 160.
    const CGFloat cloudX = std::ceil((width - kCloudWidth) / 2);
    cloud = platform::ImageView::create({cloudX, 0, kCloudWidth, kCloudHeight});
    cloud->setImage(images.image(kCloudImage));
    cloud->layer().shouldRasterize = true;
    shadow = platform::ImageView::create({cloudX + std::ceil((kCloudWidth - kShadowWidth) / 2),
                                          kCloudHeight + kLegacyMessageGap, kShadowWidth, kShadowHeight});
    shadow->setImage(images.image(kCloudShadowImage));
    shadow->layer().shouldRasterize = true;
    // Added before the cloud, so the cloud is drawn over its shadow.
    content->addSubview(shadow);
    content->addSubview(cloud);

    platform::TextAttributes body;
    body.font = Font::normalFont(14);
    body.foregroundColor = kSecondaryGrey;
    // The whole text gets the body style first; the heading's range is then restyled on top of it.
    platform::AttributedString text(std::string(kOfflineHeading) + "\n" + offlineString, body);
    platform::TextAttributes heading;
    heading.font = Font::normalFont(16);
    heading.foregroundColor = kHeadingGrey;
    text.addAttributes(heading, text.find(kOfflineHeading));
    const CGFloat labelWidth = width - 2 * kOfflineLabelInset;
    const CGFloat labelY = shadow->frame().minY() + 21;
    // The height is measured at the label's own width, 160 points on a 320-point screen, so that
    // the wrapped text fits.
    auto label = platform::Label::create(
        {kOfflineLabelInset, labelY, labelWidth, Util::multilineAttributedStringHeight(text, labelWidth)});
    label->setAttributedText(text);
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::TextAlignment::Center);
    content->addSubview(label);

    auto online = Util::newOutlineButton(
        kGoOnlineTitle, {cloudX, label->frame().maxY() + 21, kCloudWidth, kOnlineButtonHeight}, kSecondaryGrey,
        kSecondaryGrey, kSecondaryGrey, platform::Color::whiteColor(), Font::normalFont(15));
    online->layer().setCornerRadius(kOnlineButtonHeight / 2);
    online->addTarget(weakSelf().lock(), &MelvoVC::setOnline, platform::kControlEventTouchUpInside);
    content->addSubview(online);

    // The button is the lowest element, so its lower edge is the height of the whole block, which
    // can now be centred.
    const CGFloat contentHeight = online->frame().maxY();
    content->setFrame({0, std::floor((offlineView->bounds().height() - contentHeight) / 2), width, contentHeight});
    offlineView->addSubview(content);
    v->addSubview(offlineView);
    // Must run while the new view is still visible: restackViews passes over a hidden offline
    // view. The tabs and the bar end up above it.
    restackViews();
  }
  // Clears the earlier animation and puts both images at their starting state. Without this a
  // repeated call would begin from the raised cloud and the faded shadow, and the bob would have
  // no distance left to travel.
  resetCloudAnimation();
  // The copies keep both images alive for the animation block, independently of the fields.
  auto c = cloud;
  auto s = shadow;
  // Repeats back and forth, 3 seconds each way: the cloud rises 12 points while its shadow shrinks
  // from 74 to about 62 points and fades from 0.84 to 0.34, as if the cloud were moving away from
  // the ground.
  platform::View::animate(
      kCloudBobDuration, 0,
      platform::kAnimationRepeat | platform::kAnimationAutoreverse | platform::kAnimationAllowUserInteraction,
      [c, s] {
        c->setTransform(platform::AffineTransform::translation(0, -kCloudRise));
        s->setTransform(platform::AffineTransform::scale(kShadowShrink, kShadowShrink));
        s->setAlpha(kShadowFadedAlpha);
      });
  // Comes last, so a first call with offline false builds the view but leaves it hidden.
  offlineView->setHidden(!offline);
}

void MelvoVC::resetCloudAnimation() {
  // Both images are missing until showOffline has built the view, so each is checked on its own.
  if (cloud) {
    cloud->layer().removeAllAnimations();
    cloud->setTransform(platform::AffineTransform::identity());
  }
  if (shadow) {
    shadow->layer().removeAllAnimations();
    shadow->setTransform(platform::AffineTransform::identity());
    shadow->setAlpha(kShadowRestAlpha);
  }
}

// Only passes the wish on; this method does not itself touch showingOffline or the offline view,
// which follow through showOffline.
void MelvoVC::setOnline() { AppDataState::getSingleton().goOnlineModal(); }

void MelvoVC::orientationChange() { iPadAdjustments(); }

void MelvoVC::iPadAdjustments() {
  // showingOffline is already true here, so this restarts the cloud's animation without returning
  // to the root screen.
  if (showingOffline) showOffline(true);
  if (auto* child = dynamic_cast<LegacyChildRelay*>(childVC.get())) child->iPadRefreshLayout();
}

// ---------------------------------------------------------------- table

std::shared_ptr<platform::TableView> MelvoVC::setInsetsForTable(const std::shared_ptr<platform::TableView>& table,
                                                                const platform::ViewController* screen) {
  if (!table) return table;
  platform::EdgeInsets insets;
  // Without a bar only the 48 points of the tab bar are kept free at the bottom.
  if (!navBar) {
    insets = {0, 0, static_cast<CGFloat>(kTabBarHeight), 0};
  } else if (const auto* legacy = dynamic_cast<const MelvoVC*>(screen)) {
    auto parentVC = legacy->getParentVC();
    if (parentVC && parentVC->hideNavBar) {
      // The parent hides the shared bar, so the table has to clear this screen's own one. The
      // status bar part is taken off: a 64-point bar gives a top inset of 44. With a bar but no
      // such parent the insets keep their default.
      insets = {navBar->frame().height() - static_cast<CGFloat>(statusBarHeight()), 0,
                static_cast<CGFloat>(kTabBarHeight), 0};
    }
  }
  table->setContentInset(insets);
  // The indicators get the same insets, so they run along the visible part of the table and not
  // under the bars.
  table->scrollIndicatorInsets = insets;
  return table;
}

void MelvoVC::addScrollFill(platform::TableView& table, double height) {
  const CGFloat width = table.bounds().width();
  auto footer = platform::View::create({0, 0, width, static_cast<CGFloat>(height)});
  // The fill is a full screen high inside a footer that is almost flat by default (0.01). It hangs
  // out below the footer, so pulling past the last row shows the screen's colour while the content
  // hardly grows. Clipping the footer would cut it off.
  auto fill = platform::View::create({0, 0, width, screenHeight()});
  // The colour is copied once; if the view is not loaded yet, the fill gets none.
  if (auto v = viewIfLoaded()) fill->setBackgroundColor(v->backgroundColor());
  footer->insertSubview(fill, 0);
  table.setTableFooterView(footer);
}

// ---------------------------------------------------------------- tabs and toggle

void MelvoVC::initToggle(const std::string& text, std::function<void()> action) {
  platform::TextAttributes style;
  style.font = Font::normalFont(12);
  style.foregroundColor = kSecondaryGrey;
  initToggleWithAttributes(platform::AttributedString(text, style), std::move(action));
}

void MelvoVC::initToggleWithAttributes(const platform::AttributedString& text, std::function<void()> action) {
  // A derived screen has to set tabs_OLD before this call, because the button takes its bounds and
  // the switch its background colour from it.
  initTabs(Value(), false);
  if (!tabs_OLD) return;  // nothing to put the toggle in
  auto button = platform::Button::create(tabs_OLD->bounds());
  button->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  // Calling an empty std::function throws, so a toggle without an action gets no handler at all.
  if (action) {
    button->addAction([action](platform::Control&) { action(); }, platform::kControlEventTouchUpInside);
  }
  // One pixel is enough, as a background image is stretched over the whole button.
  button->setBackgroundImage(platform::Image::filled(1, 1, platform::Color::grey(0, 0.04f)),
                             platform::kControlStateHighlighted);

  tabToggle = platform::Switch::create();
  tabToggle->setTransform(platform::AffineTransform::scale(kToggleScale, kToggleScale));
  // Read after the scaling, so the size is the one seen on screen. The switch is then placed 10
  // points from the right edge: 50 wide on a 320-point button, it starts at x = 260.
  const auto sw = tabToggle->frame();
  const auto bb = button->bounds();
  tabToggle->setFrame({bb.width() - sw.width() - 10, (bb.height() - sw.height()) / 2, sw.width(), sw.height()});
  tabToggle->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  tabToggle->setOnTintColor(Styles_n::highlightColor());
  tabToggle->setBackgroundColor(tabs_OLD->backgroundColor());
  tabToggle->layer().setCornerRadius(18);
  // Taps go through to the button, so the switch does not flip by itself: the action decides, and
  // setTabToggleOn shows the result.
  tabToggle->setUserInteractionEnabled(false);
  button->addSubview(tabToggle);

  auto label = platform::Label::create({kSideMargin, 0, bb.width() - 2 * kSideMargin, bb.height()});
  label->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  if (!text.empty()) label->setAttributedText(text);
  button->addSubview(label);
  // The button is read out as one element in place of its label and switch.
  button->setIsAccessibilityElement(true);
  button->accessibilityLabel = kToggleAccessLabel;
  // Index 0 puts the button behind whatever the strip already contains.
  tabs_OLD->insertSubview(button, 0);
}

void MelvoVC::setTabToggleOn(bool on) {
  if (tabToggle) tabToggle->setOn(on, true);
}

// ---------------------------------------------------------------- search field

void MelvoVC::initSearchFieldFor(const std::shared_ptr<platform::TableView>& table) {
  if (!table) return;
  // Kept for searchBarTextDidEndEditing, which scrolls this table back to its first row.
  searchTable = table;
  const platform::Rect frame{0, 0, table->bounds().width(), kSearchHeight};
  // The search bar sits in a wrapper view, which is what becomes the table's header and stretches
  // with its width.
  auto header = platform::View::create(frame);
  header->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  searchBar = platform::SearchBar::create(frame);
  searchBar->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  searchBar->setShowsCancelButton(false);
  searchBar->setBackgroundColor(table->backgroundColor());
  // An empty image replaces the bar's own background, so the table colour set above shows through.
  searchBar->backgroundImage = platform::Image::blank(0, 0);
  searchBar->setTintColor(Styles_n::highlightColor());
  searchBar->placeholder = kSearchPlaceholder;
  searchBar->setIsAccessibilityElement(true);
  searchBar->accessibilityLabel = kSearchAccessLabel;
  // The text field is looked for exactly two levels down. If the bar is built differently, no
  // field is found and the default font simply stays.
  for (const auto& level1 : searchBar->subviews()) {
    for (const auto& level2 : level1->subviews()) {
      if (auto* field = dynamic_cast<platform::TextField*>(level2.get())) field->setFont(Font::normalFont(12));
    }
  }
  auto& appearance = platform::AppearanceRegistry::shared();
  platform::TextAttributes normal;
  normal.font = Font::normalFont(12);
  normal.foregroundColor = kSecondaryGrey;
  platform::TextAttributes highlighted = normal;
  highlighted.foregroundColor = kHeadingGrey;
  // Registered for a class and not for this bar, so it reaches search bars on other screens too.
  // Repeating it is harmless, since each call sets the same values.
  appearance.set(kSearchBarButtonClass, kTitleTextAttributes, normal, platform::kControlStateNormal);
  appearance.set(kSearchBarButtonClass, kTitleTextAttributes, highlighted, platform::kControlStateHighlighted);
  header->addSubview(searchBar);
  table->setTableHeaderView(header);
}

// The cancel button is there only while editing; searchBarTextDidEndEditing takes it away again.
void MelvoVC::searchBarTextDidBeginEditing(platform::SearchBar& bar) { bar.setShowsCancelButton(true, true); }

void MelvoVC::searchBarTextDidEndEditing(platform::SearchBar& bar) {
  bar.setShowsCancelButton(false, true);
  // No table is known until initSearchFieldFor has run. The test below asks for the number of
  // sections first, so that section 0 is not queried when it does not exist.
  if (!searchTable) return;
  // An empty table has no first row to scroll to.
  if (searchTable->numberOfSections() > 0 && searchTable->numberOfRows(0) > 0) {
    searchTable->scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, true);
  } else {
    platform::logDebug(kLegacyLogDomain, "search field: no first row to scroll to");
  }
}

// ---------------------------------------------------------------- call to action

void MelvoVC::initViewAction(const std::string& titleText, std::function<void()> tap, bool fixed) {
  // A fixed button is placed at the bottom and added to the view here. Otherwise viewAction is
  // only built, and the screen has to put it where it wants it, for instance in a header.
  auto v = view();
  viewActionTap = std::move(tap);
  // Rounded up to a whole point: at width 320 the 201-point button starts at 60 instead of 59.5.
  viewAction = platform::View::create({std::ceil((v->bounds().width() - kActionWidth) / 2), 0, kActionWidth,
                                       fixed ? kActionButtonHeight : kActionFloatingHeight});
  viewAction->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                   platform::kAutoresizingFlexibleRightMargin);
  const unsigned sideMargins = platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin;

  viewActionBtn = platform::Button::create({0, fixed ? 0.0f : 15.0f, kActionWidth, kActionButtonHeight});
  viewActionBtn->setAutoresizingMask(sideMargins);
  viewActionBtn->layer().setCornerRadius(kActionRadius);
  // The background images are plain rectangles; without clipping they would cover the rounded
  // corners.
  viewActionBtn->setClipsToBounds(true);
  const auto fill = Styles_n::highlightColor();
  viewActionBtn->setBackgroundImage(platform::Image::filled(1, 1, fill), platform::kControlStateNormal);
  // tapColor may give nothing, in which case the pressed button keeps its normal colour.
  viewActionBtn->setBackgroundImage(platform::Image::filled(1, 1, Styles_n::tapColor(fill).value_or(fill)),
                                    platform::kControlStateHighlighted);
  viewActionBtn->titleLabel()->setFont(Font::semiboldFont(17));
  viewActionBtn->setTitle(titleText, platform::kControlStateNormal);
  // The tap goes through handleViewAction, which reads viewActionTap at that moment, so the action
  // can be exchanged later without touching the button.
  viewActionBtn->addTarget(weakSelf().lock(), &MelvoVC::handleViewAction, platform::kControlEventTouchUpInside);

  // In the floating form the backing lies 2 points lower than the button (17 against 15) and shows
  // as a faint edge beneath it; in the fixed form it lies exactly behind.
  auto backing = platform::View::create({0, fixed ? 0.0f : 17.0f, kActionWidth, kActionButtonHeight});
  backing->setAutoresizingMask(sideMargins);
  backing->setBackgroundColor(platform::Color::grey(0, 0.03f));
  backing->layer().setCornerRadius(kActionRadius);
  viewAction->addSubview(backing);
  viewAction->addSubview(viewActionBtn);

  if (!fixed) return;
  auto f = viewAction->frame();
  // Leaves 15 points above the tab bar: in a view 568 high, 568 - 48 - 15 - 48 = 457. The flexible
  // top margin set below keeps that distance when the height changes.
  f.origin.y = v->bounds().height() - f.height() - 15 - static_cast<CGFloat>(kTabBarHeight);
  viewAction->setFrame(f);
  viewAction->setAutoresizingMask(sideMargins | platform::kAutoresizingFlexibleTopMargin);
  backing->setBackgroundColor(platform::Color::grey(0, 0.04f));
  // The button clips its own layer and so cannot cast a shadow outside itself; this view behind it
  // does. Inset by 1 it measures 199 by 46, so it stays hidden behind the button and its radius
  // comes to 23.
  auto glow = platform::View::create(viewActionBtn->frame().insetBy(1, 1));
  glow->setAutoresizingMask(sideMargins);
  glow->setBackgroundColor(fill);
  glow->layer().setCornerRadius(glow->frame().height() / 2);
  glow->layer().setShadowColor(platform::Color::blackColor());
  glow->layer().setShadowOffset({0, 3.4f});
  glow->layer().setShadowOpacity(0.39f);
  glow->layer().setShadowRadius(4.3f);
  // Goes to the very back, under both the backing and the button.
  viewAction->insertSubview(glow, 0);
  v->addSubview(viewAction);
  v->bringSubviewToFront(viewAction);
}

void MelvoVC::handleViewAction() {
  // The action may be empty, and calling an empty std::function throws.
  if (viewActionTap) viewActionTap();
}

void MelvoVC::jigglePlayButton() {
  if (!viewAction) return;
  // The enlargement is set at once, outside the animation, so the button jumps from 201 to about
  // 241 points wide and only the way back to normal size is animated.
  viewAction->setTransform(platform::AffineTransform::scale(1.2f, 1.2f));
  // The copy keeps the view alive for the block, even if initViewAction replaces the field
  // meanwhile.
  auto target = viewAction;
  platform::View::animate(1, 0, 0.37, 0, platform::kAnimationCurveLinear,
                          [target] { target->setTransform(platform::AffineTransform::identity()); });
}

}  // namespace melvo
