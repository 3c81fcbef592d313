#include "feeds/tile_press.h"

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "dialogs/modal_util.h"
#include "feed_layout/force_touch.h"
#include "foundation/value_guards.h"
#include "foundation_ui/inline_tags.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/long_press_gesture_recognizer.h"

namespace melvo {

// ---------------------------------------------------------------- the options sheet

void tile_options::showOptionsForView(const Value& data, const Value& tracking, const platform::ImagePtr& image) {
  ModalUtil::showOptionsForView(nullptr, data, tracking, image);
}

void tile_options::showOptions(const Value& data, const platform::ImagePtr& image) {
  ModalUtil::showOptions(data, image);
}

std::function<void()> tile_options::optionsAction(const Value& data, const Value& tracking,
                                                  const std::weak_ptr<platform::ImageView>& artwork) {
  Value botOnly = Value::object();
  if (const Value* bot = Util::get(tracking, "bot_src"); Util::isNonEmptyDictionary(bot)) botOnly["bot_src"] = *bot;
  return [data, tracking, botOnly, artwork] {
    auto art = artwork.lock();
    showOptionsForView(data, tracking, art ? art->image() : nullptr);
    Util_n::trackPageView(kLongPressEvent, Util_n::removeStreamingInfoFromBottomSrc(&botOnly));
  };
}

// ---------------------------------------------------------------- press handlers

void TilePress::enable(const std::shared_ptr<platform::View>& host, const platform::ViewPtr& effect,
                       std::function<void()> action,
                       std::function<void(platform::GestureRecognizer&)> onLongPress) {
  if (!forceTouch_) forceTouch_ = std::make_shared<ForceTouch>(host, effect);
  forceTouch_->action = std::move(action);
  if (!longPress_) {
    longPress_ = std::make_shared<platform::LongPressGestureRecognizer>();
    longPress_->addTarget(std::move(onLongPress));
    longPress_->minimumPressDuration = ForceTouch::longPressDuration();
  }
  platform::addGestureRecognizer(host, longPress_);
}

void TilePress::remove(const std::shared_ptr<platform::View>& host) {
  forceTouch_.reset();
  if (longPress_) {
    platform::removeGestureRecognizer(host, longPress_);
    longPress_.reset();
  }
}

void TilePress::handleLongPress(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != platform::GestureRecognizerState::Began) return;
  if (!forceTouch_ || !forceTouch_->action || forceTouch_->forceTouched) return;
  forceTouch_->forceTouched = true;
  auto action = forceTouch_->action;  // the action may replace itself
  action();
}

bool TilePress::swallowsTap() const {
  return forceTouch_ && !forceTouch_->notAvailable && (!forceTouch_->touchStarted || forceTouch_->forceTouched);
}

void TilePress::touchesBegan(const platform::TouchSet& touches, const platform::Event* event) {
  if (forceTouch_) forceTouch_->touchesBegan(touches, event);
}
void TilePress::touchesMoved(const platform::TouchSet& touches, const platform::Event* event) {
  if (forceTouch_) forceTouch_->touchesMoved(touches, event);
}
void TilePress::touchesEnded(const platform::TouchSet& touches, const platform::Event* event) {
  if (forceTouch_) forceTouch_->touchesEnded(touches, event);
}
void TilePress::touchesCancelled(const platform::TouchSet& touches, const platform::Event* event) {
  if (forceTouch_) forceTouch_->touchesCancelled(touches, event);
}

// ---------------------------------------------------------------- text

namespace {

// Whether the style's own paragraph mode shows its paragraph's end (a cut would change it).
bool showsEnd(const platform::TextAttributes& style) {
  if (!style.paragraphStyle) return false;
  const platform::LineBreakMode mode = style.paragraphStyle->lineBreakMode;
  return mode == platform::LineBreakMode::ByTruncatingHead || mode == platform::LineBreakMode::ByTruncatingMiddle;
}

// A reader's copy of an item keeps this many times what its label shows of each text.
constexpr size_t kReadRoomFactor = 8;

// Whether any text in the value is longer than `bytes` (read in place: most items have none).
bool holdsTextLongerThan(const Value& value, size_t bytes) {
  if (value.is_string()) return value.get_ref<const std::string&>().size() > bytes;
  if (value.is_structured()) {
    for (const auto& element : value) {
      if (holdsTextLongerThan(element, bytes)) return true;
    }
  }
  return false;
}

// The value with every text in it longer than `bytes` cut to its beginning.
Value withTextsCut(const Value& value, size_t bytes) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() <= bytes) return value;
    return std::string(platform::shownBeginning(text, bytes));
  }
  if (value.is_object()) {
    Value out = Value::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = withTextsCut(*it, bytes);
    return out;
  }
  if (value.is_array()) {
    Value out = Value::array();
    for (const auto& element : value) out.push_back(withTextsCut(element, bytes));
    return out;
  }
  return value;
}

}  // namespace

tile_text::ShownItemTexts::ShownItemTexts(const Value& item, size_t shownBytes)
    : item_(item), shownBytes_(shownBytes) {
  if (shownBytes == platform::kWholeText || shownBytes > platform::kWholeText / kReadRoomFactor) return;
  cut_ = holdsTextLongerThan(item, shownBytes * kReadRoomFactor);
  if (cut_) bounded_ = withTextsCut(item, shownBytes * kReadRoomFactor);
}

size_t tile_text::cutFor(const platform::TextAttributes& titleStyle, const platform::TextAttributes& metaStyle,
                         size_t shownBytes) {
  return showsEnd(titleStyle) || showsEnd(metaStyle) ? platform::kWholeText : shownBytes;
}

platform::AttributedString tile_text::compose(const std::string& wholeTitle, const std::string& wholeMeta, int tag,
                                              const platform::TextAttributes& titleStyle,
                                              const platform::TextAttributes& metaStyle, bool keepEmptyMetaLine,
                                              size_t shownBytes) {
  using platform::AttributedString;
  const size_t cut = cutFor(titleStyle, metaStyle, shownBytes);
  const std::string_view title = platform::shownBeginning(wholeTitle, cut);
  const std::string_view meta = platform::shownBeginning(wholeMeta, cut);
  if (tag != 0) {
    const bool withMeta = !meta.empty();
    const platform::TextAttributes& style = withMeta ? metaStyle : titleStyle;
    AttributedString tagged(withMeta ? meta : title, style);
    const size_t before = tagged.length();
    Tags::showTag(tagged, tag, style.font);
    // The badge takes the colour of the text it joins, and the kerned blank after it that
    // text's font: left to the label's title font, the blank would stand a meta line as tall as
    // a title line and push it out of the tile's label.
    if (tagged.length() > before) {
      platform::TextAttributes colour;
      colour.foregroundColor = style.foregroundColor;
      if (style.foregroundColor) tagged.addAttributes(colour, {0, tagged.length() - before});
      platform::TextAttributes blank;
      blank.font = style.font;
      if (style.font) tagged.addAttributes(blank, {tagged.length() - before - 1, 1});
    }
    if (!withMeta) return tagged;
    AttributedString text(title, titleStyle);
    text.append("\n", titleStyle);
    text.append(tagged);
    return text;
  }
  AttributedString text(title, titleStyle);
  if (meta.empty()) {
    if (keepEmptyMetaLine) text.append("\n", titleStyle);
    return text;
  }
  // The meta in the title style with its last occurrence (here, the line itself) in the meta
  // style.
  text.append("\n", titleStyle);
  text.append(meta, titleStyle);
  if (const auto range = text.findLast(meta); range.found()) text.addAttributes(metaStyle, range);
  return text;
}

}  // namespace melvo
