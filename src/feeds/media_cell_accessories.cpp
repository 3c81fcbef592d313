// MediaCell's accessories (by context and by the second-option preference), its button actions,
// press gestures, check-marker selection and editing looks.
#include <limits>
#include <string_view>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "dialogs/modal_util.h"
#include "feed_layout/force_touch.h"
#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "feeds/media_cell.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_styles.h"
#include "library/playlist_actions.h"
#include "library/user_playlist_manager.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "playback/radio_ports.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

constexpr const char* kRowClickEvent = "iphone:click;";
constexpr const char* kRowLongPressEvent = "iphone:long_press;";
// The marker sits in a 52 by 52 box that becomes the accessory view; setAsSelectable places the
// 21-point marker inside it.
constexpr platform::CGFloat kMarkerBox = 52;
constexpr platform::CGFloat kMarkerSize = 21;
// One full turn in radians, so each repeat of the spin starts at the angle where the last one
// ended and no jump shows.
constexpr float kSpinTurn = 6.2831855f;
constexpr double kSpinDuration = 1.1;

// The item options sheet of a row: the item, the row's index path, a copy of its tracking and
// the artwork it shows.
void openRowOptions(const Value& data, const std::optional<platform::IndexPath>& indexPath, const Value& tracking,
                    const platform::ImagePtr& image) {
  ModalUtil::showOptionsForView(nullptr, indexPath, data, tracking, image);
}

bool isSongOrVideo(int type) { return type == MediaTypes::Song || type == MediaTypes::Video; }

}  // namespace

// ---------------------------------------------------------------- accessories

bool MediaCell::showsSecondOption(const std::string& reuseId) const {
  // An empty id and any id containing "NowPlaying" get the options button alone, whatever the
  // preference says.
  if (reuseId.empty() || reuseId.find("NowPlaying") != std::string::npos) return false;
  // Every suffix starts with a dash: an id without one is read as it is.
  std::string stripped;
  // The view points either at reuseId or at stripped. stripped is declared outside the block below
  // so that it outlives the view.
  std::string_view id = reuseId;
  if (reuseId.find('-') != std::string::npos) {
    stripped = reuseId;
    for (const std::string_view suffix : {"-Library", "-Downloads"}) {
      // Each pass erases one occurrence and searches again from the start, so
      // "MC_Song-Library-Downloads" ends as "MC_Song". Only these two suffixes go; any other stays
      // part of the id compared below.
      for (auto at = stripped.find(suffix); at != std::string::npos; at = stripped.find(suffix)) {
        stripped.erase(at, suffix.size());
      }
    }
    id = stripped;
  }
  if (id == "MC_Station" || id == "MC_NativeAd" || id == "MC_Unknown") return false;
  // Option 1 is the download button in setAccessories, and these four kinds of row do not offer
  // it. The answer depends on secondOption_, so the preference must be loaded before this is
  // called.
  if (secondOption_ == 1 && (id == "MC_Artist" || id == "MC_Channel" || id == "MC_Show" || id == "MC_User")) {
    return false;
  }
  return true;
}

