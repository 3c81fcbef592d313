/*
 * Builds, fills and lays out section headers, and hosts them in tables and collection views. Both
 * hosts wrap a SectionHeaderView and forward to it; the table host builds it on creation, the
 * collection host in setType. Section data passes through setData to setTitle, which fills the
 * labels and keeps the strings so that a mode switch can draw them again. addButton reads the
 * subtitle's visibility, so the text has to be set first, and it raises the flag by which
 * layoutSubviews reserves room for the button.
 */
#include "feeds/table_section_header.h"

#include <cmath>

#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/runtime/world.h"
#include "platform/text/locale.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "shell/base_view_controller.h"
#include "shell/search_field.h"

namespace melvo {

namespace {

constexpr double kHeaderSearchSideMargin = 21;
constexpr double kHeaderSearchUnderlineMargin = 14;
constexpr float kPressedButtonAlpha = 0.48f;
constexpr platform::CGFloat kDefaultButtonTitleInset = 4;
constexpr platform::CGFloat kSimpleButtonTitleInset = 1;

}  // namespace

// ---------------------------------------------------------------- SectionHeaderView

std::string SectionHeaderView::reuseIdFor(int type) {
  // A type settles the styles, the frames and which views are added when the header is built, so
  // each of these forms needs its own reuse pool. Codes not listed share the default id.
  switch (type) {
    case SectionHeaderType::Centered: return "SH_Default_Centered";
    case SectionHeaderType::Simple: return "SH_Simple";
    case SectionHeaderType::ShortVideos: return "SH_ShortVideos";
    case SectionHeaderType::Video: return "SH_Video";
    case SectionHeaderType::Search: return "SH_Search";
    default: return "SH_Default";
  }
}

SectionHeaderView::SectionHeaderView(int type, const platform::ViewPtr& host,
                                     const std::shared_ptr<platform::ScrollView>& parent)
    : View(host ? host->bounds() : platform::Rect::zero()), type_(type), host_(host), parent_(parent) {
  // Settled once from the host's dynamic type; parentMargin uses it to choose between the grid's
  // section inset and the parent's layout margins.
  inCollectionHost_ = dynamic_cast<platform::CollectionReusableView*>(host.get()) != nullptr;
  setAutoresizingMask(platform::kAutoresizingFlexibleSize);
}

std::shared_ptr<SectionHeaderView> SectionHeaderView::create(int type, const platform::ViewPtr& host,
                                                             const std::shared_ptr<platform::ScrollView>& parent) {
  return View::make<SectionHeaderView>(type, host, parent);
}

void SectionHeaderView::didCreate() { initUI(); }

// A parent that was never given or has since been destroyed yields 27. In a collection host the
// margin is the flow layout's left section inset, so an inset of 12 gives 12, and any other layout
// gives 0. Elsewhere the parent's own left layout margin counts.
platform::CGFloat SectionHeaderView::parentMargin() const {
  auto parent = parent_.lock();
  if (!parent) return kStandardMargin;
  if (inCollectionHost_) {
    if (auto* grid = dynamic_cast<platform::CollectionView*>(parent.get())) {
      if (auto* flow = dynamic_cast<platform::CollectionViewFlowLayout*>(grid->collectionViewLayout().get())) {
        return flow->sectionInset().left;
      }
    }
    return 0;
  }
  return parent->layoutMargins().left;
}

// Rebuilds all three attribute sets from nothing, so it can run again after a mode switch. It
// changes no text on show: the labels keep their old attributes until they are given a new
// attributed string.
void SectionHeaderView::setTextStyles() {
  auto paragraph = std::make_shared<platform::ParagraphStyle>();
  paragraph->alignment =
      type_ == SectionHeaderType::Centered ? platform::TextAlignment::Center : platform::TextAlignment::Left;
  paragraph->lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
  titleAttributes_ = {};
  titleAttributes_.font = type_ == SectionHeaderType::Simple ? Font_n::simpleHeaderTitle() : Font_n::headerTitle();
  titleAttributes_.foregroundColor = Styles_n::headerTitleColor();
  titleAttributes_.paragraphStyle = paragraph;
  // Holds a colour and nothing else, because it is laid over the title's attributes and the phrase
  // must keep the title's font and paragraph style.
  highlightAttributes_ = {};
  highlightAttributes_.foregroundColor = Styles_n::headerSubtitleColor();
  subtitleAttributes_ = {};
  subtitleAttributes_.font = Font_n::headerSubtitle();
  subtitleAttributes_.foregroundColor = Styles_n::headerSubtitleColor();
  subtitleAttributes_.kern = kSubtitleKern;
  subtitleAttributes_.paragraphStyle = paragraph;
}

void SectionHeaderView::initUI() {
  setTextStyles();
  titleLabel_ = platform::Label::create();
  subtitleLabel_ = platform::Label::create();
  hasCustomMargin_ = false;
  customMargin_ = 0;
  const auto w = bounds().width();
  if (type_ != SectionHeaderType::Simple) {
    const auto e0 = static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::HeaderTitle));
    const auto e1 = static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::HeaderSubtitle));
    titleLabel_->setFrame({kStandardMargin, kTitleY, w - 2 * kStandardMargin, e0});
    // The subtitle hangs from the title's bottom edge: a title height of 30 puts it at 17 + 30 + 5
    // = 52. The simple form gives the subtitle no frame.
    subtitleLabel_->setFrame(
        {kStandardMargin, titleLabel_->frame().maxY() + kSubtitleGap, w - 2 * kStandardMargin, e1});
  } else {
    const auto m = parentMargin();
    const auto e2 = static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::SimpleHeaderTitle));
    titleLabel_->setFrame({m, kSimpleTitleY, w - 2 * m, e2});
  }
  for (const auto& label : {titleLabel_, subtitleLabel_}) {
    label->setNumberOfLines(1);
    label->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    label->setBackgroundColor(Styles_n::bgColor());
    // The search form creates its labels but never adds them, so the other methods can use both
    // labels without a null check.
    if (type_ != SectionHeaderType::Search) addSubview(label);
  }
}

