// The channel grid rows of the browse page: two channel tiles a row, the tile's artwork, title,
// badge, tap and press.
#include "feeds/channel_grid_cell.h"

#include <cmath>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_view.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

// A brand channel shows its artwork only.
constexpr int kBrandChannel = 1000;
constexpr pf::CGFloat kLabelX = 10;
constexpr pf::CGFloat kLabelY = 12;
constexpr pf::CGFloat kLabelInset = 20;
constexpr int kLabelLines = 2;
constexpr pf::CGFloat kBadgePad = 20;
constexpr pf::CGFloat kBadgeTextPad = 5;
constexpr pf::CGFloat kTileBottomGap = 3;

}  // namespace

// ---------------------------------------------------------------- ChannelGridItem

ChannelGridItem::ChannelGridItem(const pf::Rect& frame) : PressableTile(frame, pf::ButtonType::Custom) {}

void ChannelGridItem::setUpCell() {
  if (image_) return;
  setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
  setIsAccessibilityElement(true);
  accessibilityLabel = kAccessibilityLabel;

  image_ = pf::ImageView::create(bounds());
  image_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  image_->setBackgroundColor(Styles_n::subtleColor());
  image_->layer().cornerRadius = kRadius;
  image_->setClipsToBounds(true);
  image_->setUserInteractionEnabled(false);
  addSubview(image_);

  bevel_ = Layout::createOverlay(image_->bounds(), static_cast<float>(kRadius));
  image_->addSubview(bevel_);

  const pf::Rect art = image_->bounds();
  label_ = pf::TextView::create({kLabelX, kLabelY, art.width() - kLabelInset, art.height() - kLabelInset});
  label_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  label_->setBackgroundColor(pf::Color::clearColor());
  label_->setFont(Font_n::channelTitle());
  label_->setTextColor(pf::Color::whiteColor());
  label_->lineFragmentPadding = 0;
  label_->textContainer.lineBreakMode = pf::LineBreakMode::ByTruncatingTail;
  label_->textContainer.maximumNumberOfLines = kLabelLines;
  label_->textContainerInset = pf::EdgeInsets{0, 0, 0, 0};
  label_->isEditable = false;
  label_->isSelectable = false;
  label_->isScrollEnabled = false;
  label_->setUserInteractionEnabled(false);
  label_->textAlignment = pf::TextAlignment::Center;
  image_->addSubview(label_);
  trackingDict = Value::object();
}

void ChannelGridItem::updateUIMode() {
  if (image_) image_->setBackgroundColor(Styles_n::subtleColor());
  if (bevel_) bevel_->layer().borderColor = Styles_n::artBevelColor();
}

void ChannelGridItem::setData(const Value& channel) {
  if (!Util::isNonEmptyDictionary(channel)) {
    hideCell();
    removeTarget(nullptr);
    return;
  }
  setHidden(false);
  cellData_ = channel;
  const std::string title = MediaUtil_n::titleFor(cellData_);
  if (label_) label_->setText(title);
  accessibilityValue = title;
  const Value url(MediaUtil_n::imageURLFor(cellData_));
  if (image_ && Util::isNonEmptyString(&url)) {
    Util_n::loadImage(&url, image_);
    image_->setContentMode(MediaUtil_n::cropSquareArtForWidescreen(cellData_) ? pf::ContentMode::ScaleAspectFill
                                                                               : pf::ContentMode::ScaleToFill);
  }
  const std::string badge = MediaUtil_n::getBadge(cellData_);
  if (!badge.empty()) {
    showBadge(badge);
  } else {
    hideBadge();
  }
  if (label_) label_->setHidden(MediaUtil_n::channelType(cellData_) == kBrandChannel);

  // The handlers are made once and kept through reuse; the action reads the tracking the page
  // assigns after this call, at press time.
  std::weak_ptr<ChannelGridItem> weak = std::static_pointer_cast<ChannelGridItem>(shared());
  enablePress(image_, [weak] {
    auto self = weak.lock();
    if (!self) return;
    tile_options::optionsAction(self->cellData_, self->trackingDict, self->image_)();
  });
  removeTarget(this, pf::kControlEventTouchUpInside);
  addTarget(std::static_pointer_cast<ChannelGridItem>(shared()), &ChannelGridItem::handleTap,
            pf::kControlEventTouchUpInside);
}

void ChannelGridItem::hideLabels(bool hidden) {
  if (label_) label_->setHidden(hidden);
}

void ChannelGridItem::hideCell() {
  setHidden(true);
  cellData_ = Value::object();
  prepareForReuse();
}

