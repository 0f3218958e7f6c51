#pragma once
// Document printing: the open quote or invoice printed on a form layout as
// one of its twelve documents (quote, invoice, service list, time list,
// costing ...), with the form's texts, page heads, carry-over lines, page
// footer and per-position detail; the page-break test marks the page ends
// in the document instead. The printout books nothing: it sets the
// dispatcher's printed flag only when the output reached a printer, a file
// or a queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "platform/graphics.h"

namespace output {

using foundation::Extended;
using foundation::ShortStr;

// The settings the printout reads besides the print options (set with the
// document set-up).
struct DocumentPrintSettings {
  bool PriceBelow = false;
  bool PageLineWithDocumentData = false;
  char CarryOverPerTitle = '0';
  bool KeepMarkedText = false;
  bool TimeListBarcodes = false;
  ShortStr AutomaticDestination;  // the transfer-file processing's destination code
};
DocumentPrintSettings& documentPrintSettings();

// Services of other parts of the program; tests answer them with doubles.
struct DocumentPrintHooks {
  // The invoice check of the bookings before the invoice-like kinds; false
  // stops the printout.
  std::function<bool()> checkInvoiceBeforePrint;
  // "Druckparameter" (EditPrintParameters); offered by the form dialog.
  std::function<void()> editPrintParameters;
  // The character screen's font of an attribute number (3 and up).
  std::function<std::optional<plat::Font>(int)> screenFont;
  // Registers a font with the character screen and returns its number.
  std::function<int(const plat::Font&)> addScreenFont;
  // Redraws the document from the screen's top line.
  std::function<void()> showLines;
  // Copper weight (kg) and base price of the materials of the position line.
  std::function<std::pair<Extended, Extended>(int positionLine)> copperOfPosition;
  // Line `n` (1..14) of an address's line block; empty when none.
  std::function<std::optional<ShortStr>(const ShortStr& key, int n)> addressLine;
  // The fax program's transmission over DDE.
  std::function<void(const ShortStr& key, char receiver, const ShortStr& line)> ddeSendFax;
};
DocumentPrintHooks& documentPrintHooks();

// The title written for a kind letter (20 characters) and the kind the
// printout runs as; false for a letter that is no document kind.
struct PrintKind {
  char letter;
  int command;
  const char* title;  // nullptr: the document keeps its own
  char printAs;
};
const PrintKind* FindPrintKind(char letter);

void PrintDocument(char kind);
// The transfer files' printout: the destination chosen by its code, no
// dialog while the transfer runs.
void PrintDocumentTo(char kind, const ShortStr& automaticDestination);

// Used by the printout and its tests.
[[nodiscard]] bool EuroFontInstalled();
void MarkEuroColumns(bool on);
// The carry-over amount of a page: before the page (where 1) or through it (where 2).
Extended CarryOverSum(int where, int firstLine, int lastLine, bool titlesPresent);
// The last line of a page beginning at `first` (candidate `last`, last used line `end`).
int FindPageBreak(int first, int last, int end);
void PrepareFaxOutput();
[[nodiscard]] bool WriteFaxJobFile(const ShortStr& recipient, const ShortStr& faxNumber);

// Installs the printing commands, the queue commands, the list printing of
// the system information, the purchase-order booking and the settings readers.
void RegisterPrintingOperations();
// The list job alone (its destination dialog, the printer tables read with
// the start configuration), for a program that prints only lists.
void InstallListPrinting();

}  // namespace output
