/*
 * Keeps a marked range of the document and copies, pastes or deletes it. The marking calls fill
 * the first entry of one shared mark state, and the operations read it back through
 * NormalizedMark, so the direction of marking does not matter to them. Whole lines travel through
 * the clipboard as a binary stream, which is parsed completely before the document is touched;
 * column blocks travel as plain text. Position records are stored apart from the lines but in line
 * order, so inserting or deleting position lines must also open or close the matching record
 * slots.
 */
#include "documents/markedrange.h"

#include <algorithm>
#include <cstring>

#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/docrecords.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionslots.h"
#include "foundation/helpers.h"
#include "output/crt.h"
#include "platform/clipboard.h"

namespace documents {

namespace {

// These tags share the byte that otherwise holds a line type, and the parser tests them first, so
// no line type may be 254 or 255.
constexpr uint8_t kPositionItem = 255;
constexpr uint8_t kMaterialItem = 254;
constexpr int kPlainPasteWidth = 43;
constexpr int kTextFirstColumn = 17;
constexpr int kInverseAttribute = 112;

#pragma pack(push, 1)
// The packed layout is the stream format itself: a length byte, 18 characters and two 6-byte reals
// make 31 bytes, and padding would shift what follows.
struct MaterialItem {
  foundation::ShortString<18> name;
  Real48 quantity;
  Real48 price;
};
#pragma pack(pop)
static_assert(sizeof(MaterialItem) == 31);
static_assert(sizeof(PositionFileBody) == 81);

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t GetU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

template <typename T>
void PutBytes(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

uint32_t PrivateFormat() {
  return plat::Clipboard::registerFormat(kPrivateClipboardFormat);
}

void ShowUnreadableClipboard() {
  foundation::ShowNotice("Die Zwischenablage enth\x84lt keine vollst\x84ndigen Zeilen!");
}

bool PasteLines(const std::vector<ClipLine>& lines) {
  auto& store = lineStore();
  auto& ed = editor();
  const int at = ed.CursorLine;
  const int n = static_cast<int>(lines.size());
  if (n == 0) return true;
  // Both capacities are tested before the first change, so a paste refused here leaves the
  // document as it was.
  if (!CanInsertLines(at, n)) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  const int pasted = static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](const ClipLine& l) { return l.hasPosition; }));
  const int before = PositionIndexOfLine(at - 1);
  if (PositionLineCount() + pasted > store.PositionCapacity) {
    ShowDocError(kErrPositionCapacity);
    return false;
  }
  if (!InsertLines(at, n)) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  // With 2 records above the cursor line and 3 pasted, slots 3 to 5 are opened; the loop fills
  // them in line order, counting record up from 2.
  if (pasted > 0) (void)OpenPositionSlots(before + 1, pasted);
  int record = before;
  for (int k = 0; k < n; ++k) {
    const ClipLine& line = lines[k];
    StoreLineText(at + k, line.text);
    SetLineType(at + k, line.type);
    if (!line.hasPosition) continue;
    PositionFileBody body;
    std::memcpy(static_cast<void*>(&body), line.positionBody.data(), sizeof body);
    bool clamped = false;
    PositionRecord position = FromFileBody(body, clamped);
    position.marks[1] = ' ';
    for (const auto& bytes : line.materials) {
      MaterialItem item;
      std::memcpy(static_cast<void*>(&item), bytes.data(), sizeof item);
      position.materials.push_back(MaterialNode{item.name, item.quantity, item.price});
    }
    store.positions[++record] = std::move(position);
  }
  return true;
}

}  // namespace

MarkState& markState() {
  static MarkState s;
  return s;
}

void ResetMarks() {
  markState() = MarkState{};
}

void StartMarkAtCursor(bool block) {
  auto& m = markState();
  // An existing mark is left alone, so repeated calls keep the first start; ClearMark must come
  // before a new one.
  if (m.count > 0) return;
  const auto& ed = editor();
  m.count = 1;
  m.marks[0] = DocumentMark{static_cast<uint16_t>(ed.CursorLine), static_cast<uint16_t>(ed.CursorColumn),
                            static_cast<uint16_t>(ed.CursorLine), static_cast<uint16_t>(ed.CursorColumn),
                            static_cast<uint8_t>(block ? 1 : 0)};
}

void ExtendMarkToCursor() {
  auto& m = markState();
  if (m.count == 0) return;
  m.marks[0].endLine = static_cast<uint16_t>(editor().CursorLine);
  m.marks[0].endColumn = static_cast<uint16_t>(editor().CursorColumn);
}

void ClearMark() {
  markState().count = 0;
}

DocumentMark NormalizedMark() {
  DocumentMark m = markState().marks[0];
  if (m.startLine > m.endLine || (m.startLine == m.endLine && m.startColumn > m.endColumn)) {
    std::swap(m.startLine, m.endLine);
    std::swap(m.startColumn, m.endColumn);
  }
  return m;
}

