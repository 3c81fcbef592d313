/*
 * Builds, styles and fills three tiles for video content: a short clip with a partner row, a wide
 * carousel card and a station card. For each, registerNib gives the registry a lambda that places
 * the subviews by frame arithmetic at a fixed design size and stores them in the cell's public
 * fields; autoresizing masks adapt the layout to other sizes. The styling methods test those
 * fields for null before touching them, so they can run on a cell built without the lambda.
 * Binding happens in refreshView, which reads the item from data, while the partner colour and
 * link come from moduleSectionData.
 */
#include "modules/module_tiles.h"

#include <string>
#include <vector>

#include "content/module_sections.h"
#include "foundation/colors.h"
#include "foundation_ui/color_extensions.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_extensions.h"
#include "foundation_ui/view_extensions.h"
#include "modules/module.h"
#include "modules/module_tile_support.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/locale.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/visual_effect_view.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;
using ViewExtension::Point;

// Design sizes the nib lambdas compute with. The short video tile stacks downwards: picture 0 to
// 230, avatar row 238 to 262, partner button 266 to 290, which leaves 10 of the 300 below. A
// change to one height moves everything under it, so check the sum against kShortNibHeight.
constexpr pf::CGFloat kShortNibWidth = 160;
constexpr pf::CGFloat kShortNibHeight = 300;
constexpr pf::CGFloat kShortPictureHeight = 230;
constexpr pf::CGFloat kShortCentreSide = 56;
constexpr pf::CGFloat kShortAvatarSide = 24;
constexpr pf::CGFloat kShortPad = 8;
constexpr pf::CGFloat kCarouselNibWidth = 300;
constexpr pf::CGFloat kCarouselNibHeight = 169;
constexpr pf::CGFloat kCarouselPad = 12;
constexpr pf::CGFloat kSongArtSide = 40;
constexpr pf::CGFloat kArtistSide = 24;
constexpr pf::CGFloat kRatingHeight = 15;
constexpr pf::CGFloat kStationNibWidth = 150;
constexpr pf::CGFloat kStationNibHeight = 200;
constexpr pf::CGFloat kStationArtSide = 90;
// Used both as the border width of the circular containers and as the inset of the image inside
// them, so the picture starts exactly where the ring ends.
constexpr pf::CGFloat kRingBorderWidth = 2;
// The colour the short video's picture gradient is made of, in both of its stops.
constexpr std::uint32_t kShortVideoCardRGB = 0x2A2D36;


// Adds the blur on top of whatever parent already holds, so the call's position in a nib lambda
// decides what is veiled: views added later stay sharp above it. The caller keeps the returned
// view to show or hide it per item.
std::shared_ptr<pf::VisualEffectView> addBlur(pf::View& parent, const pf::Rect& frame) {
  auto blur = pf::VisualEffectView::create(pf::BlurEffectStyle::Dark, frame);
  blur->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  parent.addSubview(blur);
  return blur;
}

// Centres a 32 by 32 icon on the given rectangle: for the short video's 160 by 230 picture the
// midpoint is (80, 115), so the eye's origin is (64, 99). Call it after addBlur with the same
// parent, otherwise the blur covers the icon.
std::shared_ptr<pf::ImageView> addEye(pf::View& parent, const pf::Rect& around, const char* image) {
  constexpr pf::CGFloat side = 32;
  auto eye = pf::ImageView::create(
      {around.midX() - side / 2, around.midY() - side / 2, side, side});
  eye->setAutoresizingMask(module_tiles::kCentredInBoth);
  eye->setContentMode(pf::ContentMode::ScaleAspectFit);
  eye->setImage(pf::ImageRegistry::shared().image(image));
  parent.addSubview(eye);
  return eye;
}

