/*
 * Computes tile heights and builds, lays out and fills the tile itself. The nib factory creates a
 * vertical stack of picture box, title and meta line. refreshView applies the layout rules when
 * the item's type differs from the one last laid out, then sets texts, artwork and video mark, and
 * requests a layout pass in which layoutSubviews sizes the stack. height() works without a cell,
 * from the same fonts, margins and ratios, so a change to lines, spacing or picture shape has to
 * be made on both sides.
 */
#include "modules/basic_cell.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_measure.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/stack_view.h"

namespace melvo {

namespace {

namespace pf = platform;

// The inverse of kWideScreenRatio: height() multiplies the width by this, while the picture box
// divides by the ratio. At width 160 both give 90, and they must change together.
constexpr pf::CGFloat kHeightOverWidth = 0.5625f;
// The size the nib is drawn at (a basic tile of a two-column grid); the grid sizes the cell.
constexpr pf::CGFloat kBasicNibWidth = 150;
constexpr pf::CGFloat kBasicNibHeight = 201;
constexpr pf::CGFloat kVideoTagSide = 20;
constexpr pf::CGFloat kVideoTagInset = 6;

pf::CGFloat titleLineHeight() { return FontExtension::singleLineHeight(Font_n::itemTitle()); }
pf::CGFloat metaLineHeight() { return FontExtension::singleLineHeight(Font_n::itemMeta()); }

// The kinds that applyLayout shapes and refreshView loads artwork for. vekTuneArtist has a height
// but is not among them.
bool isBasicFamily(CellType::Kind kind) {
  return kind == CellType::Kind::basic || kind == CellType::Kind::condensed || kind == CellType::Kind::wideScreen;
}

// The picture box of the stack: as tall as its width over the aspect constraint's multiplier,
// so the stack gives it the shape the constraint asks for.
class BasicImageContainer : public pf::View {
 public:
  using View::View;
  const char* className() const override { return "View"; }
  pf::Size intrinsicContentSize() const override {
    const auto stack = superview();
    const auto aspect = aspect_.lock();
    // Without a stack, a live constraint or a positive multiplier there is nothing to derive a
    // height from, and the check also keeps the division away from zero.
    if (!stack || !aspect || aspect->multiplier() <= 0) return View::intrinsicContentSize();
    // Only the height is stated, as the stack's Fill alignment supplies the width. A stack 160
    // wide gives 160 with the square ratio and 90 with the widescreen one.
    return {pf::kNoIntrinsicMetric, static_cast<pf::CGFloat>(stack->bounds().size.width / aspect->multiplier())};
  }
  std::weak_ptr<pf::Constraint> aspect_;
};

}  // namespace

// Adds the picture's height to the lines that `content` shows. For a basic tile 160 wide, image
// gives 160, title adds the title line and its margin, and all adds the meta line and its margin
// as well.
pf::CGFloat BasicCell::height(const CellType& type, pf::CGFloat width) {
  pf::CGFloat picture = 0;
  switch (type.kind) {
    case CellType::Kind::basic:
    case CellType::Kind::condensed:
      picture = width;
      break;
    case CellType::Kind::wideScreen:
      picture = width * kHeightOverWidth;
      break;
    // Returns directly, so `content` has no influence on this kind.
    case CellType::Kind::vekTuneArtist:
      return width + titleLineHeight() + LayoutConstants::titleTopMargin;
    default:
      return 0;
  }
  switch (type.content) {
    case CellType::Content::image:
      return picture;
    case CellType::Content::title:
      return picture + titleLineHeight() + LayoutConstants::titleTopMargin;
    case CellType::Content::all:
      break;
  }
  return picture + titleLineHeight() + LayoutConstants::titleTopMargin + metaLineHeight() +
         LayoutConstants::subTitleTopMargin;
}

void BasicCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<BasicCell>(pf::Rect{0, 0, kBasicNibWidth, kBasicNibHeight});
    cell->xibContentView = pf::View::create(cell->contentView()->bounds());
    cell->xibContentView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->contentView()->addSubview(cell->xibContentView);

