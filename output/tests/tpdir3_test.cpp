/*
 * Exercises the choice of files and directories, from mask and path rules up to whole runs through
 * several dialogs. ChooseFileOrName first asks for a name or mask. A plain name ends the run,
 * while a mask leads to a list of files, from which the directory window can be reached. The
 * scripted callbacks are queued in the order the dialogs appear, so their sequence is itself part
 * of what is tested. The chooser keeps its settings in global state, which the fixture resets
 * around each test.
 */
#include "output/tpdir3.h"

#include <gtest/gtest.h>

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "output/grafik.h"
#include "platform/image.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

namespace ui = plat::ui;
using plat::ModalResult;
using plat::ModalScript;
using plat::testkit::TempDir;
using plat::testkit::WriteFileBytes;

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override { tpdir3State() = Tpdir3State{}; }
  void TearDown() override { tpdir3State() = Tpdir3State{}; }
  void Files(std::initializer_list<const char*> names) {
    for (const char* n : names) WriteFileBytes(dir / n, "x");
  }
  // Gives a callback that fills the name field, tag 101, and confirms with tag 1. The text is
  // captured by value because the callback runs later, when the argument may be gone.
  static std::function<void(plat::Form&)> Type(const std::string& text) {
    return [text](plat::Form& f) {
      ui::typeInto(f, 101, text);
      ui::clickTag(f, 1);
    };
  }
  static plat::Control& Named(plat::Form& f, const char* name) {
    return dynamic_cast<plat::Control&>(*f.findComponent(name));
  }
  TempDir dir;
};

// A mask must cover the whole name, ignoring case, so "*.TXT" refuses "a.txt.bak". "*.*" also
// takes a name without a point, and "?" stands for one character.
TEST(ChooserRules, MasksAndParents) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"a.txt", "*.TXT", true}, {"a.txt.bak", "*.TXT", false}, {"README", "*.*", true},
               {"A.DOC", "A*", true},    {"AB.TXT", "A?.T*", true},     {"B.TXT", "A*", false}};
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
  EXPECT_EQ(ParentDirectory("/tmp/a/b"), "/tmp/a");
  EXPECT_EQ(ParentDirectory("/tmp"), "/");
  EXPECT_EQ(ParentDirectory("/"), "/");  // the root stays
  // Both slash and backslash count as separators. The drive keeps its backslash, so going up stops
  // at "C:\", just as it stops at "/".
  EXPECT_EQ(ParentDirectory("C:\\KELVO\\"), "C:\\");
  EXPECT_EQ(ParentDirectory("C:\\"), "C:\\");
  EXPECT_EQ(JoinPath("C:\\KELVO", "A.TXT"), "C:\\KELVO\\A.TXT");
}

TEST_F(ChooserTest, TypedNamesCancelAndEmpty) {
  std::string chosen;
  {
    ModalScript script;
    script.onForm("TFDatei", Type("a\xC4"));  // a forbidden character clears the field
    // The dialog comes a second time because the first input was refused. The field must be empty
    // by then, or the old text would mix with the new.
    script.onForm("TFDatei", [](plat::Form& f) {
      EXPECT_EQ(ui::requireTag(f, 101).text(), "");
      ui::typeInto(f, 101, "brief.txt");
      ui::clickTag(f, 1);
    });
    EXPECT_EQ(ChooseFileOrName(dir.path(), "", chosen), kChoiceMade);
    // A typed name comes back in capitals with the directory in front; no such file needs to
    // exist.
    EXPECT_EQ(chosen, dir.path() + "BRIEF.TXT");
  }
  {
    ModalScript script;
    script.onForm("TFDatei", [](plat::Form& f) { ui::clickTag(f, 2); });
    EXPECT_EQ(ChooseFileOrName(dir.path(), "", chosen), kChoiceCancelled);
    script.onForm("TFDatei", Type(""));
    // Confirming an empty field gives a result of its own, so callers can tell it from a cancel.
    EXPECT_EQ(ChooseFileOrName(dir.path(), "", chosen), kChoiceEmptyName);
  }
}

