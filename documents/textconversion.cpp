// The conversions of the written positions between long and short text.

#include <algorithm>
#include <vector>

#include "documents/docerror.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionedit.h"
#include "documents/positiontext.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"

namespace documents {

namespace {

bool ExtendedLayout() {
  return lineStore().ExtendedLayout;
}

// Whether `inserted` lines can be inserted once `deleted` lines were
// deleted above the end of the document.
bool RoomAfterDeleting(int deleted, int inserted) {
  const int capacity = lineStore().LineCapacity;
  if (inserted <= 0) return true;
  if (inserted >= capacity) return false;
  for (int x = capacity - inserted + deleted; x <= capacity; ++x)
    if (x >= 1 && LineTypeOf(x) != kFreeLine) return false;
  return true;
}

// The master files stay open for one conversion.
class MasterFilesOpen {
 public:
  MasterFilesOpen() {
    masterdata::OpenServiceFile();
    masterdata::OpenArticleFile();
  }
  ~MasterFilesOpen() {
    masterdata::ReleaseServiceFile();
    masterdata::ReleaseArticleFile();
  }
  MasterFilesOpen(const MasterFilesOpen&) = delete;
  MasterFilesOpen& operator=(const MasterFilesOpen&) = delete;
};

// The block of a position: where its text starts (the position line or
// the head), the first and last of the text lines below that line which
// the conversion replaces, and the position line.
struct Block {
  int textLine = 0;
  int firstBelow = 0;
  int lastBelow = -1;  // firstBelow - 1 when there are none
  int positionLine = 0;
  int count() const { return lastBelow - firstBelow + 1; }
};

// Normal layout: the type-1 lines directly below the position line (at most
// `limit`). Extended layout: the lines between the head and the gap line
// above the position line; no block without a head.
bool FindBlock(int line, int limit, Block& b) {
  b.positionLine = line;
  if (ExtendedLayout()) {
    const int head = PositionHeadOf(line);
    if (head == 0) return false;
    b.textLine = head;
    b.firstBelow = head + 1;
    b.lastBelow = std::max(head, line - 2);
    b.lastBelow = std::min(b.lastBelow, b.firstBelow + limit - 1);
    return true;
  }
  b.textLine = line;
  b.firstBelow = line + 1;
  b.lastBelow = line;
  while (b.count() < limit && b.lastBelow < lineStore().LineCapacity &&
         LineTypeOf(b.lastBelow + 1) == kTextLine)
    ++b.lastBelow;
  return true;
}

// Replaces the block's text by `lines` (the first into the text line, the
// others below it with type 1); false (after error 50, nothing changed)
// when the document has no room for them.
bool ReplaceBlockText(Block& b, const std::vector<ShortStr>& lines) {
  const int below = static_cast<int>(lines.size()) - 1;
  const int deleted = b.count();
  if (below > 0 && !RoomAfterDeleting(deleted, below)) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  if (deleted > 0) DeleteLines(b.firstBelow, deleted);
  if (below > 0 && !InsertLines(b.firstBelow, below)) {
    ShowDocError(kErrLineCapacity);
    return false;
  }
  SetLineText(b.textLine, lines.front());
  for (int k = 1; k <= below; ++k) {
    SetLineText(b.firstBelow + k - 1, lines[k]);
    SetLineType(b.firstBelow + k - 1, kTextLine);
  }
  if (b.positionLine > b.lastBelow) b.positionLine += below - deleted;
  return true;
}

void Redraw() {
  documentView().ShowLinesFrom(1, false);
  ReadLine(editor().CursorLine);
}

// Walks the position lines from the top; the step gives the position line
// after its change, false to stop.
template <class Step>
void ForEachPosition(Step step) {
  int k = 0;
  for (int line = 1; line <= lineStore().LineCapacity; ++line) {
    if (!IsPositionLine(line)) continue;
    ++k;
    int at = line;
    if (!step(k, at)) break;
    line = at;
  }
}

}  // namespace

void ConvertLongToShortText() {
  if (!foundation::AskYesNo("Langtext in Kurztext wandeln (J/N)?")) return;
  {
    MasterFilesOpen files;
    const bool secondLine = foundation::config().options.extendedDatabase;
    ForEachPosition([&](int k, int& line) {
      const PositionRecord& r = lineStore().positions[k];
      const int type = LineTypeOf(line);
      const ShortStr number = r.number.str();
      Block b;
      std::vector<ShortStr> lines;
      if (r.kind == kServicePosition && (type == kLongPosition || type == kAltLongPosition) &&
          number != "1") {
        if (!FindServicePositionText(number)) return true;
        lines.push_back(ServiceShortTextLine());
        if (secondLine) lines.push_back(ServiceSecondShortTextLine());
      } else if (r.kind == kArticlePosition) {
        if (!FindArticlePositionText(number)) return true;
        lines = ArticleShortLines();
        lines.resize(2);
      } else {
        return true;
      }
      if (!FindBlock(line, lineStore().LineCapacity, b)) return true;
      if (!ReplaceBlockText(b, lines)) return false;
      line = b.positionLine;
      if (type == kLongPosition) SetLineType(line, kShortPosition);
      if (type == kAltLongPosition) SetLineType(line, kAltShortPosition);
      return true;
    });
  }
  Redraw();
}

void ConvertShortToLongText() {
  if (!foundation::AskYesNo("Kurztext in Langtext wandeln?")) return;
  {
    MasterFilesOpen files;
    ForEachPosition([&](int k, int& line) {
      const PositionRecord& r = lineStore().positions[k];
      const int type = LineTypeOf(line);
      const ShortStr number = r.number.str();
      std::vector<ShortStr> lines;
      Block b;
      if (r.kind == kServicePosition && (type == kShortPosition || type == kAltShortPosition) &&
          number != "1") {
        if (!FindServicePositionText(number)) return true;
        lines = ServiceLongTextLines();
      } else if (r.kind == kArticlePosition) {
        if (!FindArticlePositionText(number)) return true;
        lines = ArticleLongLines();
      } else {
        return true;
      }
      if (!FindBlock(line, ExtendedLayout() ? lineStore().LineCapacity : 1, b)) return true;
      if (!ReplaceBlockText(b, lines)) return false;
      line = b.positionLine;
      if (r.kind == kServicePosition) {
        if (type == kShortPosition) SetLineType(line, kLongPosition);
        if (type == kAltShortPosition) SetLineType(line, kAltLongPosition);
      }
      return true;
    });
  }
  Redraw();
}

}  // namespace documents
