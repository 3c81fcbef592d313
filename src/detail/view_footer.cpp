#include "detail/view_footer.h"

#include <cmath>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/show_util.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation/packed_list.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "service/settings.h"

namespace melvo {

namespace {
// Side margin shared by the footer label and the cell's labels: a width of 375 leaves 375 - 2 * 27
// = 321 for text.
constexpr platform::CGFloat kFooterInset = 27;
constexpr platform::CGFloat kFooterTop = 15;
// Two lines with a capital and a descender, measured to find the height the two-line label needs
// before there is a real text.
constexpr const char* kFooterSample = "Gg\nGg";

bool footerIsSingleItem(int type) { return type == 10 || type == 40 || type == 70; }
bool centeredCellDark() { return Settings::singleton().isDarkMode(); }
}  // namespace

ViewFooter::ViewFooter(const platform::Rect& frame) : View(frame) {}

// The styles are stored before the sample is measured, since the label's height depends on their
// font and spacing. The measured height is rounded up and gets 10 points to spare: 33.4 becomes 34
// + 10 = 44.
std::shared_ptr<ViewFooter> ViewFooter::create(const platform::Rect& frame) {
  auto footer = View::make<ViewFooter>(frame);
  footer->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  footer->setBackgroundColor(Styles_n::bgColor());
  footer->labelStyles_ = getLabelStyles();
  const float sample = Util::multilineAttributedStringHeight(platform::AttributedString(kFooterSample, footer->labelStyles_), 150);
  footer->label_ = platform::Label::create(
      {kFooterInset, kFooterTop, frame.width() - 2 * kFooterInset, std::ceil(sample) + 10});
  footer->label_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  footer->label_->setBackgroundColor(Styles_n::bgColor());
  footer->label_->setTextAlignment(platform::TextAlignment::Center);
  footer->label_->setNumberOfLines(2);
  footer->addSubview(footer->label_);
  return footer;
}

// These attributes serve both for measuring the sample and for each text shown, so the reserved
// height fits the real font. A line too long for the label ends in an ellipsis.
platform::TextAttributes ViewFooter::getLabelStyles() {
  platform::TextAttributes styles;
  styles.font = Font_n::footerStandard();
  styles.foregroundColor = Styles_n::itemMetaColor().withAlpha(0.93f);
  auto paragraph = std::make_shared<platform::ParagraphStyle>();
  paragraph->paragraphSpacingBefore = 2;
  paragraph->alignment = platform::TextAlignment::Center;
  paragraph->lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
  styles.paragraphStyle = paragraph;
  return styles;
}

namespace {

// The text of a record whose track list's totals, when given, were summed elsewhere.
std::string footerTextOf(const Value& entity, const MediaUtil_n::ListTotals* listTotals) {
  const int t = MediaUtil_n::mediaType(entity);
  const std::int64_t count = MediaUtil_n::trackCount(entity);
  const std::string word = MediaUtil_n::getTrackType(t);
  // The durations are read in place: a copy of a long track list would cost more than the sum.
  std::string duration;
  // A single item has no track list to add up, so it is wrapped in a one-element array and summed
  // like a list. Totals handed in by the caller come next, and only then is the record's own list
  // read.
  if (footerIsSingleItem(t)) {
    duration = MediaUtil_n::getTotalDuration(Value::array({entity}), false);
  } else if (listTotals != nullptr) {
    duration = MediaUtil_n::totalDurationText(*listTotals, false, false);
  } else {
    duration = MediaUtil_n::getTotalDuration(MediaUtil_n::trackListOf(entity), false);
  }
  const std::string& dot = Characters::middot();

  std::string first;
  if (t == 10 || t == 70) {
    first = duration + " " + dot + " " + MediaUtil_n::getLanguage(entity);
  } else if (t == 40) {
    first = duration + " " + dot + " " + MediaUtil_n::getReleaseDate(entity);
  } else if (t == 41) {
    const std::int64_t seasons = MediaUtil_n::getSeasonsCount(entity);
    // A show that reports 0 seasons is counted as having 1.
    first = Util::pluralize("Season", static_cast<std::uint64_t>(seasons == 0 ? 1 : seasons));
  } else {
    // A negative count is shown as 0; cast directly to unsigned it would become a huge number.
    first = Util::pluralize(word, static_cast<std::uint64_t>(count < 0 ? 0 : count)) + " " + dot + " " + duration;
  }

  // Stays empty or begins with its own line break, so joining it to the first line never leaves a
  // blank line behind.
  std::string second;
  if (MediaUtil_n::showsCopyright(t)) {
    const std::string copyright = MediaUtil_n::getCopyright(entity);
    if (t == 40 || t == 41) {
      if (!copyright.empty()) second = "\n" + copyright;
    } else if (!copyright.empty()) {
      second = "\n" + copyright;
    } else if (const std::string label = MediaUtil_n::getLabel(entity); !label.empty()) {
      second = "\n\xC2\xA9 " + MediaUtil_n::getYear(entity) + " " + label;
    } else {
      second = "\n " + MediaUtil_n::getYear(entity);
    }
  }
  if (t == 20 || t == 21) second = "\n" + MediaUtil_n::getMediaTypeDisplayString(t);
  return first + second;
}

}  // namespace

// A value that is not a filled dictionary gives an empty text. An ordinary list is read straight
// from the record; a packed one takes the longer way below.
std::string ViewFooter::footerText(const Value& entity) {
  if (!Util::isNonEmptyDictionary(entity)) return {};
  const Value* list = Util::get(entity, "list");
  if (list == nullptr || !packed_list::isPacked(*list)) return footerTextOf(entity, nullptr);
  // A track list held packed (a reply read so) is never built whole: the record is read with its
  // first track in place and the rest as nulls (an album's copyright falls back to its first
  // track; the count is the list's length), and the totals are summed one built track at a time.
  const std::size_t n = packed_list::size(*list);
  Value head = Value::object();
  for (const auto& [key, member] : entity.items()) {
    if (key != "list") head[key] = member;
  }
  Value tracks = Value::array();
  // Resizing fills the array with nulls: for 120 tracks it holds one real track and 119 nulls, so
  // the count still comes out as 120.
  tracks.get_ref<Value::array_t&>().resize(n);
  if (n > 0) tracks[0] = packed_list::at(*list, 0);
  head["list"] = std::move(tracks);
  // Summed from the packed list, not from head, whose null entries carry no durations.
  const MediaUtil_n::ListTotals totals = MediaUtil_n::listTotals(*list);
  return footerTextOf(head, &totals);
}

// An empty record only turns hasData_ off; the label keeps the text it had.
void ViewFooter::setData(const Value& data) {
  hasData_ = Util::isNonEmptyDictionary(data);
  if (hasData_) populateLabel(footerText(data));
}

void ViewFooter::setText(const std::string& text) {
  hasData_ = true;
  populateLabel(text);
}

// Shared by the three setters. The label is made in create(), so a footer constructed without it
// has none and the call does nothing.
void ViewFooter::populateLabel(const std::string& text) {
  if (!label_) return;
  if (!text.empty() && !labelStyles_.empty()) {
    label_->setAttributedText(platform::AttributedString(text, labelStyles_));
  } else {
    label_->setText("");
  }
}

// Shows a text of any length: 0 lifts the two-line limit, and the label's height is refitted. The
// text has to be set before measuring, because the height is taken from the label's attributed
// text. The footer's own frame is not changed here.
void ViewFooter::setCustomString(const std::string& text) {
  if (!label_) return;
  label_->setNumberOfLines(0);
  populateLabel(text);
  auto f = label_->frame();
  f.size.height = std::ceil(Util::multilineAttributedStringHeight(label_->attributedText(), f.width())) + 10;
  label_->setFrame(f);
}

void ViewFooter::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (label_) label_->setBackgroundColor(Styles_n::bgColor());
}

