#include "player_ui/player_callout.h"

#include <cmath>
#include <cstdint>

#include "content/display_texts.h"
#include "content/module_sections.h"
#include "content/media_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/view_extensions.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/ui/nib_registry.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "playback/player_logic.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr double kCalloutNibWidth = 375;
constexpr double kCalloutArtInset = 50;
constexpr double kCalloutMargin = 8;
constexpr double kCalloutButtonHeight = 28;
constexpr double kCalloutLabelGap = 4;
constexpr double kCalloutArtistSize = 42;
// How far the art reaches past its frame on every side: enough for the art's corners (radius 12)
// to cover the frame's (radius 4), whose colour would otherwise show as wedges at the corners
// (a radius-4 corner lies inside a radius-12 one once inset by (12 - 4) (1 - 1 / sqrt 2), 2.4).
constexpr pf::CGFloat kCalloutArtBleed = 3;
constexpr int kCalloutBold = 3;
constexpr int kCalloutSemibold = 2;
// How dark the shade over the art is at its top edge, where the card's first line lies.
constexpr float kTopShade = 0.5f;

void calloutShadow(const std::shared_ptr<pf::View>& view) {
  if (view) ViewExtension::addShadow(*view, {0, 3}, 10, 0.3f, pf::Color::blackColor());
}

}  // namespace

std::shared_ptr<PlayerCallout> PlayerCallout::create(const pf::Rect& frame, PlayerCalloutType type,
                                                     std::optional<Value> data,
                                                     std::shared_ptr<PlayerCalloutDelegate> delegate) {
  auto card = View::make<PlayerCallout>(frame);
  card->playerCalloutType = type;
  card->songData = std::move(data);
  card->delegate = std::move(delegate);
  card->setupView();
  return card;
}

double PlayerCallout::getHeightForWidth(double width) {
  const auto t = static_cast<std::int64_t>((width - 68 - 32) * 9);
  return static_cast<double>(t / 16 + 44) + 16.0;
}

