#pragma once
// `MultipleItemCell`: the list row of the newer module screens, drawing one `ModuleCell`:
// artwork on the left with a play-state badge over it, a title, a subtitle led by a download
// badge, a quick-action (download) button, a more-options button, and a rights tag that stands
// in for the buttons when the item cannot be played. From the nib "MultipleItemCell"; the
// cell kind `standard` ("GC_Standard") names it.
//
// Two modes, chosen by the host through `contentType`:
//   basic     (the default) artwork, title and subtitle only: the three-to-a-column rows of the
//             caller-tune screens;
//   advanced  the full row: badges, buttons, availability and the now-playing highlight: the
//             general grid's standard list, which sets parentVC, contentType, data and then
//             calls refreshView() for every item.
// Every refresh reads the item's state afresh (availability, play state, now playing); reuse
// empties the item, which hides everything optional. Main thread only.
#include <memory>

#include "modules/base_module_cell.h"
#include "platform/text/font.h"

namespace melvo::platform {
class Button;
class ImageView;
class Label;
class NibRegistry;
class StackView;
}  // namespace melvo::platform

namespace melvo {

class BadgeView;
class MelvoVC_n;
class Settings;

class MultipleItemCell : public BaseModuleCell {
 public:
  enum class ContentType { basic, advanced };

  static constexpr const char* kNibName = "MultipleItemCell";
  static constexpr const char* kMoreImage = "Empty More";
  static constexpr const char* kDownloadImage = "Icon Download";
  static constexpr const char* kDownloadProgressImage = "Icon Download Progress Inline";
  static constexpr const char* kUnavailableTag = "UnAvailable";
  static constexpr const char* kExplicitOffTag = "explicitOff";
  static constexpr float kImageSpacing = 10;
  // The quick-action preference that makes the second button a download button.
  static constexpr int kDownloadOption = 1;

  explicit MultipleItemCell(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "MultipleItemCell"; }
  static void registerNib(platform::NibRegistry& registry);

  // The screen that shows the row (held weakly: the screen owns its rows).
  std::weak_ptr<MelvoVC_n> parentVC;
  ContentType contentType = ContentType::basic;

  platform::ViewPtr baseContentView;
  std::shared_ptr<platform::StackView> baseStackView;
  platform::ViewPtr infoBackgroundView;
  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<BadgeView> bookmarkView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<BadgeView> subTitleBadgeView;
  std::shared_ptr<platform::Label> descriptionLabel;
  std::shared_ptr<platform::Button> secondOptionButton;
  std::shared_ptr<platform::Button> moreOptionsButton;
  std::shared_ptr<platform::Label> rightsTagLabel;
  platform::FontPtr subTitleFont;
  Settings& settings;

  // The base set-up, 10 points after the artwork in the stack, then everything optional hidden.
  void setupUI() override;
  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  // Texts, artwork, options, play-state badge, now-playing highlight, availability.
  void refreshView() override;

  // The download quick action (only with an item and the download preference): asks for the
  // download, and a cacheable item shows a spinning pending badge in place of the button.
  void SecondMoreOptionsTapped();
  // The item's options sheet with the artwork on show.
  void MoreOptionsTapped();

 private:
  bool isAdvancedWithItem() const { return contentType == ContentType::advanced && data != nullptr; }
  void hideAll();
  void placeSubtitle();
  void setupOptions();
  void setupPlayingState();
  void setupAvailability();
};

}  // namespace melvo
