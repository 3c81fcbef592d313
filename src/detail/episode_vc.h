#pragma once
// `EpisodeVC`, the page of one episode of a show: "show.getEpisodeDetails" gives the episode and
// the modules of its sections; without modules the page makes "About" (the description row)
// and "Starring" (the episode's artists). Opened from anywhere but its show's page, it starts
// with the "More Episodes" row leading to the show. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/detail_vc.h"

namespace melvo {

class EpisodeVC : public DetailVC {
 public:
  static constexpr int kEpisodeViewType = 11;
  static constexpr const char* kDetailsMethod = "show.getEpisodeDetails";
  static constexpr const char* kPageViewEvent = "iphone:episode_detail:ui::view;";

  static std::shared_ptr<EpisodeVC> create();
  const char* className() const override { return "EpisodeVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Episode; }
  std::string pageEntityId() const override { return episodeId; }

  void viewDidLoad() override;
  void fetchData();
  void parseData(const Value& reply);
  void initModules() override;
  void initData();
  void initHeaderActions();
  Value getClientModule(const std::string& key, const Value& module) override;
  void followUpdate(const platform::Notification& notification) override;
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void setTrackingIdPrefix();
  Value getFallbackEpisodeModules() const;
  Value getEpisode() const;
  const std::string& getTrackingIdStr() const { return trackingIdStr_; }
  void setEpisode(const Value& episode) { mediaDetails_ = episode.is_object() ? episode : Value::object(); }

  std::string episodeId;
  std::string episodeName;
  std::string episodeImage;
  std::weak_ptr<platform::ViewController> parentVC;
  std::string parentIdStr;
  std::string referralType;

 protected:
  std::string emptyStateWord() const override { return "episode"; }

 private:
  // The episode's artists: primary first, then the others.
  Value starringArtists() const;
  bool openedFromShowPage() const;
  std::string trackingIdStr_;
};

}  // namespace melvo
