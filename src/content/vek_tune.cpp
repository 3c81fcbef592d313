/*
 * Builds caller-tune records from a song's JSON and fills the model of the sheets that show them.
 * The typed readers turn each dictionary into a record, and the list builder keeps those with a
 * non-empty code, falling back to the song's own code. The sheet model and the availability check
 * both go through that builder, so they agree on which tunes a song has.
 */
#include "content/vek_tune.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content/typed_json.h"
#include "foundation/html_entities.h"

namespace melvo {

namespace {

constexpr const char* kMultipleTunesKey = "multiple_tunes";
constexpr const char* kVcodeKey = "vcode";
constexpr const char* kVlinkKey = "vlink";
constexpr const char* kSongTuneSubtype = "SONGTUNE";

std::string upperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

VekTuneType VekTuneTypes::fromString(const std::optional<std::string>& subtype) {
  if (!subtype) return VekTuneType::unknown;
  const std::string upper = upperAscii(*subtype);
  if (upper == "ARTIST") return VekTuneType::artist;
  if (upper == "ARTISTTUNE") return VekTuneType::artistTune;
  if (upper == "NAMETUNE") return VekTuneType::nameTune;
  if (upper == "SONGTUNE") return VekTuneType::songTune;
  return VekTuneType::unknown;
}

VekTuneType VekTuneTypes::fromValue(const Value* subtype) { return fromString(TypedJson::string(subtype)); }

// A dictionary that is no object leaves the texts empty, the subtype unknown and originalJSON {}.
VekTune::VekTune(const Value& dictionary)
    : id(TypedJson::stringOr(dictionary, "id")),
      title(TypedJson::stringOr(dictionary, "title")),
      subtitle(TypedJson::stringOr(dictionary, "subtitle")),
      image(TypedJson::stringOr(dictionary, "image")),
      vlink(TypedJson::stringOr(dictionary, kVlinkKey)),
      vcode(TypedJson::stringOr(dictionary, kVcodeKey)),
      type(TypedJson::stringOr(dictionary, "type")),
      subtype(VekTuneTypes::fromValue(TypedJson::member(dictionary, "subtype"))),
      originalJSON(dictionary.is_object() ? dictionary : Value::object()) {}

// Only kUnavailableSheet selects the unavailable wording; any other number gets the set-tune
// texts. The tune list is built for either sheet.
VekTuneSetModal::VekTuneSetModal(const Value& media, platform::ImagePtr preloadedImage, ModalViewType type)
    : title(StringExtension::htmlDecoded(MediaUtil_n::titleFor(media))),
      subTitle(MediaUtil_n::metaFor(media, MetaStyle::Header)),
      modalType(type),
      imageLink(MediaUtil_n::imageURLFor(media)),
      image(std::move(preloadedImage)),
      originalJSON(media),
      defaultText(type == ModalViewTypes::kUnavailableSheet ? kUnavailableText : kSetText),
      defaultMessage(type == ModalViewTypes::kUnavailableSheet ? kUnavailableMessage : kSetMessage),
      vekTunesArray(SongUtil::getVekTuneArray(media)) {}

std::vector<VekTune> SongUtil::getVekTuneArray(const Value& song) {
  // This local must outlive the loop, because entries points into it.
  const Value moreInfo = SongUtil::getMoreInfo(song);
  std::vector<VekTune> tunes;
  if (const Value* entries = TypedJson::objectArray(moreInfo, kMultipleTunesKey)) {
    for (const Value& entry : *entries) {
      VekTune tune(entry);
      // With codes "A1" and "", only the first entry is kept. If the array also held the number 5,
      // objectArray would return nullptr and the song's own code would be tried.
      if (!tune.vcode.empty()) tunes.push_back(std::move(tune));
    }
  }
  if (!tunes.empty()) return tunes;

  // One tune from the song's own code. Its "type" is the song's MediaType number, which the
  // record reads as "" (it is no text), as the service's own clients do.
  Value own = {{"title", StringExtension::htmlDecoded(MediaUtil_n::titleFor(song))},
               {"subtype", kSongTuneSubtype},
               {"id", ""},
               {"subtitle", ""},
               {"type", MediaUtil_n::mediaType(song)}};
  for (const char* key : {kVcodeKey, kVlinkKey}) {
    // A code or link that is not text is left out of the dictionary, so the record reads it as "".
    if (auto text = TypedJson::string(moreInfo, key)) own[key] = *text;
  }
  VekTune tune(own);
  // Without a code of its own the song adds nothing, and the list returned is empty.
  if (!tune.vcode.empty()) tunes.push_back(std::move(tune));
  return tunes;
}

bool SongUtil::isVekTuneAvailable(const Value& song) { return !getVekTuneArray(song).empty(); }

// Checks the raw JSON value by the rule the list builder applies to vcode; a single space still
// counts as text.
bool SongUtil::isValidVekTune(const Value* vcode) { return vcode != nullptr && vcode->is_string() && !vcode->get_ref<const std::string&>().empty(); }

}  // namespace melvo
