#include "platform/printer.h"

#include <QAbstractPrintDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryFile>
#include <algorithm>
#include <map>

#include "platform/cupsjob.h"
#include "platform/io/codepage.h"
#include "platform/qtstring.h"
#include "platform/shell.h"

namespace plat {

namespace {

// The queue's options the print dialog's properties set (pages per sheet,
// banner pages, the driver's own options), as Qt keeps them for its printer.
const QPrintEngine::PrintEnginePropertyKey kDialogCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

struct KeptSetup {
  QPageLayout layout;
  QPrinter::PaperSource source = QPrinter::Auto;
  std::string queue;    // empty: the PDF file below
  std::string pdfFile;  // the file the dialog's "print to file" names
  int copies = 1;
  bool collate = true;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  QPrinter::ColorMode color = QPrinter::Color;
  JobOptions options;
};
std::map<int, KeptSetup>& keptSetups() {
  static std::map<int, KeptSetup> kept;
  return kept;
}

QPrinter::PaperSource SourceOfBin(int bin) {
  if (bin >= 1 && bin <= 11) return static_cast<QPrinter::PaperSource>(bin - 1);
  if (bin == 14) return QPrinter::Cassette;
  if (bin == 15) return QPrinter::FormSource;
  return QPrinter::Auto;
}

// The names drivers give the trays of the Windows bin numbers, and the IPP
// media sources of queues without a driver description.
struct BinName {
  int bin;
  const char* ppd;
  const char* ipp;
};
constexpr BinName kBinNames[] = {{1, "Upper", "top"},
                                 {2, "Lower", "bottom"},
                                 {3, "Middle", "middle"},
                                 {4, "Manual", "manual"},
                                 {5, "Envelope", "envelope"},
                                 {6, "EnvManual", "manual"},
                                 {7, "Auto", "auto"},
                                 {8, "Tractor", "main"},
                                 {9, "SmallFormat", "main"},
                                 {10, "LargeFormat", "main"},
                                 {11, "LargeCapacity", "large-capacity"},
                                 {14, "Cassette", "main"},
                                 {15, "FormSource", "main"}};

const BinName* NameOfBin(int bin) {
  for (const BinName& n : kBinNames)
    if (n.bin == bin) return &n;
  return nullptr;
}

bool SameName(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The driver's tray for a bin: the choice of the bin's name, else for the
// numbered bins the driver's n-th tray (drivers that call them "Tray1" ...).
const PpdChoice* TrayOfBin(const std::vector<PpdChoice>& trays, int bin) {
  const BinName* name = NameOfBin(bin);
  if (!name) return nullptr;
  for (const PpdChoice& c : trays)
    if (SameName(c.name, name->ppd)) return &c;
  if (bin > 11) return nullptr;
  int n = 0;
  for (const PpdChoice& c : trays) {
    if (SameName(c.name, "Default") || SameName(c.name, "Auto") || SameName(c.name, "AutoSelect")) continue;
    if (++n == bin) return &c;
  }
  return nullptr;
}

std::string FromUtf8(const std::string& text) {
  return Utf8ToCp1252(text);
}

}  // namespace

struct Printer::Impl {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  std::unique_ptr<Canvas> canvas;
  // A CUPS queue's job: the queue, the private file the pages are drawn
  // into, the tray of every page and the options taken over from the set-up.
  std::string queue;
  std::unique_ptr<QTemporaryFile> spool;
  CupsJob job;
  QPageLayout queueLayout;
  int bin = 0;  // the tray of the next page
  std::vector<int> pageBins;
  int copies = 1;
  bool collate = true;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  QPrinter::ColorMode color = QPrinter::Color;
  JobOptions dialogOptions;

