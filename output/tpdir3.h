#pragma once
// The file and directory choosers: the program's own file-pick dialog (a
// name entry, a list of a directory's files with type-ahead search and
// directory navigation, a list of subdirectories) and the open dialogs of
// the platform for documents and pictures.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/entryform.h"

namespace output {

// Whether every character of a typed (upper-cased) name is allowed: blank,
// $ * - / 0-9 ? A-Z _ ~, and with long names also . : and \.
[[nodiscard]] bool IsAllowedTypedName(std::string_view upperName, bool longNames);
// DOS-style wildcards ('*', '?'), without regard to case; "*.*" matches
// every name.
[[nodiscard]] bool MatchesFileMask(std::string_view name, std::string_view mask);

// Status of ChooseFileOrName and ChooseFile.
enum : uint8_t { kChoiceMade = 0, kChoiceEmptyName = 0xFD, kChoiceCancelled = 0xFE };

struct Tpdir3State {
  bool longNames = true;
  // "Z&eigen" passes the selected file here when set.
  std::function<void(const std::string& path)> showRoutine;
  int navigation = 0;  // 0 chosen or left, 1 down, 2 up
  int level = 0;
  // Times the wait window was shown (it shows while a long list is built).
  int waitShown = 0;
  std::string subdirectory;  // the one chosen to go down into
};
Tpdir3State& tpdir3State();

struct DirEntry {
  std::string shown;  // window code page
  std::string name;   // the name's bytes on disk
};
struct DirectoryListing {
  std::vector<DirEntry> subdirectories;  // ".." first when there is a parent
  std::vector<DirEntry> files;
};
// Subdirectories and the files matching the mask (dot files are hidden); an
// unreadable directory is empty.
DirectoryListing ListDirectory(const std::string& directory, const std::string& mask);

// The directory one level up; the root stays the root.
std::string ParentDirectory(const std::string& directory);
std::string JoinPath(const std::string& directory, const std::string& name);

uint8_t ChooseFileOrName(std::string startDirectory, const std::string& defaultName, std::string& chosen);
uint8_t ChooseFile(const std::string& startDirectory, const std::string& mask, const std::string& caption,
                   std::string& chosen);
// Runs the list for one directory: the chosen file's path, or empty (the
// navigation result then tells whether to go down or up).
std::string PickFileInDirectory(const std::string& directory, const std::string& mask, bool showDirectories);

std::string ChooseFileByOpenDialog(const std::string& initialDirectory, const std::string& description,
                                   const std::string& extension);
std::string ChooseFileByOpenDialogEx(const std::string& initialDirectory, const std::string& description,
                                     const std::string& extension, int filterIndex);
extern const char* const kPictureFilter;
// 0 and the name when chosen, 2 and an empty name when cancelled.
int ChoosePictureFile(plat::Component* owner, const std::string& initialDirectory, const std::string& title,
                      std::string& fileName);

std::string FindFirstMatchingFile(const std::string& pathMask);
std::string FindFirstMatchingFileShort(const std::string& pathMask);
[[nodiscard]] bool DirectoryAvailable(std::string path);
// OK/Cancel question (code page 437 text); true when the user chose Cancel.
[[nodiscard]] bool AskOkCancel(const std::string& oemText);

// The forms.
class TFDatei : public forms::TEntryForm {
 public:
  explicit TFDatei(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

class TFAuswahl : public forms::TEntryForm {
 public:
  TFAuswahl(plat::Component* owner, const std::string& directory, const std::string& mask,
            const DirectoryListing& listing);
  static const forms::FormDecl& Declaration();
  plat::ListBox* List = nullptr;
  std::string Prefix;
  // The chosen entry (its index in the listing's files), -1 for none.
  int Chosen = -1;
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
  [[nodiscard]] bool onKeyPreviewChar(plat::CharEvent& e) override;
  void OkAction() override;

 private:
  void ShowPrefix();
  // Columns as wide as the widest name; a list that needs fewer columns
  // than fit shrinks and the buttons follow it.
  void LayoutList();
  const DirectoryListing& listing_;
  std::string directory_;
};

class TFVerz : public forms::TEntryForm {
 public:
  TFVerz(plat::Component* owner, const std::vector<DirEntry>& subdirectories);
  ~TFVerz() override;
  static const forms::FormDecl& Declaration();
  plat::ListBox* List = nullptr;
  int Chosen = -1;
  // Receives the choice when the form goes (it is freed by its run).
  int* OnDestroyChosen = nullptr;
  void OkAction() override;
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
};

class TFWarten : public forms::TEntryForm {
 public:
  explicit TFWarten(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

}  // namespace output
