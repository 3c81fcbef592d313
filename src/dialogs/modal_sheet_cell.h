#pragma once
// `ModalSheetCell`, the row of an action sheet: an optional icon at the left, the action's
// text, an optional secondary text at the right and an optional accessory (a disclosure
// chevron or a checkmark). Three row kinds by reuse id: plain, play (icon 2 points narrower
// and 1 lower, text 2 points further right) and live (the sheet pulses its icon).
// Main thread only; made with make(reuseId).
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace melvo {

class ModalSheetCell : public platform::TableViewCell {
 public:
  static const char* reuseId() { return "ActionSheetCell"; }
  static const char* playCellId() { return "ActionSheetPlayCell"; }
  static const char* liveCellId() { return "ActionSheetLiveCell"; }

  explicit ModalSheetCell(const std::string& reuseIdentifier);
  static std::shared_ptr<ModalSheetCell> make(const std::string& reuseIdentifier);
  const char* className() const override { return "ModalSheetCell"; }

  bool isPlayCell() const { return isPlayCell_; }
  void showDisclosure();
  void showModalDisclosure();
  // The checkmark accessory while `selected`, none otherwise; the tint becomes the highlight.
  void setCheckmark(bool selected);
  void displayFullImage(bool full) { showFullImage_ = full; }
  void showRoundImage(bool round);

  void didCreate() override;
  void layoutSubviews() override;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;

 private:
  void initCell();
  bool isPlayCell_ = false;
  bool showFullImage_ = false;
  bool showRoundImage_ = false;
  platform::ViewPtr selectedBG_;
  platform::ViewPtr disclosure_;
  platform::ViewPtr modalDisclosure_;
};

}  // namespace melvo
