#pragma once
// What a person looking at a picture of a window would call wrong in it: a label or image drawn
// over a label (or a label over an icon smaller than its text; a larger picture under a text is
// its backdrop), and a placeholder drawn where a named image should be. A label counts by the
// rectangle its text fills, an image by the one its picture fills. Only what the person
// sees counts: hidden and fully transparent views and what their clipping ancestors cut off are
// left out, and so is what an opaque view drawn later (a bar, a screen pushed or presented over
// another, a row's own background) covers.
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

namespace melvo::platform {

class View;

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

}  // namespace melvo::platform
