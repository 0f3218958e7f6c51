/*
 * Lets the user pick a printer's queue file and show, empty or print it. Show and empty start from
 * PrintQueueCommand or a direct call, and printing from the menu needs a confirmation first. The
 * chosen slot arrives in printJob().slot, so it is read only after ChoosePrintQueue has returned
 * true. Printing reads the file whole, turns its lines into the slot's control strings and sends
 * them through a port kept in the shared job.
 */
#include "output/printqueue.h"

#include "foundation/helpers.h"
#include "output/lineconv.h"
#include "output/printengine.h"
#include "platform/io/file.h"
#include "platform/outputport.h"

namespace output {

namespace {

bool RefusedInWindowsMode() {
  if (IsDirectPrintMode()) return false;
  foundation::ShowNotice("Die Warteschlange wird bei dem Druckmodus \"Windows\" nicht unterst\x81tzt ...");
  return true;
}

void NotFound(const ShortStr& name) {
  foundation::ShowNotice("Datei (" + name + ") nicht gefunden");
}

bool AskClear(int slot) {
  return foundation::AskYesNo("Soll die Warteschlange des Druckers \"" + GetPrinterSlotName(slot) +
                              "\" gel\x94scht werden ???");
}

// Opens the queue under its lock; false (with the I/O text shown) when it
// cannot be opened.
bool OpenLockedQueue(const ShortStr& name, plat::File& file) {
  // Open and lock share one failure path; when the file reports no code of its own, the notice
  // falls back to 2.
  if (!file.open(name, plat::OpenMode::ReadWrite) ||
      !plat::LockRegionWait(file, 0, 0, plat::LockKind::Exclusive)) {
    foundation::ShowIoError(file.dosError() ? file.dosError() : 2, name);
    return false;
  }
  return true;
}

// Cuts the file to length 0 under the caller's lock instead of deleting it, so an emptied queue
// still exists and can be shown.
bool EmptyLockedQueue(plat::File& file, const ShortStr& name) {
  if (file.truncate(0) && file.flush()) return true;
  foundation::ShowIoError(file.dosError() ? file.dosError() : 100, name);
  return false;
}

}  // namespace

bool ChoosePrintQueue() {
  // Without an installed dialog this is false, and the callers then do nothing.
  return printDialogHooks().choosePrintQueue && printDialogHooks().choosePrintQueue();
}

void ShowPrintQueue() {
  if (!ChoosePrintQueue()) return;
  const ShortStr name = PrintQueuePath(printJob().slot);
  if (!foundation::FileExistsShort(name)) return NotFound(name);
  if (printSeams().showTextFile) printSeams().showTextFile(name);
}

void ClearPrintQueue() {
  if (!ChoosePrintQueue()) return;
  const int slot = printJob().slot;
  if (!AskClear(slot)) return;
  const ShortStr name = PrintQueuePath(slot);
  if (!foundation::FileExistsShort(name)) return NotFound(name);
  plat::File file;
  if (OpenLockedQueue(name, file)) EmptyLockedQueue(file, name);
}

void PrintQueuedLines() {
  if (RefusedInWindowsMode() || !ChoosePrintQueue()) return;
  PrintJob& j = printJob();
  const int slot = j.slot;
  const ShortStr name = PrintQueuePath(slot);
  plat::File file;
  // The file stays open and locked until the function returns, so no job can be appended between
  // reading the lines and emptying the queue.
  if (!OpenLockedQueue(name, file)) return;
  std::string content(static_cast<std::size_t>(std::max<int64_t>(file.size(), 0)), '\0');
  if (!content.empty() &&
      file.readUpTo(0, content.data(), content.size()) != static_cast<int64_t>(content.size())) {
    foundation::ShowIoError(file.dosError() ? file.dosError() : 100, name);
    return;
  }
  const std::vector<std::string> lines = SplitQueueLines(content);

  j.device = slot;
  j.errorFlag = 0;
  j.outputFileName = printTables().slot(slot).port;
  j.port = std::make_unique<plat::OutputPort>();
  bool open = true;
  // Retries until the port opens; a true answer from AskPrinterNotReady gives up, a false one
  // clears the error and tries again.
  while (!j.port->open(PortTarget(j.outputFileName))) {
    j.errorFlag = j.port->error();
    if (AskPrinterNotReady()) {
      open = false;
      break;
    }
    j.errorFlag = 0;
  }
  if (printDialogHooks().openAbortWindow) printDialogHooks().openAbortWindow();
  // A line can change the current form for the lines after it, so the number is carried through
  // the loop and stored back afterwards.
  int form = j.form;
  for (std::size_t i = 0; open && i < lines.size() && j.errorFlag == 0; ++i) {
    std::string bytes = ConvertQueueLine(lines[i], printTables().slot(slot), printTables().forms, &form);
    // A last line that begins with a form feed goes out without a line end, which would otherwise
    // land on the next sheet.
    const bool lastFormFeed = i + 1 == lines.size() && !bytes.empty() && bytes[0] == '\x0C';
    if (!lastFormFeed) bytes += "\r\n";
    // Repeats the same bytes after a retry; giving up leaves errorFlag set, which also ends the
    // outer loop.
    while (j.errorFlag == 0 && !j.port->write(bytes)) {
      j.errorFlag = j.port->error();
      if (AskPrinterNotReady()) break;
      j.errorFlag = 0;
    }
    foundation::PumpMessages();
  }
  j.form = form;
  printEngineOptions().showDialog = true;
  if (printDialogHooks().closeAbortWindow) printDialogHooks().closeAbortWindow();
  if (j.port->spooled() && j.errorFlag != 0) j.port->discard();
  while (open && j.port->isOpen() && !j.port->close()) {
    j.errorFlag = j.port->error();
    if (AskPrinterNotReady()) j.port->discard();
  }
  j.port.reset();
  j.errorFlag = 0;
  // Asked even after a broken-off run, so the user can keep the lines for another try.
  if (AskClear(slot)) EmptyLockedQueue(file, name);
}

void PrintQueueCommand(char letter) {
  switch (letter) {
    case 'a':
      ShowPrintQueue();
      break;
    case 'd':
      if (printDialogHooks().confirmQueuePrint && printDialogHooks().confirmQueuePrint()) PrintQueuedLines();
      break;
    case 'l':
      ClearPrintQueue();
      break;
    default:
      break;
  }
}

}  // namespace output
