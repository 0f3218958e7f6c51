#include "euroconv/journal.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "euroconv/staging.h"
#include "foundation/bookjournal.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace euroconv {

namespace {

constexpr char kHeader[] = "EUROVAK 2";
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

std::string Hex(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::optional<int64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<uint32_t> HexNumber(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// The path with every run of separators one ("a//b" as configured paths
// with a trailing backslash give it).
std::string Collapsed(const std::string& path) {
  std::string out;
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

// A path as the journal names it: the slot of the deepest installation
// directory that holds it, ':' and the rest; empty when none holds it.
std::string Relative(const std::string& original, const InstallationDirs& dirs) {
  const std::string path = Collapsed(original);
  int slot = -1;
  std::size_t length = 0;
  for (const auto& [number, directory] : dirs) {
    const std::string dir = Collapsed(directory);
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
        (slot < 0 || dir.size() > length)) {
      slot = number;
      length = dir.size();
    }
  }
  if (slot < 0) return {};
  return std::to_string(slot) + ":" + path.substr(length);
}

// The path of a name of the journal in the installation as it lies now;
// empty when it names no place inside it.
std::string Absolute(const std::string& name, const InstallationDirs& dirs) {
  const auto colon = name.find(':');
  if (colon == std::string::npos) return {};
  const auto slot = Number(name.substr(0, colon));
  const std::string rest = name.substr(colon + 1);
  if (!slot || rest.empty() || rest[0] == '/') return {};
  for (std::size_t at = 0; at <= rest.size();) {
    const auto slash = std::min(rest.find('/', at), rest.size());
    const std::string part = rest.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return {};
    at = slash + 1;
  }
  for (const auto& [number, directory] : dirs)
    if (number == *slot) return Collapsed(directory) + rest;
  return {};
}

std::optional<CommitPlan> ParseJournal(const std::string& path, const InstallationDirs& dirs) {
  const plat::WholeFile file = plat::ReadWholeFile(path, 64 << 20);
  if (!file.ok()) return std::nullopt;
  const std::string bytes(file.bytes.begin(), file.bytes.end());
  // The last line holds the checksum of everything before it.
  if (bytes.empty() || bytes.back() != '\n') return std::nullopt;
  const auto lastStart = bytes.rfind('\n', bytes.size() - 2);
  if (lastStart == std::string::npos) return std::nullopt;
  const std::string body = bytes.substr(0, lastStart + 1);
  const std::string last = bytes.substr(lastStart + 1, bytes.size() - lastStart - 2);
  const std::string endPrefix = std::string(kEnd) + "\t";
  if (last.compare(0, endPrefix.size(), endPrefix) != 0) return std::nullopt;
  const auto checksum = HexNumber(last.substr(endPrefix.size()));
  if (!checksum || *checksum != foundation::JournalChecksum(body)) return std::nullopt;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields(1);
  for (char c : body) {
    if (c == '\n') {
      lines.push_back(fields);
      fields.assign(1, {});
    } else if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  if (lines.size() < 2 || lines.front() != std::vector<std::string>{kHeader}) return std::nullopt;
  CommitPlan plan;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& l = lines[i];
    auto at = [&](std::size_t k) { return Absolute(l[k], dirs); };
    if (l[0] == "F" && l.size() == 4) {
      const auto length = Number(l[2]), marker = Number(l[3]);
      plan.flagFile = at(1);
      if (plan.flagFile.empty() || !length || !marker || *marker > 255) return std::nullopt;
      plan.flagLineLength = static_cast<int>(*length);
      plan.flagMarker = static_cast<char>(*marker);
    } else if (l[0] == "R" && l.size() == 5) {
      const auto size = Number(l[3]);
      const auto digest = HexNumber(l[4]);
      StagedFile r{.target = at(2), .staging = at(1), .size = size.value_or(0), .digest = digest.value_or(0)};
      if (r.target.empty() || r.staging.empty() || !size || !digest) return std::nullopt;
      plan.renames.push_back(std::move(r));
    } else if (l[0] == "D" && l.size() == 2) {
      plan.deletes.push_back(at(1));
      if (plan.deletes.back().empty()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (plan.flagFile.empty()) return std::nullopt;
  return plan;
}

// Whether a file holds exactly what was staged.
bool Matches(const std::string& path, const StagedFile& staged) {
  int64_t size = 0;
  uint32_t digest = 0;
  return FileDigest(path, size, digest) && size == staged.size && digest == staged.digest;
}

[[nodiscard]] bool RemoveIfThere(const std::string& path, std::string& error) {
  int err = 0;
  if (!plat::FileExists(path)) return true;
  IoStep();
  if (plat::RemoveFile(path, &err) || err == ENOENT) return true;
  error = "\"" + path + "\": " + foundation::IoErrorText(plat::DosIoCode(err));
  return false;
}

// flag.dat's first line as the plan noted it before the commit.
bool PutFlagBack(const CommitPlan& plan, std::string& error) {
  if (plan.flagLineLength < 0) return true;
  const plat::WholeFile file = plat::ReadWholeFile(plan.flagFile, 1 << 20);
  if (!file.ok()) {
    error = "\"" + plan.flagFile + "\" kann nicht gelesen werden";
    return false;
  }
  std::string bytes(file.bytes.begin(), file.bytes.end());
  std::size_t lineEnd = bytes.find_first_of("\r\n");
  if (lineEnd == std::string::npos) lineEnd = bytes.size();
  if (lineEnd < kMarkerPosition || bytes[kMarkerPosition - 1] != '1') return true;  // not set by the commit
  const auto before = static_cast<std::size_t>(plan.flagLineLength);
  if (before >= kMarkerPosition) {
    if (plan.flagMarker == '1') return true;
    bytes[kMarkerPosition - 1] = plan.flagMarker;
  } else if (lineEnd == kMarkerPosition) {
    bytes.erase(before, kMarkerPosition - before);  // the padding the marker came with
  } else {
    return true;
  }
  return WriteAtomically(plan.flagFile, bytes, error);
}

// The journal first: its copy alone is what a run left that never reached
// its commit, or one whose commit is done, and either is simply removed.
bool RemoveJournal(const std::string& journalPath, std::string& error) {
  if (!RemoveIfThere(journalPath, error) || !RemoveIfThere(JournalCopyPath(journalPath), error)) return false;
  // A journal a power cut brings back names work done: it is finished again.
  (void)SyncDirectory(DirectoryOf(journalPath));
  return true;
}

}  // namespace

InstallationDirs InstallationDirsFromConfig() {
  InstallationDirs dirs;
  const auto& table = foundation::config().pathTable;
  for (int slot : {0, 1, 2, 3, 8, 10, 11}) {
    const std::string& configured = table[static_cast<std::size_t>(slot)];
    if (configured.empty()) continue;
    dirs.emplace_back(slot, Collapsed(plat::WithTrailingSlash(plat::ResolvePath(configured))));
  }
  return dirs;
}

std::string JournalCopyPath(const std::string& journalPath) {
  return journalPath + ".2";
}

bool SyncDirectory(const std::string& directory) {
  return plat::SyncDirectory(directory.empty() ? "." : directory) == 0;
}

void NoteFlagBefore(CommitPlan& plan) {
  const plat::WholeFile file = plat::ReadWholeFile(plan.flagFile, 1 << 20);
  if (!file.ok()) return;
  const std::string bytes(file.bytes.begin(), file.bytes.end());
  std::size_t lineEnd = bytes.find_first_of("\r\n");
  if (lineEnd == std::string::npos) lineEnd = bytes.size();
  plan.flagLineLength = static_cast<int>(lineEnd);
  plan.flagMarker = lineEnd >= kMarkerPosition ? bytes[kMarkerPosition - 1] : ' ';
}

bool WriteJournal(const std::string& path, const CommitPlan& plan, const InstallationDirs& dirs,
                  std::string& error) {
  std::string text = std::string(kHeader) + "\n";
  auto name = [&](const std::string& p, std::string& out) {
    out = Relative(p, dirs);
    if (!Clean(p) || out.empty()) {
      error =
          Clean(p) ? "\"" + p + "\" liegt au\xe1" + "erhalb der Installation" : "Dateiname mit Steuerzeichen";
      return false;
    }
    return true;
  };
  std::string a, b;
  if (!name(plan.flagFile, a)) return false;
  text += "F\t" + a + "\t" + std::to_string(std::max(plan.flagLineLength, 0)) + "\t" +
          std::to_string(static_cast<uint8_t>(plan.flagMarker)) + "\n";
  for (const auto& r : plan.renames) {
    if (!name(r.staging, a) || !name(r.target, b)) return false;
    text += "R\t" + a + "\t" + b + "\t" + std::to_string(r.size) + "\t" + Hex(r.digest) + "\n";
  }
  for (const auto& d : plan.deletes) {
    if (!name(d, a)) return false;
    text += "D\t" + a + "\n";
  }
  text += std::string(kEnd) + "\t" + Hex(foundation::JournalChecksum(text)) + "\n";
  // The staging files' names must be on disk before the journal names them.
  std::set<std::string> directories;
  for (const auto& r : plan.renames) directories.insert(DirectoryOf(r.staging));
  for (const auto& dir : directories)
    if (!SyncDirectory(dir)) {
      error = "\"" + dir + "\" kann nicht geschrieben werden";
      return false;
    }
  // The copy first: a journal without its copy is never the only one left.
  if (!WriteAtomically(JournalCopyPath(path), text, error)) return false;
  if (WriteAtomically(path, text, error)) return true;
  std::string ignored;
  if (!RemoveIfThere(JournalCopyPath(path), ignored)) error += "; " + ignored;
  return false;
}

std::optional<CommitPlan> ReadJournal(const std::string& path, const InstallationDirs& dirs) {
  if (auto plan = ParseJournal(path, dirs)) return plan;
  return ParseJournal(JournalCopyPath(path), dirs);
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
  // Every new file in place on disk before the marker says euro.
  for (const std::string& dir : directories)
    if (!SyncDirectory(dir)) {
      error = "\"" + dir + "\" kann nicht geschrieben werden";
      return false;
    }
  if (!SetEuroMarker(plan.flagFile, error)) return false;
  directories.clear();
  for (const std::string& d : plan.deletes) {
    if (targets.count(d)) continue;  // a new file in the place of an old one
    if (!RemoveIfThere(d, error)) return false;
    directories.insert(DirectoryOf(d));
  }
  for (const std::string& dir : directories)
    if (!SyncDirectory(dir)) {
      error = "\"" + dir + "\" kann nicht geschrieben werden";
      return false;
    }
  return RemoveJournal(journalPath, error);
}

CommitFinish FinishInterruptedCommit(const std::string& journalPath, const InstallationDirs& dirs,
                                     const std::vector<std::string>& stagingDirs, std::string& reason) {
  const auto plan = ReadJournal(journalPath, dirs);
  if (!plan) {
    reason =
        "das Journal ist besch\x84"
        "digt";
    // Both copies damaged. While a staging file is left, not every new file
    // was put in place: the marker is not set and no old file has gone.
    if (RemoveStagingFiles(stagingDirs) == 0 || !RemoveJournal(journalPath, reason))
      return CommitFinish::Failed;
    return CommitFinish::RolledBack;
  }
  std::set<std::string> targets;
  for (const StagedFile& r : plan->renames) targets.insert(r.target);
  // Every staged file, where it lies now, as it was written.
  std::string mismatch;
  for (const StagedFile& r : plan->renames) {
    const bool staged = plat::FileExists(r.staging);
    if (!Matches(staged ? r.staging : r.target, r)) {
      mismatch = "\"" + (staged ? r.staging : r.target) + "\" " +
                 (staged || plat::FileExists(r.target) ? "ist nicht so, wie es geschrieben wurde" : "fehlt");
      break;
    }
  }
  if (!plat::FileExists(plan->flagFile)) mismatch = "\"" + plan->flagFile + "\" fehlt";
  if (mismatch.empty())
    return RollForward(journalPath, *plan, reason) ? CommitFinish::Completed : CommitFinish::Failed;
  // Back to the DM installation, but only while it is whole: no old file
  // goes before every new one is in place and the marker set.
  for (const std::string& d : plan->deletes)
    if (!targets.count(d) && !plat::FileExists(d)) {
      reason = mismatch + ", und \"" + d + "\" ist schon gel\x94scht";
      return CommitFinish::Failed;
    }
  std::set<std::string> directories;
  for (const StagedFile& r : plan->renames) {
    // A staging file goes, and a target whose staging file is gone: the
    // commit put it there (a file of that name before was to be replaced).
    if (plat::FileExists(r.staging)) {
      if (!RemoveIfThere(r.staging, reason)) return CommitFinish::Failed;
    } else if (!RemoveIfThere(r.target, reason)) {
      return CommitFinish::Failed;
    }
    directories.insert(DirectoryOf(r.target));
  }
  // The removals are on the disk before the journal that names them goes.
  for (const std::string& dir : directories) {
    if (const int err = plat::SyncDirectory(dir.empty() ? "." : dir); err != 0) {
      reason = "\"" + dir + "\": " + foundation::IoErrorText(plat::DosIoCode(err));
      return CommitFinish::Failed;
    }
  }
  if (!PutFlagBack(*plan, reason) || !RemoveJournal(journalPath, reason)) return CommitFinish::Failed;
  reason = mismatch;
  return CommitFinish::RolledBack;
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
    if (!names.empty()) (void)SyncDirectory(dir);  // one a power cut brings back goes next time
  }
  return removed;
}

}  // namespace euroconv