void SectionHeaderView::setData(const Value& section) {
  // A section that is empty or not a dictionary leaves the text already on show untouched.
  if (!Util::isNonEmptyDictionary(section)) return;
  const std::string title = MediaUtil_n::headerTitleFor(section);
  setTitle(title, MediaUtil_n::headerSubtitleFor(section), MediaUtil_n::headerHighlightFor(section));
  accessibilityValue = title;
}

void SectionHeaderView::setTitle(const std::string& title, const std::string& subtitle, const std::string& highlight) {
  if (type_ == SectionHeaderType::Search) {
    // The title becomes the field's placeholder and is not stored, so manualSearchInit has to run
    // before this; without a field the title is dropped.
    if (searchField_) {
      searchField_->placeholder = title;
      if (const auto& wrap = searchField_->getWrapper()) wrap->setHidden(false);
    }
    return;
  }
  title_ = title;
  subtitle_ = subtitle;
  highlight_ = highlight;
  if (!title.empty()) {
    platform::AttributedString text(title, titleAttributes_);
    if (!highlight.empty()) {
      const auto range = text.find(highlight);
      // A phrase that does not occur in the title leaves it in one colour.
      if (range.found()) text.addAttributes(highlightAttributes_, range);
    }
    titleLabel_->setAttributedText(text);
    titleLabel_->setHidden(false);
  } else {
    titleLabel_->setHidden(true);
  }
  if (!subtitle.empty()) {
    subtitleLabel_->setAttributedText(platform::AttributedString(platform::uppercase(subtitle), subtitleAttributes_));
    subtitleLabel_->setHidden(false);
  } else {
    subtitleLabel_->setHidden(true);
  }
}

void SectionHeaderView::addButton(const HeaderAction& description) {
  // With an empty label, or in the search form, the earlier button and action stay as they are. An
  // empty action is stored, but the button is neither created nor updated.
  if (type_ == SectionHeaderType::Search || description.label.empty()) return;
  action_ = description.action;
  if (!description.action) return;
  const auto w = bounds().width();
  // The button is created once and then reused with new text, so its font, colours, insets and tap
  // handler are set on the first call alone.
  if (!button_) {
    const auto title = titleLabel_->frame();
    button_ = platform::Button::create({0, title.origin.y, 0, title.height()});
    button_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
    button_->titleLabel()->setFont(Font_n::size(12, static_cast<int>(platform::FontWeight::Semibold), false));
    button_->setTitleColor(Styles_n::highlightColor(), platform::kControlStateNormal);
    button_->setTitleColor(Styles_n::highlightColor().withAlpha(kPressedButtonAlpha), platform::kControlStateHighlighted);
    // The view owns the button and the button owns this handler, so a strong pointer here would
    // form a cycle and keep the header alive for good.
    std::weak_ptr<SectionHeaderView> weak = std::static_pointer_cast<SectionHeaderView>(shared());
    button_->addAction(
        [weak](platform::Control&) {
          if (auto self = weak.lock()) self->handleActionTap();
        },
        platform::kControlEventTouchUpInside);
    if (type_ == SectionHeaderType::Default && subtitleLabel_->isHidden()) {
      auto insets = button_->titleEdgeInsets();
      insets.top = kDefaultButtonTitleInset;
      button_->setTitleEdgeInsets(insets);
    } else if (type_ == SectionHeaderType::Simple) {
      auto insets = button_->titleEdgeInsets();
      insets.top = kSimpleButtonTitleInset;
      button_->setTitleEdgeInsets(insets);
    }
    addSubview(button_);
  }
  button_->setTitle(description.label, platform::kControlStateNormal);
  auto f = button_->frame();
  // Rounded up, with 2 points to spare: a text 40.3 wide gives 43. In a header 320 wide with a
  // margin of 27, the button then starts at 320 - 43 - 27 = 250.
  f.size.width = std::ceil(Util_n::stringWidth(description.label, button_->titleLabel()->font())) + 2;
  // With a subtitle on show the button spans both lines: heights of 30 and 16 give 30 + 5 + 16 =
  // 51.
  if (type_ == SectionHeaderType::Default && !subtitleLabel_->isHidden()) {
    f.size.height = titleLabel_->frame().height() + kSubtitleGap + subtitleLabel_->frame().height();
  }
  f.origin.x = w - f.width() - parentMargin();
  button_->setFrame(f);
  buttonInUse_ = true;
  button_->setHidden(false);
}

