#pragma once
// What a person looking at a picture of a window would call wrong in it: a label or image drawn
// over a label (or a label over an icon smaller than its text; a larger picture under a text is
// its backdrop), and a placeholder drawn where a named image should be. A label counts by the
// rectangle its text fills, an image by the one its picture fills. Only what the person
// sees counts: hidden and fully transparent views and what their clipping ancestors cut off are
// left out, and so is what an opaque view drawn later (a bar, a screen pushed or presented over
// another, a row's own background) covers.
//
// A second look reads the pixels: a text or template picture whose ink, as the picture shows
// it, hardly stands out from the pixels around its glyphs (white typed on a white field, a black
// icon on a dark page) cannot be read, whatever the tree says.
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace melvo::platform {

class Image;
class View;
class Window;
struct InkMarks;

struct ShownView {
  const View* view = nullptr;
  Rect rect;         // what it shows (a label's text, an image's picture; a placeholder's frame) in
                     // the root's space, cut by its clipping ancestors and the root
  std::string what;  // `label "its text"`, `image "its name"` or `image (picture)`
};

struct PictureOverlap {
  ShownView upper;  // drawn later
  ShownView lower;  // drawn first (at least one of the two is a label)
  Rect common;      // where both lie (in the root's space); some of it is seen
};

struct PictureUnderBar {
  ShownView item;   // the text or picture, cut only by its clipping ancestors
  std::string bar;  // "status bar", "navigation bar", "tab bar", "search field" or the bar's class
  Rect covered;     // the part of it the bar hides (in the root's space)
};

struct PictureFaults {
  std::vector<PictureOverlap> overlaps;
  std::vector<ShownView> placeholders;  // `what` names the image asked for
  // Texts and pictures partly under a bar: the status bar, a navigation, tab or mini-player
  // bar, or a search field standing over a list. One the bar hides entirely is scrolled out
  // of sight, not cut; a picture across the screen from its top edge under the status bar
  // (which draws no background), or one under a navigation bar that draws none, is a backdrop
  // by design.
  std::vector<PictureUnderBar> underBars;
};

// Looks at the root's tree as it would be drawn now (the model values, not animations in flight).
PictureFaults findPictureFaults(const View& root);

// A text or template picture too faint against what lies around it.
struct LowContrast {
  ShownView item;  // `what` as the marks name it; `rect` where its ink lies (the picture's points)
  float ratio = 1;  // the luminance contrast of its ink with its surroundings (1: no difference)
  Color ink;        // the middle of its glyphs, as the picture shows them
  Color around;     // the pixels around its glyphs
  bool text = true;  // a text (else a picture painted in a tint)
};

// Below this a text or icon all but vanishes into what lies around it (white typed on a white
// field, black on the dark page): a fault. The faint looks screens choose on purpose (a chevron in
// a bevel's grey, grey meta text on a grey card, a light teal on a light grey) measure from about
// 1.35:1 up.
inline constexpr float kUnreadableInkContrast = 1.25f;
// Below this a text or icon is faint: worth a look; an icon that faint is not a fault by itself.
inline constexpr float kFaintInkContrast = 2.0f;
// Below this a text is a fault: small words at under 2:1 (a light teal on a light grey, grey meta
// text on a grey card) strain every reader, whatever the look meant. An icon's shape carries it
// further: it counts from kUnreadableInkContrast.
inline constexpr float kUnreadableTextContrast = 2.0f;

// True for a mark too faint to read: a text under kUnreadableTextContrast, a picture under
// kUnreadableInkContrast.
bool isUnreadable(const LowContrast& mark);

// The luminance contrast of two colours, alpha left out (1: the same luminance .. 21: black and
// white), as the checks above measure an ink against what lies around it.
float contrastRatio(const Color& a, const Color& b);

// The texts and template pictures of a picture of the root that read below `below`: `marks` are
// what the kit drew while the picture was made (RenderOptions::inks, same root), each with its ink
// alone. The ink is the median of the picture's pixels where the mark covers most, its
// surroundings the median of the pixels the mark leaves untouched within a point and a half of
// its glyphs, both only where no opaque view drawn later covers the mark; read as a whole and in
// squares a word or two wide, it reads as the worst of them (what lies under a line may change
// along it). Left out: marks drawn in no colour (fully transparent); marks under a veil drawn
// later (a sheet's scrim, a blur, any fill seen through) covering most of them; marks (or squares
// of them) whose glyphs the picture shows in another colour than their own ink over their
// surroundings (art or a gradient drawn over them, a view faded on purpose); pictures painted in
// a tint larger than an icon (a fade, a glow).
std::vector<LowContrast> findLowContrast(const View& root, const Image& picture, const InkMarks& marks,
                                         float below = kUnreadableInkContrast);
// Draws the window (renderWindow, marks recorded) and looks at that picture.
std::vector<LowContrast> findLowContrast(Window& window, float below = kUnreadableInkContrast);

}  // namespace melvo::platform
