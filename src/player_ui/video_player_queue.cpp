// The player screen's queue table: the card row, the upcoming queue and the autoplay preview,
// the autoplay header and the bottom fill, taps, reorder, swipe to delete, bulk editing with
// its removal bar, and the row refreshes on library and download changes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/availability.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/song_util.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feeds/media_cell.h"
#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "foundation_ui/palette.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/table_header_footer_view.h"
#include "player_ui/art_pager.h"
#include "player_ui/player_cards.h"
#include "player_ui/queue_views.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;

// Height given to a header or footer that should not be seen; heightForHeader and heightForFooter
// fall back to it.
constexpr double kQueueNoHeight = 0.001;
constexpr int kDownloadedCacheState = 3;
// The cellSecondOption setting under which libraryUpdate touches the rows; with another setting it
// returns before looking at the table.
constexpr int kLikeSecondOption = 2;
// Tied to kPreviewBulkAlpha, the fade per row: 5 * 0.2 makes 1, so the fade reaches full
// transparency exactly at this row. Change one and the other has to follow.
constexpr long kPreviewFadeRows = 5;
// Used twice in cellForRow: as the flat alpha of preview rows in bulk editing and as the alpha
// lost with each preview row otherwise.
constexpr double kPreviewBulkAlpha = 0.2;
// Guards the static_cast to MediaCell in libraryUpdate and downloadUpdate, so it must equal the
// class name those cells report.
constexpr const char* kMediaCellClass = "MediaCell";

PlayerLogic& queueLogic() { return PlayerLogic::singleton(); }

// A missing key, a value that is not a string and an empty string all give "", so callers need
// only test empty().
std::string queueNoteString(const Value& info, const char* key) {
  const Value* v = Util::get(info, key);
  return Util::isNonEmptyString(v) ? v->get<std::string>() : std::string();
}

// Splits at each comma and keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty piece. Spaces are not trimmed.
std::vector<std::string> splitIds(const std::string& text) {
  std::vector<std::string> ids;
  std::string::size_type start = 0;
  // The <= lets a trailing comma yield its last empty piece: for "a," start becomes 2, the text's
  // size, where substr still returns "".
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    ids.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Without this break npos + 1 would wrap to 0 and the loop would start over without end.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ids;
}

}  // namespace

// Fills the same observers_ list as addObservers. The handlers hold only a weak pointer, so a
// notification that arrives after the screen is gone does nothing.
void VideoPlayerVC::addQueueObservers() {
  auto& center = pf::World::current().notifications();
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  observers_.push_back(center.addObserver(PlayerLogic::kAutoplayChange, nullptr, [weak](const pf::Notification&) {
    if (auto self = weak.lock()) self->autoplayChange();
  }));
  observers_.push_back(center.addObserver(kLibraryUpdated, nullptr, [weak](const pf::Notification& n) {
    if (auto self = weak.lock()) self->libraryUpdate(n);
  }));
}

// Gives the item behind a queue or preview row, and null for the card section. The sign is tested
// before the cast, because -1 as a size_t would become a huge index.
std::shared_ptr<Value> VideoPlayerVC::rowItem(long section, long row) const {
  if (row < 0) return nullptr;
  const auto index = static_cast<std::size_t>(row);
  if (section == kQueueSection) return queueLogic().getPlayerQueueTrack(index);
  if (section == kAutoplaySection) return queueLogic().getAutoplayPreviewTrack(index);
  return nullptr;
}

// ---------------------------------------------------------------- rows and heights

long VideoPlayerVC::numberOfRows(pf::TableView&, long section) {
  switch (section) {
    case kCardSection:
      // The card row exists even without cards; heightForRow then collapses it to 0, so row 0 of
      // this section can be asked for at any time.
      return 1;
    case kQueueSection:
      return static_cast<long>(queueLogic().queueLength());
    case kAutoplaySection:
      // Preview rows are counted whether or not the preview shows. Hiding is done by heightForRow,
      // which gives them a height of 0.
      return static_cast<long>(queueLogic().autoplayQueueLength());
    default:
      return 0;
  }
}

