#pragma once
// The print engine's list job as the conversion program uses it for its file
// lists and its conversion log. The engine is its own subsystem; it installs
// its operations here, and tests put doubles in their place. Unset, a list
// job goes to the list printing that the system information uses
// (foundation/sysinfo.h), and without that to standard output.

#include <functional>

#include "foundation/shortstrtype.h"

namespace euroconv {

struct PrintHooks {
  std::function<void(bool)> setShowPrintAbort;                 // SetShowPrintAbort
  std::function<bool()> beginListPrint;                        // BeginListPrint: false when cancelled
  std::function<void(const foundation::ShortStr&)> printLine;  // PrintLine
  std::function<void(const foundation::ShortStr&)> printText;  // PrintText
  std::function<void(bool)> printCondensed;                    // PrintCondensed
  std::function<void()> endPrintJob;                           // EndPrintJob
  // Without an engine: the text of the line begun with PrintText.
  foundation::ShortStr pendingText;
};
PrintHooks& printHooks();
// The program's hooks: the print engine's list job, its destination dialog
// and the text browser for a log printed to "Bildschirm".
void ConnectPrintEngine();

void SetShowPrintAbort(bool show);
[[nodiscard]] bool BeginListPrint();
void PrintLine(const foundation::ShortStr& line);
void PrintText(const foundation::ShortStr& text);
void PrintCondensed(bool on);
void EndPrintJob();

}  // namespace euroconv
