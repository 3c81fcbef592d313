/*
 * Builds, fills and recycles a media tile whose look follows from one style code. cellTypeFor
 * picks the code from the section and media type, reuseIdFor turns it into a reuse id, and setType
 * reads it back from the tile's own id, so the id string carries the style. setUpCell then builds
 * the views once, and it has to run before setData for the item to be shown. The tile holds its
 * item either shared with others or as its own copy; `sharedItem_` tells which, and decides how
 * the item is let go. Presses read the held item when they happen, and prepareForReuse clears what
 * the next item might not overwrite.
 */
#include "feeds/grid_cell.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/video_data.h"
#include "feed_layout/layout.h"
#include "feed_layout/play_button.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/label_shown.h"
#include "platform/ui/layer.h"
#include "platform/ui/text_view.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

namespace pf = platform;
namespace GT = GridCellTypes;

// The art's height for a width of 1: 9/16 for wide art, so 320 gives 180, and 16/9 for upright
// video art.
constexpr float kWideAspect = 0.5625f;
constexpr float kPortraitAspect = 1.7777778f;
constexpr pf::CGFloat kLabelGap = 8;
constexpr pf::CGFloat kCondensedLabelInset = 3;
constexpr pf::CGFloat kStationInset = 3;
constexpr pf::CGFloat kRingWidth = 2;
constexpr pf::CGFloat kVideoIconSide = 24;
constexpr pf::CGFloat kVideoSourceInset = 6;
constexpr pf::CGFloat kDividerWidth = 21;
constexpr pf::CGFloat kCarouselInset = 15;
// The label starts at 15 and is 79 narrower than its panel, which leaves 64 free at its right for
// the play button.
constexpr pf::CGFloat kCarouselTextRightSpace = 79;
constexpr pf::CGFloat kSelectionDot = 30;
// The dot of 30 placed 38 from the far edges leaves 8 free at the right and bottom. The check of
// 26 sits 2 inside the dot on all sides.
constexpr pf::CGFloat kSelectionDotInset = 38;
constexpr pf::CGFloat kSelectionCheck = 26;

// The order in which a reuse id is matched back to its style (33 and 42 are not matched).
constexpr GridCellType kMatchOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 30, 31, 32,
                                        40, 41, 18, 19};

bool oneOf(GridCellType type, std::initializer_list<GridCellType> codes) {
  return std::find(codes.begin(), codes.end(), type) != codes.end();
}

pf::Color stationColor(const Value& item) { return MediaUtil_n::getColor(item).value_or(Styles_n::subtleColor()); }

}  // namespace

GridCell_n::GridCell_n(const pf::Rect& frame) : PressableTile(frame) {}
GridCell_n::~GridCell_n() = default;

// A description tile has a text view and no label, so its title here is empty.
std::string GridCell_n::accessTitle() const { return label_ ? label_->text() : std::string(); }

// ---------------------------------------------------------------- style codes

GridCellType GridCell_n::cellTypeFor(SectionType sectionType, int mediaType, bool meta) {
  // `m` is added to a plain style's code, so the code of its meta style must stay exactly one
  // higher. A person in section 410 with meta gives CondensedProfile + 1. Person and station
  // matter only to the first two groups; the carousel, the description and an unknown section type
  // ignore `meta` as well.
  const int m = meta ? 1 : 0;
  const bool person = MediaUtil_n::isPersonType(mediaType);
  const bool station = mediaType == MediaTypes::RadioStation;
  switch (sectionType) {
    case 400: case 1000: case 1010: case 1100: case 1110:
      return (person ? GT::Profile : station ? GT::Station : GT::Basic) + m;
    case 410: case 2000: case 2100:
      return (person ? GT::CondensedProfile : station ? GT::CondensedStation : GT::Condensed) + m;
    case 420: case 3000: case 3010: case 3100: case 3110:
      return GT::Widescreen + m;
    case 3200: case 3210:
      return GT::Carousel;
    case 3300:
      return GT::Description;
    case 5000:
      return GT::Video + m;
    default:
      return GT::Basic;
  }
}

