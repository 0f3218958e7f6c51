// Printer slots and form layouts: fields at their offsets, the defaults built
// from the older file, byte-exact writing and the damaged files.
#include "output/printparams.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/graphics.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// Stores a length byte followed by the characters, with no terminating zero: "Laser" at offset 0
// puts 5 into byte 0 and the letters into bytes 1 to 5. The buffer must already reach past the
// last character, and the length must fit into one byte.
void PutStr(std::string& b, std::size_t off, const std::string& s) {
  b[off] = static_cast<char>(s.size());
  std::memcpy(&b[off + 1], s.data(), s.size());
}
// Stores the low byte first: 700 is 0x02BC and becomes BC 02.
void PutI16(std::string& b, std::size_t off, int v) {
  b[off] = static_cast<char>(v & 0xFF);
  b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Configuration and print tables are shared by the whole process, so they are reset before and
// after each test. The network user directory points to the temporary one, where the readers under
// test then find the files written here.
class PrintParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    foundation::config().pathTable[foundation::kNetworkUserDirectory] = dir.path();
    ResetPrintTables();
  }
  void TearDown() override {
    ResetPrintTables();
    foundation::ResetConfig();
  }

  // An old two-record DRUCKPAR.DAT with recognisable bytes.
  void WriteOldParams() {
    std::string b(2 * kOldParamsRecordSize, '\0');
    for (int r = 0; r < 2; ++r) {
      const std::size_t o = r * kOldParamsRecordSize;
      b[o] = r == 0 ? 2 : 1;
      const char* names[8] = {"WON", "WOFF", "UON", "UOFF", "BON", "BOFF", "CON", "COFF"};
      // The record number is appended to each string, so that a default shows which record it came
      // from: WON0 is from the first, WON1 from the second.
      for (int i = 0; i < 8; ++i) PutStr(b, o + 1 + 16 * i, names[i] + std::to_string(r));
      for (int i = 0; i < 7; ++i) b[o + 129 + i] = static_cast<char>(0x41 + i + r);
      PutStr(b, o + 136, "P1a" + std::to_string(r));
      PutStr(b, o + 344, "\x0C");
      // Of the two form feed strings only this one differs between the records. It decides the
      // formFeed flag: slot 2 gets it, slot 3 does not.
      PutStr(b, o + 360, r == 0 ? "\x0C" : "x");
      // Byte i of this block holds 10 + i, which makes its old place readable from a converted
      // value. The two assignments after the loop overwrite bytes 8 and 9 and must stay behind it.
      for (int i = 0; i < 23; ++i) b[o + 392 + i] = static_cast<char>(10 + i);
      b[o + 400] = 1;
      b[o + 401] = static_cast<char>(66 + r);
      for (int i = 0; i < 5; ++i) PutI16(b, o + 1020 + 2 * i, 100 * (i + 1) + r);
      b[o + 1030] = 7;
      b[o + 1031] = 8;
    }
    WriteFileBytes(dir / "DRUCKPAR.DAT", b);
  }

  plat::testkit::TempDir dir;
};

