// The library list's empty states: the suggestion table with its header, the offline, downloads
// and filter messages, the artists request and the taps that open a suggestion's page.
#include "library_ui/library_empty_state.h"

#include <cmath>

#include "content/album_artist_util.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "detail/artist_vc.h"
#include "detail/show_vc.h"
#include "foundation/colors.h"
#include "foundation/html_entities.h"
#include "foundation/packed_list.h"
#include "foundation/text_helpers.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/image_urls.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/view_factory.h"
#include "platform/crypto/random.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/locale.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "service/api.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

namespace pf = platform;

// These codes travel in a row's "type" field: the makers below write them, and placeholderFor,
// cellForRow and loadContent read them back. A new kind of row needs a case in placeholderFor and
// in loadContent, otherwise it gets the generic picture and a tap that does nothing.
constexpr int kSuggestionAlbum = 0;
constexpr int kSuggestionPlaylist = 1;
constexpr int kSuggestionShow = 3;
constexpr int kSuggestionArtist = 5;
constexpr double kSuggestionImageSize = 250;
constexpr double kHeaderTextInset = 30;
constexpr double kButtonWidth = 201;
constexpr double kButtonHeight = 48;
constexpr double kButtonGap = 20;
// Used twice in buildLibraryHeader, as the paragraph spacing above the ideas sentence and, halved,
// to place the divider in the middle of that space. Both have to come from the same number.
constexpr double kLastSentenceGap = 37;
// The leading newline makes this sentence a paragraph of its own, so it can carry its own spacing.
// buildLibraryHeader steps over that one character when it styles the sentence.
constexpr const char* kIdeasSentence = "\nHere are some ideas to get you started.";

// Rejects null, strings, numbers and arrays as well as an empty object, so the makers below can
// treat their argument as a filled object.
bool isUsableEntry(const Value& entry) { return entry.is_object() && !entry.empty(); }

// The leading space is part of the suffix, because it is appended straight to an image name:
// "Empty Add" becomes "Empty Add DarkMode".
std::string modeSuffix() { return Settings::singleton().isDarkMode() ? " DarkMode" : ""; }

// The style is taken by value and copied into a shared constant, so a caller may go on changing
// its own copy, as messageText does, without touching text already styled.
pf::TextAttributes textAttributes(const pf::FontPtr& font, const pf::Color& color, pf::ParagraphStyle style) {
  pf::TextAttributes a;
  a.font = font;
  a.foregroundColor = color;
  a.paragraphStyle = std::make_shared<const pf::ParagraphStyle>(style);
  return a;
}

// The whole text centred in the item font, its first line in the header font.
pf::AttributedString messageText(const std::string& titleLine, const std::string& text) {
  pf::ParagraphStyle body;
  body.alignment = pf::TextAlignment::Center;
  body.lineSpacing = 1;
  pf::AttributedString out(text, textAttributes(Font_n::itemTitle(), Styles_n::itemMetaColor(), body));
  // Starts from the body style, so the title keeps the centring and line spacing and differs only
  // in the space after it.
  pf::ParagraphStyle title = body;
  title.paragraphSpacing = 12;
  // Callers pass the title with its newline, so the range covers the paragraph's end as well as
  // its words. If the title isn't in the text, all of it stays in the item font.
  const pf::TextRange range = out.find(titleLine);
  if (range.found()) {
    out.setAttributes(textAttributes(Font_n::headerTitle(), Styles_n::headerTitleColor(), title), range);
  }
  return out;
}

// Replaces the first occurrence of the tag with the image, centred on the text's middle.
void putIcon(pf::AttributedString& text, const std::string& imageName, const std::string& tag) {
  const pf::TextRange range = text.find(tag);
  if (!range.found()) return;
  pf::ImagePtr image = pf::ImageRegistry::shared().image(imageName);
  // A missing image doesn't stop the replacement: the tag still goes, and an attachment of zero
  // size takes its place, so the raw "(Add)" is never shown.
  const pf::Size size = image ? image->size() : pf::Size{0, 0};
  pf::TextAttachment attachment;
  attachment.image = image;
  const float descender = Font_n::itemTitle() ? Font_n::itemTitle()->descender() : 0;
  // Moves the image down by half its height, then corrects for the font's descender. An image 20
  // high with a descender of -4 gets y = -10 + 4 = -6.
  attachment.bounds = {0, static_cast<pf::CGFloat>(-size.height / 2 - descender), size.width, size.height};
  // Read before the tag is replaced, so the attachment character inherits the font, colour and
  // paragraph style of the text it stands in. Without them the line could lose its centring or
  // spacing.
  pf::TextAttributes attributes = text.attributesAt(range.location);
  text.replaceCharacters(range, pf::kAttachmentCharacter);
  attributes.attachment = attachment;
  // The attachment stands in the text as one character, hence the length of 1 whatever the length
  // of the tag.
  text.setAttributes(attributes, {range.location, 1});
}

// Gives each kind of content the same flat row, so the table code needn't know where it came from.
// The first five fields are strings and "type" is one of the codes above; cellForRow and
// loadContent read them by these names.
Value suggestion(std::string title, std::string meta, std::string extra, std::string image, std::string id, int type) {
  return Value{{"title", std::move(title)}, {"meta", std::move(meta)}, {"extra", std::move(extra)},
               {"image", std::move(image)}, {"id", std::move(id)},     {"type", type}};
}

