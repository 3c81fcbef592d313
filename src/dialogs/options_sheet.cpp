// The item options sheet: `ModalUtil::showOptions…` builds a sheet of the rows its item offers
// where it was opened (options_sheet_rows.h) and gives each row its action: playing, queueing
// and stations through playback, the caller-tune prompt, pages through the page factory, the
// offline toggle. Every tap records its click on the sheet's own tracking dictionary first.
#include <memory>
#include <utility>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "dialogs/options_sheet_rows.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/view_factory.h"
#include "library/remote_fetcher.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/vek_user_manager.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;
namespace MT = MediaTypes;
namespace tk = tracking_keys;

constexpr const char* kOptionClickEvent = "iphone:click;";
constexpr const char* kOptionsModalScreen = "modal_screen";
constexpr const char* kOptionsSearchScreen = "search_screen";
constexpr const char* kOptionsVekTuneId = "set_vektune";
constexpr const char* kOptionsHistoryKey = "isHistory";

// What the rows of one sheet share: the item, its tracking (a row that plays hands the sheet's
// source over to it), the sheet's own tracking dictionary, the screen and the sheet.
struct OptionsSheetCall {
  Value data;
  int mediaType = 0;
  Value tracking;
  Value sheetDict;
  pf::ImagePtr image;
  std::weak_ptr<pf::ViewController> screen;
  bool viewGiven = false;
  bool onPlayer = false;
  std::optional<pf::IndexPath> indexPath;
  std::weak_ptr<ModalVC> sheet;

  std::shared_ptr<PlayParentScreen> parent() const { return std::dynamic_pointer_cast<PlayParentScreen>(screen.lock()); }
};

using OptionsCallPtr = std::shared_ptr<OptionsSheetCall>;

Value& optionsBotSrc(Value& dict) {
  Value& bot = dict[tk::kBotSrc];
  if (!bot.is_object()) bot = Value::object();
  return bot;
}

// The click of a row, on the sheet's dictionary: entity_id the option id of its label.
void recordOptionClick(OptionsSheetCall& call, const std::string& label) {
  Value& bot = optionsBotSrc(call.sheetDict);
  bot[tk::kEntityId] = Util_n::createOptionId(label);
  bot[tk::kEntityName] = label;
  Util_n::trackPageView(kOptionClickEvent, call.sheetDict);
}

// The caller-tune rows record their own click (the search sheet's names its background screen).
void recordVekTuneClick(bool fromSearch) {
  Value bot = {{tk::kScreenName, kOptionsModalScreen},
               {tk::kEntityName, options_sheet::kSetVekTune},
               {tk::kEntityId, kOptionsVekTuneId},
               {tk::kEntityType, "button"},
               {tk::kEntityPos, fromSearch ? "1" : ""}};
  if (fromSearch) bot[tk::kExtraInfo] = Value{{"background_screen_name", kOptionsSearchScreen}};
  Util_n::trackPageView(kOptionClickEvent, Value{{tk::kBotSrc, bot}});
}

// The play that follows is attributed to the sheet's button and keeps the item's stream keys.
void handOverStreaming(OptionsSheetCall& call) {
  const Value streaming = Util_n::extractStreamingDictFromBottomSrc(&call.tracking);
  Value& bot = optionsBotSrc(call.sheetDict);
  for (const auto& [key, value] : streaming.items()) bot[key] = value;
  call.tracking[tk::kBotSrc] = bot;
}

// Opens the page on the sheet's target screen (the screen under the player when the player was
// closed for it), else on the screen the sheet came from; nothing without either.
void openOptionPage(OptionsSheetCall& call, int mediaType, const Value& record, const pf::ImagePtr& image) {
  std::shared_ptr<pf::ViewController> target;
  if (auto sheet = call.sheet.lock()) target = sheet->callbackTargetVC.lock();
  if (!target) target = call.screen.lock();
  if (!target) return;
  const Value* top = Util::get(call.tracking, tk::kTopSrc);
  if (auto* page = dynamic_cast<MelvoVC_n*>(target.get()); page != nullptr && Util::isNonEmptyDictionary(top)) {
    page->topSrcData = Value{{tk::kTopSrc, *top}};
  }
  MediaUtil_n::loadViewType(mediaType, record, nullptr, target, image);
}

