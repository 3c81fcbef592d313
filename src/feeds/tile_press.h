#pragma once
// What the tiles of the scrollers share: a long press or a firm press on a tile opens the
// item's options sheet (`TilePress`, the pair of handlers a tile owns), the sheet's entry point
// (`tile_options`), and the title-and-meta text every tile composes (`tile_text`).
//
// A tile keeps its handlers through reuse: each fill replaces only the action, so a reused
// tile's press opens the sheet for the item it shows now. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label_shown.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class ImageView;
class LongPressGestureRecognizer;
}  // namespace melvo::platform

namespace melvo {

class ForceTouch;

namespace tile_options {
inline constexpr const char* kLongPressEvent = "iphone:long_press;";
// The options sheet of an item with the tracking of the tile that showed it and the artwork it
// shows (no source view).
void showOptionsForView(const Value& data, const Value& tracking, const platform::ImagePtr& image);
// The options sheet of an item and its artwork, without tracking.
void showOptions(const Value& data, const platform::ImagePtr& image);
// The action of a tile or feature: the sheet for the item with a copy of the tracking and the
// artwork the view shows at press time, then "iphone:long_press;" recorded with the tracking's
// "bot_src" alone, stripped of streaming keys.
std::function<void()> optionsAction(const Value& data, const Value& tracking,
                                    const std::weak_ptr<platform::ImageView>& artwork);
}  // namespace tile_options

// The force-press handler and the long-press recogniser of one tile.
class TilePress {
 public:
  // Creates the handler (target the host, the effect view shrinking under pressure) and the
  // recogniser (on the host, calling `onLongPress`) the first time; sets the action anew and
  // adds the recogniser to the host on every call.
  void enable(const std::shared_ptr<platform::View>& host, const platform::ViewPtr& effect,
              std::function<void()> action, std::function<void(platform::GestureRecognizer&)> onLongPress);
  // Drops the handler; removes and drops the recogniser.
  void remove(const std::shared_ptr<platform::View>& host);
  // In the Began state: runs the action once unless the firm press already ran it.
  void handleLongPress(platform::GestureRecognizer& recognizer);
  // A touch ending does not count as a tap: the handler is available and did not see the
  // touch start, or already fired.
  bool swallowsTap() const;

  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event);
  void touchesMoved(const platform::TouchSet& touches, const platform::Event* event);
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event);
  void touchesCancelled(const platform::TouchSet& touches, const platform::Event* event);

  const std::shared_ptr<ForceTouch>& forceTouch() const { return forceTouch_; }
  const std::shared_ptr<platform::LongPressGestureRecognizer>& longPress() const { return longPress_; }

 private:
  std::shared_ptr<ForceTouch> forceTouch_;
  std::shared_ptr<platform::LongPressGestureRecognizer> longPress_;
};

// A tile (a collection view cell or reusable view) with press handling. The four touch events
// go to the base and then to the handler; a touch that ends counts as a tap (`tapEnded`, the
// base's touch end, which selects a cell) unless the handler swallows it.
template <class Base>
class PressableTile : public Base {
 public:
  using Base::Base;

  // Installs the handler and the recogniser for the item shown (nothing by default).
  virtual void enableTouchGestures() {}
  void removeTouchGestures() { press_.remove(this->shared()); }
  void disableTouchGestures(bool disabled) {
    touchGesturesDisabled_ = disabled;
    if (disabled) {
      removeTouchGestures();
    } else {
      enableTouchGestures();
    }
  }
  void handleLongPress(platform::GestureRecognizer& recognizer) { press_.handleLongPress(recognizer); }
  bool touchGesturesDisabled() const { return touchGesturesDisabled_; }
  const TilePress& press() const { return press_; }

  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override {
    Base::touchesBegan(touches, event);
    press_.touchesBegan(touches, event);
  }
  void touchesMoved(const platform::TouchSet& touches, const platform::Event* event) override {
    Base::touchesMoved(touches, event);
    press_.touchesMoved(touches, event);
  }
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override {
    if (!press_.swallowsTap()) tapEnded(touches, event);
    press_.touchesEnded(touches, event);
  }
  void touchesCancelled(const platform::TouchSet& touches, const platform::Event* event) override {
    Base::touchesCancelled(touches, event);
    press_.touchesCancelled(touches, event);
  }

 protected:
  virtual void tapEnded(const platform::TouchSet& touches, const platform::Event* event) {
    Base::touchesEnded(touches, event);
  }
  // The handler on this tile, shrinking `effect`, running `action`; the long press calls
  // handleLongPress.
  void enablePress(const platform::ViewPtr& effect, std::function<void()> action) {
    auto self = this->shared();
    std::weak_ptr<platform::View> weak = self;
    press_.enable(self, effect, std::move(action), [weak](platform::GestureRecognizer& recognizer) {
      if (auto* tile = dynamic_cast<PressableTile*>(weak.lock().get())) tile->handleLongPress(recognizer);
    });
  }

  TilePress press_;
  bool touchGesturesDisabled_ = false;
};

namespace tile_text {
// Title and meta in one text: with a tag and a meta, the title, a line break and the meta with
// the tag's badge before it; with a tag and no meta, the title with the badge before it;
// without a tag, the title, a line break and the meta in the title style with the meta's last
// occurrence in the meta style. Without a tag and meta, the title alone, or (keepEmptyMetaLine)
// the title and an empty second line. The badge is drawn in the colour of the text it joins.
// Title and meta are each cut to `shownBytes` (platform::shownParagraphBytes of the label): what
// cannot show is neither copied nor converted (a title of a megabyte costs what one that fills
// the label costs). A style truncating at the head or middle keeps its text whole.
platform::AttributedString compose(const std::string& title, const std::string& meta, int tag,
                                   const platform::TextAttributes& titleStyle,
                                   const platform::TextAttributes& metaStyle, bool keepEmptyMetaLine,
                                   size_t shownBytes = platform::kWholeText);
// The bound compose cuts title and meta to with these styles: shownBytes, or the whole text
// where a style shows its paragraph's end.
size_t cutFor(const platform::TextAttributes& titleStyle, const platform::TextAttributes& metaStyle,
              size_t shownBytes);

// An item's texts read for a label that shows at most `shownBytes` of each (kWholeText: all):
// a reader (a title, a meta) runs on a copy of the item with its texts cut to eight times that,
// made only when the item holds a longer text, so a megabyte title is neither copied nor decoded.
// HTML references only shorten a text when decoded: a reading that comes out short of the bound
// (dense in references, or not from a long text) is read again from the whole item, so the part
// that shows is the same. The item is read where it lies; it must outlive this.
class ShownItemTexts {
 public:
  ShownItemTexts(const Value& item, size_t shownBytes);
  template <class Reader>
  std::string read(Reader&& reader) const {
    if (!cut_) return reader(item_);
    std::string text = reader(bounded_);
    if (text.size() < shownBytes_ + kReferenceRoom) text = reader(item_);
    return text;
  }

 private:
  static constexpr size_t kReferenceRoom = 64;
  const Value& item_;
  size_t shownBytes_;
  bool cut_ = false;
  Value bounded_;
};
}  // namespace tile_text

}  // namespace melvo
