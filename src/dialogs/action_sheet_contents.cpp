/*
 * Fills an action sheet: a flat list of rows is cut into sections once, at construction, and
 * served to a grouped table as its data source and delegate. buildTable comes first, then
 * addCancelBar, which takes height from the card, then adjustActionSheetSize, which fits the card
 * to its rows. The header lies in the card beside the table, not in it, so scrollViewDidScroll
 * moves its title and art by hand. introFinished comes last and lets live rows pulse.
 */
#include "dialogs/action_sheet_contents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dialogs/modal_header.h"
#include "dialogs/modal_sheet_cell.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_registry.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kSheetCancelSide = 20;
constexpr platform::CGFloat kSheetCancelHeight = 48;
constexpr platform::CGFloat kSheetCornerRadius = 3;
constexpr platform::CGFloat kSheetNoGap = 0.001f;
constexpr platform::CGFloat kSheetFadeTitleGap = 10;
constexpr platform::CGFloat kSheetHeaderFadeWithArt = 48;
constexpr platform::CGFloat kSheetHeaderFadeWithoutArt = 24;
// Share of a downward pull that the title follows: a pull of 50 moves it 24.
constexpr platform::CGFloat kSheetTitlePull = 0.48f;

// Rows carry their style as a plain int; a value without a case, 0 and 3 among them, gets the
// ordinary title colour.
platform::Color rowColor(int style) {
  switch (style) {
    case 2: return Styles_n::alertColor();
    case 1: return Styles_n::highlightColor();
    case 4: return Styles_n::itemMetaColor();
    default: return Styles_n::itemTitleColor();
  }
}

}  // namespace

// With dividers on rows 0 and 2 of four rows the result is {0, 1} and {2, 3}: the divider on row 0
// has no row before it and opens nothing. No rows give no sections, and no section is ever empty.
std::vector<std::vector<SheetRow>> sheetSections(const std::vector<SheetRow>& rows) {
  std::vector<std::vector<SheetRow>> sections;
  std::vector<SheetRow> current;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i].divider && !current.empty()) {
      sections.push_back(std::move(current));
      current.clear();
    }
    current.push_back(rows[i]);
  }
  if (!current.empty()) sections.push_back(std::move(current));
  return sections;
}

ActionSheetContents::ActionSheetContents(int type, std::vector<SheetRow> rows,
                                         std::function<void(std::size_t)> onSelect)
    : type_(type), sections_(sheetSections(rows)), onSelect_(std::move(onSelect)) {}

void ActionSheetContents::buildTable(platform::View& card, const Value* headerRecord,
                                     const platform::ImagePtr& preloadedImage) {
  // The mask clips the table to the rounded corners and may later carry the fade gradient. Both
  // stretch with the card, so they follow its later changes of height.
  mask_ = platform::View::make<platform::View>(card.bounds());
  mask_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  mask_->layer().setCornerRadius(kSheetCornerRadius);
  mask_->setClipsToBounds(true);
  table_ = platform::View::make<platform::TableView>(mask_->bounds(), platform::TableViewStyle::Grouped);
  table_->showsVerticalScrollIndicator = false;
  table_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  table_->setBackgroundColor(platform::Color::clearColor());
  table_->setSeparatorColor(platform::Color::clearColor());
  if (type_ != kDefaultRowHeightType) {
    table_->setRowHeight(Layout::rowHeightShort());
    table_->setEstimatedRowHeight(Layout::rowHeightShort());
  }
  if (headerRecord != nullptr) {
    // The header starts 0 high, and its frame is read only once setData has run. The table gets an
    // empty view of that frame as its own header, which keeps the rows below the real one.
    header_ = ModalHeader::make({0, 0, table_->bounds().width(), 0}, type_);
    header_->setData(*headerRecord, preloadedImage);
    table_->setTableHeaderView(platform::View::make<platform::View>(header_->frame()));
    card.addSubview(header_);
  }
  mask_->addSubview(table_);
  card.addSubview(mask_);
  // The mask was added after the header and so lies over it; for these two types the header goes
  // back on top.
  if (header_ && (type_ == 13 || type_ == 14)) card.bringSubviewToFront(header_);
}

