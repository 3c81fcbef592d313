// The tile and the row of two tiles that the channel grid and the library's playlist grid share.
#include "feeds/grid_tile.h"

#include <cmath>

#include "analytics/tracking_dict.h"
#include "content/channel_radio_util.h"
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
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/table_view.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

// A brand channel shows its artwork only.
constexpr int kGridTileBrandChannel = 1000;
// Added to the text width as a whole, not once per side.
constexpr platform::CGFloat kGridTileBadgePad = 20;
constexpr platform::CGFloat kGridTileBadgeTextPad = 5;

}  // namespace

tile_art::Views tile_art::add(platform::View& host, const platform::Rect& frame, unsigned mask,
                              const platform::Color& fill, platform::CGFloat radius) {
  Views art;
  art.image = platform::ImageView::create(frame);
  art.image->setAutoresizingMask(mask);
  art.image->setBackgroundColor(fill);
  art.image->layer().setCornerRadius(radius);
  // Clipping keeps the picture inside the rounded corners; with touches off on the image, they
  // reach the host tile instead.
  art.image->setClipsToBounds(true);
  art.image->setUserInteractionEnabled(false);
  host.addSubview(art.image);
  art.bevel = Layout::createOverlay(art.image->bounds(), static_cast<float>(radius));
  art.image->addSubview(art.bevel);
  return art;
}

// ---------------------------------------------------------------- GridTile

GridTile::GridTile(const platform::Rect& frame) : PressableTile(frame, platform::ButtonType::Custom) {}

void GridTile::setUpCell() {
  // `image_` doubles as the mark that the tile is built, so `setUpViews` has to create it through
  // `setUpArt`; otherwise a second call would build the views again. This isn't done in the
  // constructor because a virtual call there would not reach the derived kind.
  if (image_) return;
  setAutoresizingMask(platform::kAutoresizingFlexibleHeight);
  setIsAccessibilityElement(true);
  accessibilityLabel = kAccessibilityLabel;
  setUpViews();
  trackingDict = Value::object();
}

void GridTile::setUpArt(const platform::Rect& frame, unsigned mask) {
  auto art = tile_art::add(*this, frame, mask, Styles_n::subtleColor(), kRadius);
  image_ = std::move(art.image);
  bevel_ = std::move(art.bevel);
}

void GridTile::updateUIMode() {
  // Both colours were fixed when the artwork was made, so a mode change has to set them again. The
  // checks cover a tile that isn't built yet.
  if (image_) image_->setBackgroundColor(Styles_n::subtleColor());
  if (bevel_) bevel_->layer().setBorderColor(Styles_n::artBevelColor());
}

void GridTile::setData(const Value& record) {
  if (!Util::isNonEmptyDictionary(record)) {
    hideCell();
    removeTarget(nullptr);
    return;
  }
  setHidden(false);
  cellData_ = record;
  showText(cellData_);
  const Value url(MediaUtil_n::imageURLFor(cellData_));
  // A record without an image URL leaves the current picture in place; removing the previous
  // record's picture is the job of `prepareForReuse`.
  if (image_ && Util::isNonEmptyString(&url)) {
    Util_n::loadImage(&url, image_);
    image_->setContentMode(MediaUtil_n::cropSquareArtForWidescreen(cellData_) ? platform::ContentMode::ScaleAspectFill
                                                                               : platform::ContentMode::ScaleToFill);
  }
  const std::string badge = MediaUtil_n::getBadge(cellData_);
  if (!badge.empty()) {
    showBadge(badge);
  } else {
    hideBadge();
  }
  // Called for both outcomes, so a tile that showed a brand channel gets its label back with the
  // next ordinary record.
  hideLabels(MediaUtil_n::channelType(cellData_) == kGridTileBrandChannel);

  // The press handlers are made once and kept through reuse. The action reads the tracking the
  // page writes after this call when the press happens, so a reused tile reports the record it
  // shows, not the one it showed before.
  std::weak_ptr<GridTile> weak = std::static_pointer_cast<GridTile>(shared());
  // The tile keeps this handler, so a strong pointer to itself would stop it from ever being
  // freed. After `hideCell` the record is empty and the press does nothing.
  enablePress(image_, [weak] {
    auto self = weak.lock();
    if (!self || !Util::isNonEmptyDictionary(self->cellData_)) return;
    tile_options::optionsAction(self->cellData_, self->trackingDict, self->image_)();
  });
  // The old target is removed first, so a tile that is given record after record doesn't collect
  // tap handlers.
  removeTarget(this, platform::kControlEventTouchUpInside);
  addTarget(std::static_pointer_cast<GridTile>(shared()), &GridTile::handleTap, platform::kControlEventTouchUpInside);
}

void GridTile::hideLabels(bool hidden) {
  if (platform::View* label = labelView()) label->setHidden(hidden);
}

void GridTile::hideCell() {
  setHidden(true);
  // With the record emptied, a tap or press that still arrives finds nothing to open.
  cellData_ = Value::object();
  prepareForReuse();
}

