/*
 * Works on document files beside the open one: appends a chosen file to the open document, writes
 * a filtered print copy, deletes a file and rebuilds the project list. Combining parses the chosen
 * file into a staged document and touches the line store only after the checks have passed. The
 * print copy goes the other way, from the line store through a vector of records to disk. The
 * rebuild reads the records of each file directly, so the open document stays as it is. Writing
 * the copy and deleting a file run under a record lock that is released on return.
 */
#include "documents/doccombine.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "documents/currencyconv.h"
#include "documents/docerror.h"
#include "documents/docfile.h"
#include "documents/docparse.h"
#include "documents/docservices.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/projinfo.h"
#include "foundation/daynumber.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

// Only this many lines of a file are buffered for its entry; an address place beyond them is
// ignored.
constexpr int kProjectInfoLines = 100;

// Holds a record lock for one command.
class ScopedRecordLock {
 public:
  // An empty key counts as held without asking the lock service, so a caller that needs no lock
  // can pass one. Otherwise a result of 0 means the lock was obtained.
  explicit ScopedRecordLock(ShortStr key) : key_(std::move(key)) {
    held_ = key_.empty() || services().lockRecordByKey(key_) == 0;
  }
  // Releases only what the constructor obtained; after a refusal or with an empty key, nothing is
  // unlocked.
  ~ScopedRecordLock() {
    if (held_ && !key_.empty()) services().unlockRecordByKey(key_);
  }
  // A copy would unlock the same key a second time.
  ScopedRecordLock(const ScopedRecordLock&) = delete;
  ScopedRecordLock& operator=(const ScopedRecordLock&) = delete;
  bool held() const { return held_; }

 private:
  ShortStr key_;
  bool held_ = false;
};

// --- Print copy -----------------------------------------------------------

struct Selection {
  bool active = false;
  ShortStr text;
  bool prefix = false;
  bool invert = false;
};

// No value means the question was cancelled or answered with blanks, which ends the command before
// anything is written. "12*" becomes the text "12" with prefix set and matches "12" and "120"; a
// lone "*" leaves an empty text, with which every number begins.
std::optional<Selection> AskSelection() {
  Selection selection;
  ShortStr text;
  if (!services().inputText("Auswahl", 18, text)) return std::nullopt;
  text = foundation::TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  if (text.back() == '*') {
    selection.prefix = true;
    text.pop_back();
  }
  selection.active = true;
  selection.text = text;
  selection.invert = foundation::AskYesNo("Auswahl umkehren (alle ungleich gewaehlte Nummer?");
  return selection;
}

// A position stays in the print copy when its quantity is not 0 and, with a
// selection, its number matches (unless the selection is inverted).
bool KeepPosition(int line, int position, const Selection& selection) {
  const auto& store = lineStore();
  const ShortStr quantity = ColumnText(LineText(line), ColumnsFor(store.ExtendedLayout).quantity);
  // A quantity column holding '*' skips the zero test, since its text gives no usable number; the
  // position is then judged by the selection alone.
  const bool overflowed = quantity.find('*') != ShortStr::npos;
  if (!overflowed && foundation::TextToReal(quantity) == 0) return false;
  if (!selection.active) return true;
  const ShortStr number = foundation::TrimBlanks(store.positions[position].number.str());
  const bool match = selection.prefix ? number.rfind(selection.text, 0) == 0 : number == selection.text;
  // Works as an exclusive or: a match stays normally and goes when the selection is inverted.
  return match != selection.invert;
}

