// The handlers of DeeplinkManager that the system does not call: web links matched to in-app
// links, referrer and campaign parameters, trigger and ad events, query splitting, create and
// unsupported links.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "deep_link_fixture.h"
#include "platform/storage/user_defaults.h"
#include "service/user_data.h"

namespace melvo {
namespace {

using test::DeepLinkTest;

// The caller drops its manager before the reply is awaited, so the pending match must not depend
// on that reference. Two rounds of settling are needed because the match reply leads to a second
// request, the token request of the matched in-app link.
TEST_F(DeepLinkTest, PermaUrlIsMatchedAndItsInAppLinkDispatched) {
  start();
  auto manager = DeeplinkManager::create();
  EXPECT_TRUE(manager->convertPermaUrlToDeepLink("https://www.melvo.example/album/harbour-of-small-lights/aLhSl7Qp3e"));
  manager.reset();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(settle());
  ASSERT_EQ(service.requestsFor(DeeplinkManager::kMatchMethod).size(), 1u);
  ASSERT_EQ(pages->media.size(), 1u);
  EXPECT_EQ(pages->media[0].mediaType, DeepLinkMediaType::Album);

  // Tags are removed; a match marked "no_action" or no list does nothing.
  service.script(DeeplinkManager::kMatchMethod,
                 localservice::ScriptedReply::json(
                     Value{{"a", "x"}, {"b", Value::array({Value{{"deeplink", "<b>melvo://view/<i>so</i>ng/sOxZ2mL7kQ</b>"}}})}}));
  service.script(DeeplinkManager::kMatchMethod, localservice::ScriptedReply::json(
                                                    Value{{"results", Value::array({Value{{"no_action", true}}})}}));
  service.script(DeeplinkManager::kMatchMethod, localservice::ScriptedReply::json(Value{{"deeplink", "melvo://x"}}));
  // Each round uses up one scripted reply in the order given: the tagged link, the "no_action"
  // match, the object without a list. In the first the list stands under "b", after a plain
  // string, so it has to be found without a fixed key.
  for (int i = 0; i < 3; ++i) {
    DeeplinkManager::create()->convertPermaUrlToDeepLink("https://www.melvo.example/song/x/sOxZ2mL7kQ");
    ASSERT_TRUE(settle());
    ASSERT_TRUE(settle());
  }
  ASSERT_EQ(pages->media.size(), 2u);
  EXPECT_EQ(pages->media[1].mediaType, DeepLinkMediaType::Song);
  // One token request belongs to the album above and one to the tagged song link; the other two
  // replies add none.
  EXPECT_EQ(tokenRequests().size(), 2u);
}

TEST_F(DeepLinkTest, PermaUrlOfAShowOrChannelIsResolvedWithTheTokenRequest) {
  start();
  // The refused links differ from the taken ones in one point each: another host, no name part
  // between "channel" and the token, and an album, which is left to other handling.
  EXPECT_FALSE(DeeplinkManager::create()->handlePermaUrl("https://www.example.org/view/channel/x/cHrEv3Yt7m"));
  EXPECT_FALSE(DeeplinkManager::create()->handlePermaUrl("https://www.melvo.com/view/channel/cHrEv3Yt7m"));
  EXPECT_FALSE(DeeplinkManager::create()->handlePermaUrl("https://www.melvo.com/view/album/x/aLhSl7Qp3e"));
  // The words are matched without regard to case, and "Follow" still reaches the channel page as
  // its follow flag.
  EXPECT_TRUE(DeeplinkManager::create()->handlePermaUrl("https://www.melvo.com/Follow/Channel/x/cHrEv3Yt7m"));
  // The number of parts after "show" decides the kind: x/1/token is season 1 of a show, while
  // x/1/y/token is an episode.
  EXPECT_TRUE(DeeplinkManager::create()->handlePermaUrl("https://www.melvo.com/view/show/x/1/shWmN3tQ8r"));
  EXPECT_TRUE(DeeplinkManager::create()->handlePermaUrl("https://www.melvo.com/view/show/x/1/y/eEp1aQw7Z"));
  ASSERT_TRUE(settle());
  std::map<std::string, localservice::RecordedRequest> byType;
  // Requests are looked up by their type, so their order does not matter. A request without a type
  // would be filed under the empty string and make the lookups below fail.
  for (const auto& request : tokenRequests()) byType.emplace(request.param("type").value_or(""), request);
  ASSERT_EQ(byType.size(), 3u);
  EXPECT_EQ(byType.at("channel").param("modules"), "false");
  EXPECT_EQ(byType.at("show").param("season_number"), "1");
  EXPECT_EQ(byType.at("show").param("token"), "shWmN3tQ8r");
  EXPECT_EQ(byType.at("episode").param("token"), "eEp1aQw7Z");
  ASSERT_EQ(pages->channels.size(), 1u);
  EXPECT_TRUE(pages->channels[0].follow);
  // The two replies may arrive in either order.
  ASSERT_EQ(pages->media.size(), 2u);
  // The sum is the same in both orders, and the inequality below rules out two pages of one kind
  // that happen to add up to it.
  EXPECT_EQ(pages->media[0].mediaType + pages->media[1].mediaType, DeepLinkMediaType::Show + DeepLinkMediaType::Episode);
  EXPECT_NE(pages->media[0].mediaType, pages->media[1].mediaType);
}

TEST_F(DeepLinkTest, ReferrerFillsTheTopSourceAndLeavesTheOtherParameters) {
  auto manager = DeeplinkManager::create();
  EXPECT_EQ(manager->extractTopSrcInfo("melvo://play/song/T"), "melvo://play/song/T");
  EXPECT_TRUE(manager->getDeepLinkTopSource().empty());

  // The referrer decodes to sec_id=12, stream_entity_id=9, utm_source=mail and flag. The two ids
  // move into top_src and leave the link; utm_source is copied to extraInfo but also stays, as
  // does flag, which has no value. Each part kept is followed by "&", hence the one at the end.
  EXPECT_EQ(manager->extractTopSrcInfo(
                "melvo://play/song/T?referrer=sec_id%3D12%26stream_entity_id%3D9%26utm_source%3Dmail%26flag"),
            "melvo://play/song/T?referrer=utm_source=mail&flag&");
  EXPECT_EQ(manager->getDeepLinkTopSource(),
            Value::parse(R"({"top_src":{"sec_id":"12","stream_entity_id":"9","extraInfo":{"utm_source":"mail"}}})"));

  // The same manager is used again, so this also shows that a new referrer replaces the earlier
  // top source instead of merging with it. Without an id the source falls back to the screen name,
  // and utm_source is not copied.
  EXPECT_EQ(manager->extractTopSrcInfo("melvo://play/song/T?referrer=utm_source=mail"),
            "melvo://play/song/T?referrer=utm_source=mail&");
  EXPECT_EQ(manager->getDeepLinkTopSource(), Value::parse(R"({"top_src":{"screen_name":"deeplink"}})"));
}

TEST_F(DeepLinkTest, CampaignReferrerIsKeptForTheChannelPage) {
  start();
  auto manager = DeeplinkManager::create();
  EXPECT_EQ(manager->extractUTMInfo("melvo://view/channels/cHrEv3Yt7m"), "melvo://view/channels/cHrEv3Yt7m");
  // The referrer is cut off together with its "?", decoded from utm%3Dmail to utm=mail, and kept
  // twice: in the manager and in the user defaults.
  EXPECT_EQ(manager->extractUTMInfo("melvo://view/channels/cHrEv3Yt7m?referrer=utm%3Dmail"),
            "melvo://view/channels/cHrEv3Yt7m");
  EXPECT_EQ(manager->utmParams, "utm=mail");
  EXPECT_EQ(platform::UserDefaults::standard().get(DeeplinkManager::kReferrerDefault), Value("utm=mail"));
  // A channel page opened by this manager's reply carries the referrer as its referral type.
  manager->channelTokenParseSuccess(Value{{"id", "5800001"}, {"name", "Rainy Evenings"}});
  ASSERT_EQ(pages->channels.size(), 1u);
  EXPECT_EQ(pages->channels[0].referralType, "utm=mail");
  EXPECT_EQ(pages->channels[0].channelName, "Rainy Evenings");
}

TEST_F(DeepLinkTest, TriggerAndAdEventsCarryTheirSources) {
  start();
  // Counts are taken after start() and compared as differences, so events already recorded do not
  // disturb the result.
  const int clicksBefore = countEvents(DeeplinkManager::kClickEvent);
  const int triggersBefore = countEvents(DeeplinkManager::kLinkTriggerEvent);
  auto manager = DeeplinkManager::create();
  // The three links together add a single trigger event; the first has no referrer at all.
  manager->parseTriggerEvent("melvo://play/song/T");
  manager->parseTriggerEvent("melvo://play/song/T?referrer=utm=mail");
  manager->parseTriggerEvent("melvo://play/song/T?referrer=sec_id=4%26utm=mail%26broken");
  Value tracking = Value::object();
  // The tracking object is filled in place. From the second call ad_name becomes sec_title and
  // cat_id becomes sec_id, still a number, while "other" is dropped. The two calls together add
  // one click event.
  manager->sendAdInformation(Value::object(), tracking);
  manager->sendAdInformation(Value{{"ad_name", "Spring"}, {"cat_id", 7}, {"other", 1}}, tracking);
  EXPECT_EQ(tracking, Value::parse(R"({"bot_src":{"sec_title":"Spring","sec_id":7}})"));
  EXPECT_EQ(countEvents(DeeplinkManager::kLinkTriggerEvent), triggersBefore + 1);
  EXPECT_EQ(countEvents(DeeplinkManager::kClickEvent), clicksBefore + 1);
}

TEST(DeepLinkQuery, SplitsTheQueryIntoKeysAndValues) {
  // "+" has to become a space before percent codes are decoded; in the other order the encoded
  // plus in %41%2B would be lost and "A+" would read "A ". The fragment is not part of the last
  // value.
  EXPECT_EQ(DeeplinkManager::queryURL("melvo://x?a=1&b=two+words&c=%41%2B#frag"),
            Value::parse(R"({"a":"1","b":"two words","c":"A+"})"));
  // One part without "=" empties the whole result, so even a=1 is not returned.
  EXPECT_EQ(DeeplinkManager::queryURL("melvo://x?a=1&flag"), Value::object());
  EXPECT_EQ(DeeplinkManager::queryURL("melvo://x"), Value::object());
}

TEST_F(DeepLinkTest, CreateLinkOpensTheNewPlaylistDialogAndUnsupportedLinksShowTheServiceMessage) {
  start();
  UserData::singleton().setLoggedIn(true);
  DeeplinkManager::create()->parseCreateDeeplink("melvo://create/album/x");
  EXPECT_TRUE(toasts->log.empty());
  // "Playlist" is accepted with a capital letter, whereas the album link before it shows nothing.
  DeeplinkManager::create()->parseCreateDeeplink("melvo://create/Playlist/x");
  ASSERT_EQ(toasts->log.size(), 1u);
  // rfind with position 0 tests for a prefix, so the kind of entry is checked and its text is left
  // open.
  EXPECT_EQ(toasts->log[0].rfind("modal ", 0), 0u);

  toasts->log.clear();
  // The link comes with a single slash after the scheme and must be sent to the service with two.
  DeeplinkManager::create()->handleUnsupportedDeeplink("melvo:/dance/party");
  ASSERT_TRUE(settle());
  const auto requests = service.requestsFor(DeeplinkManager::kUnsupportedMethod);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("deeplink"), "melvo://dance/party");
  ASSERT_EQ(toasts->log.size(), 1u);
  EXPECT_EQ(toasts->log[0].rfind("toast 3 ", 0), 0u);
}

}  // namespace
}  // namespace melvo