// Picks the accessory by the first context that matches: unavailable, player queue, search,
// current VekTune, VekTune list, then the ordinary row with its optional second button. The order
// is the priority, so moving a branch changes what a row with two flags shows.
void MediaCell::setAccessories() {
  // While the row is selectable its accessory is the check marker, which a refill must not
  // replace. setAsSelectable clears the flag before calling here to bring the usual accessory
  // back.
  if (isCustomSelectable_) return;
  // The preference is read again on each call, so a change shows the next time the row's
  // accessories are set. showsSecondOption below relies on it.
  secondOption_ = Settings::singleton().cellSecondOption();
  // The row owns its buttons and the buttons own their actions; a strong pointer in an action
  // would keep the row alive for good.
  std::weak_ptr<MediaCell> weak = std::static_pointer_cast<MediaCell>(shared());
  auto target = [weak](platform::Button& button, void (MediaCell::*method)()) {
    button.addAction(
        [weak, method](platform::Control&) {
          if (auto self = weak.lock()) ((*self).*method)();
        },
        platform::kControlEventTouchUpInside);
  };

  if (isUnavailable) {
    // The label is made once and kept, so later calls only put it back as the accessory.
    if (!unavailableLabel_) {
      unavailableLabel_ = platform::Label::create({0, 0, 0, 52});
      unavailableLabel_->setFont(Font_n::condensedItemMeta());
      unavailableLabel_->setTextColor(Styles_n::unavailableColor());
      unavailableLabel_->setTextAlignment(platform::TextAlignment::Right);
      unavailableLabel_->setNumberOfLines(2);
    }
    setAccessoryView(unavailableLabel_);
    standardAccessory = true;
    return;
  }
  if (inPlayerQueue) {
    setAccessoryView(nullptr);
    return;
  }
  if (inSearchView_) {
    if (inRecentSearchView_) {
      remove_ = Layout::removeAccessory();
      target(*remove_, &MediaCell::removeTap);
      setAccessoryView(remove_);
    } else if (isSearchTrendingView) {
      setAccessoryView(nullptr);
    } else {
      options_ = Layout::optionsAccessory();
      target(*options_, &MediaCell::optionsTap);
      setAccessoryView(options_);
    }
    return;
  }
  // Tested before isVekTune_, so a row with both flags gets the remove button rather than the set
  // button.
  if (isCurrentVekTune) {
    currentVekTune_ = Layout::currentVekTuneAccessory();
    currentVekTune_->layer().setCornerRadius(static_cast<float>(kCurrentVekTuneRadius));
    target(*currentVekTune_, &MediaCell::currentVekTuneRemoveTap);
    setAccessoryView(currentVekTune_);
    return;
  }
  if (isVekTune_) {
    vekTune_ = Layout::vekTuneAccessory();
    target(*vekTune_, &MediaCell::vekTuneTap);
    setAccessoryView(vekTune_);
    return;
  }

  setAccessoryView(nullptr);
  options_ = Layout::optionsAccessory();
  target(*options_, &MediaCell::optionsTap);
  // A preference the row's kind does not allow counts as none: with preference 1, "MC_Artist"
  // gives n = 0 and shows the options button alone.
  const int n = showsSecondOption(reuseIdentifier()) ? secondOption_ : 0;
  // The options button also stands alone in the library view for preference 2, and in the
  // downloads view for every preference.
  if (n == 0 || (inLibraryView_ && n == 2) || inDownloadsView_) {
    setAccessoryView(options_);
  } else {
    download_ = Layout::downloadAccessory();
    target(*download_, &MediaCell::downloadTap);
    vekTune_ = Layout::vekTuneAccessory();
    target(*vekTune_, &MediaCell::vekTuneTap);
    // The container is as wide as both buttons and as high as the options button. With a second
    // button 44 wide and options 40 wide, it is 84 wide and the options button starts at 84 - 40 =
    // 44.
    const auto ow = options_->frame().width();
    const auto oh = options_->frame().height();
    platform::ViewPtr container;
    auto makeContainer = [&](platform::CGFloat width) {
      container = platform::View::create({0, 0, width, oh});
      container->setAutoresizingMask(platform::kAutoresizingFlexibleHeight);
    };
    if (n == 3) {
      makeContainer(vekTune_->frame().width() + ow);
      auto f = vekTune_->frame();
      f.origin.x = 0;
      vekTune_->setFrame(f);
      container->addSubview(vekTune_);
    } else if (n == 2) {
      // Without a like_ button its width counts as 0, and the container is just as wide as the
      // options button.
      makeContainer((like_ ? like_->frame().width() : 0) + ow);
      if (like_) container->addSubview(like_);
    } else if (n == 1) {
      // A row that already has a download state, or a video row, has no download button to offer.
      // This is why updateCacheButton sets the accessories again under preference 1.
      if (localCacheStatus_ != 0 || isVideoCell_) {
        setAccessoryView(options_);
      } else {
        makeContainer(download_->frame().width() + ow);
        container->addSubview(download_);
      }
    }
    // The container stays null in the branch that already set the options button directly.
    // Otherwise the options button moves to the right end, after the second button.
    if (container) {
      auto f = options_->frame();
      f.origin.x = container->frame().width() - ow;
      options_->setFrame(f);
      container->addSubview(options_);
      setAccessoryView(container);
    }
  }
  if (isEpisodeCell()) hidePlayState();
}

