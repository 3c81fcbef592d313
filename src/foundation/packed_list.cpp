#include "foundation/packed_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/runtime/dispatch.h"

namespace melvo::packed_list {

namespace {

// The bytes: the count, the end of each item's encoding (from the start of the encodings), then
// the encodings. Native byte order: a packed list lives in memory only, never stored.
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kWord = sizeof(std::uint64_t);

std::uint64_t wordAt(const Bytes& bytes, std::size_t offset) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data() + offset, kWord);
  return word;
}

void putWord(Bytes& bytes, std::size_t offset, std::uint64_t word) { std::memcpy(bytes.data() + offset, &word, kWord); }

const Bytes& bytesOf(const Value& packed) { return packed.get_binary(); }

std::size_t countOf(const Bytes& bytes) { return bytes.size() < kWord ? 0 : static_cast<std::size_t>(wordAt(bytes, 0)); }

// Where the encodings start.
std::size_t itemsStart(std::size_t count) { return kWord * (1 + count); }

Value builtAt(const Bytes& bytes, std::size_t count, std::size_t index) {
  const std::size_t base = itemsStart(count);
  const std::size_t begin = index == 0 ? 0 : static_cast<std::size_t>(wordAt(bytes, kWord * index));
  const std::size_t end = static_cast<std::size_t>(wordAt(bytes, kWord * (index + 1)));
  return Value::from_cbor(bytes.begin() + static_cast<std::ptrdiff_t>(base + begin),
                          bytes.begin() + static_cast<std::ptrdiff_t>(base + end));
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

Value pack(const Value& list) {
  const std::size_t count = list.is_array() ? list.size() : 0;
  Bytes bytes(itemsStart(count), 0);
  putWord(bytes, 0, count);
  const std::size_t base = itemsStart(count);
  for (std::size_t i = 0; i < count; ++i) {
    Value::to_cbor(list[i], bytes);
    putWord(bytes, kWord * (i + 1), bytes.size() - base);
  }
  bytes.shrink_to_fit();
  return Value::binary(std::move(bytes), kSubtype);
}

Value packTaken(Value&& list) {
  if (!list.is_array()) return pack(static_cast<const Value&>(list));
  auto& items = list.get_ref<Value::array_t&>();
  const std::size_t count = items.size();
  // Encoded into pieces of their own (a single buffer grown by doubling would hold up to twice
  // the bytes, and its last copy too), each item freed once encoded.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<Bytes> pieces(1);
  std::vector<std::uint64_t> ends(count);
  std::uint64_t total = 0;
  Bytes encoded;
  for (std::size_t i = 0; i < count; ++i) {
    encoded.clear();
    Value::to_cbor(items[i], encoded);
    items[i] = Value();
    if (pieces.back().size() + encoded.size() > kPiece && !pieces.back().empty()) pieces.emplace_back();
    if (pieces.back().capacity() == 0) pieces.back().reserve(std::max(kPiece, encoded.size()));
    pieces.back().insert(pieces.back().end(), encoded.begin(), encoded.end());
    total += encoded.size();
    ends[i] = total;
  }
  list = Value();
  platform::giveFreedMemoryBack();
  const std::size_t base = itemsStart(count);
  Bytes bytes(base + static_cast<std::size_t>(total));
  putWord(bytes, 0, count);
  for (std::size_t i = 0; i < count; ++i) putWord(bytes, kWord * (i + 1), ends[i]);
  std::size_t at = base;
  for (Bytes& piece : pieces) {
    if (!piece.empty()) std::memcpy(bytes.data() + at, piece.data(), piece.size());
    at += piece.size();
    Bytes().swap(piece);
  }
  return Value::binary(std::move(bytes), kSubtype);
}

Value fromEncodings(const std::vector<std::span<const std::uint8_t>>& items) {
  const std::size_t count = items.size();
  const std::size_t base = itemsStart(count);
  std::size_t total = 0;
  for (const auto& item : items) total += item.size();
  Bytes bytes(base + total);
  putWord(bytes, 0, count);
  std::size_t at = base;
  for (std::size_t i = 0; i < count; ++i) {
    if (!items[i].empty()) std::memcpy(bytes.data() + at, items[i].data(), items[i].size());
    at += items[i].size();
    putWord(bytes, kWord * (i + 1), at - base);
  }
  return Value::binary(std::move(bytes), kSubtype);
}

std::optional<Encodings> encodingsOf(const Value& list) {
  if (!isPacked(list)) return std::nullopt;
  const Bytes& bytes = bytesOf(list);
  if (bytes.size() < kWord) return std::nullopt;
  const std::uint64_t count = wordAt(bytes, 0);
  if (count > (bytes.size() - kWord) / kWord) return std::nullopt;
  const std::size_t base = itemsStart(static_cast<std::size_t>(count));
  return Encodings{static_cast<std::size_t>(count), std::span<const std::uint8_t>(bytes.data() + base, bytes.size() - base)};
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
  if (!out.is_array()) out = Value::array();
  if (list.is_array()) {
    for (std::size_t i = from; i < list.size(); ++i) out.push_back(list[i]);
    return;
  }
  if (!isPacked(list)) return;
  const Bytes& bytes = bytesOf(list);
  const std::size_t count = countOf(bytes);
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

const Value& BuiltItems::at(const std::shared_ptr<const Value>& list, std::size_t index) const {
  static const Value kNothing;
  if (!list) return kNothing;
  for (auto it = built_.rbegin(); it != built_.rend(); ++it) {
    if (it->list == list && it->index == index) return *it->item;
  }
  if (built_.size() >= kKept) built_.erase(built_.begin());
  built_.push_back(Built{list, index, std::make_unique<const Value>(packed_list::at(*list, index))});
  return *built_.back().item;
}

}  // namespace melvo::packed_list