TEST_F(PrintParamsTest, SlotFieldsAreReadAtTheirOffsets) {
  std::string b(kPrinterSlots * kPrinterSlotSize, '\0');
  std::string& r = b;  // slot 1
  PutStr(r, 0, "Laser");
  PutStr(r, 21, "kyocera");
  PutStr(r, 183, "LPT2:");
  for (int i = 0; i < 7; ++i) r[264 + i] = static_cast<char>('a' + i);
  // The offsets count fonts from 1, so font 2 begins at 221 + 100 = 321 and is fonts[1] in memory.
  // The point sizes below follow the same rule.
  PutI16(r, 221 + 50 * 2 + 8, 700);  // font 2 weight
  // The face name ends at its zero byte; the 16 bytes copied include four behind it that must not
  // show up in the name.
  std::memcpy(&r[221 + 50 * 2 + 18], "Courier New\0junk", 16);
  PutI16(r, 1055 + 2 * 2, 12);  // font 2 size
  // An attribute takes 162 bytes, 81 for its on string and 81 for its off string, which is why the
  // off string below starts at 1174 = 1093 + 81. Index 4 is attribute 5.
  PutStr(r, 1093 + 162 * 4,
         "\x1B"
         "E");  // bold on
  PutStr(r, 1174 + 162 * 4,
         "\x1B"
         "F");  // bold off
  r[2089] = 3;
  r[2090] = 2;
  r[2091] = 5;
  r[2093] = 72;
  r[2094] = 1;
  r[2095] = 1;
  PutStr(r, 2096, "out.txt");
  r[kPrinterSlotSize + 0] = static_cast<char>(200);  // slot 2: a length beyond the field
  WriteFileBytes(dir / "DRUCKPAR.NEU", b);

  ReadPrinterParams();
  const PrinterSlot& s = printTables().slot(1);
  EXPECT_EQ(s.name, "Laser");
  EXPECT_EQ(s.device, "kyocera");
  EXPECT_EQ(s.port, "LPT2:");
  EXPECT_EQ(s.specialChars[6], 'g');
  EXPECT_EQ(s.fonts[1].weight, 700);
  EXPECT_EQ(s.fonts[1].faceName, "Courier New");
  EXPECT_EQ(s.pointSizes[1], 12);
  EXPECT_EQ(s.attributeString(5, true),
            "\x1B"
            "E");
  EXPECT_EQ(s.attributeString(5, false),
            "\x1B"
            "F");
  EXPECT_EQ(s.topLines, 3);
  EXPECT_EQ(s.bottomLines, 2);
  EXPECT_EQ(s.leftColumns, 5);
  EXPECT_EQ(s.pageLength, 72);
  EXPECT_TRUE(s.formFeed);
  EXPECT_TRUE(s.singleSheet);
  EXPECT_EQ(s.fileName, "out.txt");
  // The next field starts at offset 21, so the name has one length byte and room for 20
  // characters.
  EXPECT_EQ(printTables().slot(2).name.size(), 20u) << "the length byte is clamped to the field";
  // An empty name is returned as a single space.
  EXPECT_EQ(GetPrinterSlotName(3), " ");

  plat::Font font;
  ApplyFontDescription(s.fonts[1], font, s.pointSizes[1], 300);
  EXPECT_EQ(font.name(), "Courier New");
  // Bold is derived from the stored weight of 700.
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.size(), 12);
  EXPECT_EQ(font.pixelsPerInch(), 300);
}

TEST_F(PrintParamsTest, FormFieldsAreReadAtTheirOffsets) {
  std::string b(kFormLayouts * kFormLayoutSize, '\0');
  PutStr(b, 0, "Rechnung");
  b[21] = 3;
  // Seven pairs into the table, second string of the pair: 22 + 972 + 81 = 1075, read back as
  // controlStrings[6][1].
  PutStr(b, 22 + 162 * 6 + 81, "K7b");
  b[2414 + 13] = 9;  // 2427
  PutStr(b, 2437 + 121 * 4, "Fusszeile");
  PutI16(b, 3044, 2);
  PutI16(b, 3052 + 2, 4);
  b[3133] = 1;
  b[3135] = 1;
  PutStr(b, 3237, "folge.bmp");
  PutStr(b, 3338, "kopf.rtf");
  b[kFormLayoutSize + 21] = 12;  // form 2: no printer
  WriteFileBytes(dir / "FORMULAR.DAT", b);

  ReadFormParams();
  const FormLayout& f = printTables().form(1);
  EXPECT_EQ(f.name, "Rechnung");
  EXPECT_EQ(f.printerSlot, 3);
  EXPECT_EQ(f.controlStrings[6][1], "K7b");
  // position and layoutValue take the offset within the file record as their argument, not an
  // index.
  EXPECT_EQ(f.position(2427), 9);
  EXPECT_EQ(f.texts[4], "Fusszeile");
  EXPECT_EQ(f.layoutValue(3044), 2);
  EXPECT_EQ(f.paperBins[1], 4);
  EXPECT_EQ(f.headFirstLine, 1);
  EXPECT_TRUE(f.graphicFlag);
  EXPECT_EQ(f.followPagePicture, "folge.bmp");
  EXPECT_EQ(f.firstPageRichText, "kopf.rtf");
  // The stored 12 names no existing slot and is read as 0.
  EXPECT_EQ(printTables().form(2).printerSlot, 0);
}