std::optional<pf::CGFloat> VideoPlayerVC::heightForRow(pf::TableView&, const pf::IndexPath& indexPath) {
  switch (indexPath.section()) {
    case kCardSection:
      return static_cast<pf::CGFloat>(hasMediaCards ? kCardRowHeight : 0);
    case kQueueSection:
      return static_cast<pf::CGFloat>(Layout::rowHeight());
    default:
      // The preview folds away when it is turned off and also during bulk editing, where only
      // queue rows can be chosen.
      return static_cast<pf::CGFloat>(queueLogic().showAutoplayPreview() && !isBulkEditing_ ? Layout::rowHeight() : 0);
  }
}

std::optional<pf::CGFloat> VideoPlayerVC::heightForHeader(pf::TableView&, long section) {
  if (section == kAutoplaySection && queueLogic().modeSupportsAutoplay() && !isBulkEditing_) {
    return static_cast<pf::CGFloat>(AutoplayHeader::height());
  }
  return static_cast<pf::CGFloat>(kQueueNoHeight);
}

std::optional<pf::CGFloat> VideoPlayerVC::heightForFooter(pf::TableView&, long section) {
  // Shown where the preview would be: five row heights of plain background, so 300 for a row
  // height of 60. Unlike the header, it does not depend on bulk editing.
  if (section == kAutoplaySection && queueLogic().modeSupportsAutoplay() && !queueLogic().showAutoplayPreview()) {
    return static_cast<pf::CGFloat>(5 * Layout::rowHeight());
  }
  return static_cast<pf::CGFloat>(kQueueNoHeight);
}

// The holder comes from the table's reuse pool, but there is a single AutoplayHeader, kept in a
// field and moved between holders. This way other methods can reach it to set its switch, margins
// and colours.
pf::ViewPtr VideoPlayerVC::viewForHeader(pf::TableView& table, long section) {
  if (section != kAutoplaySection) return pf::View::create();
  pf::TableViewHeaderFooterViewPtr holder = table.dequeueReusableHeaderFooterView(kAutoplayHeaderReuseId);
  if (!holder) {
    holder = pf::View::make<pf::TableViewHeaderFooterView>(kAutoplayHeaderReuseId);
    holder->setClipsToBounds(true);
  }
  // Made on first request, so the other users of autoplayHeader have to test it for null.
  if (!autoplayHeader) {
    autoplayHeader = AutoplayHeader::create(
        {0, 0, table.bounds().width(), static_cast<pf::CGFloat>(AutoplayHeader::height())});
    autoplayHeader->setMargins(table.layoutMargins().left);
  }
  // The one header moves to the holder the table asks with.
  if (autoplayHeader->superview() != holder->contentView()) {
    autoplayHeader->removeFromSuperview();
    holder->contentView()->addSubview(autoplayHeader);
  }
  auto background = pf::View::create();
  background->setBackgroundColor(Styles_n::bgColor());
  holder->setBackgroundView(background);
  holder->contentView()->setBackgroundColor(Styles_n::bgColor());
  // Set without animation, as the header is just being put in place; autoplayChange animates the
  // switch when the setting itself changes.
  autoplayHeader->setSwitch(Settings::singleton().isAutoPlay(), false);
  return holder;
}

pf::ViewPtr VideoPlayerVC::viewForFooter(pf::TableView& table, long section) {
  auto footer = pf::View::create();
  if (section != kAutoplaySection) return footer;
  if (queueLogic().modeSupportsAutoplay() && !queueLogic().showAutoplayPreview()) {
    footer->setBackgroundColor(Styles_n::bgColor());
  }
  // One fill as tall as the whole view is made on first use and moved to each new footer. It
  // reaches well past a footer whose own height may be next to nothing, so background colour
  // follows the last row.
  if (!viewBtmFill) {
    viewBtmFill = pf::View::create({0, 0, table.bounds().width(), view()->bounds().height()});
    viewBtmFill->setBackgroundColor(Styles_n::bgColor());
  }
  viewBtmFill->removeFromSuperview();
  footer->addSubview(viewBtmFill);
  return footer;
}

