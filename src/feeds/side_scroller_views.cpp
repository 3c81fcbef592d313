/*
 * Provides the page snapping of the scroller layout and the feature tiles that head a section: a
 * square base tile and its double, widescreen and video forms. A tile builds its subviews once, as
 * soon as it has a size; `setData` then stores the item, writes the text, loads the artwork and
 * arms the press, and `tapEnded` uses the stored item to open a page. The special forms run the
 * base step first and then reshape or add to its result, so the base views must exist before their
 * own code touches them. `built_` and null checks guard the calls that can come earlier.
 */
#include "feeds/side_scroller_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/text_view.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kFeatureClickEvent = "iphone:click;";
constexpr pf::CGFloat kFeatureArtRadius = 3;
constexpr pf::CGFloat kFeatureLabelGap = 8;
constexpr pf::CGFloat kFeatureDividerWidth = 21;
// Artwork height as a share of its width: 320 wide gives 180 high.
constexpr float kFeatureWideAspect = 0.5625f;
// The same ratio for upright artwork: 100 wide gives 177 high once rounded down.
constexpr float kFeaturePortraitAspect = 1.7777778f;
constexpr pf::CGFloat kAvatarBorder = 1.5f;

// The text of a string value, "" for anything else.
std::string textOf(const Value* value) { return value && value->is_string() ? value->get<std::string>() : ""; }

