/*
 * Decides which page a tapped caller-tune item opens, fills that page in and pushes it. loadView
 * tries the cases handled here first, view-all tiles of the caller-tune home and generic menus,
 * and passes the rest to the general item router. The pages built here take their top tracking
 * source from the screen on show, apart from the requested list, and go out through pushOn.
 */
#include "callertunes/vek_tune_util.h"

#include <cctype>

#include "callertunes/vek_tune_lists.h"
#include "callertunes/vek_tunes_home_vc.h"
#include "callertunes/vek_tunes_menu_vc.h"
#include "callertunes/vektune_feed.h"
#include "detail/list_table_vc.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "modules/media_util_swift.h"
#include "platform/ui/navigation_controller.h"
#include "shell/base_view_controller.h"

namespace melvo {

namespace {

constexpr const char* kVekTuneMoreRequested = "RequestedVekTunes";
constexpr const char* kVekTuneMoreTrending = "TrendingVekTune";
constexpr const char* kVekTuneGenericMenuLayout = "SS_GENERIC";
constexpr std::int32_t kVekTuneSearchSongsEntity = 10;

// The top tracking source of the screen now shown.
Value currentTopSource() {
  // Read before the push, while the tapped screen is still the current one. A screen that is not a
  // MelvoVC_n gives an empty object.
  auto current = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC());
  return current ? current->topSrcData : Value::object();
}

void pushOn(const std::shared_ptr<MelvoVC_n>& via, const std::shared_ptr<MelvoVC_n>& page) {
  // Without a screen or a navigation controller the page is dropped silently.
  if (!via) return;
  if (auto nc = via->navigationController()) nc->push(page, true);
}

// "scroll_type", else "source_view", upper-cased; "" when that value is not a text.
std::string vekTuneMenuLayout(const Value& item) {
  const Value* layout = Util::get(item, "scroll_type");
  // Asked just when "scroll_type" is missing: a "scroll_type" that is present but not a text gives
  // "" and does not fall back.
  if (layout == nullptr) layout = Util::get(item, "source_view");
  if (layout == nullptr || !layout->is_string()) return {};
  std::string text = layout->get<std::string>();
  // std::toupper is undefined for negative values, which bytes above 127 can be in a plain char,
  // hence the step through unsigned char. "ss_generic" becomes "SS_GENERIC".
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The items this router does not open itself go to the general item router.
void handOverToItemRouter(ContentType type, const Value& item, const VekTuneModulePtr& module, long index,
                          const std::shared_ptr<MelvoVC_n>& via, const platform::ImagePtr& image) {
  // The module goes over as a bare pointer, so the caller has to keep it alive during the call;
  // without a module an empty TappedModule stands in.
  const TappedModule tapped = module ? TappedModule(static_cast<const VekTuneModule*>(module.get())) : TappedModule();
  MediaUtilSwift::loadView(type, item, tapped, index, via, image);
}

// The item's type is tested before the search state, so a requested or trending tile opens its own
// list even during a search. The home must not be null; loadView has checked it by then.
void openHomeMore(const Value& item, const std::shared_ptr<VekTunesHomeVC>& home,
                  const std::optional<std::string>& query) {
  const std::string kind = Util::checkAndReturnString(Util::get(item, "type"));
  if (kind == kVekTuneMoreRequested) {
    auto list = RequestedVekTunesListVC::create();
    list->source = vek_tune_lists::kRequestedMethod;
    pushOn(home, list);
    return;
  }
  if (kind == kVekTuneMoreTrending) {
    auto list = VekTuneTrendingViewController::create();
    list->type = MoreVekTuneVCType::moreTrendingVekTunes;
    list->topSrcData = currentTopSource();
    pushOn(home, list);
    return;
  }
  // Past this point the tile can only belong to search results; outside a search an unknown type
  // opens nothing.
  if (!home->currentlySearching) return;
  const std::string text = query.value_or("");
  // The request screen looks for songs to ask for, so it gets the song list; the tab gets the
  // caller-tune list for the same text.
  if (home->isRequestVekTuneVC) {
    VekTuneUtil::pushSearchMoreSongs(text, Util::get(item, "params"), home);
    return;
  }
  auto list = VekTuneTrendingViewController::create();
  list->type = MoreVekTuneVCType::moreSearchVekTunes;
  list->query = text;
  list->topSrcData = currentTopSource();
  pushOn(home, list);
}

}  // namespace

void VekTuneUtil::loadView(ContentType type, const Value& item, const VekTuneModulePtr& module, long index,
                           const std::shared_ptr<MelvoVC_n>& via, const platform::ImagePtr& image,
                           const std::optional<std::string>& query) {
  if (type == ContentType::more) {
    if (auto home = std::dynamic_pointer_cast<VekTunesHomeVC>(via)) return openHomeMore(item, home, query);
    return handOverToItemRouter(type, item, module, index, via, image);
  }
  if (type == ContentType::menu && vekTuneMenuLayout(item) == kVekTuneGenericMenuLayout) {
    // A generic menu whose feed comes back null opens nothing and is not handed to the item router
    // either.
    if (auto feed = VekTuneFeed::with(&item)) pushMenuPage(feed, via);
    return;
  }
  handOverToItemRouter(type, item, module, index, via, image);
}

void VekTuneUtil::pushSearchMoreSongs(const std::string& query, const Value* params,
                                      const std::shared_ptr<MelvoVC_n>& via) {
  // The list pages "search.getMoreResults" with the group's params; without them it has
  // nothing to ask for.
  if (params == nullptr || params->is_null()) return;
  auto list = ListTableVC::create();
  // The list's id is the search text itself here, which goes together with the search source type
  // set below.
  list->entityId = query;
  list->searchParams = Util::convertDictToString(params);
  list->sourceType = ListTableVC::kSourceSearch;
  list->entityType = kVekTuneSearchSongsEntity;
  list->setTitle(vek_tune_lists::shortenedTitle(query) + vek_tune_lists::kRequestSongsSuffix);
  list->setViewType(ViewType::CallerTunes);
  list->topSrcData = currentTopSource();
  pushOn(via, list);
}

// A null feed pushes nothing, so callers may pass on a feed that failed to build.
void VekTuneUtil::pushMenuPage(const std::shared_ptr<VekTuneFeed>& feed, const std::shared_ptr<MelvoVC_n>& via) {
  if (!feed) return;
  auto page = VekTunesMenuVC::create(feed);
  page->topSrcData = currentTopSource();
  pushOn(via, page);
}

}  // namespace melvo