pf::TableViewCellPtr VideoPlayerVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const long section = indexPath.section();
  if (section == kCardSection) {
    auto cell = std::dynamic_pointer_cast<PlayerCardCell>(table.dequeueReusableCell(PlayerCardCell::kReuseId));
    if (!cell) cell = PlayerCardCell::create(PlayerCardCell::kReuseId);
    cell->setMargin(table.layoutMargins().left);
    Value cards = Value::array();
    const auto count = Util_n::randBetween(0, 4);
    for (std::int64_t i = 0; i < count; ++i) cards.push_back(Value::object());
    cell->setData(cards);
    return cell;
  }
  const auto item = rowItem(section, indexPath.row());
  // A row without an item is treated as an empty object, so the table still gets a cell.
  const Value& data = item ? *item : Value::object();
  // The reuse id depends on the media type and on availability, so a cell is recycled only between
  // rows alike in both.
  std::string reuseId = MediaCell::reuseIdFor(MediaUtil_n::mediaType(data));
  if (MediaUtil_n::isUnavailable(data)) reuseId = MediaUtil_n::unavailableReuseId(reuseId);
  auto cell = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(reuseId));
  if (!cell) cell = MediaCell::create(reuseId);
  const bool queueRow = section == kQueueSection;
  // These are written for each row because a recycled cell still carries the values of its former
  // row, and they are in place before setData fills the cell.
  cell->inPlayerView = true;
  cell->inPlayerQueue = queueRow;
  cell->showsReorderControl = queueRow;
  cell->setEditing(queueRow, false);
  cell->isBulkEditing = isBulkEditing_ && queueRow;
  cell->indexPath = indexPath;
  cell->setData(data);
  // Preview rows can have a height of 0; clipping keeps their contents from being drawn over the
  // neighbours.
  cell->setClipsToBounds(!queueRow);
  double alpha = 1;
  if (!queueRow) {
    // Outside bulk editing the preview fades downwards: row 0 has alpha 1, row 2 has 0.6, and row
    // 5 and later have 0, since min caps the row at 5.
    alpha = isBulkEditing_ ? kPreviewBulkAlpha
                           : std::max(0.0, 1 - kPreviewBulkAlpha * static_cast<double>(std::min(indexPath.row(), kPreviewFadeRows)));
  }
  // Queue rows get their alpha of 1 written too, which undoes any fade left on a recycled cell.
  cell->contentView()->setAlpha(static_cast<float>(alpha));
  return cell;
}

// The table as a whole stays in editing mode, so each media row's own state is set again as it
// comes on screen: editing for queue rows, not editing for preview rows.
void VideoPlayerVC::willDisplayCell(pf::TableView&, pf::TableViewCell& cell, const pf::IndexPath& indexPath) {
  auto* row = dynamic_cast<MediaCell*>(&cell);
  if (row == nullptr) return;
  row->setEditing(indexPath.section() == kQueueSection, false);
  row->setEditingTextColors(false);
}

// ---------------------------------------------------------------- taps

void VideoPlayerVC::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  if (isBulkEditing_) {
    if (indexPath.section() == kQueueSection) {
      // PlayerLogic keeps the chosen indexes alongside the table's own selection, because
      // reloadData drops the latter; reselectItemsForDeletion restores it from here.
      queueLogic().addToSelectedItems(static_cast<std::size_t>(indexPath.row()));
      updateRemovalCount();
    } else {
      // Only queue rows may stay selected: the removal count and the removal itself take all of
      // the table's selected rows.
      table.deselectRow(indexPath, false);
    }
    return;
  }
  table.deselectRow(indexPath, true);
  if (indexPath.section() == kCardSection) return;
  tapRowItem(indexPath);
}

