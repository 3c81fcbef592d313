/*
 * Routes a tap on an item by its content kind to a player, a pushed grid, a prompt or the page
 * factory. loadView is the entry: it hands songs and videos to their own helpers, starts stations
 * directly, and sends kinds without a case of their own to openPageOf, which maps them through
 * mediaTypeFor. The module the item was tapped in supplies the section, so a page opened from a
 * caller-tune module, or from none, gets a null section.
 */
#include "modules/media_util_swift.h"

#include <utility>

#include "content/media_util.h"
#include "content/typed_json.h"
#include "detail/page_factory.h"
#include "modules/general_grid_vc.h"
#include "modules/module.h"
#include "modules/module_cell.h"
#include "modules/vek_tune_module.h"
#include "modules/vertical_feed.h"
#include "platform/runtime/port_lookup.h"
#include "platform/ui/navigation_controller.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "playback/player_logic.h"
#include "playback/radio_ports.h"
#include "shell/base_view_controller.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

// A caller-tune song: the page factory opens it as it opens a song.
constexpr int kCallerTuneSongMediaType = 13;

// Null both when the variant holds something else and when it holds a null feed pointer, so
// callers need one check.
const Module* tappedFeedModule(const TappedModule& module) {
  const auto* feed = std::get_if<const Module*>(&module);
  return feed != nullptr ? *feed : nullptr;
}

const VekTuneModule* tappedCallerTuneModule(const TappedModule& module) {
  const auto* callerTunes = std::get_if<const VekTuneModule*>(&module);
  return callerTunes != nullptr ? *callerTunes : nullptr;
}

// Null when the screen is null or is not a PlayParentScreen; otherwise the result shares ownership
// with via.
PlayParentScreenPtr tapParent(const std::shared_ptr<MelvoVC_n>& via) {
  return std::dynamic_pointer_cast<PlayParentScreen>(via);
}

void openPageOf(ContentType type, const Value& item, const Value* section, const std::shared_ptr<MelvoVC_n>& via,
                const platform::ImagePtr& image) {
  MediaUtil_n::loadViewType(MediaUtilSwift::mediaTypeFor(type), item, section, via, image);
}

template <class Feed>
void openGrid(const Value& item, const std::shared_ptr<MelvoVC_n>& via) {
  // A null feed, a null screen or a screen without a navigation controller ends the tap with
  // nothing pushed.
  auto feed = VerticalFeed::make<Feed>(&item);
  if (!feed || !via) return;
  auto nc = via->navigationController();
  if (!nc) return;
  nc->push(GeneralGridVC::create(feed), true);
}

void tapSong(const Value& item, const TappedModule& module, long index, const std::shared_ptr<MelvoVC_n>& via,
             const platform::ImagePtr& image) {
  // The flag is compared as an optional, so a missing one is not true and the song takes the
  // ordinary path below.
  if (const VekTuneModule* callerTunes = tappedCallerTuneModule(module);
      callerTunes != nullptr && TypedJson::boolean(callerTunes->originalJSON, DetailPageFactory::kCallerTuneModuleKey) == true) {
    // The prompt is given dictionaries only; any other item goes to the song page without a
    // section.
    if (!item.is_object()) {
      openPageOf(ContentType::song, item, nullptr, via, image);
      return;
    }
    // With no port found the tap ends here; it does not fall back to the song page.
    if (auto* prompt = platform::findPort<CallerTunePromptPort>("modules")) {
      prompt->showVekTunesPrompt(item, callerTunes->originalJSON, image);
    }
    return;
  }
  const Module* feed = tappedFeedModule(module);
  const Value* section = feed != nullptr ? &feed->originalJSON : nullptr;
  if (item.is_object()) {
    // The temporary cell exists only to have more_info parsed. Its shortVideos is set when
    // third_party_videos has a first entry, and then the song plays instead of opening its page.
    const ModuleCell cell(item, CellType::basic(CellType::Content::all));
    if (cell.moreInfo && cell.moreInfo->shortVideos) {
      const Value tracking = Value::object();
      MediaUtil_n::play(item, section, index, MediaTypes::Song, &tracking, tapParent(via));
      return;
    }
  }
  openPageOf(ContentType::song, item, section, via, image);
}

void tapVideo(const Value& item, const TappedModule& module, long index, const std::shared_ptr<MelvoVC_n>& via) {
  if (!item.is_object()) return;
  const Value tracking = Value::object();
  const Module* feed = tappedFeedModule(module);
  if (feed == nullptr) {
    // No feed module to take the neighbours from: the item plays alone.
    MediaUtil_n::play(item, nullptr, index, MediaTypes::Video, &tracking, tapParent(via));
    return;
  }
  // The neighbours are taken from the parsed cells and replace any contents in a copy of the
  // module's JSON, so the module itself stays unchanged. With three cells, contents holds their
  // three JSON values in the same order.
  Value contents = Value::array();
  for (const auto& cell : feed->cellsData) contents.push_back(cell->originalJSON);
  Value section = feed->originalJSON.is_object() ? feed->originalJSON : Value::object();
  section["contents"] = std::move(contents);
  MediaUtil_n::play(item, &section, index, MediaTypes::Video, &tracking, tapParent(via));
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a kind left
// without a mapping.
int MediaUtilSwift::mediaTypeFor(ContentType type) {
  switch (type) {
    case ContentType::playlist: return MediaTypes::Playlist;
    case ContentType::episode: return MediaTypes::Episode;
    case ContentType::album: return MediaTypes::Album;
    case ContentType::song: return MediaTypes::Song;
    case ContentType::artist: return MediaTypes::Artist;
    case ContentType::channel: return MediaTypes::Channel;
    case ContentType::radio_station: return MediaTypes::RadioStation;
    case ContentType::show: return MediaTypes::Show;
    case ContentType::deeplink: return MediaTypes::DeepLink;
    case ContentType::more: return MediaTypes::ViewMore;
    case ContentType::video: return MediaTypes::Video;
    case ContentType::vektune: return kCallerTuneSongMediaType;
    case ContentType::menu:
    case ContentType::category:
    case ContentType::other:
    case ContentType::app:
    case ContentType::mix:
    case ContentType::advertisement:
    case ContentType::none:
      return MediaTypes::None;
  }
  return MediaTypes::None;
}

void MediaUtilSwift::loadView(ContentType type, const Value& item, const TappedModule& module, long index,
                              const std::shared_ptr<MelvoVC_n>& via, const platform::ImagePtr& image) {
  switch (type) {
    case ContentType::song:
      tapSong(item, module, index, via, image);
      return;
    case ContentType::radio_station:
      PlayerLogic::singleton().startRadio(PlayerLogic::radioModeFor(item), &item, nullptr, nullptr);
      return;
    case ContentType::menu:
      openGrid<VerticalFeed>(item, via);
      return;
    case ContentType::category:
      openGrid<CategoryApi>(item, via);
      return;
    case ContentType::more:
      openGrid<ViewMoreApi>(item, via);
      return;
    case ContentType::video:
      tapVideo(item, module, index, via);
      return;
    default:
      break;
  }
  // An album tapped in a feed module, for example, arrives here and opens as MediaTypes::Album
  // with that module's JSON as its section. A kind that maps to None is still passed on.
  const Module* feed = tappedFeedModule(module);
  openPageOf(type, item, feed != nullptr ? &feed->originalJSON : nullptr, via, image);
}

}  // namespace melvo