// Negative counts are raised to 0 before the cast, since -1 as an unsigned 64-bit number would
// read as 18446744073709551615 songs.
std::string songCountText(std::int64_t count) {
  return Util::pluralize("Song", static_cast<std::uint64_t>(std::max<std::int64_t>(0, count)));
}

// The count is left out when it is zero or less, so such an album reads just "Album"; with 12
// songs, the separator and the counted text follow. playlistSuggestion differs here and shows its
// count even at zero.
Value albumSuggestion(const Value& album) {
  const std::int64_t songs = AlbumUtil::getNumberOfSongsForAlbum(album);
  const std::string extra = std::string("Album") + (songs > 0 ? std::string(LibraryEmptyState::kSeparator) + songCountText(songs) : "");
  return suggestion(Util::convertHTMLEntities(AlbumUtil::getNameForAlbum(album)), LibraryEmptyState::getBestMeta(album),
                    extra, Util::getImageSize(static_cast<unsigned long>(kSuggestionImageSize), Util::get(album, "image")),
                    AlbumUtil::getIdForAlbum(album), kSuggestionAlbum);
}

// The meta line is a fixed credit rather than anything read from the playlist, so it is the same
// on each playlist row.
Value playlistSuggestion(const Value& playlist) {
  const std::string extra = std::string("Playlist") + LibraryEmptyState::kSeparator +
                            songCountText(PlaylistUtil::getNumberOfSongsForPlaylist(playlist));
  return suggestion(Util::convertHTMLEntities(PlaylistUtil::getNameForPlaylist(playlist)), "by VekMelvo", extra,
                    Util::getImageSize(static_cast<unsigned long>(kSuggestionImageSize), Util::get(playlist, "image")),
                    PlaylistUtil::getIdForPlaylist(playlist), kSuggestionPlaylist);
}

// Shows carry no count: the season number goes in the meta line and the bottom line is fixed text.
Value showSuggestion(const Value& show) {
  return suggestion(Util::convertHTMLEntities(ShowUtil::getNameForShow(show)),
                    "Season " + ShowUtil::getSeasonNumberForShow(show), "Melvo Original Show",
                    Util::getImageSize(static_cast<unsigned long>(kSuggestionImageSize),
                                       ShowUtil::getImageForShow(show, true)),
                    ShowUtil::getIdForShow(show), kSuggestionShow);
}

// The follower count may arrive as an integer or as text, and both are accepted. A missing field,
// a fraction or text that doesn't start with a number leaves 0, and a negative count is raised to
// 0 before the unsigned cast.
Value artistSuggestion(const Value& artist) {
  const Value* followers = Util::get(artist, "follower_count");
  std::int64_t count = 0;
  if (followers != nullptr && followers->is_number_integer()) count = followers->get<std::int64_t>();
  if (followers != nullptr && followers->is_string()) count = std::atoll(followers->get<std::string>().c_str());
  return suggestion(Util::convertHTMLEntities(Util::getUsernameFrom(artist, true)),
                    Util::pluralize("Follower", static_cast<std::uint64_t>(std::max<std::int64_t>(0, count))), "Artist",
                    Util::getImageSize(static_cast<unsigned long>(kSuggestionImageSize), Util::get(artist, "image")),
                    Util::checkAndReturnString(Util::get(artist, "artistid")), kSuggestionArtist);
}

// The default case also serves rows without a type, which cellForRow passes in as -1.
const char* placeholderFor(int type) {
  switch (type) {
    case kSuggestionAlbum:
      return "Album Default Light";
    case kSuggestionPlaylist:
      return "Playlist Default Light";
    case kSuggestionShow:
      return "Show Default Light";
    case kSuggestionArtist:
      return "Artist Default Light";
    default:
      return "Placeholder";
  }
}

// The height is compared exactly, so 812 and 896 give 88 and every other height gives 64.
// initForSearch takes the result off the view's height.
double topForSearch() {
  const auto h = pf::Screen::main().bounds().height();
  return (h == 812 || h == 896) ? 88 : 64;
}

}  // namespace

// ---------------------------------------------------------------- making

LibraryEmptyState::LibraryEmptyState(const pf::Rect& frame) : View(frame) {}

// Needs the view to be owned by a shared pointer already, so it can't be used in the constructor.
// That is why the set-up is a separate step run from make.
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::self() {
  return std::static_pointer_cast<LibraryEmptyState>(shared());
}

// The variant and the parent have to be stored before setUp, which chooses what to build from the
// first and takes colours and tab height from the second. The named initialisers below differ only
// in the variant they pass.
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::make(const pf::Rect& frame,
                                                           const std::shared_ptr<MelvoVC_n>& parent, Variant variant) {
  auto view = View::make<LibraryEmptyState>(frame);
  view->variant_ = variant;
  view->parentVC = parent;
  view->setUp();
  return view;
}

std::shared_ptr<LibraryEmptyState> LibraryEmptyState::initWithFrame(const pf::Rect& frame,
                                                                    const std::shared_ptr<MelvoVC_n>& parent) {
  return make(frame, parent, Variant::Default);
}
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::initForArtistsWithFrame(const pf::Rect& frame,
                                                                              const std::shared_ptr<MelvoVC_n>& parent) {
  return make(frame, parent, Variant::Artists);
}
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::initForShowsWithFrame(const pf::Rect& frame,
                                                                            const std::shared_ptr<MelvoVC_n>& parent) {
  return make(frame, parent, Variant::Shows);
}
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::initForDownloadsWithFrame(
    const pf::Rect& frame, const std::shared_ptr<MelvoVC_n>& parent) {
  return make(frame, parent, Variant::Downloads);
}
// The search view starts with an empty label; its wording comes from updateSearchMessage.
std::shared_ptr<LibraryEmptyState> LibraryEmptyState::initForSearchFilter(const pf::Rect& frame,
                                                                          const std::shared_ptr<MelvoVC_n>& parent) {
  return make(frame, parent, Variant::Search);
}

