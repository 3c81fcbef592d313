// The channel grid rows of the browse page: the channel tile's title over its artwork, and its
// badge's colours.
#include "feeds/channel_grid_cell.h"

#include "content/media_util.h"
#include "content/module_sections.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/inline_tags.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_view.h"

namespace melvo {

namespace {

// The inset of 20 is taken from both sides of the art: with x 10 it leaves 10 free at the left and
// right, with y 12 it leaves 8 free below. Artwork of 160 by 120 gives a label at 10, 12 of 140 by
// 100.
constexpr platform::CGFloat kChannelTileLabelX = 10;
constexpr platform::CGFloat kChannelTileLabelY = 12;
constexpr platform::CGFloat kChannelTileLabelInset = 20;
constexpr int kChannelTileLabelLines = 2;

}  // namespace

// ---------------------------------------------------------------- ChannelGridItem

void ChannelGridItem::setUpViews() {
  // Has to come first: the label is measured from `image_` and becomes its subview.
  setUpArt(bounds(), platform::kAutoresizingFlexibleSize);
  const platform::Rect art = image_->bounds();
  label_ = platform::TextView::create({kChannelTileLabelX, kChannelTileLabelY, art.width() - kChannelTileLabelInset,
                                       art.height() - kChannelTileLabelInset});
  label_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  label_->setBackgroundColor(platform::Color::clearColor());
  label_->setFont(Font_n::channelTitle());
  label_->setTextColor(platform::Color::whiteColor());
  label_->lineFragmentPadding = 0;
  label_->textContainer.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
  label_->textContainer.maximumNumberOfLines = kChannelTileLabelLines;
  label_->textContainerInset = platform::EdgeInsets{0, 0, 0, 0};
  label_->isEditable = false;
  label_->isSelectable = false;
  label_->isScrollEnabled = false;
  // Touches on the title have to reach the tile under it, which handles the tap and the long
  // press.
  label_->setUserInteractionEnabled(false);
  label_->textAlignment = platform::TextAlignment::Center;
  image_->addSubview(label_);
}

platform::View* ChannelGridItem::labelView() const { return label_.get(); }

void ChannelGridItem::showText(const Value& channel) {
  const std::string title = MediaUtil_n::titleFor(channel);
  if (label_) label_->setText(title);
  accessibilityValue = title;
}

void ChannelGridItem::showBadge(const std::string& text) {
  // `badge_` is touched only after placeBadge says that it placed one.
  if (placeBadge(text)) badge_->setFillColor(Styles_n::highlightColor());
}

void ChannelGridItem::showOtherLanguageBadge(const std::string& text) {
  if (placeBadge(text)) badge_->setFillColor(Styles_n::unavailableColor());
}

// Puts the highlight colour back, so that a tile that last showed another language's badge does
// not carry that colour into its next use.
void ChannelGridItem::hideBadge() {
  GridTile::hideBadge();
  if (badge_) badge_->setFillColor(Styles_n::highlightColor());
}

void ChannelGridItem::layoutSubviews() {
  GridTile::layoutSubviews();
  // Comes after the base layout, so the artwork ends up filling the whole tile.
  if (image_) image_->setFrame(bounds());
}

void ChannelGridItem::prepareForReuse() {
  if (label_) label_->setText("");
  GridTile::prepareForReuse();
}

// ---------------------------------------------------------------- ChannelGridCell

std::shared_ptr<ChannelGridCell> ChannelGridCell::create(const std::string& reuseIdentifier,
                                                         const std::shared_ptr<platform::TableView>& parentTable) {
  return View::make<ChannelGridCell>(platform::TableViewCellStyle::Default, reuseIdentifier, parentTable);
}

// leftItem() and rightItem() cast the row's tiles to ChannelGridItem without a check, so this must
// go on returning that type.
std::shared_ptr<GridTile> ChannelGridCell::makeTile(const platform::Rect& frame) const {
  return ChannelGridItem::create(frame);
}

platform::CGFloat ChannelGridCell::gutter() const {
  // The table is held weakly: once it is gone the row falls back to kGutter. The margin is read
  // anew at each call, so a changed table margin counts from the next one.
  if (auto table = parentTable_.lock()) return table->layoutMargins().left;
  return kGutter;
}

}  // namespace melvo
