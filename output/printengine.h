#pragma once
// The print engine: every printout is a job of text lines (code page 437, in-
// line attribute markers and graphic objects) opened on one output device,
// fed line by line and closed. The engine owns paging, margins, form feeds,
// the next sheet, the not-ready retries, the user's abort and the devices:
// Windows printers (a CUPS printer or a PDF file), ports and files in direct
// mode, the screen file, the print queue, the preview and the exchange with
// the costing partner.
//
// A job that did not open leaves the error flag set, so that every output
// call returns at once until EndPrintJob, which always closes the job.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/shortstrtype.h"
#include "output/printparams.h"
#include "platform/graphics.h"

namespace plat {
class Canvas;
class Printer;
class OutputPort;
}  // namespace plat

namespace output {

// Error flag values beyond the I/O results: a failed page start or end, the
// pages the document printing leaves out, and the user's abort (which ends
// the whole job, every copy, and is never cleared by the page range).
inline constexpr int kErrorPage = 1;
inline constexpr int kErrorPageSuppressed = 255;
inline constexpr int kErrorAborted = 1000;

// Where a Windows job draws: metrics in printer pixels.
struct PrintMetrics {
  int pixelsPerInch = 0, lineHeight = 0, descent = 0, pageHeight = 0, pageWidth = 0;
  int topMargin = 0, bottomMargin = 0, leftMargin = 0, printableHeight = 0;
};

// Services of other parts of the program; tests answer them with doubles.
struct PrintSeams {
  // The text browser showing the screen file.
  std::function<void(const ShortStr& fileName)> showTextFile;
  // The append-or-replace question for an existing output file; false when cancelled.
  std::function<bool(bool& append)> askAppendOrReplace;
  // The DDE client's conversation with the costing partner.
  std::function<bool(const ShortStr& service, const ShortStr& topic)> ddeOpenConversation;
  std::function<bool(const ShortStr& item, const ShortStr& data)> ddePokeItem;
  std::function<void()> ddeCloseConversation;
  // A rich-text file printed with a transparent background into the page.
  std::function<void(const ShortStr& fileName, plat::Canvas& canvas, const PrintMetrics& metrics)>
      printRichTextFile;
};
PrintSeams& printSeams();

// The destination dialogs, the abort window and the preview; the output
// dialogs install themselves here, tests answer them.
struct PrintDialogHooks {
  std::function<bool(const ShortStr& title, bool withCopies)> setupListOutput;
  std::function<bool()> setupFormOutput;
  std::function<bool(int& form)> choosePrintForm;
  // "Warteschlange auswählen": sets the current printer slot.
  std::function<bool()> choosePrintQueue;
  // "Warteschlange drucken" (TS_DRUCKEN): true for "&Ja".
  std::function<bool()> confirmQueuePrint;
  std::function<void()> openAbortWindow;
  std::function<void()> closeAbortWindow;
};
PrintDialogHooks& printDialogHooks();

struct PrintJob {
  int device = 0;
  int slot = 1, form = 1;
  bool formOutput = false;
  int errorFlag = 0;
  bool cancelled = false;
  // A printer, file or queue opened and the job was neither given up nor
  // aborted before its first line.
  bool opened = false;
  bool wroteLine = false;     // a line went out with the error flag clear
  bool lineOpen = false;      // a line has begun and not ended yet
  bool linePlaced = false;    // that line (or the last one) put text onto the page
  bool outputFailed = false;  // the device failed and the user gave up
  // After EndPrintJob: the job reached its printer, file or queue.
  bool delivered = false;
  int lineCount = 0, linesPerPage = 0, pageNumber = 1;
  int pageLength = 72, topMargin = 0, bottomMargin = 0, leftMargin = 0;
  bool formFeed = false, singleSheet = false;
  int copies = 1;
  bool copiesChanged = false;
  ShortStr pendingLine;
  ShortStr outputFileName;
  bool ddeMode = false;
  int ddeRow = 1, ddeColumn = 0;
  std::array<ShortStr, 5> formTexts;
  int binEntry = 1;  // the form's paper bin taken at the next page start
  bool deleteScreenFile = true;
  bool abortWindowShown = false;

  std::unique_ptr<plat::OutputPort> port;
  std::unique_ptr<plat::Printer> printer;
  PrintMetrics metrics;
  int x = 0, y = 0;  // the Windows text position on the page
  plat::Font canvasFont;
  std::vector<std::optional<plat::Font>> fontStack;
  int preparedGraphic = 0;  // the picture cache of this job

