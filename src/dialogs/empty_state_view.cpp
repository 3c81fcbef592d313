/*
 * Builds the card in code under the nib's name and then styles and fills it through the view's
 * outlets. The registered block runs when the nib is loaded: it makes the views, points the
 * owner's outlets at them and wires the button to the delegate call. The outlets are weak, so the
 * view tree owns the labels and the button, and each method skips an outlet that is empty.
 */
#include "dialogs/empty_state_view.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr std::uint32_t kSearchAgainColor = 0x2BC5B4;
constexpr pf::CGFloat kEmptyCardRadius = 4;
// The nib's layout: a card inset 20 points, the texts and the button inside it.
constexpr pf::CGFloat kNibWidth = 375;
constexpr pf::CGFloat kNibHeight = 220;
constexpr pf::CGFloat kNibCardInset = 20;
constexpr pf::CGFloat kNibCardPad = 16;

}  // namespace

void EmptyStateView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kNibWidth, kNibHeight});
    // 375 - 2 * 20 = 335 for the card, and 335 - 2 * 16 = 303 for the texts and the button. The
    // card is 220 - 40 = 180 high and the button ends at 112 + 44 = 156, leaving 24 points under
    // it.
    const pf::CGFloat cardWidth = kNibWidth - 2 * kNibCardInset;
    auto card = pf::View::create({kNibCardInset, kNibCardInset, cardWidth, kNibHeight - 2 * kNibCardInset});
    card->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    const pf::CGFloat inner = cardWidth - 2 * kNibCardPad;
    auto title = pf::Label::create({kNibCardPad, 20, inner, 22});
    title->setTextAlignment(pf::TextAlignment::Center);
    title->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    auto description = pf::Label::create({kNibCardPad, 48, inner, 48});
    description->setTextAlignment(pf::TextAlignment::Center);
    description->setNumberOfLines(0);
    description->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    auto button = pf::Button::create({kNibCardPad, 112, inner, 44});
    button->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    card->addSubview(title);
    card->addSubview(description);
    card->addSubview(button);
    content->addSubview(card);
    // The owner is the view that loads the nib (mode_aware::loadNibView passes the view).
    if (owner) {
      // The static cast is valid only if the owner was a `View` pointer when it became `void`; the
      // dynamic cast then turns away other kinds of view, which get the content without outlets or
      // a button action.
      if (auto view = std::dynamic_pointer_cast<EmptyStateView>(std::static_pointer_cast<pf::View>(owner))) {
        view->titleLabel = title;
        view->descriptionLabel = description;
        view->seachAgainButton = button;
        view->containerView = card;
        // The button ends up inside this view, so a strong capture in its action would keep the
        // two alive through each other.
        std::weak_ptr<EmptyStateView> weak = view;
        button->addAction(
            [weak](pf::Control&) {
              if (auto v = weak.lock()) v->searchAgainAction();
            },
            pf::kControlEventTouchUpInside);
      }
    }
    // The caller must put the content into a view or keep it, because the outlets alone do not
    // hold it and would become empty.
    return std::vector<pf::ViewPtr>{content};
  });
}

// Sets what does not depend on the colour mode, including the button's fixed colours; the mode's
// colours belong in `updateUIMode`.
void EmptyStateView::setupUI() {
  BaseView::setupUI();
  if (auto card = containerView.lock()) card->layer().setCornerRadius(kEmptyCardRadius);
  if (auto button = seachAgainButton.lock()) {
    button->setTitleColor(pf::Color::whiteColor());
    button->titleLabel()->setFont(Font_n::size(17, static_cast<int>(pf::FontWeight::Bold)));
    button->layer().setCornerRadius(kEmptyCardRadius);
    button->setBackgroundColor(pf::Color::fromInt(kSearchAgainColor));
    button->setTitle(std::string(kSearchAgainTitle));
  }
  if (auto title = titleLabel.lock()) title->setFont(Font_n::size(15, static_cast<int>(pf::FontWeight::Semibold)));
  if (auto description = descriptionLabel.lock()) {
    description->setFont(Font_n::size(12, static_cast<int>(pf::FontWeight::Semibold)));
  }
}

// The colours are read from `Styles_n` at each call, so a change of mode shows on the card only
// after this runs again.
void EmptyStateView::updateUIMode() {
  BaseView::updateUIMode();
  if (auto card = containerView.lock()) card->setBackgroundColor(Styles_n::subtleColor());
  if (auto title = titleLabel.lock()) title->setTextColor(Styles_n::itemTitleColor());
  if (auto description = descriptionLabel.lock()) description->setTextColor(Styles_n::itemMetaColor());
}

// The texts go straight into the labels and are not stored, so a call made before the nib has
// filled the outlets is lost.
void EmptyStateView::setData(const std::string& titleStr, const std::string& desctiptionStr) {
  if (auto title = titleLabel.lock()) title->setText(titleStr);
  if (auto description = descriptionLabel.lock()) description->setText(desctiptionStr);
}

void EmptyStateView::searchAgainAction() {
  // Without a delegate the tap does nothing.
  if (auto target = delegate.lock()) target->searchAgainTapped();
}

}  // namespace melvo
