#pragma once
// The text browser "Textbrowser": a text file (a screen print, a print
// queue) in a read-only viewer whose lines lose the queue's control codes,
// with search, go to line, select all and copy.

#include <memory>
#include <string>
#include <string_view>

#include "forms/entryform.h"
#include "forms/viewer.h"
#include "output/find.h"
#include "platform/application.h"

namespace output {

struct TextBrowState {
  // The program was started with "/NT": the browser never switches fonts.
  bool noFontSwitch = false;
};
TextBrowState& textBrowState();

// Whether lines this long need the code page 437 font on this screen.
[[nodiscard]] bool WantsCp437Font(int longestLine, const plat::ScreenInfo& screen);
// Removes the queue's control codes in place: byte 0 with the byte after
// it, byte 2 with the three bytes after it (fewer at the line's end).
void StripQueueControlCodes(char* buffer, int& length);
// The longest of the first 11 lines of a file (0 when it cannot be read).
int LongestOfFirstLines(const std::string& path);

// The browser's viewer: lines converted from code page 437 unless the code
// page 437 font shows them as they are.
class TBrowserViewer : public forms::TWidTextFileViewer {
 public:
  using forms::TWidTextFileViewer::TWidTextFileViewer;
  bool Cp437Font = false;
  // Searches from the caret; a hit is selected. False when nothing is found.
  [[nodiscard]] bool Find(const FindOptions& options);

 protected:
  void LineLoaded(char* buffer, int capacity, int& length) override;
  void DrawRun(plat::Canvas& canvas, int x, int y, std::string_view text) override;
};

class TTEXTBROW : public forms::TEntryForm {
 public:
  explicit TTEXTBROW(plat::Component* owner);
  static const forms::FormDecl& Declaration();

  TBrowserViewer* Viewer = nullptr;
  plat::Label* LineLabel = nullptr;
  plat::Label* ColumnLabel = nullptr;

  // Chooses the font for the file's first lines, sizes the window and loads
  // the file (viewer errors as exceptions).
  void Open(const std::string& path);
  void SearchText();
  void GotoLine();
  void HelpAction() override;
  void onResize() override;

 private:
  void UseCp437Font(bool on);
};

// The go-to-line question of the browser.
class TFGehezu : public forms::TEntryForm {
 public:
  explicit TFGehezu(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// Shows the file in the browser; a missing file gives
// "Datei (" + name + ") nicht gefunden".
void ShowTextFile(const std::string& name);

}  // namespace output
