// Following and unfollowing: every followable kind is kept for the signed-in user; setting a
// caller tune answers with its code as the HTTP status.
#include <gtest/gtest.h>

#include <string>

#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

// Every test starts signed in as u100, set directly in the service's state without a login call.
// Checks on follows read that state back, so they test what was stored and not only what a reply
// said.
class SocialMethods : public ServiceTest {
 protected:
  // The base goes first because it starts the service and makes the client.
  void SetUp() override {
    ServiceTest::SetUp();
    service.setState("signed_in", "u100");
  }
  // An empty list and a missing one differ here: null does not equal an empty array.
  Value follows(const char* type) { return service.stateSnapshot()["follows"]["u100"][type]; }
};

TEST_F(SocialMethods, UsersAndChannelsAreFollowedAndUnfollowed) {
  struct Case {
    const char* type;
    const char* id;
  };
  for (const Case& c : {Case{"user", "u200"}, Case{"channel", "5800001"}}) {
    SCOPED_TRACE(c.type);
    const std::string query = std::string("&type=") + c.type + "&entity_id=" + c.id;
    // The whole object is compared, so an extra field in the reply would fail too.
    EXPECT_EQ(callJson("social.follow", query), (Value{{"status", "success"}}));
    EXPECT_EQ(follows(c.type), Value::array({c.id}));
    EXPECT_EQ(callJson("social.unfollow", query), (Value{{"status", "success"}}));
    EXPECT_EQ(follows(c.type), Value::array());
  }
}

TEST_F(SocialMethods, UnknownChannelsTheUserItselfAndOtherTypesAreNotKept) {
  // Both calls answer success although nothing is stored, so only the state checks below show that
  // they were ignored.
  EXPECT_EQ(callJson("social.follow", "&type=channel&entity_id=nochannel")["status"], "success");
  EXPECT_EQ(callJson("social.follow", "&type=user&entity_id=u100")["status"], "success");
  EXPECT_EQ(follows("channel"), Value::array());
  EXPECT_EQ(follows("user"), Value::array());
  EXPECT_EQ(callJson("social.follow", "&type=song&entity_id=1")["status"], "failure");
  // Done last, since the calls above need a signed-in user.
  service.setState("signed_in", "");
  EXPECT_EQ(callJson("social.follow", "&type=user&entity_id=u200")["error"]["code"], "LOGIN_REQUIRED");
}

}  // namespace
}  // namespace melvo::localservice::testing

namespace melvo::localservice::testing {
namespace {

TEST_F(SocialMethods, ACallerTuneAnswerCarriesItsCodeAsTheHttpStatus) {
  service.setState("carrierGatewayKey", "gateway-key");
  struct Case {
    const char* what;
    const char* apiKey;
    const char* ssoToken;
    int status;
    Value data;
  };
  // Both refusals are 401, and only the flag in the data tells them apart: true without a token,
  // false for a wrong key. Its key is matched letter for letter.
  const Case cases[] = {
      {"placed", "gateway-key", "sso-1", 200, Value{{"Success", true}}},
      {"expired session", "gateway-key", "", 401, Value{{"errro", true}}},
      {"wrong gateway key", "other-key", "sso-1", 401, Value{{"errro", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Headers headers = {{"api-key", c.apiKey}, {"ssotoken", c.ssoToken}, {"lbcookie", "lb-1"}};
    auto reply = client->Post("/api.php?__call=vektune.setVekTune&uid=u100&msisdn=enc-1&vcode=7301002", headers, "",
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    const Value body = Value::parse(reply->body, nullptr, false);
    EXPECT_EQ(body.value("messageCode", 0), c.status) << reply->body;
    // Only the listed fields are compared, so the reply may carry others; a missing one reads as
    // null and fails.
    for (const auto& [key, value] : c.data.items()) {
      EXPECT_EQ(body["result"]["data"].value(key, Value()), value) << reply->body;
    }
  }
}

TEST_F(SocialMethods, TopArtistsAreTheCataloguesMostFollowedFirst) {
  const Value reply = callJson("social.getTopArtists", "");
  const Value& artists = reply["top_artists"];
  ASSERT_TRUE(artists.is_array());
  ASSERT_EQ(artists.size(), 5u);
  // No count can be negative, so -1 marks that there is no earlier artist to compare with.
  long long previous = -1;
  for (const auto& artist : artists) {
    for (const char* key : {"artistid", "firstname", "follower_count", "image"}) EXPECT_TRUE(artist.contains(key)) << key;
    // Counts arrive as strings and are compared as numbers, since as text "900" would rank above
    // "1200". Equal counts may follow each other.
    const long long followers = std::stoll(artist["follower_count"].get<std::string>());
    if (previous >= 0) EXPECT_LE(followers, previous);
    previous = followers;
  }
  EXPECT_EQ(artists.back()["image"].get<std::string>().rfind("http", 0), 0u);
}

}  // namespace
}  // namespace melvo::localservice::testing
