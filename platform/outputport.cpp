/*
 * Sends print bytes to a device or file, or collects them in memory for a CUPS queue. The target's
 * prefix decides in open; write then feeds the descriptor or the buffer, and close shuts the
 * descriptor or pipes the buffer to lp. Opening first discards whatever the port still held, an
 * unsent job included.
 */
#include "platform/outputport.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>

#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace plat {

namespace {
constexpr char kCupsPrefix[] = "cups:";
constexpr int kNotReady = 160;  // the DOS "device write fault"
}  // namespace

OutputPort::~OutputPort() {
  discard();
}

bool OutputPort::fail(int err) {
  error_ = err;
  return false;
}

bool OutputPort::open(const std::string& target, bool append) {
  discard();
  error_ = 0;
  if (target.rfind(kCupsPrefix, 0) == 0) {
    // The array's size counts its terminating zero, so five characters go: "cups:lp1" leaves
    // "lp1".
    queue_ = target.substr(sizeof(kCupsPrefix) - 1);
    job_.clear();
    spooled_ = true;
    return true;
  }
  const std::string path = ResolvePath(target);
  // Non-blocking, so that a busy device yields EAGAIN in write and the time-out applies.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, kSharedFileMode);
  if (fd_ < 0) return fail(DosIoCode(errno));
  return true;
}

bool OutputPort::openPrivate(const std::string& path) {
  discard();
  error_ = 0;
  fd_ = CreatePrivateFile(ResolvePath(path), O_NONBLOCK);
  if (fd_ < 0) return fail(DosIoCode(errno));
  return true;
}

bool OutputPort::write(const std::string& bytes) {
  if (spooled_) {
    job_ += bytes;
    return true;
  }
  if (fd_ < 0) return fail(6);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail(DosIoCode(errno));
    // The device is busy: wait for it up to the time-out.
    pollfd p{fd_, POLLOUT, 0};
    // Each wait gets the full time-out anew, so a long write may take longer in all.
    const int r = ::poll(&p, 1, timeoutMs_);
    if (r <= 0 || (p.revents & (POLLERR | POLLHUP))) return fail(kNotReady);
  }
  return true;
}

bool OutputPort::flush() {
  // EINVAL and EROFS mean the descriptor cannot be synced, as with a pipe, and count as success.
  if (fd_ >= 0 && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) return fail(DosIoCode(errno));
  return true;
}

bool OutputPort::lockExclusive() {
  if (fd_ < 0) return fail(6);
  // Zeroed start and length cover the whole file, however far it grows.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
    if (errno != EINTR) return fail(DosIoCode(errno));
  }
  return true;
}

bool OutputPort::close() {
  if (spooled_) {
    if (!job_.empty()) {
      QProcess lp;
      lp.start("lp", {"-d", QString::fromStdString(queue_), "-o", "raw"});
      // Failing returns come before discard, so queue and bytes stay for another close.
      if (!lp.waitForStarted(5000)) return fail(kNotReady);
      lp.write(job_.data(), static_cast<qint64>(job_.size()));
      lp.closeWriteChannel();
      if (!lp.waitForFinished(30000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return fail(kNotReady);
    }
    discard();
    return true;
  }
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Cleared first, since Linux frees the descriptor even when close reports an error.
  fd_ = -1;
  if (::close(fd) != 0) return fail(DosIoCode(errno));
  return true;
}

void OutputPort::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  spooled_ = false;
  job_.clear();
  queue_.clear();
}

}  // namespace plat
