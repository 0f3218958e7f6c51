#pragma once
// The system's open and save dialogs. Every request goes through the file
// dialog hook first, so tests answer without a window. Filters keep the
// "caption|pattern;pattern|caption|pattern" form of the callers; patterns
// match case-insensitively. The process's current directory never changes.

#include <functional>
#include <optional>
#include <string>

namespace plat {

enum class FileDialogMode { Open, Save, OpenPicture };

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title;          // UTF-8
  std::string directory;      // start directory (native path)
  std::string fileName;       // proposed name
  std::string filter;         // "Dokumente (*.qov)|*.qov|Alle Dateien|*"
  int filterIndex = 1;        // 1-based, as the callers count
  std::string defaultSuffix;  // added to a saved name without one ("qov")
};

// The chosen path, or none when the user cancelled.
using FileDialogResult = std::optional<std::string>;
using FileDialogHook = std::function<FileDialogResult(const FileDialogRequest&)>;
// An empty hook restores the real dialog. Returns the previous hook.
FileDialogHook setFileDialogHook(FileDialogHook hook);

// Shows the dialog (or asks the hook).
FileDialogResult showFileDialog(const FileDialogRequest& request);

// The "|"-separated filter turned into Qt's "Caption (*.a *.b)" lines.
std::string qtFilterList(const std::string& filter);

}  // namespace plat
