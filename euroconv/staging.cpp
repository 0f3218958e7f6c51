/*
 * Reads old files and writes their replacements under staging names, leaving the targets
 * themselves untouched. OldFile takes size and modification time before it reads, and done() adds
 * them to the shared conversion state. StagingWriter creates, fills, flushes and closes a staging
 * file, and finish() then enters target, staging name, size and digest in that same state. I/O
 * errors leave through FailIo as AreaFailure, and a writer dropped before finish() removes its
 * file.
 */
#include "euroconv/staging.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "euroconv/convstate.h"
#include "foundation/bookjournal.h"
#include "foundation/helpers.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace euroconv {

namespace {

[[noreturn]] void FailIo(const std::string& what, const std::string& path, int err) {
  throw AreaFailure(what + " \"" + path + "\": " + foundation::IoErrorText(plat::DosIoCode(err)));
}

}  // namespace

// Only the last path component changes: "a/x.dat" becomes "a/.x.dat.euro-neu".
std::string StagingPathFor(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, start) + "." + target.substr(start) + kStagingSuffix;
}

bool IsStagingName(const std::string& name) {
  const std::string suffix = kStagingSuffix;
  // Expects a bare name without directory. The extra 1 stands for the leading dot, so at least one
  // character must lie between it and the suffix; "..euro-neu" is refused.
  return name.size() > suffix.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool CurrentFileState(const std::string& path, int64_t& size, int64_t& mtimeNs) {
  struct stat st {};
  if (::stat(plat::ResolvePath(path).c_str(), &st) != 0) return false;
  size = st.st_size;
  // The cast comes before the multiplication so that the product is computed in 64 bits.
  mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

namespace {

// Reads the old file whole into `Bytes` and notes its state.
template <typename Bytes>
Bytes ReadOld(const std::string& path) {
  OldFile old(path);
  // For FileImage the allocator leaves these bytes uninitialised, so readAt must fill them
  // completely or throw.
  Bytes bytes(static_cast<std::size_t>(old.size()));
  old.readAt(0, bytes.data(), bytes.size());
  old.done();
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadOldFile(const std::string& path) {
  return ReadOld<std::vector<uint8_t>>(path);
}

FileImage ReadOldImage(const std::string& path) {
  return ReadOld<FileImage>(path);
}

OldFile::OldFile(const std::string& path) : path_(path) {
  const std::string onDisk = plat::ResolvePath(path);
  state_.path = onDisk;
  if (!CurrentFileState(onDisk, state_.size, state_.mtimeNs)) FailIo("Lesen", path, errno);
  if (!file_.open(onDisk, plat::OpenMode::Read)) FailIo("Lesen", path, file_.error());
  // The state was taken by path before the open; a different size here means the file changed in
  // between.
  if (file_.size() != state_.size) FailIo("Lesen", path, EIO);
}

void OldFile::readAt(int64_t offset, uint8_t* into, std::size_t n) {
  const int64_t read = file_.readUpTo(offset, into, n);
  if (read < 0) FailIo("Lesen", path_, file_.error() ? file_.error() : EIO);
  if (read != static_cast<int64_t>(n)) FailIo("Lesen", path_, EIO);
}

void OldFile::done() {
  conversionState().sources.push_back(state_);
}

StagingWriter::StagingWriter(const std::string& target)
    : target_(plat::ResolvePath(target)), staging_(StagingPathFor(target_)) {
  IoStep();
  if (!file_.create(staging_)) FailIo("Anlegen", staging_, file_.error());
}

StagingWriter::~StagingWriter() {
  if (finished_) return;
  file_.release();
  (void)plat::RemoveFile(staging_);  // an unfinished staging file is never used
}

// Sets finished_ before throwing so that the destructor does not clean up a second time.
void StagingWriter::fail() {
  const int err = file_.error();
  file_.release();
  (void)plat::RemoveFile(staging_);  // the write's error is the one told
  finished_ = true;
  FailIo("Schreiben", staging_, err);
}

void StagingWriter::writeAt(int64_t offset, const uint8_t* bytes, std::size_t n) {
  if (n > 0 && !file_.writeAt(offset, bytes, n)) fail();
  if (n == 0) return;
  // The running digest holds only while each write starts where the last one ended: 4096 bytes at
  // 0, then the next at 4096. One write elsewhere ends this for good, and size_ and digest_ are
  // stale until finish() reads the file back.
  if (inOrder_ && offset == size_) {
    digest_ = foundation::JournalChecksum(digest_, {reinterpret_cast<const char*>(bytes), n});
    size_ += static_cast<int64_t>(n);
  } else {
    inOrder_ = false;
  }
}

void StagingWriter::finish() {
  if (!file_.flush() || !file_.close()) fail();
  // Runs after the close so that it sees the complete file. If it fails, finished_ is still false
  // and the destructor removes the file.
  if (!inOrder_ && !FileDigest(staging_, size_, digest_)) FailIo("Lesen", staging_, EIO);
  finished_ = true;
  IoStep();
  auto& staged = conversionState().staged;
  // A target has one entry: staging it again reuses the same staging name, so size and digest are
  // replaced instead of a second entry being added.
  for (auto& s : staged)
    if (s.target == target_) {
      // written again: the same staging file
      s.size = size_;
      s.digest = digest_;
      return;
    }
  staged.push_back({target_, staging_, size_, digest_});
}

bool FileDigest(const std::string& path, int64_t& size, uint32_t& digest) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) return false;
  const int64_t total = file.size();
  if (total < 0) return false;
  std::vector<char> buffer(std::size_t{1} << 20);
  uint32_t crc = 0;
  int64_t at = 0;
  while (at < total) {
    const auto want =
        static_cast<std::size_t>(std::min<int64_t>(total - at, static_cast<int64_t>(buffer.size())));
    const int64_t read = file.readUpTo(at, buffer.data(), want);
    // A short read just continues from the new position, but no bytes before total means failure;
    // size and digest are then left as the caller had them.
    if (read <= 0) return false;
    crc = foundation::JournalChecksum(crc, {buffer.data(), static_cast<std::size_t>(read)});
    at += read;
  }
  size = total;
  digest = crc;
  return true;
}

void StageNewFile(const std::string& target, const uint8_t* bytes, std::size_t size) {
  StagingWriter file(target);
  file.writeAt(0, bytes, size);
  file.finish();
}

}  // namespace euroconv