void PlayerCallout::registerNib() {
  pf::NibRegistry::shared().registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    const double w = kCalloutNibWidth;
    const double h = getHeightForWidth(w);
    const double artW = w - 2 * kCalloutArtInset;
    const double artH = std::floor(artW * 9 / 16);
    auto content = pf::View::create({0, 0, static_cast<pf::CGFloat>(w), static_cast<pf::CGFloat>(h)});
    const pf::Rect artFrame{static_cast<pf::CGFloat>(kCalloutArtInset), static_cast<pf::CGFloat>(kCalloutMargin),
                            static_cast<pf::CGFloat>(artW), static_cast<pf::CGFloat>(artH)};
    auto outer = pf::View::create(artFrame);
    outer->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    auto holder = pf::View::create(
        pf::Rect{0, 0, artFrame.width(), artFrame.height()}.insetBy(-kCalloutArtBleed, -kCalloutArtBleed));
    auto art = pf::ImageView::create(holder->bounds());
    // The shade lies on the art, cut to the art's rounded corners as the art is: laid over the
    // whole frame its black lower corners (radius 4) would stand out past the art's.
    auto gradient = pf::View::create(art->bounds());
    for (const pf::ViewPtr& v : std::vector<pf::ViewPtr>{holder, art, gradient}) {
      v->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    }
    holder->addSubview(art);
    art->addSubview(gradient);
    outer->addSubview(holder);
    auto topStack = pf::StackView::create({10, 10, static_cast<pf::CGFloat>(artW - 20), 52});
    topStack->setAxis(pf::LayoutAxis::Vertical);
    topStack->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    // The button keeps its own width: stretched across the stack it would be a white band over
    // the art.
    topStack->setAlignment(pf::StackViewAlignment::Leading);
    // The words stand clear above the pill (label 20 + 4 + button 28 fill the stack's 52): with
    // no gap their baseline sat under 3 points above it.
    topStack->setSpacing(kCalloutLabelGap);
    auto topLabel = pf::Label::create({0, 0, topStack->bounds().width(), 20});
    auto button = pf::Button::create({0, 0, 140, static_cast<pf::CGFloat>(kCalloutButtonHeight)});
    topStack->addArrangedSubview(topLabel);
    topStack->addArrangedSubview(button);
    outer->addSubview(topStack);
    auto wrap = pf::View::create({10, static_cast<pf::CGFloat>(artH - kCalloutArtistSize - 10),
                                  static_cast<pf::CGFloat>(kCalloutArtistSize), static_cast<pf::CGFloat>(kCalloutArtistSize)});
    wrap->setAutoresizingMask(pf::kAutoresizingFlexibleTopMargin);
    auto artist = pf::ImageView::create(wrap->bounds());
    auto badge = pf::ImageView::create({28, 28, 14, 14});
    wrap->addSubview(artist);
    wrap->addSubview(badge);
    outer->addSubview(wrap);
    content->addSubview(outer);
    // The white title and meta lines sit on the art's dark lower edge, beside the artist's
    // picture: below the art they would be white on the card's background.
    const double textX = 10 + kCalloutArtistSize + 10;
    const double textWidth = artW - textX - 10;
    auto bottomStack = pf::StackView::create({static_cast<pf::CGFloat>(textX), static_cast<pf::CGFloat>(artH - 10 - 38),
                                              static_cast<pf::CGFloat>(textWidth), 38});
    bottomStack->setAxis(pf::LayoutAxis::Vertical);
    bottomStack->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
    auto title = pf::Label::create({0, 0, static_cast<pf::CGFloat>(textWidth), 20});
    auto subtitle = pf::Label::create({0, 0, static_cast<pf::CGFloat>(textWidth), 18});
    bottomStack->addArrangedSubview(title);
    bottomStack->addArrangedSubview(subtitle);
    outer->addSubview(bottomStack);
    if (auto view = std::static_pointer_cast<pf::View>(owner)) {
      if (auto* self = dynamic_cast<PlayerCallout*>(view.get())) {
        self->outerImageContainerView = outer;
        self->imageContainerView = holder;
        self->albumArtImageView = art;
        self->topGradientView = gradient;
        self->topStackView = topStack;
        self->topLabel = topLabel;
        self->topButton = button;
        self->bottomStackView = bottomStack;
        self->titleLabel = title;
        self->subtitleLabel = subtitle;
        self->artistWrap = wrap;
        self->artistImageView = artist;
        self->verifiedBadge = badge;
      }
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void PlayerCallout::setupView() {
  auto label = topLabel.lock();
  auto button = topButton.lock();
  auto title = titleLabel.lock();
  auto subtitle = subtitleLabel.lock();
  auto gradient = topGradientView.lock();
  auto outer = outerImageContainerView.lock();
  auto holder = imageContainerView.lock();
  auto art = albumArtImageView.lock();
  auto wrap = artistWrap.lock();
  auto artist = artistImageView.lock();
  // The nib supplies every outlet; a card without them has nothing to set up.
  if (!label || !button || !title || !subtitle || !gradient || !outer || !holder || !art || !wrap || !artist) return;
  label->setText(kTopText);
  button->setTitle(kButtonTitle, pf::kControlStateNormal);
  button->setTitleColor(pf::Color::blackColor().withAlpha(0.8f));
  button->setBackgroundColor(pf::Color::whiteColor());
  button->setImage(pf::ImageRegistry::shared().image(kButtonImage));
  button->titleLabel()->setFont(Font_n::size(12, kCalloutBold));
  button->setContentEdgeInsets({0, 13.5, 0, 13.5});
  button->layer().setCornerRadius(button->bounds().height() / 2);
  button->addTarget(std::static_pointer_cast<PlayerCallout>(shared()), &PlayerCallout::topButtonAction,
                    pf::kControlEventTouchUpInside);
  label->setFont(Font_n::size(12, kCalloutBold));
  label->setTextColor(pf::Color::whiteColor().withAlpha(0.8f));
  title->setFont(Font_n::condensedItemTitle());
  title->setTextColor(pf::Color::whiteColor());
  subtitle->setFont(Font_n::size(12, kCalloutSemibold));
  subtitle->setTextColor(pf::Color::whiteColor().withAlpha(0.7f));
  for (const auto& stack : {topStackView.lock(), bottomStackView.lock()}) {
    if (!stack) continue;
    if (auto parent = stack->superview()) parent->bringSubviewToFront(stack);
  }
  gradient->setBackgroundColor(pf::Color::clearColor());
  gradient->layer().setCornerRadius(4);
  gradient->layer().setMasksToBounds(true);
  gradient->layer().setBorderWidth(1);
  gradient->layer().setBorderColor(pf::Color::blackColor().withAlpha(0.05f));
  outer->layer().setCornerRadius(4);
  holder->setBackgroundColor(pf::Color::clearColor());
  holder->layer().setCornerRadius(12);
  art->layer().setCornerRadius(12);
  art->setBackgroundColor(Styles_n::subtleColor());
  art->setContentMode(pf::ContentMode::ScaleAspectFill);
  // Filled art is cut to its rounded frame instead of spilling round the card.
  art->setClipsToBounds(true);
  wrap->setBackgroundColor(pf::Color::clearColor());
  wrap->layer().setCornerRadius(wrap->bounds().height() / 2);
  artist->layer().setCornerRadius(artist->bounds().height() / 2);
  refreshData();
}

void PlayerCallout::refreshData() {
  if (!songData) return;
  const Value& song = *songData;
  if (auto title = titleLabel.lock()) title->setText(MediaUtil_n::titleFor(song));
  if (auto subtitle = subtitleLabel.lock()) subtitle->setText(MediaUtil_n::metaFor(song, kMetaStyle));
  std::weak_ptr<PlayerCallout> weak = weakSelf();
  if (auto art = albumArtImageView.lock()) {
    Util_n::loadImage(MediaUtil_n::imageURLFor(song), art, [weak] {
      auto self = weak.lock();
      if (!self) return;
      const auto colours = Util_n::getColorsFor();
      if (auto outer = self->outerImageContainerView.lock()) {
        outer->setBackgroundColor(colours.empty() ? pf::Color::clearColor() : colours.front());
      }
    });
  }
  const Value artists = MediaUtil_n::getPrimaryArtists(song);
  const Value* first = artists.is_array() && !artists.empty() ? &artists.front() : nullptr;
  const std::string picture = first != nullptr ? MediaUtil_n::imageURLFor(*first) : std::string();
  auto wrap = artistWrap.lock();
  if (!wrap) return;
  wrap->setHidden(picture.empty());
  if (picture.empty()) return;
  if (auto artist = artistImageView.lock()) {
    Util_n::loadImage(picture, artist, [weak] {
      if (auto self = weak.lock()) calloutShadow(self->artistWrap.lock());
    });
  }
}

void PlayerCallout::layoutSubviews() {
  BaseView::layoutSubviews();
  pf::DispatchQueue::main().async([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    calloutShadow(self->imageContainerView.lock());
    if (auto gradient = self->topGradientView.lock()) {
      // Dark at both ends, for the white words at the top ("VIDEO AVAILABLE") and at the foot
      // (the title and meta line), clear across the middle: a light art read under 2:1 behind the
      // top line.
      ViewExtension::addGradiant(*gradient,
                                 {pf::Color::blackColor().withAlpha(kTopShade), pf::Color::blackColor().withAlpha(0),
                                  pf::Color::blackColor()},
                                 ViewExtension::Point::top(), ViewExtension::Point::bottom(), 0, false);
    }
  });
}

void PlayerCallout::updateUIMode() { BaseView::updateUIMode(); }

void PlayerCallout::topButtonAction() { handleTap(); }

void PlayerCallout::topTapGestureAction() { handleTap(); }

void PlayerCallout::handleTap() {
  if (!songData) return;
  if (delegate) delegate->hidePlayerCallout();
  const Value video = *songData;
  const std::string videoId = MediaUtil_n::idFor(video);
  const Value tracking = Value::object();
  auto parent = std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC());
  MediaUtil_n::playNext(video, MediaTypes::Video, &tracking, parent, [videoId] {
    // Skip only to the video itself: a queue that refused it keeps playing what it played.
    PlayerLogic& logic = PlayerLogic::singleton();
    const QueueItem next = logic.getNextTrack();
    if (next && !videoId.empty() && MediaUtil_n::idFor(*next) == videoId) logic.playNextAnimated();
  });
}

}  // namespace melvo
