#pragma once
// Mode-aware cell bases. Cells made from a nib subscribe to "UI.modeUpdate" in awakeFromNib;
// cells made in code follow mode changes only when the subclass calls registerForDarkMode()
// itself. Neither paints at once: the first repaint is the next mode change.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/table_view_cell.h"

namespace melvo {

// Repaints its own background with bgColor.
class BaseTableViewCell : public platform::TableViewCell, public DarkModeProtocol {
 public:
  explicit BaseTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                             const std::string& reuseIdentifier = "")
      : TableViewCell(style, reuseIdentifier) {}
  const char* className() const override { return "BaseTableViewCell"; }
  void awakeFromNib() override;
  void updateUIMode() override;
};

// Repaints its own and its content view's background with bgColor.
class BaseCollectionViewCell : public platform::CollectionViewCell, public DarkModeProtocol {
 public:
  explicit BaseCollectionViewCell(const platform::Rect& frame = platform::Rect::zero()) : CollectionViewCell(frame) {}
  const char* className() const override { return "BaseCollectionViewCell"; }
  void awakeFromNib() override;
  void updateUIMode() override;
};

}  // namespace melvo
