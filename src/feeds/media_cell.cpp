/*
 * Shows one media item as a table row: artwork or track number, title, meta line, badges and an
 * accessory. The reuse id settles the row's context once, in initCell; after that setData fills
 * the row for each item, layoutSubviews places whatever the fill decided to show, and
 * prepareForReuse clears the item's traces. Flags such as showIndexes, hideImage and inPlayerView
 * are read by setData, so they have to be set before it. Several subviews are made only when first
 * needed, which is why much of the code tests a member pointer before using it.
 */
#include "feeds/media_cell.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "content/availability.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "feed_layout/force_touch.h"
#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "feeds/tile_press.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "library/library_image_cache.h"
#include "library/library_manager.h"
#include "platform/graphics/image.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "playback/radio_ports.h"
#include "service/settings.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

constexpr float kMediaArtRadius = 3;
// Height over width (9/16): video artwork 80 points wide is 45 high.
constexpr double kVideoAspect = 0.5625;
constexpr platform::CGFloat kEditingInset = 15;
constexpr platform::CGFloat kVideoIconGap = 5;
// Taken off the meta line's height to get the side of the download state icon: a 16 point line
// gives a 12.5 point icon.
constexpr platform::CGFloat kCacheIconShrink = 3.5f;
constexpr platform::CGFloat kCacheIconGap = 5;
constexpr platform::CGFloat kCacheIconDrop = 2.5f;
// Added to the measured text width, so it covers both sides of the label together.
constexpr platform::CGFloat kUnavailableLabelPad = 20;
constexpr platform::CGFloat kUnavailableLabelHeight = 52;
constexpr platform::CGFloat kCurrentTuneFromRight = 90;
constexpr platform::CGFloat kCurrentTuneHeight = 30;
constexpr platform::CGFloat kTableIndexInset = 15;

// Meta styles of the three row contexts.
constexpr int kPlayerMetaStyle = 32;
constexpr int kSearchMetaStyle = 33;
constexpr int kListMetaStyle = 30;

std::string withSuffix(int mediaType, const char* suffix) { return MediaCell::reuseIdFor(mediaType) + suffix; }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The id without its context suffixes, removed in a fixed order.
std::string strippedMediaReuseId(std::string id) {
  // "-SearchRecent" has to come before "-Search": the other way round, "MC_Artist-SearchRecent"
  // would be cut to "MC_ArtistRecent" and match no name.
  for (const std::string_view suffix : {"-Library", "-Downloads", "-SearchRecent", "-Search", "-Padded"}) {
    for (auto at = id.find(suffix); at != std::string::npos; at = id.find(suffix)) id.erase(at, suffix.size());
  }
  return id;
}

// Whether the id, without its context suffixes, is one of `names`. Every suffix starts with a
// dash: an id without one is compared as it is (a row is made without copying its id).
bool isOneOf(const std::string& reuseId, std::initializer_list<std::string_view> names) {
  if (reuseId.find('-') == std::string::npos) {
    return std::find(names.begin(), names.end(), std::string_view(reuseId)) != names.end();
  }
  const std::string id = strippedMediaReuseId(reuseId);
  return std::find(names.begin(), names.end(), std::string_view(id)) != names.end();
}


}  // namespace

// ---------------------------------------------------------------- reuse ids

std::string MediaCell::reuseIdFor(int mediaType) {
  switch (mediaType) {
    case MediaTypes::Song: return "MC_Song";
    case MediaTypes::Album: return "MC_Album";
    case MediaTypes::Playlist: return "MC_Playlist";
    case MediaTypes::Chart: return "MC_Chart";
    case MediaTypes::Mix: return "MC_Mix";
    case MediaTypes::Artist: return "MC_Artist";
    case MediaTypes::User: return "MC_User";
    case MediaTypes::Episode: return "MC_Episode";
    case MediaTypes::Show: return "MC_Show";
    case MediaTypes::Channel: return "MC_Channel";
    case MediaTypes::RadioStation: return "MC_Station";
    case MediaTypes::Video: return "MC_Video";
    case MediaTypes::NativeAd: return "MC_NativeAd";
    default: return "MC_Unknown";
  }
}

