/*
 * Builds the collection tiles of the module screens and fills them from their item. Each
 * `registerNib` defined here gives the registry a factory that lays out one tile and connects its
 * outlets; the masks then adapt that layout to the size a row gives it. For the item tiles,
 * `refreshView` copies the texts and starts the image load from `data`, while `updateUIMode`,
 * `setupFonts` and `setupLayers` handle looks alone. `data` may be null, which empties the tile,
 * and outlets are tested before use.
 */
#include "modules/module_tiles.h"

#include "foundation/colors.h"
#include "foundation_ui/color_extensions.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_extensions.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/view_extensions.h"
#include "modules/module_tile_support.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;
using ViewExtension::Point;

// The sizes the nibs are drawn at; the rows give the tiles their sizes.
constexpr pf::CGFloat kOverlayNibSide = 110;
constexpr pf::CGFloat kGradientNibWidth = 120;
constexpr pf::CGFloat kGradientNibHeight = 150;
// Width of each of the two rings around the round picture.
constexpr pf::CGFloat kGradientRing = 4;
constexpr pf::CGFloat kGradientTitleHeight = 20;
constexpr pf::CGFloat kDescriptionNibWidth = 300;
constexpr pf::CGFloat kDescriptionNibHeight = 150;
constexpr pf::CGFloat kDescriptionPad = 12;
constexpr pf::CGFloat kLoaderNibSide = 60;
constexpr pf::CGFloat kSpinnerSide = 20;

}  // namespace

// ---------------------------------------------------------------------------------------------

void TextOverlayCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<TextOverlayCell>(pf::Rect{0, 0, kOverlayNibSide, kOverlayNibSide});
    cell->imageView = module_tiles::addImageView(*cell->contentView(), cell->contentView()->bounds());
    // The label is added after the image view and so lies over the artwork. The inset of 8 leaves
    // it 94 of the tile's 110 points each way.
    cell->titleLabel = module_tiles::addLabel(*cell->contentView(), cell->contentView()->bounds().insetBy(8, 8),
                                              pf::kAutoresizingFlexibleSize, 2);
    cell->titleLabel->setTextAlignment(pf::TextAlignment::Center);
    return cell;
  });
}

void TextOverlayCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  // White in both modes, because the title stands on artwork and not on the screen's background.
  if (titleLabel) titleLabel->setTextColor(Color::whiteColor());
  if (imageView) imageView->setBackgroundColor(Styles_n::subtleColor());
}

void TextOverlayCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::simpleHeaderTitle());
}

void TextOverlayCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  // The image view clips to its own bounds, so it needs the tile's radius as well for the picture
  // to follow the rounded corners.
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

// The picture on show at this moment; null while there is none.
pf::ImagePtr TextOverlayCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

// Both outlets are written even without an item, so a reused tile keeps neither the title nor the
// picture of an earlier one.
void TextOverlayCell::refreshView() {
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  module_tiles::loadOrClear(data ? data->imageLink : std::nullopt, imageView);
}

// ---------------------------------------------------------------------------------------------

void CustomTextOverlayCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<CustomTextOverlayCell>(pf::Rect{0, 0, kOverlayNibSide, kOverlayNibSide});
    const pf::Rect bounds = cell->contentView()->bounds();
    cell->imageContainerView = pf::View::create(bounds);
    cell->imageContainerView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->contentView()->addSubview(cell->imageContainerView);
    // The artwork sits low and right, so its tilted corner leaves the title room.
    const pf::CGFloat side = bounds.width() * 0.6f;
    // On the 110-point nib the artwork is 66 points square and starts at 110 - 52.8 = 57.2 both
    // ways, so a fifth of it, 13.2 points, hangs over the right and bottom edges. The flexible
    // left and top margins hold it to that corner when the tile grows.
    cell->imageView = module_tiles::addImageView(
        *cell->imageContainerView, {bounds.width() - side * 0.8f, bounds.height() - side * 0.8f, side, side},
        pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleTopMargin);
    // Added after the artwork's container, so the title stays on top where the two overlap.
    cell->titleLabel = module_tiles::addLabel(*cell->contentView(), {8, 8, bounds.width() - 16, 40},
                                              pf::kAutoresizingFlexibleWidth, 2);
    return cell;
  });
}

void CustomTextOverlayCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (titleLabel) titleLabel->setTextColor(Color::whiteColor());
  // The container must stay clear: it covers the content view, whose background takes the
  // artwork's colour in `refreshView`.
  if (imageContainerView) imageContainerView->setBackgroundColor(Color::clearColor());
}

void CustomTextOverlayCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::simpleHeaderTitle());
}

void CustomTextOverlayCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

pf::ImagePtr CustomTextOverlayCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void CustomTextOverlayCell::refreshView() {
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  if (imageView) {
    // The load may finish after the tile is gone, so its callback holds the tile weakly and does
    // nothing when the lock fails.
    std::weak_ptr<CustomTextOverlayCell> weak = std::static_pointer_cast<CustomTextOverlayCell>(shared());
    Util_n::loadImageSwift(data ? data->imageLink : std::nullopt, imageView, [weak] {
      auto cell = weak.lock();
      if (!cell) return;
      const auto colours = Util_n::getColorsFor();
      // The first colour of the list tints the tile, thinned by `kArtworkColourAlpha`. The empty
      // test has to come first, as `front()` on an empty vector is undefined; an empty list leaves
      // the tile clear.
      cell->contentView()->setBackgroundColor(colours.empty() ? Color::clearColor()
                                                              : colours.front().withAlpha(kArtworkColourAlpha));
    });
    // Set, not added to: the tilt stays -10 degrees however often the tile is refreshed.
    imageView->setTransform(pf::AffineTransform::rotation(static_cast<pf::CGFloat>(kTiltRadians)));
  }
}

// ---------------------------------------------------------------------------------------------

void GradientImageCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<GradientImageCell>(pf::Rect{0, 0, kGradientNibWidth, kGradientNibHeight});
    const pf::CGFloat side = kGradientNibWidth;
    // There is no flexible top margin, so added height goes below the circle and added width is
    // shared between its two sides. At nib size the circle fills 0 to 120 and the title 130 to
    // 150.
    const unsigned centred = pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                             pf::kAutoresizingFlexibleBottomMargin;
    cell->outerView = pf::View::create({0, 0, side, side});
    cell->outerView->setAutoresizingMask(centred);
    cell->contentView()->addSubview(cell->outerView);
    // Each level steps in by one ring: the outer view is 120 wide, the middle one 112 and the
    // picture 104. What shows between them are the two rings, 4 points each.
    cell->midView = pf::View::create({kGradientRing, kGradientRing, side - 2 * kGradientRing, side - 2 * kGradientRing});
    cell->outerView->addSubview(cell->midView);
    const pf::CGFloat inner = side - 4 * kGradientRing;
    // No autoresizing at all: the circles keep their fixed sizes, and only the margins around the
    // outer view give way.
    cell->imageView = module_tiles::addImageView(*cell->midView, {kGradientRing, kGradientRing, inner, inner}, 0);
    cell->titleLabel = module_tiles::addLabel(
        *cell->contentView(), {0, kGradientNibHeight - kGradientTitleHeight, kGradientNibWidth, kGradientTitleHeight},
        pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin, 1);
    cell->titleLabel->setTextAlignment(pf::TextAlignment::Center);
    return cell;
  });
}

void GradientImageCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
}

void GradientImageCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
}

// The radii come from the present widths, 60, 56 and 52 at nib size. The views go through plain
// `View` pointers so that one loop serves all three, with the null test covering an unconnected
// outlet.
void GradientImageCell::setupLayers() {
  for (pf::View* view : {outerView.get(), midView.get(), static_cast<pf::View*>(imageView.get())}) {
    if (view) module_tiles::makeCircular(*view);
  }
}

pf::ImagePtr GradientImageCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void GradientImageCell::refreshView() {
  const std::vector<Color> ring = {Color::whiteColor(), Color::blackColor()};
  // The same two colours run in opposite directions, white to black from the top left outside and
  // from the bottom right inside, so the rings contrast where they meet.
  if (outerView) ViewExtension::addGradiant(*outerView, ring, Point::topLeft(), Point::bottomRight(), 0, false);
  if (midView) ViewExtension::addGradiant(*midView, ring, Point::bottomRight(), Point::topLeft(), 0, false);
  if (imageView) {
    // The loader itself, at the link's own size, no placeholder: no link clears the picture.
    std::optional<std::string> url;
    // A link that does not form a URL, such as "a b" with its space, is treated like a missing
    // one.
    if (data && data->imageLink) url = ModuleUrls::parse(*data->imageLink);
    pf::ImageLoader::shared().setImage(imageView, url.value_or(std::string()), nullptr, nullptr);
  }
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
}

// ---------------------------------------------------------------------------------------------

void CarousalDescriptionCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<CarousalDescriptionCell>(pf::Rect{0, 0, kDescriptionNibWidth, kDescriptionNibHeight});
    // Worked through: the picture is 150 - 24 = 126 square and starts at 300 - 12 - 126 = 162. The
    // text is 300 - 36 - 126 = 138 wide, from 12 to 150, which leaves one 12-point pad between the
    // two and one at each edge.
    const pf::CGFloat side = kDescriptionNibHeight - 2 * kDescriptionPad;
    cell->imageView = module_tiles::addImageView(
        *cell->contentView(), {kDescriptionNibWidth - kDescriptionPad - side, kDescriptionPad, side, side},
        pf::kAutoresizingFlexibleLeftMargin);
    const pf::CGFloat textWidth = kDescriptionNibWidth - 3 * kDescriptionPad - side;
    cell->titleLabel = module_tiles::addLabel(*cell->contentView(), {kDescriptionPad, kDescriptionPad, textWidth, 44},
                                              pf::kAutoresizingFlexibleWidth, 2);
    // The title ends at 56 and this label starts at 62. Its height of 126 - 50 = 76 ends it at
    // 138, level with the picture's lower edge.
    cell->descriptionLabel = module_tiles::addLabel(
        *cell->contentView(), {kDescriptionPad, kDescriptionPad + 50, textWidth, side - 50},
        pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight, 4);
    return cell;
  });
}

void CarousalDescriptionCell::updateUIMode() {
  // The card colour belongs to the item, not just to the mode. An item without a readable colour,
  // or no item, falls back to `subtleColor`, and the labels and picture take the same colour so
  // that no patches show on the card.
  const Color card = module_tiles::itemColour(data.get()).value_or(Styles_n::subtleColor());
  setBackgroundColor(card);
  if (titleLabel) {
    titleLabel->setBackgroundColor(card);
    titleLabel->setTextColor(Color::whiteColor());
  }
  if (descriptionLabel) {
    descriptionLabel->setBackgroundColor(card);
    descriptionLabel->setTextColor(Color::whiteColor());
  }
  if (imageView) imageView->setBackgroundColor(card);
}

void CarousalDescriptionCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::headerTitle());
  if (descriptionLabel) descriptionLabel->setFont(Font_n::detailHeaderMeta());
}

void CarousalDescriptionCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

pf::ImagePtr CarousalDescriptionCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void CarousalDescriptionCell::refreshView() {
  // Null stands for both a missing item and an item without more info, so the lines below need one
  // test. It points into `data` and is not kept beyond this call.
  const MoreInfo* info = data && data->moreInfo ? &*data->moreInfo : nullptr;
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  if (descriptionLabel) descriptionLabel->setText(info ? info->description : std::string());
  // The picture is the square one from the more info; the item's own `imageLink` is not used as a
  // substitute.
  module_tiles::loadOrClear(info ? info->squareImageLink : std::nullopt, imageView);
  // Painting belongs to the refresh here, since a new item can bring a new card colour.
  updateUIMode();
}

// ---------------------------------------------------------------------------------------------

void LoaderCollectionViewCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<LoaderCollectionViewCell>(pf::Rect{0, 0, kLoaderNibSide, kLoaderNibSide});
    // Centred by its frame, (60 - 20) / 2 = 20 from each edge, and kept there by the mask when the
    // cell is resized.
    cell->loader = std::make_shared<pf::ActivityIndicator>(pf::Rect{
        (kLoaderNibSide - kSpinnerSide) / 2, (kLoaderNibSide - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
    cell->loader->setAutoresizingMask(module_tiles::kCentredInBoth);
    cell->contentView()->addSubview(cell->loader);
    return cell;
  });
}

void LoaderCollectionViewCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  updateUIMode();
}

// Adds only the spinner's colour to what the base class paints; a cell with no `loader` connected
// skips it.
void LoaderCollectionViewCell::updateUIMode() {
  BaseCollectionViewCell::updateUIMode();
  if (loader) loader->setColor(Styles_n::fillColor());
}

// ---------------------------------------------------------------------------------------------

void registerModuleTileNibs(pf::NibRegistry& registry) {
  // Registers the whole family on one registry. The tiles are found by nib name, so a new tile
  // kind needs its own call before anything asks for that name.
  TextOverlayCell::registerNib(registry);
  CustomTextOverlayCell::registerNib(registry);
  GradientImageCell::registerNib(registry);
  ShortVideosCell::registerNib(registry);
  CarousalDescriptionCell::registerNib(registry);
  VideoCarousalCell::registerNib(registry);
  VideoStationCell::registerNib(registry);
  LoaderCollectionViewCell::registerNib(registry);
}

}  // namespace melvo
