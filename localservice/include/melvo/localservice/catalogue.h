#pragma once
// The sample catalogue of the local service, loaded from resources/catalogue/*.json.
//
// Files:
//  - A file whose top level is an array holds content records in the service's JSON shape
//    (songs.json, albums.json, playlists.json, ...). Every record has a string "id" (unique
//    across the catalogue) and a "type".
//  - A file whose top level is an object is a named document (launch.json, home.json,
//    browse.json), looked up by its file name without extension.
//
// While loading:
//  - "{base}" inside any text becomes the service's base URL, so artwork and media URLs point
//    back at the running service;
//  - each clear stream URL under more_info.encrypted_media_url is enciphered (DES-ECB, PKCS#7,
//    Base64) with the configured key, as the service sends it;
//  - a text "@<id>" inside an array stands for the record with that id: songs, episodes and
//    videos in full, other kinds as tiles (without their track lists and page lists);
//  - albums, playlists, charts and mixes get list_count from their list when it is missing;
//    artists get topSongs and topAlbums from the songs and albums that name them as primary
//    artist, when the file gives none.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::localservice {

struct CatalogueLoadOptions {
  std::filesystem::path dir;  // resources/catalogue
  std::string baseUrl;        // replaces "{base}"
  std::string streamUrlKey;   // key of the stream URL cipher
};

class Catalogue {
 public:
  // Loads and prepares every file of the folder. nullopt with `error` set when a file is not
  // valid JSON, a record has no id or type, an id repeats or a reference names no record.
  static std::optional<Catalogue> load(const CatalogueLoadOptions& options, std::string* error);

  // The full record of that id, or nullptr.
  const Value* find(const std::string& id) const;
  // The full record of that id when its "type" is `type`, or nullptr.
  const Value* find(const std::string& id, const std::string& type) const;
  // The record whose perma_url ends with the path component `token`, or nullptr.
  const Value* findByToken(const std::string& token) const;
  // The tile form of a record (what lists and modules carry), or null when unknown.
  Value tile(const std::string& id) const;
  // All records of a type, in file order.
  std::vector<const Value*> ofType(const std::string& type) const;
  // A named document (for example "launch"); an empty object when there is none.
  const Value& document(const std::string& name) const;

  // The clear stream URL of a record as written in the catalogue (for tests).
  std::optional<std::string> clearStreamUrl(const std::string& id) const;
  const std::string& streamUrlKey() const { return streamUrlKey_; }
  const std::string& baseUrl() const { return baseUrl_; }
  std::size_t size() const { return order_.size(); }

 private:
  std::map<std::string, Value> records_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> tokens_;
  std::map<std::string, Value> documents_;
  std::map<std::string, std::string> clearStreamUrls_;
  std::string streamUrlKey_;
  std::string baseUrl_;
};

// Stream URL cipher of the service: DES-ECB with PKCS#7 padding under the 8 ASCII bytes of
// `key`, then Base64. An empty text when the key is not 8 bytes.
std::string encipherStreamUrl(const std::string& clearUrl, const std::string& key);
// The reverse, for tests; nullopt for damaged text or a wrong key.
std::optional<std::string> decipherStreamUrl(const std::string& enciphered, const std::string& key);

// Keys removed from a record to make its tile form.
const std::vector<std::string>& tileDroppedKeys();

// A record's whole number: an integer as it is, another number cut toward zero, a text's leading
// decimal digits (after one sign); 0 for anything else.
long long catalogueInteger(const Value& value);

}  // namespace melvo::localservice
