#include "platform/io/mappedview.h"

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/io/faultguard.h"

namespace plat {

namespace {

// Room beyond the end: as much again as the file holds, at least this.
constexpr int64_t kMinRoom = int64_t{16} << 20;

int64_t RoomFor(int64_t size) {
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t room = size + std::max(size, kMinRoom);
  return (room + page - 1) / page * page;
}

// Whether the file lies on a disk of this machine. A file server's client
// keeps its own cache of the file, which a map would read while reads
// through the descriptor (after a region lock) ask the server: maps only
// where the system's cache is the one every station's writes reach.
bool OnLocalDisk(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case 0x2FC12FC1:  // ZFS
    case 0x3153464A:  // JFS
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

}  // namespace

MappedView::~MappedView() {
  unmap();
}

MappedView::MappedView(MappedView&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      base_(std::exchange(other.base_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      known_(std::exchange(other.known_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    unmap();
    fd_ = std::exchange(other.fd_, -1);
    base_ = std::exchange(other.base_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
    known_ = std::exchange(other.known_, 0);
  }
  return *this;
}

bool MappedView::map(int fd) {
  unmap();
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !OnLocalDisk(fd)) return false;
  const int64_t room = RoomFor(st.st_size);
  void* at = ::mmap(nullptr, static_cast<std::size_t>(room), PROT_READ, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return false;
  fd_ = fd;
  base_ = static_cast<char*>(at);
  reserved_ = room;
  known_ = st.st_size;
  return true;
}

void MappedView::unmap() {
  if (base_) ::munmap(base_, static_cast<std::size_t>(reserved_));
  fd_ = -1;
  base_ = nullptr;
  reserved_ = known_ = 0;
}

bool MappedView::reaches(int64_t end) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  if (st.st_size > reserved_) {
    const int64_t room = RoomFor(st.st_size);
    void* at = ::mmap(nullptr, static_cast<std::size_t>(room), PROT_READ, MAP_SHARED, fd_, 0);
    if (at != MAP_FAILED) {
      ::munmap(base_, static_cast<std::size_t>(reserved_));
      base_ = static_cast<char*>(at);
      reserved_ = room;
    }
  }
  known_ = std::min<int64_t>(st.st_size, reserved_);
  return end <= known_;
}

bool MappedView::copy(int64_t offset, void* to, std::size_t n) {
  if (!base_ || offset < 0) return false;
  const int64_t end = offset + static_cast<int64_t>(n);
  if (end > known_ && !reaches(end)) return false;
  if (GuardedCopy(to, base_ + offset, n)) return true;
  known_ = 0;  // cut under the map: the size is asked again at the next read
  return false;
}

void MappedView::wrote(int64_t end) {
  if (base_) known_ = std::max(known_, std::min(end, reserved_));
}

void MappedView::cut(int64_t length) {
  if (base_) known_ = std::min(length, reserved_);  // a cut may lengthen the file too
}

}  // namespace plat
