#include "euroconv/journal.h"

#include <dirent.h>

#include <cerrno>
#include <set>

#include "euroconv/staging.h"
#include "foundation/helpers.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace euroconv {

namespace {

constexpr char kHeader[] = "EUROVAK 1";
constexpr char kEnd[] = "ENDE";
constexpr int kMarkerPosition = 54;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool WriteAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  plat::AtomicFileWriter writer(path);
  IoStep();
  if (writer.Open() && writer.Append(bytes.data(), bytes.size()) && (IoStep(), writer.Commit())) {
    IoStep();
    return true;
  }
  error = "\"" + path + "\": " + foundation::IoErrorText(writer.ioCode());
  return false;
}

bool Clean(const std::string& path) {
  return path.find_first_of("\t\n\r") == std::string::npos && !path.empty();
}

}  // namespace

bool SyncDirectory(const std::string& directory) {
  return plat::SyncDirectory(directory.empty() ? "." : directory) == 0;
}

bool WriteJournal(const std::string& path, const CommitPlan& plan, std::string& error) {
  std::string text = std::string(kHeader) + "\n";
  auto line = [&](const std::string& kind, const std::vector<std::string>& paths) {
    for (const auto& p : paths)
      if (!Clean(p)) {
        error = "Dateiname mit Steuerzeichen";
        return false;
      }
    text += kind;
    for (const auto& p : paths) text += "\t" + p;
    text += "\n";
    return true;
  };
  if (!line("F", {plan.flagFile})) return false;
  for (const auto& r : plan.renames)
    if (!line("R", {r.staging, r.target})) return false;
  for (const auto& d : plan.deletes)
    if (!line("D", {d})) return false;
  text += std::string(kEnd) + "\n";
  // The staging files' names must be on disk before the journal names them.
  std::set<std::string> directories;
  for (const auto& r : plan.renames) directories.insert(DirectoryOf(r.staging));
  for (const auto& dir : directories)
    if (!SyncDirectory(dir)) {
      error = "\"" + dir + "\" kann nicht geschrieben werden";
      return false;
    }
  return WriteAtomically(path, text, error);
}

std::optional<CommitPlan> ReadJournal(const std::string& path) {
  const plat::WholeFile file = plat::ReadWholeFile(path, 64 << 20);
  if (!file.ok()) return std::nullopt;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields(1);
  for (uint8_t b : file.bytes) {
    if (b == '\n') {
      lines.push_back(fields);
      fields.assign(1, {});
    } else if (b == '\t') {
      fields.emplace_back();
    } else {
      fields.back().push_back(static_cast<char>(b));
    }
  }
  if (lines.size() < 3 || lines.front() != std::vector<std::string>{kHeader} ||
      lines.back() != std::vector<std::string>{kEnd})
    return std::nullopt;
  CommitPlan plan;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l[0] == "F" && l.size() == 2)
      plan.flagFile = l[1];
    else if (l[0] == "R" && l.size() == 3)
      plan.renames.push_back({.target = l[2], .staging = l[1]});
    else if (l[0] == "D" && l.size() == 2)
      plan.deletes.push_back(l[1]);
    else
      return std::nullopt;
  }
  if (plan.flagFile.empty()) return std::nullopt;
  return plan;
}

bool SetEuroMarker(const std::string& flagFile, std::string& error) {
  const std::string path = plat::ResolvePath(flagFile);
  const plat::WholeFile file = plat::ReadWholeFile(path, 1 << 20);
  if (!file.ok()) {
    error = "\"" + flagFile + "\" kann nicht gelesen werden";
    return false;
  }
  std::string bytes(file.bytes.begin(), file.bytes.end());
  std::size_t lineEnd = bytes.find_first_of("\r\n");
  if (lineEnd == std::string::npos) lineEnd = bytes.size();
  if (lineEnd >= kMarkerPosition && bytes[kMarkerPosition - 1] == '1') return true;  // set already
  if (lineEnd < kMarkerPosition) {
    bytes.insert(lineEnd, std::string(kMarkerPosition - lineEnd, ' '));
  }
  bytes[kMarkerPosition - 1] = '1';
  if (!WriteAtomically(path, bytes, error)) return false;
  const plat::WholeFile back = plat::ReadWholeFile(path, 1 << 20);
  if (!back.ok() || std::string(back.bytes.begin(), back.bytes.end()) != bytes) {
    error = "\"" + flagFile + "\" liest sich nicht so zurueck, wie es geschrieben wurde";
    return false;
  }
  return true;
}

bool RollForward(const std::string& journalPath, const CommitPlan& plan, std::string& error) {
  if (!SetEuroMarker(plan.flagFile, error)) return false;
  std::set<std::string> directories;
  std::set<std::string> targets;
  for (const StagedFile& r : plan.renames) {
    targets.insert(r.target);
    int err = 0;
    if (plat::FileExists(r.staging)) {
      IoStep();
      if (!plat::RenameFile(r.staging, r.target, &err)) {
        error = "\"" + r.target + "\": " + foundation::IoErrorText(plat::DosIoCode(err));
        return false;
      }
    } else if (!plat::FileExists(r.target)) {
      error = "\"" + r.target + "\" fehlt";
      return false;
    }
    directories.insert(DirectoryOf(r.target));
  }
  for (const std::string& d : plan.deletes) {
    if (targets.count(d)) continue;  // a new file in the place of an old one
    int err = 0;
    if (plat::FileExists(d) && (IoStep(), !plat::RemoveFile(d, &err))) {
      error = "\"" + d + "\": " + foundation::IoErrorText(plat::DosIoCode(err));
      return false;
    }
    directories.insert(DirectoryOf(d));
  }
  for (const std::string& dir : directories)
    if (!SyncDirectory(dir)) {
      error = "\"" + dir + "\" kann nicht geschrieben werden";
      return false;
    }
  int err = 0;
  IoStep();
  if (!plat::RemoveFile(journalPath, &err) && err != ENOENT) {
    error = "\"" + journalPath + "\": " + foundation::IoErrorText(plat::DosIoCode(err));
    return false;
  }
  SyncDirectory(DirectoryOf(journalPath));
  return true;
}

int RemoveStagingFiles(const std::vector<std::string>& directories) {
  int removed = 0;
  for (const std::string& directory : std::set<std::string>(directories.begin(), directories.end())) {
    const std::string dir = plat::WithTrailingSlash(plat::ResolvePath(directory));
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
      if (IsStagingName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const auto& name : names)
      if (plat::RemoveFile(dir + name)) ++removed;
    if (!names.empty()) SyncDirectory(dir);
  }
  return removed;
}

}  // namespace euroconv
