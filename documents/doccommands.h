#pragma once
// The document commands that work on the document as a whole: titles and
// outline, search, rule lines, jumps, the exclusive line correction,
// settings switches, presets, export and mail, and the position utilities
// of the special functions. RegisterDocumentCommandOperations enters them
// in the command table once at start.

namespace documents {

// Enters the commands 17, 19, 20, 44, 45, 51-58, 128, 141-144, 1211-1213,
// 1271-1277, 1281-1288, 1294, 1296 and 1299, the special functions 1, 3-6,
// 8, 9, 11, 13, 15, 35, 38, 40, 58, 59, 85 and 98, Ctrl+U and the exclusive line
// correction's keys.
void RegisterDocumentCommandOperations();
// Back to the state at program start (tests).
void ResetDocumentCommandState();

// Commands 141-144: asks for a number and shows the document from the line,
// position ("," as "."), title ("#n" also marks its block) or Los found;
// nothing moves for an answer that finds nothing.
void JumpTo(int command);
// 'z' (1211): overwrite the current line freely until Enter or Escape;
// 'e' (1212) and 'a' (1213): the wide text area on and off.
void ExclusiveLineCorrection(char mode);
[[nodiscard]] bool ExclusiveLineCorrectionActive();
// A document read or begun ends the correction without writing the line
// back: the line belonged to the document that was left.
void EndExclusiveLineCorrection();
// Commands 1271-1288 by letter.
void ToggleDocumentSetting(char letter);

}  // namespace documents
