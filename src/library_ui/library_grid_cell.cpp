// The playlist rows of the library tab: two tiles a row, the tile's artwork, cut title, song
// count, badge, tap and press.
#include "library_ui/library_grid_cell.h"

#include <cmath>

#include "analytics/tracking_dict.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/module_sections.h"
#include "content/media_util.h"
#include "feed_layout/layout.h"
#include "feeds/channel_grid_cell.h"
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
#include "platform/ui/table_view.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

// A brand channel shows its artwork only.
constexpr int kLibraryTileBrandChannel = 1000;
constexpr int kLibraryTileLabelLines = 2;
constexpr pf::CGFloat kLibraryTileBadgePad = 20;
constexpr pf::CGFloat kLibraryTileBadgeTextPad = 5;
// The label's height: `Layout` size 4 (two lines of tile text).
constexpr int kLibraryTileLabelSize = 4;

// The code points of a UTF-8 text (an invalid byte counts as one).
std::vector<std::size_t> codePointStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

}  // namespace

// ---------------------------------------------------------------- LibraryGridItem

LibraryGridItem::LibraryGridItem(const pf::Rect& frame) : PressableTile(frame, pf::ButtonType::Custom) {}

void LibraryGridItem::setUpCell() {
  if (image_) return;
  setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
  setLabelStyles();
  setIsAccessibilityElement(true);
  accessibilityLabel = kAccessibilityLabel;

  const pf::CGFloat side = bounds().width();
  image_ = pf::ImageView::create({0, 0, side, side});
  image_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
  image_->setBackgroundColor(Styles_n::subtleColor());
  image_->layer().cornerRadius = kRadius;
  image_->setClipsToBounds(true);
  image_->setUserInteractionEnabled(false);
  addSubview(image_);
  bevel_ = Layout::createOverlay(image_->bounds(), static_cast<float>(kRadius));
  image_->addSubview(bevel_);

  label_ = pf::Label::create({kLabelX, side + kLabelGap, side - 2 * kLabelX,
                              static_cast<pf::CGFloat>(Layout::heightFor(kLibraryTileLabelSize))});
  label_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  label_->setNumberOfLines(kLibraryTileLabelLines);
  label_->setFont(Font_n::itemTitle());
  label_->setTextColor(Styles_n::itemTitleColor());
  label_->setTextAlignment(pf::TextAlignment::Center);
  label_->setUserInteractionEnabled(false);
  addSubview(label_);
  trackingDict = Value::object();
}

void LibraryGridItem::setLabelStyles() {
  titleAttributes_ = Styles_n::getPlayerTitleStyles();
  metaAttributes_ = Styles_n::getPlayerMetaStyles();
}

void LibraryGridItem::updateUIMode() {
  setLabelStyles();
  if (image_) image_->setBackgroundColor(Styles_n::subtleColor());
  if (bevel_) bevel_->layer().borderColor = Styles_n::artBevelColor();
}

std::string LibraryGridItem::fittedTitle(const std::string& title) const {
  if (!label_) return title;
  const pf::CGFloat labelWidth = label_->frame().width();
  const float width = Util_n::stringWidth(title, titleAttributes_.font);
  if (width <= labelWidth) return title;
  const float perChar = Util_n::stringWidth("s", titleAttributes_.font);
  if (perChar <= 0) return title;
  const auto starts = codePointStarts(title);
  const long length = static_cast<long>(starts.size());
  const long keep = length - static_cast<long>((width - labelWidth) / perChar) - 3;
  // A count outside the title leaves it whole.
  if (keep < 0 || keep > length) return title;
  const std::size_t end = keep == length ? title.size() : starts[static_cast<std::size_t>(keep)];
  return title.substr(0, end) + kEllipsis;
}

void LibraryGridItem::setData(const Value& record) {
  if (!Util::isNonEmptyDictionary(record)) {
    hideCell();
    removeTarget(nullptr);
    return;
  }
  setHidden(false);
  cellData_ = record;
  const std::string title = fittedTitle(MediaUtil_n::titleFor(cellData_));
  const std::string count = MediaUtil_n::getSongCount(cellData_);
  if (label_) {
    label_->setAttributedText(tile_text::compose(title, count, 0, titleAttributes_, metaAttributes_, true));
  }
  accessibilityValue = title;
  const Value url(MediaUtil_n::imageURLFor(cellData_));
  if (image_ && Util::isNonEmptyString(&url)) {
    Util_n::loadImage(&url, image_);
    image_->setContentMode(MediaUtil_n::cropSquareArtForWidescreen(cellData_) ? pf::ContentMode::ScaleAspectFill
                                                                               : pf::ContentMode::ScaleToFill);
  }
  const std::string badge = MediaUtil_n::getBadge(cellData_);
  if (!badge.empty()) {
    showBadge(badge);
  } else {
    hideBadge();
  }
  hideLabels(MediaUtil_n::channelType(cellData_) == kLibraryTileBrandChannel);

  // The press handlers are made once and kept through reuse. The action reads the tracking the
  // tab writes after this call when the press happens, so a reused tile reports the playlist
  // it shows, not the one it showed before.
  std::weak_ptr<LibraryGridItem> weak = std::static_pointer_cast<LibraryGridItem>(shared());
  enablePress(image_, [weak] {
    auto self = weak.lock();
    if (!self || !Util::isNonEmptyDictionary(self->cellData_)) return;
    tile_options::optionsAction(self->cellData_, self->trackingDict, self->image_)();
  });
  removeTarget(this, pf::kControlEventTouchUpInside);
  addTarget(std::static_pointer_cast<LibraryGridItem>(shared()), &LibraryGridItem::handleTap,
            pf::kControlEventTouchUpInside);
}