  JobOptions jobOptions() const;
  void backToQueue();
};

JobOptions Printer::Impl::jobOptions() const {
  JobOptions o;
  if (copies > 1) {
    o.emplace_back("copies", std::to_string(copies));
    o.emplace_back("multiple-document-handling",
                   collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies");
  }
  const QByteArray media = printer.pageLayout().pageSize().key().toUtf8();
  if (!media.isEmpty()) o.emplace_back("media", media.toStdString());
  if (duplex == QPrinter::DuplexLongSide || duplex == QPrinter::DuplexAuto)
    o.emplace_back("sides", "two-sided-long-edge");
  else if (duplex == QPrinter::DuplexShortSide)
    o.emplace_back("sides", "two-sided-short-edge");
  if (color == QPrinter::GrayScale) o.emplace_back("print-color-mode", "monochrome");
  // The first page's tray for the whole job; a later change goes into the pages.
  if (bin != 0) {
    const std::vector<PpdChoice> trays = QueuePpdChoices(queue, "InputSlot");
    if (const PpdChoice* tray = TrayOfBin(trays, bin))
      o.emplace_back("InputSlot", tray->name);
    else if (trays.empty() && NameOfBin(bin))
      o.emplace_back("media-source", NameOfBin(bin)->ipp);
  }
  for (const auto& option : dialogOptions) o.push_back(option);
  return o;
}

void Printer::Impl::backToQueue() {
  spool.reset();
  if (queue.empty() || printer.outputFormat() == QPrinter::NativeFormat) return;
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(QString::fromStdString(queue));
  printer.setPageLayout(queueLayout);
  printer.setResolution(600);
}

Printer::Printer() : impl_(std::make_unique<Impl>()) {
  impl_->printer.setResolution(600);
  impl_->printer.setFullPage(false);
  impl_->printer.setDocName("TRELMOSKAR");
}

Printer::~Printer() {
  (void)end();  // a destructor cannot tell; callers who must know call end()
}

bool Printer::selectQueue(const std::string& name) {
  QPrinterInfo info =
      name.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return false;
  impl_->printer.setOutputFormat(QPrinter::NativeFormat);
  impl_->printer.setPrinterName(info.printerName());
  impl_->printer.setResolution(600);
  impl_->queue = info.printerName().toStdString();
  return impl_->printer.isValid();
}

void Printer::selectPdfFile(const std::string& path) {
  impl_->queue.clear();
  impl_->printer.setOutputFormat(QPrinter::PdfFormat);
  impl_->printer.setOutputFileName(QString::fromStdString(path));
  impl_->printer.setResolution(600);
}

std::string Printer::queueName() const {
  return impl_->queue;
}

bool Printer::runSetupDialog(int key) {
  // A kept printer that has gone leaves the dialog on the slot's own.
  static_cast<void>(applyKeptSetup(key));
  QPrinter& p = impl_->printer;
  p.setCopyCount(impl_->copies);
  p.setCollateCopies(impl_->collate);
  QPrintDialog dialog(&p);
  // Whatever the job cannot take is not offered: a job knows no selection
  // and no current page.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                    QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintPageRange);
  // The user sets the printer up here; nothing is printed yet.
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("\u00DCbernehmen"));
  if (dialog.exec() != QDialog::Accepted) return false;
  KeptSetup kept;
  kept.layout = p.pageLayout();
  kept.source = p.paperSource();
  if (p.outputFormat() == QPrinter::PdfFormat)
    kept.pdfFile = p.outputFileName().toStdString();
  else
    kept.queue = p.printerName().toStdString();
  kept.copies = std::max(1, p.copyCount());
  kept.collate = p.collateCopies();
  kept.duplex = p.duplex();
  kept.color = p.colorMode();
  const QStringList options = p.printEngine()->property(kDialogCupsOptions).toStringList();
  // The pages chosen are the queue's to pick from the job's.
  if (p.printRange() == QPrinter::PageRange && !p.pageRanges().isEmpty())
    kept.options.emplace_back("page-ranges", p.pageRanges().toString().toStdString());
  for (qsizetype i = 0; i + 1 < options.size(); i += 2)
    if (!options[i + 1].isEmpty())
      kept.options.emplace_back(options[i].toStdString(), options[i + 1].toStdString());
  keptSetups()[key] = std::move(kept);
  impl_->queue = keptSetups()[key].queue;
  return true;
}

bool Printer::applyKeptSetup(int key) {
  auto it = keptSetups().find(key);
  if (it == keptSetups().end()) return true;
  const KeptSetup& kept = it->second;
  if (!kept.queue.empty() && kept.queue != impl_->queue && !selectQueue(kept.queue)) return false;
  if (kept.queue.empty() && !kept.pdfFile.empty()) selectPdfFile(kept.pdfFile);
  impl_->printer.setPageLayout(kept.layout);
  impl_->printer.setPaperSource(kept.source);
  impl_->copies = kept.copies;
  impl_->printer.setCopyCount(kept.copies);
  impl_->collate = kept.collate;
  impl_->duplex = kept.duplex;
  impl_->color = kept.color;
  impl_->dialogOptions = kept.options;
  return true;
}

void Printer::forgetKeptSetups() {
  keptSetups().clear();
}

void Printer::setDocName(const std::string& title) {
  impl_->printer.setDocName(AnsiToQString(title));
}
std::string Printer::docName() const {
  return QStringToAnsi(impl_->printer.docName());
}

bool Printer::setCopies(int n) {
  if (n < 1) return false;
  impl_->copies = n;
  impl_->printer.setCopyCount(n);
  return true;
}
int Printer::copies() const {
  return impl_->copies;
}

void Printer::setPaperBin(int bin) {
  if (bin == 0) return;
  // The next page takes it; the job stays one job.
  impl_->bin = bin;
  impl_->printer.setPaperSource(SourceOfBin(bin));
}
int Printer::paperSource() const {
  return SourceOfBin(impl_->bin);
}

int Printer::resolution() const {
  return impl_->printer.resolution();
}
int Printer::pageWidth() const {
  return impl_->printer.width();
}
int Printer::pageHeight() const {
  return impl_->printer.height();
}

bool Printer::beginPainter() {
  Impl& d = *impl_;
  failure_.clear();
  waiting_.clear();
  d.pageBins.clear();
  if (!d.queue.empty()) {
    // The pages go into a private file, the same pages the queue would draw.
    d.spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/trelmoskar-XXXXXX.pdf"));
    if (!d.spool->open()) {
      failure_ = FromUtf8(d.spool->errorString().toStdString());
      d.spool.reset();
      return false;
    }
    d.queueLayout = d.printer.pageLayout();
    if (!d.job.create(d.queue, d.printer.docName().toStdString(), d.jobOptions())) {
      failure_ = FromUtf8(d.job.error());
      d.spool.reset();
      return false;
    }
    d.printer.setOutputFormat(QPrinter::PdfFormat);
    d.printer.setOutputFileName(d.spool->fileName());
    d.printer.setPageLayout(d.queueLayout);
    d.printer.setResolution(600);
    d.printer.setFullPage(false);
  }
  if (!d.painter.begin(&d.printer)) {
    d.job.cancel();
    d.backToQueue();
    return false;
  }
  d.canvas = std::make_unique<Canvas>(d.painter);
  d.canvas->setTextAlign(TextAlign::Baseline);
  d.canvas->setTransparentText(true);
  started_ = true;
  return true;
}

Canvas* Printer::canvas() {
  if (!started_) {
    if (!beginPainter()) return nullptr;
    pageOpen_ = false;
    pendingNewPage_ = false;
  }
  if (pendingNewPage_) {
    pendingNewPage_ = false;
    if (!impl_->printer.newPage()) return nullptr;
    pageOpen_ = false;
  }
  if (!pageOpen_) {
    pageOpen_ = true;
    ++pages_;
    impl_->pageBins.push_back(impl_->bin);
    if (onPageStart) onPageStart(*impl_->canvas, pages_);
  }
  return impl_->canvas.get();
}

bool Printer::newPage() {
  // The page change happens when the next page is drawn on, so that a
  // document ends without an empty sheet.
  if (started_ && pageOpen_) pendingNewPage_ = true;
  return true;
}

bool Printer::submit() {
  Impl& d = *impl_;
  std::string file = d.spool->fileName().toStdString(), format = "application/pdf";
  // Trays that change within the document go into the pages: the pages
  // become PostScript with each page's tray in its page setup.
  QTemporaryFile postscript(QDir::tempPath() + QStringLiteral("/trelmoskar-XXXXXX.ps"));
  const bool mixed =
      std::any_of(d.pageBins.begin(), d.pageBins.end(), [&](int bin) { return bin != d.pageBins.front(); });
  const std::vector<PpdChoice> trays =
      mixed ? QueuePpdChoices(d.queue, "InputSlot") : std::vector<PpdChoice>{};
  if (!trays.empty() && postscript.open()) {
    const std::string ps = postscript.fileName().toStdString();
    if (RunAndWait("pdftops", {"-level2", "-origpagesizes", file, ps}, 300000) != 0) {
      failure_ = "pdftops";
      d.job.cancel();
      return false;
    }
    std::vector<const PpdChoice*> pages;
    for (int bin : d.pageBins) pages.push_back(TrayOfBin(trays, bin));
    QFile in(QString::fromStdString(ps));
    if (!in.open(QIODevice::ReadOnly)) {
      failure_ = FromUtf8(in.errorString().toStdString());
      d.job.cancel();
      return false;
    }
    const std::string withTrays = WithPageFeatures(in.readAll().toStdString(), "InputSlot", pages);
    in.close();
    if (!postscript.resize(0) || !postscript.seek(0) ||
        postscript.write(withTrays.data(), static_cast<qint64>(withTrays.size())) !=
            static_cast<qint64>(withTrays.size()) ||
        !postscript.flush()) {
      failure_ = FromUtf8(postscript.errorString().toStdString());
      d.job.cancel();
      return false;
    }
    file = ps;
    format = "application/postscript";
  }
  if (!d.job.send(file, format)) {
    failure_ = FromUtf8(d.job.error());
    return false;
  }
  if (d.job.waits()) waiting_ = FromUtf8(d.job.waiting());
  return true;
}

bool Printer::end() {
  if (!started_) return true;
  impl_->canvas.reset();
  bool ok = impl_->painter.end();
  started_ = false;
  pageOpen_ = false;
  pendingNewPage_ = false;
  if (impl_->spool) {
    if (ok)
      ok = submit();
    else
      impl_->job.cancel();
    impl_->backToQueue();
  }
  return ok;
}

void Printer::abort() {
  if (started_) impl_->printer.abort();
  impl_->job.cancel();
  started_ = false;
  impl_->canvas.reset();
  if (impl_->painter.isActive()) impl_->painter.end();
  pageOpen_ = pendingNewPage_ = false;
  impl_->backToQueue();
}

}  // namespace plat