// The ids must stay distinct, since setType finds the style by comparing them. A code without a
// case of its own shares "GC_Basic".
std::string GridCell_n::reuseIdFor(GridCellType type) {
  switch (type) {
    case GT::BasicMeta: return "GC_Basic_Meta";
    case GT::Profile: return "GC_Profile";
    case GT::ProfileMeta: return "GC_Profile_Meta";
    case GT::Station: return "GC_Station";
    case GT::StationMeta: return "GC_Station_Meta";
    case GT::Widescreen: return "GC_Widescreen";
    case GT::WidescreenMeta: return "GC_Widescreen_Meta";
    case GT::Condensed: return "GC_Condensed";
    case GT::CondensedMeta: return "GC_Condensed_Meta";
    case GT::CondensedProfile: return "GC_Condensed_Profile";
    case GT::CondensedProfileMeta: return "GC_Condensed_Profile_Meta";
    case GT::CondensedStation: return "GC_Condensed_Station";
    case GT::CondensedStationMeta: return "GC_Condensed_Station_Meta";
    case GT::CondensedWidescreen: return "GC_Condensed_Widescreen";
    case GT::CondensedWidescreenMeta: return "GC_Condensed_Widescreen_Meta";
    case GT::Carousel: return "GC_Carousel";
    case GT::Description: return "GC_Description";
    case GT::Video: return "GC_Video";
    case GT::VideoMeta: return "GC_Video_Meta";
    case GT::DoubleFeature: return "GC_Double_Feature";
    case GT::DoubleFeatureMeta: return "GC_Double_Feature_Meta";
    case GT::VideoFeature: return "GC_Video_Feature";
    case GT::CondensedWidescreenFeature: return "GC_Condensed_Widescreen_Feature";
    case GT::DoubleMore: return "GC_Double_More";
    case GT::DoubleMoreMeta: return "GC_Double_More_Meta";
    case GT::CondensedWidescreenMore: return "GC_Condensed_Widescreen_More";
    default: return "GC_Basic";
  }
}

void GridCell_n::setType() {
  // The result for an empty id, or for one that no code in kMatchOrder gives.
  type_ = GT::Basic;
  const std::string& id = reuseIdentifier();
  if (!id.empty()) {
    for (const GridCellType code : kMatchOrder) {
      if (id == reuseIdFor(code)) {
        type_ = code;
        break;
      }
    }
  }
  // The flags come first: the label styles depend on `isCondensed_`, which this call sets from the
  // new type.
  setLayoutOptions();
  setLabelStyles(isCondensed_);
}

void GridCell_n::setLayoutOptions() {
  // The flags combine: code 13 is condensed, has meta and is a profile. `isAdCell` is read at this
  // moment, so setting it after the build changes neither `hasMeta_` nor the label's number of
  // lines.
  const GridCellType t = type_;
  isWidescreen_ = oneOf(t, {6, 7, 16, 17, 18});
  isCondensed_ = (t >= 10 && t <= 17) || t == 20;
  hasMeta_ = oneOf(t, {1, 3, 5, 7, 11, 13, 15, 17, 18, 19, 21}) || isAdCell;
  isProfile_ = oneOf(t, {2, 3, 12, 13});
  isRadio_ = oneOf(t, {4, 5, 14, 15});
  isDescription_ = t == GT::Description;
  isVideo_ = t == GT::Video || t == GT::VideoMeta;
}

void GridCell_n::setLabelStyles(bool condensed) {
  // Just one of the three sets of attributes is filled for a tile. composeText chooses among them
  // with the same tests on the type, so the two have to change together.
  if (type_ == GT::Description) {
    descriptionTitleAttributes_ = Styles_n::getDescriptionTitleStyles();
    descriptionMetaAttributes_ = Styles_n::getDescriptionMetaStyles();
    descriptionDescriptionAttributes_ = Styles_n::getDescriptionDescriptionStyles();
  } else if (type_ == GT::Carousel) {
    carouselTitleAttributes_ = Styles_n::getCarouselTitleStyles();
    carouselMetaAttributes_ = Styles_n::getCarouselMetaStyles();
    carouselDescriptionAttributes_ = Styles_n::getCarouselDescriptionStyles();
  } else {
    titleAttributes_ = Styles_n::getLabelTitleStylesAsCondensed(condensed);
    metaAttributes_ = Styles_n::getLabelMetaStylesAsCondensed(condensed);
  }
}

// ---------------------------------------------------------------- building