// The order of the tests decides what wins. Search comes first, so a filter message is built even
// offline. Offline comes before the rest, so no table is built and no artists request is sent
// until setAsOnline runs.
void LibraryEmptyState::setUp() {
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
  if (variant_ == Variant::Search) {
    initForSearch();
  } else if (AppDataState::getSingleton().isInOfflineMode()) {
    setAsOffline();
  } else if (variant_ == Variant::Downloads) {
    initForDownloads();
  } else {
    // The rows are gathered first so that the table finds them when it is attached. For artists
    // this only sends the request, and the table appears with its header and spinner but no rows.
    initData();
    initTableView();
  }
}

// ---------------------------------------------------------------- suggestions

void LibraryEmptyState::initData() {
  // Artists take two passes. The first finds no artists, sends the request and leaves the rows as
  // they are; parseTopArtists then stores the reply and calls this method again, which gets past
  // this test. The flag limits a view to one request, even after a failure or when setAsOnline
  // calls here again.
  if (variant_ == Variant::Artists && artistData.empty()) {
    if (!triedArtistFetch) {
      triedArtistFetch = true;
      fetchArtistData();
    }
    return;
  }
  // Starting from an empty array means that a second call, for instance on going back online,
  // replaces the rows instead of adding them twice.
  data = Value::array();
  const Value& home = DataManager::sharedManager().homepageData();  // read in place: it may hold long lists
  // With no homepage data the rows stay empty for each variant, artists included.
  if (Util::isNonEmptyDictionary(&home)) {
    if (variant_ == Variant::Artists) {
      for (const auto& artist : artistData) {
        if (isUsableEntry(artist)) data.push_back(artistSuggestion(artist));
      }
    } else if (variant_ == Variant::Shows) {
      const Value* shows = Util::get(Util::get(home, "top_shows"), "shows");
      if (Util::isNonEmptyArray(shows)) {
        for (const auto& show : *shows) {
          if (isUsableEntry(show)) data.push_back(showSuggestion(show));
        }
      }
    } else {
      // Appends up to kSuggestionCap rows from one homepage list, using the given maker. The cap
      // applies to each list separately, so albums and playlists together can reach twice that
      // number.
      const auto addFrom = [&](const char* key, Value (*make)(const Value&)) {
        // A long list is held packed: its items are built one at a time, up to the cap.
        const Value* list = Util::get(home, key);
        if (!packed_list::isNonEmptyList(list)) return;
        std::size_t added = 0;
        for (std::size_t i = 0, count = packed_list::size(*list); i < count && added < kSuggestionCap; ++i) {
          const Value entry = packed_list::at(*list, i);
          // Skipped entries don't count towards the cap, so a few empty ones at the front don't
          // shorten the result while the list has more to offer.
          if (!isUsableEntry(entry)) continue;
          data.push_back(make(entry));
          ++added;
        }
      };
      addFrom("new_albums", albumSuggestion);
      addFrom("top_playlists", playlistSuggestion);
    }
  }
  if (data.empty()) return;
  initTitleStrings();
  // Artists keep the order of the reply. The other variants are shuffled, which for the default
  // one also mixes albums with playlists instead of showing all albums first.
  if (variant_ == Variant::Artists || data.size() < 2) return;
  // A Fisher-Yates shuffle from the end: each step fills slot n - 1 with a random pick from the
  // first n rows. With 3 rows, n = 3 settles slot 2 and n = 2 settles slot 1, which leaves slot 0.
  // It relies on uniform(n) staying below n.
  for (std::size_t n = data.size(); n >= 2; --n) {
    std::swap(data[n - 1], data[pf::crypto::uniform(static_cast<std::uint32_t>(n))]);
  }
}

void LibraryEmptyState::initTitleStrings() {
  // The texts are drawn from the attributed form each cell makes (attrTitle is not JSON).
  for (auto& item : data) {
    // Joins title and meta with a newline, the same layout that cellForRow builds for display.
    // Each item must already be an object, which suggestion() guarantees.
    item["attrTitle"] = item.value("title", "") + "\n" + item.value("meta", "");
  }
}

// Tries the primary artists, then all artists, then the capitalised language, and takes the first
// that isn't empty. An album without artists in "hindi" shows "Hindi"; one with none of the three
// gets an empty meta line. Entities are decoded once at the end, whichever source was used.
std::string LibraryEmptyState::getBestMeta(const Value& album) {
  if (!isUsableEntry(album)) return "";
  std::string meta = AlbumUtil::getPrimaryArtistNamesForAlbum(album);
  if (meta.empty()) meta = AlbumUtil::getArtistNamesForAlbum(album);
  if (meta.empty()) {
    const std::string language = AlbumUtil::getLanguageForAlbum(album);
    if (!language.empty()) meta = pf::capitalized(language);
  }
  return Util::convertHTMLEntities(meta);
}

// Both callbacks hold the view weakly, so a pending request doesn't keep it alive and a reply that
// comes after it is gone is dropped. Success goes to parseTopArtists, which can still end in the
// fallback if the reply has no artists.
void LibraryEmptyState::fetchArtistData() {
  std::weak_ptr<LibraryEmptyState> weak = self();
  API::GETURL(
      API::constructApiRequest(kTopArtistsMethod, nullptr), nullptr, true, false,
      [weak](const Value& reply) {
        if (auto view = weak.lock()) view->parseTopArtists(reply);
      },
      [weak](const OptionalError&) {
        if (auto view = weak.lock()) view->showArtistsFallback();
      });
}

