#include "platform/graphics/scratch_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace melvo::platform {
namespace {

// Blocks below and above the size that is mapped from the system: each keeps its bytes when it
// grows or shrinks across that size, and comes aligned for any type.
TEST(ScratchMemoryTest, BlocksKeepTheirBytesWhenResizedAcrossTheMappedSize) {
  struct Case {
    std::size_t from, to;
  };
  const std::vector<Case> cases = {{16, 1000}, {1000, 200000}, {200000, 300000}, {300000, 50}, {0, 70000}};
  for (const Case& c : cases) {
    auto* block = static_cast<std::uint8_t*>(scratch::allocate(c.from));
    ASSERT_TRUE(block != nullptr || c.from == 0);
    for (std::size_t i = 0; i < c.from; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    auto* moved = static_cast<std::uint8_t*>(scratch::reallocate(block, c.to));
    ASSERT_NE(moved, nullptr) << c.from << " -> " << c.to;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % alignof(std::max_align_t), 0u);
    const std::size_t kept = std::min(c.from, c.to);
    for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(moved[i], static_cast<std::uint8_t>(i * 7)) << c.from << " -> " << c.to << " at " << i;
    std::memset(moved, 0xAB, c.to);  // the whole new size is writable
    scratch::release(moved);
  }
  scratch::release(nullptr);  // nothing to do
}

// Only a block that is a whole mapping counts: not the allocator's small blocks, nor a part of a
// mapping, nor what is not mapped at all.
TEST(ScratchMemoryTest, AMappingOfItsOwnIsTheWholeBlockOnly) {
  constexpr std::size_t kMapped = std::size_t{4} << 20;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // A mapping between two inaccessible pages, which the system cannot merge with its neighbours.
  void* reserved = ::mmap(nullptr, kMapped + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  auto* mapped = static_cast<std::uint8_t*>(reserved) + page;
  ASSERT_EQ(::mprotect(mapped, kMapped, PROT_READ | PROT_WRITE), 0);
  std::vector<std::uint8_t> small(1000);
  static std::uint8_t outside[64];
  struct Case {
    const char* what;
    const void* block;
    std::size_t bytes;
    bool own;
  };
  const Case cases[] = {
      {"the whole mapping", mapped, kMapped, true},
      {"the mapping but its last few bytes", mapped + 16, kMapped - 32, true},
      {"its first megabyte", mapped, std::size_t{1} << 20, false},
      {"a part from its second page", mapped + 8192, kMapped - 8192, false},
      {"a small block of the allocator", small.data(), small.size(), false},
      {"a program's array", outside, sizeof outside, false},
      {"nothing", nullptr, 16, false},
      {"no bytes", mapped, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(scratch::isMappedOnItsOwn(c.block, c.bytes), c.own) << c.what;
  ::munmap(reserved, kMapped + 2 * page);
}

TEST(ScratchMemoryTest, ArraysHoldTheirCount) {
  scratch::Array<float> plane(100000);
  ASSERT_EQ(plane.size(), 100000u);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<float>(i);
  EXPECT_EQ(plane[99999], 99999.0f);
  scratch::Array<float> none(0);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace melvo::platform
