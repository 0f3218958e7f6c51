#pragma once
// Reading document files record by record into a staged document, which
// replaces or extends the open document only when the whole file was read.
// Every index and length taken from a file is checked before it is used.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "costing/costinggroups.h"
#include "documents/docrecords.h"
#include "documents/docservices.h"
#include "documents/maskfields.h"
#include "platform/file.h"

namespace documents {

// Streams the records of a document file.
class DocumentRecordReader {
 public:
  // False with ioCode() when the file cannot be opened, or code 100 when its
  // size is not a whole number of records or it holds none.
  bool Open(const ShortStr& path);
  int64_t count() const { return count_; }
  // The next record; false at the end or after a read error (ioCode() != 0).
  bool Next(DocumentFileRecord& record);
  int ioCode() const { return ioCode_; }

 private:
  plat::File file_;
  std::vector<DocumentFileRecord> buffer_;
  std::size_t bufferAt_ = 0;
  int64_t count_ = 0;
  int64_t next_ = 0;
  int ioCode_ = 0;
};

// Opens a document file and reads its first record: 0, or the I/O code of
// the failure (100 for a file that holds no whole records).
int OpenDocumentFile(DocumentRecordReader& reader, const ShortStr& path, DocumentFileRecord& first);

enum class ParseMode { kDocument, kMask, kCombine };

struct StagedLine {
  uint8_t type = 0;
  ShortString<kLineWidth> text;  // padded to the line width
  std::optional<ShortStr> attached;
};

struct StagedDocument {
  std::vector<StagedLine> lines;
  std::vector<PositionRecord> positions;
  std::vector<std::pair<int, MaterialNode>> nodes;  // absolute position index, in file order
  std::optional<DocumentHeader> header;
  std::vector<MaskMarker> markers;
  std::vector<costing::CostingGroupEntry> costingGroups;
  std::vector<std::pair<int, DocumentFont>> fonts;
  std::vector<ShortStr> graphicReferences;
  int invalidEntries = 0;
};

struct ParseSettings {
  ParseMode mode = ParseMode::kDocument;
  int firstLine = 1;      // store line of the first line record
  int firstPosition = 1;  // store position of the first position record
  int conversionState = 0;
  bool extendedLayout = false;
};

// Reads the records after the header into `staged`. Returns 0, the document
// error code of a line or position overflow (50, 51), or -1 after a read
// error (reader.ioCode()).
int ParseDocumentRecords(DocumentRecordReader& reader, const ParseSettings& how, StagedDocument& staged);

// Shows what a result of ParseDocumentRecords other than 0 means (error 9
// with the reader's I/O code, or the document error); true for 0.
bool CheckParseResult(int result, const DocumentRecordReader& reader);

// Stores the staged lines from store line `firstLine` and the staged
// positions from `firstPosition`, then attaches the material nodes.
void StoreStagedContent(const StagedDocument& staged, int firstLine, int firstPosition);

// Hands the staged material nodes to the store's position records: each
// node goes to the head of its position's list, so the writer's reversed
// order restores the list.
void AttachStagedNodes(const StagedDocument& staged);

// Shows the notice about skipped entries once, when there were any.
void ReportInvalidEntries(const StagedDocument& staged);

}  // namespace documents