std::string MediaCell::reuseIdForLibraryView(int mediaType) { return withSuffix(mediaType, "-Library"); }
std::string MediaCell::reuseIdForDownloadsView(int mediaType) { return withSuffix(mediaType, "-Downloads"); }
std::string MediaCell::reuseIdForSearchView(int mediaType) { return withSuffix(mediaType, "-Search"); }
std::string MediaCell::reuseIdForRecentSearchView(int mediaType) { return withSuffix(mediaType, "-SearchRecent"); }
std::string MediaCell::reuseIdForVideo(int mediaType) { return withSuffix(mediaType, "-Video"); }
std::string MediaCell::reuseIdForVekTuneView(int mediaType, bool requested) {
  return withSuffix(mediaType, requested ? "-ReqVekTune" : "-VekTune");
}
std::string MediaCell::paddedReuseId(const std::string& reuseId) { return reuseId + "-Padded"; }

bool MediaCell::isPerson(const std::string& reuseId) {
  if (reuseId.empty()) return false;
  return isOneOf(reuseId, {"MC_Artist", "MC_ArtistUnavailable", "MC_User", "MC_UserUnavailable"});
}

bool MediaCell::isStation(const std::string& reuseId) {
  if (reuseId.empty()) return false;
  return isOneOf(reuseId, {"MC_Station", "MC_StationUnavailable"});
}

// The word is looked for anywhere in the id, so context suffixes do not matter. A row without an
// id counts as unavailable too.
bool MediaCell::isUnavailableReuseId() const {
  return reuseIdentifier().empty() || contains(reuseIdentifier(), "Unavailable");
}
bool MediaCell::isEpisodeCell() const { return contains(reuseIdentifier(), "MC_Episode"); }
// Looks for the type's own id, so the "-Video" suffix of reuseIdForVideo does not count:
// "MC_Song-Video" is not a video cell and keeps square artwork.
bool MediaCell::isVideoCell() const { return contains(reuseIdentifier(), "MC_Video"); }

// ---------------------------------------------------------------- construction

MediaCell::MediaCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

MediaCell::~MediaCell() = default;

std::shared_ptr<MediaCell> MediaCell::create(const std::string& reuseIdentifier, platform::TableViewCellStyle style) {
  return View::make<MediaCell>(style, reuseIdentifier);
}

// The set-up runs here and not in the constructor because initCell calls weak_from_this, which
// yields an empty pointer until a shared pointer owns the row.
void MediaCell::didCreate() { initCell(); }

void MediaCell::initCell() {
  // The labels are made in the row's fonts: the style's would only be replaced.
  makeTextLabels(Font_n::itemTitle(), Font_n::itemMeta());
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(platform::Color::clearColor());
  textLabel()->setUserInteractionEnabled(false);
  detailTextLabel()->setUserInteractionEnabled(false);
  setIsAccessibilityElement(true);

  const std::string& id = reuseIdentifier();
  isUnavailable = isUnavailableReuseId();
  inLibraryView_ = contains(id, "-Library");
  inDownloadsView_ = contains(id, "-Downloads");
  // This also matches "-SearchRecent", so a recent search row has both inSearchView_ and
  // inRecentSearchView_ set.
  inSearchView_ = contains(id, "-Search");
  // Both spellings are tested because "-ReqVekTune" does not contain "-VekTune": the dash stands
  // before "Req".
  isVekTune_ = contains(id, "-VekTune") || contains(id, "-ReqVekTune");
  inRecentSearchView_ = contains(id, "-SearchRecent");
  isVideoCell_ = isVideoCell();
  isPadded_ = contains(id, "-Padded");
  topOffset = 0;

  handleCustomImageLayouts();

  textLabel()->setTextColor(isUnavailable ? Styles_n::unavailableColor() : Styles_n::itemTitleColor());
  detailTextLabel()->setTextColor(isUnavailable ? Styles_n::unavailableColor() : Styles_n::itemMetaColor());

  setAccessories();

  selectionFill_ = Styles_n::subtleColor();

  // Made through View::make: the row is held by a shared pointer by now, and is what ends its
  // subscription when it goes.
  registerForDarkMode(std::weak_ptr<const void>(weak_from_this()));
}

