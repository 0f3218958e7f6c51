/*
 * Carries one print job at a time from begin to end through the shared printJob(). BeginPrintJob
 * asks for the target, resets the job and opens the device. PrintLine and PrintText then pass
 * through OutputLine, which changes full pages, converts the text and sends it to a Windows
 * printer, a port or file, the preview or a DDE partner. EndPrintJob fills the last page, closes
 * the device and puts the one-job options back. An errorFlag other than 0 makes the steps between
 * do nothing, so callers may go on printing after a failure but should still call EndPrintJob.
 */
#include "output/printengine.h"

#include <cstdlib>

#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "output/lineconv.h"
#include "output/preview.h"
#include "output/printertextfile.h"
#include "platform/io/file.h"
#include "platform/io/profile.h"
#include "platform/outputport.h"
#include "platform/printer.h"
#include "platform/sheetfile.h"

namespace output {

// Defined here, where plat::Printer and plat::OutputPort are complete types, as a unique_ptr needs
// to delete them.
PrintJob::PrintJob() = default;
PrintJob::~PrintJob() = default;
PrintJob::PrintJob(PrintJob&&) noexcept = default;
PrintJob& PrintJob::operator=(PrintJob&&) noexcept = default;

namespace {

// Job and options are put back by ResetPrintEngine, while seams and dialogs, the functions
// installed by other code, outlive it.
struct EngineState {
  PrintJob job;
  PrintEngineOptions options;
  PrintSeams seams;
  PrintDialogHooks dialogs;
};

EngineState& engine() {
  static EngineState state;
  return state;
}

// The variable only has to exist; its value does not matter.
bool AutoTest() {
  return std::getenv("AUTOTEST") != nullptr;
}

ShortStr StationText() {
  return foundation::IntToShortStr(foundation::stationState().ownStation);
}

bool WindowsPrinterJob() {
  const PrintJob& j = printJob();
  return IsPrinterDevice(j.device) && !printEngineOptions().directPrintMode;
}

// The clamp gives a valid slot even when the job holds 0, which stands for no printer.
PrinterSlot& CurrentSlot() {
  return printTables().slot(std::clamp(printJob().slot, 1, kPrinterSlots));
}

// Writes to the open port, asking while it fails; false when given up.
bool WriteWithRetry(const std::string& bytes, bool flush = false) {
  PrintJob& j = printJob();
  if (!j.port) return false;
  // An attempt counts only if the write and the flush, where asked for, both succeed. A retry
  // sends all the bytes again.
  while (!(j.port->write(bytes) && (!flush || j.port->flush()))) {
    j.errorFlag = j.port->error();
    if (AskPrinterNotReady()) {
      // errorFlag stays set as well, so later lines are dropped, and EndPrintJob reports the job
      // as not delivered.
      j.outputFailed = true;
      return false;
    }
    j.errorFlag = 0;
  }
  return true;
}

// Opens the job's port, asking while it fails; false when given up. A
// private port is a file made afresh for this user alone.
bool OpenPortWithRetry(const std::string& target, bool append, bool privately = false) {
  PrintJob& j = printJob();
  j.port = std::make_unique<plat::OutputPort>();
  while (!(privately ? j.port->openPrivate(target) : j.port->open(target, append))) {
    j.errorFlag = j.port->error();
    // The port stays in the job; BeginPrintJob discards it when opening has failed.
    if (AskPrinterNotReady()) return false;
    j.errorFlag = 0;
  }
  j.port->setWriteTimeout(1000);
  return true;
}

void WriteTopMargin();
void WriteBottomMargin();
void NextPrintPage(bool isLast);

// A line as the text devices take it: the preview stores it, the others
// write it with its line end.
bool EmitRawLine(const std::string& line) {
  if (printJob().device == kDevicePreview) {
    PreviewStoreLine(line);
    return true;
  }
  return WriteWithRetry(line + "\r\n");
}

void FeedEmptyLines(int n) {
  PrintJob& j = printJob();
  for (int i = 0; i < n && j.errorFlag == 0; ++i) {
    // In direct mode the lines go out raw and uncounted. Through PrintLine the bottom margin of a
    // full page would call for a page change again, and that one for another margin. Outside
    // direct mode the lines are counted like others. An n of 0 or less feeds nothing.
    if (printEngineOptions().directPrintMode) {
      if (!EmitRawLine("")) return;
    } else {
      PrintLine("");
    }
  }
}

void WriteTopMargin() {
  // Only direct print mode writes the margins as empty lines.
  if (printEngineOptions().directPrintMode) FeedEmptyLines(printJob().topMargin);
}
void WriteBottomMargin() {
  if (printEngineOptions().directPrintMode) FeedEmptyLines(printJob().bottomMargin);
}

void NextPrintPage(bool isLast) {
  PrintJob& j = printJob();
  // After an error no page is ended, and the line count stays as it is.
  if (j.errorFlag != 0) return;
  if (IsPrinterDevice(j.device) && !printEngineOptions().directPrintMode) {
    EndWindowsPage(isLast);
  } else if (IsPrinterDevice(j.device)) {
    // Asked between pages but not after the last. A refusal stops the job and also holds back the
    // form feed.
    if (j.singleSheet && !isLast && !foundation::AskYesNo("Bitte legen Sie ein weiteres Blatt ein"))
      j.errorFlag = kErrorPage;
    if (j.formFeed && j.errorFlag == 0) WriteWithRetry("\x0C", true);
  } else if (j.device == kDeviceQueue) {
    // The length is given because the string starts with a zero byte, at which a plain literal
    // would end.
    if (j.formFeed) WriteWithRetry(std::string("\0\x0B\r\n", 4), true);
  } else if (j.device == kDevicePreview) {
    // Marked as cancelled too, so that EndPrintJob closes the preview without waiting for a second
    // answer.
    if (!PreviewPageDone()) {
      j.errorFlag = kErrorAborted;
      j.cancelled = true;
    }
  }
  j.lineCount = 0;
}

// The page change before a line when the page is full.
bool ChangePageWhenFull() {
  PrintJob& j = printJob();
  if (j.lineCount < j.linesPerPage) return true;
  WriteBottomMargin();
  NextPrintPage(false);
  if (j.errorFlag != 0) return false;
  WriteTopMargin();
  return true;
}

void OutputLine(const ShortStr& given, bool endLine) {
  PrintJob& j = printJob();
  const ShortStr text = given.substr(0, 255);
  if (j.ddeMode) {
    // Each call fills one cell and PrintLine ends the row. In row 1, PrintText("A") and
    // PrintLine("1.5") send "1;1;A" and "1;2;1,5"; the next cell is row 2, column 1.
    ++j.ddeColumn;
    ShortStr cell = foundation::ConvertOemToAnsi(text);
    bool numeric = !cell.empty();
    int points = 0;
    for (char c : cell) {
      if (c == '.') ++points;
      if (!(c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) numeric = false;
    }
    // A number is trimmed and gets a decimal comma: " 12.50" becomes "12,50". Two points, as in
    // "1.2.3", mean that the text stays as it is.
    if (numeric && points <= 1) {
      cell = foundation::TrimBlanks(cell);
      for (char& c : cell)
        if (c == '.') c = ',';
    }
    const ShortStr data =
        foundation::IntToShortStr(j.ddeRow) + ";" + foundation::IntToShortStr(j.ddeColumn) + ";" + cell;
    // A failed poke ends the exchange rather than failing once per line.
    if (j.errorFlag == 0 && !(printSeams().ddePokeItem && printSeams().ddePokeItem("MERV", data)))
      j.errorFlag = kErrorPage;
    if (endLine) {
      ++j.ddeRow;
      j.ddeColumn = 0;
    }
    return;
  }
  if (j.errorFlag != 0) return;
  if (!ChangePageWhenFull()) return;
  // A line can arrive in several pieces. Only the first one opens it and clears linePlaced, so a
  // later blank piece does not undo an earlier text.
  if (!j.lineOpen) {
    j.lineOpen = true;
    j.linePlaced = false;
  }
  const std::string line =
      printEngineOptions().suppressConversion
          ? text
          : ConvertLineForDevice(text, {j.device, printEngineOptions().directPrintMode, &CurrentSlot()});
  if (BoundTextFilePrinter()) {
    WritePrinterTextFile(line, endLine);
  } else {
    // The pieces are collected until the line ends, because the left margin goes in front of the
    // whole line.
    j.pendingLine += line;
    if (line.find_first_not_of(' ') != std::string::npos) j.linePlaced = true;
    if (endLine) {
      // When the write is given up, the line is neither counted nor marked as written.
      if (!EmitRawLine(std::string(j.leftMargin, ' ') + j.pendingLine)) return;
      j.pendingLine.clear();
    }
  }
  if (endLine) {
    ++j.lineCount;
    j.lineOpen = false;
    // EndPrintJob needs this to tell a delivered job from an empty one.
    if (j.errorFlag == 0) j.wroteLine = true;
  }
}

// Starts a fresh job but keeps the choices made before it: slot, form, copies and the kind of
// output. Counters, flags, pending text and the old port or printer go.
void ResetJob(int device) {
  PrintJob& j = printJob();
  const int slot = j.slot, form = j.form, copies = j.copies;
  const bool formOutput = j.formOutput;
  j = PrintJob{};
  j.device = device;
  j.slot = slot;
  j.form = form;
  j.copies = copies;
  j.formOutput = formOutput;
}

void TakeSlotPaging(const PrinterSlot& s) {
  PrintJob& j = printJob();
  j.pageLength = s.pageLength;
  j.topMargin = s.topLines;
  j.bottomMargin = s.bottomLines;
  // A page of 72 lines with 4 above and 3 below leaves 65 to print on.
  j.linesPerPage = j.pageLength - j.topMargin - j.bottomMargin;
  j.leftMargin = s.leftColumns;
  j.formFeed = s.formFeed;
  j.singleSheet = s.singleSheet;
}

// Lines per page of at least one, else the slot is refused.
bool PagingFits() {
  // With no line to print on, ChangePageWhenFull would find the page full before each line.
  if (printJob().linesPerPage > 0) return true;
  ShowPrintSetupError(2);
  return false;
}

bool OpenPrinterDevice(bool withCopies) {
  PrintJob& j = printJob();
  PrinterSlot& s = CurrentSlot();
  if (!printEngineOptions().directPrintMode) {
    if (printEngineOptions().beforeWindowsJob) printEngineOptions().beforeWindowsJob();
    j.fontStack.clear();
    j.printer = std::make_unique<plat::Printer>();
    // On failure BeginPrintJob drops the printer object made here.
    if (!ComputeWindowsMetrics(*j.printer)) return false;
    BindPrinterTextFile(*j.printer);
    if (withCopies && j.copies != 1) {
      if (!j.printer->setCopies(j.copies)) foundation::ShowNotice("Konnte Druckanzahl nicht setzen!");
      j.copiesChanged = true;
    }
    j.singleSheet = s.singleSheet;
    return true;
  }
  // In direct mode this is the name AskPrinterNotReady shows when the port fails.
  j.outputFileName = s.port;
  TakeSlotPaging(s);
  // Checked before the port is opened, so a refused slot sends nothing.
  if (!PagingFits()) return false;
  if (!OpenPortWithRetry(PortTarget(s.port), false)) return false;
  WriteTopMargin();
  // In direct mode the string lands in pendingLine and goes out in front of the first line, after
  // the top margin.
  if (j.errorFlag == 0) SendControlString(s.attributeString(1, true));
  return true;
}

bool OpenFileDevice() {
  PrintJob& j = printJob();
  const PrinterSlot& s = printTables().slot(kFileSlot);
  j.outputFileName = s.fileName;
  // This name stands for a DDE conversation and not for a file. No paging is set, because
  // OutputLine returns before the page check in this mode.
  if (foundation::UpperStr(foundation::TrimBlanks(s.fileName)) == "MERV") {
    j.ddeMode = true;
    j.ddeRow = 1;
    j.ddeColumn = 0;
    return printSeams().ddeOpenConversation && printSeams().ddeOpenConversation("MERV", "TORVELIN");
  }
  bool append = false;
  // Without the question (the file dialogs not installed) the file is replaced.
  if (foundation::FileExistsShort(s.fileName) && printSeams().askAppendOrReplace &&
      !printSeams().askAppendOrReplace(append))
    return false;
  j.pageLength = j.linesPerPage = 72;
  return OpenPortWithRetry(s.fileName, append);
}

bool OpenScreenDevice() {
  PrintJob& j = printJob();
  // The station number keeps stations that share a directory apart: station 3 writes DRUCK3.TMP.
  // With AUTOTEST set the name is fixed and the file is kept.
  const ShortStr name = AutoTest() ? ShortStr("DRUCK.TMP") : "DRUCK" + StationText() + ".TMP";
  j.outputFileName = foundation::TemporaryDirectory() + name;
  j.deleteScreenFile = !AutoTest();
  j.pageLength = j.linesPerPage = 72;
  return OpenPortWithRetry(j.outputFileName, false, true);
}

bool OpenQueueDevice() {
  PrintJob& j = printJob();
  const PrinterSlot& s = CurrentSlot();
  j.outputFileName = PrintQueuePath(j.slot);
  TakeSlotPaging(s);
  if (!PagingFits()) return false;
  // Opened for appending, so jobs already waiting in the queue file stay in front of this one.
  if (!OpenPortWithRetry(j.outputFileName, true)) return false;
  // The job's lines stay together in the queue; printing and clearing wait.
  if (!j.port->lockExclusive()) return false;
  WriteTopMargin();
  // The attribute 1 string goes in as its code, so that playback never
  // reads the printer's raw bytes as codes or special characters.
  if (j.errorFlag == 0) WriteWithRetry(std::string("\0\x01", 2));
  return true;
}

bool OpenPreviewDevice() {
  PrintJob& j = printJob();
  const PrinterSlot& s = CurrentSlot();
  TakeSlotPaging(s);
  if (!printEngineOptions().directPrintMode) {
    plat::Printer printer;
    // Outside direct mode the length comes from linesPerPage as it stands after the metrics call.
    // If that call fails, the slot's own page length holds. The slot's margins then come off in
    // the next step.
    if (ComputeWindowsMetrics(printer)) j.pageLength = j.linesPerPage;
  }
  j.linesPerPage = j.pageLength - j.topMargin - j.bottomMargin;
  // Miniature pages need neither a form feed nor a question for the next sheet.
  j.formFeed = j.singleSheet = false;
  if (!PagingFits()) return false;
  OpenPreview();
  WriteTopMargin();
  return true;
}

}  // namespace

PrintJob& printJob() {
  return engine().job;
}
PrintEngineOptions& printEngineOptions() {
  return engine().options;
}
PrintSeams& printSeams() {
  return engine().seams;
}
PrintDialogHooks& printDialogHooks() {
  return engine().dialogs;
}

// Puts job and options back to their defaults but saves the installed hooks, which would otherwise
// have to be installed again.
void ResetPrintEngine() {
  PrintSeams seams = engine().seams;
  PrintDialogHooks dialogs = engine().dialogs;
  engine().job = PrintJob{};
  engine().options = PrintEngineOptions{};
  engine().seams = seams;
  engine().dialogs = dialogs;
}

// Slot 3 gives "Drucker3.war". The name is joined directly to the table's directory, which must
// therefore end with its separator.
ShortStr PrintQueuePath(int slot) {
  return foundation::ResolveExistingPath(foundation::config().pathTable[foundation::kNetworkUserDirectory] +
                                         "Drucker" + foundation::IntToShortStr(slot) + ".war");
}

// Finds what to open for a port name. " lpt2: " becomes the key LPT2; the profile is asked for
// "LPT2:" and then "LPT2", and without an entry the result is /dev/lp1. COM1 ends as /dev/ttyS0 in
// the same way. Anything else, such as a path or LPT10, comes back unchanged.
std::string PortTarget(const ShortStr& port) {
  const ShortStr p = foundation::UpperStr(foundation::TrimBlanks(port));
  ShortStr key = p;
  if (!key.empty() && key.back() == ':') key.pop_back();
  const bool lpt = key.size() == 4 && key.rfind("LPT", 0) == 0 && key[3] >= '1' && key[3] <= '9';
  const bool com = key.size() == 4 && key.rfind("COM", 0) == 0 && key[3] >= '1' && key[3] <= '9';
  if (!(lpt || com || key == "PRN")) return port;
  const plat::Profile& profile = plat::InstallationProfile();
  for (const std::string& k : {key + ":", key}) {
    if (profile.has("Ports", k)) return profile.get("Ports", k, "");
  }
  // PRN without an entry of its own is treated as the first parallel port. The call goes only one
  // level deep, as LPT1 never comes back here.
  if (key == "PRN") return PortTarget("LPT1:");
  const int n = key[3] - '1';
  return (lpt ? "/dev/lp" : "/dev/ttyS") + std::to_string(n);
}

std::string PdfFileOfSlot(const PrinterSlot& slot) {
  std::string name = foundation::TrimBlanks(slot.port);
  // An empty port gets a name with the station number, which also makes front() valid in the next
  // step. A path from the root stays as it is, and other names go into the user's documents.
  if (name.empty()) name = "DRUCK" + StationText() + ".pdf";
  if (name.front() == '/') return name;
  return plat::UserDocumentsDirectory() + name;
}

bool BeginPrintJob(bool isList, const ShortStr& name, bool withCopies, int copies) {
  PrintJob& j = printJob();
  PrintEngineOptions& o = printEngineOptions();
  j.copies = copies;
  if (o.showDialog) {
    // A dialog that is not installed counts as a refusal.
    const bool confirmed =
        isList ? (printDialogHooks().setupListOutput && printDialogHooks().setupListOutput(name, withCopies))
               : (printDialogHooks().setupFormOutput && printDialogHooks().setupFormOutput());
    if (!confirmed) {
      ResetJob(j.device);
      // The error makes the caller's following print calls do nothing.
      j.errorFlag = kErrorPage;
      j.cancelled = true;
      return false;
    }
  }
  ResetJob(j.device);
  j.copies = copies;
  j.errorFlag = 0;
  bool opened = false;
  const int device = j.device;
  if (IsPrinterDevice(device))
    opened = OpenPrinterDevice(withCopies);
  else if (device == kDeviceFile)
    opened = OpenFileDevice();
  else if (device == kDeviceScreen)
    opened = OpenScreenDevice();
  else if (device == kDeviceQueue)
    opened = OpenQueueDevice();
  else if (device == kDevicePreview)
    opened = OpenPreviewDevice();
  // Any other device opens nothing: the job stays shut, silently.
  if (!opened) {
    // A device that failed without an error of its own still gets one here, so that no line is
    // sent to a device that is not open.
    if (j.errorFlag == 0) j.errorFlag = kErrorPage;
    // Discarded first, so that a half-opened job is not passed on when the port goes away.
    if (j.port) j.port->discard();
    j.port.reset();
    j.printer.reset();
    return false;
  }
  // The device can be open and the job still not, when writing the top margin has failed.
  j.opened = j.errorFlag == 0;
  // The preview has its own Abbruch button and gets no abort window.
  if (device != kDevicePreview && o.showAbort && printDialogHooks().openAbortWindow) {
    printDialogHooks().openAbortWindow();
    j.abortWindowShown = true;
  }
  if (j.formOutput) j.formTexts = printTables().form(std::clamp(j.form, 1, kFormLayouts)).texts;
  return j.opened;
}

bool BeginListPrint() {
  // Set before the call, because ResetJob carries it over into the new job.
  printJob().formOutput = false;
  return BeginPrintJob(true, "", false, 1);
}

bool BeginFormPrint() {
  printJob().formOutput = true;
  return BeginPrintJob(false, "", false, 1);
}

bool BeginFormPrintOn(int device, int form) {
  PrintJob& j = printJob();
  j.formOutput = true;
  // The job is first marked as failed and cancelled, so each early return below leaves it shut.
  j.errorFlag = kErrorPage;
  j.cancelled = true;
  j.opened = false;
  j.device = device;
  j.form = form;
  if (form < 1 || form > kFormLayouts) return false;
  j.slot = printTables().form(form).printerSlot;
  if (j.slot == 0) {
    foundation::ShowNotice("Dem Formular ist kein Drucker zugeordnet");
    return false;
  }
  // Slot and device numbers agree for printers, so the slot can be tested as a device.
  if (IsPrinterDevice(j.slot) && foundation::TrimBlanks(printTables().slot(j.slot).port).empty()) {
    foundation::ShowNotice("Dem Formular-Drucker ist keine Ausgabeschnittstelle zugeordnet");
    return false;
  }
  // Device and form are given, so nothing is asked; EndPrintJob turns the dialog on again. The
  // list flag passed below matters only to the dialog.
  printEngineOptions().showDialog = false;
  j.cancelled = false;
  return BeginPrintJob(true, "", false, 1);
}

bool ChoosePrintForm(int& form) {
  return printDialogHooks().choosePrintForm && printDialogHooks().choosePrintForm(form);
}

void AbortPrintJob() {
  // Only marks the job. Printing calls then do nothing, and EndPrintJob does the closing.
  printJob().errorFlag = kErrorAborted;
}

void EndPrintJob() {
  PrintJob& j = printJob();
  PrintEngineOptions& o = printEngineOptions();
  // These options hold for one job and go back to their usual values whether it succeeded or not.
  o.showDialog = true;
  o.suppressConversion = false;
  if (printDialogHooks().closeAbortWindow) printDialogHooks().closeAbortWindow();
  o.showAbort = true;
  // With 65 lines per page and 60 printed, five empty lines, the bottom margin and the last page
  // change follow. A count of 0 means that no page is begun, so none is filled.
  if (j.lineCount > 0 && o.fillLastPage && j.errorFlag == 0 && !j.ddeMode) {
    FeedEmptyLines(j.linesPerPage - j.lineCount);
    WriteBottomMargin();
    NextPrintPage(true);
  } else if (WindowsPrinterJob() && j.errorFlag == 0 && j.printer && j.printer->started()) {
    EndWindowsPage(true);
  }
  o.fillLastPage = true;
  // Text or control strings sent without a line end are still waiting here and would be lost.
  if (o.directPrintMode && j.errorFlag == 0 && !j.pendingLine.empty() && j.port)
    WriteWithRetry(std::string(j.leftMargin, ' ') + j.pendingLine, true);
  bool delivered = j.opened && j.wroteLine && !j.outputFailed;
  if (j.printer) {
    // An aborted job is thrown away only if it has written no line; otherwise the document is
    // ended with what it holds.
    if (j.errorFlag == kErrorAborted && !j.wroteLine)
      j.printer->abort();
    else if (!EndWindowsDocument())
      delivered = false;
    // Nothing drawn: no document was started.
    if (j.printer->pagesStarted() == 0) delivered = false;
  }
  if (j.port) {
    // A spooled job that printed nothing is not handed to the spooler.
    if (!j.wroteLine && j.port->spooled()) j.port->discard();
    // Noted before the port is closed, since it is needed after the loop.
    const bool spooled = j.port->spooled();
    // Closing can fail like a write, so the user may try again or give up; giving up discards the
    // job.
    while (j.port->isOpen() && !j.port->close()) {
      j.errorFlag = j.port->error();
      if (AskPrinterNotReady()) {
        j.port->discard();
        delivered = false;
        break;
      }
    }
    if (spooled && delivered) TellWhenQueueStopped(PortTarget(CurrentSlot().port));
  }
  j.delivered = delivered;
  if (j.ddeMode && printSeams().ddeCloseConversation) printSeams().ddeCloseConversation();
  j.ddeMode = false;
  if (j.device == kDeviceScreen && j.port) {
    // Shown after the port is closed, so the text is complete. The file is removed directly
    // afterwards, so showTextFile must be done with it when it returns.
    if (!j.cancelled && printSeams().showTextFile) printSeams().showTextFile(j.outputFileName);
    if (j.deleteScreenFile) (void)plat::RemoveFile(j.outputFileName);  // the next job writes over one left
  }
  if (j.device == kDevicePreview && PreviewOpen()) {
    // A job broken off at a full screen has had its answer; any other waits once more, so the last
    // pages can be looked at.
    if (!j.cancelled) WaitPreviewAnswer();
    ClosePreview();
  }
  j.port.reset();
  j.printer.reset();
  // Cleared last, so callers have to look at delivered, not at errorFlag, to learn how the job
  // went.
  j.errorFlag = 0;
}

void PrintLine(const ShortStr& text) {
  OutputLine(text, true);
}
void PrintText(const ShortStr& text) {
  OutputLine(text, false);
}

void SendControlString(const ShortStr& text) {
  PrintJob& j = printJob();
  if (j.errorFlag != 0 || j.ddeMode) return;
  // Control strings and codes pass unconverted: their bytes are no text.
  if (printEngineOptions().directPrintMode) {
    // Goes out with the line it stands in and is not counted as a line.
    j.pendingLine += text;
  } else if (WindowsPrinterJob()) {
    // The control string may be the first thing on a new page, so a full page is changed before it
    // is drawn.
    if (ChangePageWhenFull()) DrawTextLine(text, false);
  } else {
    PrintText(text);
  }
}

// Keeps n lines together by starting a new page if they no longer fit; true means the page was
// changed. With 60 of 65 lines used, n = 5 still fits and n = 6 changes the page. Screen, file and
// preview are left alone.
bool EnsurePrintLines(int n) {
  PrintJob& j = printJob();
  if (j.errorFlag != 0 || j.lineCount + n <= j.linesPerPage) return false;
  if (!(IsPrinterDevice(j.device) || j.device == kDeviceQueue)) return false;
  FeedEmptyLines(j.linesPerPage - j.lineCount);
  WriteBottomMargin();
  NextPrintPage(false);
  WriteTopMargin();
  return true;
}

void FinishPrintPage() {
  PrintJob& j = printJob();
  // An empty page is not finished, so two calls in a row give no blank sheet.
  if (j.errorFlag != 0 || j.lineCount == 0) return;
  if (!(IsPrinterDevice(j.device) || j.device == kDeviceQueue)) return;
  FeedEmptyLines(j.linesPerPage - j.lineCount);
  WriteBottomMargin();
  NextPrintPage(false);
  WriteTopMargin();
}

int GetPrintLinesPerPage() {
  return printJob().linesPerPage;
}

// Holds until the first piece of the next line, so it can still be asked after the line has ended.
bool PrintLinePlaced() {
  return printJob().linePlaced;
}

ShortStr FormatIntText(long n, int width) {
  return foundation::PadLeftBlanks(foundation::IntToShortStr(n), width);
}
ShortStr FormatRealText(foundation::Extended x, int width, int decimals) {
  return foundation::RealToStr(x, width, decimals);
}
ShortStr PadLeftText(const ShortStr& text, int width) {
  return foundation::PadLeftBlanks(text, width);
}

void SetDirectPrintMode(bool on) {
  printEngineOptions().directPrintMode = on;
}
bool IsDirectPrintMode() {
  return printEngineOptions().directPrintMode;
}
void SetShowPrintAbort(bool on) {
  printEngineOptions().showAbort = on;
}
void SetScreenOutputDefault(bool on) {
  printEngineOptions().screenOutputDefault = on;
}

// True means give up: the answer to "try again?" is turned round, so callers leave their retry
// loop on true.
bool AskPrinterNotReady() {
  const PrintJob& j = printJob();
  foundation::PlayBeep();
  // The text is in the OEM character set, where \x81 is the u umlaut. The literal is split after
  // it because the c that follows would be read as part of the hex number.
  const ShortStr text =
      "Drucker (" + j.outputFileName +
      ") ist nicht in Ordnung\rFehler: " + foundation::IntToShortStr(j.errorFlag) +
      "\rDr\x81"
      "cken Sie \"JA\" f\x81r erneuten Versuch\roder \"NEIN\" f\x81r Ende des Ausdrucks ...";
  return !foundation::AskYesNo(text);
}

// Works only for form jobs on a Windows printer and for k from 1 to 3. A bin of 0 in the form
// leaves the printer's setting unchanged.
void SelectFormPaperBin(int k) {
  const PrintJob& j = printJob();
  if (!j.formOutput || k < 1 || k > 3 || !j.printer) return;
  const int bin = printTables().form(std::clamp(j.form, 1, kFormLayouts)).paperBins[k - 1];
  if (bin != 0) j.printer->setPaperBin(bin);
}

}  // namespace output
