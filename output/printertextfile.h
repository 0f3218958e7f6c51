#pragma once
// The printer's text-file device: once a job's text file is bound to its
// printer, every write and line end of the print engine draws the text on
// the printer's canvas line by line, at the margins and line height the
// engine computed for the job (graphic objects of document lines included).

#include <string>

namespace plat {
class Printer;
}

namespace output {

// Binds the job's text output to its printer; the position starts at the
// top left of the page.
void BindPrinterTextFile(plat::Printer& printer);
// The job's printer while its text file is bound to it, else nullptr (the
// job writes to a port, a file, the queue or the preview).
plat::Printer* BoundTextFilePrinter();
// Writes a line, or the start of one, through the bound printer.
void WritePrinterTextFile(const std::string& line, bool endLine);

}  // namespace output