// The artwork, its outline (and a person's initials) are made when the row first needs its
// image view: the album's rows, for one, never show artwork.
void MediaCell::didMakeImageView(const std::shared_ptr<platform::ImageView>& artwork) {
  artwork->layer().setCornerRadius(kMediaArtRadius);
  artwork->setClipsToBounds(true);
  imgBevel_ = Layout::createOverlay(artwork->bounds(), kMediaArtRadius);
  imgBevel_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  // hideImageBevel may have been called before there was any artwork; bevelHidden_ carries that
  // request over to the outline made now.
  imgBevel_->setHidden(bevelHidden_);
  artwork->addSubview(imgBevel_);
  if (isPerson(reuseIdentifier())) {
    const auto art = static_cast<platform::CGFloat>(Layout::rowImageSize());
    initialsLabel_ = platform::Label::create({0, 0, art, art - 1});
    initialsLabel_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    initialsLabel_->setFont(Font_n::size(12, static_cast<int>(platform::FontWeight::Bold)));
    initialsLabel_->setTextColor(Styles_n::itemMetaColor());
    initialsLabel_->setTextAlignment(platform::TextAlignment::Center);
    initialsLabel_->setUserInteractionEnabled(false);
    artwork->addSubview(initialsLabel_);
  }
  // The selection's fill in the content stays behind everything else.
  if (selectedBGForContentView_) contentView()->sendSubviewToBack(selectedBGForContentView_);
}

// The selection's backgrounds show only while a row is selected or pressed, and the one in the
// content only while a selected row is edited: each is made the first time it would show.
void MediaCell::showSelectionBackground() {
  if (selectedBG_) return;
  selectedBG_ = platform::View::create(bounds());
  selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  selectedBG_->setBackgroundColor(selectionFill_);
  setSelectedBackgroundView(selectedBG_);
}

// Recolours both selection backgrounds. The colour is kept in selectionFill_, so a background that
// showSelectionBackground makes later takes it as well. The fill in the content is not made for an
// alpha of 0, as it would be invisible; once it exists, an alpha of 0 is what hides it.
void MediaCell::fillSelection(const platform::Color& fill, platform::CGFloat contentAlpha) {
  selectionFill_ = fill;
  if (selectedBG_) selectedBG_->setBackgroundColor(fill);
  if (!selectedBGForContentView_) {
    if (contentAlpha == 0) return;
    selectedBGForContentView_ = platform::View::create(contentView()->bounds());
    selectedBGForContentView_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    contentView()->insertSubview(selectedBGForContentView_, 0);
  }
  selectedBGForContentView_->setBackgroundColor(fill);
  selectedBGForContentView_->setAlpha(contentAlpha);
}

// The track number, the download state and the video badge are made when a row first needs
// them: most rows never show them, and every view of a row is visited each time a scroll
// takes the row out of the window or brings it back.
const std::shared_ptr<platform::Label>& MediaCell::index() {
  if (index_) return index_;
  const auto art = static_cast<platform::CGFloat>(Layout::rowImageSize());
  // Room for two digits and 5 points more. A longer number is shrunk to fit by
  // adjustsFontSizeToFitWidth below.
  const auto numberWidth = std::ceil(Util_n::stringWidth("99", Font_n::condensedItemMeta()) + 5);
  index_ = platform::Label::create({0, 1, static_cast<platform::CGFloat>(numberWidth), art - 1});
  index_->setAutoresizingMask(platform::kAutoresizingFlexibleHeight);
  index_->setUserInteractionEnabled(false);
  index_->setFont(Font_n::condensedItemMeta());
  index_->setTextColor(isUnavailable ? Styles_n::unavailableColor() : Styles_n::itemMetaColor());
  index_->setTextAlignment(platform::TextAlignment::Center);
  index_->setNumberOfLines(1);
  index_->adjustsFontSizeToFitWidth = true;
  index_->setHidden(true);
  // The number lives inside the artwork view, so it is visible only while that view is shown and
  // has a size.
  imageView()->addSubview(index_);
  return index_;
}

const std::shared_ptr<platform::ImageView>& MediaCell::cacheStatusDisplay() {
  if (cacheStatusDisplay_) return cacheStatusDisplay_;
  const auto metaHeight = detailTextLabel()->frame().height();
  cacheStatusDisplay_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, metaHeight, metaHeight));
  cacheStatusDisplay_->setUserInteractionEnabled(false);
  // Starts hidden because layoutSubviews moves the meta text aside only for a visible icon.
  cacheStatusDisplay_->setHidden(true);
  contentView()->addSubview(cacheStatusDisplay_);
  return cacheStatusDisplay_;
}

