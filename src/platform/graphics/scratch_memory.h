#pragma once
// Short-lived large buffers (decoder and filter scratch) taken straight from the system as an
// anonymous mapping instead of from the process's allocator. The allocator learns from the large
// blocks handed back to it: once one is freed, later blocks up to that size stay in its heaps,
// where the holes they leave stay resident. Keeping scratch out of it leaves its heaps to the
// pictures that stay. Small requests go to the allocator as usual.
#include <cstddef>
#include <new>
#include <type_traits>

namespace melvo::platform::scratch {

// nullptr when there is no memory. Blocks are aligned for any type.
void* allocate(std::size_t bytes);
// Like realloc: the block's contents up to the smaller size are kept; nullptr (and the block
// untouched) when there is no memory.
void* reallocate(void* block, std::size_t bytes);
void release(void* block);

// Asks the system to back the whole large-page extents inside [block, block + bytes) with large
// pages, so that writing a fresh buffer of many megabytes (a full-screen frame) costs a few page
// faults instead of one every 4 KB. Only a hint, given before the memory is first written: where
// the system declines, nothing changes.
void preferLargePages(void* block, std::size_t bytes);

// True when [block, block + bytes) fills a mapping of its own, from its first page to its last
// (a large block the allocator took straight from the system): only there does the hint above
// go away with the block. Inside the allocator's heaps it would outlive the block and back what
// the heap hands out later with large pages, which stay resident however little of them is used.
bool isMappedOnItsOwn(const void* block, std::size_t bytes);

// An array of plain values, uninitialised, freed when it goes.
template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit Array(std::size_t count) : data_(static_cast<T*>(allocate(count * sizeof(T)))), size_(count) {
    if (data_ == nullptr && count != 0) throw std::bad_alloc();
  }
  ~Array() { release(data_); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  T* data() { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  T* data_;
  std::size_t size_;
};

}  // namespace melvo::platform::scratch