bool GridTile::placeBadge(const std::string& text) {
  if (text.empty() || !image_) return false;
  const platform::Rect art = image_->bounds();
  if (!badge_) {
    // The height comes from a sample with a capital and a descender, so it doesn't depend on the
    // first text shown. Width starts at 0 because it is set below for each text. On artwork 130
    // high, a badge 20 high sits at y = 130 - 20 - 10 = 100.
    const platform::CGFloat height = std::ceil(Util_n::stringHeight("Gg", Font_n::itemBadge()) + kGridTileBadgeTextPad);
    badge_ = MelvoBadge::create({0, art.height() - height - kBadgeBottom, 0, height});
    badge_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
                                platform::kAutoresizingFlexibleTopMargin);
    badge_->label()->setNumberOfLines(1);
    image_->addSubview(badge_);
  }
  platform::Rect frame = badge_->frame();
  // Rounded up so the text isn't cut. A text 41.3 wide gives 42 + 20 = 62, and on artwork 130 wide
  // the badge starts at x = (130 - 62) / 2 = 34.
  frame.size.width = std::ceil(Util_n::stringWidth(text, Font_n::itemBadge())) + kGridTileBadgePad;
  frame.origin.x = (art.width() - frame.size.width) * 0.5f;
  badge_->setFrame(frame);
  badge_->label()->setText(text);
  badge_->setHidden(false);
  badge_->setUserInteractionEnabled(false);
  return true;
}

void GridTile::hideBadge() {
  if (!badge_) return;
  badge_->setHidden(true);
  // The view is kept for the next record, with a placeholder in place of the old text.
  badge_->label()->setText(Characters::tripleMiddot());
}

void GridTile::prepareForReuse() {
  // The record and tracking stay until `setData` and the page replace them; only the picture and
  // badge are cleared here.
  if (image_) image_->setImage(nullptr);
  hideBadge();
}

void GridTile::handleTap() { openTile(cellData_, trackingDict, image_ ? image_->image() : nullptr); }

void GridTile::openTile(const Value& record, const Value& tracking, const platform::ImagePtr& art) {
  if (!Util::isNonEmptyDictionary(record)) return;
  // Read once, so the screen that receives the top source is also the one the record is opened
  // from.
  const auto screen = Util_n::currentVC();
  if (const Value* top = Util::get(tracking, tracking_keys::kTopSrc); Util::isNonEmptyDictionary(top)) {
    // Without a top source in the tracking, the screen keeps the value it had.
    if (auto* base = dynamic_cast<MelvoVC_n*>(screen.get())) base->topSrcData = Value{{tracking_keys::kTopSrc, *top}};
  }
  Value click = Value::object();
  if (const Value* bot = Util::get(tracking, tracking_keys::kBotSrc); Util::isNonEmptyDictionary(bot)) {
    click[tracking_keys::kBotSrc] = *bot;
  }
  // Reported before the page opens, and also without a bottom source, in which case the click data
  // is empty.
  Util_n::trackPageView(kClickEvent, click);
  MediaUtil_n::loadViewType(MediaUtil_n::mediaType(record), record, nullptr, screen, art);
}

// ---------------------------------------------------------------- GridTileRow

GridTileRow::GridTileRow(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
                         std::weak_ptr<platform::TableView> parentTable)
    : TableViewCell(style, reuseIdentifier), parentTable_(std::move(parentTable)) {}

void GridTileRow::didCreate() {
  TableViewCell::didCreate();
  // `initCell` needs `makeTile` and `gutter`, which are pure virtual here, so it can't run from
  // the constructor.
  initCell();
}

platform::CGFloat GridTileRow::margin() const {
  if (auto table = parentTable_.lock()) return table->layoutMargins().left;
  return kMargin;
}

platform::CGFloat GridTileRow::tileWidth() const {
  // For a row 375 wide with margins of 27 and a gutter of 21, each tile is (375 - 21 - 54) / 2 =
  // 150 wide. The right one starts at 27 + 150 + 21 = 198 and ends at 348, which leaves 27.
  return (contentView()->bounds().width() - gutter() - 2 * margin()) * 0.5f;
}

void GridTileRow::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  setAccessoryType(platform::TableViewCellAccessoryType::None);
  selectionStyle = platform::TableViewCellSelectionStyle::None;
  const platform::CGFloat m = margin();
  const platform::CGFloat w = tileWidth();
  const platform::CGFloat h = contentView()->bounds().height() - kTileBottomGap;
  left_ = makeTile({m, 0, w, h});
  right_ = makeTile({m + w + gutter(), 0, w, h});
  for (const auto& tile : {left_, right_}) {
    tile->setAutoresizingMask(platform::kAutoresizingFlexibleHeight);
    tile->setUpCell();
    contentView()->addSubview(tile);
  }
  // Comes last because `updateUIMode` uses both tiles without a null check.
  registerForDarkMode();
}

void GridTileRow::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  left_->updateUIMode();
  right_->updateUIMode();
}

void GridTileRow::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // The row's width can change after `initCell`, so widths and the right tile's x are worked out
  // again. The left tile keeps its x, and heights follow the autoresizing mask.
  const platform::CGFloat w = tileWidth();
  platform::Rect left = left_->frame();
  left.size.width = w;
  left_->setFrame(left);
  platform::Rect right = right_->frame();
  right.origin.x = left.origin.x + left.size.width + gutter();
  right.size.width = w;
  right_->setFrame(right);
}

void GridTileRow::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // The tiles are plain subviews of the row, so the row has to pass the reuse on to them, or old
  // artwork could show under a new record.
  left_->prepareForReuse();
  right_->prepareForReuse();
}

}  // namespace melvo
