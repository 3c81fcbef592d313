/*
 * Turns arrays into one binary value and back, so that a list can be counted and any single item
 * built without decoding the others. Packer writes every encoding before the table, because an
 * item's end is known only once it is encoded; pack, packTaken and the JSON reader's ReadPacker
 * all go through it, while fromEncodings writes the same layout directly. Readers work backwards
 * from the last word: the count gives the start of the table, and two neighbouring ends give an
 * item's bytes. The member functions apply this to the top level of an object, and BuiltItems
 * keeps recently built items alive for callers that need references.
 */
#include "foundation/packed_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/runtime/dispatch.h"

namespace melvo::packed_list {

namespace {

// The bytes: the items' encodings back to back, then the end of each (from the start of the
// bytes), then the count. The table follows the encodings so that a list read item by item is
// written into one buffer as it comes, never copied to put a table in front. Native byte order:
// a packed list lives in memory only, never stored.
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kWord = sizeof(std::uint64_t);

// Copied with memcpy because the table starts wherever the encodings end, which need not be a
// multiple of 8. The caller makes sure that 8 bytes follow the offset.
std::uint64_t wordAt(const Bytes& bytes, std::size_t offset) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data() + offset, kWord);
  return word;
}

void appendWord(Bytes& bytes, std::uint64_t word) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&word);
  bytes.insert(bytes.end(), raw, raw + kWord);
}

const Bytes& bytesOf(const Value& packed) { return packed.get_binary(); }

// The count, when the bytes have room for its table (0 otherwise).
std::size_t countOf(const Bytes& bytes) {
  if (bytes.size() < kWord) return 0;
  const std::uint64_t count = wordAt(bytes, bytes.size() - kWord);
  // Dividing the room instead of multiplying the count keeps a huge damaged count from
  // overflowing. With 20 bytes there is room for (20 - 8) / 8 = 1 end, so a stored count of 2
  // reads as 0.
  return count <= (bytes.size() - kWord) / kWord ? static_cast<std::size_t>(count) : 0;
}

// Where the table of ends starts (where the encodings end).
std::size_t tableStart(const Bytes& bytes, std::size_t count) { return bytes.size() - kWord * (count + 1); }