void LibraryEmptyState::parseTopArtists(const Value& reply) {
  const Value* artists = Util::get(reply, "top_artists");
  if (!Util::isNonEmptyDictionary(&reply) || !Util::isNonEmptyArray(artists)) {
    showArtistsFallback();
    return;
  }
  // The spinner is started in buildLibraryHeader and has to be stopped on this path and in the
  // fallback alike. It may not exist yet if no header has been built.
  if (spinner) spinner->stopAnimating();
  // Must be stored before initData runs: with artistData still empty and the request already
  // marked as tried, initData would return without making any rows.
  artistData = *artists;
  initData();
  // Without a table there is nothing to refresh; initTableView attaches the view as data source
  // later and the rows are read then.
  if (table) table->reloadData();
}

// Stops the spinner and leaves the header text standing over an empty list. The tried flag stays
// set, so this view doesn't ask again.
void LibraryEmptyState::showArtistsFallback() {
  if (spinner) spinner->stopAnimating();
}

// ---------------------------------------------------------------- the table and its header

void LibraryEmptyState::initTableView() {
  // Assigned before the header is built further down, because buildLibraryHeader takes its width
  // from the table when there is one.
  table = pf::TableView::create(bounds(), pf::TableViewStyle::Grouped);
  table->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  auto me = self();
  table->setDataSource(std::static_pointer_cast<pf::TableViewDataSource>(me));
  table->setDelegate(std::static_pointer_cast<pf::TableViewDelegate>(me));
  auto parent = parentVC.lock();
  // Takes the parent's background so that the table blends into the page, and the general
  // background colour when the parent is gone or has none set.
  table->setBackgroundColor(parent && parent->view()->backgroundColor() ? *parent->view()->backgroundColor()
                                                                          : Styles_n::bgColor());
  table->setSeparatorStyle(pf::TableViewCellSeparatorStyle::None);
  table->setSeparatorColor(pf::Color::clearColor());
  table->setRowHeight(static_cast<pf::CGFloat>(BrowseCard::getBottomMargin() + 120));
  table->setTableHeaderView(buildLibraryHeader());
  table->setTableFooterView(pf::View::create({0, 0, table->frame().width(), 15 - 12}));
  addSubview(table);
  // Comes last, once the header and the subview are in place, so the list opens with the header at
  // the top.
  scrollToTop(false);
}

// Builds the message as one attributed text in a label as high as the header, then works out from
// the measured text where the divider goes. The text depends on the variant; shows and the default
// share the height of 193, while artists get 210 for their longer copy.
pf::ViewPtr LibraryEmptyState::buildLibraryHeader() {
  const bool artists = variant_ == Variant::Artists;
  const bool shows = variant_ == Variant::Shows;
  const double width = table ? table->frame().width() : frame().width();
  const double height = artists ? 210 : 193;
  auto header = pf::View::create({0, 0, static_cast<pf::CGFloat>(width), static_cast<pf::CGFloat>(height)});
  const std::string title =
      shows ? "Audio Shows & Podcasts" : std::string(artists ? "Follow" : "Save") + " your favorites.";
  // The newline belongs to the title so that messageText styles the whole title paragraph,
  // including the space below it.
  const std::string titleLine = title + "\n";
  std::string body;
  if (artists) {
    body = titleLine + "Artists will be added here as you build your library. Tap (Follow) to get notified when new music arrives.";
  } else if (shows) {
    body = titleLine + "Tap (Follow) on your favorite shows to get notified when new episodes arrive.";
  } else {
    body = titleLine + "Tap any (Add) or \u2022\u2022\u2022 button to build your music library.";
  }
  body += kIdeasSentence;
  pf::AttributedString text = messageText(titleLine, body);
  const pf::TextRange last = text.findLast(kIdeasSentence);
  if (last.found()) {
    pf::ParagraphStyle ideas;
    ideas.alignment = pf::TextAlignment::Center;
    ideas.lineSpacing = 1;
    ideas.paragraphSpacingBefore = static_cast<float>(kLastSentenceGap);
    pf::TextAttributes a;
    a.paragraphStyle = std::make_shared<const pf::ParagraphStyle>(ideas);
    // Skips the newline, which still belongs to the paragraph before, so the extra space lands
    // above the ideas sentence itself. Only the paragraph style is filled in here, and adding
    // rather than setting keeps the font and colour from messageText.
    text.addAttributes(a, {last.location + 1, last.length - 1});
  }
  const std::string suffix = modeSuffix();
  if (artists || shows) {
    putIcon(text, "Empty Add" + suffix, "(Follow)");
  } else {
    // Each call replaces the first match of its tag, so a tag has to appear in the copy exactly as
    // spelled here. A mismatch would leave the words on screen.
    putIcon(text, "Empty Add" + suffix, "(Add)");
    putIcon(text, "Empty More" + suffix, "\u2022\u2022\u2022");
  }
  auto label = pf::Label::create({static_cast<pf::CGFloat>(kHeaderTextInset), 0,
                                  static_cast<pf::CGFloat>(width - 2 * kHeaderTextInset),
                                  static_cast<pf::CGFloat>(height)});
  label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  label->setNumberOfLines(0);
  label->setAttributedText(text);
  header->addSubview(label);
  const double labelWidth = label->frame().width();
  // Measured after the icons went in, since an icon and its tag differ in width and can change
  // where the lines break.
  const double textHeight = Util::multilineAttributedStringHeight(text, static_cast<float>(labelWidth));
  const double lineHeight = Font_n::itemTitle() ? Font_n::itemTitle()->lineHeight() : 0;
  // The label centres its text vertically, so the text ends at height - (height - textHeight) / 2.
  // Going up one line and half the gap gives the divider's place. With a height of 193, text of
  // 133 and lines of 17, that is 163 - 17 - 18.5 = 127.5, floored to 127. This counts on the ideas
  // sentence fitting on one line.
  auto line = pf::View::create({static_cast<pf::CGFloat>(std::ceil((labelWidth - 34) / 2)),
                                static_cast<pf::CGFloat>(std::floor(height - (height - textHeight) / 2 - lineHeight -
                                                                    kLastSentenceGap / 2)),
                                34, 1});
  line->setBackgroundColor(Styles_n::bevelColor());
  line->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  label->addSubview(line);
  if (artists) {
    spinner = pf::ActivityIndicator::create(pf::ActivityIndicatorStyle::Gray);
    // Placed 50 points below the header's bottom edge, over the area where the rows will appear,
    // so it doesn't add to the header's height.
    spinner->setFrame({0, static_cast<pf::CGFloat>(height + 50), static_cast<pf::CGFloat>(width), 50});
    spinner->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    header->addSubview(spinner);
    spinner->startAnimating();
  }
  return header;
}

