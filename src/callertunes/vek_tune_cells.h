#pragma once
// The item cells of a caller-tune module row (`VekTunesTableViewCell`), each from its nib built
// in code and dequeued under the reuse identifier of its `CellType`:
//   `VekTuneCellStandard`  one song or caller-tune line: artwork and texts; for an artist or name
//                          tune a preview play/pause pair and a set button, for a song (with the
//                          caller-tune feature on) the availability icon that opens the prompt;
//   `MyVekTuneCell`        the tune now set for the user's number, with its remove button;
//   `VekTuneArtistCell`    a round artist picture with the name below;
//   `CarouselVekTuneCell`  one square picture as wide as the row.
// The standard cell previews through `VekTunePlayer::shared()` and follows its three
// notifications while its preview loads or plays; it observes each of them at most once however
// often it is redrawn or tapped. Main thread only.
#include <memory>
#include <string>

#include "callertunes/loader_button.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tune_preview_observer.h"
#include "content/vek_tune.h"
#include "modules/base_module_cell.h"

namespace melvo {

namespace platform {
class ImageView;
class Label;
class NibRegistry;
}  // namespace platform

class MelvoVC_n;
class VekTuneModuleCell;

// The delegate of a standard cell: where its tracking dictionaries come from.
class VTStandardCellProtocol : public VTPlayerEventRespondable {};

// The caller-tune fields of an item for its events: "vcode" (when it has one), "vektune_id",
// "type" and "subtype", added to `params`.
void addVekTuneItemParams(Value& params, const VekTuneModuleCell& item);

class VekTuneCellStandard : public BaseModuleCell, public VTPlayerEventRespondable {
 public:
  static constexpr const char* kNibName = "VekTuneCellStandard";
  static constexpr const char* kPlayImage = "Mini Player Play";
  static constexpr const char* kPauseImage = "Mini Player Pause";
  static constexpr const char* kPlayEntity = "play_icon";
  static constexpr const char* kPauseEntity = "pause_icon";
  static constexpr const char* kSetEntity = "set";
  static constexpr const char* kDefaultScreenName = "VekTuneMenuVC";

  explicit VekTuneCellStandard(const platform::Rect& frame = platform::Rect::zero());
  ~VekTuneCellStandard() override;
  const char* className() const override { return "VekTuneCellStandard"; }
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subtitleLabel;
  platform::ViewPtr buttonContainerView;
  std::shared_ptr<LoaderButton> playButton;
  std::shared_ptr<platform::Button> pauseButton;
  std::shared_ptr<platform::Button> setButton;
  platform::ViewPtr vtIconContainerView;
  std::shared_ptr<platform::Button> showVTPromptButton;
  // Both held weakly: the row that hands itself and its screen owns the cell.
  std::weak_ptr<VTStandardCellProtocol> delegate;
  std::weak_ptr<MelvoVC_n> parentVC;
  std::string entityName;
  int isPreviewed = 0;

  // The base's, then the preview controls and the icon hidden.
  void setupUI() override;
  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  void refreshView() override;
  platform::ImagePtr imageForCTA() const override;

  // Which controls show for the item and the preview player's state; the texts then take the
  // room that hidden artwork and controls give back.
  void setupOptions();
  void layoutSubviews() override;
  // The availability icon by the item's tunes.
  void setupVekTuneIcon();

  void playButtonTapped();
  void pauseButtonTapped();
  void setButtonTapped();
  // The tracking dictionary the set request carries: the owner's parts with the item's
  // caller-tune fields, "previewed", and the "set" button as the entity; the shown screen's top
  // source added. None when the source builder gives no dictionary.
  Value setTrackingDict() const;
  void showVekTunePrompt();

  void startPlayingUIWithNotification(const platform::Notification& notification);
  void reloadIfOldCellWithNotification(const platform::Notification& notification);
  void updatePauseUIWithNotification(const platform::Notification& notification);
  // Each of the three observations once.
  void addObservers();
  void removeObservers();
  bool isObserving() const { return observer_.isObserving(); }

  // VTPlayerEventRespondable
  Value sectionDetails() const override;
  Value bottomSource() const override;
  Value eventParams() const override;

 private:
  const VekTuneModuleCell* tune() const;
  // The item's preview link ("" without one).
  std::string vlink() const;
  void showPlayButton();
  void showPauseButton();
  // Title and subtitle from the artwork's right (the content's left when it is hidden) to the
  // first control shown (the content's right when none is).
  void placeTexts();
  // The hidden flags of setupOptions.
  void chooseOptions();

  VekTunePreviewObserver observer_;
};

class MyVekTuneCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "MyVekTuneCell";
  static constexpr const char* kRemoveNotification = "com.melvoSDK.remoteCurrentVekTuneTap";

  explicit MyVekTuneCell(const platform::Rect& frame = platform::Rect::zero()) : BaseModuleCell(frame) {}
  const char* className() const override { return "MyVekTuneCell"; }
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subtitleLabel;
  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<LoaderButton> customButton;

  // Colours, and the remove action (kept once).
  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  void refreshView() override;
  platform::ImagePtr imageForCTA() const override;
  // Asks the caller-tune home screen, by a notification, to remove the tune.
  void removeVektune();

 private:
  void showImageBySubtype();
};

class VekTuneArtistCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "VekTuneArtistCell";

  explicit VekTuneArtistCell(const platform::Rect& frame = platform::Rect::zero()) : BaseModuleCell(frame) {}
  const char* className() const override { return "VekTuneArtistCell"; }
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::Label> titleLabel;

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  void refreshView() override;
  platform::ImagePtr imageForCTA() const override;
};

class CarouselVekTuneCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "CarouselVekTuneCell";
  static constexpr platform::CGFloat kCornerRadius = 16;

  explicit CarouselVekTuneCell(const platform::Rect& frame = platform::Rect::zero()) : BaseModuleCell(frame) {}
  const char* className() const override { return "CarouselVekTuneCell"; }
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::ImageView> imageView;

  void setupLayers() override;
  void refreshView() override;
};

// The four nibs above.
void registerVekTuneCellNibs(platform::NibRegistry& registry);

}  // namespace melvo
