#include "foundation/packed_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/runtime/json_reader.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

namespace pl = packed_list;

// A song as a reply sends one: nested members, texts beyond ASCII, numbers of every kind; each
// with an id, title and duration of its own.
Value song(std::size_t i) {
  static const Value kSong = Value::parse(R"({"id":"","title":"","duration":0,"gain":-3,"rating":4.25,
      "explicit":false,"album":null,"more_info":{"artist":[{"name":"A","id":7}],"zeta":1,"alpha":[]}})");
  Value one = kSong;
  one["id"] = "s" + std::to_string(i);
  one["title"] = "Song " + std::to_string(i) + " – Ümlaut 🎵";
  one["duration"] = 180 + i;
  return one;
}

Value songs(std::size_t count) {
  Value list = Value::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(song(i));
  return list;
}

TEST(PackedList, EveryItemReadsBackAsTheArrayHoldsIt) {
  struct Case {
    const char* name;
    Value list;
  };
  const Case cases[] = {
      {"empty", Value::array()},
      {"one", songs(1)},
      {"mixed", Value::parse(R"([1, -2, 2.5, "x", true, null, [], {}, {"b":1,"a":[1,{"c":"d"}]}, 18446744073709551615])")},
      {"many", songs(300)},
      // Encodings across the pieces a list let go is packed in, one larger than a piece.
      {"large", Value::array({std::string(700'000, 'a'), std::string(700'000, 'b'), std::string(2'500'000, 'c'),
                              songs(1)[0], std::string(1'048'000, 'd')})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value packed = pl::pack(c.list);
    ASSERT_TRUE(pl::isPacked(packed));
    EXPECT_EQ(pl::packTaken(Value(c.list)), packed) << "a list let go packs to the same bytes";
    ASSERT_EQ(pl::size(packed), c.list.size());
    EXPECT_EQ(pl::isNonEmptyList(&packed), !c.list.empty());
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      const Value item = pl::at(packed, i);
      ASSERT_EQ(item, c.list[i]) << "item " << i;
      ASSERT_EQ(item.dump(), c.list[i].dump()) << "item " << i;
    }
    EXPECT_TRUE(pl::at(packed, c.list.size()).is_null()) << "past the end";
    // Made from its items' encodings and read back as them: the same bytes as packed from values.
    std::vector<std::vector<std::uint8_t>> encoded;
    std::vector<std::uint8_t> together;
    for (const Value& item : c.list) {
      encoded.push_back(Value::to_cbor(item));
      together.insert(together.end(), encoded.back().begin(), encoded.back().end());
    }
    EXPECT_EQ(pl::fromEncodings(std::vector<std::span<const std::uint8_t>>(encoded.begin(), encoded.end())), packed);
    const auto encodings = pl::encodingsOf(packed);
    ASSERT_TRUE(encodings.has_value());
    EXPECT_EQ(encodings->count, c.list.size());
    EXPECT_TRUE(std::ranges::equal(encodings->bytes, together));
    EXPECT_EQ(pl::unpacked(packed).dump(), c.list.dump());
    Value tail = Value::array({"before"});
    pl::appendItems(packed, 1, tail);
    ASSERT_EQ(tail.size(), c.list.empty() ? 1 : c.list.size());
    if (c.list.size() > 1) {
      EXPECT_EQ(tail.back(), c.list.back());
    }
  }
}

TEST(PackedList, ArraysAndOtherValuesReadAsThemselves) {
  const Value list = songs(3);
  EXPECT_FALSE(pl::isPacked(list));
  EXPECT_EQ(pl::size(list), 3u);
  EXPECT_EQ(pl::at(list, 2), list[2]);
  EXPECT_EQ(pl::unpacked(list), list);
  const Value plainBinary = Value::binary({1, 2, 3});
  const Value otherSubtype = Value::binary({1, 2, 3}, 7);
  for (const Value& other : {Value("text"), Value::object(), plainBinary, otherSubtype}) {
    EXPECT_FALSE(pl::isPacked(other)) << other.dump();
    EXPECT_EQ(pl::size(other), 0u) << other.dump();
    EXPECT_FALSE(pl::isNonEmptyList(&other)) << other.dump();
    EXPECT_FALSE(pl::encodingsOf(other).has_value()) << other.dump();
  }
  // Packed bytes cut short (a count with no room for its table) have no encodings to read.
  for (const std::vector<std::uint8_t>& cut : {std::vector<std::uint8_t>{1, 2},
                                               std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}) {
    EXPECT_FALSE(pl::encodingsOf(Value::binary(cut, pl::kSubtype)).has_value());
  }
  EXPECT_FALSE(pl::isNonEmptyList(nullptr));
}