// ---------------------------------------------------------------- messages

void LibraryEmptyState::buildBasicMessage(const std::string& title, const std::string& copy,
                                          const std::vector<Icon>& icons, const std::string& buttonTitle,
                                          std::function<void()> action) {
  // An earlier message is taken out first, so calling this twice doesn't stack two messages.
  if (basicMessage) basicMessage->removeFromSuperview();
  // At most 320 wide and centred: on a view 375 wide the box starts at ceil(55 / 2) = 28. The
  // height is 0 for now, because it depends on the text and the button measured below.
  const double width = std::min<double>(frame().width(), 320);
  basicMessage = pf::View::create({static_cast<pf::CGFloat>(std::ceil((frame().width() - width) / 2)), 0,
                                   static_cast<pf::CGFloat>(width), 0});
  const std::string titleLine = title + "\n";
  pf::AttributedString text = messageText(titleLine, titleLine + copy);
  for (const auto& icon : icons) {
    if (!icon.imageName.empty() && !icon.tag.empty()) putIcon(text, icon.imageName, icon.tag);
  }
  const double labelWidth = width - 2 * kHeaderTextInset;
  const double textHeight = std::ceil(Util::multilineAttributedStringHeight(text, static_cast<float>(labelWidth)));
  auto label = pf::Label::create({static_cast<pf::CGFloat>(kHeaderTextInset), 0, static_cast<pf::CGFloat>(labelWidth),
                                  static_cast<pf::CGFloat>(textHeight)});
  label->setNumberOfLines(0);
  label->setAttributedText(text);
  label->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  basicMessage->addSubview(label);
  double height = textHeight;
  // Dropped before the test, so a message without a button title or without an action ends up with
  // no button at all rather than the previous one.
  actionButton.reset();
  if (!buttonTitle.empty() && action) {
    // The action is kept in a member because the button calls handleAction, which takes no
    // closure. It is moved from here on, so the test above has to come first.
    actionTap = std::move(action);
    actionButton = pf::Button::create({static_cast<pf::CGFloat>(std::ceil((width - kButtonWidth) / 2)),
                                       static_cast<pf::CGFloat>(textHeight + kButtonGap),
                                       static_cast<pf::CGFloat>(kButtonWidth), static_cast<pf::CGFloat>(kButtonHeight)});
    // Half the height as radius gives fully round ends.
    actionButton->layer().setCornerRadius(static_cast<float>(kButtonHeight / 2));
    actionButton->layer().setBorderWidth(1);
    actionButton->layer().setBorderColor(Styles_n::itemMetaColor());
    actionButton->setTitle(buttonTitle);
    actionButton->setTitleColor(Styles_n::itemMetaColor());
    if (actionButton->titleLabel()) actionButton->titleLabel()->setFont(Font_n::size(17, 2));
    actionButton->setBackgroundImage(Util::imageFromColor(Styles_n::bevelColor()), pf::kControlStateHighlighted);
    actionButton->addTarget(self(), &LibraryEmptyState::handleAction, pf::kControlEventTouchUpInside);
    basicMessage->addSubview(actionButton);
    height += kButtonGap + kButtonHeight;
  }
  // Now that the full height is known, the box is sized and centred. Text of 80 with a button
  // makes 80 + 20 + 48 = 148, so in a view 600 high it starts at 226.
  pf::Rect f = basicMessage->frame();
  f.size.height = static_cast<pf::CGFloat>(height);
  f.origin.y = static_cast<pf::CGFloat>(std::ceil((frame().height() - height) / 2));
  basicMessage->setFrame(f);
  // All four margins flex and the size doesn't, which keeps the box centred when the view is
  // resized.
  basicMessage->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                    pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
  addSubview(basicMessage);
}

void LibraryEmptyState::handleAction() {
  // Calling an empty std::function throws, hence the test.
  if (actionTap) actionTap();
}

