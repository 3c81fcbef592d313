#pragma once
// `SideScrollerMore`, the more footer at the end of a scroller row: a tile with an arrow icon
// that opens the section's view-more page. It comes from the nib "SideScrollerMore" (built in
// code, registered by installFeeds); the scroller row registers that nib as its section footer
// and sets `data` to the section's view-more dictionary. Main thread only.
#include <memory>

#include "foundation_ui/mode_aware_cells.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class GestureRecognizer;
class ImageView;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

class SideScrollerMore : public BaseCollectionViewCell {
 public:
  static constexpr const char* kNibName = "SideScrollerMore";
  static constexpr const char* kIconImage = "Icon Disclosure";
  static constexpr platform::CGFloat kIconSide = 24;

  explicit SideScrollerMore(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "SideScrollerMore"; }
  // The nib: the tile, its inner view and the icon centred in it.
  static void registerNib(platform::NibRegistry& registry);

  void awakeFromNib() override;
  void updateUIMode() override;
  // Opens the view-more page of `data` on the current screen; nothing without a dictionary or a
  // screen.
  void handleClick(platform::GestureRecognizer& recognizer);

  platform::ViewPtr view;
  std::shared_ptr<platform::ImageView> imageView;
  Value data;  // null until the row sets it
};

}  // namespace melvo
