/*
 * Decodes the JSON of a listening recap into shared, read-only records and encodes such records
 * back to JSON. Decoding descends from the feed to its data, sections, pages and page details, and
 * each level reads its object through a RecapFields that remembers the first failure. That failure
 * stops the whole decode and gains a piece of path at each level on the way up, so the caller sees
 * something like "data.data[2].pages[0].type". Encoding walks the same tree and writes the same
 * keys, leaving out optional texts that are not set. The enumeration tables serve both directions,
 * which keeps the two spellings equal.
 */
#include "modules/listening_recap.h"

#include <array>
#include <utility>

#include "platform/runtime/value.h"

namespace melvo::recap {

namespace {

// The path of an element below `parent`.
std::string recapElementPath(const std::string& parent, std::size_t index) {
  // The index counts from zero: "pages" and 2 give "pages[2]".
  return parent + "[" + std::to_string(index) + "]";
}

// An error found inside a nested value, its path put below the nested value's own.
DecodingError recapNested(DecodingError error, const std::string& where) {
  // An empty path means that the nested value itself was at fault, for instance because it was not
  // an object, so the error belongs to `where`.
  if (error.path.empty()) {
    error.path = where;
  } else if (error.path.front() == '[') {
    // An index attaches without a dot: "[1].title" below "songs" becomes "songs[1].title", while a
    // plain "title" below "data" becomes "data.title".
    error.path = where + error.path;
  } else {
    error.path = where + "." + error.path;
  }
  return error;
}

// Reads the fields of one JSON object in order; the first failure is kept and every later read
// does nothing (answers a default), so a record either decodes whole or reports that failure.
class RecapFields {
 public:
  // Keeps a reference to the JSON, which must outlive this reader. A value that is not an object
  // fails at once with an empty path, and all later reads are then skipped.
  explicit RecapFields(const Value& json) : json_(json) {
    if (!json_.is_object()) fail(DecodingError::Kind::typeMismatch, "");
  }

  bool failed() const { return error_.has_value(); }
  // Call it only after failed() has answered true, since it dereferences the optional without a
  // check.
  const DecodingError& error() const { return *error_; }

  // A null under the key counts as present and is reported as a wrong type, not as a missing key.
  // The empty string returned on failure looks like a real empty value, so only failed() tells
  // them apart.
  std::string string(const char* key) {
    const Value* v = required(key);
    if (!v) return {};
    if (!v->is_string()) {
      fail(DecodingError::Kind::typeMismatch, key);
      return {};
    }
    return v->get<std::string>();
  }

  // Missing and null both give none, but a present value of another type fails the record. That is
  // the difference from tolerantString().
  std::optional<std::string> optionalString(const char* key) {
    const Value* v = optional(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      fail(DecodingError::Kind::typeMismatch, key);
      return std::nullopt;
    }
    return v->get<std::string>();
  }

