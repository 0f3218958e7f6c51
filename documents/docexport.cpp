/*
 * Exports the open document as plain text with a rich-text copy, either to open on the desktop or
 * to mail. Both commands save first and stop if that fails, then call ExportDocumentText, which
 * builds the text in memory, writes it, and has the rich text made from the written file. Files
 * written here go through WriteWholeFile, which shows its own errors.
 */
#include "documents/docexport.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "documents/doccmdservices.h"
#include "documents/docerror.h"
#include "documents/docfile.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/graphicseq.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/shell.h"

namespace documents {

namespace {

constexpr unsigned char kMarkCharacter = 231;

// Shows the error of a failed write: 11 for a full disk, else 9 with the code.
void ShowWriteError(int error) {
  if (error == ENOSPC) {
    ShowDocError(kErrDiskFull);
  } else {
    // Goes through CheckIoResult because that stores the code error 9 prints; a code of 0 would
    // show nothing.
    CheckIoResult(error);
  }
}

// Writes the whole content as a new file for the user alone, never through
// a link nor into a file another left under the name; false (error shown)
// on any failure.
bool WriteWholeFile(const std::string& path, const std::string& content) {
  const std::string onDisk = plat::ResolvePath(path);
  plat::File file;
  if (!file.createPrivate(onDisk)) {
    ShowWriteError(file.error());
    return false;
  }
  bool ok = content.empty() || file.writeAt(0, content.data(), content.size());
  // Read before the close, which can fail with an error of its own; the later error counts only
  // when the write left none.
  const int error = file.error();
  // The close stands first in the condition: the other way round it would be skipped after a
  // failed write.
  ok = file.close() && ok;
  if (!ok) {
    ShowWriteError(error != 0 ? error : file.error());
    (void)plat::RemoveFile(onDisk);  // the write's error is told
    return false;
  }
  return true;
}

ShortStr ExportName() {
  ShortStr name = foundation::TrimBlanks(documentFile().DisplayName);
  return name.empty() ? ShortStr("Angebot") : name;
}

// Bytes from 128 up become hex escapes: 0xE4 is written as \'e4. The loop variable must be
// unsigned, since a signed char would be negative there and miss the test.
std::string RtfEscaped(const std::string& ansi) {
  std::string out;
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : ansi) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 128) {
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string ExportLineText(const ShortStr& line) {
  ShortStr text = line;
  for (char& c : text)
    if (static_cast<unsigned char>(c) == kMarkCharacter) c = ' ';
  // Every graphic sequence, from its 255 to its 254: blanks for a picture,
  // "-" for a rule.
  std::size_t at = 0;
  // Sequences are overwritten in place, so the text after them keeps its columns. A rule sequence
  // at indexes 4 to 6 becomes "---" and the search goes on at 7.
  while ((at = text.find(static_cast<char>(output::kGraphicStart), at)) != ShortStr::npos) {
    const std::size_t end = text.find(static_cast<char>(output::kGraphicEnd), at + 1);
    const std::size_t last = end == ShortStr::npos ? text.size() - 1 : end;
    const bool rule = end != ShortStr::npos && at + 1 < text.size() &&
                      static_cast<unsigned char>(text[at + 1]) >= output::kSingleRuleCode;
    for (std::size_t k = at; k <= last; ++k) text[k] = rule ? '-' : ' ';
    at = last + 1;
  }
  // The conversion comes last because the codes above are looked for as raw document bytes.
  // Cutting after the replacement means a sequence that crosses column 77 was still recognised by
  // its end.
  return foundation::ConvertOemToAnsi(text.substr(0, kExportColumns));
}

bool WriteTextAsRtf(const std::string& textPath, const std::string& rtfPath) {
  std::ifstream in(textPath, std::ios::binary);
  if (!in) return false;
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern courier new;}}\\f0\\fs20 ";
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the LF, so the CR of the export's line ends is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rtf += RtfEscaped(line) + "\\par\r\n";
  }
  rtf += "}\r\n";
  return WriteWholeFile(rtfPath, rtf);
}

std::optional<ExportedFiles> ExportDocumentText(const std::string& directory,
                                                const std::string& rtfExtension) {
  // An empty document still exports its first line.
  const int last = std::max(1, HighestUsedLine());
  std::string content;
  content.reserve(static_cast<std::size_t>(last) * (kExportColumns + 2));
  for (int line = 1; line <= last; ++line) content += ExportLineText(LineText(line)) + "\r\n";
  const std::string base = directory + ExportName();
  ExportedFiles files{base + ".txt", base + rtfExtension};
  bool ok = WriteWholeFile(files.text, content);
  if (ok) {
    auto& rich = commandServices().saveTextAsRtf;
    ok = rich ? rich(files.text, files.rtf) : WriteTextAsRtf(files.text, files.rtf);
    // Both files or neither: without the rich text the plain text goes too.
    if (!ok) std::filesystem::remove(files.text);
  }
  ReadLine(editor().CursorLine);
  if (!ok) return std::nullopt;
  return files;
}

void ExportAndOpenDocument() {
  if (!SaveDocument()) return;
  const auto files = ExportDocumentText(foundation::TemporaryDirectory());
  if (!files) return;
  if (!plat::OpenWithDesktop(files->text))
    foundation::ShowNotice("Das Textprogramm konnte nicht gestartet werden.");
}

void SendDocumentMail() {
  auto& services = commandServices();
  if (!services.isMailSystemInstalled || !services.sendDocumentsByMail) {
    ShowNotBuiltNotice();
    return;
  }
  // The mail system is asked first, so that the document is not saved for a mail that cannot be
  // sent.
  if (!services.isMailSystemInstalled() || !SaveDocument()) return;
  // A private directory per mail: stations sharing the temporary directory
  // never see each other's exports.
  const std::string own = plat::PrivateTemporaryDirectory();
  // mkdtemp replaces the six X in this buffer, which afterwards holds the directory's name.
  std::string pattern = own + "qovmail.XXXXXX";
  if (own.empty() || ::mkdtemp(pattern.data()) == nullptr) {
    // With no private directory mkdtemp was not called, so errno says nothing and EACCES stands
    // in.
    ShowWriteError(own.empty() ? EACCES : errno);
    return;
  }
  // The export appends the file name directly, so the slash has to be there.
  const std::string directory = pattern + "/";
  if (const auto files = ExportDocumentText(directory, ".rtf")) {
    const ShortStr document = documentFile().FileName;
    const ShortStr name = ExportName();
    // Two lists in the same order, separated by semicolons: the paths, then the bare names. For
    // an12 the second is "an12.qov;an12.txt;an12.rtf".
    services.sendDocumentsByMail(
        document + ";" + files->text + ";" + files->rtf,
        std::filesystem::path(document).filename().string() + ";" + name + ".txt;" + name + ".rtf");
  }
  std::error_code ignored;
  // Runs after a failed export too. The mail service must be done with the files when its call
  // returns.
  std::filesystem::remove_all(pattern, ignored);
}

}  // namespace documents
