#pragma once
// `VekTuneUnavailableVC`: the sheet for a song that has no caller tune. Showing it is the
// user's request for one: every appearance records "iphone:vektune_request;" with the song's id.
// Its lower button opens the song's page (after closing) for a song from a caller-tune module,
// else only closes. Main thread only.
#include <memory>
#include <string>

#include "callertunes/vek_tune_sheet.h"

namespace melvo {

class VekTuneUnavailableVC : public VekTuneSheet {
 public:
  static constexpr const char* kNibName = "VekTuneUnavailableVC";
  static constexpr const char* kScreenName = "vektune_unavailable_modal";
  static constexpr const char* kDisplayCountKey = "vt_unavailableVC_display_count";
  static constexpr const char* kRequestEvent = "iphone:vektune_request;";
  static constexpr const char* kRequestDetailPrefix = "songid:";
  static constexpr double kHintDuration = 1.0;
  static constexpr platform::CGFloat kBelowHeaderHeight = 77;

  // init(media:sectionData:preloadedImage:type:parentVC:)
  static std::shared_ptr<VekTuneUnavailableVC> create(const Value& media, const Value* sectionData,
                                                      platform::ImagePtr preloadedImage, ModalViewType type,
                                                      const platform::ViewControllerPtr& parentVC);
  using VekTuneSheet::VekTuneSheet;
  const char* className() const override { return "VekTuneUnavailableVC"; }
  std::string getScreenName() const override { return kScreenName; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void updateUIMode() override;
  void cancel();

 protected:
  void buildBody() override;
  std::pair<platform::CGFloat, platform::CGFloat> layoutBody(platform::CGFloat top, platform::CGFloat width) override;
};

}  // namespace melvo
