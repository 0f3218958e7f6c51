/*
 * Checks how file dialog requests are turned into Qt's terms and answered. Filter lists are
 * converted to Qt's notation, a hook can answer in place of a real dialog, and Qt's own texts come
 * out in German.
 */
#include "platform/filedialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>

namespace plat {
namespace {

TEST(FileDialog, FilterListBecomesQtLines) {
  // The list alternates name and patterns. "Bilder|*.bmp;*.jpg|Alle|*" gives two filters:
  // semicolons become blanks, and ";;" separates the filters.
  EXPECT_EQ(qtFilterList(""), "");
  EXPECT_EQ(qtFilterList("Dokumente|*.qov"), "Dokumente (*.qov)");
  EXPECT_EQ(qtFilterList("Bilder|*.bmp;*.jpg|Alle|*"), "Bilder (*.bmp *.jpg);;Alle (*)");
}

TEST(FileDialog, HookAnswersAndIsRestored) {
  FileDialogRequest seen;
  // The hook returns a path without a user. The one it replaces is kept and put back at the end,
  // since the setting outlives this test.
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

// The program's host loads Qt's German texts, so Qt's own dialogs (the file
// chooser, the printer and font set-up) speak German like the program.
TEST(FileDialog, QtsOwnDialogsSpeakGerman) {
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Suchen in:");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
  QFileDialog chooser;
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  // The label can only be read from Qt's own widgets; a native dialog would bring the desktop's
  // texts.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(chooser.labelText(QFileDialog::FileName).toStdString(), "Datei&name:");
}

}  // namespace
}  // namespace plat
