// The browse page's row of three entry tiles.
#include "feeds/browse_top3_cell.h"

#include "content/media_util.h"
#include "content/module_sections.h"
#include "feeds/grid_tile.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/table_view.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kLabelInset = 10;

}  // namespace

// ---------------------------------------------------------------- BrowseTop3Item

BrowseTop3Item::BrowseTop3Item(const pf::Rect& frame) : Button(frame, pf::ButtonType::Custom) {}

void BrowseTop3Item::didCreate() {
  Button::didCreate();
  initUI();
}

void BrowseTop3Item::initUI() {
  setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  // The same dark art background in both modes.
  auto views =
      tile_art::add(*this, bounds(), pf::kAutoresizingFlexibleSize, Styles_n::getCustomColor(kArtColour), kRadius);
  image_ = std::move(views.image);
  bevel_ = std::move(views.bevel);
  // The label is inset from the artwork, its parent view. Artwork of 100 by 80 gives a label of 80
  // by 60 at (10, 10).
  const pf::Rect art = image_->bounds();
  label_ = pf::Label::create(
      {kLabelInset, kLabelInset, art.width() - 2 * kLabelInset, art.height() - 2 * kLabelInset});
  label_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  // Zero means no limit on lines, so a long title wraps instead of being cut after the first line.
  label_->setNumberOfLines(0);
  label_->setFont(Font_n::channelTitle());
  label_->setTextColor(pf::Color::whiteColor());
  label_->setTextAlignment(pf::TextAlignment::Left);
  // The title lies over the artwork and must not take the touches meant for the button.
  label_->setUserInteractionEnabled(false);
  image_->addSubview(label_);
}

// Only the bevel's border follows the mode. The art background and the white title are the same in
// both.
void BrowseTop3Item::updateUIMode() {
  if (bevel_) bevel_->layer().setBorderColor(Styles_n::artBevelColor());
}

// ---------------------------------------------------------------- BrowseTop3Cell

BrowseTop3Cell::BrowseTop3Cell(pf::TableViewCellStyle style, const std::string& reuseIdentifier,
                               std::weak_ptr<pf::TableView> parentTable)
    : TableViewCell(style, reuseIdentifier), parentTable_(std::move(parentTable)) {}

std::shared_ptr<BrowseTop3Cell> BrowseTop3Cell::create(const std::string& reuseIdentifier,
                                                       const std::shared_ptr<pf::TableView>& parentTable) {
  return View::make<BrowseTop3Cell>(pf::TableViewCellStyle::Value1, reuseIdentifier, parentTable);
}

void BrowseTop3Cell::didCreate() {
  TableViewCell::didCreate();
  initCell();
}

// The width left for the tiles after two gutters and two margins. A content view 375 wide leaves
// 375 - 6 - 54 = 315, which is 105 per tile.
double BrowseTop3Cell::availableWidth() const {
  return contentView()->bounds().width() - 2 * kGutter - 2 * kMargin;
}

void BrowseTop3Cell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  width = availableWidth() / kTiles;
  const pf::CGFloat height = contentView()->bounds().height();
  for (int i = 0; i < kTiles; ++i) {
    // With tiles 105 wide the left edges are 27, 135 and 243. The last tile ends at 348, which
    // leaves the same margin of 27 on the right.
    const double x = kMargin + i * (width + kGutter);
    auto item = BrowseTop3Item::create({static_cast<pf::CGFloat>(x), 0, static_cast<pf::CGFloat>(width), height});
    contentView()->addSubview(item);
    items_.push_back(std::move(item));
  }
  registerForDarkMode();
}

void BrowseTop3Cell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  for (const auto& item : items_) item->updateUIMode();
}

void BrowseTop3Cell::setData(const Value& entries, const ActionFor& actionFor) {
  if (!Util::isNonEmptyArray(entries)) return;
  rowData_ = entries;
  // Drops the actions of the row this cell showed before and keeps one slot per tile. A tile
  // without an entry in the new data therefore does nothing when tapped.
  actions_.assign(items_.size(), nullptr);
  const std::size_t shown = std::min(entries.size(), items_.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const Value& entry = entries[i];
    auto& item = *items_[i];
    // The tag is the index into `actions_` that `handleTap` uses, so the two have to be set
    // together.
    item.setTag(static_cast<long>(i));
    const Value url(MediaUtil_n::imageURLFor(entry));
    if (Util::isNonEmptyString(&url)) Util_n::loadImage(&url, item.image());
    item.label()->setText(MediaUtil_n::titleFor(entry));
    item.label()->sizeToFit();
    if (actionFor) actions_[i] = actionFor(entry);
    // A reused cell gets here again with its target still attached. Removing it first keeps one
    // tap from being registered twice.
    item.removeTarget(this, pf::kControlEventTouchUpInside);
    item.addTarget(std::static_pointer_cast<BrowseTop3Cell>(shared()), &BrowseTop3Cell::handleTap,
                   pf::kControlEventTouchUpInside);
  }
}

void BrowseTop3Cell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Computed again on each layout, because the cell may have been created at another width than
  // the one it is shown at.
  width = availableWidth() / kTiles;
  double x = kMargin;
  const pf::CGFloat height = bounds().height();
  for (const auto& item : items_) {
    item->setFrame({static_cast<pf::CGFloat>(x), 0, static_cast<pf::CGFloat>(width), height});
    x += width + kGutter;
    // Comes after `setFrame`, since the new tile size also resizes the label and changes where its
    // title wraps.
    item->label()->sizeToFit();
  }
}

void BrowseTop3Cell::handleTap(pf::Control& sender) {
  const long tag = sender.tag();
  // Covers a tag outside the list, which is empty until `setData` has run, and an entry for which
  // no action was given.
  if (tag < 0 || static_cast<std::size_t>(tag) >= actions_.size() || !actions_[static_cast<std::size_t>(tag)]) return;
  actions_[static_cast<std::size_t>(tag)]();
}

}  // namespace melvo
