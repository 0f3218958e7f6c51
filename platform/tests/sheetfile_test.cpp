// The spreadsheet exchange file: written and read back, read as LibreOffice
// Calc saves it, damaged files refused, and where it lives.
#include "platform/sheetfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/testsupport/ddepartner.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::ReadFileBytes;
using testkit::WriteFileBytes;

// The shape of a sheet as Calc 7 saves it: another table first, styles,
// repeated and spanned cells, currency and percent, a note, and the repeated
// empty rows up to the end of the sheet.
const char* const kCalcSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:meta/>
 <office:body>
  <office:spreadsheet>
   <table:calculation-settings table:automatic-find-labels="false"/>
   <table:table table:name="Tabelle1"><table:table-column/><table:table-row><table:table-cell office:value-type="float" office:value="99"><text:p>99</text:p></table:table-cell></table:table-row></table:table>
   <table:table table:name="KELVO" table:style-name="ta1">
    <table:table-column table:style-name="co1" table:number-columns-repeated="13" table:default-cell-style-name="Default"/>
    <table:table-row table:style-name="ro1">
     <table:table-cell office:value-type="string" calcext:value-type="string"><text:p>P1</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="2.5" calcext:value-type="float"><text:p>2,50</text:p></table:table-cell>
     <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="string"><text:p>Fliesen<text:s text:c="3"/>legen</text:p><text:p>innen</text:p></table:table-cell>
     <table:covered-table-cell/>
     <table:table-cell office:value-type="currency" office:currency="EUR" office:value="1234.5" calcext:value-type="currency"><text:p>1.234,50 €</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>Lohn <text:span text:style-name="T1">fällt</text:span> weg</text:p><office:annotation><text:p>Notiz</text:p></office:annotation></table:table-cell>
     <table:table-cell table:number-columns-repeated="2" office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell>
     <table:table-cell office:value-type="percentage" office:value="0.16"><text:p>16%</text:p></table:table-cell>
     <table:table-cell table:number-columns-repeated="1015"/>
    </table:table-row>
    <table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row>
    <table:table-row table:number-rows-repeated="1048572"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
    <table:table-row><table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell></table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
)";

// Loads the sheet above and asks for cells by 1-based row and column. The table named in the call
// is taken although another one stands before it in the file.
TEST(SheetFile, ReadsTheTableAsCalcSavesIt) {
  testkit::TempDir dir;
  WriteFileBytes(dir / "KELVO.fods", kCalcSheet);
  SheetFile sheet;
  std::string error;
  ASSERT_TRUE(sheet.load(dir / "KELVO.fods", "KELVO", &error)) << error;
  // The numbers come from office:value with a decimal comma, not from the shown text: 2.5 gives
  // "2,5" though the cell shows 2,50, and 16% gives "0,16". The covered cell keeps its place, so
  // column 4 is empty and the currency cell is column 5. Two paragraphs are joined by one blank,
  // text:s with c=3 gives three, and the note is left out. The repeated 10 fills columns 7 and 8,
  // the repeated row fills rows 2 and 3. The ä of the UTF-8 file comes back as the single byte E4.
  const std::vector<std::tuple<int, int, std::string>> cells = {
      {1, 1, "P1"}, {1, 2, "2,5"},    {1, 3, "Fliesen   legen innen"},
      {1, 4, ""},   {1, 5, "1234,5"}, {1, 6, "Lohn f\xE4llt weg"},
      {1, 7, "10"}, {1, 8, "10"},     {1, 9, "0,16"},
      {1, 10, ""},  {2, 1, "x"},      {3, 2, "7"},
      {4, 1, ""},   {9, 9, ""},
  };
  // The last two entries ask for cells in the repeated empty rows; they must answer with an empty
  // text like a cell that was never filled.
  for (const auto& [row, column, text] : cells)
    EXPECT_EQ(sheet.answer(row, column), text) << row << "," << column;
  // Without a table of that name, the first table.
  ASSERT_TRUE(sheet.load(dir / "KELVO.fods", "ANDERS", &error));
  // The same object was loaded before, so 99 instead of P1 also shows that the second load
  // replaced the cells of the first.
  EXPECT_EQ(sheet.answer(1, 1), "99");
}

