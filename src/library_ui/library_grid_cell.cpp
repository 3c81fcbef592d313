// The playlist rows of the library tab: the tile's square artwork over its cut title and song
// count.
#include "library_ui/library_grid_cell.h"

#include <vector>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/label_shown.h"

namespace melvo {

namespace {

// One line for the title and one for the song count, which showText() composes into a single text.
constexpr int kLibraryTileLabelLines = 2;
// The label's height: `Layout` size 4 (two lines of tile text).
constexpr int kLibraryTileLabelSize = 4;

// The code points of a UTF-8 text (an invalid byte counts as one).
std::vector<std::size_t> codePointStarts(const std::string& text) {
  // UTF-8 continuation bytes have the bit pattern 10xxxxxx and are skipped, so each entry is the
  // byte offset where a character begins: "éa" is three bytes long and gives 0 and 2.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// The label sits under the square artwork and is inset on both sides. A tile 150 wide gives x 10,
// y 160 and width 130.
platform::Rect libraryTileLabelFrame(platform::CGFloat side) {
  return {LibraryGridItem::kLabelX, side + LibraryGridItem::kLabelGap, side - 2 * LibraryGridItem::kLabelX,
          static_cast<platform::CGFloat>(Layout::heightFor(kLibraryTileLabelSize))};
}

}  // namespace

// ---------------------------------------------------------------- LibraryGridItem

void LibraryGridItem::setUpViews() {
  // The styles come before the label because fittedTitle() measures with titleAttributes_.font,
  // whatever font the label itself has.
  setLabelStyles();
  const platform::CGFloat side = bounds().width();
  setUpArt({0, 0, side, side}, platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  label_ = platform::Label::create(libraryTileLabelFrame(side));
  label_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  label_->setNumberOfLines(kLibraryTileLabelLines);
  label_->setFont(Font_n::itemTitle());
  label_->setTextColor(Styles_n::itemTitleColor());
  label_->setTextAlignment(platform::TextAlignment::Center);
  // The label takes no touches, so a press on the text reaches the tile.
  label_->setUserInteractionEnabled(false);
  addSubview(label_);
}

void LibraryGridItem::setLabelStyles() {
  titleAttributes_ = Styles_n::getPlayerTitleStyles();
  metaAttributes_ = Styles_n::getPlayerMetaStyles();
}

void LibraryGridItem::updateUIMode() {
  // The attributes are read again before the base class runs, so text composed from then on uses
  // the current mode's styles.
  setLabelStyles();
  GridTile::updateUIMode();
}

platform::View* LibraryGridItem::labelView() const { return label_.get(); }

// The cut is measured against the label's frame at the time of the call. Without a label, or when
// the title already fits, the title comes back unchanged.
std::string LibraryGridItem::fittedTitle(const std::string& title) const {
  if (!label_) return title;
  const platform::CGFloat labelWidth = label_->frame().width();
  const float width = Util_n::stringWidth(title, titleAttributes_.font);
  if (width <= labelWidth) return title;
  const float perChar = Util_n::stringWidth("s", titleAttributes_.font);
  if (perChar <= 0) return title;
  const auto starts = codePointStarts(title);
  const long length = static_cast<long>(starts.size());
  // The overflow is turned into a number of characters by the width of an "s", and three more go
  // to make room for the dots. A 30-character title 200 wide in a label of 130, with an "s" of 7,
  // loses 70 / 7 = 10 and then 3, which keeps 17.
  const long keep = length - static_cast<long>((width - labelWidth) / perChar) - 3;
  // A count outside the title leaves it whole.
  if (keep < 0 || keep > length) return title;
  // The count is in characters but substr() takes bytes, so it goes through the offsets. They have
  // no entry at index length, hence the separate case.
  const std::size_t end = keep == length ? title.size() : starts[static_cast<std::size_t>(keep)];
  return title.substr(0, end) + kEllipsis;
}

void LibraryGridItem::showText(const Value& record) {
  const std::string title = fittedTitle(MediaUtil_n::titleFor(record));
  const std::string count = MediaUtil_n::getSongCount(record);
  if (label_) {
    label_->setAttributedText(
        tile_text::compose(title, count, 0, titleAttributes_, metaAttributes_, true, platform::shownParagraphBytes(*label_)));
  }
  accessibilityValue = title;
}

void LibraryGridItem::showBadge(const std::string& text) { placeBadge(text); }

void LibraryGridItem::layoutSubviews() {
  // The base class lays out first, so the frames set below are the ones that stay.
  GridTile::layoutSubviews();
  const platform::CGFloat side = bounds().width();
  if (image_) image_->setFrame({0, 0, side, side});
  if (label_) label_->setFrame(libraryTileLabelFrame(side));
}

void LibraryGridItem::prepareForReuse() {
  if (label_) label_->setText("");
  GridTile::prepareForReuse();
}

// ---------------------------------------------------------------- LibraryGridCell

std::shared_ptr<LibraryGridCell> LibraryGridCell::create(const std::string& reuseIdentifier,
                                                         const std::shared_ptr<platform::TableView>& parentTable) {
  return View::make<LibraryGridCell>(platform::TableViewCellStyle::Default, reuseIdentifier, parentTable);
}

// leftItem() and rightItem() cast the row's tiles to LibraryGridItem without a check, so this must
// not return another tile type.
std::shared_ptr<GridTile> LibraryGridCell::makeTile(const platform::Rect& frame) const {
  return LibraryGridItem::create(frame);
}

}  // namespace melvo
