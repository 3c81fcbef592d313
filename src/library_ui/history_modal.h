#pragma once
// `HistoryModal`, the recent-history sheet the empty player opens from its history row: the
// newest 20 stored play queues and a last row "View Full History" that leads to the listening
// history screen. Every tap dismisses the sheet and acts afterwards: a stored station starts
// playing, any other record opens its page (the player, when open, is dismissed first), "View
// Full History" pushes the history screen, or, offline, says so. The rows are read once when
// the contents are built. Main thread only.
#include <memory>
#include <string>

#include "dialogs/modal_vc.h"
#include "platform/runtime/value.h"

namespace melvo {

class HistoryModal : public ModalVC {
 public:
  static constexpr const char* kFullHistoryTitle = "View Full History";
  static constexpr const char* kOfflineTitle = "You're Currently Offline";
  static constexpr const char* kOfflineMessage = "Please go online to view your full history.";
  static constexpr std::size_t kMaxRows = 20;
  static constexpr double kLastFooterHeight = 10;
  static constexpr double kNoHeight = 0.001;

  static std::shared_ptr<HistoryModal> create() { return std::make_shared<HistoryModal>(); }
  const char* className() const override { return "HistoryModal"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void initData();

  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override;
  platform::ViewPtr viewForHeader(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long section) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

  void loadFullHistoryView();
  // Unused by the system (no control calls it): back to the library tab's root, scrolled to the
  // row after its first section.
  void jumpToHistory();

  Value historyData = Value::array();
  std::shared_ptr<platform::TableView> table;

 protected:
  void initContents() override;

 private:
  // The action of a stored record, run once the sheet has gone.
  void openRecord(const Value& record, const Value& section, const platform::ImagePtr& image);
};

}  // namespace melvo
