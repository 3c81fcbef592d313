// Editing the user's own playlist on its page: the swipe "Delete" of a list row (told to the
// service at once), the edit mode that reorders rows and goes back to the old order on Cancel or
// on leaving, and the save of an edited list.
#include "content/module_sections.h"
#include "content/display_texts.h"
#include "content/playlist_util.h"
#include "detail/detail_header.h"
#include "detail/playlist_vc.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/text_styles.h"
#include "library/library_manager.h"
#include "library/user_playlist_manager.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/settings.h"
#include "shell/faux_nav.h"

namespace melvo {

namespace {

constexpr const char* kEditOopsTitle = "Oops!";

// Seconds since 1970 on the World's clock.
double editNow() { return platform::World::current().clock().now(); }

// A copy of the record whose more_info (when it has one) carries "last_updated" = now.
void editStamp(Value& record) {
  const Value* info = Util::get(record, "more_info");
  // A record without a filled more_info stays as it is and gets no time stamp.
  if (!Util::isNonEmptyDictionary(info)) return;
  Value copy = *info;
  copy["last_updated"] = editNow();
  record["more_info"] = copy;
}

}  // namespace

bool PlaylistVC::canEditRow(platform::TableView&, const platform::IndexPath& indexPath) {
  // Rows can be deleted only in the song section of the user's own playlist, and not offline, as
  // the removal is sent to the service at once.
  return isUserPlaylist_ && !isOffline_ && indexPath.section() == listSectionIndex_;
}

std::optional<std::vector<platform::TableViewRowAction>> PlaylistVC::editActionsForRow(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  if (!canEditRow(table, indexPath)) return std::vector<platform::TableViewRowAction>{};
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  std::weak_ptr<platform::TableView> weakTable = std::static_pointer_cast<platform::TableView>(table.shared());
  auto action = platform::TableViewRowAction::make(
      platform::TableViewRowAction::Style::Default, kDeleteTitle,
      [weak, weakTable](platform::TableViewRowAction&, const platform::IndexPath& path) {
        auto self = weak.lock();
        auto target = weakTable.lock();
        // The path passed in at the tap is used, and both page and table must still be alive;
        // otherwise the tap does nothing.
        if (self && target) self->removeSong(path, *target);
      });
  action.backgroundColor = Styles_n::alertColor();
  return std::vector<platform::TableViewRowAction>{action};
}

// Only the list's songs move, and only among themselves: moveRow moves songs of the list by their
// rows, which a row of another section is not.
bool PlaylistVC::canMoveRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  return table.isEditing() && indexPath.section() == listSectionIndex_;
}

platform::IndexPath PlaylistVC::targetIndexPathForMove(platform::TableView& table, const platform::IndexPath& from,
                                                       const platform::IndexPath& proposed) {
  // moveRow looks only at row numbers, so a drop must stay inside the section it started from.
  return platform::TableView::keptInSection(table, from, proposed);
}

void PlaylistVC::moveRow(platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to) {
  if (!editedList_.is_array()) return;
  const auto size = static_cast<long>(editedList_.size());
  // Both rows must lie inside the edited list. Outside edit mode that list is empty, so any move
  // is rejected here.
  if (from.row() < 0 || from.row() >= size || to.row() < 0 || to.row() >= size) return;
  Value song = editedList_[static_cast<std::size_t>(from.row())];
  editedList_.erase(static_cast<std::size_t>(from.row()));
  // The target row counts positions after the removal. Moving row 0 of A, B, C, D to row 2 first
  // leaves B, C, D and then gives B, C, A, D.
  editedList_.insert(editedList_.begin() + to.row(), song);
  // The new order goes into the page's record too, so that the modules rebuilt next show the rows
  // where the table has put them.
  PlaylistUtil::setSongs(editedList_, mediaDetails_);
  initModules();
}

void PlaylistVC::viewWillDisappear(bool animated) {
  DetailVC::viewWillDisappear(animated);
  // A page that is left never stays in edit mode: the order before the edit comes back.
  if (mainTable && mainTable->isEditing()) cancelEditing();
}

void PlaylistVC::updateTableForEditing(bool editing) {
  // Only a second start is ignored. Ending runs even when the table is not editing, so the options
  // button comes back in every case.
  if (!mainTable || (editing && mainTable->isEditing())) return;
  mainTable->setEditing(editing, true);
  if (!fauxNav) return;
  if (editing) {
    if (editCancelBtn_) fauxNav->setRightBarButtonItems({editCancelBtn_});
  } else {
    fauxNav->setRightBarButtonItems(optionsBtn ? std::vector<platform::ViewPtr>{optionsBtn} : std::vector<platform::ViewPtr>{});
  }
}

