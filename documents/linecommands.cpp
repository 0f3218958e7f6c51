/*
 * Carries out the line commands on the editor's cursor line. Each command first checks whether the
 * change is allowed there, then changes the line store, redraws from the cursor row and reads the
 * cursor line again. That last ReadLine is needed because another text may now stand at the
 * cursor, while CurrentLine would still hold the earlier one. Refusals either show an error or
 * pass without notice.
 */
#include "documents/linecommands.h"

#include <cmath>
#include <string>

#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/positionslots.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"

namespace documents {

namespace {

// While the mask check is on, the head down to the document number is protected.
bool InProtectedHead(int line) {
  return settings().MaskCheck && line <= headerFields()[kDocumentNumberField].line;
}

forms::FormDecl MakeZeilenDeclaration() {
  using namespace forms::decl;
  return forms::FormDecl{"TFZeilen",
                         "Anzahl Zeilen Einf\xFCgen",
                         0,
                         0,
                         plat::FormBorder::Dialog,
                         {Field(100, "Anzahl der Zeilen :", forms::pftString, {.maxLength = 2}),
                          Button(1, "&Einf\xFCgen", true), Button(2, "&Abbruch")}};
}

}  // namespace

const forms::FormDecl& TFZeilen::Declaration() {
  static const forms::FormDecl d = MakeZeilenDeclaration();
  return d;
}

TFZeilen::TFZeilen(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

void DeleteCursorLine() {
  const int line = editor().CursorLine;
  if (InProtectedHead(line)) return;
  const int type = LineTypeOf(line);
  // Position records belong to lines by count, and DeleteLines does not touch them. Removing a
  // position line here would pair the later positions with the wrong records.
  if (IsPositionType(type) || IsPositionHeadType(type)) {
    ShowDocError(kErrPositionLine);
    return;
  }
  DeleteLines(line, 1);
  RedrawFromCursorRow();
  ReadLine(line);
}

void InsertCursorLine() {
  const int line = editor().CursorLine;
  const int capacity = lineStore().LineCapacity;
  if (InProtectedHead(line)) return;
  // A used last line ends the command silently. InsertLines also wants the line before it free,
  // and that refusal shows the capacity error.
  if (line >= capacity || LineTypeOf(capacity) != kFreeLine) return;
  if (!InsertLines(line, 1)) {
    ShowDocError(kErrLineCapacity);
    return;
  }
  RedrawFromCursorRow();
  ReadLine(line);
}

void ClearToTextEnd() {
  auto& store = lineStore();
  const int line = editor().CursorLine;
  if (store.ExtendedLayout && IsInPositionBlock(line)) {
    ShowDocError(kErrInsidePosition);
    return;
  }
  if (!settings().AutomaticMode && !foundation::AskYesNo("Sind Sie sicher (J/N) ?")) return;
  // The records of the cleared positions go with their lines.
  const int kept = PositionIndexOfLine(line - 1);
  // Counted before the loop frees the line types, on which the count rests. With five positions,
  // two of them above the cursor, `kept` is 2, `cleared` is 3 and slots 3 to 5 are closed.
  const int cleared = PositionIndexOfLine(store.LineCapacity) - kept;
  if (cleared > 0) ClosePositionSlots(kept + 1, cleared);
  const ShortStr blank(kLineWidth, ' ');
  for (int i = line; i <= store.LineCapacity; ++i) {
    StoreLineText(i, blank);
    SetLineType(i, kFreeLine);
    store.AttachedLineData[i].reset();
  }
  RedrawFromCursorRow();
  ReadLine(line);
}

void InsertLineCount() {
  std::string text;
  if (!forms::InputStringDialogMain<TFZeilen>(text, 2)) return;
  const long n = std::lround(static_cast<double>(foundation::TextToReal(text)));
  const int line = editor().CursorLine;
  // Only 2 to 24 lines are accepted; other numbers, or a block reaching the last line, change
  // nothing and give no notice.
  if (n <= 1 || n >= 25 || line + n >= lineStore().LineCapacity) return;
  if (!InsertLines(line, static_cast<int>(n))) {
    ShowDocError(kErrLineCapacity);
    return;
  }
  RedrawFromCursorRow();
  ReadLine(line);
}

}  // namespace documents
