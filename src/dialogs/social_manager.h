#pragma once
// `SocialManager`: the service calls that make the signed-in user follow or stop following an
// artist, a playlist, a chart, a user, a show or a channel, and the one notification that
// announces the outcome to every screen ("com.melvo.socialmanager.followupdate", owned with the
// library's own success form by MyLibraryManager). The library's like/follow toggle reaches it
// through SocialActionsPort, which installDialogs registers.
//
// Follow-update userInfo: "status" ("success" or "error"), "type" (the action, "follow" or
// "unfollow"), "typeID" and "personType" as the caller passed them, and with "error" a
// "reason" for the user.
//
// Also the six further social calls no part of the system sends (tagging, following and
// follower lists, follow counts, social-network friends, user details).
//
// No state: every call carries its type and id into its reply handlers; repeated taps send
// repeated calls. Main thread only; replies arrive on the main loop.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

namespace platform {
class World;
}

class SocialManager {
 public:
  static constexpr const char* kFollowMethod = "social.follow";
  static constexpr const char* kUnfollowMethod = "social.unfollow";
  static constexpr const char* kFollowAction = "follow";
  static constexpr const char* kUnfollowAction = "unfollow";
  static constexpr const char* kStatusSuccess = "success";
  static constexpr const char* kStatusError = "error";
  static constexpr const char* kGenericReason =
      "Looks like something went wrong. Please try again, or contact support for more assistance.";
  static constexpr const char* kServerReason = "server";
  static constexpr const char* kTagSucceededToast = "Tag Succeeded";

  // The shared instance (made on first use, kept for the World's life).
  static SocialManager& getSingleton();

  // Starts the call; nothing happens when either argument is missing (nullptr). The outcome
  // arrives as the follow-update notification.
  void follow(const std::string* type, const std::string* typeID);
  void unfollow(const std::string* type, const std::string* typeID);

  // The reply handlers of the two calls.
  void followSuccess(const Value& reply, const std::string& type, const std::string& typeID);
  void unfollowSuccess(const Value& reply, const std::string& type, const std::string& typeID);

  // ---- the idle calls
  void tagUsers(const std::string* type, const std::string* typeID, const std::vector<std::string>* userIds);
  void getFollowingDetails(const std::string* userId, const std::string* type, std::int32_t page,
                           const std::string* sortOrder);
  void getFollowersDetails(const std::string* userId, std::int32_t page, const std::string* sortOrder);
  void getFollowCounts(const std::string* userId);
  void getFBFriends();
  void getUserDetails(const std::string* userId);
  void tagSuccess(const Value& reply);

 private:
  void send(bool isFollow, const std::string* type, const std::string* typeID);
  void handleReply(bool isFollow, const Value& reply, const std::string& type, const std::string& typeID);
  static void postFailure(bool isFollow, const OptionalError& error, const std::string& type,
                          const std::string& typeID);
};

// Registers SocialActionsPort (the library's follow toggle), answered by the shared manager;
// part of installDialogs.
void installSocialActions(platform::World& world);

}  // namespace melvo
