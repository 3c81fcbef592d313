/*
 * Hands out one shared, all-defaults paragraph style.
 */
#include "platform/text/paragraph_style.h"

namespace melvo::platform {

const ParagraphStyle& ParagraphStyle::defaultStyle() {
  // Built on first call, thread-safely.
  static const ParagraphStyle style;
  return style;
}

}  // namespace melvo::platform