void DrawMarkedRange(int attribute) {
  output::TCrt* crt = documentScreen();
  if (!crt || markState().count == 0) return;
  const DocumentMark m = NormalizedMark();
  const auto& ed = editor();
  const int top = ed.CursorLine - ed.CursorRow + 1;
  for (int line = std::max<int>(m.startLine, top); line <= m.endLine && line < top + ed.ScreenRows; ++line) {
    int first = 1, last = kLineWidth;
    if (m.block) {
      // Marked columns count from 0, screen columns from 1, and both ends belong to the block: 4
      // and 9 give 5 to 10, six cells.
      first = std::min(m.startColumn, m.endColumn) + 1;
      last = std::max(m.startColumn, m.endColumn) + 1;
    }
    crt->MarkRangeAttribute(last - first + 1, line - top + 1, first, attribute);
  }
}

void MarkBegin() {
  markState().anchorLine = editor().CursorLine;
  markState().anchorColumn = editor().CursorColumn;
}

void MarkEnd() {
  auto& m = markState();
  m.count = 1;
  m.marks[0] = DocumentMark{static_cast<uint16_t>(m.anchorLine), static_cast<uint16_t>(m.anchorColumn),
                            static_cast<uint16_t>(editor().CursorLine),
                            static_cast<uint16_t>(editor().CursorColumn), 0};
  DrawMarkedRange(kInverseAttribute);
}

// Layout: byte count of the rest, line count, then per line its type, its padded text and, for a
// position line, tag 255 with the record and a tag 254 with each material. Both counts take 4
// bytes, lowest byte first. The text carries no length, so it must be exactly kLineWidth long for
// the parser.
std::vector<uint8_t> BuildLineStream(int first, int last) {
  std::vector<uint8_t> body;
  PutU32(body, static_cast<uint32_t>(last - first + 1));
  int record = PositionIndexOfLine(first - 1);
  for (int line = first; line <= last; ++line) {
    const int type = LineTypeOf(line);
    body.push_back(static_cast<uint8_t>(type));
    const ShortStr text = PadLine(LineText(line));
    body.insert(body.end(), text.begin(), text.end());
    if (!IsPositionType(type)) continue;
    const PositionRecord& position = lineStore().positions[++record];
    body.push_back(kPositionItem);
    PutBytes(body, ToFileBody(position));
    for (const MaterialNode& node : position.materials) {
      body.push_back(kMaterialItem);
      PutBytes(body, MaterialItem{node.name, node.quantity, node.price});
    }
  }
  std::vector<uint8_t> stream;
  stream.reserve(body.size() + 4);
  PutU32(stream, static_cast<uint32_t>(body.size()));
  stream.insert(stream.end(), body.begin(), body.end());
  return stream;
}

std::optional<std::vector<ClipLine>> ParseLineStream(const std::vector<uint8_t>& stream) {
  // The first number must equal the size without itself: an 8-byte stream holding 4 and a line
  // count of 0 yields an empty list, which PasteLines accepts without a change.
  if (stream.size() < 8 || GetU32(stream.data()) != stream.size() - 4) return std::nullopt;
  const uint32_t expected = GetU32(stream.data() + 4);
  std::vector<ClipLine> lines;
  size_t at = 8;
  const auto take = [&](size_t n) -> const uint8_t* {
    if (stream.size() - at < n) return nullptr;
    const uint8_t* p = stream.data() + at;
    at += n;
    return p;
  };
  // False while the latest line is a position line lacking its record. Tested before each new line
  // and at the end, so PasteLines opens exactly one slot per position line.
  const auto positionComplete = [&] {
    return lines.empty() || !IsPositionType(lines.back().type) || lines.back().hasPosition;
  };
  while (at < stream.size()) {
    const uint8_t kind = stream[at++];
    if (kind == kPositionItem) {
      const uint8_t* p = take(sizeof(PositionFileBody));
      if (!p || lines.empty() || !IsPositionType(lines.back().type) || lines.back().hasPosition)
        return std::nullopt;
      PositionFileBody body;
      std::memcpy(static_cast<void*>(&body), p, sizeof body);
      // The length byte must fit the field before the record is taken over; the material name gets
      // the same test below.
      if (body.number.length > body.number.capacity()) return std::nullopt;
      lines.back().hasPosition = true;
      lines.back().positionBody.assign(p, p + sizeof body);
    } else if (kind == kMaterialItem) {
      const uint8_t* p = take(sizeof(MaterialItem));
      if (!p || lines.empty() || !lines.back().hasPosition) return std::nullopt;
      if (p[0] > 18) return std::nullopt;
      lines.back().materials.emplace_back(p, p + sizeof(MaterialItem));
    } else {
      const uint8_t* p = take(kLineWidth);
      if (!p || !IsLineKind(kind) || !positionComplete() || lines.size() >= expected) return std::nullopt;
      ClipLine line;
      line.type = kind;
      line.text.assign(reinterpret_cast<const char*>(p), kLineWidth);
      lines.push_back(std::move(line));
    }
  }
  if (lines.size() != expected || !positionComplete()) return std::nullopt;
  return lines;
}

