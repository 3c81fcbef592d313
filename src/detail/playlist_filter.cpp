// "Find in Playlist": the header's search field filters the complete list as the user types,
// in a table over the page; a tapped match plays as its row of the whole list.
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "detail/detail_header.h"
#include "detail/playlist_vc.h"
#include "feed_layout/layout.h"
#include "feeds/media_cell.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "playback/player_logic.h"
#include "platform/text/attributed_string.h"
#include "platform/text/locale.h"
#include "platform/ui/table_view.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {

constexpr int kFilterSongType = 10;

// What a song is searched by: its title, its primary artists and (songs) its album.
std::string filterText(const Value& song) {
  // Types other than songs add an empty album, so their text ends after the artists.
  const std::string album = MediaUtil_n::mediaType(song) == kFilterSongType ? SongUtil::getAlbumForSong(song) : "";
  // The parts are joined by single spaces, so a query can run across a seam: the title "Blue" by
  // the artist "Moon" is found by "blue moon".
  return MediaUtil_n::titleFor(song) + " " + MediaUtil_n::getPrimaryArtistsString(song) + " " + album;
}

}  // namespace

// ---------------------------------------------------------------- the filtered table

long FilterDelegate::numberOfRows(platform::TableView&, long) {
  // Anything but an array counts as no rows. didSelectRow takes its upper bound from here, so the
  // two must agree.
  return filteredData.is_array() ? static_cast<long>(filteredData.size()) : 0;
}

std::optional<platform::CGFloat> FilterDelegate::heightForRow(platform::TableView&, const platform::IndexPath&) {
  return static_cast<platform::CGFloat>(Layout::rowHeight());
}

platform::ViewPtr FilterDelegate::viewForHeader(platform::TableView&, long) { return platform::View::create(); }

platform::TableViewCellPtr FilterDelegate::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const Value song = MediaUtil_n::getItem(indexPath.row(), filteredData);
  std::string reuseId = MediaCell::reuseIdFor(MediaUtil_n::mediaType(song));
  // Unavailable songs take cells from a reuse pool of their own, so their cells are not handed to
  // playable rows.
  if (MediaUtil_n::isUnavailable(song)) reuseId = MediaUtil_n::unavailableReuseId(reuseId);
  // The cast gives null both when the pool is empty and when the pooled cell is of another class;
  // either way a new cell is made.
  auto cell = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(reuseId));
  if (!cell) cell = MediaCell::create(reuseId, platform::TableViewCellStyle::Subtitle);
  const std::string nowPlaying = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  // Without the empty check, a song that has no id would be marked as playing whenever nothing
  // plays, since both ids would be empty.
  if (!nowPlaying.empty() && MediaUtil_n::idFor(song) == nowPlaying) cell->setNowPlaying();
  cell->hideImage = true;
  cell->setData(song);
  return cell;
}

void FilterDelegate::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  // The page is held weakly. A tap that arrives after it has gone, or on a row the current results
  // no longer have, only clears the selection. The range is checked before the cast, because a
  // negative row would turn into a huge index.
  auto page = parentVC.lock();
  if (!page || indexPath.row() < 0 || indexPath.row() >= numberOfRows(table, 0)) return;
  // The song itself is passed on, not its row number, because row 2 of the matches may be row 40
  // of the whole list.
  page->filteredTap(filteredData[static_cast<std::size_t>(indexPath.row())]);
}

// ---------------------------------------------------------------- the page

Value PlaylistVC::songsMatching(const std::string& text) const {
  const Value all = songs();
  if (!all.is_array()) return Value::array();
  // Below the minimum length the whole list is shown instead of no matches. Length is counted in
  // UTF-16 units, so one emoji outside the basic plane already counts as two.
  if (platform::AttributedString::utf16Length(text) < kFilterMinimumLength) return all;
  Value out = Value::array();
  for (const auto& song : all) {
    // Matches keep the order of the list.
    if (platform::localizedCaseInsensitiveContains(filterText(song), text, platform::currentLocale())) out.push_back(song);
  }
  return out;
}

bool PlaylistVC::shouldBeginEditing(platform::SearchBar& searchBar) {
  if (fauxNav) fauxNav->setBarButtonBgOpacity(0);
  if (!Settings::singleton().isDarkMode()) {
    searchBar.setTintColor(platform::Color::blackColor());
    if (fauxNav) fauxNav->setTintColor(platform::Color::blackColor(), true);
    setNeedsStatusBarAppearanceUpdate();
  }
  return true;
}

