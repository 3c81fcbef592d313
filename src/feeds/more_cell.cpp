/*
 * Adapts MediaCell into a show-more row and an editor's note row; the overrides call the base
 * version first and then adjust its result. For a note, setData decides whether there is a usable
 * item and stores that in hasContent_, which measurement and layout both follow. The message is a
 * separate text view placed below the labels, created only after the base cell is built.
 * getCellHeight and layoutSubviews add up the same pads and gaps, so a change to one needs the
 * same change in the other.
 */
#include "feeds/more_cell.h"

#include <algorithm>
#include <cmath>

#include "content/display_texts.h"
#include "content/media_util.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kMoreAccessoryShift = 8;
constexpr platform::CGFloat kMoreDetailShift = 10;
constexpr platform::CGFloat kNoteGap = 6;
constexpr platform::CGFloat kNoteMetaGap = 2;
constexpr platform::CGFloat kNoteTagShift = 2.5f;

// (rowHeight - rowImageSize) / 2.
platform::CGFloat notePad() {
  // A row height of 80 with an image of 60 leaves 10 above and 10 below.
  return static_cast<platform::CGFloat>((Layout::rowHeight() - Layout::rowImageSize()) / 2);
}

}  // namespace

// ---------------------------------------------------------------- MoreCell

MoreCell::MoreCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MediaCell(style, reuseIdentifier) {}

std::shared_ptr<MoreCell> MoreCell::create(const std::string& reuseIdentifier, platform::TableViewCellStyle style) {
  return View::make<MoreCell>(style, reuseIdentifier);
}

void MoreCell::didCreate() {
  MediaCell::didCreate();
  standardAccessory = true;
  customLayout = true;
  // Repeated in prepareForReuse after the base reset, so a reused row has no bevel either.
  hideImageBevel();
  auto chevron = Layout::disclosure();
  chevron->setTintColor(Styles_n::itemMetaColor());
  setAccessoryView(chevron);
}

void MoreCell::updateUIMode() {
  MediaCell::updateUIMode();
  if (accessoryView()) accessoryView()->setTintColor(Styles_n::itemMetaColor());
}

// The shifts are relative to the frames of the base layout, which therefore has to run first. The
// detail label is used unchecked, so the cell needs a style that has one, as the default Value1
// does.
void MoreCell::layoutSubviews() {
  MediaCell::layoutSubviews();
  if (auto accessory = accessoryView()) {
    auto f = accessory->frame();
    f.origin.x -= kMoreAccessoryShift;
    accessory->setFrame(f);
  }
  auto detail = detailTextLabel();
  auto f = detail->frame();
  f.origin.x -= kMoreDetailShift;
  f.origin.y -= 1;
  detail->setFrame(f);
}

void MoreCell::prepareForReuse() {
  MediaCell::prepareForReuse();
  hideImageBevel();
}

// ---------------------------------------------------------------- EditorsNoteCell

std::string EditorsNoteCell::reuseIdFor(int mediaType) {
  const std::string id = MediaCell::reuseIdFor(mediaType);
  // The suffix keeps notes apart from plain media rows in the reuse queue. An empty id gets none,
  // since "-Editors" alone would pass for a real id.
  return id.empty() ? id : id + "-Editors";
}

EditorsNoteCell::EditorsNoteCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MediaCell(style, reuseIdentifier) {}

std::shared_ptr<EditorsNoteCell> EditorsNoteCell::create(const std::string& reuseIdentifier,
                                                         platform::TableViewCellStyle style) {
  return View::make<EditorsNoteCell>(style, reuseIdentifier);
}

void EditorsNoteCell::didCreate() {
  MediaCell::didCreate();
  customLayout = true;
  initUI();
}

// The placeholder texts give the labels something to be laid out with, and the forced layout gives
// the detail label a frame for the message to start from. layoutSubviews runs here while message_
// is still null.
void EditorsNoteCell::initUI() {
  textLabel()->setText("...");
  detailTextLabel()->setText("...");
  setNeedsLayout();
  layoutIfNeeded();
  auto detail = detailTextLabel();
  message_ = platform::TextView::create(detail->frame());
  message_->setBackgroundColor(detail->backgroundColor());
  message_->setTextColor(detail->textColor());
  message_->setFont(Font_n::size(12, static_cast<int>(platform::FontWeight::Regular), true));
  // Text views normally inset their text. At zero it starts on the title's left edge, and the
  // frame's full width is available to it.
  message_->lineFragmentPadding = 0;
  message_->textContainerInset = platform::EdgeInsets(0, 0, 0, 0);
  message_->textContainer.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
  // The same limit caps the height in getCellHeight; a longer note ends in an ellipsis.
  message_->textContainer.maximumNumberOfLines = kMaxLines;
  message_->isSelectable = false;
  message_->isEditable = false;
  message_->setUserInteractionEnabled(false);
  contentView()->addSubview(message_);
}

