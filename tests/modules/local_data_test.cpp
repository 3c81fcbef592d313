// The local-data observers the server-list screens share: a language change only marks the
// screen, a successful follow or unfollow reaches the library once per live screen, and a
// screen that is gone hears nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../library/library_service_fixture.h"
#include "modules/local_data.h"

namespace melvo::test {
namespace {

// Drives the local-data observers through the notification centre: the tests register screens,
// post a notification, let the work settle, and then read the screen's cookiesUpdated flag, the
// requests the service recorded and the library's contents. Screen adds nothing of its own, so
// what runs is the registration and handling in LocalDataProtocol. Screens destroyed after
// registering stand beside live ones to show that their observers end with them.
class Screen : public LocalDataProtocol {};

class LocalDataTest : public LibraryServiceTest {
 protected:
  void postFollow(const Value& info) {
    world().notifications().post(MyLibraryManager::kFollowUpdateNotification, nullptr, info);
  }
  std::size_t detailRequests() { return service.requestsFor("library.getDetails").size(); }
};

TEST_F(LocalDataTest, ALanguageChangeMarksEveryRegisteredScreenAndNothingElse) {
  Screen registered, unregistered;
  auto gone = std::make_unique<Screen>();
  registered.registerForLocalDataUpdate();
  registered.registerForLocalDataUpdate();  // a second call adds nothing
  gone->registerForLocalDataUpdate();
  gone.reset();

  world().notifications().post(LocalDataProtocol::kLanguageChangeNotification);
  EXPECT_TRUE(registered.cookiesUpdated);
  EXPECT_FALSE(unregistered.cookiesUpdated);

  // A library change marks nothing and asks the service for nothing.
  registered.cookiesUpdated = false;
  world().notifications().post(MyLibraryDB::kUpdatedNotification, nullptr, Value{{"id", "1"}, {"type", "song"}});
  ASSERT_TRUE(settle());
  // The flag was lowered by hand before the post, so a true here could come only from the library
  // notification.
  EXPECT_FALSE(registered.cookiesUpdated);
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(LocalDataTest, ASuccessfulFollowReachesTheLibraryOncePerLiveScreen) {
  Screen first, second;
  auto gone = std::make_unique<Screen>();
  for (Screen* s : {&first, &second, gone.get()}) s->registerForLocalDataUpdate();
  gone.reset();
  service.clearRequests();

  postFollow({{"status", "success"}, {"typeID", kSong1}, {"personType", "song"}, {"type", "follow"}});
  ASSERT_TRUE(settle());
  // Three screens registered and one was destroyed before the post, so 3 - 1 = 2 requests; a third
  // would mean the dead screen's observer still ran.
  EXPECT_EQ(detailRequests(), 2u);
  EXPECT_EQ(lastParam("library.getDetails", "entity_ids"), kSong1);
  EXPECT_TRUE(library().checkIfEntityExists(kSong1));

  postFollow({{"status", "success"}, {"typeID", kSong1}, {"personType", "song"}, {"type", "unfollow"}});
  ASSERT_TRUE(settle());
  EXPECT_FALSE(library().checkIfEntityExists(kSong1));
  EXPECT_EQ(lastParam("library.delete", "entity_ids"), kSong1);
}

TEST_F(LocalDataTest, AnUnsuccessfulOrIncompleteFollowUpdateChangesNothing) {
  Screen screen;
  screen.registerForLocalDataUpdate();
  const Value complete = {{"status", "success"}, {"typeID", kSong1}, {"personType", "song"}, {"type", "follow"}};
  std::vector<Value> updates;
  updates.push_back(Value());                       // no user info at all
  // Four keys, each tried once absent and once as the number 7, give eight updates. With the
  // empty, the failed and the unknown-type update, eleven are posted.
  for (const char* key : {"status", "typeID", "personType", "type"}) {
    Value missing = complete;
    missing.erase(key);
    updates.push_back(missing);
    Value notText = complete;
    notText[key] = 7;
    updates.push_back(notText);
  }
  Value failed = complete;
  failed["status"] = "failure";
  updates.push_back(failed);
  Value otherType = complete;
  otherType["type"] = "block";
  updates.push_back(otherType);

  service.clearRequests();
  // All the updates go out before the one settle, so the zero below covers the whole list but does
  // not tell which update got through.
  for (const Value& update : updates) postFollow(update);
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_FALSE(library().checkIfEntityExists(kSong1));
}

}  // namespace
}  // namespace melvo::test
