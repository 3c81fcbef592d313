/*
 * Adapts the static functions of Layout and DataUtil to two ports, so that lower layers get
 * section codes, tracking names and sizes through the World without depending on this layer.
 */
#include "feed_layout/feed_layout_install.h"

#include <memory>

#include "analytics/analytics_ports.h"
#include "feed_layout/layout.h"
#include "feed_layout/section_types.h"
#include "foundation_ui/layout_constants.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

class FeedSectionCodes final : public ModuleFeedsPort {
 public:
  int typeFor(const Value& section) override { return static_cast<int>(Layout::typeFor(section)); }
  std::string getSectionTypeStringFromEnum(int sectionType) override {
    return DataUtil::getSectionTypeStringFromEnum(sectionType);
  }
};

class FeedLayoutMetrics final : public LayoutMetricsPort {
 public:
  double heightFor(unsigned code) override {
    // The range is tested while the code is still unsigned, so a value too large for int answers 0
    // instead of turning negative in the cast.
    return code < LayoutSize::Count ? Layout::heightFor(static_cast<int>(code)) : 0;
  }
};

}  // namespace

void installFeedLayout(platform::World& world) {
  platform::setService<ModuleFeedsPort>(world, std::make_shared<FeedSectionCodes>());
  platform::setService<LayoutMetricsPort>(world, std::make_shared<FeedLayoutMetrics>());
}

}  // namespace melvo
