// The channel page: loading, the editor's note module, the screen codes by kind, the header
// play, the view-more lists and the language prompt.
#include "detail/channel_vc.h"

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "detail/detail_header.h"
#include "detail/list_table_vc.h"
#include "detail/view_footer.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "feeds/language_choice.h"
#include "feeds/language_selector_port.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/port_lookup.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "playback/history_object.h"
#include "playback/item_play_dispatch.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/launch_config.h"

namespace melvo {

namespace {

// Header play skips sections of this type, so the note is never taken for the first playable item.
constexpr long kChannelNoteSectionType = SectionCode::CellsEditorsNote;
// Compared with the type of the tapped row's section: on a match didSelectRow opens a full list,
// and other types go to the base class.
constexpr long kChannelMoreRowType = 111;
// The two load-more types that didSelectRow treats apart: 10 opens the song list, 41 gives the
// grid its fixed show code. Other types open a grid coded by channel kind.
constexpr int kChannelSongsType = 10;
constexpr int kChannelShowsType = 41;

// Strips blanks and tabs from both ends. Text of nothing but blanks has to return early, because
// the length below is counted from a first kept character. For "  Tamil " the first is at 2 and
// the last at 6, so 6 - 2 + 1 = 5 characters are kept.
std::string trimmedPiece(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

ChannelVC::ChannelVC() { setViewType(kLoadingViewType); }

std::shared_ptr<ChannelVC> ChannelVC::create() { return std::make_shared<ChannelVC>(); }

// A kind without a case of its own gets the MusicPlus code, so the page always leaves the loading
// code once a reply is parsed.
int ChannelVC::pageViewTypeFor(int kind) {
  switch (kind) {
    case ChannelKind::Mood: return ViewType::ChannelPageMood;
    case ChannelKind::Genre: return ViewType::ChannelPageGenre;
    case ChannelKind::Brand: return ViewType::ChannelPageBrand;
    default: return ViewType::ChannelPageMusicPlus;
  }
}

// Brand has no case here, unlike in pageViewTypeFor: it shares 12040 with the remaining kinds.
int ChannelVC::songListViewTypeFor(int kind) {
  switch (kind) {
    case ChannelKind::Mood: return 12010;
    case ChannelKind::Genre: return 12000;
    default: return 12040;
  }
}

// Each code is one above the song list code of the same kind, for example 12000 and 12001 for a
// genre. The two switches have to change together to keep that pairing.
int ChannelVC::otherListViewTypeFor(int kind) {
  switch (kind) {
    case ChannelKind::Mood: return 12011;
    case ChannelKind::Genre: return 12001;
    default: return 12041;
  }
}

void ChannelVC::viewDidLoad() {
  setViewType(kLoadingViewType);
  // The page's id and name are put in place before the base class loads, so that its set-up
  // already runs with them.
  viewID = channelId;
  viewName = channelName;
  DetailVC::viewDidLoad();
  // Rows and section headers keep the table's margins, as on every other page (the wide 27-point
  // margin set this page's left edge apart from the rest).
  usesWideLayoutMargin = false;
  fetchChannelData();
  // The channel's header is the artist layout: its dark art lies behind the bar as on an
  // artist page, and the bar is tinted the same way.
  tintBarOverArt();
}

void ChannelVC::viewWillAppear(bool animated) {
  DetailVC::viewWillAppear(animated);
  // The flag is raised by updateLanguageSelections; an appearance without a change of languages
  // ends here.
  if (!languagesChanged_) return;
  // One refresh per change: the flag is cleared, so later appearances do not fetch again.
  languagesChanged_ = false;
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
}

// ---------------------------------------------------------------- loading

void ChannelVC::fetchChannelData() {
  // Without an id there is nothing to ask for, so the page goes straight to its empty state and no
  // request is made.
  if (channelId.empty()) {
    showEmptyState();
    return;
  }
  showLoading();
  // The first handler parses the reply, the second starts the load over through this same method.
  // Neither captures the page: it is handed in as a DetailVC, and the casts rely on it being this
  // ChannelVC. The result is copied into both request callbacks below.
  const PageFetch fetch =
      beginPageFetch([](DetailVC& page, const Value& reply) { static_cast<ChannelVC&>(page).parseChannelData(reply); },
                     [](DetailVC& page) { static_cast<ChannelVC&>(page).fetchChannelData(); });
  const Value params = {{"channel_id", channelId}};
  API::GETTaking(
      kDetailsMethod, &params, true, false, [fetch](Value reply) { fetch.reply(std::move(reply)); },
      [fetch](const OptionalError& error) { fetch.failure(error); });
}

void ChannelVC::parseChannelData(const Value& reply) {
  // The failure envelope too: a page of nothing is no channel page.
  if (isFailedReply(reply)) {
    showEmptyState();
    return;
  }
  // Stored before anything else, because the name, kind, follow state and editor's note are all
  // read back from this member, some of them in later calls.
  mediaDetails_ = reply;
  const Value name = ChannelUtil::getNameForChannel(mediaDetails_);
  // A reply without a usable name leaves the name the page was opened with.
  if (name.is_string() && !name.get<std::string>().empty()) channelName = name.get<std::string>();
  kind_ = ChannelUtil::getChannelTypeForChannel(mediaDetails_);
  // The order matters from here on: the view type needs the kind, and initHeaderActions shows the
  // isFollowed value set just before it.
  setViewType(pageViewTypeFor(kind_));
  isFollowed = ChannelUtil::isUserFollowingTheChannel(mediaDetails_);
  initHeaderActions();
  initModules();
  hideLoading();
  initData();
}

void ChannelVC::initModules() {
  // Emptied first, so that a repeated load builds its sections anew and does not add to those of
  // the previous reply.
  mediaData = Value::array();
  DetailVC::initModules();
}

void ChannelVC::initData() { showPageData(); }

void ChannelVC::initHeaderActions() {
  if (header) header->setLikeButton(isFollowed);
  // The actions are kept by the page itself, so a strong capture would form a cycle and the page
  // would never be freed. Once the page is gone, a late tap does nothing.
  std::weak_ptr<ChannelVC> weak = std::static_pointer_cast<ChannelVC>(shared());
  playAction = [weak] {
    if (auto self = weak.lock()) self->playTapped();
  };
  likeAction = [weak] {
    if (auto self = weak.lock()) self->likeTapped();
  };
}

Value ChannelVC::getClientModule(const std::string& key, const Value& module) {
  // An empty object is the answer for "no client module": for other keys, for a reply without a
  // note and for a note that yields no section.
  if (key != "editors_note") return Value::object();
  const Value note = ChannelUtil::getEditorsNote(mediaDetails_);
  if (!Util::isNonEmptyDictionary(note)) return Value::object();
  Value section = ModuleAdapter::getSingleModuleDataFromClientData(module, Value::array({note}));
  if (!Util::isNonEmptyDictionary(section)) return Value::object();
  // Leading the page, the note shows its header.
  if (!MediaUtil_n::hasEditorsPickContent(section) && DataUtil::getPositionOfModule(module) == 1) {
    section["noHeader"] = false;
  }
  return section;
}

Value ChannelVC::getAllSongs() const {
  // Anything but an array becomes an empty one, so callers can loop over the result without
  // checking it.
  const Value songs = ChannelUtil::getTopSongsForChannel(mediaDetails_);
  return songs.is_array() ? songs : Value::array();
}

// ---------------------------------------------------------------- header play

void ChannelVC::playTapped() {
  const bool brand = viewType() == ViewType::ChannelPageBrand;
  // The tracking sources are gathered in mediaDetails_ itself, step by step, since the same object
  // is later handed to the radio start. Each append call returns the extended object, which
  // replaces the member.
  mediaDetails_["source_view"] = ChannelUtil::isBrandChannel(mediaDetails_) ? "brandchannel" : "channel";
  const Value click = {{"entity_type", "button"}, {"entity_id", kHeaderPlayId}};
  mediaDetails_ = Util_n::appendBottomSourceToDict(&mediaDetails_, nullptr, &click, this);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &click, this));
  // The source of a deep link takes precedence; the page's own top source is used only when there
  // is none.
  const Value deepLink = getDeeplinkTopSourceDict();
  const Value top = Util::isNonEmptyDictionary(deepLink) ? deepLink : getTopSourceDict();
  mediaDetails_ = Util_n::appendTrackingKeysToOject(&mediaDetails_, &top);
  // The keyed write below needs an object to land in, so a missing top_src, or one of another
  // type, is replaced by an empty object.
  if (!mediaDetails_["top_src"].is_object()) mediaDetails_["top_src"] = Value::object();
  mediaDetails_["top_src"]["screen_page_id"] = channelId;
  mediaDetails_ = Util_n::appendMidSourceToDict(&mediaDetails_, nullptr, &click, this);
  if (brand) mediaDetails_ = Util_n::appendBrandBarToTopSrc(&mediaDetails_);
  // A separate copy serves as the second argument, so the call does not get the same object twice.
  const Value self = mediaDetails_;
  mediaDetails_ = Util_n::appendStreamingInfoToDict(&mediaDetails_, &self);

