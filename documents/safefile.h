#pragma once
// Writes a file so that a failure never destroys the file it replaces: the
// records go to a temporary file in the same directory, each write checked;
// the temporary file is flushed to disk and closed (checked), renamed over
// the target, and the directory is flushed. On any failure only the
// temporary file is removed.

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace documents {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string targetPath);
  ~AtomicFileWriter();  // removes the temporary file unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Each returns false after a failure; ioCode() then holds its DOS code.
  bool Open();
  bool WriteAt(int64_t offset, const void* data, std::size_t size);
  bool Append(const void* data, std::size_t size);
  bool Commit();

  int ioCode() const { return ioCode_; }
  int64_t written() const { return end_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  bool Fail(int dosCode);
  std::string targetPath_;
  std::string temporaryPath_;
  plat::File file_;
  int64_t end_ = 0;
  int ioCode_ = 0;
  bool committed_ = false;
};

}  // namespace documents
