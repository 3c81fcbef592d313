#pragma once
// `PlayerEmptyState`, the view that covers the player while the queue is empty: a three-line
// greeting over a rounded panel with a short quick-play menu. Online: "Search", "Weekly Top
// Songs" (when the launch data names the weekly chart), the first featured station that is not
// an artist's, and "Surprise Me" (a random surprise list replaces the queue). Offline: "Go
// Online" and "Shuffle Your Downloads", which change nothing. The menu is rebuilt when the
// launch data has been applied ("fetchHomePageStatus" with "success"). The host shows and
// hides it. Main thread only.
//
// The recent-history sheet belongs to the library screens, above this library: it is asked for
// through `HistoryModalPort`, which their install function answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"

namespace melvo {

class VideoPlayerVC;

// The recent-history sheet (`HistoryModal`) of the library screens.
class HistoryModalPort {
 public:
  virtual ~HistoryModalPort() = default;
  // Presents the sheet with its title, message and top source over the screen on top, animated.
  virtual void showHistoryModal(const std::string& title, const std::string& message, const Value& topSource) = 0;
};

class PlayerEmptyState : public platform::View,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
 public:
  static constexpr const char* kGreetingFirst = "\xF0\x9F\x98\xB4\xF0\x9F\x91\x8B";
  static constexpr const char* kGreetingSecond = "It\xE2\x80\x99s pretty quiet in here.";
  static constexpr const char* kGreetingThird = "Go find some tunes!";
  static constexpr const char* kSearchTitle = "Search";
  static constexpr const char* kWeeklyTitle = "Weekly Top Songs";
  static constexpr const char* kSurpriseTitle = "Surprise Me";
  static constexpr const char* kGoOnlineTitle = "Go Online";
  static constexpr const char* kShuffleDownloadsTitle = "Shuffle Your Downloads";
  static constexpr const char* kHistoryTitle = "Recently Played";
  static constexpr const char* kHistoryMessage = "Quick play from your history.";
  static constexpr double kSideInset = 27;
  static constexpr int kMenuRowHeightIndex = 8;
  static constexpr int kMenuType = 10;
  static constexpr int kFeaturedRadioMode = 10;

  // One row of the menu: what the row cell shows ("title", "icon", the flags) and what a tap does.
  struct MenuRow {
    Value item = Value::object();
    std::function<void()> action;
  };
  struct MenuSection {
    bool noHeader = false;
    int type = kMenuType;
    std::vector<MenuRow> contents;
  };

  explicit PlayerEmptyState(const platform::Rect& frame);
  // Nothing without a player screen.
  static std::shared_ptr<PlayerEmptyState> create(const std::shared_ptr<VideoPlayerVC>& player);
  const char* className() const override { return "PlayerEmptyState"; }

  void refreshData();
  void updateData() { refreshData(); }
  void refreshLayout();
  void updateUIMode();
  // The panel's height: the menu rows, capped so that the greeting, the bar and the controls fit.
  double height() const;

  // Row actions.
  void goToSearch();
  void surpriseMe();
  void openHistoryModal();
  void goOnline();
  void shuffleLibrary() {}

  // The menu's table.
  long numberOfSections(platform::TableView&) override { return static_cast<long>(quickPlayOptions.size()); }
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override { return 0.001f; }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

  std::vector<MenuSection> quickPlayOptions;
  std::shared_ptr<platform::Label> emptyLabel;
  platform::ViewPtr quickPlayWrap;
  std::shared_ptr<platform::TableView> quickPlayTable;
  platform::ViewPtr quickPlayBevel;

 private:
  void initUI();
  void initEmptyHeader();
  void initQuickPlayTable();
  platform::AttributedString greeting() const;
  double greetingHeight() const;
  std::size_t rowCount() const;
  std::function<void()> bind(void (PlayerEmptyState::*operation)());

  std::weak_ptr<VideoPlayerVC> player_;
  platform::NotificationCenter::Token homepageToken_;
  // Only the newest Surprise Me request may replace the queue.
  std::uint64_t surpriseGeneration_ = 0;
};

namespace player_ui_ports {
// The history sheet through its port; nothing when no library screens answer it.
void showHistoryModal(const std::string& title, const std::string& message, const Value& topSource);
}  // namespace player_ui_ports

}  // namespace melvo
