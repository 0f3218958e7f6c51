#pragma once
// The document as plain text and rich text: the export that special
// function 1 opens in the desktop's word processor and the mail command
// sends beside the document file.

#include <optional>
#include <string>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr int kExportColumns = 77;

// One document line as the export writes it: the mark character 231 and
// every graphic sequence blanked (a rule becomes "-"; a 255 without its
// 254 blanks the rest of the line), the first 77 characters, in the window
// code page.
std::string ExportLineText(const ShortStr& line);

struct ExportedFiles {
  std::string text;  // directory + display name + ".txt"
  std::string rtf;   // the same with the rich-text extension
};
// Writes the text export (lines ended CR LF) and its rich-text copy into the
// directory (ending in '/'); every write is checked: a failure shows error
// 11 (disk full) or 9 and gives nothing.
std::optional<ExportedFiles> ExportDocumentText(const std::string& directory,
                                                const std::string& rtfExtension = ".RTF");

// The rich-text file of a text file: all of it in "courier new", no style;
// false when it could not be written. What the rich-edit service does when
// none is plugged in.
[[nodiscard]] bool WriteTextAsRtf(const std::string& textPath, const std::string& rtfPath);

// Special function 1: save, export into the temporary directory and open the
// text in the desktop's word processor; nothing after a failed save.
void ExportAndOpenDocument();
// Command 17: save, then mail the document with its two exports from a
// private directory that is removed afterwards.
void SendDocumentMail();

}  // namespace documents