const std::shared_ptr<platform::ImageView>& MediaCell::videoIcon() {
  if (videoIcon_) return videoIcon_;
  const auto title = textLabel()->frame();
  videoIcon_ = std::make_shared<platform::ImageView>(
      platform::Rect(title.origin.x, title.origin.y, title.height(), title.height()));
  videoIcon_->setImage(shell_images::templateImage(kVideoTagImage));
  videoIcon_->setContentMode(platform::ContentMode::ScaleAspectFit);
  // applyTitleColor leaves its last colour in videoIconTint_, so a badge made after the title was
  // highlighted still matches it.
  videoIcon_->setTintColor(videoIconTint_ ? *videoIconTint_ : Styles_n::itemTitleColor());
  videoIcon_->setUserInteractionEnabled(false);
  videoIcon_->setHidden(true);
  contentView()->addSubview(videoIcon_);
  return videoIcon_;
}

// Only notes that the artwork should be round. The radius is half the artwork's final height, so
// layoutSubviews applies it, once, when it first sizes an image, and then clears the flag.
void MediaCell::handleCustomImageLayouts() {
  shouldRoundImage = false;
  if (isPerson(reuseIdentifier())) {
    shouldRoundImage = true;
    // A person's initials take the colours of the row's making (see didMakeImageView).
    imageView();
  } else if (isStation(reuseIdentifier())) {
    shouldRoundImage = true;
  }
}

// ---------------------------------------------------------------- filling

namespace {

// `into` made equal to `from`, keeping the nodes and string buffers `into` already has where the
// two have the same shape: the items of one list are records of the same keys, so a reused row
// takes its next item without allocating.
void assignRowRecord(Value& into, const Value& from) {
  if (into.type() != from.type()) {
    into = from;
    return;
  }
  if (from.is_string()) {
    into.get_ref<std::string&>() = from.get_ref<const std::string&>();
  } else if (from.is_object() && into.size() == from.size()) {
    auto at = into.begin();
    for (auto it = from.begin(); it != from.end(); ++it, ++at) {
      // Both objects are walked in step, so the first differing key ends the reuse of nodes. With
      // {"id", "title"} filled from {"id", "url"}, "id" is assigned in place, then the second keys
      // differ and the whole object is copied, replacing what was already assigned.
      if (at.key() != it.key()) {
        into = from;
        return;
      }
      assignRowRecord(at.value(), it.value());
    }
  } else if (from.is_array() && into.size() == from.size()) {
    for (std::size_t i = 0; i < from.size(); ++i) assignRowRecord(into[i], from[i]);
  } else {
    into = from;
  }
}

}  // namespace

// The maker is stored, not run, so a row that merely scrolls past builds no tracking data.
// Emptying trackingDict matters as well: rowTracking asks the maker only while the dictionary is
// empty, and old entries would hide the new maker.
void MediaCell::setTrackingMaker(TrackingMaker maker) {
  // Every fill of a row sets its maker: an empty dictionary is not made again.
  if (!trackingDict.is_object() || !trackingDict.empty()) trackingDict = Value::object();
  trackingMaker_ = std::move(maker);
}

Value MediaCell::rowTracking() const {
  // A dictionary with entries wins over the maker. The maker's answer is not kept, so each call
  // builds it again from the item the row holds at that moment.
  if (trackingMaker_ && trackingDict.empty()) return trackingMaker_(cellData_);
  return trackingDict;
}

