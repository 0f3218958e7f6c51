#pragma once
// Writes a file so that a failure never destroys the file it replaces: the
// records go to a temporary file in the same directory, each write checked;
// the temporary file is flushed to disk and closed (checked), renamed over
// the target, and the directory is flushed. On any failure only the
// temporary file is removed.
//
// The replacement keeps what others rely on in a shared directory: the new
// file takes the mode of the old one (and its owner and group where the
// system permits), and a symbolic link stays a link: the file it leads to is
// replaced in that file's own directory.
//
// A temporary file is named ".<name>.tmp<process>_<n>@<host>" and is held
// under a lock while its writer lives, so that a writer killed mid-write
// leaves nothing behind for long: the next save into the directory after
// any other change in it, and start-up in the quotes directory, remove such
// files, never one whose writer still runs.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/io/file.h"

namespace plat {

// A directory's entries as they stood at one moment: any creation, rename
// or removal in it changes the stamp.
struct DirectoryStamp {
  uint64_t device = 0, inode = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};

// How a writer treats what stands under the target's name. Saves the user
// asks for follow a link, as offices use them; a copy the program writes
// without asking (the rescue copy) refuses a name under which a link, or
// anything else but a plain file, stands, and keeps its own mode, owner and
// group, whoever made the file it replaces.
enum class LinkHandling { Follow, Refuse };

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string targetPath, LinkHandling links = LinkHandling::Follow);
  ~AtomicFileWriter();  // removes the temporary file unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Each returns false after a failure; ioCode() then holds its DOS code.
  [[nodiscard]] bool Open();
  [[nodiscard]] bool WriteAt(int64_t offset, const void* data, std::size_t size);
  [[nodiscard]] bool Append(const void* data, std::size_t size);
  [[nodiscard]] bool Commit();

  int ioCode() const { return ioCode_; }
  int64_t written() const { return end_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  // True when Open failed because something else than a plain file stood
  // under the name (with LinkHandling::Refuse).
  [[nodiscard]] bool nameRefused() const { return nameRefused_; }

 private:
  [[nodiscard]] bool Fail(int dosCode);
  void TakeOverAttributes();
  std::string targetPath_;
  LinkHandling links_;
  bool nameRefused_ = false;
  std::string replacedPath_;
  std::string temporaryPath_;
  plat::File file_;
  plat::File guard_;  // holds the lock that tells the temporary file's writer is alive
  // The directory's stamp at the start when it held no temporary file.
  std::optional<DirectoryStamp> cleanDirectory_;
  int64_t end_ = 0;
  int ioCode_ = 0;
  bool committed_ = false;
};

// Removes the temporary files of saves into `directory` whose writer has
// died; a file whose writer may still run stays. Returns the number of files
// removed. Start-up runs it for the quotes directory, and a save for the
// directory it writes into unless this process knows it holds none: it
// swept it, found no temporary file standing, and the directory has not
// changed since but by this process's own saves. (A writer that creates its
// temporary file during such a save, and is killed before it ends, leaves
// it for the next sweep another change or a start-up brings.)
int RemoveStaleTemporaryFiles(const std::string& directory);

// How old an unlocked temporary file of another host (or of an older program
// version, whose names carry no host) must be before it counts as left
// behind: its writer's process cannot be asked on this host.
inline constexpr int64_t kForeignTemporaryFileAgeSeconds = 3600;

}  // namespace plat