void MediaCell::updateCacheButton() {
  // Read before the icon changes, and from the field rather than the accessor, since the accessor
  // would make an icon just to ask whether it is hidden.
  const bool wasHidden = !cacheStatusDisplay_ || cacheStatusDisplay_->isHidden();
  // The icon needs a logged-in user, a cacheable item and a status other than 0 and 5.
  const bool shows = UserData::singleton().loggedIn() && isCacheable_ && localCacheStatus_ != 0 &&
                     localCacheStatus_ != 5;
  if (shows) {
    // The accessor makes the icon when there is none yet, so the switch below can use the field
    // directly.
    cacheStatusDisplay()->setHidden(false);
  } else if (cacheStatusDisplay_) {
    cacheStatusDisplay_->setHidden(true);
  }
  if (shows) {
    switch (localCacheStatus_) {
      case 1:
        cacheStatusDisplay_->setImage(shell_images::templateImage(kDownloadProgressImage));
        cacheStatusDisplay_->setTintColor(Styles_n::itemMetaColor());
        break;
      // Status 2 shows the same picture as status 1, but turning: one turn every 1.1 seconds, with
      // a repeat count so large that it does not run out in practice.
      case 2: {
        cacheStatusDisplay_->setImage(shell_images::templateImage(kDownloadProgressImage));
        cacheStatusDisplay_->setTintColor(Styles_n::itemMetaColor());
        cacheStatusDisplay_->setContentMode(platform::ContentMode::ScaleAspectFit);
        platform::LayerAnimation spin("transform.rotation");
        spin.fromValue = 0.0;
        spin.toValue = static_cast<double>(kSpinTurn);
        spin.duration = kSpinDuration;
        spin.repeatCount = std::numeric_limits<float>::max();
        cacheStatusDisplay_->layer().addAnimation(spin, kSpinKey);
        break;
      }
      case 3:
        cacheStatusDisplay_->setImage(shell_images::templateImage(kDownloadCompleteImage));
        cacheStatusDisplay_->setTintColor(Styles_n::highlightColor());
        break;
      default: break;
    }
  }
  // Under preference 1 the download button depends on localCacheStatus_, so the accessory is
  // chosen again for the new status.
  if (secondOption_ == 1) setAccessories();
  // Equal values mean the visibility changed: hidden before and shown now is true == true, shown
  // before and hidden now is false == false. Only then is the row laid out again, at once.
  if (wasHidden == shows) {
    setNeedsLayout();
    layoutIfNeeded();
  }
}

void MediaCell::updateVekTuneButton() {
  // The button exists only after setAccessories has made one, so a call before that has nothing to
  // update.
  if (!vekTune_) return;
  const int type = MediaUtil_n::mediaType(cellData_);
  vekTune_->setHidden(!(VekUserManager::sharedManager().isVekUserAvailable() && isSongOrVideo(type)));
  // For a logged-out user the button is told "not available", whatever the screen set on the row.
  vekTune_->isVekTuneAvailable(UserData::singleton().loggedIn() ? isVekTuneAvailable : false);
}

void MediaCell::setAsSelectable(bool selectable) {
  // Repeating the current state does nothing, so the marker is not rebuilt on every fill.
  if (selectable == isCustomSelectable_) return;
  // Set before setAccessories is called below, which returns at once while the flag is still true.
  isCustomSelectable_ = selectable;
  if (selectable) {
    auto box = platform::View::create({0, 0, kMarkerBox, kMarkerBox});
    box->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    // Vertically centred, as (52 - 21) / 2 = 15.5. Across, 11.5 leaves 19.5 on the right, so the
    // marker sits 4 points left of the centre.
    selectedMarker_ = std::make_shared<platform::ImageView>(platform::Rect(11.5f, 15.5f, kMarkerSize, kMarkerSize));
    selectedMarker_->setAutoresizingMask(
        platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
        platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleBottomMargin);
    // Half the side as the corner radius, 10.5, makes the square a circle.
    selectedMarker_->layer().setCornerRadius(kMarkerSize / 2);
    selectedMarker_->setBackgroundColor(isSelected() ? Styles_n::highlightColor() : Styles_n::subtleColor());
    selectedMarker_->setTintColor(platform::Color::whiteColor());
    box->addSubview(selectedMarker_);
    // The box takes no touches of its own, so a tap on the marker counts as a tap on the row.
    box->setUserInteractionEnabled(false);
    setAccessoryView(box);
  } else {
    setAccessories();
  }
  setNeedsLayout();
}

