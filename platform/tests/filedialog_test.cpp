#include "platform/filedialog.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(FileDialog, FilterListBecomesQtLines) {
  EXPECT_EQ(qtFilterList(""), "");
  EXPECT_EQ(qtFilterList("Dokumente|*.qov"), "Dokumente (*.qov)");
  EXPECT_EQ(qtFilterList("Bilder|*.bmp;*.jpg|Alle|*"), "Bilder (*.bmp *.jpg);;Alle (*)");
}

TEST(FileDialog, HookAnswersAndIsRestored) {
  FileDialogRequest seen;
  auto previous = setFileDialogHook([&](const FileDialogRequest& r) -> FileDialogResult {
    seen = r;
    return std::string("/tmp/a.qov");
  });
  const auto result =
      showFileDialog({.mode = FileDialogMode::Save, .title = "Datei speichern", .directory = "/tmp"});
  EXPECT_EQ(result, std::optional<std::string>("/tmp/a.qov"));
  EXPECT_EQ(seen.mode, FileDialogMode::Save);
  EXPECT_EQ(seen.title, "Datei speichern");
  setFileDialogHook(std::move(previous));
}

}  // namespace
}  // namespace plat
