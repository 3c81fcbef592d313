#pragma once
// Small inline tags in front of a title or meta line (explicit content, verified artist, live,
// Dolby, age ratings), the older explicit-label helper, and the coloured badge view of tiles.
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo {

// Integer code of an inline tag; codes without a tag (0, 12, negative ...) change nothing.
enum InlineTagType : int {
  InlineTagNone = 0,
  InlineTagExplicit = 1,
  InlineTagAds = 2,
  InlineTagVerified = 3,
  InlineTagRequested = 4,
  InlineTagNowLive = 5,
  InlineTagDolby = 6,
  InlineTagU = 7,
  InlineTagUA7 = 8,
  InlineTagUA13 = 9,
  InlineTagA = 10,
  InlineTagAdult = 11,  // also "A"
};

namespace Tags {
// The tag's name ("Explicit", "U:A 7+", ...), "" for a code without a tag.
std::string tagName(int type);
// Puts the tag of the code in front of the text: a blank and the tag image, both in an almost
// zero-width font, then a blank kerned by 2 points, then the text as it was (attributes kept).
// `font` is the font of the text the tag joins (nullptr: the system font at 12).
void showTag(platform::AttributedString& text, int type, const platform::FontPtr& font);
// The bounds the tag's attachment gets for a text font.
platform::Rect tagBounds(int type, const platform::Font& font, const platform::Size& imageSize);
inline constexpr const char* kTagImageFormat = "Tag %@";
inline constexpr float kTagKern = 2.0f;
inline constexpr double kHiddenFontSize = 0.001;
}  // namespace Tags

namespace Util {
// Puts the explicit image ("Explicit Full" or "Explicit E") and two blanks in front of a
// label's text; anything that is not a label is left alone. Nothing in the system calls it.
void showExplicitLabel(const std::shared_ptr<platform::View>& view, bool full);
inline void showExplicitLabel(const std::shared_ptr<platform::View>& view) { showExplicitLabel(view, false); }
inline constexpr const char* kExplicitFullImage = "Explicit Full";
inline constexpr const char* kExplicitShortImage = "Explicit E";
}  // namespace Util

// The coloured badge of tiles: a rounded fill, an optional small pointer below it, and a label.
class MelvoBadge : public platform::View {
 public:
  explicit MelvoBadge(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<MelvoBadge> create(const platform::Rect& frame = platform::Rect::zero()) {
    return std::make_shared<MelvoBadge>(frame);
  }
  const char* className() const override { return "MelvoBadge"; }

  const platform::ViewPtr& bgFill() const { return bgFill_; }
  const platform::ViewPtr& arrow() const { return arrow_; }  // nullptr until the first showArrow
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  void setLabel(std::shared_ptr<platform::Label> label);

  // Shows the pointer, creating it the first time (in the fill's colour of that moment).
  void showArrow();
  void hideArrow();
  // The app's soft shadow / no shadow.
  void showShadow();
  void hideShadow();
  void setTextColor(const platform::Color& color);
  // The fill's colour; an arrow keeps the colour it was created with.
  void setFillColor(const platform::Color& color);

  static constexpr platform::CGFloat kCornerRadius = 3;
  static constexpr platform::CGFloat kArrowSide = 8;
  static constexpr platform::CGFloat kArrowOverlap = 6;
  static constexpr platform::CGFloat kArrowCornerRadius = 1.5f;

 private:
  void initUI();
  platform::ViewPtr bgFill_;
  platform::ViewPtr arrow_;
  std::shared_ptr<platform::Label> label_;
};

}  // namespace melvo