void ChannelGridItem::placeBadge(const std::string& text, const pf::Color& fill) {
  if (text.empty() || !image_) return;
  const pf::Rect art = image_->bounds();
  if (!badge_) {
    const pf::CGFloat height = std::ceil(Util_n::stringHeight("Gg", Font_n::itemBadge()) + kBadgeTextPad);
    badge_ = MelvoBadge::create({0, art.height() - height - kBadgeBottom, 0, height});
    badge_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin);
    badge_->label()->setNumberOfLines(1);
    image_->addSubview(badge_);
  }
  pf::Rect frame = badge_->frame();
  frame.size.width = std::ceil(Util_n::stringWidth(text, Font_n::itemBadge())) + kBadgePad;
  frame.origin.x = (art.width() - frame.size.width) * 0.5f;
  badge_->setFrame(frame);
  badge_->label()->setText(text);
  badge_->setHidden(false);
  badge_->setUserInteractionEnabled(false);
  badge_->setFillColor(fill);
}

void ChannelGridItem::showBadge(const std::string& text) { placeBadge(text, Styles_n::highlightColor()); }

void ChannelGridItem::showOtherLanguageBadge(const std::string& text) {
  placeBadge(text, Styles_n::unavailableColor());
}

void ChannelGridItem::hideBadge() {
  if (!badge_) return;
  badge_->setHidden(true);
  badge_->label()->setText(Characters::tripleMiddot());
  badge_->setFillColor(Styles_n::highlightColor());
}

void ChannelGridItem::layoutSubviews() {
  PressableTile::layoutSubviews();
  if (image_) image_->setFrame(bounds());
}

void ChannelGridItem::prepareForReuse() {
  if (label_) label_->setText("");
  if (image_) image_->setImage(nullptr);
  hideBadge();
}

void ChannelGridItem::handleTap() { openTile(cellData_, trackingDict, image_ ? image_->image() : nullptr); }

void ChannelGridItem::openTile(const Value& record, const Value& tracking, const platform::ImagePtr& art) {
  if (!Util::isNonEmptyDictionary(record)) return;
  const auto screen = Util_n::currentVC();
  if (const Value* top = Util::get(tracking, tracking_keys::kTopSrc); Util::isNonEmptyDictionary(top)) {
    if (auto* base = dynamic_cast<MelvoVC_n*>(screen.get())) base->topSrcData = Value{{tracking_keys::kTopSrc, *top}};
  }
  Value click = Value::object();
  if (const Value* bot = Util::get(tracking, tracking_keys::kBotSrc); Util::isNonEmptyDictionary(bot)) {
    click[tracking_keys::kBotSrc] = *bot;
  }
  Util_n::trackPageView(kClickEvent, click);
  MediaUtil_n::loadViewType(MediaUtil_n::mediaType(record), record, nullptr, screen, art);
}

// ---------------------------------------------------------------- ChannelGridCell

ChannelGridCell::ChannelGridCell(pf::TableViewCellStyle style, const std::string& reuseIdentifier,
                                 std::weak_ptr<pf::TableView> parentTable)
    : TableViewCell(style, reuseIdentifier), parentTable_(std::move(parentTable)) {}

std::shared_ptr<ChannelGridCell> ChannelGridCell::create(const std::string& reuseIdentifier,
                                                         const std::shared_ptr<pf::TableView>& parentTable) {
  return View::make<ChannelGridCell>(pf::TableViewCellStyle::Default, reuseIdentifier, parentTable);
}

void ChannelGridCell::didCreate() {
  TableViewCell::didCreate();
  initCell();
}

pf::CGFloat ChannelGridCell::margin() const {
  if (auto table = parentTable_.lock()) return table->layoutMargins().left;
  return kMargin;
}

pf::CGFloat ChannelGridCell::gutter() const {
  if (auto table = parentTable_.lock()) return table->layoutMargins().left;
  return kGutter;
}

void ChannelGridCell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  const pf::CGFloat m = margin();
  const pf::CGFloat g = gutter();
  const pf::Rect content = contentView()->bounds();
  const pf::CGFloat w = (content.width() - g - 2 * m) * 0.5f;
  const pf::CGFloat h = content.height() - kTileBottomGap;
  leftItem_ = ChannelGridItem::create({m, 0, w, h});
  rightItem_ = ChannelGridItem::create({m + w + g, 0, w, h});
  for (const auto& item : {leftItem_, rightItem_}) {
    item->setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
    item->setUpCell();
    contentView()->addSubview(item);
  }
  registerForDarkMode();
}

void ChannelGridCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  leftItem_->updateUIMode();
  rightItem_->updateUIMode();
}

void ChannelGridCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const pf::CGFloat g = gutter();
  const pf::CGFloat w = (contentView()->bounds().width() - g - 2 * margin()) * 0.5f;
  pf::Rect left = leftItem_->frame();
  left.size.width = w;
  leftItem_->setFrame(left);
  pf::Rect right = rightItem_->frame();
  right.origin.x = left.origin.x + left.size.width + g;
  right.size.width = w;
  rightItem_->setFrame(right);
}

void ChannelGridCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  leftItem_->prepareForReuse();
  rightItem_->prepareForReuse();
}

}  // namespace melvo