TEST(PackedList, OnlyLongTopLevelListsArePackedAndUnpackGivesTheSameValue) {
  constexpr std::size_t kFrom = 20;
  Value home = Value::object();
  home["long"] = songs(kFrom);
  home["short"] = songs(kFrom - 1);
  home["modules"] = {{"long", {{"source", "long"}}}, {"inner", {{"list", songs(kFrom)}}}};
  home["greeting"] = "Hello";
  const auto packed = pl::packedMembers(home, kFrom);
  ASSERT_NE(packed, nullptr);
  EXPECT_TRUE(pl::isPacked(packed->at("long")));
  EXPECT_TRUE(packed->at("short").is_array()) << "below the threshold";
  EXPECT_TRUE(packed->at("modules")["inner"]["list"].is_array()) << "only the top level";
  EXPECT_TRUE(pl::holdsPacked(*packed));
  EXPECT_FALSE(pl::holdsPacked(home));
  Value back = *packed;
  pl::unpackMembers(back);
  EXPECT_EQ(back.dump(), home.dump()) << "same members, order and values";

  Value small = home;
  small.erase("long");
  EXPECT_EQ(pl::packedMembers(small, kFrom), nullptr) << "nothing to pack: the caller keeps its value";
  EXPECT_EQ(pl::packedMembers(Value::array(), kFrom), nullptr);
  EXPECT_EQ(pl::packedMembers(home), nullptr) << "the lists a reply holds by default";

  // In place, the same members packed; a copy unpacked gives the value back, the packed one
  // left as it was.
  Value inPlace = home;
  pl::packMembers(inPlace, kFrom);
  EXPECT_EQ(inPlace, *packed);
  const Value copy = pl::unpackedMembers(inPlace);
  EXPECT_EQ(copy.dump(), home.dump());
  EXPECT_TRUE(pl::isPacked(inPlace.at("long")));
  EXPECT_EQ(pl::unpackedMembers(home), home) << "nothing packed: a plain copy";
}

