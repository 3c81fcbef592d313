#pragma once
// `ShowVC`, the page of a show (podcast): "show.getHomePage" for one season in one episode order
// gives the show, its seasons and that season's episodes; the page makes its sections itself
// from the client modules "seasons" (the strip of season tiles, only with two seasons or more),
// "episodes" (with a "Sort" header action and the row to all episodes), "show_details" (the
// description row) and "show_starring". The chosen episode order is kept per show in the user
// defaults and wins over the opener's and the show's own.
//
// Each request is numbered and remembers the season and order it asked for: its episodes are
// cached under that season (when the order is still the one in force) and a reply of an older
// request, or one for a season or order changed since, is dropped. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detail/detail_vc.h"

namespace melvo {

class ShowVC : public DetailVC {
 public:
  static constexpr int kShowViewType = 10;
  static constexpr const char* kHomePageMethod = "show.getHomePage";
  static constexpr const char* kSortEvent = "iphone:show:toggle::click;";
  static constexpr const char* kNewestFirst = "Newest First";
  static constexpr const char* kOldestFirst = "Oldest First";
  static constexpr const char* kSortTitle = "Sort Episodes By";
  static constexpr const char* kNoEpisodesTitle = "Oops!";
  static constexpr const char* kNoEpisodesMessage = "Looks like none of the episode in this list are currently playable.";
  static constexpr double kSlideDelay = 0.5;

  static std::shared_ptr<ShowVC> create();
  const char* className() const override { return "ShowVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Show; }
  std::string pageEntityId() const override { return showId; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void fetchShowData();
  // A reply (or null: re-render from `showData`).
  void parseShowData(const Value& reply);
  void initModules() override;
  void initData();
  void initHeaderActions();
  void getShowDetailsWithoutModules();
  Value getClientModule(const std::string& key, const Value& module) override;
  std::string getCurrentShowSortOrderKey() const;
  Value getShowData() const override { return showData; }
  void sortTapped();
  void chooseSortOrder(const std::string& order);
  void slideToCurrentSeason();
  void playTapped();
  void updateBookmarkBadge(const platform::Notification& notification);
  void followUpdate(const platform::Notification& notification) override;

  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
  void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;

  // The play state of an episode row: 2 completed, 1 started, 0 not started.
  long playStateFor(const std::string& episodeId) const;

  std::string showId;
  std::string showName;
  std::string seasonId;
  std::string referralType;
  Value showData;
  bool shouldPlay = false;

  std::uint64_t currentSeason = 1;
  std::uint64_t seasonCount = 1;
  Value seasons;
  // Season number -> its episodes in the order in force.
  std::map<std::uint64_t, Value> episodesForSeason;
  std::string currentSortOrder;
  long seasonsSectionIndex = -1;
  Value bookmarkForEpisodes = Value::array();
  std::string trackingIdStr;

 protected:
  std::string emptyStateWord() const override { return "show"; }

 private:
  Value showRecord() const;
  std::vector<platform::NotificationCenter::Token> showObservers_;
};

// The description row of the show and episode pages (a section of type 200 whose item is the
// description, type 2200): filled, measured once per section and grown when tapped.
platform::TableViewCellPtr descriptionRowCell(DetailVC& page, platform::TableView& table, const platform::IndexPath& indexPath,
                                              const std::string& text);
// The artist rows of the starring sections: drawn, not tappable.
void inertArtistRow(const platform::TableViewCellPtr& cell);
// The tap: the row grows to the whole text when it has more. True when the row was one.
bool descriptionRowTap(DetailVC& page, platform::TableView& table, const platform::IndexPath& indexPath);
// The show and episode pages' own rows: an artist row of the starring sections does nothing, a
// description row grows. True when the row was one of them.
bool infoRowTap(DetailVC& page, platform::TableView& table, const platform::IndexPath& indexPath);

}  // namespace melvo
