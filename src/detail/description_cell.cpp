/*
 * Shows a block of descriptive text cut off after a fixed number of lines, with an optional link
 * line below it that asks for more. The table first has the height measured, and that measurement
 * also stores the link's height, which the layout then subtracts to place the text above it.
 * Expanding lifts the line limit and hides the link, after which the full height is measured
 * without the cap. Measuring and layout take off the same side margins, so that text wraps on
 * screen as it was measured.
 */
#include "detail/description_cell.h"

#include <algorithm>
#include <cmath>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "platform/ui/label.h"

namespace melvo {

DescriptionCell::DescriptionCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

std::shared_ptr<DescriptionCell> DescriptionCell::create(const std::string& reuseIdentifier) {
  return View::make<DescriptionCell>(platform::TableViewCellStyle::Subtitle, reuseIdentifier);
}

void DescriptionCell::didCreate() { initCell(); }

void DescriptionCell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  if (auto more = detailTextLabel()) {
    more->setFont(Font_n::itemMeta());
    more->setTextColor(Styles_n::highlightColor());
    more->setNumberOfLines(0);
  }
  // Kept in a member because updateUIMode recolours it later.
  selectedBG_ = platform::View::create(bounds());
  selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  selectedBG_->setBackgroundColor(Styles_n::subtleColor());
  setSelectedBackgroundView(selectedBG_);

  textViewlabel = platform::TextView::create(bounds());
  textViewlabel->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  // A text view pads its lines and insets its container by default. Both are set to zero so that
  // the text wraps at exactly the width used for measuring.
  textViewlabel->lineFragmentPadding = 0;
  textViewlabel->textContainerInset = {0, 0, 0, 0};
  textViewlabel->textContainer.maximumNumberOfLines = kMaxLines;
  textViewlabel->textContainer.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
  // These margins do not move the text, as the frame is set by hand in layoutSubviews; their top
  // and bottom are what verticalMargins adds to each measured height.
  textViewlabel->setLayoutMargins({kTextMarginV, kTextMarginH, kTextMarginV, kTextMarginH});
  textViewlabel->isScrollEnabled = false;
  textViewlabel->isEditable = false;
  // Links found by the data detector can be tapped only in a text view that is selectable and not
  // editable.
  textViewlabel->isSelectable = true;
  textViewlabel->setUserInteractionEnabled(true);
  textViewlabel->setBackgroundColor(platform::Color::clearColor());
  textViewlabel->setFont(Font_n::itemMeta());
  textViewlabel->setTextColor(Styles_n::itemTitleColor());
  textViewlabel->textAlignment = platform::TextAlignment::Left;
  textViewlabel->dataDetectorTypes = platform::kDataDetectorLink;
  textViewlabel->setTintColor(Styles_n::highlightColor());
  contentView()->addSubview(textViewlabel);
  detailTextLabelHeight_ = 0;
  registerForDarkMode();
}

double DescriptionCell::verticalMargins() const {
  const auto margins = textViewlabel->ownLayoutMargins();
  return margins.top + margins.bottom;
}

// Uses the cell's own margins, not those of the text view: a width of 375 with 16 on each side
// leaves 343.
double DescriptionCell::textWidth(double outerWidth) const {
  const auto margins = layoutMargins();
  return outerWidth - margins.left - margins.right;
}

// Measured like the text (rounded up, plus the one point): a text of exactly five lines then
// fits the limit instead of always asking for "more" by the rounding.
double DescriptionCell::lineLimitHeight() const {
  // Five lines of 14.3 points make 71.5, rounded up to 72 and raised to 73, plus the vertical
  // margins. "Gg" has both a tall and a descending letter.
  const float lines = static_cast<float>(kMaxLines) * Util_n::stringHeight("Gg", textViewlabel->font());
  return verticalMargins() + static_cast<double>(std::ceil(lines) + 1.0f);
}

double DescriptionCell::neededHeight(double width) const {
  const float wrapped = Util_n::multilineStringHeight(textViewlabel->text(), textViewlabel->font(), static_cast<float>(width));
  return verticalMargins() + static_cast<double>(std::ceil(wrapped) + 1.0f);
}

bool DescriptionCell::moreButtonPresent(const platform::TableView& table) {
  if (textViewlabel->text().empty()) return false;
  // Strictly greater: text that exactly fills the limit needs no link. The result is also kept in
  // haveToExpand.
  haveToExpand = neededHeight(textWidth(table.bounds().width())) > lineLimitHeight();
  return haveToExpand;
}

// The text's height is capped at the line limit and is 0 for empty text. A visible link with text
// adds its own height, which is stored for layoutSubviews, so this has to run before a layout that
// shows the link.
double DescriptionCell::getCellHeight(const platform::TableView& table) {
  const double width = textWidth(table.bounds().width());
  double height = textViewlabel->text().empty() ? 0 : std::min(neededHeight(width), lineLimitHeight());
  auto more = detailTextLabel();
  if (more && !more->isHidden() && !more->text().empty()) {
    const double h = std::ceil(Util_n::multilineStringHeight(more->text(), more->font(), static_cast<float>(width))) + 1;
    height += h;
    detailTextLabelHeight_ = h;
  }
  return height;
}

// The height without the cap, for the expanded state. It measures against the content view, not
// the table, so the cell must already have its width.
double DescriptionCell::getNewCellHeight() {
  if (textViewlabel->text().empty()) return 0;
  return neededHeight(textWidth(contentView()->bounds().width()));
}

void DescriptionCell::resetValues() {
  if (auto more = detailTextLabel()) more->setHidden(true);
  // Zero means no limit on the number of lines. The layout is forced at once, so the text takes
  // over the room of the hidden link before this returns.
  textViewlabel->textContainer.maximumNumberOfLines = 0;
  setNeedsLayout();
  layoutIfNeeded();
}

void DescriptionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Resets the origin as well as the size; the branch with a link reads its y back from this
  // frame.
  textViewlabel->setFrame(bounds());
  const auto margins = layoutMargins();
  const double width = contentView()->bounds().width() - margins.left - margins.right;
  auto more = detailTextLabel();
  if (!more || more->isHidden()) {
    textViewlabel->setFrame({margins.left, 0, static_cast<platform::CGFloat>(width), contentView()->bounds().height()});
    return;
  }
  const auto y = textViewlabel->frame().origin.y;
  // What remains for the text once the link and the margins are taken off: a cell 110 high with a
  // link of 20 and margins of 16 in total leaves 74. The link then follows kLinkGap below that.
  const double height = bounds().height() - detailTextLabelHeight_ - verticalMargins();
  textViewlabel->setFrame({margins.left, y, static_cast<platform::CGFloat>(width), static_cast<platform::CGFloat>(height)});
  const auto bottom = textViewlabel->frame().origin.y + textViewlabel->frame().size.height;
  more->setFrame({margins.left, bottom + kLinkGap, static_cast<platform::CGFloat>(width), more->frame().size.height});
}

void DescriptionCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  textViewlabel->setTextColor(Styles_n::itemTitleColor());
  textViewlabel->setBackgroundColor(Styles_n::subtleColor());
  if (auto more = detailTextLabel()) more->setTextColor(Styles_n::highlightColor());
  selectedBG_->setBackgroundColor(Styles_n::subtleColor());
}

void DescriptionCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Both texts are cleared, so a reused cell does not show or measure those of its previous row.
  textViewlabel->setText("");
  if (auto more = detailTextLabel()) more->setText("");
}

}  // namespace melvo
