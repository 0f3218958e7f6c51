#pragma once
// The printer: a CUPS printer or a PDF file, with the origin at the printable
// area. The print document starts at the first drawing, so a job that draws
// nothing leaves no sheet, no spooler job and no file. A CUPS job is drawn
// into a private PDF file and handed to the scheduler ourselves, so that what
// the scheduler answers reaches the caller: the job counts as printed only
// when the queue took it whole.

#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace plat {

class Printer {
 public:
  Printer();
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // A CUPS queue by name (empty: the default printer); false when there is
  // no such printer.
  [[nodiscard]] bool selectQueue(const std::string& name);
  // A PDF file instead of a printer.
  void selectPdfFile(const std::string& path);
  // The queue the job goes to; empty for a PDF file.
  std::string queueName() const;
  // The settings of the set-up dialog kept under a key (the printer slot)
  // until the program ends: the printer chosen there, its copies, paper,
  // paper source and the queue's options go with every later job of the
  // key. False when the dialog was cancelled.
  bool runSetupDialog(int key);
  // False when the kept printer can no longer be selected.
  [[nodiscard]] bool applyKeptSetup(int key);
  static void forgetKeptSetups();

  void setDocName(const std::string& title);  // window code page
  std::string docName() const;
  [[nodiscard]] bool setCopies(int n);
  int copies() const;
  // A Windows bin number (1..11, 14 cassette, 15 form source); 0 leaves it.
  // It holds from the next page on; a change within a document stays in
  // the one job, each page taking its tray.
  void setPaperBin(int bin);
  int paperSource() const;  // the window system's source of the next page

  int resolution() const;  // pixels per inch
  int pageWidth() const;   // the printable area in pixels
  int pageHeight() const;

  // The canvas of the current page; starts the document (and runs the page
  // start hook) at the first call of a job. nullptr when it cannot start.
  Canvas* canvas();
  [[nodiscard]] bool started() const { return started_; }
  // Ends the page; the next drawing goes on a new one. False when the
  // window system refused it.
  [[nodiscard]] bool newPage();
  // Ends the document (nothing when it never started); false when it did
  // not reach its file or its queue whole (failure() says why).
  [[nodiscard]] bool end();
  // The print system's reason of the last failure (window code page).
  const std::string& failure() const { return failure_; }
  // After end(): why the job waits in its queue (held, the queue stopped),
  // window code page; empty when it goes on to print.
  const std::string& waiting() const { return waiting_; }
  // Drops what was drawn where the system allows it and ends the job.
  void abort();
  int pagesStarted() const { return pages_; }

  // Runs whenever a page starts being drawn (pictures lie under the text).
  std::function<void(Canvas&, int page)> onPageStart;

 private:
  [[nodiscard]] bool beginPainter();
  [[nodiscard]] bool submit();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool started_ = false;
  bool pageOpen_ = false;
  bool pendingNewPage_ = false;
  int pages_ = 0;
  std::string failure_, waiting_;
};

}  // namespace plat
