// The library list's search filter (narrowing as the user types, locally once a store search
// came back small), its "No results" view, the swipe removal, unfollow and delete, and the
// follow changes that complete them.
#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "dialogs/social_manager.h"
#include "feed_layout/section_types.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "library/library_manager.h"
#include "library/user_playlist_manager.h"
#include "library_ui/library_empty_state.h"
#include "library_ui/my_library_list_vc.h"
#include "platform/text/locale.h"
#include "platform/ui/screen.h"
#include "playback/queue_history_manager.h"
#include "service/api.h"
#include "service/app_data_state.h"
#include "shell/search_field.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

namespace pf = platform;

// Splits letters from their marks, drops the marks and joins the rest again, so "é" becomes "e".
constexpr const char* kFoldMarksTransform = "NFD; [:Nonspacing Mark:] Remove; NFC";
constexpr double kOneMomentSeconds = 10.0;
constexpr double kDoneToastSeconds = 2.0;
constexpr int kRemovalErrorCode = 10;

// `CONTAINS[cd]`: letter case and diacritics aside.
bool containsFolded(const std::string& text, const std::string& part) {
  // A text that can't be transformed is compared as it is.
  const std::string a = pf::transliterate(text, kFoldMarksTransform).value_or(text);
  const std::string b = pf::transliterate(part, kFoldMarksTransform).value_or(part);
  return pf::localizedCaseInsensitiveContains(a, b);
}

// A reply that reports a failure: not a non-empty dictionary, an "error" key, or a failed status.
bool isFailedReply(const Value& reply) {
  // An empty or non-dictionary reply counts as a failure, so callers change nothing locally unless
  // the service really answered.
  if (!Util::isNonEmptyDictionary(&reply) || reply.contains("error")) return true;
  const std::string status = Util::checkAndReturnString(Util::get(reply, "status"));
  return status == "error" || status == "failure";
}

void listToast(const std::string& text, int type, double seconds) {
  AppAlert& alerts = AppAlert::getSingleton();
  alerts.setTimer(seconds);
  alerts.simpleAlert(text, type);
}