void CopyMarkedRange() {
  if (markState().count == 0) return;
  const DocumentMark m = NormalizedMark();
  const int capacity = lineStore().LineCapacity;
  const int first = std::clamp<int>(m.startLine, 1, capacity);
  const int last = std::clamp<int>(m.endLine, first, capacity);
  if (m.block) {
    const int from = std::min(m.startColumn, m.endColumn);
    const int to = std::max(m.startColumn, m.endColumn);
    ShortStr text;
    for (int line = first; line <= last; ++line) {
      // The line is padded first so that short lines supply blanks and the block keeps its width
      // in each row.
      ShortStr part = PadLine(LineText(line)).substr(from, to - from + 1);
      std::replace(part.begin(), part.end(), '\0', ' ');
      text += part + "\r\n";
    }
    plat::Clipboard::setText(foundation::ConvertOemToAnsi(text));
  } else {
    // Only the last line is tested: a range ending on a position head would cut the position
    // apart. Nothing goes to the clipboard then.
    if (lineStore().ExtendedLayout && IsPositionHeadType(LineTypeOf(last))) {
      foundation::ShowNotice("Positionen muessen vollstaendig markiert werden!");
      ReadLine(editor().CursorLine);
      return;
    }
    plat::Clipboard::setData(PrivateFormat(), BuildLineStream(first, last));
  }
  ReadLine(editor().CursorLine);
}

bool PastePlainText(const ShortStr& ansiText) {
  std::vector<ShortStr> pieces;
  size_t start = 0;
  while (start <= ansiText.size()) {
    size_t end = ansiText.find('\n', start);
    const bool lastPiece = end == ShortStr::npos;
    if (lastPiece) end = ansiText.size();
    ShortStr line = ansiText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lastPiece && line.empty()) break;
    // The body runs at least once, so an empty line within the text still becomes a line; 100
    // characters give pieces of 43, 43 and 14.
    do {
      pieces.push_back(line.substr(0, kPlainPasteWidth));
      line.erase(0, std::min<size_t>(line.size(), kPlainPasteWidth));
    } while (!line.empty());
    start = end + 1;
  }
  const int at = editor().CursorLine;
  const int n = static_cast<int>(pieces.size());
  if (n == 0) return true;
  if (!InsertLines(at, n)) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  for (int k = 0; k < n; ++k) {
    ShortStr text = foundation::ConvertAnsiToOem(pieces[k]);
    // Graphic-sequence marks and control characters cannot stand in running text.
    for (char& c : text) {
      const auto b = static_cast<uint8_t>(c);
      if (b == 254 || b == 255 || b < 32) c = ' ';
    }
    ShortStr line(kLineWidth, ' ');
    PutColumns(line, kTextFirstColumn, text);
    StoreLineText(at + k, line);
    // A line that already has another type keeps it.
    if (LineTypeOf(at + k) == kFreeLine) SetLineType(at + k, kTextLine);
  }
  return true;
}

void PasteClipboard() {
  const auto& ed = editor();
  // The private stream wins when text is present too, and an unreadable one is reported rather
  // than replaced by that text.
  if (plat::Clipboard::hasFormat(PrivateFormat())) {
    const auto data = plat::Clipboard::data(PrivateFormat());
    const auto lines = data ? ParseLineStream(*data) : std::nullopt;
    if (!lines) {
      ShowUnreadableClipboard();
    } else {
      PasteLines(*lines);
    }
  } else if (plat::Clipboard::hasText()) {
    (void)PastePlainText(plat::Clipboard::text().value_or(std::string()));  // error 50 told, nothing changed
  }
  RedrawFromCursorRow();
  ReadLine(ed.CursorLine);
}

void DeleteMarkedRange() {
  if (markState().count == 0) return;
  DrawMarkedRange(kInverseAttribute);
  if (!foundation::AskYesNo("Markierten Bereich entfernen?")) return;
  const DocumentMark m = NormalizedMark();
  const int capacity = lineStore().LineCapacity;
  const int first = std::clamp<int>(m.startLine, 1, capacity);
  const int last = std::clamp<int>(m.endLine, first, capacity);
  // Records are counted while the lines still exist, since the count is taken from them: with 4
  // records above the range and 7 up to its last line, slots 5 to 7 are closed.
  const int before = PositionIndexOfLine(first - 1);
  const int marked = PositionIndexOfLine(last) - before;
  if (marked > 0) ClosePositionSlots(before + 1, marked);
  DeleteLines(first, last - first + 1);
  // The marked line numbers now stand for other lines, so the mark must not outlive the deletion.
  ClearMark();
  ShowLinesFrom(first, true);
}

}  // namespace documents
