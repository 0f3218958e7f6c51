#include "euroconv/staging.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "euroconv/convstate.h"
#include "foundation/helpers.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace euroconv {

namespace {

[[noreturn]] void FailIo(const std::string& what, const std::string& path, int err) {
  throw AreaFailure(what + " \"" + path + "\": " + foundation::IoErrorText(plat::DosIoCode(err)));
}

}  // namespace

std::string StagingPathFor(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, start) + "." + target.substr(start) + kStagingSuffix;
}

bool IsStagingName(const std::string& name) {
  const std::string suffix = kStagingSuffix;
  return name.size() > suffix.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool CurrentFileState(const std::string& path, int64_t& size, int64_t& mtimeNs) {
  struct stat st {};
  if (::stat(plat::ResolvePath(path).c_str(), &st) != 0) return false;
  size = st.st_size;
  mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

namespace {

// Reads the old file whole into `Bytes` and notes its state.
template <typename Bytes>
Bytes ReadOld(const std::string& path) {
  const std::string onDisk = plat::ResolvePath(path);
  SourceState state{.path = onDisk};
  if (!CurrentFileState(onDisk, state.size, state.mtimeNs)) FailIo("Lesen", path, errno);
  plat::File file;
  if (!file.open(onDisk, plat::OpenMode::Read)) FailIo("Lesen", path, file.error());
  if (file.size() != state.size) FailIo("Lesen", path, EIO);
  Bytes bytes(static_cast<std::size_t>(state.size));
  const int64_t read = file.readUpTo(0, bytes.data(), bytes.size());
  if (read < 0) FailIo("Lesen", path, file.error() ? file.error() : EIO);
  if (read != state.size) FailIo("Lesen", path, EIO);
  conversionState().sources.push_back(state);
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadOldFile(const std::string& path) {
  return ReadOld<std::vector<uint8_t>>(path);
}

FileImage ReadOldImage(const std::string& path) {
  return ReadOld<FileImage>(path);
}

void StageNewFile(const std::string& target, const uint8_t* bytes, std::size_t size) {
  const std::string onDisk = plat::ResolvePath(target);
  const std::string staging = StagingPathFor(onDisk);
  plat::File file;
  IoStep();
  if (!file.create(staging)) FailIo("Anlegen", staging, file.error());
  if ((size > 0 && !file.writeAt(0, bytes, size)) || !file.flush() || !file.close()) {
    const int err = file.error();
    plat::RemoveFile(staging);
    FailIo("Schreiben", staging, err);
  }
  IoStep();
  auto& staged = conversionState().staged;
  for (auto& s : staged)
    if (s.target == onDisk) return;  // written again: the same staging file
  staged.push_back({onDisk, staging});
}

}  // namespace euroconv
