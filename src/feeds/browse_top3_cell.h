#pragma once
// The browse page's row of three entry tiles: `BrowseTop3Cell` places three `BrowseTop3Item`s
// (artwork with the entry's title over it) side by side; a tap runs the action of the entry
// the tile shows. Built in code, mode-aware, no selection highlight. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view_cell.h"

namespace melvo::platform {
class ImageView;
class Label;
class TableView;
}  // namespace melvo::platform

namespace melvo {

class BrowseTop3Item : public platform::Button {
 public:
  static constexpr platform::CGFloat kRadius = 3;
  static constexpr std::uint32_t kArtColour = 0x121212;

  explicit BrowseTop3Item(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<BrowseTop3Item> create(const platform::Rect& frame) {
    return View::make<BrowseTop3Item>(frame);
  }
  const char* className() const override { return "BrowseTop3Item"; }
  void didCreate() override;

  void initUI();
  void updateUIMode();
  const std::shared_ptr<platform::Label>& label() const { return label_; }
  const std::shared_ptr<platform::ImageView>& image() const { return image_; }

 private:
  platform::ViewPtr bevel_;
  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::ImageView> image_;
};

class BrowseTop3Cell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static std::string reuseId() { return "BrowseTop3Cell"; }
  static constexpr int kTiles = 3;
  static constexpr double kGutter = 3;
  static constexpr double kMargin = 27;
  // An entry's block: entries are JSON, so the screen hands the block of each entry.
  using ActionFor = std::function<std::function<void()>(const Value& entry)>;

  BrowseTop3Cell(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
                 std::weak_ptr<platform::TableView> parentTable);
  static std::shared_ptr<BrowseTop3Cell> create(const std::string& reuseIdentifier = reuseId(),
                                                const std::shared_ptr<platform::TableView>& parentTable = nullptr);
  const char* className() const override { return "BrowseTop3Cell"; }
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  // Up to three entries (title, artwork); anything but a non-empty array changes nothing.
  // Entries past the third have no tile and are skipped.
  void setData(const Value& entries, const ActionFor& actionFor = {});
  double availableWidth() const;
  void layoutSubviews() override;
  // Runs the action of the entry the tile (by its tag) shows; nothing when it has none.
  void handleTap(platform::Control& sender);

  const std::vector<std::shared_ptr<BrowseTop3Item>>& items() const { return items_; }
  const Value& rowData() const { return rowData_; }
  double width = 0;

 private:
  Value rowData_ = Value::array();
  std::vector<std::shared_ptr<BrowseTop3Item>> items_;
  std::vector<std::function<void()>> actions_;
  std::weak_ptr<platform::TableView> parentTable_;
};

}  // namespace melvo