// One sheet goes to disk and into a second object, so that what is compared has passed through the
// file. A second save to the same path then has to leave the first file beside it.
TEST(SheetFile, WrittenCellsReadBackAndTheOldFileStaysAsBackup) {
  testkit::TempDir dir;
  const std::string path = dir / "KELVO.fods";
  SheetFile sheet;
  sheet.setText(1, 1, "P1");
  // A number is given as its value and as the text to show. Reading back answers from the value,
  // so the second decimal of "1234,50" is gone: "1234,5".
  sheet.setNumber(1, 2, 1234.5, "1234,50");
  // Blanks at the ends and in pairs, an umlaut and the XML characters & < > must come back
  // unchanged. The literal is split after \xFC because a hex escape takes each hex digit that
  // follows, and the b and e of "ber" are such digits.
  sheet.setText(1, 3,
                "  zwei  Blanks \xFC"
                "ber & <Kanten> ");
  // Row 2 and the columns before 13 are left unset, so the file has to keep the gap for this cell
  // to come back at row 3, column 13.
  sheet.setNumber(3, 13, -0.25, "-0,25");
  std::string error;
  ASSERT_TRUE(sheet.save(path, "KELVO", &error)) << error;
  // Keeps the bytes of the first save; the backup is compared with them at the end.
  const std::string first = ReadFileBytes(path);
  EXPECT_NE(first.find("table:name=\"KELVO\""), std::string::npos);
  // The file holds the value with a decimal point, as the format wants it, while answer() gives a
  // comma.
  EXPECT_NE(first.find("office:value=\"1234.5\""), std::string::npos);

  SheetFile back;
  ASSERT_TRUE(back.load(path, "KELVO", &error)) << error;
  EXPECT_EQ(back.answer(1, 1), "P1");
  EXPECT_EQ(back.answer(1, 2), "1234,5");
  EXPECT_EQ(back.answer(1, 3),
            "  zwei  Blanks \xFC"
            "ber & <Kanten> ");
  EXPECT_EQ(back.answer(3, 13), "-0,25");
  // The skipped row exists for the reader too, but empty.
  EXPECT_EQ(back.answer(2, 1), "");

  // A new object with other content, so the backup can match the first bytes only if it is the
  // earlier file and not a copy of the new one.
  SheetFile next;
  next.setText(1, 1, "neu");
  ASSERT_TRUE(next.save(path, "KELVO", &error));
  EXPECT_EQ(ReadFileBytes(path + ".bak"), first);
}

// XML 1.0 has no way to write most characters below 0x20, not even as a reference, so a file
// holding them could not be read back. Each such byte becomes one blank, and the save goes
// through.
TEST(SheetFile, ControlBytesInTextsBecomeBlanksAndTheSheetIsSaved) {
  testkit::TempDir dir;
  const std::string path = dir / "KELVO.fods";
  SheetFile sheet;
  // The literals are split so that the hex escapes end where they should: "\x01" followed by 1
  // would be read as \x011. The zero byte is added as a char, since a C string would end at it.
  // Bytes 01, 1B and 00 each turn into a blank, which gives "Pos 1 A Z".
  sheet.setText(1, 1,
                std::string("Pos\x01"
                            "1\x1B"
                            "A") +
                    '\0' + "Z");
  // A text of nothing but control bytes keeps its length: two bytes, two blanks.
  sheet.setText(1, 2, "\x02\x1F");
  sheet.setNumber(2, 1, 3.5, "3,50");
  std::string error;
  // The table name is treated like the texts: the byte 01 in it becomes a blank, and the load
  // below asks for "KEL VO".
  ASSERT_TRUE(sheet.save(path, "KEL\x01VO", &error)) << error;
  SheetFile back;
  ASSERT_TRUE(back.load(path, "KEL VO", &error)) << error;
  EXPECT_EQ(back.answer(1, 1), "Pos 1 A Z");
  EXPECT_EQ(back.answer(1, 2), "  ");
  EXPECT_EQ(back.answer(2, 1), "3,5");
}

