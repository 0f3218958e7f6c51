#pragma once
// Rebuilding a damaged ISAM file set: the live records of the data file are
// copied into a fresh data file (the old one kept as the backup .SAV/.EAV
// until the copy is complete), and the index is built anew from the records.
// Records whose keys cannot be added are written to the key log (.MSG) and,
// on request, removed. Both passes hold the set exclusively: while another
// station has it open they fail with 10355 and change nothing.
//
// Every failure is left in the engine status; the engine must be started.
//
// Variable-length records: a record is a chain of blocks (slots of the data
// file), each live (its first word 0) and ending in the 32-bit number of the
// next block, 0 in the last. The head of a chain is a live block no other
// live block links to. The whole record is the head block without its link,
// followed by every further block without its first word and its link; it
// holds at most 65520 bytes. A chain is broken when a link leads outside the
// file or to a deleted block, when it runs into a block another block links
// to as well (two chains merged, or a loop), or when the record grows too
// long; live blocks in a loop that no head reaches are broken too.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/isam.h"
#include "foundation/shortstr.h"
#include "platform/io/file.h"

namespace foundation {

// Whether a record of the old data file is carried over (default: its first
// 32-bit word is 0, a live record).
using RebuildKeepTest = std::function<bool(const uint8_t* record, int length)>;
// Turns a record of the old file into one of the new file (default: the
// bytes unchanged, cut or padded with zeros to the new length).
using RebuildCopyRoutine =
    std::function<void(const uint8_t* source, int sourceLength, uint8_t* target, int targetLength)>;
// The key `keyNr` (1..n) of a record.
using RebuildKeyBuilder = IsamKeyBuilder;
// Told of every record (its number and the total); a code other than 0 ends
// the rebuild with that code.
using RebuildProgress = std::function<IsamErrorCode(int32_t record, int32_t total)>;

// What the last pass over variable-length records found broken.
struct ChainReport {
  int32_t brokenChains = 0;  // broken chains and headless loops
  int32_t lostBlocks = 0;    // the live blocks on them
};

struct RebuildState {
  RebuildProgress progress;  // none at start
  bool addEmptyKeys = true;  // whether empty keys go into the index
  std::vector<uint8_t> varRecBuffer;
  ChainReport chains;
};
RebuildState& rebuildState();
void ResetRebuildState();

// The default keep test: the first 32-bit word of the record is 0.
[[nodiscard]] bool IsActiveRecord(const uint8_t* record, int length);

// The steps of a data pass, for tests that end a process at each of them.
enum class RebuildStep { BackupMade, SetCreated, Copied, BackupRemoved };
std::function<void(RebuildStep)>& rebuildStepHook();
void ReportRebuildStep(RebuildStep step);

// The recovery every rebuild shares (the set claimed exclusively). Decides
// what to copy from: a backup is what an earlier pass left, and it holds
// every record; beside it a data file with the rebuild mark, or one too
// short for its header, is a copy that never completed and is removed;
// beside any other data file nothing is touched (false, 10075).
// `fromBackup` tells whether the backup is the source.
[[nodiscard]] bool ChooseRebuildSource(const IsamFileNames& names, bool& fromBackup);
// Whether the data file is the new file of a data pass that did not
// complete: it carries the rebuild mark, or it is too short for its header
// (a kill between its creation and the header's write).
[[nodiscard]] bool IsPartialCopy(const std::string& path);
// Removes the new set of a pass that failed, but only while the backup
// beside it holds every record and the data file is a partial copy (or
// gone): the only whole copy of a set is never removed. The engine status
// stays as it was.
void DiscardPartialCopy(std::string_view name, const IsamFileNames& names);
// Renames the data file to the backup name (false, engine status set).
[[nodiscard]] bool MoveDataToBackup(const IsamFileNames& names);
// Creates the new set marked as an unfinished rebuild and opens it; the mark
// stays on disk through every unlock and the close, so a kill at any moment
// leaves a copy the next pass discards. Nullptr on failure; when no new data
// file came to be, the backup goes back to the data file's name.
IsamFileBlock* CreateRebuildSet(std::string_view name, const IsamFileNames& names, int recordLength,
                                int keyCount, const IsamKeyTable& keys);
// Removes the backup of a complete, closed new set (when there is one);
// the caller then clears the mark. False (engine status set) on failure.
[[nodiscard]] bool RemoveRebuildBackup(const IsamFileNames& names);

// Rebuilds the data file, then (when that succeeded and there are keys) the
// index with the key log on.
void RebuildFileSet(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                    const RebuildKeyBuilder& buildKey, bool deleteFailing);
// The data-file pass: the data file becomes the backup, a new set with the
// record length and keys is created, and every record the keep test accepts
// is copied into it in order; the backup is deleted once all went well. The
// new data file carries the mark of an unfinished rebuild until then, so a
// pass that fails (a full disk) leaves the backup beside a partial copy that
// no station opens. The next pass discards such a copy and starts again from
// the backup, as it does from a backup alone; beside a data file without the
// mark it refuses to run (10075) and touches neither. When no new data file
// could be created at all, the old one goes back to its name.
//
// With `variable` the record length is the block length (at most 65520).
// Every intact chain whose whole record the keep test accepts is copied
// head first into consecutive new blocks with renumbered links; the copy
// routine sees each block without its link. Broken chains are left out: the
// new set holds every intact chain, the backup is kept with everything, and
// the pass ends with 10216 (the counts in rebuildState().chains).
void RebuildDataFile(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                     bool variable = false, const RebuildCopyRoutine& copy = {},
                     const RebuildKeepTest& keep = {});
// The index pass on a data file in place: the data file is checked against
// its header (10215 on a mismatch), a new empty index is made, and the key
// of every live record is added, key by key. The set stays marked for
// rebuild until the pass has succeeded.
//
// With `variable` the keys of a chain are built from its whole record,
// gathered into the variable-record buffer (bytes beyond the record read as
// zero), and name its head; a record
// removed for a failing key loses every block. Broken chains get no keys and
// a line in the key log each; the pass indexes every intact chain, then
// leaves the set marked for rebuild (a data pass sorts the chains out) and
// ends with 10216.
void RebuildIndex(const ShortStr& name, int keyCount, const IsamKeyTable& keys, bool deleteFailing,
                  const RebuildKeyBuilder& buildKey, bool variable = false, bool keyLog = true);

// The process-wide buffer for variable-length records: grown by freeing and
// allocating again, never shrunk.
[[nodiscard]] bool GetVarRecBuffer(std::size_t size);
void FreeVarRecBuffer();
// True when the buffer holds at least `size` bytes, else allocates it anew.
[[nodiscard]] bool EnsureVarRecBuffer(std::size_t size);

// A sequential read or write buffer of whole records of one data file.
struct RecordBuffer {
  int recordLength = 0;
  std::vector<uint8_t> block;
  int capacity = 0;   // records the block holds; 0: no buffer, record by record
  int32_t first = 0;  // the number of the first record held
  int count = 0;      // records held
};
// Gives the buffer room for 32768 / recordLength records, fewer when memory
// is short; returns the count, 0 (record by record) below 2.
int AllocRecordBuffer(int recordLength, RecordBuffer& buffer);

enum class RecordRead { Record, End, Failed };
// Record n (from 1) of the data file into `record`: from the block when it
// holds it, else the block is refilled from record n on. End past the last
// whole record; Failed (engine status 10070 or 10140) when a read fails.
RecordRead ReadBufferedRecord(plat::File& data, RecordBuffer& buffer, int32_t n, uint8_t* record);
// Appends a record to the set through the write buffer (the write lock held).
[[nodiscard]] bool WriteBufferedRecord(IsamFileBlock* fb, RecordBuffer& buffer, const uint8_t* record);
// Writes the buffered records in one write after the last slot of the set.
[[nodiscard]] bool FlushRecordBuffer(IsamFileBlock* fb, RecordBuffer& buffer);

}  // namespace foundation
