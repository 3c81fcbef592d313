#include "search/search_install.h"

#include <memory>

#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "search/search_vc.h"
#include "service/search_socket.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

// The search socket reopens on a network change only while the search screen is on top.
class SearchScreenOnTop final : public SearchScreenPort {
 public:
  bool isSearchScreenOnTop() override {
    return dynamic_cast<SearchVC*>(Util_n::currentVC().get()) != nullptr;
  }
};

}  // namespace

void installSearch(platform::World& world) {
  platform::setService<SearchScreenPort>(world, std::make_shared<SearchScreenOnTop>());
  RootScreens::current().registerScreen(RootTabSearch, [] { return SearchVC::create(); });
}

}  // namespace melvo
