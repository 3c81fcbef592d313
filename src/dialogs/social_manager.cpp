/*
 * Sends follow and unfollow requests to the service and announces their outcome, next to further
 * social calls that mostly discard their replies. A request goes from follow or unfollow into
 * send, which copies the type and id into both callbacks. A reply then passes through
 * followSuccess or unfollowSuccess into handleReply, an error goes to postFailure, and both end in
 * postFollowUpdate. The manager remembers nothing between calls, so overlapping requests are told
 * apart only by the type and id they carry.
 */
#include "dialogs/social_manager.h"

#include <memory>

#include "foundation/value_guards.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "platform/runtime/world.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace {

constexpr const char* kSocialTagMethod = "social.tag";
constexpr const char* kFollowingDetailsMethod = "social.getFollowingDetails";
constexpr const char* kFollowersDetailsMethod = "social.getFollowersDetails";
constexpr const char* kFollowCountsMethod = "social.getFollowCounts";
constexpr const char* kSocialFriendsMethod = "social.getFBFriends";
constexpr const char* kUserDetailsMethod = "user.getDetails";

// The World is looked up when the post is made, so a late reply is announced in the World that is
// current on its arrival, not in one remembered from the time of sending.
void postFollowUpdate(Value userInfo) {
  platform::World::current().notifications().post(MyLibraryManager::kFollowUpdateNotification, nullptr, userInfo);
}

// Mind the crossed names: the caller's type goes out as "personType", while "type" holds the
// action. A followed artist with id 12 gives status "success", type "follow", typeID "12" and
// personType "artist".
Value followUpdate(const char* status, const char* action, const std::string& type, const std::string& typeID) {
  return Value{{"status", status}, {"type", action}, {"typeID", typeID}, {"personType", type}};
}

// The idle calls read a reply's status and keep nothing.
void readStatusOnly(const Value& reply) { (void)Util::get(reply, "status"); }

// Page 0 is sent as "1"; other numbers pass unchanged, so 1 and 0 ask for the same page and -1
// goes out as "-1".
std::string pageText(std::int32_t page) { return std::to_string(page == 0 ? 1 : page); }

// The library's follow toggle, answered by the shared manager.
class SocialActions final : public SocialActionsPort {
 public:
  // The port hands over references, so the manager's null checks never stop a call made this way.
  // The pointers need to last only for the call, because send copies the strings before it
  // returns.
  void follow(const std::string& type, const std::string& typeID) override {
    SocialManager::getSingleton().follow(&type, &typeID);
  }
  void unfollow(const std::string& type, const std::string& typeID) override {
    SocialManager::getSingleton().unfollow(&type, &typeID);
  }
};

}  // namespace

SocialManager& SocialManager::getSingleton() { return platform::World::current().service<SocialManager>(); }

void SocialManager::follow(const std::string* type, const std::string* typeID) {
  send(true, type, typeID);
}

void SocialManager::unfollow(const std::string* type, const std::string* typeID) {
  send(false, type, typeID);
}

void SocialManager::send(bool isFollow, const std::string* type, const std::string* typeID) {
  // Must stay ahead of the url, which dereferences both pointers. A refused call posts no
  // notification either.
  if (type == nullptr || typeID == nullptr) return;
  const std::string url = Util::constructApiRequest(isFollow ? kFollowMethod : kUnfollowMethod,
                                                    Value{{"type", *type}, {"entity_id", *typeID}});
  // The callbacks own copies of both strings, since the caller's may be gone when the answer
  // arrives. They capture no pointer to the manager: the success side looks it up again and the
  // failure side needs no instance.
  API::GETURL(
      url, nullptr, true, false,
      [type = *type, typeID = *typeID, isFollow](const Value& json) {
        auto& manager = getSingleton();
        isFollow ? manager.followSuccess(json, type, typeID) : manager.unfollowSuccess(json, type, typeID);
      },
      [isFollow, type = *type, typeID = *typeID](const OptionalError& error) {
        postFailure(isFollow, error, type, typeID);
      });
}

void SocialManager::followSuccess(const Value& reply, const std::string& type, const std::string& typeID) {
  handleReply(true, reply, type, typeID);
}

void SocialManager::unfollowSuccess(const Value& reply, const std::string& type, const std::string& typeID) {
  handleReply(false, reply, type, typeID);
}

// Ends in one notification or in silence. {"status":"success"} posts a success, while an empty
// dictionary or an unknown status posts nothing, so a screen cannot count on hearing back after
// each call.
void SocialManager::handleReply(bool isFollow, const Value& reply, const std::string& type,
                                const std::string& typeID) {
  const char* action = isFollow ? kFollowAction : kUnfollowAction;
  // The follow handler counts the reply's elements and reads it as a dictionary, so a list
  // with elements is a reply it cannot read; the unfollow handler ignores anything but a
  // non-empty dictionary.
  if (!reply.is_object()) {
    if (isFollow && reply.is_array() && !reply.empty()) {
      Value info = followUpdate(kStatusError, action, type, typeID);
      info["reason"] = kGenericReason;
      postFollowUpdate(std::move(info));
    }
    return;
  }
  const Value* status = Util::get(reply, "status");
  if (reply.empty() || status == nullptr) return;
  // A status that is not a string, such as 200, reads as empty text and leaves through the silent
  // return below.
  const std::string statusText = status->is_string() ? status->get<std::string>() : "";
  if (statusText == kStatusSuccess) {
    postFollowUpdate(followUpdate(kStatusSuccess, action, type, typeID));
    return;
  }
  // An "error" reply carries its reason in "error_message"; the service's failure envelope
  // carries it in error.msg and is an error all the same. Without a reason, the generic one.
  std::string reason;
  if (statusText == kStatusError) {
    reason = Util::checkAndReturnString(Util::get(reply, "error_message"));
  } else if (statusText == "failure") {
    // {"status":"failure","error":{"msg":"Busy"}} is posted with status "error" and reason "Busy";
    // observers never see the word "failure" as a status.
    reason = Util::checkAndReturnString(Util::get(Util::get(reply, "error"), "msg"));
  } else {
    return;
  }
  Value info = followUpdate(kStatusError, action, type, typeID);
  info["reason"] = reason.empty() ? kGenericReason : reason;
  postFollowUpdate(std::move(info));
}