// The module's extra data, when the tile was given its module (no host gives it one).
const ModuleExtraData* extraDataOf(const std::shared_ptr<Module>& module) {
  // The result points into the module and owns nothing, so use it only while the module is held
  // and its extraData is left alone. Null stands for both no module and no extra data.
  return module && module->extraData ? &*module->extraData : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ShortVideosCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<ShortVideosCell>(pf::Rect{0, 0, kShortNibWidth, kShortNibHeight});
    pf::View& content = *cell->contentView();
    const pf::Rect picture{0, 0, kShortNibWidth, kShortPictureHeight};
    cell->mainImageView = module_tiles::addImageView(content, picture, pf::kAutoresizingFlexibleWidth);
    // Centred on the picture: (160 - 56) / 2 = 52 from the left and (230 - 56) / 2 = 87 from the
    // top. Only the side margins flex, because the picture itself stretches in width and keeps its
    // height.
    cell->centreImageContainer =
        pf::View::create({(kShortNibWidth - kShortCentreSide) / 2, (kShortPictureHeight - kShortCentreSide) / 2,
                          kShortCentreSide, kShortCentreSide});
    cell->centreImageContainer->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                                    pf::kAutoresizingFlexibleRightMargin);
    content.addSubview(cell->centreImageContainer);
    // Inset by the ring on each side: the 56 point container leaves a 52 point picture inside its
    // 2 point border.
    cell->centreImageView = module_tiles::addImageView(
        *cell->centreImageContainer, cell->centreImageContainer->bounds().insetBy(kRingBorderWidth, kRingBorderWidth));
    // Added after the main and centre pictures and before the watermark, so the blur hides both
    // pictures while the watermark stays visible over it.
    cell->blurView = addBlur(content, picture);
    cell->censorEye = addEye(content, picture, kCensorEyeImage);
    cell->partnerWatermarkImageView = module_tiles::addImageView(
        content, {kShortNibWidth - kShortPad - 40, kShortPad, 40, 16}, pf::kAutoresizingFlexibleLeftMargin);
    cell->partnerWatermarkImageView->setContentMode(pf::ContentMode::ScaleAspectFit);
    const pf::CGFloat row = kShortPictureHeight + kShortPad;
    cell->userImageView = module_tiles::addImageView(content, {kShortPad, row, kShortAvatarSide, kShortAvatarSide}, 0);
    // Starts right of the avatar at 2 * 8 + 24 = 40 and is 160 - 24 - 24 = 112 wide, so it ends at
    // 152, one pad short of the edge.
    cell->userNameLabel = module_tiles::addLabel(
        content, {2 * kShortPad + kShortAvatarSide, row, kShortNibWidth - 3 * kShortPad - kShortAvatarSide, kShortAvatarSide},
        pf::kAutoresizingFlexibleWidth, 1);
    const pf::CGFloat buttonTop = row + kShortAvatarSide + kShortPad / 2;
    // Spans 8 to 136, leaving the last 16 points before the right pad for the arrow, which sits at
    // 140 to 152. The arrow's offset of 6 centres its 12 points on the button's height of 24.
    cell->onPartnerButton = pf::Button::create({kShortPad, buttonTop, kShortNibWidth - 2 * kShortPad - 16, 24});
    cell->onPartnerButton->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content.addSubview(cell->onPartnerButton);
    cell->arrowImageView = module_tiles::addImageView(content, {kShortNibWidth - kShortPad - 12, buttonTop + 6, 12, 12},
                                                      pf::kAutoresizingFlexibleLeftMargin);
    // Template rendering makes the arrow draw in its tint colour; without it the tint that
    // updateUIMode sets would have no effect on the image.
    cell->arrowImageView->setImage(
        pf::ImageRegistry::shared().image(kArrowImage)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
    cell->onPartnerButton->addTarget(cell, &ShortVideosCell::onPartner, pf::kControlEventTouchUpInside);
    return cell;
  });
}

void ShortVideosCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  const Color bg = Styles_n::bgColor();
  const Color subtle = Styles_n::subtleColor();
  if (mainImageView) mainImageView->setBackgroundColor(subtle);
  if (centreImageContainer) {
    centreImageContainer->setBackgroundColor(Color::clearColor());
    // Only the ring's colour is set here; its width comes from setupLayers, and the ring shows
    // only once both have run.
    centreImageContainer->layer().setBorderColor(Color::whiteColor());
  }
  if (userImageView) userImageView->setBackgroundColor(subtle);
  if (userNameLabel) {
    userNameLabel->setTextColor(Styles_n::itemTitleColor());
    userNameLabel->setBackgroundColor(bg);
  }
  // The partner colour is the module's; without a module, the system's own colours.
  std::optional<Color> partner;
  if (const ModuleExtraData* extra = extraDataOf(moduleSectionData)) partner = ColorExtension::rgbHex(extra->bgColor);
  if (onPartnerButton) {
    onPartnerButton->setBackgroundColor(bg);
    onPartnerButton->setTitleColor(partner);
  }
  // Takes the same optional as the button's title, so the arrow and the text beside it change
  // colour together.
  if (arrowImageView) arrowImageView->setTintColor(partner);
}