// Follows the footer's current width but keeps the label's height, so the height fitted by
// setCustomString() survives a layout pass.
void ViewFooter::layoutSubviews() {
  View::layoutSubviews();
  if (!label_) return;
  const auto f = label_->frame();
  label_->setFrame({kFooterInset, kFooterTop, bounds().width() - 2 * kFooterInset, f.height()});
}

// ---- CenteredCell

CenteredCell::CenteredCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

std::shared_ptr<CenteredCell> CenteredCell::create(const std::string& reuseIdentifier,
                                                   platform::TableViewCellStyle style) {
  return View::make<CenteredCell>(style, reuseIdentifier);
}

// Gives the cell its fixed look once. The detail label is checked because it can be null, and 0
// lines lets both labels wrap freely.
void CenteredCell::didCreate() {
  contentView()->setClipsToBounds(true);
  setClipsToBounds(true);
  setBackgroundColor(Styles_n::bgColor());
  selectionStyle = platform::TableViewCellSelectionStyle::None;
  setAccessoryType(platform::TableViewCellAccessoryType::None);
  textLabel()->setFont(Font_n::itemTitle());
  textLabel()->setTextColor(Styles_n::itemTitleColor());
  textLabel()->setTextAlignment(platform::TextAlignment::Center);
  textLabel()->setNumberOfLines(0);
  if (auto detail = detailTextLabel()) {
    detail->setFont(Font_n::itemMeta());
    detail->setTextColor(Styles_n::itemMetaColor());
    detail->setTextAlignment(platform::TextAlignment::Center);
    detail->setNumberOfLines(0);
  }
  registerForDarkMode();
}

