/*
 * Draws the centred note below a settings section and works out how much height its text needs.
 * The reuse id given at creation fixes the variant, and the variant picks the text styles that go
 * into each attributed string. The plain text is kept beside the label, so a switch between light
 * and dark can build that string again with new colours. initUI has to run before any text, layout
 * or mode call, because those use the label and the background it makes.
 */
#include "settings_ui/section_footer_view.h"

#include <cmath>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "platform/ui/label.h"
#include "settings_ui/setting_option.h"

namespace melvo {

namespace {

// Twice kSideInset (2 * 27), so the text is measured at the width the label is given; the vertical
// padding is likewise twice kTopInset (2 * 10).
constexpr double kFooterSidePadding = 54;
constexpr double kFooterVerticalPadding = 20;

}  // namespace

double SectionFooterView::getHeight(const std::string& text, const platform::View* view, bool condensed) {
  if (text.empty()) return 0;
  const LabelStyles styles = condensed ? Styles_n::getCondensedFooterStringStyles() : Styles_n::getFooterStringStyles();
  const double width = (view != nullptr ? view->bounds().width() : 0) - kFooterSidePadding;
  const double height = std::ceil(Util::multilineAttributedStringHeight(platform::AttributedString(text, styles),
                                                                        static_cast<float>(width)));
  // In a view 320 wide the text is measured at 320 - 54 = 266; a measured 30.2 is rounded up to 31
  // and gives 51. A measured height of 0 gets no padding.
  return height > 0 ? height + kFooterVerticalPadding : height;
}

SectionFooterView::SectionFooterView(const std::string& reuseIdentifier) : TableViewHeaderFooterView(reuseIdentifier) {}

std::shared_ptr<SectionFooterView> SectionFooterView::create(const std::string& reuseIdentifier) {
  return View::make<SectionFooterView>(reuseIdentifier);
}

void SectionFooterView::didCreate() {
  TableViewHeaderFooterView::didCreate();
  initUI();
  // Comes after initUI, since updateUIMode uses the background view made there.
  registerForDarkMode();
}

void SectionFooterView::initUI() {
  // Must be set before setLabelStyles below, which picks the styles by this flag.
  isCondensed_ = reuseIdentifier().find("Condensed") != std::string::npos;
  bgView_ = platform::View::create({0, 0, bounds().width(), bounds().height()});
  bgView_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  bgView_->setBackgroundColor(Styles_n::bgColor());
  setBackgroundView(bgView_);
  contentView()->setBackgroundColor(platform::Color::clearColor());
  setLabelStyles();
  const platform::Rect content = contentView()->bounds();
  titleLabel_ = platform::Label::create({static_cast<platform::CGFloat>(kSideInset), static_cast<platform::CGFloat>(kTopInset),
                                         content.width() - 2 * kSideInset, content.height() - 2 * kTopInset});
  titleLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  titleLabel_->setFont(Font_n::itemMeta());
  titleLabel_->setTextColor(Styles_n::itemMetaColor());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setTextAlignment(platform::TextAlignment::Center);
  contentView()->addSubview(titleLabel_);
}

void SectionFooterView::setLabelStyles() {
  labelStyles_ = isCondensed_ ? Styles_n::getCondensedFooterStringStyles() : Styles_n::getFooterStringStyles();
}

void SectionFooterView::setData(const SettingsSection& section) { setString(section.footer); }

void SectionFooterView::setString(const std::string& text) {
  // Stored before the empty test, so that after an empty text updateUIMode has no former text to
  // bring back.
  text_ = text;
  if (text.empty()) {
    titleLabel_->setText("");
    return;
  }
  titleLabel_->setAttributedText(platform::AttributedString(text, labelStyles_));
}

void SectionFooterView::setFixedLabelHeight(double height) {
  platform::Rect frame = titleLabel_->frame();
  frame.size.height = static_cast<platform::CGFloat>(height);
  titleLabel_->setFrame(frame);
  // Without the flexible height, a later resize of the content view no longer stretches the label.
  titleLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
}

void SectionFooterView::updateUIMode() {
  bgView_->setBackgroundColor(Styles_n::bgColor());
  // The styles must be fetched before setString, which puts labelStyles_ into the new string.
  setLabelStyles();
  if (!text_.empty()) setString(text_);
}

void SectionFooterView::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  // initUI places the label at x 27, so a label still there keeps its frame, and with it a height
  // set by setFixedLabelHeight.
  if (titleLabel_->frame().origin.x == static_cast<platform::CGFloat>(kSideInset)) return;
  titleLabel_->setFrame({static_cast<platform::CGFloat>(kSideInset), static_cast<platform::CGFloat>(kTopInset),
                         contentView()->bounds().width() - 2 * kSideInset,
                         static_cast<platform::CGFloat>(getHeight(text_, this) - kFooterVerticalPadding)});
}

void SectionFooterView::prepareForReuse() {
  TableViewHeaderFooterView::prepareForReuse();
  // Clearing the label alone would not do: a mode change on a waiting view would set the old text
  // again from text_.
  text_.clear();
  titleLabel_->setText("");
}

}  // namespace melvo
