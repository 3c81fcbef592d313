/*
 * Builds the recap screens' views in code and styles their artwork. Registration stores one
 * factory per nib name; the artwork rows share a template that receives the outlets as member
 * pointers, while the summary and mood views have factories of their own. Styling happens later,
 * in the awake and layout overrides, which skip an outlet that is not connected.
 */
#include "modules/recap_cells.h"

#include "foundation/colors.h"
#include "modules/module_tile_support.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo::recap {

namespace {

namespace pf = platform;

// The sizes the nibs are drawn at; a recap screen gives the views their sizes.
constexpr pf::CGFloat kRecapRowWidth = 320;
constexpr pf::CGFloat kRecapRowHeight = 64;
constexpr pf::CGFloat kRecapArtSide = 64;
constexpr pf::CGFloat kRecapTextGap = 12;
constexpr pf::CGFloat kRecapMoodSide = 160;

constexpr unsigned kRecapTextResizing = pf::kAutoresizingFlexibleWidth;

// Artwork on the left, a name and a detail line beside it, connected to the cell's outlets.
template <class Cell>
void registerRecapRow(pf::NibRegistry& registry, std::shared_ptr<pf::ImageView> Cell::*art,
                      std::shared_ptr<pf::Label> Cell::*name, std::shared_ptr<pf::Label> Cell::*detail) {
  // The member pointers are captured by value, as the factory runs after this function has
  // returned.
  registry.registerView(Cell::kNibName, [art, name, detail] {
    auto cell = pf::View::make<Cell>(pf::Rect{0, 0, kRecapRowWidth, kRecapRowHeight});
    (*cell).*art =
        module_tiles::addImageView(*cell, {0, 0, kRecapArtSide, kRecapArtSide}, pf::kAutoresizingFlexibleRightMargin);
    // Texts start at 64 + 12 = 76, which leaves them 320 - 76 = 244 points at the nib width; the
    // flexible width then follows the row.
    const pf::CGFloat x = kRecapArtSide + kRecapTextGap;
    (*cell).*name = module_tiles::addLabel(*cell, {x, 8, kRecapRowWidth - x, 24}, kRecapTextResizing, 1);
    (*cell).*detail = module_tiles::addLabel(*cell, {x, 34, kRecapRowWidth - x, 20}, kRecapTextResizing, 1);
    return cell;
  });
}

}  // namespace

// A fixed radius does not depend on the view's size, so setting it once is enough.
void TopSongsCell::awakeFromNib() {
  View::awakeFromNib();
  if (songImageView) songImageView->layer().setCornerRadius(kImageCornerRadius);
}

void TopPlaylistCell::awakeFromNib() {
  View::awakeFromNib();
  if (playlistImageView) playlistImageView->setBackgroundColor(Styles_n::subtleColor());
}

// Layout can run many times; setting the same radius again changes nothing.
void TopPlaylistCell::layoutSubviews() {
  View::layoutSubviews();
  if (playlistImageView) playlistImageView->layer().setCornerRadius(kImageCornerRadius);
}

// A circle's radius depends on the size of the view, so it is worked out again at each layout,
// after the base class has done its own.
void TopArtistCell::layoutSubviews() {
  View::layoutSubviews();
  if (artistImageView) module_tiles::makeCircular(*artistImageView);
}

void registerRecapCellNibs(pf::NibRegistry& registry) {
  registry.registerView(SummaryDetailsCell::kNibName, [] {
    auto cell = pf::View::make<SummaryDetailsCell>(pf::Rect{0, 0, kRecapRowWidth, kRecapRowHeight});
    // With no artwork the texts start at the left edge and take the full width, at the same
    // heights as in the artwork rows.
    cell->titleLabel = module_tiles::addLabel(*cell, {0, 8, kRecapRowWidth, 24}, kRecapTextResizing, 1);
    cell->subTitleLabel = module_tiles::addLabel(*cell, {0, 34, kRecapRowWidth, 20}, kRecapTextResizing, 1);
    return cell;
  });
  registerRecapRow<TopSongsCell>(registry, &TopSongsCell::songImageView, &TopSongsCell::nameLabel,
                                 &TopSongsCell::detailLabel);
  registerRecapRow<TopPlaylistCell>(registry, &TopPlaylistCell::playlistImageView, &TopPlaylistCell::playlistNameLabel,
                                    &TopPlaylistCell::playlistDetailLabel);
  registerRecapRow<TopArtistCell>(registry, &TopArtistCell::artistImageView, &TopArtistCell::artistNameLabel,
                                  &TopArtistCell::artistDetailLabel);
  registry.registerView(MoodDetailsCell::kNibName, [] {
    auto cell = pf::View::make<MoodDetailsCell>(pf::Rect{0, 0, kRecapMoodSide, kRecapMoodSide});
    // The picture fills the whole tile and is added first, so the labels added after it lie on
    // top.
    cell->backGroundImageView = module_tiles::addImageView(*cell, cell->bounds());
    // Name and details sit at the bottom of the tile: the name runs from 160 - 56 = 104 to 128,
    // the details from 130 to 150, both 144 wide with 8 points on each side. The flexible top
    // margin keeps them at the bottom when the tile grows.
    cell->moodNameLabel = module_tiles::addLabel(*cell, {8, kRecapMoodSide - 56, kRecapMoodSide - 16, 24},
                                                 kRecapTextResizing | pf::kAutoresizingFlexibleTopMargin, 1);
    cell->moodDetailsLabel = module_tiles::addLabel(*cell, {8, kRecapMoodSide - 30, kRecapMoodSide - 16, 20},
                                                    kRecapTextResizing | pf::kAutoresizingFlexibleTopMargin, 1);
    return cell;
  });
}

}  // namespace melvo::recap
