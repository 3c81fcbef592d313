#pragma once
// What the modal asks of a sheet header (the item header of the options sheet, the caller-tune
// preview header): the artwork that zooms in with the sheet, and the preview player to stop
// when a caller-tune sheet closes.
#include "platform/ui/view.h"

namespace melvo {

class ModalSheetHeaderView {
 public:
  virtual ~ModalSheetHeaderView() = default;
  virtual platform::ViewPtr headerImageView() const = 0;
  virtual void flushPlayerData() {}
};

}  // namespace melvo
