// The login gate: there is no login screen in this system, so the presenter is empty.
#include "service/login_gate.h"

#include "foundation/value_guards.h"

namespace melvo::Util {

void accessContentFromVC(const GateScreen& screen, bool showLoginUI, bool /*asModal*/, bool viaProAction,
                         int /*trigger*/, const Value* context, LoginGateHandler dismissHandler) {
  // Returning here drops the handler uncalled, even when a user is signed in, so callers must not
  // wait for it to continue.
  if (!showLoginUI) return;
  const std::string source = checkAndReturnString(get(context, "source"));
  // The wrapper ignores the presenter's flag and reads the login state when it runs. It holds its
  // own copy of the handler, and tests it because a caller may pass an empty one.
  showLoginIn(screen, source, viaProAction, context, [dismissHandler](bool) {
    if (dismissHandler) dismissHandler(UserData::singleton().loggedIn());
  });
}

void accessContentFromVC(const GateScreen& screen, bool showLoginUI, bool asModal, bool viaProAction,
                         const Value* context, LoginGateHandler dismissHandler) {
  accessContentFromVC(screen, showLoginUI, asModal, viaProAction, kDefaultLoginTrigger, context,
                      std::move(dismissHandler));
}

void showLoginIn(const GateScreen& screen, const std::string& source, bool viaProAction,
                 LoginGateHandler dismissHandler) {
  showLoginIn(screen, source, viaProAction, nullptr, std::move(dismissHandler));
}

void showLoginIn(const GateScreen& screen, const std::string& source, bool viaProAction, const Value*,
                 LoginGateHandler dismissHandler) {
  // The context stops here: the presenter gets null and the fixed trigger 100, whatever trigger
  // the gate was given.
  showLoginInWithTrigger(screen, source, viaProAction, kLoginPresenterTrigger, nullptr, std::move(dismissHandler));
}

// The handler is taken by value, so it and its captures are released without a call.
void showLoginInWithTrigger(const GateScreen&, const std::string&, bool, int, const Value*, LoginGateHandler) {}

}  // namespace melvo::Util
