#include "platform/io/largememory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace plat {

namespace {

constexpr std::size_t kHugePage = kHugePageBytes;

std::size_t RoundedUp(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateLarge(std::size_t bytes, std::size_t hugeFrom) {
  if (bytes < hugeFrom || bytes == 0) return ::operator new(bytes);
  const std::size_t size = RoundedUp(bytes);
  if (size < bytes) throw std::bad_alloc();
  // One huge page more than needed, to cut a range aligned to huge pages
  // out of it.
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  // Only advice: without huge pages the range is ordinary memory.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes, std::size_t hugeFrom) noexcept {
  if (!memory) return;
  if (bytes < hugeFrom || bytes == 0) {
    ::operator delete(memory);
    return;
  }
  ::munmap(memory, RoundedUp(bytes));
}

}  // namespace plat
