// Caller-tune pages from catalogue/vektune.json: the home page over HTTP
// ("vektunepage.getHomepageData"), an artist's tunes ("vektunepage.getArtistCallerTune": id, p,
// n) and the mood menu ("vektunepage.getMenuTunes", paged by "page" and "count", the names its
// menu tile gives as page_param and size_param), and the caller-tune socket methods
// (VekTuneSocketAnswers). Paged replies carry "last_page" as a Boolean. The requested tunes
// ("vektune.vekTuneRequestStatus": p, n) are the song records of the song tunes as a bare array:
// every third one live (more_info "vcode" its tune's code), the others pending ("0" or none).
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "melvo/localservice/websocket_endpoint.h"

namespace melvo::localservice {
namespace {

constexpr long long kVekTuneDefaultPageSize = 10;
constexpr const char* kVekTuneListLayout = "CELLS_STANDARD";

const Value& vekTuneList(const Value& doc, const char* key) {
  static const Value empty = Value::array();
  auto it = doc.find(key);
  return it != doc.end() && it->is_array() ? *it : empty;
}

std::string vekTuneText(const Value& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string vekTuneLower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Items whose title or subtitle holds the query (any case); all of them for an empty query.
Value vekTuneMatches(const Value& items, const std::string& query) {
  const std::string q = vekTuneLower(query);
  Value out = Value::array();
  for (const Value& item : items) {
    if (q.empty() || vekTuneLower(vekTuneText(item, "title")).find(q) != std::string::npos ||
        vekTuneLower(vekTuneText(item, "subtitle")).find(q) != std::string::npos) {
      out.push_back(item);
    }
  }
  return out;
}

Value vekTuneWhere(const Value& items, const char* key, const std::string& value) {
  Value out = Value::array();
  for (const Value& item : items) {
    if (vekTuneText(item, key) == value) out.push_back(item);
  }
  return out;
}

struct VekTunePage {
  Value items = Value::array();
  bool last = true;
};

// Page `page` (from 1) of `size` items.
VekTunePage vekTunePageOf(const Value& items, long long page, long long size) {
  if (page < 1) page = 1;
  if (size < 1) size = kVekTuneDefaultPageSize;
  VekTunePage out;
  const long long total = static_cast<long long>(items.size());
  const long long first = std::min(total, (page - 1) * size);
  const long long end = std::min(total, first + size);
  for (long long i = first; i < end; ++i) out.items.push_back(items[static_cast<std::size_t>(i)]);
  out.last = end >= total;
  return out;
}

Value vekTuneModule(const std::string& title, const std::string& source, int position, const char* layout) {
  return Value{{"title", title},   {"subtitle", ""},        {"source", source},
               {"position", position}, {"scroll_type", layout}, {"is_VT_module", true}};
}

// The home page with its modules object, as HTTP sends it.
ApiResponse vekTuneHomePage(const ApiCall& call) {
  Value home = call.catalogue.document("vektune").value("home", Value::object());
  if (!home.contains("status")) home["status"] = "success";
  return home;
}

ApiResponse vekTuneArtistPage(const ApiCall& call) {
  const Value& doc = call.catalogue.document("vektune");
  const std::string artist = call.paramOr("id", "");
  const VekTunePage page = vekTunePageOf(vekTuneWhere(vekTuneList(doc, "artist_tunes"), "artist_id", artist),
                                         call.intParam("p", 1), call.intParam("n", kVekTuneDefaultPageSize));
  std::string name = artist;
  for (const Value& a : vekTuneList(doc, "artists")) {
    if (vekTuneText(a, "id") == artist) name = vekTuneText(a, "title");
  }
  return Value{{"status", "success"},
               {"modules", {{"artist_tunes", vekTuneModule(name + " Tunes", "artist_tunes", 1, kVekTuneListLayout)}}},
               {"artist_tunes", page.items},
               {"last_page", page.last}};
}

// One module per mood of the page's tunes, in the order the moods come.
ApiResponse vekTuneMenuPage(const ApiCall& call) {
  const Value& doc = call.catalogue.document("vektune");
  const VekTunePage page =
      vekTunePageOf(vekTuneList(doc, "menu_tunes"), call.intParam("page", 1), call.intParam("count", kVekTuneDefaultPageSize));
  Value reply = {{"status", "success"}, {"modules", Value::object()}, {"last_page", page.last}};
  int position = 0;
  for (const Value& item : page.items) {
    const std::string mood = vekTuneText(item, "category");
    const std::string source = "mood_" + vekTuneLower(mood);
    if (!reply["modules"].contains(source)) {
      reply["modules"][source] = vekTuneModule(mood, source, ++position, kVekTuneListLayout);
      reply[source] = Value::array();
    }
    reply[source].push_back(item);
  }
  return reply;
}

std::string vekTuneParam(const std::map<std::string, std::string>& query, const char* key) {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

long long vekTuneNumber(const std::map<std::string, std::string>& query, const char* key, long long fallback) {
  const std::string text = vekTuneParam(query, key);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
      text.size() > 9) {
    return fallback;
  }
  return std::stoll(text);
}

// {"modules": [one module], source: the page's items, "last_page"}.
Value vekTuneListAnswer(const std::map<std::string, std::string>& query, const char* source, const char* title,
                        const char* layout, const Value& items) {
  const VekTunePage page =
      vekTunePageOf(items, vekTuneNumber(query, "p", 1), vekTuneNumber(query, "n", kVekTuneDefaultPageSize));
  Value answer = {{"status", "success"}, {"modules", Value::array()}, {"last_page", page.last}};
  if (!page.items.empty()) answer["modules"].push_back(vekTuneModule(title, source, 1, layout));
  answer[source] = page.items;
  return answer;
}

ApiResponse vekTuneRequestStatus(const ApiCall& call) {
  const Value& tunes = vekTuneList(call.catalogue.document("vektune"), "song_tunes");
  Value requested = Value::array();
  std::size_t index = 0;
  for (const Value& tune : tunes) {
    Value song = call.catalogue.tile(vekTuneText(tune, "song_id"));
    if (!song.is_object()) continue;
    Value& info = song["more_info"];
    if (!info.is_object()) info = Value::object();
    info.erase("vcode");
    if (index % 3 == 0) info["vcode"] = vekTuneText(tune, "vcode");
    if (index % 3 == 1) info["vcode"] = "0";
    requested.push_back(std::move(song));
    ++index;
  }
  return vekTunePageOf(requested, call.intParam("p", 1), call.intParam("n", kVekTuneDefaultPageSize)).items;
}

// A song's record carrying its tune's code and preview link.
Value songRecordWithTune(const Value& song, const Value& tune) {
  Value record = song;
  if (!record["more_info"].is_object()) record["more_info"] = Value::object();
  record["more_info"]["vcode"] = vekTuneText(tune, "vcode");
  record["more_info"]["vlink"] = vekTuneText(tune, "vlink");
  return record;
}

}  // namespace

void registerVekTuneMethods(MethodTable& table) {
  table.add("vektune.vekTuneRequestStatus", vekTuneRequestStatus);
  table.add("vektunepage.getHomepageData", vekTuneHomePage);
  table.add("vektunepage.getArtistCallerTune", vekTuneArtistPage);
  table.add("vektunepage.getMenuTunes", vekTuneMenuPage);
}

VekTuneSocketAnswers::VekTuneSocketAnswers(const Catalogue& catalogue)
    : doc_(catalogue.document("vektune")), songRecords_(Value::object()) {
  for (const Value& tune : vekTuneList(doc_, "song_tunes")) {
    Value song = catalogue.tile(vekTuneText(tune, "song_id"));
    if (song.is_object()) songRecords_[vekTuneText(tune, "song_id")] = std::move(song);
  }
}

bool VekTuneSocketAnswers::answers(const std::string& method) {
  for (const char* name : kVekTuneSocketMethods) {
    if (method == name) return true;
  }
  return false;
}

std::optional<Value> VekTuneSocketAnswers::answer(const std::string& method,
                                                  const std::map<std::string, std::string>& query) const {
  const std::string q = vekTuneParam(query, "query");
  const Value& songs = vekTuneList(doc_, "song_tunes");
  if (method == "vektunepage.get") {
    // The search of the home tab: songs, artists and name tunes that match, one module each.
    Value answer = {{"status", "success"}, {"modules", Value::array()}};
    int position = 0;
    auto add = [&](const char* source, const char* title, const char* layout, const Value& items) {
      Value found = vekTuneMatches(items, q);
      if (found.empty()) return;
      answer["modules"].push_back(vekTuneModule(title, source, ++position, layout));
      answer[source] = std::move(found);
    };
    add("songs", "Songs", kVekTuneListLayout, songs);
    add("artists", "Artists", "SS_VEKTUNE_ARTIST", vekTuneList(doc_, "artists"));
    add("name_tunes", "Name Tunes", kVekTuneListLayout, vekTuneList(doc_, "name_tunes"));
    return answer;
  }
  if (method == "vektunepage.getNameCallerTuneFacet") {
    return vekTuneListAnswer(query, "name_tunes", "Name Tunes", kVekTuneListLayout,
                             vekTuneMatches(vekTuneList(doc_, "name_tunes"), q));
  }
  if (method == "vektunepage.getArtistCallerTuneFacet") {
    const Value mine = vekTuneWhere(vekTuneList(doc_, "artist_tunes"), "artist_id", vekTuneParam(query, "artist_id"));
    return vekTuneListAnswer(query, "artist_tunes", "Artist Tunes", kVekTuneListLayout, vekTuneMatches(mine, q));
  }
  if (method == "vektunepage.getArtistsWithTunesFacet") {
    return vekTuneListAnswer(query, "artists", "Artists", "SS_VEKTUNE_ARTIST",
                             vekTuneMatches(vekTuneList(doc_, "artists"), q));
  }
  // The list pages read the page's songs as "results": their song records carrying the tune's
  // code, as the home page's records do (without it a list would call the same songs tuneless).
  auto withResults = [&](Value answer, const char* source) {
    answer["results"] = Value::array();
    for (const Value& tune : answer[source]) {
      auto it = songRecords_.find(vekTuneText(tune, "song_id"));
      if (it != songRecords_.end()) answer["results"].push_back(songRecordWithTune(*it, tune));
    }
    return answer;
  };
  if (method == "vektunepage.getMoreTrendingSongs") {
    return withResults(vekTuneListAnswer(query, "trending", "Trending Caller Tunes", kVekTuneListLayout, songs),
                       "trending");
  }
  if (method == "vektunepage.getMoreSongs" || method == "vektunepage.getSongFacet") {
    return withResults(vekTuneListAnswer(query, "songs", "Songs", kVekTuneListLayout, vekTuneMatches(songs, q)),
                       "songs");
  }
  if (method == "vektunepage.getHomepageData") {
    // The home page with its modules as an array, in position order.
    const Value home = doc_.value("home", Value::object());
    Value answer = home;
    answer["modules"] = Value::array();
    std::vector<Value> list;
    if (auto it = home.find("modules"); it != home.end() && it->is_object()) {
      for (const auto& [name, module] : it->items()) list.push_back(module);
    }
    std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) {
      return a.value("position", 0) < b.value("position", 0);
    });
    for (auto& module : list) answer["modules"].push_back(std::move(module));
    // The page that asks over the socket draws content records: a song's tune goes out as the
    // song's record carrying the tune's code, the way the requested tunes do.
    for (auto& [source, items] : answer.items()) {
      if (source == "modules" || !items.is_array()) continue;
      for (Value& item : items) {
        auto song = songRecords_.find(vekTuneText(item, "song_id"));
        if (song == songRecords_.end()) continue;
        item = songRecordWithTune(*song, item);
      }
    }
    return answer;
  }
  return std::nullopt;
}

}  // namespace melvo::localservice
