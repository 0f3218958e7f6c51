#pragma once
// The command dispatcher of the main window: every menu item, symbol-bar
// button and popup item becomes work here. A command runs with the busy
// flag set, with the current line written back before and re-read after it
// (also when it fails with an exception), and with the bookings that follow
// a real print.

#include <functional>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Identifiers of symbol-bar entries that are no menu command.
inline constexpr int kSymbolSpecialFunction = 9997;
inline constexpr int kSymbolMacro = 9998;

// The steps after a print that went to a real device; the bookings and the
// print engine fill them.
struct AfterPrintHooks {
  std::function<void()> makeHistoryEntry;      // customer history of the open document
  std::function<void()> askBookPurchaseOrder;  // offer the stock booking of an order
  std::function<void()> bookInvoice;           // into the outgoing-invoice book
};

struct DispatcherState {
  bool ownBusyFlag = false;
  bool* busyFlag = &ownBusyFlag;  // the character screen's EventRunning once the window stands
  // A dispatched command runs: the line store holds the cursor line, which the
  // command may have left in CurrentLine's place by another.
  bool commandRunning = false;
  // Set by the print engine when output went to a device kind other than 0, 11 and 13.
  bool DocumentPrinted = false;
  int currentCommand = 0;
  // The editor's write-back and re-read of the current line.
  std::function<void()> beforeCommand;
  std::function<void()> afterCommand;
  AfterPrintHooks afterPrint;
  // The macro recorder (symbol-bar entries 9998).
  std::function<void(const ShortStr&)> sendToMacroRecorder;
};
DispatcherState& dispatcher();
void ResetDispatcher();

// The busy flag lives in the character screen; nullptr: the dispatcher's own.
void SetCommandBusyFlag(bool* flag);
[[nodiscard]] bool CommandBusy();

// Runs a command: true when the number is known (or was dropped because
// another command runs), false for an unknown number, which runs nothing.
bool ExecuteCommand(int code);

// The print engine's report of a finished print: output to a real device
// (every kind but 0, 11 and 13, which are the screen, a file and the queue)
// sets DocumentPrinted.
void NoteDocumentPrinted(int deviceKind);

// The bookings after a print of command `code`, only when DocumentPrinted
// is set; the flag is cleared afterwards.
void RunAfterPrintSteps(int code);

// Whether the stock program is installed: "sarnok" or "sarnok.exe" in the
// program directory (path slot 0).
[[nodiscard]] bool StockProgramInstalled();

// A symbol-bar button: 9997 runs its special function under the busy flag,
// 9998 sends its macro text, every other code is a command.
void SymbolBarCommand(int code, int specialFunction, const ShortStr& macroText);

}  // namespace documents
