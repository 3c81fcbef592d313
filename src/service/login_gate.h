#pragma once
// The login gate through which screens ask for content that needs a signed-in user.
//
// There is no login screen in this system: the gate asks the (empty) login presenter only when
// `showLoginUI` is set, and the handler is never called.
#include <functional>
#include <memory>

#include "platform/runtime/value.h"
#include "service/user_data.h"

namespace melvo::Util {

using LoginGateHandler = std::function<void(bool loggedIn)>;
using GateScreen = std::shared_ptr<void>;

inline constexpr int kDefaultLoginTrigger = 4;
inline constexpr int kLoginPresenterTrigger = 100;

void accessContentFromVC(const GateScreen& screen, bool showLoginUI, bool asModal, bool viaProAction, int trigger,
                         const Value* context, LoginGateHandler dismissHandler);
void accessContentFromVC(const GateScreen& screen, bool showLoginUI, bool asModal, bool viaProAction,
                         const Value* context, LoginGateHandler dismissHandler);
void showLoginIn(const GateScreen& screen, const std::string& source, bool viaProAction, LoginGateHandler dismissHandler);
void showLoginIn(const GateScreen& screen, const std::string& source, bool viaProAction, const Value* context,
                 LoginGateHandler dismissHandler);
// The login presenter: empty in this system.
void showLoginInWithTrigger(const GateScreen& screen, const std::string& source, bool viaProAction, int trigger,
                            const Value* context, LoginGateHandler dismissHandler);

}  // namespace melvo::Util
