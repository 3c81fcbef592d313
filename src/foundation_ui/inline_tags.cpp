/*
 * Puts tag images in front of attributed text and builds the badge view used on tiles. A tag code
 * becomes a name, the name selects an image, and the font of the text sets where that image sits;
 * if the name or image is missing, the text stays untouched. The badge makes its fill and label
 * during construction, and its arrow only on demand, because the arrow takes its place and colour
 * from the fill.
 */
#include "foundation_ui/inline_tags.h"

#include <cmath>
#include <numbers>

#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/palette.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/text/font_registry.h"

namespace melvo {

namespace {

using platform::AttributedString;
using platform::ImagePtr;
using platform::Rect;
using platform::TextAttributes;

// Requested and Now Live are wide pills of a fixed size.
constexpr platform::CGFloat kPillWidth = 63;
constexpr platform::CGFloat kPillHeight = 17;

ImagePtr namedImage(const std::string& name) {
  if (!platform::World::exists()) return nullptr;
  return platform::ImageRegistry::shared().image(name);
}

// showTag dereferences the result to measure the tag, so a null font is replaced here.
platform::FontPtr textFont(const platform::FontPtr& font) {
  if (font) return font;
  if (platform::World::exists()) return platform::Font::systemFont(12);
  return platform::Font::synthetic("System", 12, platform::FontWeight::Regular, false, true);
}

}  // namespace

// The names are also the second half of the image names showTag looks up, so changing one here
// changes which image is loaded.
std::string Tags::tagName(int type) {
  switch (type) {
    case InlineTagExplicit: return "Explicit";
    case InlineTagAds: return "Ads";
    case InlineTagVerified: return "Verified";
    case InlineTagRequested: return "Requested";
    case InlineTagNowLive: return "Now Live";
    case InlineTagDolby: return "Dolby";
    case InlineTagU: return "U";
    case InlineTagUA7: return "U:A 7+";
    case InlineTagUA13: return "U:A 13+";
    case InlineTagA:
    case InlineTagAdult: return "A";
    default: return "";
  }
}

Rect Tags::tagBounds(int type, const platform::Font& font, const platform::Size& imageSize) {
  // The pills ignore the image's own size and are centred on the capital letters. A cap height of
  // 12 gives round(12 - 17) / 2 = -2.5, so the pill spans -2.5 to 14.5 around the middle at 6.
  if (type == InlineTagRequested || type == InlineTagNowLive) {
    // Rounded to the nearest point (halves away from zero), then halved.
    return {0, static_cast<float>(std::round(font.capHeight() - kPillHeight) / 2), kPillWidth, kPillHeight};
  }
  // A 12 point font with a descender of -2.9 gives -3 + 1.5 = -1.5; from 14 points on the offset
  // is 2.5.
  const float k = font.pointSize() < 14 ? 1.5f : 2.5f;
  return {0, std::floor(font.descender()) + k, imageSize.width, imageSize.height};
}

void Tags::showTag(AttributedString& text, int type, const platform::FontPtr& font) {
  const std::string name = tagName(type);
  if (name.empty()) return;
  ImagePtr image = namedImage("Tag " + name);
  if (!image) return;
  // Template images take their colour from a tint; Verified is left out and keeps the colours of
  // its image.
  if (type != InlineTagVerified) image = image->withRenderingMode(platform::RenderingMode::AlwaysTemplate);
  if (type == InlineTagRequested) image = image->withTintColor(Styles_n::itemMetaColor());
  if (type == InlineTagNowLive) image = image->withTintColor(Styles_n::highlightColor());

  const platform::FontPtr f = textFont(font);
  TextAttributes hidden;
  hidden.font = Font_n::size(kHiddenFontSize);
  AttributedString tagged(" ", hidden);
  // Copied before the image is set, so the leading blank shares the tiny font but not the
  // attachment.
  TextAttributes attachment = hidden;
  attachment.attachment = platform::TextAttachment{image, tagBounds(type, *f, image->size())};
  tagged.append(platform::kAttachmentCharacter, attachment);
  // Starts from fresh attributes, not from `hidden`, so this blank is not shrunk to the tiny font
  // and separates tag and text.
  TextAttributes kerned;
  kerned.kern = kTagKern;
  tagged.append(" ", kerned);
  tagged.append(text);
  text = std::move(tagged);
}

void Util::showExplicitLabel(const std::shared_ptr<platform::View>& view, bool full) {
  // A null view also gives a null label here, so both cases end at the next line.
  auto label = std::dynamic_pointer_cast<platform::Label>(view);
  if (!label) return;
  ImagePtr image = namedImage(full ? kExplicitFullImage : kExplicitShortImage);
  if (!image) return;
  const platform::FontPtr reference = Font::normalFont(12);
  // The short image sits one point higher: a descender of -2.9 gives y = -3 for the full image and
  // -2 for the short one.
  const float y = std::floor(reference ? reference->descender() : 0.0f) + (full ? 0.0f : 1.0f);
  AttributedString text =
      AttributedString::withAttachment(platform::TextAttachment{image, {0, y, image->size().width, image->size().height}});
  text.append("  ");
  AttributedString current = label->attributedText();
  // Existing attributed text keeps its attributes. Plain text gets the label's font and colour
  // written into it, so that it carries them once it becomes part of an attributed string.
  if (!current.string().empty()) {
    text.append(current);
  } else {
    TextAttributes plain;
    plain.font = label->font();
    plain.foregroundColor = label->textColor();
    text.append(label->text(), plain);
  }
  label->setAttributedText(text);
}

// ---------------------------------------------------------------------------------------------

MelvoBadge::MelvoBadge(const Rect& frame) : View(frame) { initUI(); }

void MelvoBadge::initUI() {
  setBackgroundColor(platform::Color::clearColor());
  // The arrow and the shadow reach beyond the badge's bounds, so the badge must not clip; only the
  // fill clips, to its rounded corners.
  setClipsToBounds(false);
  layer().setMasksToBounds(false);
  const Rect b = bounds();

  bgFill_ = platform::View::create(b);
  bgFill_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  bgFill_->setBackgroundColor(Styles_n::highlightColor());
  bgFill_->layer().setCornerRadius(kCornerRadius);
  bgFill_->setClipsToBounds(true);
  addSubview(bgFill_);

  // Being two points shorter than the fill lifts the centred text by one point. The flexible
  // height keeps that difference when the badge is resized.
  label_ = platform::Label::create({0, 0, b.size.width, b.size.height - 2});
  label_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  label_->setFont(Font_n::itemBadge());
  label_->setTextColor(platform::Color::whiteColor());
  label_->setTextAlignment(platform::TextAlignment::Center);
  addSubview(label_);
}

void MelvoBadge::setLabel(std::shared_ptr<platform::Label> label) {
  // Setting the same label again must not remove it and add it back, which would change its place
  // among the subviews.
  if (label == label_) return;
  if (label_) label_->removeFromSuperview();
  // The new label is used as it comes: font, colour, frame and resizing mask are the caller's to
  // set. Null leaves the badge without a label.
  label_ = std::move(label);
  if (label_) addSubview(label_);
}

void MelvoBadge::showArrow() {
  if (!arrow_) {
    const Rect fill = bgFill_->frame();
    // The square's centre lies 2 points above the fill's bottom edge (-6 + 4). Turned by 45
    // degrees, its corner reaches about 5.7 points from there, so a tip of roughly 3.7 points
    // shows below the fill.
    arrow_ = platform::View::create(
        {(fill.size.width - kArrowSide) / 2, fill.size.height - kArrowOverlap, kArrowSide, kArrowSide});
    // Flexible side margins keep the arrow centred, and the flexible top margin keeps it at the
    // bottom edge when the badge is resized.
    arrow_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
                                platform::kAutoresizingFlexibleTopMargin);
    arrow_->setBackgroundColor(bgFill_->backgroundColor());
    arrow_->layer().setCornerRadius(kArrowCornerRadius);
    arrow_->setClipsToBounds(true);
    arrow_->setTransform(platform::AffineTransform::rotation(static_cast<float>(std::numbers::pi / 4)));
    arrow_->setUserInteractionEnabled(false);
    insertSubview(arrow_, 0);  // behind the fill and the label
  }
  arrow_->setHidden(false);
}

void MelvoBadge::hideArrow() {
  // The arrow is kept for the next showArrow; before the first one there is nothing to hide.
  if (arrow_) arrow_->setHidden(true);
}

// The shadow path is built from the bounds at this moment, so call this again after a resize.
void MelvoBadge::showShadow() { layout_metrics::addSoftShadowTo(this); }

// Only the opacity is cleared; showShadow sets it again.
void MelvoBadge::hideShadow() { layer().setShadowOpacity(0); }

void MelvoBadge::setTextColor(const platform::Color& color) {
  if (label_) label_->setTextColor(color);
}

// The fill is made in initUI and never replaced, so unlike the label it needs no null check.
void MelvoBadge::setFillColor(const platform::Color& color) { bgFill_->setBackgroundColor(color); }

}  // namespace melvo