// A reply read with its long lists packed holds what packing the value read whole gives: the
// top-level members of at least `from` items packed as they are read, every other value as the
// reader gives it; bad bytes inside a packed item read as U+FFFD (logged once), and what is not
// JSON is still refused, wherever the text stops.
TEST(PackedList, AReplyReadPackedIsThePlainReadPacked) {
  constexpr std::size_t kFrom = 20;
  const platform::JsonReadOptions options = pl::readingLongListsPacked(kFrom);
  const auto listText = [](std::size_t count, const std::string& (*item)(std::size_t)) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + item(i);
    return text + "]";
  };
  static std::string scratch;
  const auto songText = [](std::size_t i) -> const std::string& { return scratch = song(i).dump(); };
  const auto numberText = [](std::size_t i) -> const std::string& {
    return scratch = i % 3 == 0 ? std::to_string(i) : i % 3 == 1 ? "-" + std::to_string(i) : std::to_string(i) + ".5";
  };
  // Items that hold lists of their own, longer than `from`, and every kind of value.
  const auto nestingText = [](std::size_t i) -> const std::string& {
    Value inner = Value::array();
    for (std::size_t k = 0; k < kFrom + 5; ++k) inner.push_back(Value::array({k, {{"k", k}}}));
    const Value item = i % 4 == 0   ? Value{{"lists", inner}, {"n", i}}
                       : i % 4 == 1 ? Value(inner)
                       : i % 4 == 2 ? Value()
                                    : Value("text " + std::to_string(i));
    return scratch = item.dump();
  };
  const std::string songs20 = listText(kFrom, songText);
  std::string badSongs = listText(kFrom + 2, songText);
  badSongs.replace(badSongs.find("Song 21"), 7, "So\xFFng 21");
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> packed;  // the members read packed
    bool badBytes = false;
  };
  const Case cases[] = {
      {"a long list at the top, a short one and a long one inside a module",
       R"({"status":"success","list":)" + songs20 + R"(,"short":)" + listText(kFrom - 1, songText) +
           R"(,"modules":{"m":{"list":)" + songs20 + "}}}",
       {"list"}},
      {"a list one short stays plain", R"({"list":)" + listText(kFrom - 1, songText) + "}", {}},
      {"numbers of every kind", R"({"ids":)" + listText(kFrom + 7, numberText) + "}", {"ids"}},
      {"nested lists inside packed items", R"({"rows":)" + listText(kFrom + 3, nestingText) + "}", {"rows"}},
      {"two long lists, one named twice (the later counts)",
       R"({"a":)" + listText(kFrom + 1, numberText) + R"(,"b":)" + songs20 + R"(,"a":)" +
           listText(kFrom + 2, songText) + "}",
       {"a", "b"}},
      {"a list at the top of the reply stays an array", songs20, {}},
      {"a bad byte inside a packed item", R"({"list":)" + badSongs + "}", {"list"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Value> plain;
    {
      platform::LogCapture quiet;
      plain = platform::readJson(c.text);
    }
    ASSERT_TRUE(plain.has_value());
    platform::LogCapture capture;
    const std::optional<Value> read = platform::readJson(c.text, options);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(capture.entries().size(), c.badBytes ? 1u : 0u);
    EXPECT_EQ(pl::unpackedMembers(*read), *plain);
    const auto packed = pl::packedMembers(*plain, kFrom);
    EXPECT_EQ(*read, packed ? *packed : *plain) << "the same bytes as packing the value read whole";
    std::vector<std::string> readPacked;
    if (read->is_object()) {
      for (const auto& [key, member] : read->items()) {
        if (pl::isPacked(member)) readPacked.push_back(key);
      }
    }
    EXPECT_EQ(readPacked, c.packed);
  }
  // Not JSON, wherever it stops: before the list is long, after it is packing, after its end.
  const std::string whole = R"({"list":)" + listText(kFrom + 5, songText) + R"(,"tail":1})";
  for (const std::size_t cut : {whole.size() / 10, whole.size() * 9 / 10, whole.size() - 3}) {
    std::string error;
    EXPECT_FALSE(platform::readJson(whole.substr(0, cut), options, &error).has_value()) << cut;
    EXPECT_EQ(error, "not JSON");
  }
  EXPECT_FALSE(platform::readJson(whole + "]", options).has_value());
  EXPECT_EQ(platform::readJson(whole, options), *pl::packedMembers(*platform::readJson(whole), kFrom));
}

TEST(PackedList, BuiltItemsStayWhileTheCacheKeepsThem) {
  const pl::BuiltItems cache;
  const auto list = std::make_shared<const Value>(pl::pack(songs(pl::BuiltItems::kKept + 5)));
  const auto other = std::make_shared<const Value>(pl::pack(songs(2)));
  const Value& first = cache.at(list, 0);
  EXPECT_EQ(&cache.at(list, 0), &first) << "built once while kept";
  EXPECT_EQ(first, song(0));
  EXPECT_EQ(cache.at(other, 1), song(1)) << "the same index of another list is another item";
  EXPECT_EQ(cache.at(list, 1), song(1));
  // A reference handed out stays good while fewer than kKept other items are built after it.
  const Value& held = cache.at(list, 2);
  for (std::size_t i = 3; i < 2 + pl::BuiltItems::kKept; ++i) (void)cache.at(list, i);
  EXPECT_EQ(held, song(2));
  EXPECT_TRUE(cache.at(list, 10'000).is_null());
  EXPECT_TRUE(cache.at(nullptr, 0).is_null());
  // An array is read through the same cache.
  const auto array = std::make_shared<const Value>(songs(2));
  EXPECT_EQ(cache.at(array, 1), song(1));
}

}  // namespace
}  // namespace melvo
