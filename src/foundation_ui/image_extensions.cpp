#include "foundation_ui/image_extensions.h"

#include "foundation_ui/image_loading.h"

namespace melvo {

void Util_n::loadImageSwift(const std::optional<std::string>& from, const std::shared_ptr<platform::ImageView>& in,
                            std::function<void()> withCompletion) {
  if (!in) return;
  if (!from || from->empty()) {
    // A load of an earlier URL still under way must not land after the view was cleared.
    cancelImageLoad(in);
    in->setImage(nullptr);
    return;
  }
  loadImage(*from, in, std::move(withCompletion));
}

}  // namespace melvo
