// The Windows side of the print engine: the text device that draws the
// job's lines on the printer canvas, the font stack behind the attribute
// switches, column positions and the graphic objects of document lines; and
// the attribute switches and form control strings of every mode.
#include <cmath>

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "output/code39.h"
#include "output/grafik.h"
#include "output/lineconv.h"
#include "output/printengine.h"
#include "output/printertextfile.h"
#include "platform/canvas.h"
#include "platform/cupsjob.h"
#include "platform/image.h"
#include "platform/io/codepage.h"
#include "platform/printer.h"

namespace output {

namespace {

constexpr std::size_t kFontStackSize = 100;

PrinterSlot& Slot() {
  // Clamped because the job's slot may lie outside the table: 0 reads slot 1 and 12 reads slot 10.
  // Form() does the same.
  return printTables().slot(std::clamp(printJob().slot, 1, kPrinterSlots));
}
FormLayout& Form() {
  return printTables().form(std::clamp(printJob().form, 1, kFormLayouts));
}

bool WindowsJob() {
  return IsPrinterDevice(printJob().device) && !printEngineOptions().directPrintMode;
}

// The canvas of the page being drawn, with the job's font; nullptr while
// the printer cannot draw (the document then never starts).
plat::Canvas* DrawingCanvas() {
  PrintJob& j = printJob();
  if (!j.printer || j.errorFlag != 0) return nullptr;
  // Read before canvas() is called, because that call may start the document; only a refusal at
  // the start is reported here.
  const bool starting = !j.printer->started();
  plat::Canvas* c = j.printer->canvas();
  if (c) {
    c->setFont(j.canvasFont);
  } else if (starting) {
    // The printer or file refused the document: say so once, print no more.
    if (j.printer->failure().empty())
      foundation::ShowIoError(5, j.outputFileName);
    else
      TellNotPrinted(j.printer->failure());
    // With the flag set, later calls return nullptr at the top, so the notice appears once per
    // job.
    j.errorFlag = kErrorPage;
    j.outputFailed = true;
  }
  return c;
}

int TextWidthOf(const std::string& text) {
  return plat::TextWidth(printJob().canvasFont, text);
}

constexpr char kBarcodeFamily[] = "Alpha39Barcode";

// The barcode font's text as Code 39 bars of our own, where the font is missing.
bool DrawBars(const std::string& text) {
  PrintJob& j = printJob();
  // False sends the text back to WriteRun as ordinary text, either because another font is set or
  // because the barcode font is installed.
  if (j.canvasFont.name() != kBarcodeFamily || plat::FontFamilyInstalled(kBarcodeFamily)) return false;
  // A narrow bar is a hundredth of an inch, 6 pixels at 600 per inch, and at least one pixel at
  // low resolutions.
  const int narrow = std::max(1, j.metrics.pixelsPerInch / 100);
  const std::vector<int> widths = Code39Widths(text, narrow);
  if (widths.empty()) return true;
  plat::Canvas* c = DrawingCanvas();
  int x = j.x + j.metrics.leftMargin;
  const int top = j.y + j.metrics.topMargin, bottom = top + j.metrics.lineHeight;
  if (c && x < j.metrics.pageWidth && top < j.metrics.pageHeight) j.linePlaced = true;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    // Widths alternate between bar and gap starting with a bar, so only even indexes are filled,
    // while x moves on for both.
    if (c && k % 2 == 0) {
      c->brush().color = plat::clBlack;
      c->brush().style = plat::BrushStyle::Solid;
      c->fillRect({x, top, x + widths[k], bottom});
    }
    x += widths[k];
  }
  j.x = x - j.metrics.leftMargin;
  return true;
}

void WriteRun(const std::string& text) {
  PrintJob& j = printJob();
  if (text.empty() || j.errorFlag != 0) return;
  if (DrawBars(text)) return;
  // Blanks only move the position: a page of blanks starts no document.
  const bool blank = text.find_first_not_of(' ') == std::string::npos;
  if (plat::Canvas* c = blank ? nullptr : DrawingCanvas()) {
    // The baseline sits on the lower edge of the line, so runs in fonts of different sizes stand
    // on one level; descenders reach below it.
    const int x = j.x + j.metrics.leftMargin, baseline = j.y + j.metrics.topMargin + j.metrics.lineHeight;
    c->setTextAlign(plat::TextAlign::Baseline);
    c->setTransparentText(true);
    c->textOut(x, baseline, text);
    // Text that begins right of the page or below it is not on the sheet.
    if (x < j.metrics.pageWidth && baseline <= j.metrics.pageHeight) j.linePlaced = true;
  }
  // The position moves on even when nothing was drawn, so text after blanks still starts in the
  // right place.
  j.x += TextWidthOf(text);
}

void EndTextLine() {
  PrintJob& j = printJob();
  j.x = 0;
  j.y += j.metrics.lineHeight;
}

// The form's picture for the page lies under its text.
void DrawPagePicture(plat::Canvas& c, int page) {
  const FormLayout& f = Form();
  if (!printJob().formOutput) return;
  // Page 1 has its own picture and later pages share the other. It is stretched over the whole
  // page, ignoring the margins; a missing or unreadable file just leaves the page without one.
  const ShortStr name = foundation::TrimBlanks(page == 1 ? f.firstPagePicture : f.followPagePicture);
  if (name.empty() || !foundation::FileExistsShort(name)) return;
  plat::Picture picture;
  if (picture.loadFromFile(name) != plat::PictureError::None) return;
  c.stretchDraw({0, 0, printJob().metrics.pageWidth, printJob().metrics.pageHeight}, picture.image());
}

plat::Font FontFromDescription(const FontDescription& d, int size, int32_t colour) {
  plat::Font font;
  ApplyFontDescription(d, font, size, printJob().metrics.pixelsPerInch);
  font.setColor(plat::Color(static_cast<uint32_t>(colour) & 0xFFFFFF));
  return font;
}

void PushDescribedFont(const FontDescription& d, int16_t size, int32_t colour) {
  // A size of 0 means the font is not set. An empty entry is pushed all the same, so that the
  // matching pop removes this entry and not the font of an outer switch.
  if (size == 0) {
    (void)PushFont(nullptr);  // told by its notice
    return;
  }
  // The font changes only once the old one is on the stack; with a full stack the current font
  // stays.
  if (PushFont(&printJob().canvasFont)) printJob().canvasFont = FontFromDescription(d, size, colour);
}

void PopIntoCanvas() {
  plat::Font font;
  if (PopFont(&font)) printJob().canvasFont = font;
}

plat::Printer*& boundPrinter() {
  static plat::Printer* printer = nullptr;
  return printer;
}

}  // namespace