void MediaCell::setData(const Value& mediaObject) {
  // Anything but a filled dictionary empties the record and stops there: texts, artwork and
  // accessories stay as they are, which in a reused row is how prepareForReuse left them.
  if (!Util::isNonEmptyDictionary(mediaObject)) {
    cellData_ = Value::object();
    return;
  }
  assignRowRecord(cellData_, mediaObject);
  // Read once: nothing below changes the record.
  const int type = MediaUtil_n::mediaType(cellData_);
  hasVideo_ = MediaUtil_n::isVideoAvailable(cellData_, type);

  const int preference = Settings::singleton().cellSecondOption();
  // A row made under an earlier value of the setting gets new accessories at its next fill. This
  // case comes first, so in the player and in search isCurrentVekTune does not bring up the
  // current tune's accessory.
  if (secondOption_ != preference || inPlayerView || isSearchView) {
    setAccessories();
  } else if (isCurrentVekTune) {
    currentVekTune_ = Layout::currentVekTuneAccessory();
    currentVekTune_->layer().setCornerRadius(8);
    // The row keeps this control in a member, and the control keeps its action. A strong pointer
    // in the action would close the circle and neither would ever be freed.
    std::weak_ptr<MediaCell> weak = std::static_pointer_cast<MediaCell>(shared());
    currentVekTune_->addAction(
        [weak](platform::Control&) {
          if (auto self = weak.lock()) self->currentVekTuneRemoveTap();
        },
        platform::kControlEventTouchUpInside);
    setAccessoryView(currentVekTune_);
  } else if (currentVekTune_) {
    // An earlier fill gave this row the current tune's accessory and the new item is not the
    // current one, so the ordinary accessories return.
    setAccessories();
  }

  const int metaStyle = inPlayerView ? kPlayerMetaStyle : isSearchView ? kSearchMetaStyle : kListMetaStyle;
  // Title and meta are read for what their labels can show (at the row's width before the row
  // is laid out): a megabyte title is neither copied nor decoded.
  const tile_text::ShownItemTexts texts(cellData_, shownTextBytes());
  setTitleAndMeta(texts.read([](const Value& item) { return MediaUtil_n::titleFor(item); }),
                  texts.read([&](const Value& item) {
                    return viewTypeOnTop ? MediaUtil_n::metaFor(item, metaStyle, *viewTypeOnTop)
                                         : MediaUtil_n::metaFor(item, metaStyle);
                  }),
                  MediaUtil_n::tagType(cellData_));

  const auto artSize = static_cast<platform::CGFloat>(Layout::rowImageSize());
  // showIndexes wins over hideImage: with both set the number is still shown. An unavailable row
  // without a number falls through all three branches and gets no image.
  if (hideImage && !showIndexes) {
    // no artwork
  } else if (showIndexes) {
    // The blank image is there for layoutSubviews, which gives room only to artwork that has an
    // image; without it the number inside would get no place. The index() call also makes index_,
    // which the next line uses directly.
    imageView()->setImage(platform::Image::blank(static_cast<int>(index()->frame().width()), static_cast<int>(artSize)));
    index_->setHidden(false);
    hideImageBevel();
  } else if (!isUnavailable) {
    auto artwork = imageView();
    // The plain square stands in until real artwork is set, and gives layoutSubviews an image to
    // size even if none ever is.
    artwork->setImage(platform::Image::filled(static_cast<int>(artSize), static_cast<int>(artSize),
                                              Styles_n::subtleColor()));
    platform::ImagePtr stored;
    // Offline, a library row first tries the image stored under the item's id. If there is none,
    // it goes on to load from the address like other rows.
    if (inLibraryView_ && display_context::isInOfflineMode()) {
      stored = MyLibraryImageCachedManager::sharedManager().getImageFromCacheDirectory(
          Util::checkAndReturnString(Util::get(cellData_, "id")));
    }
    const std::string url = MediaUtil_n::imageURLFor(cellData_);
    if (stored) {
      artwork->setImage(stored);
    } else {
      const Value address(url);
      Util_n::loadImage(&address, artwork, platform::Size(artSize, artSize), isVideoCell_, nullptr);
    }
    // Initials are written only when the person has no picture address. prepareForReuse empties
    // the label, so the last person's initials do not stay on top of the next one's picture.
    if (initialsLabel_ && MediaUtil_n::isPerson(cellData_) && url.empty()) {
      initialsLabel_->setText(Characters::getInitials(cellData_));
    }
  }

  if (!isUnavailable) enableTouchGestures();

  if (isVekTune_) {
    isVekTuneAvailable = radio_ports::isVekTuneAvailable(cellData_);
    updateVekTuneButton();
  } else if (!inSearchView_) {
    // Only these three types get a download state. A row in search reaches neither this nor the
    // second option's button below, and a row with isVekTune_ set handles just its own button.
    if (type == MediaTypes::Song || type == MediaTypes::Episode || type == MediaTypes::Video) {
      isCacheable_ = SongUtil::isSongCacheable(cellData_);
      localCacheStatus_ = SongUtil::checkLocalCacheState(cellData_);
      // Shown again because an earlier item of another type may have hidden the button in this
      // same row.
      if (download_) download_->setHidden(false);
      updateCacheButton();
    } else if (download_) {
      download_->setHidden(true);
    }
    const int option = Settings::singleton().cellSecondOption();
    if (option == 3) {
      isVekTuneAvailable = radio_ports::isVekTuneAvailable(cellData_);
      updateVekTuneButton();
    } else if (option == 2) {
      // A row of the library view is known to be in the library, so the library manager is not
      // asked.
      isAvailableInLibrary =
          inLibraryView_ || MyLibraryManager::sharedManager().checkIfEntityExists(MediaUtil_n::idFor(cellData_));
      updateLikeButton();
    }
  }

  if (hasVideo_) {
    videoIcon()->setHidden(false);
  } else if (videoIcon_) {
    videoIcon_->setHidden(true);
  }
  // Runs at the first fill in the player's queue only: prepareForReuse leaves
  // playerEditControlsSet_ alone, so later items do not repeat it.
  if (inPlayerQueue && !playerEditControlsSet_) {
    playerEditControlsSet_ = true;
    setEditingTextColors(true);
  }
}

