#pragma once
// `UserProfileVC`, the page of a user of the service: "user.getDetails" fetched, the header with
// the user's name and picture, and the recently played songs, public playlists and the "People"
// counts as client sections (a layout of its own when the reply brings none). Follow updates
// keep the follow state and the follower count; the lists behind "More Playlists",
// "Followers" and "Following" do not exist. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class UserProfileVC : public DetailVC {
 public:
  static constexpr const char* kDetailsMethod = "user.getDetails";
  static constexpr int kUserProfileViewType = 1401;

  UserProfileVC();
  static std::shared_ptr<UserProfileVC> create();
  const char* className() const override { return "UserProfileVC"; }

  void viewDidLoad() override;
  void fetchData();
  void parseProfileData(const Value& reply);
  void initModules() override;
  void initData();
  void initHeaderActions();
  Value getClientModule(const std::string& key, const Value& module) override;
  void followUpdate(const platform::Notification& notification) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  // The layout used when the reply has no modules.
  Value getFallbackProfileModules() const;
  // The lists behind "More Playlists", "Followers" and "Following" are absent.
  void morePlaylists() {}
  void loadFollowers() {}
  void loadFollowing() {}
  std::string pageEntityId() const override { return userID; }

  // ---- properties
  std::string userID;
  std::string userName;

  // ---- state (tests read it)
  std::uint64_t followerCount() const { return followerCount_; }
  std::uint64_t followingCount() const { return followingCount_; }
  bool isSelf() const { return isSelf_; }
  const Value& topPlaylists() const { return topPlaylists_; }

 protected:
  std::string emptyStateWord() const override { return "user"; }

 private:
  Value topPlaylists_ = Value::array();
  Value recentSongs_ = Value::array();
  Value playlistCount_;
  std::uint64_t followerCount_ = 0;
  std::uint64_t followingCount_ = 0;
  bool isSelf_ = false;
};

}  // namespace melvo
