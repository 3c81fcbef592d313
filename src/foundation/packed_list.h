#pragma once
// A long list kept packed: the items of an array as their CBOR encodings back to back, with a
// table of where each ends, in one binary `Value` (subtype kSubtype). A parsed item costs about
// 16 KB of maps and strings for 3 KB of text; packed it costs its encoding, and one is built
// when a reader needs it. Holders of data that may carry lists of thousands (home's data, the
// launch reply and its saved copies) keep such lists packed in place of the array, under the
// same member; readers that know of it read through here, and the whole value is unpacked
// wherever it leaves for others (a copy handed out, an archive written), so what is stored and
// what is handed on keeps its members, their order and their values.
//
// A packed list holds only what JSON holds (what a reply and a stored value hold): no binary
// values. Numbers come back as the reader gives them (a positive integer as unsigned).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/value.h"

namespace melvo::packed_list {

// Arrays of at least this many items are packed (a list of 2,000 parsed songs is about 32 MB;
// below it a list costs what a page costs anyway).
inline constexpr std::size_t kPackFrom = 2000;
// The binary subtype that marks a packed list (no reply or stored value holds binary values).
inline constexpr std::uint8_t kSubtype = 0x6c;

// Whether `value` is a packed list.
bool isPacked(const Value& value);
// Whether `value` is a packed list or an array with at least one item.
bool isNonEmptyList(const Value* value);
// Packs a list item by item as its items come (a reader that never holds the whole list): each
// item is encoded at once and may be let go. `expectedBytes` reserves room for the encodings up
// front (an estimate from above, such as the length of the text the list is read from: room
// never written costs no memory), so the bytes are never copied as they grow.
class Packer {
 public:
  explicit Packer(std::size_t expectedBytes = 0);
  void add(const Value& item);
  std::size_t size() const { return ends_.size(); }
  // The packed list of the items added; the packer is empty after.
  Value finish();

 private:
  bool reserved_ = false;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint64_t> ends_;
};

// Reader options under which a reply's long lists are read packed (the arrays of at least `from`
// items that are members of the top-level object: those packedMembers would pack), so its value
// never holds them whole. What a reader of the value sees is what packedMembers of the value read
// without them gives.
platform::JsonReadOptions readingLongListsPacked(std::size_t from = kPackFrom);
// The items of `list` (an array; anything else packs as empty) packed.
Value pack(const Value& list);
// The same of a list let go: each item's values are freed once it is encoded, the freed pages
// given back (platform::giveFreedMemoryBack: for a worker), and the bytes put together at their
// exact size, so packing holds the values and their encoding, never a growing copy of it too.
Value packTaken(Value&& list);
// A packed list made from its items' CBOR encodings as they stand (nothing is parsed: an
// archive's items are their encodings).
Value fromEncodings(const std::vector<std::span<const std::uint8_t>>& items);
// The items' encodings of a packed list, back to back in order, and their count (nothing is
// built): what an archive of the list holds after its head. Nothing when `list` is not a packed
// list or its bytes are cut short.
struct Encodings {
  std::size_t count = 0;
  std::span<const std::uint8_t> bytes;
};
std::optional<Encodings> encodingsOf(const Value& list);
// The number of items of a packed list or an array (0 for anything else).
std::size_t size(const Value& list);
// Item `index` of a packed list or an array, built (null when out of range).
Value at(const Value& list, std::size_t index);
// Items [from, size) of a packed list or an array appended to `out` (an array).
void appendItems(const Value& list, std::size_t from, Value& out);
// The array a packed list holds (an array as it is; anything else as it is).
Value unpacked(const Value& list);

// `object` with its top-level arrays of at least `from` items packed (nullptr: there were none,
// the caller keeps its own). Only the top level: that is where a reply's module lists lie.
std::shared_ptr<const Value> packedMembers(const Value& object, std::size_t from = kPackFrom);
// Whether a top-level member of `object` is an array packedMembers would pack.
bool holdsListToPack(const Value& object, std::size_t from = kPackFrom);
// Whether a top-level member of `object` is packed.
bool holdsPacked(const Value& object);
// `object` with its packed members unpacked, in place.
void unpackMembers(Value& object);
// `object` with its top-level arrays of at least `from` items packed, in place, each as
// packTaken packs a list let go (for a worker).
void packMembers(Value& object, std::size_t from = kPackFrom);
// A copy of `object` with its packed members unpacked (the packed bytes are never copied).
Value unpackedMembers(const Value& object);

// Items built from packed lists for readers that hold a reference to one (a row being filled,
// a tap): the last kKept built stay, so a reference stays good until kKept other items were
// built through the same cache. Each entry holds its list, so a list let go and another made at
// its address never answer for each other.
class BuiltItems {
 public:
  static constexpr std::size_t kKept = 64;
  const Value& at(const std::shared_ptr<const Value>& list, std::size_t index) const;
  void clear() const { built_.clear(); }

 private:
  struct Built {
    std::shared_ptr<const Value> list;
    std::size_t index = 0;
    std::unique_ptr<const Value> item;
  };
  mutable std::vector<Built> built_;  // oldest first
};

}  // namespace melvo::packed_list