size_t MediaCell::shownTextBytes() {
  const float rowWidth = static_cast<float>(bounds().width());
  const auto shown = [rowWidth](const platform::Label& label) {
    // A label still 0 points wide has not been laid out and would seem to have room for nothing,
    // hence the row's width instead.
    return label.bounds().width() > 0 ? platform::shownParagraphBytes(label)
                                      : platform::shownParagraphBytesAt(label, rowWidth);
  };
  const size_t title = shown(*textLabel());
  const size_t meta = shown(*detailTextLabel());
  // One limit serves both texts, so it must suit the roomier label: 200 bytes for the title and
  // 120 for the meta give 200.
  return std::max(title, meta);
}

void MediaCell::setTitleAndMeta(std::string title, std::string meta, int tag) {
  // A tag of 0 means no tag, and plain text will do. Any other value needs an attributed line,
  // because the tag is drawn after the meta text within the same label.
  if (tag == 0) {
    textLabel()->setText(std::move(title));
    detailTextLabel()->setText(std::move(meta));
    return;
  }
  hasTag_ = true;
  textLabel()->setText(std::move(title));
  platform::TextAttributes attributes;
  attributes.font = Font_n::itemMeta();
  // The line takes the label's colour as it is now, so the meta colour has to be set before the
  // texts are filled in.
  attributes.foregroundColor = detailTextLabel()->textColor();
  platform::AttributedString line(meta + "  ", attributes);
  Tags::showTag(line, tag, attributes.font);
  detailTextLabel()->setAttributedText(line);
}

void MediaCell::setNowPlaying() {
  // Kept as a flag so that a later applyTitleColor, such as the one in updateUIMode, paints the
  // highlight again. prepareForReuse is what ends it.
  isNowPlaying_ = true;
  applyTitleColor();
}

void MediaCell::hideImageBevel() {
  bevelHidden_ = true;
  if (imgBevel_) imgBevel_->setHidden(true);
}

const platform::ViewPtr& MediaCell::imgBevel() {
  // The outline is made by didMakeImageView, so asking for the image view is enough to bring it
  // into being. The cost is that a row without artwork gets an image view too.
  if (!imgBevel_) imageView();
  return imgBevel_;
}

std::string MediaCell::getMediaId() const {
  if (cellData_.empty()) return "";
  return Util::checkAndReturnString(Util::get(cellData_, "id"));
}

// ---------------------------------------------------------------- colours

void MediaCell::applyTitleColor() {
  // Unavailable wins over now playing, and now playing over the ordinary colour: an unavailable
  // item stays in the unavailable colour even while it is the current one.
  const platform::Color color = isUnavailable    ? Styles_n::unavailableColor()
                                : isNowPlaying_ ? Styles_n::highlightColor()
                                                : Styles_n::itemTitleColor();
  textLabel()->setTextColor(color);
  videoIconTint_ = color;
  if (videoIcon_) videoIcon_->setTintColor(color);
}

void MediaCell::updateUIMode() {
  // A selected row keeps its background, except in the player's queue during bulk editing, where
  // it takes the page's colour like the rest. A transparent row is left alone either way.
  const bool keepSelection = isSelected() && (!inPlayerQueue || !isBulkEditing);
  if (!isTransparent && !keepSelection) setBackgroundColor(Styles_n::bgColor());
  // From here on only views that already exist are recoloured; the index, for one, picks up the
  // current colours when it is made.
  if (imgBevel_) imgBevel_->layer().setBorderColor(Styles_n::artBevelColor());
  applyTitleColor();
  const platform::Color meta = isUnavailable ? Styles_n::unavailableColor() : Styles_n::itemMetaColor();
  detailTextLabel()->setTextColor(meta);
  if (index_) index_->setTextColor(meta);
  if (unavailableLabel_) unavailableLabel_->setTextColor(Styles_n::unavailableColor());
  if (options_) options_->imageView()->setTintColor(Styles_n::itemMetaColor());
  if (download_) download_->imageView()->setTintColor(Styles_n::itemMetaColor());
  if (like_) like_->imageView()->setTintColor(isSelected() ? Styles_n::alertColor() : Styles_n::itemMetaColor());
  // Bulk editing clears both fills. Otherwise the fill in the content is opaque on a selected row
  // and has alpha 0 on others, for which fillSelection makes no view at all.
  fillSelection(isBulkEditing ? platform::Color::clearColor() : Styles_n::subtleColor(),
                isBulkEditing ? 0 : (isSelected() ? 1 : 0));
  if (tableIsEditing() && isSelected() && !isCustomSelectable_) setEditingTextColors(isSelected());
}

