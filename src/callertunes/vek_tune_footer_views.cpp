/*
 * Builds the view trees of two footers in code and styles them. Each nib builder lays out icon,
 * texts and card for a 375-point width, then fills the owner's outlets and wires its tap, provided
 * the owner is of the matching class. setupUI works on those outlets, so it styles only what has
 * been filled by then; unset ones are skipped. updateUIMode sets nothing but colours and can be
 * run again alone. A tap goes from recognizer or button to a method of the view, and from there to
 * the weakly held delegate.
 */
#include "callertunes/vek_tune_footer_views.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/string_extensions.h"
#include "foundation_ui/view_extensions.h"
#include "modules/module_tile_support.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/tap_gesture_recognizer.h"

namespace melvo {

namespace {

namespace pf = platform;

// The frames below are worked out for this width; their autoresizing masks stretch or recentre
// them when the content gets another one.
constexpr pf::CGFloat kFooterNibWidth = 375;
constexpr pf::CGFloat kFooterSide = 27;
constexpr pf::CGFloat kFooterIconSide = 44;
constexpr pf::CGFloat kFooterIconPadding = 10;
constexpr int kFooterBoldWeight = 3;
constexpr int kFooterRegularWeight = 1;
constexpr pf::CGFloat kFooterHairline = 1;

// Round icon frame with its image view, centred at the top of the content.
void addFooterIcon(pf::View& content, pf::ViewPtr& container, std::shared_ptr<pf::ImageView>& image) {
  // (375 - 44) / 2 puts the frame 165.5 points from the left. Both side margins flex, so it keeps
  // its size and stays centred as the content's width changes.
  container = pf::View::create({(kFooterNibWidth - kFooterIconSide) / 2, 0, kFooterIconSide, kFooterIconSide});
  container->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  image = pf::ImageView::create(container->bounds());
  // Center shows the image at its own size instead of scaling it to the 44-point frame.
  image->setContentMode(pf::ContentMode::Center);
  container->addSubview(image);
  content.addSubview(container);
}

// The icon padded by 10 by 10, as a template tinted in the accent; none when the image is missing.
void setFooterIcon(const std::shared_ptr<pf::ImageView>& view, const char* name) {
  if (!view) return;
  pf::ImagePtr padded;
  // An unknown name leaves `padded` null, and setting null below also clears an icon shown before.
  if (auto icon = pf::ImageRegistry::shared().find(name)) {
    padded = ImageExtension::addImagePadding(*icon, kFooterIconPadding, kFooterIconPadding);
  }
  // A template image gives only its shape; the colour comes from the view's tint, set next.
  view->setImage(padded ? padded->withRenderingMode(pf::RenderingMode::AlwaysTemplate) : nullptr);
  view->setTintColor(Styles_n::highlightColor());
}

// Sets the border's width but not its colour, which comes from the views' updateUIMode. The
// outline needs both.
void roundFooterFrame(pf::View& view) {
  module_tiles::makeCircular(view);
  view.layer().setBorderWidth(1);
}

// Starts at the parent's present width and stretches with it. The line has no colour yet, so
// callers keep the returned view in an outlet for updateUIMode to colour.
pf::ViewPtr addFooterHairline(pf::View& parent, pf::CGFloat y) {
  auto line = pf::View::create({0, y, parent.bounds().width(), kFooterHairline});
  line->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  parent.addSubview(line);
  return line;
}

// The builder captures nothing and makes a fresh tree on each run. An owner of another class still
// gets the content back, but with no outlets set and no tap wired.
void registerQuickActionNib(pf::NibRegistry& registry) {
  registry.registerNib(VekTuneQuickActionView::kNibName, [](const std::shared_ptr<void>& owner) {
    constexpr pf::CGFloat height = 190;
    // 375 - 2 * 27 leaves 321 points for the texts and the row.
    const pf::CGFloat width = kFooterNibWidth - 2 * kFooterSide;
    auto content = pf::View::create({0, 0, kFooterNibWidth, height});
    pf::ViewPtr iconFrame;
    std::shared_ptr<pf::ImageView> icon;
    addFooterIcon(*content, iconFrame, icon);
    // The offsets are fixed and must be changed together: icon 0 to 44, title 52 to 72, subtitle
    // 76 to 108, card 124 to 180, which leaves 10 points of the 190 below the card.
    auto top = module_tiles::addLabel(*content, {kFooterSide, 52, width, 20}, pf::kAutoresizingFlexibleWidth, 1);
    auto sub = module_tiles::addLabel(*content, {kFooterSide, 76, width, 32}, pf::kAutoresizingFlexibleWidth, 2);
    top->setTextAlignment(pf::TextAlignment::Center);
    sub->setTextAlignment(pf::TextAlignment::Center);

    // The card takes the full width so that its hairlines run from edge to edge; only the row
    // inside is inset.
    auto card = pf::View::create({0, 124, kFooterNibWidth, 56});
    card->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(card);
    auto topLine = addFooterHairline(*card, 0);
    auto row = pf::StackView::create({kFooterSide, kFooterHairline, width, 54});
    row->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    row->setAxis(pf::LayoutAxis::Horizontal);
    // Caption and current choice get half of the row each, 160.5 of 321 points. The stack view
    // sets their final frames, so those given below are only starting sizes.
    row->setDistribution(pf::StackViewDistribution::FillEqually);
    auto caption = pf::Label::create({0, 0, width / 2, 54});
    auto current = pf::Label::create({0, 0, width / 2, 54});
    current->setTextAlignment(pf::TextAlignment::Right);
    row->addArrangedSubview(caption);
    row->addArrangedSubview(current);
    card->addSubview(row);
    // Halfway down the card and hidden from the start. updateUIMode colours it with the other two,
    // so unhiding it is enough to show it.
    auto centreLine = addFooterHairline(*card, 28);
    centreLine->setHidden(true);
    auto bottomLine = addFooterHairline(*card, 55);

    // The pointer goes back to pf::View before the class is tested, so the owner must have been
    // passed as a pointer to pf::View; any other type would be misread. A null owner ends up as a
    // null `view`.
    auto view = std::dynamic_pointer_cast<VekTuneQuickActionView>(std::static_pointer_cast<pf::View>(owner));
    if (view) {
      view->topImageContainer = iconFrame;
      view->topImageView = icon;
      view->topLabel = top;
      view->subLabel = sub;
      view->containerView = card;
      view->quickActionStackView = row;
      view->quickActionLabel = caption;
      view->currentQuickActionLabel = current;
      view->topBorder = topLine;
      view->centreBorder = centreLine;
      view->bottomBorder = bottomLine;
      auto tap = std::make_shared<pf::TapGestureRecognizer>();
      // The view owns the row through its outlet, and the row carries the recognizer. A strong
      // capture here would close that ring and keep the view alive for good.
      std::weak_ptr<VekTuneQuickActionView> weak = view;
      tap->addTarget([weak](pf::GestureRecognizer&) {
        if (auto self = weak.lock()) self->quickActionStackViewTapped();
      });
      pf::addGestureRecognizer(row, tap);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

// Works like the quick-action builder with its own offsets: icon 0 to 44, title 52 to 74, subtitle
// 78 to 110, card 122 to 192, within a height of 200.
void registerSearchMoreNib(pf::NibRegistry& registry) {
  registry.registerNib(SearchMoreVekTuneView::kNibName, [](const std::shared_ptr<void>& owner) {
    constexpr pf::CGFloat height = 200;
    const pf::CGFloat width = kFooterNibWidth - 2 * kFooterSide;
    auto content = pf::View::create({0, 0, kFooterNibWidth, height});
    pf::ViewPtr iconFrame;
    std::shared_ptr<pf::ImageView> icon;
    addFooterIcon(*content, iconFrame, icon);
    auto top = module_tiles::addLabel(*content, {kFooterSide, 52, width, 22}, pf::kAutoresizingFlexibleWidth, 1);
    auto sub = module_tiles::addLabel(*content, {kFooterSide, 78, width, 32}, pf::kAutoresizingFlexibleWidth, 2);
    top->setTextAlignment(pf::TextAlignment::Center);
    sub->setTextAlignment(pf::TextAlignment::Center);
    // Inset by 27 on both sides, unlike the full-width card of the other footer, because
    // setupLayers draws a border all round it.
    auto card = pf::View::create({kFooterSide, 122, width, 70});
    card->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(card);
    // 321 - 32 gives a width of 289 with 16 points free on each side; 13 + 44 + 13 = 70 centres
    // the button in the card's height.
    auto button = pf::Button::create({16, 13, width - 32, 44});
    button->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    // Title and title colour are set here once; setupUI and updateUIMode leave both alone, so they
    // are the same in each mode.
    button->setTitle(std::string(SearchMoreVekTuneView::kButtonTitle));
    button->setTitleColor(pf::Color::whiteColor());
    card->addSubview(button);

    auto view = std::dynamic_pointer_cast<SearchMoreVekTuneView>(std::static_pointer_cast<pf::View>(owner));
    if (view) {
      view->topImageContainer = iconFrame;
      view->topImageView = icon;
      view->topLabel = top;
      view->subLabel = sub;
      view->bottomContainerView = card;
      view->searchMoreVekTuneButton = button;
      // Fires when the touch ends inside the button; sliding off before lifting the finger cancels
      // it.
      button->addTarget(view, &SearchMoreVekTuneView::searchMoreVekTuneAction, pf::kControlEventTouchUpInside);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void VekTuneQuickActionView::setupUI() {
  // The base setup goes first so that the values set here win wherever both touch the same
  // property.
  BaseView::setupUI();
  updateUIMode();
  setupFonts();
  setupText();
  setupLayers();
  setupImages();
}

// Colours only, each behind a null test, so it may run before the outlets are filled and again on
// each mode change.
void VekTuneQuickActionView::updateUIMode() {
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
  if (containerView) containerView->setBackgroundColor(Styles_n::menuBGColor());
  for (const auto& label : {topLabel, quickActionLabel}) {
    if (label) label->setTextColor(Styles_n::headerTitleColor());
  }
  for (const auto& label : {subLabel, currentQuickActionLabel}) {
    if (label) label->setTextColor(Styles_n::itemMetaColor());
  }
  if (topImageContainer) {
    topImageContainer->setBackgroundColor(Styles_n::newColor());
    topImageContainer->layer().setBorderColor(Styles_n::bevelColor());
  }
  for (const auto& line : {topBorder, bottomBorder, centreBorder}) {
    if (line) line->setBackgroundColor(Styles_n::bevelColor());
  }
}

// Caption and current choice share size 14; weight and colour alone tell them apart in the row.
void VekTuneQuickActionView::setupFonts() {
  if (topLabel) topLabel->setFont(Font_n::size(14, kFooterBoldWeight));
  if (subLabel) subLabel->setFont(Font_n::size(12, kFooterRegularWeight));
  if (quickActionLabel) quickActionLabel->setFont(Font_n::size(14, kFooterBoldWeight));
  if (currentQuickActionLabel) currentQuickActionLabel->setFont(Font_n::size(14, kFooterRegularWeight));
}

// Leaves currentQuickActionLabel alone, so running setupUI again does not wipe the choice its
// owner wrote there.
void VekTuneQuickActionView::setupText() {
  if (topLabel) topLabel->setText(kTopText);
  if (subLabel) subLabel->setText(kSubText);
  if (quickActionLabel) quickActionLabel->setText(kQuickActionText);
}

void VekTuneQuickActionView::setupLayers() {
  if (topImageContainer) roundFooterFrame(*topImageContainer);
}

void VekTuneQuickActionView::setupImages() { setFooterIcon(topImageView, kIconImage); }

void VekTuneQuickActionView::quickActionStackViewTapped() {
  // The locked pointer keeps the delegate alive until the call returns, even if its other holders
  // let go meanwhile.
  if (auto owner = delegate.lock()) owner->vekTuneQuickActionTapped();
}

// ---------------------------------------------------------------------------------------------

void SearchMoreVekTuneView::setupUI() {
  BaseView::setupUI();
  updateUIMode();
  setupFonts();
  if (topLabel) topLabel->setText(kTopText);
  if (subLabel) subLabel->setText(kSubText);
  setupLayers();
  setupImages();
}

void SearchMoreVekTuneView::updateUIMode() {
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
  if (bottomContainerView) {
    bottomContainerView->setBackgroundColor(Styles_n::menuBGColor());
    // Only the colour; setupLayers gives the border its width.
    bottomContainerView->layer().setBorderColor(Styles_n::bevelColor());
  }
  if (topLabel) topLabel->setTextColor(Styles_n::headerTitleColor());
  if (subLabel) subLabel->setTextColor(Styles_n::itemMetaColor());
  if (topImageContainer) {
    topImageContainer->setBackgroundColor(Styles_n::newColor());
    topImageContainer->layer().setBorderColor(Styles_n::bevelColor());
  }
  if (searchMoreVekTuneButton) searchMoreVekTuneButton->setBackgroundColor(Styles_n::highlightColor());
}

void SearchMoreVekTuneView::setupFonts() {
  if (topLabel) topLabel->setFont(Font_n::size(16, kFooterBoldWeight));
  if (subLabel) subLabel->setFont(Font_n::size(12, kFooterRegularWeight));
  // The button and its title label are tested separately, as either may be null.
  if (searchMoreVekTuneButton && searchMoreVekTuneButton->titleLabel()) {
    searchMoreVekTuneButton->titleLabel()->setFont(Font_n::size(16, kFooterBoldWeight));
  }
}

void SearchMoreVekTuneView::setupLayers() {
  if (topImageContainer) roundFooterFrame(*topImageContainer);
  if (bottomContainerView) bottomContainerView->layer().setBorderWidth(1);
  if (topImageView) {
    // Here the image view is rounded as well as its frame, and clipping cuts the icon to that
    // shape.
    module_tiles::makeCircular(*topImageView);
    topImageView->setClipsToBounds(true);
  }
  // Half the height makes fully round ends: 22 for the 44-point button. The height is read once,
  // so a later change of it needs this step again.
  if (searchMoreVekTuneButton) searchMoreVekTuneButton->layer().setCornerRadius(searchMoreVekTuneButton->frame().height() / 2);
}

void SearchMoreVekTuneView::setupImages() { setFooterIcon(topImageView, kIconImage); }

void SearchMoreVekTuneView::searchMoreVekTuneAction() {
  if (auto owner = delegate.lock()) owner->searchMoreVekTuneButtonAction();
}

// ---------------------------------------------------------------------------------------------

namespace vek_tune_footer {

// Has to run before either view is loaded from this registry, since the builders are looked up
// there by nib name.
void registerNibs(pf::NibRegistry& nibs) {
  registerQuickActionNib(nibs);
  registerSearchMoreNib(nibs);
}

}  // namespace vek_tune_footer

}  // namespace melvo