// Needs a count checked by countOf and an index below it. Items of 3 and 5 bytes store the ends 3
// and 8 and the count 2, 32 bytes in all: the table starts at 32 - 8 * 3 = 8, and item 1 is the
// bytes [3, 8).
Value builtAt(const Bytes& bytes, std::size_t count, std::size_t index) {
  const std::size_t table = tableStart(bytes, count);
  const std::size_t begin = index == 0 ? 0 : static_cast<std::size_t>(wordAt(bytes, table + kWord * (index - 1)));
  const std::size_t end = static_cast<std::size_t>(wordAt(bytes, table + kWord * index));
  // Ends that run backwards or reach into the table give null, so the iterators below stay within
  // the encodings.
  if (begin > end || end > table) return Value();
  return Value::from_cbor(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

bool isPacked(const Value& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kSubtype;
}

bool isNonEmptyList(const Value* value) {
  if (value == nullptr) return false;
  if (value->is_array()) return !value->empty();
  return isPacked(*value) && size(*value) > 0;
}

Packer::Packer(std::size_t expectedBytes) : reserved_(expectedBytes > 0) {
  if (reserved_) bytes_.reserve(expectedBytes);
}

void Packer::add(const Value& item) {
  // to_cbor appends to the buffer, so its size afterwards is the end of this item, counted from
  // the first byte of the list.
  Value::to_cbor(item, bytes_);
  ends_.push_back(bytes_.size());
}

Value Packer::finish() {
  bytes_.reserve(bytes_.size() + kWord * (ends_.size() + 1));
  for (std::uint64_t end : ends_) appendWord(bytes_, end);
  appendWord(bytes_, ends_.size());
  // The swap releases the memory of the ends, which clear() would keep, before the bytes may be
  // copied to a smaller block.
  std::vector<std::uint64_t>().swap(ends_);
  // Grown without an estimate, the bytes may hold up to twice their size, on pages freed by the
  // values just encoded: put together at their exact size. Room reserved up front and never
  // written costs no memory.
  if (!reserved_ && bytes_.capacity() - bytes_.size() > bytes_.size() / 4) bytes_.shrink_to_fit();
  return Value::binary(std::exchange(bytes_, {}), kSubtype);
}

namespace {
// The reader's packer: each item encoded as it comes and let go.
class ReadPacker final : public platform::JsonListPacker {
 public:
  explicit ReadPacker(std::size_t textBytes) : packer_(textBytes) {}
  void add(Value&& item) override {
    // Moved into a local so that the item's values are freed when add returns, whatever the reader
    // does with the object it passed.
    const Value taken = std::move(item);
    packer_.add(taken);
  }
  Value finish() override { return packer_.finish(); }

 private:
  Packer packer_;
};
}  // namespace

platform::JsonReadOptions readingLongListsPacked(std::size_t from) {
  platform::JsonReadOptions options;
  options.packFrom = from;
  options.packer = [](std::size_t textBytes) -> std::unique_ptr<platform::JsonListPacker> {
    return std::make_unique<ReadPacker>(textBytes);
  };
  return options;
}

Value pack(const Value& list) {
  Packer packer;
  if (list.is_array()) {
    for (const Value& item : list) packer.add(item);
  }
  return packer.finish();
}

Value packTaken(Value&& list) {
  // A value that is not an array is left as it was and gives an empty packed list.
  if (!list.is_array()) return pack(static_cast<const Value&>(list));
  auto& items = list.get_ref<Value::array_t&>();
  Packer packer;
  for (Value& item : items) {
    packer.add(item);
    // Frees this item's values before the next one is encoded; the array keeps its length, so the
    // loop stays valid.
    item = Value();
  }
  // Ends the life of the array that `items` refers to. It goes before finish, which may need a
  // second block to bring the bytes to their exact size.
  list = Value();
  platform::giveFreedMemoryBack();
  return packer.finish();
}

Value fromEncodings(const std::vector<std::span<const std::uint8_t>>& items) {
  std::size_t total = kWord * (items.size() + 1);
  for (const auto& item : items) total += item.size();
  Bytes bytes;
  bytes.reserve(total);
  for (const auto& item : items) bytes.insert(bytes.end(), item.begin(), item.end());
  std::uint64_t end = 0;
  // The running sum is written after each addition: sizes 3 and 5 give the ends 3 and 8.
  for (const auto& item : items) appendWord(bytes, end += item.size());
  appendWord(bytes, items.size());
  return Value::binary(std::move(bytes), kSubtype);
}

// Repeats the checks of countOf because here damaged bytes must differ from an empty list: the
// first give nullopt, the second a count of 0. The returned span points into the bytes of `list`
// and is good only while that value lives unchanged.
std::optional<Encodings> encodingsOf(const Value& list) {
  if (!isPacked(list)) return std::nullopt;
  const Bytes& bytes = bytesOf(list);
  if (bytes.size() < kWord) return std::nullopt;
  const std::uint64_t count = wordAt(bytes, bytes.size() - kWord);
  if (count > (bytes.size() - kWord) / kWord) return std::nullopt;
  const std::size_t table = tableStart(bytes, static_cast<std::size_t>(count));
  return Encodings{static_cast<std::size_t>(count), std::span<const std::uint8_t>(bytes.data(), table)};
}

std::size_t size(const Value& list) {
  if (list.is_array()) return list.size();
  return isPacked(list) ? countOf(bytesOf(list)) : 0;
}

Value at(const Value& list, std::size_t index) {
  if (list.is_array()) return index < list.size() ? list[index] : Value();
  if (!isPacked(list)) return Value();
  const Bytes& bytes = bytesOf(list);
  const std::size_t count = countOf(bytes);
  return index < count ? builtAt(bytes, count, index) : Value();
}

void appendItems(const Value& list, std::size_t from, Value& out) {
  // Anything in `out` that is not an array is replaced, even when `list` turns out to hold no
  // items.
  if (!out.is_array()) out = Value::array();
  if (list.is_array()) {
    for (std::size_t i = from; i < list.size(); ++i) out.push_back(list[i]);
    return;
  }
  if (!isPacked(list)) return;
  const Bytes& bytes = bytesOf(list);
  const std::size_t count = countOf(bytes);
  // The test also guards the subtraction, which would wrap around for a `from` beyond the count.
  if (from < count) out.get_ref<Value::array_t&>().reserve(out.size() + count - from);
  for (std::size_t i = from; i < count; ++i) out.push_back(builtAt(bytes, count, i));
}

Value unpacked(const Value& list) {
  if (!isPacked(list)) return list;
  Value out = Value::array();
  appendItems(list, 0, out);
  return out;
}

namespace {
// A member already packed is binary, not an array, so packing an object twice leaves it alone.
bool packs(const Value& member, std::size_t from) { return member.is_array() && member.size() >= from; }
}  // namespace

bool holdsListToPack(const Value& object, std::size_t from) {
  if (!object.is_object()) return false;
  const auto& members = object.get_ref<const Value::object_t&>();
  return std::any_of(members.begin(), members.end(), [from](const auto& member) { return packs(member.second, from); });
}

std::shared_ptr<const Value> packedMembers(const Value& object, std::size_t from) {
  if (!holdsListToPack(object, from)) return nullptr;
  const auto& members = object.get_ref<const Value::object_t&>();
  Value out = Value::object();
  auto& outMembers = out.get_ref<Value::object_t&>();
  for (const auto& [key, member] : members) {
    // Members are visited in the map's own key order, so each new one belongs at the end and the
    // hint spares a search.
    outMembers.emplace_hint(outMembers.end(), key, packs(member, from) ? pack(member) : member);
  }
  return std::make_shared<const Value>(std::move(out));
}

bool holdsPacked(const Value& object) {
  if (!object.is_object()) return false;
  const auto& members = object.get_ref<const Value::object_t&>();
  return std::any_of(members.begin(), members.end(), [](const auto& member) { return isPacked(member.second); });
}

void unpackMembers(Value& object) {
  if (!object.is_object()) return;
  for (auto& [key, member] : object.get_ref<Value::object_t&>()) {
    if (isPacked(member)) member = unpacked(member);
  }
}

void packMembers(Value& object, std::size_t from) {
  if (!object.is_object()) return;
  for (auto& [key, member] : object.get_ref<Value::object_t&>()) {
    // packTaken leaves the member null while it works; the assignment then puts the packed list
    // under the same key.
    if (packs(member, from)) member = packTaken(std::move(member));
  }
}

Value unpackedMembers(const Value& object) {
  if (!holdsPacked(object)) return object;
  Value out = Value::object();
  auto& outMembers = out.get_ref<Value::object_t&>();
  for (const auto& [key, member] : object.get_ref<const Value::object_t&>()) {
    outMembers.emplace_hint(outMembers.end(), key, isPacked(member) ? unpacked(member) : member);
  }
  return out;
}

// Entries match by the list's pointer and index, not by content. A hit does not move its entry, so
// the oldest built goes first, however recently it was read. The cache changes although the method
// is const, and nothing locks it, so calls on one cache must not overlap.
const Value& BuiltItems::at(const std::shared_ptr<const Value>& list, std::size_t index) const {
  static const Value kNothing;
  if (!list) return kNothing;
  for (auto it = built_.rbegin(); it != built_.rend(); ++it) {
    if (it->list == list && it->index == index) return *it->item;
  }
  if (built_.size() >= kKept) built_.erase(built_.begin());
  // Each item has its own allocation, so references to it survive when the vector grows or shifts
  // its entries. An index out of range is kept too, as a null item.
  built_.push_back(Built{list, index, std::make_unique<const Value>(packed_list::at(*list, index))});
  return *built_.back().item;
}

}  // namespace melvo::packed_list
