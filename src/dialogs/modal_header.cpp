/*
 * Lays out an action sheet's header in two phases. On creation initUI builds the art, the blurred
 * glow and a hidden label at fixed starting frames. setData then picks the art, starts its load,
 * keeps it square or makes it wide or round, and hands over to layoutText. That last step places
 * the label and sets the header's height from the art's bottom edge and hasImage_, so the art
 * needs its final shape before the text is laid out.
 */
#include "dialogs/modal_header.h"

#include <cmath>
#include <string>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/show_util.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_operations.h"
#include "platform/graphics/image_registry.h"

namespace melvo {

namespace {

namespace MT = MediaTypes;

constexpr platform::CGFloat kHeaderSideInset = 20;
constexpr platform::CGFloat kHeaderArtCornerRadius = 3;
constexpr platform::CGFloat kHeaderTextGap = 20;  // label top without art; label padding
constexpr platform::CGFloat kHeaderBottomGap = 17;
constexpr platform::CGFloat kHeaderDividerTop = 20;
constexpr double kHeaderDescriptionTopMargin = 8;
constexpr platform::Size kHeaderVideoArtSize{256, 144};

// Template rendering keeps only the picture's alpha, so the fade takes its colour from the tint of
// the view showing it. The result is dereferenced at once: the name must be one the registry
// knows.
platform::ImagePtr fadeImage(const char* name) {
  return platform::ImageRegistry::shared().image(name)->withRenderingMode(platform::RenderingMode::AlwaysTemplate);
}

platform::ImagePtr blurred(const platform::ImagePtr& image) {
  if (!image) return nullptr;
  return platform::ImageOperations::applyBlur(*image, ModalHeader::kBlurRadius, std::nullopt, 1.0f);
}

}  // namespace

ModalHeader::ModalHeader(const platform::Rect& frame, int type) : View(frame), type_(type) {}

std::shared_ptr<ModalHeader> ModalHeader::make(const platform::Rect& frame, int type) {
  return View::make<ModalHeader>(frame, type);
}

void ModalHeader::didCreate() {
  View::didCreate();
  initUI();
}

void ModalHeader::initUI() {
  const platform::CGFloat width = bounds().width();
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  setUserInteractionEnabled(false);
  hasImage_ = false;

  constexpr unsigned kSides = platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin;
  // With a width of 375 the art starts at x = ceil(112.5) = 113 and y = -75, so its upper half
  // stands above the header and its bottom edge is at 75.
  imageView_ = View::make<platform::ImageView>(
      platform::Rect(std::ceil((width - kArtSide) / 2), -kArtSide / 2, kArtSide, kArtSide));
  imageView_->setAutoresizingMask(kSides);
  imageView_->layer().setCornerRadius(kHeaderArtCornerRadius);
  imageView_->setClipsToBounds(true);
  imageView_->setBackgroundColor(Styles_n::subtleColor());

  // The blur frame is computed from imageView_, which must exist by now; without it
  // getBackgroundBlurSize returns a zero rectangle.
  blurArt_ = View::make<platform::ImageView>(getBackgroundBlurSize());
  blurArt_->setAutoresizingMask(kSides);
  blurArt_->setClipsToBounds(false);
  bgArtFade_ = View::make<platform::ImageView>(blurArt_->bounds());
  bgArtFade_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  bgArtFade_->setImage(fadeImage(kBlurFadeImage));
  bgArtFade_->setTintColor(Styles_n::bgColor());
  blurArt_->addSubview(bgArtFade_);

  // Only the glow is clipped to the header. The art is added outside this view, because clipping
  // it too would cut off the half above the top edge.
  auto clip = View::make<platform::View>(bounds());
  clip->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  clip->setClipsToBounds(true);
  clip->addSubview(blurArt_);

  label_ = View::make<platform::Label>(platform::Rect(kHeaderSideInset, imageView_->frame().minY() + kArtSide,
                                                      width - 2 * kHeaderSideInset, 0));
  label_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  label_->setHidden(true);
  label_->setNumberOfLines(2);
  label_->setTextAlignment(platform::TextAlignment::Center);

  addSubview(clip);
  addSubview(label_);
  addSubview(imageView_);
}

platform::Rect ModalHeader::getBackgroundBlurSize() const {
  if (!imageView_) return platform::Rect::zero();
  const platform::Rect art = imageView_->frame();
  const platform::CGFloat w = std::floor(kBlurGrowth * art.width());
  const platform::CGFloat h = std::floor(kBlurGrowth * art.height());
  return {art.minX() - (w - art.width()) / 2, art.minY() - (h - art.height()) / 2, w, h};
}

void ModalHeader::setArtBlur(const platform::ImagePtr& image) { blurArt_->setImage(blurred(image)); }

// Turns the square into 16:9 art: from 150 by 150 at y = -75 the height becomes 120, the width 120
// / 0.5625 = 213.3 and the top -60, with the horizontal centre kept. The sums take the width for
// the height as well, so they expect the square frame from initUI.
void ModalHeader::useWideArt(bool fill) {
  const platform::Rect art = imageView_->frame();
  const platform::CGFloat w = (art.width() - kWideArtTrim) / kWideArtRatio;
  imageView_->setFrame({art.minX() - (w - art.width()) / 2, art.minY() + kWideArtTrim / 2, w,
                        art.height() - kWideArtTrim});
  blurArt_->setFrame(getBackgroundBlurSize());
  if (fill) imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
}

void ModalHeader::useCircularArt() {
  imageView_->layer().setCornerRadius(imageView_->frame().height() / 2);
  bgArtFade_->setImage(fadeImage(kBlurFadeCircleImage));
}

void ModalHeader::setData(const Value& record, const platform::ImagePtr& preloadedImage) {
  if (!Util::isNonEmptyDictionary(record) || MediaUtil_n::titleFor(record).empty()) {
    label_->setText("");
    label_->setHidden(true);
    return;
  }
  const int mt = MediaUtil_n::mediaType(record);
  std::string url = MediaUtil_n::imageURLFor(record);
  if (mt == MT::Show) {
    const std::string square = ShowUtil::getImageForShow(record, true);
    if (!square.empty()) url = square;
  }

  if (!url.empty()) {
    // Set as soon as there is an address, before the load has finished, so the text leaves room
    // for art that is still on its way.
    hasImage_ = true;
    platform::ImagePtr shown = preloadedImage;
    if (shown) {
      if (shown->size().width < 2 * imageView_->frame().width()) shown = Util_n::pixellateImage(shown);
      imageView_->setImage(shown);
      setArtBlur(shown);
    }
    // The load can outlive the header, so the callback holds it weakly and does nothing once it
    // has gone.
    std::weak_ptr<ModalHeader> weakSelf = std::static_pointer_cast<ModalHeader>(shared_from_this());
    auto crossFade = [weakSelf] {
      auto self = weakSelf.lock();
      if (!self) return;
      View::transition(self->blurArt_, kBlurFadeDuration, platform::kAnimationTransitionCrossDissolve,
                       [self] { self->setArtBlur(self->imageView_->image()); });
    };
    const Value address = url;
    if (mt == MT::Video) {
      Util_n::loadImage(&address, imageView_, kHeaderVideoArtSize, true, crossFade);
    } else {
      Util_n::loadImage(&address, imageView_, crossFade);
    }
    // Square art already on screen keeps the art from going wide even if the record prefers that;
    // a video goes wide regardless. The round shape is considered only when the wide one was not
    // taken.
    const bool squarePreload = preloadedImage && preloadedImage->size().width == preloadedImage->size().height;
    if ((MediaUtil_n::usesWideArt(record) && !squarePreload) || mt == MT::Video) {
      useWideArt(MediaUtil_n::cropSquareArtForWidescreen(record));
    } else if (MediaUtil_n::isPerson(record) || mt == MT::RadioStation) {
      useCircularArt();
    }
  } else {
    blurArt_->setHidden(true);
    imageView_->setHidden(true);
    // The label still has zero height here. Vertically only the divider's top margin flexes, so it
    // keeps its distance from the label's bottom edge when layoutText makes the label taller, and
    // ends up 20 points below it. Added after the layout, it would lie across the text.
    auto divider = View::make<platform::View>(
        platform::Rect(std::ceil((label_->frame().width() - kDividerWidth) / 2), kHeaderDividerTop, kDividerWidth, 0.5));
    // The bevel's 12 % white all but vanishes on a dark sheet (1.3:1): half the meta grey there.
    divider->setBackgroundColor(Styles_n::isDarkColor(Styles_n::bgColor()) ? Styles_n::itemMetaColor().withAlpha(0.5f)
                                                                          : Styles_n::bevelColor());
    divider->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                 platform::kAutoresizingFlexibleRightMargin | platform::kAutoresizingFlexibleTopMargin);
    label_->addSubview(divider);
  }