void BindPrinterTextFile(plat::Printer& printer) {
  boundPrinter() = &printer;
  printJob().x = printJob().y = 0;
}

plat::Printer* BoundTextFilePrinter() {
  plat::Printer* printer = boundPrinter();
  // The bound pointer is only compared with the job's printer, not used, so a binding left from an
  // earlier job yields nullptr.
  return printer && printer == printJob().printer.get() ? printer : nullptr;
}

void WritePrinterTextFile(const std::string& line, bool endLine) {
  if (!BoundTextFilePrinter()) return;
  // The byte 0xFF opens a graphic object; lines without it take the plain text path.
  if (line.find('\xFF') == std::string::npos)
    DrawTextLine(line, endLine);
  else
    DrawGraphicLine(line, endLine);
}

// Selects the printer, then fills the job's metrics, base font and lines per page, returning false
// after a notice when the slot cannot be used. The order matters: the kept set-up may change
// printer and paper, so it is applied before resolution and page size are read, and the margins
// need the resolution.
bool ComputeWindowsMetrics(plat::Printer& printer) {
  PrintJob& j = printJob();
  const PrinterSlot& s = Slot();
  if (foundation::UpperStr(foundation::TrimBlanks(s.device)) == "PDF") {
    printer.selectPdfFile(PdfFileOfSlot(s));
    j.outputFileName = PdfFileOfSlot(s);
  } else if (!printer.selectQueue(foundation::TrimBlanks(s.device))) {
    foundation::ShowNotice("Das Setzen des Druckers war nicht erfolgreich!");
    return false;
  }
  if (j.outputFileName.empty()) j.outputFileName = s.device.empty() ? ShortStr("Standarddrucker") : s.device;
  // The printer, paper and copies the set-up chose go with the job.
  const std::string queue = printer.queueName();
  if (!printer.applyKeptSetup(j.slot)) {
    foundation::ShowNotice("Das Setzen des Druckers war nicht erfolgreich!");
    return false;
  }
  // The kept set-up can move the job to another queue; notices should then name that one.
  if (printer.queueName() != queue) j.outputFileName = printer.queueName();
  PrintMetrics& m = j.metrics;
  m.pixelsPerInch = printer.resolution();
  m.pageHeight = printer.pageHeight();
  m.pageWidth = printer.pageWidth();
  // The job's base font: the slot's font 1, else a fixed-pitch font of 10 points.
  plat::Font base("Courier New", 0);
  base.setPixelsPerInch(m.pixelsPerInch);
  // The size is set after the resolution, because the font's height in pixels follows from both.
  base.setSize(10);
  base.setColor(plat::clBlack);
  j.canvasFont = s.pointSizes[0] ? FontFromDescription(s.fonts[0], s.pointSizes[0], s.colours[0]) : base;
  m.lineHeight = plat::TextHeight(j.canvasFont);
  m.descent = m.lineHeight - plat::TextAscent(j.canvasFont);
  auto pixels = [&](foundation::Extended cm) {
    // Centimetres to pixels, rounded to the nearest: 1 cm at 600 pixels per inch is 236.
    return static_cast<int>(std::lround(static_cast<double>(cm) / 2.54 * m.pixelsPerInch));
  };
  m.topMargin = pixels(s.topCm);
  m.bottomMargin = pixels(s.bottomCm);
  m.leftMargin = pixels(s.leftCm);
  m.printableHeight = m.pageHeight - m.topMargin - m.bottomMargin;
  // A left margin at or past the page's width puts every line off the sheet.
  if (m.leftMargin < 0 || m.leftMargin >= m.pageWidth || m.topMargin < 0 || m.bottomMargin < 0) {
    ShowPrintSetupError(2);
    return false;
  }
  // Must come before the remainder and the division below, which a line height of 0 would break.
  if (m.lineHeight == 0) {
    foundation::ShowNotice("Fehler bei Berechnung Zeilenh\x94he");
    return false;
  }
  int printable = m.printableHeight;
  // Leaves room for the descenders of the last line. With height 48 and descent 10, 965 pixels
  // become 955 and give 19 lines instead of 20; an exact multiple such as 960 keeps its 20.
  if (printable % m.lineHeight != 0) printable -= m.descent;
  j.linesPerPage = printable / m.lineHeight;
  // Also catches margins that together use up the page, since the printable height is then zero or
  // negative.
  if (j.linesPerPage <= 0) {
    ShowPrintSetupError(2);
    return false;
  }
  // For a printer that is not the job's own, only the measuring is wanted; document name, page
  // hook and paper bin are left alone.
  if (!j.printer || j.printer.get() != &printer) return true;
  printer.setDocName(foundation::ConvertOemToAnsi(
      printEngineOptions().jobTitle.empty() ? ShortStr("TRELMOSKAR") : printEngineOptions().jobTitle));
  // Set before anything is drawn, so that the picture of page 1 is already on the sheet when its
  // text follows.
  printer.onPageStart = [](plat::Canvas& c, int page) { DrawPagePicture(c, page); };
  SelectFormPaperBin(1);
  j.x = j.y = 0;
  return true;
}