// "%@" of a format filled with the text.
std::string fillFormat(const std::string& format, const std::string& text) {
  // Replaces just the first "%@"; a format without one comes back unchanged.
  std::string out = format;
  if (const auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, text);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- paging layout

double SideScrollerCVFLayout::pageWidth() const { return itemSize().width + minimumLineSpacing(); }

// Snaps to a page counted from the current offset, not from the proposed one; the proposed y
// passes through. With a page of 100 and an offset of 230, p is 2.3: a fast forward flick gives d
// = 0.7 and lands on 300, a fast backward flick lands on 200, and a slow release rounds to 200.
pf::Point SideScrollerCVFLayout::targetContentOffset(pf::Point proposedContentOffset, pf::Point velocity) const {
  if (!isPaged) return proposedContentOffset;
  const double page = pageWidth();
  const auto* view = collectionView();
  if (page <= 0 || view == nullptr) return proposedContentOffset;
  const float p = static_cast<float>(view->contentOffset().x / page);
  const float f = std::floor(p);
  const float c = std::ceil(p);
  const double vx = velocity.x;
  // Going forward, d is the distance left to the next page, so past the halfway point the rounding
  // below already picks that page. Going backward, d is at least 1, so the speed alone decides.
  const float d = std::fabs((vx > 0 ? f : c) + 1 - p);
  double x = 0;
  if (d > 0.5f && std::fabs(vx) > flickVelocity()) {
    x = page * (vx > 0 ? c : f);
  } else {
    x = page * std::round(p);
  }
  return {static_cast<pf::CGFloat>(x), proposedContentOffset.y};
}

// ---------------------------------------------------------------- feature base

SideScrollerFeature::SideScrollerFeature(const pf::Rect& frame) : PressableTile(frame) {}
SideScrollerFeature::~SideScrollerFeature() = default;

// Subviews are measured from the bounds, so a tile created with an empty frame waits for
// `applyLayoutAttributes` to build it.
void SideScrollerFeature::didCreate() {
  if (bounds().size.width > 0 && bounds().size.height > 0) initView();
}

void SideScrollerFeature::applyLayoutAttributes(const pf::CollectionViewLayoutAttributes& attributes) {
  CollectionReusableView::applyLayoutAttributes(attributes);
  // `built_` keeps later layout passes from adding a second set of subviews.
  if (!built_) initView();
}

void SideScrollerFeature::initView() {
  // Set in the base step because the `initView` of the special forms goes on to call layout code
  // that returns early while the tile is not built.
  built_ = true;
  setBackgroundColor(Styles_n::bgColor());
  const pf::Size size = bounds().size;
  contentView_ = pf::View::create({kLeftInset, 0, size.width - kLeftInset, size.height - kBottomSpace});
  contentView_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  contentView_->setBackgroundColor(Styles_n::bgColor());
  addSubview(contentView_);

  const pf::Size content = contentView_->bounds().size;
  // The artwork is a square as wide as the content; the widescreen and video forms give it another
  // height afterwards.
  image_ = std::make_shared<pf::ImageView>(pf::Rect{0, 0, content.width, content.width});
  image_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  image_->setContentMode(pf::ContentMode::ScaleAspectFit);
  image_->setBackgroundColor(Styles_n::subtleColor());
  image_->layer().setCornerRadius(kFeatureArtRadius);
  image_->setClipsToBounds(true);
  bevel_ = Layout::createOverlay(image_->bounds(), static_cast<float>(kFeatureArtRadius));
  bevel_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  image_->addSubview(bevel_);
  contentView_->addSubview(image_);

  const pf::CGFloat art = image_->frame().height();
  // The text takes the space under the artwork. Content 100 wide and 200 high puts it at y = 108
  // with a height of 200 - 100 - 8 + 2 = 94.
  label_ = pf::TextView::create(
      {0, art + kFeatureLabelGap, content.width, content.height - art - kFeatureLabelGap + 2});
  label_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  // With no padding here and no container inset below, text wraps at the full frame width, which
  // is the width the height measurements in the special forms use.
  label_->lineFragmentPadding = 0;
  label_->textContainer.lineBreakMode = pf::LineBreakMode::ByTruncatingTail;
  label_->textContainer.maximumNumberOfLines = 4;
  label_->textContainerInset = pf::EdgeInsets{0, 0, 0, 0};
  label_->isScrollEnabled = false;
  label_->isEditable = false;
  label_->isSelectable = false;
  label_->setBackgroundColor(Styles_n::bgColor());
  label_->setFont(Font_n::itemTitle());
  label_->setTextColor(Styles_n::itemTitleColor());
  label_->textAlignment = pf::TextAlignment::Center;
  label_->setUserInteractionEnabled(false);
  contentView_->addSubview(label_);

  titleStyles_ = Styles_n::getLabelTitleStylesAsCondensed(false);
  metaStyles_ = Styles_n::getLabelFeatureMetaStyles();
  // Replaces whatever was there, so tracking data has to be filled in after the tile is built.
  trackingDict = Value::object();
  setIsAccessibilityElement(true);
  registerForDarkMode();
}

// Recomputes the frames from the current bounds and makes the artwork square again, so a form with
// another shape has to apply it after each call of this base version.
void SideScrollerFeature::layoutSubviews() {
  CollectionReusableView::layoutSubviews();
  if (!built_) return;
  const pf::Size size = bounds().size;
  contentView_->setFrame({kLeftInset, 0, size.width - kLeftInset, size.height - kBottomSpace});
  const pf::Size content = contentView_->bounds().size;
  image_->setFrame({0, 0, content.width, content.width});
  const pf::CGFloat art = image_->frame().height();
  label_->setFrame({0, art + kFeatureLabelGap, content.width, content.height - art - kFeatureLabelGap + 2});
}

void SideScrollerFeature::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (!built_) return;
  contentView_->setBackgroundColor(Styles_n::bgColor());
  label_->setBackgroundColor(Styles_n::bgColor());
  image_->setBackgroundColor(Styles_n::subtleColor());
  bevel_->layer().setBorderColor(Styles_n::artBevelColor());
  label_->setTextColor(Styles_n::itemTitleColor());
  // These styles are read by `setTitleAndSubtitle`, so the refreshed ones are used the next time
  // the text is set.
  titleStyles_ = Styles_n::getLabelTitleStylesAsCondensed(false);
  metaStyles_ = Styles_n::getLabelFeatureMetaStyles();
}

