// The header's controls (play, "Set VekTune", the show page's meta line) and its inline
// "Find in Playlist" search in the page's bar; the text block hidden while a playlist is edited.
#include <cmath>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/module_sections.h"
#include "content/media_util.h"
#include "detail/detail_header.h"
#include "detail/detail_vc.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "playback/contextual_play.h"
#include "playback/item_play_dispatch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {
// This id goes out as the entity_id of the play click, and handleSetVekTuneTap sends its own id
// under the same event name, so the ids are what tell the two buttons apart in tracking.
constexpr const char* kHeaderPlayId = "header_play";
constexpr const char* kHeaderSetVekTuneId = "header_set_vektune";
constexpr const char* kSongScreenName = "song_screen";
constexpr const char* kHeaderClickEvent = "iphone:click;";
constexpr int kUserProfileViewType = 1401;
}  // namespace

void DetailHeader_n::handlePlayTap() {
  auto page = page_.lock();
  if (!page) return;
  // A page that supplies its own play action takes the whole tap: this method then tracks no click
  // and reads no record.
  if (page->playAction) {
    page->playAction();
    return;
  }
  // An album holding its list packed is played from the packed bytes (its queue built on
  // workers): its record is read without the list, which is never unpacked here.
  const Value* packed = play_roads::packedSongsOf(page->mediaDetails());
  // Taken once because it decides both the record read here and the play call at the end, and the
  // two must agree: a record read without its songs may only go to playPackedAlbum, while play
  // gets the full record. A packed list on anything but an album takes the ordinary road.
  const bool packedAlbum = packed != nullptr && MediaUtil_n::mediaType(page->mediaDetails()) == MediaTypes::Album;
  const Value entity = packedAlbum ? play_roads::recordWithoutSongs(page->mediaDetails(), *packed) : page->recordForOthers();
  const int type = MediaUtil_n::mediaType(entity);
  const Value button = {{"entity_type", "button"}, {"entity_id", kHeaderPlayId}};
  const Value click = Util_n::appendBottomSourceToDict(nullptr, nullptr, &button, page.get());
  Util_n::trackPageView(kHeaderClickEvent, click);

  Value tracking = Value::object();
  const Value top = page->topSrcData();
  if (const Value* source = Util::get(top, "top_src"); source && Util::isNonEmptyDictionary(*source)) {
    tracking["top_src"] = *source;
  }
  // The click's keys are copied after top_src, so where both carry the same key the click's value
  // is the one kept.
  for (const auto& [key, value] : click.items()) tracking[key] = value;
  // Pages of the user profile view type play with the click and top source alone. For the others
  // the entity is passed in too, so this has to follow the choice of record above.
  if (page->viewType() != kUserProfileViewType) tracking = Util_n::appendStreamingInfoToDict(&tracking, &entity);
  if (packedAlbum) {
    MediaUtil_n::playPackedAlbum(page, &tracking);
    return;
  }
  MediaUtil_n::play(entity, type, &tracking, page);
}

void DetailHeader_n::handleSetVekTuneTap() {
  auto page = page_.lock();
  if (!page) return;
  const Value entity = page->recordForOthers();
  std::string id = page->pageEntityId();
  // The page's own id is preferred. The record's id stands in when the page has none.
  if (id.empty()) id = MediaUtil_n::idFor(entity);
  const Value tracking = {{"bot_src",
                           {{"screen_name", kSongScreenName},
                            {"entity_name", kSetVekTuneTitle},
                            {"screen_page_id", id},
                            {"entity_id", kHeaderSetVekTuneId},
                            {"entity_type", "button"},
                            {"entity_pos", "1"}}}};
  Util_n::trackPageView(kHeaderClickEvent, tracking);
  // The click has been tracked by now, so a tap made while the record is empty or of another media
  // type is still counted but opens no prompt.
  if (Util::isNonEmptyDictionary(entity) && MediaUtil_n::mediaType(entity) == 10) {
    ModalUtil::showVekTunesPrompt(entity, Value(), headerPreloadedImage_);
  }
}

void DetailHeader_n::handleMetaLabelTap() {
  auto parent = parentView_.lock();
  if (!parent) return;
  // The offset at which the table's last content rests on its bottom edge. With content 2000 high,
  // bounds 800 high and a bottom inset of 50, the table scrolls to 2000 - 800 + 50 = 1250.
  const double y = parent->contentSize().height - parent->bounds().height() + parent->contentInset().bottom;
  parent->setContentOffset({0, static_cast<platform::CGFloat>(y)}, true);
}