TEST_F(ChooserTest, MaskListsFilesWithTypeAhead) {
  Files({"alpha.txt", "MAX.TXT", "meise.txt", "mexiko.txt", "note.doc"});
  std::string chosen;
  ModalScript script;
  script.onForm("TFDatei", Type("*.TXT"));
  script.onForm("TFAuswahl", [](plat::Form& f) {
    auto& a = dynamic_cast<TFAuswahl&>(f);
    // The list is sorted without regard to case, so MAX.TXT stands between alpha.txt and
    // meise.txt. note.doc does not fit the mask.
    EXPECT_EQ(a.List->items(), (std::vector<std::string>{"alpha.txt", "MAX.TXT", "meise.txt", "mexiko.txt"}));
    EXPECT_FALSE(Named(f, "BtnZeigen").visible());
    // One short column: the list shrinks to it, 240 high, the buttons beside it.
    EXPECT_EQ(a.List->height(), 240);
    EXPECT_LT(a.List->width(), 200);
    EXPECT_EQ(dynamic_cast<plat::Control*>(ui::byTag(f, 1))->left(), a.List->left() + a.List->width() + 10);
    // Each key lengthens the search text shown in field 102: "M" finds MAX.TXT, "ME" meise.txt and
    // "MEX" mexiko.txt.
    ui::type("M");
    EXPECT_EQ(a.List->itemIndex(), 1);
    ui::type("E");
    EXPECT_EQ(a.List->itemIndex(), 2);
    EXPECT_EQ(ui::requireTag(f, 102).text(), "ME");
    ui::type("X");
    EXPECT_EQ(a.List->itemIndex(), 3);
    ui::key(plat::VK_RETURN);
  });
  EXPECT_EQ(ChooseFileOrName(dir.path(), "", chosen), kChoiceMade);
  // A name picked from the list keeps its spelling on disk, unlike a typed one, which is put in
  // capitals.
  EXPECT_EQ(chosen, dir.path() + "mexiko.txt");
}

TEST_F(ChooserTest, DirectoriesDownUpAndBack) {
  // Everything below the test's own directory, so that going up past the
  // start finds nothing but the start.
  const std::string base = dir / "base/";
  EXPECT_TRUE(plat::CreateDirectories(dir / "base/sub"));
  WriteFileBytes(dir / "base/top.txt", "x");
  WriteFileBytes(dir / "base/sub/inner.txt", "x");
  std::string chosen;
  // With Fail, a message box the script does not expect fails the test, so each change of
  // directory has to pass without one.
  ModalScript script(ModalScript::OtherMessages::Fail);
  script.onForm("TFDatei", Type("*.TXT"));
  script.onForm("TFAuswahl", [](plat::Form& f) { ui::click(Named(f, "BtnVerz")); });
  script.onForm("TFVerz", [](plat::Form& f) {
    auto& v = dynamic_cast<TFVerz&>(f);
    EXPECT_EQ(v.List->items(), (std::vector<std::string>{"..", "sub"}));
    // Entry 0 is the way up, so the only subdirectory is entry 1.
    v.List->setItemIndex(1);
    ui::clickTag(f, 1);
  });
  script.onForm("TFAuswahl", [](plat::Form& f) {
    EXPECT_EQ(dynamic_cast<TFAuswahl&>(f).List->items(), std::vector<std::string>{"inner.txt"});
    EXPECT_TRUE(Named(f, "BtnZurueck").visible());
    ui::click(Named(f, "BtnZurueck"));
  });
  script.onForm("TFAuswahl", [](plat::Form& f) {
    // The way back has to restore the listing of the start directory, not merely leave the
    // subdirectory.
    EXPECT_EQ(dynamic_cast<TFAuswahl&>(f).List->items(), std::vector<std::string>{"top.txt"});
    ui::click(Named(f, "BtnVerz"));
  });
  script.onForm("TFVerz", [](plat::Form& f) {
    dynamic_cast<TFVerz&>(f).List->setItemIndex(0);  // ".."
    ui::clickTag(f, 1);
  });
  // With nothing to list, the chooser returns to the name dialog instead of showing an empty list.
  // Cancelling there ends the whole run.
  script.onForm("TFDatei", [](plat::Form& f) { ui::clickTag(f, 2); });  // the parent has no text files
  EXPECT_EQ(ChooseFileOrName(base, "", chosen), kChoiceCancelled);
}

TEST_F(ChooserTest, LongListsShowTheWaitWindow) {
  for (int i = 0; i < 150; ++i) WriteFileBytes(dir / std::to_string(i).append(".txt"), "");
  ModalScript script;
  script.onForm("TFAuswahl", [](plat::Form& f) {
    auto& a = dynamic_cast<TFAuswahl&>(f);
    EXPECT_GT(a.List->columnWidth(), 0);
    EXPECT_GT(a.List->width(), 300);  // several columns fill the list
    ui::clickTag(f, 2);
  });
  EXPECT_EQ(PickFileInDirectory(dir.path(), "*.TXT", true), "");
  // The 150 files are enough to bring up the wait window, and it must come just once for the
  // listing. The cancelled list gives an empty name.
  EXPECT_EQ(tpdir3State().waitShown, 1);
}