// Draws the button as a rounded view behind the text. It is built on the first call and kept, so
// later calls on the same cell only show it again. The cell's own background is cleared so that
// the button's edges stand out.
void CenteredCell::showAsButton() {
  showAsButton_ = true;
  showAsHighlighedButton_ = false;
  setBackgroundColor(platform::Color::clearColor());
  if (!fauxBtn_) {
    const auto c = contentView()->bounds();
    // Leaves 10 points on each side: a content area of 320 by 60 gives a button of 300 by 40, and
    // the resizing mask lets it follow the cell.
    fauxBtn_ = platform::View::create({10, 10, c.width() - 20, c.height() - 20});
    fauxBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    fauxBtn_->setBackgroundColor(centeredCellDark() ? Styles_n::subtleColor() : platform::Color::whiteColor());
    fauxBtn_->layer().setCornerRadius(3);
    // The view is decoration only; without this it could take the touches meant for the cell.
    fauxBtn_->setUserInteractionEnabled(false);
    // Placed below the text label, otherwise the filled view would cover the title.
    contentView()->insertSubviewBelow(fauxBtn_, textLabel());
  }
  fauxBtn_->setHidden(false);
}

void CenteredCell::showAsButton(bool highlighted) {
  showAsButton_ = true;
  showAsHighlighedButton_ = false;
  setBackgroundColor(platform::Color::clearColor());
  if (!fauxBtn_) {
    showAsHighlighedButton_ = highlighted;
    const auto c = contentView()->bounds();
    fauxBtn_ = platform::View::create({10, 10, c.width() - 20, c.height() - 20});
    fauxBtn_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    fauxBtn_->setBackgroundColor(highlighted ? Styles_n::highlightColor()
                                             : (centeredCellDark() ? Styles_n::subtleColor()
                                                                  : platform::Color::whiteColor()));
    fauxBtn_->layer().setCornerRadius(3);
    fauxBtn_->setUserInteractionEnabled(false);
    contentView()->insertSubviewBelow(fauxBtn_, textLabel());
  }
  fauxBtn_->setHidden(false);
}

// Picks the colours again from the two flags: a button keeps a clear cell background, and a
// highlighted one has white text on the highlight colour in both light and dark mode.
void CenteredCell::updateUIMode() {
  setBackgroundColor(showAsButton_ ? platform::Color::clearColor() : Styles_n::bgColor());
  textLabel()->setTextColor(showAsHighlighedButton_ ? platform::Color::whiteColor() : Styles_n::itemTitleColor());
  if (auto detail = existingDetailTextLabel()) {
    detail->setTextColor(showAsHighlighedButton_ ? platform::Color::whiteColor() : Styles_n::itemMetaColor());
  }
  if (fauxBtn_) {
    fauxBtn_->setBackgroundColor(showAsHighlighedButton_
                                     ? Styles_n::highlightColor()
                                     : (centeredCellDark() ? Styles_n::subtleColor() : platform::Color::whiteColor()));
  }
}

// The base class places the labels first; only their left edge and width are then replaced, so its
// vertical placement and heights stay.
void CenteredCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const auto width = contentView()->bounds().width() - 2 * kFooterInset;
  if (auto text = existingTextLabel()) {
    auto f = text->frame();
    text->setFrame({kFooterInset, f.minY(), width, f.height()});
  }
  if (auto detail = existingDetailTextLabel()) {
    auto f = detail->frame();
    detail->setFrame({kFooterInset, f.minY(), width, f.height()});
  }
}

// Returns the cell to its plain state for the next row. The button view is hidden rather than
// removed, so a later showAsButton() finds it and does not build a second one.
void CenteredCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  if (auto text = existingTextLabel()) text->setText("");
  if (auto detail = existingDetailTextLabel()) detail->setText("");
  showAsButton_ = false;
  showAsHighlighedButton_ = false;
  if (fauxBtn_) fauxBtn_->setHidden(true);
  setAccessoryView(nullptr);
}

}  // namespace melvo