void LibraryEmptyState::initForDownloads() {
  const std::string suffix = modeSuffix();
  // The empty title and null action mean no button. The two tags in the copy are swapped for the
  // icons given after it.
  buildBasicMessage("Download your favorites.", "Tap any (Download) or (v) button to download and listen offline.",
                    {{"Empty Download" + suffix, "(Download)"}, {"Empty More" + suffix, "(v)"}}, "", nullptr);
}

void LibraryEmptyState::initForOffline() {
  // Also set by setAsOffline, the caller. It records which mode the view shows, and reloadViewData
  // compares against it.
  forOfflineMode = true;
  // The lambda captures nothing, so the stored action holds no reference back to this view.
  buildBasicMessage("Save your favorites.", "You're currently offline. Go online to find and save your favorite music.",
                    {}, kGoOnlineTitle, [] { AppDataState::getSingleton().goOnlineModal(); });
}

void LibraryEmptyState::initForSearch() {
  auto parent = parentVC.lock();
  // Without a parent, or with one that has no sort tabs, nothing is taken off for them.
  const double tabs = parent && parent->sortTabs ? parent->sortTabs->frame().height() : 0;
  pf::Rect f = frame();
  // Takes the top area, the tabs and 41 more points off the current frame. A view 667 high with
  // tabs of 40 on a screen giving 64 ends at 522. The result builds on the present height, so a
  // second call would shrink the view again.
  f.size.height = static_cast<pf::CGFloat>(f.height() - (topForSearch() + tabs + 41));
  setFrame(f);
  basicMessage = pf::View::create({0, 0, f.width(), static_cast<pf::CGFloat>(f.height() - Util::bannerHeight())});
  basicMessage->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  if (parent && parent->view()->backgroundColor()) basicMessage->setBackgroundColor(*parent->view()->backgroundColor());
  // Created here only, which is how updateSearchMessage knows whether there is a label to write
  // to. It fills the message box and centres its text.
  searchMessage = pf::Label::create(basicMessage->bounds());
  searchMessage->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  searchMessage->setTextAlignment(pf::TextAlignment::Center);
  searchMessage->setNumberOfLines(0);
  searchMessage->setFont(Font_n::itemTitle());
  searchMessage->setTextColor(Styles_n::itemMetaColor());
  basicMessage->addSubview(searchMessage);
  addSubview(basicMessage);
}

void LibraryEmptyState::updateSearchMessage(const std::string& text) {
  if (!searchMessage) return;
  if (text.empty()) {
    searchMessage->setText(kNoResults);
    return;
  }
  // Cut at a code-point boundary: 17 characters, "..." from 18 on.
  const std::u16string units = pf::AttributedString::toUTF16(text);
  std::size_t characters = 0;
  std::size_t cut = units.size();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units. Counting only
    // the first makes it one character and keeps the cut from falling between the two.
    if (low) continue;
    // Tested before counting, so a cut is made only when an 18th character exists. A text of
    // exactly 17 runs to the end with the cut still at its full length and is shown whole; one of
    // 20 shows 17 and the dots.
    if (characters == 17) {
      cut = i;
      break;
    }
    ++characters;
  }
  std::string shown = text;
  if (cut < units.size()) shown = pf::AttributedString::toUTF8(units.substr(0, cut)) + "...";
  searchMessage->setText("No results found for\n\"" + shown + "\"");
}

// ---------------------------------------------------------------- offline and online

void LibraryEmptyState::reloadViewData() {
  // Acts only when the mode differs from the one on show, so repeated calls don't reshuffle the
  // suggestions or reload the table.
  const bool offline = AppDataState::getSingleton().isInOfflineMode();
  if (offline == forOfflineMode) return;
  forOfflineMode = offline;
  if (offline) {
    setAsOffline();
  } else {
    setAsOnline();
  }
}

void LibraryEmptyState::setAsOffline() {
  forOfflineMode = true;
  // The message is built the first time and just shown again later. Downloads use their own
  // message offline too, so that variant looks the same in both modes.
  if (!basicMessage) {
    if (variant_ == Variant::Downloads) {
      initForDownloads();
    } else {
      initForOffline();
    }
  }
  if (basicMessage) basicMessage->setHidden(false);
  // Hidden rather than removed, so setAsOnline can bring the same table back.
  if (table) table->setHidden(true);
}

void LibraryEmptyState::setAsOnline() {
  forOfflineMode = false;
  if (variant_ == Variant::Downloads) {
    // The downloads variant has only its message to show: it stays (a hidden one leaves a blank view).
    if (!basicMessage) initForDownloads();
    if (basicMessage) basicMessage->setHidden(false);
    return;
  }
  // Gathers the rows again, because the homepage data may have arrived since; the new rows are
  // also in a new order, except for artists.
  initData();
  // A view that was set up offline has no table yet and gets it here, which makes the pointer good
  // for the lines below.
  if (!table) initTableView();
  table->reloadData();
  // The message stays in the view hierarchy for the next time offline, where setAsOffline finds it
  // and skips building.
  if (basicMessage) basicMessage->setHidden(true);
  table->setHidden(false);
}

void LibraryEmptyState::scrollToTop(bool animated) {
  if (!table) return;
  // With a content inset the resting position is above zero: an inset of 88 at the top means an
  // offset of -88. Offset 0 would leave the header partly under the bar.
  table->setContentOffset({0, -table->adjustedContentInset().top}, animated);
}

// ---------------------------------------------------------------- rows

long LibraryEmptyState::numberOfRows(pf::TableView&, long) {
  // Before any rows have been gathered, as while the artists request is pending, the table simply
  // has none.
  return data.is_array() ? static_cast<long>(data.size()) : 0;
}