void PlaylistVC::beginEditing() {
  if (!mainTable || mainTable->isEditing()) return;
  if (header) {
    // The in-list search closes first, as its Cancel would close it.
    if (auto field = header->getSearchField()) cancelButtonClicked(*field);
    header->disableSearchField();
    header->hidelabelContainer(true);
  }
  // Made at the first edit and reused for later ones. Its handler holds the page weakly because
  // the page owns the button.
  if (!editCancelBtn_) {
    editCancelBtn_ = Styles_n::newStandardRightNavItem(kCancelTitle, shared());
    std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
    editCancelBtn_->addAction(
        [weak](platform::Control&) {
          if (auto self = weak.lock()) self->cancelEditingTapped();
        },
        platform::kControlEventTouchUpInside);
  }
  updateTableForEditing(true);
  const Value list = songs();
  // Both lists start equal. uneditedList_ then stays untouched as the state to go back to, while
  // moves change editedList_, so comparing the two shows whether anything was reordered.
  uneditedList_ = list.is_array() ? list : Value::array();
  editedList_ = uneditedList_;
  PlaylistUtil::setSongs(editedList_, mediaDetails_);
  initModules();
}

void PlaylistVC::cancelEditing() {
  // The old songs go back before doneEditing runs, because doneEditing empties uneditedList_.
  PlaylistUtil::setSongs(uneditedList_, mediaDetails_);
  initModules();
  if (header) header->hidelabelContainer(false);
  if (mainTable) mainTable->reloadData();
  doneEditing();
}

void PlaylistVC::doneEditing() {
  // A user playlist left without songs hides the table and shows the empty state. This return
  // skips the clearing of the two lists, which beginEditing fills anew anyway.
  if (isUserPlaylist_ && !Util::isNonEmptyArray(songs())) {
    if (mainTable) mainTable->setAlpha(0);
    updateTableForEditing(false);
    showEmptyState();
    return;
  }
  if (mainTable) {
    // Undoes the blocked touches and the fade that saveEditsViaDelete applies while a save is
    // running.
    mainTable->setUserInteractionEnabled(true);
    auto table = mainTable;
    platform::View::animate(kEditAnimationDuration, [table] { table->setAlpha(1); });
  }
  updateTableForEditing(false);
  uneditedList_ = Value::array();
  editedList_ = Value::array();
  if (header) {
    header->enableSearchField();
    header->hidelabelContainer(false);
  }
  if (mainTable && mainTable->contentOffset().y > 0 && fauxNav) {
    fauxNav->setBarButtonBgOpacity(0);
    if (!Settings::singleton().isDarkMode()) fauxNav->setTintColor(platform::Color::blackColor(), true);
    setNeedsStatusBarAppearanceUpdate();
  }
}

void PlaylistVC::removeSong(const platform::IndexPath& indexPath, platform::TableView& table) {
  // Set before the list changes. It is cleared by the end of the animation or by the service's
  // reply, whichever comes first.
  isDeletingRow_ = true;
  Value removed;
  bool emptied = false;
  // The song leaves the page before the service is asked. It is kept in removed so that the
  // failure handler can put it back.
  if (Value* contents = listContents()) {
    if (Util::isNonEmptyArray(*contents) && indexPath.row() >= 0 &&
        static_cast<std::size_t>(indexPath.row()) < contents->size()) {
      removed = (*contents)[static_cast<std::size_t>(indexPath.row())];
      contents->erase(static_cast<std::size_t>(indexPath.row()));
      emptied = contents->empty();
    }
    // The record gets the shortened list as well, so that initModules below does not build the
    // section with the deleted song again.
    mediaDetails_["list"] = *contents;
  }
  initModules();
  initData();
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  platform::View::animate(
      kEditAnimationDuration, 0, 0,
      [&table, indexPath, emptied] {
        // Deleting the last song takes the whole section out of the table; otherwise only the one
        // row goes.
        if (emptied) {
          table.deleteSections({indexPath.section()}, platform::TableViewRowAnimation::Automatic);
        } else {
          table.deleteRows({indexPath}, platform::TableViewRowAnimation::Automatic);
        }
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->isDeletingRow_ = false;
      });
  const Value params = {{"listid", listId}, {"pid", MediaUtil_n::idFor(removed)}};
  // Kept for the failure handler, which needs the song's old position.
  const long row = indexPath.row();
  API::GET(
      kRemoveMethod, &params, true,
      [weak](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        UserPlaylistManager::getSingleton().playlistRemoveSong(reply);
        self->isDeletingRow_ = false;
        self->initModules();
        self->initData();
      },
      [weak, removed, row](const OptionalError&) {
        auto self = weak.lock();
        if (!self) return;
        ModalUtil::showSimpleAlert(kEditOopsTitle, kRemoveFailedMessage);
        self->isDeletingRow_ = false;
        // The service still has the song: it goes back to its place on the page.
        if (!removed.is_null()) {
          Value list = self->songs();
          if (!list.is_array()) list = Value::array();
          // The list may have become shorter while the request ran. A song from row 4 of a list
          // that now has 3 songs goes to position 3, the end, instead of past it.
          const auto at = static_cast<std::size_t>(std::min<long>(row, static_cast<long>(list.size())));
          list.insert(list.begin() + static_cast<long>(at), removed);
          PlaylistUtil::setSongs(list, self->mediaDetails_);
          // Removing the last song had brought up the empty state, which would otherwise cover the
          // restored one.
          if (self->isEmptyState()) self->hideEmptyState();
        }
        self->initModules();
        self->initData();
      });
  // Shown without waiting for the reply; the failure handler takes it away again.
  if (emptied) showEmptyState();
}

