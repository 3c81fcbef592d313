// The diagnostics block of feedback mails and the weekly duplicate-cookie sweep.
#include "service/diagnostics.h"

#include <gtest/gtest.h>

#include "content/content_install.h"
#include "content/content_ports.h"
#include "foundation/disk_cache.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data_state.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::ReachabilityStatus;

// Fixture whose helpers ask the shared singletons afresh on each call, so a test can change the
// state and read the block or the cookie count again.
class DiagnosticsTest : public test::WorldTest {
 protected:
  // Runs one step past the last character so that the end of the text closes the final line:
  // "a\nb" gives "a" and "b". Text ending in a newline would give one more, empty, line.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::string text = Util::getFeedbackDiagnostics();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        out.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  }
  std::string lineStarting(const std::string& prefix) {
    for (const auto& l : lines()) {
      if (l.rfind(prefix, 0) == 0) return l;
    }
    return "<none>";
  }
  void network(ReachabilityStatus status) {
    platform::Reachability::shared().setStatus(status);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  // The same name on another host is a separate stored cookie. Max-Age is about 1157 days, far
  // beyond the 14 days the sweep test moves the clock.
  void addCookie(const std::string& name, const std::string& host) {
    platform::CookieStorage::shared().setFromResponse({name + "=1; Path=/; Max-Age=99999999"}, "https://" + host + "/");
  }
  std::size_t cookieCount() { return platform::CookieStorage::shared().all().size(); }
};

TEST_F(DiagnosticsTest, BlockLayout) {
  const auto l = lines();
  // Stops the test here on a wrong count, since the checks below index up to l[16].
  ASSERT_EQ(l.size(), 17u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l[i], "");
  EXPECT_EQ(l[4], std::string(42, '-'));
  EXPECT_EQ(l[5], "Support Diagnostics (Do Not Delete)");
  EXPECT_EQ(l[6], std::string(42, '-'));
  EXPECT_EQ(l[7], "U: < logged out >< logged out >");
  EXPECT_EQ(l[8], "V: 8.6 (120)");
  EXPECT_EQ(l[11], "R: no");
  EXPECT_EQ(l[12].rfind("D:", 0), 0u);
  EXPECT_EQ(l[13], "M:");
  EXPECT_EQ(l[16], std::string(42, '-'));
  EXPECT_NE(Util::getFeedbackDiagnostics().back(), '\n');
}

// The second bracket is filled from the first source that has a value: "enc_uid" of the signed-in
// state, then "uid" of the stored details, then the logged-out placeholder.
TEST_F(DiagnosticsTest, SignedInUserLine) {
  installContent(world());
  UserData& user = UserData::singleton();
  const Value state = {{"user_logged_in", 1}, {"username", "ada"}, {"firstname", "Ada"}, {"lastname", "L"}};
  user.setLoggedInState(&state);
  platform::SecureStore::current().setString(UserData::kCurrLoginNameKey, "ada@example.com");
  // No "enc_uid" and no stored user details.
  EXPECT_EQ(lineStarting("U:"), "U: Ada L (ada@example.com)< logged out >");

  Util::saveDataToDisk(UserData::kLoggedInUserDataFile, UserData::kUserDetailsKey, Value{{"uid", "u9"}});
  EXPECT_EQ(lineStarting("U:"), "U: Ada L (ada@example.com)(u9)");

  // "u9" is still on disk here, so "E1" shows that the state's id wins.
  Value withEnc = state;
  withEnc["enc_uid"] = "E1";
  user.setLoggedInState(&withEnc);
  EXPECT_EQ(lineStarting("U:"), "U: Ada L (ada@example.com)(E1)");
}

TEST_F(DiagnosticsTest, NetworkLineNamesTheCarrierOnCellularOnly) {
  auto& telephony = platform::Telephony::shared();
  telephony.setProvider("0", platform::CarrierProvider{"Vekfone", "in", "404", "10"});
  telephony.setRadioAccessTechnology("0", platform::RadioAccessTechnology::LTE);
  network(ReachabilityStatus::WiFi);
  EXPECT_EQ(lineStarting("C:"), "C:WIFI");
  network(ReachabilityStatus::Cellular);
  EXPECT_EQ(lineStarting("C:"), "C:LTE(Vekfone)");
}

TEST_F(DiagnosticsTest, CookieSweepRunsOnceAWeekAndOncePerProcess) {
  addCookie("a", "one.example.com");
  addCookie("a", "two.example.com");
  ASSERT_EQ(cookieCount(), 2u);
  Util::checkDuplicateCookies();
  EXPECT_EQ(cookieCount(), 1u);
  const auto stored = platform::UserDefaults::standard().string(Util::kLastDuplicateCookiesCheckKey);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->back(), 'l');

  // A second call in the same process does nothing.
  addCookie("a", "three.example.com");
  Util::checkDuplicateCookies();
  // The survivor of the first sweep plus the cookie just added.
  EXPECT_EQ(cookieCount(), 2u);

  // A new process within seven days does nothing; after seven days it sweeps again.
  tw.restart();
  // The restart lifts the once-per-process limit, so the stored check date alone holds the sweep
  // back: 6 days are fewer than 7.
  world().advance(6 * 86400.0);
  Util::checkDuplicateCookies();
  EXPECT_EQ(cookieCount(), 2u);
  tw.restart();
  // Now 14 days after the first sweep and 8 after the last attempt.
  world().advance(8 * 86400.0);
  Util::checkDuplicateCookies();
  EXPECT_EQ(cookieCount(), 1u);
}

}  // namespace
}  // namespace melvo