void SectionHeaderView::handleActionTap() {
  if (action_) {
    // Runs a copy, because the action may call addButton and replace action_, which would destroy
    // the function while it is still running.
    auto action = action_;
    action();
  }
}

void SectionHeaderView::manualSearchInit(const std::shared_ptr<MelvoVC_n>& screen) {
  if (type_ != SectionHeaderType::Search || !screen) return;
  searchField_ = SearchField::initForVC(screen);
  if (!searchField_) return;
  searchField_->updateWrapperForView(screen->childScrollView.get());
  searchField_->useUnderlineStyleWithMargins(kHeaderSearchSideMargin);
  searchField_->setUnderlineMargin(kHeaderSearchUnderlineMargin);
  addSubview(searchField_->getWrapper());
}

// Lays out at once instead of waiting for the next pass. The margin stays in force through
// prepareForReuse, until another call replaces it.
void SectionHeaderView::alignHeaderToMargin(double margin) {
  if (!titleLabel_) return;
  customMargin_ = margin;
  hasCustomMargin_ = true;
  setNeedsLayout();
  layoutIfNeeded();
}

void SectionHeaderView::layoutSubviews() {
  const auto w = bounds().width();
  platform::CGFloat a = 0;
  // The room taken at the right is the button's width plus the gap beyond it: 43 wide and ending
  // at 293 of 320 gives 43 + 27 = 70.
  if (buttonInUse_ && button_) a = button_->frame().width() + (w - button_->frame().maxX());
  const auto custom = static_cast<platform::CGFloat>(customMargin_);
  if (type_ != SectionHeaderType::Simple) {
    platform::CGFloat x = hasCustomMargin_ ? custom : kStandardMargin;
    // Without a custom margin the button's room is taken from both sides, which keeps a centred
    // title in the middle: 70 + 10 gives x = 80 and a width of 160 in 320.
    if (buttonInUse_ && a + kButtonGap > kStandardMargin) x = a + kButtonGap;
    if (hasCustomMargin_ && type_ != SectionHeaderType::Centered) x = custom;
    platform::CGFloat width = w - 2 * x;
    // With a custom margin, forms that are not centred give up room at the right only: margin 16
    // and button room 70 leave 320 - 16 - 80 = 224.
    if (hasCustomMargin_ && type_ != SectionHeaderType::Centered && buttonInUse_) width = w - x - (a + kButtonGap);
    for (const auto& label : {titleLabel_, subtitleLabel_}) {
      auto f = label->frame();
      label->setFrame({x, f.origin.y, width, f.height()});
    }
  } else {
    const platform::CGFloat x = hasCustomMargin_ ? custom : parentMargin();
    auto f = titleLabel_->frame();
    // Subtracting the margin twice leaves a gap of x before the button: at x = 27 with button room
    // 70 the title is 196 wide and ends at 223, where the button starts at 250.
    titleLabel_->setFrame({x, f.origin.y, w - 2 * x - a, f.height()});
  }
  if (type_ == SectionHeaderType::Search && searchField_) {
    if (const auto& wrap = searchField_->getWrapper()) {
      auto f = wrap->frame();
      // Mirrors the wrapper's own left offset on the right: an offset of 14 in 320 gives a width
      // of 292.
      wrap->setFrame({f.origin.x, 0, w - 2 * f.origin.x, f.height()});
    }
  }
  // The label backgrounds follow the mode; the text itself is drawn in the current mode's
  // attributes already (a mode switch draws it again), so layout never changes the text.
  titleLabel_->setBackgroundColor(Styles_n::bgColor());
  subtitleLabel_->setBackgroundColor(Styles_n::bgColor());
}