TEST_F(ChooserTest, WithoutLongNamesFullNamesAreListedAndReturned) {
  tpdir3State().longNames = false;
  Files({"A.TXT", "A.DOC"});
  std::string chosen;
  ModalScript script;
  // The refused mask brings the name dialog up again, so a second callback follows with a mask
  // that has no point.
  script.onForm("TFDatei", Type("*.TXT"));  // a point is refused without long names
  script.onForm("TFDatei", Type("A*"));
  script.onForm("TFAuswahl", [](plat::Form& f) {
    auto& a = dynamic_cast<TFAuswahl&>(f);
    // "A*" covers the extension too, so both files appear, and entry 1 after sorting is A.TXT.
    EXPECT_EQ(a.List->items(), (std::vector<std::string>{"A.DOC", "A.TXT"}));
    a.List->setItemIndex(1);
    ui::clickTag(f, 1);
  });
  EXPECT_EQ(ChooseFileOrName(dir.path(), "", chosen), kChoiceMade);
  EXPECT_EQ(chosen, dir.path() + "A.TXT");
}

TEST_F(ChooserTest, PictureDialogUsesTheExactFilter) {
  std::string file;
  ModalScript script;
  script.onFileDialog([&](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    EXPECT_EQ(r.mode, plat::FileDialogMode::OpenPicture);
    EXPECT_EQ(r.title, "Grafik auswählen");
    EXPECT_EQ(r.filter,
              "Alle Grafiken (*.bmp;*.wmf;*.emf;*.jpg;*.jpeg;*.tif)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG;*.TIF|"
              "Bitmaps (*.BMP)|*.BMP|Metadateien (*.WMF)|*.WMF|Erweiterte Metadateien (*.EMF)|*.EMF|"
              "JPEG Bilddatei (*.JPG)|*.JPG|JPEG Bilddatei (*.JPEG)|*.JPEG|Tagged Image File (*.TIF)|*.TIF");
    return std::nullopt;
  });
  // The title is passed with a one-byte umlaut, 0xE4, and must reach the dialog as UTF-8. A
  // cancelled dialog gives 2 and leaves the file name empty.
  EXPECT_EQ(ChoosePictureFile(nullptr, dir.path(), "Grafik ausw\xE4hlen", file), 2);
  EXPECT_EQ(file, "");
  script.onFileDialog([&](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    // The filter is put together from the description and the bare extension, which is used for
    // both the label and the mask.
    EXPECT_EQ(r.filter, "Dokumente (*.qov)|*.qov");
    return dir / "x.qov";
  });
  EXPECT_EQ(ChooseFileByOpenDialog(dir.path(), "Dokumente", "qov"), dir / "x.qov");
}

TEST_F(ChooserTest, ChooseDocumentGraphicEndToEnd) {
  EXPECT_TRUE(plat::CreateDirectories(dir / "bilder"));
  ASSERT_TRUE(plat::WriteJpegFile(dir / "bilder/logo.jpg", plat::Image(100, 40, plat::clGreen)));
  foundation::config().pathTable[foundation::kSystemDirectory] = dir.path();
  DocumentGraphicTable& table = GraphicTable();
  table.ClearDocumentGraphics();
  table.SetCellSize(8, 16);
  int lines = 0;
  table.PictureLineCallback = [&](int, const std::string&, int) { ++lines; };
  ModalScript script;
  script.onFileDialog([&](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    // The dialog has to start in "bilder" below the system directory, which is why the path table
    // was set before.
    EXPECT_EQ(r.directory, dir.path() + "bilder/");
    return dir / "bilder/logo.jpg";
  });
  table.ChooseDocumentGraphic(60);
  // The picture is 40 pixels high and a cell 16, so 40 / 16 = 2.5 is rounded up to three lines,
  // with one callback for each.
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(table.Slot(1)->inUse);
  // The callback refers to a local variable while the table lives on, so it must be removed before
  // the test returns. The fixture does not reset the table or the path.
  table.PictureLineCallback = nullptr;
  table.ClearDocumentGraphics();
  foundation::config().pathTable[foundation::kSystemDirectory].clear();
}

TEST_F(ChooserTest, FirstMatchingFileAndDirectoryTest) {
  Files({"B1.QOV", "A1.QOV"});
  // A1.QOV was written second but comes first by name, and the lower-case mask matches it.
  EXPECT_EQ(FindFirstMatchingFile(dir / "*.qov"), dir / "A1.QOV");
  // When nothing matches, the mask itself comes back unchanged, so a caller cannot take a
  // non-empty result as proof of a file.
  EXPECT_EQ(FindFirstMatchingFileShort(dir / "Z*.qov"), dir / "Z*.qov");
  EXPECT_TRUE(DirectoryAvailable(dir.path()));
  EXPECT_FALSE(DirectoryAvailable(dir / "fehlt\\"));
  ModalScript script;
  script.onMessage({.text = "Weiter?"}, ModalResult::Cancel);
  // The result is true for Cancel and false for OK, so callers must read true as the wish to stop.
  EXPECT_TRUE(AskOkCancel("Weiter?"));
  script.onMessage({.text = "Weiter?"}, ModalResult::Ok);
  EXPECT_FALSE(AskOkCancel("Weiter?"));
}

}  // namespace
}  // namespace output
