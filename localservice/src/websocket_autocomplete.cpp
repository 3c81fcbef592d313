// The autocomplete answer of the websocket endpoint, built from the catalogue.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/websocket_endpoint.h"

namespace melvo::localservice {

namespace {

constexpr const char* kListLayout = "cells_standard";

std::string lowerAscii(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string recordText(const Value& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The names of the primary artists of a song or album.
std::vector<std::string> artistNames(const Value& record) {
  std::vector<std::string> out;
  auto info = record.find("more_info");
  if (info == record.end() || !info->is_object()) return out;
  auto map = info->find("artistMap");
  if (map == info->end() || !map->is_object()) return out;
  auto primary = map->find("primary_artists");
  if (primary == map->end() || !primary->is_array()) return out;
  for (const auto& artist : *primary) {
    if (artist.is_object()) out.push_back(recordText(artist, "name"));
  }
  return out;
}

std::string albumName(const Value& record) {
  auto info = record.find("more_info");
  return info != record.end() && info->is_object() ? recordText(*info, "album") : std::string();
}

bool contains(const std::string& haystack, const std::string& needle) {
  return !haystack.empty() && lowerAscii(haystack).find(needle) != std::string::npos;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return lowerAscii(text).rfind(prefix, 0) == 0;
}

struct Group {
  const char* source;
  const char* title;
  const char* mediaType;
  std::vector<const Value*> matches;
};

}  // namespace

Value autocompleteAnswer(const Catalogue& catalogue, const std::string& rawQuery) {
  Value answer = {{"modules", Value::array()}};
  const std::string query = lowerAscii(trimmed(rawQuery));
  if (query.empty()) return answer;

  Group songs{"songs", "Songs", "song", {}};
  Group albums{"albums", "Albums", "album", {}};
  Group artists{"artists", "Artists", "artist", {}};
  Group playlists{"playlists", "Playlists", "playlist", {}};

  for (const Value* song : catalogue.ofType("song")) {
    bool hit = contains(recordText(*song, "title"), query) || contains(albumName(*song), query);
    for (const auto& name : artistNames(*song)) hit = hit || contains(name, query);
    if (hit) songs.matches.push_back(song);
  }
  for (const Value* album : catalogue.ofType("album")) {
    bool hit = contains(recordText(*album, "title"), query);
    for (const auto& name : artistNames(*album)) hit = hit || contains(name, query);
    if (hit) albums.matches.push_back(album);
  }
  for (const Value* artist : catalogue.ofType("artist")) {
    if (contains(recordText(*artist, "title"), query) || contains(recordText(*artist, "name"), query)) {
      artists.matches.push_back(artist);
    }
  }
  for (const Value* playlist : catalogue.ofType("playlist")) {
    if (contains(recordText(*playlist, "title"), query)) playlists.matches.push_back(playlist);
  }

  auto tileOf = [&](const Value* record) { return catalogue.tile(recordText(*record, "id")); };

  // The top result: the first title that starts with the query, artists first.
  const Value* top = nullptr;
  for (Group* group : {&artists, &songs, &albums, &playlists}) {
    for (const Value* record : group->matches) {
      if (startsWith(recordText(*record, "title"), query)) {
        top = record;
        break;
      }
    }
    if (top) break;
  }

  int position = 1;
  auto module = [&](const char* source, const char* title) {
    return Value{{"source", source},       {"position", position++}, {"scroll_type", kListLayout},
                 {"title", title},         {"subtitle", ""}};
  };
  if (top) {
    answer["modules"].push_back(module("topquery", "Top Result"));
    answer["topquery"] = Value::array({tileOf(top)});
  }
  for (Group* group : {&songs, &albums, &artists, &playlists}) {
    if (group->matches.empty()) continue;
    Value entry = module(group->source, group->title);
    Value items = Value::array();
    for (std::size_t i = 0; i < group->matches.size() && i < kAutocompleteGroupLimit; ++i) {
      items.push_back(tileOf(group->matches[i]));
    }
    if (group->matches.size() > kAutocompleteGroupLimit) {
      entry["showMore"] = {{"type", group->mediaType}, {"params", {{"query", rawQuery}}}};
    }
    answer["modules"].push_back(std::move(entry));
    answer[group->source] = std::move(items);
  }
  return answer;
}

}  // namespace melvo::localservice