// Plays an available song; for one that cannot be played it shows the dialog that explains why, if
// there is one. Rows without data are ignored.
void VideoPlayerVC::tapRowItem(const pf::IndexPath& indexPath) {
  const auto item = rowItem(indexPath.section(), indexPath.row());
  if (!item || !Util::isNonEmptyDictionary(*item)) return;
  // Copied: playing replaces the lists the item stands in.
  const Value data = *item;
  PlayerLogic& logic = queueLogic();
  if (SongUtil::isSongAvailableForPlay(data)) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The first queue row goes through the step to the next track instead of being set by index,
    // and the pager is not moved here.
    if (indexPath.section() == kQueueSection && row == 0) {
      logic.playNextAnimated();
    } else {
      if (logic.isVideo(data)) {
        artPager->jumpToVideoUI();
      } else {
        artPager->jumpToMusicUI();
      }
      if (indexPath.section() == kQueueSection) {
        logic.setNowPlaying(row);
      } else {
        logic.playAutoplayTrack(row);
      }
    }
    // Picking a song by hand ends single repeat, whichever way it was started.
    logic.setRepeatSingle(false);
    return;
  }
  // At most one dialog appears, the explicit one first. If neither reason applies, the tap has no
  // effect.
  if (MediaUtil_n::isExplicit(data) && display_context::disableExplicit()) {
    ModalUtil::showExplicitModal(&data);
  } else if (display_context::isInOfflineMode() && SongUtil::checkLocalCacheState(data) != kDownloadedCacheState) {
    ModalUtil::showOfflineContentModal(data);
  }
}

// Undoes the bulk branch of didSelectRow, keeping PlayerLogic's indexes equal to the table's
// selection.
void VideoPlayerVC::didDeselectRow(pf::TableView&, const pf::IndexPath& indexPath) {
  if (!isBulkEditing_ || indexPath.section() != kQueueSection) return;
  queueLogic().removeFromSelectedItems(static_cast<std::size_t>(indexPath.row()));
  updateRemovalCount();
}

// Counts the table's selected rows, so it has to run after the selection has changed.
void VideoPlayerVC::updateRemovalCount() {
  if (editingControls) editingControls->setCount(mainTable->indexPathsForSelectedRows().size());
}

// ---------------------------------------------------------------- editing

bool VideoPlayerVC::canEditRow(pf::TableView&, const pf::IndexPath& indexPath) {
  return indexPath.section() == kQueueSection;
}

// The table is in editing mode even outside bulk editing, for its reorder controls, so None is
// what keeps an edit control off the rows then.
pf::TableViewCellEditingStyle VideoPlayerVC::editingStyleForRow(pf::TableView&, const pf::IndexPath&) {
  return isBulkEditing_ ? pf::TableViewCellEditingStyle::Insert : pf::TableViewCellEditingStyle::None;
}

bool VideoPlayerVC::shouldIndentWhileEditingRow(pf::TableView&, const pf::IndexPath&) { return isBulkEditing_; }

std::optional<std::vector<pf::TableViewRowAction>> VideoPlayerVC::editActionsForRow(pf::TableView&,
                                                                                   const pf::IndexPath&) {
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  auto remove = pf::TableViewRowAction::make(
      pf::TableViewRowAction::Style::Default, kDeleteRowTitle,
      [weak](pf::TableViewRowAction&, const pf::IndexPath& path) {
        auto self = weak.lock();
        if (!self) return;
        // Uses the path handed over when the button is tapped, not the one the actions were asked
        // for, as the row may have moved since.
        queueLogic().removeFromQueue({path}, self->mainTable.get(), true);
      });
  remove.backgroundColor = Styles_n::alertColor();
  return std::vector<pf::TableViewRowAction>{remove};
}

