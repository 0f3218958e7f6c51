// Qt's own dialogs as the user meets them: in German throughout, their
// buttons saying what they do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <filesystem>
#include <string>

#include "platform/filedialog.h"
#include "platform/printer.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

// These tests want the real dialogs: the harness's hook steps aside.
class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = setFileDialogHook(nullptr); }
  void TearDown() override { setFileDialogHook(std::move(previous_)); }
  FileDialogHook previous_;
};

// The chooser's list of a file unknown to the desktop: its type and its
// date in German, as the row shows them, each column wide enough for its
// words.
TEST_F(QtDialogs, TheFileChooserShowsTypesAndDatesInGerman) {
  testkit::TempDir dir;
  const std::string path = dir / "angebot.qov";
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\x01\x02\x03", 4));  // no type the desktop knows
    file.flush();
    file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 30)), QFileDevice::FileModificationTime);
  }
  std::string type, date, cut;
  const auto row = [&] {
    cut.clear();
    QWidget* chooser = QApplication::activeModalWidget();
    auto* view = chooser ? chooser->findChild<QTreeView*>() : nullptr;
    if (!view || !view->model()) return false;
    const QAbstractItemModel& model = *view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model.rowCount(root); ++r) {
      if (model.index(r, 0, root).data().toString() != "angebot.qov") continue;
      type = model.index(r, 2, root).data().toString().toStdString();
      date = model.index(r, 3, root).data().toString().toStdString();
      for (int column = 0; column < 4; ++column) {
        const QModelIndex cell = model.index(r, column, root);
        QStyleOptionViewItem option;
        option.initFrom(view);
        if (view->columnWidth(column) < view->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
          cut += " " + cell.data().toString().toStdString();
      }
      // The header sizes its sections to their contents at its next
      // layout, which may come after the row is first listed.
      return !date.empty() && cut.empty();
    }
    return false;
  };
  road::Walk walk;
  walk.act("the chooser",
           [&] {
             showFileDialog({.mode = FileDialogMode::Open,
                             .title = "Datei lesen",
                             .directory = dir.path(),
                             .filter = "Angebote und Rechnungen (*.qov)|*.qov"});
           })
      .until("the file listed", row)
      .act("Escape", [] { road::Key(VK_ESCAPE); })
      .until("the chooser closed", [] { return road::ActiveTitle() != "Datei lesen"; });
  EXPECT_TRUE(walk.run(5000));
  EXPECT_EQ(type.find("unknown"), std::string::npos) << type;
  EXPECT_NE(date.find("13.12."), std::string::npos) << date;
  EXPECT_EQ(date.find("Dec"), std::string::npos) << date;
  EXPECT_EQ(cut, "") << "columns too narrow for their words";
}

// "Einrichtung" sets the printer up: its button says so, not "Drucken".
TEST_F(QtDialogs, ThePrintSetUpsButtonSaysWhatItDoes) {
  testkit::TempDir dir;
  Printer printer;
  printer.selectPdfFile(dir / "x.pdf");
  std::string text;
  road::Walk walk;
  walk.act("the set-up", [&] { printer.runSetupDialog(1); })
      .until("the dialog", [] { return QApplication::activeModalWidget() != nullptr; })
      .check([&] { text = road::ActiveWindowText(); })
      .act("Escape", [] { road::Key(VK_ESCAPE); })
      .until("the dialog closed", [] { return QApplication::activeModalWidget() == nullptr; });
  EXPECT_TRUE(walk.run(5000));
  EXPECT_NE(text.find("\xC3\x9C"
                      "bernehmen"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Drucken\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace plat
