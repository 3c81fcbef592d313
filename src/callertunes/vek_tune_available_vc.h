#pragma once
// `VekTuneAvailableVC`: the sheet that offers a song's caller tunes, one row each (58 points,
// row 0 ticked at first), previews the ticked row's tune and sets the ticked tune for the
// user's phone number. It is its rows' responder for the preview events.
//
// Departures from the plain design, all mends: Cancel only closes (it never sets a tune);
// every way out, the pan down included, flushes the preview player once, so nothing plays on
// and the main playback comes back; a set with no tune at the ticked row sends nothing; the
// countdown that was never scheduled is not built. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_sheet.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"

namespace melvo {

class VekTuneAvailableVC : public VekTuneSheet, public VTAvailableCellProtocol {
 public:
  static constexpr const char* kNibName = "VekTuneAvailableVC";
  static constexpr const char* kScreenName = "vektune_available_modal";
  static constexpr const char* kCancelScreenName = "vek_tune_available_modal";
  static constexpr const char* kDisplayCountKey = "vt_availableVC_display_count";
  static constexpr const char* kPhoneShownKey = "mobileShownforVektuneModal";
  static constexpr const char* kSetTitle = "Set VekTune";
  static constexpr const char* kSettingToast = "Setting Vektune..";
  static constexpr const char* kPhonePromptStart = "Want to set this as your VekTune on ";
  static constexpr const char* kPhonePromptNoNumber = "number";
  static constexpr double kSettingToastSeconds = 1.0;
  static constexpr int kSettingToastType = 1;
  static constexpr platform::CGFloat kHintDistance = 55;
  static constexpr double kHintDuration = 1.0;

  // initWithMedia:sectionData:preloadedImage:type:parentVC:
  static std::shared_ptr<VekTuneAvailableVC> create(const Value& media, const Value* sectionData,
                                                    platform::ImagePtr preloadedImage, ModalViewType type,
                                                    const platform::ViewControllerPtr& parentVC);
  VekTuneAvailableVC(const Value& media, const Value* sectionData, platform::ImagePtr preloadedImage,
                     ModalViewType type, const platform::ViewControllerPtr& parentVC);
  const char* className() const override { return "VekTuneAvailableVC"; }
  std::string getScreenName() const override { return kScreenName; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void updateUIMode() override;

  void customAction();
  void cancelAction();
  // Flushes the preview player (once), then closes the sheet animated.
  void dismissVC(std::function<void()> closed = nullptr) override;

  // Table
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) override;

  // VTAvailableCellProtocol
  Value sectionDetails() const override;
  Value bottomSource() const override;
  Value eventParams() const override;

  platform::IndexPath currentSelectedCell = platform::IndexPath::forRow(0, 0);
  VekTunePlayer& vekTunePlayer;
  std::optional<Value> trackingDict;
  platform::CGFloat cellHeight = 58;
  std::shared_ptr<platform::Button> customActionButton;
  std::shared_ptr<platform::TableView> tableView;
  SheetConstraint tableViewHeight;

  bool flushed() const { return flushed_; }

 protected:
  void buildBody() override;
  std::pair<platform::CGFloat, platform::CGFloat> layoutBody(platform::CGFloat top, platform::CGFloat width) override;
  void layoutBelow(platform::CGFloat y, platform::CGFloat width) override;

 private:
  std::size_t tuneCount() const { return vekTuneSetModal.vekTunesArray.size(); }
  void flushOnce();
  bool flushed_ = false;
};

}  // namespace melvo
