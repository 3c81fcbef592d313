// The caller-tune records, the rule whether a song has caller tunes, and the typed reader they
// (and the module model) read the service's JSON with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/typed_json.h"
#include "content/vek_tune.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Parsing real JSON text keeps the number kinds the parser would produce, such as 4.0 as a
// floating value and 18446744073709551615 as an unsigned one. Literals built in C++ could hide
// those differences.
Value tuneJson(const char* text) { return Value::parse(text); }

// Every value goes through all three readers, so each row also shows which readers must refuse it.
// No text is read as a number or flag, and no number as text.
TEST(TypedJsonTest, EachKindOnlyFromItsOwn) {
  struct Case {
    const char* value;
    // An empty optional means refused, which is different from an empty text: the first row must
    // give "" as a present value.
    std::optional<std::string> string;
    // A floating number passes if it is whole, so 4.0 gives 4 and 4.5 is refused. 1e300 and
    // 18446744073709551615 lie beyond the signed 64-bit range and are refused instead of wrapping
    // or being clamped.
    std::optional<std::int64_t> integer;
    // Besides true and false, the numbers 0 and 1 count as flags, 1.0 included. 2 is refused, not
    // taken as true, and so is the text "true".
    std::optional<bool> boolean;
  };
  const Case cases[] = {
      {R"("")", "", std::nullopt, std::nullopt},
      {R"("12")", "12", std::nullopt, std::nullopt},
      {R"("true")", "true", std::nullopt, std::nullopt},
      {"12", std::nullopt, 12, std::nullopt},
      {"-3", std::nullopt, -3, std::nullopt},
      {"4.0", std::nullopt, 4, std::nullopt},
      {"4.5", std::nullopt, std::nullopt, std::nullopt},
      {"1e300", std::nullopt, std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
      {"0", std::nullopt, 0, false},
      {"1", std::nullopt, 1, true},
      {"1.0", std::nullopt, 1, true},
      {"2", std::nullopt, 2, std::nullopt},
      {"true", std::nullopt, std::nullopt, true},
      {"false", std::nullopt, std::nullopt, false},
      {"null", std::nullopt, std::nullopt, std::nullopt},
      {"{}", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The readers take a pointer, so the parsed value needs a name that outlives the three calls.
    const Value v = tuneJson(c.value);
    EXPECT_EQ(TypedJson::string(&v), c.string) << c.value;
    EXPECT_EQ(TypedJson::integer(&v), c.integer) << c.value;
    EXPECT_EQ(TypedJson::boolean(&v), c.boolean) << c.value;
  }
  // A null pointer stands for a member that was not found, so the result of a lookup can be passed
  // on without a check.
  EXPECT_FALSE(TypedJson::string(nullptr));
  EXPECT_EQ(TypedJson::stringOr(nullptr, "x"), "x");
}

// firstPresent returns a pointer into the record, which the test compares by address; the record
// must therefore outlive the result. A list reader accepts the whole list or nothing.
TEST(TypedJsonTest, ListsAndTheFirstKeyPresent) {
  const Value record = tuneJson(R"({"a":null,"b":"B","objects":[{},{"x":1}],"mixed":[{},1],"strings":["x",""],
      "none":[]})");
  EXPECT_EQ(TypedJson::firstPresent(record, {"a", "b"}), &record["a"]);  // present, whatever its kind
  EXPECT_EQ(TypedJson::firstPresent(record, {"z", "b"}), &record["b"]);
  EXPECT_EQ(TypedJson::firstPresent(record, {"z", "y"}), nullptr);
  EXPECT_TRUE(TypedJson::objectArray(record, "objects"));
  // An empty list is still a list: the optional holds a value with no elements, whereas the mixed
  // list below gives no value at all.
  EXPECT_TRUE(TypedJson::objectArray(record, "none"));
  EXPECT_FALSE(TypedJson::objectArray(record, "mixed"));
  EXPECT_EQ(TypedJson::stringArray(record, "strings"), (std::vector<std::string>{"x", ""}));
  EXPECT_FALSE(TypedJson::stringArray(record, "objects"));
  EXPECT_FALSE(TypedJson::object(record, "b"));
  // Looking up a key in an array finds nothing and does not throw.
  EXPECT_FALSE(TypedJson::member(tuneJson("[1]"), "a"));
}

// Letter case is ignored but the spelling must match otherwise: "nAmEtUnE" is a name tune, while
// "NAME_TUNE" is unknown because of the underscore. A number or a missing subtype is unknown too.
TEST(VekTuneTest, SubtypeInAnyCase) {
  struct Case {
    const char* tune;
    VekTuneType type;
  };
  const Case cases[] = {
      {R"({"subtype":"ARTIST"})", VekTuneType::artist},
      {R"({"subtype":"artistTune"})", VekTuneType::artistTune},
      {R"({"subtype":"nAmEtUnE"})", VekTuneType::nameTune},
      {R"({"subtype":"songtune"})", VekTuneType::songTune},
      {R"({"subtype":"NAME_TUNE"})", VekTuneType::unknown},
      {R"({"subtype":3})", VekTuneType::unknown},
      {R"({})", VekTuneType::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(VekTune(tuneJson(c.tune)).subtype, c.type) << c.tune;
}

TEST(VekTuneTest, FieldsOnlyFromText) {
  const VekTune tune(tuneJson(R"({"id":7,"title":"T","subtitle":"S","image":"https://x/i.jpg","vlink":"https://x/v",
      "vcode":"V1","type":"vektune","extra":true})"));
  EXPECT_EQ(tune.id, "");  // a number is no text
  EXPECT_EQ(tune.title, "T");
  EXPECT_EQ(tune.subtitle, "S");
  EXPECT_EQ(tune.image, "https://x/i.jpg");
  EXPECT_EQ(tune.vlink, "https://x/v");
  EXPECT_EQ(tune.vcode, "V1");
  EXPECT_EQ(tune.type, "vektune");
  // The original record is kept whole, so keys without a field of their own, such as extra, can
  // still be read.
  EXPECT_EQ(tune.originalJSON["extra"], true);
  const VekTune empty(tuneJson("{}"));
  EXPECT_EQ(empty.image, "");  // never absent
  EXPECT_EQ(empty.vcode, "");
}

class CallerTuneRuleTest : public test::WorldTest {};

// Listed tunes with a usable code come first and hide the song's own code. The own code is used
// only when the list is missing, invalid or left with no usable entry, so one bad entry moves the
// answer from "A" to "OWN".
TEST_F(CallerTuneRuleTest, TunesOfASong) {
  struct Case {
    const char* name;
    const char* song;
    std::vector<std::string> vcodes;
  };
  const Case cases[] = {
      {"listed tunes, empty codes dropped, own code ignored",
       R"({"type":"song","title":"S","more_info":{"vcode":"OWN","multiple_tunes":[{"vcode":"A"},{"vcode":""},{"vcode":"C"}]}})",
       {"A", "C"}},
      {"a numeric code is dropped",
       R"({"type":"song","title":"S","more_info":{"multiple_tunes":[{"vcode":5},{"vcode":"B"}]}})", {"B"}},
      {"one entry that is no dictionary voids the list",
       R"({"type":"song","title":"S","more_info":{"vcode":"OWN","multiple_tunes":[{"vcode":"A"},"x"]}})", {"OWN"}},
      {"no usable listed tune: the song's own code",
       R"({"type":"song","title":"S","more_info":{"vcode":"OWN","multiple_tunes":[{"vcode":""}]}})", {"OWN"}},
      {"own code only", R"({"type":"song","title":"S","more_info":{"vcode":"OWN"}})", {"OWN"}},
      {"own code as a number", R"({"type":"song","title":"S","more_info":{"vcode":12}})", {}},
      {"no more_info", R"({"type":"song","title":"S"})", {}},
      {"neither key", R"({"type":"song","title":"S","more_info":{"rights":{}}})", {}},
      {"not a record", R"([1,2])", {}},
  };
  for (const auto& c : cases) {
    const Value song = tuneJson(c.song);
    std::vector<std::string> vcodes;
    for (const auto& tune : SongUtil::getVekTuneArray(song)) vcodes.push_back(tune.vcode);
    EXPECT_EQ(vcodes, c.vcodes) << c.name;
    // Availability must agree with the list in every row: a song has caller tunes exactly when the
    // list is not empty.
    EXPECT_EQ(SongUtil::isVekTuneAvailable(song), !c.vcodes.empty()) << c.name;
  }
}

// With no listed tunes, one tune is built from the song itself. The title is encoded twice, so one
// decoding gives "Rock &amp; Roll" and the second "Rock & Roll".
TEST_F(CallerTuneRuleTest, TheSongsOwnTune) {
  const Value song = tuneJson(R"({"id":"s1","type":"song","title":"Rock &amp;amp; Roll",
      "more_info":{"vcode":"OWN","vlink":"https://x/p.mp3"}})");
  const auto tunes = SongUtil::getVekTuneArray(song);
  // Stops the test before tunes[0] is read, as indexing an empty vector is undefined behaviour.
  ASSERT_EQ(tunes.size(), 1u);
  const VekTune& tune = tunes[0];
  EXPECT_EQ(tune.title, "Rock & Roll");  // the display title, decoded once more
  EXPECT_EQ(tune.vcode, "OWN");
  EXPECT_EQ(tune.vlink, "https://x/p.mp3");
  EXPECT_EQ(tune.subtype, VekTuneType::songTune);
  // The song's id is not carried over, so a tune made this way cannot be traced to its song by id.
  EXPECT_EQ(tune.id, "");
  EXPECT_EQ(tune.subtitle, "");
  EXPECT_EQ(tune.type, "");  // the MediaType number is no text

  // A link of the wrong kind leaves the link empty but does not remove the tune; the code alone
  // decides whether there is one.
  const auto withoutLink = SongUtil::getVekTuneArray(tuneJson(R"({"type":"song","more_info":{"vcode":"OWN","vlink":3}})"));
  ASSERT_EQ(withoutLink.size(), 1u);
  EXPECT_EQ(withoutLink[0].vlink, "");
}

// A code is valid only as text that is not empty; a number, an empty text and a null pointer all
// fail. These are the same codes that the tune list above drops.
TEST_F(CallerTuneRuleTest, ValidCodesAndSheetTexts) {
  const Value text = tuneJson(R"("V")");
  const Value empty = tuneJson(R"("")");
  const Value number = tuneJson("5");
  EXPECT_TRUE(SongUtil::isValidVekTune(&text));
  EXPECT_FALSE(SongUtil::isValidVekTune(&empty));
  EXPECT_FALSE(SongUtil::isValidVekTune(&number));
  EXPECT_FALSE(SongUtil::isValidVekTune(nullptr));

  const Value song = tuneJson(R"({"id":"s1","type":"song","title":"Small &amp; Bright","image":"https://x/i-150x150.jpg",
      "more_info":{"multiple_tunes":[{"vcode":"A","title":"Hook"}]}})");
  // Kind 0 and the set-tune sheet share one pair of texts; the unavailable sheet below has its
  // own.
  for (int kind : {0, ModalViewTypes::kSetTuneSheet}) {
    const VekTuneSetModal modal(song, nullptr, kind);
    EXPECT_EQ(modal.defaultText, "Want to Set your VekTune?");
    EXPECT_EQ(modal.defaultMessage, "Setting as your VekTunes will set the caller tune on your phone.");
  }
  const VekTuneSetModal unavailable(song, nullptr, ModalViewTypes::kUnavailableSheet);
  EXPECT_EQ(unavailable.defaultText, "Sorry, this song isn't available as a VekTune yet.");
  EXPECT_EQ(unavailable.defaultMessage,
            "We'll inform the music label about your interest in setting this song as a VekTune. Till then, here "
            "are some other great songs you can set");
  EXPECT_EQ(unavailable.modalType, ModalViewTypes::kUnavailableSheet);
  EXPECT_EQ(unavailable.title, "Small & Bright");
  EXPECT_FALSE(unavailable.imageLink.empty());
  // The sheet's title is decoded, but the record it keeps must equal the input, with "&amp;" still
  // in it.
  EXPECT_EQ(unavailable.originalJSON, song);
  // The unavailable sheet collects the song's tunes as well, and a listed tune keeps its own
  // title, "Hook", not the song's.
  ASSERT_EQ(unavailable.vekTunesArray.size(), 1u);
  EXPECT_EQ(unavailable.vekTunesArray[0].title, "Hook");
}

}  // namespace
}  // namespace melvo