void TellNotPrinted(const std::string& reason) {
  // Notices are in the OEM code page while the reason comes in ANSI, hence the conversion of that
  // part alone.
  foundation::ShowNotice("Der Auftrag ist nicht gedruckt worden.\rDrucker (" + printJob().outputFileName +
                         "): " + foundation::ConvertAnsiToOem(reason));
}

namespace {

// A job taken whole that its queue holds: said once, so that nobody waits
// at the printer for it.
void TellWaiting(const std::string& reason) {
  foundation::ShowNotice("Der Auftrag wartet in der Warteschlange.\rDrucker (" + printJob().outputFileName +
                         "): " + foundation::ConvertAnsiToOem(reason));
}

}  // namespace

void TellWhenQueueStopped(const std::string& target) {
  // Only targets with the prefix "cups:" have a queue to ask; "cups:office" asks for "office". The
  // answer is UTF-8 and goes through code page 1252, which TellWaiting expects.
  if (target.rfind("cups:", 0) != 0) return;
  const std::string why = plat::QueueStopped(target.substr(5));
  if (!why.empty()) TellWaiting(plat::Utf8ToCp1252(why));
}

bool EndWindowsDocument() {
  PrintJob& j = printJob();
  if (!j.printer) return false;
  // A failed end without a reason returns false silently; a job that ended well but is held by its
  // queue still counts as printed.
  if (!j.printer->end()) {
    if (!j.printer->failure().empty()) TellNotPrinted(j.printer->failure());
    return false;
  }
  if (!j.printer->waiting().empty()) TellWaiting(j.printer->waiting());
  return true;
}