void startItemRadio(OptionsSheetCall& call, const Value* firstSong) {
  PlayerLogic::singleton().startRadio(PlayerLogic::radioModeFor(call.data), &call.data, firstSong, &call.tracking);
}

// "Play Radio": a song or video starts from its full record, fetched first when this is a
// reduced copy or carries no rights.
void playRadio(OptionsSheetCall& call) {
  const int mt = call.mediaType;
  if (mt != MT::Song && mt != MT::Video) {
    startItemRadio(call, nullptr);
    return;
  }
  if (options_sheet::isFullRecord(call.data) && Util::isNonEmptyDictionary(SongUtil::getRightsForSong(call.data))) {
    startItemRadio(call, &call.data);
    return;
  }
  RemoteFetcher::fetchEntity(Value(SongUtil::getIdForSong(call.data)), MediaUtil_n::getContentTypeFromMediaType(mt),
                             FetchAction::Station, nullptr, &call.tracking);
}

// "Play Now" on the search screen.
void searchPlay(OptionsSheetCall& call) {
  const int mt = call.mediaType;
  auto& player = PlayerLogic::singleton();
  if (mt == MT::Artist || mt == MT::Channel || mt == MT::RadioStation) {
    if (mt == MT::Channel && ChannelUtil::getChannelTypeForChannel(call.data) == ChannelKind::MusicPlus) return;
    startItemRadio(call, nullptr);
  } else if (mt == MT::Song || mt == MT::Video) {
    player.fetchAndPlay(MediaUtil_n::idFor(call.data), mt, nullptr, nullptr);
    player.fetchAndAddRecos(call.data);
  } else if (mt == MT::Episode) {
    player.fetchAndPlay(MediaUtil_n::idFor(call.data), mt, &call.data, &call.tracking);
  } else {
    MediaUtil_n::play(call.data, mt, &call.tracking, call.parent());
  }
}

void removeFromPlayer(OptionsSheetCall& call) {
  if (!call.indexPath) return;
  auto screen = std::dynamic_pointer_cast<MelvoVC_n>(call.screen.lock());
  pf::TableView* table = screen ? screen->mainTable.get() : nullptr;
  PlayerLogic::singleton().removeFromQueue({*call.indexPath}, table, true);
}

// What a chosen row does (after the sheet has gone).
void runOption(OptionsSheetCall& call, const OptionRow& row, bool offlineSheet) {
  const bool vekTune = row.kind == OptionKind::SetVekTune || row.kind == OptionKind::SearchVekTune;
  if (vekTune) {
    recordVekTuneClick(row.kind == OptionKind::SearchVekTune);
    ModalUtil::showVekTunesPrompt(call.data, Value(), call.image);
    return;
  }
  recordOptionClick(call, row.label);
  const int mt = call.mediaType;
  switch (row.kind) {
    case OptionKind::ListenLive:
      break;
    case OptionKind::PlayNow:
      handOverStreaming(call);
      MediaUtil_n::play(call.data, mt, &call.tracking, call.parent());
      break;
    case OptionKind::PlayNext:
      handOverStreaming(call);
      MediaUtil_n::playNext(call.data, mt, &call.tracking, call.parent());
      break;
    case OptionKind::AddToQueue: {
      handOverStreaming(call);
      // The offline sheet queues with the screen passed in only.
      auto parent = offlineSheet && !call.viewGiven ? nullptr : call.parent();
      MediaUtil_n::addToQueue(call.data, mt, &call.tracking, parent);
      // Section 2 is the autoplay list only on the player; elsewhere it is any list's third section.
      if (!offlineSheet && call.onPlayer && call.indexPath && call.indexPath->section() == 2) {
        PlayerLogic::singleton().fetchAutoplayPreview();
      }
      break;
    }
    case OptionKind::PlayRadio:
      handOverStreaming(call);
      playRadio(call);
      break;
    case OptionKind::PlaylistRadio:
    case OptionKind::AlbumRadio:
      handOverStreaming(call);
      startItemRadio(call, nullptr);
      break;
    case OptionKind::SongDetails:
      openOptionPage(call, MT::Song, call.data, call.image);
      break;
    case OptionKind::MoreFromAlbum:
      openOptionPage(call, MT::Album, call.data, call.image);
      break;
    case OptionKind::MoreBy:
      openOptionPage(call, MT::Artist, row.modalData, call.image);
      break;
    case OptionKind::ViewEpisodeDetails:
      openOptionPage(call, mt, call.data, nullptr);
      break;
    case OptionKind::MoreEpisodes:
      openOptionPage(call, MT::Show, call.data, call.image);
      break;
    case OptionKind::RemoveFromPlayer:
      removeFromPlayer(call);
      break;
    case OptionKind::SearchPlayNow:
      handOverStreaming(call);
      searchPlay(call);
      break;
    case OptionKind::SearchDetails:
      handOverStreaming(call);
      openOptionPage(call, mt, call.data, call.image);
      break;
    case OptionKind::ToggleOffline:
      Settings::toggleOfflineMode();
      break;
    case OptionKind::SetVekTune:
    case OptionKind::SearchVekTune:
      break;
  }
}