void GridCell_n::setUpCell() {
  // A second call would add a second set of views over the first.
  if (cellSetUp_) return;
  cellSetUp_ = true;
  showCallout_ = false;
  // Sets the flags that all sizes and parts below depend on, so the reuse id has to be in place
  // before the build.
  setType();
  setBackgroundColor(Styles_n::bgColor());
  isTransparent_ = false;

  const pf::Size content = contentView()->bounds().size;
  const pf::CGFloat W = content.width;
  const pf::CGFloat H = content.height;
  // Starts as a square of the content's width. A wide tile of 320 gets art 180 high; an upright
  // video of 150 gets floor(266.67) = 266. A description tile takes its height for both sides, and
  // the text gets the rest of the row.
  pf::Size art{W, W};
  if (isWidescreen_) art.height = W * kWideAspect;
  if (isDescription_) art = {H, H};
  if (isVideo_) art.height = std::floor(art.height * kPortraitAspect);
  const pf::Rect artFrame{0, 0, art.width, art.height};

  imageWrap_ = std::make_shared<pf::ImageView>(artFrame);
  imageWrap_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  imageWrap_->layer().setCornerRadius(kArtRadius);
  imageWrap_->setClipsToBounds(true);
  imageWrap_->setBackgroundColor(Styles_n::bgColor());
  // The station's ring is this template image seen around the smaller disc: setData tints it with
  // the station's colour.
  if (isRadio_) {
    imageWrap_->setImage(shell_images::templateImage(kRadioFillImage));
    imageWrap_->setTintColor(Styles_n::fillColor());
  }

  imageView_ = std::make_shared<pf::ImageView>(artFrame);
  if (isRadio_) {
    // Art 120 wide gives a disc of 114 at 3, 3 with a corner radius of 57, which makes it a
    // circle.
    const pf::CGFloat side = art.width - 2 * kStationInset;
    imageView_->setFrame({kStationInset, kStationInset, side, side});
    imageView_->layer().setCornerRadius(side / 2);
  }
  imageView_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  imageView_->setBackgroundColor(Styles_n::subtleColor());
  imageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);

  bevel_ = Layout::createOverlay(imageWrap_->bounds(), static_cast<float>(kArtRadius));

  if (isRadio_) {
    const pf::Rect disc = imageView_->frame();
    // Half a point larger than the disc on each side, so that the ring covers the disc's edge: a
    // disc of 114 at 3 gives 115 at 2.5.
    radioBevel_ = pf::View::create({disc.origin.x - 0.5f, disc.origin.y - 0.5f, disc.width() + 1, disc.height() + 1});
    radioBevel_->layer().setCornerRadius(radioBevel_->frame().height() / 2);
    radioBevel_->layer().setBorderWidth(kRingWidth);
    radioBevel_->layer().setBorderColor(Styles_n::bgColor());
    radioBevel_->setUserInteractionEnabled(false);
  }

  if (isVideo_) {
    // Art of 151 by 268 gives a circle of ceil(90.6) = 91 with 30 free at the left and right. Its
    // top is at 268 - 91 - 30 + 4 = 151, which leaves 26 below it. The picture inside is 79 wide,
    // 6 in from the circle.
    const pf::CGFloat s = std::ceil(0.6f * art.width);
    const pf::CGFloat x = (art.width - s) / 2;
    videoOutline_ = pf::View::create({x, art.height - s - x + 4, s, s});
    videoOutline_->layer().setCornerRadius(s / 2);
    videoOutline_->layer().setBorderWidth(kRingWidth);
    videoOutline_->layer().setBorderColor(pf::Color::whiteColor());
    videoOutline_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                       pf::kAutoresizingFlexibleTopMargin);
    videoOutline_->setUserInteractionEnabled(false);
    const pf::CGFloat inner = s - 2 * kVideoSourceInset;
    videoSource_ = std::make_shared<pf::ImageView>(pf::Rect{kVideoSourceInset, kVideoSourceInset, inner, inner});
    videoSource_->setBackgroundColor(Styles_n::fillColor());
    videoSource_->layer().setCornerRadius(inner / 2);
    videoSource_->setClipsToBounds(true);
    videoSource_->setContentMode(pf::ContentMode::ScaleAspectFill);
    videoOutline_->addSubview(videoSource_);
    videoOverlay_ = std::make_shared<pf::ImageView>(artFrame);
    videoOverlay_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    videoOverlay_->setImage(shell_images::templateImage(kScrollFadeImage));
    videoOverlay_->setTintColor(pf::Color::blackColor().withAlpha(0.84f));
  }

  const pf::CGFloat inset = isCondensed_ ? 8 : 12;
  // The icon is 24 high but its top lies 21 plus the inset above the art's bottom edge, so 9 stay
  // free below it, or 5 on a condensed tile. It stays hidden until setData finds a video.
  videoIcon_ = std::make_shared<pf::ImageView>(
      pf::Rect{inset, art.height - 21 - inset, kVideoIconSide, kVideoIconSide});
  videoIcon_->setImage(shell_images::templateImage(kVideoTagImage));
  videoIcon_->setContentMode(pf::ContentMode::ScaleAspectFit);
  videoIcon_->setTintColor(pf::Color::whiteColor().withAlpha(0.75f));
  videoIcon_->layer().setShadowColor(pf::Color::blackColor());
  videoIcon_->layer().setShadowRadius(1.5f);
  videoIcon_->layer().setShadowOpacity(0.48f);
  videoIcon_->layer().setShadowOffset(pf::Size{0, 0});
  videoIcon_->setAutoresizingMask(pf::kAutoresizingFlexibleTopMargin);
  videoIcon_->setHidden(true);

  // Needs `bevel_`, whose corners it rounds, and makes the initials and callout views that are
  // added below.
  if (isProfile_) buildProfileParts(art);

  // The order of adding is the stacking order: the fade lies over the picture but under the
  // circle, and the icon and bevel come on top. The callout goes into the content view, outside
  // the art's wrapper, which clips its contents to rounded corners.
  imageWrap_->addSubview(imageView_);
  if (isRadio_) imageWrap_->addSubview(radioBevel_);
  if (isVideo_) {
    imageWrap_->addSubview(videoOverlay_);
    imageWrap_->addSubview(videoOutline_);
  }
  imageWrap_->addSubview(videoIcon_);
  imageWrap_->addSubview(bevel_);
  // The bevel follows the art's rounded rectangle; a station has the ring around its disc in its
  // place.
  if (isRadio_) bevel_->setHidden(true);
  contentView()->addSubview(imageWrap_);
  if (initialsLabel_) imageWrap_->addSubview(initialsLabel_);
  if (callout_) contentView()->addSubview(callout_);
  if (calloutBadge_) contentView()->addSubview(calloutBadge_);

  // A tile gets either `label_` or `textViewlabel_`, which is why the other methods test for them
  // before use.
  if (!isDescription_) {
    const pf::CGFloat x = isCondensed_ ? kCondensedLabelInset : 0;
    const int entry = isCondensed_ ? (hasMeta_ ? LayoutSize::CondensedTileTitleWithMeta : LayoutSize::CondensedTileTitle)
                                   : (hasMeta_ ? LayoutSize::TileTitleWithMeta : LayoutSize::TileTitle);
    label_ = pf::Label::create(
        {x, art.height + kLabelGap, W - 2 * x, static_cast<pf::CGFloat>(Layout::heightFor(entry))});
    // When the cell is resized the label keeps its height and its distance from the bottom, while
    // the art above takes up the change.
    label_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
    label_->setBackgroundColor(backgroundColor());
    label_->setFont(Font_n::itemTitle());
    label_->setTextColor(Styles_n::itemTitleColor());
    label_->setNumberOfLines(hasMeta_ ? 2 : 1);
    label_->setTextAlignment(pf::TextAlignment::Center);
    label_->setUserInteractionEnabled(false);
    contentView()->addSubview(label_);
  } else {
    // The text starts 10 right of the square art and ends 10 before the edge: a row of 300 by 120
    // gives x 130, width 160 and height 106.
    const pf::CGFloat x = art.width + 10;
    textViewlabel_ = pf::TextView::create({x, 8, W - x - 10, H - 14});
    textViewlabel_->lineFragmentPadding = 0;
    textViewlabel_->textContainer.maximumNumberOfLines = 0;
    textViewlabel_->textContainer.lineBreakMode = pf::LineBreakMode::ByTruncatingTail;
    textViewlabel_->textContainerInset = pf::EdgeInsets{0, 0, 0, 0};
    textViewlabel_->isScrollEnabled = false;
    textViewlabel_->isEditable = false;
    textViewlabel_->isSelectable = false;
    textViewlabel_->setBackgroundColor(backgroundColor());
    textViewlabel_->setFont(Font_n::itemTitle());
    textViewlabel_->setTextColor(Styles_n::itemTitleColor());
    textViewlabel_->textAlignment = pf::TextAlignment::Left;
    textViewlabel_->setUserInteractionEnabled(false);
    // This is a first position only: composeText moves the line below the measured title and meta.
    // As a subview of the text view it shares the coordinates of the text.
    divider_ = pf::View::create(
        {0, static_cast<pf::CGFloat>(std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::TileTitle) +
                                                                  Layout::heightFor(LayoutSize::FeatureLabelTopMargin) *
                                                                      0.5))),
         kDividerWidth, 1});
    divider_->setBackgroundColor(Styles_n::subtleColor());
    textViewlabel_->addSubview(divider_);
    contentView()->addSubview(textViewlabel_);
  }

  // Has to wait until the label exists, because it moves the label from the content view into a
  // panel on the art.
  if (type_ == GT::Carousel) adjustLayoutForCarousel();

  setIsAccessibilityElement(true);
  registerForDarkMode();
}