void EndWindowsPage(bool last) {
  PrintJob& j = printJob();
  if (!j.printer) return;
  // The rich text of the form goes onto a page that was drawn on.
  const FormLayout& f = Form();
  const ShortStr rich =
      foundation::TrimBlanks(j.pageNumber == 1 ? f.firstPageRichText : f.followPageRichText);
  // The started() test comes before DrawingCanvas, which could itself start a document for a job
  // that has drawn nothing.
  if (j.formOutput && !rich.empty() && j.printer->started() && foundation::FileExistsShort(rich) &&
      printSeams().printRichTextFile) {
    if (plat::Canvas* c = DrawingCanvas()) printSeams().printRichTextFile(rich, *c, j.metrics);
  }
  // After the last page no new one is begun, and page number and text position stay as they are.
  if (last) {
    SelectFormPaperBin(3);
    return;
  }
  // Raised only after the rich text was chosen, since that choice depends on the number of the
  // page being finished.
  ++j.pageNumber;
  if (!j.printer->newPage()) j.errorFlag = kErrorPage;
  SelectFormPaperBin(j.binEntry);
  j.x = j.y = 0;
}

// Saves a font for a later PopFont; nullptr saves an empty entry that keeps pushes and pops
// paired. Entry 101 is refused with a notice.
bool PushFont(const plat::Font* font) {
  PrintJob& j = printJob();
  if (j.fontStack.size() >= kFontStackSize) {
    foundation::ShowNotice("Fehler bei Schriftverwaltung PUSH");
    return false;
  }
  j.fontStack.push_back(font ? std::optional<plat::Font>(*font) : std::nullopt);
  return true;
}

bool PopFont(plat::Font* target) {
  PrintJob& j = printJob();
  if (j.fontStack.empty()) return false;
  std::optional<plat::Font> top = std::move(j.fontStack.back());
  j.fontStack.pop_back();
  if (top && target) *target = *top;
  // False for an empty stack and also for an empty entry, which has been removed by then; in both
  // cases the target is untouched.
  return top.has_value();
}

void PushSlotFont(int n) {
  // Numbers outside 1..5 push nothing; the tables hold font n at index n - 1.
  if (n < 1 || n > 5) return;
  const PrinterSlot& s = Slot();
  PushDescribedFont(s.fonts[n - 1], s.pointSizes[n - 1], s.colours[n - 1]);
}
void PopSlotFont() {
  PopIntoCanvas();
}

void PushLayoutFont(int n) {
  if (n < 1 || n > 5) return;
  const FormLayout& f = Form();
  PushDescribedFont(f.fonts[n - 1], f.pointSizes[n - 1], f.colours[n - 1]);
}
void PopLayoutFont() {
  PopIntoCanvas();
}

void PushPrintFont(const plat::Font* font) {
  if (!WindowsJob() || !font || printJob().errorFlag != 0) return;
  PrintJob& j = printJob();
  if (!PushFont(&j.canvasFont)) return;
  plat::Font copy = *font;
  // The point size is read before the resolution changes and set again after it, so the font keeps
  // its size on paper.
  const int size = copy.size();
  copy.setPixelsPerInch(j.metrics.pixelsPerInch);
  copy.setSize(size);
  j.canvasFont = copy;
}

void PopPrintFont(bool flag) {
  if (!WindowsJob() || !flag) return;
  PopIntoCanvas();
}

void PrintBarcodeFont(bool on) {
  PrintJob& j = printJob();
  if (!WindowsJob() || j.errorFlag != 0) return;
  if (!on) {
    PopIntoCanvas();
    return;
  }
  if (!PushFont(&j.canvasFont)) return;
  const PrinterSlot& s = Slot();
  plat::Font font(kBarcodeFamily, 0);
  font.setPixelsPerInch(j.metrics.pixelsPerInch);
  // Twice the point size of the slot's font 1, or 20 points when that is not set.
  font.setSize(2 * (s.pointSizes[0] ? s.pointSizes[0] : 10));
  font.setColor(plat::Color(static_cast<uint32_t>(s.colours[0]) & 0xFFFFFF));
  j.canvasFont = font;
}