void addOptionRows(ModalVC& sheet, const OptionsCallPtr& call, const std::vector<OptionRow>& rows, bool offlineSheet) {
  for (const OptionRow& row : rows) {
    auto block = [call, row, offlineSheet] { runOption(*call, row, offlineSheet); };
    if (row.plain) {
      sheet.addAction(row.label, row.icon, block);
      continue;
    }
    ModalAction action;
    action.label = row.label;
    action.iconName = row.icon;
    action.style = static_cast<std::uint64_t>(row.style);
    action.hasDivider = row.divider;
    action.isPushingNewView = row.pushing;
    action.isPlayAction = row.isPlay;
    action.isLive = row.isLive;
    action.accessoryStyle = row.accessory;
    action.modalData = row.modalData;
    action.completion = block;
    sheet.addAction(action);
  }
}

// The steps every sheet shares: the screen, the haptic, the sheet with the item's header and
// its tracking dictionary. nullptr: nothing is shown.
struct PreparedSheet {
  std::shared_ptr<ModalVC> sheet;
  OptionsCallPtr call;
  std::shared_ptr<pf::ViewController> screen;
  OptionPlace place;
};

std::optional<PreparedSheet> prepareOptionsSheet(const pf::ViewControllerPtr& view,
                                                 const std::optional<pf::IndexPath>& indexPath, const Value& data,
                                                 const Value& tracking, const pf::ImagePtr& image, bool offlineSheet) {
  PreparedSheet prepared;
  if (view) {
    if (dynamic_cast<MelvoVC_n*>(view.get()) == nullptr) return std::nullopt;
    prepared.screen = view;
  } else {
    prepared.screen = Util_n::currentVC();
    if (!prepared.screen) return std::nullopt;
  }
  Util_n::haptic(ImpactFeedbackStyle::Heavy);
  const auto* base = dynamic_cast<const MelvoVC_n*>(prepared.screen.get());
  const auto* tracked = dynamic_cast<const TrackedScreen*>(prepared.screen.get());
  const bool onPlayer = base != nullptr && base->isPlayer;

  auto sheet = ModalVC::create();
  sheet->type = onPlayer && !offlineSheet ? ModalType::PlayerSheet : ModalType::Sheet;
  if (image) sheet->preloadedImage = image;
  sheet->addContentHeader(data);

  auto call = std::make_shared<OptionsSheetCall>();
  call->data = data;
  call->mediaType = MediaUtil_n::mediaType(data);
  call->tracking = Util::isNonEmptyDictionary(tracking) ? tracking : Value::object();
  const Value button = {{tk::kEntityType, "button"}};
  call->sheetDict = Util_n::appendBottomSourceToDict(nullptr, nullptr, &button, sheet.get());
  call->image = image;
  call->screen = prepared.screen;
  call->viewGiven = view != nullptr;
  call->onPlayer = onPlayer;
  call->indexPath = indexPath;
  call->sheet = sheet;

  OptionPlace& place = prepared.place;
  place.viewGiven = view != nullptr;
  place.onPlayer = onPlayer;
  place.section = indexPath ? indexPath->section() : -1;
  place.viewType = tracked != nullptr ? tracked->viewType() : 0;
  place.pageItemId = tracked != nullptr ? MediaUtil_n::idFor(tracked->mediaDetails()) : std::string();
  place.vekUserAvailable = VekUserManager::sharedManager().isVekUserAvailable();
  place.offline = display_context::isInOfflineMode();

  prepared.sheet = std::move(sheet);
  prepared.call = std::move(call);
  return prepared;
}

}  // namespace

