#pragma once
// The desktop's list of recently used documents: the freedesktop
// "recently-used.xbel" (XBEL 1.0 with the bookmark and mime metadata the
// desktops read) in $XDG_DATA_HOME, by default ~/.local/share. File pickers
// and launchers offer a saved document from there.

#include <string>
#include <string_view>

namespace plat {

// The list keeps at most this many documents; the least recently used go.
inline constexpr int kRecentDocumentsLimit = 500;

// Our documents' entries: the application, the line that opens a document
// (%f: the local path) and the document's type.
inline constexpr std::string_view kRecentDocumentsApplication = "qov";
inline constexpr std::string_view kRecentDocumentsExec = "'qov %f'";
inline constexpr std::string_view kRecentDocumentsMimeType = "application/x-qov";

// The list's file; empty when there is no home to put it in.
std::string RecentDocumentsFile();

// The file URI of an absolute path, its bytes percent-encoded as the
// desktops write them.
std::string FileUri(std::string_view absolutePath);

// Adds the document (a path as for File::open; relative paths count from the
// current directory) to the list, or marks its entry used now. Entries of
// other applications stay as they are. The list is written atomically under
// a lock, so two programs adding at once keep both entries. Nothing here may
// fail a save: every error leaves the list alone and gives false. A list that
// cannot be parsed is replaced by a fresh one; one that cannot be read (no
// permission, an I/O error) is left untouched.
[[nodiscard]] bool AddToRecentDocuments(std::string_view path);

}  // namespace plat
