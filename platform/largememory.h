#pragma once
// Memory for large arrays that a process fills once, such as the sort keys
// of a whole file: taken from the system in huge pages where it has them, so
// that the first use faults once per 2 MiB rather than once per 4 KiB page
// (dear where every fault of fresh memory traps to a hypervisor). Small
// arrays come from the ordinary heap.

#include <cstddef>

namespace plat {

// At least `bytes` bytes, aligned as operator new aligns; std::bad_alloc
// when there are none. Freed by FreeLarge with the same size.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// An allocator for std::vector and its kin that takes its memory so.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

  template <typename U>
  friend bool operator==(const LargeAllocator&, const LargeAllocator<U>&) {
    return true;
  }
};

}  // namespace plat
