/*
 * Loads a folder of JSON files into an in-memory catalogue and answers lookups on it. Loading runs
 * in a fixed order: read the files, fill in the base URL, encipher the stream URLs, replace "@id"
 * references by copies of the records, then derive counts, tokens and artist lists. The order
 * matters because a reference becomes a copy: a change made to a record after that step does not
 * reach the copies already placed elsewhere. The const lookups then read what load built, by id,
 * type, token or document name. When load finds a problem it returns nullopt, never a partly
 * filled catalogue.
 */
#include "melvo/localservice/catalogue.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/crypto/base64.h"
#include "platform/crypto/cipher.h"

namespace melvo::localservice {
namespace crypto = melvo::platform::crypto;

namespace {

constexpr const char* kBasePlaceholder = "{base}";
constexpr const char* kMoreInfo = "more_info";
constexpr const char* kStreamUrlKey = "encrypted_media_url";
constexpr int kMaxReferenceDepth = 8;

// Kinds that travel in full wherever they are referenced (they are what the player queues).
const std::set<std::string>& fullKinds() {
  static const std::set<std::string> kinds = {"song", "episode", "video"};
  return kinds;
}
// Kinds whose record carries a track list.
const std::set<std::string>& listKinds() {
  static const std::set<std::string> kinds = {"album", "playlist", "chart", "mix"};
  return kinds;
}

// A missing key, a value that is not a string and a non-object all give "", so callers cannot tell
// them from an empty text.
std::string textOf(const Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, so the loop would never end.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Continues after the inserted text, so a replacement that itself contains the search text is
    // not replaced again.
    pos += to.size();
  }
}

// Walks arrays and objects to their string values; object keys stay as they are.
void substituteBase(Value& value, const std::string& baseUrl) {
  if (value.is_string()) {
    auto text = value.get<std::string>();
    if (text.find(kBasePlaceholder) != std::string::npos) {
      replaceAll(text, kBasePlaceholder, baseUrl);
      value = text;
    }
  } else if (value.is_array() || value.is_object()) {
    for (auto& child : value) substituteBase(child, baseUrl);
  }
}

// The last path component of a URL ("" when none).
std::string lastPathComponent(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.pop_back();
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(slash + 1);
}

bool readJsonFile(const std::filesystem::path& file, Value& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  // Comments in the files are accepted, and a syntax error gives a discarded value instead of an
  // exception.
  out = Value::parse(buffer.str(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (out.is_discarded()) {
    if (error) *error = "not valid JSON: " + file.string();
    return false;
  }
  return true;
}

// Looks at primary_artists alone. It compares the ids of artist objects, so "@id" entries must
// already be expanded when it is called.
bool namesArtist(const Value& record, const std::string& artistId) {
  auto moreInfo = record.find(kMoreInfo);
  if (moreInfo == record.end() || !moreInfo->is_object()) return false;
  auto map = moreInfo->find("artistMap");
  if (map == moreInfo->end() || !map->is_object()) return false;
  auto primary = map->find("primary_artists");
  if (primary == map->end() || !primary->is_array()) return false;
  return std::any_of(primary->begin(), primary->end(),
                     [&](const Value& artist) { return textOf(artist, "id") == artistId; });
}

}  // namespace

// Reads a number or the leading digits of a text: 3.7 and "3.7" give 3, "+12" and "12abc" give 12.
// Other kinds of value give 0.
long long catalogueInteger(const Value& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number()) return static_cast<long long>(value.get<double>());
  if (!value.is_string()) return 0;
  const std::string& text = value.get_ref<const std::string&>();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;  // from_chars takes a minus sign only
  long long number = 0;
  std::from_chars(begin, end, number);  // no digits or out of range: number stays 0
  return number;
}

// Shared by load, while it expands references, and by Catalogue::tile, so both make tiles with the
// same keys removed. "list_count" is not among them and stays in a tile.
const std::vector<std::string>& tileDroppedKeys() {
  static const std::vector<std::string> keys = {
      "list",       "modules",  "topSongs",    "topAlbums",    "episodes",    "seasons",
      "whats_hot",  "quick_stations", "top_playlists", "top_songs", "new_notable",
      "exclusive",  "top_shows", "bio"};
  return keys;
}

// DES in ECB mode, then Base64. A key of the wrong size or a failed encryption gives "".
std::string encipherStreamUrl(const std::string& clearUrl, const std::string& key) {
  if (key.size() != crypto::kDesKeySize) return {};
  auto cipher = crypto::desEcbEncrypt(crypto::asBytes(key), crypto::asBytes(clearUrl));
  if (!cipher) return {};
  return crypto::base64Encode(*cipher);
}

// Takes the steps of encipherStreamUrl in reverse, but reports failure as nullopt, since "" can be
// a real result.
std::optional<std::string> decipherStreamUrl(const std::string& enciphered, const std::string& key) {
  if (key.size() != crypto::kDesKeySize) return std::nullopt;
  auto bytes = crypto::base64Decode(enciphered);
  auto plain = crypto::desEcbDecrypt(crypto::asBytes(key), bytes);
  if (!plain) return std::nullopt;
  return crypto::toString(*plain);
}

std::optional<Catalogue> Catalogue::load(const CatalogueLoadOptions& options, std::string* error) {
  Catalogue cat;
  cat.baseUrl_ = options.baseUrl;
  cat.streamUrlKey_ = options.streamUrlKey;
  // Checked before any file is read, because encipherStreamUrl would otherwise put "" in place of
  // the stream URLs.
  if (options.streamUrlKey.size() != crypto::kDesKeySize) {
    if (error) *error = "the stream URL key must be 8 characters";
    return std::nullopt;
  }

  std::error_code ec;
  if (!std::filesystem::is_directory(options.dir, ec)) {
    if (error) *error = "no catalogue folder at " + options.dir.string();
    return std::nullopt;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(options.dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order. Sorting makes order_, and with it ofType and the
  // derived artist lists, the same on every run.
  std::sort(files.begin(), files.end());

  // 1. Read every file; records by id, documents by name.
  std::map<std::string, Value> raw;
  for (const auto& file : files) {
    Value content;
    if (!readJsonFile(file, content, error)) return std::nullopt;
    if (content.is_object()) {
      // An object file is a document named by its stem: "home.json" is found as document("home").
      cat.documents_[file.stem().string()] = std::move(content);
      continue;
    }
    if (!content.is_array()) {
      if (error) *error = "neither a record list nor a document: " + file.string();
      return std::nullopt;
    }
    for (auto& record : content) {
      std::string id = textOf(record, "id");
      // An id that is a number counts as missing here, since textOf reads strings only.
      if (id.empty() || textOf(record, "type").empty()) {
        if (error) *error = "a record without id or type in " + file.string();
        return std::nullopt;
      }
      if (raw.count(id)) {
        if (error) *error = "duplicate id " + id + " in " + file.string();
        return std::nullopt;
      }
      raw[id] = std::move(record);
      cat.order_.push_back(id);
    }
  }

  // 2. Base URL, then the stream URL cipher.
  for (auto& [id, record] : raw) {
    // Must come before enciphering: a placeholder inside an enciphered URL could no longer be
    // found.
    substituteBase(record, options.baseUrl);
    auto moreInfo = record.find(kMoreInfo);
    if (moreInfo != record.end() && moreInfo->is_object()) {
      auto url = moreInfo->find(kStreamUrlKey);
      if (url != moreInfo->end() && url->is_string() && !url->get<std::string>().empty()) {
        std::string clear = url->get<std::string>();
        // The clear text is kept by id for clearStreamUrl; the record itself carries only the
        // enciphered form from here on.
        cat.clearStreamUrls_[id] = clear;
        *url = encipherStreamUrl(clear, options.streamUrlKey);
      }
    }
  }
  for (auto& [name, document] : cat.documents_) substituteBase(document, options.baseUrl);

  // 3. References. A record's full form expands its own references; its tile form drops the
  // heavy keys first, so tiles never pull in track lists.
  std::string referenceError;
  // Declared ahead of its body because the three functions call each other: full calls expand,
  // expand calls tileOf, and tileOf calls full or expand.
  std::function<void(Value&, int)> expand;
  std::map<std::string, Value> expanded;
  std::set<std::string> expanding;
  std::function<const Value*(const std::string&, int)> full = [&](const std::string& id,
                                                                  int depth) -> const Value* {
    // Each record is expanded once in full; later references copy the stored result.
    if (auto it = expanded.find(id); it != expanded.end()) return &it->second;
    auto rawIt = raw.find(id);
    if (rawIt == raw.end()) return nullptr;
    // A song whose array leads back to "@" and its own id meets itself in expanding and fails here
    // instead of recursing without end.
    if (expanding.count(id) || depth > kMaxReferenceDepth) {
      referenceError = "reference cycle through " + id;
      return nullptr;
    }
    expanding.insert(id);
    Value copy = rawIt->second;
    expand(copy, depth + 1);
    expanding.erase(id);
    return &(expanded[id] = std::move(copy));
  };
  // Kinds in fullKinds go through full and its cycle check. Tiles of other kinds are built anew
  // for each reference, and only the depth limit stops a cycle among them.
  auto tileOf = [&](const std::string& id, int depth) -> Value {
    auto rawIt = raw.find(id);
    if (rawIt == raw.end()) return nullptr;
    if (fullKinds().count(textOf(rawIt->second, "type"))) {
      const Value* record = full(id, depth);
      return record ? *record : Value();
    }
    Value tile = rawIt->second;
    for (const auto& key : tileDroppedKeys()) tile.erase(key);
    expand(tile, depth + 1);
    return tile;
  };
  // Only strings that are array elements count as references; "@id" as the direct value of an
  // object member stays text. Depth grows per reference followed, not per level of JSON nesting.
  expand = [&](Value& value, int depth) {
    if (!referenceError.empty()) return;
    if (value.is_object()) {
      for (auto& child : value) expand(child, depth);
      return;
    }
    if (!value.is_array()) return;
    for (auto& element : value) {
      if (element.is_string()) {
        const auto& text = element.get_ref<const std::string&>();
        if (text.size() > 1 && text[0] == '@') {
          // A copy, because assigning to element below destroys the string that text refers to.
          std::string id = text.substr(1);
          if (!raw.count(id)) {
            referenceError = "reference to an unknown record " + text;
            return;
          }
          // A record's own references are at depth 1, those in a tile it pulls in at depth 2, so a
          // chain of eight tiles passes and a ninth fails.
          if (depth > kMaxReferenceDepth) {
            referenceError = "references nested too deep at " + text;
            return;
          }
          element = tileOf(id, depth);
          if (!referenceError.empty()) return;
        }
      } else {
        expand(element, depth);
      }
    }
  };
  for (const auto& id : cat.order_) full(id, 0);
  for (auto& [name, document] : cat.documents_) expand(document, 0);
  // After the first error expand returns at once, leaving records half expanded, so this check
  // must come before they are moved into the catalogue.
  if (!referenceError.empty()) {
    if (error) *error = referenceError;
    return std::nullopt;
  }
  cat.records_ = std::move(expanded);

  // 4. Derived fields.
  for (auto& [id, record] : cat.records_) {
    std::string type = textOf(record, "type");
    // Written as a string, and a count given in the file wins.
    if (listKinds().count(type) && record.contains("list") && record["list"].is_array() &&
        !record.contains("list_count")) {
      record["list_count"] = std::to_string(record["list"].size());
    }
    std::string perma = textOf(record, "perma_url");
    std::string token = lastPathComponent(perma);
    // emplace does not overwrite: if two records share a token, the one whose id sorts first keeps
    // it.
    if (!token.empty()) cat.tokens_.emplace(token, id);
  }
  // Runs last because it needs expanded songs and albums in records_. Lists given in the file are
  // kept, even empty ones.
  for (const auto& id : cat.order_) {
    Value& artist = cat.records_[id];
    if (textOf(artist, "type") != "artist") continue;
    if (!artist.contains("topSongs")) {
      Value songs = Value::array();
      for (const auto& other : cat.order_) {
        const Value& record = cat.records_[other];
        if (textOf(record, "type") == "song" && namesArtist(record, id)) songs.push_back(record);
      }
      artist["topSongs"] = {{"songs", songs}, {"total", songs.size()}};
    }
    if (!artist.contains("topAlbums")) {
      Value albums = Value::array();
      for (const auto& other : cat.order_) {
        const Value& record = cat.records_[other];
        if (textOf(record, "type") == "album" && namesArtist(record, id)) {
          // Albums go in as tiles, without their track lists, while songs above are copied whole.
          albums.push_back(cat.tile(other));
        }
      }
      artist["topAlbums"] = {{"albums", albums}, {"total", albums.size()}};
    }
  }
  return cat;
}

const Value* Catalogue::find(const std::string& id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

// A record of another type is treated like an unknown id.
const Value* Catalogue::find(const std::string& id, const std::string& type) const {
  const Value* record = find(id);
  if (!record || textOf(*record, "type") != type) return nullptr;
  return record;
}

const Value* Catalogue::findByToken(const std::string& token) const {
  auto it = tokens_.find(token);
  return it == tokens_.end() ? nullptr : find(it->second);
}

// An unknown id gives a JSON null. The result is a copy, so changing it leaves the catalogue
// untouched.
Value Catalogue::tile(const std::string& id) const {
  const Value* record = find(id);
  if (!record) return nullptr;
  if (fullKinds().count(textOf(*record, "type"))) return *record;
  Value tile = *record;
  for (const auto& key : tileDroppedKeys()) tile.erase(key);
  return tile;
}

// Follows load order: files by name, then position in the file. The pointers refer to records the
// catalogue owns and must not outlive it.
std::vector<const Value*> Catalogue::ofType(const std::string& type) const {
  std::vector<const Value*> out;
  for (const auto& id : order_) {
    const Value* record = find(id);
    if (record && textOf(*record, "type") == type) out.push_back(record);
  }
  return out;
}

// An unknown name gives a shared empty object, so callers can look up members without checking
// first.
const Value& Catalogue::document(const std::string& name) const {
  static const Value empty = Value::object();
  auto it = documents_.find(name);
  return it == documents_.end() ? empty : it->second;
}

std::optional<std::string> Catalogue::clearStreamUrl(const std::string& id) const {
  auto it = clearStreamUrls_.find(id);
  if (it == clearStreamUrls_.end()) return std::nullopt;
  return it->second;
}

}  // namespace melvo::localservice
