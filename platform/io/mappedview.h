#pragma once
// A read-only shared map of an open file, out of which reads are copied
// without a system call while the file's pages are in the system's cache.
// The map reserves room beyond the file's end, so that a file that grows
// needs a new map only once a read passes the room; the size the view goes
// by is asked again only when a read passes it. Writes go on through the
// descriptor: the map shows them, as it shows another process's.

#include <cstddef>
#include <cstdint>

namespace plat {

class MappedView {
 public:
  MappedView() = default;
  ~MappedView();
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  // Maps the regular file open as `fd` (with read access) when it lies on
  // a disk of this machine; false when it does not or the system refuses,
  // and the view stays without a map.
  [[nodiscard]] bool map(int fd);
  void unmap();
  [[nodiscard]] bool mapped() const { return base_ != nullptr; }

  // Copies n bytes at offset out of the map. False when they lie past the
  // file's end or the room the view can reserve, or when a cut of the file
  // under the map stopped the copy: the caller reads them the ordinary way,
  // which tells the short read.
  [[nodiscard]] bool copy(int64_t offset, void* to, std::size_t n);
  // What a write or a cut (or a lengthening truncate) through the
  // descriptor did to the file's size.
  void wrote(int64_t end);
  void cut(int64_t length);

 private:
  // Asks the file's size and maps more room when it has outgrown the map;
  // whether the file now reaches `end`.
  [[nodiscard]] bool reaches(int64_t end);
  int fd_ = -1;
  char* base_ = nullptr;
  int64_t reserved_ = 0;  // bytes of address space mapped
  int64_t known_ = 0;     // the file holds at least these, within the map
};

}  // namespace plat