  PrintJob();
  ~PrintJob();
  PrintJob(PrintJob&&) noexcept;
  PrintJob& operator=(PrintJob&&) noexcept;
};

struct PrintEngineOptions {
  bool directPrintMode = true;
  bool showDialog = true;
  bool showAbort = true;
  bool screenOutputDefault = true;
  bool fillLastPage = true;
  bool suppressConversion = false;
  std::function<void()> beforeWindowsJob;
  std::function<void()> parameterHook;  // the "&Parameter" button of the form dialog
  // The spooler's name of the next Windows job; empty: "TRELMOSKAR".
  ShortStr jobTitle;
};

PrintJob& printJob();
PrintEngineOptions& printEngineOptions();
// Back to the state at program start (tests).
void ResetPrintEngine();

// Job control. The begin functions return whether the job opened.
[[nodiscard]] bool BeginPrintJob(bool isList, const ShortStr& name, bool withCopies, int copies);
[[nodiscard]] bool BeginListPrint();
[[nodiscard]] bool BeginFormPrint();
[[nodiscard]] bool BeginFormPrintOn(int device, int form);
void EndPrintJob();
[[nodiscard]] bool ChoosePrintForm(int& form);
// The abort button: stops every further output of the job.
void AbortPrintJob();

// Output.
void PrintLine(const ShortStr& text);
void PrintText(const ShortStr& text);
void SendControlString(const ShortStr& text);
[[nodiscard]] bool EnsurePrintLines(int n);
void FinishPrintPage();
int GetPrintLinesPerPage();
// Whether the line being printed, else the last one, put text onto the page
// (a Windows printer draws only what lies inside the page).
[[nodiscard]] bool PrintLinePlaced();
ShortStr FormatIntText(long n, int width);
ShortStr FormatRealText(foundation::Extended x, int width, int decimals);
ShortStr PadLeftText(const ShortStr& text, int width);

void SetDirectPrintMode(bool on);
[[nodiscard]] bool IsDirectPrintMode();
void SetShowPrintAbort(bool on);
void SetScreenOutputDefault(bool on);

// The not-ready question; true when the user gives up.
[[nodiscard]] bool AskPrinterNotReady();
// Selects the form's paper bin entry k (1..3) on the printer.
void SelectFormPaperBin(int k);

// The queue file of a printer slot: "Drucker" + slot + ".war" in the
// network-users directory.
ShortStr PrintQueuePath(int slot);
// The target of a slot's port in direct mode: [Ports] of the installation's
// profile for "LPTn:", "COMn:" and "PRN", a path otherwise.
std::string PortTarget(const ShortStr& port);
// The PDF file of a slot whose Windows printer is "PDF".
std::string PdfFileOfSlot(const PrinterSlot& slot);

// Attributes, fonts and positions (Windows text device and direct mode).
void PrintNormal(bool on);
void PrintWide(bool on);
void PrintCondensed(bool on);
void PrintUnderline(bool on);
void PrintBold(bool on);
void PrintBarcodeFont(bool on);
void PushPrintFont(const plat::Font* font);
void PopPrintFont(bool flag);
ShortStr GetFormControlString(int k, int j);
[[nodiscard]] bool GetFormGraphicFlag();
void SetPrintColumn(int column);
// Whether a line of that many print columns (in the job's average character
// width, as SetPrintColumn counts them) ends on the page of a Windows job;
// true for jobs without a page width (direct mode, files, the screen).
[[nodiscard]] bool PrintColumnsFitPage(int columns);
void AlignTextEndAt(int column, int width, const ShortStr& text);

// Used by the line output.
[[nodiscard]] bool PushFont(const plat::Font* font);
[[nodiscard]] bool PopFont(plat::Font* target);
void PushSlotFont(int n);
void PopSlotFont();
void PushLayoutFont(int n);
void PopLayoutFont();
void DrawTextLine(const std::string& text, bool endLine);
void DrawGraphicLine(const std::string& text, bool endLine);
// Sets up the Windows metrics of the current slot's printer; false when
// the printer cannot be selected or its lines do not fit.
[[nodiscard]] bool ComputeWindowsMetrics(plat::Printer& printer);
// The Windows device's page change: form extras, next page.
void EndWindowsPage(bool last);
// Ends the Windows job's document: false when it did not reach its file or
// queue whole, told with the print system's reason; a job the queue holds
// (held, the queue stopped) is told once.
[[nodiscard]] bool EndWindowsDocument();
void TellNotPrinted(const std::string& reason);
// A spooled direct job handed to a stopped queue ("cups:<queue>") is told.
void TellWhenQueueStopped(const std::string& target);

}  // namespace output