  // Only the sources actually present are copied, so the player gets no null entries.
  Value tracking = Value::object();
  for (const char* key : {"top_src", "mid_src", "bot_src"}) {
    if (const Value* source = Util::get(mediaDetails_, key)) tracking[key] = *source;
  }
  // Channel radio comes first, for kinds other than MusicPlus that support it. The return keeps
  // the item search below from starting a second playback.
  if (kind_ != ChannelKind::MusicPlus && ChannelUtil::getChannelRadioSupport(mediaDetails_)) {
    PlayerLogic::singleton().startRadio(RadioMode::Channel, &mediaDetails_, nullptr, &tracking);
    return;
  }
  // Without radio, the sections are tried in page order and only the first item of each is looked
  // at. With a note, an empty section and a playlist section, the third one's first item plays. If
  // no section has an item, nothing starts.
  for (const auto& section : mediaData) {
    if (Layout::typeFor(section) == kChannelNoteSectionType) continue;
    const Value first = MediaUtil_n::getItem(0, MediaUtil_n::getContentsFrom(section));
    if (!Util::isNonEmptyDictionary(first)) continue;
    MediaUtil_n::play(first, MediaUtil_n::mediaType(first), &tracking,
                      std::dynamic_pointer_cast<PlayParentScreen>(shared_from_this()));
    return;
  }
}

// ---------------------------------------------------------------- rows

void ChannelVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  const bool brand = viewType() == ViewType::ChannelPageBrand;
  const Value& sectionData = sectionAt(indexPath.section());
  const long type = Layout::typeFor(sectionData);
  Value item = MediaUtil_n::getItem(indexPath, mediaData);
  // A row without a data object still gets one, so that its position can be written and the
  // tracking calls below have an object to work on.
  if (!item.is_object()) item = Value::object();
  item["entity_pos"] = indexPath.row();
  const Value section = sectionForTracking(sectionData, indexPath.section());
  const Value deepLink = getDeeplinkTopSourceDict();
  // The sources are set on the page before the row type is looked at, so the base class handles an
  // ordinary row with them already in place.
  setTopSrcData(Util::isNonEmptyDictionary(deepLink) ? deepLink : getTopSourceDict());
  setMidSrcData(Util_n::appendMidSourceToDict(nullptr, &section, &item, this));
  if (brand) mediaDetails_ = Util_n::appendBrandBarToTopSrc(&mediaDetails_);
  if (type != kChannelMoreRowType) {
    DetailVC::didSelectRow(table, indexPath);
    return;
  }
  // The row's own data decides which list opens. On a genre page type 10 gives the song list with
  // code 12000, type 41 a grid with 12030, and any other type a grid with 12001.
  const int loadMoreType = MediaUtil_n::getLoadMoreType(item);
  const int source = MediaUtil_n::getLoadMoreSource(item);
  Value topSource = getTopSourceDict();
  if (brand) topSource = Util_n::appendBrandBarToTopSrc(&topSource);
  platform::ViewControllerPtr list;
  if (loadMoreType == kChannelSongsType) {
    auto songs = ListTableVC::create();
    songs->setViewType(songListViewTypeFor(kind_));
    songs->setTitle(kTopSongsTitle);
    songs->entityType = kChannelSongsType;
    songs->sourceType = source;
    songs->entityId = channelId;
    songs->setEntityData(mediaDetails_);
    songs->topSrcData = topSource;
    list = songs;
  } else {
    auto grid = std::make_shared<PlaylistGridVC>();
    // The plural is made by adding an "s" to the display name, so "Playlist" would give "More
    // Playlists".
    grid->setTitle("More " + MediaUtil_n::getMediaTypeDisplayString(loadMoreType) + "s");
    grid->entityType = loadMoreType;
    grid->sourceType = source;
    grid->entityData = mediaDetails_;
    grid->entityId = channelId;
    grid->setViewType(loadMoreType == kChannelShowsType ? kShowListViewType : otherListViewTypeFor(kind_));
    grid->topSrcData = topSource;
    list = grid;
  }
  // Without a navigation controller the list is dropped, yet the tap is still tracked and the row
  // deselected.
  if (auto nc = navigationController()) nc->push(list, true);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  table.deselectRow(indexPath, true);
}