// Translates a list's view type into the number the library manager's search expects. The result
// -1 marks lists that the manager doesn't search; playlists and downloads are then matched in
// memory by getFilteredListForSearchText().
int libraryTypeForSearch(int viewType) {
  switch (viewType) {
    case MyLibraryListVC::kSongs:
      return 0;
    case MyLibraryListVC::kAlbums:
      return 2;
    case MyLibraryListVC::kArtists:
      return 3;
    case MyLibraryListVC::kShows:
      return 4;
    case MyLibraryListVC::kVideos:
      return 5;
    default:
      return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------- the filter

Value MyLibraryListVC::getFilteredListForSearchText(const std::string& text) {
  // Lists with a library type are searched in the store, and the others by walking originalData.
  const int libraryType = libraryTypeForSearch(viewType());
  if (libraryType >= 0) {
    Value found = MyLibraryManager::sharedManager().getFilteredItemsWithSearchString(text, libraryType);
    return found.is_array() ? found : Value::array();
  }
  if (viewType() != kPlaylists && viewType() != kDownloads) return Value::array();
  // Playlist records may carry their name under different keys. The first record decides for the
  // whole list: if its "title" is empty and its "listname" is not, every record is matched on
  // "listname". Downloads are matched on "title".
  std::string key = "title";
  if (viewType() == kPlaylists && !originalData.empty()) {
    const Value& first = originalData[0];
    for (const char* candidate : {"title", "listname", "displayname"}) {
      if (Util::isNonEmptyString(Util::get(first, candidate))) {
        key = candidate;
        break;
      }
    }
  }
  Value matches = Value::array();
  for (const auto& item : originalData) {
    if (containsFolded(Util::checkAndReturnString(Util::get(item, key)), text)) matches.push_back(item);
  }
  return matches;
}

void MyLibraryListVC::textDidBeginEditing(pf::SearchBar& bar) {
  bar.setShowsCancelButton(true, true);
  // Set as soon as the field gets focus, before any text is typed. While it is true,
  // textDidEndEditing() leaves the cancel button in place; clearSearchFilter() sets it back.
  isFiltered = true;
  const Value entity{{"entity_id", "inline_search"}, {"entity_type", "search_bar"}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
}

void MyLibraryListVC::textDidEndEditing(pf::SearchBar& bar) {
  if (!isFiltered) bar.setShowsCancelButton(false, true);
}

bool MyLibraryListVC::shouldChangeText(pf::SearchBar&, pf::TextRange, const std::string& replacement) {
  // An empty replacement is a deletion. The shorter text can match rows that the cached results
  // have already lost, as going from "lov" back to "lo" does, so the next change has to search the
  // full list again.
  if (replacement.empty()) cachedResults.reset();
  return true;
}

// Runs in three steps: find the matches, from the full source or by narrowing the cached results;
// hand them to the data provider or to the list's own rows; then show or hide the "no results"
// view. Cached results exist once a full search has returned between one and kCachedResultsLimit
// items.
void MyLibraryListVC::textDidChange(pf::SearchBar& bar, const std::string& text) {
  const auto hideSpinnerIfEnded = [this] {
    if (tableSpinner) tableSpinner->setHidden(endReached);
  };
  if (!cachedResults) {
    if (!text.empty()) {
      Value matches = getFilteredListForSearchText(text);
      // An empty or large result isn't cached, so the next letter searches the full source again.
      if (!matches.empty() && matches.size() <= kCachedResultsLimit) cachedResults = matches;
      if (tableSpinner) tableSpinner->setHidden(true);
      filteredData = std::move(matches);
    } else {
      // A provider list drops its filter by getting an empty array; the other lists go back to
      // originalData.
      if (isProviderList() && dataProvider) {
        dataProvider->setFilterArray(Value::array());
      } else {
        filteredData = originalData;
      }
      hideSpinnerIfEnded();
    }
  } else if (!text.empty()) {
    Value narrowed = Value::array();
    for (const auto& item : *cachedResults) {
      if (pf::localizedCaseInsensitiveContains(SongUtil::getNameForSong(item), text)) narrowed.push_back(item);
    }
    // The cache stays set even when it has narrowed to nothing, so further letters keep filtering
    // that empty list until a deletion or a cancel resets it.
    cachedResults = narrowed;
    filteredData = std::move(narrowed);
  } else {
    filteredData = originalData;
    hideSpinnerIfEnded();
  }
  // Provider lists draw from the provider, so the sorted matches go there and only the table is
  // reloaded. With the text cleared the provider refreshes and the list is built anew. Lists
  // without a provider are rebuilt from filteredData in both cases.
  if (isProviderList() && dataProvider) {
    if (!text.empty()) {
      filteredData = sortData(filteredData);
      dataProvider->setFilterArray(filteredData);
      reloadTableAfterFilter();
    } else {
      dataProvider->refreshData();
      initData();
    }
  } else {
    filteredData = sortData(filteredData);
    initData();
  }
  // The list's own empty state is already on screen, so no search message goes with it.
  if (emptyStateShowing()) return;
  // The message needs a search text. An empty list without one hides the message and is built
  // again instead.
  if (filteredData.empty() && !text.empty()) {
    showEmptySearch(bar.text());
  } else if (filteredData.empty()) {
    hideEmptySearch();
    if (isProviderList() && dataProvider) dataProvider->refreshData();
    initData();
  } else {
    hideEmptySearch();
  }
}

void MyLibraryListVC::reloadTableAfterFilter() {
  if (mainTable) mainTable->reloadData();
}

void MyLibraryListVC::cancelButtonClicked(pf::SearchBar&) {
  // The filter must be gone before initData() runs, or a provider list would be rebuilt from the
  // old matches.
  clearSearchFilter();
  filteredData = sortData(originalData);
  if (tableSpinner) tableSpinner->setHidden(endReached);
  initData();
  if (!emptyStateShowing()) hideEmptySearch();
}

void MyLibraryListVC::hideKeyboard() {
  if (!searchBar) return;
  searchBar->resignFirstResponder();
  // With a filter still in place the cancel button is enabled again once the field gives up focus,
  // so the user can leave the filter with the keyboard down.
  if (isFiltered) {
    if (auto cancel = searchBar->cancelButton()) cancel->setEnabled(true);
  }
}

void MyLibraryListVC::clearSearchFilter() {
  if (searchBar) {
    searchBar->setText("");
    searchBar->setShowsCancelButton(false, true);
  }
  if (dataProvider) dataProvider->setFilterArray(Value::array());
  // Cleared before hideKeyboard(), which would otherwise enable the cancel button again, and
  // before editing ends, where textDidEndEditing() checks the same flag.
  isFiltered = false;
  cachedResults.reset();
  hideKeyboard();
}

void MyLibraryListVC::showEmptySearch(const std::string& text) {
  // The view is made once and then only shown or hidden, so its position is the one worked out at
  // the first empty search.
  if (!emptySearch) {
    // Under the search field, wherever the bars leave the top of the list.
    const pf::Rect screen = pf::Screen::main().bounds();
    pf::CGFloat top = contentTop() + emptySearchGap();
    // Downloads have a row of sort tabs above the list, and the message starts below it.
    if (viewType() == kDownloads && sortTabs) top += sortTabs->frame().height();
    emptySearch = LibraryEmptyState::initForSearchFilter({0, top, screen.width(), screen.height() + 5},
                                                         std::static_pointer_cast<MelvoVC_n>(shared()));
    view()->addSubview(emptySearch);
  }
  emptySearch->updateSearchMessage(text);
  emptySearch->setHidden(false);
}

pf::CGFloat MyLibraryListVC::emptySearchGap() {
  // This is the lower edge of a bar centred in its wrapper. With a wrapper of 56 and a bar of 36,
  // the space below the bar is 10 and the result is 46.
  return SearchField::kWrapperHeight - (SearchField::kWrapperHeight - SearchField::kBarHeight) / 2;
}

void MyLibraryListVC::hideEmptySearch() {
  if (!emptySearch) return;
  emptySearch->setHidden(true);
  emptySearch->updateSearchMessage("");
}

// ---------------------------------------------------------------- swipe removal

bool MyLibraryListVC::canEditRow(pf::TableView&, const pf::IndexPath& indexPath) {
  // Artists and shows offer no swipe removal. The next check does the same for tab 2 of the
  // downloads, which followUpdate() also treats as an artist list.
  if (viewType() == kArtists || viewType() == kShows) return false;
  if (isDownloadsView && sortTabs && sortTabs->getSelectedTab() == 2) return false;
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), tableData);
  if (section.value("type", 0) != SectionCode::CellsStandard) return false;
  // The songs list's placeholder row holds nothing to remove.
  return !recordAt(indexPath).empty();
}

std::optional<std::vector<pf::TableViewRowAction>> MyLibraryListVC::editActionsForRow(pf::TableView&,
                                                                                     const pf::IndexPath& indexPath) {
  // The action keeps its own copy of the record. The removal works on that copy and ignores the
  // index path, so it doesn't matter if rows have moved by the time the button is tapped.
  const Value record = recordAt(indexPath);
  std::string title = "Remove";
  // Playlists the user follows are unfollowed; the others are deleted. confirmPlaylistRemoval()
  // makes the same choice for its dialog.
  if (viewType() == kPlaylists) title = PlaylistUtil::isPlaylistFollowed(record) ? "Unfollow" : "Delete";
  auto weak = weakSelf();
  auto action = pf::TableViewRowAction::make(pf::TableViewRowAction::Style::Default, title,
                                             [weak, record](pf::TableViewRowAction&, const pf::IndexPath& path) {
                                               if (auto self = weak.lock()) self->removeFromMyLibrary(record, path);
                                             });
  action.backgroundColor = Styles_n::alertColor();
  return std::vector<pf::TableViewRowAction>{action};
}

void MyLibraryListVC::removeFromMyLibrary(const Value& record, const pf::IndexPath&) {
  const int type = MediaUtil_n::mediaType(record);
  // Both early returns come before refreshOkay is changed, so they have nothing to undo.
  if (!Util::isNonEmptyDictionary(&record) || type == 0) return;
  if (AppDataState::getSingleton().isInOfflineMode()) {
    AppAlert::getSingleton().simpleAlert(kOfflineRemovalToast, AppAlertNeutral);
    return;
  }
  // Marks a removal as under way. Each branch below leads to removalEnded(), directly, after a
  // reply, or through followUpdate(), and a new branch has to do the same.
  refreshOkay = false;
  // A song in the songs list or an album in the albums list is removed from the library through
  // the service. The same types in any other list, and type 40, are removed from the downloads,
  // which ends the removal at once.
  if ((type == 10 && viewType() == kSongs) || (type == 11 && viewType() == kAlbums)) {
    removeMediaFromLibrary(record);
  } else if (type == 10 || type == 11 || type == 40) {
    removeMediaFromDownloads(record);
    removalEnded();
  } else if (type == 20) {
    confirmPlaylistRemoval(record);
  } else {
    removalEnded();
  }
}

void MyLibraryListVC::confirmPlaylistRemoval(const Value& playlist) {
  const bool followed = PlaylistUtil::isPlaylistFollowed(playlist);
  const std::string verb = followed ? "Unfollow" : "Delete";
  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle(verb + " Playlist",
                        "Are you sure you want to " + std::string(followed ? "unfollow" : "delete") + " this playlist?");
  // The dialog's actions hold the list weakly, so an open dialog doesn't keep the screen alive.
  auto weak = weakSelf();
  ModalAction confirm;
  confirm.label = verb;
  confirm.style = ModalActionStyle::Alert;
  confirm.completion = [weak, playlist, followed] {
    auto self = weak.lock();
    if (!self) return;
    const std::string id = PlaylistUtil::getIdForPlaylist(playlist);
    QueueHistoryManager::getSingleton().removeObjWithId(id);
    // The long time lets the toast stand while the request runs; the toast for the outcome follows
    // it.
    listToast(kOneMomentToast, AppAlertNeutral, kOneMomentSeconds);
    if (followed) {
      const std::string type = "playlist";
      // Nothing ends the removal here. The outcome arrives as a notification in followUpdate(),
      // which calls removalEnded() and, on success, deletes the playlist locally.
      SocialManager::getSingleton().unfollow(&type, &id);
    } else {
      self->deletePlaylist(playlist);
    }
  };
  ModalAction no;
  no.label = "No";
  no.style = ModalActionStyle::Subtle;
  // Declining has to end the removal too, since refreshOkay was already set to false.
  no.completion = [weak] {
    if (auto self = weak.lock()) self->removalEnded();
  };
  modal->addAction(confirm);
  modal->addAction(no);
  ModalPresenter::present(modal, shared());
}

void MyLibraryListVC::deletePlaylist(const Value& playlist) {
  const Value params{{"listid", PlaylistUtil::getIdForPlaylist(playlist)}};
  auto weak = weakSelf();
  // Shared by a refused reply and a failed request. It also takes down the waiting toast that the
  // confirmation put up.
  const auto failed = [weak] {
    ModalUtil::showError(kRemovalErrorCode);
    AppAlert::getSingleton().dismissAlert();
    if (auto self = weak.lock()) self->removalEnded();
  };
  API::GET(
      kPlaylistDeleteMethod, &params, true,
      [weak, playlist, failed](const Value& reply) {
        if (isFailedReply(reply)) {
          failed();
          return;
        }
        // The local delete and the toast don't depend on the list, so they happen even if the
        // screen has closed in the meantime.
        UserPlaylistManager::getSingleton().deletePlaylistFromDB(playlist);
        listToast(kPlaylistDeletedToast, AppAlertConfirmation, kDoneToastSeconds);
        if (auto self = weak.lock()) self->removalEnded();
      },
      [failed](const OptionalError&) { failed(); });
}

void MyLibraryListVC::removeMediaFromLibrary(const Value& record) {
  const int type = MediaUtil_n::mediaType(record);
  if (type == 0) {
    removalEnded();
    return;
  }
  const Value params{{"entity_type", MediaUtil_n::getMediaTypeString(type)}, {"entity_ids", MediaUtil_n::idFor(record)}};
  auto weak = weakSelf();
  // Used both for a reply that reports an error and for a request that fails, so either way the
  // removal ends and the store is untouched.
  const auto failed = [weak] {
    ModalUtil::showError(kRemovalErrorCode);
    if (auto self = weak.lock()) self->removalEnded();
  };
  API::GET(
      kLibraryDeleteMethod, &params, true,
      [weak, record, type, failed](const Value& reply) {
        // The service refused: the item stays in the library and on the list.
        if (isFailedReply(reply)) {
          failed();
          return;
        }
        auto& store = MyLibraryManager::sharedManager();
        // The local store changes only after the service has accepted, and before afterRemoval(),
        // which reads the new counts from it.
        if (type == 10) store.removeSongsFromLibrary(Value::array({record}), true);
        if (type == 70) store.removeVideosFromLibrary(Value::array({record}), true);
        if (type == 11) store.removeAlbumFromLibrary(record);
        if (auto self = weak.lock()) self->afterRemoval(type, record);
      },
      [failed](const OptionalError&) { failed(); });
}

void MyLibraryListVC::afterRemoval(int mediaType, const Value& record) {
  auto& store = MyLibraryManager::sharedManager();
  // Stays 0 for a type without a line below, and 0 leads to the empty state. A new media type
  // therefore needs its own count here.
  std::int64_t remaining = 0;
  if (mediaType == 10) remaining = store.getSongCount();
  if (mediaType == 70) remaining = store.getMediaCount(70);
  if (mediaType == 11) remaining = store.getCountforAlbums();
  if (remaining == 0) {
    showEmptyState();
  } else if (isProviderList() && dataProvider) {
    // The provider reads its rows again, so there is no row to take out by hand.
    dataProvider->refreshData();
    initData();
  } else if (originalData.empty()) {
    showEmptyState();
  } else {
    const std::string id = MediaUtil_n::idFor(record);
    // Only the first record with this id is removed. The loop must stop there, because erasing
    // makes the iterator invalid.
    for (auto it = originalData.begin(); it != originalData.end(); ++it) {
      if (MediaUtil_n::idFor(*it) == id) {
        originalData.erase(it);
        break;
      }
    }
    originalData = sortData(originalData);
    // The shown rows are reset to the whole remaining list, sorted again, before the rebuild.
    filteredData = originalData;
    initData();
  }
  removalEnded();
}

// ---------------------------------------------------------------- follow changes

void MyLibraryListVC::followUpdate(const pf::Notification& notification) {
  const Value& info = notification.userInfo;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, "type"));
  const std::string person = Util::checkAndReturnString(Util::get(info, "personType"));
  const std::string typeId = Util::checkAndReturnString(Util::get(info, "typeID"));
  // An unfollow of a playlist ends the removal that asked for it, whatever its outcome.
  if (type == "unfollow" && person == "playlist") removalEnded();
  if (status != "success") {
    const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
    // A failed change shows the reason if there is one and leaves the list and the store as they
    // were.
    if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, AppAlertError);
    return;
  }
  // Artists are on screen in the artists list and in tab 2 of the downloads.
  const bool artistsShown =
      viewType() == kArtists || (isDownloadsView && sortTabs && sortTabs->getSelectedTab() == 2);
  // Returns a pointer into originalData, valid only until that list changes, or null if nothing
  // matches. On null the callers below do nothing and show no toast.
  const auto firstWhere = [this](const std::function<bool(const Value&)>& match) -> const Value* {
    for (const auto& item : originalData) {
      if (match(item)) return &item;
    }
    return nullptr;
  };
  auto& store = MyLibraryManager::sharedManager();
  if (type == "unfollow" && person == "artist" && artistsShown) {
    if (const Value* item = firstWhere([&](const Value& v) { return Util::checkAndReturnString(Util::get(v, "id")) == typeId; })) {
      // Removal takes a list of ids, while adding an artist further down takes the whole record.
      store.removeArtistsFromLibrary(Value::array({Util::checkAndReturnString(Util::get(*item, "id"))}), true);
      listToast(kArtistDeletedToast, AppAlertConfirmation, kDoneToastSeconds);
    }
  } else if (type == "unfollow" && person == "show" && viewType() == kShows) {
    if (const Value* item = firstWhere([&](const Value& v) {
          // The shows list can hold shows and episodes. An episode is matched by the id of the
          // show it belongs to.
          const std::string id = Util::checkAndReturnString(Util::get(v, "type")) == "show" ? ShowUtil::getIdForShow(v)
                                                                                             : EpisodeUtil::getShowIdForEpisode(v);
          return id == typeId;
        })) {
      store.removeShowFromLibrary(*item);
      listToast(kShowDeletedToast, AppAlertConfirmation, kDoneToastSeconds);
    }
  } else if (type == "unfollow" && person == "playlist") {
    // There is no check of the view type here: the playlist only has to be among the records of
    // this list.
    if (const Value* item = firstWhere([&](const Value& v) { return PlaylistUtil::getIdForPlaylist(v) == typeId; })) {
      UserPlaylistManager::getSingleton().deletePlaylistFromDB(*item);
      listToast(kPlaylistDeletedToast, AppAlertConfirmation, kDoneToastSeconds);
    }
  } else if (type == "follow" && person == "artist" && artistsShown) {
    // The record to store is taken from the list by the id in the notification, so an artist who
    // isn't listed is not added here.
    if (const Value* item = firstWhere([&](const Value& v) { return Util::checkAndReturnString(Util::get(v, "id")) == typeId; })) {
      store.addArtistsToLibrary(Value::array({*item}), true);
      listToast(kArtistFollowedToast, AppAlertConfirmation, kDoneToastSeconds);
    }
  }
}

}  // namespace melvo
