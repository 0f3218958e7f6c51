#include "platform/printer.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QPrinterInfo>
#include <map>

#include "platform/qtstring.h"

namespace plat {

namespace {

struct KeptSetup {
  QPageLayout layout;
  QPrinter::PaperSource source;
  std::string printerName;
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

}  // namespace

struct Printer::Impl {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  std::unique_ptr<Canvas> canvas;
};

Printer::Printer() : impl_(std::make_unique<Impl>()) {
  impl_->printer.setResolution(600);
  impl_->printer.setFullPage(false);
  impl_->printer.setDocName("TRELMOSKAR");
}

Printer::~Printer() {
  end();
}

bool Printer::selectQueue(const std::string& name) {
  QPrinterInfo info =
      name.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return false;
  impl_->printer.setOutputFormat(QPrinter::NativeFormat);
  impl_->printer.setPrinterName(info.printerName());
  impl_->printer.setResolution(600);
  return impl_->printer.isValid();
}

void Printer::selectPdfFile(const std::string& path) {
  impl_->printer.setOutputFormat(QPrinter::PdfFormat);
  impl_->printer.setOutputFileName(QString::fromStdString(path));
  impl_->printer.setResolution(600);
}

bool Printer::isPdf() const {
  return impl_->printer.outputFormat() == QPrinter::PdfFormat;
}

bool Printer::runSetupDialog(int key) {
  applyKeptSetup(key);
  QPrintDialog dialog(&impl_->printer);
  // The user sets the printer up here; nothing is printed yet.
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("\u00DCbernehmen"));
  if (dialog.exec() != QDialog::Accepted) return false;
  keptSetups()[key] = {impl_->printer.pageLayout(), impl_->printer.paperSource(),
                       impl_->printer.printerName().toStdString()};
  return true;
}

void Printer::applyKeptSetup(int key) {
  auto it = keptSetups().find(key);
  if (it == keptSetups().end()) return;
  impl_->printer.setPageLayout(it->second.layout);
  impl_->printer.setPaperSource(it->second.source);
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
  impl_->printer.setCopyCount(n);
  return impl_->printer.copyCount() == n;
}
int Printer::copies() const {
  return impl_->printer.copyCount();
}

void Printer::setPaperBin(int bin) {
  if (bin == 0) return;
  const QPrinter::PaperSource source = SourceOfBin(bin);
  if (source == impl_->printer.paperSource()) return;
  // A spooler job keeps one bin: a change within a document starts the next
  // job at the next page (a PDF file has no bins and stays one file).
  if (started_ && !isPdf()) {
    end();
    impl_->printer.setPaperSource(source);
    return;
  }
  impl_->printer.setPaperSource(source);
}
int Printer::paperSource() const {
  return impl_->printer.paperSource();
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
  if (!impl_->painter.begin(&impl_->printer)) return false;
  impl_->canvas = std::make_unique<Canvas>(impl_->painter);
  impl_->canvas->setTextAlign(TextAlign::Baseline);
  impl_->canvas->setTransparentText(true);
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

bool Printer::end() {
  if (!started_) return true;
  impl_->canvas.reset();
  const bool ok = impl_->painter.end();
  started_ = false;
  pageOpen_ = false;
  pendingNewPage_ = false;
  return ok;
}

void Printer::abort() {
  if (started_) impl_->printer.abort();
  end();
}

}  // namespace plat