pf::TableViewCellPtr LibraryEmptyState::cellForRow(pf::TableView& tableView, const pf::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<BrowseCard>(tableView.dequeueReusableCell(BrowseCard::kReuseId));
  if (!cell) {
    cell = View::make<BrowseCard>(pf::TableViewCellStyle::Subtitle, BrowseCard::kReuseId);
    // A new cell gets the row's size and a layout pass before it is filled, so the picture views
    // have their final size when loading starts.
    cell->setFrame({0, 0, tableView.frame().width(), tableView.rowHeight()});
    cell->layoutIfNeeded();
  }
  // An index outside the rows returns an unfilled cell, since the table needs a cell in any case.
  if (!data.is_array() || indexPath.row() < 0 || indexPath.row() >= static_cast<long>(data.size())) return cell;
  const Value& item = data[static_cast<std::size_t>(indexPath.row())];
  const std::string title = item.value("title", "");
  const std::string meta = item.value("meta", "");
  pf::ParagraphStyle lines;
  lines.paragraphSpacing = 4;
  // The meta line on the card's grey: the meta grey itself reads at 1.9:1 there.
  pf::AttributedString text(title + "\n" + meta, textAttributes(Font_n::itemTitle(), Styles_n::readableMetaColor(), lines));
  pf::TextAttributes titleAttributes;
  titleAttributes.font = Font_n::headerTitle();
  titleAttributes.foregroundColor = Styles_n::headerTitleColor();
  // Text ranges count UTF-16 units, not the bytes of the string: "Été" is 3 units but 5 bytes, and
  // the byte count would run into the meta line. Adding only font and colour keeps the paragraph
  // spacing set above.
  text.addAttributes(titleAttributes, {0, pf::AttributedString::utf16Length(title)});
  cell->textLabel()->setAttributedText(text);
  cell->detailTextLabel()->setText(item.value("extra", ""));
  // The title's height depends on the text just set.
  cell->setNeedsLayout();
  const int type = item.value("type", -1);
  pf::ImagePtr placeholder = pf::ImageRegistry::shared().image(placeholderFor(type));
  const std::string image = item.value("image", "");
  // Set before any loading, so it covers the wait, and it stays when there is no address or the
  // address names a "share-image" picture.
  cell->albumArt->setImage(placeholder);
  if (!image.empty() && image.find("share-image") == std::string::npos) {
    const Value url(image);
    // The load may finish after the table has let go of the cell, so the callback must not own it.
    std::weak_ptr<BrowseCard> weakCell = cell;
    if (type == kSuggestionArtist) {
      // An artist's picture sits in the circle over a white square (the card's grey in dark
      // mode, where white would be the one bright surface).
      Util_n::loadImage(&url, cell->artistImage, 0, [weakCell] {
        auto c = weakCell.lock();
        // With no picture in the circle, after a failed load or once prepareForReuse has cleared
        // it, the placeholder stays.
        if (!c || !c->artistImage->image()) return;
        // The placeholder lies behind the circle and would show around it, so it goes once the
        // portrait is there. The background colour isn't reset on reuse, which works because the
        // rows of one table are either all artists or none.
        c->albumArt->setImage(nullptr);
        c->albumArt->setBackgroundColor(Styles_n::isDarkColor(Styles_n::bgColor()) ? Styles_n::subtleColor()
                                                                                  : pf::Color::whiteColor());
      });
    } else {
      Util_n::loadImage(&url, cell->albumArt, 0, nullptr);
    }
  }
  return cell;
}

void LibraryEmptyState::didSelectRow(pf::TableView& tableView, const pf::IndexPath& indexPath) {
  tableView.deselectRow(indexPath, true);
  // The same bounds test as in cellForRow, because the rows can have been replaced since the
  // tapped cell was drawn.
  if (!data.is_array() || indexPath.row() < 0 || indexPath.row() >= static_cast<long>(data.size())) return;
  loadContent(data[static_cast<std::size_t>(indexPath.row())]);
}