// An empty or non-dictionary item clears the stored data and returns without touching the text or
// artwork on show. Before the tile is built, a valid item is stored but not displayed.
void SideScrollerFeature::setData(const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) {
    cellData_ = Value::object();
    return;
  }
  cellData_ = item;
  if (!built_) return;
  std::string subtitle = MediaUtil_n::metaFor(cellData_, MetaStyle::Tile);
  // A description takes the place of the meta line when the item has one.
  if (std::string description = MediaUtil_n::getDescription(cellData_); !description.empty()) {
    subtitle = std::move(description);
  }
  setTitleAndSubtitle(MediaUtil_n::titleFor(cellData_), subtitle);
  const Value url(MediaUtil_n::imageURLFor(cellData_));
  Util_n::loadImage(&url, image_);
  enablePress(image_, tile_options::optionsAction(cellData_, trackingDict, image_));
}

void SideScrollerFeature::setTitleAndSubtitle(const std::string& title, const std::string& subtitle) {
  if (!label_) return;
  // A title alone shows alone.
  const std::string text = title.empty()      ? subtitle
                           : subtitle.empty() ? title
                                              : title + "\n" + subtitle;
  if (text.empty()) {
    label_->setText("");
    return;
  }
  // The whole text gets the title style first, then the subtitle part gets the meta style on top.
  pf::AttributedString styled(text, titleStyles_);
  if (!subtitle.empty()) {
    // The last match is the one wanted because the title may contain the same words: with "Live"
    // as both title and subtitle, the first match would style the title line.
    if (const auto range = styled.findLast(subtitle); range.found()) styled.addAttributes(metaStyles_, range);
  }
  label_->setAttributedText(styled);
}

std::string SideScrollerFeature::getCurrentTitle() const { return MediaUtil_n::titleFor(cellData_); }

// Reads back the text on show, so it covers the subtitle and any wording a special form has put in
// place of the item's title.
std::string SideScrollerFeature::accessTitle() const { return label_ ? label_->attributedText().string() : std::string(); }

// Hands tracking over before opening the page: the top source goes to the current screen if that
// is a `MelvoVC_n`, and the bottom source is reported as a page view without its streaming info.
// Either step is skipped when its dictionary is missing or empty.
void SideScrollerFeature::tapEnded(const pf::TouchSet& touches, const pf::Event* event) {
  PressableTile::tapEnded(touches, event);
  const auto screen = Util_n::currentVC();
  if (const Value* top = Util::get(trackingDict, tracking_keys::kTopSrc); Util::isNonEmptyDictionary(top)) {
    if (auto* base = dynamic_cast<MelvoVC_n*>(screen.get())) base->topSrcData = Value{{tracking_keys::kTopSrc, *top}};
  }
  if (const Value* bot = Util::get(trackingDict, tracking_keys::kBotSrc); Util::isNonEmptyDictionary(bot)) {
    const Value botOnly{{tracking_keys::kBotSrc, *bot}};
    Util_n::trackPageView(kFeatureClickEvent, Util_n::removeStreamingInfoFromBottomSrc(&botOnly));
  }
  // An item with more content opens as a view-more page, whatever its own media type is.
  const int viewType = MediaUtil_n::hasMore(cellData_) ? MediaTypes::ViewMore : MediaUtil_n::mediaType(cellData_);
  MediaUtil_n::loadViewType(viewType, cellData_, nullptr, screen, image_ ? image_->image() : nullptr);
}

// Clears the old text and picture so they don't show while the next item's image loads. The stored
// item stays until the next `setData`.
void SideScrollerFeature::prepareForReuse() {
  PressableTile::prepareForReuse();
  if (label_) label_->setText("");
  if (image_) image_->setImage(nullptr);
}

// ---------------------------------------------------------------- double feature

void SideScrollerDoubleFeature::initView() {
  SideScrollerFeature::initView();
  // A starting position from the standard title height; `setData` replaces it with one based on
  // the measured title.
  const float y = std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::TileTitle) +
                                               Layout::heightFor(LayoutSize::FeatureLabelTopMargin) * 0.5));
  divider_ = pf::View::create({(label_->frame().width() - kFeatureDividerWidth) / 2, y, kFeatureDividerWidth, 1});
  divider_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  divider_->setBackgroundColor(Styles_n::subtleColor());
  // As a child of the label, the divider is positioned in label coordinates, so its y counts from
  // the top of the text.
  label_->addSubview(divider_);
  currentTitle_.clear();
}