void PlaylistVC::textDidBeginEditing(platform::SearchBar& searchBar) {
  // Only a complete list is searched.
  if (isFetching_ || !endReached_) {
    searchBar.resignFirstResponder();
    return;
  }
  isFiltering_ = true;
  // The table and its delegate are built at the first search and kept hidden between searches. A
  // later search therefore relies on cancelButtonClicked having put the full list back into
  // filteredData.
  if (!filteredTable_) {
    filterDelegate_ = std::make_shared<FilterDelegate>();
    filterDelegate_->filteredData = songs();
    filterDelegate_->parentVC = std::static_pointer_cast<PlaylistVC>(shared());
    filteredTable_ = platform::TableView::create(view()->frame(), platform::TableViewStyle::Plain);
    filteredTable_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
    filteredTable_->setBackgroundColor(Styles_n::bgColor());
    filteredTable_->setDataSource(filterDelegate_);
    filteredTable_->setDelegate(filterDelegate_);
    // Starts transparent so that the animation below has something to fade in from.
    filteredTable_->setAlpha(0);
    filteredTable_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    auto insets = filteredTable_->contentInset();
    const double barHeight = fauxNav ? fauxNav->frame().height() : 0;
    // Rows start under the bar: with a bar 88 points high and a status bar of 44, the top inset is
    // 44.
    insets.top = static_cast<platform::CGFloat>(barHeight - MelvoNavBar::getDefaultStatusBarHeight());
    filteredTable_->setContentInset(insets);
    filteredTable_->scrollIndicatorInsets = insets;
    if (fauxNav) {
      // Below the bar, so that the search field stays visible and can be touched while the table
      // covers the page.
      view()->insertSubviewBelow(filteredTable_, fauxNav);
    } else {
      view()->addSubview(filteredTable_);
    }
  }
  filteredTable_->reloadData();
  filteredTable_->setHidden(false);
  // Local copies keep the table and the bar alive for the length of the fade without the closure
  // holding the page.
  auto table = filteredTable_;
  auto bar = fauxNav;
  platform::View::animate(kFilterFadeDuration, [table, bar] {
    table->setAlpha(1);
    if (bar) bar->fadeOnlyFill(1);
  });
}

void PlaylistVC::textDidChange(platform::SearchBar&, const std::string& text) {
  if (!filterDelegate_) return;
  // Each change filters the whole list again, not the previous matches, so deleting a character
  // brings rows back.
  filterDelegate_->filteredData = songsMatching(text);
  if (filteredTable_) filteredTable_->reloadData();
}

void PlaylistVC::searchButtonClicked(platform::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
  // The search can still be closed with the keyboard down.
  if (auto cancel = searchBar.cancelButton()) cancel->setEnabled(true);
}

void PlaylistVC::cancelButtonClicked(platform::SearchBar& searchBar) {
  // Cleared before anything else, so that tableInUse already points playback and download updates
  // at the main table while the filtered one fades out.
  isFiltering_ = false;
  searchBar.resignFirstResponder();
  if (auto cancel = searchBar.cancelButton()) cancel->setEnabled(true);
  searchBar.setText("");
  if (header) header->showInlineSearch(false);
  // During the search, now-playing updates went to the filtered table, so the rows underneath may
  // carry old marks.
  if (mainTable) mainTable->reloadData();
  auto table = filteredTable_;
  auto bar = fauxNav;
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  platform::View::animate(
      kFilterFadeDuration,
      [table, bar] {
        if (table) table->setAlpha(0);
        if (bar) bar->fadeOnlyFill(0);
      },
      [weak, table](bool) {
        auto self = weak.lock();
        if (!self || !table) return;
        // Hidden only once the fade has ended, or the table would vanish at once. The full list is
        // restored in the same step, unseen, for the next search.
        table->setHidden(true);
        if (self->filterDelegate_) self->filterDelegate_->filteredData = self->songs();
      });
  // The light bar look belongs to the top of the page; when the list is scrolled down the bar
  // keeps the colours it has.
  if (mainTable && mainTable->contentOffset().y <= 0 && fauxNav) {
    fauxNav->setBarButtonBgOpacity(0.2);
    if (!Settings::singleton().isDarkMode()) {
      fauxNav->setTintColor(platform::Color::whiteColor(), true);
      setNeedsStatusBarAppearanceUpdate();
    }
  }
}

void PlaylistVC::filteredTap(const Value& song) {
  const std::string id = MediaUtil_n::idFor(song);
  if (id.empty()) return;
  const Value all = songs();
  if (all.is_array() && mainTable) {
    // The tap is mapped back by id to the first row that has it, so a song listed twice plays from
    // its earlier place. A match at index 12 selects row 12 of the list section, and playback goes
    // on through the whole list instead of the matches.
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (MediaUtil_n::idFor(all[i]) != id) continue;
      // The table may show fewer rows than the list has songs, and a row it does not have must not
      // be selected.
      if (static_cast<long>(i) < numberOfRows(*mainTable, listSectionIndex_)) {
        didSelectRow(*mainTable, platform::IndexPath::forRow(static_cast<long>(i), listSectionIndex_));
      }
      break;
    }
  }
  // Moves the now-playing mark to the tapped row.
  if (filteredTable_) filteredTable_->reloadData();
}

}  // namespace melvo
