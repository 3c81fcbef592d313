// The user profile page against the local service: the fallback layouts, the own profile, the
// empty states, follow updates (this user, another user, a playlist, a failure), the follow
// deep link, and the "more" rows that open nothing.
#include <gtest/gtest.h>

#include "detail/detail_fixture.h"
#include "detail/user_profile_vc.h"
#include "service/user_data.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

constexpr const char* kNadia = "5510001";

// openUser() only starts a page and loaded() waits for it, so a test can script the reply first
// and then decide what to check. Pages built by hand, as in the follow link test, can use the same
// wait.
class UserProfileTest : public DetailTest {
 protected:
  std::shared_ptr<UserProfileVC> openUser(const std::string& id = kNadia) {
    const Value tile = {{"id", id}, {"userId", id}, {"type", "user"}, {"title", "Nadia Ferrow"}};
    auto page = std::dynamic_pointer_cast<UserProfileVC>(DetailPageFactory::getViewType(31, tile, nullptr, root, nullptr));
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  // True means that loading has ended, not that it succeeded, since the empty state also ends the
  // wait. The page must not be null.
  bool loaded(const std::shared_ptr<UserProfileVC>& page) {
    const bool ok = waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    return ok;
  }
  // A profile reply without modules.
  Value profile(int playlists, int recentSongs, int playlistCount) {
    // The playlist count is a parameter of its own, apart from the number of playlists listed, and
    // the follower and following numbers are fixed so that tests can compute from them.
    Value reply = {{"username", "nadiaferrow"},
                   {"is_followed", false},
                   {"playlist_count", playlistCount},
                   {"followed_by", {{"usersCount", 41}}},
                   {"following", {{"usersCount", 12}, {"artistsCount", 3}}},
                   {"playlists", Value::array()},
                   {"recent_songs", Value::array()}};
    // The ids run from "p0" upwards, and the follow test addresses the first playlist by that id.
    // The follower count is text, both inside "more_info" and on the playlist itself.
    for (int i = 0; i < playlists; ++i) {
      reply["playlists"].push_back(
          {{"id", "p" + std::to_string(i)}, {"type", "playlist"}, {"title", "List " + std::to_string(i)},
           {"more_info", {{"follower_count", "10"}}}, {"follower_count", "10"}});
    }
    for (int i = 0; i < recentSongs; ++i) reply["recent_songs"].push_back(detailSong("r" + std::to_string(i), "Song"));
    return reply;
  }
  // Writes each section as "title:items". A section without a title therefore reads ":1" when it
  // has one row.
  static std::vector<std::string> layout(const UserProfileVC& page) {
    std::vector<std::string> out;
    for (const auto& section : page.mediaData) {
      out.push_back(section.value("title", "") + ":" + std::to_string(MediaUtil_n::getContentsFrom(section).size()));
    }
    return out;
  }
  // Delivers the update through the same notification the page listens to, then runs the loop
  // until idle so the checks see its effect.
  void postFollow(const Value& info) {
    world().notifications().post(kFollowUpdateNotification, nullptr, info);
    world().runUntilIdle();
  }
};

TEST_F(UserProfileTest, FallbackLayouts) {
  struct Case {
    const char* name;
    int playlists, recent, count;
    std::vector<std::string> sections;  // title:items
  };
  // Of six playlists four are shown, and an untitled section adds one more row; with exactly four
  // that row is absent. Without recent songs "People" is left out as well, although the reply
  // still carries its counts.
  const Case cases[] = {
      {"6 playlists and recent songs", 6, 2, 6, {"Recently Played:2", "Playlists:4", ":1", "People:2"}},
      {"no recent songs: only the playlists", 6, 0, 6, {"Playlists:4", ":1"}},
      {"4 playlists: no more row, People third", 4, 2, 4, {"Recently Played:2", "Playlists:4", "People:2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script(UserProfileVC::kDetailsMethod, ScriptedReply::json(profile(c.playlists, c.recent, c.count)));
    auto page = openUser();
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(layout(*page), c.sections);
    EXPECT_EQ(page->viewType(), 1401);
    EXPECT_EQ(page->mediaDetails()["type"], "user");
    EXPECT_EQ(page->mediaDetails()["userId"], kNadia);
    for (const auto& section : page->mediaData) {
      if (section.value("title", "") != "People") continue;
      // The first count is followed_by's 41 users. The second adds followed users and artists, 12
      // + 3 = 15. Both are held as text.
      EXPECT_EQ(section["contents"][0]["meta"], "41");
      EXPECT_EQ(section["contents"][1]["meta"], "15");
    }
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(UserProfileTest, TheServiceProfileAndItsForm) {
  // Requests made before this point are dropped, so the count of one below covers this page alone.
  service.clearRequests();
  auto page = openUser();
  ASSERT_TRUE(loaded(page));
  const auto requests = service.requestsFor(UserProfileVC::kDetailsMethod);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("uid").value_or(""), kNadia);
  EXPECT_EQ(layout(*page), (std::vector<std::string>{"Recently Played:3", "Playlists:4", ":1", "People:2"}));
  EXPECT_FALSE(page->isSelf());
}

TEST_F(UserProfileTest, EmptyStates) {
  // The first case has no scripted reply, so the service itself answers for an id it does not
  // know. The others replace the reply for a known user with an error status, a connection cut in
  // the middle of the body, or the wrong JSON type.
  expectEmptyStates(UserProfileVC::kDetailsMethod,
                    {{"an unknown user", "5519999", std::nullopt},
                     {"status error", kNadia, ScriptedReply::json(Value{{"status", "error"}})},
                     {"a dropped connection", kNadia, ScriptedReply::dropConnection(localservice::DropMode::kMidBody)},
                     {"not a record", kNadia, ScriptedReply::json(Value::array())}},
                    [&](const std::string& id) { return openUser(id); });
}

TEST_F(UserProfileTest, FollowUpdates) {
  Value reply = profile(2, 1, 2);
  service.script(UserProfileVC::kDetailsMethod, ScriptedReply::json(reply));
  auto page = openUser();
  ASSERT_TRUE(loaded(page));
  // A copy taken by value, so it keeps the sections as they were before the updates and can be
  // compared at the end.
  const auto peopleBefore = page->mediaData;
  struct Case {
    const char* name;
    Value info;
    std::uint64_t followers;
    bool followed;
    std::string firstListFollowers;
  };
  // The cases run in order on one page, so each expected row includes what came before. Followers
  // go from 41 to 42 and stay there through the ignored and failed updates; the playlist goes from
  // 10 to 11; the last unfollow brings the user back to 41 and leaves the playlist at 11.
  const Case cases[] = {
      {"this user followed", {{"status", "success"}, {"type", "follow"}, {"personType", "user"}, {"typeID", kNadia}}, 42, true, "10"},
      {"another user: ignored", {{"status", "success"}, {"type", "unfollow"}, {"personType", "user"}, {"typeID", "5510002"}}, 42, true, "10"},
      {"a failure: nothing changes", {{"status", "failure"}, {"type", "unfollow"}, {"personType", "user"}, {"reason", "No"}}, 42, true, "10"},
      {"a playlist of the profile followed", {{"status", "success"}, {"type", "follow"}, {"personType", "playlist"}, {"typeID", "p0"}}, 42, true, "11"},
      {"this user unfollowed", {{"status", "success"}, {"type", "unfollow"}, {"personType", "user"}, {"typeID", kNadia}}, 41, false, "11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    postFollow(c.info);
    EXPECT_EQ(page->followerCount(), c.followers);
    EXPECT_EQ(page->isFollowed, c.followed);
    EXPECT_EQ(page->topPlaylists()[0].value("follower_count", ""), c.firstListFollowers);
  }
  // The sections are not rebuilt: "People" keeps the count it was built with.
  EXPECT_EQ(page->mediaData, peopleBefore);
}

TEST_F(UserProfileTest, TheOwnProfileIsNotFollowed) {
  struct Case {
    const char* name;
    bool signedIn;
    const char* username;
    bool self;
  };
  const Case cases[] = {
      {"the signed-in user's own profile", true, "nadiaferrow", true},
      {"another user's profile", true, "orrinmalacha", false},
      {"a profile without a user name, nobody signed in", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The state carries the user name even when nobody is signed in. The third case pairs that
    // with an empty profile name, which must not count as the user's own.
    const Value state = {{"user_logged_in", c.signedIn ? 1 : 0}, {"username", "nadiaferrow"}};
    UserData::singleton().setLoggedInState(&state);
    Value reply = profile(1, 1, 1);
    reply["is_followed"] = true;
    reply["username"] = c.username;
    service.script(UserProfileVC::kDetailsMethod, ScriptedReply::json(reply));
    auto page = openUser();
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->isSelf(), c.self);
    // Each reply says "is_followed" is true, so an own profile reading false shows that the page
    // overrides the reply, while other profiles keep it.
    EXPECT_EQ(page->isFollowed, !c.self);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(UserProfileTest, AFollowLinkFollowsTheUser) {
  UserData::singleton().setLoggedIn(true);
  // Both sides need a signed-in user: the line above covers the client, this one the service that
  // receives the follow request.
  service.setState("signed_in", "u1");
  service.clearRequests();
  auto page = UserProfileVC::create();
  page->userID = kNadia;
  // Set before the page is pushed, as the page acts on it while loading. It is cleared once used,
  // which the last check confirms, so the follow is sent once.
  page->shouldFollow = true;
  nc->push(page, false);
  page->view();
  ASSERT_TRUE(loaded(page));
  settle();
  const auto follows = service.requestsFor("social.follow");
  ASSERT_EQ(follows.size(), 1u);
  EXPECT_EQ(follows[0].param("type").value_or(""), "user");
  EXPECT_EQ(follows[0].param("entity_id").value_or(""), kNadia);
  EXPECT_FALSE(page->shouldFollow);
}

TEST_F(UserProfileTest, MoreRowsOpenNothing) {
  auto page = openUser();
  ASSERT_TRUE(loaded(page));
  const auto depth = nc->viewControllers().size();
  for (std::size_t s = 0; s < page->mediaData.size(); ++s) {
    // Only sections of type 111 are tapped; rows of other sections may open pages and would change
    // the depth compared below.
    if (page->mediaData[s].value("type", 0) != 111) continue;
    for (std::size_t r = 0; r < MediaUtil_n::getContentsFrom(page->mediaData[s]).size(); ++r) {
      page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(static_cast<long>(r), static_cast<long>(s)));
      world().runUntilIdle();
    }
  }
  // An unchanged stack rules out a pushed page, and the check after it rules out a presented one.
  EXPECT_EQ(nc->viewControllers().size(), depth);
  EXPECT_EQ(page->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace melvo::test
