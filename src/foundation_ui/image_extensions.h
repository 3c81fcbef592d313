#pragma once
// The nil-safe image-loading entry of the newer view code: a present, non-empty URL goes to
// Util_n::loadImage (size bucket, cache, fade-in); anything else clears the view at once and
// never calls the completion. (The padded image and the text-to-image helpers are with the view
// and string extensions.)
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"

namespace melvo {

namespace Util_n {
void loadImageSwift(const std::optional<std::string>& from, const std::shared_ptr<platform::ImageView>& in,
                    std::function<void()> withCompletion);
// The same entry as older code calls it (loadImageSwiftFrom:in:withCompletion:).
inline void loadImageSwiftFrom(const std::optional<std::string>& from, const std::shared_ptr<platform::ImageView>& in,
                               std::function<void()> withCompletion) {
  loadImageSwift(from, in, std::move(withCompletion));
}
}  // namespace Util_n

}  // namespace melvo