// Draws the runs between font codes one after another, each in the font in force at that point.
// Slot and form fonts share one stack, so switches must be closed in the reverse order of their
// opening.
void DrawTextLine(const std::string& text, bool endLine) {
  for (const TextPiece& piece : SplitFontCodes(text)) {
    if (!piece.isSwitch) {
      WriteRun(piece.text);
    } else if (piece.formFont) {
      piece.on ? PushLayoutFont(piece.font) : PopLayoutFont();
    } else {
      piece.on ? PushSlotFont(piece.font) : PopSlotFont();
    }
  }
  if (endLine) EndTextLine();
}

namespace {

int RoundInch(int numerator300) {
  const int ppi = printJob().metrics.pixelsPerInch;
  // Takes a length in 1/300 inch; adding 150 before the division rounds to the nearest pixel. A
  // length of 3 gives 3 pixels at 300 per inch and 6 at 600.
  return (numerator300 * ppi + 150) / 300;
}

int AverageCharWidth() {
  // Ten small and ten capital letters give a mean width that also suits proportional fonts; it is
  // at least 1.
  const int w = plat::TextWidth(printJob().canvasFont, "xxxxxxxxxxXXXXXXXXXX");
  return std::max(1, w / 20);
}

// One graphic object at the text position: a strip of a document picture
// or a rule.
void PrintGraphicObject(const std::string& object, int charWidth) {
  PrintJob& j = printJob();
  if (object.size() < 2) return;
  // Byte 0 is the opening 0xFF, byte 1 the kind and byte 2 the picture row. Kinds 1 to 251 are
  // picture numbers, 252 is a single rule and 253 a double one.
  const int kind = static_cast<unsigned char>(object[1]);
  const int row = object.size() > 2 ? static_cast<unsigned char>(object[2]) : 0;
  const int x = j.x + j.metrics.leftMargin;
  const int y = j.y + j.metrics.topMargin;
  const int h = j.metrics.lineHeight;
  if (kind == 0) return;
  if (kind <= 251) {
    const DocumentGraphicSlot* slot = GraphicTable().DrawableSlot(kind, row);
    if (!slot) return;
    const int width = (slot->columns + 1) * charWidth;
    j.preparedGraphic = kind;
    if (plat::Canvas* c = DrawingCanvas()) {
      // A picture is spread over several text lines, each drawing its own strip. A bitmap 200
      // pixels high with 10 rows has strips of 20, so row 2 copies pixels 20 to 40.
      const int strip = slot->rows ? slot->bitmap.height() / slot->rows : 0;
      c->copyRect({x, y, x + width, y + h}, slot->bitmap,
                  {0, (row - 1) * strip, slot->bitmap.width(), row * strip});
    }
    j.x += width;
    return;
  }
  if (kind == 252 || kind == 253) {
    const int width = static_cast<int>(object.size() - 1) * charWidth;
    if (plat::Canvas* c = DrawingCanvas()) {
      c->pen().color = plat::clBlack;
      c->pen().width = std::max(1, RoundInch(3));
      c->pen().style = plat::PenStyle::Solid;
      // The rules lie around the middle of the line. At 300 pixels per inch and a line height of
      // 50, the single rule is 24 below the top, the double ones 20 and 26.
      const int first = y + h / 2 - (kind == 252 ? RoundInch(1) : RoundInch(5));
      c->moveTo(x, first);
      c->lineTo(x + width, first);
      if (kind == 253) {
        c->moveTo(x, first + RoundInch(6));
        c->lineTo(x + width, first + RoundInch(6));
      }
    }
    j.x += width;
  }
}

}  // namespace

