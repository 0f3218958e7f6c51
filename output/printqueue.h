#pragma once
// The print queues of direct mode: one file per printer slot collecting
// jobs in device-neutral codes, printed later in one go with the slot's
// control strings as they are then, shown, or emptied. Every job's append,
// the printing and the emptying hold the file's lock, so that stations
// sharing a queue never interleave their jobs or lose one.

#include "foundation/shortstrtype.h"

namespace output {

using foundation::ShortStr;

[[nodiscard]] bool ChoosePrintQueue();
void ShowPrintQueue();
void ClearPrintQueue();
void PrintQueuedLines();
// The menu's queue command: 'd' print, 'a' show, 'l' empty.
void PrintQueueCommand(char letter);

}  // namespace output
