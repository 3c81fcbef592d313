#pragma once
// What the two caller-tune sheets share: a card that slides up over a blurred background
// (`SlideTranslation`) and goes with a pan down (`InteractiveTranslation`) or a tap beside it,
// the song's picture fading into the card, its title and meta, the kind's heading and message,
// the lower button ("Song Details" for a song from a caller-tune module, else "More VekTunes"),
// the close button, the colours of both modes, the view and button events, and the stored
// count of hint animations (at most four over the device's life).
//
// The sheets' interface files are built in code (`buildViews`, the outlets below). Main
// thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/vek_tune.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/transition.h"
#include "shell/base_view_controller.h"
#include "shell/transitions.h"

namespace melvo {

class Settings;

// A layout constant of the interface file (the frames are set from it in the layout pass).
struct SheetConstraint {
  platform::CGFloat constant = 0;
};

class VekTuneSheet : public MelvoVC_n,
                     public platform::TransitioningDelegate,
                     public platform::GestureRecognizerDelegate {
 public:
  static constexpr const char* kSongDetailsTitle = "Song Details";
  static constexpr const char* kMoreVekTunesTitle = "More VekTunes";
  static constexpr const char* kCancelTitle = "Cancel";
  static constexpr const char* kVekTuneModuleKey = "is_VT_module";
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kMoreVekTunesEntity = "vt_modal_more_vektunes";
  static constexpr const char* kSongDetailsEntity = "vt_modal_songdetails";
  static constexpr const char* kDisclosureImage = "Icon Modal Disclosure";
  static constexpr int kHintLimit = 4;
  static constexpr platform::CGFloat kCornerRadius = 8;
  static constexpr platform::CGFloat kBottomSpace = 100;

  enum class Event { view, moreVekTunes, songDetails };

  VekTuneSheet(const Value& media, const Value* sectionData, platform::ImagePtr preloadedImage, ModalViewType type,
               const platform::ViewControllerPtr& parentVC);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // A modal that waited for this sheet's screen comes now.
  void viewDidDisappear(bool animated) override;
  // Lays the header out for the card's width first: the heights the sheets compute from it
  // follow in their own overrides.
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  void updateUIMode() override;

  // Closes the sheet, animated; `closed` runs once it has gone.
  virtual void dismissVC(std::function<void()> closed = nullptr);
  void moreVekTune();
  // The song's MediaType is 10 or 13 and the section holds "is_VT_module" as a Boolean true.
  bool isVekTuneModule() const;
  void handleEvent(Event event);

  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      const platform::ViewControllerPtr& presented, const platform::ViewControllerPtr& presenting,
      const platform::ViewControllerPtr& source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(
      const platform::ViewControllerPtr& dismissed) override;
  std::shared_ptr<platform::InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<platform::AnimatedTransitioning>& animator) override;
  // The tap closes the sheet only on its own background, never on the card.
  bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;

  std::shared_ptr<SlideTranslation> transition;
  std::shared_ptr<InteractiveTranslation> interactiveTransition;
  VekTuneSetModal vekTuneSetModal;
  std::weak_ptr<platform::ViewController> parentVC;
  std::optional<Value> sectionData;
  Settings& settings;

  platform::ViewPtr contentWrap;
  std::shared_ptr<platform::ScrollView> scrollView;
  platform::ViewPtr headerView;
  std::shared_ptr<platform::ImageView> headerImageView;
  std::shared_ptr<platform::Label> entityNameLabel;
  std::shared_ptr<platform::Label> entityDetailLabel;
  std::shared_ptr<platform::Label> defaultTextLabel;
  std::shared_ptr<platform::Label> defaultMessageLabel;
  platform::ViewPtr seperator;
  std::shared_ptr<platform::Button> moreVekTuneButton;
  std::shared_ptr<platform::ImageView> modalDisclosure;
  std::shared_ptr<platform::Button> cancelButton;
  SheetConstraint bottomConstraint;
  SheetConstraint scrollViewHeight;
  std::shared_ptr<platform::GestureRecognizer> tapRecognizer;
  std::shared_ptr<platform::GestureRecognizer> panRecognizer;

 protected:
  // The card's own part below the header (the set sheet's table and buttons); its height.
  virtual void buildBody() = 0;
  // Lays the body out under the header at `top` of the card's width; answers the scroll
  // view's content height and the height of the part of the card under the scroll view.
  virtual std::pair<platform::CGFloat, platform::CGFloat> layoutBody(platform::CGFloat top, platform::CGFloat width) = 0;
  // Lays out the part of the card under the scroll view, from `y`.
  virtual void layoutBelow(platform::CGFloat y, platform::CGFloat width) { (void)y, (void)width; }
  // The disclosure at the right end of the lower button.
  void placeDisclosure();
  // The shadow opacity of the mode.
  float shadowOpacity() const;
  // Reads the stored count; below the limit it stores one more and answers true.
  static bool takeHint(const char* countKey);
  // Lays the card and its header out for the view's size.
  void layoutCard();
  std::shared_ptr<VekTuneSheet> selfSheet();
  platform::CGFloat cardWidth();

 private:
  platform::CGFloat layoutHeader(platform::CGFloat width);
};

}  // namespace melvo