// Walks the lines once with a dropping state: a deciding line sets it, and the lines that follow
// obey it until one of another type ends it. The kept lines are collected before any record is
// built, because the head records need the counts of lines and positions.
std::vector<DocumentFileRecord> BuildPrintCopyRecords(const Selection& selection) {
  const auto& store = lineStore();
  const bool extended = store.ExtendedLayout;
  const int lineCount = SavedLineCount();
  std::vector<int> positionOfLine(lineCount + 2, 0);  // position index of each position line
  // Positions are counted in line order from 1, so the third position line belongs to
  // store.positions[3]; 0 marks a line without a position.
  for (int line = 1, count = 0; line <= lineCount; ++line)
    if (IsPositionType(store.LineType[line])) positionOfLine[line] = ++count;

  std::vector<DocumentFileRecord> lines;
  std::vector<int> keptPositions;
  bool dropping = false;
  for (int line = 1; line <= lineCount; ++line) {
    const int type = store.LineType[line];
    // In the extended layout a position starts at its head line while the quantity stands on a
    // later line, so the decision is taken at the head by looking ahead. In the normal layout the
    // position line decides for itself.
    const bool decides = extended ? IsPositionHeadType(type) : IsPositionType(type);
    if (decides) {
      int positionLine = line;
      if (extended) {
        positionLine = 0;
        // The search stops at the next head. A head without a position line of its own leaves
        // positionLine at 0 and is kept.
        for (int j = line + 1; j <= lineCount && !IsPositionHeadType(store.LineType[j]); ++j) {
          if (IsPositionType(store.LineType[j])) {
            positionLine = j;
            break;
          }
        }
      }
      dropping = positionLine != 0 && !KeepPosition(positionLine, positionOfLine[positionLine], selection);
      if (dropping) continue;
    } else if (dropping) {
      // Free and text lines below a dropped position go with it, and in the extended layout its
      // position line does too. Another type, such as a title head, ends the dropping and is
      // written.
      if (type == kFreeLine || type == kTextLine || (extended && IsPositionType(type))) continue;
      dropping = false;
    }
    TextRecord record;
    record.kind = static_cast<uint8_t>(type);
    record.text = LineText(line);
    lines.push_back(ToRaw(record));
    // These are the indexes from before the filtering; they pick the position records that belong
    // to the kept lines.
    if (IsPositionType(type)) keptPositions.push_back(positionOfLine[line]);
  }

  std::vector<DocumentFileRecord> records;
  {
    // The order is head records, text lines, position records. The block ends the sink's life
    // before the vector it was built on is returned.
    DocumentRecordSink sink(records);
    AddHeadRecords(sink, static_cast<uint32_t>(lines.size()), static_cast<uint32_t>(keptPositions.size()));
    std::copy(lines.begin(), lines.end(), sink.Take(lines.size()));
    AddPositionRecords(sink, keptPositions);
  }
  return records;
}

// --- Project list ---------------------------------------------------------

// The project-list entry of a document file, read without loading it (a
// length byte beyond its field reads as the whole field).
std::optional<ProjectInfoRecord> GatherProjectInfo(const ShortStr& path) {
  DocumentRecordReader reader;
  if (!reader.Open(path)) return std::nullopt;
  std::vector<ShortStr> lines;
  FieldPlace address;
  ProjectInfoRecord record;
  DocumentFileRecord raw;
  bool first = true;
  while (reader.Next(raw)) {
    if (first) {
      first = false;
      // The header has to be the first record; a file that starts with another kind gets no entry.
      if (raw.kind != kHeaderKind) return std::nullopt;
      const auto header = As<DocumentFileHeader>(raw);
      record.customerNumber = foundation::TrimBlanks(header.customerNumber.str());
      continue;
    }
    if (IsLineKind(raw.kind)) {
      // Lines beyond the buffer are skipped, but reading goes on for the field and summary records
      // that may follow.
      if (static_cast<int>(lines.size()) < kProjectInfoLines) {
        const auto text = As<TextRecord>(raw);
        lines.push_back(PadLine(text.text.str()));
      }
    } else if (raw.kind == kFieldKind) {
      const auto field = As<FieldRecordName>(raw);
      // Only a place inside the buffered lines can be read from.
      const bool inside = field.line >= 1 && field.line <= kProjectInfoLines && field.column >= 1 &&
                          field.column <= kLineWidth;
      if (inside && field.name == kHeaderFieldNames[kRecipientAddressField])
        address = {field.line, field.column};
    } else if (raw.kind == kSummaryKind) {
      const auto summary = As<SummaryRecord>(raw);
      record.documentNumber = foundation::TrimBlanks(summary.documentNumber.str()).substr(0, 10);
      record.date = foundation::DateToMaskStr("dd.mm.yy", summary.date);
      record.title = summary.title.str().substr(0, 25);
    }
  }
  // The loop also ends on a read error, so the code is asked afterwards; a failed read gives no
  // entry instead of a half-filled one.
  if (reader.ioCode() != 0) return std::nullopt;
  // A place outside the buffered lines gives an empty text, and the range is cut at the line
  // width: column 5 with width 40 reads columns 5 to 44.
  auto text = [&](int line, int column, int width) -> ShortStr {
    if (line < 1 || line > static_cast<int>(lines.size()) || column < 1) return {};
    return ColumnText(lines[line - 1], column, std::min(column + width - 1, kLineWidth));
  };
  for (int k = 0; k < 4; ++k) {
    const ShortStr line = text(address.line + k, address.column, 40);
    record.address[k] = k == 0 ? foundation::TrimBlanks(line) : line;
  }
  const FieldPlace subject = headerFields()[kSubjectField];
  record.subject = text(subject.line, subject.column, 36);
  record.fileKey = ProjectInfoKey(path);
  record.amount = foundation::Real48(0);
  return record;
}

}  // namespace

