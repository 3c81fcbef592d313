/*
 * Holds a title, a detail label and custom content for a table section. The labels are made on
 * first request and placed by layoutSubviews; sizeThatFits uses the same margins, so the height it
 * gives leaves room for the title with its padding.
 */
#include "platform/ui/table_header_footer_view.h"

#include <algorithm>
#include <cmath>

namespace melvo::platform {

TableViewHeaderFooterView::TableViewHeaderFooterView(const std::string& reuseIdentifier)
    : View(Rect(0, 0, 320, 28)), reuseIdentifier_(reuseIdentifier) {
  contentView_ = View::create(bounds());
  contentView_->setAutoresizingMask(kAutoresizingFlexibleSize);
  addSubview(contentView_);
}

// Asking creates the label; existingTextLabel looks without making one.
std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = Label::create();
    textLabel_->setFont(Font::systemFont(13));
    textLabel_->setTextColor(Color::grey(0.43f));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewHeaderFooterView::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = Label::create();
    detailTextLabel_->setFont(Font::systemFont(13));
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

void TableViewHeaderFooterView::setBackgroundView(ViewPtr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 keeps it beneath contentView.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// A width of 0 falls back to the view's own. A title 15.6 high gives 16 + 2 x 6 = 28; other
// visible subviews of the content raise this to their lower edge, while the detail label does not
// count.
Size TableViewHeaderFooterView::sizeThatFits(const Size& size) const {
  CGFloat width = size.width > 0 ? size.width : bounds().width();
  CGFloat avail = std::max(0.0f, width - 2 * kHorizontalMargin);
  CGFloat height = 0;
  if (textLabel_ && !textLabel_->text().empty()) {
    height = std::ceil(textLabel_->sizeThatFits({avail, 0}).height) + 2 * kVerticalPadding;
  }
  for (const ViewPtr& sub : contentView_->subviews()) {
    if (sub == textLabel_ || sub == detailTextLabel_ || sub->isHidden()) continue;
    height = std::max(height, sub->frame().maxY());
  }
  return {width, std::ceil(height)};
}

void TableViewHeaderFooterView::layoutSubviews() {
  Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  contentView_->setFrame(b);
  CGFloat avail = std::max(0.0f, b.width() - 2 * kHorizontalMargin);
  if (textLabel_) {
    // In a view 40 high a title of 16 starts at 40 - 6 - 16 = 18; in a view too low for it the
    // start is held at 0.
    CGFloat th = textLabel_->text().empty() ? 0 : std::ceil(textLabel_->sizeThatFits({avail, 0}).height);
    // The title sits on the bottom padding, as the platform's section titles do.
    textLabel_->setFrame({kHorizontalMargin, std::max(0.0f, b.height() - kVerticalPadding - th), avail, th});
  }
  if (detailTextLabel_) {
    CGFloat dh = detailTextLabel_->text().empty() ? 0 : std::ceil(detailTextLabel_->sizeThatFits({avail, 0}).height);
    detailTextLabel_->setFrame({kHorizontalMargin, kVerticalPadding, avail, dh});
  }
}

}  // namespace melvo::platform
