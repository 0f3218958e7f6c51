#pragma once
// The document's keys: every key typed on the document's character screen
// arrives at HandleDocumentKey, which moves the cursor, types into the fields
// of the line, keeps the marked range and runs the function keys and the
// control-key line functions. The main window wraps every dispatched command
// in BeforeCommand / AfterCommand and enters the editor's commands and
// special functions once at start with RegisterEditingOperations.

#include <cstdint>
#include <functional>

#include "foundation/shortstrtype.h"

namespace output {
class TCrt;
}

namespace documents {

using foundation::ShortStr;

// The key word of the character screen: low byte the character, or 0 and the
// scan code in the high byte for an extended key; also the screen's mouse and
// scroll codes.
void HandleDocumentKey(uint16_t key);

// Write back the current line before a command, read it again after one.
void BeforeCommand();
void AfterCommand();

// Enters the editor's commands (16, 41-43, 46, 47, 127, 131-134) and special
// functions (0, 19, 23, 27, 50-53, 79, 81-83, 99) in the command table.
void RegisterEditingOperations();

// The character screen the document is shown on (nullptr: none, as in
// tests without a window). Installs the view that draws on it.
void SetDocumentScreen(output::TCrt* crt);
output::TCrt* documentScreen();

// What the key handler and the editing commands need of the main window and
// of start-up; each is optional (empty: that step is left out).
struct EditorHooks {
  // The backup option is on and its time has come; the backup itself.
  std::function<bool()> backupDue;
  std::function<void()> autoBackup;
  // Ctrl+C: the backup at once.
  std::function<void()> backupNow;
  // The end dialog agrees to leave the open document (new document).
  std::function<bool()> mayEndDocument;
  // Sets up an empty document (start flag false for a new document).
  std::function<void(bool)> initializeDocument;
  // The test print of Ctrl+L and Ctrl+S with its letter (empty: the notice
  // that it is not built yet).
  std::function<void(char)> testPrint;
  // The vertical scroll bar of the document screen.
  std::function<int()> scrollBarPosition;
  std::function<void(int)> setScrollBarPosition;
  // The system information (special function 99).
  std::function<void()> showSystemInformation;
  // Ctrl+U on a position line: square metres into pieces.
  std::function<void()> squareMetresToPieces;
  // While a mode such as the exclusive line correction owns the keys: true
  // when it took the key.
  std::function<bool(uint16_t)> exclusiveKey;
};
EditorHooks& editorHooks();
void ResetEditorHooks();

}  // namespace documents
