/*
 * Builds the arrow tile in code, colours it and opens a page when it is tapped. The nib builder
 * creates the tile with `view` and `imageView` in place; `awakeFromNib` then applies the colours
 * and attaches the tap. The tap handler reads `data` at the moment of the tap, so the dictionary
 * can be set or replaced at any time after the tile is made.
 */
#include "feeds/side_scroller_more.h"

#include "content/media_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/ui/image_view.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "shell/framework_images.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {
namespace pf = platform;
// The size the nib is drawn at; the collection view gives the tile its footer size.
constexpr pf::CGFloat kMoreNibWidth = 100;
constexpr pf::CGFloat kMoreNibHeight = 150;
}  // namespace

SideScrollerMore::SideScrollerMore(const pf::Rect& frame) : BaseCollectionViewCell(frame) {}

void SideScrollerMore::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    // The icon position is worked out from this fixed size: (100 - 24) / 2 = 38 across and (150 -
    // 24) / 2 = 63 down. The autoresizing masks adapt it to the real footer size.
    auto tile = pf::View::make<SideScrollerMore>(pf::Rect{0, 0, kMoreNibWidth, kMoreNibHeight});
    tile->view = pf::View::create(tile->contentView()->bounds());
    tile->view->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    tile->imageView = std::make_shared<pf::ImageView>(pf::Rect{
        (kMoreNibWidth - kIconSide) / 2, (kMoreNibHeight - kIconSide) / 2, kIconSide, kIconSide});
    // Four flexible margins and no flexible size keep the icon at 24 by 24 and centred while the
    // tile changes size.
    tile->imageView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                         pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    // A template image is drawn in the view's tint, which is how `updateUIMode` recolours the
    // icon.
    tile->imageView->setImage(shell_images::templateImage(kIconImage));
    tile->imageView->setContentMode(pf::ContentMode::ScaleAspectFit);
    tile->view->addSubview(tile->imageView);
    tile->contentView()->addSubview(tile->view);
    return tile;
  });
}

void SideScrollerMore::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  updateUIMode();
  auto tap = std::make_shared<pf::TapGestureRecognizer>();
  // The tile holds the recognizer and the recognizer holds this closure, so a strong pointer here
  // would form a cycle and keep the tile alive.
  std::weak_ptr<SideScrollerMore> weak = std::static_pointer_cast<SideScrollerMore>(shared());
  tap->addTarget([weak](pf::GestureRecognizer& recognizer) {
    if (auto tile = weak.lock()) tile->handleClick(recognizer);
  });
  pf::addGestureRecognizer(shared(), tap);
}

void SideScrollerMore::updateUIMode() {
  BaseCollectionViewCell::updateUIMode();
  if (view) view->setBackgroundColor(Styles_n::bgColor());
  if (imageView) imageView->setTintColor(Styles_n::highlightColor());
}

void SideScrollerMore::handleClick(pf::GestureRecognizer&) {
  if (!data.is_object()) return;
  const auto screen = Util_n::currentVC();
  if (!screen) return;
  MediaUtil_n::loadViewType(MediaTypes::ViewMore, data, nullptr, screen, nullptr);
}

}  // namespace melvo