void GridCell_n::buildProfileParts(const pf::Size& art) {
  // The art of a profile style is square, so half its height makes a circle: 100 gives a radius of
  // 50.
  imageWrap_->layer().setCornerRadius(art.height / 2);
  bevel_->layer().setCornerRadius(art.height / 2);
  initialsLabel_ = pf::Label::create({0, 0, art.width, art.height - 1});
  initialsLabel_->setFont(Font_n::size(14, static_cast<int>(pf::FontWeight::Bold)));
  initialsLabel_->setTextColor(Styles_n::itemMetaColor());
  initialsLabel_->setTextAlignment(pf::TextAlignment::Center);
  initialsLabel_->setUserInteractionEnabled(false);

  // Two rings, one inside the other: the outer one, 2 wide, in the highlight colour, and one in
  // the background colour that starts 2 further in and looks like a gap before the photo. Art of
  // 100 gives circles of 100 and 96.
  callout_ = pf::View::create({0, 0, art.width, art.height});
  callout_->layer().setCornerRadius(art.height / 2);
  callout_->layer().setBorderWidth(kRingWidth);
  callout_->layer().setBorderColor(Styles_n::highlightColor());
  callout_->setUserInteractionEnabled(false);
  calloutInnerBorder_ = pf::View::create({2, 2, art.width - 4, art.height - 4});
  calloutInnerBorder_->layer().setCornerRadius((art.height - 4) / 2);
  calloutInnerBorder_->layer().setBorderWidth(2.5f);
  calloutInnerBorder_->layer().setBorderColor(Styles_n::bgColor());
  calloutInnerBorder_->setUserInteractionEnabled(false);
  callout_->addSubview(calloutInnerBorder_);
  defaultCallout_ = kLiveCallout;

  // The badge's width is fixed here from the default text plus 20; showCallout changes the text
  // but not the width.
  const pf::CGFloat width = std::ceil(Util_n::stringWidth(defaultCallout_, Font_n::itemBadge())) + 20;
  const pf::CGFloat height = std::ceil(Util_n::stringHeight("Gg", Font_n::itemBadge()) + 5);
  calloutBadge_ = MelvoBadge::create({(bounds().width() - width) / 2, art.height - height, width, height});
  calloutBadge_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                     pf::kAutoresizingFlexibleTopMargin);
  calloutBadge_->label()->setNumberOfLines(1);
  calloutBadge_->label()->setText(defaultCallout_);
  calloutBadge_->setUserInteractionEnabled(false);
  // Both stay hidden until showCallout sets its flag and the next layout applies it.
  callout_->setHidden(true);
  calloutBadge_->setHidden(true);
}