void SectionHeaderView::prepareForReuse() {
  titleLabel_->setText("");
  subtitleLabel_->setText("");
  // The stored strings go as well, or a mode switch before the next setTitle could draw the
  // previous section's text.
  title_.clear();
  subtitle_.clear();
  highlight_.clear();
  buttonInUse_ = false;
  // Hidden rather than removed, so that addButton can show the same button again.
  if (button_) button_->setHidden(true);
}

void SectionHeaderView::updateUIMode() {
  titleLabel_->setBackgroundColor(Styles_n::bgColor());
  subtitleLabel_->setBackgroundColor(Styles_n::bgColor());
  // Has to come before the redraw below, which would otherwise use the previous mode's colours.
  setTextStyles();
  // The colours live in the attributes: the text on show is drawn again in the new ones.
  if (type_ == SectionHeaderType::Search) return;
  if (!title_.empty() && !titleLabel_->isHidden()) {
    // Repeats the steps of setTitle on the stored strings; a change to how the title is composed
    // has to be made in both places.
    platform::AttributedString text(title_, titleAttributes_);
    if (!highlight_.empty()) {
      const auto range = text.find(highlight_);
      if (range.found()) text.addAttributes(highlightAttributes_, range);
    }
    titleLabel_->setAttributedText(text);
  }
  if (!subtitle_.empty() && !subtitleLabel_->isHidden()) {
    subtitleLabel_->setAttributedText(platform::AttributedString(platform::uppercase(subtitle_), subtitleAttributes_));
  }
}

// ---------------------------------------------------------------- TableSectionHeader_n

TableSectionHeader_n::TableSectionHeader_n(const std::string& reuseIdentifier, int type,
                                           const std::shared_ptr<platform::ScrollView>& table)
    : TableViewHeaderFooterView(reuseIdentifier), type_(type), table_(table) {}

std::shared_ptr<TableSectionHeader_n> TableSectionHeader_n::initWithType(
    int type, const std::shared_ptr<platform::ScrollView>& table) {
  return View::make<TableSectionHeader_n>(reuseIdFor(type), type, table);
}

std::shared_ptr<TableSectionHeader_n> TableSectionHeader_n::initWithReuseIdentifier(const std::string& reuseIdentifier) {
  // The type stays 0 and there is no table, so this gives the default form with the standard
  // margin, whatever the id.
  return View::make<TableSectionHeader_n>(reuseIdentifier);
}

void TableSectionHeader_n::didCreate() {
  TableViewHeaderFooterView::didCreate();
  // Building waits until after construction because initUI passes shared(), and an object has no
  // owning pointer while its constructor runs.
  initUI();
}

void TableSectionHeader_n::initUI() {
  background_ = platform::View::create(bounds());
  background_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  background_->setBackgroundColor(Styles_n::bgColor());
  setBackgroundView(background_);
  // Clear, so that the background view behind it shows through.
  contentView()->setBackgroundColor(platform::Color::clearColor());
  header_ = SectionHeaderView::create(type_, shared(), table_.lock());
  contentView()->addSubview(header_);
  header_->setIsAccessibilityElement(true);
  header_->accessibilityLabel = kAccessibilityLabel;
  registerForDarkMode();
}

void TableSectionHeader_n::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  // Called directly, so the labels are placed again on each pass even if the header's own bounds
  // did not change, as when the table's margin did.
  header_->layoutSubviews();
}

void TableSectionHeader_n::prepareForReuse() {
  TableViewHeaderFooterView::prepareForReuse();
  header_->prepareForReuse();
}

void TableSectionHeader_n::updateUIMode() {
  header_->updateUIMode();
  background_->setBackgroundColor(Styles_n::bgColor());
}

// ---------------------------------------------------------------- GridSectionHeader

GridSectionHeader::GridSectionHeader(const platform::Rect& frame) : CollectionReusableView(frame) {}

void GridSectionHeader::setType(int type, const std::shared_ptr<platform::ScrollView>& grid) {
  // Reused views come through here again, and a second run would add another header on top of the
  // first. A different type is then ignored, so views have to be dequeued under the id of their
  // type.
  if (isSetup_) return;
  isSetup_ = true;
  type_ = type;
  grid_ = grid;
  header_ = SectionHeaderView::create(type_, shared(), grid);
  addSubview(header_);
  header_->setIsAccessibilityElement(true);
  header_->accessibilityLabel = TableSectionHeader_n::kAccessibilityLabel;
  registerForDarkMode();
}

void GridSectionHeader::setData(const Value& section) {
  // Before setType there is no header: the call does nothing and the section is not kept for
  // later.
  if (header_) header_->setData(section);
}

void GridSectionHeader::addButton(const HeaderAction& description) {
  if (header_) header_->addButton(description);
}

void GridSectionHeader::updateUIMode() {
  if (header_) header_->updateUIMode();
}

}  // namespace melvo