// ---------------------------------------------------------------- buttons

bool MediaCell::tableIsEditing() const {
  // A row that is in no table counts as not being edited.
  auto table = tableView();
  return table && table->isEditing();
}

void MediaCell::recordButtonClick(Value entity) {
  entity["entity_type"] = "button";
  const auto screen = Util_n::currentVC();
  // The cast gives null when the screen in front is not a TrackedScreen, and the click is then
  // recorded without a parent screen.
  const auto* parent = dynamic_cast<const TrackedScreen*>(screen.get());
  Util_n::trackPageView(kRowClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, parent));
}

void MediaCell::optionsTap() {
  // Checked before recording, so a tap during editing leaves no click in the tracking. likeTap and
  // removeTap record first and check afterwards.
  if (tableIsEditing()) return;
  recordButtonClick({{"entity_id", "cell_overflow"}});
  openRowOptions(cellData_, indexPath, rowTracking(), shownArtwork());
}

void MediaCell::likeTap() {
  recordButtonClick({{"entity_id", "like_icon"}});
  const int type = MediaUtil_n::mediaType(cellData_);
  if (tableIsEditing() || type == MediaTypes::None) return;
  // A history mix, or a playlist the manager counts as the user's, cannot be liked: the click is
  // recorded but nothing is toggled.
  if (type == MediaTypes::Playlist &&
      (PlaylistUtil::isHistoryMix(cellData_) ||
       UserPlaylistManager::getSingleton().isUserPlaylist(MediaUtil_n::idFor(cellData_)))) {
    return;
  }
  MediaUtil_n::toggleLike(cellData_, isAvailableInLibrary);
}

void MediaCell::vekTuneTap() {
  if (tableIsEditing() || !isSongOrVideo(MediaUtil_n::mediaType(cellData_))) return;
  recordButtonClick({{"entity_id", "vektune_avail_icon"}, {"entity_name", "Set VekTune"}, {"entity_pos", ""}});
  radio_ports::showVekTunesPrompt(cellData_, shownArtwork());
}

void MediaCell::currentVekTuneRemoveTap() {
  recordButtonClick({{"entity_id", "remove_vektune"}, {"entity_name", "Remove Vektune"}});
  // The cell is the sender, so only the screen that shows it asks the host.
  platform::World::current().notifications().post(kRemoveCurrentVekTuneNotification,
                                                  static_cast<const platform::View*>(this));
}

void MediaCell::removeTap() {
  recordButtonClick({{"entity_id", "recent_cross_icon"}});
  if (tableIsEditing()) return;
  // screen keeps the controller alive while the raw editor pointer is used. When the screen is not
  // a RecentSearchesEditor, the cast gives null and nothing is removed.
  const auto screen = Util_n::currentNonPlayerVC();
  if (auto* editor = dynamic_cast<RecentSearchesEditor*>(screen.get())) editor->deleteRecentSearches(cellData_);
}

// ---------------------------------------------------------------- press gestures

