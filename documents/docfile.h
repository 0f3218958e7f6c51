#pragma once
// The document file: the choice of its name and lock, saving (also the
// automatic backup and the rescue copy) and reading (also the document
// mask). A save never destroys the file it replaces; a failed or refused
// read leaves the open document, its name and its lock as they were.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "documents/docrecords.h"
#include "foundation/shortstrtype.h"
#include "platform/io/safefile.h"

namespace documents {

using foundation::ShortStr;

inline const char kDocumentExtension[] = ".qov";
inline const char kPrintCopyName[] = "DRUCK.QOV";
inline const char kPrintCopyLock[] = "QOVDRUCK";
inline const char kNoDisplayName[] = "        ";

struct DocumentFileState {
  ShortStr FileName;                      // the file being worked on
  ShortStr DisplayName = kNoDisplayName;  // file name without directory and extension
  ShortStr DefaultSaveName;
  ShortStr LockedKey;  // the record lock held for the open document ("" when none)
  bool RescueFlag = false;
  int ConversionState = 0;
};
DocumentFileState& documentFile();
void ResetDocumentFileState();

// A resolved file name: where it lies, its display name and the record
// lock that guards it (empty for the own rescue file and DRUCK.QOV).
struct DocumentTarget {
  ShortStr path;
  ShortStr displayName;
  ShortStr lockKey;
  bool rescue = false;
  bool printCopy = false;
};

ShortStr QuotesDirectory();
ShortStr RescueFileName();                       // quotes directory + "RETTE" + station + ".QOV"
ShortStr DocumentLockKey(const ShortStr& path);  // "QOV" + the lower-case name stem

// Where a target's path is looked up on disk (the spelling of the names
// that exist there): at once, or by the open that follows, which finds a
// path that names a file as it stands without a look of its own.
enum class TargetLookup { Now, AtOpen };

// Resolves a given name, or asks for one through the chooser or the file
// dialog; shows error 5 for a bad typed name. Touches nothing of the open
// document.
std::optional<DocumentTarget> ResolveDocumentTarget(const ShortStr& name, bool saving,
                                                    TargetLookup lookup = TargetLookup::Now);
// Takes the target's lock unless the open document holds it already;
// error 40 on a conflict.
[[nodiscard]] bool LockDocumentName(const DocumentTarget& target);
// Releases a lock taken for a target that did not become the open document.
void AbandonDocumentTarget(const DocumentTarget& target);
// The target becomes the open document's file: the old lock is released
// when the names differ, the display name and caption are set.
void CommitDocumentTarget(const DocumentTarget& target);
// Resolve, lock and commit in one: true when a name was chosen and locked.
[[nodiscard]] bool ChooseDocumentFileName(const ShortStr& name, bool saving);

// Menu "Lesen", start-up and internal readers; mask flag: the document mask.
// True when the document was read.
[[nodiscard]] bool ReadDocument(bool maskFlag, const ShortStr& name);
// Menu "Speichern", the automatic backup and the rescue copy; false when
// nothing was written or any write failed (the old file is then intact).
[[nodiscard]] bool SaveDocument();
// Writes the open document to the current file name.
[[nodiscard]] bool WriteDocumentFile();
// Writes the open document to a path; shows the failure messages on failure.
[[nodiscard]] bool WriteDocumentTo(const ShortStr& path, const ShortStr& displayName,
                                   plat::LinkHandling links = plat::LinkHandling::Follow);
// Writes records as a file in place of `path` (through a temporary file);
// shows the failure messages and keeps the old file on any failure.
// A copy written without asking refuses a link under the name (LinkHandling).
[[nodiscard]] bool WriteRecordFile(const ShortStr& path, const std::vector<DocumentFileRecord>& records,
                                   plat::LinkHandling links = plat::LinkHandling::Follow);
// After each write: for a failed one (ioCode not 0) shows error 11 (disk
// full) or 9, then the not-saved notice, and returns true.
[[nodiscard]] bool CheckDocumentWrite(int ioCode);

// Writes a file's records one after the other into a buffer, over the
// records it holds from an earlier file: only records beyond those are
// cleared before they are written, and every record taken is written whole.
// At the sink's end the buffer holds the records written, no more.
class DocumentRecordSink {
 public:
  explicit DocumentRecordSink(std::vector<DocumentFileRecord>& records) : records_(records) {}
  ~DocumentRecordSink() { records_.resize(used_); }
  DocumentRecordSink(const DocumentRecordSink&) = delete;
  DocumentRecordSink& operator=(const DocumentRecordSink&) = delete;

  // Room for `count` more records, so that the buffer does not move.
  void Reserve(std::size_t count) { records_.reserve(used_ + count); }
  // The next `count` records, each to be written whole; valid until the
  // next call.
  DocumentFileRecord* Take(std::size_t count) {
    if (records_.size() < used_ + count) records_.resize(used_ + count);
    DocumentFileRecord* first = records_.data() + used_;
    used_ += count;
    return first;
  }
  template <typename T>
  void Add(const T& typed) {
    *Take(1) = ToRaw(typed);
  }

 private:
  std::vector<DocumentFileRecord>& records_;
  std::size_t used_ = 0;
};

// The number of lines a file of the open document holds: one more than the
// last used line, at least 2, at most the line capacity.
int SavedLineCount();
// The header (200) of a file of that many lines and positions and the
// document header (202).
void AddHeadRecords(DocumentRecordSink& records, uint32_t lineCount, uint32_t positionCount);
// The records (201) of the given store positions, numbered 1.. in the file
// in that order, then their material nodes that have a name (255), each
// position's last node first.
void AddPositionRecords(DocumentRecordSink& records, const std::vector<int>& positions);

// The records the save writes, in file order; they stay until the next
// build.
const std::vector<DocumentFileRecord>& BuildDocumentRecords();

// The mask file: slot 8 + "maskeqov.ini" when it exists, else "maske.ini".
ShortStr MaskFileName();

// Start-up: removes from the quotes directory the temporary files of saves
// whose writer died mid-write (never one whose writer still runs); the
// number removed.
int RemoveStaleDocumentTemporaryFiles();

}  // namespace documents
