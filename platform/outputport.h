#pragma once
// An output port of direct printing: a device or file path written with a
// write time-out, or "cups:<queue>", whose bytes go to the spooler as one raw
// job ("lp -d <queue> -o raw") when the port is closed.

#include <string>

namespace plat {

class OutputPort {
 public:
  OutputPort() = default;
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;

  // Opens the target for writing (appending to an existing file when asked).
  // False with error() set (a DOS code) when it cannot be opened.
  [[nodiscard]] bool open(const std::string& target, bool append = false);
  // Opens a file written for a moment (a print to the screen): made afresh
  // for this user alone, never through a link nor into a file it did not
  // create (plat::CreatePrivateFile). False with error() set.
  [[nodiscard]] bool openPrivate(const std::string& path);
  [[nodiscard]] bool isOpen() const { return fd_ >= 0 || spooled_; }
  // Milliseconds a write may wait for the device (0: the default of 1000).
  void setWriteTimeout(int ms) { timeoutMs_ = ms > 0 ? ms : 1000; }
  // Writes every byte; false with error() set when the device does not take
  // them in time or the write fails (nothing of a spooled job is lost).
  [[nodiscard]] bool write(const std::string& bytes);
  [[nodiscard]] bool flush();
  // Waits for the exclusive lock of the whole file (for the lifetime of the
  // open port), so that other stations' jobs neither interleave nor vanish.
  [[nodiscard]] bool lockExclusive();
  // Closes the port; a spooled job with bytes is handed to the spooler here
  // (a failing spooler is an error and the bytes stay for another try).
  [[nodiscard]] bool close();
  // Closes without handing anything to the spooler.
  void discard();
  [[nodiscard]] bool spooled() const { return spooled_; }
  int error() const { return error_; }

 private:
  [[nodiscard]] bool fail(int err);
  int fd_ = -1;
  bool spooled_ = false;
  std::string queue_, job_;
  int timeoutMs_ = 1000;
  int error_ = 0;
};

}  // namespace plat
