#pragma once
// The marked range of the document and its clipboard operations: the mark
// table (only its first mark is used by the editor), the anchor of "Beginn
// Bereich", copying the range to the clipboard (plain text for a column
// block, the private "KELVO-CLIP" stream for whole lines with their position
// records and material lists), pasting either back, and deleting the range
// with its position records.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kMaxMarks = 100;
inline constexpr char kPrivateClipboardFormat[] = "KELVO-CLIP";

struct DocumentMark {
  uint16_t startLine = 0;
  uint16_t startColumn = 0;
  uint16_t endLine = 0;
  uint16_t endColumn = 0;
  uint8_t block = 0;  // 1: a column block made with the mouse; 0: whole lines
};

struct MarkState {
  std::array<DocumentMark, kMaxMarks> marks{};
  int16_t count = 0;
  int anchorLine = 0;
  int anchorColumn = 0;
};
MarkState& markState();
void ResetMarks();

// Starts a mark at the cursor when none exists (block: a column block).
void StartMarkAtCursor(bool block);
// The first mark's end becomes the cursor position.
void ExtendMarkToCursor();
void ClearMark();
// The first mark with start before end.
DocumentMark NormalizedMark();
// Draws the marked range on the screen: 31 normal, 112 inverse.
void DrawMarkedRange(int attribute);

void MarkBegin();          // 46
void MarkEnd();            // 47
void CopyMarkedRange();    // 41, key 201
void PasteClipboard();     // 42, key 202
void DeleteMarkedRange();  // 43, key 203

// The private stream of lines a..b (with their position records and material
// lists), and the check of a stream read back: the lines it holds, or nothing
// for a cut or foreign stream.
std::vector<uint8_t> BuildLineStream(int first, int last);

struct ClipLine {
  uint8_t type = 0;
  ShortStr text;
  bool hasPosition = false;
  std::vector<uint8_t> positionBody;  // the position record as a document file keeps it
  std::vector<std::vector<uint8_t>> materials;
};
std::optional<std::vector<ClipLine>> ParseLineStream(const std::vector<uint8_t>& stream);

// Inserts plain text at the cursor line: lines of at most 43 characters in
// the text columns; false (error 50, nothing changed) when the store is full.
[[nodiscard]] bool PastePlainText(const ShortStr& ansiText);

}  // namespace documents
