#pragma once
// `PlayerCallout`, the card the player lays over its art when the song being shown also exists
// as a video: the song's art, title and meta line, the main artist's picture, "VIDEO AVAILABLE"
// and a "Switch To Video" button. The button asks the delegate to hide the card, queues the
// video right after the now-playing item and skips to it. Its nib "PlayerCallout" is built in
// code (registered by installPlayerUi). Main thread only.
#include <memory>
#include <optional>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/stack_view.h"

namespace melvo {

class PlayerCalloutDelegate {
 public:
  virtual ~PlayerCalloutDelegate() = default;
  virtual void hidePlayerCallout() = 0;
};

class PlayerCallout : public BaseView {
 public:
  enum class PlayerCalloutType { videoAvailable = 0 };
  static constexpr const char* kNibName = "PlayerCallout";
  static constexpr const char* kTopText = "VIDEO AVAILABLE";
  static constexpr const char* kButtonTitle = "Switch To Video";
  static constexpr const char* kButtonImage = "Icon Video Indicator.png";
  static constexpr int kMetaStyle = 32;

  explicit PlayerCallout(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  // The card with its type, song record (null allowed) and delegate, set up.
  static std::shared_ptr<PlayerCallout> create(const platform::Rect& frame, PlayerCalloutType type,
                                               std::optional<Value> data,
                                               std::shared_ptr<PlayerCalloutDelegate> delegate);
  static std::shared_ptr<PlayerCallout> create(const platform::Rect& frame, PlayerCalloutType type) {
    return create(frame, type, std::nullopt, nullptr);
  }
  // The bare card (type 0, nothing set up).
  static std::shared_ptr<PlayerCallout> create(const platform::Rect& frame) { return View::make<PlayerCallout>(frame); }
  const char* className() const override { return "PlayerCallout"; }
  std::string nibName() const override { return kNibName; }
  static void registerNib();

  // The height the card needs at a (finite) width: 214 at 375, 183 at 320.
  static double getHeightForWidth(double width);

  void setupView();
  void refreshData();
  void layoutSubviews() override;
  void updateUIMode() override;
  void topButtonAction();
  void topTapGestureAction();

  PlayerCalloutType playerCalloutType = PlayerCalloutType::videoAvailable;
  std::optional<Value> songData;
  std::shared_ptr<PlayerCalloutDelegate> delegate;

  // Outlets of the nib.
  std::weak_ptr<platform::View> outerImageContainerView, imageContainerView, topGradientView, artistWrap;
  std::weak_ptr<platform::ImageView> albumArtImageView, artistImageView, verifiedBadge;
  std::weak_ptr<platform::StackView> topStackView, bottomStackView;
  std::weak_ptr<platform::Label> topLabel, titleLabel, subtitleLabel;
  std::weak_ptr<platform::Button> topButton;

 private:
  void handleTap();
  std::weak_ptr<PlayerCallout> weakSelf() { return std::static_pointer_cast<PlayerCallout>(shared()); }
};

}  // namespace melvo