TEST_F(PrintParamsTest, WritersKeepEveryByte) {
  std::string slots(kPrinterSlots * kPrinterSlotSize, '\0'), forms(kFormLayouts * kFormLayoutSize, '\0');
  // 7 and 251 have no common factor, so the bytes run through all values from 0 to 250 and do not
  // repeat in step with the records. Many fields thus hold values that no regular file would have.
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<char>(i * 7 % 251);
  for (std::size_t i = 0; i < forms.size(); ++i) forms[i] = static_cast<char>(i * 13 % 253);
  // Length bytes the reader clamps and a slot byte it reads as 0 stay as stored.
  WriteFileBytes(dir / "DRUCKPAR.NEU", slots);
  WriteFileBytes(dir / "FORMULAR.DAT", forms);
  ReadPrinterParams();
  ReadFormParams();
  ASSERT_TRUE(WritePrinterParams(dir / "copy.neu", printTables().slots));
  ASSERT_TRUE(WriteFormParams(dir / "copy.dat", printTables().forms));
  EXPECT_TRUE(ReadFileBytes(dir / "copy.neu") == slots);
  EXPECT_TRUE(ReadFileBytes(dir / "copy.dat") == forms);

  printTables().slot(4).port = "cups:raw";
  printTables().form(2).texts[0] = "Neu";
  ASSERT_TRUE(WritePrinterParams(dir / "DRUCKPAR.NEU", printTables().slots));
  ASSERT_TRUE(WriteFormParams(dir / "FORMULAR.DAT", printTables().forms));
  // Clearing the tables first makes sure that the values compared below come from the files and
  // not from memory.
  ResetPrintTables();
  ReadPrinterParams();
  ReadFormParams();
  EXPECT_EQ(printTables().slot(4).port, "cups:raw");
  EXPECT_EQ(printTables().form(2).texts[0], "Neu");
}

