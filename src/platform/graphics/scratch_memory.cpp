/*
 * Hands out blocks that carry a 16-byte header in front of the data, choosing between malloc and
 * an anonymous mapping by total size. The header alone records how a block was obtained and how
 * long it is, so release and reallocate step back from the data pointer to read it and must be
 * given exactly a pointer that allocate returned. The two page helpers read no header and work on
 * a plain address range, so they also accept memory obtained elsewhere.
 */
#include "platform/graphics/scratch_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace melvo::platform::scratch {

namespace {

// Below this a block comes from the allocator (a mapping costs a page at least and a system call).
constexpr std::size_t kMappedFromBytes = 64u * 1024u;
// Each block starts with its total size and whether it is mapped, keeping the data aligned.
struct Header {
  std::size_t total;
  bool mapped;
};
constexpr std::size_t kHeaderBytes = 16;
static_assert(sizeof(Header) <= kHeaderBytes && kHeaderBytes % alignof(std::max_align_t) == 0);

Header* headerOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderBytes); }

// The size of the system's large pages (2 MB where it does not say).
std::uintptr_t largePageBytes() {
  static const std::uintptr_t bytes = [] {
    std::uintptr_t size = 0;
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    in >> size;
    // The rounding masks in preferLargePages need a power of two. A failed read leaves 0, which
    // falls back to 2 << 20 = 2097152.
    return size > 0 && (size & (size - 1)) == 0 ? size : std::uintptr_t{2} << 20;
  }();
  return bytes;
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - kHeaderBytes) return nullptr;
  const std::size_t total = bytes + kHeaderBytes;
  // The header counts towards the threshold: a request for 65520 bytes totals 65536 and is mapped,
  // one for 65519 is not.
  const bool mapped = total >= kMappedFromBytes;
  void* base = nullptr;
  if (mapped) {
    base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  } else {
    base = std::malloc(total);
    if (base == nullptr) return nullptr;
  }
  auto* header = static_cast<Header*>(base);
  header->total = total;
  header->mapped = mapped;
  return static_cast<char*>(base) + kHeaderBytes;
}

void* reallocate(void* block, std::size_t bytes) {
  if (block == nullptr) return allocate(bytes);
  void* moved = allocate(bytes);
  if (moved == nullptr) return nullptr;
  // Copies the smaller of the old and new data sizes, and has to come before release, which gives
  // up the old header too.
  std::memcpy(moved, block, std::min(headerOf(block)->total - kHeaderBytes, bytes));
  release(block);
  return moved;
}

void preferLargePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (block == nullptr) return;
  const std::uintptr_t large = largePageBytes();
  if (bytes < large) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Rounds inwards so that no neighbour's memory is advised: with 2 MB pages, a 6 MB block at 3 MB
  // yields the range from 4 MB to 8 MB.
  const std::uintptr_t begin = (start + large - 1) & ~(large - 1);
  const std::uintptr_t end = (start + bytes) & ~(large - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

bool isMappedOnItsOwn(const void* block, std::size_t bytes) {
  if (block == nullptr || bytes == 0) return false;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Keeps the rounding up to a page end below from wrapping past the top of the address space.
  if (start > UINTPTR_MAX - bytes - page) return false;
  const std::uintptr_t first = start & ~(page - 1);
  const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // "begin-end perms ...", in hexadecimal.
    char* rest = nullptr;
    const unsigned long long from = std::strtoull(line.c_str(), &rest, 16);
    if (rest == nullptr || *rest != '-') continue;
    const unsigned long long to = std::strtoull(rest + 1, nullptr, 16);
    // The mapping holding the block's first byte decides. If it also covers neighbouring pages,
    // one of its ends differs and the answer is false.
    if (from <= start && start < to) return from == first && to == end;
  }
  return false;
}

void release(void* block) {
  if (block == nullptr) return;
  Header* header = headerOf(block);
  if (header->mapped) {
    ::munmap(header, header->total);
  } else {
    std::free(header);
  }
}

}  // namespace melvo::platform::scratch
