#pragma once
// The document editor on an empty document of 200 lines: key codes as the
// character screen sends them, the editor's operations entered in the
// command table, the screen model without a window.

#include <cstdint>
#include <string>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/keyhandler.h"
#include "documents/markedrange.h"
#include "documents/tests/doc_fixture.h"
#include "output/crt.h"
#include "platform/clipboard.h"

namespace documents::testing {

class EditorTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ResetEditorExtras();
    RegisterEditingOperations();
  }
  void TearDown() override {
    ResetEditorExtras();
    DocumentTest::TearDown();
  }
  static void ResetEditorExtras() {
    ResetMarks();
    ResetEditorHooks();
    ClearOperations();
    SetDocumentScreen(nullptr);
    plat::Clipboard::clear();
  }

  static uint16_t Ext(int scan) { return static_cast<uint16_t>(scan << 8); }
  static void Key(uint16_t code) { HandleDocumentKey(code); }
  static void Type(const std::string& text) {
    for (char c : text) HandleDocumentKey(static_cast<uint8_t>(c));
  }
  // Puts the cursor on a line and column with the line shown from the top row.
  static void PlaceCursor(int line, int column) {
    auto& ed = editor();
    ed.CursorLine = line;
    ed.CursorRow = std::min<int>(line, ed.ScreenRows);
    ed.CursorColumn = column;
    ReadLine(line);
  }
  // Columns first..last (1-based) of a stored line.
  static ShortStr Columns(int line, int first, int last) { return ColumnText(LineText(line), first, last); }
  static ShortStr Trimmed(const ShortStr& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == ShortStr::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  }
  bool ShowedError(int code) const {
    const std::string text = Utf8(DocErrorText(code));
    for (const auto& box : Boxes())
      if (box.find(text) != std::string::npos) return true;
    return false;
  }

  static constexpr int kLeft = 75, kRight = 77, kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kIns = 82,
                       kDel = 83;
};

}  // namespace documents::testing
