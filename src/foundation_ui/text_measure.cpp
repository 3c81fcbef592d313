/*
 * Answers layout questions about text by handing each one, as a lambda, to one guarded helper that
 * finds the current measurer and turns a failure into 0. The plain-text calls return early without
 * a font, while attributed text carries its own attributes. The single-line height takes another
 * route: it sizes a real label, so it follows the way labels lay out text. Footer text is only
 * built here, not measured.
 */
#include "foundation_ui/text_measure.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/label.h"

namespace melvo {

namespace {

constexpr unsigned kLayoutOptions =
    platform::kStringDrawingUsesLineFragmentOrigin | platform::kStringDrawingUsesFontLeading;
constexpr float kFooterFontSize = 14.0f;
constexpr float kFooterGrey = 169.0f / 255.0f;

// Runs a measurement; 0 when there is nothing to measure with or it fails.
template <class F>
float measured(F&& measure) {
  if (!platform::World::exists()) return 0;
  try {
    std::shared_ptr<platform::TextMeasurer> measurer = platform::TextMeasurer::current();
    if (!measurer) return 0;
    const float value = measure(*measurer);
    // A NaN or infinite result would spread through frame arithmetic, so it becomes 0; a caller
    // can't tell that 0 from a measured one.
    return std::isfinite(value) ? value : 0;
  } catch (const std::exception& e) {
    platform::logDebug("foundation_ui.text_measure", std::string("measurement failed: ") + e.what());
    return 0;
  }
}

}  // namespace

// A text without a font is a measuring error, as on the platform (no default is assumed).

float Util::stringWidth(std::string_view text, const platform::FontPtr& font) {
  if (!font) return 0;
  return measured([&](platform::TextMeasurer& m) { return m.widthOf(text, font); });
}

float Util::stringHeight(std::string_view text, const platform::FontPtr& font) {
  if (!font) return 0;
  return measured([&](platform::TextMeasurer& m) { return m.heightOf(text, font); });
}

float Util::multilineStringHeight(std::string_view text, const platform::FontPtr& font, float width) {
  if (!font) return 0;
  return measured([&](platform::TextMeasurer& m) {
    // Rounding up keeps the last line from being cut: 33.2 points of text give 34. Ceil leaves NaN
    // and infinity as they are, so the check in measured still catches them.
    return std::ceil(m.heightWrapped(text, font, width, platform::LineBreakMode::ByWordWrapping, kLayoutOptions));
  });
}

float Util::attributedStringWidth(const platform::AttributedString& text) {
  // The zero size means no limit in either direction, not an empty box.
  return measured(
      [&](platform::TextMeasurer& m) { return m.boundingRect(text, platform::Size(0, 0), kLayoutOptions).size.width; });
}

float Util::multilineAttributedStringHeight(const platform::AttributedString& text, float width) {
  return measured([&](platform::TextMeasurer& m) {
    return std::ceil(m.boundingRect(text, platform::Size(width, 0), kLayoutOptions).size.height);
  });
}

platform::AttributedString Util::newFooterAttributedString(std::string_view text) {
  platform::TextAttributes attributes;
  // Fonts live in the World's registry; without a World the text goes without a font.
  if (platform::World::exists()) {
    attributes.font = platform::Font::systemFont(kFooterFontSize, platform::FontWeight::Regular);
  }
  attributes.foregroundColor = platform::Color::rgb(kFooterGrey, kFooterGrey, kFooterGrey, 1.0f);
  return platform::AttributedString(text, attributes);
}

float FontExtension::singleLineHeight(const platform::FontPtr& font) {
  if (!font) return 0;
  // The huge height leaves room for any font. Line limit, font and text must all be set before
  // sizeToFit, because the frame is read straight after it.
  const auto label = platform::Label::create(platform::Rect{0, 0, 50, std::numeric_limits<float>::max()});
  label->setNumberOfLines(1);
  label->setFont(font);
  label->setText("TestString");
  label->sizeToFit();
  return label->frame().size.height;
}

}  // namespace melvo