void PlaylistVC::saveEditsViaDelete() {
  // In edit mode the selected rows are the songs to drop. The save leaves them out of the new
  // list.
  const auto selected = mainTable ? mainTable->indexPathsForSelectedRows() : std::vector<platform::IndexPath>{};
  // With nothing moved and nothing selected there is nothing to send, and the edit ends like a
  // cancel.
  if (editedList_ == uneditedList_ && selected.empty()) {
    cancelEditing();
    return;
  }
  if (mainTable) {
    // Stops further edits while the save runs. Success and failure both end in doneEditing, which
    // lifts this again when songs are left.
    mainTable->setUserInteractionEnabled(false);
    auto table = mainTable;
    platform::View::animate(kEditAnimationDuration, [table] { table->setAlpha(static_cast<platform::CGFloat>(kSavingAlpha)); });
  }
  if (!selected.empty() && editedList_.is_array()) {
    Value kept = Value::array();
    for (std::size_t i = 0; i < editedList_.size(); ++i) {
      bool drop = false;
      // Rows are positions in the edited order, which moveRow keeps in step with the table. From
      // A, B, C, D with rows 1 and 3 selected, A and C remain.
      for (const auto& path : selected) drop = drop || path.row() == static_cast<long>(i);
      if (!drop) kept.push_back(editedList_[i]);
    }
    editedList_ = kept;
  }
  // "contents" is the new list, while "n" is the song count before the edit: dropping two of four
  // songs still sends "4".
  const Value params = {{"listid", listId},
                        {"contents", PlaylistUtil::getPlaylistStringExcludeDolby(editedList_)},
                        {"n", std::to_string(uneditedList_.is_array() ? uneditedList_.size() : 0)}};
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  API::POST(
      "playlist.save", &params, true,
      [weak](const Value& reply) {
        if (auto self = weak.lock()) self->handleEditSuccess(reply);
      },
      [weak](const OptionalError&) {
        if (auto self = weak.lock()) self->handleEditError(kSaveFailedMessage);
      });
}

void PlaylistVC::handleEditSuccess(const Value& reply) {
  PlaylistUtil::setSongs(editedList_, mediaDetails_);
  if (Util::isNonEmptyDictionary(reply)) {
    Value details = Value::object();
    if (const Value* d = Util::get(reply, "details"); Util::isNonEmptyDictionary(d)) details = *d;
    // The reply's details replace the whole record below, so the songs are put in from the edited
    // list and the modules are carried over from the old record. Both must happen before
    // mediaDetails_ is overwritten, since modules points into it.
    details["list"] = editedList_;
    if (const Value* modules = Util::get(mediaDetails_, "modules")) details["modules"] = *modules;
    editStamp(details);
    mediaDetails_ = details;
  } else if (Util::isNonEmptyDictionary(mediaDetails_)) {
    Value copy = mediaDetails_;
    // Without a filled reply the page updates its own record: the count follows the edited list, 0
    // if that is not an array, and the library gets the same copy.
    copy["list_count"] = editedList_.is_array() ? editedList_.size() : 0;
    editStamp(copy);
    MyLibraryManager::sharedManager().updateSongToPlaylistInLibrary(copy);
    mediaDetails_ = copy;
  }
  initModules();
  initData();
  // Comes last because it empties editedList_, which the steps above still read.
  doneEditing();
}

void PlaylistVC::handleEditError(const std::string& message) {
  if (!message.empty()) {
    ModalUtil::showSimpleAlert(kEditOopsTitle, message);
  } else {
    ModalUtil::showError(2);
  }
  // Brings back the order from before the edit, including songs that were selected for removal, as
  // uneditedList_ was never changed.
  cancelEditing();
}

}  // namespace melvo
