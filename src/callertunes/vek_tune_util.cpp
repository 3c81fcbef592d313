#include "callertunes/vek_tune_util.h"

#include "callertunes/vektune_feed.h"
#include "shell/base_view_controller.h"

namespace melvo {

void VekTuneUtil::loadView(ContentType /*type*/, const Value& /*item*/, const VekTuneModulePtr& /*module*/,
                           long /*index*/, const std::shared_ptr<MelvoVC_n>& /*via*/,
                           const platform::ImagePtr& /*image*/, const std::optional<std::string>& /*query*/) {
  // The list pages and the item router this hands over to are not part of the system yet.
}

void VekTuneUtil::pushMenuPage(const std::shared_ptr<VekTuneFeed>& /*feed*/, const std::shared_ptr<MelvoVC_n>& /*via*/) {
  // The caller-tune menu page is not part of the system yet.
}

}  // namespace melvo