void DrawGraphicLine(const std::string& text, bool endLine) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = text.find('\xFF', pos);
    if (start == std::string::npos) break;
    std::size_t end = text.find('\xFE', start);
    // An object without its closing 0xFE reaches to the end of the text.
    if (end == std::string::npos) end = text.size() - 1;
    // The text before the object is drawn first, without ending the line, so that the position
    // stands where the object begins.
    DrawTextLine(text.substr(pos, start - pos), false);
    int charWidth = AverageCharWidth();
    if (GetFormGraphicFlag()) {
      // With the form's graphic flag, widths are measured in the slot's font 1 instead of the
      // current font; the second call restores the font.
      PrintNormal(true);
      charWidth = AverageCharWidth();
      PrintNormal(false);
    }
    PrintGraphicObject(text.substr(start, end - start + 1), charWidth);
    pos = end + 1;
  }
  // Called even when nothing is left, because the line end still has to be carried out.
  DrawTextLine(pos < text.size() ? text.substr(pos) : std::string(), endLine);
}

namespace {

// Switches one attribute in the way the job's mode needs. Direct printing sends the slot's control
// string, a queue gets a neutral code, and a Windows job pushes or pops the slot font. After an
// error nothing is sent or switched.
void SwitchAttribute(int n, bool on) {
  PrintJob& j = printJob();
  if (j.errorFlag != 0) return;
  if (printEngineOptions().directPrintMode) {
    if (IsPrinterDevice(j.device))
      SendControlString(Slot().attributeString(n, on));
    else if (j.device == kDeviceQueue)
      SendControlString(std::string{kQueueAttributeCode, static_cast<char>(2 * n - (on ? 1 : 0))});
    return;
  }
  if (!IsPrinterDevice(j.device)) return;
  if (on)
    PushSlotFont(n);
  else
    PopSlotFont();
}

}  // namespace

void PrintNormal(bool on) {
  SwitchAttribute(1, on);
}
void PrintWide(bool on) {
  SwitchAttribute(2, on);
}
void PrintCondensed(bool on) {
  SwitchAttribute(3, on);
}
void PrintUnderline(bool on) {
  SwitchAttribute(4, on);
}
void PrintBold(bool on) {
  SwitchAttribute(5, on);
}

// Gives the text a caller puts into its line to switch form string k. A direct printer gets the
// string itself; a Windows job gets a code that is split out again when the line is drawn. A queue
// gets a code that also holds the form number, so that the string can be looked up at printing
// time.
ShortStr GetFormControlString(int k, int j) {
  const PrintJob& job = printJob();
  if (k < 1 || k > 8 || j < 0 || j > 1) return "";
  if (IsPrinterDevice(job.device)) {
    if (printEngineOptions().directPrintMode) return Form().controlStrings[k - 1][j];
    return {kFormFontCode, static_cast<char>(k), static_cast<char>(j)};
  }
  if (job.device == kDeviceQueue && printEngineOptions().directPrintMode)
    return {kQueueFormCode, static_cast<char>(job.form), static_cast<char>(k), static_cast<char>(j)};
  return "";
}

bool GetFormGraphicFlag() {
  return Form().graphicFlag;
}

void SetPrintColumn(int column) {
  PrintJob& j = printJob();
  if (!(IsPrinterDevice(j.device) || j.device == kDevicePreview) || !WindowsJob()) return;
  // The column is measured in the slot's font 1, so it does not shift with the attribute in force:
  // with 12 pixels a character, column 10 starts 120 pixels right of the left margin.
  PrintNormal(true);
  j.x = column * AverageCharWidth();
  PrintNormal(false);
}

bool PrintColumnsFitPage(int columns) {
  PrintJob& j = printJob();
  // Without a Windows job or a known page width there is nothing to measure, so the columns count
  // as fitting.
  if (!WindowsJob() || j.metrics.pageWidth <= 0) return true;
  PrintNormal(true);
  // Computed in 64 bits so that a large column count cannot overflow; a negative count is taken as
  // 0.
  const long long width = static_cast<long long>(std::max(columns, 0)) * AverageCharWidth();
  PrintNormal(false);
  return j.metrics.leftMargin + width <= j.metrics.pageWidth;
}

void AlignTextEndAt(int column, int width, const ShortStr& text) {
  PrintJob& j = printJob();
  if (!WindowsJob()) return;
  // Only sets the position; the caller writes the text afterwards. For column 10 and width 8 the
  // text ends at column 17, and its own width is taken off so that proportional fonts line up on
  // the right.
  SetPrintColumn(column + width - 1);
  j.x -= TextWidthOf(foundation::OemToAnsiStr(text));
}

}  // namespace output