void ShortVideosCell::setupFonts() {
  if (userNameLabel) userNameLabel->setFont(Font_n::itemTitle());
  if (onPartnerButton) onPartnerButton->titleLabel()->setFont(Font_n::itemMeta());
}

void ShortVideosCell::setupLayers() {
  layer().setCornerRadius(4);
  if (mainImageView) {
    mainImageView->layer().setCornerRadius(3);
    // Runs from top to bottom between two stops of the same RGB value, which differ only in
    // getCustomColor's second argument: 0 at the top, the default at the bottom.
    ViewExtension::addGradiant(*mainImageView,
                               {Styles_n::getCustomColor(kShortVideoCardRGB, 0), Styles_n::getCustomColor(kShortVideoCardRGB)},
                               Point::top(), Point::bottom(), 0, false);
  }
  if (centreImageContainer) {
    module_tiles::makeCircular(*centreImageContainer);
    centreImageContainer->layer().setBorderWidth(kRingBorderWidth);
  }
  if (centreImageView) module_tiles::makeCircular(*centreImageView);
  if (userImageView) module_tiles::makeCircular(*userImageView);
}

// The image is the main picture as currently shown, not the centre circle; null when the cell has
// no main image view.
pf::ImagePtr ShortVideosCell::imageForCTA() const { return mainImageView ? mainImageView->image() : nullptr; }

void ShortVideosCell::refreshView() {
  // Borrowed from the item for the length of this call; null when the item, its extra info or its
  // short-video part is absent, and each use below checks for that.
  const ShortVideosInfo* si =
      data && data->moreInfo && data->moreInfo->shortVideos ? &*data->moreInfo->shortVideos : nullptr;
  if (userNameLabel) {
    // The creator's name wins, then the item's title, then empty text. With an empty name and the
    // title "Clip" the label reads "Clip".
    userNameLabel->setText(si && !si->name.empty() ? si->name : (data ? data->title : std::string()));
  }
  // Depends on the item's explicit flag alone; unlike VideoCarousalCell, the explicit content
  // setting is not consulted.
  const bool censored = data && data->isExplicit;
  if (blurView) blurView->setHidden(!censored);
  if (censorEye) censorEye->setHidden(!censored);
  // The main picture and the avatar come from the short-video info, the centre circle from the
  // item's own link. An absent source is passed as nullopt, which clears the view instead of
  // leaving the previous item's picture.
  module_tiles::loadOrClear(si ? std::optional<std::string>(si->image) : std::nullopt, mainImageView);
  module_tiles::loadOrClear(data ? data->imageLink : std::nullopt, centreImageView);
  module_tiles::loadOrClear(si ? std::optional<std::string>(si->userImage) : std::nullopt, userImageView);
  // Hides the avatar, background colour included, when there is no user picture. The name label's
  // frame is not changed, so it keeps its left edge.
  if (userImageView) userImageView->setHidden(!si || si->userImage.empty());
}

void ShortVideosCell::onPartner() {
  // Only a link that reads as a URL and that the system opens; an empty or unreadable one
  // opens nothing, and the tap is still reported.
  const ModuleExtraData* extra = extraDataOf(moduleSectionData);
  // Without a module or its extra data an empty string is parsed, so that case takes the same path
  // as a module with an empty link.
  if (const auto url = ModuleUrls::parse(extra ? extra->appLink : std::string())) {
    auto& app = pf::Application::shared();
    if (app.canOpenURL(*url)) app.openURL(*url);
  }
  // The handler is told which cell was tapped by its index path, so without one there is nothing
  // to report. A link may already have been opened by then.
  if (!indexPath) return;
  // The handler is held weakly; locking keeps it alive for the call, and an expired one is
  // skipped.
  if (auto handler = eventHandler.lock()) handler->clickedInsideCellAt(*indexPath);
}

