#pragma once
// The services the document code calls outside itself beyond the message
// boxes of the helpers: the main window's caption, named record locks, the
// station number, file choosers, the screen's font table and the document
// graphics table, the print channel and the address take-over. Each is a
// replaceable function or object, so that tests answer dialogs and observe
// what happens, and the program plugs in the real dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shortstrtype.h"
#include "output/grafik.h"

namespace output {
class TCrt;
}

namespace documents {

using foundation::ShortStr;

// A file chooser's answer: code 0 (or 253) with the name, 254 cancelled.
struct FileChoice {
  int code = 254;
  ShortStr name;
};

// One font of the character screen's font table as a document file keeps it.
struct DocumentFont {
  uint32_t color = 0;
  int16_t height = 0;
  ShortStr name;  // at most 31 characters
  int16_t size = 0;
  uint8_t style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
  uint16_t pixelsPerInch = 96;
  friend bool operator==(const DocumentFont&, const DocumentFont&) = default;
};

// The character screen's font table: fonts 0-2 are the screen's own, 3 and
// up belong to the document.
class DocumentScreenFonts {
 public:
  static constexpr int kMaxFonts = 128;
  virtual ~DocumentScreenFonts() = default;
  virtual int HighestFont() const = 0;
  virtual DocumentFont Font(int index) const = 0;
  // Makes `index` (3..127) hold the font, raising the highest index when needed.
  virtual void SetDocumentFont(int index, const DocumentFont& font) = 0;
  // Frees fonts 3 and up (highest index back to 2).
  virtual void ResetScreen() = 0;
};

// A font table without a screen, used until the main window plugs in its
// character screen.
class PlainScreenFonts : public DocumentScreenFonts {
 public:
  PlainScreenFonts();
  int HighestFont() const override { return highest_; }
  DocumentFont Font(int index) const override;
  void SetDocumentFont(int index, const DocumentFont& font) override;
  void ResetScreen() override;

 private:
  std::vector<DocumentFont> fonts_;
  int highest_ = 2;
};

struct DocumentServices {
  std::function<void(const ShortStr&)> setCaption;  // main window caption and application title
  // Named record locks: the status 0 (held) or 1 (held by another station).
  std::function<int(const ShortStr&)> lockRecordByKey;
  std::function<void(const ShortStr&)> unlockRecordByKey;
  std::function<int()> stationNumber;
  // The program's own file chooser: directory and mask, caption, the name it
  // proposes.
  std::function<FileChoice(const ShortStr&, const ShortStr&, const ShortStr&)> chooseFile;
  // The system's open (saving false) or save dialog: directory, title.
  std::function<FileChoice(bool, const ShortStr&, const ShortStr&)> fileDialog;
  // A one-line entry: caption, maximum length, text in and out; false on cancel.
  std::function<bool(const ShortStr&, int, ShortStr&)> inputText;
  // Makes the address of that key the current address after a read.
  std::function<void(const ShortStr&)> takeOverDocumentAddress;
  // The print channel for a list of lines; false when it was refused.
  std::function<bool(const std::vector<ShortStr>&)> printLines;
  // Adds a saved document file to the desktop's recent documents; never fails.
  std::function<void(const ShortStr&)> addToRecentDocuments;
  std::shared_ptr<DocumentScreenFonts> fonts;
  std::shared_ptr<output::DocumentGraphics> graphics;
};
DocumentServices& services();
void ResetServices();

// Plugs the character screen's font table and the graphics table into the
// document code, so that reading and saving documents keep both.
void InstallDocumentScreenServices(output::TCrt& crt, output::DocumentGraphicTable& graphics);

// Shows the notice (code page 437) and ends the program.
[[noreturn]] void EndProgramWith(const ShortStr& text);

}  // namespace documents