void MediaCell::enableTouchGestures() {
  // The flag holds until disableTouchGestures(false), so neither a refill nor the end of editing
  // brings the gestures back before then.
  if (touchGesturesDisabled_) return;
  // Every fill of a row asks for its press: what the row already holds is kept (the press and
  // its action, which reads the row only when it happens).
  if (forceTouch_ && forceTouch_->action && longPress_ && longPress_->view().get() == this) return;
  // The strong pointer lives only for this call. The closures hold weak ones, because the row owns
  // forceTouch_ and longPress_, which own the closures.
  auto self = std::static_pointer_cast<MediaCell>(shared());
  std::weak_ptr<MediaCell> weakRow = self;
  if (!forceTouch_) {
    // A firm press shrinks the artwork the row has made by then (a row showing none has none).
    forceTouch_ = std::make_shared<ForceTouch>(self, [weakRow]() -> platform::ViewPtr {
      auto row = weakRow.lock();
      return row ? row->existingImageView() : nullptr;
    });
  }
  // The press reads the row when it happens: a reused row opens the sheet of the item it shows
  // now, with its index path and tracking as the screen last set them (an unavailable item, whose
  // row takes no press, opens nothing).
  forceTouch_->action = [weakRow] {
    auto row = weakRow.lock();
    if (!row || row->isUnavailable) return;
    // Read once and used for both the sheet and the log, since a tracking maker would build it
    // anew at each read.
    const Value tracking = row->rowTracking();
    // The log gets only the "bot_src" entry of the tracking, or an empty object when that entry is
    // missing or empty.
    Value botOnly = Value::object();
    if (const Value* bot = Util::get(tracking, "bot_src"); Util::isNonEmptyDictionary(bot)) {
      botOnly["bot_src"] = *bot;
    }
    openRowOptions(row->cellData_, row->indexPath, tracking, row->shownArtwork());
    Util_n::trackPageView(kRowLongPressEvent, Util_n::removeStreamingInfoFromBottomSrc(&botOnly));
  };
  if (!longPress_) {
    longPress_ = std::make_shared<platform::LongPressGestureRecognizer>();
    std::weak_ptr<MediaCell> weak = self;
    longPress_->addTarget([weak](platform::GestureRecognizer& recognizer) {
      if (auto row = weak.lock()) row->handleLongPress(recognizer);
    });
    // The recognizer waits as long as ForceTouch's own long press does.
    longPress_->minimumPressDuration = ForceTouch::longPressDuration();
  }
  platform::addGestureRecognizer(self, longPress_);
}

void MediaCell::handleLongPress(platform::GestureRecognizer& recognizer) {
  // A recognizer reports several states for one press; acting on Began alone opens the sheet once.
  if (recognizer.state() != platform::GestureRecognizerState::Began) return;
  // forceTouched is already true when a firm press has handled this touch, so the same touch does
  // not open a second sheet.
  if (!forceTouch_ || !forceTouch_->action || forceTouch_->forceTouched) return;
  // Set before the action runs, so that touchesEnded knows not to select the row when the finger
  // lifts.
  forceTouch_->forceTouched = true;
  // The copy keeps the function alive while it runs, even if the action leads to
  // removeTouchGestures or a new action being set.
  auto action = forceTouch_->action;
  action();
}

void MediaCell::removeTouchGestures() {
  forceTouch_.reset();
  if (longPress_) {
    platform::removeGestureRecognizer(shared(), longPress_);
    longPress_.reset();
  }
}

void MediaCell::disableTouchGestures(bool disabled) {
  // Stored first, because enableTouchGestures reads the flag and would return at once on the old
  // value.
  touchGesturesDisabled_ = disabled;
  if (disabled) {
    removeTouchGestures();
  } else {
    enableTouchGestures();
  }
}

void MediaCell::touchesBegan(const platform::TouchSet& touches, const platform::Event* event) {
  TableViewCell::touchesBegan(touches, event);
  if (forceTouch_) forceTouch_->touchesBegan(touches, event);
}

void MediaCell::touchesMoved(const platform::TouchSet& touches, const platform::Event* event) {
  TableViewCell::touchesMoved(touches, event);
  if (forceTouch_) forceTouch_->touchesMoved(touches, event);
}

void MediaCell::touchesEnded(const platform::TouchSet& touches, const platform::Event* event) {
  // Decided before forceTouch_ sees the end of the touch and can change its flags. After a long
  // press forceTouched is true, so the base class does not get the touch and the row is not
  // selected too. With no forceTouch_, or one marked notAvailable, the base class gets every
  // touch.
  const bool skipSelection =
      forceTouch_ && !forceTouch_->notAvailable && (!forceTouch_->touchStarted || forceTouch_->forceTouched);
  if (!skipSelection) TableViewCell::touchesEnded(touches, event);
  if (forceTouch_) forceTouch_->touchesEnded(touches, event);
}