// ---------------------------------------------------------------------------------------------

VideoCarousalCell::Rating VideoCarousalCell::rating(const ModuleCell* item) {
  // Each mark carries its own width because the longer tags need more room: "U/A 13+" gives "Tag
  // U:A 13+" at 44, plain "U" gives 15. A new category needs its row here with both values, or it
  // falls through to the explicit flag.
  static constexpr struct {
    const char* category;
    Rating rating;
  } kRatings[] = {
      {"U", {"Tag U", 15}},
      {"U/A 7+", {"Tag U:A 7+", 38}},
      {"U/A 13+", {"Tag U:A 13+", 44}},
      {"U/A 16+", {"Tag U:A 16+", 44}},
      {"A", {"Tag A", 15}},
  };
  // A known category decides before the explicit flag is looked at: an explicit item with category
  // "U" is still marked "Tag U". A spelling such as "u/a 13+" matches no row and goes on to the
  // fallback.
  if (item && item->moreInfo && item->moreInfo->contentCategory) {
    for (const auto& r : kRatings) {
      if (*item->moreInfo->contentCategory == r.category) return r.rating;
    }
  }
  // A null item also ends here and gets "Tag U", so an emptied cell still has a valid image and
  // width.
  return item && item->isExplicit ? Rating{"Tag A", 15} : Rating{"Tag U", 15};
}

void VideoCarousalCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<VideoCarousalCell>(pf::Rect{0, 0, kCarouselNibWidth, kCarouselNibHeight});
    pf::View& content = *cell->contentView();
    const pf::Rect bounds = content.bounds();
    // The order of the first three matters: thumbnail, blur, eye. Everything added afterwards,
    // such as song art, texts, rating and artist, lies above the blur and stays readable on a
    // veiled card.
    cell->videoThumbnailImageView = module_tiles::addImageView(content, bounds);
    cell->blurView = addBlur(content, bounds);
    cell->eyeView = addEye(content, bounds, kEyeImage);
    // The common lower edge, 169 - 12 = 157, that the song art, description, artist and count all
    // rest on. Their flexible top margins keep them at that distance from the bottom when the
    // card's height changes.
    const pf::CGFloat bottom = kCarouselNibHeight - kCarouselPad;
    const unsigned lowLeft = pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleRightMargin;
    cell->songArtContainerView = pf::View::create({kCarouselPad, bottom - kSongArtSide, kSongArtSide, kSongArtSide});
    cell->songArtContainerView->setAutoresizingMask(lowLeft);
    content.addSubview(cell->songArtContainerView);
    cell->songArtImageView = module_tiles::addImageView(
        *cell->songArtContainerView, cell->songArtContainerView->bounds().insetBy(kRingBorderWidth, kRingBorderWidth));
    const pf::CGFloat textLeft = 2 * kCarouselPad + kSongArtSide;
    // What is left between the song art and the artist group: 300 - 64 - 24 - 24 - 20 = 168. The
    // text thus runs from 64 to 232, and the artist picture begins 12 points later at 244.
    const pf::CGFloat textWidth = kCarouselNibWidth - textLeft - 2 * kCarouselPad - kArtistSide - 20;
    cell->titleLabel = module_tiles::addLabel(content, {textLeft, bottom - kSongArtSide, textWidth, 20},
                                              pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin, 1);
    cell->descriptionLabel = module_tiles::addLabel(content, {textLeft, bottom - 18, textWidth, 18},
                                                    pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin,
                                                    1);
    cell->contentRating = pf::ImageView::create({kCarouselPad, kCarouselPad, 15, kRatingHeight});
    cell->contentRating->setContentMode(pf::ContentMode::ScaleAspectFit);
    content.addSubview(cell->contentRating);
    // Kept in a field because refreshView changes its constant to fit the current mark; 15 matches
    // the frame's starting width.
    cell->contentRatingWidth = pf::Constraint::make(cell->contentRating, pf::LayoutAttribute::Width, 15);
    content.addConstraint(cell->contentRatingWidth);
    const unsigned lowRight = pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleLeftMargin;
    cell->firstPrimaryArtistImageView = module_tiles::addImageView(
        content, {kCarouselNibWidth - kCarouselPad - 20 - kArtistSide, bottom - kArtistSide, kArtistSide, kArtistSide},
        lowRight);
    // Fills the 20 points right of the artist picture, from 268 to 288, which the text width and
    // the picture's position both leave free. Widening it means changing all three.
    cell->moreArtistCountLabel = module_tiles::addLabel(
        content, {kCarouselNibWidth - kCarouselPad - 20, bottom - kArtistSide, 20, kArtistSide}, lowRight, 1);
    return cell;
  });
}

void VideoCarousalCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (videoThumbnailImageView) videoThumbnailImageView->setBackgroundColor(Styles_n::subtleColor());
}

void VideoCarousalCell::setupLayers() {
  layer().setCornerRadius(3);
  if (videoThumbnailImageView) {
    videoThumbnailImageView->layer().setCornerRadius(3);
    // Transparent down to the middle of the card, then darkening to black at the bottom, which
    // gives the title and description a dark ground over a bright thumbnail.
    ViewExtension::addGradiant(*videoThumbnailImageView, {Color::blackColor().withAlpha(0), Color::blackColor()},
                               Point::center(), Point::bottom(), 0, true);
  }
  if (songArtContainerView) {
    module_tiles::makeCircular(*songArtContainerView);
    songArtContainerView->layer().setBorderColor(Color::whiteColor());
    songArtContainerView->layer().setBorderWidth(kRingBorderWidth);
  }
  if (songArtImageView) module_tiles::makeCircular(*songArtImageView);
  if (firstPrimaryArtistImageView) module_tiles::makeCircular(*firstPrimaryArtistImageView);
}

// Offers the video thumbnail rather than the song art; null when the cell has no thumbnail view.
pf::ImagePtr VideoCarousalCell::imageForCTA() const {
  return videoThumbnailImageView ? videoThumbnailImageView->image() : nullptr;
}

void VideoCarousalCell::refreshView() {
  const MoreInfo* info = data && data->moreInfo ? &*data->moreInfo : nullptr;
  module_tiles::loadOrClear(info ? info->thumbnailUrl : std::nullopt, videoThumbnailImageView);

  // Parental control: explicit items are veiled while explicit content is switched off.
  const bool veiled = data && data->isExplicit && Settings::singleton().disableExplicit();
  // The setting is read only while binding, so a change to it reaches a tile already on screen
  // when refreshView runs again.
  if (eyeView) eyeView->setHidden(!veiled);
  if (blurView) blurView->setHidden(!veiled);
  const Rating mark = rating(data.get());
  // Image and width come from the same Rating and must be set together, or a long tag would be
  // squeezed into the width of the previous item's short one.
  if (contentRating) contentRating->setImage(pf::ImageRegistry::shared().image(mark.image));
  if (contentRatingWidth) contentRatingWidth->setConstant(mark.width);

  const std::optional<std::string> songArt = data ? data->imageLink : std::nullopt;
  // Hides the container too, because its white border would otherwise remain as an empty ring.
  if (songArtContainerView) songArtContainerView->setHidden(!songArt);
  module_tiles::loadOrClear(songArt, songArtImageView);

  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  if (descriptionLabel) {
    // The description is derived from the item's raw JSON, not from the fields parsed out of it.
    descriptionLabel->setText(data ? MediaUtil_n::metaFor(data->originalJSON, kMetaStyle) : std::string());
  }

  // Gives the reference below something to bind to when there is no artist map, so the list is
  // never copied; it has to live as long as artists does.
  const std::vector<ArtistInfo> none;
  const std::vector<ArtistInfo>& artists = info && info->artistMap ? info->artistMap->primaryArtists : none;
  if (firstPrimaryArtistImageView) {
    firstPrimaryArtistImageView->setHidden(artists.empty());
    if (artists.empty()) {
      module_tiles::loadOrClear(std::nullopt, firstPrimaryArtistImageView);
    } else {
      // The count shows once the first artist's picture is in.
      const std::size_t count = artists.size();
      // Held weakly so that a pending load does not keep the label alive; the completion does
      // nothing once it is gone.
      std::weak_ptr<pf::Label> weakCount = moreArtistCountLabel;
      Util_n::loadImageSwift(artists.front().image, firstPrimaryArtistImageView, [weakCount, count] {
        auto label = weakCount.lock();
        if (!label) return;
        // Three artists give "+2"; a single one hides the label, whose text would be "+0". The
        // subtraction cannot wrap, since this branch runs only for a list that is not empty.
        label->setHidden(count < 2);
        std::string more = "+";  // appended, not inserted before: GCC 12's -Wrestrict misreads that
        more += std::to_string(count - 1);
        label->setText(more);
      });
    }
  }
}

