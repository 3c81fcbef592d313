#include "dialogs/modal_sheet_cell.h"

#include <algorithm>

#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"

namespace melvo {

namespace {
constexpr platform::CGFloat kSheetCellPlayIconNarrowing = 2;
constexpr platform::CGFloat kSheetCellFullImageInset = 5;
}  // namespace

ModalSheetCell::ModalSheetCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Value1, reuseIdentifier) {}

std::shared_ptr<ModalSheetCell> ModalSheetCell::make(const std::string& reuseIdentifier) {
  return View::make<ModalSheetCell>(reuseIdentifier);
}

void ModalSheetCell::didCreate() {
  TableViewCell::didCreate();
  initCell();
}

void ModalSheetCell::initCell() {
  setBackgroundColor(platform::Color::clearColor());
  contentView()->setBackgroundColor(platform::Color::clearColor());
  selectionStyle = platform::TableViewCellSelectionStyle::Gray;
  textLabel()->setFont(Font_n::itemTitle());
  textLabel()->setTextColor(Styles_n::itemTitleColor());
  detailTextLabel()->setFont(Font_n::condensedItemMeta());
  detailTextLabel()->setTextColor(Styles_n::itemMetaColor());
  imageView()->setContentMode(platform::ContentMode::Center);
  imageView()->setClipsToBounds(false);
  isPlayCell_ = reuseIdentifier() == playCellId();
  disclosure_ = Layout::disclosure();
  modalDisclosure_ = Layout::modalDisclosure();
  if (accessoryView()) accessoryView()->setHidden(true);
  selectedBG_ = View::make<platform::View>(bounds());
  selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  selectedBG_->setBackgroundColor(Styles_n::menuCellSelected());
  setSelectedBackgroundView(selectedBG_);
}

void ModalSheetCell::showDisclosure() {
  setAccessoryView(disclosure_);
  if (disclosure_) disclosure_->setHidden(false);
}

void ModalSheetCell::showModalDisclosure() {
  setAccessoryView(modalDisclosure_);
  if (modalDisclosure_) modalDisclosure_->setHidden(false);
}

void ModalSheetCell::setCheckmark(bool selected) {
  setAccessoryType(selected ? platform::TableViewCellAccessoryType::Checkmark
                            : platform::TableViewCellAccessoryType::None);
  setTintColor(Styles_n::highlightColor());
}

void ModalSheetCell::showRoundImage(bool round) {
  showRoundImage_ = round;
  if (round) imageView()->layer().setCornerRadius(imageView()->frame().height() / 2);
}

void ModalSheetCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  auto text = textLabel();
  auto detail = detailTextLabel();
  platform::Rect textFrame = text->frame();
  textFrame.origin.y -= 1;
  platform::Rect detailFrame = detail->frame();
  detailFrame.origin.y -= 1;
  detailFrame.origin.x -= 3;
  detail->setFrame(detailFrame);

  auto icon = imageView();
  if (icon->image() && !showFullImage_) {
    platform::Rect iconFrame = icon->frame();
    iconFrame.origin.y += isPlayCell_ ? 1 : 0;
    iconFrame.size.width = Layout::rowIconWidth() - (isPlayCell_ ? kSheetCellPlayIconNarrowing : 0);
    icon->setFrame(iconFrame);
    // A cell that shows an image has its separator inset to where its text begins beside the
    // image (the kit keeps the cell's own inset fixed): the text starts there, never on the icon.
    // Every row's does, the play row's too: the 2 points its text goes right of its inset make
    // up for an inset that follows its 2 points narrower icon, which the kit's (the same beside
    // every icon of the sheet, all of one width) does not; added here they set it apart.
    const platform::CGFloat x = std::max(separatorInset().left, textFrame.minX());
    // Moved left it widens by the distance; moved right it keeps its width (it was laid out
    // to its text's width, and narrower it would cut the text short).
    textFrame.size.width += std::max<platform::CGFloat>(0, textFrame.origin.x - x);
    textFrame.origin.x = x;
  } else if (icon->image()) {
    const platform::CGFloat side = contentView()->bounds().height() - kSheetCellFullImageInset;
    icon->setFrame({icon->frame().minX(), kSheetCellFullImageInset / 2, side, side});
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    textFrame.origin.x -= kSheetCellFullImageInset;
  }
  text->setFrame(textFrame);
  if (showRoundImage_ && icon->layer().cornerRadius() != icon->frame().height() / 2) {
    icon->layer().setCornerRadius(icon->frame().height() / 2);
  }
}

void ModalSheetCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText("");
  detailTextLabel()->setText("");
  textLabel()->setTextColor(Styles_n::itemTitleColor());
  detailTextLabel()->setTextColor(Styles_n::itemMetaColor());
  imageView()->setImage(nullptr);
  if (accessoryView()) accessoryView()->setHidden(true);
}

void ModalSheetCell::setHighlighted(bool highlighted, bool animated) {
  const auto iconBackground = imageView()->backgroundColor();
  TableViewCell::setHighlighted(highlighted, animated);
  imageView()->setBackgroundColor(iconBackground);
}

void ModalSheetCell::setSelected(bool selected, bool animated) {
  const auto iconBackground = imageView()->backgroundColor();
  TableViewCell::setSelected(selected, animated);
  imageView()->setBackgroundColor(iconBackground);
}

}  // namespace melvo
