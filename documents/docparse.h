#pragma once
// Reading document files record by record into a staged document, which
// replaces or extends the open document only when the whole file was read.
// Every index and length taken from a file is checked before it is used.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/costinggroups.h"
#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/maskfields.h"
#include "platform/io/file.h"

namespace documents {

// The records of a document file, read in windows of about 256 KiB into one
// buffer that stays in the processor's cache between the read and the parse
// of its records, or straight into memory of the caller's; the file stays
// open while its records are read.
class DocumentRecordReader {
 public:
  // False with ioCode() when the file cannot be opened or read, or code 100
  // when its size is not a whole number of records, it holds none or it is
  // larger than any document can be. A path found on disk already is
  // opened without a second search.
  [[nodiscard]] bool Open(const ShortStr& path, plat::PathLookup lookup = plat::PathLookup::Rules);
  // The next record, valid until the next call; nullptr at the end or after
  // a read error (ioCode(): a file that another program shortens while it is
  // read is a read error).
  const DocumentFileRecord* Next() {
    if (at_ == windowEnd_ && !ReadWindow()) return nullptr;
    // The records lie in the buffer as in the file, byte-aligned and packed.
    const auto* record = reinterpret_cast<const DocumentFileRecord*>(at_);
    at_ += kDocumentRecordSize;
    return record;
  }
  // The same as a copy; false at the end.
  [[nodiscard]] bool Next(DocumentFileRecord& record);
  // The next records, at most `count`, into `destination` one after the
  // other as in the file: what the window holds of them, the rest in one
  // read straight from the file, which also reads the window after them,
  // of at most `thenWindow` records, where a caller asks for one. The
  // number given; fewer at the end or after a read error.
  int64_t NextRecords(unsigned char* destination, int64_t count, int64_t thenWindow = 0);
  // The last `count` records given are given again, by the next call.
  void GiveBack(int64_t count);
  int ioCode() const { return ioCode_; }
  // The path on disk of the file opened, or tried.
  const std::string& path() const { return file_.path(); }
  // The open failed because the file is no document (ioCode() 100), not
  // because of the disk.
  [[nodiscard]] bool damaged() const { return damaged_; }
  // Reads the next window of at most `most` records; false at the end or
  // after a read error.
  [[nodiscard]] bool ReadWindow(int64_t most = INT64_MAX);

 private:
  // Reads `count` records from `record` on into `destination`, and the
  // `windowCount` after them into the window, with one call.
  [[nodiscard]] bool ReadAt(int64_t record, unsigned char* destination, int64_t count,
                            int64_t windowCount = 0);

  // The window's memory: a block kept from read to read, so that a read
  // allocates none, while no other reader holds it; else one of its own.
  class Window {
   public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Room for `bytes`, its contents left as they are; valid until the next
    // call.
    unsigned char* Take(std::size_t bytes);
    unsigned char* get() const { return bytes_; }

   private:
    unsigned char* bytes_ = nullptr;
    std::unique_ptr<unsigned char[]> own_;
    bool kept_ = false;
  };

