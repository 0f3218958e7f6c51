#pragma once
// Memory for large arrays that a process fills once, such as the sort keys
// of a whole file: taken from the system in huge pages where it has them, so
// that the first use faults once per 2 MiB rather than once per 4 KiB page
// (dear where every fault of fresh memory traps to a hypervisor). Small
// arrays come from the ordinary heap.

#include <cstddef>

namespace plat {

// The size of a huge page: arrays of at least this size come in huge pages.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// At least `bytes` bytes, aligned as operator new aligns: from `hugeFrom`
// bytes on in whole huge pages, below from the heap; std::bad_alloc when
// there are none. Freed by FreeLarge with the same size and threshold.
void* AllocateLarge(std::size_t bytes, std::size_t hugeFrom = kHugePageBytes);
void FreeLarge(void* memory, std::size_t bytes, std::size_t hugeFrom = kHugePageBytes) noexcept;

// An allocator for std::vector and its kin that takes its memory so. A
// smaller `HugeFrom` puts a smaller array in a huge page of its own: for an
// array that the kernel fills again and again, where every copy into
// ordinary pages misses the address cache once per 4 KiB.
template <typename T, std::size_t HugeFrom = kHugePageBytes>
struct LargeAllocator {
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  template <typename U>
  struct rebind {
    using other = LargeAllocator<U, HugeFrom>;
  };

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U, HugeFrom>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T), HugeFrom)); }
  void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T), HugeFrom); }

  template <typename U>
  friend bool operator==(const LargeAllocator&, const LargeAllocator<U, HugeFrom>&) {
    return true;
  }
};

}  // namespace plat