void SideScrollerDoubleFeature::setData(const Value& item) {
  SideScrollerFeature::setData(item);
  if (!divider_) return;
  currentTitle_ = getCurrentTitle();
  // Measures the title alone, at the label's width, to find where the title ends and the subtitle
  // begins. With a top margin of 20 and a title 34 high, the divider goes to 20 * 0.5 + 34 = 44.
  const float height = Util_n::multilineAttributedStringHeight(pf::AttributedString(currentTitle_, getTitleAttributes()),
                                                               static_cast<float>(label_->frame().width()));
  auto f = divider_->frame();
  f.origin.y = std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::FeatureLabelTopMargin)) * 0.5f + height);
  divider_->setFrame(f);
}

void SideScrollerDoubleFeature::updateUIMode() {
  SideScrollerFeature::updateUIMode();
  // The base `initView` registers for dark mode before the divider is created, so it may still be
  // null here.
  if (divider_) divider_->setBackgroundColor(Styles_n::subtleColor());
}

// ---------------------------------------------------------------- widescreen feature

void SideScrollerWidescreenFeature::initView() {
  SideScrollerFeature::initView();
  shapeArtwork();
}

// Turns the base square into a wide picture and moves the text up under it. Artwork 320 wide
// becomes 180 high, and the text starts at 188. It has to follow the base layout, which would
// otherwise restore the square.
void SideScrollerWidescreenFeature::shapeArtwork() {
  if (!built()) return;
  const pf::Size content = contentView_->bounds().size;
  const pf::CGFloat art = image_->frame().width() * kFeatureWideAspect;
  image_->setFrame({0, 0, image_->frame().width(), art});
  label_->setFrame({0, art + kFeatureLabelGap, content.width, content.height - art - kFeatureLabelGap});
}

void SideScrollerWidescreenFeature::layoutSubviews() {
  SideScrollerFeature::layoutSubviews();
  shapeArtwork();
}

void SideScrollerWidescreenFeature::setData(const Value& item) {
  SideScrollerFeature::setData(item);
  if (!built() || cellData_.empty()) return;
  const int type = MediaUtil_n::mediaType(cellData_);
  // Replaces the text the base version has just set. Passing it as the subtitle with an empty
  // title gives it the meta style.
  setTitleAndSubtitle("", fillFormat(kMoreFromFormat, MediaUtil_n::getMediaTypeDisplayString(type)));
  // Has to come after the text is set, since the inset is computed from the label's current text.
  centerText(*label_);
  // The title over the artwork and the badge belong to channels. A reused tile may still have them
  // from an earlier channel, so other types hide them.
  if (type != MediaTypes::Channel) {
    if (topLabel_) topLabel_->setHidden(true);
    hideBadge();
    return;
  }
  // Created on the first channel and kept for later ones; its flexible size follows the artwork
  // from then on.
  if (!topLabel_) {
    const pf::Rect art = image_->bounds();
    topLabel_ = pf::Label::create({10, 10, art.width() - 20, art.height() - 20});
    topLabel_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    topLabel_->setNumberOfLines(2);
    topLabel_->setFont(Font_n::itemTitle());
    topLabel_->setTextColor(pf::Color::whiteColor());
    topLabel_->setTextAlignment(pf::TextAlignment::Center);
    topLabel_->setUserInteractionEnabled(false);
    image_->addSubview(topLabel_);
  }
  topLabel_->setHidden(false);
  topLabel_->setText(MediaUtil_n::titleFor(cellData_));
  if (const std::string badge = MediaUtil_n::getBadge(cellData_); !badge.empty()) {
    showBadge(badge);
  } else {
    hideBadge();
  }
}

