/*
 * Builds the information card and the cell that shows a list of them in turn. A card's setData
 * picks the layout through setType and then writes the texts for it, while its colour goes through
 * updateUIMode. In the cell, setData stores the list, rebuilds the strip and calls nextCard; from
 * there each nextCard that starts a timer is followed by another when it fires. Layout passes end
 * in setMargin, which places card and strip from one margin and rebuilds the segments when the
 * width has changed.
 */
#include "player_ui/player_cards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/timer.h"
#include "platform/text/locale.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/animation.h"
#include "platform/ui/control.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr int kCardBoldWeight = 3;
constexpr int kCardHeavyWeight = 4;
constexpr int kAnnotationWeight = 2;
constexpr int kAnnotationCardType = 3;
constexpr double kCardCornerRadius = 3;
constexpr double kArrowTurnDegrees = 45;
constexpr float kCardCopySpacingBefore = 3;
constexpr double kCardImageAlpha = 0.12;

pf::CGFloat cardF(double v) { return static_cast<pf::CGFloat>(v); }

// A missing key, a value that is no string and an empty string all come back as an empty string,
// so setData can style the result without checking it.
std::string cardText(const Value& card, const char* key) {
  const Value* text = Util::get(card, key);
  return Util::isNonEmptyString(text) ? text->get<std::string>() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- the card

PlayerCardView::PlayerCardView(const pf::Rect& frame) : Button(frame) {}

std::shared_ptr<PlayerCardView> PlayerCardView::create(const pf::Rect& frame) {
  return View::make<PlayerCardView>(frame);
}

pf::FontPtr PlayerCardView::headerFont() { return Font_n::size(12, kCardBoldWeight); }

// Measured on fixed capitals and not on the title, so didCreate can size the heading before a
// title is known. The extra point comes after the rounding: a height of 14.3 gives 15 + 1 = 16.
double PlayerCardView::headingHeight() { return std::ceil(Util::stringHeight("GG", headerFont())) + 1; }

pf::FontPtr PlayerCardView::annotationFont() { return Font_n::size(14, kAnnotationWeight, true); }

void PlayerCardView::didCreate() {
  Button::didCreate();
  const double w = bounds().width();
  const double h = bounds().height();
  const double p = kPadding;
  layer().setCornerRadius(cardF(kCardCornerRadius));
  setBackgroundColor(Styles_n::fillColor());
  cardType_ = 0;

  action = pf::Label::create({cardF(w - kActionWidth - 38 - p / 2), cardF(p / 2 - 2), cardF(kActionWidth),
                              cardF(kActionHeight)});
  action->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
  action->setTextAlignment(pf::TextAlignment::Right);
  action->setFont(Font_n::size(12, kCardBoldWeight));
  action->setTextColor(pf::Color::whiteColor().withAlpha(kHeadingAlpha));
  action->setUserInteractionEnabled(false);
  addSubview(action);

  // The x of 63 lies just past the label's width of 62, so the arrow hangs outside the label on
  // its right. It is still the label's subview, which is why hiding the action in setData hides
  // the arrow too.
  arrow = pf::ImageView::create({cardF(kActionWidth + 1), 0, cardF(kActionHeight), cardF(kActionHeight)});
  arrow->setImage(shell_images::templateImage(kArrowImage));
  arrow->setTintColor(pf::Color::whiteColor());
  arrow->setContentMode(pf::ContentMode::Center);
  action->addSubview(arrow);

  heading = pf::Label::create({cardF(p), cardF(p - 3), cardF(w - 3 * p - kActionWidth), cardF(headingHeight())});
  heading->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  addSubview(heading);

  // The bottom edge of the action label, 10 + 38 = 48. The content starts at 8 + 48 = 56 and gives
  // up 2 * 48 = 96 of the card's height: a card 200 high leaves 104, and one lower than 96 leaves
  // 0 instead of a negative height.
  const double y0 = p / 2 - 2 + kActionHeight;
  content = pf::Label::create({cardF(p), cardF(p / 3 + y0), cardF(w - 2 * p), cardF(std::max(h - 2 * y0, 0.0))});
  content->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  content->setNumberOfLines(0);
  addSubview(content);

  image = pf::ImageView::create({content->frame().origin.x, cardF(p / 3 + y0 + 1), cardF(kImageSize), cardF(kImageSize)});
  image->layer().setCornerRadius(cardF(kCardCornerRadius));
  image->setBackgroundColor(pf::Color::blackColor().withAlpha(kCardImageAlpha));
  image->setHidden(true);
  addSubview(image);
}

// The x and width of the content are worked out from the card's present width, not from the former
// layout, so repeated type changes don't add up. A negative type is handled like one above 3:
// cardType_ takes it and the old layout stays.
void PlayerCardView::setType(int type) {
  cardType_ = type;
  if (type < 0 || type > kAnnotationCardType) return;
  const double w = bounds().width();
  const double p = kPadding;
  // The shift that makes room for the picture: 12 + 60 = 72. Types 1 and 2 start the text at 24 +
  // 72 = 96 with a width of w - 120, which is 239 on a card 359 wide.
  const double m = p / 2 + image->frame().width();
  const pf::Rect cf = content->frame();
  double turn = kArrowTurnDegrees;
  switch (type) {
    case 0:
      image->setHidden(true);
      content->setFrame({cardF(p), cf.origin.y, cardF(w - 2 * p), cf.height()});
      break;
    case 1:
    case 2:
      image->setHidden(false);
      // Half the side length turns the square picture into a circle for type 1.
      image->layer().setCornerRadius(cardF(type == 1 ? image->frame().height() / 2 : kCardCornerRadius));
      content->setFrame({cardF(p + m), cf.origin.y, cardF(w - 2 * p - m), cf.height()});
      break;
    default:
      image->setHidden(true);
      // The full height is only a starting value: layoutSubviews moves the text of this type below
      // the heading.
      content->setFrame({cardF(p), bounds().origin.y, cardF(w - 2 * p), bounds().height()});
      turn = 0;
      break;
  }
  arrow->setTransform(pf::AffineTransform::rotation(cardF(Util_n::degreesToRadians(turn))));
}

void PlayerCardView::setData(const Value& card) {
  if (!Util::isNonEmptyDictionary(card)) return;
  // Has to come first, because the annotation flag is read back from the cardType_ that setType
  // stores.
  setType(static_cast<int>(Util_n::intFrom(Util::get(card, "type"))));
  const bool annotation = cardType_ == kAnnotationCardType;
  action->setText(annotation ? "" : kActionText);
  action->setHidden(annotation);

  pf::TextAttributes headingStyle;
  headingStyle.font = headerFont();
  headingStyle.foregroundColor = pf::Color::whiteColor().withAlpha(annotation ? kAnnotationHeadingAlpha : kHeadingAlpha);
  headingStyle.kern = kHeadingKern;
  heading->setAttributedText(pf::AttributedString(pf::uppercase(cardText(card, "title")), headingStyle));

  auto spacing = std::make_shared<pf::ParagraphStyle>();
  spacing->paragraphSpacingBefore = kCardCopySpacingBefore;
  pf::TextAttributes copyStyle;
  copyStyle.foregroundColor = pf::Color::whiteColor();
  copyStyle.paragraphStyle = spacing;
  const std::string copy = cardText(card, "copy");
  if (annotation) {
    copyStyle.font = annotationFont();
    content->setAttributedText(pf::AttributedString(copy, copyStyle));
    return;
  }
  pf::TextAttributes nameStyle;
  nameStyle.font = Font_n::size(14, kCardBoldWeight);
  nameStyle.foregroundColor = pf::Color::whiteColor().withAlpha(kAnnotationHeadingAlpha);
  copyStyle.font = Font_n::size(18, kCardHeavyWeight);
  pf::AttributedString text(std::string(kNameLine) + "\n", nameStyle);
  text.append(copy, copyStyle);
  content->setAttributedText(text);
}

void PlayerCardView::setColor(const std::optional<pf::Color>& color) {
  cardColor_ = color;
  updateUIMode();
}

void PlayerCardView::updateUIMode() {
  // Without a colour of its own the card asks for the default fill on each call and so follows a
  // mode change; a colour that was set survives it.
  const pf::Color fill = cardColor_ ? *cardColor_ : Styles_n::fillColor();
  std::weak_ptr<pf::View> weak = shared();
  pf::View::animate(kColorFade, [weak, fill] {
    if (auto card = weak.lock()) card->setBackgroundColor(fill);
  });
}

void PlayerCardView::layoutSubviews() {
  Button::layoutSubviews();
  if (cardType_ != kAnnotationCardType) return;
  const double w = bounds().width();
  const double p = kPadding;
  const pf::Rect hf = heading->frame();
  heading->setFrame({hf.origin.x, cardF(p - 4), cardF(w - 2 * p), hf.height()});
  // A heading 16 high at y = 20 ends at 36, so the text starts at 39. On a card 120 high it gets
  // 120 - 24 - 39 = 57, and never less than 0.
  const double top = heading->frame().maxY() + p / 8;
  const pf::Rect cf = content->frame();
  content->setFrame({cf.origin.x, cardF(top), cf.width(), cardF(std::max(bounds().height() - p - top, 0.0))});
}

// ---------------------------------------------------------------- the cell

PlayerCardCell::PlayerCardCell(pf::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

PlayerCardCell::~PlayerCardCell() {
  // A cell that goes away takes its rotation with it: the timer never reaches a dropped cell.
  if (timer_) timer_->invalidate();
}

std::shared_ptr<PlayerCardCell> PlayerCardCell::create(const std::string& reuseIdentifier) {
  return View::make<PlayerCardCell>(pf::TableViewCellStyle::Default, reuseIdentifier);
}

void PlayerCardCell::didCreate() {
  TableViewCell::didCreate();
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(pf::Color::clearColor());
  if (textLabel()) textLabel()->setHidden(true);
  setClipsToBounds(true);
  cellMargin_ = kInitialMargin;
  const double w = bounds().width();
  const double h = bounds().height();
  card = PlayerCardView::create({cardF(kInitialMargin), cardF(kInitialMargin), cardF(w - 16), cardF(h - 16 - 2)});
  card->addTarget(std::static_pointer_cast<PlayerCardCell>(shared()), &PlayerCardCell::handleTap,
                  pf::kControlEventTouchUpInside);
  contentView()->addSubview(card);
  progressW_ = 0;
  // Made without a frame: setMargin gives it one at layout, and since progressW_ starts at 0, the
  // first pass with a real width also builds the segments.
  progressBar = pf::View::create();
  contentView()->addSubview(progressBar);
  registerForDarkMode();
}

bool PlayerCardCell::isRotating() const { return timer_ && timer_->isValid(); }

void PlayerCardCell::setMargin(double m) {
  cellMargin_ = m;
  const double w = bounds().width() - 2 * m;
  // For a cell 200 high and a margin of 8, y is 200 - 5.33 - 4 = 190.67. The strip then lies at
  // 188.67 and the card runs from 4 to 182.67, which leaves 0.75 * m = 6 between them.
  const double y = bounds().height() - m / 1.5 - m / 2;
  progressBar->setFrame({cardF(m), cardF(y - kProgressHeight), cardF(w), cardF(kProgressHeight)});
  card->setFrame({cardF(m), cardF(m / 2), cardF(w), cardF((y - kProgressHeight) - (1.75 * m - m / 2))});
  // The strip must have its new frame by now, as updateProgressBar reads the width from it. An
  // unchanged width skips the rebuild, because new segments start empty and would wipe the fill in
  // progress.
  if (w != progressW_) updateProgressBar();
  progressW_ = w;
}

void PlayerCardCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  setMargin(cellMargin_);
}

void PlayerCardCell::updateProgressBar() {
  // Walks a copy of the list, because each removal takes a segment out of the bar's own subviews.
  for (const auto& segment : std::vector<pf::ViewPtr>(progressBar->subviews())) segment->removeFromSuperview();
  progressBars.clear();
  const auto n = static_cast<double>(cardsData_.size());
  if (n <= 0) return;
  const double w = progressBar->bounds().width();
  // The gaps stand only between segments: three cards on a strip 359 wide give (359 - 4) / 3 =
  // 118.33 each, starting at 0, 120.33 and 240.67.
  const double segmentW = (w - kSegmentGap * (n - 1)) / n;
  for (std::size_t i = 0; i < cardsData_.size(); ++i) {
    auto segment = pf::View::create(
        {cardF(static_cast<double>(i) * (segmentW + kSegmentGap)), 0, cardF(segmentW), cardF(kProgressHeight)});
    segment->layer().setCornerRadius(1);
    segment->setBackgroundColor(Styles_n::subtleColor());
    segment->setClipsToBounds(true);
    auto fill = pf::View::create({0, 0, 0, cardF(kProgressHeight)});
    fill->setBackgroundColor(Styles_n::fillColor());
    segment->addSubview(fill);
    progressBar->addSubview(segment);
    progressBars.push_back(fill);
  }
}

void PlayerCardCell::setData(const Value& cards) {
  if (!Util::isNonEmptyArray(cards)) return;
  cardsData_ = cards;
  cardIndex_ = 0;
  updateProgressBar();
  nextCard();
}

void PlayerCardCell::nextCard() {
  if (cardIndex_ >= cardsData_.size()) return;
  const Value& data = cardsData_[static_cast<std::size_t>(cardIndex_)];
  if (!Util::isNonEmptyDictionary(data)) return;
  // Index 0 begins a new round, so the fills left full by the last one are emptied.
  if (cardIndex_ == 0) {
    for (const auto& fill : progressBars) {
      auto f = fill->frame();
      fill->setFrame({f.origin.x, f.origin.y, 0, f.height()});
    }
  }
  card->setData(data);
  // Stops a timer still waiting when setData or a direct call gets here before it fires; otherwise
  // two chains of calls would rotate the same card.
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (cardsData_.size() >= 2) {
    // The timer holds the cell weakly, and the cell stops it when it goes.
    std::weak_ptr<PlayerCardCell> weak = std::static_pointer_cast<PlayerCardCell>(shared());
    // Fires once only. The nextCard it calls schedules the following one, and the fill below runs
    // linearly for the same time, so a segment is full as its card leaves.
    timer_ = pf::Timer::scheduled(kCardSpeed, false, [weak](pf::Timer&) {
      if (auto cell = weak.lock()) cell->nextCard();
    });
    if (cardIndex_ < progressBars.size()) {
      const pf::ViewPtr fill = progressBars[static_cast<std::size_t>(cardIndex_)];
      const double full = fill->superview() ? fill->superview()->bounds().width() : 0;
      std::weak_ptr<pf::View> weakFill = fill;
      pf::View::animate(kCardSpeed, 0, pf::kAnimationCurveLinear, [weakFill, full] {
        if (auto f = weakFill.lock()) {
          const auto r = f->frame();
          f->setFrame({r.origin.x, r.origin.y, cardF(full), r.height()});
        }
      });
    }
  }
  // cardIndex_ names the card to show next, not the one on screen. Three cards go 0, 1, 2 and back
  // to 0; a single card stays at 0, with no timer and an unfilled segment.
  cardIndex_ = (cardIndex_ + 1) % cardsData_.size();
}

void PlayerCardCell::setColorFor(const pf::ImagePtr& image) { card->setColor(Styles_n::getPrimaryColor(image)); }

void PlayerCardCell::setColor(const std::optional<pf::Color>& color) { card->setColor(color); }

void PlayerCardCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  card->updateUIMode();
}

}  // namespace melvo