    cell->stackView = pf::StackView::create({0, 0, kBasicNibWidth, kBasicNibHeight});
    cell->stackView->setAxis(pf::LayoutAxis::Vertical);
    cell->stackView->setAlignment(pf::StackViewAlignment::Fill);
    cell->xibContentView->addSubview(cell->stackView);

    auto container = std::make_shared<BasicImageContainer>(pf::Rect{0, 0, kBasicNibWidth, kBasicNibWidth});
    // The picture is scaled to fill and may overflow the box. Clipping cuts it to the box and to
    // the corner radius set in setupLayers.
    container->setClipsToBounds(true);
    cell->imageContainerView = container;
    cell->imageView = pf::ImageView::create(container->bounds());
    cell->imageView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->imageView->setContentMode(pf::ContentMode::ScaleAspectFill);
    container->addSubview(cell->imageView);
    // Starts at x 6, y 124 (150 - 6 - 20), in the lower left corner. The flexible right and top
    // margins keep it 6 points from the left and bottom edges when the box changes shape.
    cell->tagImageView = pf::ImageView::create(
        {kVideoTagInset, kBasicNibWidth - kVideoTagInset - kVideoTagSide, kVideoTagSide, kVideoTagSide});
    cell->tagImageView->setAutoresizingMask(pf::kAutoresizingFlexibleRightMargin | pf::kAutoresizingFlexibleTopMargin);
    cell->tagImageView->setContentMode(pf::ContentMode::ScaleAspectFit);
    container->addSubview(cell->tagImageView);
    cell->imageContainerAspectRatio = pf::Constraint::make(container, pf::LayoutAttribute::Width,
                                                           pf::LayoutRelation::Equal, container,
                                                           pf::LayoutAttribute::Height, kSquareRatio, 0);
    container->addConstraint(cell->imageContainerAspectRatio);
    // A weak link: the box reads the multiplier through it but does not keep the constraint alive.
    // applyLayout has to renew it when it replaces the constraint.
    container->aspect_ = cell->imageContainerAspectRatio;

    cell->titleLabel = pf::Label::create();
    cell->titleLabel->setNumberOfLines(1);
    cell->titleLabel->setLineBreakMode(pf::LineBreakMode::ByTruncatingTail);
    cell->subTitleLabel = pf::Label::create();
    cell->subTitleLabel->setNumberOfLines(1);
    cell->subTitleLabel->setLineBreakMode(pf::LineBreakMode::ByTruncatingTail);
    // The order of these calls is the order from top to bottom.
    cell->stackView->addArrangedSubview(container);
    cell->stackView->addArrangedSubview(cell->titleLabel);
    cell->stackView->addArrangedSubview(cell->subTitleLabel);
    return cell;
  });
}

void BasicCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  const Color bg = Styles_n::bgColor();
  const Color subtle = Styles_n::subtleColor();
  if (xibContentView) xibContentView->setBackgroundColor(bg);
  if (titleLabel) {
    titleLabel->setBackgroundColor(bg);
    titleLabel->setTextColor(Styles_n::itemTitleColor());
  }
  if (subTitleLabel) {
    subTitleLabel->setBackgroundColor(bg);
    subTitleLabel->setTextColor(Styles_n::itemMetaColor());
  }
  if (imageContainerView) imageContainerView->setBackgroundColor(subtle);
  if (imageView) imageView->setBackgroundColor(subtle);
}

// The same two fonts that height() measures. Another font here would make the lines differ from
// the height reserved for them.
void BasicCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
  if (subTitleLabel) subTitleLabel->setFont(Font_n::itemMeta());
}

void BasicCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (imageContainerView) imageContainerView->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