void SideScrollerWidescreenFeature::centerText(pf::TextView& textView) {
  const float height = Util_n::multilineAttributedStringHeight(textView.attributedText(),
                                                               static_cast<float>(textView.frame().width()));
  // Splits the spare height evenly: text 40 high in a 72 high label gets 16 above and below. Text
  // taller than the label gets 0 rather than a negative inset.
  const pf::CGFloat inset = std::max<pf::CGFloat>((textView.frame().height() - height) / 2, 0);
  const pf::EdgeInsets current = textView.textContainerInset;
  textView.textContainerInset = pf::EdgeInsets{inset, current.left, inset, current.right};
}

void SideScrollerWidescreenFeature::showBadge(const std::string& text) {
  if (text.empty() || !image_) return;
  const pf::Rect art = image_->bounds();
  if (!badge_) {
    // The height comes from a sample with a tall letter and a descender, so it does not vary with
    // the badge text.
    const pf::CGFloat h = std::ceil(Util_n::stringHeight("Gg", Font_n::itemBadge()) + 5);
    badge_ = MelvoBadge::create({0, art.height() - kBadgeLift - h, 0, h});
    badge_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin);
    badge_->label()->setNumberOfLines(1);
    image_->addSubview(badge_);
  }
  auto f = badge_->frame();
  // The width is fitted again for each text, with 20 points to spare, and the badge is centred
  // anew. Text 60 wide on artwork 320 wide gives a badge 80 wide at x = 120.
  f.size.width = std::ceil(Util_n::stringWidth(text, Font_n::itemBadge())) + 20;
  f.origin.x = (art.width() - f.size.width) / 2;
  badge_->setFrame(f);
  badge_->label()->setText(text);
  badge_->setHidden(false);
  badge_->setUserInteractionEnabled(false);
}

// Keeps the badge for the next use and swaps its text for a placeholder, so the old wording is not
// left in the hidden view.
void SideScrollerWidescreenFeature::hideBadge() {
  if (!badge_) return;
  badge_->setHidden(true);
  badge_->label()->setText(Characters::tripleMiddot());
}

void SideScrollerWidescreenFeature::prepareForReuse() {
  SideScrollerFeature::prepareForReuse();
  if (topLabel_) topLabel_->setHidden(true);
  hideBadge();
}

// ---------------------------------------------------------------- video feature

void SideScrollerVideoFeature::initView() {
  SideScrollerFeature::initView();
  image_->setContentMode(pf::ContentMode::ScaleAspectFill);
  const auto font = Font_n::size(12, static_cast<int>(pf::FontWeight::Semibold));
  const pf::CGFloat hp = std::ceil(Util_n::stringHeight("+0", font));
  const pf::Rect art = image_->frame();
  // Leaves 9 points between the label and the artwork's bottom edge. It is placed against the base
  // square, and the flexible top margin keeps that gap when the artwork grows taller.
  plusLabel_ = pf::Label::create({0, art.height() - 10 - hp + 1, art.width(), hp});
  plusLabel_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  plusLabel_->setFont(font);
  plusLabel_->setTextAlignment(pf::TextAlignment::Center);
  plusLabel_->setTextColor(pf::Color::whiteColor());
  plusLabel_->setUserInteractionEnabled(false);
  image_->addSubview(plusLabel_);
  // Gives the artwork its upright shape at once, so `setData` can place the avatars before the
  // next layout pass.
  layoutSubviews();
}

void SideScrollerVideoFeature::layoutSubviews() {
  SideScrollerFeature::layoutSubviews();
  if (!built()) return;
  const pf::Size content = contentView_->bounds().size;
  const pf::CGFloat width = image_->frame().width();
  // Rounded down to whole points: width 100 gives artwork 177 high and text starting at 185.
  const pf::CGFloat art = std::floor(static_cast<float>(width) * kFeaturePortraitAspect);
  image_->setFrame({0, 0, width, art});
  label_->setFrame({0, art + kFeatureLabelGap, content.width, content.height - art - kFeatureLabelGap + 2});
}