void ActionSheetContents::addCancelBar(platform::View& column, platform::View& card,
                                       platform::CGFloat bottomSafeArea, std::function<void()> onCancel) {
  onCancel_ = std::move(onCancel);
  const platform::Rect bounds = column.bounds();
  // With an inset of 34 the bar is 102 high: the button takes 20 to 68, which leaves exactly the
  // inset below it. Without one, 88 is the 48-high button with 20 above and below.
  cancelOffset_ = bottomSafeArea > 1 ? bottomSafeArea + kCancelBarSafeExtra : kCancelBarHeight;
  cancelWrap_ = platform::View::make<platform::View>(
      platform::Rect(0, bounds.height() - cancelOffset_, bounds.width(), cancelOffset_));
  cancelWrap_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  auto holder = platform::View::make<platform::View>(
      platform::Rect(kSheetCancelSide, kSheetCancelSide, bounds.width() - 2 * kSheetCancelSide, kSheetCancelHeight));
  holder->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  holder->layer().setCornerRadius(kSheetCornerRadius);
  Layout::addSoftShadowTo(holder.get());
  holder->layer().setShadowOpacity(Styles_n::softShadowOpacity * (styles_preferences::isDarkMode() ? 1.0f : 0.5f));
  cancelButton_ = Styles_n::newStandardButton();
  cancelButton_->layer().setCornerRadius(kSheetCornerRadius);
  cancelButton_->setFrame(holder->bounds());
  cancelButton_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  cancelButton_->titleLabel()->setFont(Font_n::itemTitle());
  cancelButton_->setTitle(std::string(kCancelTitle));
  cancelButton_->setTitleColor(Styles_n::fillColor());
  cancelButton_->setBackgroundImage(Util_n::imageFromColor(Styles_n::bgColor()));
  cancelButton_->setBackgroundImage(Util_n::imageFromColor(*Styles_n::tapColor(Styles_n::bgColor())),
                                    platform::kControlStateHighlighted);
  // The card stands apart from the dark scrim by the same edge as the sheet's card above it.
  cancelButton_->layer().setBorderColor(Styles_n::surfaceEdgeColor());
  cancelButton_->layer().setBorderWidth(1);
  // The action holds its own copy of the callback and no pointer to this object, so it does not
  // depend on the object's lifetime.
  std::function<void()> cancel = onCancel_;
  cancelButton_->addAction([cancel](platform::Control&) {
    if (cancel) cancel();
  }, platform::kControlEventTouchUpInside);
  holder->addSubview(cancelButton_);
  cancelWrap_->addSubview(holder);
  column.addSubview(cancelWrap_);
  // Must happen before adjustActionSheetSize, which compares the rows with the height that remains
  // here.
  platform::Rect frame = card.frame();
  frame.size.height -= cancelOffset_;
  card.setFrame(frame);
}

void ActionSheetContents::adjustActionSheetSize(platform::View& card) {
  if (!table_) return;
  table_->layoutIfNeeded();
  const platform::CGFloat content = table_->contentSize().height;
  platform::Rect frame = card.frame();
  // A card at y 95, 600 high, with 400 of content moves down by 200 to y 295 and becomes 400 high,
  // so its bottom stays at 695.
  if (content < frame.height()) {
    const platform::CGFloat difference = frame.height() - content;
    frame.origin.y += difference;
    frame.size.height -= difference;
    card.setFrame(frame);
    // A shadow shaped before the card shrank would reach below it as a grey strip.
    if (card.layer().shadowPath()) card.layer().setShadowPath(platform::Path::roundedRect(card.bounds(), card.layer().cornerRadius()));
    card.layoutIfNeeded();
  }
  modalHeight_ = card.superview() ? card.superview()->bounds().height() : frame.height();
  if (header_ && header_->hasImage()) {
    // In a layer mask clear hides and black shows. With a 200-high header, a 40-high title and a
    // 500-high table the middle stops are (200 - 40 - 10) / 500 = 0.3 and 200 / 500 = 0.4: rows
    // are hidden above the first and whole below the second. The table is measured after the card
    // has shrunk, as the gradient's frame is set just once.
    const platform::CGFloat height = table_->bounds().height();
    const platform::CGFloat headerHeight = header_->frame().height();
    auto gradient = platform::GradientLayer::create();
    gradient->setFrame(table_->bounds());
    const auto clearBlack = platform::Color::blackColor().withAlpha(0);
    gradient->setColors({clearBlack, clearBlack, platform::Color::blackColor(), platform::Color::blackColor()});
    gradient->setLocations({0, static_cast<float>((headerHeight - header_->label()->frame().height() - kSheetFadeTitleGap) / height),
                           static_cast<float>(headerHeight / height), 1});
    mask_->layer().setMask(gradient);
  }
}

