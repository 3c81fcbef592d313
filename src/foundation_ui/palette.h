#pragma once
// The view side of the palette: colours taken from artwork and the mode switch, which writes
// the view kit's process-wide appearance. The palette's colours and the colour helpers are
// foundation/colors.h (included here).
//
// `Styles_n` is a namespace reopened per concern: the colours in foundation/colors.h, the
// mode switch here, the text styles, shadows and standard buttons in text_styles.h.
#include <cstddef>
#include <vector>

#include "foundation/colors.h"
#include "platform/graphics/image.h"

namespace melvo {

namespace Styles_n {
// The dominant dark colour of an artwork, #121212 when none qualifies.
Color getPrimaryColor(const platform::ImagePtr& image);
// The walk over extracted colours alone: the first whose luma is below 0.69.
Color primaryColorFrom(const std::vector<Color>& dominantColors);
// Up to `count` distinct colours of the image by frequency, near-white and near-black left
// out (a simple quantising extractor).
std::vector<Color> dominantColors(const platform::Image& image, std::size_t count);

// The mode switch and the process-wide appearance.
void toggleUIMode();
void updateUIMode();

inline constexpr double kPrimaryLumaLimit = 0.69;
inline constexpr std::size_t kPrimaryColorCount = 5;
}  // namespace Styles_n

}  // namespace melvo