TEST_F(PrintParamsTest, MissingFilesTakeTheirDefaultsFromTheOlderFile) {
  WriteOldParams();
  ReadPrinterParams();
  ReadFormParams();
  const PrintTables& t = printTables();
  EXPECT_EQ(t.slots[0].name, "Listendrucker");
  EXPECT_EQ(t.slots[0].port, "LPT1:");
  EXPECT_EQ(t.slots[0].pageLength, 67) << "slot 1 comes from record 2";
  EXPECT_EQ(t.slots[1].name, "Drucker 2");
  EXPECT_EQ(t.slots[1].port, "LPT2:");
  // Slot 3 has the port and the missing form feed of record 2, while slot 2 is built from record
  // 1.
  EXPECT_EQ(t.slots[2].port, "LPT1:");
  EXPECT_TRUE(t.slots[1].formFeed);
  EXPECT_FALSE(t.slots[2].formFeed);
  EXPECT_TRUE(t.slots[1].singleSheet);
  EXPECT_EQ(t.slots[1].specialChars[0], 'A');
  // The older file keeps its string pairs in the order of attributes 2, 4, 5 and 3, so they cannot
  // be copied straight across.
  EXPECT_EQ(t.slots[1].attributeString(2, true), "WON0");
  EXPECT_EQ(t.slots[1].attributeString(4, false), "UOFF0");
  EXPECT_EQ(t.slots[1].attributeString(5, true), "BON0");
  EXPECT_EQ(t.slots[1].attributeString(3, false), "COFF0");
  EXPECT_EQ(t.slots[4].name, "Drucker 5");
  EXPECT_EQ(t.slots[4].pageLength, 72);
  EXPECT_EQ(t.slots[4].specialChars[6], 0xE1);
  // The length is given because the string ends in a zero byte, which a plain literal would lose.
  EXPECT_EQ(t.slots[4].attributeString(4, false), std::string("\x1B-\x00", 3));
  EXPECT_TRUE(t.slots[4].port.empty());
  EXPECT_EQ(t.slots[7].name, "Datei");
  EXPECT_EQ(t.slots[8].name, "Bildschirm");
  EXPECT_EQ(t.slots[9].name, "Vorschau");

  EXPECT_EQ(t.forms[0].name, "Liste");
  EXPECT_EQ(t.forms[0].printerSlot, 1);
  EXPECT_EQ(t.forms[1].name, "Ohne Kopf");
  EXPECT_EQ(t.forms[2].name, "Mit Kopf");
  EXPECT_EQ(t.forms[2].printerSlot, 3);
  EXPECT_EQ(t.forms[1].position(2414), 10);
  EXPECT_EQ(t.forms[1].position(2424), 20);
  // Subtracting 10 gives the old byte: 26 is byte 16 and 27 is byte 17, so these positions change
  // their order. The 7 at 2422 does not come from the block but from offset 1030 of the record.
  EXPECT_EQ(t.forms[1].position(2432), 26);
  EXPECT_EQ(t.forms[1].position(2430), 27);
  EXPECT_EQ(t.forms[1].position(2436), 32);
  EXPECT_EQ(t.forms[1].position(2422), 7);
  // 100 * 1 + 1 = 101 is the first of the five numbers in record 2.
  EXPECT_EQ(t.forms[2].layoutValue(3042), 101);
  EXPECT_EQ(t.forms[2].paperBins, (std::array<int16_t, 3>{0, 0, 0}));
  EXPECT_EQ(t.forms[1].controlStrings[0][0], "P1a0");
  EXPECT_EQ(t.forms[1].headFirstLine, 1);
  EXPECT_EQ(t.forms[5].name, "Formular 6");
  EXPECT_EQ(t.forms[5].printerSlot, 0);
  EXPECT_EQ(t.forms[5].position(2429), 67);
  EXPECT_EQ(t.forms[5].position(2432), 5);
  EXPECT_EQ(t.forms[5].position(2414), 0);
}

TEST_F(PrintParamsTest, AShortFileEndsTheProgramNamingIt) {
  // One record too few counts as damage. The trap turns the end of the program into an exception,
  // so that the test can go on.
  WriteFileBytes(dir / "DRUCKPAR.NEU", std::string(9 * kPrinterSlotSize, '\0'));
  plat::testkit::TerminateTrap trap;
  plat::ModalScript script;
  script.onMessage({.textContains = "DRUCKPAR.NEU"}, plat::ModalResult::Ok);
  EXPECT_THROW(ReadPrinterParams(), plat::testkit::Terminated);

  // A longer file: its first ten records count.
  WriteFileBytes(dir / "FORMULAR.DAT", std::string(11 * kFormLayoutSize, '\0'));
  ReadFormParams();
  EXPECT_EQ(printTables().form(10).printerSlot, 0);
}

TEST_F(PrintParamsTest, NoOlderFileEndsTheProgram) {
  plat::testkit::TerminateTrap trap;
  // No message is scripted here; the ones that come are answered and recorded, and the first must
  // say that the file is missing.
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  EXPECT_THROW(ReadPrinterParams(), plat::testkit::Terminated);
  ASSERT_FALSE(script.messages().empty());
  EXPECT_NE(script.messages().front().text.find("Datei wurde nicht gefunden"), std::string::npos);
}

}  // namespace
}  // namespace output