void LibraryGridItem::hideLabels(bool hidden) {
  if (label_) label_->setHidden(hidden);
}

void LibraryGridItem::hideCell() {
  setHidden(true);
  cellData_ = Value::object();
  prepareForReuse();
}

void LibraryGridItem::showBadge(const std::string& text) {
  if (text.empty() || !image_) return;
  const pf::Rect art = image_->bounds();
  if (!badge_) {
    const pf::CGFloat height =
        std::ceil(Util_n::stringHeight("Gg", Font_n::itemBadge()) + kLibraryTileBadgeTextPad);
    badge_ = MelvoBadge::create({0, art.height() - height - kBadgeBottom, 0, height});
    badge_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin);
    badge_->label()->setNumberOfLines(1);
    image_->addSubview(badge_);
  }
  pf::Rect frame = badge_->frame();
  frame.size.width = std::ceil(Util_n::stringWidth(text, Font_n::itemBadge())) + kLibraryTileBadgePad;
  frame.origin.x = (art.width() - frame.size.width) * 0.5f;
  badge_->setFrame(frame);
  badge_->label()->setText(text);
  badge_->setHidden(false);
  badge_->setUserInteractionEnabled(false);
}

void LibraryGridItem::hideBadge() {
  if (!badge_) return;
  badge_->setHidden(true);
  badge_->label()->setText(Characters::tripleMiddot());
}

void LibraryGridItem::layoutSubviews() {
  PressableTile::layoutSubviews();
  const pf::CGFloat side = bounds().width();
  if (image_) image_->setFrame({0, 0, side, side});
  if (label_) {
    label_->setFrame({kLabelX, side + kLabelGap, side - 2 * kLabelX,
                      static_cast<pf::CGFloat>(Layout::heightFor(kLibraryTileLabelSize))});
  }
}

void LibraryGridItem::prepareForReuse() {
  if (label_) label_->setText("");
  if (image_) image_->setImage(nullptr);
  hideBadge();
}

void LibraryGridItem::handleTap() {
  ChannelGridItem::openTile(cellData_, trackingDict, image_ ? image_->image() : nullptr);
}

// ---------------------------------------------------------------- LibraryGridCell

LibraryGridCell::LibraryGridCell(pf::TableViewCellStyle style, const std::string& reuseIdentifier,
                                 std::weak_ptr<pf::TableView> parentTable)
    : TableViewCell(style, reuseIdentifier), parentTable_(std::move(parentTable)) {}

std::shared_ptr<LibraryGridCell> LibraryGridCell::create(const std::string& reuseIdentifier,
                                                         const std::shared_ptr<pf::TableView>& parentTable) {
  return View::make<LibraryGridCell>(pf::TableViewCellStyle::Default, reuseIdentifier, parentTable);
}

void LibraryGridCell::didCreate() {
  TableViewCell::didCreate();
  initCell();
}

pf::CGFloat LibraryGridCell::margin() const {
  if (auto table = parentTable_.lock()) return table->layoutMargins().left;
  return kMargin;
}

pf::CGFloat LibraryGridCell::tileWidth() const { return (contentView()->bounds().width() - 3 * margin()) / 2; }

void LibraryGridCell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  const pf::CGFloat m = margin();
  const pf::CGFloat w = tileWidth();
  const pf::CGFloat h = contentView()->bounds().height() - kTileBottomGap;
  leftItem_ = LibraryGridItem::create({m, 0, w, h});
  rightItem_ = LibraryGridItem::create({m + w + m, 0, w, h});
  for (const auto& item : {leftItem_, rightItem_}) {
    item->setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
    item->setUpCell();
    contentView()->addSubview(item);
  }
  registerForDarkMode();
}

void LibraryGridCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  leftItem_->updateUIMode();
  rightItem_->updateUIMode();
}

void LibraryGridCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const pf::CGFloat m = margin();
  const pf::CGFloat w = tileWidth();
  pf::Rect left = leftItem_->frame();
  left.size.width = w;
  leftItem_->setFrame(left);
  pf::Rect right = rightItem_->frame();
  right.origin.x = left.origin.x + w + m;
  right.size.width = w;
  rightItem_->setFrame(right);
}

void LibraryGridCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  leftItem_->prepareForReuse();
  rightItem_->prepareForReuse();
}

}  // namespace melvo
