/*
 * Connects the foundation layer's ports to the objects of the service layer that hold the answers.
 * Small adapters implement the port interfaces and forward each call to a singleton or a static
 * function, keeping no data of their own, so an answer reflects the state at the moment of the
 * call. installService() creates the adapters and registers them in the given World under their
 * port types.
 */
#include "service/service_install.h"

#include <memory>
#include <string>

#include "foundation/app_state_port.h"
#include "foundation/ciphers.h"
#include "foundation/page_sizes.h"
#include "foundation/styles_preferences_port.h"
#include "foundation/user_names_port.h"
#include "platform/runtime/world.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {

namespace {

// Every answer looks its object up when asked, so registering creates no singleton early and
// a World restart finds the new World's objects.

class SettingsStyles final : public StylesPreferencesPort {
 public:
  bool isDarkMode() override { return Settings::singleton().isDarkMode(); }
  void setIsDarkMode(bool v) override { Settings::singleton().setIsDarkMode(v); }
  void storeBool(bool v, int key) override { Settings::singleton().storeBool(v, key); }
  std::string homeGreeting() override { return Settings::singleton().homeGreeting(); }
  void setHomeGreeting(const std::string& g) override { Settings::singleton().setHomeGreeting(g); }
};

class AppDataNetworkState final : public NetworkStatePort {
 public:
  int getNetworkStatus() override { return AppDataState::getNetworkStatus(); }
  std::string getCurrentNetworkType() override { return AppDataState::getCurrentNetworkType(); }
};

class AppDataAppState final : public AppStatePort {
 public:
  // The port speaks in plain long, so the state is converted here and the port's users need not
  // know the type AppData uses.
  long melvoAppState() override { return static_cast<long>(AppData::getSingleton().melvoAppState()); }
};

// One object answers two ports, so both sign-in questions are answered from the same UserData.
class SignedInUser final : public LoginStatePort, public SignedInUserPort {
 public:
  bool loggedIn() override { return UserData::singleton().loggedIn(); }
  std::string getLoggedInUserName() override { return UserData::singleton().getLoggedInUserName(); }
};

}  // namespace

void installService(platform::World& world) {
  platform::setService<StylesPreferencesPort>(world, std::make_shared<SettingsStyles>());
  platform::setService<NetworkStatePort>(world, std::make_shared<AppDataNetworkState>());
  platform::setService<AppStatePort>(world, std::make_shared<AppDataAppState>());
  auto signedIn = std::make_shared<SignedInUser>();
  // Both registrations share ownership of the one adapter, each pointing at its own base part of
  // it. The object therefore lives until the last of the two is dropped, and replacing one port
  // leaves the other working.
  platform::setService<LoginStatePort>(world, std::shared_ptr<LoginStatePort>(signedIn, signedIn.get()));
  platform::setService<SignedInUserPort>(world, std::shared_ptr<SignedInUserPort>(signedIn, signedIn.get()));
}

}  // namespace melvo