namespace ModalUtil {

void showOptionsForView(const pf::ViewControllerPtr& view, const std::optional<pf::IndexPath>& indexPath,
                        const Value& data, const Value& tracking, pf::ImagePtr image) {
  if (!Util::isNonEmptyDictionary(data)) return;
  if (display_context::isInOfflineMode()) {
    showOptionsForOfflineView(view, data, tracking, std::move(image));
    return;
  }
  auto prepared = prepareOptionsSheet(view, indexPath, data, tracking, image, false);
  if (!prepared) return;
  OptionsSheetCall& call = *prepared->call;
  const auto* tracked = dynamic_cast<const TrackedScreen*>(prepared->screen.get());
  if (tracked != nullptr && tracked->isDetailPage()) {
    const Value* bot = Util::get(call.tracking, tk::kBotSrc);
    const Value* streamId = bot != nullptr ? Util::get(*bot, tk::kStreamEntityId) : nullptr;
    if (Util::isNonEmptyString(streamId)) optionsBotSrc(call.sheetDict)[tk::kScreenPageId] = *streamId;
  }
  const int mt = call.mediaType;
  if (mt == MT::DeepLink) return;

  std::vector<OptionRow> rows;
  if (Util::get(data, kOptionsHistoryKey) != nullptr) {
    rows = options_sheet::historyRows();
  } else {
    if ((mt == MT::Song || mt == MT::Episode || mt == MT::Video) && options_sheet::isFullRecord(data) &&
        MediaUtil_n::isUnavailable(data)) {
      // The dialog comes first; the sheet waits for it to close (one modal at a time).
      showUnavailableModal(data);
    }
    if (tracked != nullptr && tracked->screenKind() == ScreenKind::Search) {
      rows = options_sheet::searchRows(data, prepared->place);
    } else {
      rows = options_sheet::standardRows(data, prepared->place);
    }
  }
  addOptionRows(*prepared->sheet, prepared->call, rows, false);
  ModalPresenter::present(prepared->sheet, prepared->screen);
}

void showOptionsForView(const pf::ViewControllerPtr& view, const Value& data, const Value& tracking,
                        pf::ImagePtr image) {
  showOptionsForView(view, std::nullopt, data, tracking, std::move(image));
}

void showOptions(const Value& data, pf::ImagePtr image) {
  showOptionsForView(nullptr, std::nullopt, data, Value::object(), std::move(image));
}

void showOptionsForOfflineView(const pf::ViewControllerPtr& view, const Value& data, const Value& tracking,
                               pf::ImagePtr image) {
  if (!Util::isNonEmptyDictionary(data)) return;
  auto prepared = prepareOptionsSheet(view, std::nullopt, data, tracking, image, true);
  if (!prepared) return;
  addOptionRows(*prepared->sheet, prepared->call, options_sheet::offlineRows(data, prepared->place), true);
  ModalPresenter::present(prepared->sheet, prepared->screen);
}

}  // namespace ModalUtil

}  // namespace melvo