void DetailHeader_n::enableSearchField() {
  auto page = page_.lock();
  if (!page || searchEnabled_) return;
  // Set before the check for a bar: without one the search counts as enabled but has no field, and
  // further calls return early. After disableSearchField, another call tries the build again,
  // because searchInitialized_ is still false.
  searchEnabled_ = true;
  if (searchInitialized_ || !page->fauxNav) return;
  // The field is built once per header. disableSearchField leaves it in the bar, and enabling
  // again reuses it.
  searchInitialized_ = true;
  const auto& bar = page->fauxNav;
  const auto back = bar->getBackButton();
  const auto options = bar->getOptionsButton(true);
  // The wrapper fills what the back and options buttons leave. With a bar and header 390 wide and
  // buttons of 44 each, it is 302 wide and starts at (390 - 302) / 2 = 44.
  const double w = bar->bounds().width() - back->bounds().width() - options->bounds().width();
  const double h = back->bounds().height();
  searchWrapper_ = platform::View::create({static_cast<platform::CGFloat>((bounds().width() - w) * 0.5),
                                           static_cast<platform::CGFloat>(MelvoNavBar::getDefaultStatusBarHeight()),
                                           static_cast<platform::CGFloat>(w), static_cast<platform::CGFloat>(h)});
  searchWrapper_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  // It joins the bar fully transparent and stays so until showInlineSearch fades it in.
  searchWrapper_->setAlpha(0);
  searchField_ = platform::SearchBar::create(searchWrapper_->bounds());
  searchField_->setShowsCancelButton(true);
  searchField_->placeholder = kFindPlaceholder;
  searchField_->searchBarStyle = platform::SearchBarStyle::Minimal;
  if (auto delegate = std::dynamic_pointer_cast<platform::SearchBarDelegate>(page)) searchField_->setDelegate(delegate);
  updateSearchFieldStyles();
  searchWrapper_->addSubview(searchField_);
  bar->addSubview(searchWrapper_);
}

void DetailHeader_n::disableSearchField() {
  // Hiding must come before the flag is cleared, since showInlineSearch does nothing once the
  // search is disabled and the field would stay on screen.
  if (showingSearch_) showInlineSearch(false);
  searchEnabled_ = false;
}

void DetailHeader_n::updateSearchFieldStyles() {
  if (!searchField_) return;
  const bool dark = Settings::singleton().isDarkMode();
  searchField_->setTintColor(Styles_n::itemTitleColor());
  const auto& field = searchField_->searchTextField();
  if (!field) return;
  field->setBackgroundColor(dark ? Styles_n::getCustomColor(0x0C0C0F) : platform::Color::whiteColor());
  field->layer().setCornerRadius(9);
  field->layer().setBorderWidth(0.5f);
  field->layer().setBorderColor(platform::Color::blackColor().withAlpha(dark ? 0.34f : 0.21f));
  field->setTextColor(Styles_n::inputFieldTextColor());
  field->setFont(Font_n::searchField());
  if (auto left = field->leftView) left->setTintColor(Styles_n::itemMetaColor());
}

void DetailHeader_n::showInlineSearch(bool show) {
  if (show == showingSearch_ || !searchEnabled_) return;
  auto page = page_.lock();
  showingSearch_ = show;
  if (page && page->fauxNav) page->fauxNav->showPinnedItems(!show);
  const double d = show ? kSearchSlide : -kSearchSlide;
  // The change lasts only as long as the animation: the completion adds the same amount back.
  // Showing takes a fillDelta of 200 to 150 and then back to 200; hiding takes it to 250 and back.
  fillDelta -= d;
  auto table = std::dynamic_pointer_cast<platform::TableView>(parentView_.lock());
  if (table) table->beginUpdates();
  auto art = imageView;
  auto wrapper = searchWrapper_;
  // The completion holds the header weakly, so a running animation does not keep it alive. The
  // animated views are captured by themselves and need no header.
  std::weak_ptr<DetailHeader_n> weak = std::static_pointer_cast<DetailHeader_n>(shared());
  platform::View::animate(
      kSearchAnimation,
      [art, wrapper, d, show] {
        if (art) {
          auto f = art->frame();
          // The move is relative to the art's present frame: 50 points down on showing and 50 up
          // on hiding, which cancel out over a full round.
          f.origin.y += static_cast<platform::CGFloat>(d);
          art->setFrame(f);
        }
        if (wrapper) wrapper->setAlpha(show ? 1 : 0);
      },
      [weak, d](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->fillDelta += d;
        auto owner = self->page_.lock();
        if (!owner) return;
        // Runs after fillDelta is restored, so the pin position is not worked out from the
        // temporary value. The scroll handler follows, to bring the page in line with the new
        // position.
        owner->updateHeaderPinPosition();
        if (owner->mainTable) owner->scrollViewDidScroll(*owner->mainTable);
        if (self->searchField_) {
          if (auto cancel = self->searchField_->cancelButton()) cancel->setEnabled(true);
        }
        if (owner->mainTable) owner->scrollViewDidScroll(*owner->mainTable);
      });
  if (table) table->endUpdates();
}

void DetailHeader_n::hidelabelContainer(bool hide) {
  // Asking for the state the block is already in costs no layout, so callers may repeat the call
  // freely.
  if (!labelContainer || labelContainer->isHidden() == hide) return;
  // Hidden, the header ends where the meta line begins (see placeStandard); shown again, it is
  // laid out whole.
  labelContainer->setHidden(hide);
  layoutForWidth(bounds().width());
}

}  // namespace melvo
