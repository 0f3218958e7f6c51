#pragma once
// The job state of one document printout, shared by its page flow, its line
// composition and its per-position sub-printouts.

#include <string>

#include "docprint/docprint.h"
#include "documents/linestore.h"
#include "output/printparams.h"

namespace output {

struct DocPrintJob {
  char kind = 'a';     // the letter the command gave
  char printAs = 'a';  // the kind the printout runs as
  const FormLayout* form = nullptr;
  int page = 1;
  int firstLine = 1, lastLine = 1;
  int lastDocumentLine = 1;
  int extraRowsPerPosition = 0;
  int extraRows = 0;     // printed on this page by the sub-printouts
  int linesPrinted = 0;  // body lines on this page
  int positionCount = 0;
  // Position lines that went out, and those of them that reached the page.
  int positionsOutput = 0, positionsPlaced = 0;
  bool positionOpen = false;
  int positionLine = 0;
  char printFlag = '0';
  Extended titleLabour = 0, titleMaterial = 0, sectionLabour = 0, sectionMaterial = 0;
  Extended titleTime = 0, totalTime = 0;
  bool titlesPresent = false;
  ShortStr projectOrNumber;
  // The prices a "price below" position keeps for its last text line.
  ShortStr keptPrices;
  int priceBelowLine = 0;

  int Position(int offset) const { return form ? form->position(offset) : 0; }
  int Gap(char which) const {
    return form ? std::max<int>(0, form->layoutValue(3044 + 2 * (which - 'A'))) : 0;
  }
};

// The line i composed and printed by the print-as kind.
void PrintDocumentLine(DocPrintJob& job, int i);
// The sub-printout of the open position, before the line that closes it.
void PrintPositionDetail(DocPrintJob& job);
// The left margin of every body line.
ShortStr LeftMargin(const DocPrintJob& job);
// Text printed with the line's attribute characters.
void PrintAttributedText(const ShortStr& text, const ShortStr& attributes);

}  // namespace output
