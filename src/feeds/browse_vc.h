#pragma once
// `BrowseVC`, the browse page and root screen of the Browse tab: the channel catalogue of the
// browse data as a two-column grid of featured channels ("All Moods & Genres") followed by the
// list "More Channels". The page asks for "browse.getAll" at load and rebuilds when the browse
// data arrives. Created once by the application object (through RootScreens) and kept for the
// whole process. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "feeds/group_vc.h"

namespace melvo {

class BrowseVC : public GroupVC {
 public:
  static constexpr const char* kTitle = "Browse";
  static constexpr const char* kGridTitle = "All Moods & Genres";
  static constexpr const char* kMoreChannelsTitle = "More Channels";
  static constexpr const char* kGetAllMethod = "browse.getAll";
  static constexpr const char* kSurpriseMeTitle = "Surprise Me";
  static constexpr double kGridFooter = 15;
  static constexpr double kTop3Footer = 15;
  static constexpr double kSearchFooterExtra = 30;
  static constexpr double kTop3Gutters = 54 + 6;
  static constexpr double kTop3Aspect = 1.3333;

  BrowseVC();
  ~BrowseVC() override;
  const char* className() const override { return "BrowseVC"; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void iPadRefreshLayout() override;
  void initNavBarItems();

  // ---- table
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> estimatedHeightForRow(platform::TableView& table,
                                                         const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView& table, long section) override;

  // ---- data
  void initDataViaFilter(bool filtered) { initDataViaFilter(filtered, -1); }
  void initDataViaFilter(bool filtered, long animatingSection);
  void parseChannelData();
  Value getChannelData();
  void browsePageDataFetched(const platform::Notification& notification);
  void fetchMadeForYouPlaylists();
  void parseMadeForYouPlaylistsData(const Value& reply);
  void followUpdate(const platform::Notification& notification) override;

  // ---- properties
  Value channelGrid = Value::array();
  Value filteredChannels = Value::array();
  Value moreChannels = Value::array();
  Value filteredMoreChannels = Value::array();
  bool hasMoreChannels = false;
  Value surpriseMeTracking = Value::object();
  long channelsSection = 2;
  long madeForYouSection = 0;
  bool reloadingMadeForYou = false;
  bool showingSearchResults = false;
  bool searchFieldActive = false;

  // For tests: the sections "browse.getAll" last gave (not shown).
  const Value& madeForYouSections() const { return madeForYou_; }

 private:
  Value madeForYou_ = Value::array();
  std::vector<platform::NotificationCenter::Token> observers_;
};

using BrowseVCPtr = std::shared_ptr<BrowseVC>;

}  // namespace melvo