// ---------------------------------------------------------------------------------------------

void VideoStationCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<VideoStationCell>(pf::Rect{0, 0, kStationNibWidth, kStationNibHeight});
    pf::View& content = *cell->contentView();
    cell->stationLabel = module_tiles::addLabel(content, {10, 10, kStationNibWidth - 20, 16},
                                                pf::kAutoresizingFlexibleWidth, 1);
    cell->titleLabel = module_tiles::addLabel(content, {10, 28, kStationNibWidth - 20, 40},
                                              pf::kAutoresizingFlexibleWidth, 2);
    // Centred at (150 - 90) / 2 = 30 and placed at 200 - 90 - 14 = 96 from the top, clear of the
    // title, which ends at 68. The flexible top margin holds the 14 points below it. The picture
    // inside is inset by 6, which leaves a 78 point square.
    cell->stationArtBackgroundView =
        pf::View::create({(kStationNibWidth - kStationArtSide) / 2, kStationNibHeight - kStationArtSide - 14,
                          kStationArtSide, kStationArtSide});
    cell->stationArtBackgroundView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                                        pf::kAutoresizingFlexibleRightMargin |
                                                        pf::kAutoresizingFlexibleTopMargin);
    content.addSubview(cell->stationArtBackgroundView);
    cell->stationArtImageView =
        module_tiles::addImageView(*cell->stationArtBackgroundView, cell->stationArtBackgroundView->bounds().insetBy(6, 6));
    return cell;
  });
}

void VideoStationCell::awakeFromNib() {
  BaseModuleCell::awakeFromNib();
  // The casts give both labels the one pointer type that the braced list needs; a label that was
  // not built is null and is skipped.
  for (pf::View* label : {static_cast<pf::View*>(stationLabel.get()), static_cast<pf::View*>(titleLabel.get())}) {
    if (!label) continue;
    pf::Layer& l = label->layer();
    l.setShadowColor(Color::blackColor().withAlpha(0.29f));
    l.setShadowOffset({0, 2});
    l.setShadowRadius(4);
    l.setShadowOpacity(0.7f);
  }
}

void VideoStationCell::updateUIMode() {
  // The base version is not called, so its colouring does not run for this tile. The colour
  // depends on the item but refreshView does not set it, so this method has to run after data
  // changes for the new colour to show.
  setBackgroundColor(module_tiles::itemColour(data.get()).value_or(Styles_n::subtleColor()));
}

void VideoStationCell::setupLayers() {
  layer().setCornerRadius(4);
  if (stationArtImageView) stationArtImageView->layer().setCornerRadius(4);
  if (stationArtBackgroundView) stationArtBackgroundView->layer().setCornerRadius(4);
}

void VideoStationCell::refreshView() {
  // Only the subtitle is uppercased; the title below keeps its own spelling.
  if (stationLabel) stationLabel->setText(data ? pf::uppercase(data->subTitle) : std::string());
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  module_tiles::loadOrClear(data ? data->imageLink : std::nullopt, stationArtImageView);
  // Without an item or its extra info a single clear colour stands in, so the gradient call below
  // is made on every refresh. The item's own list is passed on as it is, even when empty.
  const std::vector<Color> colours =
      data && data->moreInfo ? data->moreInfo->gradientColorsArray : std::vector<Color>{Color::clearColor()};
  // Applied to the cell itself and not to contentView, diagonally across the whole card.
  ViewExtension::addGradiant(*this, colours, Point::topLeft(), Point::bottomRight(), 0, false);
}

}  // namespace melvo
