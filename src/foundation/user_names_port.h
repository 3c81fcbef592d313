#pragma once
// The signed-in user (`UserData`, in the service layer) as the display-name rules read it:
// the user name of whoever is signed in. UserData implements this port and registers it in
// the World; without it nobody is signed in ("").
#include <string>

namespace melvo {

class SignedInUserPort {
 public:
  virtual ~SignedInUserPort() = default;
  virtual std::string getLoggedInUserName() = 0;
};

namespace signed_in_user {
SignedInUserPort* current();
std::string getLoggedInUserName();
}  // namespace signed_in_user

}  // namespace melvo
