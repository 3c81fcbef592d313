// The page template's module assembly: the sections of `mediaData` from the reply's "modules"
// table, the API-sourced sections filled as their replies come, and the synthetic sections the
// pages add before and after the modules.
#include <memory>
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "detail/detail_vc.h"
#include "detail/remote_modules.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "foundation/value_guards.h"
#include "platform/ui/table_view.h"
#include "service/api.h"

namespace melvo {

namespace {

// The key under which a placeholder remembers the module it stands for.
constexpr const char* kModuleKeyField = "module_key";
constexpr const char* kVideoListMethod = "video.getDetailList";
constexpr int kSongPageType = 5;
constexpr int kAlbumPageType = 6;

Value modulesSyntheticSection(long type, const Value& item) {
  return Value{{"title", ""}, {"subtitle", ""}, {"noHeader", true}, {"type", type}, {"contents", Value::array({item})}};
}

std::string modulesJoin(const Value& ids) {
  std::string out;
  if (!ids.is_array()) return out;
  for (const auto& id : ids) {
    std::string text;
    if (id.is_string()) text = id.get<std::string>();
    if (id.is_number_integer()) text = std::to_string(id.get<long long>());
    if (text.empty()) continue;
    if (!out.empty()) out += ",";
    out += text;
  }
  return out;
}

}  // namespace

Value DetailVC::getClientModule(const std::string&, const Value&) { return Value::object(); }
void DetailVC::handleRemoteAPI(const std::string&, const Value&) {}
Value DetailVC::getContentFromRemoteAPI(const std::string&, const Value&) { return Value::array(); }
Value DetailVC::getHeaderActionForRemoteAPI(const std::string&, const Value&) { return Value(); }

Value DetailVC::paramsForRemoteModule(const Value& module) {
  Value params = Value::object();
  if (viewType() == kSongPageType) {
    params["pid"] = MediaUtil_n::idFor(mediaDetails_);
    if (MediaUtil_n::hasThirdPartyVideosData(mediaDetails_)) {
      const Value* extra = Util::get(module, "extra_data");
      const Value* partner = extra ? Util::get(*extra, "partner_id") : nullptr;
      if (Util::isNonEmptyString(partner)) params["partner_id"] = *partner;
    }
  } else if (viewType() == kAlbumPageType) {
    params["albumid"] = AlbumUtil::getIdForAlbum(mediaDetails_);
  }
  // The source compared where it lies: a copy of a long method name is an allocation per module.
  if (const Value* source = Util::get(module, "source");
      source != nullptr && source->is_string() && source->get_ref<const std::string&>() == kVideoListMethod) {
    params = Value{{"video_pids", modulesJoin(SongUtil::getVideoMappingsForSong(mediaDetails_))}};
  }
  return params;
}

void DetailVC::fetchEntity(const std::string& method, const Value& params, std::function<void(const Value&)> parse) {
  PageFetch fetch = beginPageFetch([parse](DetailVC&, const Value& reply) { parse(reply); },
                                   [method, params, parse](DetailVC& page) {
                                     page.showLoading();
                                     page.fetchEntity(method, params, parse);
                                   });
  API::GETTaking(method, &params, true, false, std::move(fetch.reply), std::move(fetch.failure));
}

bool DetailVC::readsItemsInRecord(const Value& module, const Value& items) {
  // A featured module's first item moves out of its list: its section keeps a copy of the rest.
  // A strip's tiles read through sectionItems as the rows do, and what a tile hands on is the
  // section with its items (sectionWithItems).
  return Util::isNonEmptyArray(items) && !DataUtil::getFeaturedOfModule(module);
}

const Value& DetailVC::sectionItems(const Value& section) const {
  if (const Value* source = Util::get(section, kRecordItemsKey); source != nullptr && source->is_string()) {
    static const Value kNoItems = Value::array();
    const Value* items = DataUtil::contentForModule(*source, mediaDetails_);
    return items != nullptr && items->is_array() ? *items : kNoItems;
  }
  return MediaUtil_n::contentsIn(section);
}

const Value& DetailVC::itemAt(const platform::IndexPath& indexPath) const {
  return MediaUtil_n::itemIn(indexPath.row(), sectionItems(sectionAt(indexPath.section())));
}

Value DetailVC::sectionWithItems(long index) const {
  const Value& section = sectionAt(index);
  Value copy = section;
  if (const auto read = copy.find(kRecordItemsKey); read != copy.end()) {
    copy.erase(read);
    copy["contents"] = sectionItems(section);
  }
  return copy;
}

long DetailVC::sectionIndexForModule(const std::string& key) const {
  if (!mediaData.is_array()) return -1;
  for (std::size_t i = 0; i < mediaData.size(); ++i) {
    const Value* found = Util::get(mediaData[i], kModuleKeyField);
    if (found && found->is_string() && found->get<std::string>() == key) return static_cast<long>(i);
  }
  return -1;
}

void DetailVC::initModules() {
  if (!remoteModules) remoteModules = std::make_shared<RemoteModules>();
  remoteModules->startAssembly();
  // The page's record loses its module table, taken out rather than copied (a copy of the
  // record would copy its whole item lists); the entries the remote sections keep move on.
  Value modules = DataUtil::takeModules(mediaDetails_);
  if (!Util::isNonEmptyDictionary(mediaDetails_)) mediaDetails_ = Value::object();
  Value sections = Util::isNonEmptyArray(mediaData) ? std::move(mediaData) : Value::array();
  std::vector<std::pair<std::string, Value>> remote;
  if (modules.is_object()) {
    for (auto&& [key, entry] : modules.items()) {
      if (!entry.is_object()) continue;
      if (DataUtil::isSourceClient(entry)) {
        Value section = getClientModule(key, entry);
        if (Util::isNonEmptyDictionary(section)) {
          section["sec_id"] = key;
          sections.push_back(std::move(section));
        }
        if (DataUtil::isShowMoreAvailable(entry)) sections.push_back(ModuleAdapter::getDefaultShowMoreModule(entry));
      } else if (DataUtil::isSourceAPI(entry)) {
        if (DataUtil::getSourceInfo(entry).empty()) continue;
        Value placeholder = ModuleAdapter::getSingleModuleData(entry, Value());
        if (!Util::isNonEmptyDictionary(placeholder)) continue;
        placeholder[kModuleKeyField] = key;
        sections.push_back(std::move(placeholder));
        remote.emplace_back(key, std::move(entry));
      } else {
        Value source(DataUtil::getSourceInfo(entry));
        const Value* items = DataUtil::contentForModule(source, mediaDetails_);
        if (items == nullptr) continue;
        // The "more" row is read from the entry before the entry moves into its section.
        Value more = DataUtil::isShowMoreAvailable(entry) ? ModuleAdapter::getDefaultShowMoreModule(entry) : Value();
        Value section = readsListsInRecord_ && readsItemsInRecord(entry, *items)
                            ? ModuleAdapter::getSingleModuleData(std::move(entry), Value())
                            : ModuleAdapter::getSingleModuleDataFromClientData(std::move(entry), *items);
        // A list read where it lies names its place in the record instead of holding a copy.
        if (Util::isNonEmptyDictionary(section) && !section.contains("contents")) {
          section[kRecordItemsKey] = std::move(source);
        }
        if (Util::isNonEmptyDictionary(section)) {
          section["sec_id"] = key;
          sections.push_back(std::move(section));
        }
        if (!more.is_null()) sections.push_back(std::move(more));
      }
    }
  }
  mediaData = DataUtil::sortModuleDataBasedOnPosition(std::move(sections));
  // Requested once the sections are in order, each at the index its placeholder has: a
  // show-more section or a section a page inserted ahead would shift a computed position.
  for (auto& [key, entry] : remote) {
    const long index = sectionIndexForModule(key);
    if (index < 0) continue;
    const Value params = paramsForRemoteModule(entry);
    std::weak_ptr<DetailVC> weak = weakSelf();
    // The entry is held once, by the reply's callback, not copied into it.
    auto module = std::make_shared<const Value>(std::move(entry));
    remoteModules->loadRemoteSection(
        *module, static_cast<std::size_t>(index), &params,
        [weak, module, key = std::move(key)](const Value& reply) {
          if (auto self = weak.lock()) self->fillRemoteSection(reply, *module, key);
        },
        nullptr);
  }
}

void DetailVC::fillRemoteSection(const Value& reply, const Value& module, const std::string& key) {
  const long found = sectionIndexForModule(key);
  if (found < 0) return;
  const auto index = static_cast<std::size_t>(found);
  // A reply that is the list itself is read where it stands (its titles may be megabytes).
  const bool replyIsList = Util::isNonEmptyArray(reply);
  if (!Util::isNonEmptyDictionary(reply) && !replyIsList) {
    remoteModules->removeIndex(index);
    return;
  }
  const std::string method = DataUtil::getSourceInfo(module);
  if (method.empty()) return;
  Value content;
  if (replyIsList) {
    handleRemoteAPI(method, reply);
  } else {
    content = getContentFromRemoteAPI(method, reply);
  }
  const Value& items = replyIsList ? reply : content;
  const Value action = getHeaderActionForRemoteAPI(method, items);
  const Value* labelValue = Util::get(action, "label");
  const std::string label = Util::isNonEmptyString(labelValue) ? labelValue->get<std::string>() : std::string();

  Value trackingSection = module;
  trackingSection["sec_id"] = key;
  const Value entity = {{"entity_id", Util_n::createOptionId(label)}, {"entity_type", "button"}, {"entity_name", label}};
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &trackingSection, &entity, this);
  if (isArtistOrChannelPage()) {
    tracking = Util_n::appendTopSourceToDict(&tracking, &trackingSection, &entity, this);
  } else if (const Value top = getTopSourceDict(); Util::isNonEmptyDictionary(top)) {
    for (const auto& [k, v] : top.items()) tracking[k] = v;
  }
  Value tracked = Value::array();
  if (items.is_array()) {
    // The reply is the caller's: each item copied once. The content read out of it is the
    // page's own: each item moved, its keys written in place (titles may be megabytes).
    Value* owned = replyIsList ? nullptr : &content;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Value& item = items[i];
      if (!item.is_object()) continue;
      const bool streams = Util::isNonEmptyDictionary(item);
      Util_n::StreamingTexts texts = streams ? Util_n::streamingTextsForItem(&item) : Util_n::StreamingTexts{};
      Value withKeys = owned != nullptr ? std::move((*owned)[i]) : item;
      Util_n::addTrackingKeysTo(withKeys, &tracking);
      // The streaming keys written in place (as appendStreamingInfoToDict does on another copy).
      if (streams) {
        Value& bottom = withKeys[tracking_keys::kBotSrc];
        if (!Util::isNonEmptyDictionary(bottom)) bottom = Value::object();
        Util_n::writeStreamingInfo(bottom, std::move(texts));
      }
      tracked.push_back(std::move(withKeys));
    }
  }
  const Value headerAction = getHeaderActionForRemoteAPI(method, tracked);
  if (addFetchedData(std::move(tracked), index, headerAction)) {
    Layout::cacheHeights(mediaData, this);
    if (mainTable) mainTable->reloadSections(platform::IndexSet{static_cast<long>(index)}, platform::TableViewRowAnimation::Automatic);
  } else {
    remoteModules->removeIndex(index);
  }
}