void SideScrollerVideoFeature::setData(const Value& section) {
  const Value* items = Util::get(section, "contents");
  setData(section, items != nullptr && items->is_array() ? static_cast<long>(items->size()) : 0);
}

void SideScrollerVideoFeature::setData(const Value& section, long itemCount) {
  // Stored before the base `setData` runs, because `setTitleAndSubtitle` checks it to choose
  // between the section's text and the item's own.
  moduleData_ = Util::isNonEmptyDictionary(section) ? section : Value::object();
  // The feature becomes the stored item, so it supplies the artwork and is what a tap opens, while
  // the avatars below come from the section's contents.
  SideScrollerFeature::setData(MediaUtil_n::getFeatureFrom(section));
  if (!built() || moduleData_.empty()) return;
  const Value items = MediaUtil_n::getContentsFrom(moduleData_);
  const long held = items.is_array() ? static_cast<long>(items.size()) : 0;
  // The caller may report more items than the section carries, and a smaller number never lowers
  // the count below those held.
  const long count = std::max(itemCount, held);
  // Limited by the items held, not by the reported count, so the index in the loop below stays
  // inside the array.
  const long n = std::min<long>(held, kMaxAvatars);
  const pf::Rect art = image_->frame();
  const pf::CGFloat d = std::floor(static_cast<float>(art.width()) / 5);
  // Each avatar covers about a quarter of its neighbour. Artwork 100 wide gives d = 20 and a step
  // of 15, so three avatars span 2 * 15 + 20 = 50 and start at x = 25.
  const pf::CGFloat step = d - std::floor(d * 0.25f);
  // The group is rebuilt for each section; without this removal the old avatars would stay beneath
  // the new ones.
  if (imageGroup_) imageGroup_->removeFromSuperview();
  const pf::CGFloat width = n > 0 ? static_cast<pf::CGFloat>(n - 1) * step + d : 0;
  const pf::CGFloat height = d + kAvatarBorder;
  // Centred on the artwork, with its bottom edge 3 points above the plus label.
  imageGroup_ = pf::View::create(
      {(art.width() - width) / 2, plusLabel_->frame().origin.y - 3 - height, width, height});
  imageGroup_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                   pf::kAutoresizingFlexibleTopMargin);
  imageGroup_->setUserInteractionEnabled(false);
  for (long i = 0; i < n; ++i) {
    auto avatar = std::make_shared<pf::ImageView>(pf::Rect{static_cast<pf::CGFloat>(i) * step, 0, d, d});
    avatar->layer().setCornerRadius(d / 2);
    avatar->setClipsToBounds(true);
    avatar->layer().setBorderWidth(kAvatarBorder);
    avatar->layer().setBorderColor(pf::Color::blackColor());
    avatar->setBackgroundColor(Styles_n::getCustomColor(kAvatarBackground));
    avatar->setContentMode(pf::ContentMode::ScaleAspectFill);
    const Value url(MediaUtil_n::imageURLFor(items[static_cast<size_t>(i)]));
    Util_n::loadImage(&url, avatar);
    imageGroup_->addSubview(avatar);
  }
  image_->addSubview(imageGroup_);
  // Shows how many items go beyond the avatar limit: if the limit were 5, twelve items would read
  // "+7". At or below the limit the text is emptied, which also clears a reused tile.
  plusLabel_->setText(count > kMaxAvatars ? std::string(1, '+').append(std::to_string(count - kMaxAvatars)) : "");
}

// Once a section is set, its "featured_text" is shown and both arguments are ignored. If that text
// is missing, empty or not a string, the label keeps what it had.
void SideScrollerVideoFeature::setTitleAndSubtitle(const std::string& title, const std::string& subtitle) {
  if (moduleData_.empty()) {
    SideScrollerFeature::setTitleAndSubtitle(title, subtitle);
    return;
  }
  const std::string featured = textOf(Util::get(moduleData_, "featured_text"));
  if (!featured.empty() && label_) label_->setText(featured);
}

}  // namespace melvo
