// The contents of the action-sheet types of ModalVC (10 to 14): the rows as added, the header
// of the item or title the sheet is about, the actions table and the "Cancel" bar, the card
// fitted to its rows. The drawing itself is ActionSheetContents'.
#include <utility>

#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_header.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace melvo {

namespace {

// The key window's bottom safe-area inset: the cancel bar grows over it.
platform::CGFloat sheetBottomSafeArea() {
  // Without a key window the inset counts as 0 and the cancel bar gets no extra height.
  auto window = platform::Application::shared().keyWindow();
  return window ? window->safeAreaInsets().bottom : 0;
}

// The row keeps its position in actions_, because a tap comes back as that index and goes to
// handleActionAt().
SheetRow sheetRowOf(const ModalActionData& action, std::size_t index) {
  SheetRow row;
  row.label = action.label;
  row.value = action.value;
  row.icon = action.icon;
  row.style = static_cast<int>(action.style);
  row.divider = action.divider;
  row.accessory = action.accessory;
  row.isPlay = action.isPlay;
  row.isLive = action.isLive;
  row.isSelected = action.isSelected;
  row.noTinting = action.noTinting;
  row.index = index;
  return row;
}

}  // namespace

// An empty label adds nothing. The action takes the modal's style as it is at this moment, so
// style has to be set before the call.
void ModalVC::addAction(const std::string& label, const std::string& icon, std::function<void()> handler) {
  if (label.empty()) return;
  ModalAction action;
  action.label = label;
  action.iconName = icon;
  action.style = style;
  action.completion = std::move(handler);
  addAction(action);
}

void ModalVC::addAction(const std::string& label, std::function<void()> handler) {
  addAction(label, std::string(), std::move(handler));
}

// type must be set first, since other types get no header. When the record is refused, targetMedia
// keeps its old value and hasHeader alone stops it from being shown.
void ModalVC::addContentHeader(const Value& record) {
  if (isSheet(type) && Util::isNonEmptyDictionary(record)) {
    targetMedia = record;
    hasHeader = true;
  } else {
    hasHeader = false;
  }
}

// Wraps the text in a record shaped like an item, so it takes the same header path, and replaces
// an item set earlier. An empty title removes the header even if there is a message.
void ModalVC::setSheetTitle(const std::string& title, const std::string& message) {
  if (title.empty()) {
    hasHeader = false;
    return;
  }
  targetMedia = Value{{"title", title}, {"description", message}};
  hasHeader = true;
}

// Builds the table first, because the table, mask, header and cancel bar taken over below exist
// only after their build calls.
void ModalVC::initSheetContents() {
  std::vector<SheetRow> rows;
  rows.reserve(actions_.size());
  for (std::size_t i = 0; i < actions_.size(); ++i) rows.push_back(sheetRowOf(actions_[i], i));
  // The modal owns sheetContents_, which keeps these callbacks; a strong pointer in them would
  // form a cycle and neither would be freed.
  std::weak_ptr<ModalVC> weak = self();
  sheetContents_ = std::make_shared<ActionSheetContents>(static_cast<int>(type), std::move(rows), [weak](std::size_t i) {
    if (auto modal = weak.lock()) modal->handleActionAt(i);
  });
  sheetContents_->buildTable(*contentsWrap, hasHeader ? &targetMedia : nullptr, preloadedImage);
  contentTable = sheetContents_->contentTable();
  contentTable->setDataSource(sheetContents_);
  contentTable->setDelegate(sheetContents_);
  tableMask = sheetContents_->tableMask();
  header = sheetContents_->header();
  sheetContents_->addCancelBar(*modalWrap, *contentsWrap, sheetBottomSafeArea(), [weak] {
    if (auto modal = weak.lock()) modal->dismissCancelTapped();
  });
  cancelWrap = sheetContents_->cancelWrap();
  modalCancel = sheetContents_->modalCancel();
  cancelOffset_ = static_cast<float>(sheetContents_->cancelOffset());
  storeContentValues();
  // Fitting changes the card after its values were stored, so they are stored again. With
  // customSheetSizing the card keeps the size it has.
  if (!customSheetSizing) {
    sheetContents_->adjustActionSheetSize(*contentsWrap);
    storeContentValues();
  }
}

}  // namespace melvo
