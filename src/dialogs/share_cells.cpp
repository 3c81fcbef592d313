/*
 * Builds two cells that show a share target's icon and title, one as a list row and one as a grid
 * tile. make() constructs the cell and then runs awakeFromNib, so the subviews exist before they
 * are coloured. After that, setItem stores the target and refreshView copies its image, title and
 * colours into the subviews, while prepareForReuse takes the same path with no target.
 * updateUIMode also reads the target's colours, so it has to work with and without one. Frames are
 * worked out in layoutSubviews from the content view's bounds.
 */
#include "dialogs/share_cells.h"

#include <algorithm>
#include <utility>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "platform/runtime/dispatch.h"

namespace melvo {

namespace {
// The built-in layout of the two cells (their interface files left the figures open).
constexpr platform::CGFloat kShareRowIconSide = 40;
constexpr platform::CGFloat kShareRowInset = 16;
constexpr platform::CGFloat kShareTileTitleHeight = 20;
}  // namespace

// ---- TableShareCell

TableShareCell::TableShareCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier),
      iconImageView_(platform::View::make<platform::ImageView>()),
      titleLabel_(platform::View::make<platform::Label>()) {
  contentView()->addSubview(iconImageView_);
  contentView()->addSubview(titleLabel_);
}

// A cell constructed without make() has no colours or icon rounding from this class until
// awakeFromNib is called on it.
std::shared_ptr<TableShareCell> TableShareCell::make(const std::string& reuseIdentifier) {
  auto cell = platform::View::make<TableShareCell>(reuseIdentifier);
  cell->awakeFromNib();
  return cell;
}

void TableShareCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  registerForDarkMode();
  // No item is set at this point, so the first pass gives the icon neither a background nor a
  // tint.
  updateUIMode();
  // The radius of 20 is half the 40-point icon side, which makes the icon a circle; change the two
  // together.
  iconImageView_->layer().setCornerRadius(kIconCornerRadius);
}

void TableShareCell::setItem(ShareItemPtr item) {
  item_ = std::move(item);
  refreshView();
}

void TableShareCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(Styles_n::bgColor());
  // The background is a plain colour and the tint is already optional, so the background needs the
  // explicit wrap to share a type with nullopt.
  iconImageView_->setBackgroundColor(item_ ? std::optional<platform::Color>(item_->backgroundColor()) : std::nullopt);
  iconImageView_->setTintColor(item_ ? item_->tintColor() : std::nullopt);
  titleLabel_->setBackgroundColor(Styles_n::bgColor());
  titleLabel_->setTextColor(Styles_n::itemTitleColor());
}

void TableShareCell::refreshView() {
  // The icon's colours come from the item as well, so a new item needs this pass and not just a
  // new image and title.
  updateUIMode();
  iconImageView_->setImage(item_ ? item_->image() : nullptr);
  titleLabel_->setText(item_ ? item_->title() : "");
}

void TableShareCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // The item goes before the refresh; in the other order the refresh would draw the old target
  // again.
  item_.reset();
  refreshView();
}

void TableShareCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const platform::Rect bounds = contentView()->bounds();
  const platform::CGFloat side = kShareRowIconSide;
  // The icon is centred vertically: in a row 60 high it starts at (60 - 40) / 2 = 10.
  iconImageView_->setFrame({kShareRowInset, (bounds.height() - side) / 2, side, side});
  const platform::CGFloat x = kShareRowInset * 2 + side;
  // The title starts at 16 * 2 + 40 = 72 and keeps an inset on the right, so a row 320 wide gives
  // it 320 - 72 - 16 = 232. In a row narrower than 88 the width stops at 0 instead of going
  // negative.
  titleLabel_->setFrame({x, 0, std::max<platform::CGFloat>(bounds.width() - x - kShareRowInset, 0), bounds.height()});
}

// ---- CollectionShareCell

CollectionShareCell::CollectionShareCell(const platform::Rect& frame)
    : BaseCollectionViewCell(frame),
      imageView_(platform::View::make<platform::ImageView>()),
      titleLabel_(platform::View::make<platform::Label>()) {
  contentView()->addSubview(imageView_);
  contentView()->addSubview(titleLabel_);
  titleLabel_->setTextAlignment(platform::TextAlignment::Center);
}

std::shared_ptr<CollectionShareCell> CollectionShareCell::make(const platform::Rect& frame) {
  auto cell = platform::View::make<CollectionShareCell>(frame);
  cell->awakeFromNib();
  return cell;
}

void CollectionShareCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  setupUI();
}

void CollectionShareCell::setupUI() {
  updateUIMode();
  titleLabel_->setFont(Font_n::itemMeta());
  // After the first layout the icon is a circle of its own width.
  std::weak_ptr<platform::ImageView> weakImage = imageView_;
  // The icon has no frame yet while the cell is being made, so its width is read in a later turn
  // of the main queue. The weak pointer lets the cell go away before the block runs.
  platform::DispatchQueue::main().async([weakImage] {
    if (auto image = weakImage.lock()) image->layer().setCornerRadius(image->frame().width() / 2);
  });
}

void CollectionShareCell::setItem(ShareItemPtr item) {
  item_ = std::move(item);
  refreshView();
}

void CollectionShareCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(Styles_n::bgColor());
  titleLabel_->setTextColor(Styles_n::itemTitleColor());
  imageView_->setTintColor(item_ ? item_->tintColor() : std::nullopt);
  imageView_->setBackgroundColor(item_ ? std::optional<platform::Color>(item_->backgroundColor()) : std::nullopt);
}

void CollectionShareCell::refreshView() {
  imageView_->setImage(item_ ? item_->image() : nullptr);
  imageView_->setTintColor(item_ ? item_->tintColor() : std::nullopt);
  imageView_->setBackgroundColor(item_ ? std::optional<platform::Color>(item_->backgroundColor()) : std::nullopt);
  titleLabel_->setText(item_ ? item_->title() : "");
  // A missing item dims the tile just as a target that cannot share data does.
  const float alpha = item_ && item_->dataShareAvailable() ? 1.0f : kUnavailableAlpha;
  imageView_->setAlpha(alpha);
  titleLabel_->setAlpha(alpha);
}

void CollectionShareCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  item_.reset();
  refreshView();
}

void CollectionShareCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  const platform::Rect bounds = contentView()->bounds();
  // The icon is the largest square that leaves 20 points for the title. A tile of 100 by 80 gives
  // min(100, 60) = 60, so the icon starts at x = 20 and the title at y = 60. A tile lower than the
  // title gives a side of 0.
  const platform::CGFloat side = std::max<platform::CGFloat>(
      std::min(bounds.width(), bounds.height() - kShareTileTitleHeight), 0);
  imageView_->setFrame({(bounds.width() - side) / 2, 0, side, side});
  titleLabel_->setFrame({0, side, bounds.width(), kShareTileTitleHeight});
}

}  // namespace melvo