bool VideoPlayerVC::canMoveRow(pf::TableView&, const pf::IndexPath& indexPath) {
  return indexPath.section() == kQueueSection;
}

pf::IndexPath VideoPlayerVC::targetIndexPathForMove(pf::TableView& table, const pf::IndexPath& from,
                                                    const pf::IndexPath& proposed) {
  return pf::TableView::keptInSection(table, from, proposed);
}

void VideoPlayerVC::moveRow(pf::TableView&, const pf::IndexPath& from, const pf::IndexPath& to) {
  // Row counts and items are read from PlayerLogic, so the move has to be made there too or the
  // next reload would put the row back.
  queueLogic().moveTrack(from, to);
}

void VideoPlayerVC::willBeginReorderingRow(pf::TableView&, const pf::IndexPath&) {
  // No dismissal gesture competes with the drag.
  transitioningDelegate.reset();
  // Dropping the animator also makes initInteractiveTransitions build a new one later, as it does
  // so only when there is none.
  animator.reset();
  // Stops the pull-down dismissal in scrollViewDidScroll as well, which does not depend on the
  // animator.
  dismissPanDropped = true;
}

void VideoPlayerVC::didEndReorderingRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  dismissPanDropped = false;
  initInteractiveTransitions();
  // Rebuilds the moved row through cellForRow, which stores the new index path in the cell.
  table.reloadRows({indexPath}, pf::TableViewRowAnimation::None);
}

// A cancelled drag has dropped the dismissal just the same, so it needs the same restoring.
void VideoPlayerVC::didCancelReorderingRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  didEndReorderingRow(table, indexPath);
}

// ---------------------------------------------------------------- bulk editing

void VideoPlayerVC::startEditingQueue() {
  if (isBulkEditing_) return;
  // Set before the table is touched, because the row heights, editing styles and insets asked for
  // below depend on it.
  isBulkEditing_ = true;
  // The table is already editing, so it is taken out first without animation; entering again lets
  // it pick up multiple selection and the new editing style.
  mainTable->setEditing(false, false);
  mainTable->allowsMultipleSelectionDuringEditing = true;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  pf::AnimationTransaction::begin();
  pf::AnimationTransaction::setCompletionBlock([weak] {
    if (auto self = weak.lock()) {
      self->mainTable->reloadData();
      // The reload has cleared the selection. The flag is tested again because the edit may have
      // ended while the animation ran.
      if (self->isBulkEditing_) self->reselectItemsForDeletion();
    }
  });
  mainTable->setEditing(true, true);
  pf::AnimationTransaction::commit();
  showEditingControls(true);
  updateLyricsPreview();
}

void VideoPlayerVC::endBulkEditingViaCancel(bool viaCancel) {
  if (!isBulkEditing_ || !mainTable) return;
  isBulkEditing_ = false;
  // The choice belongs to this edit: forgotten so the next edit starts with nothing selected,
  // also when the removed songs are queued again.
  const auto chosen = mainTable->indexPathsForSelectedRows();
  queueLogic().clearSelectedItems();
  // On cancel the chosen paths are simply dropped and the queue stays as it was.
  if (!viaCancel) queueLogic().removeFromQueue(chosen, mainTable.get(), true);
  // Leaves and re-enters editing mode with multiple selection off in between: the table's rest
  // state is editing, which shows the reorder controls.
  mainTable->setEditing(false, true);
  mainTable->allowsMultipleSelectionDuringEditing = false;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  pf::AnimationTransaction::begin();
  pf::AnimationTransaction::setCompletionBlock([weak] {
    if (auto self = weak.lock()) self->mainTable->reloadData();
  });
  mainTable->setEditing(true, true);
  pf::AnimationTransaction::commit();
  showEditingControls(false);
  editingControls->setCount(0);
  updateLyricsPreview();
}

