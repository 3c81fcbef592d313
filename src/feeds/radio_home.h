#pragma once
// `RadioHomeVC`, the radio page the browse page opens: a module screen titled "Radio" with two
// scrollers of stations built on the device from the browse data's featured stations,
// "Featured Stations" and "Artist Stations". A tap on a station starts it in the player.
// Main thread only.
#include <memory>
#include <vector>

#include "feeds/group_vc.h"

namespace melvo {

class RadioHomeVC : public GroupVC {
 public:
  static constexpr const char* kTitle = "Radio";
  static constexpr const char* kViewEvent = "iphone:radio_home:ui::view;";
  static constexpr const char* kFeaturedTitle = "Featured Stations";
  static constexpr const char* kArtistTitle = "Artist Stations";
  static constexpr const char* kArtistStationType = "artist";
  static constexpr int kFeaturedRadioMode = 10;
  static constexpr int kArtistRadioMode = 11;
  static constexpr const char* kDisabledHeaderTitle = "Radio Under Construction";
  static constexpr const char* kDisabledHeaderMessage = "Radio is currently %@ only.\nMore languages coming soon!";
  static constexpr const char* kEditLanguagesLabel = "Edit Languages";

  RadioHomeVC();
  ~RadioHomeVC() override;
  const char* className() const override { return "RadioHomeVC"; }
  ScreenKind screenKind() const override { return ScreenKind::RadioHome; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void initData();
  void refreshUI() { initData(); }
  void showRadioDisabledHeader() {}
  // Builds, once, the header explaining that radio is limited to the radio languages (no
  // screen shows it: showRadioDisabledHeader does nothing).
  void initDisabledHeader();
  void editLanguages() {}
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;

  bool radioEnabled() const { return radioEnabled_; }
  const platform::ViewPtr& disabledHeader() const { return disabledHeader_; }

 private:
  bool radioEnabled_ = false;
  platform::ViewPtr disabledHeader_;
  std::vector<platform::NotificationCenter::Token> homeObservers_;
};

using RadioHomeVCPtr = std::shared_ptr<RadioHomeVC>;

}  // namespace melvo