bool CombineDocument() {
  auto& store = lineStore();
  const int positionsBefore = PositionIndexOfLine(store.LineCapacity);
  const int lastLine = HighestUsedLine();
  const auto target = ResolveDocumentTarget("", false);
  if (!target) return false;
  if (!foundation::DocumentFileExists(target->path)) {
    ShowDocError(kErrFileMissing);
    return false;
  }
  foundation::ShowStatusText("Text " + foundation::FileNameText(target->displayName) + " wird gelesen...");

  DocumentRecordReader reader;
  DocumentFileRecord first;
  // True means the open failed, the reverse of CheckParseResult further down.
  if (CheckDocumentOpen(OpenDocumentFile(reader, target->path, first, plat::PathLookup::OnDisk), reader,
                        target->path))
    return false;
  const auto header = As<DocumentFileHeader>(first);
  const bool otherLayout =
      store.ExtendedLayout ? header.signature == kNormalSignature : header.signature == kExtendedSignature;
  if (header.kind != kHeaderKind || otherLayout) {
    ShowDocError(kErrLayoutMismatch);
    return false;
  }
  const int state = TakeFileCurrency(header);

  StagedDocument staged;
  ParseSettings how;
  how.mode = ParseMode::kCombine;
  how.firstLine = lastLine + 1;
  how.firstPosition = positionsBefore + 1;
  how.conversionState = state;
  how.extendedLayout = store.ExtendedLayout;
  if (!CheckParseResult(ParseDocumentRecords(reader, how, staged), reader) ||
      !CheckLinesComplete(header, staged, target->path))
    return false;

  StoreStagedContent(staged, lastLine + 1, positionsBefore + 1);
  // Only a combine that succeeded changes the currency state of the document.
  documentFile().ConversionState = state;
  // The flag is set here but not cleared, so a need for recalculation that the open document
  // already had survives the combine.
  if (HasExtensionMark(header) && header.positionRecalcFlag != 0) store.PositionRecalcFlag = true;
  (void)RecalculateAllSums();  // an overflow is told by its notice
  ReportInvalidEntries(staged);
  return true;
}

bool PrintDocumentCopy(bool withSelection) {
  ScopedRecordLock lock(kPrintCopyLock);
  if (!lock.held()) {
    ShowDocError(kErrNetworkBarrier);
    return false;
  }
  Selection selection;
  if (withSelection) {
    const auto asked = AskSelection();
    if (!asked) return false;
    selection = *asked;
  }
  foundation::ShowStatusText(" Text  DRUCK  wird gespeichert...");
  const auto records = BuildPrintCopyRecords(selection);
  ReadLine(editor().CursorLine);
  return WriteRecordFile(foundation::ResolveExistingPath(QuotesDirectory() + kPrintCopyName), records);
}

bool DeleteDocumentFile() {
  const auto target = ResolveDocumentTarget("", false);
  if (!target) return false;
  if (!foundation::AskYesNo("L\x94schen ?")) return false;
  // The print copy is guarded by the same key that PrintDocumentCopy locks, so writing and
  // deleting it exclude each other.
  ShortStr key = target->printCopy ? ShortStr(kPrintCopyLock) : target->lockKey;
  if (key == documentFile().LockedKey) key.clear();  // the open document's lock is held already
  ScopedRecordLock lock(key);
  if (!lock.held()) {
    ShowDocError(kErrNetworkConflict);
    return false;
  }
  if (!foundation::DocumentFileExists(target->path)) return false;
  // The project-list entry goes only after the file is gone; when unlink fails, the error is
  // reported and the entry stays.
  if (::unlink(foundation::ResolveExistingPath(target->path).c_str()) != 0) {
    CheckIoResult(plat::DosIoCode(errno));
    return false;
  }
  DeleteProjectInfo(target->path);
  return true;
}

bool ReorganizeProjectList() {
  if (!foundation::AskYesNo("Reorganisation der Projekt-Liste?")) return false;
  // The list is emptied first and refilled file by file, so entries of files that no longer exist
  // or cannot be read drop out.
  projectInfoFile().Erase();
  const ShortStr directory = QuotesDirectory();
  std::vector<ShortStr> names;
  if (DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const ShortStr name = entry->d_name;
      // The ending is compared in lower case, so its spelling does not matter, and a name needs at
      // least one character before it.
      if (name.size() > 4 && foundation::LowerStr(name.substr(name.size() - 4)) == kDocumentExtension)
        names.push_back(name);
    }
    ::closedir(dir);
  }
  // The directory is read in no fixed order; sorting makes the entries go in by name.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    foundation::ShowStatusText("Daten werden ermittelt f\x81r: " + name);
    if (const auto record = GatherProjectInfo(directory + name)) StoreProjectInfo(*record);
  }
  return true;
}

}  // namespace documents
