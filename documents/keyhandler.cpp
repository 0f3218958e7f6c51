#include "documents/keyhandler.h"

#include "documents/documentview.h"
#include "documents/linestore.h"

namespace documents {

namespace {
struct KeyHandlerGlobals {
  EditorHooks hooks;
  output::TCrt* screen = nullptr;
};
KeyHandlerGlobals& globals() {
  static KeyHandlerGlobals g;
  return g;
}
}  // namespace

EditorHooks& editorHooks() {
  return globals().hooks;
}

void ResetEditorHooks() {
  globals().hooks = EditorHooks{};
}

void SetDocumentScreen(output::TCrt* crt) {
  globals().screen = crt;
}

output::TCrt* documentScreen() {
  return globals().screen;
}

void HandleDocumentKey(uint16_t) {}

void BeforeCommand() {
  WriteLine(editor().CursorLine);
}

void AfterCommand() {
  ReadLine(editor().CursorLine);
}

void RegisterEditingOperations() {}

}  // namespace documents