void EditorsNoteCell::updateUIMode() {
  MediaCell::updateUIMode();
  // message_ is created after MediaCell::didCreate, so a colour update during that call finds
  // none. Later updates copy the detail label's colours once the base has refreshed them.
  if (!message_) return;
  message_->setBackgroundColor(detailTextLabel()->backgroundColor());
  message_->setTextColor(detailTextLabel()->textColor());
}

void EditorsNoteCell::setData(const Value& record) {
  hasContent_ = MediaUtil_n::hasEditorsPickContent(record);
  Value item = Value::object();
  if (hasContent_) {
    const Value* content = Util::get(record, "content");
    // The content is copied only if it is a non-empty dictionary; otherwise the record is treated
    // as a note without an item.
    if (Util::isNonEmptyDictionary(content)) {
      item = *content;
    } else {
      hasContent_ = false;
    }
  }
  const std::string note = Util::checkAndReturnString(Util::get(record, "message"));
  hideImage = !hasContent_;
  // The base fills the labels from the item or, without one, from the note record itself.
  // hideImage is set beforehand so the base call already finds this record's value.
  MediaCell::setData(hasContent_ ? item : record);
  // The artwork keeps its square (the texts are placed beside it), but a note without an item
  // shows no picture, so not the empty frame of one either.
  if (!hasContent_) hideImageBevel();
  // A record without a usable note shows none (also on a reused row).
  message_->setText(note);
  // A note without an item loses its accessory and shows no selection when tapped.
  if (Util::isNonEmptyDictionary(record)) {
    if (!hasContent_) {
      setAccessoryView(nullptr);
      setAccessoryType(platform::TableViewCellAccessoryType::None);
    }
    selectionStyle =
        hasContent_ ? platform::TableViewCellSelectionStyle::Gray : platform::TableViewCellSelectionStyle::None;
  }
}

// Call after setData and a layout, as the label heights come from their current frames. With a pad
// of 10, a title of 18, a detail of 14 and a note measured at 31, the height is 10 + 31 + 18 + 14
// + 2 + 6 + 10 = 91; without an item the detail and its gap drop out, leaving 75.
double EditorsNoteCell::getCellHeight() {
  const std::string& note = message_->text();
  if (note.empty()) return 0;
  const auto& font = message_->font();
  const double cap = kMaxLines * Util_n::stringHeight("Gg", font);
  const auto margins = message_->layoutMargins();
  double width = contentView()->bounds().width() - margins.left - margins.right;
  if (!hasContent_) width += imageView()->frame().width();
  const double text = std::ceil(Util_n::multilineStringHeight(note, font, static_cast<float>(width))) + 1;
  const double pad = notePad();
  double height = pad + std::min(cap, text) + textLabel()->frame().height();
  if (hasContent_) height += detailTextLabel()->frame().height() + kNoteMetaGap;
  return height + kNoteGap + pad;
}

void EditorsNoteCell::layoutSubviews() {
  MediaCell::layoutSubviews();
  if (!message_) return;  // the first layout, made to place the message
  const auto pad = notePad();
  const auto content = contentView()->bounds();
  auto artwork = imageView();
  const auto art = static_cast<platform::CGFloat>(Layout::rowImageSize());
  auto a = artwork->frame();
  a = {a.origin.x, pad, art, art};
  artwork->setFrame(a);
  // Done once, here, because the radius depends on the final square: 60 points give 30.
  if (shouldRoundImage) {
    shouldRoundImage = false;
    artwork->layer().setCornerRadius(static_cast<float>(a.height() / 2));
    if (imgBevel()) imgBevel()->layer().setCornerRadius(static_cast<float>(a.height() / 2));
  }

  const auto l = separatorLeft();
  // Makes the right margin equal the left: with a content width of 320 and l = 15, the title is
  // 320 - 15 - 15 = 290 wide.
  if (!hasContent_) accessoryOffset = -l;
  const auto offset = static_cast<platform::CGFloat>(accessoryOffset);
  auto title = textLabel()->frame();
  title = {l, a.origin.y, content.width() + offset - l, title.height()};
  textLabel()->setFrame(title);

  auto detail = detailTextLabel()->frame();
  // A tagged detail starts 2.5 points further left; dx also enters the width, so its right end
  // stays put.
  const auto dx = hasTag() ? l - kNoteTagShift : l;
  detail = {dx, std::ceil(title.maxY()) + kNoteMetaGap, content.width() + offset - dx, detail.height()};
  detailTextLabel()->setFrame(detail);

  const auto b = std::ceil(hasContent_ ? detail.maxY() : title.maxY());
  // The message takes what is left above the bottom pad. In a row of 91 whose detail ends at 44 it
  // starts at 50 and is 91 - 44 - 6 - 10 = 31 high, the text height getCellHeight counted.
  message_->setFrame({l, b + kNoteGap, detail.width(), content.height() - b - kNoteGap - pad});
}

}  // namespace melvo
