#pragma once
// The other commands on document files: combining another file into the open
// document, the filtered print copy DRUCK.QOV, deleting a file and
// rebuilding the project list. None of them changes the open document's
// name, caption or lock.

namespace documents {

// Menu 13: appends the lines and positions of a chosen file after the last
// used line. True when the file was combined.
[[nodiscard]] bool CombineDocument();
// Menu 14 and special function 50 (with a selection): writes DRUCK.QOV
// without the positions of quantity 0 (and, with a selection, those whose
// number does not match). True when the copy was written.
[[nodiscard]] bool PrintDocumentCopy(bool withSelection);
// Menu 15: deletes a chosen document file and its project-list entry.
[[nodiscard]] bool DeleteDocumentFile();
// Menu 1244: rebuilds the project list from every document file of the
// quotes directory.
[[nodiscard]] bool ReorganizeProjectList();

}  // namespace documents