  // A string when it is one; anything else (or nothing) gives none, never an error.
  std::optional<std::string> tolerantString(const char* key) {
    const Value* v = optional(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  }

  // The false returned on failure cannot be told from a real false without asking failed().
  bool boolean(const char* key) {
    const Value* v = required(key);
    if (!v) return false;
    if (!v->is_boolean()) {
      fail(DecodingError::Kind::typeMismatch, key);
      return false;
    }
    return v->get<bool>();
  }

  // A string raw value of an enumeration.
  template <class E, class Parse>
  E enumeration(const char* key, Parse parse) {
    // The text is read first, so a missing key or a wrong type keeps its own error; dataCorrupted
    // is left for a string that `parse` does not know.
    const std::string raw = string(key);
    // E{} is only a placeholder with the number zero. Callers must check failed() before they
    // branch on the result, as PageData::decode does.
    if (failed()) return E{};
    const std::optional<E> value = parse(raw);
    if (!value) {
      fail(DecodingError::Kind::dataCorrupted, key);
      return E{};
    }
    return *value;
  }

  // A nested value; `decode` answers Decoded<X>.
  template <class Decode>
  auto nested(const char* key, Decode decode) -> std::decay_t<decltype(*decode(std::declval<const Value&>()))> {
    using X = std::decay_t<decltype(*decode(std::declval<const Value&>()))>;
    // X is the type inside the Decoded that `decode` returns. Null here covers both a missing key
    // and an earlier failure, so `decode` does not run once the record has failed.
    const Value* v = required(key);
    if (!v) return X{};
    auto decoded = decode(*v);
    if (!decoded.ok()) {
      // Assigned directly instead of through fail(), because the inner error already has its kind
      // and path. It cannot overwrite an earlier error: required() would have answered null in
      // that case.
      error_ = recapNested(decoded.error(), key);
      return X{};
    }
    return decoded.value();
  }

  // An array, each element decoded in order.
  template <class Decode>
  auto list(const char* key, Decode decode) -> std::vector<std::decay_t<decltype(*decode(std::declval<const Value&>()))>> {
    using X = std::decay_t<decltype(*decode(std::declval<const Value&>()))>;
    // No X is ever default-constructed in this method, so an element type needs no default
    // constructor.
    std::vector<X> out;
    const Value* v = required(key);
    if (!v) return out;
    if (!v->is_array()) {
      fail(DecodingError::Kind::typeMismatch, key);
      return out;
    }
    // Stops at the first bad element and drops those already decoded, so a list is never partly
    // filled. A fourth song without a title is reported as "songs[3].title". An empty array is
    // accepted and gives an empty list.
    for (std::size_t i = 0; i < v->size(); ++i) {
      auto decoded = decode((*v)[i]);
      if (!decoded.ok()) {
        error_ = recapNested(decoded.error(), recapElementPath(key, i));
        return {};
      }
      out.push_back(decoded.value());
    }
    return out;
  }

 private:
  // The pointer refers into the JSON object itself and is valid only as long as that is. Null
  // means either no such key or an earlier failure.
  const Value* lookUp(const char* key) const {
    if (failed()) return nullptr;
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
  }
  const Value* required(const char* key) {
    if (failed()) return nullptr;
    // Presence is all that is tested; a null value passes and is left for the caller's type check.
    const Value* v = lookUp(key);
    if (!v) fail(DecodingError::Kind::keyNotFound, key);
    return v;
  }
  // Missing or null: nothing, and no error.
  const Value* optional(const char* key) const {
    const Value* v = lookUp(key);
    return v && !v->is_null() ? v : nullptr;
  }
  void fail(DecodingError::Kind kind, const char* key) {
    // Keeping the first error makes the order of the reads decide which of several faults is
    // reported.
    if (!error_) error_ = DecodingError{kind, key};
  }

  const Value& json_;
  std::optional<DecodingError> error_;
};

// Fills a new record of T from the object; the shared, immutable record or the first error.
template <class T, class Fill>
Decoded<std::shared_ptr<const T>> decodeRecapRecord(const Value& json, Fill fill) {
  // `fill` can read its fields one after another without checking each, because failure is tested
  // once afterwards. A partly filled record is then discarded and only the error leaves this
  // function.
  RecapFields fields(json);
  auto record = std::make_shared<T>();
  if (!fields.failed()) fill(fields, *record);
  if (fields.failed()) return fields.error();
  // The conversion to a pointer to const happens here, after the last write to the record.
  return std::shared_ptr<const T>(std::move(record));
}

// One reader for the five entity types, which share the same keys. The title is read first, so an
// object without title and subtitle reports the title.
template <class Entity>
Decoded<std::shared_ptr<const Entity>> decodeRecapEntity(const Value& json) {
  return decodeRecapRecord<Entity>(json, [](RecapFields& f, Entity& e) {
    e.title = f.string("title");
    e.subtitle = f.string("subtitle");
    e.imageUrl = f.optionalString("imageUrl");
  });
}

// An unset value leaves its key out instead of writing null; the optional reads above treat both
// alike.
void putOptional(Value& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

template <class Item>
Value encodeRecapList(const std::vector<std::shared_ptr<const Item>>& items) {
  Value out = Value::array();
  // A null item is written as an empty object, so the array keeps its length and the later items
  // their positions.
  for (const auto& item : items) out.push_back(item ? item->encode() : Value::object());
  return out;
}

// The count in the array type must match the rows. Too many rows do not compile, but a count that
// is too high leaves entries with a null name, which recapCase() would compare as text. A new case
// of the enumeration needs a row here to be read or written.
constexpr std::array<std::pair<ReplayPageType, const char*>, 3> kRecapPageTypes{{
    {ReplayPageType::blob, "blob"},
    {ReplayPageType::interactive, "interactive"},
    {ReplayPageType::lastPage, "last_page"},
}};
constexpr std::array<std::pair<ReplayAnimationType, const char*>, 4> kRecapAnimations{{
    {ReplayAnimationType::start, "start"},
    {ReplayAnimationType::blobtoblob, "blobtoblob"},
    {ReplayAnimationType::blobtointeractive, "blobtointeractive"},
    {ReplayAnimationType::blobtolastpage, "blobtolastpage"},
}};
// Spellings are matched exactly, including the capital T in "top_vekTunes".
constexpr std::array<std::pair<ReplayPageId, const char*>, 10> kRecapPageIds{{
    {ReplayPageId::homePage, "home_page"},
    {ReplayPageId::streamingDetails, "streaming_details"},
    {ReplayPageId::topSongs, "top_songs"},
    {ReplayPageId::topArtists, "top_artists"},
    {ReplayPageId::topPlaylists, "top_playlists"},
    {ReplayPageId::podcastDetails, "podcast_details"},
    {ReplayPageId::moodDetails, "mood_details"},
    {ReplayPageId::topVekTunes, "top_vekTunes"},
    {ReplayPageId::summaryDetails, "summary_details"},
    {ReplayPageId::curatedPlaylist, "curated_playlist"},
}};

// A linear, case-sensitive search; text that is not in the table gives none, which
// RecapFields::enumeration() turns into dataCorrupted.
template <class E, std::size_t N>
std::optional<E> recapCase(const std::array<std::pair<E, const char*>, N>& table, std::string_view raw) {
  for (const auto& [value, name] : table) {
    if (raw == name) return value;
  }
  return std::nullopt;
}

template <class E, std::size_t N>
std::string recapRaw(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [candidate, name] : table) {
    if (candidate == value) return name;
  }
  // A value without a row is written as an empty string, which the reading side does not
  // recognise.
  return {};
}

// The details of a last page, read as the record its page id names.
Decoded<PageData::Details> decodeLastPageDetails(ReplayPageId id, const Value& json) {
  // Each decoder returns a pointer to its own record type; this puts the pointer into the common
  // variant, whose active alternative then tells which details it holds. Errors pass through
  // unchanged, and the key "data" is put in front by the caller's nested().
  auto wrap = [&json](auto decode) -> Decoded<PageData::Details> {
    auto decoded = decode(json);
    if (!decoded.ok()) return decoded.error();
    return PageData::Details(decoded.value());
  };
  switch (id) {
    case ReplayPageId::homePage: return wrap(HomePageDetails::decode);
    case ReplayPageId::streamingDetails: return wrap(StreamingDetails::decode);
    case ReplayPageId::topSongs: return wrap(TopSongs::decode);
    case ReplayPageId::topArtists: return wrap(TopArtists::decode);
    case ReplayPageId::topPlaylists: return wrap(TopPlaylists::decode);
    case ReplayPageId::podcastDetails: return wrap(PodcastDetails::decode);
    case ReplayPageId::moodDetails: return wrap(MoodDetails::decode);
    case ReplayPageId::topVekTunes: return wrap(TopVekTunes::decode);
    case ReplayPageId::summaryDetails: return wrap(SummaryDetails::decode);
    case ReplayPageId::curatedPlaylist: return wrap(CuratedPlaylist::decode);
  }
  // Reached only for an id outside the enumeration, as each named id returns above.
  return DecodingError{DecodingError::Kind::dataCorrupted, ""};
}

}  // namespace

// ----------------------------------------------------------------------------- errors and enums

std::string DecodingError::description() const {
  // A missing type in the first page of the first section reads "missing key at
  // data.data[0].pages[0].type".
  const char* what = kind == Kind::keyNotFound    ? "missing key"
                     : kind == Kind::typeMismatch ? "wrong type"
                                                  : "value outside its table";
  return std::string(what) + " at " + (path.empty() ? std::string("the top") : path);
}

// Both booleans have a case, so the result is never empty; ReplayData::decode relies on this when
// it dereferences it.
std::optional<ReplayDataType> replayDataType(bool raw) {
  return raw ? ReplayDataType::personalised : ReplayDataType::generic;
}
bool rawValue(ReplayDataType value) { return value == ReplayDataType::personalised; }
std::optional<ReplayPageType> replayPageType(std::string_view raw) { return recapCase(kRecapPageTypes, raw); }
std::string rawValue(ReplayPageType value) { return recapRaw(kRecapPageTypes, value); }
std::optional<ReplayAnimationType> replayAnimationType(std::string_view raw) {
  return recapCase(kRecapAnimations, raw);
}
std::string rawValue(ReplayAnimationType value) { return recapRaw(kRecapAnimations, value); }
std::optional<ReplayPageId> replayPageId(std::string_view raw) { return recapCase(kRecapPageIds, raw); }
std::string rawValue(ReplayPageId value) { return recapRaw(kRecapPageIds, value); }

// ----------------------------------------------------------------------------- entities

Decoded<std::shared_ptr<const BaseEntity>> BaseEntity::decode(const Value& json) {
  return decodeRecapEntity<BaseEntity>(json);
}
Decoded<std::shared_ptr<const Song>> Song::decode(const Value& json) { return decodeRecapEntity<Song>(json); }
Decoded<std::shared_ptr<const Artist>> Artist::decode(const Value& json) { return decodeRecapEntity<Artist>(json); }
Decoded<std::shared_ptr<const Playlist>> Playlist::decode(const Value& json) {
  return decodeRecapEntity<Playlist>(json);
}
Decoded<std::shared_ptr<const Mood>> Mood::decode(const Value& json) { return decodeRecapEntity<Mood>(json); }

// Writes the keys that decodeRecapEntity() reads.
Value BaseEntity::encode() const {
  Value out{{"title", title}, {"subtitle", subtitle}};
  putOptional(out, "imageUrl", imageUrl);
  return out;
}

// ----------------------------------------------------------------------------- details

Decoded<std::shared_ptr<const HomePageDetails>> HomePageDetails::decode(const Value& json) {
  return decodeRecapRecord<HomePageDetails>(json, [](RecapFields& f, HomePageDetails& r) {
    r.title = f.string("title");
    r.header = f.string("header");
    r.firstTimeLaunch = f.boolean("firstTimeLaunch");
  });
}
Value HomePageDetails::encode() const {
  return Value{{"title", title}, {"header", header}, {"firstTimeLaunch", firstTimeLaunch}};
}

Decoded<std::shared_ptr<const BlobDetails>> BlobDetails::decode(const Value& json) {
  return decodeRecapRecord<BlobDetails>(json, [](RecapFields& f, BlobDetails& r) {
    r.title = f.string("title");
    // A header of the wrong type is dropped and the page still decodes, whereas a bad title fails
    // it. Encoding such a record then leaves the header out.
    r.header = f.tolerantString("header");
  });
}
Value BlobDetails::encode() const {
  Value out{{"title", title}};
  putOptional(out, "header", header);
  return out;
}

Decoded<std::shared_ptr<const Option>> Option::decode(const Value& json) {
  return decodeRecapRecord<Option>(json, [](RecapFields& f, Option& r) {
    r.title = f.string("title");
    r.isCorrect = f.boolean("isCorrect");
    r.imageUrl = f.optionalString("imageUrl");
  });
}
Value Option::encode() const {
  Value out{{"title", title}, {"isCorrect", isCorrect}};
  putOptional(out, "imageUrl", imageUrl);
  return out;
}

Decoded<std::shared_ptr<const InteractiveDetails>> InteractiveDetails::decode(const Value& json) {
  return decodeRecapRecord<InteractiveDetails>(json, [](RecapFields& f, InteractiveDetails& r) {
    r.question = f.string("question");
    // One bad option fails the whole page, for example at "options[1].isCorrect". Neither an empty
    // list nor the number of correct options is checked.
    r.options = f.list("options", Option::decode);
    // The texts from here on may each be absent or null without failing the page.
    r.interactiveRight = f.optionalString("interactiveRight");
    r.interactiveWrong = f.optionalString("interactiveWrong");
    r.interactiveAnswer = f.optionalString("interactiveAnswer");
    r.footer = f.optionalString("footer");
  });
}
Value InteractiveDetails::encode() const {
  Value out{{"question", question}, {"options", encodeRecapList(options)}};
  putOptional(out, "interactiveRight", interactiveRight);
  putOptional(out, "interactiveWrong", interactiveWrong);
  putOptional(out, "interactiveAnswer", interactiveAnswer);
  putOptional(out, "footer", footer);
  return out;
}

// All seven fields are required strings, the hours included: a JSON number under "totStrmHrs" is a
// wrong type and is not converted.
Decoded<std::shared_ptr<const StreamingDetails>> StreamingDetails::decode(const Value& json) {
  return decodeRecapRecord<StreamingDetails>(json, [](RecapFields& f, StreamingDetails& r) {
    r.title = f.string("title");
    r.totStrmHrs = f.string("totStrmHrs");
    r.totStrmHrsSubtitle = f.string("totStrmHrsSubtitle");
    r.mostActMon = f.string("mostActMon");
    r.mostActMonSubtitle = f.string("mostActMonSubtitle");
    r.firstClickPlayDate = f.string("firstClickPlayDate");
    r.firstClickPlayDateSubtitle = f.string("firstClickPlayDateSubtitle");
  });
}
Value StreamingDetails::encode() const {
  return Value{{"title", title},
               {"totStrmHrs", totStrmHrs},
               {"totStrmHrsSubtitle", totStrmHrsSubtitle},
               {"mostActMon", mostActMon},
               {"mostActMonSubtitle", mostActMonSubtitle},
               {"firstClickPlayDate", firstClickPlayDate},
               {"firstClickPlayDateSubtitle", firstClickPlayDateSubtitle}};
}

Decoded<std::shared_ptr<const TopSongs>> TopSongs::decode(const Value& json) {
  return decodeRecapRecord<TopSongs>(json, [](RecapFields& f, TopSongs& r) {
    r.title = f.string("title");
    // The array order is kept, and an entry cannot be skipped: one bad song fails the list.
    r.songs = f.list("songs", Song::decode);
  });
}
Value TopSongs::encode() const { return Value{{"title", title}, {"songs", encodeRecapList(songs)}}; }

Decoded<std::shared_ptr<const TopArtists>> TopArtists::decode(const Value& json) {
  return decodeRecapRecord<TopArtists>(json, [](RecapFields& f, TopArtists& r) {
    r.title = f.string("title");
    r.artists = f.list("artists", Artist::decode);
  });
}
Value TopArtists::encode() const { return Value{{"title", title}, {"artists", encodeRecapList(artists)}}; }

Decoded<std::shared_ptr<const TopPlaylists>> TopPlaylists::decode(const Value& json) {
  return decodeRecapRecord<TopPlaylists>(json, [](RecapFields& f, TopPlaylists& r) {
    r.title = f.string("title");
    r.playlists = f.list("playlists", Playlist::decode);
  });
}
Value TopPlaylists::encode() const { return Value{{"title", title}, {"playlists", encodeRecapList(playlists)}}; }

Decoded<std::shared_ptr<const PodcastDetails>> PodcastDetails::decode(const Value& json) {
  return decodeRecapRecord<PodcastDetails>(json, [](RecapFields& f, PodcastDetails& r) {
    r.title = f.string("title");
    r.podcast = f.string("podcast");
    r.streamTime = f.string("streamTime");
    // Required here, unlike the image of a song or an artist, so a missing or null one fails the
    // page.
    r.imageUrl = f.string("imageUrl");
  });
}
Value PodcastDetails::encode() const {
  return Value{{"title", title}, {"podcast", podcast}, {"streamTime", streamTime}, {"imageUrl", imageUrl}};
}

Decoded<std::shared_ptr<const MoodDetails>> MoodDetails::decode(const Value& json) {
  return decodeRecapRecord<MoodDetails>(json, [](RecapFields& f, MoodDetails& r) {
    r.title = f.string("title");
    r.moods = f.list("moods", Mood::decode);
  });
}
Value MoodDetails::encode() const { return Value{{"title", title}, {"moods", encodeRecapList(moods)}}; }

Decoded<std::shared_ptr<const TopVekTunes>> TopVekTunes::decode(const Value& json) {
  return decodeRecapRecord<TopVekTunes>(json, [](RecapFields& f, TopVekTunes& r) {
    r.title = f.string("title");
    r.vekTune = f.string("vekTune");
    r.vekTuneSubtitle = f.string("vekTuneSubtitle");
    r.imageUrl = f.string("imageUrl");
  });
}
Value TopVekTunes::encode() const {
  return Value{{"title", title}, {"vekTune", vekTune}, {"vekTuneSubtitle", vekTuneSubtitle}, {"imageUrl", imageUrl}};
}

Decoded<std::shared_ptr<const SummaryDetails>> SummaryDetails::decode(const Value& json) {
  return decodeRecapRecord<SummaryDetails>(json, [](RecapFields& f, SummaryDetails& r) {
    r.title = f.string("title");
    // The entries are read as plain BaseEntity records, with no mark in the JSON of what kind of
    // thing each one describes.
    r.summary = f.list("summary", BaseEntity::decode);
  });
}
Value SummaryDetails::encode() const { return Value{{"title", title}, {"summary", encodeRecapList(summary)}}; }

Decoded<std::shared_ptr<const CuratedPlaylist>> CuratedPlaylist::decode(const Value& json) {
  return decodeRecapRecord<CuratedPlaylist>(json, [](RecapFields& f, CuratedPlaylist& r) {
    r.header = f.string("header");
    r.image = f.string("image");
    r.subtitle = f.string("subtitle");
    r.subsubtitle = f.string("subsubtitle");
    // A plain string here, not a nested playlist record like those in TopPlaylists.
    r.curatedPlaylist = f.string("curatedPlaylist");
  });
}
Value CuratedPlaylist::encode() const {
  return Value{{"header", header},
               {"image", image},
               {"subtitle", subtitle},
               {"subsubtitle", subsubtitle},
               {"curatedPlaylist", curatedPlaylist}};
}

// ----------------------------------------------------------------------------- pages

Decoded<PageData> PageData::decode(const Value& json) {
  // Reads its fields directly instead of through decodeRecapRecord(), because a page is returned
  // by value and the record type of "data" is known only after "type", and for a last page
  // "pageId", has been read.
  RecapFields f(json);
  const auto type = f.enumeration<ReplayPageType>("type", replayPageType);
  const auto animation = f.enumeration<ReplayAnimationType>("animationType", replayAnimationType);
  // Must come before the switch: after a failure `type` is only the placeholder and would select a
  // branch by accident.
  if (f.failed()) return f.error();
  // Adapts a record decoder so that it yields the Details variant, which gives every branch the
  // same result type for nested().
  auto asDetails = [](auto decode) {
    return [decode](const Value& data) -> Decoded<Details> {
      auto decoded = decode(data);
      if (!decoded.ok()) return decoded.error();
      return Details(decoded.value());
    };
  };
  Details details;
  switch (type) {
    case ReplayPageType::blob:
      details = f.nested("data", asDetails(BlobDetails::decode));
      break;
    case ReplayPageType::interactive:
      details = f.nested("data", asDetails(InteractiveDetails::decode));
      break;
    case ReplayPageType::lastPage: {
      // Only a last page needs an id to choose its record; on the other types a "pageId" in the
      // JSON is not looked at.
      const auto id = f.enumeration<ReplayPageId>("pageId", replayPageId);
      if (f.failed()) return f.error();
      details = f.nested("data", [id](const Value& data) { return decodeLastPageDetails(id, data); });
      break;
    }
  }
  if (f.failed()) return f.error();
  return PageData(std::move(details), animation);
}

Value PageData::encode() const {
  // Indexed by the number of the Kind, so the entries must follow the declaration order of that
  // enumeration. There are more kinds than page ids; the entries for blob and interactive are
  // never read, because a page id is written only for a last page.
  static constexpr std::array<ReplayPageId, 12> kPageIdOfKind{
      ReplayPageId::homePage,       ReplayPageId::homePage,     ReplayPageId::homePage,
      ReplayPageId::streamingDetails, ReplayPageId::topSongs,   ReplayPageId::topArtists,
      ReplayPageId::topPlaylists,   ReplayPageId::podcastDetails, ReplayPageId::moodDetails,
      ReplayPageId::topVekTunes,    ReplayPageId::summaryDetails, ReplayPageId::curatedPlaylist,
  };
  Value out = Value::object();
  const Kind k = kind();
  // The type is not stored but derived: whatever is neither blob nor interactive is a last page.
  // Top songs are thus written with type "last_page" and pageId "top_songs".
  const ReplayPageType type = k == Kind::blob          ? ReplayPageType::blob
                              : k == Kind::interactive ? ReplayPageType::interactive
                                                       : ReplayPageType::lastPage;
  out["type"] = rawValue(type);
  out["animationType"] = rawValue(animation_);
  if (type == ReplayPageType::lastPage) out["pageId"] = rawValue(kPageIdOfKind[static_cast<std::size_t>(k)]);
  // The visit calls encode() of whichever record is held; a null record becomes an empty object,
  // so the key "data" is present in each encoded page.
  out["data"] = std::visit([](const auto& details) { return details ? details->encode() : Value::object(); },
                           details_);
  return out;
}

// ----------------------------------------------------------------------------- sections and feed

Decoded<std::shared_ptr<const SectionData>> SectionData::decode(const Value& json) {
  return decodeRecapRecord<SectionData>(json, [](RecapFields& f, SectionData& r) {
    r.pageId = f.enumeration<ReplayPageId>("pageId", replayPageId);
    r.bgAudiofileUrl = f.string("bgAudiofileUrl");
    // The pages keep their order, and a single bad page fails the section and with it the feed.
    r.pages = f.list("pages", PageData::decode);
  });
}
Value SectionData::encode() const {
  Value pagesOut = Value::array();
  // Pages are held by value, so there is no null case to handle as in encodeRecapList().
  for (const auto& page : pages) pagesOut.push_back(page.encode());
  return Value{{"pageId", rawValue(pageId)}, {"bgAudiofileUrl", bgAudiofileUrl}, {"pages", std::move(pagesOut)}};
}

Decoded<std::shared_ptr<const ReplayData>> ReplayData::decode(const Value& json) {
  return decodeRecapRecord<ReplayData>(json, [](RecapFields& f, ReplayData& r) {
    // If the boolean could not be read, false arrives here and gives generic; the record is
    // discarded afterwards, so that value is never seen.
    r.dataType = *replayDataType(f.boolean("personalisedData"));
    // At this level "data" is an array of sections, while in the enclosing feed the same key holds
    // one object.
    r.sections = f.list("data", SectionData::decode);
  });
}
Value ReplayData::encode() const {
  return Value{{"personalisedData", rawValue(dataType)}, {"data", encodeRecapList(sections)}};
}

Decoded<std::shared_ptr<const ReplayDataFeed>> ReplayDataFeed::decode(const Value& json) {
  return decodeRecapRecord<ReplayDataFeed>(json, [](RecapFields& f, ReplayDataFeed& r) {
    // Any string is accepted and none is interpreted, so whatever the status says, "data" must
    // still be there and decode.
    r.status = f.string("status");
    // A missing "data" is reported as a missing key, but a null one reaches ReplayData::decode,
    // fails there as not being an object, and comes back as a wrong type at "data".
    r.data = f.nested("data", ReplayData::decode);
  });
}
Value ReplayDataFeed::encode() const {
  return Value{{"status", status}, {"data", data ? data->encode() : Value::object()}};
}

}  // namespace melvo::recap
