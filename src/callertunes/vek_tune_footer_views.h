#pragma once
// The two promotional views under the caller-tune module lists:
//   `VekTuneQuickActionView`  invites the user to make setting a caller tune the quick action of
//                             song rows and shows the one chosen now (`currentQuickActionLabel`,
//                             written by the owner); a tap on its quick-action row tells the
//                             delegate (nib "VekTuneQuickActionView");
//   `SearchMoreVekTuneView`   invites the user to search for more caller tunes; its button tells
//                             the delegate (nib "SearchMoreVekTuneView").
// Both only display and report: the owner decides what a tap does. Delegates are held weakly;
// a tap without one does nothing. Nibs built in code, registered by `registerNibs`. Main
// thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"

namespace melvo::platform {
class Button;
class ImageView;
class Label;
class NibRegistry;
class StackView;
class ImageRegistry;
}  // namespace melvo::platform

namespace melvo {

class VekTuneQuickActionViewDelegate {
 public:
  virtual ~VekTuneQuickActionViewDelegate() = default;
  virtual void vekTuneQuickActionTapped() = 0;
};

class SearchMoreVekTuneViewDelegate {
 public:
  virtual ~SearchMoreVekTuneViewDelegate() = default;
  virtual void searchMoreVekTuneButtonAction() = 0;
};

class VekTuneQuickActionView : public BaseView {
 public:
  static constexpr const char* kNibName = "VekTuneQuickActionView";
  static constexpr const char* kTopText = "Want selecting VekTunes to always be this easy?";
  static constexpr const char* kSubText =
      "Choose the VekTune Quick Action to give you quick access to setting VekTunes";
  static constexpr const char* kQuickActionText = "My Current Quick Action";
  static constexpr const char* kIconImage = "Icon VekTune Available";

  VekTuneQuickActionView() = default;
  explicit VekTuneQuickActionView(const platform::Rect& frame) : BaseView(frame) {}
  const char* className() const override { return "VekTuneQuickActionView"; }
  std::string nibName() const override { return className(); }

  std::shared_ptr<platform::Label> topLabel;
  std::shared_ptr<platform::Label> subLabel;
  platform::ViewPtr topImageContainer;
  std::shared_ptr<platform::ImageView> topImageView;
  std::shared_ptr<platform::Label> quickActionLabel;
  std::shared_ptr<platform::Label> currentQuickActionLabel;
  std::shared_ptr<platform::StackView> quickActionStackView;
  platform::ViewPtr containerView;
  platform::ViewPtr topBorder;
  platform::ViewPtr centreBorder;
  platform::ViewPtr bottomBorder;
  std::weak_ptr<VekTuneQuickActionViewDelegate> delegate;

  void updateUIMode() override;
  // Colours, fonts, texts, the round icon frame and the icon.
  void setupUI() override;
  // The quick-action row's tap.
  void quickActionStackViewTapped();

 private:
  void setupFonts();
  void setupText();
  void setupLayers();
  void setupImages();
};

class SearchMoreVekTuneView : public BaseView {
 public:
  static constexpr const char* kNibName = "SearchMoreVekTuneView";
  static constexpr const char* kTopText = "Looking for your favourite VekTunes?";
  static constexpr const char* kSubText =
      "Search and choose songs that you want to set as VekTunes and we'll make it happen, Cap'n!";
  // The button's own title, from the nib.
  static constexpr const char* kButtonTitle = "Request VekTune";
  static constexpr const char* kIconImage = "Icon Search VekTunes";

  SearchMoreVekTuneView() = default;
  explicit SearchMoreVekTuneView(const platform::Rect& frame) : BaseView(frame) {}
  const char* className() const override { return "SearchMoreVekTuneView"; }
  std::string nibName() const override { return className(); }

  std::shared_ptr<platform::Label> topLabel;
  std::shared_ptr<platform::Label> subLabel;
  std::shared_ptr<platform::Button> searchMoreVekTuneButton;
  platform::ViewPtr topImageContainer;
  std::shared_ptr<platform::ImageView> topImageView;
  platform::ViewPtr bottomContainerView;
  std::weak_ptr<SearchMoreVekTuneViewDelegate> delegate;

  void updateUIMode() override;
  void setupUI() override;
  // The button's action.
  void searchMoreVekTuneAction();

 private:
  void setupFonts();
  void setupLayers();
  void setupImages();
};

namespace vek_tune_footer {
// The two views' nibs.
void registerNibs(platform::NibRegistry& nibs);
}  // namespace vek_tune_footer

}  // namespace melvo