void GridCell_n::adjustLayoutForCarousel() {
  const pf::Rect art = imageView_->bounds();
  // The panel covers the lower half of the art: art 200 high gives a panel 100 high that starts at
  // 100.
  carouselDetails_ = pf::View::create({0, art.height() / 2, art.width(), art.height() / 2});
  carouselDetails_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  carouselDetails_->setBackgroundColor(Styles_n::fillColor().withAlpha(0.69f));
  imageView_->addSubview(carouselDetails_);
  Layout::setReverseAngleMaskOn(carouselDetails_.get());

  const pf::Rect panel = carouselDetails_->bounds();
  // The panel's upper edge is cut at a slant by the mask, so the text starts lower by about the
  // height of that slant.
  const auto s = static_cast<pf::CGFloat>(Layout::heightFor(LayoutSize::MaskSlant) - 5);
  label_->removeFromSuperview();
  // The frame is now in the panel's coordinates: a panel 300 wide gives a label from 15 to 236.
  label_->setFrame({kCarouselInset, s, panel.width() - kCarouselTextRightSpace, panel.height() - s - 10});
  label_->setBackgroundColor(pf::Color::clearColor());
  label_->setTextColor(Styles_n::bgColor());
  label_->setTextAlignment(pf::TextAlignment::Left);
  label_->setNumberOfLines(4);
  carouselDetails_->addSubview(label_);

  carouselPlay_ = MelvoPlayButton::create();
  carouselPlay_->useSmallSize();
  const pf::Rect content = contentView()->bounds();
  const pf::Size side = carouselPlay_->frame().size;
  carouselPlay_->setFrame({content.width() - kCarouselInset - side.width, content.height() - kCarouselInset - side.height,
                           side.width, side.height});
  carouselPlay_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleTopMargin);
  carouselPlay_->setBtnColor(Styles_n::bgColor().withAlpha(0.84f));
  carouselPlay_->setBtnTapColor(Styles_n::bgColor().withAlpha(0.48f));
  carouselPlay_->setIconColor(Styles_n::fillColor());
  // Added to the content view and not to the panel, so the panel's mask does not cut the button.
  contentView()->addSubview(carouselPlay_);
}

void GridCell_n::addplayButton() {
  // Needs a built tile. A call adds a new picture that the tile keeps no hold of, so call it once
  // per tile. It covers the lower right corner with half the shorter side: art of 160 by 90 gives
  // 45 at 115, 45.
  if (!imageView_) return;
  const pf::Rect art = imageView_->frame();
  const pf::CGFloat side = std::min(art.width(), art.height()) / 2;
  auto play = std::make_shared<pf::ImageView>(pf::Rect{art.width() - side, art.height() - side, side, side});
  play->setImage(pf::ImageRegistry::shared().image(kPlayIconImage));
  imageView_->addSubview(play);
}

// ---------------------------------------------------------------- colours and layout

void GridCell_n::applyColours() {
  // Uses the views without testing for them, so callers make sure first that the tile is built.
  // For a transparent item the placeholder, tint and bevel are cleared too, or they would show
  // through the picture.
  if (isTransparent_) {
    imageView_->setBackgroundColor(pf::Color::clearColor());
    imageWrap_->setTintColor(pf::Color::clearColor());
    setBackgroundColor(pf::Color::clearColor());
    bevel_->layer().setBorderColor(pf::Color::clearColor());
  } else {
    setBackgroundColor(Styles_n::bgColor());
    imageWrap_->setBackgroundColor(Styles_n::bgColor());
    imageView_->setBackgroundColor(isRadio_ ? stationColor(cellData()) : Styles_n::subtleColor());
    bevel_->layer().setBorderColor(Styles_n::artBevelColor());
  }
}