bool DetailVC::addFetchedData(Value items, std::size_t index, const Value& headerAction) {
  if (!Util::isNonEmptyArray(items)) return false;
  Value section = MediaUtil_n::getSectionData(static_cast<long>(index), mediaData);
  if (!Util::isNonEmptyDictionary(section)) return false;
  section["contents"] = std::move(items);
  if (Util::isNonEmptyDictionary(headerAction)) section["headerAction"] = headerAction;
  if (mediaData.is_array() && index < mediaData.size()) mediaData[index] = std::move(section);
  return true;
}

void DetailVC::addDownloadRowAtPosition(std::size_t position) {
  if (!mediaData.is_array()) return;
  const Value item = {{"title", "Download"}, {"meta", ""}, {"image", ""}, {"type", 0}};
  Value section = modulesSyntheticSection(110, item);
  section["position"] = position;
  const std::size_t at = std::min(position, mediaData.size());
  mediaData.insert(mediaData.begin() + static_cast<std::ptrdiff_t>(at), section);
  if (remoteModules) remoteModules->manualSectionOffset += 1;
}

void DetailVC::addMoreFromRowAtPosition(std::size_t position) {
  if (!mediaData.is_array()) return;
  const int type = MediaUtil_n::mediaType(mediaDetails_);
  if (type != 10 && type != 40 && type != 70) return;
  const std::string title = type == 40 ? "More Episodes" : "More from Album";
  const Value item = {{"title", title},
                      {"type", type == 10 ? "album" : "show"},
                      {"source", MediaUtil_n::getMediaTypeString(type)}};
  Value section = modulesSyntheticSection(111, item);
  section["position"] = position;
  const std::size_t at = std::min(position, mediaData.size());
  mediaData.insert(mediaData.begin() + static_cast<std::ptrdiff_t>(at), section);
  if (remoteModules) remoteModules->manualSectionOffset += 1;
}

void DetailVC::addLibraryMoreRow() {
  if (!mediaData.is_array()) return;
  const int type = MediaUtil_n::mediaType(mediaDetails_);
  if (type != 11 && type != 30) return;
  const std::string word = type == 11 ? "album" : "artist";
  const Value item = {{"title", std::string("View ") + (type == 11 ? "Full Album" : "Artist Profile")},
                      {"type", word},
                      {"source", word}};
  Value section = modulesSyntheticSection(111, item);
  section["position"] = mediaData.size();
  mediaData.push_back(section);
}

void DetailVC::addLibraryOptions() {
  if (!Util::isNonEmptyArray(mediaData) || !Util::isNonEmptyDictionary(mediaDetails_)) return;
  const int type = MediaUtil_n::mediaType(mediaDetails_);
  const Value item = {{"title", "View " + MediaUtil_n::getMediaTypeDisplayString(type) + " Details"}};
  mediaData.push_back(modulesSyntheticSection(111, item));
  if (type == 11) mediaData.push_back(modulesSyntheticSection(111, Value{{"title", "Update Album"}}));
}

}  // namespace melvo
