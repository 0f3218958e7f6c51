#include "foundation/bookjournal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace foundation {

namespace {

// The header: magic, body length, the body's checksum and the checksum of
// these 20 bytes. The header's own checksum tells a whole journal with a
// damaged byte in its header from one whose writer died: the first write
// always holds the whole header, so a torn journal has a sound header and a
// body shorter than it names.
constexpr char kMagic[8] = {'T', 'R', 'J', 'N', 'L', '2', '\r', '\n'};
constexpr std::size_t kHeaderSize = 8 + 8 + 4 + 4;
// Journals of the first layout (magic, body length, checksum) still replay;
// with no header checksum a damaged one cannot be told from a torn one.
constexpr char kMagicV1[8] = {'T', 'R', 'J', 'N', 'L', '1', '\r', '\n'};
constexpr std::size_t kHeaderSizeV1 = 8 + 8 + 4;
constexpr int64_t kMaxRecordSize = 1 << 20;
constexpr int64_t kMaxJournalBytes = int64_t{1} << 30;

uint32_t Crc32(std::string_view bytes, uint32_t continued = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = continued ^ 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

template <typename T>
void Put(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
}

// Reads little-endian values from a body, failing (ok false) past its end.
struct Reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;
  template <typename T>
  T Get() {
    if (!ok || bytes.size() - at < sizeof(T)) {
      ok = false;
      return T{};
    }
    uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    at += sizeof(T);
    return static_cast<T>(v);
  }
  std::string Take(std::size_t n) {
    if (!ok || bytes.size() - at < n) {
      ok = false;
      return {};
    }
    std::string s(bytes.substr(at, n));
    at += n;
    return s;
  }
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void Step(JournalStep step) {
  if (const auto& hook = journalStepHook()) hook(step);
}

int ApplyFile(const std::string& directory, const JournalFileChange& change) {
  plat::File file;
  if (!file.createOrOpenExisting(directory + change.name)) return file.dosError();
  for (const JournalRecord& r : change.records)
    if (!file.writeAt(r.number * change.recordSize, r.bytes.data(), r.bytes.size())) return file.dosError();
  const int64_t size = file.size();
  if (size < 0) return file.dosError();
  if (size != change.sizeAfter && !file.truncate(change.sizeAfter)) return file.dosError();
  if (!file.flush() || !file.close()) return file.dosError();
  return 0;
}

int ApplyChanges(const std::string& directory, const FileJournal& journal) {
  for (const JournalFileChange& change : journal.files) {
    if (const int code = ApplyFile(directory, change)) return code;
    Step(JournalStep::FileWritten);
  }
  Step(JournalStep::Applied);
  return 0;
}

// Removes the journal; 0 once it is gone. After a change taken back, and
// after a replay, its directory is flushed as well, so that it never comes
// back. After a change that is in the files it is not: a journal that comes
// back after a power loss is whole and replays to the bytes the files hold,
// and the next change's journal flushes the directory anyway.
enum class DirectoryFlush { Needed, NotNeeded };
int DropJournal(const std::string& journalPath, DirectoryFlush flush) {
  int err = 0;
  if (!plat::RemoveFile(journalPath, &err)) return plat::DosIoCode(err);
  if (flush == DirectoryFlush::Needed) plat::SyncDirectoryOf(journalPath);
  return 0;
}

// A file as it was before a change: what a rollback writes back.
struct FileBefore {
  bool existed = false;
  int64_t size = 0;
  std::vector<JournalRecord> records;  // the old bytes the change overwrites, cut at the old end
};

// The size of each changed file now (0 for a missing one) and, with
// `before`, the bytes the change will overwrite; 0 or the DOS code.
int ReadBefore(const std::string& directory, const FileJournal& journal, std::vector<FileBefore>& before,
               bool withBytes) {
  before.assign(journal.files.size(), {});
  for (std::size_t i = 0; i < journal.files.size(); ++i) {
    const JournalFileChange& change = journal.files[i];
    FileBefore& b = before[i];
    plat::File file;
    if (!file.open(directory + change.name, plat::OpenMode::Read)) {
      if (file.error() == ENOENT) continue;
      return file.dosError();
    }
    b.existed = true;
    b.size = file.size();
    if (b.size < 0) return file.dosError();
    if (!withBytes) continue;
    for (const JournalRecord& r : change.records) {
      const int64_t at = r.number * change.recordSize;
      if (at >= b.size) continue;
      JournalRecord old{
          r.number, std::string(static_cast<std::size_t>(std::min(change.recordSize, b.size - at)), '\0')};
      if (!file.readAt(at, old.bytes.data(), old.bytes.size()))
        return plat::DosIoCode(file.error() ? file.error() : EIO);
      b.records.push_back(std::move(old));
    }
  }
  return 0;
}

// True when no record and no size of the journal reaches beyond a file's
// size plus the records the journal carries for it: a larger size is no
// change a writer made (it would grow the file by bytes nobody wrote).
bool WithinBounds(const FileJournal& journal, const std::vector<FileBefore>& before) {
  for (std::size_t i = 0; i < journal.files.size(); ++i) {
    const JournalFileChange& change = journal.files[i];
    const int64_t limit = before[i].size + static_cast<int64_t>(change.records.size()) * change.recordSize;
    if (change.sizeAfter > limit) return false;
    for (const JournalRecord& r : change.records)
      if ((r.number + 1) * change.recordSize > limit) return false;
  }
  return true;
}

// Puts the files back as they were before a change that failed half way;
// 0 or the DOS code. Cutting first gives back the room a growth took.
int RollBack(const std::string& directory, const FileJournal& journal,
             const std::vector<FileBefore>& before) {
  for (std::size_t i = journal.files.size(); i-- > 0;) {
    const JournalFileChange& change = journal.files[i];
    const FileBefore& b = before[i];
    int err = 0;
    if (!b.existed) {
      if (!plat::RemoveFile(directory + change.name, &err) && err != ENOENT) return plat::DosIoCode(err);
      continue;
    }
    plat::File file;
    if (!file.open(directory + change.name, plat::OpenMode::ReadWrite) || !file.truncate(b.size))
      return file.dosError();
    for (const JournalRecord& r : b.records)
      if (!file.writeAt(r.number * change.recordSize, r.bytes.data(), r.bytes.size())) return file.dosError();
    if (!file.flush() || !file.close()) return file.dosError();
  }
  return 0;
}

// The name the journal takes when it is damaged, so that it neither blocks
// the files nor is lost.
constexpr char kDamagedSuffix[] = ".bad";

}  // namespace

uint32_t JournalChecksum(std::string_view bytes) {
  return Crc32(bytes);
}

uint32_t JournalChecksum(uint32_t checksumSoFar, std::string_view moreBytes) {
  return Crc32(moreBytes, checksumSoFar);
}

std::string DamagedJournalPath(const std::string& journalPath) {
  return journalPath + kDamagedSuffix;
}

std::string FreeDamagedJournalPath(const std::string& journalPath) {
  const std::string first = DamagedJournalPath(journalPath);
  std::string name = first;
  // No upper bound: a name taken is never handed out again.
  for (uint64_t n = 2; plat::FileExists(name); ++n) name = first + std::to_string(n);
  return name;
}

std::vector<std::string> DamagedJournalsSetAside(const std::string& journalPath) {
  // Every name FreeDamagedJournalPath may have handed out, gaps left by a
  // removed one included: the directory is read rather than the numbers counted.
  const std::string first = DamagedJournalPath(journalPath);
  const std::size_t slash = first.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const std::string stem = lower(first.substr(directory.size()));
  std::vector<std::pair<uint64_t, std::string>> found;
  std::error_code error;
  const std::filesystem::path where(directory.empty() ? std::string(".") : plat::ResolvePath(directory));
  for (const auto& entry : std::filesystem::directory_iterator(where, error)) {
    const std::string name = entry.path().filename().string();
    if (lower(name).compare(0, stem.size(), stem) != 0) continue;
    const std::string number = name.substr(std::min(stem.size(), name.size()));
    const bool numbered =
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered || number.size() > 19 || !entry.is_regular_file(error)) continue;
    found.emplace_back(number.empty() ? 1 : std::stoull(number), directory + name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

std::string InvoiceBookJournalDamagedNotice(const std::string& keptAs) {
  return "Das Journal des RA-Buchs ist besch\x84"
         "digt und wurde nicht angewandt, es liegt jetzt unter " +
         keptAs.substr(keptAs.find_last_of('/') + 1);
}

std::function<void(JournalStep)>& journalStepHook() {
  static std::function<void(JournalStep)> hook;
  return hook;
}

std::string EncodeFileJournal(const FileJournal& journal) {
  std::string body;
  Put<uint32_t>(body, static_cast<uint32_t>(journal.files.size()));
  for (const JournalFileChange& f : journal.files) {
    Put<uint16_t>(body, static_cast<uint16_t>(f.name.size()));
    body += f.name;
    Put<int64_t>(body, f.recordSize);
    Put<int64_t>(body, f.sizeAfter);
    Put<uint32_t>(body, static_cast<uint32_t>(f.records.size()));
    for (const JournalRecord& r : f.records) {
      Put<int64_t>(body, r.number);
      body += r.bytes;
    }
  }
  std::string out(kMagic, sizeof kMagic);
  Put<uint64_t>(out, body.size());
  Put<uint32_t>(out, Crc32(body));
  Put<uint32_t>(out, Crc32(out));
  return out + body;
}

namespace {

// The records of a body whose checksum held; false when they are no
// journal any writer made.
bool ParseBody(std::string_view body, FileJournal& journal) {
  Reader in{body};
  FileJournal parsed;
  const uint32_t files = in.Get<uint32_t>();
  for (uint32_t i = 0; in.ok && i < files; ++i) {
    JournalFileChange f;
    f.name = in.Take(in.Get<uint16_t>());
    f.recordSize = in.Get<int64_t>();
    f.sizeAfter = in.Get<int64_t>();
    const uint32_t records = in.Get<uint32_t>();
    if (!in.ok || f.name.empty() || f.name.find('/') != std::string::npos || f.name == "." ||
        f.name == ".." || f.recordSize <= 0 || f.recordSize > kMaxRecordSize || f.sizeAfter < 0)
      return false;
    for (uint32_t k = 0; in.ok && k < records; ++k) {
      JournalRecord r;
      r.number = in.Get<int64_t>();
      r.bytes = in.Take(static_cast<std::size_t>(f.recordSize));
      if (r.number < 0 || r.number > kMaxJournalBytes) return false;
      f.records.push_back(std::move(r));
    }
    parsed.files.push_back(std::move(f));
  }
  if (!in.ok || in.at != body.size()) return false;
  journal = std::move(parsed);
  return true;
}

// A sound header of the current layout over the bytes after the magic.
bool SoundHeader(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return false;
  std::string head(kMagic, sizeof kMagic);
  head.append(bytes.substr(sizeof kMagic, kHeaderSize - 4 - sizeof kMagic));
  return Crc32(head) == Reader{bytes, kHeaderSize - 4}.Get<uint32_t>();
}

// The first layout: anything that does not add up counts as torn, unless
// it is a journal of the current layout whose magic lost a byte.
JournalBytes ReadFirstLayout(std::string_view bytes, FileJournal& journal) {
  Reader head{bytes, sizeof kMagicV1};
  const uint64_t length = head.Get<uint64_t>();
  const uint32_t crc = head.Get<uint32_t>();
  const std::string_view body = bytes.substr(std::min(bytes.size(), kHeaderSizeV1));
  if (head.ok && length == body.size() && Crc32(body) == crc)
    return ParseBody(body, journal) ? JournalBytes::Whole : JournalBytes::Damaged;
  return SoundHeader(bytes) ? JournalBytes::Damaged : JournalBytes::Torn;
}

}  // namespace

JournalBytes ReadFileJournal(std::string_view bytes, FileJournal& journal) {
  const bool firstLayout =
      bytes.size() >= sizeof kMagicV1 && std::memcmp(bytes.data(), kMagicV1, sizeof kMagicV1) == 0;
  if (firstLayout) return ReadFirstLayout(bytes, journal);
  // Shorter than the first write: its writer died before anything counted.
  if (bytes.size() < kHeaderSize) return JournalBytes::Torn;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || !SoundHeader(bytes))
    return JournalBytes::Damaged;
  Reader head{bytes, sizeof kMagic};
  const uint64_t length = head.Get<uint64_t>();
  const uint32_t crc = head.Get<uint32_t>();
  const std::string_view body = bytes.substr(kHeaderSize);
  if (body.size() < length) return JournalBytes::Torn;
  if (body.size() > length || Crc32(body) != crc || !ParseBody(body, journal)) return JournalBytes::Damaged;
  return JournalBytes::Whole;
}

bool ParseFileJournal(const std::string& bytes, FileJournal& journal) {
  return ReadFileJournal(bytes, journal) == JournalBytes::Whole;
}

int CommitFileJournal(const std::string& journalPath, const FileJournal& journal, bool* pending) {
  if (pending) *pending = false;
  const std::string directory = DirectoryOf(journalPath);
  std::vector<FileBefore> before;
  if (const int code = ReadBefore(directory, journal, before, true)) return code;
  if (!WithinBounds(journal, before)) return plat::DosIoCode(EINVAL);
  const std::string bytes = EncodeFileJournal(journal);
  // The first write holds at least the header, so that a journal cut by a
  // death on the way is told from a damaged one (ReadFileJournal).
  const std::size_t half = std::max(bytes.size() / 2, kHeaderSize);
  plat::File file;
  if (!file.create(journalPath)) return file.dosError();
  if (!file.writeAt(0, bytes.data(), half)) {
    const int code = file.dosError();
    (void)plat::RemoveFile(journalPath);  // never applied: nothing to keep
    return code;
  }
  Step(JournalStep::JournalHalfWritten);
  if (!file.writeAt(static_cast<int64_t>(half), bytes.data() + half, bytes.size() - half) || !file.flush() ||
      !file.close()) {
    const int code = file.dosError();
    (void)plat::RemoveFile(journalPath);  // as above
    return code;
  }
  if (const int err = plat::SyncDirectoryOf(journalPath)) {
    (void)plat::RemoveFile(journalPath);  // as above
    return plat::DosIoCode(err);
  }
  Step(JournalStep::JournalFlushed);
  if (const int code = ApplyChanges(directory, journal)) {
    // Reported as failed, so never applied later: the old bytes go back
    // and the journal goes. Where they cannot, the journal is what keeps
    // the files whole: the change stays pending for the next replay.
    if (RollBack(directory, journal, before) == 0 && DropJournal(journalPath, DirectoryFlush::Needed) == 0) {
      Step(JournalStep::RolledBack);
    } else if (pending) {
      *pending = true;
    }
    return code;
  }
  // Applied. A journal that cannot be removed replays to the same bytes.
  DropJournal(journalPath, DirectoryFlush::NotNeeded);
  return 0;
}

ReplayOutcome ReplayFileJournal(const std::string& journalPath, int* ioCode, std::string* keptAs) {
  const plat::WholeFile whole = plat::ReadWholeFile(journalPath, kMaxJournalBytes);
  if (whole.status == plat::WholeFile::Status::CannotOpen && whole.error == ENOENT)
    return ReplayOutcome::NoJournal;
  auto failed = [&](int code) {
    if (ioCode) *ioCode = code;
    return ReplayOutcome::Failed;
  };
  auto setAside = [&] {
    int err = 0;
    const std::string kept = FreeDamagedJournalPath(journalPath);
    if (!plat::RenameFile(journalPath, kept, &err)) return failed(plat::DosIoCode(err));
    plat::SyncDirectoryOf(journalPath);
    if (keptAs) *keptAs = kept;
    return ReplayOutcome::Damaged;
  };
  // A journal that cannot be read stays for a later replay.
  if (whole.status == plat::WholeFile::Status::CannotOpen ||
      whole.status == plat::WholeFile::Status::ShortRead)
    return failed(plat::DosIoCode(whole.error ? whole.error : EIO));
  if (whole.status == plat::WholeFile::Status::TooLarge) return setAside();
  FileJournal journal;
  const std::string_view bytes(reinterpret_cast<const char*>(whole.bytes.data()), whole.bytes.size());
  switch (ReadFileJournal(bytes, journal)) {
    case JournalBytes::Torn: {
      // Its writer died before it was whole, so nothing of it was applied.
      int err = 0;
      if (!plat::RemoveFile(journalPath, &err)) return failed(plat::DosIoCode(err));
      plat::SyncDirectoryOf(journalPath);
      return ReplayOutcome::TornDropped;
    }
    case JournalBytes::Damaged:
      // It was whole once and may be partly applied: a change it carried
      // may be missing from the files, which the user must hear of.
      return setAside();
    case JournalBytes::Whole:
      break;
  }
  const std::string directory = DirectoryOf(journalPath);
  std::vector<FileBefore> sizes;
  if (const int code = ReadBefore(directory, journal, sizes, false)) return failed(code);
  if (!WithinBounds(journal, sizes)) return setAside();
  if (const int code = ApplyChanges(directory, journal)) return failed(code);
  if (const int code = DropJournal(journalPath, DirectoryFlush::Needed)) return failed(code);
  return ReplayOutcome::Replayed;
}

}  // namespace foundation