void GridCell_n::updateUIMode() {
  // Fetches the attributes again for the new mode. The text is not composed anew here, so they
  // take effect with the next setTitle.
  setLabelStyles(isCondensed_);
  if (!cellSetUp_) return;
  applyColours();
  if (isRadio_) {
    // Comes after applyColours, which clears the tint for a transparent item; a station's ring
    // keeps its colour.
    imageWrap_->setTintColor(stationColor(cellData()));
    radioBevel_->layer().setBorderColor(Styles_n::bgColor());
  }
  if (carouselDetails_) {
    carouselDetails_->setBackgroundColor(Styles_n::fillColor().withAlpha(0.62f));
    label_->setTextColor(Styles_n::bgColor());
  } else {
    if (label_) {
      label_->setBackgroundColor(backgroundColor());
      label_->setTextColor(Styles_n::itemTitleColor());
    }
    if (textViewlabel_) {
      textViewlabel_->setTextColor(Styles_n::bgColor());
      textViewlabel_->setBackgroundColor(backgroundColor());
      divider_->setBackgroundColor(Styles_n::subtleColor());
    }
  }
  if (calloutInnerBorder_) calloutInnerBorder_->layer().setBorderColor(Styles_n::bgColor());
}

void GridCell_n::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  if (isRadio_ && imageView_ && radioBevel_) {
    // The disc and ring are resized with the cell, but their radii are not: a disc that grows from
    // 114 to 134 needs 67 in place of 57 to stay round. The radius is written only when it
    // differs.
    const pf::CGFloat disc = imageView_->frame().height() / 2;
    if (imageView_->layer().cornerRadius() != disc) imageView_->layer().setCornerRadius(disc);
    const pf::CGFloat ring = radioBevel_->frame().height() / 2;
    if (radioBevel_->layer().cornerRadius() != ring) radioBevel_->layer().setCornerRadius(ring);
  }
  if (callout_ && calloutBadge_) {
    // The callout's visibility is applied here, from the flag that showCallout and prepareForReuse
    // set.
    callout_->setHidden(!showCallout_);
    calloutBadge_->setHidden(!showCallout_);
  }
}

// ---------------------------------------------------------------- filling

namespace {

// One shared empty object stands for "no item", so an emptied tile still has an object to read and
// needs no allocation for it.
const std::shared_ptr<const Value>& noItem() {
  static const auto none = std::make_shared<const Value>(Value::object());
  return none;
}

}  // namespace

void GridCell_n::setData(const Value& mediaObject) {
  setData(Util::isNonEmptyDictionary(mediaObject) ? std::make_shared<const Value>(mediaObject) : nullptr);
  // Has to follow the fill, which marks the item as shared. The copy made here belongs to this
  // tile alone, so it can be freed in the ordinary way.
  sharedItem_ = false;
}

// `sharedItem_` must still describe the old item during this call, so callers set it for the new
// one afterwards.
void GridCell_n::letGoOfItem(std::shared_ptr<const Value> next) {
  // A shared item may be the last hold on a whole replaced reply (hundreds of MB with a long
  // list): let go of it where freeing it does not stop the window.
  std::shared_ptr<const Value> old = std::exchange(cellData_, std::move(next));
  if (sharedItem_) releaseApart(std::move(old));
}

void GridCell_n::holdOwnCopy() {
  if (!sharedItem_) return;
  // The copy is made before the old item is let go, as the argument is evaluated first. From then
  // on the tile no longer keeps the reply it came from alive.
  letGoOfItem(std::make_shared<const Value>(*cellData_));
  sharedItem_ = false;
}

void GridCell_n::setData(std::shared_ptr<const Value> mediaObject) {
  // A null or empty item only empties the tile's hold: the views keep what they show, and clearing
  // them is left to prepareForReuse.
  if (!mediaObject || !Util::isNonEmptyDictionary(*mediaObject)) {
    letGoOfItem(noItem());
    sharedItem_ = false;
    return;
  }
  letGoOfItem(std::move(mediaObject));
  sharedItem_ = true;
  isTransparent_ = MediaUtil_n::hasTransparentBg(cellData());
  if (!cellSetUp_) return;  // nothing to fill before the tile is built

  // Title and meta are read for what the label can show: a megabyte title is neither copied
  // nor decoded.
  const tile_text::ShownItemTexts texts(cellData(), shownTextBytes());
  const std::string title = texts.read([](const Value& item) { return MediaUtil_n::titleFor(item); });
  const std::string meta =
      (hasMeta_ || isAdCell) ? texts.read([](const Value& item) { return MediaUtil_n::metaFor(item, MetaStyle::Tile); })
                             : "";
  // The same image address serves three cases below: the small circle of a video tile, the art of
  // another tile that has a video, or the plain art.
  const Value url(MediaUtil_n::imageURLFor(cellData()));
  const bool hasVideo = MediaUtil_n::isVideoAvailable(cellData());
  setTitle(title, meta, MediaUtil_n::tagType(cellData()));

  // With a video the large art shows the video's thumbnail and the item's own image moves into the
  // circle. A video tile whose item has no video takes the last branch.
  if (hasVideo && isVideo_) {
    Util_n::loadImage(&url, videoSource_);
    const Value thumbnail(MediaUtil_n::getVideoAvailableThumbnail(cellData()));
    Util_n::loadImage(&thumbnail, imageView_);
  } else if (hasVideo) {
    Util_n::loadImageWithResolution(&url, imageView_, true);
    if (!isProfile_) videoIcon_->setHidden(false);
  } else {
    Util_n::loadImage(&url, imageView_);
  }
  // The initials lie over the art, so they are set only for a person without an image address.
  if (initialsLabel_ && MediaUtil_n::isPerson(cellData()) && url.get<std::string>().empty()) {
    initialsLabel_->setText(Characters::getInitials(cellData()));
  }

  if (isRadio_) {
    imageView_->setBackgroundColor(stationColor(cellData()));
    imageWrap_->setTintColor(stationColor(cellData()));
  } else {
    applyColours();
  }
  enableTouchGestures();
}