void ActionSheetContents::introFinished() {
  // The flag goes up before the reload, because willDisplayCell tests it for the rows the reload
  // brings back.
  introDone_ = true;
  if (table_) table_->reloadData();
}

// Null for a path outside the sections. Negative values are refused before the casts, which would
// turn them into huge indexes. The pointer leads into sections_, which does not change after
// construction.
const SheetRow* ActionSheetContents::rowAt(const platform::IndexPath& path) const {
  if (path.section() < 0 || path.section() >= static_cast<long>(sections_.size())) return nullptr;
  const auto& rows = sections_[static_cast<std::size_t>(path.section())];
  if (path.row() < 0 || path.row() >= static_cast<long>(rows.size())) return nullptr;
  return &rows[static_cast<std::size_t>(path.row())];
}

long ActionSheetContents::numberOfRows(platform::TableView&, long section) {
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return static_cast<long>(sections_[static_cast<std::size_t>(section)].size());
}

platform::TableViewCellPtr ActionSheetContents::cellForRow(platform::TableView& table, const platform::IndexPath& path) {
  const SheetRow* row = rowAt(path);
  // Play and live rows have reuse ids of their own, and a row that is both counts as live.
  // didEndDisplayingCell knows live cells by this id.
  std::string reuseId = ModalSheetCell::reuseId();
  if (row != nullptr && row->isPlay) reuseId = ModalSheetCell::playCellId();
  if (row != nullptr && row->isLive) reuseId = ModalSheetCell::liveCellId();
  auto cell = std::dynamic_pointer_cast<ModalSheetCell>(table.dequeueReusableCell(reuseId));
  if (!cell) cell = ModalSheetCell::make(reuseId);
  if (row == nullptr) return cell;
  cell->selectionStyle =
      row->style == 4 ? platform::TableViewCellSelectionStyle::None : platform::TableViewCellSelectionStyle::Default;
  const platform::Color color = rowColor(row->style);
  if (row->accessory == 3) {
    cell->setCheckmark(row->isSelected);
  } else if (row->accessory == 2) {
    cell->showModalDisclosure();
  } else if (row->accessory == 1) {
    cell->showDisclosure();
  }
  cell->textLabel()->setText(row->label);
  cell->textLabel()->setTextColor(color);
  cell->detailTextLabel()->setText(row->value);
  if (!row->icon.empty()) {
    auto image = platform::ImageRegistry::shared().image(row->icon);
    // A template image gives only its shape and is painted in the row's text colour; noTinting
    // keeps the picture's own colours.
    cell->imageView()->setImage(row->noTinting ? image
                                               : image->withRenderingMode(platform::RenderingMode::AlwaysTemplate));
    cell->imageView()->setTintColor(color);
  }
  // A reused row lays its new text out again (its label was sized to the last row's).
  cell->setNeedsLayout();
  return cell;
}

std::optional<platform::CGFloat> ActionSheetContents::heightForHeader(platform::TableView&, long section) {
  if (section == 0) return header_ ? kSheetNoGap : kFirstSectionGap;
  return kSectionGap;
}