pf::ImagePtr BasicCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void BasicCell::applyLayout(const CellType& type) {
  // Recorded before the family check, so a kind outside the family is not tried again at each
  // refresh, and a later basic kind still counts as a change.
  laidOutType_ = type;
  if (!isBasicFamily(type.kind)) return;
  if (titleLabel && subTitleLabel) {
    // Hides the lines that height() leaves out: image hides both, title hides the meta line, all
    // shows both.
    titleLabel->setHidden(type.content == CellType::Content::image);
    subTitleLabel->setHidden(type.content != CellType::Content::all);
  }
  if (stackView && imageContainerView && titleLabel) {
    // Custom spacing applies after the named view: the first gap lies between picture and title,
    // the second between title and meta line.
    stackView->setCustomSpacing(LayoutConstants::titleTopMargin, imageContainerView);
    stackView->setCustomSpacing(LayoutConstants::subTitleTopMargin, titleLabel);
  }
  if (imageContainerAspectRatio) {
    const pf::CGFloat ratio = type.kind == CellType::Kind::wideScreen ? kWideScreenRatio : kSquareRatio;
    // withMultiplier's result replaces the held constraint, so the picture box must be pointed at
    // it too. Otherwise its intrinsic height would not follow the new ratio.
    imageContainerAspectRatio = imageContainerAspectRatio->withMultiplier(static_cast<float>(ratio));
    if (auto container = std::dynamic_pointer_cast<BasicImageContainer>(imageContainerView)) {
      container->aspect_ = imageContainerAspectRatio;
    }
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void BasicCell::refreshView() {
  // The base class calls this with no item during reuse. Returning here leaves the clearing to
  // prepareForReuse.
  if (!data) return;
  const ModuleCell& item = *data;
  // Once for the first item, and again for an item of another kind than the one laid out.
  if (isFirstLayout || (laidOutType_ && *laidOutType_ != item.cellType)) {
    isFirstLayout = false;
    applyLayout(item.cellType);
  }
  // A blank stands in for an empty title so that the label still has a line to measure, as
  // height() counts the title line whatever the text.
  if (titleLabel) titleLabel->setText(item.title.empty() ? std::string(" ") : item.title);
  if (subTitleLabel) subTitleLabel->setAttributedText(pf::AttributedString(item.subTitle));

  if (isBasicFamily(item.cellType.kind) && imageView) {
    // The item's own square link wins over the one in moreInfo. Widescreen tiles then prefer
    // imageLink and fall back to the square link; the others do the reverse. The choice goes by
    // presence, not content: a link that is present but empty is still chosen and ends in the
    // cancel branch.
    std::optional<std::string> square = item.squareImageLink;
    if (!square && item.moreInfo) square = item.moreInfo->squareImageLink;
    const std::optional<std::string>& first =
        item.cellType.kind == CellType::Kind::wideScreen ? item.imageLink : square;
    const std::optional<std::string>& second =
        item.cellType.kind == CellType::Kind::wideScreen ? square : item.imageLink;
    const std::optional<std::string>& link = first ? first : second;
    if (link && !link->empty()) {
      Util_n::loadImage(*link, imageView);
    } else {
      // No artwork: a load of the item this cell showed before must not land on it.
      Util_n::cancelImageLoad(imageView);
    }
  }
  if (tagImageView) {
    // A missing moreInfo or an unset flag counts as no video. Setting a null image then removes
    // the mark of an earlier item.
    const bool video = item.moreInfo && item.moreInfo->videoAvailable.value_or(false);
    tagImageView->setImage(video ? pf::ImageRegistry::shared().image(kVideoTagImage) : nullptr);
  }
  // The lines' texts changed: the stack measures them again at the next pass.
  setNeedsLayout();
}

// The base empties `data` and calls refreshView, which returns at once without an item, so texts
// and picture are cleared here. The recorded layout type stays, and a next item of the same type
// skips applyLayout.
void BasicCell::prepareForReuse() {
  BaseModuleCell::prepareForReuse();
  if (titleLabel) titleLabel->clearText();
  if (subTitleLabel) subTitleLabel->clearText();
  if (imageView) imageView->setImage(nullptr);
}

void BasicCell::layoutSubviews() {
  BaseModuleCell::layoutSubviews();
  if (!stackView || !xibContentView) return;
  // The stack runs from the top at the content's width and as tall as its lines need.
  const pf::CGFloat width = xibContentView->bounds().size.width;
  // The width is set first because the picture box derives its height from the stack's current
  // width. Only then does intrinsicContentSize on the next line give the right height; in one step
  // it would be measured at the old width.
  stackView->setFrame({0, 0, width, stackView->frame().size.height});
  stackView->setFrame({0, 0, width, stackView->intrinsicContentSize().height});
  stackView->setNeedsLayout();
  stackView->layoutIfNeeded();
}

}  // namespace melvo