// `title` and `meta` come from the caller, but the description is read from the held item, so a
// carousel or description tile appends it to whatever title it is given.
pf::AttributedString GridCell_n::composeText(const std::string& title, const std::string& meta, int tag) {
  const bool carousel = type_ == GT::Carousel;
  const bool description = type_ == GT::Description;
  const pf::TextAttributes& titleStyle =
      carousel ? carouselTitleAttributes_ : description ? descriptionTitleAttributes_ : titleAttributes_;
  const pf::TextAttributes& metaStyle =
      carousel ? carouselMetaAttributes_ : description ? descriptionMetaAttributes_ : metaAttributes_;
  // Cut to what the label can show (a text view's lines, unlimited, take the whole text).
  pf::AttributedString text = tile_text::compose(title, meta, tag, titleStyle, metaStyle, false, shownTextBytes());
  const std::string details = MediaUtil_n::getDescription(cellData());
  if (carousel && !details.empty()) text.append("\n" + details, carouselDescriptionAttributes_);
  if (description && textViewlabel_) {
    // Measured before the description is added, so the height is that of title and meta alone.
    // With a height of 40 and a top margin of 10 the line goes to ceil(5 + 40) = 45, in the gap
    // that the two line breaks leave.
    const float height =
        Util_n::multilineAttributedStringHeight(text, static_cast<float>(textViewlabel_->frame().width()));
    auto f = divider_->frame();
    f.origin.y = std::ceil(static_cast<float>(Layout::heightFor(LayoutSize::FeatureLabelTopMargin)) * 0.5f + height);
    divider_->setFrame(f);
    if (!details.empty()) text.append("\n\n" + details, descriptionDescriptionAttributes_);
  }
  return text;
}

// The number of bytes of text worth reading: setData reads the title and meta up to it and
// composeText cuts to it, so both keep to one limit. The styles are chosen as in composeText,
// since the cut depends on them. Without a label, the whole text is taken.
size_t GridCell_n::shownTextBytes() const {
  const bool carousel = type_ == GT::Carousel;
  const bool description = type_ == GT::Description;
  if (!label_ || description) return pf::kWholeText;
  return tile_text::cutFor(carousel ? carouselTitleAttributes_ : titleAttributes_,
                           carousel ? carouselMetaAttributes_ : metaAttributes_, pf::shownParagraphBytes(*label_));
}

void GridCell_n::setTitle(const std::string& title, const std::string& meta, int tag) {
  const pf::AttributedString text = composeText(title, meta, tag);
  // Before the tile is built neither view exists and the text is dropped.
  if (type_ == GT::Description) {
    if (textViewlabel_) textViewlabel_->setAttributedText(text);
  } else if (label_) {
    label_->setAttributedText(text);
  }
}

// ---------------------------------------------------------------- press gestures

// The action reads the item and tracking the tile holds when pressed (every fill sets both), so a
// fill copies neither into it.
void GridCell_n::enableTouchGestures() {
  if (touchGesturesDisabled_ || !cellSetUp_) return;
  // The action is kept with a view the tile owns, so a strong hold here would keep the tile alive
  // through itself. If the tile is gone when the action runs, nothing happens.
  std::weak_ptr<pf::View> weak = shared();
  enablePress(imageWrap_, [weak] {
    auto tile = std::dynamic_pointer_cast<GridCell_n>(weak.lock());
    // optionsAction returns the action; the last pair of brackets runs it.
    if (tile) tile_options::optionsAction(tile->cellData(), tile->tileTracking(), tile->imageView_)();
  });
}

void GridCell_n::setTrackingMaker(TrackingMaker maker) {
  // Emptied because tileTracking prefers a filled `trackingDict`: without this, the previous
  // tracking would hide the new maker. A dictionary filled later wins over the maker again.
  trackingDict = Value::object();
  trackingMaker_ = std::move(maker);
}

Value GridCell_n::tileTracking() const {
  // Made at each call from the item held now and not stored, so a refilled tile gives tracking for
  // its new item.
  if (trackingMaker_ && trackingDict.empty()) return trackingMaker_(cellData());
  return trackingDict;
}