  plat::File file_;
  Window window_;
  int64_t windowRecords_ = 0;
  const unsigned char* at_ = nullptr;
  const unsigned char* windowEnd_ = nullptr;
  int64_t count_ = 0;
  int64_t read_ = 0;  // records read from the file so far
  int ioCode_ = 0;
  bool damaged_ = false;
};

// The I/O code of a file that is not whole: no whole records, or fewer line
// records than its header counts.
inline constexpr int kDocumentReadError = 100;

// Opens a document file and reads its first record: 0, or the I/O code of
// the failure (100 for a file that holds no whole records).
[[nodiscard]] int OpenDocumentFile(DocumentRecordReader& reader, const ShortStr& path, DocumentFileRecord& first,
                     plat::PathLookup lookup = plat::PathLookup::Rules);

enum class ParseMode { kDocument, kMask, kCombine };

// What a read took from a file before it goes into the open document: its
// lines 1..lineCount and position records 1..positionCount (as the file
// holds them) in the store's staging block (lineStaging()), the rest here.
struct StagedDocument {
  int lineCount = 0;
  int positionCount = 0;
  int positionLineCount = 0;                                    // lines of a position type
  int64_t lineRecords = 0;                                      // line records in the file, taken or skipped
  std::vector<std::pair<std::size_t, ShortStr>> attachedTexts;  // index among the lines, in order
  std::vector<std::pair<int, MaterialNode>> nodes;              // absolute position index, in file order
  std::optional<DocumentHeader> header;
  std::vector<MaskMarker> markers;
  std::vector<CostingGroupEntry> costingGroups;
  std::vector<std::pair<int, DocumentFont>> fonts;
  std::vector<ShortStr> graphicReferences;
  int invalidEntries = 0;
  // The currency conversion the staged positions take when they are stored.
  int positionConversion = 0;
  // A converted read: the store lines whose converted unit price does not
  // fit its column, with that price, in line order; the sales parts of the
  // staged positions before their conversion.
  std::vector<std::pair<int, foundation::Decimal>> pricesBeyondColumn;
  std::vector<foundation::Decimal> partsBefore;
};

struct ParseSettings {
  ParseMode mode = ParseMode::kDocument;
  int firstLine = 1;      // store line of the first line record
  int firstPosition = 1;  // store position of the first position record
  int conversionState = 0;
  bool extendedLayout = false;
  // The line records the file's header counts; they are read straight into
  // the staging block when they lie together (0: not known).
  int64_t lineRecords = 0;
  // The same for the position records (0: not known).
  int64_t positionRecords = 0;
};

// The result of a read whose conversion would push an amount a line keeps
// beyond its column.
inline constexpr int kParseAmountBeyondColumn = -2;

// Reads the records after the header into `staged`. Returns 0, the document
// error code of a line or position overflow (50, 51), -1 after a read
// error (reader.ioCode()) or kParseAmountBeyondColumn.
[[nodiscard]] int ParseDocumentRecords(DocumentRecordReader& reader, const ParseSettings& how, StagedDocument& staged);

// Shows what a result of ParseDocumentRecords other than 0 means (error 9
// with the reader's I/O code, the overflow notice, or the document error);
// true for 0.
[[nodiscard]] bool CheckParseResult(int result, const DocumentRecordReader& reader);

// Shows why OpenDocumentFile failed with `openCode`: the file at `path` is
// damaged, or error 9 with the code. True when it failed.
[[nodiscard]] bool CheckDocumentOpen(int openCode, const DocumentRecordReader& reader, const ShortStr& path);

// A file with fewer line records than its header counts (cut, or with a
// record of another kind among its lines) is damaged: says so, naming the
// file, and returns false. A header counting no lines is an empty
// document's.
[[nodiscard]] bool CheckLinesComplete(const DocumentFileHeader& header, const StagedDocument& staged,
                                      const ShortStr& path);

// Stores the staged lines from store line `firstLine` and the staged
// positions from `firstPosition` on, then attaches the material nodes.
void StoreStagedContent(StagedDocument& staged, int firstLine, int firstPosition);
// Decodes the staged position records into the store's records from
// `firstPosition` on (their material lists emptied), converting their money
// as the read asks; a refused conversion counts as an invalid entry (a cut
// length byte counted when the record was read).
void StoreStagedPositions(StagedDocument& staged, int firstPosition);
// The staged lines and positions become the open document's, those after
// them blank and initial (positions that need no conversion are decoded as
// they are reached); then the attached texts and material nodes.
void ReplaceWithStagedContent(StagedDocument& staged);

// Hands the staged material nodes to the store's position records: each
// node goes to the head of its position's list, so the writer's reversed
// order restores the list.
void AttachStagedNodes(const StagedDocument& staged);

// Shows the notice about skipped entries once, when there were any.
void ReportInvalidEntries(const StagedDocument& staged);

}  // namespace documents