// Tab, line feed and carriage return are the three control characters XML allows, so they are kept
// and not turned into blanks. They need care all the same: an XML parser turns a bare \r or \r\n
// into \n, and OpenDocument folds runs of white space into one blank.
TEST(SheetFile, TabsLineFeedsAndCarriageReturnsReadBackAsWritten) {
  testkit::TempDir dir;
  const std::string path = dir / "KELVO.fods";
  // The three characters stand at the start, at the end, alone, next to blanks and next to each
  // other, since white space at an edge or in a run is what gets lost first.
  const std::vector<std::string> texts = {
      "\tb",      "b\t",    "\nb",  "b\n",  "\rb",    "b\r",      "a \tb",      "a\t b",     "a \t b",
      "a  \n  b", "a \r b", " \t ", "\r\n", "a\r\nb", "\n\n\t\t", "x \r\n\t y", "\t \n \r ", "a\tb\nc\rd",
  };
  SheetFile sheet;
  // Text k goes to row k + 1 of column 1, so one file holds them all and a failure names its
  // index.
  for (size_t k = 0; k < texts.size(); ++k) sheet.setText(int(k) + 1, 1, texts[k]);
  std::string error;
  ASSERT_TRUE(sheet.save(path, "KELVO", &error)) << error;
  SheetFile back;
  ASSERT_TRUE(back.load(path, "KELVO", &error)) << error;
  for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(back.answer(int(k) + 1, 1), texts[k]) << k;
}

// A load that fails returns false, gives a reason and leaves the sheet empty instead of half
// filled or with its old cells.
TEST(SheetFile, ADamagedFileIsRefusedWithItsReason) {
  testkit::TempDir dir;
  const std::string sheetText = kCalcSheet;
  // The first breaks off inside the XML, the second is no XML at all, and the third is well-formed
  // but holds no table to fall back on.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"cut", sheetText.substr(0, sheetText.size() / 2)},
      {"not xml", "Pos;Menge\n1;2\n"},
      {"no table",
       "<?xml version=\"1.0\"?><office:document "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"},
  };
  for (const auto& [what, bytes] : files) {
    WriteFileBytes(dir / "KELVO.fods", bytes);
    SheetFile sheet;
    // This cell is there to be lost: if a failed load left the old content in place, the check for
    // an empty answer below would find "alt".
    sheet.setText(1, 1, "alt");
    std::string error;
    EXPECT_FALSE(sheet.load(dir / "KELVO.fods", "KELVO", &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_EQ(sheet.answer(1, 1), "") << what;
  }
  // A missing file cannot be loaded, and a save into a missing directory fails as well; the
  // directory is not created for it.
  std::string error;
  SheetFile sheet;
  EXPECT_FALSE(sheet.load(dir / "fehlt.fods", "KELVO", &error));
  EXPECT_FALSE(sheet.save(dir / "fehlt/KELVO.fods", "KELVO", &error));
}

// Goes through the lookup step by step: no user-dirs.dirs file, a file naming a directory that is
// missing, and the directory present.
TEST(SheetFile, LivesInTheUsersDocumentsDirectoryElseInTheHomeDirectory) {
  testkit::TempDir home;
  testkit::ScopedEnvironment homeEnv("HOME", home.path().c_str());
  // XDG_CONFIG_HOME would take the place of $HOME/.config for user-dirs.dirs, so a value from the
  // surrounding session must not reach the test.
  testkit::ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(UserDocumentsDirectory(), home.path());
  ::mkdir((home / ".config").c_str(), 0700);
  // The comment line and the desktop entry have to be passed over, and $HOME in the value has to
  // be replaced by the directory set above.
  WriteFileBytes(
      home / ".config/user-dirs.dirs",
      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(UserDocumentsDirectory(), home.path());  // named, but not there
  ::mkdir((home / "Dokumente").c_str(), 0700);
  // The answer ends with a slash, so a file name can be appended to it directly.
  EXPECT_EQ(UserDocumentsDirectory(), home / "Dokumente/");
}

}  // namespace
}  // namespace plat
