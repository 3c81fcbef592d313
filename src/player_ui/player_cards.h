#pragma once
// The player's information cards. `PlayerCardView` is one rounded, coloured card (an upper-case
// heading, a content text, an optional picture area and an action label with an arrow) in one of
// four layouts chosen by its "type"; the lyric line cell embeds one as its annotation card
// (type 3). `PlayerCardCell` is the first row of the player's queue table: it rotates one card
// through a list of card dictionaries ({"type", "title", "copy"}) every 5 s, with a segmented
// strip that fills under the card shown, and takes its colour from the now-playing artwork.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation_ui/mode_aware.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/text/font.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace melvo::platform {
class Timer;
}

namespace melvo {

class PlayerCardView : public platform::Button {
 public:
  static constexpr double kPadding = 24;
  static constexpr double kImageSize = 60;
  static constexpr double kActionWidth = 62;
  static constexpr double kActionHeight = 38;
  static constexpr double kColorFade = 0.21;
  static constexpr float kHeadingKern = 1.2f;
  static constexpr double kHeadingAlpha = 0.84;
  static constexpr double kAnnotationHeadingAlpha = 0.69;
  static constexpr const char* kActionText = "Tickets";
  static constexpr const char* kArrowImage = "Card Arrow";
  // The name line of the card types 0 to 2 (the cards carry no name of their own).
  static constexpr const char* kNameLine = "Melvo";

  explicit PlayerCardView(const platform::Rect& frame);
  static std::shared_ptr<PlayerCardView> create(const platform::Rect& frame);
  const char* className() const override { return "PlayerCardView"; }
  void didCreate() override;

  static double padding() { return kPadding; }
  static platform::FontPtr headerFont();
  // The rounded-up single-line height of "GG" in the header font, plus 1.
  static double headingHeight();
  // The copy of an annotation card (type 3); the lyric line cell measures its rows with it.
  static platform::FontPtr annotationFont();

  // A type above 3 is stored and changes nothing else.
  void setType(int type);
  // Nothing for anything but a non-empty dictionary.
  void setData(const Value& card);
  // Anything but a colour brings back the default fill.
  void setColor(const std::optional<platform::Color>& color);
  void updateUIMode();
  void layoutSubviews() override;

  int cardType() const { return cardType_; }
  const std::optional<platform::Color>& cardColor() const { return cardColor_; }

  std::shared_ptr<platform::ImageView> image;
  std::shared_ptr<platform::ImageView> arrow;
  std::shared_ptr<platform::Label> heading;
  std::shared_ptr<platform::Label> content;
  std::shared_ptr<platform::Label> action;

 private:
  int cardType_ = 0;
  std::optional<platform::Color> cardColor_;
};

class PlayerCardCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static constexpr const char* kReuseId = "MeCom";
  static constexpr double kProgressHeight = 2;
  static constexpr double kSegmentGap = 2;
  static constexpr double kCardSpeed = 5;
  static constexpr double kInitialMargin = 8;

  PlayerCardCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  ~PlayerCardCell() override;
  static std::shared_ptr<PlayerCardCell> create(const std::string& reuseIdentifier = kReuseId);
  const char* className() const override { return "PlayerCardCell"; }
  void didCreate() override;
  static double progressHeight() { return kProgressHeight; }

  // A non-empty array restarts the rotation at its first card; anything else is ignored.
  void setData(const Value& cards);
  void setMargin(double margin);
  // The card's colour: the artwork's dominant dark colour.
  void setColorFor(const platform::ImagePtr& image);
  void setColor(const std::optional<platform::Color>& color);
  void nextCard();
  void updateProgressBar();
  void updateUIMode() override;
  void layoutSubviews() override;
  // The card's tap does nothing.
  void handleTap() {}

  std::shared_ptr<PlayerCardView> card;
  platform::ViewPtr progressBar;
  // The fill of each segment, in card order.
  std::vector<platform::ViewPtr> progressBars;
  const Value& cardsData() const { return cardsData_; }
  std::uint64_t cardIndex() const { return cardIndex_; }
  // The rotation timer while one runs.
  bool isRotating() const;

 private:
  Value cardsData_ = Value::array();
  double cellMargin_ = kInitialMargin;
  double progressW_ = 0;
  std::uint64_t cardIndex_ = 0;
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace melvo