// ---------------------------------------------------------------- language prompt

std::string ChannelVC::languageList(const std::string& languages) {
  // Splits at commas, trims and capitalises each piece, then joins them again. For "Hindi,Tamil"
  // the comma is at 5, so the first piece is characters 0 to 4 and the next search starts at 6.
  const std::string text = language_choice::capitalisedLanguage(languages);
  // Each language capitalised on its own: a comma without a blank starts a word too.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // A start equal to the size is allowed: after a trailing comma the last piece is then empty and
  // is dropped.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string piece = trimmedPiece(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) pieces.push_back(language_choice::capitalisedLanguage(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (pieces.empty()) return text;
  std::string out = pieces.front();
  // The last piece gets ", and " in front, the ones between get ", ". With two pieces, i = 1 is
  // already the last, hence "Hindi, and English".
  for (std::size_t i = 1; i < pieces.size(); ++i) out += (i + 1 == pieces.size() ? ", and " : ", ") + pieces[i];
  return out;
}

void ChannelVC::showUnavailableLangugageInChnanelModal(const Value& channel) {
  // The prompt needs a screen on show and at least one language to name; otherwise nothing is
  // presented.
  if (!Util_n::currentVC()) return;
  const std::string languages = ChannelUtil::getLanguageForChannel(channel);
  if (languages.empty()) return;
  std::string message = kAddLanguagesMessage;
  // The placeholder is two characters long and must stay in the message constant: without it find
  // gives npos and replace throws.
  message.replace(message.find("%@"), 2, languageList(languages));
  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle(kAddLanguagesTitle, message);
  std::weak_ptr<ChannelVC> weak = std::static_pointer_cast<ChannelVC>(shared());
  ModalAction edit;
  edit.label = kEditLanguagesLabel;
  edit.style = ModalActionStyle::Highlight;
  // The chooser is looked up when the button is tapped, not when the prompt is built. If the page
  // is gone or no chooser is registered, the tap opens nothing.
  edit.completion = [weak] {
    auto self = weak.lock();
    auto* chooser = platform::findPort<LanguageSelectorPort>("detail");
    if (!self || chooser == nullptr) return;
    LanguageChooserRequest request;
    request.title = kMusicLanguagesTitle;
    request.settingOptions = Value::array({language_choice::languageSection()});
    request.allowsMultipleSelection = true;
    request.isLanguageSelector = true;
    // Weak here as well, so a chooser still open does not keep the page alive.
    request.selectionCheck = [weak](LanguageSelection& screen) {
      if (auto page = weak.lock()) page->updateLanguageSelections(screen);
    };
    chooser->pushLanguageChooser(self, std::move(request));
  };
  modal->addAction(edit);
  ModalAction noThanks;
  noThanks.label = kNoThanksLabel;
  noThanks.style = ModalActionStyle::Subtle;
  modal->addAction(noThanks);
  ModalPresenter::present(modal, shared());
}

Value ChannelVC::getLanguageOptions() const { return language_choice::languageOptions(); }

void ChannelVC::updateLanguageSelections(LanguageSelection& chooser) {
  // The flag is only ever raised here. A later selection that changes nothing does not cancel a
  // refresh still waiting for the next appearance.
  if (language_choice::applySelection(chooser)) languagesChanged_ = true;
}

}  // namespace melvo