// ---------------------------------------------------------------- selection and callout

void GridCell_n::setAsSelectable(bool selectable) {
  isSelectable_ = selectable;
  // A selectable tile gives up its own press gestures. Passing false only clears the flag and does
  // not put them back.
  if (selectable) removeTouchGestures();
}

void GridCell_n::showAsSelected(bool selected, const std::optional<pf::Color>& tint) {
  // Does nothing until the tile is built and marked as selectable. The overlay is made at the
  // first call, even one with `selected` false, and kept; later calls change its colours and
  // alpha.
  if (!isSelectable_ || !imageWrap_) return;
  if (!selectedView_) {
    selectedView_ = pf::View::create(imageWrap_->frame());
    selectedView_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    selectedView_->layer().setCornerRadius(kArtRadius);
    selectedView_->setAlpha(0);
    selectedView_->setUserInteractionEnabled(false);
    addSubview(selectedView_);
    const pf::Rect box = selectedView_->bounds();
    // On art of 100 by 100 the dot starts at 62, 62 and ends at 92.
    auto dot = pf::View::create(
        {box.width() - kSelectionDotInset, box.height() - kSelectionDotInset, kSelectionDot, kSelectionDot});
    dot->setBackgroundColor(pf::Color::whiteColor());
    dot->layer().setCornerRadius(kSelectionDot / 2);
    selectedView_->addSubview(dot);
    selectedDotCheck_ = std::make_shared<pf::ImageView>(pf::Rect{2, 2, kSelectionCheck, kSelectionCheck});
    selectedDotCheck_->setImage(shell_images::templateImage(kCheckImage));
    selectedDotCheck_->setTintColor(pf::Color::whiteColor());
    selectedDotCheck_->layer().setCornerRadius(kSelectionCheck / 2);
    selectedDotCheck_->setClipsToBounds(true);
    dot->addSubview(selectedDotCheck_);
  }
  // Set again at each call, as the tint may differ from the last one. prepareForReuse does not
  // touch the overlay, so a reused tile needs a new call to show the right state.
  selectedView_->setBackgroundColor((tint ? *tint : Styles_n::bgColor()).withAlpha(0.21f));
  selectedDotCheck_->setBackgroundColor(tint ? *tint : Styles_n::highlightColor());
  selectedView_->setAlpha(selected ? 1 : 0);
}

// `defaultCallout_` is set only when profile parts are built, hence the fallback.
void GridCell_n::showLiveCallout() { showCallout(defaultCallout_.empty() ? kLiveCallout : defaultCallout_); }

void GridCell_n::showCallout(const std::string& text) {
  // An empty text is ignored and does not hide a callout that is already showing.
  if (text.empty()) return;
  showCallout_ = true;
  if (calloutBadge_) calloutBadge_->label()->setText(text);
  // The views change in layoutSubviews, so the flag has no visible effect without a layout pass.
  // On a tile without callout views it has none at all.
  setNeedsLayout();
}

void GridCell_n::didMoveToSuperview() {
  CollectionViewCell::didMoveToSuperview();
  // A tile taken out of its parent may wait long for reuse and would keep the shared reply alive
  // meanwhile. An own copy is kept. A tile emptied here needs a new setData before its item can be
  // read again.
  if (sharedItem_ && superviewPtr() == nullptr) {
    letGoOfItem(noItem());
    sharedItem_ = false;
  }
}

void GridCell_n::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (label_) label_->setAttributedText(pf::AttributedString());
  if (textViewlabel_) textViewlabel_->setAttributedText(pf::AttributedString());
  if (imageView_) {
    // Removes the old picture, so that it does not show under the new title while the next image
    // loads.
    imageView_->setImage(nullptr);
    imageView_->setHidden(false);
  }
  if (initialsLabel_) initialsLabel_->setText("");
  // Back to the tint from the build, until setData sets the next station's colour.
  if (isRadio_ && imageWrap_) imageWrap_->setTintColor(Styles_n::fillColor());
  if (isTransparent_ && imageView_) {
    imageView_->setBackgroundColor(pf::Color::clearColor());
    imageWrap_->setTintColor(pf::Color::clearColor());
    setBackgroundColor(pf::Color::clearColor());
  }
  if (callout_ && calloutBadge_) {
    // The flag is reset along with the views; otherwise the next layout would show the callout
    // again.
    showCallout_ = false;
    calloutBadge_->label()->setText(defaultCallout_);
    calloutBadge_->setHidden(true);
    callout_->setHidden(true);
  }
  if (videoIcon_) videoIcon_->setHidden(true);
  // The flags go back to their defaults for the next item, but `hasMeta_` and the label's lines
  // stay as built. The held item and `trackingDict` also stay, until they are set again.
  isAdCell = false;
  touchGesturesDisabled_ = false;
  trackingMaker_ = nullptr;
}

}  // namespace melvo