void LibraryEmptyState::loadContent(const Value& item) {
  auto parent = parentVC.lock();
  // The parent supplies the navigation, so without it a tap does nothing.
  if (!parent || !isUsableEntry(item)) return;
  const std::string id = item.value("id", "");
  const std::string title = item.value("title", "");
  switch (item.value("type", -1)) {
    case kSuggestionAlbum:
      // 11 here and 20 below are loadViewType's own numbers and unrelated to the suggestion codes;
      // the whole row is handed over.
      MediaUtil_n::loadViewType(11, item, nullptr, parent, nullptr);
      return;
    case kSuggestionPlaylist:
      MediaUtil_n::loadViewType(20, item, nullptr, parent, nullptr);
      return;
    case kSuggestionShow: {
      auto page = ShowVC::create();
      // The id, name and source data are set before the push, so the page has them when it comes
      // on screen. The artist case below follows the same order.
      page->showId = id;
      page->showName = title;
      page->setTopSrcData(parent->topSrcData);
      // Without a navigation controller the new page is simply released.
      if (auto nc = parent->navigationController()) nc->push(page, true);
      return;
    }
    case kSuggestionArtist: {
      auto page = ArtistVC::create();
      page->artistID = id;
      page->artistName = title;
      page->setTopSrcData(parent->topSrcData);
      if (auto nc = parent->navigationController()) nc->push(page, true);
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- the card

BrowseCard::BrowseCard(pf::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

void BrowseCard::didCreate() {
  // The base class goes first, because initCell then works with the views the base cell supplies,
  // such as contentView and the two labels.
  TableViewCell::didCreate();
  initCell();
}

void BrowseCard::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  setSeparatorInset({0, 0, 0, 0});
  const pf::Rect f = frame();
  // The card leaves 15 points at each side and 12 below, which form the gap between rows: a cell
  // of 375 by 132 holds a card of 345 by 120. layoutSubviews repeats the 12 for the bottom line,
  // so the two must change together.
  bg = pf::View::create({15, 0, f.width() - 30, f.height() - 12});
  bg->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  bg->setBackgroundColor(Styles_n::subtleColor());
  bg->setClipsToBounds(true);
  bg->layer().setCornerRadius(3);
  // The same size as the card but 2 points lower, and added before it, so just a thin strip shows
  // along the bottom.
  bgShadow = pf::View::create({15, 2, bg->frame().width(), bg->frame().height()});
  bgShadow->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  bgShadow->setBackgroundColor(pf::Color::blackColor().withAlpha(0.02f));
  bgShadow->layer().setCornerRadius(3);
  contentView()->addSubview(bgShadow);
  contentView()->addSubview(bg);
  const pf::CGFloat side = bg->frame().height();
  albumArt = pf::ImageView::create({0, 0, side, side});
  albumArt->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  albumArt->setBackgroundColor(Styles_n::subtleColor());
  bg->addSubview(albumArt);
  // Three quarters of the picture square, centred in it: a side of 120 gives a circle of 90 at
  // offset 15. layoutSubviews repeats this calculation when the size changes.
  const pf::CGFloat circle = std::ceil(side * 0.75f);
  artistImage = pf::ImageView::create({(side - circle) / 2, (side - circle) / 2, circle, circle});
  artistImage->setClipsToBounds(true);
  artistImage->layer().setCornerRadius(circle / 2);
  artistImage->setBackgroundColor(pf::Color::clearColor());
  // Being a child of the album picture, the circle is drawn over it and moves with it.
  albumArt->addSubview(artistImage);
  auto outline = pf::View::create(bg->frame());
  outline->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  outline->setBackgroundColor(pf::Color::clearColor());
  outline->layer().setBorderColor(Styles_n::bevelColor());
  // Half a point at scale 2 is one pixel; other scales use a full point.
  outline->layer().setBorderWidth(pf::Screen::main().scale() == 2 ? 0.5f : 1.0f);
  outline->layer().setCornerRadius(3);
  // The outline lies on top of the whole card and would otherwise take the touches meant for what
  // is below it.
  outline->setUserInteractionEnabled(false);
  contentView()->addSubview(outline);
  textLabel()->setNumberOfLines(0);
  textLabel()->setBackgroundColor(pf::Color::clearColor());
  detailTextLabel()->setFont(Font::normalFont(9));
  detailTextLabel()->setTextColor(Styles_n::readableMetaColor());
  detailTextLabel()->setNumberOfLines(1);
  detailTextLabel()->setBackgroundColor(pf::Color::clearColor());
  // "Gg" reaches from a capital's top to a descender's bottom, so the height fits one line of any
  // usual text. Measured once and used in layoutSubviews to place the bottom line.
  metaStrH = Util::stringHeight("Gg", Font::normalFont(9));
  imageView()->setHidden(true);
}

void BrowseCard::layoutSubviews() {
  // The base class positions its own labels, so it has to run before the frames below override
  // them.
  TableViewCell::layoutSubviews();
  // A layout pass can come before initCell has made the subviews.
  if (!bg || !albumArt) return;
  const pf::CGFloat side = bg->frame().height();
  albumArt->setFrame({0, 0, side, side});
  const pf::CGFloat circle = std::ceil(side * 0.75f);
  artistImage->setFrame({(side - circle) / 2, (side - circle) / 2, circle, circle});
  artistImage->layer().setCornerRadius(circle / 2);
  // The card starts at 15, so this leaves 15 points between the picture and the text. With a side
  // of 120 the text begins at 150, and in a cell 375 wide it is 195 wide, ending 15 points inside
  // the card.
  const double textX = side + 30;
  const double textWidth = contentView()->frame().width() - 30 - textX;
  // The title takes its measured height but stops short of the bottom line: with a side of 120 and
  // a line of 11, the limit is 120 - 30 - 11 - 15 = 64. A very low cell would make this negative,
  // so the frame below uses at least 0.
  const double titleHeight =
      std::min<double>(Util::multilineAttributedStringHeight(textLabel()->attributedText(), static_cast<float>(textWidth)),
                       side - 30 - metaStrH - 15);
  textLabel()->setFrame({static_cast<pf::CGFloat>(textX), 15, static_cast<pf::CGFloat>(textWidth),
                         static_cast<pf::CGFloat>(std::max<double>(0, titleHeight))});
  detailTextLabel()->setFrame({static_cast<pf::CGFloat>(textX),
                               static_cast<pf::CGFloat>(frame().height() - 15 - metaStrH - 12),
                               static_cast<pf::CGFloat>(frame().width() - 30 - textX),
                               static_cast<pf::CGFloat>(metaStrH)});
}

void BrowseCard::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText("");
  detailTextLabel()->setText("");
  // Clears both pictures so a recycled card doesn't show the previous row's image while its own
  // loads. The empty circle is also what the artist callback in cellForRow tests for.
  if (albumArt) albumArt->setImage(nullptr);
  if (artistImage) artistImage->setImage(nullptr);
  imageView()->setImage(nullptr);
}

}  // namespace melvo
