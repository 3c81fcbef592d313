// Content lookups by id or token: the methods a walk through the catalogue calls.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "separated_ids.h"
#include "static_files.h"

namespace melvo::localservice {

namespace {

constexpr const char* kModulesParam = "modules";
constexpr const char* kFalse = "false";
constexpr const char* kNotFoundCode = "INPUT_INVALID";

std::string textOf(const Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

const Value& memberOf(const Value& object, const char* key) {
  static const Value null;
  if (!object.is_object()) return null;
  auto it = object.find(key);
  return it == object.end() ? null : *it;
}

Value notFound(const std::string& what) { return failureReply(what + " not found", kNotFoundCode); }

bool wantsModules(const ApiCall& call) { return call.paramOr(kModulesParam, "") != kFalse; }

Value moduleEntry(const std::string& source, int position, const std::string& title,
                  const std::string& scrollType, bool noHeader = false) {
  return {{"source", source},     {"position", position}, {"title", title},
          {"subtitle", ""},       {"scroll_type", scrollType},
          {"simpleHeader", false}, {"noHeader", noHeader}, {"featured", false}, {"hideMeta", false}};
}

// Adds the record's own modules, or the given default ones, unless the caller asked for none.
Value withModules(Value record, const ApiCall& call, const Value& defaults) {
  if (!wantsModules(call)) {
    record.erase("modules");
  } else if (!record.contains("modules")) {
    record["modules"] = defaults;
  }
  return record;
}

// Items [offset, offset + count) of an array; the whole array for count <= 0.
Value slice(const Value& items, long long offset, long long count) {
  Value out = Value::array();
  if (!items.is_array()) return out;
  long long size = static_cast<long long>(items.size());
  offset = std::clamp(offset, 0LL, size);
  long long end = count <= 0 ? size : std::min(size, offset + count);
  for (long long i = offset; i < end; ++i) out.push_back(items[static_cast<std::size_t>(i)]);
  return out;
}

// Page p (from 1) of n items; p below 1 counts as 1.
Value page(const Value& items, long long p, long long n) {
  if (n <= 0) return slice(items, 0, 0);
  return slice(items, (std::max(p, 1LL) - 1) * n, n);
}

Value listRecord(const Value& record, const ApiCall& call) {
  Value reply = record;
  long long n = call.intParam("n", 0);
  if (n > 0) reply["list"] = page(memberOf(record, "list"), call.intParam("p", 1), n);
  return withModules(std::move(reply), call, {{"list", moduleEntry("list", 1, "", "cells_standard", true)}});
}

bool isChart(const Value& record) {
  return textOf(memberOf(record, "more_info"), "playlist_type") == "chart";
}

// Episodes of one season of a show, by episode number, "desc" reversing the order.
Value episodesOf(const Catalogue& catalogue, const std::string& showId, long long season,
                 const std::string& sortOrder) {
  std::vector<Value> episodes;
  for (const Value* episode : catalogue.ofType("episode")) {
    const Value& info = memberOf(*episode, "more_info");
    if (textOf(info, "show_id") != showId) continue;
    if (season > 0 && catalogueInteger(memberOf(info, "season_number")) != season) continue;
    episodes.push_back(*episode);
  }
  std::stable_sort(episodes.begin(), episodes.end(), [](const Value& a, const Value& b) {
    return catalogueInteger(memberOf(memberOf(a, "more_info"), "episode_number")) <
           catalogueInteger(memberOf(memberOf(b, "more_info"), "episode_number"));
  });
  if (sortOrder == "desc") std::reverse(episodes.begin(), episodes.end());
  return Value(episodes);
}

// The position of the first episode numbered `number`; 0 when none is.
long long startOfEpisode(const Value& episodes, long long number) {
  for (std::size_t i = 0; i < episodes.size(); ++i) {
    if (catalogueInteger(memberOf(memberOf(episodes[i], "more_info"), "episode_number")) == number) {
      return static_cast<long long>(i);
    }
  }
  return 0;
}

// A show page: the season strip, the season's episodes (with a row to all of them), the
// description and the people starring, all made by the page from the reply.
Value showModules() {
  Value episodes = moduleEntry("client", 2, "Episodes", "cells_standard");
  episodes["showMore"] = {{"type", "episode"}, {"source", "show"}};
  return {{"seasons", moduleEntry("client", 1, "Seasons", "ss_basic")},
          {"episodes", episodes},
          {"show_details", moduleEntry("client", 3, "About", "cells_text")},
          {"show_starring", moduleEntry("client", 4, "Starring", "cells_standard")}};
}

// A song page: its artists, the lyrics row when the song has lyrics, songs recommended beside
// it and, for a song with videos, its videos.
Value songModules(const Value& song) {
  const Value& info = memberOf(song, "more_info");
  Value modules = {{"artists", moduleEntry("client", 1, "Artists", "cells_standard")}};
  if (textOf(info, "has_lyrics") == "true") modules["lyrics"] = moduleEntry("client", 2, "Lyrics", "cells_text");
  Value reco = moduleEntry("reco.getMelvoSuggest", 3, "You Might Also Like", "cells_standard");
  reco["source_api"] = true;
  modules["reco"] = reco;
  const Value& videos = memberOf(info, "video_mappings");
  if (videos.is_array() && !videos.empty()) {
    Value list = moduleEntry("video.getDetailList", 4, "Videos", "ss_widescreen");
    list["source_api"] = true;
    modules["videos"] = list;
  }
  return modules;
}

Value showPage(const Value& show, const ApiCall& call, long long season) {
  const std::string showId = textOf(show, "id");
  Value details = show;
  for (const auto& key : tileDroppedKeys()) details.erase(key);
  if (season <= 0) season = catalogueInteger(memberOf(show, "latest_season_sequence"));
  if (season <= 0) season = 1;
  std::string sortOrder = call.paramOr("sort_order", textOf(memberOf(show, "more_info"), "sort_order"));
  Value reply = {{"show_details", details},
                 {"seasons", memberOf(show, "seasons").is_array() ? memberOf(show, "seasons") : Value::array()},
                 {"episodes", episodesOf(call.catalogue, showId, season, sortOrder)}};
  return withModules(std::move(reply), call, showModules());
}

Value episodePage(const Value& episode, const ApiCall& call) {
  Value reply = {{"episodes", Value::array({episode})}};
  std::string showId = textOf(memberOf(episode, "more_info"), "show_id");
  if (Value show = call.catalogue.tile(showId); show.is_object()) reply["show_details"] = show;
  return withModules(std::move(reply), call, Value::object());
}

Value songPage(const Value& songs, const ApiCall& call) {
  Value reply = {{"songs", songs}};
  return withModules(std::move(reply), call, songModules(songs.empty() ? Value() : songs[0]));
}

Value artistPage(const Value& artist, const ApiCall& call) {
  Value reply = artist;
  // Artist song and album pages count from 0.
  long long pageIndex = std::max(call.intParam("page", 0), 0LL);
  long long nSong = call.intParam("n_song", 0);
  const Value& topSongs = memberOf(artist, "topSongs");
  if (nSong > 0 && topSongs.is_object()) {
    reply["topSongs"]["songs"] = slice(memberOf(topSongs, "songs"), pageIndex * nSong, nSong);
  }
  long long nAlbum = call.intParam("n_album", 0);
  const Value& topAlbums = memberOf(artist, "topAlbums");
  if (nAlbum > 0 && topAlbums.is_object()) {
    reply["topAlbums"]["albums"] = slice(memberOf(topAlbums, "albums"), pageIndex * nAlbum, nAlbum);
  }
  // Each module ends with a "more" row to the artist's full list.
  Value songsModule = moduleEntry("client", 1, "Top Songs", "cells_standard");
  songsModule["showMore"] = {{"type", "song"}, {"source", "artist"}};
  Value albumsModule = moduleEntry("client", 2, "Top Albums", "ss_basic_double");
  albumsModule["showMore"] = {{"type", "album"}, {"source", "artist"}};
  return withModules(std::move(reply), call, {{"topSongs", songsModule}, {"topAlbums", albumsModule}});
}

Value channelPage(const Value& channel, const ApiCall& call) {
  std::string entityType = call.paramOr("entity_type", "");
  if (entityType.empty()) {
    // The songs and playlists end with a "more" row to the channel's full list; a channel with
    // an editor's note leads with it (a client module).
    const bool note = memberOf(memberOf(channel, "more_info"), "editors_note").is_object();
    const int first = note ? 2 : 1;
    Value songs = moduleEntry("top_songs", first, "Top Songs", "cells_standard");
    songs["showMore"] = {{"type", "song"}, {"source", "channel"}};
    Value playlists = moduleEntry("top_playlists", first + 1, "Top Playlists", "ss_basic");
    playlists["showMore"] = {{"type", "playlist"}, {"source", "channel"}};
    Value modules = {{"top_songs", songs},
                     {"top_playlists", playlists},
                     {"whats_hot", moduleEntry("whats_hot", first + 2, "What's Hot", "ss_widescreen")},
                     {"top_shows", moduleEntry("top_shows", first + 3, "Podcasts", "ss_basic")}};
    if (note) modules["editors_note"] = moduleEntry("client", 1, "Editor's Note", "cells_editorsnote", true);
    return withModules(channel, call, modules);
  }
  // One kind of item of the channel, page by page: "songs", "playlists", "shows", ...
  static const std::vector<std::pair<std::string, std::string>> kListOfKind = {
      {"songs", "top_songs"}, {"playlists", "top_playlists"}, {"shows", "top_shows"}};
  std::string kind = entityType.size() > 1 && entityType.back() == 's' ? entityType.substr(0, entityType.size() - 1)
                                                                       : entityType;
  Value items = Value::array();
  for (const auto& [name, list] : kListOfKind) {
    if (name == entityType && memberOf(channel, list.c_str()).is_array()) items = memberOf(channel, list.c_str());
  }
  if (items.empty()) {
    for (const char* list : {"whats_hot", "top_songs", "top_playlists", "new_notable", "exclusive", "top_shows"}) {
      for (const auto& item : memberOf(channel, list).is_array() ? memberOf(channel, list) : Value::array()) {
        if (textOf(item, "type") == kind) items.push_back(item);
      }
    }
  }
  return {{"results", page(items, call.intParam("p", 1), call.intParam("n", 20))}};
}

Value tiles(const std::vector<const Value*>& records, const Catalogue& catalogue) {
  Value out = Value::array();
  for (const Value* record : records) out.push_back(catalogue.tile(textOf(*record, "id")));
  return out;
}

// ---- handlers -------------------------------------------------------------------------------

// The id of an album's first primary artist; "" when none.
std::string primaryArtistOf(const Value& album) {
  const Value& artists = memberOf(memberOf(memberOf(album, "more_info"), "artistMap"), "primary_artists");
  return artists.is_array() && !artists.empty() ? textOf(artists[0], "id") : std::string();
}

// Tiles of the catalogue's other albums, those of the album's own artist first; the reverse
// order when `reversed`.
Value otherAlbums(const Value& album, const Catalogue& catalogue, bool reversed) {
  const std::string id = textOf(album, "id");
  const std::string artist = primaryArtistOf(album);
  std::vector<const Value*> others;
  for (const Value* record : catalogue.ofType("album")) {
    if (textOf(*record, "id") != id) others.push_back(record);
  }
  std::stable_partition(others.begin(), others.end(),
                        [&](const Value* record) { return primaryArtistOf(*record) == artist; });
  if (reversed) std::reverse(others.begin(), others.end());
  return tiles(others, catalogue);
}

// An album page: its track list, recommendations the page asks "reco.getAlbumReco" for, and
// more albums with a "more" row under them (to the artist's page).
Value albumModules() {
  Value reco = moduleEntry("reco.getAlbumReco", 2, "You Might Also Like", "ss_basic");
  reco["source_api"] = true;
  Value more = moduleEntry("albums", 3, "Albums", "ss_basic");
  more["showMore"] = {{"type", "artist"}, {"source", "album"}};
  return {{"list", moduleEntry("list", 1, "", "cells_standard", true)}, {"reco", reco}, {"albums", more}};
}

ApiResponse albumDetails(const ApiCall& call) {
  const Value* album = call.catalogue.find(call.paramOr("albumid", ""), "album");
  if (!album) return notFound("Album");
  Value reply = *album;
  long long n = call.intParam("n", 0);
  if (n > 0) reply["list"] = page(memberOf(*album, "list"), call.intParam("p", 1), n);
  reply["albums"] = otherAlbums(*album, call.catalogue, false);
  return withModules(std::move(reply), call, albumModules());
}

// Albums recommended beside an album: the catalogue's other albums.
ApiResponse albumReco(const ApiCall& call) {
  const Value* album = call.catalogue.find(call.paramOr("albumid", ""), "album");
  if (!album) return notFound("Album");
  return otherAlbums(*album, call.catalogue, true);
}

ApiResponse playlistDetails(const ApiCall& call) {
  const Value* playlist = call.catalogue.find(call.paramOr("listid", ""), "playlist");
  if (!playlist) return notFound("Playlist");
  return listRecord(*playlist, call);
}

ApiResponse mixDetails(const ApiCall& call) {
  const Value* mix = call.catalogue.find(call.paramOr("listid", ""), "mix");
  if (!mix) return notFound("Mix");
  return listRecord(*mix, call);
}

ApiResponse artistDetails(const ApiCall& call) {
  const Value* artist = call.catalogue.find(call.paramOr("artistId", ""), "artist");
  if (!artist) return notFound("Artist");
  return artistPage(*artist, call);
}

ApiResponse songDetails(const ApiCall& call) {
  Value songs = Value::array();
  for (const std::string& pid : splitIds(call.paramOr("pids", ""))) {
    if (const Value* song = call.catalogue.find(pid, "song")) songs.push_back(*song);
  }
  if (songs.empty()) return notFound("Song");
  return songPage(songs, call);
}

ApiResponse showHome(const ApiCall& call) {
  const Value* show = call.catalogue.find(call.paramOr("show_id", ""), "show");
  if (!show) return notFound("Show");
  return showPage(*show, call, call.intParam("season_number", 0));
}

ApiResponse showAllEpisodes(const ApiCall& call) {
  std::string showId = call.paramOr("show_id", "");
  showId = showId.substr(0, showId.find('_'));
  const Value* show = call.catalogue.find(showId, "show");
  if (!show) return notFound("Show");
  long long season = call.intParam("season_number", 0);
  Value episodes = episodesOf(call.catalogue, showId, season, call.paramOr("sort_order", "asc"));
  long long n = call.intParam("n", 10);
  // "offset" names the episode to start at by its episode number (the one the listener tapped),
  // not a position: the page begins with that episode, or with the first when none has it.
  if (call.param("offset") && !call.param("p")) {
    return slice(episodes, startOfEpisode(episodes, call.intParam("offset", 0)), n);
  }
  return page(episodes, call.intParam("p", 1), n);
}

ApiResponse episodeDetails(const ApiCall& call) {
  const Value* episode = call.catalogue.find(call.paramOr("episode_id", ""), "episode");
  if (!episode) return notFound("Episode");
  return episodePage(*episode, call);
}

ApiResponse channelDetails(const ApiCall& call) {
  const Value* channel = call.catalogue.find(call.paramOr("channel_id", ""), "channel");
  if (!channel) return notFound("Channel");
  return channelPage(*channel, call);
}

// The videos named by "video_pids" (comma-separated), in that order; unknown ids left out.
ApiResponse videoList(const ApiCall& call) {
  Value videos = Value::array();
  for (const std::string& pid : splitIds(call.paramOr("video_pids", ""))) {
    if (const Value* video = call.catalogue.find(pid, "video")) videos.push_back(*video);
  }
  return videos;
}

ApiResponse videoDetails(const ApiCall& call) {
  const Value* video = call.catalogue.find(call.paramOr("video_pid", ""), "video");
  if (!video) return notFound("Video");
  return withModules(*video, call, Value::object());
}

// The same page under "results" and "data": the album grids read the first, the new-release
// grid the second.
ApiResponse albums(const ApiCall& call) {
  Value items = page(tiles(call.catalogue.ofType("album"), call.catalogue), call.intParam("p", 1),
                     call.intParam("n", 20));
  return Value{{"results", items}, {"data", items}};
}

ApiResponse charts(const ApiCall& call) {
  std::vector<const Value*> charts;
  for (const Value* playlist : call.catalogue.ofType("playlist")) {
    if (isChart(*playlist)) charts.push_back(playlist);
  }
  return Value{{"results", page(tiles(charts, call.catalogue), call.intParam("p", 1), call.intParam("n", 20))}};
}

ApiResponse featuredPlaylists(const ApiCall& call) {
  std::vector<const Value*> playlists;
  for (const Value* playlist : call.catalogue.ofType("playlist")) {
    if (!isChart(*playlist)) playlists.push_back(playlist);
  }
  // "offset" is the number of the first item, from 1 (1, 37, 73 ... for pages of 36).
  long long size = call.intParam("size", call.intParam("n", 20));
  long long offset = call.intParam("offset", call.intParam("p", 1));
  return Value{{"results", slice(tiles(playlists, call.catalogue), std::max(offset, 1LL) - 1, std::max(size, 0LL))}};
}

// The record types a "more results" search looks through, by the "type" of its "params".
const char* searchedType(const std::string& paramsType) {
  static const std::vector<std::pair<std::string, const char*>> kTypes = {
      {"channels", "channel"}, {"albums", "album"}, {"playlists", "playlist"}, {"shows", "show"},
      {"artists", "artist"},   {"songs", "song"},   {"episodes", "episode"},   {"videos", "video"}};
  for (const auto& [plural, type] : kTypes) {
    if (plural == paramsType) return type;
  }
  return nullptr;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// One page of the records of one type whose title holds the query (any case). "params" is the
// JSON text naming the type; the browse page's channel search sends it still percent-encoded
// once (its URL builder encodes it again), so a value that is not JSON is decoded once more.
ApiResponse moreResults(const ApiCall& call) {
  std::string raw = call.paramOr("params", "");
  Value params = Value::parse(raw, nullptr, false);
  if (!params.is_object()) params = Value::parse(detail::percentDecode(raw, false), nullptr, false);
  const char* type = searchedType(textOf(params, "type"));
  if (!type) return failureReply("Unknown search type", kNotFoundCode);
  const std::string query = lowered(call.paramOr("query", ""));
  std::vector<const Value*> found;
  for (const Value* record : call.catalogue.ofType(type)) {
    if (!query.empty() && lowered(textOf(*record, "title")).find(query) != std::string::npos) found.push_back(record);
  }
  return Value{{"results", page(tiles(found, call.catalogue), call.intParam("p", 1), call.intParam("n", 20))},
               {"total", static_cast<long long>(found.size())}};
}

// "Surprise Me": the featured playlist with the first "count" of its songs under "list".
ApiResponse featuredRandom(const ApiCall& call) {
  const Value* playlist = call.catalogue.find(call.paramOr("listid", ""), "playlist");
  if (!playlist) return notFound("Playlist");
  Value reply = *playlist;
  reply.erase("modules");
  reply["list"] = slice(memberOf(*playlist, "list"), 0, call.intParam("count", 20));
  return reply;
}

// Deep-link tokens: the last path component of a record's perma_url.
ApiResponse decodeToken(const ApiCall& call) {
  const Catalogue& catalogue = call.catalogue;
  std::string type = call.paramOr("type", "");
  std::string token = call.paramOr("token", "");
  if (token.empty()) {
    // A show opened by id, without a token.
    if (const Value* show = catalogue.find(call.paramOr("show_id", ""), "show")) {
      return showPage(*show, call, call.intParam("season_number", 1));
    }
    return failureReply("Invalid token", kNotFoundCode);
  }
  const Value* record = catalogue.findByToken(token);
  std::string recordType = record ? textOf(*record, "type") : "";
  auto mismatch = [&] { return failureReply("Content not found for this link", kNotFoundCode); };
  if (!record) return mismatch();

  if (type.empty()) {  // a song link
    if (recordType != "song") return mismatch();
    return songPage(Value::array({*record}), call);
  }
  if (type == "video") {
    if (recordType != "video") return mismatch();
    return withModules(*record, call, Value::object());
  }
  if (type == "album" || type == "playlist" || type == "mix") {
    if (recordType != type) return mismatch();
    return listRecord(*record, call);
  }
  if (type == "channel") {
    if (recordType != "channel") return mismatch();
    return channelPage(*record, call);
  }
  if (type == "artist") {
    if (recordType != "artist") return mismatch();
    Value artist = *record;
    artist["artistId"] = textOf(*record, "id");
    if (!artist.contains("name")) artist["name"] = textOf(*record, "title");
    return artistPage(artist, call);
  }
  if (type == "show") {
    if (recordType != "show") return mismatch();
    return showPage(*record, call, call.intParam("season_number", 0));
  }
  if (type == "episode") {
    if (recordType != "episode") return mismatch();
    return episodePage(*record, call);
  }
  return mismatch();
}

// Lifts the content region's restriction for this client: the "geo" cookie says so on later
// requests. The sample catalogue has no regional content, so nothing else changes.
ApiResponse nonGeoContent(const ApiCall&) {
  ApiResponse response(Value{{"status", "success"}});
  response.setCookies.push_back("geo=row; Path=/");
  return response;
}

}  // namespace

void registerContentMethods(MethodTable& table) {
  table.add("content.getAlbumDetails", albumDetails);
  table.add("reco.getAlbumReco", albumReco);
  table.add("playlist.getDetails", playlistDetails);
  table.add("mix.getDetails", mixDetails);
  table.add("artist.getArtistPageDetails", artistDetails);
  table.add("song.getDetails", songDetails);
  table.add("show.getHomePage", showHome);
  table.add("show.getAllEpisodes", showAllEpisodes);
  table.add("show.getEpisodeDetails", episodeDetails);
  table.add("video.getDetailList", videoList);
  table.add("channel.getDetails", channelDetails);
  table.add("video.getDetails", videoDetails);
  table.add("content.getAlbums", albums);
  table.add("content.getCharts", charts);
  table.add("playlist.getFeaturedPlaylists", featuredPlaylists);
  table.add("playlist.getDetailsForFeaturedRandom", featuredRandom);
  table.add("search.getMoreResults", moreResults);
  table.add("content.decodeTokenAndFetchResults", decodeToken);
  table.add("content.getNonGeoContent", nonGeoContent);
}

}  // namespace melvo::localservice
