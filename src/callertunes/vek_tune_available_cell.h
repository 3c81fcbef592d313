#pragma once
// `VekTuneAvailableTVCell`: one row of the set-tune sheet: the tune's title, a round selection
// tick and a round play / pause pair. Only the selected row previews; the row starts and pauses
// its tune through `VekTunePlayer::shared()` and follows the player's notifications (ready:
// pause button; paused, ended, failed or flushed: play button; another link taken over: play
// button). Built by the nib "VekTuneAvailableTVCell" (made in code, registered by
// `registerNib`). Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "callertunes/loader_button.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_preview_observer.h"
#include "content/vek_tune.h"
#include "foundation_ui/mode_aware_cells.h"
#include "platform/runtime/notification_center.h"

namespace melvo {

namespace platform {
class ImageView;
class Label;
class NibRegistry;
}  // namespace platform

// The subtype text of a kind ("ARTIST", "ARTISTTUNE", "NAMETUNE", "SONGTUNE"; "" for unknown).
const char* vekTuneSubtypeName(VekTuneType type);

// "vcode", "vektune_id", "type" and "subtype" of a tune, as its events and the set request carry them.
Value vekTuneEventParams(const VekTune& tune);

class VekTuneAvailableTVCell : public BaseTableViewCell, public VTPlayerEventRespondable {
 public:
  static constexpr const char* kNibName = "VekTuneAvailableTVCell";
  static constexpr const char* kNoTuneTitle = "Option 1";
  static constexpr const char* kPlayImage = "Mini Player Play";
  static constexpr const char* kPauseImage = "Mini Player Pause";
  static constexpr const char* kPlayEntity = "play_icon";
  static constexpr const char* kPauseEntity = "pause_icon";
  static constexpr platform::CGFloat kNibWidth = 343;
  static constexpr platform::CGFloat kNibHeight = 58;

  VekTuneAvailableTVCell();
  ~VekTuneAvailableTVCell() override;
  const char* className() const override { return "VekTuneAvailableTVCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void awakeFromNib() override;
  void updateUIMode() override;
  void refreshView();
  void setupColors();
  void setupLayers();
  void setupText();
  void setupImages();

  void playTapped();
  void pauseTapped();
  void startPlayingUIWithNotification(const platform::Notification& notification);
  void reloadIfOldCellWithNotification(const platform::Notification& notification);
  void updatePauseUIWithNotification(const platform::Notification& notification);
  void addObservers();
  void removeObservers();
  bool isObserving() const { return observer_.isObserving(); }

  // VTPlayerEventRespondable
  Value sectionDetails() const override;
  Value bottomSource() const override;
  Value eventParams() const override;

  // The tune's link ("" without a tune).
  std::string link() const { return vekTune ? vekTune->vlink : std::string(); }

  bool isMarked = false;
  std::optional<VekTune> vekTune;
  std::weak_ptr<VTAvailableCellProtocol> delegate;
  std::string entityName;
  int isPreviewed = 0;
  platform::ViewPtr containerView;
  std::shared_ptr<LoaderButton> playButton;
  std::shared_ptr<platform::Button> pauseButton;
  std::shared_ptr<platform::Label> entityNameLabel;
  std::shared_ptr<platform::ImageView> tickImageView;

 private:
  // The notification's text under `key` equals this row's link.
  bool isMine(const platform::Notification& notification, const char* key) const;
  void showIdleButtons();

  VekTunePreviewObserver observer_;
};

}  // namespace melvo
