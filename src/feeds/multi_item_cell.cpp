/*
 * Shows a media object as a tile with square artwork on the left and a two-line text beside it.
 * setUpCell builds the views once and has to come before setData, which otherwise only stores the
 * object. setData then fills the text, starts the image load and installs the press handler, in
 * that order. Colours and text attributes are read again when the display mode changes.
 */
#include "feeds/multi_item_cell.h"

#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/label_shown.h"
#include "platform/ui/layer.h"

namespace melvo {

namespace {
namespace pf = platform;
constexpr pf::CGFloat kMultiArtRadius = 3;
constexpr pf::CGFloat kMultiTextGap = 10;
}  // namespace

MultiItemCell::MultiItemCell(const pf::Rect& frame) : PressableTile(frame) {}
MultiItemCell::~MultiItemCell() = default;

void MultiItemCell::setUpCell() {
  // A second call would add another set of subviews on top of the first.
  if (cellSetUp_) return;
  cellSetUp_ = true;
  setBackgroundColor(Styles_n::bgColor());
  setIsAccessibilityElement(true);
  setLabelStyles();

  const pf::Size content = contentView()->bounds().size;
  const auto m = static_cast<pf::CGFloat>(Layout::multiItemCellMargin());
  // The margin is taken off the right and bottom only: content of 300 x 60 with a margin of 10
  // leaves a box of 290 x 50.
  marginContainer_ = pf::View::create({0, 0, content.width - m, content.height - m});
  marginContainer_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  marginContainer_->setBackgroundColor(backgroundColor());
  contentView()->addSubview(marginContainer_);

  const pf::Rect box = marginContainer_->bounds();
  // The box height gives both sides of the square. For the 290 x 50 box the artwork is 50 wide,
  // and the label starts at 60 and is 290 - 60 - 10 = 220 wide.
  imageView_ = std::make_shared<pf::ImageView>(pf::Rect{0, 0, box.height(), box.height()});
  imageView_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  imageView_->layer().setCornerRadius(kMultiArtRadius);
  imageView_->setClipsToBounds(true);
  imageView_->setBackgroundColor(Styles_n::subtleColor());
  imageView_->setContentMode(pf::ContentMode::ScaleAspectFill);
  bevel_ = Layout::createOverlay(imageView_->bounds(), static_cast<float>(kMultiArtRadius));
  imageView_->addSubview(bevel_);
  marginContainer_->addSubview(imageView_);

  const pf::CGFloat x = imageView_->frame().width() + kMultiTextGap;
  label_ = pf::Label::create({x, 0, box.width() - x - kMultiTextGap, box.height()});
  label_->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  label_->setBackgroundColor(backgroundColor());
  label_->setFont(Font_n::itemTitle());
  label_->setTextColor(Styles_n::itemTitleColor());
  label_->setNumberOfLines(2);
  label_->setTextAlignment(pf::TextAlignment::Left);
  label_->setUserInteractionEnabled(false);
  marginContainer_->addSubview(label_);

  registerForDarkMode();
}

void MultiItemCell::setLabelStyles() {
  titleAttributes_ = Styles_n::getLabelTitleStylesAsCondensed(true, true, pf::TextAlignment::Left);
  metaAttributes_ = Styles_n::getLabelMetaStylesAsCondensed(true);
}

void MultiItemCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (marginContainer_) marginContainer_->setBackgroundColor(backgroundColor());
  if (label_) label_->setBackgroundColor(backgroundColor());
  if (imageView_) imageView_->setBackgroundColor(Styles_n::subtleColor());
  if (bevel_) bevel_->layer().setBorderColor(Styles_n::artBevelColor());
  // setTitle composes its text from these stored attributes, so they are rebuilt along with the
  // colours.
  setLabelStyles();
}

void MultiItemCell::setData(const Value& mediaObject) {
  if (!Util::isNonEmptyDictionary(mediaObject)) {
    // An unusable object empties the stored data and returns before the label, image or press
    // handler is touched.
    cellData_ = Value::object();
    return;
  }
  cellData_ = mediaObject;
  if (!cellSetUp_) return;  // nothing to fill before the tile is built
  setTitle(MediaUtil_n::titleFor(cellData_), MediaUtil_n::metaFor(cellData_, MetaStyle::ListRow),
           MediaUtil_n::tagType(cellData_));
  const Value url(MediaUtil_n::imageURLFor(cellData_));
  Util_n::loadImage(&url, imageView_);
  // Runs again for each new object, because the handler keeps its own copy of cellData_.
  enableTouchGestures();
}

void MultiItemCell::setTitle(const std::string& title, const std::string& meta, int tag) {
  // An empty meta without a tag keeps its (empty) second line.
  if (label_) {
    label_->setAttributedText(
        tile_text::compose(title, meta, tag, titleAttributes_, metaAttributes_, true, pf::shownParagraphBytes(*label_)));
  }
}

void MultiItemCell::enableTouchGestures() {
  if (touchGesturesDisabled_ || !cellSetUp_) return;
  // Held weakly so the handler does not keep alive the view it is installed for. The image is read
  // at the press, so one that arrived after setData is passed on; if the view is gone, null is
  // passed.
  std::weak_ptr<pf::ImageView> art = imageView_;
  enablePress(imageView_, [data = cellData_, art] {
    auto view = art.lock();
    tile_options::showOptions(data, view ? view->image() : nullptr);
  });
}

// Clears text and picture so that a reused tile does not show the previous object while the next
// image loads.
void MultiItemCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (label_) label_->setAttributedText(pf::AttributedString());
  if (imageView_) imageView_->setImage(nullptr);
}

}  // namespace melvo