// ---------------------------------------------------------------- layout and reuse

void MediaCell::layoutSubviews() {
  const bool unavailableAccessory = unavailableLabel_ && accessoryView() == unavailableLabel_;
  // The label gets its size before the base layout, which then works with the right accessory
  // width: a text 61.2 points wide gives 62 + 20 = 82. Its top is set again afterwards, because
  // the base layout may have moved it.
  if (unavailableAccessory) {
    auto f = unavailableLabel_->frame();
    f.size.width = static_cast<platform::CGFloat>(
        std::ceil(Util_n::stringWidth(unavailableLabel_->text(), unavailableLabel_->font())) + kUnavailableLabelPad);
    f.size.height = kUnavailableLabelHeight;
    unavailableLabel_->setFrame(f);
  }
  TableViewCell::layoutSubviews();
  if (unavailableAccessory) {
    auto f = unavailableLabel_->frame();
    f.origin.y = 0;
    unavailableLabel_->setFrame(f);
  }

  const auto content = contentView()->frame();
  // Stays 0 when there is no accessory or a standard one, which keeps the place the base layout
  // gave it.
  accessoryOffset = 0;
  if (auto accessory = accessoryView(); accessory && !standardAccessory) {
    auto f = accessory->frame();
    const auto given = f.origin.x;
    if (currentVekTune_ && accessory == currentVekTune_) {
      f.origin.x = bounds().width() - kCurrentTuneFromRight;
      // Centred at its fixed height: in content 56 points high the top is (56 - 30) / 2 = 13.
      f.origin.y = std::ceil((content.height() - kCurrentTuneHeight) / 2);
      f.size.height = kCurrentTuneHeight;
    } else {
      f.origin.x = bounds().width() - f.width() - (hasTableIndex ? kTableIndexInset : 0);
      f.origin.y = 0;
      f.size.height = std::ceil(content.height());
    }
    accessory->setFrame(f);
    // How far the accessory moved from where the base layout put it; the texts below grow by the
    // same amount. In a row 375 wide, an accessory 40 wide that was given x = 280 moves to 335, so
    // the offset is 55. With a table index it stops at 320 and the offset is 40.
    accessoryOffset = f.origin.x - given;
  }
  if (currentVekTune_) currentVekTune_->layer().setCornerRadius(static_cast<float>(kCurrentVekTuneRadius));
  // A row with a layout of its own still gets its accessory placed and accessoryOffset worked out;
  // only the artwork and texts are left to it.
  if (customLayout) return;

  auto artwork = existingImageView();
  const bool hasArt = artwork && artwork->image() && !artwork->isHidden();
  // A row without artwork (a hidden or unavailable image) keeps no empty artwork slot: the kit
  // left the view without size, and the texts start at the row's left edge.
  if (hasArt) {
    auto f = artwork->frame();
    const auto width = static_cast<platform::CGFloat>(showIndexes ? index()->frame().width() : Layout::rowImageSize());
    f.size.width = width;
    // With a row image size of 48, a video's artwork is 48 by 27 and others are 48 by 48. In
    // content 56 points high the video's top is then (56 - 27) / 2 = 14.5.
    f.size.height = isVideoCell_ ? static_cast<platform::CGFloat>(width * kVideoAspect) : static_cast<platform::CGFloat>(Layout::rowImageSize());
    f.origin.y = (content.height() - f.height()) / 2;
    artwork->setFrame(f);
    // The track number and the initials fill the artwork (one point short of its height).
    const auto inner = std::max<platform::CGFloat>(f.height() - 1, 0);
    if (index_) index_->setFrame({0, 1, index_->frame().width(), inner});
    if (initialsLabel_) initialsLabel_->setFrame({0, 0, f.width(), inner});
    if (shouldRoundImage) {
      shouldRoundImage = false;
      artwork->layer().setCornerRadius(static_cast<float>(f.height() / 2));
      if (imgBevel_) imgBevel_->layer().setCornerRadius(static_cast<float>(f.height() / 2));
    }
  }

  // Must follow the artwork's sizing above: separatorLeft reads the artwork's right edge from its
  // frame.
  platform::CGFloat x = separatorLeft();
  platform::CGFloat editingInset = 0;
  // While editing, the texts keep a fixed 15 points from the artwork, or from the left edge
  // without one, and give up another 15 on the right.
  if (isEditing()) {
    x = hasArt ? artwork->frame().maxX() + kEditingInset : kEditingInset;
    editingInset = kEditingInset;
  }
  const auto contentWidth = content.width() + static_cast<platform::CGFloat>(accessoryOffset);

  auto title = textLabel()->frame();
  platform::CGFloat titleStart = x;
  if (hasVideo_) {
    // The badge is a square as high as the title, and the title starts after it: with x = 60 and a
    // title 20 high, the badge covers 60 to 80 and the title begins at 85.
    videoIcon()->setFrame({x, title.origin.y, title.height(), title.height()});
    titleStart = x + title.height() + kVideoIconGap;
  }
  title = {titleStart, title.origin.y, contentWidth - titleStart - editingInset, title.height()};

  auto meta = detailTextLabel()->frame();
  const auto s = meta.height() - kCacheIconShrink;
  platform::CGFloat metaStart = x;
  // A visible download icon pushes the meta text right by its side and the gap: x = 60 and a 16
  // point line give 60 + 12.5 + 5 = 77.5. Subtracting the same two amounts below puts the icon
  // back at 60.
  if (cacheStatusDisplay_ && !cacheStatusDisplay_->isHidden()) metaStart = x + s + kCacheIconGap;
  meta = {metaStart, meta.origin.y, contentWidth - metaStart - editingInset, meta.height()};
  // The downward shift of a padded row's texts, half of topOffset rounded up plus one point: a
  // topOffset of 10 gives 6.
  const platform::CGFloat p = static_cast<platform::CGFloat>(std::ceil(topOffset / 2) + 1);
  // The meta frame has not been moved by p yet when the icon is placed from it, so in the artist
  // view the drop includes p to keep the icon beside its text.
  const platform::CGFloat drop = (inArtistView && isPadded_) ? p + kCacheIconDrop : kCacheIconDrop;
  if (cacheStatusDisplay_) cacheStatusDisplay_->setFrame({metaStart - s - kCacheIconGap, meta.origin.y + drop, s, s});
  if (isPadded_) {
    title.origin.y += p;
    meta.origin.y += p;
  }
  textLabel()->setFrame(title);
  detailTextLabel()->setFrame(meta);
}

