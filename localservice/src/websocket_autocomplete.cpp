// The autocomplete answer of the websocket endpoint, from an index of the catalogue built once.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/websocket_endpoint.h"

namespace melvo::localservice {

namespace {

// Turns catalogue records into lower-cased search entries, then answers a query by a plain
// substring scan over them. The constructor fills one list per media type, and answer() only reads
// those lists, so one index can serve many queries. Within answer() a query is normalised, matched
// against each group, searched for a single top result and written out as numbered modules, each
// with its items under the module's source name.
constexpr const char* kListLayout = "cells_standard";

// The cast matters: std::tolower is undefined for a negative char, which a UTF-8 byte can be.
std::string lowerAscii(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Narrows the half-open range [b, e) from both ends: "  Love " gives b=2, e=6 and "Love".
// All-blank text ends with b == e and gives an empty string.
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
  // Each level is checked before stepping into it, so a record lacking the map, or holding another
  // type there, yields no names.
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

// A record's searchable texts, lower-cased: its title first.
AutocompleteIndex::Entry entryOf(const Catalogue& catalogue, const Value& record, std::vector<std::string> texts) {
  AutocompleteIndex::Entry entry;
  for (auto& text : texts) {
    if (!text.empty()) entry.texts.push_back(lowerAscii(std::move(text)));
  }
  // Kept apart from texts because an empty title is dropped there, which would leave another text
  // in first place.
  entry.title = lowerAscii(recordText(record, "title"));
  entry.tile = catalogue.tile(recordText(record, "id"));
  return entry;
}

// The query must be lower-cased and non-empty, as an empty one is found in every text. It has to
// lie within one text: words split between title and artist do not match.
bool entryMatches(const AutocompleteIndex::Entry& entry, const std::string& query) {
  for (const auto& text : entry.texts) {
    if (text.find(query) != std::string::npos) return true;
  }
  return false;
}

// Lives for one answer() call; matches points into the index's own lists.
struct Group {
  const char* source;
  const char* title;
  const char* mediaType;
  const std::vector<AutocompleteIndex::Entry>* entries;
  std::vector<const AutocompleteIndex::Entry*> matches;
};

}  // namespace

// Entries keep the order the catalogue gives, and since matches are not ranked, that is also the
// order of the results.
AutocompleteIndex::AutocompleteIndex(const Catalogue& catalogue) {
  // Songs and videos also by their album's and artists' names.
  const auto byTitleAlbumAndArtists = [&](const char* type, std::vector<Entry>& into) {
    for (const Value* record : catalogue.ofType(type)) {
      std::vector<std::string> texts = artistNames(*record);
      texts.insert(texts.begin(), {recordText(*record, "title"), albumName(*record)});
      into.push_back(entryOf(catalogue, *record, std::move(texts)));
    }
  };
  byTitleAlbumAndArtists("song", songs_);
  byTitleAlbumAndArtists("video", videos_);
  for (const Value* album : catalogue.ofType("album")) {
    std::vector<std::string> texts = artistNames(*album);
    texts.insert(texts.begin(), recordText(*album, "title"));
    albums_.push_back(entryOf(catalogue, *album, std::move(texts)));
  }
  for (const Value* artist : catalogue.ofType("artist")) {
    artists_.push_back(entryOf(catalogue, *artist, {recordText(*artist, "title"), recordText(*artist, "name")}));
  }
  for (const Value* playlist : catalogue.ofType("playlist")) {
    playlists_.push_back(entryOf(catalogue, *playlist, {recordText(*playlist, "title")}));
  }
}

Value AutocompleteIndex::answer(const std::string& rawQuery) const {
  Value answer = {{"modules", Value::array()}};
  const std::string query = lowerAscii(trimmed(rawQuery));
  if (query.empty()) return answer;

  Group songs{"songs", "Songs", "song", &songs_, {}};
  Group albums{"albums", "Albums", "album", &albums_, {}};
  Group artists{"artists", "Artists", "artist", &artists_, {}};
  Group playlists{"playlists", "Playlists", "playlist", &playlists_, {}};
  Group videos{"videos", "Videos", "video", &videos_, {}};
  Group* const groups[] = {&songs, &albums, &artists, &playlists, &videos};
  for (Group* group : groups) {
    for (const Entry& entry : *group->entries) {
      // Collects past the display limit, because the full count decides on "showMore" and the top
      // result may lie further down.
      if (entryMatches(entry, query)) group->matches.push_back(&entry);
    }
  }

  // The top result: the first title that starts with the query, artists first.
  const Entry* top = nullptr;
  for (Group* group : {&artists, &songs, &albums, &playlists, &videos}) {
    for (const Entry* entry : group->matches) {
      // With start position 0, rfind tests the prefix only. For "ad", an artist "adele" wins over
      // a song "ad astra", as artists are tried first.
      if (entry->title.rfind(query, 0) == 0) {
        top = entry;
        break;
      }
    }
    if (top) break;
  }

  // Shared by the lambda's calls: with a top result, songs and artists but no albums, the
  // positions are 1, 2 and 3.
  int position = 1;
  auto module = [&](const char* source, const char* title) {
    return Value{{"source", source},       {"position", position++}, {"scroll_type", kListLayout},
                 {"title", title},         {"subtitle", ""}};
  };
  if (top) {
    answer["modules"].push_back(module("topquery", "Top Result"));
    answer["topquery"] = Value::array({top->tile});
  }
  for (Group* group : groups) {
    // Skipped before module() is called, so an empty group uses up no position.
    if (group->matches.empty()) continue;
    Value entry = module(group->source, group->title);
    Value items = Value::array();
    for (std::size_t i = 0; i < group->matches.size() && i < kAutocompleteGroupLimit; ++i) {
      items.push_back(group->matches[i]->tile);
    }
    // Exactly the limit shows everything and needs no link.
    if (group->matches.size() > kAutocompleteGroupLimit) {
      // The params travel back in "search.getMoreResults", which reads the group from "type".
      entry["showMore"] = {{"type", group->mediaType}, {"params", {{"query", rawQuery}, {"type", group->source}}}};
    }
    answer["modules"].push_back(std::move(entry));
    answer[group->source] = std::move(items);
  }
  return answer;
}

Value autocompleteAnswer(const Catalogue& catalogue, const std::string& query) {
  return AutocompleteIndex(catalogue).answer(query);
}

}  // namespace melvo::localservice