void MediaCell::touchesCancelled(const platform::TouchSet& touches, const platform::Event* event) {
  TableViewCell::touchesCancelled(touches, event);
  if (forceTouch_) forceTouch_->touchesCancelled(touches, event);
}

// ---------------------------------------------------------------- selection and editing

void MediaCell::setSelected(bool selected, bool animated) {
  if (selected) showSelectionBackground();
  // The base class goes first, so that isSelected() already gives the new state when
  // setEditingTextColors reads it.
  TableViewCell::setSelected(selected, animated);
  if (isCustomSelectable_) {
    textLabel()->setTextColor(selected ? Styles_n::highlightColor() : Styles_n::itemTitleColor());
    if (selectedMarker_) {
      selectedMarker_->setBackgroundColor(selected ? Styles_n::highlightColor() : Styles_n::subtleColor());
      selectedMarker_->setImage(selected ? shell_images::templateImage(kSmallCheckImage) : nullptr);
    }
  } else if (tableIsEditing() && !(inPlayerQueue && !isBulkEditing)) {
    // Reached only while the table is being edited; a row in the player queue takes these looks
    // only during bulk editing.
    setEditingTextColors(selected);
  }
}

void MediaCell::setHighlighted(bool highlighted, bool animated) {
  if (highlighted) showSelectionBackground();
  TableViewCell::setHighlighted(highlighted, animated);
  if (isCustomSelectable_) {
    // A selected row keeps its highlight colours; otherwise the end of a press would paint it as
    // unselected.
    if (isSelected()) return;
    textLabel()->setTextColor(highlighted ? Styles_n::highlightColor() : Styles_n::itemTitleColor());
    if (selectedMarker_) {
      selectedMarker_->setBackgroundColor(highlighted ? Styles_n::highlightColor() : Styles_n::subtleColor());
    }
  } else if (tableIsEditing() && !(inPlayerQueue && !isBulkEditing)) {
    setEditingTextColors(highlighted);
  }
}

void MediaCell::setEditing(bool editing, bool animated) {
  // A player queue row outside bulk editing takes the other branch even when editing is true, so
  // it keeps its normal colours and its press gestures.
  if (editing && !(inPlayerQueue && !isBulkEditing)) {
    setEditingTextColors(true);
    removeTouchGestures();
  } else {
    // Puts the normal colours back; the gestures return too, unless disableTouchGestures has
    // turned them off.
    updateUIMode();
    enableTouchGestures();
  }
  TableViewCell::setEditing(editing, animated);
}

// The argument is not read: the looks follow isSelected() and isBulkEditing, so callers must have
// updated those first.
void MediaCell::setEditingTextColors(bool) {
  // Bulk editing shows no fill at all. Otherwise the fill is the subtle colour, and its copy in
  // the content shows only on a selected row.
  fillSelection(isBulkEditing ? platform::Color::clearColor() : Styles_n::subtleColor(),
                isBulkEditing ? 0 : (isSelected() ? 1 : 0));
  // The reorder and edit controls are found among the row's subviews by class name, and their
  // images are recoloured one level down.
  for (const auto& child : subviews()) {
    const std::string name = child->className();
    const bool reorder = name == kReorderControlClassName;
    if (!reorder && name != kEditControlClassName) continue;
    const auto tint = reorder ? Styles_n::itemMetaColor()
                              : (isSelected() ? Styles_n::alertColor() : Styles_n::itemMetaColor());
    for (const auto& grandchild : child->subviews()) {
      auto* image = dynamic_cast<platform::ImageView*>(grandchild.get());
      if (image == nullptr) continue;
      // A tint colours only template images, so the picture is switched to that mode before the
      // tint is set.
      if (image->image()) image->setImage(image->image()->withRenderingMode(platform::RenderingMode::AlwaysTemplate));
      image->setTintColor(tint);
    }
  }
}

}  // namespace melvo
