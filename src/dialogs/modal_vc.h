#pragma once
// `ModalVC`: the one controller behind every modal window: centred dialogs (types 0, 1 and 16,
// contents in modal_vc_dialog.cpp), action sheets rising from the bottom (types 10 to 14, whose
// contents the options sheet's files build: modal_vc_sheet.cpp), and the inset cards (101,
// 102). A caller makes it with `ModalVC::create()` (or View-kit style make_shared of a
// subclass), sets the type, texts and actions, and presents it animated from a screen; the
// controller animates itself in and out (it is its own transitioning delegate and animator)
// and runs the chosen action's block after it has gone.
//
// Which block runs: an action that dismisses runs its block after the dismissal (the
// `cancelled` block is dropped); an action that does not dismiss runs its block at once; a tap
// outside the card (when allowed) or the sheet's "Cancel" bar runs only `cancelled`.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/modal_action.h"
#include "dialogs/modal_sheet_header_view.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/transition.h"
#include "shell/base_view_controller.h"

namespace melvo {

class ActionSheetContents;

// `ModalType`: what a modal builds.
namespace ModalType {
inline constexpr std::uint64_t Dialog = 0;
inline constexpr std::uint64_t InputDialog = 1;
inline constexpr std::uint64_t Sheet = 10;
inline constexpr std::uint64_t PlainSheet = 11;
inline constexpr std::uint64_t PlayerSheet = 12;
inline constexpr std::uint64_t VekTuneSheet = 13;
inline constexpr std::uint64_t VekTuneRequestSheet = 14;
inline constexpr std::uint64_t DolbyDialog = 16;
inline constexpr std::uint64_t MarketingCard = 101;
inline constexpr std::uint64_t ContentCard = 102;
}  // namespace ModalType

class ModalVC : public MelvoVC_n,
                public platform::TransitioningDelegate,
                public platform::AnimatedTransitioning {
 public:
  // `animationType` of sheets: slide up from the bottom (anything else zooms in).
  static constexpr int kSlideUpAnimation = 3;
  static constexpr double kTransitionDuration = 0.21;
  static constexpr platform::CGFloat kColumnWidth = 414;
  static constexpr const char* kNameMissingToast = "Please name your playlist";
  static constexpr const char* kPageViewEvent = "iphone:view;";

  ModalVC();
  ~ModalVC() override;
  // A modal with the defaults, its own transitioning delegate.
  static std::shared_ptr<ModalVC> create();
  const char* className() const override { return "ModalVC"; }

  static bool isDialog(std::uint64_t type);
  static bool isSheet(std::uint64_t type);

  // --- properties ---
  std::uint64_t type = ModalType::Dialog;
  std::uint64_t style = ModalActionStyle::Standard;
  int animationType = 0;
  platform::ImagePtr preloadedImage;
  bool tapOutsideToDismiss = true;
  bool blursBackground = true;
  bool customSheetSizing = false;
  std::shared_ptr<platform::TextField> dialogInput;
  // The screen on which actions that open a new screen push it: the screen on top when the
  // modal was made.
  std::weak_ptr<MelvoVC_n> callbackTargetVC;
  std::function<void()> completion = [] {};
  std::function<void()> tapAction;
  std::function<void()> modalAction;
  std::function<void()> cancelled = [] {};

  // --- configuration before presentation ---
  // A missing or empty value is stored as "".
  void setDialogTitle(const std::string& title, const std::string& message);
  const std::string& dialogTitle() const { return dialogTitle_; }
  const std::string& dialogMessage() const { return dialogMessage_; }
  // Keeps the action's record; an action without a label is refused.
  void addAction(const ModalAction& action);
  // A row with the label, the icon's image name ("" for none), the modal's `style` and the
  // block; refused without a label.
  void addAction(const std::string& label, const std::string& icon, std::function<void()> handler);
  void addAction(const std::string& label, std::function<void()> handler);
  // Sheets (10 to 14): the item the header shows; an empty record, or a dialog, has no header.
  void addContentHeader(const Value& record);
  // Sheets: a header of a title and message without art; an empty title has no header.
  void setSheetTitle(const std::string& title, const std::string& message);

  // --- choosing and closing ---
  // The one entry of dialog buttons and sheet rows; nullptr is ignored.
  void handleAction(const ModalActionData* action);
  // The action at an index of `actions`; an index out of range is ignored.
  void handleActionAt(std::size_t index);
  using platform::ViewController::dismiss;
  void dismiss();
  void dismissCancelTapped();
  void tapOutside();
  void dismissWithoutCallbacks();
  // Escape: a sheet as its cancel bar, a dialog as a tap outside it (nothing for one that
  // waits for a choice).
  bool accessibilityPerformEscape() override;

  // --- dialog contents (types 0, 1, 16) ---
  platform::AttributedString getDialogAttributedString() const;
  float getDialogHeight(float width) const;
  // Moves the card for the keyboard (nothing posts the keyboard update today).
  void updateKeyboard() override;

  // --- getters for subclasses and tests ---
  const std::vector<ModalActionData>& getActions() const { return actions_; }
  const std::shared_ptr<platform::TableView>& getTable() const { return contentTable; }
  // A sheet's contents (header, rows, cancel bar) once the view has loaded.
  const std::shared_ptr<ActionSheetContents>& getSheetContents() const { return sheetContents_; }
  const platform::ViewPtr& getHeader() const { return header; }
  bool getHasHeader() const { return hasHeader; }
  const Value& getTargetMedia() const { return targetMedia; }
  const platform::ViewPtr& getModalWrap() const { return modalWrap; }
  const platform::ViewPtr& getContentsWrap() const { return contentsWrap; }
  const platform::ViewPtr& getButtonWrap() const { return cancelWrap; }
  const std::shared_ptr<platform::Button>& getCancelButton() const { return modalCancel; }
  int getTransitionType() const { return transitionType_; }
  const platform::ViewPtr& getBackground() const { return background; }
  const std::shared_ptr<platform::ScrollView>& getContentScroller() const { return contentScroller; }
  const std::shared_ptr<platform::Label>& getDialogLabel() const { return dialogLabel_; }
  // The dialog's buttons, in the order of their actions.
  const std::vector<std::shared_ptr<platform::Button>>& getDialogButtons() const { return dialogButtons_; }
  bool isIntroDone() const { return introDone_; }
  bool isButtonTapped() const { return buttonTapped_; }
  float getStatusBarH() const { return statusBarH_; }

  // --- the base screen ---
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void updateUIMode() override;

  // --- tracking ---
  ScreenKind screenKind() const override { return ScreenKind::Modal; }
  int modalType() const override { return static_cast<int>(type); }

  // --- transitions ---
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      const platform::ViewControllerPtr& presented, const platform::ViewControllerPtr& presenting,
      const platform::ViewControllerPtr& source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(
      const platform::ViewControllerPtr& dismissed) override;
  double transitionDuration(const platform::TransitionContext* context) override;
  void animateTransition(const platform::TransitionContextPtr& context) override;

 protected:
  // The steps of viewDidLoad, in order (subclasses may override initContents).
  void setLabelStyles();
  void initBackground();
  void initModalWrap();
  virtual void initContents();
  void initDialogContents();
  void dialogButtonTapped(platform::Control& sender);
  // Sheets (10 to 14): the actions table, header and "Cancel" bar, sized to the rows unless
  // `customSheetSizing` (modal_vc_sheet.cpp).
  void initSheetContents();
  void storeContentValues();

  // The view hierarchy (back to front): background, then the column with the outside button,
  // the card and, for sheets, the cancel bar.
  platform::ViewPtr background;
  platform::ViewPtr modalWrap;
  platform::ViewPtr contentsWrap;
  std::shared_ptr<platform::ScrollView> contentScroller;
  // Sheets.
  platform::ViewPtr tableMask;
  std::shared_ptr<platform::TableView> contentTable;
  platform::ViewPtr header;
  platform::ViewPtr cancelWrap;
  std::shared_ptr<platform::Button> modalCancel;
  Value targetMedia = Value::object();
  bool hasHeader = false;
  std::shared_ptr<ActionSheetContents> sheetContents_;

  std::vector<ModalActionData> actions_;
  int transitionType_ = 0;
  bool closePlayerFirst_ = false;
  bool introDone_ = false;
  bool buttonTapped_ = false;
  bool blurSupported_ = true;
  float statusBarH_ = 0;
  float contentH_ = 0;
  float contentY_ = 0;
  float cancelOffset_ = 0;
  std::string dialogTitle_;
  std::string dialogMessage_;
  platform::TextAttributes titleAttributes_;
  platform::TextAttributes messageAttributes_;
  std::shared_ptr<platform::Label> dialogLabel_;
  std::vector<std::shared_ptr<platform::Button>> dialogButtons_;

 private:
  std::shared_ptr<ModalVC> self();
  void runBlocks();
};

using ModalVCPtr = std::shared_ptr<ModalVC>;

}  // namespace melvo