std::optional<platform::CGFloat> ActionSheetContents::heightForFooter(platform::TableView&, long section) {
  return section == static_cast<long>(sections_.size()) - 1 ? kLastFooter : kSheetNoGap;
}

platform::ViewPtr ActionSheetContents::viewForHeader(platform::TableView& table, long section) {
  return section == 0 ? nullptr : sectionDivider(table);
}

platform::ViewPtr ActionSheetContents::viewForFooter(platform::TableView& table, long section) {
  if (section != static_cast<long>(sections_.size()) - 1) return nullptr;
  return platform::View::make<platform::View>(platform::Rect(0, 0, table.bounds().width(), kLastFooter));
}

platform::ViewPtr ActionSheetContents::sectionDivider(platform::TableView& table) const {
  const platform::CGFloat width = table.bounds().width();
  auto divider = platform::View::make<platform::View>(platform::Rect(0, 0, width, kSectionGap));
  divider->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  const platform::CGFloat inset = table.separatorInset().left;
  // With a gap of 10 the line starts at ceil(9.5 / 2) = 5, a whole point. The table's own
  // separators are clear, so this line is what parts the sections.
  auto line = platform::View::make<platform::View>(
      platform::Rect(inset, std::ceil((kSectionGap - 0.5f) / 2), width - 2 * inset, 0.5f));
  line->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  line->setBackgroundColor(Styles_n::bevelColor());
  divider->addSubview(line);
  return divider;
}

void ActionSheetContents::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                          const platform::IndexPath& path) {
  const SheetRow* row = rowAt(path);
  if (!introDone_ || row == nullptr || !row->isLive) return;
  auto icon = cell.imageView();
  // The icon fades out in 0.48 s and back, over and over, until didEndDisplayingCell removes the
  // animation. The completion restores full alpha, so a reused cell does not start out faded.
  platform::View::animate(kLivePulseDuration, 0,
                          platform::kAnimationRepeat | platform::kAnimationAutoreverse |
                              platform::kAnimationAllowUserInteraction,
                          [icon] { icon->setAlpha(0); }, [icon](bool) { icon->setAlpha(1); });
}

void ActionSheetContents::didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell,
                                               const platform::IndexPath&) {
  if (cell.reuseIdentifier() != ModalSheetCell::liveCellId()) return;
  if (auto icon = cell.existingImageView()) icon->layer().removeAllAnimations();
}

void ActionSheetContents::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const SheetRow* row = rowAt(path);
  // The index runs on across sections: after a first section of two rows, the next row reports 2.
  // The callback comes last, and nothing of this object is touched after it.
  if (row != nullptr && onSelect_) onSelect_(row->index);
}

void ActionSheetContents::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (!header_ || &scrollView != table_.get()) return;
  const platform::CGFloat y = scrollView.contentOffset().y;
  auto label = header_->label();
  if (y <= 0) {
    // At y = -40 in a height of 800 the art grows to 1 + 40 / 400 = 1.1 and the title moves down
    // by 19.2. Until adjustActionSheetSize has set the height, the scale stays 1.
    const platform::CGFloat scale = modalHeight_ > 0 ? 1 + y / (-0.5f * modalHeight_) : 1;
    header_->imageView()->setTransform(platform::AffineTransform::scale(scale, scale));
    label->setTransform(platform::AffineTransform::translation(0, kSheetTitlePull * std::fabs(y)));
    label->setAlpha(1);
  } else {
    header_->imageView()->setTransform(platform::AffineTransform::identity());
    // The title rides up with the rows while the art stays put. At y = 12 its alpha is 0.75 with
    // art and 0.5 without; the clamp holds it at 0 once the distance is passed.
    label->setTransform(platform::AffineTransform::translation(0, -y));
    const platform::CGFloat distance = header_->hasImage() ? kSheetHeaderFadeWithArt : kSheetHeaderFadeWithoutArt;
    label->setAlpha(1 - std::min<platform::CGFloat>(std::max<platform::CGFloat>(y / distance, 0), 1));
  }
}

}  // namespace melvo
