#pragma once
// The two simple rows of the module lists.
//
// `MenuCell`: one entry of a menu-style list: an optional tinted icon, a large italic title, an
// optional detail text or red badge and a chevron, with hairline separators that make a group
// of rows read as one card (a faint shadow under its last row). An entry can be an action row
// in the action colour without a chevron. Its position in the group comes from its reuse id.
//
// `TextCell`: a block of plain text of up to five lines that measures its own height for the
// screen's row-height cache.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/runtime/value.h"
#include "platform/ui/table_view_cell.h"

namespace melvo {

class MenuCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  // Position in the group: 1 first, 2 last, 3 single; any other value a middle row.
  static std::string reuseIdFor(int position);

  MenuCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<MenuCell> create(const std::string& reuseIdentifier,
                                          platform::TableViewCellStyle style = platform::TableViewCellStyle::Default);
  const char* className() const override { return "MenuCell"; }
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  void showSeparator();
  void showAsAction();
  void showAsBadge();
  // A MenuItem: title and detail through the item readers, "icon", "isButton", "isBadge",
  // "isMyLibraryCell". Nothing for anything but a non-empty dictionary.
  void setData(const Value& item);
  void layoutSubviews() override;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;

  bool isFirst() const { return isFirst_; }
  bool isLast() const { return isLast_; }
  bool isAction() const { return isAction_; }
  bool isBadge() const { return isBadge_; }
  bool isMyLibraryCell() const { return isMyLibraryCell_; }
  const platform::ViewPtr& topSeparator() const { return topSeparator_; }
  const platform::ViewPtr& bottomSeparator() const { return bottomSeparator_; }
  const platform::ViewPtr& shadow() const { return shadow_; }

 private:
  void repaintSeparators();

  bool isValueStyle_ = false;
  bool isFirst_ = false;
  bool isLast_ = false;
  bool isAction_ = false;
  bool isBadge_ = false;
  bool isMyLibraryCell_ = false;
  platform::ViewPtr topSeparator_;
  platform::ViewPtr bottomSeparator_;
  platform::ViewPtr shadow_;
  platform::ViewPtr selectedBG_;
};

class TextCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  static std::string reuseId() { return "TextCell"; }
  static constexpr int kMaxLines = 5;

  TextCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
  static std::shared_ptr<TextCell> create(const std::string& reuseIdentifier = reuseId(),
                                          platform::TableViewCellStyle style = platform::TableViewCellStyle::Default);
  const char* className() const override { return "TextCell"; }
  void didCreate() override;

  void initCell();
  void updateUIMode() override;
  // 0 for an empty text; else the wrapped height with the label's margins, at most five lines.
  double getCellHeight();
  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  platform::ViewPtr selectedBG_;
};

}  // namespace melvo
