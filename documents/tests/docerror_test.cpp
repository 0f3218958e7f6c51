/*
 * Checks the message box, the beep and the I/O state that a document error leaves behind. The
 * table cases call ShowDocError and compare text and caption, while the disk-error tests go
 * through CheckIoResult, which takes a code passed in or the result waiting in
 * foundation::helperState() and leaves it in LastIoCode().
 */
#include "documents/docerror.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"

namespace documents {
namespace {

class DocErrorTest : public testing::DocumentTest {};

TEST_F(DocErrorTest, ShowsTheCodesTextAfterABeep) {
  const struct {
    int code;
    std::string shown;
  } cases[] = {
      {1, "Fehler:  Zeile ist belegt - erst löschen!  "},
      {2, "Fehler:  Die nächste Zeile ist belegt - erst löschen!   "},
      {14, "Fehler:  Cursor muß unter Pos/Menge/Leistung stehen!"},
      {12, "Fehler: Funktion wegen Netzwerksperre nicht ausgeführt!"},
      {32, "Fehler: Kombinieren von Dateien mit und ohne Format \"Erweiterung\" nicht möglich"},
      {51, "Fehler: Positionsanzahl reicht nicht aus!"},
      {8, "Fehler: "},
  };
  // Runs on across the whole table, so each case has to add exactly one beep to the total.
  int beeps = 0;
  for (const auto& c : cases) {
    ShowDocError(c.code);
    EXPECT_EQ(boxes_.lastMessage().text, c.shown) << c.code;
    EXPECT_EQ(boxes_.lastMessage().caption, "Hinweis");
    EXPECT_EQ(plat::TestEnvironment::beeps(), ++beeps);
  }
}

TEST_F(DocErrorTest, DiskErrorCarriesTheLastIoCode) {
  EXPECT_TRUE(CheckIoResult(101));
  EXPECT_EQ(LastIoCode(), 101);
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Diskettenfehler!101");
}

TEST_F(DocErrorTest, CheckIoResultAfterSuccessShowsNothing) {
  // A leftover code from an earlier failure, which the successful check must overwrite with 0.
  LastIoCode() = 5;
  foundation::helperState().ioResult = 0;
  EXPECT_FALSE(CheckIoResult());
  EXPECT_EQ(LastIoCode(), 0);
  EXPECT_EQ(boxes_.messages().size(), 0u);
  foundation::helperState().ioResult = 2;
  EXPECT_TRUE(CheckIoResult());
  EXPECT_EQ(foundation::helperState().ioResult, 0) << "the result is taken, as the runtime's I/O result is";
  EXPECT_EQ(boxes_.lastMessage().text, "Fehler:  Diskettenfehler!2");
}

}  // namespace
}  // namespace documents
