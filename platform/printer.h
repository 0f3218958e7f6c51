#pragma once
// The printer: a CUPS printer or a PDF file through the window system's
// printing, with the origin at the printable area. The print document starts
// at the first drawing, so a job that draws nothing leaves no sheet, no
// spooler job and no file.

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
  bool selectQueue(const std::string& name);
  // A PDF file instead of a printer.
  void selectPdfFile(const std::string& path);
  bool isPdf() const;
  // The settings of the set-up dialog kept under a key (the printer slot)
  // until the program ends; false when the dialog was cancelled.
  bool runSetupDialog(int key);
  void applyKeptSetup(int key);
  static void forgetKeptSetups();

  void setDocName(const std::string& title);  // window code page
  std::string docName() const;
  bool setCopies(int n);
  int copies() const;
  // A Windows bin number (1..11, 14 cassette, 15 form source); 0 leaves it.
  // A change after the document started ends that job and the next page
  // starts a new one (a spooler job has one bin).
  void setPaperBin(int bin);
  int paperSource() const;  // the window system's source of the next page

  int resolution() const;  // pixels per inch
  int pageWidth() const;   // the printable area in pixels
  int pageHeight() const;

  // The canvas of the current page; starts the document (and runs the page
  // start hook) at the first call of a job. nullptr when it cannot start.
  Canvas* canvas();
  bool started() const { return started_; }
  // Ends the page; the next drawing goes on a new one. False when the
  // window system refused it.
  bool newPage();
  // Ends the document (nothing when it never started); false on failure.
  bool end();
  // Drops what was drawn where the system allows it and ends the job.
  void abort();
  int pagesStarted() const { return pages_; }

  // Runs whenever a page starts being drawn (pictures lie under the text).
  std::function<void(Canvas&, int page)> onPageStart;

 private:
  bool beginPainter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool started_ = false;
  bool pageOpen_ = false;
  bool pendingNewPage_ = false;
  int pages_ = 0;
};

}  // namespace plat
