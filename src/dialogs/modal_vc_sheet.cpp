// The contents of the action-sheet types of ModalVC (10 to 14): the actions table, the header
// and the "Cancel" bar. The options sheet builds them here; until then a sheet is its bare card.
#include "dialogs/modal_vc.h"

namespace melvo {

void ModalVC::initSheetContents() {}

}  // namespace melvo