platform::CGFloat MediaCell::separatorLeft() const {
  // A custom inset wins even over visible artwork. layoutSubviews starts the texts at this same
  // value when the row is not being edited, so changing it moves the separator and the texts
  // together.
  if (hasCustomSeparatorInset()) return separatorInset().left;
  const auto& artwork = existingImageView();
  if (artwork && artwork->image() && !artwork->isHidden()) return artwork->frame().maxX() + kImageTextGap;
  return separatorInset().left;
}

// Resets what belongs to the last item and keeps the views already made for the next one. Flags
// read from the reuse id, such as inLibraryView_ and isPadded_, are left as they are, since a row
// is reused only under the same id.
void MediaCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  detailTextLabel()->setText("");
  textLabel()->setText("");
  // Without an image, layoutSubviews and separatorLeft treat the row as having no artwork until
  // the next fill sets one.
  if (const auto& artwork = existingImageView()) artwork->setImage(nullptr);
  bevelHidden_ = false;
  if (imgBevel_) imgBevel_->setHidden(false);
  isNowPlaying_ = false;
  hasTag_ = false;
  showIndexes = false;
  hideImage = false;
  ignoreMetaExtras = false;
  inArtistView = false;
  inAlbumView = false;
  if (initialsLabel_) initialsLabel_->setText("");
  if (unavailableLabel_) unavailableLabel_->setText("");
  touchGesturesDisabled_ = false;
  trackingMaker_ = nullptr;
  viewTypeOnTop.reset();
  // A reused row must not keep the last item's now-playing colour.
  applyTitleColor();
  if (videoIcon_) videoIcon_->setHidden(false);
  hasVideo_ = false;
}

}  // namespace melvo
