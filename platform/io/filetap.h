#pragma once
// A seam in the file layer (platform/io/file.h) for tests: what a File is about
// to do to its file, seen before it happens, to replay the writes as a power
// cut would leave them or to make one fail as a full or broken disk would.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct FileEvent {
  enum class Kind { Write, Truncate, Sync, Create, DirectorySync };
  Kind kind;
  const std::string& path;
  int64_t offset;    // of a write; the new length of a cut
  const void* data;  // a write's bytes
  std::size_t size;  // a write's length
};
// Called before every write, cut and data sync of a File, before it
// creates a file that does not exist yet (as a directory without the right
// to create files refuses) and before a directory's entries are synced (the
// path then names the directory); a result other than 0 fails the call with
// that errno instead, the file untouched. None by default.
using FileTap = int (*)(const FileEvent& event, void* context);
void SetFileTap(FileTap tap, void* context);
class File;
// The tap's verdict on a write of `f` made outside File (the batched
// writes), asked before it is made: 0, or the errno to fail it with.
int TapWrite(const File& f, int64_t offset, const void* data, std::size_t size);
// The same for a data sync of `f` made outside File.
int TapSync(const File& f);
// Data syncs reach the disk (the default); test runs turn them off, their
// files being thrown away, and see them through the tap all the same.
void SetDiskSyncs(bool on);
// Whether they do now.
[[nodiscard]] bool DiskSyncs();
// Files asked to map their reads (File::mapReads) do (the default); tests
// turn maps off to read as on a file system that maps no file.
void SetFileMaps(bool on);
// File identities of this process carry device numbers shifted by `by`, as
// a client of a file server sees other numbers than another client.
void ShiftDeviceNumbers(uint64_t by);

}  // namespace plat
