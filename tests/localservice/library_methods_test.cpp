// The library summary of the signed-in user: its profile names the user the sign-in named (the
// library tab shows that name; home greets the same user).
#include <gtest/gtest.h>

#include <string>

#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

class LibrarySummary : public ServiceTest {};

TEST_F(LibrarySummary, TheProfileNamesTheSignedInUser) {
  struct Case {
    const char* name;
    const char* login;
    const char* query;
  };
  for (const Case& c : {Case{"carrier", "user.veklogin", "&ssotoken=sso-1&jtoken=jt-1&subscriberId=sub-1"},
                        Case{"phone", "user.nonVekSDKLogin", "&phoneNumber=9876543210&token=t-1"}}) {
    SCOPED_TRACE(c.name);
    const Value login = callJson(c.login, c.query);
    ASSERT_EQ(login.value("status", ""), "success") << login.dump();
    const Value summary = callJson("library.getAll");
    ASSERT_EQ(summary.value("status", ""), "success") << summary.dump();
    const Value& user = summary["user"];
    EXPECT_EQ(user.value("firstname", ""), login["data"].value("firstname", ""));
    EXPECT_EQ(user.value("lastname", ""), login["data"].value("lastname", ""));
    EXPECT_EQ(user.value("username", ""), login["data"].value("username", ""));
    EXPECT_EQ(user.value("firstname", ""), "Demo");
    // The library's own counts and picture stay.
    EXPECT_TRUE(user.contains("follower_count"));
    EXPECT_TRUE(user.contains("image"));
  }
}

}  // namespace
}  // namespace melvo::localservice::testing