// Swaps the playback controls and the removal bar. The insets follow isBulkEditing_, not the
// argument, so the caller must change that flag first.
void VideoPlayerVC::showEditingControls(bool show) {
  if (show) {
    controls->hide();
    editingControls->show();
  } else {
    controls->show();
    editingControls->hide();
  }
  adjustTableInsets();
}

void VideoPlayerVC::reselectItemsForDeletion() {
  const long rows = mainTable->numberOfRows(kQueueSection);
  for (const std::size_t index : queueLogic().getIndexesToSelect()) {
    // The queue may have become shorter since the index was stored; selecting a row that no longer
    // exists has to be avoided.
    if (static_cast<long>(index) >= rows) continue;
    mainTable->selectRow(pf::IndexPath::forRow(static_cast<long>(index), kQueueSection), false,
                         pf::TableViewScrollPosition::None);
  }
  updateRemovalCount();
}

void VideoPlayerVC::autoplayChange() {
  if (autoplayHeader) autoplayHeader->setSwitch(Settings::singleton().isAutoPlay(), true);
  // A full reload makes the table ask again for the header, footer and preview heights, which
  // depend on autoplay.
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- row refreshes

void VideoPlayerVC::reloadQueueRows(const std::vector<pf::IndexPath>& rows) {
  // Bulk editing leaves the rows alone, so that a refresh does not disturb the selection being
  // made.
  if (isBulkEditing_) return;
  // An inconsistent update is reported by the table, which then reloads everything.
  mainTable->beginUpdates();
  mainTable->reloadRows(rows, pf::TableViewRowAnimation::None);
  mainTable->endUpdates();
}

void VideoPlayerVC::libraryUpdate(const pf::Notification& notification) {
  const Value& info = notification.userInfo;
  if (!Util::isNonEmptyDictionary(info)) return;
  // Status and type only have to be present; their values play no further part. The ids decide
  // which rows are refreshed.
  if (queueNoteString(info, "status").empty() || queueNoteString(info, "type").empty()) return;
  const std::string typeIds = queueNoteString(info, "typeIDs");
  if (typeIds.empty()) return;
  if (Settings::singleton().cellSecondOption() != kLikeSecondOption) return;
  if (!mainTable) return;
  const auto ids = splitIds(typeIds);
  bool mediaRowVisible = false;
  std::vector<pf::IndexPath> rows;
  for (const auto& cell : mainTable->visibleCells()) {
    if (std::string(cell->className()) != kMediaCellClass) continue;
    mediaRowVisible = true;
    const std::string id = static_cast<const MediaCell&>(*cell).getMediaId();
    // A cell without an id is skipped first, since splitIds can produce an empty piece that would
    // match it.
    if (id.empty() || std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    if (auto path = mainTable->indexPathForCell(*cell)) rows.push_back(*path);
  }
  // With no media row on screen there is nothing to refresh; rows read their data afresh when they
  // are scrolled in.
  if (!mediaRowVisible) return;
  // None of the visible songs is named, so the whole table is reloaded instead of single rows.
  if (rows.empty()) {
    mainTable->reloadData();
  } else {
    reloadQueueRows(rows);
  }
}

// Works like libraryUpdate but for one song. A notification without a song id matches no cell and
// so ends in a full reload, provided a media row is visible.
void VideoPlayerVC::downloadUpdate(const pf::Notification& notification) {
  if (!mainTable) return;
  const std::string songId = queueNoteString(notification.userInfo, "songid");
  bool mediaRowVisible = false;
  std::optional<pf::IndexPath> match;
  for (const auto& cell : mainTable->visibleCells()) {
    if (std::string(cell->className()) != kMediaCellClass) continue;
    mediaRowVisible = true;
    if (!songId.empty() && static_cast<const MediaCell&>(*cell).getMediaId() == songId) {
      match = mainTable->indexPathForCell(*cell);
      break;
    }
  }
  if (!mediaRowVisible) return;
  if (!match) {
    mainTable->reloadData();
  } else {
    reloadQueueRows({*match});
  }
}

}  // namespace melvo
