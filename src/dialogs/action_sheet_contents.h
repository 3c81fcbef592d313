#pragma once
// The contents of an action sheet (ModalVC types 10 to 14): the header of the item or title
// the sheet is about, a table of action rows grouped into sections, and the "Cancel" bar under
// the card. ModalVC owns one per sheet; it hands over the accepted rows in the order added and
// is told back which row was chosen (its index among them). Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"

namespace melvo {

class ModalHeader;

// One row as the sheet draws it (the drawing part of a ModalAction's data).
struct SheetRow {
  std::string label;
  std::string value;
  std::string icon;
  int style = 0;  // ModalActionStyle
  bool divider = false;
  int accessory = 0;  // ModalActionAccessory
  bool isPlay = false;
  bool isLive = false;
  bool isSelected = false;
  bool noTinting = false;
  std::size_t index = 0;  // position among the accepted actions
};

// Every row after the first whose divider is set closes the section and opens a new one.
std::vector<std::vector<SheetRow>> sheetSections(const std::vector<SheetRow>& rows);

class ActionSheetContents : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  static constexpr platform::CGFloat kCardTopGap = 95;
  static constexpr platform::CGFloat kCancelBarHeight = 88;
  static constexpr platform::CGFloat kCancelBarSafeExtra = 68;
  static constexpr platform::CGFloat kSectionGap = 10;
  static constexpr platform::CGFloat kFirstSectionGap = 5;
  static constexpr platform::CGFloat kLastFooter = 5;
  static constexpr double kLivePulseDuration = 0.48;
  static constexpr const char* kCancelTitle = "Cancel";
  // The sheet kind that keeps the table's default row height.
  static constexpr int kDefaultRowHeightType = 11;

  ActionSheetContents(int type, std::vector<SheetRow> rows, std::function<void(std::size_t)> onSelect);

  // The table (in its clipping mask) and, for a non-empty header record, the header, in the
  // card. `headerRecord` nullptr: no header.
  void buildTable(platform::View& card, const Value* headerRecord, const platform::ImagePtr& preloadedImage);
  // The "Cancel" bar at the bottom of the column (102 high over a bottom inset of 34, 88
  // without); the card loses its height. The bar's button calls `onCancel`.
  void addCancelBar(platform::View& column, platform::View& card, platform::CGFloat bottomSafeArea,
                    std::function<void()> onCancel);
  // Moves the card's top down to fit the rows (its bottom stays on the cancel bar); longer
  // contents keep the full height and scroll. With a header with art, rows fade out under it.
  void adjustActionSheetSize(platform::View& card);
  // The presentation has finished: live rows start pulsing (the table is reloaded).
  void introFinished();

  const std::vector<std::vector<SheetRow>>& sections() const { return sections_; }
  const std::shared_ptr<platform::TableView>& contentTable() const { return table_; }
  const std::shared_ptr<platform::View>& tableMask() const { return mask_; }
  const std::shared_ptr<ModalHeader>& header() const { return header_; }
  const std::shared_ptr<platform::View>& cancelWrap() const { return cancelWrap_; }
  const std::shared_ptr<platform::Button>& modalCancel() const { return cancelButton_; }
  platform::CGFloat cancelOffset() const { return cancelOffset_; }

  // ---- table
  long numberOfSections(platform::TableView&) override { return static_cast<long>(sections_.size()); }
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView& table, long section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& path) override;
  void didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

 private:
  const SheetRow* rowAt(const platform::IndexPath& path) const;
  platform::ViewPtr sectionDivider(platform::TableView& table) const;

  int type_;
  std::vector<std::vector<SheetRow>> sections_;
  std::function<void(std::size_t)> onSelect_;
  std::function<void()> onCancel_;
  bool introDone_ = false;
  platform::CGFloat modalHeight_ = 0;
  std::shared_ptr<platform::View> mask_;
  std::shared_ptr<platform::TableView> table_;
  std::shared_ptr<ModalHeader> header_;
  std::shared_ptr<platform::View> cancelWrap_;
  std::shared_ptr<platform::Button> cancelButton_;
  platform::CGFloat cancelOffset_ = 0;
};

}  // namespace melvo