// Posts for every failed call, unlike handleReply, which may stay silent. A missing error and an
// error without a message both give kServerReason, a short word where handleReply falls back to a
// full sentence.
void SocialManager::postFailure(bool isFollow, const OptionalError& error, const std::string& type,
                                const std::string& typeID) {
  const char* action = isFollow ? kFollowAction : kUnfollowAction;
  std::string reason = error ? Util::checkAndReturnString(Util::get(error->userInfo, "message")) : "";
  Value info = followUpdate(kStatusError, action, type, typeID);
  info["reason"] = reason.empty() ? kServerReason : reason;
  postFollowUpdate(std::move(info));
}

// ---- the idle calls

void SocialManager::tagUsers(const std::string* type, const std::string* typeID,
                             const std::vector<std::string>* userIds) {
  // An empty list of users is not refused: the request then goes out with an empty "uids".
  if (type == nullptr || typeID == nullptr || userIds == nullptr) return;
  std::string uids;
  // The separator goes in front of an id once there is text before it, so "7" and "9" give "7;9"
  // with nothing trailing. An empty first id leaves no mark: "" and "9" give "9".
  for (const auto& id : *userIds) uids += (uids.empty() ? "" : ";") + id;
  const std::string url =
      Util::constructApiRequest(kSocialTagMethod, Value{{"type", *type}, {"entity_id", *typeID}, {"uids", uids}});
  // The empty failure handler drops errors, so an alert can come only from a reply.
  API::POSTURL(
      url, nullptr, true, [](const Value& json) { getSingleton().tagSuccess(json); }, [](const OptionalError&) {});
}

// Tells the user directly with an alert and posts no notification. A status other than the two
// tested shows nothing.
void SocialManager::tagSuccess(const Value& reply) {
  const std::string status = Util::checkAndReturnString(Util::get(reply, "status"));
  if (status == kStatusSuccess) {
    app_ports::simpleAlert(kTagSucceededToast, AppAlertConfirmation);
  } else if (status == kStatusError) {
    app_ports::simpleAlert(Util::checkAndReturnString(Util::get(reply, "error_message")), AppAlertError);
  }
}

void SocialManager::getFollowingDetails(const std::string* userId, const std::string* type, std::int32_t page,
                                        const std::string* sortOrder) {
  // Missing arguments fall back to defaults here instead of stopping the call, and without a user
  // id the "uid" parameter is left out altogether.
  Value params = {{"type", type != nullptr ? *type : "all"},
                  {"p", pageText(page)},
                  {"sort_order", sortOrder != nullptr ? *sortOrder : "decreasing"}};
  if (userId != nullptr) params["uid"] = *userId;
  API::POSTURL(Util::constructApiRequest(kFollowingDetailsMethod, params), nullptr, true, readStatusOnly,
               [](const OptionalError&) {});
}

void SocialManager::getFollowersDetails(const std::string* userId, std::int32_t page, const std::string* sortOrder) {
  Value params = {{"p", pageText(page)}, {"sort_order", sortOrder != nullptr ? *sortOrder : "decreasing"}};
  if (userId != nullptr) params["uid"] = *userId;
  API::POSTURL(Util::constructApiRequest(kFollowersDetailsMethod, params), nullptr, true, readStatusOnly,
               [](const OptionalError&) {});
}

void SocialManager::getFollowCounts(const std::string* userId) {
  // The counts have no default user, so unlike the two list calls this one stops without an id.
  if (userId == nullptr) return;
  API::GETURL(Util::constructApiRequest(kFollowCountsMethod, Value{{"uid", *userId}}), nullptr, true, false,
              readStatusOnly, [](const OptionalError&) {});
}

void SocialManager::getFBFriends() {
  API::GETURL(Util::constructApiRequest(kSocialFriendsMethod, nullptr), nullptr, true, false, readStatusOnly,
              [](const OptionalError&) {});
}

void SocialManager::getUserDetails(const std::string* userId) {
  if (userId == nullptr) return;
  // The user id travels in the form argument, not in the url as in the other calls.
  const Value form = {{"uid", *userId}};
  API::POSTURL(Util::constructApiRequest(kUserDetailsMethod, nullptr), &form, true, readStatusOnly,
               [](const OptionalError&) {});
}

// Registers only the stateless adapter. The manager is not touched here; the adapter asks for it
// on each call.
void installSocialActions(platform::World& world) { platform::setService<SocialActionsPort>(world, std::make_shared<SocialActions>()); }

}  // namespace melvo
