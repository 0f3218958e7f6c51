#pragma once
// The journal of a change to typed record files that must happen whole or
// not at all (the invoice book and its companion: a booking with all its
// records, a removal, a clear). The change goes first, whole, into one
// journal file beside the files: per file its name, its size afterwards and
// the records written, by number; the journal carries its length and a
// checksum and is flushed with its directory. Only then are the files
// written and flushed, and the journal removed.
//
// A station that dies on the way leaves either a torn journal (nothing of it
// was applied: it is dropped) or a whole one (it may be partly applied:
// applying it again gives the same bytes). The holder of the files' lock
// replays a journal it finds before it reads them. A journal that was whole
// and has a damaged byte is never dropped: it is set aside, and whoever
// replays it tells the user.
//
// A commit whose files cannot be written (a full disk) puts back the bytes
// and sizes they had before and drops the journal, so that a change reported
// as failed never comes back with a later replay. Only when even that cannot
// be written does the journal stay: the change is then pending, and the next
// replay that finds room completes it.
//
// A journal is applied only when every size it names stays within the file's
// size plus the records it carries: anything beyond is damage, not a change
// any writer made.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

inline constexpr char kInvoiceBookJournalName[] = "rabuch.jnl";
inline constexpr char kInvoiceBookLockKey[] = "rabuch";

struct JournalRecord {
  int64_t number = 0;  // 0-based record number
  std::string bytes;   // exactly the file's record size
};

struct JournalFileChange {
  std::string name;  // file name in the journal's directory, no directory part
  int64_t recordSize = 0;
  int64_t sizeAfter = 0;  // bytes; the file is cut or extended to it
  std::vector<JournalRecord> records;
};

struct FileJournal {
  std::vector<JournalFileChange> files;
};

// The steps of a commit, for tests that end a process at each of them.
enum class JournalStep { JournalHalfWritten, JournalFlushed, FileWritten, Applied, RolledBack };
std::function<void(JournalStep)>& journalStepHook();

// The CRC-32 (IEEE) of the bytes: the checksum of journal files.
uint32_t JournalChecksum(std::string_view bytes);
// The checksum of bytes that follow those whose checksum is given: a file's
// checksum taken stretch by stretch is that of its whole bytes.
uint32_t JournalChecksum(uint32_t checksumSoFar, std::string_view moreBytes);

// Serialises a journal (header, body, checksum); the inverse of
// ParseFileJournal.
std::string EncodeFileJournal(const FileJournal& journal);
// What a journal file's bytes are: whole (journal filled), torn (its writer
// died before it was whole, so nothing of it was applied) or damaged (it
// was whole once; a byte changed since, so it may be partly applied).
enum class JournalBytes { Whole, Torn, Damaged };
JournalBytes ReadFileJournal(std::string_view bytes, FileJournal& journal);
// False when the bytes are no whole journal (torn, damaged, wrong sizes).
[[nodiscard]] bool ParseFileJournal(const std::string& bytes, FileJournal& journal);

// Writes the journal at `journalPath`, flushes it and its directory,
// applies it and removes it. 0 when the change is in the files; else the
// DOS I/O code of the failing step, and the files are as before, unless
// *pending is set: the journal then stays and the next replay completes the
// change.
[[nodiscard]] int CommitFileJournal(const std::string& journalPath, const FileJournal& journal, bool* pending = nullptr);

// Damaged: a journal with a damaged byte, or a whole one whose sizes no
// writer can have meant; nothing of it is applied and it is set aside under
// DamagedJournalPath. A journal that cannot be read is Failed and stays.
enum class ReplayOutcome { NoJournal, Replayed, TornDropped, Failed, Damaged };
// Finishes what a journal left at `journalPath` describes: a whole journal
// is applied (again) and removed, a torn one removed. On Failed the DOS code
// goes to *ioCode and the journal stays.
// On Damaged the name the journal is kept under goes to *keptAs.
ReplayOutcome ReplayFileJournal(const std::string& journalPath, int* ioCode = nullptr,
                                std::string* keptAs = nullptr);
// Where a damaged journal is kept.
std::string DamagedJournalPath(const std::string& journalPath);
// DamagedJournalPath, numbered when that name is taken, so that a journal
// set aside never replaces one set aside before.
std::string FreeDamagedJournalPath(const std::string& journalPath);
// Every journal set aside under those names (the first, then by number),
// each with the journal's directory as given.
std::vector<std::string> DamagedJournalsSetAside(const std::string& journalPath);
// What every program that finishes the invoice book's journal shows when it
// found it damaged (code page 437).
std::string InvoiceBookJournalDamagedNotice(const std::string& keptAs);

}  // namespace foundation