  layoutText(record);
}

void ModalHeader::layoutText(const Value& record) {
  const int mt = MediaUtil_n::mediaType(record);
  const std::string title = MediaUtil_n::titleFor(record);
  std::string meta = MediaUtil_n::metaFor(record, 10);
  if (meta == Characters::middot()) meta.clear();
  std::string description = MediaUtil_n::getDescription(record);
  if (!meta.empty() && meta == description) meta = MediaUtil_n::getMediaTypeDisplayString(mt);
  const int tag = MediaUtil_n::tagType(record);

  const auto titleStyles = Styles_n::getLabelTitleStylesAsCondensed(false);
  const auto metaStyles = Styles_n::getLabelMetaStylesAsCondensed(false);
  platform::AttributedString text;
  // The tag goes on the meta line when there is one, otherwise on the title. The meta is tagged as
  // a string of its own before it is appended, so showTag sees that line alone.
  if (tag != 0 && !meta.empty()) {
    text.append(title + "\n", titleStyles);
    platform::AttributedString metaText(meta, metaStyles);
    Tags::showTag(metaText, tag, metaStyles.font);
    text.append(metaText);
  } else if (tag != 0) {
    text.append(title, titleStyles);
    Tags::showTag(text, tag, titleStyles.font);
  } else {
    text.append(title + (meta.empty() ? "" : "\n") + meta, titleStyles);
    // The last match is the meta line itself: with the title "Jazz Nights" and the meta "Jazz",
    // the first match would restyle part of the title.
    if (!meta.empty()) text.addAttributes(metaStyles, text.findLast(meta));
  }

  if (type_ != kNoDescriptionType && !description.empty()) {
    // Counted in UTF-16 units: 220 stay whole, 221 or more are cut to 220 and trimmed, so that no
    // space comes before the dots.
    if (platform::AttributedString::utf16Length(description) > kDescriptionLimit) {
      description = Util_n::trimWhitespace(Util_n::utf16Prefix(description, kDescriptionLimit)) + "...";
    }
    const auto styles = meta.empty() && !hasImage_
                            ? Styles_n::getLabelFeatureMetaStylesWithTopMargin(kHeaderDescriptionTopMargin)
                            : Styles_n::getLabelFeatureMetaStyles();
    text.append("\n" + description, styles);
    label_->setNumberOfLines(0);
  }

  const platform::CGFloat top = hasImage_ ? imageView_->frame().maxY() : kHeaderTextGap;
  platform::Rect frame = label_->frame();
  label_->setAttributedText(text);
  const platform::CGFloat height =
      std::ceil(Util_n::multilineAttributedStringHeight(text, static_cast<float>(frame.width()))) + kHeaderTextGap;
  label_->setFrame({frame.minX(), top, frame.width(), height});
  label_->setHidden(false);
  // Text 60 points high gives a label of 80. Under square art the header is then 75 + 80 + 17 =
  // 172 high; without art it is 20 + 80 + 17 + 20 = 137, the extra 20 making room for the divider.
  const platform::Rect own = this->frame();
  setFrame({own.minX(), own.minY(), own.width(),
            top + height + kHeaderBottomGap + (hasImage_ ? 0 : kHeaderTextGap)});
}

}  // namespace melvo
