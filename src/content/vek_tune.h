#pragma once
// The caller-tune records and the rule that decides whether a song has caller tunes.
//
// A caller tune is a short clip of a song that the carrier plays to the user's callers; the
// service names each one by a code (`vcode`) and offers a preview stream (`vlink`). The records
// are plain values read from the service's dictionaries with the typed rules of
// content/typed_json.h: they never fail, and a missing or mistyped field takes its default.
//
// `SongUtil::getVekTuneArray` / `isVekTuneAvailable` are asked by every place that shows the
// caller-tune button of a song, and by the prompt that chooses between the set-tune sheet and
// the unavailable sheet.
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/runtime/value.h"

namespace melvo {

// The kind of a caller tune, from its "subtype" text compared after upper-casing.
enum class VekTuneType { artist, artistTune, nameTune, songTune, unknown };

namespace VekTuneTypes {
// "ARTIST", "ARTISTTUNE", "NAMETUNE", "SONGTUNE" in any case; anything else (no text too) unknown.
VekTuneType fromString(const std::optional<std::string>& subtype);
// The JSON value under "subtype": only a string selects a case.
VekTuneType fromValue(const Value* subtype);
}  // namespace VekTuneTypes

// One caller tune.
struct VekTune {
  std::string id;
  std::string title;
  std::string subtitle;
  std::optional<std::string> image;  // never left absent by the dictionary initialiser
  std::string vlink;                 // the preview stream URL
  std::string vcode;                 // the code the set request sends
  std::string type;
  VekTuneType subtype = VekTuneType::unknown;
  Value originalJSON = Value::object();

  VekTune() = default;
  // Each field from the key of the same name, only when it is a string; never fails.
  explicit VekTune(const Value& dictionary);
};

// The integer sheet kind the prompt passes to the caller-tune sheets.
using ModalViewType = int;
namespace ModalViewTypes {
inline constexpr ModalViewType kSetTuneSheet = 13;
inline constexpr ModalViewType kUnavailableSheet = 14;
}  // namespace ModalViewTypes

// What the set-tune sheet and the unavailable sheet show for one song.
struct VekTuneSetModal {
  static constexpr const char* kUnavailableText = "Sorry, this song isn't available as a VekTune yet.";
  static constexpr const char* kUnavailableMessage =
      "We'll inform the music label about your interest in setting this song as a VekTune. Till then, here are "
      "some other great songs you can set";
  static constexpr const char* kSetText = "Want to Set your VekTune?";
  static constexpr const char* kSetMessage = "Setting as your VekTunes will set the caller tune on your phone.";

  std::string title;      // the song's display title, decoded once more
  std::string subTitle;   // the song's one-line meta in the header style
  ModalViewType modalType = 0;
  std::string imageLink;  // the song's image URL
  platform::ImagePtr image;  // the artwork already on screen, when the caller has it
  Value originalJSON = Value::object();
  std::string defaultText;
  std::string defaultMessage;
  std::vector<VekTune> vekTunesArray;

  VekTuneSetModal(const Value& media, platform::ImagePtr preloadedImage, ModalViewType type);
};

namespace SongUtil {
// The song's caller tunes: the more_info "multiple_tunes" entries (an array of dictionaries;
// one entry of another kind voids the key) with a non-empty vcode, in order; failing that one
// tune made from the song itself when its more_info carries a non-empty "vcode"; else none.
std::vector<VekTune> getVekTuneArray(const Value& song);
// Whether getVekTuneArray finds at least one tune (computed afresh on every call).
bool isVekTuneAvailable(const Value& song);
// A code is usable when it is non-empty text.
bool isValidVekTune(const Value* vcode);
}  // namespace SongUtil

}  // namespace melvo
